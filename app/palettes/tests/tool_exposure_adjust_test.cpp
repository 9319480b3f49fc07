/*
 * Tests the Advanced RAW palette (CToolExposureAdjust) through a CPaletteTestHost, which supplies
 * the frame, the test images and each image view's list of updates. Each test adds images, creates
 * the palette and calls SetTarget with an image count and a record. It then drives the controls
 * with the rawpaltest helpers (Type, Leave, MoveSlider, Choose, ClickCheck) and checks the record,
 * the controls, AdvancedRawApplyFlag and the recorded redraws. The fixture shares one host and one
 * palette per test, and AdvancedRawApplyFlag is global, so SetUp resets it before the palette is
 * registered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tests/raw_palette_test_util.h"
#include "app/palettes/tool_exposure_adjust.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;
using namespace rawpaltest;
using A = CToolExposureAdjust;
namespace fs = std::filesystem;

class AdvancedRawPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // The flag is global and outlives a test, so it is cleared here or one test's apply state
        // would leak into the next.
        AdvancedRawApplyFlag = false;
        host.Register(PaletteKind::AdvancedRaw, &raw);
    }
    void TearDown() override
    {
        // The palette is destroyed while the host still runs, since the host owns the frame it was
        // created in.
        if (raw.IsOpen())
            raw.DestroyWindow();
        host.Stop();
        GuiTest::TearDown();
    }

    CPaletteTestHost host;
    CToolExposureAdjust raw;
};

// A kind-16 image is not raw, so SetTarget is expected to reset the record's exposure to its
// defaults and clear the global flag, even though both were set beforehand.
TEST_F(AdvancedRawPaletteTest, AJpegAloneShowsTheDefaultsWithEverythingDisabled)
{
    TestImage& jpeg = host.AddImage(16);
    jpeg.record.exposureOn = 1;
    jpeg.record.exposure.exposureCompensation = 150;
    jpeg.record.exposure.sharpening = 3;
    jpeg.record.exposure.hueAdjustmentOn = 1;
    AdvancedRawApplyFlag = true;
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(1, &jpeg.record);

    EXPECT_FALSE(AdvancedRawApplyFlag);
    EXPECT_TRUE(jpeg.record.exposure.IsDefault());
    EXPECT_EQ("0.00", Text(raw, A::kExposureEditId));
    // Slider position 300 is the zero point: exposure 0 gives "0.00" in the field and 300 on the
    // slider.
    EXPECT_EQ(300, SliderPos(raw, A::kExposureSliderId));
    EXPECT_EQ(0u, SelectedData(raw, A::kSharpeningListId));
    EXPECT_FALSE(Checked(raw, kApplyCheckId));
    EXPECT_FALSE(Checked(raw, A::kHueCheckId));
    for (UINT id : {static_cast<UINT>(kApplyCheckId), A::kExposureSliderId, A::kExposureEditId, A::kToneListId,
                    A::kColourModeListId, A::kSharpeningListId, A::kHueCheckId, A::kHueSliderId, A::kHueEditId})
        EXPECT_FALSE(Enabled(raw, id)) << id;
    // Enabling the palette must still apply nothing to a non-raw image, so the view records no
    // update.
    raw.SetEnabled(true, nullptr);
    EXPECT_TRUE(jpeg.view->updates.empty()) << "nothing is applied to it";
}

TEST_F(AdvancedRawPaletteTest, ExposureTypedAndMovedGivesFieldAndSlider)
{
    TestImage& image = host.AddImage(32);
    image.record.exposureOn = 1;
    AdvancedRawApplyFlag = true;
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(1, &image.record);
    EXPECT_EQ(300, SliderPos(raw, A::kExposureSliderId));
    // What is typed stays while the field has the focus; leaving it shows
    // the value held, in the format of the slider and of a paste. More
    // decimals than it shows are rounded to what it shows, and held so.
    const struct {
        const char* typed;
        int16_t field;
        int slider;
        const char* shownAfterLeaving;
        int16_t heldAfterLeaving;
    } typedCases[] = {{"+1", 100, 450, "+1.00", 100},   {"0.5", 50, 375, "+0.50", 50},
                      {"3", 200, 600, "+2.00", 200},    {"-7", -200, 0, "-2.00", -200},
                      {"0.29", 29, 343, "+0.29", 29},   {"0.999", 99, 448, "+1.00", 100},
                      {"0", 0, 300, "0.00", 0},         {"-0.5", -50, 225, "-0.50", -50}};
    for (const auto& c : typedCases) {
        SCOPED_TRACE(c.typed);
        Type(raw, A::kExposureEditId, c.typed);
        EXPECT_EQ(c.field, image.record.exposure.exposureCompensation);
        EXPECT_EQ(c.slider, SliderPos(raw, A::kExposureSliderId));
        EXPECT_EQ(c.typed, Text(raw, A::kExposureEditId));
        Leave(raw, A::kExposureEditId);
        EXPECT_EQ(c.shownAfterLeaving, Text(raw, A::kExposureEditId));
        EXPECT_EQ(c.heldAfterLeaving, image.record.exposure.exposureCompensation);
    }
    // The last typed case left -50, and the palette's own settings copy must match the record.
    EXPECT_EQ(-50, raw.GetSettings().exposureCompensation) << "the own copy follows";
    const struct {
        int position;
        int16_t field;
        const char* text;
    } moved[] = {{301, 0, "+0.01"}, {325, 16, "+0.17"}, {275, -16, "-0.17"}, {450, 100, "+1.00"}, {300, 0, "0.00"}};
    for (const auto& c : moved) {
        SCOPED_TRACE(c.position);
        MoveSlider(raw, A::kExposureSliderId, c.position);
        EXPECT_EQ(c.field, image.record.exposure.exposureCompensation);
        EXPECT_EQ(c.text, Text(raw, A::kExposureEditId));
    }
    // Slider moves do not redraw at once, so an apply is left pending.
    EXPECT_TRUE(raw.ApplyPending()) << "deferred until the user pauses";
}

TEST_F(AdvancedRawPaletteTest, ListsStoreTheirItemsValuesAndApplyAtOnce)
{
    TestImage& image = host.AddImage(32);
    image.record.exposureOn = 1;
    image.record.exposure.colourMode = 1;
    AdvancedRawApplyFlag = true;
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(1, &image.record);
    EXPECT_EQ(2, Selection(raw, A::kColourModeListId)) << "Mode I is the third item";
    // List item i stores order[i], so item 1 stores colour mode 3 and item 2 stores mode 1; the
    // stored values are not the item indexes.
    const uint32_t order[] = {0, 3, 1, 2};
    for (int i = 0; i < 4; ++i) {
        Choose(raw, A::kColourModeListId, i);
        EXPECT_EQ(order[i], image.record.exposure.colourMode);
    }
    Choose(raw, A::kSharpeningListId, 4);
    EXPECT_EQ(4u, image.record.exposure.sharpening);
    Choose(raw, A::kToneListId, 2);
    EXPECT_EQ(2u, image.record.exposure.toneCompensation);
    // Four colour-mode choices, one sharpening choice and one tone choice make six updates, one
    // per choice, each hinted 512.
    ASSERT_EQ(6u, image.view->updates.size()) << "lists apply at once";
    EXPECT_EQ(512u, image.view->updates.back().hints);
}

TEST_F(AdvancedRawPaletteTest, HueSliderAndEditFollowTheirCheckBox)
{
    TestImage& image = host.AddImage(32);
    image.record.exposureOn = 1;
    AdvancedRawApplyFlag = true;
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(1, &image.record);
    EXPECT_EQ(3, SliderPos(raw, A::kHueSliderId)) << "the default level";
    EXPECT_FALSE(Enabled(raw, A::kHueSliderId));
    ClickCheck(raw, A::kHueCheckId, true);
    EXPECT_EQ(1, image.record.exposure.hueAdjustmentOn);
    EXPECT_TRUE(Enabled(raw, A::kHueSliderId));
    EXPECT_TRUE(Enabled(raw, A::kHueEditId));
    const struct {
        const char* typed;
        uint32_t level;
    } hues[] = {{"5", 5}, {"9", 6}, {"0", 0}, {"-2", 0}, {"99999999999", 6}};
    for (const auto& h : hues) {
        Type(raw, A::kHueEditId, h.typed);
        EXPECT_EQ(h.level, image.record.exposure.hueLevel) << h.typed;
        EXPECT_EQ(static_cast<int>(h.level), SliderPos(raw, A::kHueSliderId));
    }
    MoveSlider(raw, A::kHueSliderId, 4);
    EXPECT_EQ(4u, image.record.exposure.hueLevel);
    EXPECT_EQ("4", Text(raw, A::kHueEditId));
    ClickCheck(raw, A::kHueCheckId, false);
    EXPECT_EQ(0, image.record.exposure.hueAdjustmentOn);
    EXPECT_FALSE(Enabled(raw, A::kHueSliderId));
}

// With hue adjustment off, a changed hue level alone must not redraw when the apply box is
// toggled. Once sharpening is also changed, checking the box gives exactly one update.
TEST_F(AdvancedRawPaletteTest, AHueLevelAloneIsNotWorthARedraw)
{
    TestImage& image = host.AddImage(32);
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(1, &image.record);
    image.record.exposure.hueLevel = 5;
    ClickCheck(raw, kApplyCheckId, true);
    EXPECT_TRUE(AdvancedRawApplyFlag);
    EXPECT_EQ(1u, image.record.exposureOn);
    ClickCheck(raw, kApplyCheckId, false);
    EXPECT_TRUE(image.view->updates.empty());
    image.record.exposure.sharpening = 2;
    ClickCheck(raw, kApplyCheckId, true);
    ASSERT_EQ(1u, image.view->updates.size());
    EXPECT_EQ(512u, image.view->updates[0].hints);
}

TEST_F(AdvancedRawPaletteTest, FilesRoundTripAndFillTheControls)
{
    TestImage& image = host.AddImage(32);
    image.record.exposure.exposureCompensation = -35;
    image.record.exposure.colourMode = 3;
    image.record.exposure.hueAdjustmentOn = 1;
    image.record.exposure.hueLevel = 6;
    image.record.exposureOn = 1;
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(1, &image.record);
    // The process id in the name keeps concurrent test processes from writing one file.
    const fs::path file = fs::temp_directory_path() / ("minus_" + std::to_string(::GetCurrentProcessId()) + ".qar");
    ASSERT_TRUE(raw.WriteSettingsFile(file.string().c_str()));

    TestImage& second = host.AddImage(32);
    // The second image is targeted before loading, so the file's values land in a record that held
    // defaults.
    raw.SetTarget(1, &second.record);
    ASSERT_TRUE(raw.LoadSettings(file.string().c_str(), nullptr, false));
    std::error_code ignored;
    fs::remove(file, ignored);
    EXPECT_EQ(-35, second.record.exposure.exposureCompensation);
    EXPECT_EQ(3u, second.record.exposure.colourMode);
    EXPECT_EQ(1u, second.record.exposureOn) << "the flag the file stored";
    // Exposure -35 maps to 300 - 52.5 = 247.5, shown as 247; colour mode 3 is list item 1.
    EXPECT_EQ(247, SliderPos(raw, A::kExposureSliderId));
    EXPECT_EQ("-0.35", Text(raw, A::kExposureEditId));
    EXPECT_EQ(1, Selection(raw, A::kColourModeListId));
    EXPECT_TRUE(Checked(raw, A::kHueCheckId));
    EXPECT_TRUE(Enabled(raw, A::kHueSliderId));
    EXPECT_EQ(6, SliderPos(raw, A::kHueSliderId));
}

TEST_F(AdvancedRawPaletteTest, SettingsLoadedIntoSeveralImagesGoToTheRawOnesAndShowTheFirstOfThem)
{
    // One kind-16 image and two kind-32 images are selected together, and the palette is targeted
    // with a count of 3 and no record.
    TestImage& jpeg = host.AddImage(16, false);
    TestImage& first = host.AddImage(32, false);
    TestImage& second = host.AddImage(32, false);
    host.Select({&jpeg, &first, &second});
    ASSERT_TRUE(raw.Create(&host.Frame()));
    raw.SetTarget(3, nullptr);
    CQzExposureAdjustment source;
    source.exposureCompensation = 70;
    source.sharpening = 4;
    // Loading from an in-memory adjustment rather than a file should change only the raw images
    // and set their exposureOn and the global flag.
    ASSERT_TRUE(raw.LoadSettings(nullptr, &source, true));
    EXPECT_TRUE(jpeg.record.exposure.IsDefault()) << "not a raw image";
    EXPECT_EQ(70, first.record.exposure.exposureCompensation);
    EXPECT_EQ(70, second.record.exposure.exposureCompensation);
    EXPECT_EQ(1u, second.record.exposureOn);
    EXPECT_TRUE(AdvancedRawApplyFlag);
    EXPECT_EQ(70, raw.GetSettings().exposureCompensation) << "the own copy is the first raw image's";
    EXPECT_EQ(4u, raw.GetSettings().sharpening);
}

}  // namespace
