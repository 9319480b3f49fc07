/*
 * Turns a CQzSizeRes settings object into the values the Size/Resolution fields show, and feeds
 * typed field values back into it. Pixel sides go through WholePixels, so the pixel fields and the
 * developed byte counts use the same floored whole numbers, never below 1. Lengths and resolutions
 * use the settings class's unit conversions in both directions. The enable helpers depend only on
 * the target count and the unit.
 */
#include "app/core/palette_model/size_res_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/heuristics/size_res.h"

namespace sizeres {

namespace {

// Clamps to at least 1 before flooring, so 0.2 gives 1 and 1504.7 gives 1504.
int64_t WholePixels(double pixels)
{
    // The nudge keeps 2999.9999999999995 from showing as 2999.
    return static_cast<int64_t>(std::floor(std::max(pixels, 1.0) + 1e-15));
}

}  // namespace

int64_t PixelWidth(const CQzSizeRes& settings)
{
    return WholePixels(settings.GetPixelWidth());
}

int64_t PixelHeight(const CQzSizeRes& settings)
{
    return WholePixels(settings.GetPixelHeight());
}

double FieldValue(const CQzSizeRes& settings, Field field, int32_t unit, int32_t resolutionUnit)
{
    switch (field) {
    case Field::kWidth:
        return unit == kPixels ? static_cast<double>(PixelWidth(settings))
                               : CQzSizeRes::InchesToUnit(settings.GetOutputWidth().value, unit);
    case Field::kHeight:
        return unit == kPixels ? static_cast<double>(PixelHeight(settings))
                               : CQzSizeRes::InchesToUnit(settings.GetOutputHeight().value, unit);
    case Field::kResolution: return CQzSizeRes::PerInchToUnit(settings.GetOutputResolution().value, resolutionUnit);
    }
    // Reached only for a Field value outside the three enumerators.
    return 0.0;
}

int32_t FieldDecimals(Field field, int32_t unit)
{
    // Width in pixels gives 0 decimals; width in inches, or any resolution, gives 2.
    return field != Field::kResolution && unit == kPixels ? 0 : 2;
}

std::string ScaleText(const CQzSizeRes& settings)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%%", settings.GetScaleFactor() * 100.0);
    return text;
}

ByteSizes DevelopedSizes(const CQzSizeRes& settings)
{
    // 64 bits: a large output times 6 bytes is past 4 GB.
    const uint64_t pixels = static_cast<uint64_t>(PixelWidth(settings)) * static_cast<uint64_t>(PixelHeight(settings));
    // Order follows ByteSizes: 3, 6 and 4 bytes per pixel. For 3008 x 1960 pixels, 5,895,680 x 3
    // gives 17,687,040 bytes of 8-bit RGB.
    return {pixels * 3, pixels * 6, pixels * 4};
}

int32_t ApplyTypedValue(CQzSizeRes& settings, Field field, double value, int32_t unit, int32_t resolutionUnit)
{
    switch (field) {
    case Field::kWidth:
        return unit == kPixels ? settings.SetPixelWidth(value)
                               : settings.SetOutputWidth(CQzSizeRes::UnitToInches(value, unit));
    case Field::kHeight:
        return unit == kPixels ? settings.SetPixelHeight(value)
                               : settings.SetOutputHeight(CQzSizeRes::UnitToInches(value, unit));
    case Field::kResolution:
        return settings.SetOutputResolution(CQzSizeRes::PerUnitToPerInch(value, resolutionUnit));
    }
    // An unknown field answers 1, which IsRefused reads as refused.
    return 1;
}

bool ResolutionEnabled(int32_t targetCount, int32_t unit)
{
    return SizeFieldsEnabled(targetCount) && unit != kPixels;
}

bool SizeFieldsEnabled(int32_t targetCount)
{
    // Zero or one target enables the fields; two or more disable them.
    return targetCount == 0 || targetCount == 1;
}

}  // namespace sizeres
