// What the batch dialogs' tests read back: a window's text, a row of the
// receiving dialog and the error log; and the wait for a run's progress.
#pragma once

#include <windows.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/shell/errorlog/error_log.h"
#include "app/camera/receiving/dlg_receiving.h"
#include "testing/watchdog.h"

namespace receiving_test {

inline std::string TextOf(HWND window)
{
    char text[1024] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::string Log()
{
    std::ifstream in(shell::GetErrorLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value shown in the receiving dialog's row of `label`; "" without that row.
inline std::string RowText(CDlgReceiving& dlg, UINT label)
{
    const int row = dlg.RowOf(label);
    return row < 0 ? "" : TextOf(::GetDlgItem(dlg.m_hWnd, static_cast<int>(CDlgReceiving::kFirstValueId + row)));
}

// Pumps every window's messages (the camera's and the frame's too), with
// short sleeps for the camera's threads, until `done` or `seconds` pass on a
// FairClock.
inline bool PumpUntil(const std::function<bool()>& done, int seconds)
{
    clx::test::FairClock clock;
    while (!done()) {
        if (clock.Seconds() > seconds)
            return false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::Sleep(5);
    }
    return true;
}

}  // namespace receiving_test
