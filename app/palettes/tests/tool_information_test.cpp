/*
 * Checks that the information palette's readouts show the numbers passed to SetValues, leave blank
 * those passed as -1, and empty again on ClearValues. Values set before the window exists are kept
 * by the palette but drawn only by the next SetValues call. The fixture reads each readout by its
 * control id and joins them into one string, so a single comparison covers them all.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tool_information.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;

class InformationPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
    }
    void TearDown() override
    {
        if (info.IsOpen())
            info.DestroyWindow();
        host.Stop();
        GuiTest::TearDown();
    }
    std::string Readout(int index) const
    {
        char text[32] = {};
        ::GetDlgItemTextA(info.m_hWnd, static_cast<int>(CToolInformation::kFirstReadoutId) + index, text, sizeof text);
        return text;
    }
    // Each readout is followed by "|", so ten blank readouts give ten bars, and a value's place is
    // the number of bars before it.
    std::string All() const
    {
        std::string all;
        for (int i = 0; i < information::kReadoutCount; ++i)
            all += Readout(i) + "|";
        return all;
    }

    CPaletteTestHost host;
    CToolInformation info;
};

TEST_F(InformationPaletteTest, ShowsTheValuesAndBlanksTheMissingOnes)
{
    ASSERT_TRUE(info.Create(&host.Frame()));
    EXPECT_EQ(All(), "||||||||||");
    // The palette works out the sixth readout from the three colour values, giving 76 for 255, 0,
    // 0 here. The three -1s leave the last four readouts blank.
    info.SetValues(10, 20, 255, 0, 0, -1, -1, -1);
    EXPECT_EQ(All(), "10|20|255|0|0|76|||||");
    // The palette as the user sees it, kept for review.
    {
        const std::filesystem::path scratch = std::filesystem::path(TESS_SCRATCH_DIR);
        std::filesystem::create_directories(scratch);
        EXPECT_TRUE(clx::test::CaptureWindow(info.m_hWnd, true).SaveBmp((scratch / "information_palette.bmp").string()));
    }
    info.SetValues(1, 2, 10, 20, 30, 40, 50, 60);
    EXPECT_EQ(All(), "1|2|10|20|30|18|/40|/50|/60|/48|");
    info.ClearValues();
    EXPECT_EQ(All(), "||||||||||");
}

TEST_F(InformationPaletteTest, ValuesGivenWhileClosedWaitForTheNextCall)
{
    info.SetValues(5, 6, 7, 8, 9, -1, -1, -1);
    ASSERT_TRUE(info.Create(&host.Frame()));
    EXPECT_EQ(All(), "||||||||||") << "a new window starts empty";
    EXPECT_EQ(info.GetValues()[0], 5);
    info.SetValues(5, 6, 7, 8, 9, -1, -1, -1);
    EXPECT_EQ(Readout(0), "5");
    EXPECT_EQ(Readout(5), "7");
}

}  // namespace
