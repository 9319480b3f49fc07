/*
 * Builds a palette's body in code. It sizes the window from the client area it should have, makes
 * child controls and gives them the shared user-interface font, and measures string-table texts in
 * that same font. The helpers are independent of each other and keep no state between calls.
 */
#include "app/palettes/base/palette_layout.h"

#include "app/palettes/base/tool_base.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/util/text_measure.h"

void SetPaletteClientSize(CToolBase& palette, int width, int height)
{
    // AdjustWindowRectEx grows the client rectangle by the border and caption of the palette's
    // real style and extended style, so the window size passed on fits exactly `width` x `height`
    // of client area.
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(palette.GetStyle()), FALSE,
                         static_cast<DWORD>(palette.GetExStyle()));
    palette.SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND MakePaletteChild(CToolBase& palette, const char* windowClass, const char* text, DWORD style, const RECT& rect,
                      UINT id)
{
    HWND child = ::CreateWindowExA(0, windowClass, text, style, rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top, palette.m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleA(nullptr),
                                   nullptr);
    // The font is sent only when creation succeeded; on failure the caller gets null and must
    // check it.
    if (child)
        ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
    return child;
}

void UsePaletteFont(CWnd& control)
{
    if (control.m_hWnd)
        ::SendMessageA(control.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
}

int WidestText(const uint32_t* ids)
{
    // A screen device context with the user-interface font selected, so the widths match what the
    // controls draw; the old font goes back in before the context is released.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, shell::GetUiFont());
    const int width = shell::GetMaxStringWidth(dc, ids);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return width;
}
