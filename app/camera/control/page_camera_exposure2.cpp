/*
 * Builds and drives the "Exposure 2" camera page: an AF area picture ringed by four arrow buttons,
 * a metering text, drop lists for flash sync, sensitivity and white balance, and a fine-tune
 * button. The layout comes from measured text widths and the area control's size.
 * OnCapabilityChanged reads the camera under a source hold and rebuilds lists and enabled states
 * only when flag is 0. The white balance list is filled once, at creation. Arrow clicks move the
 * camera's focus area and redraw it, and list picks send their item data to the camera.
 */
#include "app/camera/control/page_camera_exposure2.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/focus_area.h"
#include "app/camera/control/lcd.h"
#include "app/camera/control/page_rules.h"
#include "app/shell/preferences/page_metrics.h"
#include "clx/app.h"
#include "clx/msgmap.h"
#include "clx/resources.h"

using namespace camctl;

namespace {

// Row labels from top to bottom: AF area, metering, flash, sensitivity, white balance.
constexpr UINT kLabels[] = {9393, 9394, 9395, 9396, 9397};
constexpr UINT kFineTuneText = 9398;
constexpr UINT kIso = 9496;
constexpr UINT kHigh1 = 24755;  // "HI-1"
constexpr UINT kHigh2 = 24756;  // "HI-2"
constexpr UINT kCameraError = 16545;

constexpr uint32_t kCapFlashSync = 0x35;
constexpr uint32_t kCapFlash810A = 0x810a;
constexpr uint32_t kCapMetering = 0x8116;
constexpr uint32_t kCapSensitivity = 0x8117;
constexpr uint32_t kCapWhiteBalance = 0x8118;
constexpr uint32_t kCapAFAreaMode = 0x8121;
constexpr uint32_t kCapFocusArea = 0x8122;
constexpr uint32_t kCapWrap = 0x8129;

UINT FlashText(uint16_t mode)
{
    switch (mode) {
    case 1: return 9405;   // "Front Curtain"
    case 2: return 9406;   // "Rear Curtain"
    case 3: return 9407;   // "Slow Sync"
    case 4: return 9408;   // "Red Eye Reduction"
    case 5: return 9409;   // "Red Eye Slow"
    // Every value outside 1 to 5 shows this last flash text.
    default: return 24743;  // "Rear Curtain Slow"
    }
}

UINT MeteringText(uint16_t mode)
{
    switch (mode) {
    case 1: return 9412;  // "Multi-Pattern"
    case 2: return 9410;  // "Center-Weighted"
    case 3: return 9411;  // "Spot"
    // 0 means no text; OnCapabilityChanged then blanks the metering field.
    default: return 0;
    }
}

// One "Preset" with a single preset, numbered ones with more.
UINT WhiteBalanceText(uint16_t value, uint32_t presets)
{
    switch (value) {
    case 1: return 9416;  // "Auto"
    case 2: return 9419;  // "Incandescent"
    case 3: return 9420;  // "Fluorescent"
    case 4: return 9418;  // "Direct sunlight"
    case 5: return 9422;  // "Flash"
    case 6: return 9423;  // "Shade"
    case 7: return 9421;  // "Cloudy"
    // With several presets, values from 8 map to consecutive ids, so value 10 gives 24746. With a
    // single preset, every such value shows the one preset text.
    default: return presets == 1 ? 9417 : 24744 + (value - 8u);  // "Preset", "Preset 1".."Preset 5"
    }
}

// Marlett's arrows: up, left, down, right.
constexpr const char* kArrowGlyphs[] = {"5", "3", "6", "4"};
// Indexed like kArrowGlyphs and the arrow rectangles in OnCreate: up, left, down, right.
constexpr UINT kArrowIds[] = {CPageCameraExposure2::kUpId, CPageCameraExposure2::kLeftId,
                              CPageCameraExposure2::kDownId, CPageCameraExposure2::kRightId};

}  // namespace

BEGIN_MESSAGE_MAP(CPageCameraExposure2, CCameraPage)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(CPageCameraExposure2::kUpId, CPageCameraExposure2::kRightId, OnArrow)
    ON_CBN_SELCHANGE(CPageCameraExposure2::kFlashId, OnSelChangeFlash)
    ON_CBN_SELCHANGE(CPageCameraExposure2::kSensitivityId, OnSelChangeSensitivity)
    ON_CBN_SELCHANGE(CPageCameraExposure2::kWhiteBalanceId, OnSelChangeWhiteBalance)
    ON_BN_CLICKED(CPageCameraExposure2::kFineTuneId, OnFineTune)
    ON_MESSAGE(WM_CAMERA_LCD_CLICK, OnLcdClick)
END_MESSAGE_MAP()

SIZE CPageCameraExposure2::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    m_labelWidth = WidestText(dc, kLabels, std::size(kLabels));
    m_areaSize = m_afArea.GetSize();
    m_arrowSize = m.rowHeight;
    int widest = 0;
    // The list width must fit every flash, white balance, metering and extended-sensitivity text,
    // and also the kIso prefix with a four-digit sample.
    for (UINT id : {9405u, 9406u, 24743u, 9407u, 9408u, 9409u, 9416u, 9417u, 24744u, 9418u, 9419u, 9420u, 9421u,
                    9422u, 9423u, kHigh1, kHigh2, 9410u, 9411u, 9412u})
        widest = std::max(widest, TextWidth(dc, id));
    widest = std::max(widest, TextWidth(dc, static_cast<const char*>(clx::LoadStr(kIso) + " 6400")));
    m_listWidth = widest + m.comboExtra;
    m_fineTuneWidth = TextWidth(dc, kFineTuneText) + 2 * m.charWidth;
    // The control column fits either the list plus the fine-tune button or the area with an arrow
    // on each side.
    m_controlWidth = std::max<int>(m_listWidth + m.gap + m_fineTuneWidth, m_areaSize.cx + 2 * m_arrowSize);
    // The area row is the area's height plus one arrow row above it and one below.
    const int firstRow = m_areaSize.cy + 2 * m_arrowSize;
    return SIZE{m.margin + m_labelWidth + m.charWidth + m_controlWidth + m.margin,
                2 * m.margin + firstRow + 4 * m.rowStep + 4 * m.gap};
}

int CPageCameraExposure2::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    GetLayoutSize(nullptr);
    const PageMetrics m;
    const int x = ControlX();
    int y = m.margin;
    const int firstRow = m_areaSize.cy + 2 * m_arrowSize;
    LOGFONTA marlett{};
    // A negative height asks for a character height of three quarters of the button's, so the
    // glyph fits inside the button.
    marlett.lfHeight = -m_arrowSize * 3 / 4;
    marlett.lfCharSet = SYMBOL_CHARSET;
    std::snprintf(marlett.lfFaceName, sizeof marlett.lfFaceName, "Marlett");
    m_arrowFont.CreateFontIndirect(&marlett);
    // The area sits one arrow size in from the row's left and top edges, leaving room for the left
    // and up buttons.
    const int areaX = x + m_arrowSize;
    const int areaY = y + m_arrowSize;
    bool made = AddRowLabel(kLabels[0], y, firstRow) &&
                m_afArea.Create(shell::kChildWindowStyle, CRect(areaX, areaY, areaX + m_areaSize.cx,
                                                                areaY + m_areaSize.cy),
                                this, kAFAreaId);
    const int a = m_arrowSize;
    // Up and down are centred above and below the area, and left and right beside it. With an area
    // 100 wide and a = 16, the up button spans areaX+42 to areaX+58.
    const CRect arrowRects[] = {
        {areaX + (m_areaSize.cx - a) / 2, y, areaX + (m_areaSize.cx + a) / 2, y + a},
        {x, areaY + (m_areaSize.cy - a) / 2, x + a, areaY + (m_areaSize.cy + a) / 2},
        {areaX + (m_areaSize.cx - a) / 2, areaY + m_areaSize.cy, areaX + (m_areaSize.cx + a) / 2,
         areaY + m_areaSize.cy + a},
        {areaX + m_areaSize.cx, areaY + (m_areaSize.cy - a) / 2, areaX + m_areaSize.cx + a,
         areaY + (m_areaSize.cy + a) / 2},
    };
    for (int i = 0; i < 4 && made; ++i) {
        made = m_arrows[i].Create(kArrowGlyphs[i], shell::kPushButtonStyle | WS_TABSTOP, arrowRects[i], this,
                                  kArrowIds[i]);
        // Each button gets the arrow font without a redraw. m_arrowFont is kept until OnDestroy
        // deletes it.
        if (made)
            m_arrows[i].SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_arrowFont.m_hObject), FALSE);
    }
    y += firstRow + m.gap;
    // This offset centres a field of text height within a rowStep row.
    const int fieldY = (m.rowStep - m.rowHeight) / 2;
    made = made && AddRowLabel(kLabels[1], y, m.rowStep) && AddValueText(y + fieldY, m_listWidth, kMeteringTextId);
    y += m.rowStep + m.gap;
    made = made && AddRowLabel(kLabels[2], y, m.rowStep) && AddDropList(m_flash, x, y + fieldY, m_listWidth, 6, kFlashId);
    y += m.rowStep + m.gap;
    made = made && AddRowLabel(kLabels[3], y, m.rowStep) &&
           AddDropList(m_sensitivity, x, y + fieldY, m_listWidth, 8, kSensitivityId);
    y += m.rowStep + m.gap;
    made = made && AddRowLabel(kLabels[4], y, m.rowStep) &&
           AddDropList(m_whiteBalance, x, y + fieldY, m_listWidth, 12, kWhiteBalanceId) &&
           m_fineTune.Create(clx::LoadStr(kFineTuneText), shell::kPushButtonStyle | WS_TABSTOP,
                             CRect(x + m_listWidth + m.gap, y + fieldY, x + m_listWidth + m.gap + m_fineTuneWidth,
                                   y + fieldY + m.rowHeight),
                             this, kFineTuneId);
    if (!made)
        return -1;
    UseUiFont(m_fineTune.m_hWnd);
    // The white balance entries are fixed while the page lives.
    uint32_t presets = 1;
    // Without a source the list is built for a single preset.
    if (COrlaKavoSource* source = RefreshSource()) {
        CKavoSourceHold hold(*source);
        presets = source->GetCapability8151Count();
    }
    for (uint16_t value : WhiteBalanceEntries(presets))
        m_whiteBalance.AddStringId(WhiteBalanceText(value, presets), value);
    return 0;
}

void CPageCameraExposure2::OnDestroy()
{
    // The default handling runs first, and then the arrow font is released.
    Default();
    m_arrowFont.DeleteObject();
}

void CPageCameraExposure2::OnCapabilityChanged(uint32_t capability, int32_t flag)
{
    COrlaKavoSource* source = RefreshSource();
    if (!source || !m_hWnd)
        return;
    CKavoSourceHold hold(*source);
    // Read once, this decides both whether the arrows are enabled and whether the area picture
    // shows an area at all.
    const bool areaSettable = source->CanSet(kCapFocusArea);
    if (Concerns(capability, kCapFocusArea) && flag == 0) {
        for (CButton& arrow : m_arrows)
            arrow.EnableWindow(areaSettable);
    }
    if (capability == 0 || capability == kCapAFAreaMode || capability == kCapFocusArea) {
        // AF area mode 1 draws the area as dynamic. A focus area that cannot be set shows kNone.
        m_afArea.SetDynamic(source->GetAFAreaMode() == 1);
        m_afArea.SetArea(areaSettable ? DisplayAreaOf(source->GetFocusArea()) : CAFAreaDisplay::kNone);
    }
    if (Concerns(capability, kCapMetering)) {
        const UINT text = MeteringText(source->GetMeteringMode());
        ::SetDlgItemTextA(m_hWnd, kMeteringTextId, text ? static_cast<const char*>(clx::LoadStr(text)) : "");
    }
    // A change of 0x810a also comes here, because the flash list's enabled state depends on it.
    if (capability == 0 || capability == kCapFlashSync || capability == kCapFlash810A) {
        std::vector<uint16_t> listed;
        const uint16_t mode = source->GetFlashSyncMode(&listed);
        if (flag == 0) {
            m_flash.ResetContent();
            for (uint16_t entry : FlashSyncEntries(listed))
                m_flash.AddStringId(FlashText(entry), entry);
        }
        // The enabled state is recomputed on every pass, from the flash sync capability's 0x20
        // attribute and the value of 0x810a.
        m_flash.EnableWindow(FlashSyncEnabled(source->HasAttribute20(kCapFlashSync) ? 0x20 : 0,
                                              source->GetCapability810A()));
        m_flash.SelectByData(mode);
    }
    if (Concerns(capability, kCapSensitivity)) {
        const bool settable = source->CanSet(kCapSensitivity);
        std::vector<int32_t> listed;
        const int32_t iso = source->GetSensitivity(&listed);
        if (flag == 0) {
            m_sensitivity.ResetContent();
            const uint16_t high = source->GetHighSensitivity();
            // Extended sensitivities 2 and 3 replace the whole list with a single HI entry.
            if (high == 2 || high == 3) {
                const UINT text = high == 2 ? kHigh1 : kHigh2;
                m_sensitivity.AddStringId(text, -1);
                m_sensitivity.SelectByData(static_cast<int>(text));
            } else {
                const CString prefix = clx::LoadStr(kIso);
                for (int32_t value : listed) {
                    char text[64];
                    // Each entry reads the kIso prefix, a space and the number. The number is
                    // stored as item data, which OnSelChangeSensitivity sends to the camera.
                    std::snprintf(text, sizeof text, "%s %ld", static_cast<const char*>(prefix), static_cast<long>(value));
                    m_sensitivity.AddItem(text, value);
                }
            }
            m_sensitivity.EnableWindow(settable);
        }
        // The selection follows the camera only while the sensitivity can be set.
        if (settable)
            m_sensitivity.SelectByData(iso);
    }
    if (Concerns(capability, kCapWhiteBalance))
        m_whiteBalance.SelectByData(source->GetWhiteBalance());
}

void CPageCameraExposure2::OnArrow(UINT id)
{
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    CKavoSourceHold hold(*source);
    const uint16_t current = source->GetFocusArea();
    // A focus area of 0 is reported as a camera error, and nothing is sent.
    if (current == 0) {
        AfxMessageBox(kCameraError, MB_OK);
        return;
    }
    const Arrow arrow = id == kUpId ? Arrow::Up : id == kDownId ? Arrow::Down : id == kLeftId ? Arrow::Left
                                                                                                : Arrow::Right;
    // The next area depends on the current one, the arrow pressed and the 0x8129 value.
    const uint16_t target = FocusAreaAfterArrow(current, arrow, source->GetCapability8129());
    const int32_t result = source->SetFocusArea(target);
    // Flag 1 redraws the area without touching the arrows' enabled state.
    if (result == 0)
        OnCapabilityChanged(kCapFocusArea, 1);
    Report(result);
}

void CPageCameraExposure2::OnSelChangeFlash()
{
    // The picked entry's item data is the camera's flash sync value.
    if (COrlaKavoSource* source = HandlerSource())
        Report(source->SetFlashSyncMode(static_cast<uint16_t>(m_flash.GetSelectedData())));
}

void CPageCameraExposure2::OnSelChangeSensitivity()
{
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    const int data = m_sensitivity.GetSelectedData();
    // The extended sensitivities stand alone in the list: nothing to choose.
    if (data == static_cast<int>(kHigh1) || data == static_cast<int>(kHigh2))
        return;
    Report(source->SetSensitivity(data));
}

void CPageCameraExposure2::OnSelChangeWhiteBalance()
{
    if (COrlaKavoSource* source = HandlerSource())
        Report(source->SetWhiteBalance(static_cast<uint16_t>(m_whiteBalance.GetSelectedData())));
}

void CPageCameraExposure2::OnFineTune()
{
    // The owner does the fine-tuning, with this page passed to it.
    m_owner.FineTuneWhiteBalance(this);
}
