// What the White Balance palette computes: the multipliers relative to the
// camera's recorded ones and their slider and edit, the hand-over clamp,
// the gray-point samples and their mean, the light sources with their
// preset items and codes, the colour-temperature slider's mired range and
// the 80 x 80 diagram's lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQzWBAdjustment;

namespace wbpal {

// ---- multipliers

inline constexpr int32_t kSliderMax = 2000;
inline constexpr double kRelativeMin = 0.1;
inline constexpr double kRelativeMax = 10.0;

// A reference (recorded) multiplier that is not above 0 or not finite counts
// as 1.0: maker notes may record 0.
double UsableReference(double reference);
// A relative value for display: not a number shows as 1.0, the rest is held
// within 0.1..10.
double DisplayRelative(double relative);
// 1000 + trunc(1000 x log10 v), within 0..2000; 0 and below give 0, an
// infinity 2000, not a number 1000.
int32_t SliderFromRelative(double relative);
// 10 ^ ((position - 1000) x 0.001).
double RelativeFromSlider(int32_t position);
// Truncated toward zero to `decimals` decimals after a tiny push away from
// zero, so that a value just below a decimal step as a double stays on it.
double TruncateDecimals(double value, int32_t decimals);

// The hand-over clamp: a multiplier held within 0.1..10 times a usable
// reference; with an unusable reference it stays as it is.
double ClampToReference(double multiplier, double reference);

// ---- gray-point sampling

// A sampled colour's red and blue samples (green / red, green / blue) held
// within 0.1..10; a zero red or blue gives 10.
struct GraySample {
    double red;
    double blue;
};
GraySample SampleFromColour(int32_t red, int32_t green, int32_t blue);
// The mean of the samples truncated to two decimals; 0.0 for none.
double SampleMean(const std::vector<double>& samples);
// 8-bit and 16-bit (divided by 256 and rounded) to the read-out's 0..255.
int32_t ReadOutValue(int32_t value, bool sixteenBit);

// ---- light sources and presets

// The light-source list's items, in list order.
inline constexpr int32_t kLightSourceCount = 7;
inline constexpr uint32_t kUseGrayPoint = 10244;
inline constexpr uint32_t kRecordedValue = 10245;
inline constexpr uint32_t kIncandescent = 9419;
inline constexpr uint32_t kDaylight = 10246;
inline constexpr uint32_t kStandardFluorescent = 10247;
inline constexpr uint32_t kHighRenderingFluorescent = 10248;
inline constexpr uint32_t kFlash = 9422;
extern const uint32_t kLightSources[kLightSourceCount];
// The preset items remembered for each light source before the user picks one (0: none).
extern const uint32_t kDefaultRememberedPresets[kLightSourceCount];

inline constexpr uint32_t kDirectSunlight = 9418;
inline constexpr uint32_t kCloudy = 9421;
inline constexpr uint32_t kShade = 9423;
inline constexpr uint32_t kFirstFluorescent = 10249;
inline constexpr uint32_t kLastFluorescent = 10253;

// The index of a light source in the list, -1 for an id not in it.
int32_t LightSourceIndex(uint32_t lightSourceId);
// The preset items of a light source in list order (none for Incandescent,
// Flash and the two modes).
std::vector<uint32_t> PresetItems(uint32_t lightSourceId);
// A preset string "text\nkelvin": the text before the newline, and the
// kelvin after it (0 when there is no newline or no number).
void SplitPresetText(const std::string& text, std::string* shown, int32_t* kelvin);

// The preset code of a light source and preset item; 0 when the pair names none.
uint32_t PresetCode(uint32_t lightSourceId, uint32_t presetId);
// Where a preset code comes from: the light source and preset item (0 for
// none); false for a code not in the table.
bool PresetOfCode(uint32_t code, uint32_t* lightSourceId, uint32_t* presetId);
// The table's colour temperature of a code: the fluorescent items' from
// their strings' kelvin (`fluorescentKelvin`, indexed by item - 10249),
// the others' from the white-balance mode table.
int32_t PresetKelvin(uint32_t code, const int32_t fluorescentKelvin[5]);

// ---- colour temperature

// The temperature slider's range and the temperature edit's around
// M = 1,000,000 / K: [max(M - 50, 110), M + 50] mired, and its kelvin.
struct MiredRange {
    int32_t sliderMin, sliderMax;
    int32_t kelvinMin, kelvinMax;
};
// A K not above 0 counts as 5000 K.
MiredRange MiredRangeAround(int32_t kelvin);
// (min + max) - 1,000,000 / K; a K not above 0 gives the minimum.
int32_t TemperatureSliderPos(const MiredRange& range, int32_t kelvin);
// 1,000,000 / (min + max - position); 0 when the divisor is 0.
int32_t KelvinFromSliderPos(const MiredRange& range, int32_t position);

// ---- diagram

inline constexpr int32_t kDiagramSize = 80;
// The end of a line from (0, 80) for a relative value: (80, 80 - 80 v) up
// to 1.0, (80 / v, 0) beyond; a value that is not a number draws as 1.0.
struct DiagramPoint {
    int32_t x, y;
};
DiagramPoint DiagramLineEnd(double relative);

}  // namespace wbpal
