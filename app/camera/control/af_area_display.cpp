/*
 * Draws the focus-area picture in a child window. The frame bitmap and the two mark bitmaps each
 * hold two images stacked vertically; they are loaded on WM_CREATE and sized to one half. SetArea
 * and SetDynamic store state and invalidate only when the value changes. OnPaint builds the
 * picture off screen, picking the frame half by the dynamic flag and placing two mark halves by
 * the area, then copies it in. GetSize may load the frame before the window exists, and a bitmap
 * that already has a handle is not loaded again.
 */
#include "app/camera/control/af_area_display.h"

#include "clx/app.h"
#include "clx/dc.h"
#include "clx/msgmap.h"

namespace {

constexpr UINT kFrameBitmap = 268;
constexpr UINT kVerticalMarkBitmap = 269;    // top, bottom and centre areas
constexpr UINT kHorizontalMarkBitmap = 270;  // left and right areas

// Loads only when there is no handle yet, so both GetSize and OnCreate can call it. The size is
// one half: a 40 x 60 resource gives 40 x 30. The result is false when either half dimension is
// zero; a 1-pixel-high bitmap gives a height of 0.
bool LoadHalved(CBitmap& bitmap, UINT id, SIZE& size)
{
    if (!bitmap.GetSafeHandle() && !bitmap.LoadBitmap(id))
        return false;
    const CSize whole = bitmap.GetSize();
    size = {whole.cx, whole.cy / 2};
    return size.cx > 0 && size.cy > 0;
}

// One vertical half of `source` (0 top, 1 bottom) copied to (x, y).
void CopyHalf(HDC target, HDC scratch, const CBitmap& source, const SIZE& half, int index, int x, int y)
{
    // A bitmap must be selected into a memory DC to serve as a BitBlt source. The previous object
    // is put back so the scratch DC can later be deleted. Half 1 starts at row half.cy.
    HGDIOBJ old = ::SelectObject(scratch, source);
    ::BitBlt(target, x, y, half.cx, half.cy, scratch, 0, index * half.cy, SRCCOPY);
    ::SelectObject(scratch, old);
}

}  // namespace

BEGIN_MESSAGE_MAP(CAFAreaDisplay, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CAFAreaDisplay::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    const char* windowClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(0, windowClass, "AFArea", style, rect, parent, id);
}

bool CAFAreaDisplay::LoadBitmaps()
{
    return LoadHalved(m_frame, kFrameBitmap, m_frameSize) &&
           LoadHalved(m_markVertical, kVerticalMarkBitmap, m_verticalSize) &&
           LoadHalved(m_markHorizontal, kHorizontalMarkBitmap, m_horizontalSize);
}

SIZE CAFAreaDisplay::GetSize()
{
    if (!LoadHalved(m_frame, kFrameBitmap, m_frameSize))
        return SIZE{0, 0};
    return m_frameSize;
}

void CAFAreaDisplay::SetDynamic(bool dynamic)
{
    // An unchanged value causes no repaint. Before the window exists only the state is stored, and
    // the first paint uses it.
    if (dynamic == m_dynamic)
        return;
    m_dynamic = dynamic;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CAFAreaDisplay::SetArea(int32_t area)
{
    if (area == m_area)
        return;
    m_area = area;
    if (m_hWnd)
        Invalidate(FALSE);
}

int CAFAreaDisplay::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    // A failed bitmap load returns -1, which makes window creation fail.
    return LoadBitmaps() ? 0 : -1;
}

void CAFAreaDisplay::OnPaint()
{
    CPaintDC dc(m_hWnd);
    const CRect client = GetClientRect();
    // Drawn off screen and copied in one block, so the mark never flickers.
    HDC memory = ::CreateCompatibleDC(dc);
    HDC scratch = ::CreateCompatibleDC(dc);
    HBITMAP canvas = ::CreateCompatibleBitmap(dc, client.Width(), client.Height());
    // If any of the three GDI objects could not be made, the others are released and nothing is
    // drawn.
    if (!memory || !scratch || !canvas) {
        if (canvas)
            ::DeleteObject(canvas);
        if (scratch)
            ::DeleteDC(scratch);
        if (memory)
            ::DeleteDC(memory);
        return;
    }
    HGDIOBJ oldCanvas = ::SelectObject(memory, canvas);
    ::FillRect(memory, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    // w and h are one frame half. The marks are placed relative to the frame, not to the client
    // rectangle.
    const int w = m_frameSize.cx, h = m_frameSize.cy;
    // Frame half 1 is drawn when m_dynamic is set, half 0 otherwise.
    CopyHalf(memory, scratch, m_frame, m_frameSize, m_dynamic ? 1 : 0, 0, 0);
    const SIZE& v = m_verticalSize;
    const SIZE& sideways = m_horizontalSize;
    switch (m_area) {
    case kTop:
    case kBottom:
    case kCentre: {
        // Top sits at y 0, bottom flush with the frame's bottom edge, and centre midway. With h 60
        // and a mark 10 high, these give 0, 50 and 25. The two halves sit side by side at w/2 - 6
        // and w/2 + 3.
        const int y = m_area == kTop ? 0 : m_area == kBottom ? h - v.cy : (h - v.cy) / 2;
        CopyHalf(memory, scratch, m_markVertical, v, 0, w / 2 - 6, y);
        CopyHalf(memory, scratch, m_markVertical, v, 1, w / 2 + 3, y);
        break;
    }
    case kLeft:
    case kRight: {
        // Left sits flush at x 0, right flush with the frame's right edge. The two halves are
        // stacked at h/2 - 6 and h/2 + 3.
        const int x = m_area == kLeft ? 0 : w - sideways.cx;
        CopyHalf(memory, scratch, m_markHorizontal, sideways, 0, x, h / 2 - 6);
        CopyHalf(memory, scratch, m_markHorizontal, sideways, 1, x, h / 2 + 3);
        break;
    }
    // kNone and any value outside the enum draw the frame alone.
    default: break;
    }
    ::BitBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldCanvas);
    ::DeleteObject(canvas);
    ::DeleteDC(scratch);
    ::DeleteDC(memory);
}
