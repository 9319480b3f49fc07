// The palettes at work in the program: the user drags a curve, moves a
// colour balance slider, adds a sharpening entry, types an output size,
// drags the navigator's frame and points at the image, and the open image
// window follows each one as it would on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/curve_edit/lut_edit_layout.h"
#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/document/image_doc.h"
#include "app/core/record/image_record.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/palettes/base/apply_flags.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/image_hosts.h"
#include "app/shell/program/tests/program_fixture.h"
#include "app/shell/program/tests/save_dialog_script.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using namespace save_test;
using namespace program_test;

namespace {

constexpr UINT kFileSaveAs = 57604;

// The curve editor of the Curves palette.
constexpr int kCurveEditorId = 1007;

using Pixels = std::vector<uint32_t>;

// Pumps, letting timers come, until `done` holds or `ms` have passed.
bool WaitFor(const std::function<bool()>& done, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > ms)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        GuiTest::PumpUntilIdle();
    }
    return true;
}

// Sum of one colour component (0 red, 1 green, 2 blue) over the pixels.
uint64_t Total(const Pixels& pixels, int component)
{
    uint64_t sum = 0;
    for (uint32_t p : pixels)
        sum += (p >> (16 - 8 * component)) & 0xFF;
    return sum;
}

// The track bar between a palette slider's two step buttons.
HWND Track(HWND slider)
{
    return ::FindWindowExA(slider, nullptr, TRACKBAR_CLASSA, nullptr);
}

// The user drags a palette's slider to `pos`.
void MoveSlider(HWND palette, HWND slider, int pos)
{
    ::SendMessageA(Track(slider), TBM_SETPOS, TRUE, pos);
    ::SendMessageA(palette, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider));
}

std::string Text(HWND window, int id)
{
    char text[64] = "";
    ::GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

class PaletteEditTest : public ProgramTest {
protected:
    PaletteEditTest() : ProgramTest("palettes_") {}
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (!HasFatalFailure())
            WriteImages();
    }

    // A raw file as the camera writes it and a camera JPEG: bright block top
    // left, dark bar on the right.
    void WriteImages()
    {
        IVorlatManager* manager = MakeManager(65536);
        {
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", true);
            std::vector<uint8_t> samples;
            for (int32_t i = 0; i < 160 * 120; ++i) {
                const int32_t v = 600 + (i * 37) % 2400;
                samples.push_back(static_cast<uint8_t>(v));
                samples.push_back(static_cast<uint8_t>(v >> 8));
            }
            rawPath = Absolute(scratch / "DSC_0001.xqv");
            IVorlatImage* image = MakeImage(manager, 64, 160, 120, samples);
            ASSERT_EQ(0, WriteWithLibrary(rawPath, image, tags.tags, kFormatRawTiff, 0));
            image->Destroy();
        }
        {
            Tags tags;
            SetSourceTags(tags, "KORVA M4X", false);
            jpegPath = Absolute(scratch / "DSC_0002.jpg");
            // Quality 5: full-resolution colour, so the block and the bar keep their edges.
            IVorlatImage* image = MakeImage(manager, 32, 96, 64, MarkedPixels(96, 64, false));
            ASSERT_EQ(0, WriteWithLibrary(jpegPath, image, tags.tags, kFormatExifJpeg, 5));
            image->Destroy();
        }
        manager->Destroy();
    }

    void Finish()
    {
        if (TestApp().m_pMainWnd) {
            HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
            for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                if (auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(child)))
                    if (auto* doc = dynamic_cast<CImageDoc*>(frame->GetActiveDocument()))
                        doc->SetModifiedFlag(FALSE);
        }
        ProgramTest::Finish();
    }

    // The only image window, made active, and its view painted in full.
    CImageView* OpenOne(const std::string& path)
    {
        TestApp().words = {path};
        Start({kNoCameraModule, kNoCameraModule});
        if (HasFatalFailure())
            return nullptr;
        HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
        auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(::GetWindow(client, GW_CHILD)));
        if (!frame)
            return nullptr;
        ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
        PumpUntilIdle();
        auto* view = dynamic_cast<CImageView*>(frame->GetActiveView());
        if (view)
            EXPECT_TRUE(PaintFully(view));
        return view;
    }

    // Paints until no part of the view waits for a tile.
    static bool PaintFully(CImageView* view)
    {
        for (int round = 0; round < 200; ++round) {
            if (!::GetUpdateRect(view->m_hWnd, nullptr, FALSE))
                return true;
            PumpUntilIdle();
        }
        return !::GetUpdateRect(view->m_hWnd, nullptr, FALSE);
    }

    // The image's part of the view as the screen shows it.
    static Pixels Shown(CImageView* view)
    {
        const clx::test::Image shot = clx::test::CaptureWindow(view->m_hWnd, false);
        const CSize total = view->GetTotalSize();
        const int width = std::min<int>(total.cx, shot.width), height = std::min<int>(total.cy, shot.height);
        Pixels pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) +
                                             static_cast<size_t>(x)]);
        return pixels;
    }

    // Opens a palette through its View menu command when it is closed.
    static void Open(UINT command, const CToolBase& palette)
    {
        if (!palette.IsOpen())
            CMainFrame::Get()->SendMessage(WM_COMMAND, command);
        PumpUntilIdle();
    }

    // Ticks the palette's apply box when it is not ticked.
    static void TurnOn(CToolBase& palette)
    {
        HWND box = ::GetDlgItem(palette.m_hWnd, kApplyCheckId);
        if (::SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED)
            ::SendMessageA(box, BM_CLICK, 0, 0);
        PumpUntilIdle();
    }

    // The deferred apply of a palette after the user's last edit, which
    // started at `lastEdit`: the milliseconds from then to the apply, or -1
    // when it never came.
    static int64_t ApplyDelay(const CAdjustmentPalette& palette, DWORD lastEdit)
    {
        if (!WaitFor([&] { return !palette.ApplyPending(); }, 10000))
            return -1;
        return static_cast<int64_t>(::GetTickCount() - lastEdit);
    }

    // The program with its palettes, kept for review.
    static void KeepScreenshot(const char* name)
    {
        CMainFrame& frame = *CMainFrame::Get();
        std::vector<HWND> windows{frame.m_hWnd};
        for (const CToolBase* palette : std::initializer_list<const CToolBase*>{
                 &frame.m_wndImageEnhancements, &frame.m_wndCurves, &frame.m_wndColorAdjust, &frame.m_wndUnsharpMask,
                 &frame.m_wndSizeRes, &frame.m_wndBirdsEye, &frame.m_wndInformation, &frame.m_wndWBAdjust,
                 &frame.m_wndExposureAdjust, &frame.m_wndNoiseReduction})
            if (palette->IsOpen() && palette->IsWindowVisible())
                windows.push_back(palette->m_hWnd);
        CRect canvas;
        for (HWND w : windows) {
            CRect r;
            ::GetWindowRect(w, &r);
            canvas.UnionRect(&canvas, &r);
        }
        clx::test::Image shot;
        shot.width = canvas.Width();
        shot.height = canvas.Height();
        shot.pixels.assign(static_cast<size_t>(shot.width) * static_cast<size_t>(shot.height), 0x808080);
        // Bottom of the z-order first, so that what lies above is drawn over it.
        for (auto w = windows.begin(); w != windows.end(); ++w) {
            const clx::test::Image part = clx::test::CaptureWindow(*w, true);
            CRect at;
            ::GetWindowRect(*w, &at);
            for (int y = 0; y < part.height; ++y)
                for (int x = 0; x < part.width; ++x) {
                    const int tx = at.left - canvas.left + x, ty = at.top - canvas.top + y;
                    if (tx >= 0 && ty >= 0 && tx < shot.width && ty < shot.height)
                        shot.pixels[static_cast<size_t>(ty) * static_cast<size_t>(shot.width) +
                                    static_cast<size_t>(tx)] =
                            part.pixels[static_cast<size_t>(y) * static_cast<size_t>(part.width) +
                                        static_cast<size_t>(x)];
                }
        }
        EXPECT_TRUE(shot.SaveBmp((fs::path(TESS_SCRATCH_DIR) / name).string()));
    }

    std::string rawPath, jpegPath;
};

}  // namespace

TEST_F(PaletteEditTest, ADraggedCurveAndAMovedBalanceSliderRedrawTheImageOnceTheUserPauses)
{
    CImageView* view = OpenOne(rawPath);
    ASSERT_NE(nullptr, view);
    CImageRecord* record = view->GetRecord();
    ASSERT_NE(nullptr, record);
    CMainFrame& main = *CMainFrame::Get();
    CToolCurves& curves = main.m_wndCurves;
    Open(ID_VIEW_CURVES, curves);
    ASSERT_EQ(record, curves.GetTargetRecord());
    TurnOn(curves);
    ASSERT_TRUE(PaintFully(view));
    const Pixels original = Shown(view);
    ASSERT_FALSE(original.empty());

    // The master curve is pulled up from its middle, the button held: each
    // move waits for the user's pause.
    HWND editor = ::GetDlgItem(curves.m_hWnd, kCurveEditorId);
    ASSERT_NE(nullptr, editor);
    RECT client;
    ::GetClientRect(editor, &client);
    const qz::LutEditLayout layout = qz::LayOutLutEdit(client.right, client.bottom, qz::GetLutEditMetrics());
    ASSERT_GT(layout.side, 16);
    const auto plotPoint = [&](double u, double v) {
        return MAKELPARAM(layout.plot.left + static_cast<int>(u * (layout.side - 1) + 0.5),
                          layout.plot.bottom - 1 - static_cast<int>(v * (layout.side - 1) + 0.5));
    };
    ::SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, plotPoint(0.5, 0.5));
    DWORD lastEdit = 0;
    for (double v : {0.55, 0.6, 0.65, 0.7, 0.75}) {
        lastEdit = ::GetTickCount();
        ::SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, plotPoint(0.5, v));
    }
    EXPECT_TRUE(curves.ApplyPending());
    EXPECT_NE(0u, record->curves.GetModifiedFlags(~0u));
    if (::GetTickCount() - lastEdit < 250) {
        PumpUntilIdle();
        if (::GetTickCount() - lastEdit < 300)
            EXPECT_EQ(original, Shown(view)) << "redrawn before the user's pause";
    }
    const int64_t curveDelay = ApplyDelay(curves, lastEdit);
    EXPECT_GE(curveDelay, 333);
    // A 100 ms timer after a quiet third of a second; a loaded machine adds to it.
    EXPECT_LT(curveDelay, 3000);
    ASSERT_TRUE(PaintFully(view));
    const Pixels curved = Shown(view);
    EXPECT_GT(Total(curved, 1), Total(original, 1)) << "a curve pulled up brightens the image";
    ::SendMessageA(editor, WM_LBUTTONUP, 0, plotPoint(0.5, 0.75));
    PumpUntilIdle();
    EXPECT_FALSE(curves.ApplyPending()) << "the release applies at once";

    // Color Balance takes over from Curves; its red slider moved to the right.
    CToolColorAdjust& balance = main.m_wndColorAdjust;
    Open(ID_VIEW_COLOR_BALANCE, balance);
    ASSERT_EQ(record, balance.GetTargetRecord());
    TurnOn(balance);
    EXPECT_FALSE(CurvesApplyFlag) << "one of the two at a time";
    EXPECT_EQ(0u, record->curvesOn);
    ASSERT_TRUE(PaintFully(view));
    const Pixels plain = Shown(view);
    EXPECT_LT(Total(plain, 1), Total(curved, 1)) << "the curve no longer applies";
    // Row 3: the red channel's balance.
    HWND redSlider = balance.Slider(2).m_hWnd;
    for (int pos : {60, 70, 80, 90}) {
        lastEdit = ::GetTickCount();
        MoveSlider(balance.m_hWnd, redSlider, pos);
    }
    EXPECT_EQ("+40", Text(balance.m_hWnd, 1021));
    EXPECT_TRUE(balance.ApplyPending());
    const int64_t balanceDelay = ApplyDelay(balance, lastEdit);
    EXPECT_GE(balanceDelay, 500);
    EXPECT_LT(balanceDelay, 3500);
    ASSERT_TRUE(PaintFully(view));
    const Pixels balanced = Shown(view);
    EXPECT_GT(Total(balanced, 0) * Total(plain, 2), Total(plain, 0) * Total(balanced, 2))
        << "more red against blue than before";
    KeepScreenshot("palettes_curves_and_balance.bmp");
    Finish();
}
