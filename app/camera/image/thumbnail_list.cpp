#include "app/camera/image/thumbnail_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "Vorlat/VorlatFilterChain.h"
#include "Vorlat/VorlatManager.h"
#include "Vorlat/VorlatTileGrid.h"
#include "app/core/camera_images/sidecar_file.h"
#include "app/core/demosaic/debayer_single.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/develop_setup.h"
#include "app/core/engine/tone_tables.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/docview/chain_drawing.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/save/develop_save.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/errorlog/error_log.h"
#include "filters/BGRizeFilter.h"
#include "filters/VorlatFilterQRV.h"
#include "filters/VorlatFilterScale.h"
#include "filters/VorlatFilterTransform.h"
#include "clx/app.h"
#include "clx/frame.h"
#include "clx/msgmap.h"

IMPLEMENT_DYNAMIC(CQzThumbnailListItem, CQzListItem)

namespace {

constexpr int32_t kThumbnailFile = VorlatFourCC("Thmb");
constexpr int32_t kTransformCode = VorlatFourCC("xfrm");
constexpr int32_t kScaleMethod = 2;
constexpr int32_t kErrNoFilter = 1005;
constexpr int32_t kCellMargin = 8;
constexpr int32_t kSquareTop = 4;
constexpr int32_t kCrossInset = 5;
constexpr int32_t kCaptionGap = 2;
constexpr UINT kSidecarNotWritten = 16393;
constexpr UINT kSidecarDiskFull = 16394;
constexpr UINT kSidecarNotRead = 9560;

bool HoldsValue(const IVorlatError* err, int32_t value)
{
    for (; err; err = err->Next())
        if (err->GetValue() == value)
            return true;
    return false;
}

// Every filter of the preview chain is a filter base.
void DeleteFilter(IVorlatFilter* filter)
{
    delete static_cast<CVorlatFilterBase*>(filter);
}

IVorlatError* AppendOwned(IVorlatFilterChain* chain, CVorlatFilterBase* filter)
{
    if (!filter) {
        IVorlatError* err = nullptr;
        IVorlatError::Add(&err, kThumbnailFile, __LINE__, 0, kErrNoFilter);
        return err;
    }
    if (IVorlatError* added = chain->AddFilterAutoDelete(filter, DeleteFilter, -1)) {
        DeleteFilter(filter);
        return added;
    }
    return nullptr;
}

// What went wrong, for the error log: the deepest cause first, then where
// each frame of the chain was added.
std::string DescribeFailure(const IVorlatError* err)
{
    static const struct {
        int32_t value;
        const char* text;
    } known[] = {{kVorlatErrAllocation, "not enough memory"},
                 {kVorlatErrPageFile, "the page file could not be written"},
                 {kVorlatErrState, "a filter was not ready"},
                 {kVorlatErrColorSpace, "colour space not supported"},
                 {kVorlatErrArrayTooSmall, "size out of range"}};
    std::string text;
    if (err) {
        if (const char* deepest = err->GetDeepestString())
            text = deepest;
        else {
            const int32_t value = err->GetDeepestValue();
            text = "error " + std::to_string(value);
            for (const auto& k : known)
                if (k.value == value)
                    text += std::string(" (") + k.text + ")";
        }
    }
    text += " at";
    for (; err; err = err->Next()) {
        char place[32] = "";
        err->Location(place);
        text += std::string(" ") + place;
    }
    return text;
}

}  // namespace

SIZE GetThumbnailCellSize()
{
    return SIZE{kThumbnailSide + kCellMargin, kThumbnailSide + kCellMargin + shell::GetUiFontHeight()};
}

CQzThumbnailListItem::CQzThumbnailListItem() = default;

CQzThumbnailListItem::~CQzThumbnailListItem()
{
    DestroyPreviewChain();
}

void CQzThumbnailListItem::SetPath(const std::string& path)
{
    path_ = path;
    settingsPath_ = camimg::SidecarPath(path);
}

bool CQzThumbnailListItem::WriteItemSettings(bool tell)
{
    errno = 0;
    bool written = false;
    if (settingsLoaded_)
        written = camimg::WriteSidecarFile(settingsPath_.c_str(), camimg::EncodeSidecar(record_, saved_));
    else
        errno = EIO;  // a sidecar not read whole holds settings the record never had
    // The old sidecar stays. Said once, not at every change while the disk stays full.
    if (!written && !sidecarFailed_ && tell) {
        CString text;
        if (!settingsLoaded_) {
            // Not a failed save: the sidecar's settings were never read.
            AfxFormatString2(text, kSidecarNotRead, std::to_string(id_).c_str(), settingsPath_.c_str());
        } else {
            AfxFormatString1(text, errno == ENOSPC ? kSidecarDiskFull : kSidecarNotWritten, settingsPath_.c_str());
        }
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    sidecarFailed_ = !written;
    return written;
}

void CQzThumbnailListItem::DestroyPreviewChain()
{
    if (!chain_)
        return;
    CEngineLockHold hold;
    // The filters go with the chain before the engine they use.
    chain_->Destroy();
    chain_ = nullptr;
    colourEngine_.Set(nullptr);
}

IVorlatError* CQzThumbnailListItem::AppendDemosaic(IVorlatManager* manager, CDevelopParams& params, int32_t* width,
                                                   int32_t* height)
{
    auto* demosaic = new (std::nothrow) CDeBayerSingleFilter(manager);
    IVorlatError* err = nullptr;
    // Set up before it joins the chain: the resampling of the camera's large
    // mosaic announces a new size, which the chain cannot answer before the
    // mosaic is connected to it.
    if (demosaic && !ConfigureDemosaic(demosaic, &params)) {
        delete demosaic;
        IVorlatError::Add(&err, kThumbnailFile, __LINE__, "the demosaic refused the mosaic");
        return err;
    }
    if ((err = AppendOwned(chain_, demosaic)))
        return err;
    return demosaic->GetOutputSize(*width, *height, width, height);
}

IVorlatError* CQzThumbnailListItem::AppendColour(IVorlatManager* manager, CDevelopParams& params,
                                                 CVorlatFilterQRV** appended)
{
    auto* colour = new (std::nothrow) CVorlatFilterQRV(manager);
    if (IVorlatError* err = AppendOwned(chain_, colour))
        return err;
    *appended = colour;
    IVorlatError* err = nullptr;
    if (!CreateColorEngine(colourEngine_, &params, 0, 8)) {
        IVorlatError::Add(&err, kThumbnailFile, __LINE__, "CMSError");
        return err;
    }
    return colour->SetQRVEngine(colourEngine_.Get(), false);
}

void CQzThumbnailListItem::BuildPreviewChain(IVorlatManager* manager)
{
    // Without its settings the cell would show the picture turned as it is
    // not: it keeps the X until they are read.
    if (record_.secondData && manager && settingsLoaded_) {
        DestroyPreviewChain();
        CEngineLockHold hold;
        IVorlatError* err = manager->CreateFilterChain(&chain_);
        int32_t width = 0, height = 0, colorSpace = 0;
        if (!err)
            err = record_.secondData->GetWidth(&width);
        if (!err)
            err = record_.secondData->GetHeight(&height);
        if (!err)
            err = record_.secondData->GetColorSpace(&colorSpace);
        // A file with raw data only has its mosaic for a preview: developed
        // as the image view develops it (fast demosaic, camera colours into
        // the working space), the scale between the two, so that the colour
        // engine sees 80 pixels only.
        const bool mosaic = !err && colorSpace == kDeBayerInputColorSpace;
        CDevelopParams params(record_);
        params.source = record_.secondData;
        if (mosaic)
            err = AppendDemosaic(manager, params, &width, &height);
        const int32_t longer = std::max(width, height);
        // A square preview is never scaled.
        CVorlatFilterScale* scale = nullptr;
        if (!err && longer != kThumbnailSide && width != height) {
            scale = new (std::nothrow) CVorlatFilterScale(manager, kScaleMethod);
            err = AppendOwned(chain_, scale);
            if (!err)
                err = scale->SetScale(1.0, true);
        }
        CVorlatFilterQRV* colour = nullptr;
        if (!err && mosaic)
            err = AppendColour(manager, params, &colour);
        CVorlatFilterTransform* transform = nullptr;
        if (!err) {
            transform = new (std::nothrow) CVorlatFilterTransform(manager);
            err = AppendOwned(chain_, transform);
        }
        if (!err)
            err = AppendOwned(chain_, new (std::nothrow) CBGRizeFilter(manager));
        if (!err)
            err = VorlatDataConnect(record_.secondData, chain_);
        if (!err)
            err = VorlatDataConnect(chain_, this);
        // The camera's tone as the view's develop applies it, without the
        // white balance and exposure edits: the picture as shot, as a JPEG's
        // cell shows it.
        if (!err && colour)
            err = ComposeInputTables(&params, colour, true);
        // A picture hundreds of times as long as it is wide keeps a row of one pixel.
        if (!err && scale && longer > 0) {
            const double factor = static_cast<double>(kThumbnailSide) / longer;
            err = scale->SetScale(FactorKeepingOnePixel(width, factor), FactorKeepingOnePixel(height, factor), true);
        }
        // The cell's size is the turned picture's: a quarter turn stands it upright.
        if (!err)
            err = transform->SetTransform(record_.flip != 0, static_cast<double>(record_.rotation), true, true);
        if (!err) {
            int32_t outWidth = 0, outHeight = 0;
            err = chain_->GetWidth(&outWidth);
            if (!err)
                err = chain_->GetHeight(&outHeight);
            previewSize_ = SIZE{outWidth, outHeight};
        }
        if (err) {
            // The cell shows the X; the log says which picture and why.
            char line[MAX_PATH + 512];
            std::snprintf(line, sizeof line, "Thumbnail %lu (%s) cannot be drawn: %s",
                          static_cast<unsigned long>(id_), path_.c_str(), DescribeFailure(err).c_str());
            // Recorded outside a run as well: a thumbnail fails whenever it
            // is drawn, and the X alone does not say why.
            const bool logging = shell::IsErrorLogging();
            shell::SetErrorLogging(true);
            shell::WriteErrorLog(line);
            shell::SetErrorLogging(logging);
            err->Destroy();
            if (chain_)
                chain_->Destroy();
            chain_ = nullptr;
            colourEngine_.Set(nullptr);
        }
    }
    RepaintCell();
}

void CQzThumbnailListItem::UpdateTransform()
{
    if (!chain_)
        return;
    CEngineLockHold hold;
    const int32_t at = chain_->FindFilterCode(kTransformCode, 0);
    auto* transform = at >= 0 ? dynamic_cast<CVorlatFilterTransform*>(chain_->GetFilter(at)) : nullptr;
    if (!transform)
        return;
    if (IVorlatError* err =
            transform->SetTransform(record_.flip != 0, static_cast<double>(record_.rotation), true, true))
        err->Destroy();
    int32_t width = 0, height = 0;
    if (!chain_->GetWidth(&width) && !chain_->GetHeight(&height))
        previewSize_ = SIZE{width, height};
    RepaintCell();
}

IVorlatError* CQzThumbnailListItem::VorlatNotify(const IVorlatDataSource*, int32_t, void*)
{
    RepaintCell();
    return nullptr;
}

void CQzThumbnailListItem::RepaintCell()
{
    if (m_owner && m_owner->m_hWnd) {
        const int index = m_owner->FindItem(this);
        if (index >= 0)
            m_owner->RedrawItem(index, kFullPaint);
    }
}

int CQzThumbnailListItem::Draw(CQzListBox* list, CDC* dc, int)
{
    Paint(list, dc->m_hDC);
    return 1;
}

void CQzThumbnailListItem::Paint(CQzListBox* list, HDC target)
{
    const SIZE cell = GetThumbnailCellSize();
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, cell.cx, cell.cy);
    if (!dc || !bitmap) {
        if (bitmap)
            ::DeleteObject(bitmap);
        if (dc)
            ::DeleteDC(dc);
        return;
    }
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    const bool selected = IsSelected();
    RECT whole = {0, 0, cell.cx, cell.cy};
    ::FillRect(dc, &whole, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    const int32_t left = (cell.cx - kThumbnailSide) / 2;
    RECT square = {left, kSquareTop, left + kThumbnailSide, kSquareTop + kThumbnailSide};
    ::FillRect(dc, &square, ::GetSysColorBrush(COLOR_BTNSHADOW));

    bool drawn = false;
    if (chain_) {
        CEngineLockHold hold;
        const RECT output = {0, 0, previewSize_.cx, previewSize_.cy};
        const POINT at = {square.left + (kThumbnailSide - previewSize_.cx) / 2,
                          square.top + (kThumbnailSide - previewSize_.cy) / 2};
        if (IVorlatError* err = DrawChainOutput(dc, chain_, output, at, &drawn)) {
            if (HoldsValue(err, kVorlatErrPageFile))
                if (HWND main = GetImageViewHost().GetMainWindow())
                    ::PostMessageA(main, kWmTempDiskFull, 0, 0);
            err->Destroy();
        }
    }
    if (!chain_) {
        HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::MoveToEx(dc, square.left + kCrossInset, square.top + kCrossInset, nullptr);
        ::LineTo(dc, square.right - kCrossInset, square.bottom - kCrossInset);
        ::MoveToEx(dc, square.right - kCrossInset - 1, square.top + kCrossInset, nullptr);
        ::LineTo(dc, square.left + kCrossInset - 1, square.bottom - kCrossInset);
        ::SelectObject(dc, oldPen);
    }
    (void)drawn;

    char caption[16];
    std::snprintf(caption, sizeof caption, "%lu", static_cast<unsigned long>(id_));
    HGDIOBJ oldFont = ::SelectObject(dc, shell::GetUiFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    RECT text = {0, square.bottom + kCaptionGap, cell.cx, cell.cy};
    ::DrawTextA(dc, caption, -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc, oldFont);

    if (list && list->m_hWnd && ::GetFocus() == list->m_hWnd && list->GetCurrentItem() == list->FindItem(this)) {
        // Every second pixel of the border.
        const COLORREF colour = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        for (int32_t x = 0; x < cell.cx; x += 2) {
            ::SetPixel(dc, x, 0, colour);
            ::SetPixel(dc, x, cell.cy - 1, colour);
        }
        for (int32_t y = 0; y < cell.cy; y += 2) {
            ::SetPixel(dc, 0, y, colour);
            ::SetPixel(dc, cell.cx - 1, y, colour);
        }
    }
    ::BitBlt(target, 0, 0, cell.cx, cell.cy, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

// ---------------------------------------------------------------- the strip

BEGIN_MESSAGE_MAP(CQzThumbnailListBox, CQzListBox)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CQzThumbnailListItem* CQzThumbnailListBox::GetThumbnailItem(int index)
{
    CQzListItem* item = nullptr;
    GetItem(index, &item);
    return dynamic_cast<CQzThumbnailListItem*>(item);
}

namespace {

// Ctrl goes on to the window under the pointer, so that the image view's
// zoom cursor follows the key while the strip has the focus.
void PassCtrlOn(HWND self, UINT message, UINT key, UINT repeat, UINT flags)
{
    if (key != VK_CONTROL)
        return;
    POINT at{};
    ::GetCursorPos(&at);
    HWND under = ::WindowFromPoint(at);
    if (under && under != self)
        ::PostMessageA(under, message, key, MAKELPARAM(repeat, flags));
}

}  // namespace

void CQzThumbnailListBox::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    PassCtrlOn(m_hWnd, WM_KEYDOWN, key, repeat, flags);
    CQzListBox::OnKeyDown(key, repeat, flags);
}

void CQzThumbnailListBox::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    PassCtrlOn(m_hWnd, WM_KEYUP, key, repeat, flags);
    Default();
}

LRESULT CQzThumbnailListBox::OnNcHitTest(CPoint)
{
    // In context-help mode the whole strip answers as client area.
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        if (frame->m_bHelpMode)
            return HTCLIENT;
    return static_cast<LRESULT>(Default());
}
