// The image view tests' fixture: a view on a record of a synthetic image in
// a frame of a chosen client size, a host that counts what reaches the
// program, and the chain's own output to compare the window's pixels with.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/input_profile.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/tests/engine_test_util.h"
#include "app/core/record/image_record.h"
#include "app/core/view_model/zoom.h"
#include "clx/document.h"
#include "clx/frame.h"
#include "testing/gui_test.h"

namespace docview_test {

using namespace engine_test;

// The record the next view shows (dynamic creation takes no arguments).
inline CImageRecord* nextRecord = nullptr;

// On the initial update the view takes its record from nextRecord, which ShowIn sets just before
// it creates the frame, and builds the pipeline with kHintBuildAll; both happen before the base
// class's own initial update runs.
class TestImageView : public CImageDisplayView {
    DECLARE_DYNCREATE(TestImageView)
public:
    void OnInitialUpdate() override
    {
        SetRecord(nextRecord);
        BuildPipeline(kHintBuildAll, 0.0);
        CImageDisplayView::OnInitialUpdate();
    }
    // Every total the scroll bars were given.
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault) override
    {
        // Each call is recorded before it is forwarded, so a test sees every total in the order
        // given, repeats included.
        totalsGiven.push_back(total);
        CImageDisplayView::SetScrollSizes(mapMode, total, page, line);
    }
    std::vector<CSize> totalsGiven;
};

// A plain document with nothing of its own; Show hands a new one to ShowIn for each frame.
class TestDoc : public CDocument {};

// An image document as the view sees it.
class FakeImageDoc : public CDocument, public IImageViewDocument {
public:
    // Only a reference is kept, so the record must outlive the document.
    explicit FakeImageDoc(CImageRecord& record) : record_(record) {}
    CImageRecord& GetImageRecord() override { return record_; }
    // Raw exactly when record.raw is nonzero, which MakeRecord sets only for raw images whose tags
    // were all added.
    bool IsRawImage() const override { return record_.raw != 0; }
    void SetShortTitle() override { SetTitle("short"); }

private:
    CImageRecord& record_;
};

// Counts what reaches the stand-in main window.
inline int diskFullPosts = 0;
// Each kWmSetPaletteTarget's wParam and lParam pair, in the order the window received them.
inline std::vector<std::pair<WPARAM, LPARAM>> paletteTargets;
inline std::vector<UINT> mainCommands;
inline LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == kWmTempDiskFull)
        ++diskFullPosts;
    if (msg == kWmSetPaletteTarget)
        paletteTargets.emplace_back(w, l);
    // Only the low word of wParam, the command id, is kept.
    if (msg == WM_COMMAND)
        mainCommands.push_back(LOWORD(w));
    return ::DefWindowProcA(hwnd, msg, w, l);
}

// A host that acts on nothing: each call the view makes is counted or stored, and each getter
// returns a field the test sets beforehand.
struct TestHost final : CQuietViewHost {
    void DoIdleWork() override { ++idleSlices; }
    int32_t GetSynchronousPainting() const override { return mark; }
    void SetSynchronousPainting(int32_t value) override { mark = value; }
    HWND GetMainWindow() const override { return main; }
    IVorlatManager* GetDrawingManager() const override { return drawing; }
    void ShowMessage(int32_t id) override { messages.push_back(id); }
    int32_t GetCursorMode() const override { return cursorMode; }
    void RefreshSizeFields() override { ++sizeFieldRefreshes; }
    bool IsSizePaletteOpen() const override { return sizePaletteOpen; }
    void ShowInformation(int32_t x, int32_t y, const int32_t values[6]) override
    {
        // The six values are copied into a Reading, so the stored entry does not depend on the
        // caller's array staying alive.
        information.push_back({x, y, {values[0], values[1], values[2], values[3], values[4], values[5]}});
    }
    void ClearInformation() override { ++informationCleared; }
    // The count is just the size of thumbnails, which the test fills.
    int32_t GetSelectedThumbnailCount() const override { return static_cast<int32_t>(thumbnails.size()); }
    // The callback is applied to each record in thumbnails in order; thumbnailTurns counts calls
    // to this method, not records, so it grows even when the list is empty.
    void TurnSelectedThumbnails(const std::function<void(CImageRecord&)>& turn) override
    {
        for (CImageRecord* record : thumbnails)
            turn(*record);
        ++thumbnailTurns;
    }

    IVorlatManager* drawing = nullptr;
    HWND main = nullptr;
    // The value GetSynchronousPainting returns and SetSynchronousPainting replaces.
    int32_t mark = 0;
    int32_t idleSlices = 0;
    std::vector<int32_t> messages;
    // The mouse tools.
    struct Reading {
        int32_t x, y;
        std::vector<int32_t> values;
    };
    int32_t cursorMode = 0;
    int32_t sizeFieldRefreshes = 0;
    bool sizePaletteOpen = false;
    std::vector<Reading> information;
    int32_t informationCleared = 0;
    std::vector<CImageRecord*> thumbnails;
    int thumbnailTurns = 0;
};

// A failing ASSERT_TRUE returns from this helper only, writing nothing; the calling test goes on
// running with the failure recorded.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The chain's own BGR output, tile by tile, as 0x00RRGGBB rows.
// The pixels of `area` at the chain's end, row by row.
inline std::vector<uint32_t> RenderChainPart(IVorlatFilterChain* chain, const RECT& area)
{
    // A negative width or height counts as zero and yields an empty result; each slot starts as
    // 0xFFFFFFFF, which no packed 0x00RRGGBB value can equal, so a pixel no tile covers stands
    // out.
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    std::vector<uint32_t> out(static_cast<size_t>(std::max(0, width)) * std::max(0, height), 0xFFFFFFFF);
    if (out.empty())
        return out;
    IVorlatTileGrid* grid = nullptr;
    // MapRect hands back a tile grid for the area; without one, every slot keeps its starting
    // value.
    EXPECT_EQ(0, Deepest(chain->MapRect(&grid, area)));
    if (!grid)
        return out;
    for (int32_t row = 0; row < grid->GetRows(); ++row) {
        for (int32_t column = 0; column < grid->GetColumns(); ++column) {
            void* pixels = nullptr;
            RECT tile{}, used{};
            int32_t rowBytes = 0;
            EXPECT_EQ(0, Deepest(chain->LockTile(&pixels, &tile, &used, &rowBytes, *grid, column, row, nullptr)));
            if (!pixels)
                continue;
            const auto* bytes = static_cast<const uint8_t*>(pixels);
            // Only the overlap of the tile's used rectangle with the area is copied, so tiles that
            // reach past the area's edges are clipped.
            for (int32_t y = std::max(used.top, area.top); y < std::min(used.bottom, area.bottom); ++y) {
                for (int32_t x = std::max(used.left, area.left); x < std::min(used.right, area.right); ++x) {
                    // Tiles hold 3 bytes per pixel in blue, green, red order, addressed from the
                    // tile's own origin with rowBytes per row; for a tile whose top-left is (256,
                    // 0), pixel (260, 2) starts at 2 * rowBytes + 12.
                    const uint8_t* p = bytes + (y - tile.top) * rowBytes + (x - tile.left) * 3;
                    // The output index is taken from the area's origin, and the bytes are packed
                    // with red in bits 16 to 23.
                    out[static_cast<size_t>(y - area.top) * width + (x - area.left)] =
                        (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                }
            }
            EXPECT_EQ(0, Deepest(chain->UnlockTile(*grid, column, row)));
        }
    }
    // The grid is destroyed only after every tile it mapped has been unlocked.
    grid->Destroy();
    return out;
}

inline std::vector<uint32_t> RenderChain(IVorlatFilterChain* chain, int32_t width, int32_t height)
{
    return RenderChainPart(chain, RECT{0, 0, width, height});
}

// The committed background: 8-pixel squares of 0xCC and 0x99 grey.
inline uint32_t BackgroundAt(int32_t x, int32_t y)
{
    // The pattern repeats every 16 pixels in each direction: (3, 3) gives 0 + 0, even, so
    // 0xCCCCCC; (10, 3) gives 1 + 0, odd, so 0x999999.
    return ((x % 16) / 8 + (y % 16) / 8) % 2 == 0 ? 0xCCCCCC : 0x999999;
}

class ImageViewTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        saving = MakeManager(65536);
        CreateColorEnginePool();
        SetImageManager(saving);
        folder = std::filesystem::absolute(ScratchPath("docview")).string();
        std::filesystem::create_directories(folder);
        // The engine folder always ends in a backslash.
        const std::vector<uint8_t> wide = qrvtest::WideRgbProfile().Build();
        // The same wide-gamut profile is written under three names, kSrgbProfileName among them,
        // joined with a backslash as the engine folder expects.
        for (const char* name : {"QZM4_TIFF.icm", "QZM4_XQV.icm", kSrgbProfileName})
            WriteFile(folder + "\\" + name, wide);
        SetEngineFolder(folder.c_str());
        const std::string working = folder + "/working.icm", lightness = folder + "/lch.icm",
                          monitor = folder + "/monitor.icm";
        WriteFile(working, qrvtest::RgbMatrixProfile().Build());
        WriteFile(lightness, qrvtest::LabIdentityProfile().Build());
        WriteFile(monitor, qrvtest::NarrowRgbProfile().Build());
        // The working profile goes in the first two places; the Lab identity and the narrow
        // profile fill the other two.
        SetColorProfilePaths(working.c_str(), working.c_str(), lightness.c_str(), monitor.c_str());

        WNDCLASSA cls{};
        cls.lpfnWndProc = MainProc;
        cls.hInstance = ::GetModuleHandleA(nullptr);
        cls.lpszClassName = "TessDocViewTestMain";
        ::RegisterClassA(&cls);
        host.main = ::CreateWindowExA(0, cls.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, cls.hInstance,
                                      nullptr);
        // These counters are globals shared by every test, so each test starts them from zero.
        diskFullPosts = 0;
        paletteTargets.clear();
        SetImageViewHost(&host);
    }
    void TearDown() override
    {
        // The host is unhooked before its main window is destroyed.
        SetImageViewHost(nullptr);
        ::DestroyWindow(host.main);
        // The record, whose image data was made in saving, is released before the colour pool and
        // the managers are torn down.
        record.reset();
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        // A drawing manager exists only once MakeRecord has run in this test.
        if (host.drawing)
            host.drawing->Destroy();
        if (saving)
            saving->Destroy();
        // The error_code form reports a failed removal there instead of throwing.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GuiTest::TearDown();
    }

    // An 8-bit RGB image with a different colour at every pixel, or raw
    // mosaic data as a raw file gives it.
    void MakeRecord(bool raw, int32_t width, int32_t height)
    {
        // Made once and reused by later MakeRecord calls in the same test; TearDown destroys it.
        if (!host.drawing)
            host.drawing = MakeManager(16384);
        // Two bytes a pixel for raw mosaic data, three for RGB; a 4 x 2 raw image takes 16 bytes.
        std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * (raw ? 2 : 3));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        record = std::make_unique<CImageRecord>();
        record->imageData = MakeImage(saving, raw ? 64 : 32, width, height, bytes);
        // The record holds its own reference on the image data.
        AddRefImageData(record->imageData);
        if (raw) {
            // Each ASSERT leaves MakeRecord at once, so a failure here leaves the record with raw
            // still 0.
            ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&record->tags)));
            const int32_t kind = 32;
            ASSERT_EQ(0, Deepest(record->tags->AddTag(0x80004)));
            ASSERT_EQ(0, Deepest(record->tags->SetTagValue(0x80004, kTagTypeLongs, 4, &kind, 0)));
            record->raw = 1;
        }
    }

    // A frame whose client area is `clientWidth` x `clientHeight` around the view.
    TestImageView* Show(int32_t clientWidth, int32_t clientHeight)
    {
        // Show always passes TestImageView, so the cast matches whenever ShowIn returns a view;
        // when the frame fails, it returns null.
        return static_cast<TestImageView*>(ShowIn(new TestDoc, RUNTIME_CLASS(TestImageView), clientWidth, clientHeight));
    }
    CImageDisplayView* ShowIn(CDocument* doc, CRuntimeClass* viewClass, int32_t clientWidth, int32_t clientHeight)
    {
        // Set before the frame creates the view, whose initial update reads it; it is null when no
        // record has been made.
        nextRecord = record.get();
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = doc;
        frame = new CFrameWnd;
        if (!frame->LoadFrame(0, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
            ADD_FAILURE() << "no frame";
            return nullptr;
        }
        // The outer size is derived from the wanted client size, so the client area comes out
        // exactly clientWidth x clientHeight whatever the caption and borders take.
        RECT outer = {0, 0, clientWidth, clientHeight};
        ::AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
        frame->SetWindowPos(nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOZORDER);
        // The view's OnInitialUpdate runs here; pumping then lets its pending layout and painting
        // finish before the active view is returned.
        frame->InitialUpdateFrame(doc, TRUE);
        EXPECT_TRUE(PumpUntilIdle());
        return static_cast<CImageDisplayView*>(frame->GetActiveView());
    }
    // The first update fitted the image to the window; back to a zoom step.
    void ZoomTo(TestImageView* view, int32_t step)
    {
        // The step and the scale it gives are both written to the record before the view is asked
        // for that scale.
        record->zoomStep = step;
        record->displayScale = qz::GetZoomStepScale(step);
        view->SetZoom(record->displayScale);
        EXPECT_TRUE(PumpUntilIdle());
    }
    void Close()
    {
        // The close is sent, not posted, so the frame handles it before returning; pumping then
        // clears whatever it leaves queued.
        frame->SendMessage(WM_CLOSE);
        EXPECT_TRUE(PumpUntilIdle());
        frame = nullptr;
    }

    // Every pixel of the client area: the chain's output where the image
    // is, the background pattern (moved by the scroll position) elsewhere.
    void ExpectPicture(CImageDisplayView* view)
    {
        // A leftover update region would mean the capture holds pixels that were never painted.
        EXPECT_FALSE(::GetUpdateRect(view->m_hWnd, nullptr, FALSE)) << "part of the view is still unpainted";
        const CSize total = view->GetTotalSize();
        const CPoint scroll = view->GetScrollPosition();
        const clx::test::Image shot = clx::test::CaptureWindow(view->m_hWnd);
        // Only what is shown is made: a sensor's picture at 2:1 is ten million pixels.
        const RECT shown = {scroll.x, scroll.y, std::min<LONG>(total.cx, scroll.x + shot.width),
                            std::min<LONG>(total.cy, scroll.y + shot.height)};
        // The rendered part runs from the scroll position for one window's width and height, cut
        // at the image's size: with total 1000 x 800, scroll (900, 0) and a 400 x 300 shot it is
        // {900, 0, 1000, 300}, 100 columns wide.
        const std::vector<uint32_t> expected = RenderChainPart(view->GetChain().GetChain(), shown);
        int32_t wrong = 0, imagePixels = 0, patternPixels = 0;
        for (int32_t y = 0; y < shot.height; ++y) {
            for (int32_t x = 0; x < shot.width; ++x) {
                const int32_t ix = x + scroll.x, iy = y + scroll.y;
                // Pixels past the image's edge are compared with the pattern at image coordinates,
                // so the pattern moves with the scroll position.
                const bool inside = ix < total.cx && iy < total.cy;
                const uint32_t want =
                    inside ? expected[static_cast<size_t>(iy - shown.top) * (shown.right - shown.left) + (ix - shown.left)]
                           : BackgroundAt(ix, iy);
                (inside ? imagePixels : patternPixels)++;
                // Only the first five mismatches are reported, but wrong counts them all.
                if (shot.pixels[static_cast<size_t>(y) * shot.width + x] != want && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                                  << shot.pixels[static_cast<size_t>(y) * shot.width + x] << ", expected " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Guards against a view scrolled or sized so that no image pixel is compared.
        EXPECT_GT(imagePixels, 0);
    }

    // The share of the image's part of the client that shows something other
    // than the background pattern or a flat fill (0 to 1).
    static double PictureShare(CImageDisplayView* view, const clx::test::Image& shot)
    {
        const CSize total = view->GetTotalSize();
        const CPoint scroll = view->GetScrollPosition();
        // The first captured pixel stands for the flat fill; an empty shot uses 0.
        const uint32_t flat = shot.pixels.empty() ? 0 : shot.pixels[0];
        int64_t area = 0, picture = 0;
        // Both loops stop at the image's edge, so the background beyond it never enters the share;
        // 30 differing pixels out of 100 give 0.3, and no image area gives 0.
        for (int32_t y = 0; y < shot.height && y + scroll.y < total.cy; ++y)
            for (int32_t x = 0; x < shot.width && x + scroll.x < total.cx; ++x) {
                const uint32_t pixel = shot.pixels[static_cast<size_t>(y) * shot.width + x];
                ++area;
                if (pixel != BackgroundAt(x + scroll.x, y + scroll.y) && pixel != flat && pixel != 0x808080)
                    ++picture;
            }
        return area == 0 ? 0.0 : static_cast<double>(picture) / area;
    }

    TestHost host;
    // Made in SetUp and set as the image manager; MakeRecord creates its images in it.
    IVorlatManager* saving = nullptr;
    std::unique_ptr<CImageRecord> record;
    // The frame ShowIn made last; Close sends it WM_CLOSE and forgets it.
    CFrameWnd* frame = nullptr;
    std::string folder;
};

}  // namespace docview_test
