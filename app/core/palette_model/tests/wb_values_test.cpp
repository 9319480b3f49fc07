/*
 * Checks the White Balance palette's value helpers in wbpal against tables of inputs and expected
 * results. Each test walks a small struct array, names the failing row with SCOPED_TRACE and
 * compares the helper's answer with that row. The rows aim at the edges each helper handles
 * itself: zero, negative, infinite and not-a-number inputs, empty sample lists, codes just outside
 * the preset table and a divisor of 0. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/core/palette_model/wb_values.h"

using namespace wbpal;

namespace {

// NaN and infinity are the inputs most helpers screen before any log10, division or integer
// conversion.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Positions are 1000 + trunc(1000 log10 v). For 0.5, log10 is -0.30103, which gives -301 and so
// 699; 2.0 gives 1301. Anything at or below 0.1 lands on 0, and anything at or above 10 lands on
// 2000.
TEST(WbValues, RelativeValueAndSliderPosition)
{
    const struct {
        double relative;
        int32_t position;
    } toSlider[] = {
        {0.5, 699},   {1.0, 1000}, {0.1, 0},     {10.0, 2000}, {2.0, 1301}, {0.05, 0},
        {20.0, 2000}, {0.0, 0},    {-3.0, 0},    {kInf, 2000}, {kNaN, 1000},
    };
    for (const auto& c : toSlider) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(c.position, SliderFromRelative(c.relative));
    }
    // The way back is not exact because the forward step truncated: position 699 gives 10^-0.301 =
    // 0.50003, which is within the 1e-5 tolerance.
    const struct {
        int32_t position;
        double relative;
    } fromSlider[] = {{0, 0.1}, {1000, 1.0}, {2000, 10.0}, {699, 0.50003}, {1301, 1.99986}};
    for (const auto& c : fromSlider) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(c.relative, RelativeFromSlider(c.position), 1e-5);
    }
}

TEST(WbValues, ReferenceThatIsNotAPositiveNumberCountsAsOne)
{
    for (double reference : {0.0, -1.5, kNaN, kInf})
        EXPECT_EQ(1.0, UsableReference(reference)) << reference;
    EXPECT_EQ(1.8, UsableReference(1.8));
    // Display of file values: not a number is neutral, the rest held.
    EXPECT_EQ(1.0, DisplayRelative(kNaN));
    // DisplayRelative clamps to 0.1..10, so infinity shows as 10 and -2 shows as 0.1.
    EXPECT_EQ(10.0, DisplayRelative(kInf));
    EXPECT_EQ(0.1, DisplayRelative(-2.0));
    EXPECT_EQ(1.25, DisplayRelative(1.25));
}

// Each held value is the multiplier bounded to 0.1..10 times the reference. For 40 over 2 the
// ratio is 20, so the answer is 2 x 10 = 20. For 0.1 over 2 the ratio is 0.05, giving 0.2. For 0
// over 1.6 the answer is 0.16.
TEST(WbValues, HandOverClampHoldsMultipliersWithinATenthAndTenTimesTheReference)
{
    const struct {
        double multiplier, reference, held;
    } cases[] = {
        {40.0, 2.0, 20.0},  // a stored 20x gain becomes 10x
        {0.1, 2.0, 0.2},    {1.5, 2.0, 1.5},  {0.2, 2.0, 0.2}, {20.0, 2.0, 20.0},
        {5.0, 0.0, 5.0},    // a reference of 0 holds nothing, and faults nowhere
        {5.0, kNaN, 5.0},   {5.0, -1.0, 5.0}, {0.0, 1.6, 0.16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.multiplier) + " / " + std::to_string(c.reference));
        EXPECT_DOUBLE_EQ(c.held, ClampToReference(c.multiplier, c.reference));
    }
}

TEST(WbValues, GrayPointSamplesAreHeldAndTheirMeanTruncatedToTwoDecimals)
{
    // Samples are green/red and green/blue clamped to 0.1..10. In (0, 80, 40) red is zero, giving
    // 10, and blue is 80/40 = 2. In (255, 1, 255) both are 1/255, raised to 0.1.
    const struct {
        int32_t r, g, b;
        double red, blue;
    } samples[] = {
        {100, 100, 100, 1.0, 1.0}, {100, 0, 50, 0.1, 0.1}, {0, 80, 40, 10.0, 2.0},
        {50, 80, 0, 1.6, 10.0},    {255, 1, 255, 0.1, 0.1}, {1, 255, 2, 10.0, 10.0},
    };
    for (const auto& c : samples) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        const GraySample s = SampleFromColour(c.r, c.g, c.b);
        EXPECT_DOUBLE_EQ(c.red, s.red);
        EXPECT_DOUBLE_EQ(c.blue, s.blue);
    }

    // Means are truncated, not rounded: {2.5, 3.5, 4.0} averages 3.333 and becomes 3.33. {1.0,
    // 1.02} averages to a double near 1.01, which the epsilon push keeps at 1.01 instead of
    // dropping it to 1.00.
    const struct {
        std::vector<double> samples;
        double mean;
    } means[] = {
        {{1.004, 1.006, 1.008}, 1.00},  // mean 1.006, truncated
        {{1.006}, 1.00},
        {{1.01}, 1.01},                 // a double just below 1.01 stays 1.01
        {{1.0, 1.02}, 1.01},
        {{0.29}, 0.29},
        {{2.5, 3.5, 4.0}, 3.33},
        {{}, 0.0},
    };
    for (const auto& c : means) {
        SCOPED_TRACE(c.mean);
        EXPECT_DOUBLE_EQ(c.mean, SampleMean(c.samples));
    }
    // Truncation runs toward zero for negatives: -1.2399 scales to -123.99, which truncates to
    // -123.
    EXPECT_EQ(-1.23, TruncateDecimals(-1.2399, 2));
    EXPECT_EQ(-0.29, TruncateDecimals(-0.29, 2));
    // 16-bit values are divided by 256 and rounded: 32768 gives 128.5 and then 128. 65535 would
    // give 256 and is capped at 255. 8-bit values pass through unchanged.
    EXPECT_EQ(128, ReadOutValue(32768, true));
    EXPECT_EQ(255, ReadOutValue(65535, true));
    EXPECT_EQ(200, ReadOutValue(200, false));
}

TEST(WbValues, PresetCodesAndTheirLightSources)
{
    // These are the kelvins of the five fluorescent items 10249..10253, indexed by the item's
    // offset; PresetKelvin reads them only for fluorescent codes.
    const int32_t fluorescent[5] = {3000, 3700, 4100, 5000, 6500};
    // Each row checks its code in both directions and then its kelvin. Standard Fluorescent with
    // item 10251 is 768 + 2 = 770, and 770 maps back to that pair and to fluorescent[2] = 4100.
    // Non-fluorescent kelvins come from the engine's mode table.
    const struct {
        uint32_t lightSource, preset, code;
        int32_t kelvin;
    } cases[] = {
        {kIncandescent, 0, 256, 3000},          {kDaylight, kDirectSunlight, 512, 5200},
        {kDaylight, kShade, 513, 8000},         {kDaylight, kCloudy, 514, 6000},
        {kStandardFluorescent, 10249, 768, 3000}, {kStandardFluorescent, 10251, 770, 4100},
        {kStandardFluorescent, 10253, 772, 6500}, {kHighRenderingFluorescent, 10249, 1024, 3000},
        {kHighRenderingFluorescent, 10252, 1027, 5000}, {kFlash, 0, 1280, 5400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.code, PresetCode(c.lightSource, c.preset));
        // The outputs start at 1 so that the check shows whether PresetOfCode really wrote both of
        // them.
        uint32_t lightSource = 1, preset = 1;
        ASSERT_TRUE(PresetOfCode(c.code, &lightSource, &preset));
        EXPECT_EQ(c.lightSource, lightSource);
        EXPECT_EQ(c.preset, preset);
        EXPECT_EQ(c.kelvin, PresetKelvin(c.code, fluorescent));
    }
    uint32_t lightSource = 1, preset = 1;
    // Each unknown code sits just outside a range PresetOfCode accepts (256, 512..514, 768..772,
    // 1024..1028, 1280), or far from all of them.
    for (uint32_t unknown : {0u, 1u, 257u, 515u, 773u, 1029u, 4098u})
        EXPECT_FALSE(PresetOfCode(unknown, &lightSource, &preset)) << unknown;
    EXPECT_EQ(0u, PresetCode(kDaylight, 0));
    EXPECT_EQ(0u, PresetCode(kUseGrayPoint, 0));
    // kShade is not a fluorescent item id, so the fluorescent branch answers 0.
    EXPECT_EQ(0u, PresetCode(kStandardFluorescent, kShade));

    EXPECT_EQ((std::vector<uint32_t>{kDirectSunlight, kCloudy, kShade}), PresetItems(kDaylight));
    EXPECT_EQ(5u, PresetItems(kHighRenderingFluorescent).size());
    EXPECT_TRUE(PresetItems(kFlash).empty());
    EXPECT_EQ(4, LightSourceIndex(kStandardFluorescent));
    // 9418 is kDirectSunlight, a preset item rather than a light source, so it is not in the list.
    EXPECT_EQ(-1, LightSourceIndex(9418));
    // Standard Fluorescent remembers "Cool White (4100 K)" until the user picks another.
    EXPECT_EQ(10251u, kDefaultRememberedPresets[LightSourceIndex(kStandardFluorescent)]);
}

TEST(WbValues, PresetStringsCarryTheirKelvinAfterTheNewline)
{
    const struct {
        const char* text;
        const char* shown;
        int32_t kelvin;
    } cases[] = {
        {"Cool White (4100 K)\n4100", "Cool White (4100 K)", 4100},
        {"3700 K\n3700", "3700 K", 3700},
        {"Shade", "Shade", 0},
        {"Broken\nx", "Broken", 0},
        {"", "", 0},
    };
    // kelvin starts at -1 so that each row proves SplitPresetText writes 0 itself. "Broken\nx" has
    // no digits after the newline, so strtol gives 0.
    for (const auto& c : cases) {
        std::string shown;
        int32_t kelvin = -1;
        SplitPresetText(c.text, &shown, &kelvin);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.kelvin, kelvin);
    }
}

// Mired is M = 1000000 / K in integers. 4100 K is 243 mired, so the slider spans 193..293 and the
// kelvins run from 1000000/293 = 3412 to 1000000/193 = 5181. At 6500 K the lower end of 103 is
// raised to 110, and 0 K counts as 5000 K, or 200 mired.
TEST(WbValues, MiredRangeAroundAColourTemperature)
{
    const struct {
        int32_t kelvin;
        MiredRange range;
    } cases[] = {
        {4100, {193, 293, 3412, 5181}},  // Cool White
        {3000, {283, 383, 2610, 3533}},
        {8000, {110, 175, 5714, 9090}},  // the floor of 110 mired
        {6500, {110, 203, 4926, 9090}},
        {0, {150, 250, 4000, 6666}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kelvin);
        const MiredRange r = MiredRangeAround(c.kelvin);
        EXPECT_EQ(c.range.sliderMin, r.sliderMin);
        EXPECT_EQ(c.range.sliderMax, r.sliderMax);
        EXPECT_EQ(c.range.kelvinMin, r.kelvinMin);
        EXPECT_EQ(c.range.kelvinMax, r.kelvinMax);
    }
    // Warmer to the right: position and kelvin through the range.
    const MiredRange r = MiredRangeAround(4100);
    // The position mirrors the mired within the range, as 193 + 293 - M. Kelvin 4100 maps to 243,
    // but 243 maps back to 1000000/243 = 4115 because the mired was truncated. Position 486 makes
    // the divisor 0, which answers 0.
    EXPECT_EQ(243, TemperatureSliderPos(r, 4100));
    EXPECT_EQ(193, TemperatureSliderPos(r, 3412));
    EXPECT_EQ(293, TemperatureSliderPos(r, 5181));
    EXPECT_EQ(4115, KelvinFromSliderPos(r, 243));
    EXPECT_EQ(3412, KelvinFromSliderPos(r, 193));
    EXPECT_EQ(5181, KelvinFromSliderPos(r, 293));
    EXPECT_EQ(193, TemperatureSliderPos(r, 0));
    EXPECT_EQ(0, KelvinFromSliderPos(r, 486));
}

TEST(WbValues, DiagramLinesNeverLeaveTheSquare)
{
    const struct {
        double relative;
        int32_t x, y;
    } cases[] = {
        {1.0, 80, 0}, {0.5, 80, 40}, {0.1, 80, 72}, {2.0, 40, 0}, {3.0, 26, 0}, {10.0, 8, 0},
        {0.0, 80, 80}, {-1.0, 80, 80}, {kInf, 0, 0}, {kNaN, 80, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        const DiagramPoint p = DiagramLineEnd(c.relative);
        EXPECT_EQ(c.x, p.x);
        EXPECT_EQ(c.y, p.y);
    }
}

}  // namespace
