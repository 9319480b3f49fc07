// The LCD panel's values read from the simulated camera: what each
// capability changes, the elements it repaints, and "E" where a read fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/lcd_values.h"
#include "app/camera/tests/tree_fixture.h"

using namespace camctl;

namespace {

// Holds a simulated camera tree and the source opened from it. A failed cast leaves the source
// null, which each test checks before use.
struct SourceTree {
    camera_test::SimTree<COrlaKavoModule> t;
    COrlaKavoSource* source = nullptr;
    explicit SourceTree(const std::string& scenario = "") : t(scenario)
    {
        source = dynamic_cast<COrlaKavoSource*>(t.OpenSource());
        EXPECT_NE(nullptr, source);
    }
};

// The palette's lists as the simulated camera names them.
const std::vector<std::string> kShutterSpeeds = {"1/4000", "1/1000", "1/250", "1/60", "1/15", "1", "30"};
const std::vector<std::string> kApertures = {"2.8", "4", "5.6", "8", "11", "16"};

TEST(LcdValues, EverythingAtOnceFromTheCamera)
{
    SourceTree st;
    ASSERT_NE(nullptr, st.source);
    LcdValues values;
    // Capability 0 reads every value and returns the elements to repaint, in the order they are
    // read. The exposure mode element appears twice in that list.
    const std::vector<int32_t> kinds = ReadLcdValues(*st.source, kShutterSpeeds, kApertures, 0, values);
    EXPECT_EQ(kinds, (std::vector<int32_t>{kLcdMetering, kLcdBattery, kLcdShutter, kLcdAperture, kLcdExposureMode,
                                           kLcdScale, kLcdExposureMode, kLcdCompensationSign, kLcdCompensation,
                                           kLcdFlash, kLcdBatteryWarning, kLcdShutterMark}));
    EXPECT_EQ(values.metering, 1);
    EXPECT_FALSE(values.battery);
    EXPECT_EQ(values.shutter.text, "250");
    EXPECT_TRUE(values.shutter.denominator);
    EXPECT_EQ(values.aperture, "5.6");
    EXPECT_EQ(values.exposureMode, 1);
    // The meter's -0.5 EV in sixths (-3), counted in halves.
    EXPECT_TRUE(values.scale.visible);
    EXPECT_FALSE(values.scale.thirds);
    EXPECT_EQ(values.scale.count, -1);
    EXPECT_EQ(values.compensationTenths, 0);
    EXPECT_EQ(values.flash, 2);
    EXPECT_FALSE(values.batteryWarning);
    EXPECT_TRUE(values.shutterMark);
}

TEST(LcdValues, OneCapabilityReadsOnlyItsOwnElements)
{
    SourceTree st;
    ASSERT_NE(nullptr, st.source);
    COrlaKavoSource& s = *st.source;
    LcdValues values;
    // A first full read fills every value, so each single-capability read that follows can be
    // checked against what it leaves alone.
    ReadLcdValues(s, kShutterSpeeds, kApertures, 0, values);

    ASSERT_EQ(0, s.SetShutterSpeed(6));
    ASSERT_EQ(0, s.SetAperture(3));
    ASSERT_EQ(0, s.SetExposureCompensation(-2));
    // Index 6 in the palette's shutter list is "30", so the shutter is kept whole, without a
    // denominator.
    EXPECT_EQ(ReadLcdValues(s, kShutterSpeeds, kApertures, 0x8112, values), (std::vector<int32_t>{kLcdShutter}));
    EXPECT_EQ(values.shutter.text, "30");
    EXPECT_FALSE(values.shutter.denominator);
    EXPECT_EQ(LcdShutterGlyphs(values.shutter), "3o\"");
    EXPECT_EQ(values.aperture, "5.6") << "read although not asked for";
    // The aperture is refreshed only when its own capability is passed; index 3 in the list is
    // "8".
    EXPECT_EQ(ReadLcdValues(s, kShutterSpeeds, kApertures, 0x8113, values), (std::vector<int32_t>{kLcdAperture}));
    EXPECT_EQ(values.aperture, "8");
    EXPECT_EQ(ReadLcdValues(s, kShutterSpeeds, kApertures, 0x8115, values),
              (std::vector<int32_t>{kLcdCompensationSign, kLcdCompensation}));
    // Two steps of a third below zero.
    EXPECT_EQ(values.compensationTenths, -7);
    // The shown text drops the sign, since the sign is a separate element.
    EXPECT_EQ(LcdCompensationText(values.compensationTenths), "0.7");
    // A capability with no LCD element returns an empty list.
    EXPECT_TRUE(ReadLcdValues(s, kShutterSpeeds, kApertures, 0x1234, values).empty());
}

TEST(LcdValues, FailedReadsAndShortListsShowE)
{
    // The scenario makes the camera's gets of the shutter and aperture capabilities fail, so both
    // fields read "E".
    SourceTree st("fail 134 source get 0x8112\nfail 134 source get 0x8113\n");
    ASSERT_NE(nullptr, st.source);
    LcdValues values;
    ReadLcdValues(*st.source, kShutterSpeeds, kApertures, 0, values);
    EXPECT_EQ(values.shutter.text, "E");
    EXPECT_EQ(values.aperture, "E");

    // The palette's lists as last read may be shorter than the camera's index.
    SourceTree fine;
    ASSERT_NE(nullptr, fine.source);
    // The two-entry shutter list cannot reach the camera's index, and the empty aperture list has
    // no entry at all.
    ReadLcdValues(*fine.source, {"1/4000", "1/1000"}, {}, 0, values);
    EXPECT_EQ(values.shutter.text, "E");
    EXPECT_EQ(values.aperture, "E");
}

}  // namespace
