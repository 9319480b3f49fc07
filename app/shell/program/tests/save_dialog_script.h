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
#include "testing/file_dialog_script.h"
#include "testing/gui_test.h"

#include <windows.h>

namespace program_test {

class SaveDialogScript : public clx::test::FileDialogScript {
public:
    struct Step {
        int type;          // 0: as shown
        std::string name;  // "" cancels
        // Cancel follows Save: a name the dialog refuses (it stays open).
        bool thenCancel = false;
    };
    struct Seen {
        int type = 0;
        std::string folder;
        std::string name;
        std::vector<std::string> types;  // the type list's entries
    };

    explicit SaveDialogScript(std::vector<Step> steps) : FileDialogScript(false), steps_(std::move(steps)) {}
    ~SaveDialogScript() override { EXPECT_EQ(steps_.size(), seen.size()) << "save dialogs shown"; }
    std::vector<Seen> seen;
    // When set, each dialog is kept as a picture there once its type and name are in.
    std::string screenshot;

private:
    void Answer(HWND dialog) override
    {
        if (seen.size() >= steps_.size()) {
            ADD_FAILURE() << "one save dialog too many";
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        const Step& step = steps_[seen.size()];
        const int nameBox = clx::FileNameControlId(dialog);
        Seen now;
        now.type = ShownType(dialog);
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
        if (step.type > 0)
            ChooseType(dialog, step.type);
        ::SendMessageA(dialog, CDM_SETCONTROLTEXT, static_cast<WPARAM>(nameBox),
                       reinterpret_cast<LPARAM>(step.name.c_str()));
        if (!screenshot.empty()) {
            // The folder is another test's too, and that one may run in another shard.
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(screenshot).parent_path(), ignored);
            EXPECT_TRUE(clx::test::CaptureWindow(dialog, true).SaveBmp(screenshot));
        }
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        if (step.thenCancel)
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    std::vector<Step> steps_;
};

}  // namespace program_test
