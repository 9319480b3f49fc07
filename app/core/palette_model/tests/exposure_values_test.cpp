/*
 * Tests the exposure palette's value mapping. A typed exposure becomes a field in hundredths,
 * clamped to -200..200, and the field becomes a 0..600 slider centred on 300. The slider maps back
 * to a field and to an edit value in stops. The file also tests the hue level clamp and which
 * settings count as neutral for the toggle.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/core/palette_model/exposure_values.h"
#include "app/core/settings/exposure_adjustment.h"

using namespace arawpal;

namespace {

TEST(ExposureValues, TypedExposureGivesFieldAndSlider)
{
    const struct {
        double typed;
        int32_t field, slider;
    } cases[] = {
        {0.5, 50, 375},  {3.0, 200, 600},   {-7.0, -200, 0}, {0.0, 0, 300},     {2.0, 200, 600},
        {-2.0, -200, 0}, {0.29, 29, 343},   {-0.29, -29, 256}, {1.239, 123, 484}, {0.01, 1, 301},
        {std::numeric_limits<double>::quiet_NaN(), 0, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Hundredths are cut, not rounded: 1.239 gives 123, and NaN gives 0. The slider is 300 +
        // 1.5 x field, so 50 gives 375 and -29 gives 256.
        EXPECT_EQ(c.field, FieldFromTyped(c.typed));
        EXPECT_EQ(c.slider, SliderFromField(FieldFromTyped(c.typed)));
    }
}

TEST(ExposureValues, SliderGivesFieldAndEditValue)
{
    const struct {
        int32_t slider, field;
        double edit;
    } cases[] = {
        {300, 0, 0.0},   {301, 0, 1.0 / 150}, {325, 16, 1.0 / 6}, {600, 200, 2.0},
        {0, -200, -2.0}, {275, -16, -1.0 / 6}, {450, 100, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        // The field truncates (325 gives 16.67, so 16), while the edit value keeps the fraction:
        // 301 gives 1/150.
        EXPECT_EQ(c.field, FieldFromSlider(c.slider));
        EXPECT_DOUBLE_EQ(c.edit, EditValueFromSlider(c.slider));
    }
    // A stored field beyond the range puts the slider at its end.
    EXPECT_EQ(600, SliderFromField(3000));
    EXPECT_EQ(0, SliderFromField(-32768));
}

TEST(ExposureValues, HueLevelTypedAndTheNeutralTest)
{
    const struct {
        int32_t typed, level;
    } cases[] = {{0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, 6}, {-3, 0}, {1000, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(c.level, HueFromTyped(c.typed)) << c.typed;

    CQzExposureAdjustment settings;
    EXPECT_TRUE(IsNeutralForToggle(settings));
    settings.hueLevel = 5;  // the level alone changes nothing
    EXPECT_TRUE(IsNeutralForToggle(settings));
    settings.hueAdjustmentOn = 1;
    EXPECT_FALSE(IsNeutralForToggle(settings));
    // Each of these four fields, moved alone off its default, makes the settings non-neutral.
    for (int field = 0; field < 4; ++field) {
        CQzExposureAdjustment one;
        if (field == 0) one.exposureCompensation = -1;
        if (field == 1) one.toneCompensation = 4;
        if (field == 2) one.colourMode = 3;
        if (field == 3) one.sharpening = 1;
        EXPECT_FALSE(IsNeutralForToggle(one)) << field;
    }
}

}  // namespace
