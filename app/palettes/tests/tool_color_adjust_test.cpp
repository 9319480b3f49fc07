/*
 * Tests of the colour balance palette on a test host that also registers a curves palette, since
 * the check box here turns curves off. The fixture clears both global apply flags, registers both
 * palettes, adds an image with colour balance on and targets the palette at it. Helpers drive a
 * slider the way a trackbar would, then read back the field text and the stored row value. Tests
 * cover the slider-to-field mapping, typed values, the delay before applying, out-of-range stored
 * values and the check box.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "app/core/palette_model/colour_balance_values.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tool_color_adjust.h"
#include "app/palettes/tool_curves.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;

class ColourBalancePaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Returning here still lets TearDown run, which is why it checks IsOpen before destroying
        // the palette.
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // Both flags are globals, so they are reset for each test and one test's check-box clicks
        // cannot reach the next.
        CurvesApplyFlag = false;
        ColorBalanceApplyFlag = false;
        host.Register(PaletteKind::Curves, &curves);
        host.Register(PaletteKind::ColourBalance, &colour);
        image = &host.AddImage(32);
        image->record.colourBalanceOn = 1;
        ASSERT_TRUE(colour.Create(&host.Frame()));
        // A count of 1 with the image's record: the palette reads its values from that record and
        // writes them back to it.
        colour.SetTarget(1, &image->record);
    }
    void TearDown() override
    {
        if (colour.IsOpen())
            colour.DestroyWindow();
        host.Stop();
        GuiTest::TearDown();
    }

    std::string FieldText(int row)
    {
        return static_cast<const char*>(colour.Field(row).GetWindowText());
    }
    // The user moves a slider to `position`.
    void Slide(int row, int position)
    {
        // SetPos sends no notification of its own, so the WM_HSCROLL a dragged trackbar would send
        // is sent by hand, with the slider's window as lParam to say which row moved.
        colour.Slider(row).SetPos(position);
        colour.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position),
                           reinterpret_cast<LPARAM>(colour.Slider(row).m_hWnd));
    }
    // Reads the value the palette stored in the image's record, not the palette's own copy.
    double Stored(int row) { return balance::RowValue(image->record.colourBalance, row); }

    CPaletteTestHost host;
    CToolCurves curves;
    CToolColorAdjust colour;
    TestImage* image = nullptr;
};

TEST_F(ColourBalancePaletteTest, SlidersStoreTheirValueAndWriteTheField)
{
    // The slider runs from 0 to 100 with 50 as neutral. The field shows position minus 50, with a
    // sign, and the stored value is that over 50. For example, 37 gives -13 and -0.26, and 51
    // gives +1 and 0.02.
    struct Case {
        int row;
        int position;
        const char* field;
        double value;
    } cases[] = {
        {0, 0, "-50", -1.0}, {1, 50, "0", 0.0}, {2, 100, "+50", 1.0}, {3, 37, "-13", -0.26}, {4, 51, "+1", 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Slide(c.row, c.position);
        EXPECT_EQ(c.field, FieldText(c.row));
        EXPECT_NEAR(c.value, Stored(c.row), 1e-12);
        EXPECT_TRUE(colour.Field(c.row).IsValid());
    }
    // The five slides only leave an apply pending; nothing has reached the view yet.
    EXPECT_TRUE(image->view->updates.empty()) << "a slider applies once the user pauses";
    EXPECT_TRUE(colour.ApplyPending());

    // Lets the palette finish painting before it is captured for the scratch bitmap, which is
    // saved and not compared.
    PumpUntilIdle();
    const std::filesystem::path folder = std::filesystem::path(TESS_SCRATCH_DIR) / "palettes";
    std::filesystem::create_directories(folder);
    clx::test::CaptureWindow(colour.m_hWnd, true).SaveBmp((folder / "colour_balance.bmp").string());
}

TEST_F(ColourBalancePaletteTest, TypedFieldsMoveTheSliderAndStoreTheValue)
{
    // Typed values are limited to -50..+50, so 70 stores 1.0 with the slider at 100, and -99
    // stores -1.0. Text that is not a number, or is empty, is taken as 0 and puts the slider at
    // 50. +7 gives slider 57 and value 0.14.
    struct Case {
        const char* typed;
        int slider;
        double value;
    } cases[] = {
        {"70", 100, 1.0}, {"abc", 50, 0.0}, {"-20", 30, -0.4}, {"+7", 57, 0.14}, {"-99", 0, -1.0}, {"", 50, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        colour.Field(2).SetWindowText(c.typed);
        EXPECT_EQ(c.slider, colour.Slider(2).GetPos());
        EXPECT_NEAR(c.value, Stored(2), 1e-12);
    }
    // The palette's own copy follows: without an image it shows the same.
    colour.SetTarget(0, nullptr);
    // The last case typed an empty field, value 0, so the palette's own copy holds 50 and "0" too.
    EXPECT_EQ(50, colour.Slider(2).GetPos());
    EXPECT_EQ("0", FieldText(2));
}

TEST_F(ColourBalancePaletteTest, ABurstOfEditsAppliesOnceHalfASecondAfterTheLast)
{
    // host.now is the clock the palette reads, in milliseconds, and each WM_TIMER is delivered by
    // hand, so time moves only when the test moves it.
    host.now = 5000;
    // There are eight slides 100 apart, each followed by a tick. Every tick comes only 100 after
    // the latest edit, too soon to apply. The last slide is at position 57, which is +7.
    for (int step = 0; step < 8; ++step) {
        Slide(1, 50 + step);
        host.now += 100;
        colour.SendMessage(WM_TIMER, kPaletteApplyTimerId, 0);
    }
    // The time of the last slide, before the loop's final step of 100.
    const uint32_t last = host.now - 100;
    EXPECT_TRUE(image->view->updates.empty());
    // Typing the same value again asks for nothing new.
    colour.Field(1).SetWindowText("+7");
    // host.now is last + 100 here. The first tick, at last + 350, is too soon, and the second, at
    // last + 600, falls inside the 500..800 window checked below.
    for (int tick = 0; tick < 10 && image->view->updates.empty(); ++tick) {
        host.now += 250;
        colour.SendMessage(WM_TIMER, kPaletteApplyTimerId, 0);
    }
    ASSERT_EQ(1u, image->view->updates.size());
    EXPECT_EQ(2u, image->view->updates[0].hints);
    EXPECT_GE(image->view->updates[0].at - last, 500u);
    EXPECT_LT(image->view->updates[0].at - last, 800u);
}

TEST_F(ColourBalancePaletteTest, StoredValuesOutsideTheRangeAreShownSafelyAndKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Row 0 is beyond the range, row 1 is NaN, row 2 is minus infinity and row 3 lies between
    // slider steps. Row 4 keeps its default.
    balance::SetRowValue(image->record.colourBalance, 0, 3.0);
    balance::SetRowValue(image->record.colourBalance, 1, nan);
    balance::SetRowValue(image->record.colourBalance, 2, -std::numeric_limits<double>::infinity());
    balance::SetRowValue(image->record.colourBalance, 3, 0.29);
    colour.SetTarget(1, &image->record);
    struct Case {
        int slider;
        const char* field;
    } shown[] = {{100, "+50"}, {50, "0"}, {0, "-50"}, {64, "+14"}, {50, "0"}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(shown[row].slider, colour.Slider(row).GetPos());
        EXPECT_EQ(shown[row].field, FieldText(row));
    }
    EXPECT_EQ(3.0, Stored(0)) << "showing a value does not change it";
    EXPECT_TRUE(std::isnan(Stored(1)));
    EXPECT_TRUE(std::isinf(Stored(2)));
    // Targeting the palette again sends no update to the view.
    EXPECT_TRUE(image->view->updates.empty());
}

TEST_F(ColourBalancePaletteTest, CheckBoxTurnsCurvesOffAndControlsFollowTheFlag)
{
    const auto enabled = [&](int row) { return colour.Slider(row).IsWindowEnabled() != FALSE; };
    CurvesApplyFlag = true;
    image->record.curvesOn = 1;
    balance::SetRowValue(image->record.colourBalance, 2, 0.5);
    HWND check = ::GetDlgItem(colour.m_hWnd, kApplyCheckId);
    ::SendMessageA(check, BM_SETCHECK, BST_UNCHECKED, 0);
    colour.SendMessage(WM_COMMAND, MAKEWPARAM(kApplyCheckId, BN_CLICKED), reinterpret_cast<LPARAM>(check));
    EXPECT_FALSE(ColorBalanceApplyFlag);
    EXPECT_FALSE(enabled(0));
    EXPECT_FALSE(colour.Field(4).IsWindowEnabled());
    ::SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    // Turning balance on clears both the global curves flag and the record's curvesOn.
    colour.SendMessage(WM_COMMAND, MAKEWPARAM(kApplyCheckId, BN_CLICKED), reinterpret_cast<LPARAM>(check));
    EXPECT_TRUE(ColorBalanceApplyFlag);
    EXPECT_FALSE(CurvesApplyFlag);
    EXPECT_EQ(0u, image->record.curvesOn);
    EXPECT_TRUE(enabled(0));
    // Row 2 holds 0.5, so turning the balance off and on again changes the picture each time: two
    // updates.
    ASSERT_EQ(2u, image->view->updates.size()) << "off and on again: the balance is not neutral";
    EXPECT_EQ(2u, image->view->updates[1].hints);

    // A count of 3 with no record disables the check box and the sliders.
    colour.SetTarget(3, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(check));
    EXPECT_FALSE(enabled(2));
}

}  // namespace
