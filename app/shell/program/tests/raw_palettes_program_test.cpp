// The White Balance, Advanced RAW and Noise Reduction palettes in the
// running program: what they set reaches the open raw image's view, which
// develops it as it would with the same settings put into the record, and
// the gray-point dropper sampled on the image makes a gray patch neutral.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/document/image_doc.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/palettes/base/apply_flags.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/tests/program_fixture.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using namespace save_test;
using namespace program_test;

namespace {

// The camera's small sensor: only a sensor's mosaic opens as its raw.
constexpr int32_t kWidth = 2012;
constexpr UINT kCopyAllAdjustments = 32856;
constexpr UINT kPaste = 57637;
// The Image Adjustments panel's check boxes of its first two rows.
constexpr UINT kPanelWhiteBalanceBox = 1201;
constexpr UINT kPanelAdvancedRawBox = 1202;
constexpr int32_t kHeight = 1324;

HWND Item(const CWnd& palette, UINT id)
{
    return ::GetDlgItem(palette.m_hWnd, static_cast<int>(id));
}

// The user picks the list's item at `index`.
void Choose(const CWnd& palette, UINT id, int index)
{
    ::SendMessageA(Item(palette, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(palette.m_hWnd, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(palette, id)));
}

// The user ticks or clears a check box.
void Tick(const CWnd& palette, UINT id, bool on)
{
    ::SendMessageA(Item(palette, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageA(palette.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(palette, id)));
}

class RawPalettesProgramTest : public ProgramTest {
protected:
    RawPalettesProgramTest() : ProgramTest("raw_palettes_") {}

    // A raw file of one colour under a cast: of each 2 x 2 square of sites
    // the top left reads `first`, the two others on the diagonal `green` and
    // the bottom right `last`, so its middle is one colour whatever the demosaic.
    std::string WriteCastRaw(const char* name, int32_t first, int32_t green, int32_t last)
    {
        IVorlatManager* manager = MakeManager(65536);
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", true);
        std::vector<uint8_t> samples;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t v = (y % 2 == 0) ? (x % 2 == 0 ? first : green) : (x % 2 == 0 ? green : last);
                samples.push_back(static_cast<uint8_t>(v));
                samples.push_back(static_cast<uint8_t>(v >> 8));
            }
        const std::string path = Absolute(scratch / name);
        IVorlatImage* image = MakeImage(manager, 64, kWidth, kHeight, samples);
        const int32_t error = WriteWithLibrary(path, image, tags.tags, kFormatRawTiff, 0);
        image->Destroy();
        manager->Destroy();
        EXPECT_EQ(0, error);
        return path;
    }

    // The program started on two raw files of the same cast, with `open`'s
    // palettes shown; the two image windows' views.
    void StartOnTwoImages(const char* first, const char* second,
                          const std::function<std::vector<CToolBase*>(CMainFrame&)>& open, CImageView** views)
    {
        const std::string paths[2] = {WriteCastRaw(first, 900, 1800, 1300), WriteCastRaw(second, 900, 1800, 1300)};
        TestApp().words = {paths[0], paths[1]};
        Start({kNoCameraModule, kNoCameraModule});
        CMainFrame* main = CMainFrame::Get();
        ASSERT_NE(nullptr, main);
        for (int i = 0; i < 2; ++i) {
            views[i] = ViewOf(paths[i]);
            ASSERT_TRUE(views[i] && views[i]->GetRecord());
        }
        for (CToolBase* palette : open(*main))
            if (!palette->IsOpen())
                ASSERT_TRUE(palette->Create(main));
    }
    // The user picks the Cloudy preset and types +1 EV, both palettes ticked.
    static void ChooseCloudyAndOneStopMore(CToolWBAdjust& wb, CToolExposureAdjust& raw)
    {
        Tick(wb, kApplyCheckId, true);
        Choose(wb, CToolWBAdjust::kLightSourceListId, 3);  // Daylight
        Choose(wb, CToolWBAdjust::kPresetListId, 1);       // Cloudy
        Tick(raw, kApplyCheckId, false);
        ::SetWindowTextA(Item(raw, CToolExposureAdjust::kExposureEditId), "1");
        Tick(raw, kApplyCheckId, true);
    }

    void Finish()
    {
        if (TestApp().m_pMainWnd)
            for (CImageView* view : views_)
                if (auto* doc = dynamic_cast<CImageDoc*>(view->GetDocument()))
                    doc->SetModifiedFlag(FALSE);
        ProgramTest::Finish();
    }

    // The view of the image window whose title names the file.
    CImageView* ViewOf(const std::string& path)
    {
        const std::string name = fs::path(path).filename().string();
        HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
        for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(child));
            if (!frame || std::string(static_cast<const char*>(frame->GetWindowText())).find(name) == std::string::npos)
                continue;
            auto* view = dynamic_cast<CImageView*>(frame->GetActiveView());
            if (view)
                views_.push_back(view);
            return view;
        }
        return nullptr;
    }
    static void Activate(CImageView* view)
    {
        HWND frame = ::GetParent(view->m_hWnd);
        ::SendMessageA(::GetParent(frame), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame), 0);
        PumpUntilIdle();
    }
    // Paints until no part of the view waits for a tile.
    static bool PaintFully(CImageView* view)
    {
        for (int round = 0; round < 100; ++round) {
            if (!::GetUpdateRect(view->m_hWnd, nullptr, FALSE))
                return true;
            PumpUntilIdle();
        }
        return !::GetUpdateRect(view->m_hWnd, nullptr, FALSE);
    }
    // A client point of the view inside the image that no palette covers,
    // away from the image's edges; {-1, -1} when there is none.
    static POINT UncoveredImagePoint(CImageView* view)
    {
        const CSize total = view->GetTotalSize();
        const CRect client = view->GetClientRect();
        const int width = std::min<int>(total.cx, client.Width());
        const int height = std::min<int>(total.cy, client.Height());
        for (int y = height / 4; y < height * 3 / 4; y += 4)
            for (int x = width / 4; x < width * 3 / 4; x += 4) {
                POINT screen{x, y};
                ::ClientToScreen(view->m_hWnd, &screen);
                if (::WindowFromPoint(screen) == view->m_hWnd)
                    return {x, y};
            }
        return {-1, -1};
    }
    static COLORREF PixelAt(CImageView* view, POINT client)
    {
        return clx::test::CaptureWindow(view->m_hWnd, false).PixelAt(client.x, client.y);
    }

private:
    std::vector<CImageView*> views_;
};

TEST_F(RawPalettesProgramTest, PaletteSettingsDevelopAsTheSameSettingsInTheRecord)
{
    CImageView* views[2] = {};
    StartOnTwoImages("DSC_0101.xqv", "DSC_0102.xqv", [](CMainFrame& main) {
        return std::vector<CToolBase*>{&main.m_wndWBAdjust, &main.m_wndExposureAdjust, &main.m_wndNoiseReduction};
    }, views);
    ASSERT_FALSE(HasFatalFailure());
    CMainFrame* main = CMainFrame::Get();
    CImageView* edited = views[0];
    CImageView* reference = views[1];

    Activate(edited);
    ASSERT_TRUE(PaintFully(edited));
    const POINT at = UncoveredImagePoint(edited);
    ASSERT_GE(at.x, 0) << "the palettes cover the image";
    const COLORREF before = PixelAt(edited, at);

    // White balance: the Cloudy preset; +1 EV typed, then Advanced RAW ticked.
    CToolWBAdjust& wb = main->m_wndWBAdjust;
    CToolExposureAdjust& raw = main->m_wndExposureAdjust;
    CToolNoiseReduction& nr = main->m_wndNoiseReduction;
    ChooseCloudyAndOneStopMore(wb, raw);
    Tick(nr, kApplyCheckId, true);
    Choose(nr, CToolNoiseReduction::kColourListId, 1);  // Low
    CImageRecord& record = *edited->GetRecord();
    EXPECT_EQ(1u, record.whiteBalanceOn);
    EXPECT_EQ(3u, record.whiteBalance.mode);
    EXPECT_EQ(514u, record.whiteBalance.lightSource);
    EXPECT_EQ(1u, record.exposureOn);
    EXPECT_EQ(100, record.exposure.exposureCompensation);
    EXPECT_EQ(1u, record.noiseReductionOn);
    EXPECT_EQ(2u, record.noiseReduction.colourNoiseReduction);
    EXPECT_FALSE(raw.ApplyPending()) << "ticking the box applied at once";
    ASSERT_TRUE(PaintFully(edited));
    const COLORREF after = PixelAt(edited, at);
    EXPECT_NE(before, after) << "the palettes' settings reach the image";
    EXPECT_GT(GetRValue(after) + GetGValue(after) + GetBValue(after),
              GetRValue(before) + GetGValue(before) + GetBValue(before))
        << "+1 EV is brighter";

    // The same settings put into the other image's record develop alike.
    CImageRecord& same = *reference->GetRecord();
    same.whiteBalance = record.whiteBalance;
    same.whiteBalanceOn = 1;
    same.exposure = record.exposure;
    same.exposureOn = 1;
    same.noiseReduction = record.noiseReduction;
    same.noiseReductionOn = 1;
    Activate(reference);
    reference->UpdateAdjustments(0x7FFF);
    ASSERT_TRUE(PaintFully(reference));
    const POINT there = UncoveredImagePoint(reference);
    ASSERT_GE(there.x, 0);
    EXPECT_EQ(after, PixelAt(reference, there));

    // The program with its palettes, kept for review.
    const fs::path artefacts = fs::path(TESS_SCRATCH_DIR);
    fs::create_directories(artefacts);
    for (auto [window, name] : {std::pair{main->m_hWnd, "raw_palettes_main_window.bmp"},
                                std::pair{wb.m_hWnd, "raw_palettes_white_balance.bmp"},
                                std::pair{raw.m_hWnd, "raw_palettes_advanced_raw.bmp"},
                                std::pair{nr.m_hWnd, "raw_palettes_noise_reduction.bmp"}})
        EXPECT_TRUE(clx::test::CaptureWindow(window, true).SaveBmp((artefacts / name).string()));
    Finish();
}

TEST_F(RawPalettesProgramTest, AfterAPasteThePalettesAndThePanelShowThePastedFlagsAtOnce)
{
    CImageView* views[2] = {};
    StartOnTwoImages("DSC_0104.xqv", "DSC_0105.xqv", [](CMainFrame& main) {
        return std::vector<CToolBase*>{&main.m_wndWBAdjust, &main.m_wndExposureAdjust, &main.m_wndImageEnhancements};
    }, views);
    ASSERT_FALSE(HasFatalFailure());
    CMainFrame* main = CMainFrame::Get();
    CImageView* source = views[0];
    CImageView* target = views[1];
    CToolWBAdjust& wb = main->m_wndWBAdjust;
    CToolExposureAdjust& raw = main->m_wndExposureAdjust;
    CToolImageEnhancements& panel = main->m_wndImageEnhancements;

    // The first image: the Cloudy white balance and +1 EV, both on; all its adjustments copied.
    Activate(source);
    ChooseCloudyAndOneStopMore(wb, raw);
    ASSERT_EQ(1u, source->GetRecord()->exposureOn);
    ASSERT_EQ(1u, source->GetRecord()->whiteBalanceOn);
    main->SendMessage(WM_COMMAND, kCopyAllAdjustments);
    PumpUntilIdle();

    // The second image has both off; the paste turns them on, and every box
    // shows it without the user going to another window and back.
    Activate(target);
    CImageRecord& pasted = *target->GetRecord();
    ASSERT_EQ(0u, pasted.exposureOn);
    ASSERT_EQ(0u, pasted.whiteBalanceOn);
    ASSERT_EQ(BST_UNCHECKED, ::IsDlgButtonChecked(raw.m_hWnd, kApplyCheckId));
    main->SendMessage(WM_COMMAND, kPaste);
    PumpUntilIdle();
    EXPECT_EQ(1u, pasted.exposureOn);
    EXPECT_EQ(100, pasted.exposure.exposureCompensation);
    EXPECT_EQ(1u, pasted.whiteBalanceOn);
    const struct {
        CAdjustmentPalette* palette;
        UINT panelBox;
        const char* name;
    } shown[] = {{&raw, kPanelAdvancedRawBox, "Advanced RAW"}, {&wb, kPanelWhiteBalanceBox, "White Balance"}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.palette->GetApplyFlag());
        EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(s.palette->m_hWnd, kApplyCheckId));
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(s.palette->m_hWnd, kApplyCheckId)));
        EXPECT_EQ(BST_CHECKED, ::IsDlgButtonChecked(panel.m_hWnd, static_cast<int>(s.panelBox)));
    }
    // Ticking the box now turns the pasted adjustment off, as it shows.
    Tick(raw, kApplyCheckId, false);
    EXPECT_EQ(0u, pasted.exposureOn);
    EXPECT_FALSE(AdvancedRawApplyFlag);
    Finish();
}

TEST_F(RawPalettesProgramTest, AGrayPointSampledOnTheImageMakesItNeutral)
{
    const std::string path = WriteCastRaw("DSC_0103.xqv", 900, 1800, 1300);
    TestApp().words = {path};
    Start({kNoCameraModule, kNoCameraModule});
    CMainFrame* main = CMainFrame::Get();
    ASSERT_NE(nullptr, main);
    CImageView* view = ViewOf(path);
    ASSERT_TRUE(view && view->GetRecord());
    CToolWBAdjust& wb = main->m_wndWBAdjust;
    if (!wb.IsOpen())
        ASSERT_TRUE(wb.Create(main));
    Activate(view);
    ASSERT_TRUE(PaintFully(view));
    const POINT at = UncoveredImagePoint(view);
    ASSERT_GE(at.x, 0) << "the palettes cover the image";
    const COLORREF cast = PixelAt(view, at);

    Tick(wb, kApplyCheckId, true);
    Choose(wb, CToolWBAdjust::kMethodListId, 0);  // Set Gray Point
    ::SendMessageA(wb.m_hWnd, WM_COMMAND, MAKEWPARAM(CToolWBAdjust::kStartId, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(wb, CToolWBAdjust::kStartId)));
    ASSERT_TRUE(wb.IsSampling());
    // The press over the image, as the palette holding the mouse receives it.
    POINT press = at;
    ::ClientToScreen(view->m_hWnd, &press);
    ::ScreenToClient(wb.m_hWnd, &press);
    wb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    EXPECT_FALSE(wb.IsSampling()) << "one point";
    CImageRecord& record = *view->GetRecord();
    EXPECT_EQ(1u, record.whiteBalance.mode);
    // Green over the other two sites' levels, whichever of them the camera's
    // pattern makes red.
    const double low = std::min(record.whiteBalance.gain1, record.whiteBalance.gain2);
    const double high = std::max(record.whiteBalance.gain1, record.whiteBalance.gain2);
    EXPECT_NEAR(1800.0 / 1300.0, low, 0.02);
    EXPECT_NEAR(1800.0 / 900.0, high, 0.02);

    ASSERT_TRUE(PaintFully(view));
    const COLORREF neutral = PixelAt(view, at);
    EXPECT_NE(cast, neutral);
    EXPECT_NEAR(GetRValue(neutral), GetGValue(neutral), 1) << std::hex << neutral;
    EXPECT_NEAR(GetBValue(neutral), GetGValue(neutral), 1) << std::hex << neutral;

    // The image made neutral, kept for review.
    const fs::path artefacts = fs::path(TESS_SCRATCH_DIR);
    fs::create_directories(artefacts);
    EXPECT_TRUE(clx::test::CaptureWindow(main->m_hWnd, true)
                    .SaveBmp((artefacts / "raw_palettes_gray_point.bmp").string()));

    // Gray-point settings pasted onto the image become the palette's gray
    // point: back from the recorded value, "Use Gray Point" gives them again.
    record.whiteBalance.gain1 = 1.5;
    record.whiteBalance.gain2 = 1.7;
    GetImageViewHost().KeepGrayPointRatios();
    Choose(wb, CToolWBAdjust::kLightSourceListId, 1);  // Recorded Value
    EXPECT_EQ(2u, record.whiteBalance.mode);
    Choose(wb, CToolWBAdjust::kLightSourceListId, 0);  // Use Gray Point
    EXPECT_EQ(1u, record.whiteBalance.mode);
    EXPECT_EQ(1.5, record.whiteBalance.gain1);
    EXPECT_EQ(1.7, record.whiteBalance.gain2);
    Finish();
}

}  // namespace
