/*
 * Runs the white-balance palette. It builds two control groups that share one place: a gray-point
 * method (sampling, read-outs, a diagram and red and blue multiplier sliders) and a
 * colour-temperature method (light-source and preset lists and a kelvin slider). Both groups stay
 * in step with a CQzWBAdjustment held in own_ or in the record of the one raw image targeted.
 * SetTarget and LoadSettings pick and clamp those settings, UpdateControls pushes them into the
 * controls under the showing_ and fillGuard_ flags, and the handlers write edits back through
 * GetSettings, then KeepOwnCopy and Apply. The mode field selects the method: 1 is a gray point, 2
 * the recorded value and 3 a preset code with a fine-tuned temperature. Sampling takes the mouse
 * capture and swaps the host's cursor mode until EndSampling undoes both.
 */
#include "app/palettes/tool_wb_adjust.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/docview/image_display_view.h"
#include "app/core/engine/white_balance.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/label_format.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/base/palette_layout.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/number_text.h"
#include "app/shell/settings/settings.h"
#include "clx/resources.h"

using namespace wbpal;

namespace {

// Strings of the palette's texts.
constexpr UINT kGroupText = 10230;
constexpr UINT kSingleText = 10231;
constexpr UINT kAverageText = 10232;
constexpr UINT kStartText = 10233;
constexpr UINT kStopText = 10236;
constexpr UINT kRedLabel = 10234;
constexpr UINT kBlueLabel = 10235;
constexpr UINT kGrayPointMethod = 10237;
constexpr UINT kTemperatureMethod = 10238;
constexpr UINT kCameraWbLabel = 10239;
constexpr UINT kNewWbLabel = 10240;
constexpr UINT kFineText = 10241;
constexpr UINT kCoolerLabel = 10242;
constexpr UINT kWarmerLabel = 10243;
constexpr UINT kKelvinLabel = 10254;
// Captions of the three read-outs; entry i labels the value shown under kReadOutValue[i].
constexpr UINT kSampleLabels[3] = {9331, 9332, 9333};
// The value labels: the three read-outs and the recorded white balance.
constexpr UINT kReadOutValue[3] = {1, 2, 3};
// These small numbers are label keys for AddLabelText, UpdateLabel and ShowLabel, used alongside
// labels keyed by their string ids.
constexpr UINT kRecordedText = 4;

// Bitmap resource of the recorded-gray button, loaded in BuildControls.
constexpr UINT kGrayPointBitmap = 151;
// Setting read in ShowMethod: zero hides the kelvin edit and its label, and if the setting is
// absent the default of 1 shows them.
constexpr uint32_t kSettingShowKelvin = 1072;
// Field of the image's shooting data whose text ShowRecordedValue shows as the camera's white
// balance.
constexpr uint32_t kShootingWhiteBalance = 1019;
// The group box, the diagram and the caption statics answer no commands.
constexpr UINT kNoId = 0xFFFF;
// The stage of the display chain the dropper samples: the demosaic's
// output, before the white balance.
constexpr int32_t kSampleStage = 2;

// Every label the palette adds uses this style; only the warmer label adds right alignment.
constexpr DWORD kLabelStyle = kLabelVisible | kLabelVCentre | kLabelNoPrefix;

// Measures one string resource by passing WidestText a zero-terminated id list with a single
// entry.
int TextWidth(UINT stringId)
{
    const uint32_t ids[] = {stringId, 0};
    return WidestText(ids);
}

// Converts through DisplayRelative before formatting, so the edits show the display form of the
// ratio, not the stored one.
std::string FormatRelative(double relative)
{
    CQzString text;
    shell::FormatNumber(text, DisplayRelative(relative), 2, 0);
    return text.GetString();
}

// The buffer starts zeroed, so a failed read gives an empty string; text longer than 63 characters
// is cut off.
CString WindowText(HWND wnd)
{
    char text[64] = {};
    ::GetWindowTextA(wnd, text, sizeof text);
    return CString(text);
}

// Used for the preset list, whose items carry their string ids as data; an id the list does not
// hold clears the selection.
void SelectListData(CQzComboBox& list, uint32_t data)
{
    // A value that no item carries shows as no selection.
    if (!list.SelectByData(static_cast<int>(data)))
        list.SetCurSel(-1);
}

}  // namespace

// Trackbars have no entries here because they report through WM_HSCROLL, which OnHScroll sorts by
// the sending slider.
BEGIN_MESSAGE_MAP(CToolWBAdjust, CAdjustmentPalette)
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_GETDLGCODE()
    ON_BN_CLICKED(kApplyCheckId, OnApplyClicked)
    ON_BN_CLICKED(CToolWBAdjust::kRecordedGrayId, OnRecordedGray)
    ON_BN_CLICKED(CToolWBAdjust::kSinglePointId, OnSinglePoint)
    ON_BN_CLICKED(CToolWBAdjust::kAveragePointsId, OnAveragePoints)
    ON_BN_CLICKED(CToolWBAdjust::kStartId, OnStart)
    ON_EN_UPDATE(CToolWBAdjust::kRedEditId, OnRedTyped)
    ON_EN_UPDATE(CToolWBAdjust::kBlueEditId, OnBlueTyped)
    ON_EN_UPDATE(CToolWBAdjust::kTemperatureEditId, OnTemperatureTyped)
    ON_CBN_SELCHANGE(CToolWBAdjust::kMethodListId, OnMethodChosen)
    ON_CBN_SELCHANGE(CToolWBAdjust::kLightSourceListId, OnLightSourceListChosen)
    ON_CBN_SELCHANGE(CToolWBAdjust::kPresetListId, OnPresetListChosen)
    ON_MESSAGE(CToolWBAdjust::kPreferencesChanged, OnPreferencesChanged)
END_MESSAGE_MAP()

CToolWBAdjust::CToolWBAdjust()
    : CAdjustmentPalette(PaletteId::WBAdjust, PaletteKind::WhiteBalance, SettingsFileKind::WhiteBalance, own_)
{
    // own_ starts as the recorded value (mode 2) with unit multipliers, the same state
    // ResetToNeutral produces.
    own_.mode = 2;
    own_.gain1 = 1.0;
    own_.gain2 = 1.0;
    // remembered_ is indexed like kLightSources, one remembered preset per light source.
    std::copy(std::begin(kDefaultRememberedPresets), std::end(kDefaultRememberedPresets), remembered_);
    // The fluorescent items carry their kelvin in their strings.
    for (uint32_t id = kFirstFluorescent; id <= kLastFluorescent; ++id) {
        // Only the kelvin is kept; fluorescentKelvin_ is indexed from kFirstFluorescent, so id
        // kFirstFluorescent + 2 fills entry 2.
        std::string shown;
        SplitPresetText(std::string(clx::LoadStr(id)), &shown, &fluorescentKelvin_[id - kFirstFluorescent]);
    }
}

// Builds the window and its controls, fills the two fixed lists, then restores the apply check,
// sampling radio, light source and method from the palette's state.
BOOL CToolWBAdjust::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::WBAdjust);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;
    // The diagram and the labels paint over the palette's own background.
    ModifyStyle(WS_CLIPCHILDREN, 0);
    // A failed build destroys the half-made window rather than leaving some controls without the
    // others.
    if (!BuildControls()) {
        DestroyWindow();
        return FALSE;
    }
    // Items follow kLightSources order, so a list index is also an index into kLightSources and
    // remembered_.
    for (uint32_t id : kLightSources)
        lightSourceList_.AddStringId(id, -1);
    // Index 0 is the gray-point method and 1 the temperature method; UpdateControls and
    // OnMethodChosen rely on this order.
    methodList_.AddStringId(kGrayPointMethod, -1);
    methodList_.AddStringId(kTemperatureMethod, -1);
    ::CheckDlgButton(m_hWnd, kApplyCheckId, GetApplyFlag() ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, singlePoint_ ? kSinglePointId : kAveragePointsId, BST_CHECKED);
    // Cleared so the check below can tell whether UpdateControls chose a method; without a target
    // the temperature method is shown.
    method_ = -1;
    // lightSource_ may have been set while the window did not exist, since ChooseLightSource
    // records it either way.
    if (lightSource_ >= 0)
        lightSourceList_.SetCurSel(lightSource_);
    ShowRecordedValue();
    if (HasTarget())
        UpdateControls();
    if (method_ < 0) {
        methodList_.SetCurSel(1);
        ShowMethod(1);
    }
    UpdateEnableCheck();
    Invalidate(TRUE);
    return TRUE;
}

// Appends the colour-preferences command after a separator, below the items the caller put in the
// menu.
void CToolWBAdjust::AddContextMenuItems(CMenu& menu)
{
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, kColorPreferencesCommand, clx::LoadStr(kColorPreferencesTextId));
}

// ---------------------------------------------------------------- settings type

IQzState& CToolWBAdjust::RecordMember(CImageRecord& record)
{
    // The palette edits the whiteBalance member of each image record.
    return record.whiteBalance;
}

void CToolWBAdjust::CopySettings(IQzState& to, const IQzState& from)
{
    // The casts assume both states are CQzWBAdjustment, as RecordMember and own_ supply.
    static_cast<CQzWBAdjustment&>(to) = static_cast<const CQzWBAdjustment&>(from);
}

void CToolWBAdjust::ResetToNeutral(IQzState& settings)
{
    CQzWBAdjustment& wb = static_cast<CQzWBAdjustment&>(settings);
    // Reset clears the whole state first; the mode and gains are then set so that IsNeutral holds.
    wb.Reset();
    wb.mode = 2;
    wb.gain1 = 1.0;
    wb.gain2 = 1.0;
}

void CToolWBAdjust::ResetSelected(IQzState& settings)
{
    // A selected thumbnail keeps its multipliers.
    static_cast<CQzWBAdjustment&>(settings).mode = 2;
}

// A refused image gets the full neutral reset, multipliers included, unlike ResetSelected.
void CToolWBAdjust::ResetRefusedImage(IQzState& settings)
{
    ResetToNeutral(settings);
}

// The recorded value looks the same on or off.
bool CToolWBAdjust::IsNeutral(const IQzState& settings) const
{
    // Only the mode counts: mode 2 is neutral whatever gain1 and gain2 hold.
    return static_cast<const CQzWBAdjustment&>(settings).mode == 2;
}

// ---------------------------------------------------------------- window

// Both methods' controls share the place under the method list; the
// palette is as wide as the wider group.
bool CToolWBAdjust::BuildControls()
{
    const int m = shell::kLayoutMargin;
    const int line = shell::LayoutEditHeight();
    const int labelHeight = shell::GetUiFontHeight() + 2;
    const int gap = shell::LayoutGapSmall() + 2;
    const int cw = shell::GetUiCharWidth();
    const DWORD child = shell::kChildWindowStyle | WS_TABSTOP;
    const uint32_t captions[] = {kCameraWbLabel, kNewWbLabel, kRedLabel, kBlueLabel, 0};
    // Shared caption column, so the multiplier rows and the temperature rows line up; the trailing
    // zero ends the id list.
    const int captionWidth = WidestText(captions) + 6;
    // The first seven light-source names, zero-terminated, size the lists.
    const uint32_t lightSourceNames[] = {kLightSources[0], kLightSources[1], kLightSources[2], kLightSources[3],
                                         kLightSources[4], kLightSources[5], kLightSources[6], 0};
    // With a character width of 7, for example, the slider is 140 pixels wide and the edit 50.
    const int sliderWidth = 20 * cw;
    const int editWidth = 6 * cw + 8;
    // Right edge the gray-point rows need: margin, diagram, gap, caption, slider, gap, edit.
    const int grayRight = m + kDiagramSize + gap + captionWidth + sliderWidth + gap + editWidth;
    // The palette takes the widest of three needs: the gray-point rows, a caption plus the widest
    // light-source name and the combo's extra width, and the two sampling texts side by side with
    // 80 pixels to spare.
    const int right = std::max({grayRight, m + captionWidth + WidestText(lightSourceNames) +
                                               shell::LayoutComboExtraWidth(),
                                m + TextWidth(kSingleText) + TextWidth(kStartText) + 80});

    // The top row: the apply box and the method list.
    int y = m;
    const PaletteInfo& info = PaletteInfoOf(PaletteId::WBAdjust);
    const int checkWidth = TextWidth(info.titleStringId) + shell::kLayoutCheckPadding;
    // The apply box is captioned with the palette's title and sized to it.
    if (!MakePaletteChild(*this, "BUTTON", clx::LoadStr(info.titleStringId), child | BS_AUTOCHECKBOX,
                          RECT{m, y, m + checkWidth, y + line}, kApplyCheckId))
        return false;
    methodList_.m_itemHeight = shell::GetUiFontHeight() + 2;
    // Four lines tall so the dropped list has room; the closed box shows one line.
    if (!methodList_.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                            RECT{m + checkWidth + gap, y, right, y + 4 * line}, this, kMethodListId))
        return false;
    y += line + gap;
    // Both method groups start at top; the temperature group is laid out again from here.
    const int top = y;

    // The gray-point method: sampling, read-outs, diagram and multipliers.
    const int radioWidth = std::max(TextWidth(kSingleText), TextWidth(kAverageText)) + shell::kLayoutCheckPadding;
    // The group frame holds a caption line, the two radio lines and a gap.
    const int groupBottom = y + labelHeight + 2 * line + gap;
    groupBox_ = MakePaletteChild(*this, "BUTTON", clx::LoadStr(kGroupText), shell::kChildWindowStyle | BS_GROUPBOX,
                                 RECT{m, y, right, groupBottom}, kNoId);
    const int radioTop = y + labelHeight;
    singleRadio_ = MakePaletteChild(*this, "BUTTON", clx::LoadStr(kSingleText),
                                    child | WS_GROUP | BS_AUTORADIOBUTTON,
                                    RECT{2 * m, radioTop, 2 * m + radioWidth, radioTop + line}, kSinglePointId);
    averageRadio_ = MakePaletteChild(*this, "BUTTON", clx::LoadStr(kAverageText), child | BS_AUTORADIOBUTTON,
                                     RECT{2 * m, radioTop + line, 2 * m + radioWidth, radioTop + 2 * line},
                                     kAveragePointsId);
    const int buttonWidth = std::max(TextWidth(kStartText), TextWidth(kStopText)) + 4 * cw;
    const int grayButton = 24;
    // The start button sits left of the 24-pixel recorded-gray button, both right-aligned inside
    // the margin.
    const int startLeft = right - m - grayButton - gap - buttonWidth;
    startButton_ = MakePaletteChild(*this, "BUTTON", clx::LoadStr(kStartText), child | BS_PUSHBUTTON,
                                    RECT{startLeft, radioTop, startLeft + buttonWidth, radioTop + line + 4}, kStartId);
    // Any child that failed to appear aborts the build, and Create then destroys the window.
    if (!groupBox_ || !singleRadio_ || !averageRadio_ || !startButton_)
        return false;
    const RECT grayRect{right - m - grayButton, radioTop, right - m, radioTop + grayButton};
    if (!recordedGray_.Create(child | BS_PUSHBUTTON, grayRect, this, kRecordedGrayId))
        return false;
    recordedGray_.LoadBitmaps(kGrayPointBitmap, 2, 1, 1, false);
    // The frame lies under the controls it holds.
    ::SetWindowPos(groupBox_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    y = groupBottom + gap;

    // Three equal columns: with right at 300 and a margin of 8, each is 97 pixels wide, starting
    // at 8, 105 and 202.
    const int third = (right - m) / 3;
    for (int i = 0; i < 3; ++i) {
        const int x = m + i * third;
        const int labelWidth = TextWidth(kSampleLabels[i]) + 4;
        AddLabel(kSampleLabels[i], RECT{x, y, x + labelWidth, y + labelHeight}, kLabelStyle);
        // The value label fills the rest of its column after the caption and stays empty until a
        // sample is shown.
        AddLabelText(kReadOutValue[i], "", RECT{x + labelWidth, y, x + third, y + labelHeight}, kLabelStyle);
    }
    y += labelHeight + gap;

    diagramStatic_ = MakePaletteChild(*this, "STATIC", "", shell::kChildWindowStyle | SS_BITMAP,
                                      RECT{m, y, m + kDiagramSize, y + kDiagramSize}, kNoId);
    if (!diagramStatic_)
        return false;
    const int captionLeft = m + kDiagramSize + gap;
    const int sliderLeft = captionLeft + captionWidth;
    const int editLeft = right - editWidth;
    // The red row sits 8 pixels below the diagram's top, the blue row ends 8 pixels above its
    // bottom.
    const struct {
        UINT label;
        CQzSlider* slider;
        CQzEdit* edit;
        UINT sliderId, editId;
        int top;
    } rows[] = {{kRedLabel, &redSlider_, &redEdit_, kRedSliderId, kRedEditId, y + 8},
                {kBlueLabel, &blueSlider_, &blueEdit_, kBlueSliderId, kBlueEditId, y + kDiagramSize - line - 8}};
    for (const auto& row : rows) {
        AddLabel(row.label, RECT{captionLeft, row.top, sliderLeft, row.top + line}, kLabelStyle);
        if (!row.slider->Create(child | TBS_HORZ | TBS_NOTICKS,
                                RECT{sliderLeft, row.top, editLeft - gap, row.top + line}, this, row.sliderId) ||
            !row.edit->Create(shell::kEditStyle | ES_RIGHT, RECT{editLeft, row.top, right, row.top + line}, this,
                              row.editId))
            return false;
        UsePaletteFont(*row.edit);
        // SliderFromRelative and RelativeFromSlider map between this 0 to kSliderMax range and the
        // relative multiplier.
        row.slider->SetRange(0, kSliderMax, false);
        row.slider->SetLineSize(20);
        row.slider->SetPageSize(100);
        // Typed values are held between kRelativeMin and kRelativeMax, the same bounds
        // MultiplierTyped clamps to.
        row.edit->SetFloatRange(kRelativeMin, kRelativeMax, 2, false);
    }
    // Bottom of the gray-point group, one of the two heights the client size must cover.
    const int grayBottom = y + kDiagramSize;

    // The colour-temperature method, in the same place.
    y = top;
    // Values start after the shared caption column, level with the gray-point sliders.
    const int valueLeft = m + captionWidth;
    AddLabel(kCameraWbLabel, RECT{m, y, valueLeft, y + line}, kLabelStyle);
    AddLabelText(kRecordedText, "", RECT{valueLeft, y, right, y + line}, kLabelStyle);
    y += line + gap;
    AddLabel(kNewWbLabel, RECT{m, y, valueLeft, y + line}, kLabelStyle);
    // The light-source list then the preset list, one row apart in the value column.
    for (CQzComboBox* list : {&lightSourceList_, &presetList_}) {
        list->m_itemHeight = shell::GetUiFontHeight() + 2;
        // The rectangle's height is the open list's.
        if (!list->Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                          RECT{valueLeft, y, right, y + 9 * line}, this,
                          list == &lightSourceList_ ? kLightSourceListId : kPresetListId))
            return false;
        UsePaletteFont(*list);
        y += line + gap;
    }
    UsePaletteFont(methodList_);
    // "Fine\nAdjustment:" as two statics when it holds a newline.
    const std::string fine(clx::LoadStr(kFineText));
    // Without a newline lines[1] is empty and only one caption static is created; ShowMethod skips
    // a null fineCaption_ handle.
    const size_t newline = fine.find('\n');
    const std::string lines[2] = {fine.substr(0, newline),
                                  newline == std::string::npos ? std::string() : fine.substr(newline + 1)};
    // Wide enough for the whole text or the caption column, whichever is wider.
    const int fineWidth = std::max(TextWidth(kFineText), captionWidth);
    for (int i = 0; i < (lines[1].empty() ? 1 : 2); ++i)
        fineCaption_[i] = MakePaletteChild(*this, "STATIC", lines[i].c_str(), shell::kChildWindowStyle | SS_NOPREFIX,
                                           RECT{m, y + i * labelHeight, m + fineWidth, y + (i + 1) * labelHeight},
                                           kNoId);
    const int coolerWidth = TextWidth(kCoolerLabel) + 4;
    const int warmerWidth = TextWidth(kWarmerLabel) + 4;
    const int fineLeft = m + fineWidth + gap;
    AddLabel(kCoolerLabel, RECT{fineLeft, y, fineLeft + coolerWidth, y + line}, kLabelStyle);
    AddLabel(kWarmerLabel, RECT{right - warmerWidth, y, right, y + line}, kLabelStyle | kLabelRight);
    if (!temperatureSlider_.Create(child | TBS_HORZ | TBS_NOTICKS,
                                   RECT{fineLeft + coolerWidth, y, right - warmerWidth, y + line}, this,
                                   kTemperatureSliderId))
        return false;
    // The fine row is as tall as one edit line or two caption lines, whichever is taller.
    y += std::max(line, 2 * labelHeight) + gap;
    const int kelvinWidth = TextWidth(kKelvinLabel) + 6;
    // The kelvin edit is right-aligned with its unit label 3 pixels after it.
    const int tempEditLeft = right - kelvinWidth - editWidth;
    if (!temperatureEdit_.Create(shell::kEditStyle | ES_RIGHT,
                                 RECT{tempEditLeft, y, tempEditLeft + editWidth, y + line}, this, kTemperatureEditId))
        return false;
    UsePaletteFont(temperatureEdit_);
    AddLabel(kKelvinLabel, RECT{tempEditLeft + editWidth + 3, y, right, y + line}, kLabelStyle);
    const int temperatureBottom = y + line;

    // Only one group shows at a time, so the client height covers the taller of the two.
    SetPaletteClientSize(*this, right + m, std::max(grayBottom, temperatureBottom) + m);
    return true;
}

void CToolWBAdjust::OnDestroy()
{
    // Sampling ends with the window: the mouse tool goes back.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (IsSampling())
        EndSampling();
    CAdjustmentPalette::OnDestroy();
    // The bitmap is created on the first DrawDiagram; deleting it here lets a new window make its
    // own.
    diagram_.DeleteObject();
    // Cleared so the null checks in ShowMethod, DrawDiagram and EndSampling do not touch destroyed
    // windows.
    diagramStatic_ = groupBox_ = singleRadio_ = averageRadio_ = startButton_ = nullptr;
    fineCaption_[0] = fineCaption_[1] = nullptr;
    // With method_ at -1, OnPreferencesChanged no longer redraws anything.
    method_ = -1;
}

// Adds DLGC_WANTALLKEYS to the default answer, so keys such as Escape and Tab reach the window
// instead of dialog navigation.
UINT CToolWBAdjust::OnGetDlgCode()
{
    return static_cast<UINT>(Default()) | DLGC_WANTALLKEYS;
}

// Showing the method again rereads the show-kelvin setting; before any method is shown nothing
// happens.
LRESULT CToolWBAdjust::OnPreferencesChanged(WPARAM, LPARAM)
{
    if (method_ >= 0)
        ShowMethod(method_);
    return 0;
}

// ---------------------------------------------------------------- hand-over

double CToolWBAdjust::ReferenceRed() const
{
    // Uses the target record's camera multiplier, or the one SetTarget last kept when there is no
    // record, and passes it through UsableReference.
    const CImageRecord* record = GetTargetRecord();
    return UsableReference(record ? record->level1 : referenceRed_);
}

double CToolWBAdjust::ReferenceBlue() const
{
    // As ReferenceRed, from level2.
    const CImageRecord* record = GetTargetRecord();
    return UsableReference(record ? record->level2 : referenceBlue_);
}

void CToolWBAdjust::SetTarget(int32_t count, CImageRecord* record)
{
    // Apply is blocked while the target changes, so the clamping and defaults below are not
    // applied as edits; it opens again at the end.
    applyEnabled_ = false;
    // A count of one with no record is treated as no target, which selects own_.
    if (count == 1 && !record)
        count = 0;
    const bool raw = count == 1 && GetPaletteHost().GetImageKind(*record) == kRawImageKind;
    // Several images, or one image that is not raw, leave target null, and none of the adjustments
    // below run.
    CQzWBAdjustment* target = count == 0 ? &own_ : raw ? &record->whiteBalance : nullptr;
    if (raw) {
        referenceRed_ = record->level1;
        referenceBlue_ = record->level2;
        // Multipliers far from the camera's are held near them.
        target->gain1 = ClampToReference(target->gain1, record->level1);
        target->gain2 = ClampToReference(target->gain2, record->level2);
        // Outside gray-point mode the kept multipliers start at the camera's own, so a later
        // switch to the gray point starts from there; in mode 1 they are the current gains.
        if (target->mode != 1) {
            keptRed_ = record->level1;
            keptBlue_ = record->level2;
        } else {
            keptRed_ = target->gain1;
            keptBlue_ = target->gain2;
        }
    }
    // Each zero gain is replaced by 1.0 on its own before the base class takes the settings.
    if (target) {
        if (target->gain1 == 0.0)
            target->gain1 = 1.0;
        if (target->gain2 == 0.0)
            target->gain2 = 1.0;
    }
    // Flags, the refused image's reset, the own copy, the controls.
    CAdjustmentPalette::SetTarget(count, record);
    if (IsOpen()) {
        ShowRecordedValue();
        // With no method chosen yet, the temperature method is shown.
        if (methodList_.GetCurSel() < 0) {
            methodList_.SetCurSel(1);
            ShowMethod(1);
        }
    }
    applyEnabled_ = true;
}

BOOL CToolWBAdjust::LoadSettings(const char* path, const IQzState* source, bool enable)
{
    if (!CAdjustmentPalette::LoadSettings(path, source, enable))
        return FALSE;
    IPaletteHost& host = GetPaletteHost();
    // For a multiple selection, each raw image's gains are clamped near its camera values and the
    // first raw image's settings become own_, the copy the controls show.
    if (GetTargetCount() > 1) {
        CImageRecord* record = nullptr;
        CImageRecord* firstRaw = nullptr;
        // The loop runs as long as the host hands out an n-th selected image; images that are not
        // raw are left untouched.
        for (int n = 0; host.GetSelectedImageSettings(n, &record); ++n) {
            if (host.GetImageKind(*record) != kRawImageKind)
                continue;
            record->whiteBalance.gain1 = ClampToReference(record->whiteBalance.gain1, record->level1);
            record->whiteBalance.gain2 = ClampToReference(record->whiteBalance.gain2, record->level2);
            if (!firstRaw)
                firstRaw = record;
        }
        if (firstRaw)
            own_ = firstRaw->whiteBalance;
        // A gray-point state with a zero gain is replaced by the neutral recorded value with unit
        // gains.
        if (own_.mode == 1 && (own_.gain1 == 0.0 || own_.gain2 == 0.0)) {
            own_.mode = 2;
            own_.gain1 = 1.0;
            own_.gain2 = 1.0;
        }
    }
    // Makes own_'s gains the kept gray point when own_ is in mode 1.
    KeepGrayPointRatios(own_);
    if (HasTarget() || GetTargetCount() > 1)
        UpdateControls();
    return TRUE;
}

// Only gray-point settings update keptRed_ and keptBlue_; other modes leave the last kept values
// as they were.
void CToolWBAdjust::KeepGrayPointRatios(const CQzWBAdjustment& settings)
{
    if (settings.mode != 1)
        return;
    keptRed_ = settings.gain1;
    keptBlue_ = settings.gain2;
}

void CToolWBAdjust::ResetSettings()
{
    if (RefusesUnreadTarget())
        return;
    // Only a multiple selection goes through the base reset; for one target the choice of the
    // recorded value below sets mode 2, and through PresetChosen also the camera's gains when
    // applyOnLightSource_ is set.
    if (GetTargetCount() > 1)
        CAdjustmentPalette::ResetSettings();
    if (IsOpen()) {
        methodList_.SetCurSel(1);
        ShowMethod(1);
    }
    ChooseLightSource(LightSourceIndex(kRecordedValue));
}

// ---------------------------------------------------------------- apply

void CToolWBAdjust::Apply(bool deferred)
{
    // Nothing is applied while SetTarget runs (applyEnabled_ false) or while UpdateControls is
    // showing stored settings, so filling controls never writes them back.
    if (!applyEnabled_ || showing_)
        return;
    RequestApply(deferred);
}

// Mirrors the edited state into own_; nothing is copied when own_ is itself being edited or while
// settings are only being shown.
void CToolWBAdjust::KeepOwnCopy()
{
    if (showing_)
        return;
    IQzState* edited = GetEdited();
    if (edited && edited != &own_)
        CopySettings(own_, *edited);
}

void CToolWBAdjust::OnApplyClicked()
{
    // The check box turns the whole adjustment on or off through the base class's SetEnabled.
    SetEnabled(::IsDlgButtonChecked(m_hWnd, kApplyCheckId) == BST_CHECKED, nullptr);
}

// ---------------------------------------------------------------- enable and show

void CToolWBAdjust::EnableControls(bool on)
{
    // The flag is kept so RecomputeEnableState can run again later, when sampling starts or ends
    // or a preset changes.
    controlsOn_ = on;
    RecomputeEnableState();
}

void CToolWBAdjust::RecomputeEnableState()
{
    if (!IsOpen())
        return;
    const bool on = controlsOn_;
    // Gray-point controls also need a target record, so without one they stay disabled.
    const BOOL gray = on && GetTargetRecord() ? TRUE : FALSE;
    for (HWND control : {singleRadio_, averageRadio_, startButton_, recordedGray_.m_hWnd, redSlider_.m_hWnd,
                         redEdit_.m_hWnd, blueSlider_.m_hWnd, blueEdit_.m_hWnd})
        ::EnableWindow(control, gray);
    methodList_.EnableWindow(on ? TRUE : FALSE);
    // The light-source list is locked while sampling, since OnStart has already chosen the gray
    // point.
    lightSourceList_.EnableWindow(on && !IsSampling() ? TRUE : FALSE);
    const CQzWBAdjustment& settings = GetSettings();
    // The fine temperature controls work only for a preset, which is mode 3.
    const bool mode3 = on && settings.mode == 3;
    temperatureSlider_.EnableWindow(mode3 ? TRUE : FALSE);
    temperatureEdit_.EnableWindow(mode3 ? TRUE : FALSE);
    // Even in mode 3 the preset list stays disabled for the lightSource codes 256 and 1280.
    presetList_.EnableWindow(mode3 && settings.lightSource != 256 && settings.lightSource != 1280 ? TRUE : FALSE);
}

void CToolWBAdjust::ShowMethod(int method)
{
    // Recorded even while the window is closed, so Create and OnPreferencesChanged can show it
    // later.
    method_ = method;
    if (!IsOpen())
        return;
    // Method 0 shows the gray-point group; any other value shows the temperature group.
    const bool gray = method == 0;
    for (HWND control : {groupBox_, singleRadio_, averageRadio_, startButton_, recordedGray_.m_hWnd,
                         redSlider_.m_hWnd, redEdit_.m_hWnd, blueSlider_.m_hWnd, blueEdit_.m_hWnd, diagramStatic_})
        ::ShowWindow(control, gray ? SW_SHOWNA : SW_HIDE);
    for (int i = 0; i < 3; ++i) {
        ShowLabel(kSampleLabels[i], gray);
        ShowLabel(kReadOutValue[i], gray);
    }
    ShowLabel(kRedLabel, gray);
    ShowLabel(kBlueLabel, gray);

    for (HWND control : {lightSourceList_.m_hWnd, presetList_.m_hWnd, fineCaption_[0], fineCaption_[1],
                         temperatureSlider_.m_hWnd})
        if (control)
            ::ShowWindow(control, gray ? SW_HIDE : SW_SHOWNA);
    for (UINT label : {kCameraWbLabel, kRecordedText, kNewWbLabel, kCoolerLabel, kWarmerLabel})
        ShowLabel(label, !gray);
    int32_t showKelvin = 1;
    shell::GetIntSetting(kSettingShowKelvin, &showKelvin);
    const bool kelvin = !gray && showKelvin != 0;
    temperatureEdit_.ShowWindow(kelvin ? SW_SHOWNA : SW_HIDE);
    ShowLabel(kKelvinLabel, kelvin);
    // Both methods' controls and labels share one place: all of it paints
    // again, the background first, or the group's frame keeps what the
    // other method drew inside it.
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CToolWBAdjust::ShowRecordedValue()
{
    // Only a raw image is the target record; anything else shows none.
    const CImageRecord* record = GetTargetRecord();
    // A null field text is shown as an empty label.
    const char* recorded = record ? record->shooting.GetFieldText(kShootingWhiteBalance) : "";
    UpdateLabel(kRecordedText, recorded ? recorded : "", nullptr, 0);
}

void CToolWBAdjust::ShowMultipliers()
{
    if (!IsOpen())
        return;
    const CQzWBAdjustment& settings = GetSettings();
    // Shows the gains as ratios to the camera's: a gain1 of 2.4 against a reference of 2.0 shows
    // 1.2.
    const double red = settings.gain1 / ReferenceRed();
    const double blue = settings.gain2 / ReferenceBlue();
    // Under the guard the notifications from these SetPos and SetWindowText calls are ignored, so
    // showing never writes back; the previous value is restored for nested calls.
    const bool was = sliderGuard_;
    sliderGuard_ = true;
    redSlider_.SetPos(SliderFromRelative(red));
    blueSlider_.SetPos(SliderFromRelative(blue));
    redEdit_.SetWindowText(FormatRelative(red).c_str());
    blueEdit_.SetWindowText(FormatRelative(blue).c_str());
    sliderGuard_ = was;
}

// Paints a white square with a grid every 20 pixels and a black frame, then a red and a blue line
// from the bottom-left corner to the ends DiagramLineEnd gives for the relative multipliers, and
// hands the bitmap to the static.
void CToolWBAdjust::DrawDiagram()
{
    if (!IsOpen() || !diagramStatic_)
        return;
    HDC screen = ::GetDC(m_hWnd);
    // Created once and reused until OnDestroy deletes it.
    if (!diagram_.GetSafeHandle())
        diagram_.Attach(::CreateCompatibleBitmap(screen, kDiagramSize, kDiagramSize));
    // The screen DC only serves to make compatible objects and is released at once.
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(m_hWnd, screen);
    if (!diagram_.GetSafeHandle() || !dc) {
        if (dc)
            ::DeleteDC(dc);
        return;
    }
    HGDIOBJ oldBitmap = ::SelectObject(dc, diagram_.GetSafeHandle());
    const RECT all{0, 0, kDiagramSize, kDiagramSize};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &all, white);
    ::DeleteObject(white);
    HPEN grid = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = ::SelectObject(dc, grid);
    // If kDiagramSize were 100, grid lines would fall at 20, 40, 60 and 80 in each direction.
    for (int at = 20; at < kDiagramSize; at += 20) {
        ::MoveToEx(dc, at, 0, nullptr);
        ::LineTo(dc, at, kDiagramSize);
        ::MoveToEx(dc, 0, at, nullptr);
        ::LineTo(dc, kDiagramSize, at);
    }
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FrameRect(dc, &all, black);
    ::DeleteObject(black);

    // Without a target both lines show the neutral ratio of 1.
    double red = 1.0, blue = 1.0;
    if (HasTarget()) {
        const CQzWBAdjustment& settings = GetSettings();
        red = settings.gain1 / ReferenceRed();
        blue = settings.gain2 / ReferenceBlue();
    }
    const struct {
        double value;
        COLORREF colour;
    } lines[] = {{red, RGB(255, 0, 0)}, {blue, RGB(0, 0, 255)}};
    for (const auto& l : lines) {
        // Each line pen is swapped back for grid before it is deleted, so no selected pen is
        // deleted.
        HPEN pen = ::CreatePen(PS_SOLID, 1, l.colour);
        ::SelectObject(dc, pen);
        const DiagramPoint end = DiagramLineEnd(l.value);
        ::MoveToEx(dc, 0, kDiagramSize, nullptr);
        ::LineTo(dc, end.x, end.y);
        ::SelectObject(dc, grid);
        ::DeleteObject(pen);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(grid);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    ::SendMessageA(diagramStatic_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(diagram_.GetSafeHandle()));
    ::InvalidateRect(diagramStatic_, nullptr, FALSE);
}

// ---------------------------------------------------------------- controls from the settings

void CToolWBAdjust::UpdateControls()
{
    if (!IsOpen())
        return;
    // The settings are copied first because the list changes below run handlers that may write to
    // them; the copy is written back afterwards.
    const CQzWBAdjustment copy = GetSettings();
    const bool wasFill = fillGuard_;
    const bool wasShowing = showing_;
    // fillGuard_ keeps MultiplierMoved and MultiplierTyped from switching the light source while
    // controls are being filled.
    fillGuard_ = true;
    // Showing the settings changes none of them.
    showing_ = true;
    uint32_t lightSource = 0, preset = 0;
    bool fallback = false;
    // Mode 1 selects the gray point in the gray-point method, mode 2 the recorded value in the
    // temperature method, and mode 3 the light source and preset PresetOfCode decodes from
    // lightSource.
    if (copy.mode == 1) {
        methodList_.SetCurSel(0);
        method_ = 0;
        ChooseLightSource(LightSourceIndex(kUseGrayPoint));
    } else if (copy.mode == 2) {
        methodList_.SetCurSel(1);
        method_ = 1;
        ChooseLightSource(LightSourceIndex(kRecordedValue));
    } else if (copy.mode == 3 && PresetOfCode(copy.lightSource, &lightSource, &preset)) {
        methodList_.SetCurSel(1);
        method_ = 1;
        const int index = LightSourceIndex(lightSource);
        // The stored preset becomes the light source's remembered one, so LightSourceChosen
        // selects it in the list.
        if (preset)
            remembered_[index] = preset;
        ChooseLightSource(index);
    } else {
        fallback = true;
    }
    // showing_ is restored before the fallback, so choosing the gray point there writes mode 1,
    // and with applyOnLightSource_ the kept gains, as a real edit.
    showing_ = wasShowing;

    CQzWBAdjustment& target = GetSettings();
    if (fallback) {
        // Settings the palette cannot show become a gray point.
        methodList_.SetCurSel(0);
        method_ = 0;
        target.Reset();
        ChooseLightSource(LightSourceIndex(kUseGrayPoint));
        target.colourTemperature = 0;
    } else {
        // Otherwise the stored settings come back exactly, undoing anything the list handlers
        // changed.
        target = copy;
    }
    // The fine-tuned temperature within the preset's range.
    if (target.mode == 3)
        ShowTemperature(target.colourTemperature);
    ShowMultipliers();
    DrawDiagram();
    // ShowMethod runs last, showing the method chosen above and repainting the whole palette.
    ShowMethod(method_);
    RecomputeEnableState();
    fillGuard_ = wasFill;
}

// ---------------------------------------------------------------- light sources and presets

void CToolWBAdjust::ChooseLightSource(int index)
{
    // Sets the light source from code rather than from the list; the list only follows when the
    // window exists.
    lightSource_ = index;
    if (IsOpen())
        lightSourceList_.SetCurSel(index);
    LightSourceChosen();
}

void CToolWBAdjust::OnLightSourceListChosen()
{
    // A list with no selection gives -1, which LightSourceChosen treats as light-source id 0.
    lightSource_ = lightSourceList_.GetCurSel();
    LightSourceChosen();
}

void CToolWBAdjust::LightSourceChosen()
{
    const uint32_t id = lightSource_ >= 0 ? kLightSources[lightSource_] : 0;
    // While settings are only being shown, the mode stays as stored.
    if (!showing_) {
        CQzWBAdjustment& settings = GetSettings();
        if (id == kUseGrayPoint)
            settings.mode = 1;
        else if (id == kRecordedValue)
            settings.mode = 2;
    }
    // Lists the presets of the new light source and selects its remembered preset if that is among
    // them; otherwise preset_ stays 0.
    const std::vector<uint32_t> items = PresetItems(id);
    preset_ = 0;
    const uint32_t remembered = lightSource_ >= 0 ? remembered_[lightSource_] : 0;
    for (uint32_t item : items)
        if (item == remembered)
            preset_ = item;
    if (IsOpen()) {
        presetList_.ResetContent();
        for (uint32_t item : items) {
            // The list shows each preset's text without its kelvin; every item carries its string
            // id as data.
            std::string shown;
            int32_t kelvin = 0;
            SplitPresetText(std::string(clx::LoadStr(item)), &shown, &kelvin);
            presetList_.AddItem(shown.c_str(), static_cast<int>(item));
        }
        SelectListData(presetList_, preset_);
    }
    // OnStart clears applyOnLightSource_ so that choosing the gray point to sample does not apply
    // the kept gains.
    if (applyOnLightSource_)
        PresetChosen();
    RecomputeEnableState();
}

void CToolWBAdjust::OnPresetListChosen()
{
    preset_ = static_cast<uint32_t>(presetList_.GetSelectedData());
    PresetChosen();
}

// Turns the light source and preset into settings: the gray point restores the kept gains, the
// recorded value takes the camera's, and a preset code sets mode 3 with its kelvin and the gains
// GetWBModeGains gives for it.
void CToolWBAdjust::PresetChosen()
{
    const bool wasFill = fillGuard_;
    fillGuard_ = true;
    const uint32_t id = lightSource_ >= 0 ? kLightSources[lightSource_] : 0;
    const uint32_t code = PresetCode(id, preset_);
    const int32_t kelvin = code ? PresetKelvin(code, fluorescentKelvin_) : 0;
    if (preset_ && lightSource_ >= 0)
        remembered_[lightSource_] = preset_;
    if (showing_) {
        // Only the lists and ranges follow; the settings stay as stored.
        if (code)
            SetTemperatureRange(kelvin);
        fillGuard_ = wasFill;
        return;
    }

    CQzWBAdjustment& settings = GetSettings();
    // Starts as mode 3 with no code; the branches below overwrite this for the two special light
    // sources.
    settings.lightSource = 0;
    settings.mode = 3;
    if (id == kUseGrayPoint) {
        settings.mode = 1;
        settings.gain1 = keptRed_;
        settings.gain2 = keptBlue_;
        DrawDiagram();
    } else if (id == kRecordedValue) {
        settings.mode = 2;
        // Without a target record the gains keep their old values.
        if (const CImageRecord* record = GetTargetRecord()) {
            settings.gain1 = record->level1;
            settings.gain2 = record->level2;
        }
        DrawDiagram();
    }
    if (code) {
        settings.lightSource = code;
        settings.colourTemperature = static_cast<uint16_t>(kelvin);
        SetTemperatureRange(kelvin);
        ShowTemperature(kelvin);
        GetWBModeGains(static_cast<int32_t>(code), kelvin, &settings.gain1, &settings.gain2);
    }
    // A zero or negative gain leaves the multiplier controls as they were.
    if (settings.gain1 > 0.0 && settings.gain2 > 0.0)
        ShowMultipliers();
    KeepOwnCopy();
    Apply(false);
    RecomputeEnableState();
    fillGuard_ = wasFill;
}

void CToolWBAdjust::OnMethodChosen()
{
    // Only the visible group changes; the settings change when a light source, preset or
    // multiplier is chosen.
    ShowMethod(methodList_.GetCurSel() == 0 ? 0 : 1);
}

// ---------------------------------------------------------------- colour temperature

void CToolWBAdjust::SetTemperatureRange(int32_t kelvin)
{
    // range_ is set even while closed, because OnTemperatureTyped and OnHScroll clamp and convert
    // through it.
    range_ = MiredRangeAround(kelvin);
    if (!IsOpen())
        return;
    temperatureSlider_.SetLineSize(1);
    temperatureSlider_.SetPageSize(10);
    temperatureSlider_.SetRange(range_.sliderMin, range_.sliderMax, true);
    temperatureEdit_.SetIntRange(range_.kelvinMin, range_.kelvinMax, false);
}

void CToolWBAdjust::ShowTemperature(int32_t kelvin)
{
    if (!IsOpen())
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", kelvin);
    const bool was = sliderGuard_;
    sliderGuard_ = true;
    temperatureEdit_.SetWindowText(text);
    // The slider position comes from kelvin within range_, so SetTemperatureRange must have run
    // for the same preset first.
    temperatureSlider_.SetPos(TemperatureSliderPos(range_, kelvin));
    sliderGuard_ = was;
}

void CToolWBAdjust::OnTemperatureTyped()
{
    if (sliderGuard_ || !HasTarget())
        return;
    CQzWBAdjustment& settings = GetSettings();
    const CString text = WindowText(temperatureEdit_.m_hWnd);
    // Text that is not a number parses as 0 and is clamped up to kelvinMin; with a range of 2500
    // to 7000, typing 99999 stores 7000.
    const long typed = std::strtol(text, nullptr, 10);
    const int32_t kelvin = static_cast<int32_t>(std::clamp<long>(typed, range_.kelvinMin, range_.kelvinMax));
    const double oldRed = settings.gain1, oldBlue = settings.gain2;
    settings.colourTemperature = static_cast<uint16_t>(kelvin);
    GetWBModeGains(static_cast<int32_t>(settings.lightSource), kelvin, &settings.gain1, &settings.gain2);
    ShowMultipliers();
    KeepOwnCopy();
    // Redraws and applies only when the gains moved, so a keystroke that leaves the clamped kelvin
    // unchanged does nothing more.
    if (settings.gain1 != oldRed || settings.gain2 != oldBlue) {
        DrawDiagram();
        Apply(true);
    }
    const bool was = sliderGuard_;
    sliderGuard_ = true;
    // Only the slider follows; the edit keeps what was typed, so typing is not disturbed.
    temperatureSlider_.SetPos(TemperatureSliderPos(range_, kelvin));
    sliderGuard_ = was;
}

// ---------------------------------------------------------------- multipliers

void CToolWBAdjust::OnHScroll(UINT, UINT, CWindow bar)
{
    // Slider moves the palette makes itself run under sliderGuard_ and are ignored here, as are
    // moves with no target.
    if (sliderGuard_ || !HasTarget())
        return;
    if (bar.m_hWnd == redSlider_.m_hWnd) {
        MultiplierMoved(true);
    } else if (bar.m_hWnd == blueSlider_.m_hWnd) {
        MultiplierMoved(false);
    } else if (bar.m_hWnd == temperatureSlider_.m_hWnd) {
        CQzWBAdjustment& settings = GetSettings();
        // The slider position maps back to kelvin through range_; the guard keeps the edit's
        // update notification from applying it a second time.
        const int32_t kelvin = KelvinFromSliderPos(range_, temperatureSlider_.GetPos());
        const bool was = sliderGuard_;
        sliderGuard_ = true;
        settings.colourTemperature = static_cast<uint16_t>(kelvin);
        GetWBModeGains(static_cast<int32_t>(settings.lightSource), kelvin, &settings.gain1, &settings.gain2);
        char text[16];
        std::snprintf(text, sizeof text, "%d", kelvin);
        temperatureEdit_.SetWindowText(text);
        KeepOwnCopy();
        Apply(true);
        DrawDiagram();
        sliderGuard_ = was;
    }
}

void CToolWBAdjust::MultiplierMoved(bool red)
{
    CQzWBAdjustment& settings = GetSettings();
    CQzSlider& slider = red ? redSlider_ : blueSlider_;
    // The gain is the relative value times the camera's: a relative 1.1 against a reference of 2.0
    // gives 2.2.
    const double relative = RelativeFromSlider(slider.GetPos());
    (red ? settings.gain1 : settings.gain2) = relative * (red ? ReferenceRed() : ReferenceBlue());
    // Both kept values take the current gains, so coming back to the gray point restores what was
    // last set by hand.
    keptRed_ = settings.gain1;
    keptBlue_ = settings.gain2;
    const bool was = sliderGuard_;
    sliderGuard_ = true;
    (red ? redEdit_ : blueEdit_).SetWindowText(FormatRelative(relative).c_str());
    sliderGuard_ = was;
    KeepOwnCopy();
    Apply(true);
    DrawDiagram();
    // Moving a multiplier by hand switches to the gray point; the kept gains were just set, so the
    // switch leaves the gains as moved.
    if (!fillGuard_)
        ChooseLightSource(LightSourceIndex(kUseGrayPoint));
}

void CToolWBAdjust::OnRedTyped()
{
    MultiplierTyped(true);
}

void CToolWBAdjust::OnBlueTyped()
{
    MultiplierTyped(false);
}

void CToolWBAdjust::MultiplierTyped(bool red)
{
    if (sliderGuard_ || !HasTarget())
        return;
    CQzWBAdjustment& settings = GetSettings();
    int32_t ok = 0;
    const double typed =
        shell::ParseNumber(WindowText((red ? redEdit_ : blueEdit_).m_hWnd), &ok, true);
    // A field being emptied or holding only a sign is not a value yet.
    if (!ok)
        return;
    // TruncateDecimals cuts the value to two decimals before it is clamped to the edit's range.
    const double relative = std::clamp(TruncateDecimals(typed, 2), kRelativeMin, kRelativeMax);
    double& gain = red ? settings.gain1 : settings.gain2;
    const double before = gain;
    gain = relative * (red ? ReferenceRed() : ReferenceBlue());
    const bool was = sliderGuard_;
    sliderGuard_ = true;
    (red ? redSlider_ : blueSlider_).SetPos(SliderFromRelative(relative));
    sliderGuard_ = was;
    KeepOwnCopy();
    keptRed_ = settings.gain1;
    keptBlue_ = settings.gain2;
    if (gain != before) {
        DrawDiagram();
        Apply(true);
        // The light source is only switched when it is not already the gray point, so the preset
        // list is not rebuilt on each keystroke.
        if (!fillGuard_ && lightSource_ != LightSourceIndex(kUseGrayPoint))
            ChooseLightSource(LightSourceIndex(kUseGrayPoint));
    }
}

// Makes the camera's own multipliers the gray point, or unit gains without a target record, then
// refreshes every control and applies at once.
void CToolWBAdjust::OnRecordedGray()
{
    CQzWBAdjustment& settings = GetSettings();
    settings.mode = 1;
    const CImageRecord* record = GetTargetRecord();
    settings.gain1 = record ? record->level1 : 1.0;
    settings.gain2 = record ? record->level2 : 1.0;
    keptRed_ = settings.gain1;
    keptBlue_ = settings.gain2;
    UpdateControls();
    Apply(false);
    KeepOwnCopy();
}

// ---------------------------------------------------------------- gray-point sampling

void CToolWBAdjust::OnSinglePoint()
{
    // Single mode ends sampling after one press and applies at once; average mode keeps sampling
    // and defers the apply.
    singlePoint_ = true;
}

void CToolWBAdjust::OnAveragePoints()
{
    singlePoint_ = false;
}

void CToolWBAdjust::OnStart()
{
    IPaletteHost& host = GetPaletteHost();
    // Only an image on screen can be sampled.
    CImageDisplayView* view = host.GetActiveImageView();
    if (IsSampling() || !view || !view->m_hWnd || !HasTarget())
        return;
    // Each start averages a fresh set of samples.
    redSamples_.clear();
    blueSamples_.clear();
    ::SetWindowTextA(startButton_, clx::LoadStr(kStopText));
    // The gray point is chosen without applying the kept gains, so the image stays unchanged until
    // a sample is taken.
    applyOnLightSource_ = false;
    ChooseLightSource(LightSourceIndex(kUseGrayPoint));
    applyOnLightSource_ = true;
    sampledView_ = view;
    // The host's cursor mode is saved for EndSampling to restore.
    savedCursorMode_ = host.GetCursorMode();
    host.SetCursorMode(kSamplingCursorMode);
    ::SetCursor(clx::LoadAppCursor(kDropperCursor));
    GetImageViewHost().ClearInformation();
    RecomputeEnableState();
    // With the capture, moves and presses anywhere come to this palette; losing it ends sampling
    // in OnCaptureChanged.
    SetCapture();
}

void CToolWBAdjust::ShowSampleValues(uint32_t red, uint32_t green, uint32_t blue)
{
    if (!IsOpen())
        return;
    // 0xFFFFFFFF marks a channel with no value and leaves its label empty.
    const uint32_t values[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        char text[16] = "";
        if (values[i] != 0xFFFFFFFFu)
            std::snprintf(text, sizeof text, "%d", static_cast<int>(values[i]));
        UpdateLabel(kReadOutValue[i], text, nullptr, 0);
    }
}

void CToolWBAdjust::BlankReadOuts()
{
    ShowSampleValues(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

void CToolWBAdjust::OnMouseMove(UINT flags, CPoint point)
{
    // Outside sampling, or once the host's cursor mode has been changed elsewhere, moves are
    // handled as usual.
    if (!IsSampling() || GetPaletteHost().GetCursorMode() != kSamplingCursorMode) {
        Default();
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    HWND under = ::WindowFromPoint(screen);
    // Only the sampled view gives read-outs; over the palette the dropper stays, and anywhere else
    // the arrow returns and the read-outs blank.
    if (under == sampledView_->m_hWnd) {
        CPoint client = screen;
        sampledView_->ScreenToClient(&client);
        // The view keeps its own read-outs (the Information palette) up to date.
        sampledView_->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(client.x, client.y));
        VorlatPixel colour{};
        // Only colour spaces 32 (bytes) and 33 (words) are read; any other blanks the read-outs.
        if (sampledView_->SampleDevelopedColor(client, kSampleStage, &colour) &&
            (colour.colorSpace == 32 || colour.colorSpace == 33)) {
            const bool sixteen = colour.colorSpace == 33;
            uint32_t v[3];
            // ReadOutValue is told whether each channel came from words.
            for (int c = 0; c < 3; ++c)
                v[c] = static_cast<uint32_t>(ReadOutValue(sixteen ? colour.words[c] : colour.bytes[c], sixteen));
            ShowSampleValues(v[0], v[1], v[2]);
        } else {
            BlankReadOuts();
        }
        ::SetCursor(clx::LoadAppCursor(kDropperCursor));
    } else if (under == m_hWnd || ::IsChild(m_hWnd, under)) {
        ::SetCursor(clx::LoadAppCursor(kDropperCursor));
    } else {
        ::SetCursor(clx::LoadSystemCursor(IDC_ARROW));
        BlankReadOuts();
    }
}

void CToolWBAdjust::OnLButtonDown(UINT, CPoint point)
{
    if (!IsSampling()) {
        Default();
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    // A press counts only over the sampled view; anywhere else took is false and the capture is
    // released.
    const bool onView = ::WindowFromPoint(screen) == sampledView_->m_hWnd;
    const bool took = onView && TakeSample(screen);
    // One sample per Start; several end with a press off the image, or on
    // a point that gives no colour.
    if ((singlePoint_ || !took) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

// Reads the pre-white-balance colour at the point, adds its red and blue to the running lists and
// sets the gains from their means, so average mode refines the gray point with each press.
bool CToolWBAdjust::TakeSample(CPoint screen)
{
    CPoint client = screen;
    sampledView_->ScreenToClient(&client);
    VorlatPixel colour{};
    // Without edited settings there is nothing to write, and the press counts as giving no colour.
    if (!sampledView_->SampleDevelopedColor(client, kSampleStage, &colour) || !GetEdited())
        return false;
    GraySample sample{};
    if (colour.colorSpace == 32)
        sample = SampleFromColour(colour.bytes[0], colour.bytes[1], colour.bytes[2]);
    else if (colour.colorSpace == 33)
        sample = SampleFromColour(colour.words[0], colour.words[1], colour.words[2]);
    else
        return false;
    redSamples_.push_back(sample.red);
    blueSamples_.push_back(sample.blue);
    CQzWBAdjustment& settings = GetSettings();
    settings.gain1 = SampleMean(redSamples_);
    settings.gain2 = SampleMean(blueSamples_);
    keptRed_ = settings.gain1;
    keptBlue_ = settings.gain2;
    UpdateControls();
    KeepOwnCopy();
    // Single-point sampling applies at once; averaging defers, since more presses may follow.
    Apply(!singlePoint_);
    return true;
}

// However the capture goes, sampling ends.
void CToolWBAdjust::OnCaptureChanged(CWindow)
{
    if (IsSampling())
        EndSampling();
    Default();
}

// Undoes OnStart: restores the saved cursor mode if one was saved, forgets the view, puts back the
// button's text, unlocks the light-source list and blanks the read-outs.
void CToolWBAdjust::EndSampling()
{
    IPaletteHost& host = GetPaletteHost();
    if (savedCursorMode_ != 0)
        host.SetCursorMode(savedCursorMode_);
    savedCursorMode_ = 0;
    sampledView_ = nullptr;
    if (startButton_)
        ::SetWindowTextA(startButton_, clx::LoadStr(kStartText));
    RecomputeEnableState();
    BlankReadOuts();
}

BOOL CToolWBAdjust::OnSetCursor(CWindow, UINT, UINT)
{
    if (IsSampling() && ::GetCapture() == m_hWnd)
        return TRUE;  // the move handler shows the dropper
    return static_cast<BOOL>(Default());
}

BOOL CToolWBAdjust::PreTranslateMessage(MSG* msg)
{
    // While sampling, Cancel, Escape and Space stop it and are swallowed; Tab stops it but still
    // passes on to the base class.
    if (IsSampling() && msg->message == WM_KEYDOWN) {
        const WPARAM key = msg->wParam;
        if (key == VK_CANCEL || key == VK_ESCAPE || key == VK_SPACE) {
            ::ReleaseCapture();
            // Without the capture (taken elsewhere already) sampling ends all the same.
            if (IsSampling())
                EndSampling();
            return TRUE;
        }
        if (key == VK_TAB) {
            ::ReleaseCapture();
            if (IsSampling())
                EndSampling();
        }
    }
    return CAdjustmentPalette::PreTranslateMessage(msg);
}
