/*
 * Builds and drives the Advanced RAW palette: a single column of labelled controls, sized from the
 * measured texts, whose events write directly into the settings object that GetSettings returns. A
 * user handler writes its one field only when GetEdited returns settings, then calls KeepOwnCopy
 * so own_ mirrors an edited record, then asks for an apply. UpdateControls works in the other
 * direction, from the settings to the controls. ShowExposure and ShowHue set updating_ around
 * their text writes so the EN_UPDATE handlers skip the palette's own output. Hue's slider and edit
 * are enabled only while both controlsOn_ and the hue check box are on.
 */
#include "app/palettes/tool_exposure_adjust.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/core/palette_model/exposure_values.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/label_format.h"
#include "app/palettes/base/palette_layout.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/number_text.h"
#include "clx/resources.h"

namespace {

// String ids of the row labels, the EV unit and the hue check box's text; WidestText measures the
// label and unit ids to size the columns.
constexpr UINT kExpCompLabelId = 10212;
constexpr UINT kEvLabelId = 10213;
constexpr UINT kToneLabelId = 10214;
constexpr UINT kColourModeLabelId = 10216;
constexpr UINT kHueTextId = 10217;
constexpr UINT kSharpeningLabelId = 10218;

// The lists' item texts, most of them the shooting information's; each
// item carries its value.
constexpr UINT kUnchanged = 24700;
constexpr UINT kToneNormal = 9889;
constexpr UINT kLessContrast = 9890;
constexpr UINT kMoreContrast = 9891;
constexpr UINT kCustomCurve = 9893;
constexpr UINT kModeM4 = 24701;
constexpr UINT kModeI = 9917;
constexpr UINT kModeII = 9918;
constexpr UINT kNone = 9884;
constexpr UINT kLow = 9885;
constexpr UINT kSharpeningNormal = 9886;
constexpr UINT kHigh = 9887;

// Shared by every AddLabel call, so all labels line up vertically with the controls beside them.
constexpr DWORD kLabelStyle = kLabelVisible | kLabelNoPrefix | kLabelVCentre;

// Items are added with their setting values as data, so the lookup is by value, never by position.
void SelectListData(CQzComboBox& list, uint32_t data)
{
    // A value that no item carries shows as no selection.
    if (!list.SelectByData(static_cast<int>(data)))
        list.SetCurSel(-1);
}

// Text past 63 characters is cut off. The zeroed buffer makes a failed read return an empty
// string.
CString WindowText(const CWnd& wnd)
{
    char text[64] = {};
    ::GetWindowTextA(wnd.m_hWnd, text, sizeof text);
    return CString(text);
}

}  // namespace

// Both sliders arrive through WM_HSCROLL and OnHScroll tells them apart by handle. Typing in
// either edit arrives as EN_UPDATE.
BEGIN_MESSAGE_MAP(CToolExposureAdjust, CAdjustmentPalette)
    ON_WM_HSCROLL()
    ON_BN_CLICKED(kApplyCheckId, OnApplyClicked)
    ON_BN_CLICKED(CToolExposureAdjust::kHueCheckId, OnHueClicked)
    ON_EN_UPDATE(CToolExposureAdjust::kExposureEditId, OnExposureTyped)
    ON_EN_UPDATE(CToolExposureAdjust::kHueEditId, OnHueTyped)
    ON_CBN_SELCHANGE(CToolExposureAdjust::kToneListId, OnToneChosen)
    ON_CBN_SELCHANGE(CToolExposureAdjust::kColourModeListId, OnColourModeChosen)
    ON_CBN_SELCHANGE(CToolExposureAdjust::kSharpeningListId, OnSharpeningChosen)
END_MESSAGE_MAP()

CToolExposureAdjust::CToolExposureAdjust()
    : CAdjustmentPalette(PaletteId::ExposureAdjust, PaletteKind::AdvancedRaw, SettingsFileKind::Exposure, own_)
{
}

// Lays out one column top to bottom, advancing y by line + gap per row: apply box, exposure row,
// three list rows, hue box, hue row. Any failed control destroys the window and returns FALSE.
BOOL CToolExposureAdjust::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::ExposureAdjust);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;

    const int margin = shell::kLayoutMargin;
    const int line = shell::LayoutEditHeight();
    // The two extra pixels widen every vertical and horizontal gap in this palette over the shared
    // small gap.
    const int gap = shell::LayoutGapSmall() + 2;
    const int charWidth = shell::GetUiCharWidth();
    const uint32_t rowLabels[] = {kExpCompLabelId, kToneLabelId, kColourModeLabelId, kSharpeningLabelId, 0};
    const uint32_t items[] = {kUnchanged, kToneNormal, kLessContrast, kMoreContrast, kCustomCurve, kModeM4,
                              kModeI,     kModeII,     kNone,         kLow,          kHigh,        0};
    const uint32_t units[] = {kEvLabelId, 0};
    // The zero at the end of each id array ends the list for WidestText.
    const int labelWidth = WidestText(rowLabels) + 4;
    const int listWidth = WidestText(items) + shell::LayoutComboExtraWidth();
    const int editWidth = charWidth * 6 + 8;
    const int unitWidth = WidestText(units) + 4;
    const int fieldX = margin + labelWidth + gap;
    // The right edge is the wider of the lists and the slider row (16 characters of slider, edit,
    // unit). For example, charWidth 7, gap 6, editWidth 50 and unitWidth 20 give 112+6+50+6+20 =
    // 194 past fieldX; a 150-wide list then loses to it.
    const int right = fieldX + std::max(listWidth, charWidth * 16 + gap + editWidth + gap + unitWidth);
    // Counts back from the right edge so the edit and unit line up under the lists' right side.
    // The slider fills what is left.
    const int editX = right - unitWidth - gap - editWidth;
    const DWORD child = shell::kChildWindowStyle | WS_TABSTOP;

    int y = margin;
    MakePaletteChild(*this, "BUTTON", clx::LoadStr(info.titleStringId), child | BS_AUTOCHECKBOX,
                     RECT{margin, y, right, y + line}, kApplyCheckId);
    y += line + gap;

    AddLabel(kExpCompLabelId, RECT{margin, y, margin + labelWidth, y + line}, kLabelStyle);
    // The && chain skips the remaining creations once one fails, but the labels are still added.
    // The single check at the end then tears everything down.
    bool made = exposureSlider_.Create(child | TBS_HORZ | TBS_NOTICKS, RECT{fieldX, y, editX - gap, y + line}, this,
                                       kExposureSliderId) &&
                exposureEdit_.Create(shell::kEditStyle | ES_RIGHT, RECT{editX, y, editX + editWidth, y + line}, this,
                                     kExposureEditId);
    AddLabel(kEvLabelId, RECT{editX + editWidth + gap, y, right, y + line}, kLabelStyle);
    y += line + gap;

    const struct {
        UINT label;
        CQzComboBox* list;
        UINT id;
    } rows[] = {{kToneLabelId, &toneList_, kToneListId},
                {kColourModeLabelId, &colourModeList_, kColourModeListId},
                {kSharpeningLabelId, &sharpeningList_, kSharpeningListId}};
    for (const auto& row : rows) {
        AddLabel(row.label, RECT{margin, y, margin + labelWidth, y + line}, kLabelStyle);
        // Set before Create because the lists are owner-drawn with fixed item height.
        row.list->m_itemHeight = shell::GetUiFontHeight() + 2;
        // The rectangle's height is the open list's.
        made = made && row.list->Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                        RECT{fieldX, y, right, y + 7 * line}, this, row.id);
        y += line + gap;
    }

    made = made && MakePaletteChild(*this, "BUTTON", clx::LoadStr(kHueTextId), child | BS_AUTOCHECKBOX,
                                    RECT{margin, y, right, y + line}, kHueCheckId) != nullptr;
    y += line + gap;
    made = made &&
           hueSlider_.Create(child | TBS_HORZ | TBS_NOTICKS, RECT{fieldX, y, editX - gap, y + line}, this,
                             kHueSliderId) &&
           hueEdit_.Create(shell::kEditStyle | ES_RIGHT, RECT{editX, y, editX + editWidth, y + line}, this, kHueEditId);
    y += line + gap;
    // One failure anywhere aborts the palette rather than leaving it with missing controls.
    if (!made) {
        DestroyWindow();
        return FALSE;
    }
    // Only the edits and lists take the palette font. The sliders draw no text, and the labels and
    // check boxes keep their own.
    for (CWnd* control : {static_cast<CWnd*>(&exposureEdit_), static_cast<CWnd*>(&toneList_),
                          static_cast<CWnd*>(&colourModeList_), static_cast<CWnd*>(&sharpeningList_),
                          static_cast<CWnd*>(&hueEdit_)})
        UsePaletteFont(*control);

    exposureSlider_.SetRange(0, arawpal::kExposureSliderMax, false);
    exposureSlider_.SetLineSize(25);
    exposureSlider_.SetPageSize(25);
    // The field accepts -2.00 to +2.00 with two decimals. Slider positions convert through
    // arawpal, not here.
    exposureEdit_.SetFloatRange(-2.0, 2.0, 2, false);
    // Left, the field shows what it holds as the slider and a paste show it: "+1.00", not "+1".
    exposureEdit_.SetTrimZeros(false);
    hueSlider_.SetRange(0, arawpal::kHueMax, false);
    hueSlider_.SetLineSize(1);
    hueSlider_.SetPageSize(1);
    hueEdit_.SetIntRange(0, arawpal::kHueMax, false);
    // Tone items carry 0 to 4, where 0 is the unchanged entry.
    for (auto [id, value] : {std::pair{kUnchanged, 0}, {kToneNormal, 1}, {kLessContrast, 2}, {kMoreContrast, 3},
                             {kCustomCurve, 4}})
        toneList_.AddStringId(id, value);
    const UINT modeNames[] = {kUnchanged, kModeM4, kModeI, kModeII};
    // Colour mode items carry the values from kColourModeOrder, so an item's data need not match
    // its position in the list.
    for (int i = 0; i < 4; ++i)
        colourModeList_.AddStringId(modeNames[i], static_cast<int>(arawpal::kColourModeOrder[i]));
    for (auto [id, value] : {std::pair{kUnchanged, 0}, {kNone, 1}, {kLow, 2}, {kSharpeningNormal, 3}, {kHigh, 4}})
        sharpeningList_.AddStringId(id, value);
    // y has already moved a gap past the hue row, so the gap is taken back before the bottom
    // margin is added.
    SetPaletteClientSize(*this, right + margin, y - gap + margin);

    ::CheckDlgButton(m_hWnd, kApplyCheckId, GetApplyFlag() ? BST_CHECKED : BST_UNCHECKED);
    // Controls are filled first, then UpdateEnableCheck settles which of them are enabled.
    UpdateControls();
    UpdateEnableCheck();
    return TRUE;
}

// ---------------------------------------------------------------- settings type

IQzState& CToolExposureAdjust::RecordMember(CImageRecord& record)
{
    // The record member that the palette edits while a single image is its target.
    return record.exposure;
}

void CToolExposureAdjust::CopySettings(IQzState& to, const IQzState& from)
{
    // The whole adjustment is copied, including the hue switch and level.
    static_cast<CQzExposureAdjustment&>(to) = static_cast<const CQzExposureAdjustment&>(from);
}

void CToolExposureAdjust::ResetToNeutral(IQzState& settings)
{
    // Reset gives the neutral state that IsNeutral tests for.
    static_cast<CQzExposureAdjustment&>(settings).Reset();
}

void CToolExposureAdjust::ResetRefusedImage(IQzState& settings)
{
    // A refused image gets the same reset as a neutral reset.
    static_cast<CQzExposureAdjustment&>(settings).Reset();
}

bool CToolExposureAdjust::IsNeutral(const IQzState& settings) const
{
    // The hue level alone does not count, as the header notes. arawpal decides what neutral means.
    return arawpal::IsNeutralForToggle(static_cast<const CQzExposureAdjustment&>(settings));
}

// When a record's settings are being edited, own_ receives a copy after each change, so it always
// holds the latest values. When own_ itself is edited, there is nothing to copy.
void CToolExposureAdjust::KeepOwnCopy()
{
    IQzState* edited = GetEdited();
    if (edited && edited != &GetOwnSettings())
        CopySettings(GetOwnSettings(), *edited);
}

// ---------------------------------------------------------------- controls

void CToolExposureAdjust::EnableControls(bool on)
{
    // Kept even while the palette is closed, because EnableHue reads it later.
    controlsOn_ = on;
    if (!IsOpen())
        return;
    // Hue's slider and edit are left out of this loop. They depend on the hue check box as well
    // and go through EnableHue.
    for (UINT id : {kExposureSliderId, kExposureEditId, kToneListId, kColourModeListId, kSharpeningListId, kHueCheckId})
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), on ? TRUE : FALSE);
    EnableHue();
}

void CToolExposureAdjust::EnableHue()
{
    // && binds tighter than ?:, so this reads (controlsOn_ && checked) ? TRUE : FALSE.
    const BOOL enable = controlsOn_ && ::IsDlgButtonChecked(m_hWnd, kHueCheckId) == BST_CHECKED ? TRUE : FALSE;
    hueSlider_.EnableWindow(enable);
    hueEdit_.EnableWindow(enable);
}

void CToolExposureAdjust::ShowExposure(int32_t sliderPos)
{
    CQzString text;
    shell::FormatNumber(text, arawpal::EditValueFromSlider(sliderPos), 2, shell::kPlusSign);
    // Saving and restoring the flag keeps an outer setter's updating_ in place if these calls ever
    // nest.
    const bool was = updating_;
    updating_ = true;
    exposureEdit_.SetWindowText(text.GetString());
    updating_ = was;
}

void CToolExposureAdjust::ShowHue(uint32_t level)
{
    char text[16];
    // Shows the stored level even when it is above kHueMax. Only the slider is clamped.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(level));
    const bool was = updating_;
    updating_ = true;
    hueEdit_.SetWindowText(text);
    updating_ = was;
}

void CToolExposureAdjust::UpdateControls()
{
    if (!IsOpen())
        return;
    const CQzExposureAdjustment& settings = GetSettings();
    // The slider position is derived from the stored field, and the edit text from that position,
    // so both show the same rounded value.
    const int32_t position = arawpal::SliderFromField(settings.exposureCompensation);
    exposureSlider_.SetPos(position);
    ShowExposure(position);
    SelectListData(toneList_, settings.toneCompensation);
    SelectListData(colourModeList_, settings.colourMode);
    SelectListData(sharpeningList_, settings.sharpening);
    ::CheckDlgButton(m_hWnd, kHueCheckId, settings.hueAdjustmentOn ? BST_CHECKED : BST_UNCHECKED);
    EnableHue();
    // A stored level above the slider range is clamped for the slider alone.
    hueSlider_.SetPos(static_cast<int>(std::min<uint32_t>(settings.hueLevel, arawpal::kHueMax)));
    ShowHue(settings.hueLevel);
}

// ---------------------------------------------------------------- user

void CToolExposureAdjust::OnApplyClicked()
{
    SetEnabled(::IsDlgButtonChecked(m_hWnd, kApplyCheckId) == BST_CHECKED, nullptr);
}

// Settings other than the slider's field are left untouched. Any scroll bar other than the two
// sliders returns without an apply.
void CToolExposureAdjust::OnHScroll(UINT, UINT, CWindow bar)
{
    if (!GetEdited())
        return;
    CQzExposureAdjustment& settings = GetSettings();
    if (bar.m_hWnd == exposureSlider_.m_hWnd) {
        const int32_t position = exposureSlider_.GetPos();
        // The stored field is 16 bits, converted back from the slider position by arawpal.
        settings.exposureCompensation = static_cast<int16_t>(arawpal::FieldFromSlider(position));
        ShowExposure(position);
    } else if (bar.m_hWnd == hueSlider_.m_hWnd) {
        settings.hueLevel = static_cast<uint32_t>(hueSlider_.GetPos());
        ShowHue(settings.hueLevel);
    } else {
        return;
    }
    KeepOwnCopy();
    RequestApply(true);
}

// The parse result flag is not checked; FieldFromTyped receives whatever ParseNumber returned.
void CToolExposureAdjust::OnExposureTyped()
{
    if (updating_ || !GetEdited())
        return;
    int32_t ok = 0;
    const double typed = shell::ParseNumber(WindowText(exposureEdit_), &ok, true);
    // The stored field is updated on every keystroke. The slider moves and an apply is requested
    // only when the converted position differs from the current one.
    const int32_t field = arawpal::FieldFromTyped(typed);
    GetSettings().exposureCompensation = static_cast<int16_t>(field);
    KeepOwnCopy();
    const int32_t position = arawpal::SliderFromField(field);
    if (position != exposureSlider_.GetPos()) {
        exposureSlider_.SetPos(position);
        RequestApply(true);
    }
}

void CToolExposureAdjust::OnHueTyped()
{
    if (updating_ || !GetEdited())
        return;
    // strtol reads the leading number and stops at the first non-digit. The clamp sends a negative
    // entry as -1 and a large one as kHueMax into HueFromTyped.
    const long typed = std::strtol(WindowText(hueEdit_), nullptr, 10);
    const int32_t level = arawpal::HueFromTyped(static_cast<int32_t>(std::clamp<long>(typed, -1, arawpal::kHueMax)));
    GetSettings().hueLevel = static_cast<uint32_t>(level);
    KeepOwnCopy();
    // As with exposure, typing that leaves the slider where it is stores the level but requests no
    // apply.
    if (level != hueSlider_.GetPos()) {
        hueSlider_.SetPos(level);
        RequestApply(true);
    }
}

// Enabling follows the box at once. The apply is requested even when no settings are being edited.
void CToolExposureAdjust::OnHueClicked()
{
    EnableHue();
    if (GetEdited()) {
        GetSettings().hueAdjustmentOn = ::IsDlgButtonChecked(m_hWnd, kHueCheckId) == BST_CHECKED ? 1 : 0;
        KeepOwnCopy();
    }
    RequestApply(true);
}

// Writes the selected item's data into whichever member the pointer names. The three list handlers
// share this path; it requests apply with false where the sliders pass true.
void CToolExposureAdjust::ListChosen(const CQzComboBox& list, uint32_t CQzExposureAdjustment::*field)
{
    if (GetEdited()) {
        GetSettings().*field = static_cast<uint32_t>(list.GetSelectedData());
        KeepOwnCopy();
    }
    RequestApply(false);
}

void CToolExposureAdjust::OnToneChosen()
{
    ListChosen(toneList_, &CQzExposureAdjustment::toneCompensation);
}

void CToolExposureAdjust::OnColourModeChosen()
{
    ListChosen(colourModeList_, &CQzExposureAdjustment::colourMode);
}

void CToolExposureAdjust::OnSharpeningChosen()
{
    ListChosen(sharpeningList_, &CQzExposureAdjustment::sharpening);
}
