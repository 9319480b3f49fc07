// What the scripts that answer the system's file dialogs share: a hook on the
// test's thread that hands each file dialog (a window with the system
// dialog's type list) to Answer once, when its loop first runs idle, as a
// user would meet it. The folder the test started in is current again
// afterwards: the dialog makes the folder it showed the current one, and the
// tests' scratch paths are relative to the first.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "clx/docmanager.h"

#include <windows.h>

namespace clx::test {

// The system dialog's file name box (under Wine a combo box, whose edit
// takes the focus) holds the keyboard focus of this thread.
inline bool FileNameHasFocus(HWND dialog)
{
    HWND box = ::GetDlgItem(dialog, clx::FileNameControlId(dialog));
    HWND focus = ::GetFocus();
    return box && focus && (focus == box || ::IsChild(box, focus));
}

// The focus window as a failure names it: its class, id and text.
inline std::string DescribeFocus()
{
    HWND focus = ::GetFocus();
    if (!focus)
        return "no window";
    char name[64] = "", text[128] = "";
    ::GetClassNameA(focus, name, sizeof name);
    ::GetWindowTextA(focus, text, sizeof text);
    return std::string(name) + " " + std::to_string(::GetDlgCtrlID(focus)) + " \"" + text + "\"";
}

class FileDialogScript {
public:
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

protected:
    // With refuseOthers, any other dialog that comes up (the system's own
    // message box) fails the test and is closed.
    explicit FileDialogScript(bool refuseOthers) : refuseOthers_(refuseOthers)
    {
        s_self = this;
        ::GetCurrentDirectoryA(sizeof folder_, folder_);
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &Sent, nullptr, ::GetCurrentThreadId());
    }
    virtual ~FileDialogScript()
    {
        ::UnhookWindowsHookEx(hook_);
        s_self = nullptr;
        ::SetCurrentDirectoryA(folder_);
    }

    virtual void Answer(HWND dialog) = 0;

    static constexpr int kTypeList = 1136;

    static std::string Ask(HWND dialog, UINT message)
    {
        char text[MAX_PATH * 2] = "";
        ::SendMessageA(dialog, message, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }
    static int ShownType(HWND dialog)  // 1-based
    {
        return static_cast<int>(::SendDlgItemMessageA(dialog, kTypeList, CB_GETCURSEL, 0, 0)) + 1;
    }
    // Chooses a file type as the list would: the dialog hears the choice.
    static void ChooseType(HWND dialog, int type)
    {
        HWND types = ::GetDlgItem(dialog, kTypeList);
        ::SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTypeList, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
    }

private:
    static LRESULT CALLBACK Sent(int code, WPARAM w, LPARAM l)
    {
        FileDialogScript* self = s_self;
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
        // A later dialog may get the same handle back.
        if (code == HC_ACTION && self && sent->message == WM_DESTROY && sent->hwnd == self->last_)
            self->last_ = nullptr;
        if (code == HC_ACTION && self && sent->message == WM_ENTERIDLE && sent->wParam == MSGF_DIALOGBOX) {
            HWND dialog = reinterpret_cast<HWND>(sent->lParam);
            if (dialog != self->last_ && ::GetDlgItem(dialog, kTypeList)) {
                self->last_ = dialog;
                self->Answer(dialog);
            } else if (self->refuseOthers_ && dialog != self->last_ && dialog != self->refused_) {
                self->refused_ = dialog;
                char text[512] = "";
                ::GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
                ADD_FAILURE() << "a dialog of the system came up: " << text;
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        }
        return ::CallNextHookEx(self ? self->hook_ : nullptr, code, w, l);
    }

    static inline FileDialogScript* s_self = nullptr;
    const bool refuseOthers_;
    HHOOK hook_ = nullptr;
    HWND last_ = nullptr;
    HWND refused_ = nullptr;
    char folder_[MAX_PATH * 2] = "";
};

}  // namespace clx::test
