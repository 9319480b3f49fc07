// Answers the program's save dialogs in order, as a user would: once a
// dialog's loop first runs idle, the step chooses a file type (1-based, 0
// keeps the one shown), types a name and presses Save, or cancels. What the
// dialog showed first (type, folder, name, the types listed) is recorded for each.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clx/docmanager.h"
#include "testing/gui_test.h"

#include <windows.h>

namespace program_test {

class SaveDialogScript {
public:
    struct Step {
        int type;          // 0: as shown
        std::string name;  // "" cancels
    };
    struct Seen {
        int type = 0;
        std::string folder;
        std::string name;
        std::vector<std::string> types;  // the type list's entries
    };

    explicit SaveDialogScript(std::vector<Step> steps) : steps_(std::move(steps))
    {
        s_self = this;
        ::GetCurrentDirectoryA(sizeof folder_, folder_);
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &Sent, nullptr, ::GetCurrentThreadId());
    }
    ~SaveDialogScript()
    {
        ::UnhookWindowsHookEx(hook_);
        s_self = nullptr;
        // The system dialog made the folder it showed the current one; the
        // tests' scratch paths are relative to the one they started in.
        ::SetCurrentDirectoryA(folder_);
        EXPECT_EQ(steps_.size(), seen.size()) << "save dialogs shown";
    }
    std::vector<Seen> seen;
    // When set, each dialog is kept as a picture there once its type and name are in.
    std::string screenshot;

private:
    static constexpr int kTypeList = 1136;

    static std::string Ask(HWND dialog, UINT message)
    {
        char text[MAX_PATH * 2] = "";
        ::SendMessageA(dialog, message, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    void Answer(HWND dialog)
    {
        if (seen.size() >= steps_.size()) {
            ADD_FAILURE() << "one save dialog too many";
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        const Step& step = steps_[seen.size()];
        const int nameBox = clx::FileNameControlId(dialog);
        Seen now;
        now.type = static_cast<int>(::SendDlgItemMessageA(dialog, kTypeList, CB_GETCURSEL, 0, 0)) + 1;
        for (LRESULT i = 0, n = ::SendDlgItemMessageA(dialog, kTypeList, CB_GETCOUNT, 0, 0); i < n; ++i) {
            char entry[256] = "";
            ::SendDlgItemMessageA(dialog, kTypeList, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
            now.types.push_back(entry);
        }
        now.folder = Ask(dialog, CDM_GETFOLDERPATH);
        char name[MAX_PATH * 2] = "";
        ::GetDlgItemTextA(dialog, nameBox, name, sizeof name);
        now.name = name;
        seen.push_back(now);
        if (step.name.empty()) {
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (step.type > 0) {
            HWND types = ::GetDlgItem(dialog, kTypeList);
            ::SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(step.type - 1), 0);
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTypeList, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
        }
        ::SendMessageA(dialog, CDM_SETCONTROLTEXT, static_cast<WPARAM>(nameBox),
                       reinterpret_cast<LPARAM>(step.name.c_str()));
        if (!screenshot.empty()) {
            // The folder is another test's too, and that one may run in another shard.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(screenshot).parent_path(), ignored);
            EXPECT_TRUE(clx::test::CaptureWindow(dialog, true).SaveBmp(screenshot));
        }
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    static LRESULT CALLBACK Sent(int code, WPARAM w, LPARAM l)
    {
        SaveDialogScript* self = s_self;
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
        // A later dialog may get the same handle back.
        if (code == HC_ACTION && self && sent->message == WM_DESTROY && sent->hwnd == self->last_)
            self->last_ = nullptr;
        if (code == HC_ACTION && self && sent->message == WM_ENTERIDLE && sent->wParam == MSGF_DIALOGBOX) {
            HWND dialog = reinterpret_cast<HWND>(sent->lParam);
            // Each save dialog once: a new window, with the system dialog's type list.
            if (dialog != self->last_ && ::GetDlgItem(dialog, kTypeList)) {
                self->last_ = dialog;
                self->Answer(dialog);
            }
        }
        return ::CallNextHookEx(self ? self->hook_ : nullptr, code, w, l);
    }
    static inline SaveDialogScript* s_self = nullptr;
    std::vector<Step> steps_;
    HHOOK hook_ = nullptr;
    HWND last_ = nullptr;
    char folder_[MAX_PATH * 2] = "";
};

}  // namespace program_test
