// The camera curves preview's table: the default tone, then the curve over
// the camera's base tone, checked against the same composition worked out
// here from the curve's own definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/camera/dialogs/camera_curve_preview.h"
#include "app/core/curves/lut_channel.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/tone_tables.h"

namespace {

class CameraCurvePreview : public ::testing::Test {
protected:
    void SetUp() override { CreateColorEnginePool(); }
    void TearDown() override { DestroyColorEnginePool(); }
};

// A channel of levels only: input black and white, output black and white.
CQzLutChannel Levels(double inBlack, double inWhite, double outBlack, double outWhite)
{
    CQzLutChannel channel(0, {}, {}, {});
    LutParameterSet& set = channel.EditWorkingSet();
    set.inputBlack = inBlack;
    set.inputWhite = inWhite;
    set.outputBlack = outBlack;
    set.outputWhite = outWhite;
    channel.Commit();
    return channel;
}

// The table at a fraction of its input, by linear interpolation.
double At(const std::vector<uint16_t>& table, double fraction)
{
    const double position = std::clamp(fraction, 0.0, 1.0) * (table.size() - 1);
    const size_t below = static_cast<size_t>(position);
    const size_t above = std::min(below + 1, table.size() - 1);
    return table[below] + (table[above] - table[below]) * (position - below);
}

}  // namespace

TEST_F(CameraCurvePreview, DefaultToneThenTheLevelsOverTheBaseTone)
{
    struct Case {
        double inBlack, inWhite, outBlack, outWhite;
    } cases[] = {
        {0.0, 1.0, 0.0, 1.0},
        {0.25, 1.0, 0.0, 1.0},
        {0.0, 0.5, 0.0, 1.0},
        {0.0, 1.0, 0.2, 0.8},
        {0.1, 0.9, 0.3, 0.6},
    };
    const uint16_t* tone = GetToneTable();
    ASSERT_NE(nullptr, tone);
    for (uint32_t kind : {0u, 1u, 3u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " levels " << c.inBlack << " " << c.inWhite << " "
                                            << c.outBlack << " " << c.outWhite);
            const CQzLutChannel channel = Levels(c.inBlack, c.inWhite, c.outBlack, c.outWhite);
            camdlg::CameraCurvePreviewTables tables;
            ASSERT_TRUE(camdlg::BuildCameraCurvePreviewTables(channel, kind, 1, &tables));
            std::vector<uint16_t> base(camdlg::kPreviewTableEntries);
            BuildToneTable(1, base.data(), static_cast<int32_t>(kind), 1);
            EXPECT_EQ(base, tables.base);
            int worst = 0;
            for (int i = 0; i < camdlg::kPreviewTableEntries; i += 7) {
                // Default tone, then the input and output levels, then the base tone (the map comes after).
                const double toned = tone[i] / 65535.0;
                const double input = std::clamp((toned - c.inBlack) / (c.inWhite - c.inBlack), 0.0, 1.0);
                const double expected = At(base, c.outBlack + input * (c.outWhite - c.outBlack));
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(expected - tables.composed[i]))));
            }
            // Two 4096-entry tables in a row, each interpolated: within a few 16-bit steps.
            EXPECT_LE(worst, 64);
        }
    }
}

TEST_F(CameraCurvePreview, TheDialogsChannelKeepsNoMap)
{
    const CQzLutChannel channel = Levels(0.0, 1.0, 0.0, 1.0);
    camdlg::CameraCurvePreviewTables tables;
    ASSERT_TRUE(camdlg::BuildCameraCurvePreviewTables(channel, 1, 1, &tables));
    EXPECT_TRUE(channel.GetMapTable().empty());
}
