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
#include "testing/watchdog.h"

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

// Answers the next save dialog with real keys only, as a user at the
// keyboard does: once the dialog is the active window (however long a busy
// desktop takes), where the keyboard focus is is noted; the type is chosen
// when asked (by the list, as a click would) and the focus noted again; then
// `name` is typed, either at once or after the name box's text is selected
// with Home and Shift+End, and Return pressed, all through the system's input
// queue; with no name, Return alone (the naming mode). A dialog that never
// becomes active, typing that never reaches the name, or a Return that
// leaves the dialog open fails with its reason and is cancelled.
class KeyedSaveDialog : public clx::test::FileDialogScript {
public:
    enum class Typing { kSelectFirst, kAtOnce };
    explicit KeyedSaveDialog(std::string name, int type = 0, Typing typing = Typing::kSelectFirst)
        : FileDialogScript(false), name_(std::move(name)), type_(type), typing_(typing)
    {
        g_self = this;
    }
    ~KeyedSaveDialog() override
    {
        ::KillTimer(nullptr, timer_);
        g_self = nullptr;
    }
    bool shown = false;
    bool focusOnNameAtOpening = false;
    bool focusOnNameAfterType = false;
    std::string focusElsewhere;  // where the focus was when not on the name
    std::string folder;          // the dialog's folder as the name was typed
    std::vector<std::string> filesBefore;  // the names in that folder then

private:
    enum class Step { kUntilActive, kUntilTyped, kUntilClosed, kDone };
    void Answer(HWND dialog) override
    {
        shown = true;
        dialog_ = dialog;
        since_ = clx::test::FairClock();
        timer_ = ::SetTimer(nullptr, 0, 50, &Tick);
    }
    void Fail(const std::string& why)
    {
        ADD_FAILURE() << why;
        step_ = Step::kDone;
        ::PostMessageA(dialog_, WM_COMMAND, IDCANCEL, 0);
    }
    void NoteFocus(bool& onName, const char* when)
    {
        onName = clx::test::FileNameHasFocus(dialog_);
        if (!onName)
            focusElsewhere += std::string(when) + ": " + clx::test::DescribeFocus() + "; ";
    }
    // Input is taken before timers: at each tick the keys sent before are in.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        KeyedSaveDialog* self = g_self;
        if (!self || self->step_ == Step::kDone || !::IsWindow(self->dialog_))
            return;
        const double waited = self->since_.Seconds();
        if (self->step_ == Step::kUntilActive) {
            if (::GetActiveWindow() != self->dialog_ || ::GetForegroundWindow() != self->dialog_) {
                // Below the test watchdog's limit, to fail with the reason.
                if (waited > 120)
                    self->Fail("the save dialog never became the active window");
                return;
            }
            self->NoteFocus(self->focusOnNameAtOpening, "at opening");
            if (self->type_ > 0) {
                ChooseType(self->dialog_, self->type_);
                self->NoteFocus(self->focusOnNameAfterType, "after the type was chosen");
            }
            self->folder = Ask(self->dialog_, CDM_GETFOLDERPATH);
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(self->folder, ignored))
                self->filesBefore.push_back(entry.path().filename().string());
            if (self->typing_ == Typing::kSelectFirst) {
                GuiTest::SendKeyStroke(VK_HOME);
                GuiTest::SendKeyStroke(VK_END, GuiTest::kShift);
            }
            GuiTest::SendTypedText(self->name_.c_str());
            self->step_ = Step::kUntilTyped;
            self->since_ = clx::test::FairClock();
            return;
        }
        char typed[MAX_PATH * 2] = "";
        ::GetDlgItemTextA(self->dialog_, clx::FileNameControlId(self->dialog_), typed, sizeof typed);
        if (self->step_ == Step::kUntilClosed) {
            if (waited > 20)
                self->Fail("Return left the save dialog open; the name box holds \"" + std::string(typed) +
                           "\", the focus: " + clx::test::DescribeFocus());
            return;
        }
        // Typed at once, every key is in once the box holds the name,
        // whatever else it holds: what is saved then shows what it was.
        const bool allIn = self->typing_ == Typing::kAtOnce ? std::string(typed).find(self->name_) != std::string::npos
                                                            : self->name_ == typed;
        if (allIn) {
            GuiTest::SendKeyStroke(VK_RETURN);
            self->step_ = Step::kUntilClosed;
            self->since_ = clx::test::FairClock();
        } else if (waited > 20) {
            self->Fail("the typed name never reached the name box, which holds \"" + std::string(typed) +
                       "\"; the focus: " + clx::test::DescribeFocus());
        }
    }

    static inline KeyedSaveDialog* g_self = nullptr;
    const std::string name_;
    const int type_;
    const Typing typing_;
    HWND dialog_ = nullptr;
    Step step_ = Step::kUntilActive;
    clx::test::FairClock since_;  // a quiet machine's seconds
    UINT_PTR timer_ = 0;
};

}  // namespace program_test
