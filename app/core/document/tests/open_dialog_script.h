// Answers the system's open dialogs in order, as a user would: once a
// dialog's loop first runs idle (which its owner hears: the program's main
// window, so a test without one makes one with DialogOwner), a step types its text into the File name
// box, or selects every file the list shows (after choosing a file type, if
// it names one), and presses Open; or it
// cancels. What each dialog showed first (folder, type) is recorded. Any
// other dialog that comes up (the system's own message box) fails the test
// and is closed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clx/app.h"
#include "clx/docmanager.h"
#include "clx/mdi.h"

#include <commctrl.h>
#include <windows.h>

namespace open_test {

// A main window for the length of a test, which owns the dialogs.
class DialogOwner {
public:
    DialogOwner() : frame_(new CMDIFrameWnd)
    {
        EXPECT_TRUE(frame_->LoadFrame(0, WS_OVERLAPPEDWINDOW));
        AfxGetApp()->m_pMainWnd = frame_;
    }
    ~DialogOwner()
    {
        AfxGetApp()->m_pMainWnd = nullptr;
        frame_->DestroyWindow();  // deletes the frame
    }
    CWnd* Window() const { return frame_; }

private:
    CMDIFrameWnd* frame_;
};

class OpenDialogScript {
public:
    struct Step {
        enum Kind { kType, kSelectAll, kCancel } kind;
        std::string text;  // typed into the File name box
        int type = 0;      // the file type chosen first (1-based), 0 keeps the one shown
    };
    struct Seen {
        int type = 0;  // 1-based
        std::string folder;
    };

    explicit OpenDialogScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        s_self = this;
        ::GetCurrentDirectoryA(sizeof folder_, folder_);
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &Sent, nullptr, ::GetCurrentThreadId());
    }
    ~OpenDialogScript()
    {
        ::UnhookWindowsHookEx(hook_);
        s_self = nullptr;
        // The system dialog made the folder it showed the current one.
        ::SetCurrentDirectoryA(folder_);
        EXPECT_EQ(steps_.size(), seen.size()) << "open dialogs shown";
    }
    std::vector<Seen> seen;

    // "name" "name" ...: several names as the File name box takes them.
    static std::string Quoted(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "\"" : " \"") + name + "\"";
        return text;
    }

private:
    static constexpr int kTypeList = 1136;

    static BOOL CALLBACK SelectEveryFile(HWND window, LPARAM)
    {
        char name[64] = "";
        ::GetClassNameA(window, name, sizeof name);
        if (std::string(name) == WC_LISTVIEWA) {
            LVITEMA item{};
            item.stateMask = LVIS_SELECTED;
            item.state = LVIS_SELECTED;
            ::SendMessageA(window, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
        }
        return TRUE;
    }
    void Answer(HWND dialog)
    {
        if (seen.size() >= steps_.size()) {
            ADD_FAILURE() << "one open dialog too many";
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        const Step& step = steps_[seen.size()];
        Seen now;
        now.type = static_cast<int>(::SendDlgItemMessageA(dialog, kTypeList, CB_GETCURSEL, 0, 0)) + 1;
        char folder[MAX_PATH * 2] = "";
        ::SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
        now.folder = folder;
        seen.push_back(now);
        if (step.type > 0) {
            HWND types = ::GetDlgItem(dialog, kTypeList);
            ::SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(step.type - 1), 0);
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTypeList, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
        }
        switch (step.kind) {
        case Step::kCancel:
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        case Step::kType:
            ::SetDlgItemTextA(dialog, clx::FileNameControlId(dialog), step.text.c_str());
            break;
        case Step::kSelectAll:
            ::EnumChildWindows(dialog, &SelectEveryFile, 0);
            break;
        }
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    static LRESULT CALLBACK Sent(int code, WPARAM w, LPARAM l)
    {
        OpenDialogScript* self = s_self;
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
        // A later dialog may get the same handle back.
        if (code == HC_ACTION && self && sent->message == WM_DESTROY && sent->hwnd == self->last_)
            self->last_ = nullptr;
        if (code == HC_ACTION && self && sent->message == WM_ENTERIDLE && sent->wParam == MSGF_DIALOGBOX) {
            HWND dialog = reinterpret_cast<HWND>(sent->lParam);
            if (dialog != self->last_ && ::GetDlgItem(dialog, kTypeList)) {
                self->last_ = dialog;
                self->Answer(dialog);
            } else if (dialog != self->last_ && !::GetDlgItem(dialog, kTypeList) && dialog != self->refused_) {
                self->refused_ = dialog;
                char text[512] = "";
                ::GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
                ADD_FAILURE() << "a dialog of the system came up: " << text;
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        }
        return ::CallNextHookEx(self ? self->hook_ : nullptr, code, w, l);
    }
    static inline OpenDialogScript* s_self = nullptr;
    std::vector<Step> steps_;
    HHOOK hook_ = nullptr;
    HWND last_ = nullptr;
    HWND refused_ = nullptr;
    char folder_[MAX_PATH * 2] = "";
};

}  // namespace open_test
