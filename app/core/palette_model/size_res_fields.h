// What the Size/Resolution palette shows and hands on: the width, height
// and resolution in the chosen units, the scale and the developed image's
// sizes in memory, and the typed values given to the settings object.
#pragma once

#include <cstdint>
#include <string>

class CQzSizeRes;

namespace sizeres {

// Item data of the unit box (the settings object's length units, 0 pixels).
enum Unit : int32_t { kPixels = 0, kInches = 1, kCentimetres = 2, kMillimetres = 3, kPicas = 4, kPoints = 5 };
// Item data of the resolution unit box.
enum ResolutionUnit : int32_t { kPerInch = 0, kPerCentimetre = 1 };

// The fields take at most this many characters.
inline constexpr int32_t kFieldCharacters = 7;
// The colour space of image data that has no 16-bit form.
inline constexpr int32_t kColourSpaceWithout16Bit = 32;

enum class Field { kWidth, kHeight, kResolution };

// Whole pixels, never below 1.
int64_t PixelWidth(const CQzSizeRes& settings);
int64_t PixelHeight(const CQzSizeRes& settings);
// The value a field shows: for width and height whole pixels in pixels,
// else the output length in `unit`; for the resolution, per `resolutionUnit`.
double FieldValue(const CQzSizeRes& settings, Field field, int32_t unit, int32_t resolutionUnit);
// Decimals the field's text carries (trailing zeros are dropped).
int32_t FieldDecimals(Field field, int32_t unit);

// "%.1f%%" of the scale factor.
std::string ScaleText(const CQzSizeRes& settings);

// The developed image in memory: 8-bit RGB, 16-bit RGB and CMYK bytes.
struct ByteSizes {
    uint64_t rgb8 = 0;
    uint64_t rgb16 = 0;
    uint64_t cmyk = 0;
};
ByteSizes DevelopedSizes(const CQzSizeRes& settings);

// A typed value handed to the settings: pixels, a length in `unit`, or a
// resolution per `resolutionUnit`. The settings' answer: 1 when refused.
int32_t ApplyTypedValue(CQzSizeRes& settings, Field field, double value, int32_t unit, int32_t resolutionUnit);
inline bool IsRefused(int32_t answer) { return answer == 1; }

// The resolution has no meaning while sizes are counted in pixels.
bool ResolutionEnabled(int32_t targetCount, int32_t unit);
bool SizeFieldsEnabled(int32_t targetCount);

}  // namespace sizeres
