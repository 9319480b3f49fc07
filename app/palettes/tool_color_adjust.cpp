/*
 * Builds and drives the colour balance palette. OnCreate lays out an apply check box and then one
 * row per balance setting: a caption, optional pictures, a slider and a numeric field, with the
 * window sized to fit them. Slider and field edits write the row's value into the group returned
 * by Edited(), copy it into the palette's own group, and ask the base to apply it. UpdateControls
 * writes the stored settings back into the controls under the updatingControls_ guard, so the
 * fields' change notifications are ignored meanwhile. The four override hooks connect the
 * adjustment base to the record's colourBalance group.
 */
#include "app/palettes/tool_color_adjust.h"

#include <algorithm>

#include "app/core/procset/record_settings.h"
#include "app/core/record/image_record.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/util/draw_bitmap.h"
#include "app/shell/util/text_measure.h"
#include "clx/resources.h"

namespace {

// The rows' captions: balance, contrast, red, green, blue.
constexpr UINT kRowCaptions = 9208;
// Used both as the check box's text and, in OnCreate, to measure the check box's width.
constexpr UINT kApplyCaption = 9207;
constexpr UINT kTonePictures = 162;    // darker, lighter, less and more contrast
constexpr UINT kColourPictures = 168;  // the red, green and blue scales

// The pictures of a row: left of the slider and right of it (-1 none).
struct RowPictures {
    // Indices into pictures_ and pictureViews_; indices 0 to 3 come from the tone bitmap and 4 to
    // 6 from the colour bitmap.
    int left, right;
};
// Listed in the same row order as the captions, so only the first two rows have a picture on both
// sides and the last three rows have one on the left only.
constexpr RowPictures kRowPictures[balance::kRowCount] = {{0, 1}, {2, 3}, {4, -1}, {5, -1}, {6, -1}};

// Every control takes the program's dialog font.
BOOL CALLBACK SetControlFont(HWND control, LPARAM font)
{
    ::SendMessageA(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    // Returning TRUE keeps EnumChildWindows going, so every child control gets the font.
    return TRUE;
}

}  // namespace

// The EN_CHANGE range runs from the first row's field id to the last, so it relies on
// balance::FieldId giving consecutive ids.
BEGIN_MESSAGE_MAP(CToolColorAdjust, CAdjustmentPalette)
    ON_WM_CREATE()
    ON_WM_HSCROLL()
    ON_BN_CLICKED(kApplyCheckId, OnApplyClicked)
    ON_CONTROL_RANGE(EN_CHANGE, balance::FieldId(0), balance::FieldId(balance::kRowCount - 1), OnFieldChange)
END_MESSAGE_MAP()

CToolColorAdjust::CToolColorAdjust()
    : CAdjustmentPalette(PaletteId::ColorAdjust, PaletteKind::ColourBalance, SettingsFileKind::ColourBalance, own_)
{
    own_.SetKind(2);
    // Gives own_ the record's colour balance channels, so it has the same shape as the groups it
    // is copied to and from.
    AddRecordColourBalanceChannels(own_);
}

CToolColorAdjust::~CToolColorAdjust() = default;

BOOL CToolColorAdjust::Create(CWnd* parent)
{
    // The title string and whether the window can be resized come from the shared palette table
    // entry for this id.
    const PaletteInfo& info = PaletteInfoOf(PaletteId::ColorAdjust);
    return CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle);
}

// Made on the first window, kept for the later ones.
bool CToolColorAdjust::LoadPictures()
{
    // A picture that already has a handle is skipped, so a second window reuses the bitmaps, and a
    // failure part of the way through keeps the ones already loaded for the next try.
    for (int i = 0; i < kPictureCount; ++i) {
        if (pictures_[i].GetSafeHandle())
            continue;
        // The tone bitmap is read with 4 and position i + 1 (1 to 4), and the colour bitmap with 3
        // and position i - 3, so i = 4, 5 and 6 give 1, 2 and 3.
        const bool tone = i < 4;
        if (!shell::DrawBitmapResource(&pictures_[i], tone ? kTonePictures : kColourPictures, tone ? 4 : 3,
                                       tone ? i + 1 : i - 3, &pictureSize_[i], 0, -1, -1))
            return false;
    }
    return true;
}

// The apply box, then per row its caption, pictures, slider and field.
int CToolColorAdjust::OnCreate(CREATESTRUCT* cs)
{
    // Returning -1 cancels the window's creation, both here and when a picture or control below
    // fails.
    if (CAdjustmentPalette::OnCreate(cs) == -1)
        return -1;
    if (!LoadPictures())
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    // Each row is 4 pixels taller than an edit box, which leaves room to centre the pictures and
    // the field in it.
    const int rowHeight = shell::LayoutEditHeight() + 4;
    const int rowStep = rowHeight + gap;
    const int charWidth = shell::GetUiCharWidth();
    int pictureWidth = 0;
    // One width for every picture, so both picture columns line up on all rows, and rows without a
    // picture still keep the space.
    for (const SIZE& size : pictureSize_)
        pictureWidth = std::max<int>(pictureWidth, size.cx);

    // The extra element stays 0 and ends the list that GetMaxStringWidth reads.
    uint32_t captions[balance::kRowCount + 1] = {};
    for (int row = 0; row < balance::kRowCount; ++row)
        captions[row] = kRowCaptions + static_cast<uint32_t>(row);
    const uint32_t applyCaption[] = {kApplyCaption, 0};
    HDC dc = ::GetDC(m_hWnd);
    // The text is measured in the dialog font, and the old font goes back into the display context
    // before it is released.
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    const int captionWidth = shell::GetMaxStringWidth(dc, captions) + gap;
    const int checkWidth = shell::GetMaxStringWidth(dc, applyCaption) + shell::kLayoutCheckPadding;
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    // The slider is 30 average characters wide; the field is 5 characters plus 8 pixels.
    const int sliderWidth = 30 * charWidth;
    const int fieldWidth = 5 * charWidth + 8;

    const DWORD child = shell::kChildWindowStyle | WS_TABSTOP;
    int y = margin;
    if (!applyCheck_.Create(clx::LoadStr(kApplyCaption), child | BS_AUTOCHECKBOX,
                            CRect(margin, y, margin + checkWidth, y + shell::LayoutEditHeight()), this,
                            kApplyCheckId))
        return -1;
    y += rowStep;
    for (int row = 0; row < balance::kRowCount; ++row) {
        int x = margin;
        captions_[row].Create(clx::LoadStr(kRowCaptions + static_cast<UINT>(row)),
                              shell::kChildWindowStyle | SS_NOPREFIX | SS_CENTERIMAGE,
                              CRect(x, y, x + captionWidth, y + rowHeight), this);
        x += captionWidth;
        // Centres a picture vertically in the row; for example, a row 24 high with a picture 16
        // high gives top = y + 4.
        const auto picture = [&](int index, int left) {
            const int top = y + (rowHeight - pictureSize_[index].cy) / 2;
            pictureViews_[index].Create("", shell::kChildWindowStyle | SS_BITMAP,
                                        CRect(left, top, left + pictureSize_[index].cx, top + pictureSize_[index].cy),
                                        this);
            pictureViews_[index].SetBitmap(pictures_[index]);
        };
        // x moves past the picture column whether or not this row has a picture, which keeps the
        // sliders aligned.
        if (kRowPictures[row].left >= 0)
            picture(kRowPictures[row].left, x);
        x += pictureWidth + gap;
        if (!sliders_[row].Create(child, CRect(x, y, x + sliderWidth, y + rowHeight), this, balance::SliderId(row)))
            return -1;
        // The slider runs from 0 to kSliderMax, with a tick mark at 50; SliderFromField and
        // ValueFromSlider convert between this scale and the field's scale.
        sliders_[row].SetRange(0, balance::kSliderMax, false);
        sliders_[row].SetLineSize(1);
        sliders_[row].SetPageSize(10);
        sliders_[row].SetTic(50);
        x += sliderWidth + gap;
        if (kRowPictures[row].right >= 0)
            picture(kRowPictures[row].right, x);
        x += pictureWidth + gap;
        const int fieldTop = y + (rowHeight - shell::LayoutEditHeight()) / 2;
        if (!fields_[row].Create(child | ES_AUTOHSCROLL,
                                 CRect(x, fieldTop, x + fieldWidth, fieldTop + shell::LayoutEditHeight()), this,
                                 balance::FieldId(row)))
            return -1;
        // The field accepts kFieldMin to kFieldMax, a scale separate from the slider's.
        fields_[row].SetIntRange(balance::kFieldMin, balance::kFieldMax, false);
        y += rowStep;
    }
    ::EnumChildWindows(m_hWnd, SetControlFont, reinterpret_cast<LPARAM>(shell::GetUiFont()));
    // Margin, caption column, two picture columns each followed by a gap, the slider and its gap,
    // the field, and then the right margin.
    const int clientWidth = margin + captionWidth + 2 * (pictureWidth + gap) + sliderWidth + gap + fieldWidth + margin;
    // After the loop, y is already one row step past the last row, so subtracting gap and adding
    // margin leaves a bottom margin equal to the top one.
    RECT frame{0, 0, clientWidth, y - gap + margin};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Runs after the controls exist, so the check box and rows show the current state as soon as
    // the window appears.
    UpdateEnableCheck();
    UpdateControls();
    return 0;
}

void CToolColorAdjust::EnableControls(bool on)
{
    // Does nothing before the window is open, because the controls do not exist yet.
    if (!IsOpen())
        return;
    for (int row = 0; row < balance::kRowCount; ++row) {
        sliders_[row].EnableWindow(on ? TRUE : FALSE);
        fields_[row].EnableWindow(on ? TRUE : FALSE);
    }
}

void CToolColorAdjust::ShowRow(int row, int32_t field)
{
    // The old guard value is saved and restored rather than cleared, so a call made while an outer
    // caller holds the guard leaves it held.
    const bool previous = updatingControls_;
    updatingControls_ = true;
    sliders_[row].SetPos(balance::SliderFromField(field));
    fields_[row].SetWindowText(balance::FieldText(field).c_str());
    fields_[row].SetValid(true);
    updatingControls_ = previous;
}

void CToolColorAdjust::UpdateControls()
{
    if (!IsOpen())
        return;
    // Values read from a file may be anything: shown within the controls'
    // range, stored as they are.
    for (int row = 0; row < balance::kRowCount; ++row)
        ShowRow(row, balance::FieldFromValue(balance::RowValue(GetSettings(), row)));
}

void CToolColorAdjust::OnApplyClicked()
{
    // The check box's state turns the adjustment on or off; there is no separate state to keep in
    // step with it.
    SetEnabled(applyCheck_.GetCheck() == BST_CHECKED, nullptr);
}

void CToolColorAdjust::OnHScroll(UINT, UINT, CWindow bar)
{
    // RowOfControl gives a negative row for a control that is not one of the sliders, and such
    // scrolls are ignored, as are scrolls when nothing is being edited.
    const int row = balance::RowOfControl(static_cast<uint32_t>(::GetDlgCtrlID(bar)));
    CQzLutGroup* group = Edited();
    if (row < 0 || !group)
        return;
    const double value = balance::ValueFromSlider(sliders_[row].GetPos());
    balance::SetRowValue(*group, row, value);
    const bool previous = updatingControls_;
    // Guards the field's text update, so OnFieldChange does not parse the rounded text and write
    // it back over the exact slider value.
    updatingControls_ = true;
    fields_[row].SetWindowText(balance::FieldText(balance::FieldFromValue(value)).c_str());
    fields_[row].SetValid(true);
    updatingControls_ = previous;
    // When another group is being edited, own_ takes a copy of the whole group; here a request to
    // apply is made on every scroll, even when the value did not change.
    if (group != &own_)
        own_ = *group;
    RequestApply(true);
}

void CToolColorAdjust::OnFieldChange(UINT id)
{
    const int row = balance::RowOfControl(id);
    CQzLutGroup* group = Edited();
    if (updatingControls_ || row < 0 || !group)
        return;
    // The typed text decides both the slider's position and the stored value, so the two always
    // agree.
    const int32_t field = balance::FieldFromText(fields_[row].GetWindowText());
    sliders_[row].SetPos(balance::SliderFromField(field));
    const double before = balance::RowValue(*group, row);
    const double value = balance::ValueFromField(field);
    balance::SetRowValue(*group, row, value);
    // Unlike OnHScroll, only this row's value is copied into own_.
    if (group != &own_)
        balance::SetRowValue(own_, row, value);
    // The comparison is exact, so typing the value that is already stored does not ask for an
    // apply.
    if (value != before)
        RequestApply(true);
}

IQzState& CToolColorAdjust::RecordMember(CImageRecord& record)
{
    // The record's colourBalance member is the state the base class loads from and stores to for
    // this palette.
    return record.colourBalance;
}

void CToolColorAdjust::CopySettings(IQzState& to, const IQzState& from)
{
    // Both casts assume that every state passed to this palette is a CQzLutGroup.
    static_cast<CQzLutGroup&>(to) = static_cast<const CQzLutGroup&>(from);
}

void CToolColorAdjust::ResetToNeutral(IQzState& settings)
{
    static_cast<CQzLutGroup&>(settings).Reset(true);
}

bool CToolColorAdjust::IsNeutral(const IQzState& settings) const
{
    // A group counts as neutral only when no modified flag is set in any bit.
    return static_cast<const CQzLutGroup&>(settings).GetModifiedFlags(0xFFFFFFFF) == 0;
}
