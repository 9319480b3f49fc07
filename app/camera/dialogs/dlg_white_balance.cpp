/*
 * Shows one slider per white balance mode with the camera's fine-tuning step, and writes the
 * positions back on OK. Slider positions are the steps offset by kMiddle, so every read adds it
 * and every write subtracts it. OnInitDialog and OnReset load the positions and mark the rows in
 * m_fromCamera. OnOK writes only marked rows, and OnHScroll keeps each row's text in step with its
 * slider.
 */
#include "app/camera/dialogs/dlg_white_balance.h"

#include <algorithm>
#include <string>

#include "app/camera/app/kavo_source_hold.h"
#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/settings/settings.h"
#include "clx/cmdtarget.h"
#include "clx/resources.h"

namespace {

constexpr UINT kCaption = 9680;
constexpr UINT kKelvinFormat = 9684;
constexpr UINT kNotApplicable = 9685;
constexpr UINT kOk = 16528;
constexpr UINT kReset = 24810;
constexpr UINT kCancel = 16529;
constexpr UINT kHelp = 16530;
constexpr shell::SettingId kShowKelvin = 1072;
// The rows' names, in row order.
constexpr uint32_t kRowNames[camdlg::kWhiteBalanceRows] = {24800, 24801, 24802, 24803, 24804, 24805, 24806};
// The slider position of step 0: step -3 is position 0, and +2 is position 5.
constexpr int kMiddle = 3;
// The widest value texts a row can show.
constexpr char kWidestStep[] = "+3 ";
// Sizes the value column so any value fits; which text is used depends on the kelvin preference.
constexpr char kWidestKelvin[] = "+3 (+9999 K)";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgWhiteBalance, CDlgBase)
    ON_WM_CREATE()
    ON_WM_HSCROLL()
    ON_BN_CLICKED(CDlgWhiteBalance::kResetId, OnReset)
END_MESSAGE_MAP()

CDlgWhiteBalance::CDlgWhiteBalance(CWnd* parent) : CDlgBase(parent) {}

// One row per mode: name, slider and value text; then the buttons.
int CDlgWhiteBalance::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    // 1 is the value used if the setting does not overwrite it, so the kelvin text shows unless
    // the setting holds 0.
    int32_t showKelvin = 1;
    shell::GetIntSetting(kShowKelvin, &showKelvin);
    m_showKelvin = showKelvin != 0;

    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing();
    const int charWidth = shell::GetUiCharWidth();
    const uint32_t names[] = {kRowNames[0], kRowNames[1], kRowNames[2], kRowNames[3],
                              kRowNames[4], kRowNames[5], kRowNames[6], 0};
    const int nameWidth = GetMaxStringWidth(names);
    const int sliderWidth = 20 * charWidth;
    const int valueWidth = MeasureText(m_showKelvin ? kWidestKelvin : kWidestStep).cx + charWidth;
    const uint32_t buttons[] = {kOk, kReset, kCancel, kHelp, 0};
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttons) + 2 * shell::kLayoutMargin);
    const int buttonsWidth = 4 * buttonWidth + 3 * gap;
    // Wide enough for the name, slider and value with two gaps, or for the four buttons if they
    // are wider.
    const int width = std::max(nameWidth + sliderWidth + valueWidth + 2 * gap, buttonsWidth);

    int y = margin;
    for (int row = 0; row < camdlg::kWhiteBalanceRows; ++row) {
        int x = margin;
        // The name takes the row's first of three IDs; SliderId and ValueId give the next two.
        AddControl("STATIC", kRowNames[row], shell::kLabelStyle, x, y, nameWidth, rowHeight, kFirstRowId + 3 * row);
        x += nameWidth + gap;
        const RECT rect = {x, y, x + sliderWidth, y + rowHeight};
        if (!m_sliders[row].Create(shell::kChildWindowStyle | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, rect, this,
                                   SliderId(row)))
            return -1;
        m_sliders[row].SetRange(0, camdlg::kWhiteBalanceSteps - 1, false);
        // Stays at position 0 until OnInitDialog reads the camera.
        m_sliders[row].SetPos(0);
        x += sliderWidth + gap;
        // Starts empty; ShowValue fills it.
        AddControl("STATIC", "", shell::kLabelStyle, x, y, valueWidth, rowHeight, ValueId(row));
        // Rows advance by the line spacing, not by their own height.
        y += rowStep;
    }

    y += margin;
    AddButtonRow({{kOk, IDOK}, {kReset, kResetId}, {kCancel, IDCANCEL}, {kHelp, kHelpButtonId}}, margin + width, y,
                 buttonWidth, gap, rowHeight);

    FitClientSize(width + 2 * margin, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));
    return 0;
}

// Without a camera the sliders stay at their first position, the texts
// empty, and nothing is said.
BOOL CDlgWhiteBalance::OnInitDialog()
{
    CWaitCursor wait;
    if (COrlaKavoSource* source = camdlg::GetCameraSource(true)) {
        CKavoSourceHold busy(*source);
        for (int row = 0; row < camdlg::kWhiteBalanceRows; ++row) {
            // The position is the tune plus kMiddle; for example, a tune of -1 becomes position 2.
            m_sliders[row].SetPos(source->GetWhiteBalanceTune(camdlg::WhiteBalanceRowMode(row)) + kMiddle);
            m_fromCamera[row] = true;
            ShowValue(row);
        }
    }
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    return FALSE;
}

void CDlgWhiteBalance::ShowValue(int row)
{
    // The text is built from the slider position, not the step, and shows kelvin only when
    // m_showKelvin is set.
    const std::string text = camdlg::WhiteBalanceValueText(
        row, m_sliders[row].GetPos(), m_showKelvin, static_cast<const char*>(clx::LoadStr(kKelvinFormat)),
        static_cast<const char*>(clx::LoadStr(kNotApplicable)));
    ::SetDlgItemTextA(m_hWnd, ValueId(row), text.c_str());
}

void CDlgWhiteBalance::OnHScroll(UINT, UINT, CWindow bar)
{
    // The moved slider is matched by its control ID; scrolls from any other control change
    // nothing.
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar.m_hWnd));
    for (int row = 0; row < camdlg::kWhiteBalanceRows; ++row)
        if (id == SliderId(row))
            ShowValue(row);
}

// The camera's own defaults into the sliders; nothing is sent.
void CDlgWhiteBalance::OnReset()
{
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    // Without a camera, Reset does nothing at all.
    if (!source)
        return;
    CKavoSourceHold busy(*source);
    for (int row = 0; row < camdlg::kWhiteBalanceRows; ++row) {
        m_sliders[row].SetPos(source->GetWhiteBalanceTuneDefault(camdlg::WhiteBalanceRowMode(row)) + kMiddle);
        m_fromCamera[row] = true;
        ShowValue(row);
    }
}

// Only rows whose values came from a camera are written: the positions of
// a dialog opened without one stand for nothing. The first refusal is
// reported and the dialog stays.
void CDlgWhiteBalance::OnOK()
{
    CWaitCursor wait;
    if (COrlaKavoSource* source = camdlg::GetCameraSource(true)) {
        int32_t result = 0;
        {
            CKavoSourceHold busy(*source);
            // The loop stops at the first nonzero result, so later rows are not written.
            for (int row = 0; row < camdlg::kWhiteBalanceRows && result == 0; ++row)
                if (m_fromCamera[row])
                    result = source->SetWhiteBalanceTune(camdlg::WhiteBalanceRowMode(row),
                                                         static_cast<int16_t>(m_sliders[row].GetPos() - kMiddle));
        }
        if (camdlg::ShowCameraError(result))
            return;
    }
    // Without a camera, OK closes without writing anything.
    EndDialog(IDOK);
}
