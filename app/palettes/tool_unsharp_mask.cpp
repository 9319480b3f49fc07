/*
 * Builds the Unsharp Mask palette's controls and keeps them in step with the edited CQzUSMList: an
 * apply box, a hidden warning button, a multi-select line list with Remove, Move Up and Move Down,
 * a colour drop list and three slider-and-edit rows. A slider move or a typed number goes through
 * StoreEditedEntry, which writes the chosen colour and the three slider positions into the list,
 * copies it into own_, rebuilds the lines and reselects the stored one before an apply is
 * requested. Picking a line loads its entry back into the colour list and sliders. The updating_
 * flag marks text set by code, so the edits' update notifications that this raises do not re-enter
 * OnTyped.
 */
#include "app/palettes/tool_unsharp_mask.h"

#include <algorithm>
#include <cstdio>

#include "app/core/record/image_record.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/label_format.h"
#include "app/palettes/base/palette_layout.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/app.h"
#include "clx/resources.h"

namespace {

constexpr UINT kColourLabelId = 9233;
// Colour index c takes its name from kFirstColourNameId + c, so the names must sit on consecutive
// IDs, one for each of usm::kColourCount colours.
constexpr UINT kFirstColourNameId = 9234;  // "RGB" .. "Cyan"
constexpr UINT kPercentLabelId = 9241;
constexpr UINT kHaloPercentLabelId = 9242;
constexpr UINT kIntensityLabelId = 9245;
constexpr UINT kHaloWidthLabelId = 9246;
constexpr UINT kThresholdLabelId = 9248;
constexpr UINT kLevelsLabelId = 9249;
constexpr UINT kSeparatorId = 9250;
constexpr UINT kWarningTextId = 9252;
// The captions of the list's buttons and of the warning button.
constexpr UINT kRemoveTextId = 24620;
constexpr UINT kMoveUpTextId = 24621;
constexpr UINT kMoveDownTextId = 24622;
constexpr UINT kWarningButtonTextId = 24623;

constexpr DWORD kLabelStyle = kLabelVisible | kLabelNoPrefix | kLabelVCentre;

}  // namespace

// All three sliders report through the one WM_HSCROLL handler, which tells them apart by control
// ID; the edits report on EN_UPDATE, which comes before the new text is drawn.
BEGIN_MESSAGE_MAP(CToolUnsharpMask, CAdjustmentPalette)
    ON_WM_HSCROLL()
    ON_BN_CLICKED(kApplyCheckId, OnApplyCheck)
    ON_CBN_SELCHANGE(kColourListId, OnColourChosen)
    ON_LBN_SELCHANGE(kEntryListId, OnSelectionChanged)
    ON_EN_UPDATE(kIntensityEditId, OnIntensityTyped)
    ON_EN_UPDATE(kHaloWidthEditId, OnHaloWidthTyped)
    ON_EN_UPDATE(kThresholdEditId, OnThresholdTyped)
    ON_BN_CLICKED(kRemoveId, OnRemove)
    ON_BN_CLICKED(kMoveUpId, OnMoveUp)
    ON_BN_CLICKED(kMoveDownId, OnMoveDown)
    ON_BN_CLICKED(kWarningId, OnWarning)
END_MESSAGE_MAP()

CToolUnsharpMask::CToolUnsharpMask()
    : CAdjustmentPalette(PaletteId::UnsharpMask, PaletteKind::UnsharpMask, SettingsFileKind::Usm, own_)
{
}

// Lays the palette out top to bottom in one column whose total width follows from the widest label
// texts and the UI character width, then sizes the client area to what was placed.
BOOL CToolUnsharpMask::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::UnsharpMask);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;

    const int margin = shell::kLayoutMargin;
    const int line = shell::LayoutEditHeight();
    const int gap = shell::LayoutGapSmall() + 2;
    const int charWidth = shell::GetUiCharWidth();
    const uint32_t rowLabels[] = {kColourLabelId, kIntensityLabelId, kHaloWidthLabelId, kThresholdLabelId, 0};
    const uint32_t unitLabels[] = {kPercentLabelId, kLevelsLabelId, 0};
    const uint32_t buttonTexts[] = {kRemoveTextId, kMoveUpTextId, kMoveDownTextId, 0};
    const int labelWidth = WidestText(rowLabels);
    const int sliderWidth = charWidth * 22;
    const int editWidth = charWidth * 5 + 8;
    const int unitWidth = WidestText(unitLabels) + 2;
    // With a character width of 7, the slider is 154 pixels and the edit 43; right is the shared
    // right edge that the warning button, the list buttons and the unit labels align to.
    const int width = labelWidth + gap + sliderWidth + gap + editWidth + gap + unitWidth;
    const int buttonWidth = WidestText(buttonTexts) + 16;
    const int right = margin + width;

    // The apply box and, at the right, the warning the view may raise.
    int y = margin;
    MakePaletteChild(*this, "BUTTON", clx::LoadStr(info.titleStringId),
                     shell::kChildWindowStyle | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{margin, y, margin + width / 2, y + line},
                     kApplyCheckId);
    // Made without WS_VISIBLE, as a square one line high at the right edge; ShowSimulationWarning
    // shows it later.
    MakePaletteChild(*this, "BUTTON", clx::LoadStr(kWarningButtonTextId),
                     (shell::kChildWindowStyle & ~WS_VISIBLE) | BS_PUSHBUTTON,
                     RECT{right - line - 4, y, right, y + line}, kWarningId);
    y += line + gap;

    // The entries, with their buttons in a column at the right.
    const int listHeight = 5 * line;
    // LBS_NOTIFY is what makes LBN_SELCHANGE reach OnSelectionChanged, and LBS_EXTENDEDSEL lets
    // several lines be selected together for Remove.
    entryList_.Create(shell::kChildWindowStyle | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                          LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                      RECT{margin, y, right - buttonWidth - gap, y + listHeight}, this, kEntryListId);
    UsePaletteFont(entryList_);
    const UINT buttons[] = {kRemoveId, kMoveUpId, kMoveDownId};
    const UINT buttonText[] = {kRemoveTextId, kMoveUpTextId, kMoveDownTextId};
    for (int i = 0; i < 3; ++i) {
        // Each button sits one line plus a gap below the last, in a column beside the list.
        const int top = y + i * (line + gap);
        MakePaletteChild(*this, "BUTTON", clx::LoadStr(buttonText[i]),
                         shell::kChildWindowStyle | WS_TABSTOP | BS_PUSHBUTTON,
                         RECT{right - buttonWidth, top, right, top + line}, buttons[i]);
    }
    y += listHeight + gap;

    AddLabel(kColourLabelId, RECT{margin, y, margin + labelWidth, y + line}, kLabelStyle);
    const int fieldX = margin + labelWidth + gap;
    // Set before Create, since an owner-drawn fixed-height combo takes its item height when it is
    // made; the rectangle's nine lines of height are the dropped-down list's, not the closed
    // box's.
    colourList_.m_itemHeight = shell::GetUiFontHeight() + 2;
    colourList_.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                       RECT{fieldX, y, fieldX + charWidth * 16, y + line * 9}, this, kColourListId);
    UsePaletteFont(colourList_);
    // Each item's data is its colour index, which GetSelectedData and SelectByData later read and
    // match.
    for (uint32_t colour = 0; colour < usm::kColourCount; ++colour)
        colourList_.AddStringId(kFirstColourNameId + colour, static_cast<int>(colour));
    colourList_.SetCurSel(0);
    y += line + gap;

    struct Row {
        UINT label;
        CQzSlider* slider;
        UINT sliderId;
        CQzEdit* edit;
        UINT editId;
        int min, max;
        UINT unit;
    };
    // The slider and the edit of a row share one range: intensity 0 to 100, halo width 1 to 100,
    // threshold 0 to 255.
    const Row rows[] = {
        {kIntensityLabelId, &intensity_, kIntensitySliderId, &intensityEdit_, kIntensityEditId, 0, 100, kPercentLabelId},
        {kHaloWidthLabelId, &haloWidth_, kHaloWidthSliderId, &haloWidthEdit_, kHaloWidthEditId, 1, 100,
         kHaloPercentLabelId},
        {kThresholdLabelId, &threshold_, kThresholdSliderId, &thresholdEdit_, kThresholdEditId, 0, 255, kLevelsLabelId},
    };
    for (const Row& row : rows) {
        AddLabel(row.label, RECT{margin, y, margin + labelWidth, y + line}, kLabelStyle);
        row.slider->Create(shell::kChildWindowStyle | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS,
                           RECT{fieldX, y, fieldX + sliderWidth, y + line}, this, row.sliderId);
        row.slider->SetRange(row.min, row.max, false);
        row.slider->SetLineSize(1);
        row.slider->SetPageSize(10);
        const int editX = fieldX + sliderWidth + gap;
        row.edit->Create(shell::kEditStyle | ES_RIGHT, RECT{editX, y, editX + editWidth, y + line}, this, row.editId);
        row.edit->SetIntRange(row.min, row.max, false);
        UsePaletteFont(*row.edit);
        const int unitX = editX + editWidth + gap;
        AddLabel(row.unit, RECT{unitX, y, unitX + unitWidth, y + line}, kLabelStyle);
        y += line + gap;
    }
    // y - gap drops the gap left after the last row, so the bottom margin matches the top one.
    SetPaletteClientSize(*this, right + margin, y - gap + margin);

    // The positions SlidersOf gives for no entry; they are set before the list is read so the
    // edits have values even with nothing edited.
    SetSliders(usm::SlidersOf(nullptr));
    ::CheckDlgButton(m_hWnd, kApplyCheckId, GetApplyFlag() ? BST_CHECKED : BST_UNCHECKED);
    ShowSimulationWarning(simulationWarning_);
    // With a list to edit, UpdateControls fills the lines and loads the first one; without one,
    // the edits only take the slider positions just set.
    if (EditedList())
        UpdateControls();
    else
        RefreshEdits();
    UpdateEnableCheck();
    return TRUE;
}

// ---------------------------------------------------------------- settings type

IQzState& CToolUnsharpMask::RecordMember(CImageRecord& record)
{
    return record.usm;
}

void CToolUnsharpMask::CopySettings(IQzState& to, const IQzState& from)
{
    static_cast<CQzUSMList&>(to) = static_cast<const CQzUSMList&>(from);
}

void CToolUnsharpMask::ResetToNeutral(IQzState& settings)
{
    static_cast<CQzUSMList&>(settings) = CQzUSMList();
}

bool CToolUnsharpMask::IsNeutral(const IQzState& settings) const
{
    // Neutral means the list has no entries, whatever the apply flag says.
    return static_cast<const CQzUSMList&>(settings).GetCount() == 0;
}

void CToolUnsharpMask::KeepOwnCopy()
{
    // own_ mirrors the latest edit only when the palette is editing someone else's list; when it
    // edits own_ itself, the copy would be a self-assignment and is skipped.
    if (CQzUSMList* list = EditedList(); list && list != &own_)
        own_ = *list;
}

// ---------------------------------------------------------------- hand-over

void CToolUnsharpMask::SetTarget(int32_t count, CImageRecord* record)
{
    CAdjustmentPalette::SetTarget(count, record);
    // The warning speaks of the one image shown.
    if (!GetTargetRecord())
        ShowSimulationWarning(false);
}

void CToolUnsharpMask::UpdateControls()
{
    if (!IsOpen())
        return;
    // With no lines, nothing is selected, and OnSelectionChanged falls through to OnColourChosen,
    // which shows the colour list's entry.
    FillEntryList();
    if (entryList_.GetCount() > 0)
        SelectLineAlone(0);
    OnSelectionChanged();
}

void CToolUnsharpMask::ResetSettings()
{
    if (RefusesUnreadTarget())
        return;
    // The colour list goes back to its first colour before the base reset, so the controls the
    // reset refreshes start from that colour.
    if (IsOpen())
        colourList_.SetCurSel(0);
    CAdjustmentPalette::ResetSettings();
}

void CToolUnsharpMask::ShowSimulationWarning(bool show)
{
    // The flag is kept even while the palette is closed, so Create can show the button as it was
    // last asked for.
    simulationWarning_ = show;
    if (IsOpen())
        ::ShowWindow(::GetDlgItem(m_hWnd, kWarningId), show ? SW_SHOWNA : SW_HIDE);
}

void CToolUnsharpMask::OnWarning()
{
    AfxMessageBox(clx::LoadStr(kWarningTextId), MB_OK | MB_ICONEXCLAMATION);
}

void CToolUnsharpMask::OnApplyCheck()
{
    SetEnabled(::IsDlgButtonChecked(m_hWnd, kApplyCheckId) == BST_CHECKED, nullptr);
}

// ---------------------------------------------------------------- controls

usm::SliderValues CToolUnsharpMask::SliderPositions() const
{
    // The three values StoreEntry writes and SetSliders reads back, in the same order.
    return {intensity_.GetPos(), haloWidth_.GetPos(), threshold_.GetPos()};
}

void CToolUnsharpMask::SetSliders(const usm::SliderValues& values)
{
    intensity_.SetPos(values.intensity);
    haloWidth_.SetPos(values.haloWidth);
    threshold_.SetPos(values.threshold);
}

void CToolUnsharpMask::RefreshEdits()
{
    // The previous value is restored rather than false, so a call made inside an outer guarded
    // section leaves that guard in place.
    const bool was = updating_;
    updating_ = true;
    char text[16];
    std::snprintf(text, sizeof text, "%d", intensity_.GetPos());
    intensityEdit_.SetWindowText(text);
    std::snprintf(text, sizeof text, "%d", haloWidth_.GetPos());
    haloWidthEdit_.SetWindowText(text);
    std::snprintf(text, sizeof text, "%d", threshold_.GetPos());
    thresholdEdit_.SetWindowText(text);
    updating_ = was;
}

void CToolUnsharpMask::FillEntryList()
{
    ::SendMessageA(entryList_.m_hWnd, WM_SETREDRAW, FALSE, 0);
    entryList_.ResetContent();
    if (const CQzUSMList* list = EditedList()) {
        const CString separator = clx::LoadStr(kSeparatorId);
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            const CQzUSM& entry = list->GetAt(i);
            // A colour past the last name is shown under the last name, so the lookup never reads
            // past the name IDs.
            const CString name = clx::LoadStr(kFirstColourNameId + std::min<uint32_t>(entry.colour, usm::kColourCount - 1));
            const int at = entryList_.AddString(usm::FormatEntryLine(entry, name, separator).c_str());
            // The item data packs the entry's colour and key; OnSelectionChanged decodes it to
            // find the entry again, and OnRemove passes it to RemoveEntries.
            entryList_.SetItemData(at, usm::EntryItemData(entry));
        }
    }
    ::SendMessageA(entryList_.m_hWnd, WM_SETREDRAW, TRUE, 0);
    entryList_.Invalidate(TRUE);
}

std::vector<int32_t> CToolUnsharpMask::SelectedLines() const
{
    std::vector<int32_t> lines;
    // Before Create there is no list window, so nothing counts as selected.
    if (!entryList_.m_hWnd)
        return lines;
    const int count = entryList_.GetSelCount();
    if (count <= 0)
        return lines;
    std::vector<int> indices(static_cast<size_t>(count));
    const int got = entryList_.GetSelItems(count, indices.data());
    // GetSelItems can return fewer items than asked for, or a negative error; clamping at 0 keeps
    // the range valid.
    lines.assign(indices.begin(), indices.begin() + std::max(got, 0));
    return lines;
}

void CToolUnsharpMask::SelectLineAlone(int32_t index)
{
    // An index of -1 clears every selected line; a negative index leaves the list with none
    // selected.
    entryList_.SetSel(-1, FALSE);
    if (index >= 0)
        entryList_.SetSel(index, TRUE);
}

void CToolUnsharpMask::EnableControls(bool available)
{
    if (!IsOpen())
        return;
    // ComputeEnableState decides from the target count, the selection and the line count; every
    // editor control shares a single flag.
    const usm::EnableState state =
        usm::ComputeEnableState(GetTargetCount(), available, SelectedLines(), entryList_.GetCount());
    const auto enable = [this](UINT id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE); };
    enable(kEntryListId, state.entryList);
    enable(kRemoveId, state.remove);
    enable(kMoveUpId, state.moveUp);
    enable(kMoveDownId, state.moveDown);
    for (UINT id : {kColourListId, kIntensitySliderId, kHaloWidthSliderId, kThresholdSliderId, kIntensityEditId,
                    kHaloWidthEditId, kThresholdEditId})
        enable(id, state.editor);
}

// ---------------------------------------------------------------- editing

void CToolUnsharpMask::StoreEditedEntry()
{
    CQzUSMList* list = EditedList();
    if (!list)
        return;
    const uint32_t colour = static_cast<uint32_t>(colourList_.GetSelectedData());
    // StoreEntry returns the index of the entry it stored, or a negative value, in which case no
    // line stays selected.
    const int32_t index = usm::StoreEntry(*list, colour, SliderPositions());
    KeepOwnCopy();
    FillEntryList();
    // Inside OnColourChosen, updating_ is set and the caller chooses the line itself, so the
    // reselection here is skipped.
    if (!updating_) {
        SelectLineAlone(-1);
        if (index >= 0) {
            SelectLineAlone(index);
            OnSelectionChanged();
        }
    }
    UpdateEnableCheck();
}

void CToolUnsharpMask::OnHScroll(UINT, UINT, CWindow bar)
{
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar));
    // The handler also sees scroll messages from bars other than the three sliders; those are
    // ignored.
    if (id != kIntensitySliderId && id != kHaloWidthSliderId && id != kThresholdSliderId)
        return;
    StoreEditedEntry();
    RefreshEdits();
    // A halo width or threshold move asks for an apply only while intensity is at least 1.
    if (id == kIntensitySliderId || intensity_.GetPos() >= 1)
        RequestApply(true);
}

void CToolUnsharpMask::OnTyped(UINT editId)
{
    // While updating_ is set, the text came from code, not from typing.
    if (updating_ || !EditedList())
        return;
    CQzEdit& edit = editId == kIntensityEditId ? intensityEdit_ : editId == kHaloWidthEditId ? haloWidthEdit_
                                                                                             : thresholdEdit_;
    CQzSlider& slider = editId == kIntensityEditId ? intensity_ : editId == kHaloWidthEditId ? haloWidth_ : threshold_;
    // The text is parsed to a wide integer and then clamped to the field's range, so an overlong
    // number still lands on a slider position.
    const int64_t typed = usm::ParseTypedInteger(edit.GetWindowText());
    const int32_t value = editId == kIntensityEditId   ? usm::ClampTypedIntensity(typed)
                          : editId == kHaloWidthEditId ? usm::ClampTypedHaloWidth(typed)
                                                       : usm::ClampTypedThreshold(typed);
    const int before = slider.GetPos();
    slider.SetPos(value);
    // Only a real change of position stores, so typing the same number again writes nothing into
    // the list.
    if (slider.GetPos() != before)
        StoreEditedEntry();
    // After an intensity change, the other two edits are rewritten from their sliders under the
    // guard, which keeps their update notifications from re-entering here; the intensity edit
    // keeps the typed text.
    if (editId == kIntensityEditId) {
        const bool was = updating_;
        updating_ = true;
        char text[16];
        std::snprintf(text, sizeof text, "%d", haloWidth_.GetPos());
        haloWidthEdit_.SetWindowText(text);
        std::snprintf(text, sizeof text, "%d", threshold_.GetPos());
        thresholdEdit_.SetWindowText(text);
        updating_ = was;
        RequestApply(true);
    } else if (intensity_.GetPos() > 0) {
        RequestApply(true);
    }
}

void CToolUnsharpMask::OnColourChosen()
{
    const bool was = updating_;
    updating_ = true;
    const uint32_t colour = static_cast<uint32_t>(colourList_.GetSelectedData());
    CQzUSMList* list = EditedList();
    // Loads the sliders from this colour's entry with key 0, or from the no-entry values, then
    // writes them straight back so the list holds this colour's state.
    SetSliders(usm::SlidersOf(list ? list->Find(colour, 0) : nullptr));
    StoreEditedEntry();
    RefreshEdits();
    int32_t line = -1;
    // Entries are appended in order to an unsorted list, so entry i is line i; the loop keeps the
    // last matching entry.
    if (list)
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (list->GetAt(i).colour == colour && list->GetAt(i).key == 0)
                line = i;
    if (line >= 0) {
        SelectLineAlone(line);
        OnSelectionChanged();
    } else {
        SelectLineAlone(-1);
        UpdateEnableCheck();
    }
    // Restored only after the selection is settled, so StoreEditedEntry above leaves the choice of
    // line to this method.
    updating_ = was;
}

void CToolUnsharpMask::OnSelectionChanged()
{
    UpdateEnableCheck();
    const std::vector<int32_t> lines = SelectedLines();
    // Exactly one line loads its colour and entry into the controls; an entry that is no longer
    // found gives the no-entry slider values.
    if (lines.size() == 1) {
        const uint32_t data = static_cast<uint32_t>(entryList_.GetItemData(lines[0]));
        CQzUSMList* list = EditedList();
        const CQzUSM* entry = list ? list->Find(usm::ItemDataColour(data), usm::ItemDataKey(data)) : nullptr;
        colourList_.SelectByData(static_cast<int>(usm::ItemDataColour(data)));
        SetSliders(usm::SlidersOf(entry));
        RefreshEdits();
        return;
    }
    // Several lines stay selected for the remove button; with none, the
    // colour list's entry is shown.
    if (lines.empty())
        OnColourChosen();
}

void CToolUnsharpMask::OnRemove()
{
    CQzUSMList* list = EditedList();
    if (!list)
        return;
    // Entries are removed by their packed colour and key, not by line number, so removing several
    // lines does not shift the ones still to go.
    std::vector<uint32_t> data;
    for (int32_t line : SelectedLines())
        data.push_back(static_cast<uint32_t>(entryList_.GetItemData(line)));
    usm::RemoveEntries(*list, data);
    KeepOwnCopy();
    FillEntryList();
    if (entryList_.GetCount() > 0)
        SelectLineAlone(0);
    OnSelectionChanged();
    RequestApply(false);
}

void CToolUnsharpMask::Move(int32_t direction)
{
    CQzUSMList* list = EditedList();
    const std::vector<int32_t> lines = SelectedLines();
    if (!list || lines.empty())
        return;
    // Only the first selected line moves; a negative result means no move was made and nothing is
    // refreshed.
    const int32_t moved = usm::MoveEntry(*list, lines[0], direction);
    if (moved < 0)
        return;
    FillEntryList();
    SelectLineAlone(moved);
    OnSelectionChanged();
    UpdateEnableCheck();
    KeepOwnCopy();
    RequestApply(false);
}
