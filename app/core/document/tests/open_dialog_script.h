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
#include "testing/file_dialog_script.h"

#include <commctrl.h>
#include <windows.h>

namespace open_test {

// A main window for the length of a test, which owns the dialogs.
class DialogOwner {
public:
    DialogOwner() : frame_(new CMDIFrameWnd)
    {
        if (!frame_->LoadFrame(0, WS_OVERLAPPEDWINDOW)) {
            // Not used again: a frame whose window was made and then failed has deleted itself.
            ADD_FAILURE() << "the dialogs' owner window could not be made";
            frame_ = nullptr;
            return;
        }
        AfxGetApp()->m_pMainWnd = frame_;
    }
    ~DialogOwner()
    {
        AfxGetApp()->m_pMainWnd = nullptr;
        if (frame_)
            frame_->DestroyWindow();  // deletes the frame
    }
    CWnd* Window() const { return frame_; }

private:
    CMDIFrameWnd* frame_;
};

class OpenDialogScript : public clx::test::FileDialogScript {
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

    explicit OpenDialogScript(std::vector<Step> steps) : FileDialogScript(true), steps_(std::move(steps)) {}
    ~OpenDialogScript() override { EXPECT_EQ(steps_.size(), seen.size()) << "open dialogs shown"; }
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
    void Answer(HWND dialog) override
    {
        if (seen.size() >= steps_.size()) {
            ADD_FAILURE() << "one open dialog too many";
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        const Step& step = steps_[seen.size()];
        seen.push_back({ShownType(dialog), Ask(dialog, CDM_GETFOLDERPATH)});
        if (step.type > 0)
            ChooseType(dialog, step.type);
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
    std::vector<Step> steps_;
};

}  // namespace open_test
