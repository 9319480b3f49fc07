/*
 * A scroll view that shows an image record through a display chain and handles zooming, fitting
 * the zoom to the window and fitting the frame to the image. Painting is incremental: OnPaint
 * holds the engine lock and repeats OnDraw over the update region. Each OnDraw fills background
 * strips and then draws either one tile or a picture kept from before a zoom, and validates only
 * what it drew, so more paints follow. SetZoom switches the chain's two scale filters while
 * holding back scroll-size changes until the end. The view is also the chain's sink, turning its
 * image-pixel rectangles into window rectangles. A single module-wide host serves idle work,
 * messages and settings.
 */
#include "app/core/docview/image_display_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/core/engine/image_open.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/record/image_record.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/core/view_model/zoom.h"
#include "clx/app.h"
#include "clx/document.h"
#include "filters/VorlatFilterScale.h"

namespace {

// Used whenever no host is set, so currentHost is never null.
CQuietViewHost quietHost;
IImageViewHost* currentHost = &quietHost;

// Walks the whole error chain through Next; a null chain holds nothing.
bool HoldsValue(const IVorlatError* err, int32_t value)
{
    for (; err; err = err->Next()) {
        if (err->GetValue() == value)
            return true;
    }
    return false;
}

// Windows NT 4 and later take the tile's rows straight from its buffer.
bool DrawsWithSetDIBits()
{
    // Computed once, on the first call.
    static const bool nt4 = [] {
        const DWORD version = ::GetVersion();
        // A clear high bit marks the NT family, and the low byte of the low word is the major
        // version.
        return (version & 0x80000000u) == 0 && LOBYTE(LOWORD(version)) >= 4;
    }();
    return nt4;
}


}  // namespace

// Passing null puts the quiet host back, so GetImageViewHost always returns a usable reference.
void SetImageViewHost(IImageViewHost* host)
{
    currentHost = host ? host : &quietHost;
}

IImageViewHost& GetImageViewHost()
{
    return *currentHost;
}

IMPLEMENT_DYNAMIC(CImageDisplayView, CScrollView)

BEGIN_MESSAGE_MAP(CImageDisplayView, CScrollView)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_COMMAND(kCmdViewEntireImage, OnViewEntireImage)
    ON_COMMAND(kCmdFitWindowToImage, OnFitWindowToImage)
    ON_COMMAND(kCmdZoomIn, OnZoomIn)
    ON_COMMAND(kCmdZoomOut, OnZoomOut)
    ON_UPDATE_COMMAND_UI(kCmdZoomIn, OnUpdateZoomIn)
    ON_UPDATE_COMMAND_UI(kCmdZoomOut, OnUpdateZoomOut)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
    ON_WM_CONTEXTMENU()
    ON_COMMAND_RANGE(qz::kCmdFlipHorizontal, qz::kCmdRotate90Ccw, OnFlipRotate)
    ON_UPDATE_COMMAND_UI_RANGE(qz::kCmdFlipHorizontal, qz::kCmdRotate90Ccw, OnUpdateFlipRotate)
    ON_COMMAND(qz::kCmdSelectEntireImage, OnSelectEntireImage)
    ON_COMMAND(kCmdToggleGridLines, OnToggleGrid)
    ON_UPDATE_COMMAND_UI(kCmdToggleGridLines, OnUpdateToggleGrid)
    ON_COMMAND(kCmdCopyImageAdjustments, OnCopyImageAdjustments)
    ON_COMMAND(kCmdCopyAllAdjustments, OnCopyAllAdjustments)
    ON_COMMAND(kCmdPaste, OnPaste)
    ON_UPDATE_COMMAND_UI(kCmdCopyImageAdjustments, OnUpdateCopyAdjustments)
    ON_UPDATE_COMMAND_UI(kCmdCopyAllAdjustments, OnUpdateCopyAdjustments)
    ON_UPDATE_COMMAND_UI(kCmdPaste, OnUpdatePaste)
    ON_MESSAGE(WM_DESTROYCLIPBOARD, OnDestroyClipboard)
    ON_MESSAGE(kWmPreferencesChanged, OnPreferencesChanged)
    ON_COMMAND(kCmdOpenInEditor, OnOpenInEditor)
    ON_UPDATE_COMMAND_UI(kCmdOpenInEditor, OnUpdateOpenInEditor)
    ON_COMMAND(kCmdUseForCameraCurvesSample, OnUseForCameraCurvesSample)
    ON_UPDATE_COMMAND_UI(kCmdUseForCameraCurvesSample, OnUpdateUseForCameraCurvesSample)
END_MESSAGE_MAP()

CImageDisplayView::CImageDisplayView()
    : chain_(std::make_unique<CImageDisplayChain>(GetImageViewHost().GetDrawingManager(),
                                                  static_cast<IDisplayChainSink&>(*this)))
{
    // A 1 x 1 size until the chain reports the image's size.
    CScrollView::SetScrollSizes(MM_TEXT, CSize(1, 1));
    // If the bitmap fails to load, FillWithPattern fills with the stock gray brush instead.
    if (background_.LoadBitmap(kBackgroundBitmapId)) {
        BITMAP info{};
        ::GetObjectA(background_.m_hObject, sizeof info, &info);
        backgroundSize_ = {info.bmWidth, info.bmHeight};
    }
}

// The chain is reset in the body, so it goes before any other member of the view is destroyed.
CImageDisplayView::~CImageDisplayView()
{
    // The chain tells this view of its histogram as it goes.
    chain_.reset();
}

CImageRecord* CImageDisplayView::GetRecord() const
{
    return chain_->GetRecord();
}

// The kept zoom picture and the shown flag belong to the old record. Clearing them stops a later
// zoom from stretching the previous image's pixels.
void CImageDisplayView::SetRecord(CImageRecord* record)
{
    chain_->SetRecord(record);
    placeholder_.DeleteObject();
    pictureShown_ = false;
}

void CImageDisplayView::BuildPipeline(uint32_t hints, double scale)
{
    chain_->BuildPipeline(hints, scale);
}

void CImageDisplayView::UpdateAdjustments(uint32_t hints, bool unadjusted, CImageRecord* item)
{
    chain_->UpdateAdjustments(hints, unadjusted, item);
}

bool CImageDisplayView::ShouldFitToWindow() const
{
    return GetImageViewHost().GetAutoFitToWindow();
}

std::string CImageDisplayView::FormatZoomCaption() const
{
    const CImageRecord* record = GetRecord();
    if (!record)
        return {};
    return qz::FormatZoomCaption(record->displayScale, record->sizeRes.GetScale());
}

RECT CImageDisplayView::GetVisibleRect() const
{
    const CImageRecord* record = GetRecord();
    const CRect client = GetClientRect();
    const CPoint scroll = GetScrollPosition();
    const CSize total = GetTotalSize();
    const qz::ViewRect r =
        qz::GetVisibleRect(scroll.x, scroll.y, client.Width(), client.Height(), total.cx, total.cy,
                           record ? record->displayScale : 1.0);
    return {r.left, r.top, r.right, r.bottom};
}

// m_nMapMode is read before the base call changes it. Only a change of map mode repaints the whole
// window.
void CImageDisplayView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line)
{
    const bool mapModeChanged = mapMode != m_nMapMode;
    CScrollView::SetScrollSizes(mapMode, total, page, line);
    if (m_hWnd && mapModeChanged)
        Invalidate(TRUE);
}

void CImageDisplayView::SetZoom(double scale)
{
    CImageRecord* record = GetRecord();
    // Without a chain or a record there are no scale filters to switch.
    if (!chain_->GetChain() || !record)
        return;
    // The picture is taken before any filter changes, while the window still shows the old zoom.
    KeepPictureForZoom();
    if (CFrameWnd* frame = GetParentFrame())
        frame->OnUpdateFrameTitle(TRUE);
    CWaitCursor wait;
    // Each filter switched below reports the chain's size on the way; the
    // bars take only the last (a bar update redraws it, which costs more than
    // all the filters' set-up).
    holdScrollSizes_ = true;
    // Scroll-size reports made during the switch are stored instead of applied; the last one is
    // applied after the switch.
    heldScrollSize_.reset();
    // A raw record rebuilds its pipeline with the demosaic hint at the new scale before the scale
    // filters are set.
    if (record->raw)
        chain_->BuildPipeline(kHintDemosaic, scale);
    // The two members are cast to CVorlatFilterScale without a check.
    auto* reducing = static_cast<CVorlatFilterScale*>(chain_->GetMember(CImageDisplayChain::kReducingScale));
    auto* enlarging = static_cast<CVorlatFilterScale*>(chain_->GetMember(CImageDisplayChain::kEnlargingScale));
    IVorlatError* err = nullptr;
    // Keeps the first error, destroys every later one, and lets the remaining steps run anyway.
    const auto step = [&err](IVorlatError* result) {
        if (result && !err)
            err = result;
        else if (result)
            result->Destroy();
    };
    // Above 1 the reducing filter is off and the enlarging filter does the scaling. At or below 1
    // it is the other way round.
    if (scale > 1.0) {
        step(reducing->Enable(false, true));
        step(enlarging->Enable(true, false));
        // Through a scale below 1 first, so that the last call always changes the size and notifies.
        step(enlarging->SetScale(0.98, false));
        step(enlarging->SetScale(scale, true));
    } else {
        step(reducing->Enable(true, true));
        step(enlarging->Enable(false, true));
        step(reducing->SetScale(scale, true));
        // At exactly 1 the reducing filter is switched off again after its scale is set, so
        // neither filter is active.
        if (scale == 1.0)
            step(reducing->Enable(false, true));
    }
    // An error does not stop the zoom; it is only destroyed.
    if (err)
        err->Destroy();
    // The sharpening radii depend on the scale.
    UpdateAdjustments(0x8004);
    // Applies the last size the chain reported, once. For example, three reports of 800x600,
    // 1600x1200 and 1620x1215 lead to a single scroll-bar update with 1620x1215.
    holdScrollSizes_ = false;
    if (heldScrollSize_)
        SetScrollSizes(heldScrollSize_->cx, heldScrollSize_->cy);
    heldScrollSize_.reset();
    // Cleared in OnPaint only when no update region is left.
    needsPainting_ = true;
}

void CImageDisplayView::CenterOn(POINT viewPoint)
{
    CImageRecord* record = GetRecord();
    const CRect client = GetClientRect();
    const CSize total = GetTotalSize();
    const CPoint to(qz::CenterScroll(viewPoint.x, total.cx, client.Width()),
                    qz::CenterScroll(viewPoint.y, total.cy, client.Height()));
    // The scroll position is stored in the record, where ApplyHintScroll reads it back.
    if (record) {
        record->scrollX = to.x;
        record->scrollY = to.y;
    }
    ScrollToPosition(to);
    GetImageViewHost().RefreshNavigatorFrame();
}

// Scrolls so that an image pixel is at the top left, clamped to the scrollable range. Pixel 100
// becomes unit 200 before it is converted to view pixels at the display scale.
void CImageDisplayView::ScrollToImagePoint(POINT imagePixel)
{
    CImageRecord* record = GetRecord();
    if (!record || !m_hWnd)
        return;
    const CRect client = GetClientRect();
    const CSize total = GetTotalSize();
    // Image pixels are two half-pixel units of the view's conversion.
    const CPoint to(qz::ClampScroll(qz::UnitToView(2 * imagePixel.x, record->displayScale), total.cx, client.Width()),
                    qz::ClampScroll(qz::UnitToView(2 * imagePixel.y, record->displayScale), total.cy, client.Height()));
    // Stored for ApplyHintScroll, as in CenterOn.
    record->scrollX = to.x;
    record->scrollY = to.y;
    // As under the grab tool: the view paints what the scroll uncovers at once.
    GetImageViewHost().SetSynchronousPainting(1);
    ScrollToPosition(to);
}

// Moves one zoom step while keeping the image point at the client's centre in place. That point is
// measured in scale-independent half-pixel units before the scale changes and mapped back at the
// new scale.
void CImageDisplayView::Zoom(bool zoomIn)
{
    CImageRecord* record = GetRecord();
    if (!record)
        return;
    const CRect client = GetClientRect();
    const CPoint scroll = GetScrollPosition();
    const double before = record->displayScale;
    // The image point under the centre, in half pixels of the developed image.
    const int32_t unitX = qz::ViewToUnit(scroll.x + client.Width() / 2, before);
    const int32_t unitY = qz::ViewToUnit(scroll.y + client.Height() / 2, before);

    // The step and scale are stored in the record before SetZoom, which reads nothing else to
    // choose the filters.
    const int32_t step = qz::FindZoomStep(before, zoomIn);
    record->zoomStep = step;
    record->displayScale = qz::GetZoomStepScale(step);
    SetZoom(record->displayScale);
    // Hint 2 makes OnUpdate run FitFrameToImage only, so with automatic fitting the frame follows
    // the new size.
    if (ShouldFitToWindow()) {
        if (CDocument* doc = GetDocument())
            doc->UpdateAllViews(nullptr, 2);
    }
    // SetZoom has already changed the total size, so the same unit maps to a new view position.
    CenterOn(CPoint(qz::UnitToView(unitX, record->displayScale), qz::UnitToView(unitY, record->displayScale)));
}

void CImageDisplayView::OnZoomIn()
{
    Zoom(true);
}

void CImageDisplayView::OnZoomOut()
{
    Zoom(false);
}

void CImageDisplayView::OnUpdateZoomIn(CCmdUI* cmdUI)
{
    const CImageRecord* record = GetRecord();
    cmdUI->Enable(record && qz::CanZoomIn(record->zoomStep));
}

void CImageDisplayView::OnUpdateZoomOut(CCmdUI* cmdUI)
{
    const CImageRecord* record = GetRecord();
    cmdUI->Enable(record && qz::CanZoomOut(record->zoomStep));
}

// Hint 3 is bits 1 and 2: OnUpdate fits the zoom to the MDI client's room and then the frame to
// the image.
void CImageDisplayView::OnViewEntireImage()
{
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, 3);
}

// Hint 2 resizes the frame only and leaves the zoom alone.
void CImageDisplayView::OnFitWindowToImage()
{
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, 2);
}

// CS_DBLCLKS lets the window receive the double clicks routed to OnLButtonDblClk. A class already
// given is kept.
BOOL CImageDisplayView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return CScrollView::PreCreateWindow(cs);
}

// Sizes the scroll range from the chain's output before the base call. The base call sends
// OnUpdate with hint 0, which firstUpdateDone_ already lets through.
void CImageDisplayView::OnInitialUpdate()
{
    {
        CWaitCursor wait;
        if (IVorlatFilterChain* chain = chain_->GetChain()) {
            UpdateAdjustments(kHintApplyAll);
            // The developed image at the display scale, turned: what the chain's end delivers.
            int32_t width = 0, height = 0;
            // On an error the size stays 0 x 0.
            if (IVorlatError* err = chain->GetSize(&width, &height))
                err->Destroy();
            const CRect client = GetClientRect();
            SetScrollSizes(MM_TEXT, CSize(width, height), CSize(client.Width(), client.Height()), CSize(10, 10));
        }
    }
    // Set before the base call, because OnUpdate ignores everything until this flag is set.
    firstUpdateDone_ = true;
    CScrollView::OnInitialUpdate();
}

void CImageDisplayView::ApplyHintScroll()
{
    if (const CImageRecord* record = GetRecord())
        ScrollToPosition(CPoint(record->scrollX, record->scrollY));
}

// Bits 1 and 8: the largest zoom step, from the output scale down, at which
// the turned, developed image fits the client area (bit 1 alone) or, with
// bit 2, fits with the frame's border into the room of the MDI client.
void CImageDisplayView::FitToClient(uint32_t hint)
{
    // With no record or no chain there is nothing to fit.
    CImageRecord* record = GetRecord();
    if (!record || !chain_->GetChain())
        return;
    // Without bit 1 (bit 8 alone) the room is unbounded, so the first step tried fits.
    int32_t width = INT32_MAX, height = INT32_MAX;
    if (hint & 1) {
        // The room is the client plus any scroll bar shown now.
        const CRect client = GetClientRect();
        const DWORD style = GetStyle();
        // A bar that is shown now goes when the image fits.
        width = client.Width() + ((style & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
        height = client.Height() + ((style & WS_HSCROLL) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
        CFrameWnd* frame = GetParentFrame();
        HWND mdiClient = frame ? ::GetParent(frame->m_hWnd) : nullptr;
        // Applies only to an MDI child frame. With a frame of 208 x 230 around a 200 x 200 client,
        // 8 and 30 come off the MDI client's width and height.
        if ((hint & 2) && frame && mdiClient && (frame->GetStyle() & WS_CHILD)) {
            // The frame's border: its window size for a 200 x 200 client, less the 200.
            RECT border = {0, 0, 200, 200};
            ::AdjustWindowRectEx(&border, frame->GetStyle(), FALSE, frame->GetExStyle());
            const CRect frameClient = frame->GetClientRect();
            RECT room{};
            ::GetClientRect(mdiClient, &room);
            // What the frame keeps around the view (the section bar) counts as border too.
            width = room.right - (border.right - border.left - 200) - (frameClient.Width() - client.Width());
            height = room.bottom - (border.bottom - border.top - 200) - (frameClient.Height() - client.Height());
        }
    }
    // An unknown size is 0 x 0, which fits at the first step tried.
    int32_t imageWidth = 0, imageHeight = 0;
    // GetDevelopedImageSize may fail; the result is then forced to 0 x 0.
    if (!GetDevelopedImageSize(record->imageData, &imageWidth, &imageHeight))
        imageWidth = imageHeight = 0;
    // A quarter turn (90 or 270 degrees) swaps width and height, so the fit uses the image as
    // shown.
    if (record->rotation % 180 != 0)
        std::swap(imageWidth, imageHeight);
    const int32_t step = qz::FitZoomStep(record->sizeRes.GetScale(), imageWidth, imageHeight, width, height);
    record->zoomStep = step;
    record->displayScale = qz::GetZoomStepScale(step);
    // Marks the record as fitted; the zoom is then applied through SetZoom like any other zoom.
    record->fitted = 1;
    SetZoom(record->displayScale);
}

// The MDI child frame takes the image's size plus what it keeps around the
// view, within the MDI client; the scroll bars come back where it is cut.
void CImageDisplayView::FitFrameToImage()
{
    // Applies only to an MDI child frame with a record.
    CFrameWnd* frame = GetParentFrame();
    if (!frame || !GetRecord() || !(frame->GetStyle() & WS_CHILD))
        return;
    HWND mdiClient = ::GetParent(frame->m_hWnd);
    RECT room{};
    ::GetClientRect(mdiClient, &room);
    const CRect frameClient = frame->GetClientRect();
    const CRect viewClient = GetClientRect();
    const DWORD viewStyle = GetStyle();
    // The view's client plus its bars is the room the view takes in the frame.
    const int32_t viewWidth = viewClient.Width() + ((viewStyle & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    const int32_t viewHeight = viewClient.Height() + ((viewStyle & WS_HSCROLL) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
    // Starts from what the frame keeps around the view, adds the image's total size, and lets
    // AdjustWindowRectEx add the frame's non-client part.
    RECT outer = {0, 0, frameClient.Width() - viewWidth, frameClient.Height() - viewHeight};
    const CSize total = GetTotalSize();
    outer.right += total.cx;
    outer.bottom += total.cy;
    ::AdjustWindowRectEx(&outer, frame->GetStyle(), FALSE, frame->GetExStyle());
    // A width cut to the room brings in a horizontal bar, so the height grows by it. A height cut
    // brings in a vertical bar, and that added width is capped at the room.
    int32_t width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Cut to the room, with the bars the cut makes necessary.
    if (width > room.right) {
        width = room.right;
        height += ::GetSystemMetrics(SM_CYHSCROLL);
    }
    if (height > room.bottom) {
        height = room.bottom;
        width = std::min<int32_t>(width + ::GetSystemMetrics(SM_CXVSCROLL), room.right);
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(frame->m_hWnd, &placement);
    // A maximized frame uses its stored normal position. Otherwise its screen rectangle is taken
    // and mapped into MDI client coordinates.
    RECT at = placement.rcNormalPosition;
    if (!frame->IsZoomed()) {
        ::GetWindowRect(frame->m_hWnd, &at);
        ::MapWindowPoints(nullptr, mdiClient, reinterpret_cast<POINT*>(&at), 2);
    }
    // Moved back where it would stick out of the MDI client.
    const int32_t left = std::max<int32_t>(0, std::min<int32_t>(at.left, room.right - width));
    const int32_t top = std::max<int32_t>(0, std::min<int32_t>(at.top, room.bottom - height));
    // A maximized frame stays maximized; only its normal placement takes the new size.
    if (frame->IsZoomed()) {
        placement.rcNormalPosition = {left, top, left + width, top + height};
        ::SetWindowPlacement(frame->m_hWnd, &placement);
    } else {
        ::SetWindowPos(frame->m_hWnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Ignored until OnInitialUpdate has set firstUpdateDone_.
void CImageDisplayView::OnUpdate(CView*, LPARAM hintParam, CObject*)
{
    if (!firstUpdateDone_)
        return;
    uint32_t hint = static_cast<uint32_t>(hintParam);
    // Hint 0 becomes 3 under automatic fitting, otherwise 1.
    if (hint == 0)
        hint = ShouldFitToWindow() ? 3 : 1;
    // The order matters: the stored scroll is restored, the zoom is fitted, then the frame, and
    // centring (bit 8) comes last so that it uses the total size after fitting.
    if (hint & 4)
        ApplyHintScroll();
    if ((hint & 1) || (hint & 8))
        FitToClient(hint);
    if (hint & 2)
        FitFrameToImage();
    if (hint & 8) {
        CenterOn(CPoint(GetTotalSize().cx / 2, GetTotalSize().cy / 2));
    }
    GetImageViewHost().RefreshNavigatorFrame();
    UpdateAdjustments(kHintApplyAll);
    UpdateCropFrame(false, false);
}

void CImageDisplayView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (activate) {
        // The crop frame animates every 100 ms only while the view is active.
        SetTimer(kCropAnimationTimer, 100);
    } else {
        KillTimer(kCropAnimationTimer);
    }
    active_ = activate != FALSE;
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}

// Paints in passes. Each OnDraw draws one piece and validates it, and the update region is read
// again after each pass. More passes follow in this call only while the host asks for synchronous
// painting.
void CImageDisplayView::OnPaint()
{
    IImageViewHost& host = GetImageViewHost();
    // Timers other than the animation are served before the paint.
    MSG waiting;
    // Takes one waiting WM_TIMER off the queue. A crop-animation tick taken here is not
    // dispatched.
    if (::PeekMessageA(&waiting, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) && waiting.wParam != kCropAnimationTimer)
        ::DispatchMessageA(&waiting);
    host.DoIdleWork();
    // Returns with the update region still invalid.
    if (host.IsPaintSuspended())
        return;
    host.RedrawMainWindowNow();

    // The engine lock is held across every OnDraw in the loop.
    CEngineLockHold hold;
    // No BeginPaint: only what is drawn becomes valid, the rest brings the next WM_PAINT.
    HDC dc = ::GetDC(m_hWnd);
    ::SetMapMode(dc, MM_TEXT);
    ::SetViewportOrgEx(dc, 0, 0, nullptr);
    // The region is re-read after each pass; an empty (NULLREGION) or failed read ends the loop.
    HRGN update = ::CreateRectRgn(0, 0, 0, 0);
    int kind = ::GetUpdateRgn(m_hWnd, update, FALSE);
    const int32_t mark = host.GetSynchronousPainting();
    // When the host's mark is 2, a system cursor replaces the current one for the loop and the old
    // one is restored afterwards.
    HCURSOR oldCursor = mark == 2 ? ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))) : nullptr;
    {
        clx::BorrowedDC borrowed(dc);
        while (kind != NULLREGION && kind != ERROR) {
            ::SelectClipRgn(dc, update);
            OnDraw(&borrowed);
            kind = ::GetUpdateRgn(m_hWnd, update, FALSE);
            // Mode 0 stops after one pass, and the next WM_PAINT continues from the remaining
            // region.
            if (host.GetSynchronousPainting() == 0)
                break;
        }
    }
    ::SelectClipRgn(dc, nullptr);
    ::ReleaseDC(m_hWnd, dc);
    ::DeleteObject(update);
    if (mark == 2)
        ::SetCursor(oldCursor);
    // Synchronous painting lasts for one paint only; scrolling and jumping set it again.
    host.SetSynchronousPainting(0);
    // Only a fully validated window counts as painted.
    if (kind == NULLREGION) {
        needsPainting_ = false;
        RefreshCursorAfterPaint();
    }
}

// Returning TRUE skips erasing; DrawBackground fills the strips outside the image itself.
BOOL CImageDisplayView::OnEraseBkgnd(CDC*)
{
    // The paint loop draws every pixel.
    return TRUE;
}

// Draws at most one piece of the picture per call and validates what it covered. Validating the
// whole client instead ends the paint loop.
void CImageDisplayView::OnDraw(CDC* dc)
{
    const CRect client = GetClientRect();
    const CSize total = GetTotalSize();
    const CPoint scroll = GetScrollPosition();
    // This is the same update region OnPaint clipped to; it decides which strips and which tile
    // are drawn.
    HRGN update = ::CreateRectRgn(0, 0, 0, 0);
    ::GetUpdateRgn(m_hWnd, update, FALSE);

    DrawBackground(*dc, client, total, scroll, update);
    RECT drawn{};
    // With no chain, or one not ready, everything is validated, so the paint loop stops.
    if (!chain_->GetChain() || !chain_->IsChainReady()) {
        ValidateRect(nullptr);
    } else {
        // The kept picture has a paint of its own: it covers the whole client,
        // and a tile made in the same paint would add its time to that.
        // Nothing became valid, so the next paint follows at once.
        if (placeholder_.m_hObject)
            DrawZoomPlaceholder(*dc, client, total, scroll);
        else if (!DrawOneTile(*dc, client, total, scroll, update, &drawn))
            ValidateRect(nullptr);
    }
    // drawn stays empty unless DrawOneTile drew a tile.
    DrawCropFrameInTile(*dc, drawn);
    ::DeleteObject(update);
}

// Fills the client strips right of and below the image's total size, but only those touching the
// update region. They are then validated so the loop does not draw them again.
void CImageDisplayView::DrawBackground(CDC& dc, const RECT& client, SIZE total, POINT scroll, HRGN update)
{
    const RECT right = {total.cx, client.top, client.right, client.bottom};
    const RECT below = {client.left, total.cy, client.right, client.bottom};
    // A client no wider (or no taller) than the image leaves no strip on that side.
    const bool wantRight = client.right > total.cx && ::RectInRegion(update, &right);
    const bool wantBelow = client.bottom > total.cy && ::RectInRegion(update, &below);
    RECT strips[2];
    int32_t count = 0;
    if (wantRight)
        strips[count++] = right;
    if (wantBelow)
        strips[count++] = below;
    if (count == 0)
        return;
    FillWithPattern(dc, scroll, strips, count);
    for (int32_t i = 0; i < count; ++i)
        ValidateRect(&strips[i]);
}

void CImageDisplayView::FillWithPattern(HDC dc, POINT scroll, const RECT* rects, int32_t count)
{
    // The rectangles are filled straight on the window with the pattern as a
    // brush whose origin makes the pattern start at the scroll position's
    // remainder, so that it moves with the image. A client-sized copy tiled
    // first and then copied out made the first paint at fit the longest.
    HBRUSH pattern = nullptr;
    // Without a loaded bitmap with a positive size, the fill falls back to the gray brush.
    if (background_.m_hObject && backgroundSize_.cx > 0 && backgroundSize_.cy > 0)
        pattern = ::CreatePatternBrush(static_cast<HBITMAP>(background_.m_hObject));
    POINT oldOrigin{};
    if (pattern) {
        // The brush origin is (size - origin) % size. With a 64-pixel pattern and originX 10 it is
        // 54, and an origin of 0 gives 0, not 64.
        const int32_t originX = qz::PatternOrigin(scroll.x, backgroundSize_.cx);
        const int32_t originY = qz::PatternOrigin(scroll.y, backgroundSize_.cy);
        ::SetBrushOrgEx(dc, (backgroundSize_.cx - originX) % backgroundSize_.cx,
                        (backgroundSize_.cy - originY) % backgroundSize_.cy, &oldOrigin);
    }
    // Each rectangle is filled with the same brush.
    HBRUSH brush = pattern ? pattern : static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    for (int32_t i = 0; i < count; ++i)
        ::FillRect(dc, &rects[i], brush);
    if (pattern) {
        ::SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        ::DeleteObject(pattern);
    }
}

void CImageDisplayView::KeepPictureForZoom()
{
    // A picture kept by an earlier zoom and not shown yet is still what the
    // window holds: it stays, with the zoom it was taken at.
    if (placeholder_.m_hObject || !m_hWnd || !pictureShown_ || !::IsWindowVisible(m_hWnd))
        return;
    // Only the part of the client covered by the image is kept. A client wider than the image's
    // remaining width is cut to that width.
    const CRect client = GetClientRect();
    const CSize total = GetTotalSize();
    const CPoint scroll = GetScrollPosition();
    // With the image scrolled to its end, or a zero-sized client, there is nothing to keep.
    const int32_t width = std::min<LONG>(client.Width(), total.cx - scroll.x);
    const int32_t height = std::min<LONG>(client.Height(), total.cy - scroll.y);
    if (width <= 0 || height <= 0)
        return;
    // What the window shows of the image, read back from the window itself.
    HDC window = ::GetDC(m_hWnd);
    HDC memory = ::CreateCompatibleDC(window);
    // If either the DC or the bitmap cannot be made, nothing is kept.
    if (memory && placeholder_.CreateCompatibleBitmap(window, width, height)) {
        HGDIOBJ old = ::SelectObject(memory, placeholder_.m_hObject);
        ::BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        // The position is stored in view coordinates and the total size at the old zoom, so
        // DrawZoomPlaceholder can rescale it to the new total.
        placeholderAt_ = {scroll.x, scroll.y, scroll.x + width, scroll.y + height};
        placeholderTotal_ = total;
    }
    if (memory)
        ::DeleteDC(memory);
    ::ReleaseDC(m_hWnd, window);
}

// Stretches the picture kept before a zoom to where it lies at the new zoom and fills the rest of
// the image area with the pattern. It validates nothing, so tiles follow in the next pass.
void CImageDisplayView::DrawZoomPlaceholder(CDC& dc, const RECT& client, SIZE total, POINT scroll)
{
    // Moving out of placeholder_ uses the picture once: it is freed when this method returns, even
    // on an early return, and the next OnDraw draws tiles.
    CBitmap kept(std::move(placeholder_));
    BITMAP size{};
    if (placeholderTotal_.cx <= 0 || placeholderTotal_.cy <= 0 || !kept.GetObject(sizeof size, &size))
        return;
    // The image's part of the client: the pattern where the kept picture does
    // not reach (a zoom out shows more of the image than the window held).
    const RECT image = {client.left, client.top, std::min<LONG>(client.right, total.cx - scroll.x),
                        std::min<LONG>(client.bottom, total.cy - scroll.y)};
    if (image.right <= image.left || image.bottom <= image.top)
        return;
    // The ratio of new to old total size. An old total of 1000 and a new one of 2000 give 2, so a
    // kept left edge of 300 lands at 600 minus the scroll.
    const double scaleX = static_cast<double>(total.cx) / placeholderTotal_.cx;
    const double scaleY = static_cast<double>(total.cy) / placeholderTotal_.cy;
    const RECT at = {static_cast<LONG>(std::lround(placeholderAt_.left * scaleX)) - scroll.x,
                     static_cast<LONG>(std::lround(placeholderAt_.top * scaleY)) - scroll.y,
                     static_cast<LONG>(std::lround(placeholderAt_.right * scaleX)) - scroll.x,
                     static_cast<LONG>(std::lround(placeholderAt_.bottom * scaleY)) - scroll.y};
    // Above, below, left and right of the kept picture.
    const LONG top = std::max(image.top, at.top), bottom = std::min(image.bottom, at.bottom);
    // The strips above and below span the full width. The left and right ones lie only between top
    // and bottom, so the four do not overlap.
    const RECT parts[4] = {{image.left, image.top, image.right, std::min(image.bottom, at.top)},
                           {image.left, std::max(image.top, at.bottom), image.right, image.bottom},
                           {image.left, top, std::min(image.right, at.left), bottom},
                           {std::max(image.left, at.right), top, image.right, bottom}};
    RECT fill[4];
    int32_t count = 0;
    for (const RECT& part : parts)
        if (part.right > part.left && part.bottom > part.top)
            fill[count++] = part;
    if (count > 0)
        FillWithPattern(dc, scroll, fill, count);
    // Only the kept pixels that land in the client are stretched: a zoom in
    // maps the whole picture to several times the client's size.
    if (at.right <= at.left || at.bottom <= at.top || size.bmWidth <= 0 || size.bmHeight <= 0)
        return;
    // per is window pixels per kept pixel.
    const double perX = static_cast<double>(at.right - at.left) / size.bmWidth;
    const double perY = static_cast<double>(at.bottom - at.top) / size.bmHeight;
    const auto first = [](LONG from, LONG edge, double per) {
        return std::max<LONG>(0, static_cast<LONG>(std::floor((edge - from) / per)));
    };
    const auto last = [](LONG from, LONG edge, double per, LONG count) {
        return std::min<LONG>(count, static_cast<LONG>(std::ceil((edge - from) / per)));
    };
    // Example: at.left -500, perX 2 and an image area 0..800 give first = floor(500 / 2) = 250 and
    // last = ceil(1300 / 2) = 650. Only 400 kept columns are stretched over 800 pixels.
    const LONG fromX = first(at.left, image.left, perX), toX = last(at.left, image.right, perX, size.bmWidth);
    const LONG fromY = first(at.top, image.top, perY), toY = last(at.top, image.bottom, perY, size.bmHeight);
    if (toX <= fromX || toY <= fromY)
        return;
    // The destination is rounded from the source bounds, so its edges stay on the kept picture's
    // pixel grid.
    const LONG left = at.left + std::lround(fromX * perX), right = at.left + std::lround(toX * perX);
    const LONG upper = at.top + std::lround(fromY * perY), lower = at.top + std::lround(toY * perY);
    HDC memory = ::CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ old = ::SelectObject(memory, kept.m_hObject);
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them.
    const int oldMode = ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchBlt(dc, left, upper, right - left, lower - upper, memory, fromX, fromY, toX - fromX, toY - fromY, SRCCOPY);
    ::SetStretchBltMode(dc, oldMode);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    // The window now shows a picture again, so a further zoom may keep it.
    pictureShown_ = true;
}

// Draws the first tile of the visible area that touches the update region and validates just that
// tile. It answers false when no tile needed drawing, and true when a tile was drawn or after an
// error, which DrawFailed handles.
bool CImageDisplayView::DrawOneTile(CDC& dc, const RECT& client, SIZE total, POINT scroll, HRGN update, RECT* drawnAt)
{
    IVorlatFilterChain* chain = chain_->GetChain();
    // The visible area in image pixels, clipped to the image's total size.
    const RECT visible = {scroll.x, scroll.y, std::min<LONG>(scroll.x + client.right - client.left, total.cx),
                          std::min<LONG>(scroll.y + client.bottom - client.top, total.cy)};
    IVorlatTileGrid* grid = nullptr;
    // Returning true here keeps OnDraw from validating again, since DrawFailed already has.
    if (IVorlatError* err = chain->MapRect(&grid, visible)) {
        DrawFailed(err);
        return true;
    }
    // Without a grid, false makes OnDraw validate everything.
    if (!grid)
        return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;

    IVorlatError* err = nullptr;
    bool drawn = false;
    // drawn ends both loops after one tile, so each pass of OnPaint adds one tile.
    for (int32_t row = 0; row < grid->GetRows() && !drawn && !err; ++row) {
        for (int32_t column = 0; column < grid->GetColumns() && !drawn && !err; ++column) {
            RECT used{};
            if ((err = grid->GetTileUsed(&used, column, row)) != nullptr)
                break;
            RECT at = used;
            ::OffsetRect(&at, -scroll.x, -scroll.y);
            // Tiles outside the update region are already valid and are skipped.
            if (::IsRectEmpty(&at) || !::RectInRegion(update, &at))
                continue;
            void* pixels = nullptr;
            RECT tile{}, lockedUsed{};
            int32_t rowBytes = 0;
            if ((err = chain->LockTile(&pixels, &tile, &lockedUsed, &rowBytes, *grid, column, row, nullptr)) != nullptr)
                break;
            const int32_t width = used.right - used.left, height = used.bottom - used.top;
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            // rowBytes / 3 is the DIB width, so the buffer's row stride matches the header's.
            info.bmiHeader.biWidth = rowBytes / 3;
            if (DrawsWithSetDIBits()) {
                // The header covers only the used rows, so nothing past the buffer is read.
                info.bmiHeader.biHeight = -height;
                // Points at the first used pixel. With tile.left 0, used.left 16, used.top 8 and
                // rowBytes 768, the offset is 48 + 8 * 768.
                const uint8_t* first = bytes + (used.left - tile.left) * 3 + static_cast<ptrdiff_t>(used.top - tile.top) * rowBytes;
                ::SetDIBitsToDevice(dc, at.left, at.top, width, height, 0, 0, 0, height, first, &info, DIB_RGB_COLORS);
            } else {
                // Here the header describes the whole tile. Top-down, the source y is counted from
                // the bottom, so tile.bottom - used.bottom is passed.
                info.bmiHeader.biHeight = -(tile.bottom - tile.top);
                ::StretchDIBits(dc, at.left, at.top, width, height, used.left - tile.left, tile.bottom - used.bottom,
                                width, height, bytes, &info, DIB_RGB_COLORS, SRCCOPY);
            }
            // Only the drawn tile becomes valid; the rest keeps the paint going.
            ValidateRect(&at);
            *drawnAt = at;
            pictureShown_ = true;
            // An error from unlocking still leaves the tile drawn and ends the loops.
            err = chain->UnlockTile(*grid, column, row);
            drawn = true;
        }
    }
    // The grid is destroyed before the error is handled.
    grid->Destroy();
    if (err) {
        DrawFailed(err);
        return true;
    }
    // False when no tile touched the update region.
    return drawn;
}

// Takes ownership of the error chain and destroys it.
void CImageDisplayView::DrawFailed(IVorlatError* err)
{
    // Validating the whole window keeps the paint loop from retrying the failing draw at once.
    ValidateRect(nullptr);
    // A page-file error anywhere in the chain is reported to the main window through a posted
    // message.
    if (HoldsValue(err, kVorlatErrPageFile)) {
        if (HWND main = GetImageViewHost().GetMainWindow())
            ::PostMessageA(main, kWmTempDiskFull, 0, 0);
    }
    err->Destroy();
}

void CImageDisplayView::OnSize(UINT type, int cx, int cy)
{
    CScrollView::OnSize(type, cx, cy);
    const CRect client = GetClientRect();
    // Resets the page size to the new client size while keeping the total.
    SetScrollSizes(MM_TEXT, GetTotalSize(), CSize(client.Width(), client.Height()), CSize(10, 10));
    GetImageViewHost().RefreshNavigatorFrame();
}

void CImageDisplayView::OnHScroll(UINT code, UINT pos, CWindow bar)
{
    IImageViewHost& host = GetImageViewHost();
    host.RefreshNavigatorFrame();
    // The area uncovered by scrolling is painted within one OnPaint.
    host.SetSynchronousPainting(1);
    // The base reads the 32-bit track position itself.
    CScrollView::OnHScroll(code, pos, bar);
}

void CImageDisplayView::OnVScroll(UINT code, UINT pos, CWindow bar)
{
    IImageViewHost& host = GetImageViewHost();
    host.RefreshNavigatorFrame();
    host.SetSynchronousPainting(1);
    CScrollView::OnVScroll(code, pos, bar);
}

void CImageDisplayView::OnTimer(UINT_PTR id)
{
    if (id == kCropAnimationTimer)
        AnimateCropFrame();
}

void CImageDisplayView::OnDestroy()
{
    CScrollView::OnDestroy();
    // The crop-animation timer is also killed when the view is deactivated.
    KillTimer(kCropAnimationTimer);
}

// What the chain tells the view. Its rectangles are in image (chain) pixels.
void CImageDisplayView::InvalidateRect(const RECT& rect, bool erase)
{
    // Chain rectangles are in image pixels. Subtracting the scroll position gives client
    // coordinates, and nothing is done before the window exists.
    if (!m_hWnd)
        return;
    RECT at = rect;
    const CPoint scroll = GetScrollPosition();
    ::OffsetRect(&at, -scroll.x, -scroll.y);
    ::InvalidateRect(m_hWnd, &at, erase);
}

void CImageDisplayView::InvalidateAll(bool erase)
{
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CImageDisplayView::SetScrollSizes(int32_t width, int32_t height)
{
    // During SetZoom only the latest size is kept and no scroll bars change.
    if (holdScrollSizes_) {
        heldScrollSize_ = SIZE{width, height};
        return;
    }
    const CRect client = m_hWnd ? GetClientRect() : CRect();
    SetScrollSizes(MM_TEXT, CSize(width, height), CSize(client.Width(), client.Height()), CSize(10, 10));
}

void CImageDisplayView::ShowMessage(int32_t id)
{
    GetImageViewHost().ShowMessage(id);
}

void CImageDisplayView::ShowSharpeningWarning(bool show)
{
    GetImageViewHost().ShowSharpeningWarning(show);
}

void CImageDisplayView::HistogramChanged()
{
    GetImageViewHost().HistogramChanged();
}

void CImageDisplayView::RotationApplied()
{
    UpdateCropFrame(false, false);
    GetImageViewHost().RefreshSizeFields();
    GetImageViewHost().RefreshNavigatorFrame();
}

void CImageDisplayView::RefreshCaption()
{
    if (CFrameWnd* frame = GetParentFrame())
        frame->OnUpdateFrameTitle(TRUE);
}

void CImageDisplayView::ShowWaitCursor(bool show)
{
    ::SetCursor(::LoadCursorA(nullptr, show ? MAKEINTRESOURCEA(32514) : MAKEINTRESOURCEA(32512)));
}

void CImageDisplayView::AddIdleClient(CVorlatFilterHistogram* histogram)
{
    GetImageViewHost().AddIdleClient(histogram);
}

void CImageDisplayView::RemoveIdleClient(CVorlatFilterHistogram* histogram)
{
    GetImageViewHost().RemoveIdleClient(histogram);
}

void CImageDisplayView::UpdateAllViews()
{
    // Hint 0 lets each view's OnUpdate choose 3 or 1 from the auto-fit setting.
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, 0);
}

DisplayGridSettings CImageDisplayView::GetGridSettings() const
{
    return GetImageViewHost().GetGridSettings();
}

LRESULT CImageDisplayView::OnPreferencesChanged(WPARAM, LPARAM)
{
    // The chain is told of the new settings first, then the whole window is invalidated without
    // erasing, so the next paint redraws it tile by tile.
    chain_->OnSettingsChanged();
    InvalidateAll(false);
    return 0;
}
