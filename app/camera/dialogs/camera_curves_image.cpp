/*
 * Owns a child window that shows the sample image through a filter chain: a colour filter driven
 * by a colour engine, then a pixel-order filter, with the chain feeding this window as its data
 * destination. OnCreate builds the chain and tears it all down on failure. SetCurve later pushes
 * new input tables into the colour filter. VorlatNotify turns chain updates into invalidations,
 * and OnPaint pulls the output through a memory bitmap. Work on the chain and engine is done under
 * CEngineLockHold.
 */
#include "app/camera/dialogs/camera_curves_image.h"

#include <algorithm>
#include <new>
#include <string>

#include "Vorlat/VorlatFilterChain.h"
#include "Vorlat/VorlatManager.h"
#include "Vorlat/VorlatTileGrid.h"
#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/core/camera_sample/camera_curve_sample.h"
#include "app/core/docview/chain_drawing.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/sample_color.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/load/image_load.h"
#include "app/core/record/image_record.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/shell/program_folder.h"
#include "clx/app.h"
#include "clx/msgmap.h"
#include "filters/BGRizeFilter.h"
#include "filters/VorlatFilterQRV.h"

namespace {

constexpr UINT kSampleNotLoaded = 9602;
constexpr UINT kEngineMessage = 6146;
constexpr uint32_t kChainFailed = 1;
// The monitor profile, 8 bits out.
constexpr int32_t kMonitorProfile = 3;
constexpr int32_t kOutputBits = 8;
constexpr uint32_t kDropperSampleSize = 1068;
// The input tables: 12-bit raw values in, 16 bits out.
constexpr int32_t kTableBits = 12;
constexpr int32_t kTableValueBits = 16;
// The colour filter's position in the chain: the first colour filter.
constexpr int32_t kColourStage = 0;

// Rounds a 16-bit value to the nearest 8-bit one: 65535 gives 255, and 32768 gives (8355840 +
// 32767) / 65535 = 128.
int32_t ScaleWord(uint16_t v)
{
    return (int32_t{v} * 255 + 32767) / 65535;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCameraCurvesImage, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CCameraCurvesImage::CCameraCurvesImage() = default;

CCameraCurvesImage::~CCameraCurvesImage()
{
    ReleaseAll();
}

BOOL CCameraCurvesImage::Create(const RECT& rect, CWnd* parent, UINT id)
{
    const char* windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::Create(windowClass, "Sample", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CCameraCurvesImage::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    const uint32_t message = BuildChain();
    if (message == 0)
        return 0;
    // Whatever BuildChain made before failing is undone, and -1 makes Create fail. kChainFailed
    // shows no box; the sample and engine messages do.
    ReleaseAll();
    if (message != kChainFailed)
        AfxMessageBox(message, MB_OK);
    return -1;
}

// The colour filter and the pixel-order filter on a chain over the sample,
// and the chain into this window.
uint32_t CCameraCurvesImage::BuildChain()
{
    IVorlatManager* manager = GetImageViewHost().GetDrawingManager();
    if (!manager)
        return kChainFailed;
    CEngineLockHold hold;
    // Filters are made only when absent; a failed nothrow allocation leaves the pointer null,
    // which the next check reports.
    if (!m_colour)
        m_colour = new (std::nothrow) CVorlatFilterQRV(manager);
    if (!m_bgr)
        m_bgr = new (std::nothrow) CBGRizeFilter(manager);
    // Throughout this method a true DropChain result counts as failure.
    if (!m_colour || !m_bgr || DropChain(manager->CreateFilterChain(&m_chain)) || !m_chain)
        return kChainFailed;

    m_record = std::make_unique<CImageRecord>();
    const std::string path = shell::GetProgramFolder() + qz::kCameraCurveSampleName;
    if (LoadImageFile(m_record.get(), path.c_str(), false, 0) != 0 || !m_record->imageData)
        return kSampleNotLoaded;

    const CDevelopParams params(*m_record);
    if (!CreateColorEngine(m_engine, &params, kMonitorProfile, kOutputBits) ||
        DropChain(m_colour->SetQRVEngine(m_engine.Get(), false)))
        return kEngineMessage;

    m_image = m_record->imageData;
    // The window holds a reference of its own here, given back in ReleaseAll.
    AddRefImageData(m_image);
    if (!GetDevelopedImageSize(m_image, &m_width, &m_height))
        return kChainFailed;
    // The colour filter comes first and the pixel-order filter second, both enabled, then the
    // image feeds the chain and the chain feeds this window. The first failing step stops the
    // rest, and OnCreate's ReleaseAll clears the partial chain.
    const bool built = !DropChain(m_chain->AddFilter(m_colour, -1)) && !DropChain(m_chain->AddFilter(m_bgr, -1)) &&
                       !DropChain(m_colour->Enable(true, false)) && !DropChain(m_bgr->Enable(true, false)) &&
                       !DropChain(VorlatDataConnect(m_image, m_chain)) && !DropChain(VorlatDataConnect(m_chain, this));
    return built ? 0 : kChainFailed;
}

void CCameraCurvesImage::ReleaseAll()
{
    CEngineLockHold hold;
    // ReleaseAll runs from both OnDestroy and the destructor; each member is nulled or reset, so
    // the second call frees nothing twice.
    m_engine.Set(nullptr);
    // The chain lists the filters: it goes before them.
    if (m_chain)
        m_chain->Destroy();
    m_chain = nullptr;
    if (m_image)
        ReleaseImageData(m_image);
    m_image = nullptr;
    m_record.reset();
    delete m_colour;
    delete m_bgr;
    m_colour = nullptr;
    m_bgr = nullptr;
}

void CCameraCurvesImage::OnDestroy()
{
    ReleaseAll();
    CWnd::OnDestroy();
}

// The camera's kind and colour mode without opening the camera: a preview
// without a camera shows the curve over the neutral base tone.
void CCameraCurvesImage::SetCurve(const CQzLutChannel& channel)
{
    // Zeros stand for no camera; with false the camera module is not loaded just for a preview.
    uint32_t kind = 0;
    uint32_t colour = 0;
    if (COrlaKavoSource* source = camdlg::GetCameraSource(false)) {
        kind = source->GetCameraKind();
        colour = source->GetCapability8156();
    }
    // Before creation there is no filter to feed. A failed build (no default tone) leaves the
    // filter's previous tables in place.
    if (!m_colour || !camdlg::BuildCameraCurvePreviewTables(channel, kind, colour, &m_tables))
        return;
    // The one composed table serves all three input channels, so the curve acts alike on each. Its
    // storage lives in m_tables for the window's life.
    const uint16_t* tables[3] = {m_tables.composed.data(), m_tables.composed.data(), m_tables.composed.data()};
    CEngineLockHold hold;
    DropChain(m_colour->SetLUT(false, true, tables, kTableBits, kTableValueBits, 3, true));
}

// For a 150-wide sample x is (201 - 150) / 2 = 25. A 300-wide sample gives -49, so its centre part
// shows.
POINT CCameraCurvesImage::Offset() const
{
    // Centred, rounded toward zero.
    return POINT{(kPreviewSide - m_width) / 2, (kPreviewSide - m_height) / 2};
}

IVorlatError* CCameraCurvesImage::VorlatNotify(const IVorlatDataSource*, int32_t code, void* param)
{
    if (!m_hWnd)
        return nullptr;
    // Code 0 carries the changed rectangle in sample coordinates, moved into client coordinates by
    // the centring offset; any other code repaints everything.
    if (code == 0 && param) {
        RECT changed = *static_cast<const RECT*>(param);
        const POINT offset = Offset();
        ::OffsetRect(&changed, offset.x, offset.y);
        ::InvalidateRect(m_hWnd, &changed, FALSE);
    } else {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    return nullptr;
}

// Into a bitmap of the button face, the visible part of the chain's output
// tile by tile at the centred place; then the bitmap to the window.
void CCameraCurvesImage::OnPaint()
{
    PAINTSTRUCT paint;
    HDC target = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Drawing into a memory bitmap and copying it out in one BitBlt keeps the face fill and the
    // image from reaching the screen separately.
    HDC dc = ::CreateCompatibleDC(target);
    HBITMAP bitmap = ::CreateCompatibleBitmap(target, client.right, client.bottom);
    if (dc && bitmap) {
        HGDIOBJ previous = ::SelectObject(dc, bitmap);
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        if (m_chain) {
            CEngineLockHold hold;
            const RECT output = {0, 0, std::min<int32_t>(client.right, m_width),
                                 std::min<int32_t>(client.bottom, m_height)};
            bool drawn = false;
            DropChain(DrawChainOutput(dc, m_chain, output, Offset(), &drawn));
        }
        ::BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        ::SelectObject(dc, previous);
    }
    // The bitmap is deselected above first, since GDI does not delete a bitmap still selected into
    // a DC. EndPaint runs even when the memory DC or bitmap failed, so the update region is still
    // validated.
    if (bitmap)
        ::DeleteObject(bitmap);
    if (dc)
        ::DeleteDC(dc);
    ::EndPaint(m_hWnd, &paint);
}

bool CCameraCurvesImage::ShowColourAt(CPoint point)
{
    IImageViewHost& host = GetImageViewHost();
    const POINT offset = Offset();
    // Client point to sample pixel: the reverse of the offset OnPaint draws at.
    const int32_t x = point.x - offset.x;
    const int32_t y = point.y - offset.y;
    VorlatPixel colour{};
    if (!m_chain || x < 0 || y < 0 || x >= m_width || y >= m_height ||
        !SampleImageColor(x, y, &colour, qz::GetDropperSampleSide(host.GetIntSetting(kDropperSampleSize, 0)), m_chain,
                          kColourStage, nullptr, nullptr, nullptr)) {
        host.ClearInformation();
        return false;
    }
    // Only the first three read-outs are filled and the other three stay -1. Colour space 32 gives
    // bytes as they are, 33 gives words scaled by ScaleWord, and any other space gives -1.
    int32_t values[6] = {-1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 3; ++i)
        values[i] = colour.colorSpace == 32 ? colour.bytes[i] : colour.colorSpace == 33 ? ScaleWord(colour.words[i]) : -1;
    host.ShowInformation(x, y, values);
    return true;
}

void CCameraCurvesImage::OnMouseMove(UINT, CPoint point)
{
    ShowColourAt(point);
}
