/*
 * Tests the Information palette readouts. Eight values format into ten texts; the sixth text is a
 * weighted average of the third to fifth values. The second triple and its average are prefixed
 * with a slash, and -1 values or kNoValues leave blanks. The average truncates the weighted sum
 * after adding a hundredth.
 */
#include <gtest/gtest.h>

#include "app/core/palette_model/information_values.h"

using namespace information;

namespace {

TEST(InformationValues, ReadoutsOfOneTripleLeaveTheSecondBlank)
{
    const auto texts = FormatReadouts({10, 20, 255, 0, 0, -1, -1, -1});
    const std::array<std::string, kReadoutCount> want = {"10", "20", "255", "0", "0", "76", "", "", "", ""};
    EXPECT_EQ(texts, want);
}

TEST(InformationValues, SecondTripleIsSlashedAndNoValuesAreBlank)
{
    const auto both = FormatReadouts({0, 4095, 12, 200, 34, 255, 255, 255});
    // 12, 200 and 34 give 3.588 + 117.4 + 3.876 = 124.86, cut to 124; the second triple of 255s
    // shows "/255" four times.
    const std::array<std::string, kReadoutCount> want = {"0", "4095", "12", "200", "34", "124", "/255", "/255", "/255", "/255"};
    EXPECT_EQ(both, want);

    for (const std::string& text : FormatReadouts(kNoValues))
        EXPECT_EQ(text, "");
}

TEST(InformationValues, AverageIsTheTruncatedWeightedSumWithItsHundredth)
{
    const struct {
        int32_t r, g, b, average;
    } cases[] = {
        {255, 255, 255, 255},  // 254.99999... without the 0.01
        {0, 0, 0, 0},
        {255, 0, 0, 76},       // 76.245
        {0, 255, 0, 149},      // 149.685
        {0, 0, 255, 29},       // 29.07
        {100, 100, 100, 100},  // 99.99999...
        {1, 1, 1, 1},
        {10, 20, 30, 18},      // 18.15
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeightedAverage(c.r, c.g, c.b), c.average) << c.r << "," << c.g << "," << c.b;
}

}  // namespace
