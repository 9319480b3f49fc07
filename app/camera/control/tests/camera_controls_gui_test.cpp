// The camera palette's painted controls under Wine: the battery gauge's
// segments by level, read back from the window at each segment's centre,
// and the AF-area display's frames and marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/camera/control/af_area_display.h"
#include "app/camera/control/battery_level.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a visible 200 by 100 popup to parent the controls it creates. If the base SetUp
// failed fatally, no window is made.
class CameraControlsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure())
            return;
        const char* windowClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
        ASSERT_TRUE(host.CreateEx(0, windowClass, "Host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    }
    // A host window is destroyed only if it was actually created, and this happens before the base
    // teardown runs.
    void TearDown() override
    {
        if (host.m_hWnd)
            host.DestroyWindow();
        GuiTest::TearDown();
    }
    CWnd host;
};

TEST_F(CameraControlsTest, BatterySegmentsFollowTheLevel)
{
    constexpr int kWidth = 90, kHeight = 20;
    CBatteryLevel battery;
    ASSERT_TRUE(battery.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + kWidth, 10 + kHeight), &host, 1200));
    // A newly created gauge starts at level 100.
    EXPECT_EQ(battery.GetLevel(), 100);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF green = RGB(0, 255, 0), yellow = RGB(255, 255, 0), red = RGB(255, 0, 0);
    // These colours come from RGB macros, so yellow and red are the same values as 0x00FFFF and
    // 0x0000FF in the rules table. The value 0x120 keeps its low byte, 32, and so shows one red
    // segment.
    const struct {
        uint32_t value;
        uint8_t level;
        COLORREF segments[3];
    } cases[] = {
        {66, 66, {yellow, yellow, face}}, {67, 67, {green, green, green}}, {32, 32, {red, face, face}},
        {33, 33, {yellow, yellow, face}}, {150, 100, {green, green, green}}, {0x120, 32, {red, face, face}},
        {0, 0, {red, face, face}},
    };
    const fs::path pictures = fs::path(TESS_SCRATCH_DIR) / "camera_controls";
    fs::create_directories(pictures);
    for (const auto& c : cases) {
        battery.SetLevel(c.value);
        EXPECT_EQ(battery.GetLevel(), c.level) << c.value;
        PumpUntilIdle();
        const clx::test::Image shot = clx::test::CaptureWindow(battery.m_hWnd, false);
        ASSERT_EQ(shot.width, kWidth);
        // With a width of 90, each third is 30 and the sampled centres are 15, 45 and 75. The last
        // segment takes whatever width the first two leave, which matters when the width is not a
        // multiple of three.
        const int third = kWidth / 3;
        for (int i = 0; i < 3; ++i) {
            const int centre = i * third + (i < 2 ? third : kWidth - 2 * third) / 2;
            EXPECT_EQ(shot.PixelAt(centre, kHeight / 2), c.segments[i]) << c.value << " segment " << i;
        }
        // The outline and the two dividing lines stay black.
        for (int x : {0, third, 2 * third, kWidth - 1})
            EXPECT_EQ(shot.PixelAt(x, kHeight / 2), RGB(0, 0, 0)) << c.value << " at " << x;
        // The top edge is sampled at the middle column as part of the black outline.
        EXPECT_EQ(shot.PixelAt(kWidth / 2, 0), RGB(0, 0, 0));
        // Each level's capture is saved under the scratch folder so it can be inspected.
        shot.SaveBmp((pictures / ("battery_" + std::to_string(c.value) + ".bmp")).string());
    }
    battery.DestroyWindow();
}

// The mark colour of the committed pictures, and the frame's body.
constexpr COLORREF kMark = RGB(255, 0, 0);
constexpr COLORREF kBody = RGB(64, 64, 64);

TEST_F(CameraControlsTest, AFAreaDisplayMarksTheChosenAreaOnly)
{
    CAFAreaDisplay display;
    const SIZE size = display.GetSize();
    ASSERT_EQ(size.cx, 64);
    ASSERT_EQ(size.cy, 44);
    ASSERT_TRUE(display.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), &host, 1201));
    char title[16] = {};
    ::GetWindowTextA(display.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "AFArea");
    // Mark pixels sit 6 left of or above each side's middle, so they fall in a mark's first half.
    // The centre mark's row is (44 - 10) / 2 = 17.
    const int w = size.cx, h = size.cy;
    // A pixel of each mark's first half: top, left, bottom, right, centre.
    const struct {
        int32_t area;
        int x, y;
    } marks[] = {
        {CAFAreaDisplay::kTop, w / 2 - 6, 0},        {CAFAreaDisplay::kLeft, 0, h / 2 - 6},
        {CAFAreaDisplay::kBottom, w / 2 - 6, h - 1}, {CAFAreaDisplay::kRight, w - 1, h / 2 - 6},
        {CAFAreaDisplay::kCentre, w / 2 - 6, (h - 10) / 2},
    };
    const auto shot = [&display] {
        PumpUntilIdle();
        return clx::test::CaptureWindow(display.m_hWnd, false);
    };
    // No area: the frame only, with none of the marks.
    const clx::test::Image bare = shot();
    // Before any SetArea call, every mark pixel must show the frame's body colour.
    for (const auto& m : marks)
        EXPECT_EQ(bare.PixelAt(m.x, m.y), kBody) << m.area;
    const fs::path pictures = fs::path(TESS_SCRATCH_DIR) / "camera_controls";
    fs::create_directories(pictures);
    bare.SaveBmp((pictures / "af_area_none.bmp").string());
    // Each area in turn must mark its own pixel and leave the other four in the body colour.
    for (const auto& m : marks) {
        display.SetArea(m.area);
        EXPECT_EQ(display.GetArea(), m.area);
        const clx::test::Image marked = shot();
        for (const auto& other : marks)
            EXPECT_EQ(marked.PixelAt(other.x, other.y), other.area == m.area ? kMark : kBody)
                << "area " << m.area << ", pixel of " << other.area;
        marked.SaveBmp((pictures / ("af_area_" + std::to_string(m.area) + ".bmp")).string());
    }
    // The dynamic look joins the areas; the mark stays.
    const clx::test::Image single = shot();
    display.SetDynamic(true);
    const clx::test::Image dynamic = shot();
    EXPECT_NE(single.pixels, dynamic.pixels);
    EXPECT_EQ(dynamic.PixelAt(marks[4].x, marks[4].y), kMark);
    dynamic.SaveBmp((pictures / "af_area_dynamic.bmp").string());
    display.SetArea(7);  // no such area: nothing marked
    const clx::test::Image none = shot();
    for (const auto& m : marks)
        EXPECT_EQ(none.PixelAt(m.x, m.y), kBody) << m.area;
    display.DestroyWindow();
}

}  // namespace
