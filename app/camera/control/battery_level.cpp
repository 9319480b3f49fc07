/*
 * Paints a three-segment battery gauge in a static control. SetLevel clamps the camera value
 * through BatteryLevelOf and invalidates. OnPaint draws the outlined case divided in thirds, then
 * fills the segments BatteryFillOf picks, in its colour.
 */
#include "app/camera/control/battery_level.h"

#include "app/camera/control/battery_gauge.h"
#include "clx/dc.h"
#include "clx/msgmap.h"

BEGIN_MESSAGE_MAP(CBatteryLevel, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CBatteryLevel::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CStatic::Create("", style, rect, parent, id);
}

void CBatteryLevel::SetLevel(uint32_t value)
{
    m_level = camctl::BatteryLevelOf(value);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CBatteryLevel::OnPaint()
{
    CPaintDC dc(m_hWnd);
    const CRect client = GetClientRect();
    const int width = client.Width();
    const int height = client.Height();
    // The case: a black outline around the button face, cut in thirds.
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldBrush = ::SelectObject(dc, face);
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::Rectangle(dc, 0, 0, width, height);
    // Integer thirds: a 50-pixel width gives lines at 16 and 32, and the last segment takes the
    // remainder up to 49.
    const int third = width / 3;
    for (int x : {third, 2 * third}) {
        ::MoveToEx(dc, x, 0, nullptr);
        ::LineTo(dc, x, height);
    }
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(face);

    const camctl::BatteryFill fill = camctl::BatteryFillOf(m_level);
    // Each segment inset by one pixel from the outline and the lines.
    const RECT segments[3] = {{1, 1, third, height - 1},
                              {third + 1, 1, 2 * third, height - 1},
                              {2 * third + 1, 1, width - 1, height - 1}};
    HBRUSH brush = ::CreateSolidBrush(fill.colour);
    // Segments fill from the left. BatteryFillOf never returns fewer than one, so a level of 0
    // still shows one red segment.
    for (int i = 0; i < fill.segments; ++i)
        ::FillRect(dc, &segments[i], brush);
    ::DeleteObject(brush);
}
