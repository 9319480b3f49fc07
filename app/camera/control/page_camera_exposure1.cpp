/*
 * Builds and drives the "Exposure 1" camera page: a mode drop list and four sliders, each with a
 * value text, laid out from measured text widths. OnCapabilityChanged pulls camera values into the
 * controls under a source hold. It rebuilds lists, ranges and enabled states only when flag is 0.
 * Slider moves and mode picks go straight to the camera; the value text is updated, the owner's
 * LCD is refreshed for that capability and the result is reported. Shutter and aperture sliders
 * index the owner's value lists, while compensation and program sliders run 0..2n with n meaning
 * zero. A click on an LCD element moves focus to the matching control.
 */
#include "app/camera/control/page_camera_exposure1.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/exposure_texts.h"
#include "app/camera/control/lcd.h"
#include "app/camera/control/lcd_model.h"
#include "app/camera/control/page_rules.h"
#include "app/shell/preferences/page_metrics.h"
#include "clx/msgmap.h"
#include "clx/resources.h"

using namespace camctl;

namespace {

// Row labels in row order: mode, shutter speed, aperture, compensation, flexible program.
constexpr UINT kLabels[] = {9361, 9366, 9368, 9370, 9371};
constexpr UINT kSeconds = 9367;
constexpr UINT kEv = 9375;
constexpr UINT kSteps = 24742;
constexpr UINT kFStop = 9470;

constexpr uint32_t kCapExposureMode = 0x8111;
constexpr uint32_t kCapShutter = 0x8112;
constexpr uint32_t kCapAperture = 0x8113;
constexpr uint32_t kCapProgram = 0x8114;
constexpr uint32_t kCapCompensation = 0x8115;

// The exposure modes by page value.
UINT ModeText(uint16_t mode)
{
    // Any value outside 1 to 3 shows the manual text, so MeasureLayout's mode 4 measures that
    // text.
    switch (mode) {
    case 1: return 9365;  // "Programmed Auto"
    case 2: return 9364;  // "Shutter Priority"
    case 3: return 9363;  // "Aperture Priority"
    default: return 9362;  // "Manual"
    }
}

std::string Str(UINT id)
{
    // Turns the loaded resource string into a std::string so it can be joined to the sample
    // values.
    return static_cast<const char*>(clx::LoadStr(id));
}

void SetText(CWnd& page, UINT id, const std::string& text)
{
    ::SetDlgItemTextA(page.m_hWnd, static_cast<int>(id), text.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CPageCameraExposure1, CCameraPage)
    ON_WM_CREATE()
    ON_WM_HSCROLL()
    ON_CBN_SELCHANGE(CPageCameraExposure1::kModeId, OnSelChangeMode)
    ON_MESSAGE(WM_CAMERA_LCD_CLICK, OnLcdClick)
END_MESSAGE_MAP()

SIZE CPageCameraExposure1::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    m_labelWidth = WidestText(dc, kLabels, std::size(kLabels));
    // The value column holds the widest of the four kinds of value.
    m_valueWidth = std::max({TextWidth(dc, ("1/16000 " + Str(kSeconds)).c_str()),
                             TextWidth(dc, (Str(kFStop) + "1.6").c_str()),
                             TextWidth(dc, ("-1 1/3 " + Str(kEv)).c_str()),
                             TextWidth(dc, ("-1 1/3 " + Str(kSteps)).c_str())});
    int widestMode = 0;
    for (uint16_t mode = 1; mode <= 4; ++mode)
        widestMode = std::max(widestMode, TextWidth(dc, ModeText(mode)));
    // The control column fits either the widest mode text plus the drop list's extra or a slider
    // row. OnCreate gives the slider m_controlWidth minus charWidth minus m_valueWidth, so the
    // slider keeps at least 125 pixels.
    m_controlWidth = std::max(widestMode + m.comboExtra, m.charWidth + m_valueWidth + 125);
    m_sliderHeight = m.rowStep * 3 / 2;
    const int width = m.margin + m_labelWidth + m.charWidth + m_controlWidth + m.margin;
    // The first row holds the mode list in the taller of a text row and a slider row. Four slider
    // rows follow, each after a gap; with rowStep 20, sliderHeight is 30 and the height is
    // 2·margin + 30 + 4·(gap + 30).
    const int height = 2 * m.margin + std::max(m.rowStep, m_sliderHeight) + 4 * (m.gap + m_sliderHeight);
    return SIZE{width, height};
}

int CPageCameraExposure1::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    // This runs before the widths below are read. MeasureLayout is what sets m_controlWidth,
    // m_valueWidth and m_sliderHeight.
    GetLayoutSize(nullptr);
    const PageMetrics m;
    const int x = ControlX();
    const int sliderWidth = m_controlWidth - m.charWidth - m_valueWidth;
    int y = m.margin;
    const int firstRow = std::max(m.rowStep, m_sliderHeight);
    // The mode list is centred vertically within the first row.
    bool made = AddRowLabel(kLabels[0], y, firstRow) &&
                AddDropList(m_mode, x, y + (firstRow - m.rowHeight) / 2, m_controlWidth, 4, kModeId);
    y += firstRow + m.gap;
    struct Row {
        UINT label;
        CQzSlider* slider;
        UINT sliderId, textId;
        bool ticks;
    } rows[] = {
        {kLabels[1], &m_shutter, kShutterId, kShutterTextId, false},
        {kLabels[2], &m_aperture, kApertureId, kApertureTextId, false},
        {kLabels[3], &m_compensation, kCompensationId, kCompensationTextId, true},
        {kLabels[4], &m_program, kProgramId, kProgramTextId, true},
    };
    for (const Row& row : rows) {
        // Only compensation and program show ticks, drawn below the track; SetSteppedRange puts
        // their single tic at the zero position.
        const DWORD style = shell::kChildWindowStyle | WS_TABSTOP | TBS_HORZ | (row.ticks ? TBS_BOTTOM : TBS_NOTICKS);
        // The && chain stops creating controls at the first failure, and OnCreate then returns -1.
        // y still advances on each pass.
        made = made && AddRowLabel(row.label, y, m_sliderHeight) &&
               row.slider->Create(style, RECT{x, y, x + sliderWidth, y + m_sliderHeight}, this, row.sliderId) &&
               AddControl("STATIC", "", shell::kLabelStyle, x + sliderWidth + m.charWidth,
                          y + (m_sliderHeight - m.rowHeight) / 2 + m.labelOffset, m_valueWidth, m.rowHeight,
                          row.textId) != nullptr;
        // A line step of 1 makes an arrow key move one list entry or one camera step.
        if (made)
            row.slider->SetLineSize(1);
        y += m_sliderHeight + m.gap;
    }
    return made ? 0 : -1;
}

void CPageCameraExposure1::SetSteppedRange(CQzSlider& slider, uint16_t stepKind)
{
    const int32_t n = StepsPerSide(stepKind);
    // An unchanged range is left alone, which keeps the current tics and position. For example, n
    // = 15 gives range 0..30 with the zero tic at 15.
    if (slider.GetRangeMax() == 2 * n)
        return;
    slider.ClearTics(false);
    slider.SetRange(0, 2 * n, true);
    slider.SetPageSize(SteppedPageSize(n));
    slider.SetTic(n);
}

void CPageCameraExposure1::OnCapabilityChanged(uint32_t capability, int32_t flag)
{
    // Nothing is read before the page window exists or while there is no source.
    COrlaKavoSource* source = RefreshSource();
    if (!source || !m_hWnd)
        return;
    // The source stays held for every read below and is released when hold leaves scope.
    CKavoSourceHold hold(*source);
    if (Concerns(capability, kCapExposureMode)) {
        // Flag 0 rebuilds the list from the modes the camera reports; otherwise only the selection
        // moves.
        if (flag == 0) {
            std::vector<uint16_t> listed;
            const uint16_t mode = source->GetExposureMode(&listed);
            m_mode.ResetContent();
            for (uint16_t entry : ExposureModeEntries(listed))
                m_mode.AddStringId(ModeText(entry), entry);
            m_mode.SelectByData(mode);
        } else {
            m_mode.SelectByData(source->GetExposureMode());
        }
    }
    const struct {
        uint32_t cap;
        CQzSlider& slider;
        const std::vector<std::string>& list;
        void (CPageCameraExposure1::*show)();
    } indexed[] = {
        {kCapShutter, m_shutter, m_owner.GetShutterSpeeds(), &CPageCameraExposure1::ShowShutterText},
        {kCapAperture, m_aperture, m_owner.GetApertures(), &CPageCameraExposure1::ShowApertureText},
    };
    for (const auto& row : indexed) {
        if (!Concerns(capability, row.cap))
            continue;
        if (flag == 0) {
            // An empty list still gives the range 0..0; position i stands for entry i of the
            // owner's list.
            row.slider.SetRange(0, std::max<int>(0, static_cast<int>(row.list.size()) - 1), true);
            row.slider.EnableWindow(source->CanSet(row.cap));
        }
        // A read that fails answers an index past every list: the slider stays.
        const uint16_t index = row.cap == kCapShutter ? source->GetShutterSpeed() : source->GetAperture();
        if (index < row.list.size()) {
            row.slider.SetPos(index);
            (this->*row.show)();
        }
    }
    if (Concerns(capability, kCapProgram)) {
        SetSteppedRange(m_program, source->GetFlexibleProgramStep());
        // The camera's signed value is offset by the centre: -3 on range 0..30 sits at position
        // 12.
        m_program.SetPos(source->GetFlexibleProgram() + m_program.GetRangeMax() / 2);
        ShowProgramText();
        if (flag == 0)
            m_program.EnableWindow(source->CanSet(kCapProgram));
    }
    if (Concerns(capability, kCapCompensation)) {
        SetSteppedRange(m_compensation, source->GetExposureCompensationStep());
        m_compensation.SetPos(source->GetExposureCompensation() + m_compensation.GetRangeMax() / 2);
        ShowCompensationText();
        if (flag == 0)
            m_compensation.EnableWindow(source->CanSet(kCapCompensation));
    }
}

void CPageCameraExposure1::ShowShutterText()
{
    const std::vector<std::string>& list = m_owner.GetShutterSpeeds();
    const int pos = m_shutter.GetPos();
    if (pos >= 0 && static_cast<size_t>(pos) < list.size())
        SetText(*this, kShutterTextId, ShutterSpeedText(list[static_cast<size_t>(pos)], Str(kSeconds)));
}

void CPageCameraExposure1::ShowApertureText()
{
    const std::vector<std::string>& list = m_owner.GetApertures();
    const int pos = m_aperture.GetPos();
    if (pos >= 0 && static_cast<size_t>(pos) < list.size())
        SetText(*this, kApertureTextId, ApertureText(list[static_cast<size_t>(pos)]));
}

void CPageCameraExposure1::ShowCompensationText()
{
    SetText(*this, kCompensationTextId,
            CompensationText(m_compensation.GetPos(), m_compensation.GetRangeMax(), Str(kEv)));
}

void CPageCameraExposure1::ShowProgramText()
{
    SetText(*this, kProgramTextId, FlexibleProgramText(m_program.GetPos(), m_program.GetRangeMax(), Str(kSteps)));
}

void CPageCameraExposure1::OnHScroll(UINT, UINT, CWindow bar)
{
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar));
    // Horizontal scrolls from anything but the four sliders are ignored.
    if (id != kShutterId && id != kApertureId && id != kCompensationId && id != kProgramId)
        return;
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    CKavoSourceHold hold(*source);
    int32_t result = 0;
    switch (id) {
    case kShutterId:
        // The text is updated from the slider before the write, so it follows the slider whatever
        // the camera answers; Report shows the result afterwards.
        ShowShutterText();
        result = source->SetShutterSpeed(static_cast<uint16_t>(m_shutter.GetPos()));
        // Only this capability's LCD elements are read again. The flexible program has no LCD
        // element, so its case refreshes nothing.
        m_owner.RefreshLcd(kCapShutter);
        break;
    case kApertureId:
        ShowApertureText();
        result = source->SetAperture(static_cast<uint16_t>(m_aperture.GetPos()));
        m_owner.RefreshLcd(kCapAperture);
        break;
    case kCompensationId:
        ShowCompensationText();
        // The position becomes a signed count again: position 12 on range 0..30 sends -3.
        result = source->SetExposureCompensation(
            static_cast<int16_t>(m_compensation.GetPos() - m_compensation.GetRangeMax() / 2));
        m_owner.RefreshLcd(kCapCompensation);
        break;
    default:
        ShowProgramText();
        result = source->SetFlexibleProgram(static_cast<int16_t>(m_program.GetPos() - m_program.GetRangeMax() / 2));
        break;
    }
    Report(result);
}

void CPageCameraExposure1::OnSelChangeMode()
{
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    const int32_t result = source->SetExposureMode(static_cast<uint16_t>(m_mode.GetSelectedData()));
    // The LCD is refreshed only when the camera accepted the mode.
    if (result == 0)
        m_owner.RefreshLcd(kCapExposureMode);
    Report(result);
}

LRESULT CPageCameraExposure1::OnLcdClick(WPARAM, LPARAM kind)
{
    CWnd* target = nullptr;
    // lParam carries the clicked element's kind. Both compensation elements focus the compensation
    // slider, and any other kind does nothing.
    switch (static_cast<int32_t>(kind)) {
    case kLcdShutter: target = &m_shutter; break;
    case kLcdAperture: target = &m_aperture; break;
    case kLcdExposureMode: target = &m_mode; break;
    case kLcdCompensationSign:
    case kLcdCompensation: target = &m_compensation; break;
    default: break;
    }
    // Focus moves only to a control that exists and is enabled, so a setting the camera locks
    // stays unfocused.
    if (target && target->m_hWnd && target->IsWindowEnabled())
        target->SetFocus();
    return 0;
}
