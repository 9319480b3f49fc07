/*
 * Builds one custom-settings tab page from its item table and moves values between its controls
 * and the settings block m_block. Layout runs twice over the same table: once without creating
 * anything to measure the page, then in OnCreate to create the controls at the same places, so the
 * measured size matches. LoadFromSettings fills the controls and marks the values shown.
 * StoreToSettings writes back only after that, and only for items shown for the camera kind. The
 * Edit button beside a list is enabled by the list's choice and opens the curves dialog.
 */
#include "app/camera/dialogs/custom_pages.h"

#include <algorithm>
#include <cstdio>

#include "app/camera/dialogs/dlg_camera_curves.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"

namespace {

using camdlg::ItemKind;
using camdlg::PageItem;

constexpr char kEditText[] = "Edit...";
// The widest value a slider shows beside it.
constexpr char kWidestSliderValue[] = "99";
constexpr int kSliderSteps = 6;
// Lines a list opens to.
constexpr int kListLines = 8;

bool IsList(ItemKind kind)
{
    return kind == ItemKind::Combo || kind == ItemKind::Slider || kind == ItemKind::MaxShots;
}

bool IsCheck(ItemKind kind)
{
    return kind == ItemKind::Check || kind == ItemKind::InvertedCheck;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCustomPage, CTabPageBase)
    ON_WM_CREATE()
    ON_WM_HSCROLL()
    ON_CONTROL_RANGE(CBN_SELCHANGE, CCustomPage::kFirstItemId, CCustomPage::kLastItemId, OnListChange)
    ON_CONTROL_RANGE(BN_CLICKED, CCustomPage::kFirstItemId, CCustomPage::kLastItemId, OnButton)
END_MESSAGE_MAP()

bool CCustomPage::Shown(const PageItem& item) const
{
    // An item not shown for the current kind gets no row, no control, and no load or store, so its
    // block word stays untouched.
    return camdlg::ShownForKind(item.kinds, m_kind);
}

SIZE CCustomPage::MeasureLayout(HDC dc)
{
    return Layout(dc, false);
}

// Rows in the table's order: a check box across the page, or a label with
// its list (a slider with its value, the "Edit..." button) in a second
// column; a group frames the rows it holds, which stand indented in it.
SIZE CCustomPage::Layout(HDC dc, bool create)
{
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing();
    const int charWidth = shell::GetUiCharWidth();
    const int indent = 2 * charWidth;
    const int labelOffset = (rowHeight - shell::GetUiFontHeight()) / 2;
    const std::vector<PageItem>& items = camdlg::CustomPageItems(m_page);

    int labelWidth = 0;
    int listWidth = 0;
    int checkWidth = 0;
    const int editWidth = TextWidth(dc, kEditText) + 2 * shell::kLayoutMargin;
    const int valueWidth = TextWidth(dc, kWidestSliderValue) + charWidth;
    // Column widths come only from shown items. A check box sets the check width; a list or slider
    // sets the label column, and its list width is its widest entry plus the combo's extra width
    // and any Edit button.
    for (const PageItem& item : items) {
        if (!Shown(item))
            continue;
        if (IsCheck(item.kind))
            checkWidth = std::max(checkWidth, TextWidth(dc, item.label) + shell::kLayoutCheckPadding);
        if (!IsList(item.kind))
            continue;
        labelWidth = std::max(labelWidth, TextWidth(dc, item.label));
        int widest = 0;
        for (const camdlg::ItemEntry& entry : camdlg::ShownEntries(item, m_kind, m_gridModes))
            widest = std::max(widest, TextWidth(dc, camdlg::EntryText(entry, m_kind).c_str()));
        int width = widest + shell::LayoutComboExtraWidth();
        if (item.editButton)
            width += gap + editWidth;
        listWidth = std::max(listWidth, width);
    }
    // The list column is never narrower than 12 characters, a gap and the value width: with an
    // 8-pixel character and a 20-pixel value that is 96 + gap + 20.
    listWidth = std::max(listWidth, 12 * charWidth + gap + valueWidth);
    // Rows inside a group are indented, and the group's frame adds a margin on each side.
    const int rowWidth = std::max(checkWidth, labelWidth + gap + listWidth);
    const int width = indent + rowWidth + indent;
    // A group's title stands in its frame's top line, the rows below it.

    if (create) {
        m_combos.clear();
        m_sliders.clear();
        // The slots are indexed like the table. Only Combo items fill m_combos and only Slider or
        // MaxShots items fill m_sliders; the rest stay null.
        m_combos.resize(items.size());
        m_sliders.resize(items.size());
    }
    int y = margin;
    int groupLeft = 0;      // items still inside the current group
    int groupTop = 0;
    int groupItem = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const PageItem& item = items[i];
        // A group's title takes a row of its own whether or not any of its items are shown, and
        // groupSize counts the items that follow, hidden ones included.
        if (item.kind == ItemKind::Group) {
            groupLeft = item.groupSize;
            groupTop = y;
            groupItem = i;
            y += rowStep;
            continue;
        }
        const bool inGroup = groupLeft > 0;
        if (Shown(item)) {
            const int x = margin + indent;
            // ControlId(i) names the list, slider or check box. The label and the group frame use
            // kFirstItemId + 4 * i, and the Edit button or slider value uses ExtraId(i).
            const UINT id = ControlId(i);
            if (create && IsCheck(item.kind)) {
                AddControl("BUTTON", item.label, shell::kCheckBoxStyle, x, y, rowWidth, rowHeight, id);
            } else if (create) {
                AddControl("STATIC", item.label, shell::kLabelStyle, x, y + labelOffset, labelWidth, rowHeight,
                           kFirstItemId + 4 * i);
                const int listX = x + labelWidth + gap;
                if (item.kind == ItemKind::Combo) {
                    const int comboWidth = listWidth - (item.editButton ? gap + editWidth : 0);
                    m_combos[i] = std::make_unique<CQzComboBox>();
                    AddDropList(*m_combos[i], listX, y, comboWidth, kListLines, id);
                    for (const camdlg::ItemEntry& entry : camdlg::ShownEntries(item, m_kind, m_gridModes))
                        m_combos[i]->AddItem(camdlg::EntryText(entry, m_kind).c_str(), static_cast<int>(entry.value));
                    if (item.editButton)
                        AddControl("BUTTON", kEditText, shell::kPushButtonStyle, listX + comboWidth + gap, y,
                                   editWidth, rowHeight, ExtraId(i));
                } else {
                    // The track takes the list column less the value label: listWidth 200, gap 4
                    // and valueWidth 24 give a 172-wide track.
                    const int sliderWidth = listWidth - gap - valueWidth;
                    m_sliders[i] = std::make_unique<CQzSlider>();
                    const RECT rect = {listX, y, listX + sliderWidth, y + rowHeight};
                    m_sliders[i]->Create(shell::kChildWindowStyle | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS, rect, this,
                                         id);
                    // Slider items get 0 to 6. MaxShots gets a placeholder 1 to 1 until
                    // LoadFromSettings sets the camera's maximum.
                    m_sliders[i]->SetRange(item.kind == ItemKind::Slider ? 0 : 1,
                                           item.kind == ItemKind::Slider ? kSliderSteps : 1, false);
                    AddControl("STATIC", "", shell::kLabelStyle, listX + sliderWidth + gap, y + labelOffset,
                               valueWidth, rowHeight, ExtraId(i));
                }
            }
            y += rowStep;
        }
        // The group closes after its last counted item, hidden ones included: a gap, the frame
        // from the title row down, then another gap. With two shown rows the frame is 3 * rowStep
        // + gap high.
        if (inGroup && --groupLeft == 0) {
            y += gap;
            if (create)
                AddControl("BUTTON", items[groupItem].label, shell::kGroupBoxStyle, margin, groupTop, width,
                           y - groupTop, kFirstItemId + 4 * groupItem);
            y += gap;
        }
    }
    // The frame spans `width` from the left margin, and a margin stands on each side and below the
    // last row.
    return SIZE{margin + width + margin, y + margin};
}

int CCustomPage::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    // The UI font is selected so TextWidth measures in the font the controls use.
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    Layout(dc, true);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

void CCustomPage::LoadFromSettings()
{
    // Before creation there are no controls to fill, and m_valuesShown stays false.
    if (!m_hWnd)
        return;
    const std::vector<PageItem>& items = camdlg::CustomPageItems(m_page);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const PageItem& item = items[i];
        if (item.kind == ItemKind::Group || !Shown(item))
            continue;
        const uint32_t word = m_block[item.word];
        switch (item.kind) {
        case ItemKind::Combo:
            m_combos[i]->SelectByData(static_cast<int>(word));
            break;
        case ItemKind::Check:
            // Check is on only for word 1 and InvertedCheck only for word 0, so a word such as 5
            // leaves either box unchecked.
            SetChecked(ControlId(i), word == 1);
            break;
        case ItemKind::InvertedCheck:
            SetChecked(ControlId(i), word == 0);
            break;
        case ItemKind::Slider:
            // Words above 6 show as 6.
            m_sliders[i]->SetPos(static_cast<int>(std::min<uint32_t>(word, kSliderSteps)));
            ShowSliderValue(i);
            break;
        case ItemKind::MaxShots: {
            // Word 26 is the largest number the camera allows.
            const int most = static_cast<int>(std::clamp<uint32_t>(m_block[item.word + 1], 1, 0x7fff));
            // The range is set before the position so that a word beyond the placeholder range can
            // be placed: word 9 with a maximum of 20 shows 9, and word 0 shows 1.
            m_sliders[i]->SetRange(1, most, true);
            m_sliders[i]->SetPos(static_cast<int>(std::clamp<uint32_t>(word, 1, static_cast<uint32_t>(most))));
            ShowSliderValue(i);
            break;
        }
        case ItemKind::Group:
            break;
        }
    }
    UpdateEditButton();
    // This unlocks StoreToSettings, which writes nothing until the controls hold block values.
    m_valuesShown = true;
}

void CCustomPage::StoreToSettings()
{
    // A page never filled writes nothing, so its controls' default states cannot overwrite the
    // block.
    if (!m_valuesShown)
        return;
    const std::vector<PageItem>& items = camdlg::CustomPageItems(m_page);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const PageItem& item = items[i];
        if (item.kind == ItemKind::Group || !Shown(item))
            continue;
        uint32_t& word = m_block[item.word];
        switch (item.kind) {
        case ItemKind::Combo:
            // The data read back is the entry value given to AddItem in Layout.
            word = static_cast<uint32_t>(m_combos[i]->GetSelectedData());
            break;
        case ItemKind::Check:
            word = IsChecked(ControlId(i)) ? 1 : 0;
            break;
        case ItemKind::InvertedCheck:
            // Checked means 0 here, mirroring the load, so a word such as 5 that loaded unchecked
            // is stored back as 1.
            word = IsChecked(ControlId(i)) ? 0 : 1;
            break;
        case ItemKind::Slider:
        case ItemKind::MaxShots:
            // Positions are stored as they stand, within the range set at creation or load.
            word = static_cast<uint32_t>(m_sliders[i]->GetPos());
            break;
        case ItemKind::Group:
            break;
        }
    }
}

void CCustomPage::ShowSliderValue(int item)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", m_sliders[item]->GetPos());
    ::SetDlgItemTextA(m_hWnd, static_cast<int>(ExtraId(item)), text);
}

void CCustomPage::OnHScroll(UINT, UINT, CWindow bar)
{
    // A scroll is matched to its slider by control id; a bar that matches no slider changes
    // nothing.
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(bar.m_hWnd));
    for (int i = 0; i < static_cast<int>(m_sliders.size()); ++i)
        if (m_sliders[i] && id == ControlId(i))
            ShowSliderValue(i);
}

// "Edit..." only while the user curve is chosen.
void CCustomPage::UpdateEditButton()
{
    const std::vector<PageItem>& items = camdlg::CustomPageItems(m_page);
    // Items without a combo are skipped. An Edit button is enabled only while its combo's data
    // equals kUserCurveValue.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[i].editButton && m_combos[i])
            EnableItem(ExtraId(i), m_combos[i]->GetSelectedData() == static_cast<int>(camdlg::kUserCurveValue));
}

void CCustomPage::OnListChange(UINT)
{
    // Any list change refreshes every Edit button on the page.
    UpdateEditButton();
}

void CCustomPage::OnButton(UINT id)
{
    const std::vector<PageItem>& items = camdlg::CustomPageItems(m_page);
    // Check-box clicks share this id range but match no Edit button, so they open nothing.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[i].editButton && id == ExtraId(i))
            OnEditCurve();
}

void CCustomPage::OnEditCurve()
{
    // The curves dialog runs modally over this page, and its result is not used here.
    CDlgCameraCurves(this).DoModal();
}
