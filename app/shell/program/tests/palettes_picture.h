// The program's main window with its open palettes as one picture, for the
// screenshots the program's tests keep for review.
#pragma once

#include <initializer_list>
#include <vector>

#include "app/palettes/base/tool_base.h"
#include "app/shell/frame/main_frame.h"
#include "clx/geometry.h"
#include "testing/gui_test.h"

namespace program_test {

// The main window with the open palettes, as the screen shows them, on a
// canvas that holds them all (each window is read through its own DC, so
// they are put together here).
inline clx::test::Image MainWindowWithPalettes(CMainFrame& frame)
{
    std::vector<HWND> windows{frame.m_hWnd};
    for (const CToolBase* palette : std::initializer_list<const CToolBase*>{
             &frame.m_wndImageEnhancements, &frame.m_wndCurves, &frame.m_wndColorAdjust, &frame.m_wndUnsharpMask,
             &frame.m_wndSizeRes, &frame.m_wndBirdsEye, &frame.m_wndInformation, &frame.m_wndWBAdjust,
             &frame.m_wndExposureAdjust, &frame.m_wndNoiseReduction})
        if (palette->IsOpen() && palette->IsWindowVisible())
            windows.push_back(palette->m_hWnd);
    CRect canvas;
    for (HWND w : windows) {
        CRect r;
        ::GetWindowRect(w, &r);
        canvas.UnionRect(&canvas, &r);
    }
    clx::test::Image shot;
    shot.width = canvas.Width();
    shot.height = canvas.Height();
    shot.pixels.assign(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height), 0x808080);
    for (HWND w : windows) {
        const clx::test::Image part = clx::test::CaptureWindow(w, true);
        CRect at;
        ::GetWindowRect(w, &at);
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x) {
                const int tx = at.left - canvas.left + x, ty = at.top - canvas.top + y;
                if (tx >= 0 && ty >= 0 && tx < shot.width && ty < shot.height)
                    shot.pixels[static_cast<size_t>(ty) * static_cast<size_t>(shot.width) + static_cast<size_t>(tx)] =
                        part.pixels[static_cast<size_t>(y) * static_cast<size_t>(part.width) + static_cast<size_t>(x)];
            }
    }
    return shot;
}

}  // namespace program_test
