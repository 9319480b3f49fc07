#include "app/palettes/tool_birds_eye.h"

#include <algorithm>

#include "app/core/demosaic/debayer_single.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/develop_setup.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/palette_table.h"
#include "clx/app.h"
#include "filters/BGRizeFilter.h"
#include "filters/VorlatFilterQRV.h"
#include "filters/VorlatFilterScale.h"
#include "filters/VorlatFilterTransform.h"

namespace {

constexpr int32_t kRawColourSpace = 64;
constexpr int32_t kScaleMethod = 2;
// The monitor's slot among the colour profiles.
constexpr int32_t kMonitorProfile = 3;
// Posted to the main window: the page file is full.
constexpr UINT kPageFileWarning = 0x8019;
constexpr int kMinimumClient = 100;
constexpr UINT kCursorOverFrame = 252;
constexpr UINT kCursorDragging = 258;

HCURSOR ProgramCursor(UINT id)
{
    HCURSOR cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    return cursor ? cursor : ::LoadCursorA(nullptr, IDC_ARROW);
}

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

CToolBirdsEye::~CToolBirdsEye()
{
    if (IsOpen())
        DestroyWindow();
    DestroyChain();
    DestroyFilters();
    colourEngine_.Set(nullptr);
}

BOOL CToolBirdsEye::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CToolBase::PreCreateWindow(cs))
        return FALSE;
    // No cursor and no brush: the palette sets its cursor and paints all of itself.
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

BOOL CToolBirdsEye::Create(CWnd* parent)
{
    const PaletteInfo& info = PaletteInfoOf(PaletteId::BirdsEye);
    if (!CreatePalette(info.titleStringId, info.resizable, parent, kPaletteStyle))
        return FALSE;
    // A stored size below the minimum grows to it.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (client.right < kMinimumClient || client.bottom < kMinimumClient) {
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

bool CToolBirdsEye::MakeFilters(IVorlatManager* manager)
{
    if (demosaic_)
        return manager == manager_;
    manager_ = manager;
    demosaic_ = new CDeBayerSingleFilter(manager);
    scale_ = new CVorlatFilterScale(manager, kScaleMethod);
    colour_ = new CVorlatFilterQRV(manager);
    transform_ = new CVorlatFilterTransform(manager);
    bgr_ = new CBGRizeFilter(manager);
    return true;
}

void CToolBirdsEye::DestroyFilters()
{
    delete demosaic_;
    delete scale_;
    delete colour_;
    delete transform_;
    delete bgr_;
    demosaic_ = nullptr;
    scale_ = nullptr;
    colour_ = nullptr;
    transform_ = nullptr;
    bgr_ = nullptr;
    manager_ = nullptr;
}

void CToolBirdsEye::DestroyChain()
{
    if (!chain_)
        return;
    // The chain lists the filters: it is disconnected and destroyed before them.
    if (connected_)
        DropChain(VorlatDataDisconnect(chain_, this));
    if (source_)
        DropChain(VorlatDataDisconnect(source_, chain_));
    connected_ = false;
    source_ = nullptr;
    while (chain_->GetFilterCount() > 0)
        DropChain(chain_->RemoveFilter(chain_->GetFilterCount() - 1));
    chain_->Destroy();
    chain_ = nullptr;
}

bool CToolBirdsEye::BuildChain()
{
    IVorlatManager* manager = GetImageViewHost().GetDrawingManager();
    if (!targetRecord_ || !targetRecord_->imageData || !manager || !MakeFilters(manager))
        return false;
    if (DropChain(manager->CreateFilterChain(&chain_)) || !chain_) {
        chain_ = nullptr;
        return false;
    }
    IVorlatError* err = nullptr;
    const auto failed = [&err](int line, IVorlatError* result) {
        return VorlatFailed(&err, VorlatFourCC("BEye"), line, result);
    };
    bool ok = !failed(__LINE__, scale_->SetScale(1.0, false));
    IVorlatFilter* const members[] = {demosaic_, scale_, colour_, transform_, bgr_};
    for (IVorlatFilter* filter : members)
        ok = ok && !failed(__LINE__, chain_->AddFilter(filter, -1));

    int32_t colourSpace = 0;
    ok = ok && !failed(__LINE__, targetRecord_->imageData->GetColorSpace(&colourSpace));
    for (IVorlatFilter* filter : members)
        ok = ok && !failed(__LINE__, filter->Enable(true, false));
    const CDevelopParams params(*targetRecord_);
    if (ok && colourSpace == kRawColourSpace)
        ConfigureDemosaic(demosaic_, &params);
    else
        ok = ok && !failed(__LINE__, demosaic_->Enable(false, false));

    if (ok && !CreateColorEngine(colourEngine_, &params, kMonitorProfile, 8)) {
        ok = false;
        AfxMessageBox(static_cast<UINT>(kMessageEngineFailed), MB_OK | MB_ICONEXCLAMATION);
    }
    if (ok && colour_->GetQRVEngine() != colourEngine_.Get())
        ok = !failed(__LINE__, colour_->SetQRVEngine(colourEngine_.Get(), false));

    if (ok && !failed(__LINE__, VorlatDataConnect(targetRecord_->imageData, chain_))) {
        source_ = targetRecord_->imageData;
        connected_ = !failed(__LINE__, VorlatDataConnect(chain_, this));
        ok = connected_;
    } else {
        ok = false;
    }
    DropChain(err);
    if (!ok)
        DestroyChain();
    return ok;
}

bool CToolBirdsEye::IsDemosaicEnabled() const
{
    return demosaic_ && demosaic_->IsEnabled();
}

IVorlatError* CToolBirdsEye::VorlatNotify(const IVorlatDataSource*, int32_t code, void* param)
{
    if (!IsOpen())
        return nullptr;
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
    const bool shown = count == 1 && record && record->imageData;
    targetRecord_ = shown ? record : nullptr;
    if (!IsOpen())
        return;
    if (shown) {
        if (!chain_) {
            BuildChain();
        } else if (source_ != record->imageData) {
            source_ = nullptr;
            if (DropChain(chain_->UseSource(record->imageData, nullptr))) {
                DestroyChain();
                if (BuildChain())
                    DropChain(VorlatSendDataNotification(record->imageData, kVorlatNotifyUpdateAll, nullptr));
            } else {
                source_ = record->imageData;
            }
        }
        FitImage();
    } else if (chain_) {
        // The chain holds the former image; it goes with it.
        DestroyChain();
    }
    Invalidate(TRUE);
}

bool CToolBirdsEye::HasViewAndChain() const
{
    return targetRecord_ && targetRecord_->view && chain_;
}

void CToolBirdsEye::FitImage()
{
    if (!IsOpen() || !targetRecord_ || !chain_)
        return;
    DropChain(transform_->SetTransform(targetRecord_->flip != 0, static_cast<double>(targetRecord_->rotation), false,
                                       true));
    // The developed image's size, as the view shows it: a raw image's
    // demosaic gives up a margin.
    int32_t width = 0;
    int32_t height = 0;
    if (DropChain(demosaic_->GetSize(&width, &height)))
        GetDevelopedImageSize(targetRecord_->imageData, &width, &height);
    birdseye::RotatedSize(width, height, targetRecord_->rotation, &imageWidth_, &imageHeight_);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (birdseye::FitImage(imageWidth_, imageHeight_, client.right, client.bottom, &fit_))
        DropChain(scale_->SetScale(fit_.scale, true));
    UpdateViewFrame();
    Invalidate(TRUE);
}

void CToolBirdsEye::UpdateViewFrame()
{
    if (!IsOpen() || !HasViewAndChain())
        return;
    const RECT visible = targetRecord_->view->GetVisibleRect();
    viewFrame_ = birdseye::ScaleViewFrame({visible.left, visible.top, visible.right, visible.bottom}, fit_.scale);
    Invalidate(FALSE);
}

void CToolBirdsEye::OnSize(UINT type, int cx, int cy)
{
    CToolBase::OnSize(type, cx, cy);
    if (!scale_ || !chain_ || imageWidth_ == 0 || imageHeight_ == 0)
        return;
    if (birdseye::FitImage(imageWidth_, imageHeight_, cx, cy, &fit_))
        DropChain(scale_->SetScale(fit_.scale, true));
    if (HasViewAndChain()) {
        const RECT visible = targetRecord_->view->GetVisibleRect();
        viewFrame_ = birdseye::ScaleViewFrame({visible.left, visible.top, visible.right, visible.bottom}, fit_.scale);
    }
    Invalidate(FALSE);
}

void CToolBirdsEye::OnGetMinMaxInfo(MINMAXINFO* info)
{
    RECT frame{0, 0, kMinimumClient, kMinimumClient};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    info->ptMinTrackSize.x = frame.right - frame.left;
    info->ptMinTrackSize.y = frame.bottom - frame.top;
}

void CToolBirdsEye::OnDestroy()
{
    CToolBase::OnDestroy();
    DestroyChain();
    DestroyFilters();
    imageWidth_ = imageHeight_ = 0;
    dragging_ = false;
}

// ---------------------------------------------------------------- painting

BOOL CToolBirdsEye::OnEraseBkgnd(CDC*)
{
    // The paint fills around the image itself.
    return TRUE;
}

void CToolBirdsEye::PaintImage(HDC dc, const RECT& client)
{
    const RECT scaled{0, 0, static_cast<LONG>(imageWidth_ * fit_.scale + 0.5),
                      static_cast<LONG>(imageHeight_ * fit_.scale + 0.5)};
    IVorlatTileGrid* grid = nullptr;
    IVorlatError* err = chain_->MapRect(&grid, scaled);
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
            if ((err = chain_->LockTile(&pixels, &tile, &used, &rowBytes, *grid, column, row, nullptr)) != nullptr)
                break;
            const int32_t width = used.right - used.left;
            const int32_t height = used.bottom - used.top;
            info.bmiHeader.biWidth = rowBytes / 3;
            info.bmiHeader.biHeight = -(tile.bottom - tile.top);
            ::StretchDIBits(dc, fit_.offset.x + used.left, fit_.offset.y + used.top, width, height,
                            used.left - tile.left, tile.bottom - used.bottom, width, height, pixels, &info,
                            DIB_RGB_COLORS, SRCCOPY);
            err = chain_->UnlockTile(*grid, column, row);
        }
    }
    if (grid)
        grid->Destroy();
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
    if (!chain_ || !targetRecord_) {
        ::FillRect(dc, &client, face);
        return;
    }
    const RECT image{fit_.offset.x, fit_.offset.y, fit_.offset.x + static_cast<LONG>(imageWidth_ * fit_.scale + 0.5),
                     fit_.offset.y + static_cast<LONG>(imageHeight_ * fit_.scale + 0.5)};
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
    const POINT at{client.x - fit_.offset.x, client.y - fit_.offset.y};
    return ::PtInRect(&frame, at) != FALSE;
}

BOOL CToolBirdsEye::OnSetCursor(CWindow wnd, UINT hitTest, UINT message)
{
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
    if (!dragging_ || !HasViewAndChain() || fit_.scale <= 0.0)
        return;
    const birdseye::Point origin =
        birdseye::DragFrameOrigin(frameOrigin_, grabPoint_, {point.x, point.y}, fit_.offset, viewFrame_, imageWidth_,
                                  imageHeight_, fit_.scale);
    const birdseye::Point image = birdseye::FrameOriginToImage(origin, fit_.scale);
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
