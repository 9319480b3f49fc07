/*
 * Tests the Size/Resolution field helpers on a 3008 x 1960 settings object. It checks each field's
 * text in every unit, the scale and developed byte sizes, typed values reaching the settings, the
 * one-pixel floor and which controls are enabled. FieldText and ByteText pass values through the
 * shell's number and byte formatters, so the expected strings are what the palette writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/heuristics/size_res.h"
#include "app/core/palette_model/size_res_fields.h"
#include "app/shell/format/byte_size.h"
#include "app/shell/format/number_text.h"

using namespace sizeres;

namespace {

// The field's text as the palette writes it, in the plain notation.
std::string FieldText(const CQzSizeRes& settings, Field field, int32_t unit, int32_t resolutionUnit)
{
    // Trailing zeros are trimmed, which is why 39.20 reads "39.2" and 300.00 reads "300".
    CQzString text;
    shell::FormatNumber(text, FieldValue(settings, field, unit, resolutionUnit), FieldDecimals(field, unit),
                        shell::kTrimZeros, shell::NumberSeparators{});
    return text.GetString();
}

std::string ByteText(uint64_t count)
{
    CQzString text;
    shell::FormatByteSize(text, static_cast<double>(count), false, false, shell::ByteSizeNotation{});
    return text.GetString();
}

TEST(SizeResFields, WidthAndHeightOfTheDefaultImageInEveryUnit)
{
    const CQzSizeRes settings(3008, 1960);
    const struct {
        int32_t unit;
        const char* width;
        const char* height;
    } cases[] = {
        {kPixels, "3008", "1960"},      {kInches, "10.03", "6.53"},  {kCentimetres, "25.47", "16.59"},
        {kMillimetres, "254.68", "165.95"}, {kPicas, "60.16", "39.2"}, {kPoints, "721.92", "470.4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        const std::string width = FieldText(settings, Field::kWidth, c.unit, kPerInch);
        const std::string height = FieldText(settings, Field::kHeight, c.unit, kPerInch);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // Every text fits the field's seven characters.
        EXPECT_LE(width.size(), size_t{kFieldCharacters});
        EXPECT_LE(height.size(), size_t{kFieldCharacters});
    }
    EXPECT_EQ(FieldText(settings, Field::kResolution, kInches, kPerInch), "300");
    // 300 per inch / 2.54 = 118.11 per centimetre.
    EXPECT_EQ(FieldText(settings, Field::kResolution, kInches, kPerCentimetre), "118.11");
}

TEST(SizeResFields, ScaleAndMemorySizesOfTheDefaultImage)
{
    CQzSizeRes settings(3008, 1960);
    EXPECT_EQ(ScaleText(settings), "100.0%");
    const ByteSizes sizes = DevelopedSizes(settings);
    EXPECT_EQ(sizes.rgb8, 3008u * 1960u * 3u);
    EXPECT_EQ(sizes.rgb16, 3008u * 1960u * 6u);
    EXPECT_EQ(sizes.cmyk, 3008u * 1960u * 4u);
    // 17,687,040 bytes / 1,048,576 is about 16.87, shown as "16.9MB".
    EXPECT_EQ(ByteText(sizes.rgb8), "16.9MB");
    EXPECT_EQ(ByteText(sizes.rgb16), "33.7MB");
    EXPECT_EQ(ByteText(sizes.cmyk), "22.5MB");

    // Half the width in pixels halves the scale and both sides.
    EXPECT_FALSE(IsRefused(ApplyTypedValue(settings, Field::kWidth, 1504, kPixels, kPerInch)));
    EXPECT_EQ(ScaleText(settings), "50.0%");
    EXPECT_EQ(PixelWidth(settings), 1504);
    EXPECT_EQ(PixelHeight(settings), 980);
    EXPECT_EQ(DevelopedSizes(settings).rgb8, 1504u * 980u * 3u);
}

TEST(SizeResFields, LargeOutputsCountTheirBytesWithoutOverflow)
{
    const CQzSizeRes settings(60000, 40000);
    const ByteSizes sizes = DevelopedSizes(settings);
    // 60000 x 40000 x 6 = 14.4 billion bytes; the uint64_t operand keeps the product out of 32-bit
    // range.
    EXPECT_EQ(sizes.rgb16, uint64_t{60000} * 40000 * 6);
    EXPECT_GT(sizes.rgb16, uint64_t{0xFFFFFFFF});
    EXPECT_EQ(ByteText(sizes.rgb16), "13.4GB");
    EXPECT_EQ(ByteText(sizes.rgb8), "6.71GB");
}

TEST(SizeResFields, TypedLengthsAndResolutionsReachTheSettingsInTheirUnits)
{
    const struct {
        Field field;
        double typed;
        int32_t unit;
        int32_t resolutionUnit;
        double inches;
        double perInch;
    } cases[] = {
        {Field::kWidth, 5.0, kInches, kPerInch, 5.0, 0.0},  // the crop's rule decides the resolution
        {Field::kWidth, 127.0, kMillimetres, kPerInch, 5.0, 0.0},
        {Field::kWidth, 12.7, kCentimetres, kPerInch, 5.0, 0.0},
        {Field::kWidth, 30.0, kPicas, kPerInch, 5.0, 0.0},
        {Field::kWidth, 360.0, kPoints, kPerInch, 5.0, 0.0},
        {Field::kResolution, 150.0, kInches, kPerInch, 3008.0 / 300.0, 150.0},  // same length, fewer pixels
        {Field::kResolution, 100.0, kInches, kPerCentimetre, 3008.0 / 300.0, 254.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CQzSizeRes settings(3008, 1960);
        EXPECT_FALSE(IsRefused(ApplyTypedValue(settings, c.field, c.typed, c.unit, c.resolutionUnit)));
        EXPECT_NEAR(settings.GetOutputWidth().value, c.inches, 1e-9);
        if (c.perInch > 0.0)
            EXPECT_NEAR(settings.GetOutputResolution().value, c.perInch, 1e-9);
        // Reading the field back in the typed unit must give the stored inches converted to that
        // unit.
        EXPECT_NEAR(FieldValue(settings, Field::kWidth, c.unit, c.resolutionUnit),
                    CQzSizeRes::InchesToUnit(c.inches, c.unit), 1e-9);
    }
    // A pixel count far past what the crop allows is refused.
    CQzSizeRes settings(3008, 1960);
    EXPECT_TRUE(IsRefused(ApplyTypedValue(settings, Field::kWidth, 999999, kPixels, kPerInch)));
}

TEST(SizeResFields, PixelSizesNeverShowBelowOne)
{
    CQzSizeRes settings(3008, 1960);
    // Whether 0.2 pixels is refused is not checked; only that the shown sides stay at 1 or more.
    ApplyTypedValue(settings, Field::kWidth, 0.2, kPixels, kPerInch);
    EXPECT_GE(PixelWidth(settings), 1);
    EXPECT_GE(PixelHeight(settings), 1);
    EXPECT_GE(FieldValue(settings, Field::kHeight, kPixels, kPerInch), 1.0);
}

TEST(SizeResFields, ResolutionControlsNeedAPhysicalUnitAndOneTarget)
{
    const struct {
        int32_t targets, unit;
        bool size, resolution;
    } cases[] = {
        {0, kPixels, true, false}, {1, kPixels, true, false}, {1, kInches, true, true},
        {0, kPoints, true, true},  {2, kInches, false, false}, {2, kPixels, false, false},
    };
    // Zero or one target enables the size fields, pixels disable the resolution, and two targets
    // disable both.
    for (const auto& c : cases) {
        EXPECT_EQ(SizeFieldsEnabled(c.targets), c.size) << c.targets << " " << c.unit;
        EXPECT_EQ(ResolutionEnabled(c.targets, c.unit), c.resolution) << c.targets << " " << c.unit;
    }
}

}  // namespace
