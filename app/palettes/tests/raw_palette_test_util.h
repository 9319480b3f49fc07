// What the raw palettes' tests do as the user would: move a slider, type
// into an edit, pick a list item, click a button; and what they read back.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "clx/wnd.h"

namespace rawpaltest {

inline HWND Item(const CWnd& palette, UINT id)
{
    return ::GetDlgItem(palette.m_hWnd, static_cast<int>(id));
}

inline bool Enabled(const CWnd& palette, UINT id)
{
    HWND control = Item(palette, id);
    return control && ::IsWindowEnabled(control);
}

inline bool Visible(const CWnd& palette, UINT id)
{
    HWND control = Item(palette, id);
    return control && (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

inline bool Checked(const CWnd& palette, UINT id)
{
    return ::SendMessageA(Item(palette, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline std::string Text(const CWnd& palette, UINT id)
{
    char text[64] = {};
    ::GetWindowTextA(Item(palette, id), text, sizeof text);
    return text;
}

// The edit's text changes and it tells the palette (EN_UPDATE).
inline void Type(const CWnd& palette, UINT id, const char* text)
{
    ::SetWindowTextA(Item(palette, id), text);
}

// The focus leaves the edit (EN_KILLFOCUS).
inline void Leave(const CWnd& palette, UINT id)
{
    ::SendMessageA(palette.m_hWnd, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(Item(palette, id)));
}

// The track bar between the slider's two step buttons.
inline HWND Track(const CWnd& palette, UINT id)
{
    return ::FindWindowExA(Item(palette, id), nullptr, TRACKBAR_CLASSA, nullptr);
}

inline int SliderPos(const CWnd& palette, UINT id)
{
    return static_cast<int>(::SendMessageA(Track(palette, id), TBM_GETPOS, 0, 0));
}

inline void SliderRange(const CWnd& palette, UINT id, int* low, int* high)
{
    *low = static_cast<int>(::SendMessageA(Track(palette, id), TBM_GETRANGEMIN, 0, 0));
    *high = static_cast<int>(::SendMessageA(Track(palette, id), TBM_GETRANGEMAX, 0, 0));
}

// The user drags a slider to `pos`.
inline void MoveSlider(const CWnd& palette, UINT id, int pos)
{
    ::SendMessageA(Track(palette, id), TBM_SETPOS, TRUE, pos);
    ::SendMessageA(palette.m_hWnd, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos),
                   reinterpret_cast<LPARAM>(Item(palette, id)));
}

// The user picks the list's item at `index`.
inline void Choose(const CWnd& palette, UINT id, int index)
{
    ::SendMessageA(Item(palette, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(palette.m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(palette, id)));
}

inline int Selection(const CWnd& palette, UINT id)
{
    return static_cast<int>(::SendMessageA(Item(palette, id), CB_GETCURSEL, 0, 0));
}

// The selected item's data; 0 without a selection.
inline uint32_t SelectedData(const CWnd& palette, UINT id)
{
    const LRESULT index = ::SendMessageA(Item(palette, id), CB_GETCURSEL, 0, 0);
    return index < 0 ? 0
                     : static_cast<uint32_t>(::SendMessageA(Item(palette, id), CB_GETITEMDATA,
                                                            static_cast<WPARAM>(index), 0));
}

// A check box or radio button the user clicks: its new state, then its notification.
inline void ClickCheck(const CWnd& palette, UINT id, bool check)
{
    ::SendMessageA(Item(palette, id), BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageA(palette.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(palette, id)));
}

// A control's notification, as the control sends it.
inline void Command(const CWnd& palette, UINT id, UINT code)
{
    ::SendMessageA(palette.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(palette, id)));
}

}  // namespace rawpaltest
