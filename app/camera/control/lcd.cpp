/*
 * Draws the camera's LCD panel in a child window from a set of bitmaps. Refresh reads values into
 * m_values under the source's Enter and Leave, then invalidates only the element kinds returned.
 * OnPaint redraws off screen each element of LcdElements whose rectangle meets the paint area,
 * using frames made transparent on pure green. A left click on an element sends
 * WM_CAMERA_LCD_CLICK to the parent with the control id and the element kind. Bitmaps load on
 * WM_CREATE, and creation fails if any load fails.
 */
#include "app/camera/control/lcd.h"

#include <cstdlib>
#include <initializer_list>

#include "app/camera/app/orla_kavo.h"
#include "clx/app.h"
#include "clx/dc.h"
#include "clx/msgmap.h"

using namespace camctl;

namespace {

// Pure green pixels in the pictures are drawn as transparent.
constexpr COLORREF kKey = RGB(0, 255, 0);

// Splits the bitmap into frames stacked vertically and columns side by side: a 20 x 90 bitmap with
// 3 frames gives 20 x 30. A loaded bitmap is not reloaded, so GetHeight can run before OnCreate.
bool Load(CBitmap& bitmap, SIZE& size, UINT id, int frames, int columns = 1)
{
    if (!bitmap.GetSafeHandle() && !bitmap.LoadBitmap(id))
        return false;
    const CSize whole = bitmap.GetSize();
    size = {whole.cx / columns, whole.cy / frames};
    return size.cx > 0 && size.cy > 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLCD, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CLCD::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    const char* windowClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CreateEx(0, windowClass, "LCD", style, rect, parent, id);
}

int CLCD::GetHeight()
{
    // Returns kLcdHeight only when the digit bitmap loads, and 0 otherwise.
    return Load(m_digits.bitmap, m_digits.size, 228, kLcdGlyphCount) ? kLcdHeight : 0;
}

bool CLCD::LoadPictures()
{
    // Loading stops at the first failure, and OnCreate then fails the window.
    return Load(m_metering.bitmap, m_metering.size, 225, 3) && Load(m_battery.bitmap, m_battery.size, 227, 1) &&
           Load(m_batteryWarning.bitmap, m_batteryWarning.size, 226, 1) &&
           Load(m_digits.bitmap, m_digits.size, 228, kLcdGlyphCount) && Load(m_point.bitmap, m_point.size, 229, 1) &&
           Load(m_marks.bitmap, m_marks.size, 230, 1, 2) && Load(m_modes.bitmap, m_modes.size, 231, 4) &&
           Load(m_scale.bitmap, m_scale.size, 260, 1) && Load(m_tick.bitmap, m_tick.size, 262, 1) &&
           Load(m_segment.bitmap, m_segment.size, 263, 1) && Load(m_over.bitmap, m_over.size, 264, 2) &&
           Load(m_sign.bitmap, m_sign.size, 142, 2) && Load(m_flash.bitmap, m_flash.size, 252, 1);
}

int CLCD::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    return LoadPictures() ? 0 : -1;
}

void CLCD::Refresh(COrlaKavoSource& source, const std::vector<std::string>& shutterSpeeds,
                   const std::vector<std::string>& apertures, uint32_t capability)
{
    // The read is bracketed by Enter and Leave. Only the element kinds ReadLcdValues returns are
    // invalidated, so unchanged parts are not repainted.
    source.Enter();
    const std::vector<int32_t> kinds = ReadLcdValues(source, shutterSpeeds, apertures, capability, m_values);
    source.Leave();
    for (int32_t kind : kinds)
        InvalidateElement(kind);
}

void CLCD::InvalidateElement(int32_t kind)
{
    if (!m_hWnd)
        return;
    // Only the first element of a matching kind is invalidated, and kinds absent from the table
    // are ignored.
    for (const LcdElement& element : LcdElements()) {
        if (element.kind == kind) {
            const RECT rect{element.rect.left, element.rect.top, element.rect.right, element.rect.bottom};
            ::InvalidateRect(m_hWnd, &rect, FALSE);
            return;
        }
    }
}

void CLCD::OnLButtonDown(UINT, CPoint point)
{
    const int32_t kind = LcdElementAt(point.x, point.y);
    // A negative kind means the click hit no element, so nothing is sent. Default still runs
    // afterwards.
    if (kind >= 0)
        ::SendMessageA(::GetParent(m_hWnd), WM_CAMERA_LCD_CLICK, static_cast<WPARAM>(::GetDlgCtrlID(m_hWnd)),
                       static_cast<LPARAM>(kind));
    Default();
}

void CLCD::DrawFrame(HDC dc, HDC scratch, const Picture& picture, int frame, int x, int y, int column)
{
    // The key colour's pixels keep what is below: a mask made from the key,
    // then the picture put in through it (GDI alone, no extra system library).
    const int w = picture.size.cx, h = picture.size.cy;
    // sx and sy pick the tile: frame 2 of a 30-high picture starts at row 60.
    const int sx = column * w, sy = frame * h;
    HGDIOBJ old = ::SelectObject(scratch, picture.bitmap);
    HDC maskDc = ::CreateCompatibleDC(dc);
    HBITMAP mask = ::CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = ::SelectObject(maskDc, mask);
    // Colour to monochrome: the source's background colour becomes 1.
    const COLORREF oldScratchBk = ::SetBkColor(scratch, kKey);
    ::BitBlt(maskDc, 0, 0, w, h, scratch, sx, sy, SRCCOPY);
    ::SetBkColor(scratch, oldScratchBk);
    // Monochrome to colour: 1 becomes the background colour (white), 0 the text colour (black).
    const COLORREF oldBk = ::SetBkColor(dc, RGB(255, 255, 255));
    // With white for 1, the mask ANDs as all ones on key pixels and as zero elsewhere. XOR, AND,
    // XOR then leaves the destination under key pixels (D^S^S) and the picture elsewhere (0^S).
    const COLORREF oldText = ::SetTextColor(dc, RGB(0, 0, 0));
    ::BitBlt(dc, x, y, w, h, scratch, sx, sy, SRCINVERT);
    ::BitBlt(dc, x, y, w, h, maskDc, 0, 0, SRCAND);
    ::BitBlt(dc, x, y, w, h, scratch, sx, sy, SRCINVERT);
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBk);
    ::SelectObject(maskDc, oldMask);
    ::DeleteObject(mask);
    ::DeleteDC(maskDc);
    ::SelectObject(scratch, old);
}

void CLCD::DrawGlyphs(HDC dc, HDC scratch, const std::string& text, const LcdRect& rect)
{
    // Width first, so that the text ends at the element's right edge.
    int width = 0;
    // A dot counts as the point's width. Characters LcdGlyph rejects count as zero and are also
    // skipped when drawing.
    for (char c : text)
        width += c == '.' ? m_point.size.cx : LcdGlyph(c) >= 0 ? m_digits.size.cx : 0;
    int x = rect.right - width;
    for (char c : text) {
        if (c == '.') {
            // The point is placed one pixel above the bottom of a digit cell.
            DrawFrame(dc, scratch, m_point, 0, x, rect.top + m_digits.size.cy - m_point.size.cy - 1);
            x += m_point.size.cx;
        } else if (const int glyph = LcdGlyph(c); glyph >= 0) {
            DrawFrame(dc, scratch, m_digits, glyph, x, rect.top);
            x += m_digits.size.cx;
        }
    }
}

void CLCD::DrawElement(HDC dc, HDC scratch, const LcdElement& element)
{
    const LcdRect& r = element.rect;
    const LcdValues& v = m_values;
    switch (element.kind) {
    case kLcdMetering:
        // Metering values 1 to 3 pick frames 0 to 2, and any other value shows frame 0.
        DrawFrame(dc, scratch, m_metering, v.metering >= 1 && v.metering <= 3 ? v.metering - 1 : 0, r.left, r.top);
        break;
    case kLcdBattery:
        if (v.battery)
            DrawFrame(dc, scratch, m_battery, 0, r.left, r.top);
        break;
    case kLcdBatteryWarning:
        if (v.batteryWarning)
            DrawFrame(dc, scratch, m_batteryWarning, 0, r.left, r.top);
        break;
    case kLcdShutter:
        DrawGlyphs(dc, scratch, LcdShutterGlyphs(v.shutter), r);
        break;
    case kLcdShutterMark:
        // The marks bitmap has two columns: column 0 when shutterMark is set, column 1 otherwise.
        DrawFrame(dc, scratch, m_marks, 0, r.left, r.top, v.shutterMark ? 0 : 1);
        break;
    case kLcdAperture:
        DrawGlyphs(dc, scratch, v.aperture, r);
        break;
    case kLcdExposureMode:
        // Modes 1 to 4 pick frames 0 to 3, and other values show nothing.
        if (v.exposureMode >= 1 && v.exposureMode <= 4)
            DrawFrame(dc, scratch, m_modes, v.exposureMode - 1, r.left, r.top);
        break;
    case kLcdCompensationSign:
        if (v.compensationTenths != 0)
            DrawFrame(dc, scratch, m_sign, v.compensationTenths < 0 ? 0 : 1, r.left, r.top);
        break;
    case kLcdCompensation:
        DrawGlyphs(dc, scratch, LcdCompensationText(v.compensationTenths), r);
        break;
    case kLcdScale: {
        if (!v.scale.visible)
            break;
        DrawFrame(dc, scratch, m_scale, 0, r.left, r.top);
        // c is the scale's middle. Ticks go at ±8 and ±16 for thirds, and at ±12 otherwise.
        const int c = r.left + m_scale.size.cx / 2 - 1;
        const int tickY = r.bottom - 7;
        for (int offset : v.scale.thirds ? std::initializer_list<int>{8, -8, 16, -16} : std::initializer_list<int>{12, -12})
            DrawFrame(dc, scratch, m_tick, 0, c + offset, tickY);
        // Under exposure shows to the right of the middle, over exposure to the left.
        const int direction = v.scale.count < 0 ? 1 : -1;
        const int segments = LcdScaleSegments(v.scale.count);
        for (int i = 0; i < segments; ++i) {
            // Segments are 4 pixels apart from the middle. Going right they start at c+4, c+8 and
            // so on. Going left each is shifted by its own width so that it ends at c-4, c-8.
            const int x = c + direction * 4 * (i + 1) - (direction < 0 ? m_segment.size.cx : 0);
            DrawFrame(dc, scratch, m_segment, 0, x, r.bottom - 4);
        }
        // Past the range, the over mark shows at the right end (frame 1) for a negative count and
        // at the left end (frame 0) otherwise.
        if (LcdScaleOverRange(v.scale.count)) {
            const int y = r.bottom - m_over.size.cy;
            if (v.scale.count < 0)
                DrawFrame(dc, scratch, m_over, 1, r.right - m_over.size.cx, y);
            else
                DrawFrame(dc, scratch, m_over, 0, r.left, y);
        }
        break;
    }
    case kLcdFlash:
        // Only a flash value of 1 shows the symbol.
        if (v.flash == 1)
            DrawFrame(dc, scratch, m_flash, 0, r.left, r.top);
        break;
    default: break;
    }
}

void CLCD::OnPaint()
{
    CPaintDC dc(m_hWnd);
    const CRect client = GetClientRect();
    HDC memory = ::CreateCompatibleDC(dc);
    HDC scratch = ::CreateCompatibleDC(dc);
    HBITMAP canvas = ::CreateCompatibleBitmap(dc, client.Width(), client.Height());
    if (memory && scratch && canvas) {
        HGDIOBJ oldCanvas = ::SelectObject(memory, canvas);
        ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        // Only elements meeting the invalid rectangle are redrawn. The copy to the paint DC is
        // clipped to the update region, so the black canvas elsewhere does not cover elements
        // already on screen.
        const RECT& paint = dc.m_ps.rcPaint;
        for (const LcdElement& element : LcdElements()) {
            const RECT rect{element.rect.left, element.rect.top, element.rect.right, element.rect.bottom};
            RECT meet;
            if (::IntersectRect(&meet, &rect, &paint))
                DrawElement(memory, scratch, element);
        }
        ::BitBlt(dc, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, oldCanvas);
    }
    // Each object is released on its own, since any of the three creations may have failed.
    if (canvas)
        ::DeleteObject(canvas);
    if (scratch)
        ::DeleteDC(scratch);
    if (memory)
        ::DeleteDC(memory);
}
