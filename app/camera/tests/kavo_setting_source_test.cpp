// The camera-control settings read from and written to the simulated camera
// through the source's accessors: a snapshot taken, changed and written
// back reads back as written, in the pages' numbering.
#include <gtest/gtest.h>

#include "app/camera/app/kavo_setting_source.h"
#include "app/camera/app/orla_kavo.h"
#include "app/camera/tests/tree_fixture.h"
#include "app/core/settings/camera_control.h"

namespace {

using camera_test::SimTree;
using camera_test::TraceCount;

TEST(KavoSettingSource, ASnapshotWrittenBackReadsBackAsWritten)
{
    SimTree<COrlaKavoModule> t("");
    auto* source = dynamic_cast<COrlaKavoSource*>(t.OpenSource());
    ASSERT_NE(nullptr, source);
    CKavoSettingSource settings(*source);
    CQzCameraControl before;
    ASSERT_EQ(0, before.ReadFromCamera(&settings));
    EXPECT_EQ(before.dataFormat, source->GetDataFormat());
    EXPECT_EQ(before.focusArea, source->GetFocusArea());
    EXPECT_EQ(static_cast<int16_t>(before.exposureCompensation), source->GetExposureCompensation());

    CQzCameraControl changed = before;
    changed.focusArea = before.focusArea == 1 ? 2 : 1;
    changed.whiteBalance = 6;
    changed.exposureCompensation = static_cast<uint16_t>(-3);
    changed.shutterSpeed = static_cast<uint16_t>(before.shutterSpeed + 1);
    EXPECT_EQ(0, changed.WriteToCamera(&settings));
    // The module sees indexes from 0 for the 1-based page values.
    EXPECT_LE(1u, TraceCount(t.sim, {"call src1 set 0x8118 3 5 -> 0"}));

    CQzCameraControl after;
    ASSERT_EQ(0, after.ReadFromCamera(&settings));
    EXPECT_EQ(after.focusArea, changed.focusArea);
    EXPECT_EQ(after.whiteBalance, 6);
    EXPECT_EQ(static_cast<int16_t>(after.exposureCompensation), -3);
    EXPECT_EQ(after.shutterSpeed, changed.shutterSpeed);
    EXPECT_EQ(-245, settings.SetSetting(0x9999, 1));
    EXPECT_EQ(0u, settings.GetSetting(0x9999));
}

}  // namespace
