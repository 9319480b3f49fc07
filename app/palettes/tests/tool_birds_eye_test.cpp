// The navigator over a real image view: its own chain of the view's image,
// the view's frame on it, and its drag scrolling the view.
#include <algorithm>
#include <filesystem>

#include "app/core/docview/tests/image_view_fixture.h"
#include "app/palettes/tool_birds_eye.h"
#include "app/palettes/tool_size_res.h"

using namespace docview_test;

namespace {

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

class BirdsEyeTest : public ImageViewTest {
protected:
    void TearDown() override
    {
        if (birds.IsOpen())
            birds.DestroyWindow();
        ImageViewTest::TearDown();
    }

    // An image shown at 1:1 in a 200 x 150 view, and the navigator at a
    // client size of its own.
    TestImageView* ShowImage(bool raw, int32_t width, int32_t height)
    {
        MakeRecord(raw, width, height);
        record->zoomStep = 14;
        record->displayScale = 1.0;
        TestImageView* view = Show(200, 150);
        if (!view)
            return nullptr;
        ZoomTo(view, 14);
        record->view = view;
        return view;
    }
    void OpenNavigator(int clientWidth, int clientHeight)
    {
        ASSERT_TRUE(birds.Create(frame));
        SizeNavigator(clientWidth, clientHeight);
        birds.SetTarget(1, record.get());
        EXPECT_TRUE(PumpUntilIdle());
    }
    void SizeNavigator(int clientWidth, int clientHeight)
    {
        RECT outer{0, 0, clientWidth, clientHeight};
        ::AdjustWindowRectEx(&outer, static_cast<DWORD>(birds.GetStyle()), FALSE,
                             static_cast<DWORD>(birds.GetExStyle()));
        birds.SetWindowPos(nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(PumpUntilIdle());
    }

    CToolBirdsEye birds;
};

constexpr uint32_t kRed = 0xFF0000;

TEST_F(BirdsEyeTest, ShowsTheWholeImageWithTheViewsFrameInRed)
{
    TestImageView* view = ShowImage(false, 800, 600);
    ASSERT_NE(view, nullptr);
    OpenNavigator(160, 120);
    ASSERT_TRUE(birds.HasChain());
    EXPECT_FALSE(birds.IsDemosaicEnabled()) << "not raw";
    EXPECT_DOUBLE_EQ(birds.GetScale(), 0.2);
    EXPECT_EQ(birds.GetImageSize().cx, 800);
    EXPECT_EQ(birds.GetImageSize().cy, 600);
    // The view's client area less its scroll bars, at a fifth.
    const RECT visible = view->GetVisibleRect();
    const RECT frameRect = birds.GetViewFrame();
    EXPECT_EQ(frameRect.left, 0);
    EXPECT_EQ(frameRect.top, 0);
    EXPECT_EQ(frameRect.right, static_cast<LONG>(visible.right * 0.2 + 0.5));
    EXPECT_EQ(frameRect.bottom, static_cast<LONG>(visible.bottom * 0.2 + 0.5));
    const int32_t fw = frameRect.right, fh = frameRect.bottom;

    ::RedrawWindow(birds.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const clx::test::Image shot = clx::test::CaptureWindow(birds.m_hWnd);
    ASSERT_EQ(shot.width, 160);
    ASSERT_EQ(shot.height, 120);
    const std::vector<uint32_t> chain = RenderChain(birds.GetChain(), 160, 120);
    int32_t wrong = 0;
    for (int32_t y = 0; y < shot.height; ++y) {
        for (int32_t x = 0; x < shot.width; ++x) {
            const uint32_t got = shot.pixels[static_cast<size_t>(y) * shot.width + x];
            // Two red outlines, one inside the other.
            const bool outer = ((x == 0 || x == fw - 1) && y < fh) || ((y == 0 || y == fh - 1) && x < fw);
            const bool inner = ((x == 1 || x == fw - 2) && y >= 1 && y < fh - 1) ||
                               ((y == 1 || y == fh - 2) && x >= 1 && x < fw - 1);
            const uint32_t want = outer || inner ? kRed : chain[static_cast<size_t>(y) * 160 + x];
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", expected " << want;
        }
    }
    // The palette as the user sees it, kept for review.
    {
        const std::filesystem::path scratch = std::filesystem::path(TESS_SCRATCH_DIR);
        std::filesystem::create_directories(scratch);
        EXPECT_TRUE(clx::test::CaptureWindow(birds.m_hWnd, true).SaveBmp((scratch / "birds_eye_palette.bmp").string()));
    }
    EXPECT_EQ(wrong, 0);
    Close();
}

TEST_F(BirdsEyeTest, DraggingTheFrameScrollsTheViewAndStopsAtTheImagesEdges)
{
    TestImageView* view = ShowImage(false, 800, 600);
    ASSERT_NE(view, nullptr);
    OpenNavigator(160, 120);
    ASSERT_TRUE(birds.HasChain());

    birds.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(20, 15));
    EXPECT_EQ(::GetCapture(), birds.m_hWnd);
    // 40 x 30 navigator pixels at scale 0.2: 200 x 150 image pixels.
    birds.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(60, 45));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(200, 150));
    EXPECT_EQ(CPoint(record->scrollX, record->scrollY), CPoint(200, 150));
    EXPECT_EQ(birds.GetViewFrame().left, 40);
    EXPECT_EQ(birds.GetViewFrame().top, 30);

    // Past the right and bottom edges: the frame ends at the image's, and
    // the view at the end of its scroll range.
    birds.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(1000, 1000));
    const CRect client = view->GetClientRect();
    const RECT frameNow = birds.GetViewFrame();
    const auto scrolledTo = [](LONG navigator, LONG limit) {
        return std::min<LONG>(static_cast<LONG>(navigator / 0.2 + 0.5), limit);
    };
    EXPECT_EQ(view->GetScrollPosition(), CPoint(scrolledTo(160 - (frameNow.right - frameNow.left), 800 - client.Width()),
                                                scrolledTo(120 - (frameNow.bottom - frameNow.top), 600 - client.Height())));
    EXPECT_GE(view->GetScrollPosition().x, 800 - client.Width() - 5) << "within a navigator pixel of the end";
    EXPECT_EQ(birds.GetViewFrame().right, 160);
    EXPECT_EQ(birds.GetViewFrame().bottom, 120);
    // Past the top-left: at 0.
    birds.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(-500, -500));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(birds.GetViewFrame().left, 0);
    birds.SendMessage(WM_LBUTTONUP, 0, At(0, 0));
    EXPECT_NE(::GetCapture(), birds.m_hWnd);

    // Outside the frame a press drags nothing.
    birds.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
    EXPECT_NE(::GetCapture(), birds.m_hWnd);
    birds.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(140, 110));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    Close();
}

TEST_F(BirdsEyeTest, ResizingAndTurningRefitTheImage)
{
    TestImageView* view = ShowImage(false, 800, 600);
    ASSERT_NE(view, nullptr);
    OpenNavigator(160, 120);
    SizeNavigator(320, 300);
    EXPECT_DOUBLE_EQ(birds.GetScale(), 0.4);
    EXPECT_EQ(birds.GetImageOffset().y, 30) << "centred: (300 - 240) / 2";
    EXPECT_EQ(birds.GetViewFrame().right, static_cast<LONG>(view->GetVisibleRect().right * 0.4 + 0.5))
        << "the frame keeps its place on the image";

    // The view tells of a turn as of any change of its visible part.
    record->rotation = 90;
    birds.UpdateViewFrame();
    EXPECT_EQ(birds.GetImageSize().cx, 600);
    EXPECT_EQ(birds.GetImageSize().cy, 800);
    EXPECT_DOUBLE_EQ(birds.GetScale(), 300.0 / 800.0);
    Close();
}

TEST_F(BirdsEyeTest, RawImagesAreDemosaicedAndTheChainGoesWithTheWindowOrTheTarget)
{
    TestImageView* view = ShowImage(true, 96, 400);
    ASSERT_NE(view, nullptr);
    OpenNavigator(120, 120);
    ASSERT_TRUE(birds.HasChain());
    EXPECT_TRUE(birds.IsDemosaicEnabled());
    int32_t width = 0, height = 0;
    ASSERT_EQ(0, Deepest(view->GetChain().GetChain()->GetSize(&width, &height)));
    EXPECT_EQ(birds.GetImageSize().cx, width) << "the view's developed size";

    // Closed with its chain built, then opened again: a chain of its own anew.
    birds.DestroyWindow();
    EXPECT_FALSE(birds.HasChain());
    OpenNavigator(120, 120);
    EXPECT_TRUE(birds.HasChain());

    // No image: the background only.
    birds.SetTarget(0, nullptr);
    EXPECT_FALSE(birds.HasChain());
    ::RedrawWindow(birds.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const clx::test::Image shot = clx::test::CaptureWindow(birds.m_hWnd);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const uint32_t faceRgb = (uint32_t{GetRValue(face)} << 16) | (uint32_t{GetGValue(face)} << 8) | GetBValue(face);
    EXPECT_TRUE(std::all_of(shot.pixels.begin(), shot.pixels.end(), [&](uint32_t p) { return p == faceRgb; }));
    Close();
}

TEST_F(BirdsEyeTest, SizePaletteHidesTheSixteenBitLineForEightBitImageData)
{
    // The fixture's RGB image data is colour space 32, its raw 64.
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw);
        ShowImage(raw, 96, 80);
        CToolSizeRes sizeRes;
        ASSERT_TRUE(sizeRes.Create(frame));
        sizeRes.SetTarget(1, record.get());
        EXPECT_EQ(sizeRes.IsReadoutShown(CToolSizeRes::kRgb16Readout), raw);
        sizeRes.DestroyWindow();
        Close();
    }
}

}  // namespace
