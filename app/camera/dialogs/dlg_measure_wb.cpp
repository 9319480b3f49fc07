/*
 * Builds a dialog whose layout depends on whether the camera reports more than one preset slot,
 * then asks the camera to measure white balance into the chosen mode. OnCreate records that in
 * m_hasPresets and adds the slot combo box only when there are several slots. OnInitDialog selects
 * the camera's current mode in the combo box. OnOK sends the selected mode, or the first preset
 * mode when there is no combo box, and closes only if the camera accepts.
 */
#include "app/camera/dialogs/dlg_measure_wb.h"

#include <algorithm>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/resources.h"

namespace {

constexpr UINT kCaption = 10304;
constexpr UINT kWhichPreset = 10305;
constexpr UINT kHowToAim = 10306;
constexpr UINT kPresetsExplained = 10307;
constexpr UINT kPresetExplained = 10311;
constexpr UINT kOk = 16528;
constexpr UINT kCancel = 16529;
constexpr UINT kUnlabelled = 0xFFFF;
// The preset slots the combo box offers: names and white balance modes.
constexpr struct {
    UINT name;
    int mode;
} kPresets[] = {{24807, 8}, {24808, 9}, {24809, 10}};
constexpr int kFirstPreset = 8;
// Modes from kFirstPreset to kLastPreset count as preset modes when the initial selection is
// chosen.
constexpr int kLastPreset = 12;
// The texts wrap at this many average characters.
constexpr int kTextColumns = 60;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgMeasureWB, CDlgBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CDlgMeasureWB::CDlgMeasureWB(CWnd* parent) : CDlgBase(parent) {}

// From the top: the question and the slots (several slots only), how to
// aim the camera, what OK does, then OK and Cancel.
int CDlgMeasureWB::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        return -1;
    }
    // More than one slot means there is a choice; with only one, no combo box is made and OnOK
    // uses kFirstPreset.
    m_hasPresets = source->GetCapability8151Count() > 1;

    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int width = kTextColumns * shell::GetUiCharWidth();
    int y = margin;
    auto addText = [&](UINT id) {
        const CString text = clx::LoadStr(id);
        // Each text wraps at the fixed width; its measured height sizes the label and moves y down
        // by that height plus a margin.
        const SIZE size = MeasureText(text, width);
        AddControl("STATIC", text, shell::kWrappedLabelStyle, margin, y, width, size.cy, kUnlabelled);
        y += size.cy + margin;
    };
    if (m_hasPresets) {
        addText(kWhichPreset);
        const uint32_t names[] = {kPresets[0].name, kPresets[1].name, kPresets[2].name, 0};
        const int comboWidth = GetMaxStringWidth(names) + shell::LayoutComboExtraWidth();
        m_preset.m_itemHeight = rowHeight - 6;
        // Sized for one row plus a drop-down of four items, one more than the three slots.
        const RECT rect = {margin, y, margin + comboWidth, y + rowHeight + 4 * m_preset.m_itemHeight + 2};
        if (!m_preset.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, rect, this, kPresetId))
            return -1;
        m_preset.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
        for (const auto& preset : kPresets)
            m_preset.AddStringId(preset.name, preset.mode);
        y += rowHeight + margin;
    }
    addText(kHowToAim);
    addText(m_hasPresets ? kPresetsExplained : kPresetExplained);

    const uint32_t buttons[] = {kOk, kCancel, 0};
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttons) + 2 * shell::kLayoutMargin);
    // OK and Cancel end at the right edge of the text column.
    int x = margin + width - 2 * buttonWidth - gap;
    AddControl("BUTTON", kOk, shell::kPushButtonStyle | BS_DEFPUSHBUTTON, x, y, buttonWidth, rowHeight, IDOK);
    x += buttonWidth + gap;
    AddControl("BUTTON", kCancel, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, IDCANCEL);

    FitClientSize(width + 2 * margin, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));
    return 0;
}

BOOL CDlgMeasureWB::OnInitDialog()
{
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (m_hasPresets) {
        const int mode = source->GetWhiteBalance();
        // A mode outside 8 to 12, or one inside that range but not offered (11 or 12), selects the
        // first slot.
        if (mode < kFirstPreset || mode > kLastPreset || !m_preset.SelectByData(mode))
            m_preset.SetCurSel(0);
    }
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    return FALSE;
}

void CDlgMeasureWB::OnOK()
{
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        return;
    }
    // Without the combo box the mode is kFirstPreset, which is 8.
    const int mode = m_hasPresets ? m_preset.GetSelectedData() : kFirstPreset;
    if (camdlg::ShowCameraError(source->MeasureWhiteBalance(static_cast<uint16_t>(mode))))
        return;
    EndDialog(IDOK);
}
