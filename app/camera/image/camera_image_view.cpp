/*
 * Runs the view of the camera image window. The view shows the image of the single selected
 * thumbnail through the display chain, or a centred text chosen by mode_. It gets its record from
 * the document's selection, and only when that picture's settings were loaded. An adjustment
 * outside the sidecar-free updates marks the owning thumbnail unsaved and rewrites its sidecar.
 * The frame refills its strip from OnInitialUpdate, and activation hands the document's palette
 * target to the main window.
 */
#include "app/camera/image/camera_image_view.h"

#include "app/core/document/palette_target_kind.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/record/image_record.h"
#include "app/core/text/string_resource.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_texts.h"
#include "app/shell/settings/settings.h"
#include "clx/msgmap.h"
#include "clx/resources.h"

IMPLEMENT_DYNCREATE(CCameraImageView, CImageDisplayView)

BEGIN_MESSAGE_MAP(CCameraImageView, CImageDisplayView)
    ON_MESSAGE(kWmSelectLastThumbnail, OnSelectLastThumbnail)
    ON_COMMAND(kCmdToggleThumbnailSection, OnToggleThumbnailSection)
    ON_UPDATE_COMMAND_UI(kCmdToggleThumbnailSection, OnUpdateToggleThumbnailSection)
    ON_UPDATE_COMMAND_UI(kCmdAutoFitWindow, OnUpdateAutoFit)
    ON_COMMAND_RANGE(qz::kCmdFlipHorizontal, qz::kCmdRotate90Ccw, OnTurn)
    ON_UPDATE_COMMAND_UI_RANGE(qz::kCmdFlipHorizontal, qz::kCmdRotate90Ccw, OnUpdateTurn)
END_MESSAGE_MAP()

CCameraImageView* CCameraImageView::activeView_ = nullptr;

namespace {

using camimg::kNothingSelectedText;
using camimg::kSeveralSelectedText;
using camimg::kSettingCameraImagePosition;
constexpr uint32_t kSettingsNotReadText = qz::StringId(9562);
// Bits of the adjustment hints that change what a saved image would carry.
constexpr uint32_t kHintNoSidecar = 0x8000;
constexpr uint32_t kSidecarHintsLow = 0xE7;
constexpr uint32_t kSidecarHintsHigh = 0xF00;
// Update hints after a new image is shown: keep the scroll position, or
// fit the image first.
constexpr LPARAM kHintScroll = 4;
constexpr LPARAM kHintScrollAndFit = 5;

}  // namespace

// Clears the static pointer so GetActiveCameraView never returns a destroyed view.
CCameraImageView::~CCameraImageView()
{
    if (activeView_ == this)
        activeView_ = nullptr;
}

CCameraImageDoc* CCameraImageView::GetCameraDocument() const
{
    return dynamic_cast<CCameraImageDoc*>(GetDocument());
}

// Returns null when there is no camera document or when the document reports no selected item.
CQzThumbnailListItem* CCameraImageView::SelectedItem() const
{
    CCameraImageDoc* doc = GetCameraDocument();
    CQzThumbnailListItem* item = nullptr;
    if (doc)
        doc->GetSelection(&item);
    return item;
}

// A picture whose settings could not be read has no record to show or
// change: drawing, the mouse tools and the commands see none.
CImageRecord* CCameraImageView::GetRecord() const
{
    CQzThumbnailListItem* item = SelectedItem();
    return item && item->AreSettingsLoaded() ? &item->GetRecord() : nullptr;
}

bool CCameraImageView::IsRawImage() const
{
    CQzThumbnailListItem* item = SelectedItem();
    return item && item->IsCameraRaw();
}

bool CCameraImageView::ShouldFitToWindow() const
{
    const CImageRecord* record = GetRecord();
    // A record not yet fitted always asks for a fit; otherwise the base class decides.
    if (record && !record->fitted)
        return true;
    return CImageDisplayView::ShouldFitToWindow();
}

std::string CCameraImageView::GetFrameTitleText() const
{
    CCameraImageDoc* doc = GetCameraDocument();
    // The title part is empty unless exactly one image is shown.
    if (mode_ != kOneSelected || !doc)
        return {};
    return doc->GetTitleText() + FormatZoomCaption() + doc->GetSecondCaption();
}

void CCameraImageView::ShowText(int32_t mode)
{
    mode_ = mode;
    {
        // The lock lives only for this block, so it is released before the scroll sizes change and
        // the repaint is requested.
        CEngineLockHold hold;
        GetChain().DisableHistogram();
    }
    // A 1x1 scroll size leaves nothing to scroll under the text.
    SetScrollSizes(MM_TEXT, CSize(1, 1));
    Invalidate(TRUE);
}

void CCameraImageView::ShowNoImage()
{
    ShowText(kNothingSelected);
}

void CCameraImageView::ShowSeveralImages()
{
    ShowText(kSeveralSelected);
}

void CCameraImageView::ShowSettingsNotRead()
{
    {
        // The chain lets go of the record before the text is shown, so the record of a picture
        // whose settings were not read is not kept for drawing.
        CEngineLockHold hold;
        GetChain().ReleaseRecord();
    }
    ShowText(kSettingsNotRead);
}

void CCameraImageView::ShowSelectedImage()
{
    mode_ = kOneSelected;
    CImageRecord* record = GetRecord();
    if (record) {
        record->view = this;
        // The lock is held until the end of this block, covering the record, the pipeline build,
        // the adjustments and the zoom.
        CEngineLockHold hold;
        SetRecord(record);
        BuildPipeline(kHintBuildAll, 0.0);
        if (IVorlatFilterChain* chain = GetChain().GetChain()) {
            // This calls the base class directly with kHintNoSidecar. Showing the image therefore
            // never reaches this class's sidecar step and never marks the thumbnail unsaved.
            CImageDisplayView::UpdateAdjustments(kHintApplyAll | kHintNoSidecar);
            int32_t width = 0, height = 0;
            // A size error is destroyed without being reported.
            if (IVorlatError* err = chain->GetSize(&width, &height))
                err->Destroy();
            const CRect client = GetClientRect();
            // The page size is the client area and the line step is 10 pixels.
            SetScrollSizes(MM_TEXT, CSize(width, height), CSize(client.Width(), client.Height()), CSize(10, 10));
            SetZoom(record->displayScale);
        } else {
            SetScrollSizes(MM_TEXT, CSize(1, 1));
        }
    }
    Invalidate(TRUE);
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, record && record->fitted ? kHintScroll : kHintScrollAndFit);
}

void CCameraImageView::ForgetItem(CQzThumbnailListItem* item)
{
    // The record is released only when the chain currently holds this item's record.
    if (!item || GetChain().GetRecord() != &item->GetRecord())
        return;
    CEngineLockHold hold;
    GetChain().ReleaseRecord();
}

void CCameraImageView::UpdateAdjustments(uint32_t hints, bool unadjusted, CImageRecord* record)
{
    CImageDisplayView::UpdateAdjustments(hints, unadjusted, record);
    // Example: hints 0x8002 carry kHintNoSidecar, and 0x08 shares no bit with either sidecar mask,
    // so both return here. Hints 0x02 go on to the sidecar step.
    if ((hints & kHintNoSidecar) || !(hints & (kSidecarHintsLow | kSidecarHintsHigh)))
        return;
    CCameraImageDoc* doc = GetCameraDocument();
    if (!doc)
        return;
    CQzThumbnailListItem* item = nullptr;
    if (record) {
        // A given record is matched to its item by address. The search stops at the first match.
        for (int i = 0; i < doc->GetItemCount() && !item; ++i)
            if (&doc->GetItem(i)->GetRecord() == record)
                item = doc->GetItem(i);
    } else {
        item = SelectedItem();
    }
    // A picture whose settings were never read keeps its sidecar and its state.
    if (!item || !item->AreSettingsLoaded())
        return;
    // The strip's cell follows a turn of the picture at once.
    if (hints & kHintRotation)
        item->UpdateTransform();
    // Only the document's saved notice alone (kHintSaved) keeps the saved state; any other hint
    // combination marks the item unsaved.
    if (hints != kHintSaved)
        item->SetSaved(false);
    // The sidecar is rewritten on every path that reaches here, including the saved notice, so the
    // file records the current saved state.
    item->WriteItemSettings();
}

void CCameraImageView::OnInitialUpdate()
{
    if (CFrameWnd* frame = GetParentFrame()) {
        shell::WindowPositionRecord place{};
        // The stored placement is applied first, and the window is maximised afterwards when the
        // stored show command asks for it.
        if (shell::LoadWindowPosition(kSettingCameraImagePosition, &place, true)) {
            frame->SetWindowPos(CWindow(), place.left, place.top, place.width, place.height,
                                SWP_NOZORDER | SWP_NOACTIVATE);
            if (place.showCommand == SW_SHOWMAXIMIZED)
                frame->ShowWindow(SW_SHOWMAXIMIZED);
        }
    }
    // The pipeline is built before the frame refills the strip and before the base initial update
    // runs.
    BuildPipeline(kHintBuildAll, 0.0);
    if (auto* frame = dynamic_cast<CCameraImageFrame*>(GetParentFrame()))
        frame->RefillThumbnailList();
    CImageDisplayView::OnInitialUpdate();
}

void CCameraImageView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    // This acts only when activation moves to a different view. The palette target is sent
    // synchronously, as none with a null record when there is no camera document.
    if (activate && activeView_ != this) {
        activeView_ = this;
        if (HWND main = GetImageViewHost().GetMainWindow()) {
            PaletteTargetKind kind = kTargetNone;
            CImageRecord* record = nullptr;
            if (CCameraImageDoc* doc = GetCameraDocument())
                doc->GetPaletteTarget(&kind, &record);
            ::SendMessageA(main, kWmSetPaletteTarget, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(record));
        }
    }
    CImageDisplayView::OnActivateView(activate, activateView, deactiveView);
}

void CCameraImageView::OnDraw(CDC* dc)
{
    if (mode_ == kOneSelected) {
        CImageDisplayView::OnDraw(dc);
        return;
    }
    const CRect client = GetClientRect();
    RECT area = client;
    ::FillRect(dc->m_hDC, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    // Any mode other than nothing or several selected shows the settings-not-read text.
    const CString text = clx::LoadStr(mode_ == kNothingSelected   ? kNothingSelectedText
                                      : mode_ == kSeveralSelected ? kSeveralSelectedText
                                                                  : kSettingsNotReadText);
    HGDIOBJ oldFont = ::SelectObject(dc->m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc->m_hDC, TRANSPARENT);
    ::SetTextColor(dc->m_hDC, ::GetSysColor(COLOR_BTNTEXT));
    ::DrawTextA(dc->m_hDC, static_cast<const char*>(text), -1, &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc->m_hDC, oldFont);
    // Marks the whole client area as painted once the text is drawn.
    ValidateRect(nullptr);
}

LRESULT CCameraImageView::OnSelectLastThumbnail(WPARAM, LPARAM)
{
    if (CCameraImageDoc* doc = GetCameraDocument())
        doc->SelectLastItem();
    return 0;
}

void CCameraImageView::OnToggleThumbnailSection()
{
    if (auto* frame = dynamic_cast<CCameraImageFrame*>(GetParentFrame()))
        frame->ShowViewSection(!frame->IsViewSectionShown());
}

void CCameraImageView::OnUpdateToggleThumbnailSection(CCmdUI* ui)
{
    auto* frame = dynamic_cast<CCameraImageFrame*>(GetParentFrame());
    ui->SetCheck(frame && frame->IsViewSectionShown() ? 1 : 0);
}

void CCameraImageView::OnUpdateAutoFit(CCmdUI* ui)
{
    ui->SetCheck(GetImageViewHost().GetAutoFitToWindow() ? 1 : 0);
    // The check follows the host's auto-fit setting, but the command is always disabled here.
    ui->Enable(FALSE);
}

void CCameraImageView::OnTurn(UINT id)
{
    CQzThumbnailListItem* item = SelectedItem();
    CCameraImageDoc* doc = GetCameraDocument();
    // A selected picture whose settings the document lacks is reported and not turned. Without a
    // selected item, the base flip or rotate handles the command.
    if (item && doc && !doc->HasItemSettings(item)) {
        doc->ReportSettingsNotRead({item});
        return;
    }
    OnFlipRotate(id);
}

void CCameraImageView::OnUpdateTurn(CCmdUI* ui)
{
    // Enabled whenever an item is selected, even one with unread settings, so OnTurn can say why
    // it is not turned.
    if (SelectedItem()) {
        ui->Enable(TRUE);
        return;
    }
    OnUpdateFlipRotate(ui);
}
