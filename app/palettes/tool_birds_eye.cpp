/*
 * Shows the single target image scaled to fit this palette, with a red frame over the part that
 * the image view currently shows. Dragging the frame scrolls that view. SetTarget and Create build
 * a filter chain for the image. FitImage derives `fit_` (scale and offset), and `imageWidth_` and
 * `imageHeight_`, from the chain's developed size and the record's rotation. OnPaint then draws
 * the chain's tiles at that offset. UpdateViewFrame maps the view's visible rectangle into the
 * fitted image's space as `viewFrame_`, which painting, hit testing and dragging share. A chain
 * has to exist before FitImage does anything, and FitImage has to run before painting shows the
 * image.
 */
#include "app/palettes/tool_birds_eye.h"

#include <algorithm>

#include "app/core/docview/image_display_view.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/palette_table.h"
#include "clx/app.h"

namespace {

// Posted to the main window: the page file is full.
constexpr UINT kPageFileWarning = 0x8019;
// Smallest client width and height in pixels: Create grows a smaller stored size to it, and
// OnGetMinMaxInfo stops resizing below it.
constexpr int kMinimumClient = 100;
constexpr UINT kCursorOverFrame = 252;
constexpr UINT kCursorDragging = 258;

// Loads a cursor from the program's own resources and falls back to the standard arrow when that
// resource is absent.
HCURSOR ProgramCursor(UINT id)
{
    HCURSOR cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    return cursor ? cursor : ::LoadCursorA(nullptr, IDC_ARROW);
}

// Walks the linked error list through Next(); one page file entry anywhere in the list, for
// example the second of three, is enough to return true.
bool HoldsPageFileFailure(const IVorlatError* err)
{
    for (; err; err = err->Next())
        if (err->GetValue() == kVorlatErrPageFile)
            return true;
    return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CToolBirdsEye, CToolBase)
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CToolBirdsEye::CToolBirdsEye()
    : CToolBase(PaletteInfoOf(PaletteId::BirdsEye).positionSettingId, 0, PaletteInfoOf(PaletteId::BirdsEye).helpId)
{
}

// The window is destroyed first so that OnDestroy runs while the object is whole, and the chain
// objects are then released.
CToolBirdsEye::~CToolBirdsEye()
{
    if (IsOpen())
        DestroyWindow();
    chain_.DestroyAll();
}

BOOL CToolBirdsEye::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CToolBase::PreCreateWindow(cs))
        return FALSE;
    // No cursor and no brush: the palette sets its cursor and paints all of itself.
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

// SetTarget returns early while the window is not open, so a target set before creation is applied
// again here once the window exists.
BOOL CToolBirdsEye::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::BirdsEye);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;
    // A stored size below the minimum grows to it.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (client.right < kMinimumClient || client.bottom < kMinimumClient) {
        // For example, a stored client of 80 by 150 becomes 100 by 150. AdjustWindowRectEx adds
        // the borders and caption, because SetWindowPos takes the outer size.
        RECT frame{0, 0, std::max<LONG>(client.right, kMinimumClient), std::max<LONG>(client.bottom, kMinimumClient)};
        ::AdjustWindowRectEx(&frame, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
        SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(SW_SHOWNA);
    if (targetRecord_)
        SetTarget(1, targetRecord_);
    return TRUE;
}

// ---------------------------------------------------------------- chain

bool CToolBirdsEye::BuildChain()
{
    if (!targetRecord_)
        return false;
    bool engineMissing = false;
    if (chain_.Build(*targetRecord_, GetImageViewHost().GetDrawingManager(), &engineMissing))
        return true;
    // Build reports a missing engine through the flag; only that case gets a message box, and
    // other failures just return false.
    if (engineMissing)
        AfxMessageBox(static_cast<UINT>(kMessageEngineFailed), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

IVorlatError* CToolBirdsEye::VorlatNotify(const IVorlatDataSource*, int32_t code, void* param)
{
    if (!IsOpen())
        return nullptr;
    // The changed rectangle is in fitted-image coordinates; shifting it by the fit offset turns it
    // into client coordinates. Other notifications repaint everything.
    if (code == kVorlatNotifyDataChanged && param) {
        RECT changed = *static_cast<const RECT*>(param);
        ::OffsetRect(&changed, fit_.offset.x, fit_.offset.y);
        InvalidateRect(&changed, TRUE);
    } else {
        Invalidate(TRUE);
    }
    return nullptr;
}

// ---------------------------------------------------------------- target

void CToolBirdsEye::SetTarget(int32_t count, CImageRecord* record)
{
    targetCount_ = count;
    // Only a single selection keeps its record: a count of 3 clears the target even when a record
    // is passed.
    targetRecord_ = count == 1 ? record : nullptr;
    // An image whose data is not there yet has nothing to show.
    const bool shown = targetRecord_ && targetRecord_->imageData;
    if (!IsOpen())
        return;
    if (shown) {
        if (!HasChain()) {
            BuildChain();
        } else if (!chain_.UseSource(record->imageData) && BuildChain()) {
            DropChain(VorlatSendDataNotification(record->imageData, kVorlatNotifyUpdateAll, nullptr));
        }
        // Refitted, because the new image can differ in size or orientation.
        FitImage();
    } else {
        // The chain holds the former image; it goes with it.
        chain_.DestroyChain();
    }
    Invalidate(TRUE);
}

bool CToolBirdsEye::HasViewAndChain() const
{
    return targetRecord_ && targetRecord_->view && HasChain();
}

void CToolBirdsEye::FitImage()
{
    if (!IsOpen() || !targetRecord_ || !HasChain())
        return;
    // The flip and rotation used for this fit are remembered, so that UpdateViewFrame can tell
    // when the record has changed since.
    fittedFlip_ = targetRecord_->flip != 0;
    fittedRotation_ = targetRecord_->rotation;
    chain_.SetTransform(fittedFlip_, static_cast<double>(fittedRotation_));
    int32_t width = 0;
    int32_t height = 0;
    chain_.GetDevelopedSize(&width, &height);
    birdseye::RotatedSize(width, height, targetRecord_->rotation, &imageWidth_, &imageHeight_);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The scale is only pushed to the chain when the fit succeeds; `fit_` also supplies the offset
    // used by painting and hit testing.
    if (birdseye::FitImage(imageWidth_, imageHeight_, client.right, client.bottom, &fit_))
        chain_.SetScale(fit_.scale);
    UpdateViewFrame();
    Invalidate(TRUE);
}

void CToolBirdsEye::UpdateViewFrame()
{
    if (!IsOpen() || !HasViewAndChain())
        return;
    // A changed flip or rotation needs a whole new fit. FitImage ends by calling back here with
    // matching values, so this does not loop.
    if ((targetRecord_->flip != 0) != fittedFlip_ || targetRecord_->rotation != fittedRotation_) {
        FitImage();
        return;
    }
    const RECT visible = targetRecord_->view->GetVisibleRect();
    // The view's visible rectangle in image pixels is scaled into fitted-image space; the fit
    // offset is added only when drawing or hit testing.
    viewFrame_ = birdseye::ScaleViewFrame({visible.left, visible.top, visible.right, visible.bottom}, fit_.scale);
    Invalidate(FALSE);
}

void CToolBirdsEye::OnSize(UINT type, int cx, int cy)
{
    CToolBase::OnSize(type, cx, cy);
    // After OnDestroy the sizes are zero, so nothing is fitted until FitImage runs again.
    if (!HasChain() || imageWidth_ == 0 || imageHeight_ == 0)
        return;
    // This uses the new size from the message rather than asking for the client rectangle.
    if (birdseye::FitImage(imageWidth_, imageHeight_, cx, cy, &fit_))
        chain_.SetScale(fit_.scale);
    if (HasViewAndChain()) {
        const RECT visible = targetRecord_->view->GetVisibleRect();
        viewFrame_ = birdseye::ScaleViewFrame({visible.left, visible.top, visible.right, visible.bottom}, fit_.scale);
    }
    Invalidate(FALSE);
}

void CToolBirdsEye::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The 100 by 100 minimum client is turned into the outer window size that tracking limits
    // expect.
    RECT frame{0, 0, kMinimumClient, kMinimumClient};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    info->ptMinTrackSize.x = frame.right - frame.left;
    info->ptMinTrackSize.y = frame.bottom - frame.top;
}

void CToolBirdsEye::OnDestroy()
{
    CToolBase::OnDestroy();
    // The next window builds them anew.
    chain_.DestroyAll();
    // Zero sizes make OnSize skip fitting until a chain is built and fitted again.
    imageWidth_ = imageHeight_ = 0;
    dragging_ = false;
}

// ---------------------------------------------------------------- painting

BOOL CToolBirdsEye::OnEraseBkgnd(CDC*)
{
    // The paint fills around the image itself.
    return TRUE;
}

// Asks the chain for a tile grid covering the scaled image, then locks each tile, draws it at the
// fit offset and unlocks it. The first error stops both loops.
void CToolBirdsEye::PaintImage(HDC dc, const RECT& client)
{
    // Adding 0.5 rounds: 999 pixels at scale 0.15 gives 149.85, plus 0.5 is 150.35, which
    // truncates to 150.
    const RECT scaled{0, 0, static_cast<LONG>(imageWidth_ * fit_.scale + 0.5),
                      static_cast<LONG>(imageHeight_ * fit_.scale + 0.5)};
    IVorlatTileGrid* grid = nullptr;
    IVorlatFilterChain* chain = chain_.GetChain();
    IVorlatError* err = chain->MapRect(&grid, scaled);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    for (int32_t row = 0; grid && !err && row < grid->GetRows(); ++row) {
        for (int32_t column = 0; !err && column < grid->GetColumns(); ++column) {
            void* pixels = nullptr;
            RECT tile{}, used{};
            int32_t rowBytes = 0;
            if ((err = chain->LockTile(&pixels, &tile, &used, &rowBytes, *grid, column, row, nullptr)) != nullptr)
                break;
            const int32_t width = used.right - used.left;
            const int32_t height = used.bottom - used.top;
            // Dividing the row stride by 3 bytes per 24-bit pixel gives the DIB width, for example
            // 300 bytes gives 100 pixels.
            info.bmiHeader.biWidth = rowBytes / 3;
            // A negative height makes a top-down DIB, so the first row in memory is the top of the
            // tile.
            info.bmiHeader.biHeight = -(tile.bottom - tile.top);
            ::StretchDIBits(dc, fit_.offset.x + used.left, fit_.offset.y + used.top, width, height,
                            used.left - tile.left, tile.bottom - used.bottom, width, height, pixels, &info,
                            DIB_RGB_COLORS, SRCCOPY);
            err = chain->UnlockTile(*grid, column, row);
        }
    }
    if (grid)
        grid->Destroy();
    // Posted, so the warning reaches the main window after painting. The error list is destroyed
    // whether or not it held a page file failure.
    if (err) {
        // Posted: a message box inside the paint would paint again.
        if (HoldsPageFileFailure(err))
            if (CWnd* main = AfxGetMainWnd())
                ::PostMessageA(main->m_hWnd, kPageFileWarning, 0, 0);
        err->Destroy();
    }
    (void)client;
}

void CToolBirdsEye::OnPaint()
{
    CPaintDC paint(m_hWnd);
    HDC dc = paint.m_hDC;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
    // Without an image, the whole client is filled, since background erasing is suppressed.
    if (!HasChain() || !targetRecord_) {
        ::FillRect(dc, &client, face);
        return;
    }
    const RECT image{fit_.offset.x, fit_.offset.y, fit_.offset.x + static_cast<LONG>(imageWidth_ * fit_.scale + 0.5),
                     fit_.offset.y + static_cast<LONG>(imageHeight_ * fit_.scale + 0.5)};
    // Top and bottom strips span the full width, and left and right strips sit between the image's
    // top and bottom. Empty strips are skipped, such as the sides when the image fills the width.
    const RECT around[] = {{client.left, client.top, client.right, image.top},
                           {client.left, image.bottom, client.right, client.bottom},
                           {client.left, image.top, image.left, image.bottom},
                           {image.right, image.top, client.right, image.bottom}};
    for (const RECT& part : around)
        if (!::IsRectEmpty(&part))
            ::FillRect(dc, &part, face);
    PaintImage(dc, client);
    if (targetRecord_->view) {
        RECT frame{viewFrame_.left, viewFrame_.top, viewFrame_.right, viewFrame_.bottom};
        ::OffsetRect(&frame, fit_.offset.x, fit_.offset.y);
        // A two-pixel frame: the outer outline, then the same outline inset by one pixel.
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        ::FrameRect(dc, &frame, red);
        ::InflateRect(&frame, -1, -1);
        ::FrameRect(dc, &frame, red);
        ::DeleteObject(red);
    }
}

// ---------------------------------------------------------------- dragging

bool CToolBirdsEye::IsOverFrame(POINT client) const
{
    if (!HasViewAndChain())
        return false;
    const RECT frame{viewFrame_.left, viewFrame_.top, viewFrame_.right, viewFrame_.bottom};
    // Subtracting the offset moves the client point into the same fitted-image space as
    // `viewFrame_`.
    const POINT at{client.x - fit_.offset.x, client.y - fit_.offset.y};
    return ::PtInRect(&frame, at) != FALSE;
}

BOOL CToolBirdsEye::OnSetCursor(CWindow wnd, UINT hitTest, UINT message)
{
    // Outside the client area, default handling keeps the border and resize cursors.
    if (hitTest != HTCLIENT)
        return static_cast<BOOL>(Default());
    POINT at{};
    ::GetCursorPos(&at);
    ::ScreenToClient(m_hWnd, &at);
    ::SetCursor(dragging_           ? ProgramCursor(kCursorDragging)
                : IsOverFrame(at)   ? ProgramCursor(kCursorOverFrame)
                                    : ::LoadCursorA(nullptr, IDC_ARROW));
    (void)wnd;
    (void)message;
    return TRUE;
}

// Only a press inside the frame starts a drag. Capture keeps mouse messages arriving while the
// pointer leaves the palette, and the grab point and frame origin are the baseline for every move.
void CToolBirdsEye::OnLButtonDown(UINT, CPoint point)
{
    if (!IsOverFrame(point))
        return;
    dragging_ = true;
    SetCapture();
    grabPoint_ = {point.x - fit_.offset.x, point.y - fit_.offset.y};
    frameOrigin_ = {viewFrame_.left, viewFrame_.top};
    ::SetCursor(ProgramCursor(kCursorDragging));
}

void CToolBirdsEye::OnMouseMove(UINT, CPoint point)
{
    // Returns when the scale is zero or less, before it is used to map the frame back to image
    // coordinates.
    if (!dragging_ || !HasViewAndChain() || fit_.scale <= 0.0)
        return;
    const birdseye::Point origin =
        birdseye::DragFrameOrigin(frameOrigin_, grabPoint_, {point.x, point.y}, fit_.offset, viewFrame_, imageWidth_,
                                  imageHeight_, fit_.scale);
    const birdseye::Point image = birdseye::FrameOriginToImage(origin, fit_.scale);
    // The view is scrolled, and UpdateViewFrame then reads its visible rectangle back, so the
    // frame shows where the view actually went.
    targetRecord_->view->ScrollToImagePoint(POINT{image.x, image.y});
    UpdateViewFrame();
}

void CToolBirdsEye::OnLButtonUp(UINT, CPoint)
{
    if (dragging_)
        ::ReleaseCapture();
}

void CToolBirdsEye::OnCaptureChanged(CWindow)
{
    dragging_ = false;
}
