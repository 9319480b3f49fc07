/*
 * Builds the Noise Reduction palette: an apply check box and two owner-drawn drop lists whose
 * items carry levels 1 to 3. A choice in either list is written into the settings the base class
 * is editing, either the record's noise reduction object or the own_ copy, mirrored into own_, and
 * applied to the image at once. The overrides give the base class the record member, copying,
 * resetting and the neutral test for CQzNoiseReduction. LoadSettings reads the file straight into
 * the settings object for one image or none, so the apply flag is never changed.
 */
#include "app/palettes/tool_noise_reduction.h"

#include <algorithm>
#include <utility>

#include "app/core/record/image_record.h"
#include "app/palettes/base/label_format.h"
#include "app/palettes/base/palette_layout.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/resources.h"

namespace {

constexpr UINT kLineLabelId = 10195;
constexpr UINT kColourLabelId = 10199;
// "None", "Low", "High" (the shooting information's texts): the levels 1 to 3.
constexpr UINT kLevelNames[3] = {9884, 9885, 9887};

constexpr DWORD kLabelStyle = kLabelVisible | kLabelNoPrefix | kLabelVCentre;

}  // namespace

BEGIN_MESSAGE_MAP(CToolNoiseReduction, CAdjustmentPalette)
    ON_BN_CLICKED(kApplyCheckId, OnApplyClicked)
    ON_CBN_SELCHANGE(CToolNoiseReduction::kLineListId, OnLineChosen)
    ON_CBN_SELCHANGE(CToolNoiseReduction::kColourListId, OnColourChosen)
END_MESSAGE_MAP()

CToolNoiseReduction::CToolNoiseReduction()
    : CAdjustmentPalette(PaletteId::NoiseReduction, PaletteKind::NoiseReduction, SettingsFileKind::NoiseReduction,
                         own_)
{
}

BOOL CToolNoiseReduction::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::NoiseReduction);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;

    const int margin = shell::kLayoutMargin;
    const int line = shell::LayoutEditHeight();
    const int gap = shell::LayoutGapSmall() + 2;
    const uint32_t labels[] = {kLineLabelId, kColourLabelId, 0};
    const uint32_t levels[] = {kLevelNames[0], kLevelNames[1], kLevelNames[2], 0};
    // One width serves labels and lists: the wider of the longest label and the longest level name
    // plus the drop-down's extra width.
    const int width = std::max(WidestText(labels), WidestText(levels) + shell::LayoutComboExtraWidth());
    const int right = margin + width;

    int y = margin;
    MakePaletteChild(*this, "BUTTON", clx::LoadStr(info.titleStringId),
                     shell::kChildWindowStyle | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{margin, y, right, y + line},
                     kApplyCheckId);
    y += line + gap;
    const struct {
        UINT label;
        CQzComboBox* list;
        UINT id;
    } rows[] = {{kLineLabelId, &lineList_, kLineListId}, {kColourLabelId, &colourList_, kColourListId}};
    for (const auto& row : rows) {
        AddLabel(row.label, RECT{margin, y, right, y + line}, kLabelStyle);
        y += line;
        // Owner-drawn fixed items need their height set before the list is created; one font
        // height plus 2 pixels.
        row.list->m_itemHeight = shell::GetUiFontHeight() + 2;
        // The rectangle's height is the open list's.
        if (!row.list->Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                              RECT{margin, y, right, y + 5 * line}, this, row.id)) {
            // A list that fails to be created destroys the whole palette, so Create never returns
            // TRUE with a partial set of controls.
            DestroyWindow();
            return FALSE;
        }
        UsePaletteFont(*row.list);
        for (int level = 0; level < 3; ++level)
            row.list->AddStringId(kLevelNames[level], level + 1);
        y += line + gap;
    }
    // The loop added a gap after the last list, so the height takes it back before adding the
    // bottom margin.
    SetPaletteClientSize(*this, right + margin, y - gap + margin);

    ::CheckDlgButton(m_hWnd, kApplyCheckId, GetApplyFlag() ? BST_CHECKED : BST_UNCHECKED);
    UpdateControls();
    UpdateEnableCheck();
    return TRUE;
}

IQzState& CToolNoiseReduction::RecordMember(CImageRecord& record)
{
    return record.noiseReduction;
}

void CToolNoiseReduction::CopySettings(IQzState& to, const IQzState& from)
{
    static_cast<CQzNoiseReduction&>(to) = static_cast<const CQzNoiseReduction&>(from);
}

void CToolNoiseReduction::ResetToNeutral(IQzState& settings)
{
    static_cast<CQzNoiseReduction&>(settings).Reset();
}

// Levels 0 look the same on or off.
bool CToolNoiseReduction::IsNeutral(const IQzState& settings) const
{
    const auto& levels = static_cast<const CQzNoiseReduction&>(settings);
    // Both levels must be 0; a single non-zero level makes the settings count as not neutral.
    return levels.lineNoiseReduction == 0 && levels.colourNoiseReduction == 0;
}

void CToolNoiseReduction::EnableControls(bool on)
{
    if (!IsOpen())
        return;
    lineList_.EnableWindow(on ? TRUE : FALSE);
    colourList_.EnableWindow(on ? TRUE : FALSE);
}

void CToolNoiseReduction::UpdateControls()
{
    // Without an open window or edited settings the lists keep whatever they show.
    if (!IsOpen() || !GetEdited())
        return;
    const CQzNoiseReduction& levels = GetSettings();
    for (auto [list, level] : {std::pair{&lineList_, levels.lineNoiseReduction},
                               std::pair{&colourList_, levels.colourNoiseReduction}})
        if (!list->SelectByData(static_cast<int>(level)))
            list->SetCurSel(-1);
}

void CToolNoiseReduction::OnApplyClicked()
{
    SetEnabled(::IsDlgButtonChecked(m_hWnd, kApplyCheckId) == BST_CHECKED, nullptr);
}

void CToolNoiseReduction::LevelChosen(const CQzComboBox& list, uint32_t CQzNoiseReduction::*level)
{
    // With no edited settings the choice is not stored, but the image is still asked to update.
    if (IQzState* edited = GetEdited()) {
        auto& levels = static_cast<CQzNoiseReduction&>(*edited);
        // The selected item's data, 1 to 3, is written through the member pointer, so one handler
        // serves both lists.
        levels.*level = static_cast<uint32_t>(list.GetSelectedData());
        // When the record's object is the one edited, own_ receives a copy, so the palette's own
        // settings always follow the last edit.
        if (edited != &GetOwnSettings())
            CopySettings(GetOwnSettings(), levels);
    }
    // No timer: the image follows every choice.
    RequestApply(false);
}

void CToolNoiseReduction::OnLineChosen()
{
    LevelChosen(lineList_, &CQzNoiseReduction::lineNoiseReduction);
}

void CToolNoiseReduction::OnColourChosen()
{
    LevelChosen(colourList_, &CQzNoiseReduction::colourNoiseReduction);
}

BOOL CToolNoiseReduction::LoadSettings(const char* path, const IQzState* source, bool enable)
{
    // Several targets, or a picture whose settings could not be read, leave the whole load to the
    // base class.
    if (GetTargetCount() > 1 || IsUnreadTarget())
        return CAdjustmentPalette::LoadSettings(path, source, enable);
    IQzState& into = GetSettingsObject();
    bool ok = true;
    if (source) {
        CopySettings(into, *source);
    } else {
        // The file's stored-flag outputs are read into locals and dropped, which is what leaves
        // the apply flag untouched.
        bool stored = false;
        bool storedFlag = false;
        // Anything but kSettingsFileOk counts as a failed read.
        ok = ReadSettingsFile(path, into, &stored, &storedFlag) == kSettingsFileOk;
    }
    // Own_ is updated only after a successful read, and never copied onto itself.
    if (ok && &into != &GetOwnSettings())
        CopySettings(GetOwnSettings(), into);
    // The lists are refreshed on failure too, showing whatever the settings object now holds.
    UpdateControls();
    return ok ? TRUE : FALSE;
}
