/*
 * Builds the Size/Resolution palette: two radio buttons choosing the heuristic, width, height and
 * resolution edits with unit lists, and four read-outs for scale and developed byte sizes. Typed
 * text is parsed, handed to sizeres::ApplyTypedValue on the edited CQzSizeRes, and RefreshFields
 * then rewrites only the fields whose change flags are set and that are not being typed in,
 * updates the read-outs, optionally redraws the view, mirrors the settings into own_ and clears
 * the change flags. The updating_ flag is held while text is written, so OnTyped ignores text the
 * palette writes itself. The two unit selections are stored as list indices in settings 1102 and
 * 1103, read in Create and written in OnDestroy.
 */
#include "app/palettes/tool_size_res.h"

#include <algorithm>

#include "Vorlat/VorlatError.h"
#include "Vorlat/VorlatImage.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/label_format.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/base/palette_layout.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/byte_size.h"
#include "app/shell/format/number_text.h"
#include "app/shell/settings/settings.h"
#include "clx/resources.h"

namespace {

constexpr UINT kKeepCropTextId = 24630;
constexpr UINT kKeepSizeTextId = 24631;
constexpr UINT kWidthLabelId = 24632;
constexpr UINT kHeightLabelId = 24633;
constexpr UINT kAtLabelId = 24640;
constexpr UINT kScaleLabelId = 24643;
constexpr UINT kRgb8LabelId = 24644;
constexpr UINT kCmykLabelId = 24646;
// The unit box's items in their order: text id and unit code.
constexpr std::pair<UINT, int32_t> kUnits[] = {
    {24634, sizeres::kPixels},      {24635, sizeres::kInches}, {24636, sizeres::kMillimetres},
    {24637, sizeres::kCentimetres}, {24638, sizeres::kPicas},  {24639, sizeres::kPoints},
};
constexpr std::pair<UINT, int32_t> kResolutionUnits[] = {{24641, sizeres::kPerInch}, {24642, sizeres::kPerCentimetre}};

constexpr uint32_t kSettingUnits = 1102;
constexpr uint32_t kSettingResolutionUnits = 1103;

constexpr DWORD kLabelStyle = kLabelVisible | kLabelNoPrefix | kLabelVCentre;

}  // namespace

BEGIN_MESSAGE_MAP(CToolSizeRes, CAdjustmentPalette)
    ON_WM_DESTROY()
    ON_EN_CHANGE(kWidthId, OnWidthChanged)
    ON_EN_CHANGE(kHeightId, OnHeightChanged)
    ON_EN_CHANGE(kResolutionId, OnResolutionChanged)
    ON_EN_KILLFOCUS(kWidthId, OnWidthLeft)
    ON_EN_KILLFOCUS(kHeightId, OnHeightLeft)
    ON_EN_KILLFOCUS(kResolutionId, OnResolutionLeft)
    ON_CBN_SELCHANGE(kUnitId, OnUnitChanged)
    ON_CBN_SELCHANGE(kResolutionUnitId, OnResolutionUnitChanged)
    ON_BN_CLICKED(kKeepCropId, OnKeepCrop)
    ON_BN_CLICKED(kKeepSizeId, OnKeepSize)
END_MESSAGE_MAP()

CToolSizeRes::CToolSizeRes() : CAdjustmentPalette(PaletteId::SizeRes, PaletteKind::SizeRes, SettingsFileKind::SizeRes, own_)
{
}

BOOL CToolSizeRes::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::SizeRes);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;

    const int margin = shell::kLayoutMargin;
    const int line = shell::LayoutEditHeight();
    const int gap = shell::LayoutGapSmall() + 2;
    const uint32_t radios[] = {kKeepCropTextId, kKeepSizeTextId, 0};
    const uint32_t fieldLabels[] = {kWidthLabelId, kHeightLabelId, kAtLabelId, 0};
    const uint32_t readoutLabels[] = {kScaleLabelId, kRgb8LabelId, kRgb16LabelId, kCmykLabelId, 0};
    // Room for every unit text of both lists and a closing 0; zero-initialisation supplies the
    // terminator, 6 + 2 entries plus one.
    uint32_t unitTexts[std::size(kUnits) + std::size(kResolutionUnits) + 1] = {};
    size_t n = 0;
    for (const auto& unit : kUnits)
        unitTexts[n++] = unit.first;
    for (const auto& unit : kResolutionUnits)
        unitTexts[n++] = unit.first;
    const int labelWidth = WidestText(fieldLabels);
    // Sized for "99999.99".
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ oldFont = ::SelectObject(dc, shell::GetUiFont());
    SIZE sample{};
    ::GetTextExtentPoint32A(dc, "99999.99", 8, &sample);
    ::SelectObject(dc, oldFont);
    ::ReleaseDC(nullptr, dc);
    // The measured sample text plus 10 pixels for the edit's borders and inner space.
    const int fieldWidth = sample.cx + 10;
    const int comboWidth = WidestText(unitTexts) + shell::LayoutComboExtraWidth();
    // The panel width fits either the label, edit and unit list side by side or the longer radio
    // text with its check padding.
    const int width = std::max(labelWidth + gap + fieldWidth + gap + comboWidth,
                               WidestText(radios) + shell::kLayoutCheckPadding);

    int y = margin;
    // WS_GROUP starts the radio group here, so the two auto radio buttons exclude each other.
    MakePaletteChild(*this, "BUTTON", clx::LoadStr(kKeepCropTextId),
                     shell::kChildWindowStyle | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
                     RECT{margin, y, margin + width, y + line}, kKeepCropId);
    y += line;
    MakePaletteChild(*this, "BUTTON", clx::LoadStr(kKeepSizeTextId), shell::kRadioButtonStyle | BS_AUTORADIOBUTTON,
                     RECT{margin, y, margin + width, y + line}, kKeepSizeId);
    y += line + gap;

    const int fieldX = margin + labelWidth + gap;
    const int comboX = fieldX + fieldWidth + gap;
    const struct {
        UINT label;
        CQzEdit* edit;
        UINT id;
    } fields[] = {{kWidthLabelId, &width_, kWidthId}, {kHeightLabelId, &height_, kHeightId},
                  {kAtLabelId, &resolution_, kResolutionId}};
    for (const auto& field : fields) {
        AddLabel(field.label, RECT{margin, y, margin + labelWidth, y + line}, kLabelStyle);
        field.edit->Create(shell::kEditStyle | ES_AUTOHSCROLL | ES_RIGHT, RECT{fieldX, y, fieldX + fieldWidth, y + line},
                           this, field.id);
        field.edit->LimitText(sizeres::kFieldCharacters);
        UsePaletteFont(*field.edit);
        if (field.id == kWidthId) {
            // The unit box stands between width and height, for both.
            unit_.m_itemHeight = shell::GetUiFontHeight() + 2;
            // The list starts half a line down, between the width and height rows; its rectangle
            // reaches y + 8 lines, which is the height of the open list.
            unit_.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                         RECT{comboX, y + line / 2, comboX + comboWidth, y + line * 8}, this, kUnitId);
            UsePaletteFont(unit_);
        } else if (field.id == kResolutionId) {
            resolutionUnit_.m_itemHeight = shell::GetUiFontHeight() + 2;
            resolutionUnit_.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                   RECT{comboX, y, comboX + comboWidth, y + line * 4}, this, kResolutionUnitId);
            UsePaletteFont(resolutionUnit_);
        }
        y += line + gap;
    }
    // Item data is each unit's code, so Unit() and ResolutionUnit() return codes, not positions.
    for (const auto& unit : kUnits)
        unit_.AddStringId(unit.first, unit.second);
    for (const auto& unit : kResolutionUnits)
        resolutionUnit_.AddStringId(unit.first, unit.second);
    // Indices, not codes, are stored: 1 selects the second unit item, kInches, and 0 selects
    // kPerInch before the stored settings are read.
    int32_t unitIndex = 1;
    int32_t resolutionIndex = 0;
    shell::GetIntSetting(kSettingUnits, &unitIndex);
    shell::GetIntSetting(kSettingResolutionUnits, &resolutionIndex);
    // Clamping keeps a stored index inside the list; 9 becomes 5, the last unit, and -1 becomes 0,
    // pixels.
    unit_.SetCurSel(std::clamp<int32_t>(unitIndex, 0, static_cast<int32_t>(std::size(kUnits)) - 1));
    resolutionUnit_.SetCurSel(std::clamp<int32_t>(resolutionIndex, 0, 1));

    const int readoutLabelWidth = WidestText(readoutLabels);
    const UINT readoutLabelIds[] = {kScaleLabelId, kRgb8LabelId, kRgb16LabelId, kCmykLabelId};
    const UINT readouts[] = {kScaleReadout, kRgb8Readout, kRgb16Readout, kCmykReadout};
    for (int i = 0; i < 4; ++i) {
        AddLabel(readoutLabelIds[i], RECT{margin, y, margin + readoutLabelWidth, y + line}, kLabelStyle);
        AddLabelText(readouts[i], "", RECT{margin + readoutLabelWidth + gap, y, margin + width, y + line}, kLabelStyle);
        y += line;
    }
    SetPaletteClientSize(*this, margin + width + margin, y + margin);

    // The argument is not used; enabling depends only on the target count and the unit.
    EnableControls(true);
    RefreshFields(true, false);
    return TRUE;
}

void CToolSizeRes::OnDestroy()
{
    // GetCurSel returns -1 when nothing is selected; that is stored as it is and clamped to 0 by
    // the next Create.
    shell::SetIntSetting(kSettingUnits, unit_.GetCurSel());
    shell::SetIntSetting(kSettingResolutionUnits, resolutionUnit_.GetCurSel());
    CAdjustmentPalette::OnDestroy();
}

// ---------------------------------------------------------------- settings type

IQzState& CToolSizeRes::RecordMember(CImageRecord& record)
{
    return record.sizeRes;
}

void CToolSizeRes::CopySettings(IQzState& to, const IQzState& from)
{
    static_cast<CQzSizeRes&>(to) = static_cast<const CQzSizeRes&>(from);
}

void CToolSizeRes::ResetToNeutral(IQzState& settings)
{
    static_cast<CQzSizeRes&>(settings).Reset();
}

void CToolSizeRes::GetSourceSize(int32_t* width, int32_t* height) const
{
    // The settings were made for their image's size; an image whose data is
    // not loaded yet has no other to offer, and one never set reads 0 x 0.
    // The settings hold the image in half pixels.
    const CQzSizeRes& settings = static_cast<const CQzSizeRes&>(GetSettingsObject());
    *width = std::max(0, static_cast<int32_t>(settings.GetImageWidth() / 2.0));
    *height = std::max(0, static_cast<int32_t>(settings.GetImageHeight() / 2.0));
}

void CToolSizeRes::KeepOwnCopy()
{
    // Copies only when the record's settings are the ones edited; own_ never copies onto itself.
    if (CQzSizeRes* edited = EditedSizeRes(); edited && edited != &own_)
        own_ = *edited;
}

// ---------------------------------------------------------------- hand-over

void CToolSizeRes::SetTarget(int32_t count, CImageRecord* record)
{
    CAdjustmentPalette::SetTarget(count, record);
    if (IsOpen())
        RefreshFields(true, false);
}

void CToolSizeRes::UpdateControls()
{
    RefreshFields(true, false);
}

BOOL CToolSizeRes::LoadSettings(const char* path, const IQzState* source, bool enable)
{
    // The base result is returned only after the crop frame and the fields have been refreshed,
    // whether or not the read succeeded.
    const BOOL read = CAdjustmentPalette::LoadSettings(path, source, enable);
    RefreshCropFrame();
    RefreshFields(true, false);
    return read;
}

void CToolSizeRes::ResetSettings()
{
    // The base applies the reset to the view and refreshes the fields.
    CAdjustmentPalette::ResetSettings();
    // The base does not redraw the crop frame, so it is done here after the reset.
    RefreshCropFrame();
}

void CToolSizeRes::RefreshCropFrame()
{
    if (CImageRecord* record = GetTargetRecord(); record && record->view)
        record->view->UpdateCropFrame(false, false);
}

// ---------------------------------------------------------------- fields

int32_t CToolSizeRes::Unit() const
{
    // Before the list exists the unit is taken as inches, the same unit that index 1 selects.
    return unit_.m_hWnd ? unit_.GetSelectedData() : sizeres::kInches;
}

int32_t CToolSizeRes::ResolutionUnit() const
{
    return resolutionUnit_.m_hWnd ? resolutionUnit_.GetSelectedData() : sizeres::kPerInch;
}

CQzEdit& CToolSizeRes::FieldEdit(sizeres::Field field)
{
    return field == sizeres::Field::kWidth ? width_ : field == sizeres::Field::kHeight ? height_ : resolution_;
}

void CToolSizeRes::EnableControls(bool)
{
    if (!IsOpen())
        return;
    // Width, height, the radios and the unit list depend on the target count; resolution also
    // depends on the unit chosen.
    const bool size = sizeres::SizeFieldsEnabled(GetTargetCount());
    const bool resolution = sizeres::ResolutionEnabled(GetTargetCount(), Unit());
    for (UINT id : {kKeepCropId, kKeepSizeId, kWidthId, kHeightId, kUnitId})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), size ? TRUE : FALSE);
    for (UINT id : {kResolutionId, kResolutionUnitId})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), resolution ? TRUE : FALSE);
}

void CToolSizeRes::WriteField(sizeres::Field field)
{
    const CQzSizeRes* settings = EditedSizeRes();
    if (!settings)
        return;
    CQzString text;
    // The stored value is converted into the current units, written with a count of decimals that
    // depends on field and unit, and trailing zeros are trimmed.
    shell::FormatNumber(text, sizeres::FieldValue(*settings, field, Unit(), ResolutionUnit()),
                        sizeres::FieldDecimals(field, Unit()), shell::kTrimZeros);
    // The previous flag is restored rather than cleared, so a call from inside RefreshFields
    // leaves updating_ set for the rest of that refresh.
    const bool was = updating_;
    updating_ = true;
    CQzEdit& edit = FieldEdit(field);
    edit.SetWindowText(text.GetString());
    // Writing a value clears any invalid mark left by earlier typing.
    edit.SetValid(true);
    edit.UpdateWindow();
    updating_ = was;
}

void CToolSizeRes::RewriteField(sizeres::Field field)
{
    if (IsOpen())
        WriteField(field);
}

void CToolSizeRes::RefreshFields(bool all, bool apply)
{
    CQzSizeRes* settings = EditedSizeRes();
    if (!settings || !IsOpen())
        return;
    const HWND focus = ::GetFocus();
    // With the focus outside the palette nobody is typing, so every field is rewritten.
    if (!focus || !::IsChild(m_hWnd, focus))
        all = true;
    const bool was = updating_;
    updating_ = true;

    // A field is rewritten when everything is asked for, or when its value changed and it does not
    // hold the focus, so text being typed is never overwritten.
    const auto wanted = [&](const CQzEdit& edit, bool changed) { return all || (edit.m_hWnd != focus && changed); };
    const bool widthChanged = settings->HasOutputWidthChanged() || settings->HasPixelWidthChanged();
    const bool heightChanged = settings->HasOutputHeightChanged() || settings->HasPixelHeightChanged();
    bool rewritten = false;
    bool sizeRewritten = false;
    if (wanted(width_, widthChanged)) {
        WriteField(sizeres::Field::kWidth);
        rewritten = sizeRewritten = true;
    }
    if (wanted(height_, heightChanged)) {
        WriteField(sizeres::Field::kHeight);
        rewritten = sizeRewritten = true;
    }
    if (wanted(resolution_, settings->HasResolutionChanged())) {
        WriteField(sizeres::Field::kResolution);
        rewritten = true;
    }
    if (all || settings->HasScaleChanged()) {
        UpdateLabel(kScaleReadout, sizeres::ScaleText(*settings).c_str(), nullptr, 0);
        rewritten = true;
    }
    if (all || settings->HasOutputSizeChanged() || settings->HasPixelSizeChanged()) {
        // The byte sizes are worked out from the current settings, one for each of the three
        // formats shown.
        const sizeres::ByteSizes sizes = sizeres::DevelopedSizes(*settings);
        const std::pair<UINT, uint64_t> readouts[] = {
            {kRgb8Readout, sizes.rgb8}, {kRgb16Readout, sizes.rgb16}, {kCmykReadout, sizes.cmyk}};
        for (const auto& [id, bytes] : readouts) {
            CQzString text;
            shell::FormatByteSize(text, static_cast<double>(bytes), false, false);
            UpdateLabel(id, text.GetString(), nullptr, 0);
        }
        bool without16Bit = false;
        if (const CImageRecord* record = GetTargetRecord(); record && record->imageData) {
            int32_t colourSpace = 0;
            // A colour-space error is destroyed and the 16-bit read-out stays visible.
            if (IVorlatError* err = record->imageData->GetColorSpace(&colourSpace))
                err->Destroy();
            else
                without16Bit = colourSpace == sizeres::kColourSpaceWithout16Bit;
        }
        // An image in the colour space without 16 bits hides both the 16-bit label and its value.
        ShowLabel(kRgb16LabelId, !without16Bit);
        ShowLabel(kRgb16Readout, !without16Bit);
        rewritten = true;
    }
    if (all) {
        // The radios are set only on a full refresh; any heuristic other than kHeuristicCrop
        // checks "keep size".
        const bool crop = settings->GetHeuristicType() == kHeuristicCrop;
        ::CheckDlgButton(m_hWnd, kKeepCropId, crop ? BST_CHECKED : BST_UNCHECKED);
        ::CheckDlgButton(m_hWnd, kKeepSizeId, crop ? BST_UNCHECKED : BST_CHECKED);
    }
    // The view is updated only when something changed and apply was asked for; the crop frame is
    // redrawn only when width or height was rewritten.
    if (rewritten && apply) {
        if (CImageRecord* record = GetTargetRecord(); record && record->view) {
            record->view->UpdateAdjustments(kHintSizeRes, false, nullptr);
            if (sizeRewritten)
                record->view->UpdateCropFrame(false, false);
        }
    }
    KeepOwnCopy();
    // Clearing the change flags means the next partial refresh rewrites only what changes after
    // this point.
    settings->ClearChanges();
    updating_ = was;
}

void CToolSizeRes::OnTyped(sizeres::Field field)
{
    CQzSizeRes* settings = EditedSizeRes();
    // Text written by WriteField arrives here while updating_ is set and is ignored.
    if (updating_ || !settings)
        return;
    CQzEdit& edit = FieldEdit(field);
    int32_t ok = 0;
    const double value = shell::ParseNumber(edit.GetWindowText(), &ok, true);
    // Text that does not parse marks the field invalid and leaves the settings unchanged.
    if (!ok) {
        edit.SetValid(false);
        return;
    }
    const int32_t answer = sizeres::ApplyTypedValue(*settings, field, value, Unit(), ResolutionUnit());
    // A refused value still marks the field invalid, but the other fields and the crop frame are
    // refreshed all the same.
    edit.SetValid(!sizeres::IsRefused(answer));
    // A partial refresh: the focused field keeps the user's text while the fields that depend on
    // it are rewritten and the view is updated.
    RefreshFields(false, true);
    RefreshCropFrame();
    KeepOwnCopy();
}

void CToolSizeRes::OnUnitChanged()
{
    // The fields are rewritten in the new unit, the enabled state is recomputed for it, and a
    // second full refresh pushes the result to the view.
    RefreshFields(true, false);
    EnableControls(true);
    RefreshFields(true, true);
}

void CToolSizeRes::OnResolutionUnitChanged()
{
    // Only the displayed resolution changes with its unit, so the fields are rewritten without
    // applying anything.
    RefreshFields(true, false);
}

void CToolSizeRes::OnKeepCrop()
{
    // The heuristic changes without any field or view refresh; own_ is then brought up to date.
    if (CQzSizeRes* settings = EditedSizeRes())
        settings->SetHeuristicType(kHeuristicCrop);
    KeepOwnCopy();
}

void CToolSizeRes::OnKeepSize()
{
    if (CQzSizeRes* settings = EditedSizeRes())
        settings->SetHeuristicType(kHeuristicSize);
    KeepOwnCopy();
}

CString CToolSizeRes::GetReadout(UINT id) const
{
    // An id with no stored text gives an empty string.
    const auto it = labelTexts.find(id);
    return it == labelTexts.end() ? CString() : it->second;
}
