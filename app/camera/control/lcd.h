// CLCD: the camera palette's strip that looks like the camera's top LCD:
// metering, battery, shutter speed, aperture, exposure mode with the
// exposure scale, exposure compensation and the flash mark, drawn from
// pictures and a segment-digit font. A click on an element tells the parent
// which one (WM_CAMERA_LCD_CLICK, wParam the panel's id, lParam the kind).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/camera/control/lcd_values.h"
#include "clx/gdi.h"
#include "clx/wnd.h"

class COrlaKavoSource;

inline constexpr UINT WM_CAMERA_LCD_CLICK = 0x8005;

class CLCD : public CWnd {
public:
    // A child window titled "LCD".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The panel's height: 21, or 0 when the digit font cannot be loaded.
    int GetHeight();
    // Reads what `capability` (0: all) shows from the camera, between Enter
    // and Leave on it, and repaints those elements. The shutter speed and
    // aperture become text through the palette's value lists.
    void Refresh(COrlaKavoSource& source, const std::vector<std::string>& shutterSpeeds,
                 const std::vector<std::string>& apertures, uint32_t capability);
    const camctl::LcdValues& GetValues() const { return m_values; }
    // Repaints the first element of that kind.
    void InvalidateElement(int32_t kind);

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    struct Picture {
        CBitmap bitmap;
        SIZE size{};  // one frame
    };
    bool LoadPictures();
    void DrawElement(HDC dc, HDC scratch, const camctl::LcdElement& element);
    // The text in digit glyphs, a point as the point picture, ending at
    // `rect`'s right edge; characters without a glyph are left out.
    void DrawGlyphs(HDC dc, HDC scratch, const std::string& text, const camctl::LcdRect& rect);
    static void DrawFrame(HDC dc, HDC scratch, const Picture& picture, int frame, int x, int y, int column = 0);

    Picture m_metering, m_battery, m_batteryWarning, m_digits, m_point, m_marks, m_modes;
    Picture m_scale, m_tick, m_segment, m_over, m_sign, m_flash;
    camctl::LcdValues m_values;
};
