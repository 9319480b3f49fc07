/*
 * Builds and runs the "Mechanical" camera page. MeasureLayout sizes a label column and a control
 * column from the widest strings they must hold. OnCreate lays out six rows from the top: two drop
 * lists, two read-only value texts and two battery gauges. OnCapabilityChanged copies the camera
 * source's values into these controls while holding the source. The two selection handlers write
 * the shooting mode and AF area mode back to the source and pass the result to Report.
 */
#include "app/camera/control/page_camera_mechanical.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/shell/preferences/page_metrics.h"
#include "clx/msgmap.h"
#include "clx/resources.h"

namespace {

// Row labels in the order OnCreate builds the rows; the label column is as wide as the widest of
// them.
constexpr UINT kLabels[] = {9457, 9460, 9472, 9466, 9468, 9469};
// The shooting mode entries are selected and read back by these string ids, which serve as their
// item data.
constexpr UINT kSingle = 24749;
constexpr UINT kContinuous = 24750;
constexpr UINT kSingleArea = 24751;
constexpr UINT kDynamicArea = 24752;
// Indexed by the camera's focus mode minus one, so modes 1 to 3 map to entries 0 to 2.
constexpr UINT kFocusModes[] = {9362, 24753, 24754};  // "Manual", "Single Servo", "Continuous Servo"
constexpr UINT kMillimetres = 9467;
constexpr UINT kFStop = 9470;

constexpr uint32_t kCapContinuous = 0x814d;
constexpr uint32_t kCapAFAreaMode = 0x8121;
constexpr uint32_t kCapFocusMode = 0x8120;
constexpr uint32_t kCapLens = 0x8123;
constexpr uint32_t kCapMainBattery = 0x8109;
constexpr uint32_t kCapClockBattery = 0x31;

// Copies the loaded resource string into a std::string so that LensText can join the pieces with
// +.
std::string Str(UINT id)
{
    return static_cast<const char*>(clx::LoadStr(id));
}

// "18-35mm f/3.5-4.5" from the lens's two halves.
std::string LensText(const std::string& focal, const std::string& aperture)
{
    return focal + Str(kMillimetres) + " " + Str(kFStop) + aperture;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPageCameraMechanical, CCameraPage)
    ON_WM_CREATE()
    ON_CBN_SELCHANGE(CPageCameraMechanical::kShootingModeId, OnSelChangeShootingMode)
    ON_CBN_SELCHANGE(CPageCameraMechanical::kAFAreaModeId, OnSelChangeAFAreaMode)
END_MESSAGE_MAP()

SIZE CPageCameraMechanical::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    m_labelWidth = WidestText(dc, kLabels, std::size(kLabels));
    const UINT entries[] = {kSingle, kContinuous, kSingleArea, kDynamicArea};
    // The control column takes the widest of three things: the list texts plus the combo box's
    // extra width, a worst-case lens text built from "9999-9999" and "99.9-99.9", and the focus
    // mode names.
    m_controlWidth = std::max({WidestText(dc, entries, std::size(entries)) + m.comboExtra,
                               TextWidth(dc, LensText("9999-9999", "99.9-99.9").c_str()),
                               WidestText(dc, kFocusModes, std::size(kFocusModes))});
    // Width is margin, label, one character of spacing, control and margin. Height is two margins
    // plus six rows with five gaps between them; for example margin 8, rowStep 24 and gap 4 give
    // 16 + 144 + 20 = 180.
    return SIZE{m.margin + m_labelWidth + m.charWidth + m_controlWidth + m.margin,
                2 * m.margin + 6 * m.rowStep + 5 * m.gap};
}

int CPageCameraMechanical::OnCreate(CREATESTRUCT*)
{
    // A base creation result of -1 aborts before any child is made.
    if (Default() == -1)
        return -1;
    // Taken before placing rows, because the rows below use m_controlWidth, which MeasureLayout
    // sets.
    GetLayoutSize(nullptr);
    const PageMetrics m;
    const int x = ControlX();
    // Centres a field of rowHeight inside a row of rowStep; rowStep 24 and rowHeight 20 give an
    // offset of 2.
    const int fieldY = (m.rowStep - m.rowHeight) / 2;
    const int step = m.rowStep + m.gap;
    int y = m.margin;
    // The && chain stops at the first control that fails, so no later rows are created and
    // OnCreate returns -1.
    bool made = AddRowLabel(kLabels[0], y, m.rowStep) &&
                AddDropList(m_shootingMode, x, y + fieldY, m_controlWidth, 2, kShootingModeId);
    y += step;
    made = made && AddRowLabel(kLabels[1], y, m.rowStep) &&
           AddDropList(m_afAreaMode, x, y + fieldY, m_controlWidth, 2, kAFAreaModeId);
    y += step;
    made = made && AddRowLabel(kLabels[2], y, m.rowStep) && AddValueText(y + fieldY, m_controlWidth, kFocusModeTextId);
    y += step;
    made = made && AddRowLabel(kLabels[3], y, m.rowStep) && AddValueText(y + fieldY, m_controlWidth, kLensTextId);
    y += step;
    // The gauges are as wide as a short list, a field high.
    const int gaugeWidth = std::min(m_controlWidth, 6 * m.charWidth + 6);
    made = made && AddRowLabel(kLabels[4], y, m.rowStep) &&
           m_mainBattery.Create(shell::kChildWindowStyle, CRect(x, y + fieldY, x + gaugeWidth, y + fieldY + m.rowHeight),
                                this, kMainBatteryId);
    y += step;
    made = made && AddRowLabel(kLabels[5], y, m.rowStep) &&
           m_clockBattery.Create(shell::kChildWindowStyle,
                                 CRect(x, y + fieldY, x + gaugeWidth, y + fieldY + m.rowHeight), this,
                                 kClockBatteryId);
    if (!made)
        return -1;
    m_shootingMode.AddStringId(kSingle, -1);
    m_shootingMode.AddStringId(kContinuous, -1);
    // These entries carry 2 and 1 as data, the camera's AF area mode values that SelectByData
    // matches and OnSelChangeAFAreaMode writes back.
    m_afAreaMode.AddStringId(kSingleArea, 2);
    m_afAreaMode.AddStringId(kDynamicArea, 1);
    return 0;
}

void CPageCameraMechanical::OnCapabilityChanged(uint32_t capability, int32_t)
{
    COrlaKavoSource* source = RefreshSource();
    // Returns early when there is no source or the page window does not exist yet.
    if (!source || !m_hWnd)
        return;
    CKavoSourceHold hold(*source);
    if (Concerns(capability, kCapContinuous))
        m_shootingMode.SelectByData(static_cast<int>(source->GetContinuousShooting() ? kContinuous : kSingle));
    if (Concerns(capability, kCapAFAreaMode))
        m_afAreaMode.SelectByData(source->GetAFAreaMode());
    if (Concerns(capability, kCapFocusMode)) {
        // Any focus mode outside 1 to 3 clears the text instead of indexing past kFocusModes.
        const uint16_t mode = source->GetCapability8120();
        ::SetDlgItemTextA(m_hWnd, kFocusModeTextId,
                          mode >= 1 && mode <= 3 ? static_cast<const char*>(clx::LoadStr(kFocusModes[mode - 1])) : "");
    }
    if (Concerns(capability, kCapLens)) {
        CQzString focal, aperture;
        // Both halves must return 0, or the text is cleared. The && means the aperture half is not
        // read once the focal half fails.
        const bool read = source->GetCapability8144Left(&focal) == 0 && source->GetCapability8144Right(&aperture) == 0;
        ::SetDlgItemTextA(m_hWnd, kLensTextId, read ? LensText(focal.GetString(), aperture.GetString()).c_str() : "");
    }
    if (Concerns(capability, kCapMainBattery))
        m_mainBattery.SetLevel(source->GetCapability8109());
    if (Concerns(capability, kCapClockBattery))
        m_clockBattery.SetLevel(static_cast<uint32_t>(source->GetCap49Value()));
}

void CPageCameraMechanical::OnSelChangeShootingMode()
{
    if (COrlaKavoSource* source = HandlerSource())
        Report(source->SetContinuousShooting(m_shootingMode.GetSelectedData() == static_cast<int>(kContinuous)));
}

void CPageCameraMechanical::OnSelChangeAFAreaMode()
{
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    const int32_t result = source->SetAFAreaMode(static_cast<uint16_t>(m_afAreaMode.GetSelectedData()));
    // The owner is told the AF area mode changed only when the write succeeded; Report receives
    // the result either way.
    if (result == 0)
        m_owner.OnCapabilityChanged(kCapAFAreaMode, 0);
    Report(result);
}
