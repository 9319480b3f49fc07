/*
 * The camera image window's frame: above the image view it stacks two collapsible sections, one
 * holding a delete button, a count label and the thumbnail strip, the other drawing the shooting
 * settings pane. The strip shows the document's items in their order; each selection change in the
 * strip is stored as the last thumbnail, sets the mode the settings pane draws and is handed to
 * the document through SetSelection. Removal asks about each selected thumbnail not known to be
 * saved, takes it from the view, the strip and the document, and rewrites the image list once at
 * the end. extraHeight_, the height the sections take, sets the minimum window size and grows the
 * window when a section opens; the sections' modes and the window position are stored on destroy
 * and read back on create.
 */
#include "app/camera/image/camera_image_frame.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/document/image_doc_host.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/docview/image_frame.h"
#include "app/core/text/string_resource.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_texts.h"
#include "app/camera/image/camera_image_view.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/save/dlg_yes_no.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/msgmap.h"
#include "clx/resources.h"

IMPLEMENT_DYNCREATE(CCameraImageFrame, CCommonImageFrame)

BEGIN_MESSAGE_MAP(CCameraImageFrame, CCommonImageFrame)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_DESTROY()
    ON_MESSAGE(kWmPreferencesChanged, OnPreferencesChanged)
    ON_MESSAGE(kWmResetViewSections, OnResetSections)
END_MESSAGE_MAP()

namespace {

// Text resources for the count caption, the two removal questions and the context menu; each use
// passes LoadTextOr an English fallback.
constexpr uint32_t kCountCaptionId = qz::StringId(9520);
constexpr uint32_t kUnsavedQuestionId = qz::StringId(9523);
constexpr uint32_t kUnreadQuestionId = qz::StringId(9566);
constexpr uint32_t kThumbnailPreferencesId = qz::StringId(9527);
using camimg::kNothingSelectedText;
using camimg::kSeveralSelectedText;
using camimg::kSettingCameraImagePosition;
// Delete button bitmaps for its normal, pressed and disabled looks; the normal one is passed twice
// to LoadBitmaps.
constexpr UINT kDeleteBitmap = 156;
constexpr UINT kDeletePressedBitmap = 155;
constexpr UINT kDeleteDisabledBitmap = 213;
// A thumbnail index at or beyond this is never restored as such.
constexpr uint32_t kLastThumbnailLimit = 10001;
// Pixels between controls inside a section; it is also added to the strip's height and to the left
// column's width on each side.
constexpr int32_t kSectionGap = 4;

using camimg::LoadTextOr;

// Reads an integer setting through the image document host, with the default each caller gives.
int32_t IntSetting(uint32_t id, int32_t fallback)
{
    return GetImageDocHost().GetIntSetting(id, fallback);
}

// An empty vector when nothing is selected; GetSelectedItems is only asked when there is something
// to fill.
std::vector<int> SelectedIndices(CQzListBox& list)
{
    const int count = list.GetSelectedCount();
    std::vector<int> indices(static_cast<size_t>(count));
    if (count > 0)
        list.GetSelectedItems(count, indices.data());
    return indices;
}

// The question before a thumbnail not known to be saved is removed.
std::string RemovalQuestion(const CQzThumbnailListItem& item)
{
    // A thumbnail whose settings could not be read is asked about by id and sidecar path through
    // %1 and %2 placeholders; a readable but unsaved one by id alone.
    if (!item.AreSettingsLoaded()) {
        const std::string id = std::to_string(item.GetId());
        const char* const args[] = {id.c_str(), item.GetSettingsFilePath().c_str()};
        const std::string pattern =
            LoadTextOr(kUnreadQuestionId, "The settings of thumbnail %1 could not be read from %2, so whether it has "
                                          "been saved is not known.  Remove the thumbnail anyway?");
        return static_cast<const char*>(clx::FormatPlaceholders(pattern.c_str(), args, 2));
    }
    // snprintf cuts the question to 511 characters when the pattern and id run longer.
    char text[512];
    std::snprintf(text, sizeof text,
                  LoadTextOr(kUnsavedQuestionId, "Thumbnail %lu has not been saved.  Remove the thumbnail anyway?")
                      .c_str(),
                  static_cast<unsigned long>(item.GetId()));
    return text;
}

}  // namespace

// Both child windows are destroyed only if they still have a window handle.
CCameraImageFrame::~CCameraImageFrame()
{
    if (strip_.m_hWnd)
        strip_.DestroyWindow();
    if (thumbSection_.m_hWnd)
        thumbSection_.DestroyWindow();
}

// Null when the active document is not a camera image document; every caller checks.
CCameraImageDoc* CCameraImageFrame::GetCameraDocument()
{
    return dynamic_cast<CCameraImageDoc*>(GetActiveDocument());
}

CCameraImageView* CCameraImageFrame::GetCameraView()
{
    return dynamic_cast<CCameraImageView*>(GetActiveView());
}

// The strip is one cell high plus a horizontal scroll bar and a gap; with 80-pixel cells and a
// 17-pixel scroll bar it gets 101 pixels under the section header.
int CCameraImageFrame::OnCreate(CREATESTRUCT* cs)
{
    if (CCommonImageFrame::OnCreate(cs) == -1)
        return -1;
    faceBrush_.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    const SIZE cell = GetThumbnailCellSize();
    const int32_t header = CViewSection::LoadHeaderHeight();
    const int32_t stripHeight = ::GetSystemMetrics(SM_CYHSCROLL) + kSectionGap + cell.cy;
    const CRect client = GetClientRect();

    const RECT thumbPlace = {0, 0, client.Width(), header + stripHeight};
    if (!thumbSection_.Create(true, "", WS_VISIBLE, thumbPlace, this, kThumbnailSectionId))
        return -1;
    thumbSection_.SetOwner(this);
    thumbSection_.SetCurrent(1);
    // The thumbnail section opens only when the stored setting is nonzero; it starts collapsed by
    // default.
    thumbSection_.SetMode(IntSetting(kSettingThumbnailSectionOpen, 0) ? CViewSection::kOpen : CViewSection::kCollapsed,
                          false);

    // The shooting section is shown unless the display-settings setting is zero, and is then
    // opened only when its own stored setting is nonzero.
    const bool shooting = IntSetting(kSettingDisplaySettingsSection, 1) != 0;
    const CString caption = clx::LoadStr(kSectionCaptionId);
    const RECT shootPlace = {0, 0, client.Width(), header + GetInfoPaneHeight()};
    if (!section_.Create(false, static_cast<const char*>(caption), shooting ? WS_VISIBLE : 0, shootPlace, this,
                         kShootingSectionId))
        return -1;
    section_.SetOwner(this);
    section_.SetCurrent(shooting ? 1 : 0);
    if (IntSetting(kSettingShootingSectionOpen, 0))
        section_.SetMode(CViewSection::kOpen, false);
    CreateInfoPaneScrollBar(kShootingScrollBarId);

    // The section's children are created visible only while the section is not collapsed;
    // OnSectionModeChanged shows and hides them later.
    const DWORD childStyle = WS_CHILD | (thumbSection_.GetMode() != CViewSection::kCollapsed ? WS_VISIBLE : 0);
    const RECT buttonPlace = {0, 0, 16, 19};
    deleteButton_.Create("Delete", childStyle | BS_OWNERDRAW, buttonPlace, &thumbSection_, kThumbnailDeleteId);
    // The button takes its bitmaps' size only when they loaded; otherwise it keeps the 16 by 19
    // placement.
    if (deleteButton_.LoadBitmaps(kDeleteBitmap, kDeletePressedBitmap, kDeleteBitmap, kDeleteDisabledBitmap))
        deleteButton_.SizeToContent();
    countLabel_.Create("", childStyle | SS_CENTER, buttonPlace, &thumbSection_, kThumbnailCountId);
    countLabel_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), 0);
    const RECT stripPlace = {0, 0, cell.cx, cell.cy};
    strip_.Create(childStyle, stripPlace, &thumbSection_, kThumbnailStripId,
                  static_cast<HBRUSH>(faceBrush_.m_hObject));
    strip_.SetItemSize(cell.cx, cell.cy);
    strip_.SetHorizontal(FALSE);
    strip_.SetNoWrap(FALSE);
    thumbSection_.AddItem(kThumbnailDeleteId);
    thumbSection_.AddItem(kThumbnailStripId);

    // Heights are worked out before the layout, so RecalcLayout at the end sees both sections at
    // their final size.
    UpdateExtraHeight();
    LayoutThumbnailSection();
    UpdateThumbnailCount();
    UpdateSectionButtons();
    RecalcLayout();
    return 0;
}

// Only a visible shooting section counts; a hidden one adds nothing to the space the sections
// take.
void CCameraImageFrame::UpdateExtraHeight()
{
    extraHeight_ = thumbSection_.GetModeHeight();
    if (section_.m_hWnd && (section_.GetStyle() & WS_VISIBLE))
        extraHeight_ += section_.GetModeHeight();
}

// The delete button sits above the count label in a left column; the strip fills the rest. With a
// 16-pixel button and a 28-pixel "1234", the column is 28 + 8 = 36, the button at x 10, the label
// at x 4, the strip at x 36.
void CCameraImageFrame::LayoutThumbnailSection()
{
    if (!thumbSection_.m_hWnd)
        return;
    const CRect client = GetClientRect();
    const int32_t top = thumbSection_.GetHeaderHeight();
    // The strip fills the open section below its header.
    const int32_t height = thumbSection_.GetOpenHeight() - top;
    SIZE button = {16, 19};
    if (deleteButton_.m_hWnd) {
        RECT r{};
        ::GetWindowRect(deleteButton_.m_hWnd, &r);
        button = {r.right - r.left, r.bottom - r.top};
    }
    // The count is as wide as "1234" in the interface font.
    int32_t labelWidth = 4 * shell::GetUiCharWidth() + kSectionGap;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = ::SelectObject(dc, shell::GetUiFont());
        SIZE text{};
        ::GetTextExtentPoint32A(dc, "1234", 4, &text);
        labelWidth = text.cx;
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    const int32_t column = std::max<int32_t>(button.cx, labelWidth) + 2 * kSectionGap;
    if (deleteButton_.m_hWnd)
        ::SetWindowPos(deleteButton_.m_hWnd, nullptr, (column - button.cx) / 2, top + kSectionGap, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (countLabel_.m_hWnd)
        ::SetWindowPos(countLabel_.m_hWnd, nullptr, (column - labelWidth) / 2, top + 2 * kSectionGap + button.cy,
                       labelWidth, shell::GetUiFontHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (strip_.m_hWnd)
        ::SetWindowPos(strip_.m_hWnd, nullptr, column, top, std::max<int32_t>(0, client.Width() - column), height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both sections follow the new width at the height their current mode gives; the left column and
// strip are then placed again.
void CCameraImageFrame::OnSize(UINT type, int cx, int cy)
{
    CCommonImageFrame::OnSize(type, cx, cy);
    for (CViewSection* section : {&thumbSection_, &section_})
        if (section->m_hWnd)
            ::SetWindowPos(section->m_hWnd, nullptr, 0, 0, std::max(0, cx), section->GetModeHeight(),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutThumbnailSection();
    PlaceInfoPaneScrollBar();
    UpdateInfoPaneScrollBar();
}

void CCameraImageFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CCommonImageFrame::OnGetMinMaxInfo(info);
    // The frame must stay 150 pixels wider and as much taller as the sections take, on top of the
    // base frame's minimum.
    info->ptMinTrackSize.x += 150;
    info->ptMinTrackSize.y += extraHeight_;
}

// Each section's mode is stored as it stands; OnCreate opens a section for any nonzero value.
void CCameraImageFrame::OnDestroy()
{
    IImageDocHost& host = GetImageDocHost();
    host.SetIntSetting(kSettingThumbnailSectionOpen, thumbSection_.GetMode());
    host.SetIntSetting(kSettingShootingSectionOpen, section_.GetMode());
    shell::SaveWindowPosition(kSettingCameraImagePosition, m_hWnd);
    CCommonImageFrame::OnDestroy();
}

// Shows or hides the shooting section as the preference now says, then runs the mode-change path
// so heights, layout and the scroll bar follow.
LRESULT CCameraImageFrame::OnPreferencesChanged(WPARAM, LPARAM)
{
    const bool wanted = IntSetting(kSettingDisplaySettingsSection, 1) != 0;
    section_.ShowWindow(wanted ? SW_SHOWNA : SW_HIDE);
    section_.SetCurrent(wanted ? 1 : 0);
    OnSectionModeChanged(&section_, section_.GetMode());
    return 0;
}

// Bit 2 of w also collapses the thumbnail section; everything else goes to the base frame.
LRESULT CCameraImageFrame::OnResetSections(WPARAM w, LPARAM l)
{
    if (w & 2)
        thumbSection_.SetMode(CViewSection::kCollapsed, true);
    return OnResetViewSections(w, l);
}

// ---------------------------------------------------------------- the strip

void CCameraImageFrame::RefillThumbnailList()
{
    // The strip is emptied from its end without giving up the items, which the document keeps,
    // then filled again from the document in its order.
    CCameraImageDoc* doc = GetCameraDocument();
    if (!doc || !strip_.m_hWnd)
        return;
    // The strip hands the items back; the document keeps them.
    for (int i = strip_.GetItemCount() - 1; i >= 0; --i)
        strip_.RemoveItem(i, FALSE, FALSE);
    IVorlatManager* manager = GetImageViewHost().GetDrawingManager();
    CCameraImageView* view = GetCameraView();
    for (int i = 0; i < doc->GetItemCount(); ++i) {
        CQzThumbnailListItem* item = doc->GetItem(i);
        strip_.AddItem(item, FALSE);
        // Each item's record points at the current view and rebuilds its preview chain with the
        // host's drawing manager.
        item->GetRecord().view = view;
        item->BuildPreviewChain(manager);
    }
    strip_.Refresh();
    const int count = strip_.GetItemCount();
    if (count > 0) {
        // The stored last thumbnail is used only when it is an index of the strip; with 5 items, 2
        // selects 2 and 7 selects 4. A stored -1 reads as 4294967295, beyond the limit, so the
        // last item is selected.
        const uint32_t stored = static_cast<uint32_t>(IntSetting(kSettingLastThumbnail, 0));
        const int last = count - 1;
        const int index = stored >= kLastThumbnailLimit || stored > static_cast<uint32_t>(last)
                              ? last
                              : static_cast<int>(stored);
        strip_.SetItemSelected(index, TRUE);
        strip_.SetCurrentItem(index, FALSE);
        strip_.SetAnchorItem(index);
        strip_.ScrollToItem(index);
    }
    UpdateThumbnailCount();
    UpdateSectionButtons();
}

void CCameraImageFrame::AddThumbnail(bool select)
{
    CCameraImageDoc* doc = GetCameraDocument();
    if (!doc || doc->GetItemCount() == 0 || !strip_.m_hWnd)
        return;
    // The document's last item is taken as the one just added.
    CQzThumbnailListItem* item = doc->GetItem(doc->GetItemCount() - 1);
    strip_.AddItem(item, TRUE);
    item->GetRecord().view = GetCameraView();
    item->BuildPreviewChain(GetImageViewHost().GetDrawingManager());
    UpdateThumbnailCount();
    const int index = strip_.GetItemCount() - 1;
    if (select) {
        // With select, every other selection is cleared first, so only the new thumbnail is
        // selected; without it, the strip still scrolls to it and anchors there.
        strip_.SelectRange(FALSE, 0, index);
        strip_.SetItemSelected(index, TRUE);
        strip_.SetCurrentItem(index, FALSE);
    }
    strip_.SetAnchorItem(index);
    strip_.ScrollToItem(index);
    UpdateSectionButtons();
}

void CCameraImageFrame::UpdateThumbnailCount()
{
    // Zero when the strip has no window yet; the count goes both into the section title and into
    // the label.
    const int count = strip_.m_hWnd ? strip_.GetItemCount() : 0;
    char text[128];
    std::snprintf(text, sizeof text, LoadTextOr(kCountCaptionId, "Thumbnails (%d)").c_str(), count);
    if (thumbSection_.m_hWnd)
        thumbSection_.SetWindowText(text);
    std::snprintf(text, sizeof text, "%d", count);
    if (countLabel_.m_hWnd)
        countLabel_.SetWindowText(text);
}

void CCameraImageFrame::UpdateSectionButtons()
{
    if (!strip_.m_hWnd)
        return;
    // The strip's delete button works for any selection; the section's delete, previous and next
    // buttons need exactly one. With 3 items and index 2 selected, next is disabled.
    const int selected = strip_.GetSelectedCount();
    const int count = strip_.GetItemCount();
    int index = -1;
    if (selected == 1)
        strip_.GetSelectedItems(1, &index);
    if (deleteButton_.m_hWnd)
        deleteButton_.EnableWindow(selected > 0);
    if (HWND button = thumbSection_.GetDeleteButton())
        ::EnableWindow(button, selected == 1);
    if (HWND button = thumbSection_.GetPreviousButton())
        ::EnableWindow(button, selected == 1 && index > 0);
    if (HWND button = thumbSection_.GetNextButton())
        ::EnableWindow(button, selected == 1 && index < count - 1);
}

void CCameraImageFrame::SelectNext(bool forward)
{
    // Moves a single selection one item back or forward; it does nothing at either end or with no
    // or several selections.
    if (strip_.GetSelectedCount() != 1)
        return;
    int index = -1;
    strip_.GetSelectedItems(1, &index);
    const int target = forward ? index + 1 : index - 1;
    if (target < 0 || target >= strip_.GetItemCount())
        return;
    strip_.SetItemSelected(index, FALSE);
    strip_.SetItemSelected(target, TRUE);
    strip_.SetCurrentItem(target, FALSE);
    strip_.SetAnchorItem(target);
    strip_.ScrollToItem(target);
    UpdateSectionButtons();
}

void CCameraImageFrame::OnThumbnailSelectionChanged()
{
    CWaitCursor wait;
    const int selected = strip_.GetSelectedCount();
    // The index stays -1 unless exactly one thumbnail is selected, and that -1 is what gets stored
    // as the last thumbnail.
    int index = -1;
    if (selected == 1) {
        strip_.GetSelectedItems(1, &index);
        displayMode_ = CCameraImageView::kOneSelected;
    } else {
        displayMode_ = selected == 0 ? CCameraImageView::kNothingSelected : CCameraImageView::kSeveralSelected;
    }
    GetImageDocHost().SetIntSetting(kSettingLastThumbnail, index);
    UpdateSectionButtons();
    const int count = strip_.GetItemCount();
    // A single selection with the same count and index as last time is not handed to the document
    // again.
    if (selected == 1 && count == lastCount_ && index == lastIndex_)
        return;
    if (CCameraImageDoc* doc = GetCameraDocument())
        doc->SetSelection(selected, index);
    if (section_.m_hWnd && (section_.GetStyle() & WS_VISIBLE))
        section_.Invalidate(FALSE);
    lastCount_ = count;
    lastIndex_ = index;
}

void CCameraImageFrame::DeleteSelectedThumbnails()
{
    CCameraImageDoc* doc = GetCameraDocument();
    if (!doc)
        return;
    CWaitCursor wait;
    // Confirmation is on unless the setting is zero.
    const bool confirm = IntSetting(kSettingConfirmDelete, 1) != 0;
    const std::vector<int> indices = SelectedIndices(strip_);
    bool yesToAll = false, noToAll = false, cancelled = false, removed = false;
    CCameraImageView* view = GetCameraView();
    // The selected indices are walked from the end of their array; a Cancel stops the walk but
    // keeps what was already removed.
    for (size_t n = indices.size(); n-- > 0 && !cancelled;) {
        const int index = indices[n];
        CQzThumbnailListItem* item = doc->GetItem(index);
        if (!item)
            continue;
        // Whether it was saved is in its settings, read again here.
        if (confirm && !yesToAll && !(doc->HasItemSettings(item) && item->IsSaved())) {
            if (noToAll)
                continue;
            // The "to All" answers only while more thumbnails follow.
            CDlgYesNo question(this);
            question.SetText(RemovalQuestion(*item).c_str());
            // Mode 0 offers the "to All" answers, given only while n shows more thumbnails to
            // come; the last one gets mode 1.
            question.SetMode(n > 0 ? 0 : 1);
            const INT_PTR answer = question.DoModal();
            if (answer == CDlgYesNo::kCancel) {
                cancelled = true;
                continue;
            }
            if (answer == CDlgYesNo::kNoToAll)
                noToAll = true;
            if (answer == CDlgYesNo::kNo || answer == CDlgYesNo::kNoToAll)
                continue;
            if (answer == CDlgYesNo::kYesToAll)
                yesToAll = true;
        }
        // The view forgets the item before the strip and then the document let it go.
        if (view)
            view->ForgetItem(item);
        strip_.RemoveItem(index, FALSE, FALSE);
        doc->DeleteItem(index, false);
        removed = true;
    }
    // A walk that removed nothing leaves the list as it is on disk.
    if (removed)
        doc->WriteImageList();
    // A count of -1 never matches, so the selection call below always reaches the document, even
    // when the one selected index did not change.
    lastCount_ = -1;
    OnThumbnailSelectionChanged();
    // When nothing is left selected, the thumbnail now at the first removed index is selected,
    // moved back onto the last one if needed: removing 1 and 3 of 4 leaves 2 and selects index 1.
    if (!cancelled && strip_.GetSelectedCount() == 0 && strip_.GetItemCount() > 0 && !indices.empty()) {
        const int first = std::min(indices.front(), strip_.GetItemCount() - 1);
        strip_.SetItemSelected(first, TRUE);
        strip_.SetCurrentItem(first, FALSE);
    }
    strip_.Refresh();
    UpdateThumbnailCount();
    UpdateSectionButtons();
}

void CCameraImageFrame::ShowViewSection(bool shown)
{
    thumbSection_.SetMode(shown ? CViewSection::kOpen : CViewSection::kCollapsed, true);
}

// ---------------------------------------------------------------- the sections' callbacks

void CCameraImageFrame::OnSectionModeChanged(CViewSection* section, int32_t mode)
{
    // The thumbnail section's children follow its mode: shown without activation while not
    // collapsed, hidden when collapsed.
    if (section == &thumbSection_) {
        const int show = mode != CViewSection::kCollapsed ? SW_SHOWNA : SW_HIDE;
        for (CWnd* child : {static_cast<CWnd*>(&deleteButton_), static_cast<CWnd*>(&countLabel_),
                            static_cast<CWnd*>(&strip_)})
            if (child->m_hWnd)
                child->ShowWindow(show);
        LayoutThumbnailSection();
    }
    UpdateExtraHeight();
    RecalcLayout();
    PlaceInfoPaneScrollBar();
    UpdateInfoPaneScrollBar();
    // A client area shorter than the sections grows the window by the difference: 300 of client
    // against 340 of sections adds 40.
    const CRect client = GetClientRect();
    if (client.Height() < extraHeight_) {
        CRect outer;
        ::GetWindowRect(m_hWnd, &outer);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, outer.Width(), outer.Height() + extraHeight_ - client.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Only the view's one-image mode skips the repaint.
    if (CCameraImageView* view = GetCameraView())
        if (view->GetDisplayMode() != CCameraImageView::kOneSelected)
            view->Invalidate(TRUE);
}

// Only an open shooting section is drawn: the info pane for one image, otherwise a centred line
// saying nothing or several are selected, shifted by the pane's horizontal scroll.
void CCameraImageFrame::DrawSection(CViewSection* section, HDC dc, const RECT& client, const RECT&)
{
    if (section != &section_ || section_.GetMode() != CViewSection::kOpen)
        return;
    if (displayMode_ == CCameraImageView::kOneSelected) {
        DrawInfoPane(dc, GetInfoPaneRect());
        return;
    }
    RECT pane = GetInfoPaneRect();
    ::FillRect(dc, &pane, ::GetSysColorBrush(COLOR_BTNFACE));
    ::OffsetRect(&pane, -GetInfoPaneScrollPosition(), 0);
    const CString text =
        clx::LoadStr(displayMode_ == CCameraImageView::kNothingSelected ? kNothingSelectedText : kSeveralSelectedText);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, static_cast<const char*>(text), -1, &pane, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, old);
    (void)client;
}

bool CCameraImageFrame::OnSectionCommand(CViewSection*, UINT command, UINT code, HWND)
{
    // Returns true for each command it handles, false for others.
    if (command == kThumbnailDeleteId) {
        DeleteSelectedThumbnails();
        return true;
    }
    if (command != kThumbnailStripId)
        return false;
    if (code == CQzListBox::kSelectionChanged) {
        OnThumbnailSelectionChanged();
        return true;
    }
    if (code == CQzListBox::kDoubleClicked) {
        // A double click first narrows the selection to the current thumbnail, then opens a copy
        // of it as an image document.
        CCameraImageDoc* doc = GetCameraDocument();
        if (!doc || doc->GetItemCount() == 0)
            return true;
        const int current = strip_.GetCurrentItem();
        if (strip_.GetSelectedCount() != 1) {
            strip_.SelectRange(FALSE, 0, strip_.GetItemCount() - 1);
            strip_.SetItemSelected(current, TRUE);
            OnThumbnailSelectionChanged();
        }
        doc->CreateCopy(current);
        return true;
    }
    return false;
}

void CCameraImageFrame::OnSectionScroll(CViewSection* section, UINT code, UINT, HWND control)
{
    // Only the shooting section's own scroll bar scrolls the info pane.
    if (section == &section_ && control == GetInfoPaneScrollBar())
        ScrollInfoPane(code);
}

void CCameraImageFrame::OnSectionContextMenu(CViewSection* section, HWND, POINT point)
{
    // The menu's one command goes to the main window when the host has one, else to this frame.
    if (section != &thumbSection_)
        return;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    const std::string text = LoadTextOr(kThumbnailPreferencesId, "Thumbnail Preferences...");
    ::AppendMenuA(menu, MF_STRING, kCmdThumbnailPreferences, text.c_str());
    HWND owner = GetImageViewHost().GetMainWindow();
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, owner ? owner : m_hWnd, nullptr);
    ::DestroyMenu(menu);
}
