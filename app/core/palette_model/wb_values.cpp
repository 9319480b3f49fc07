/*
 * Carries out the White Balance palette's arithmetic on relative multipliers, slider positions,
 * gray-point samples, preset codes, mired ranges and diagram points, and holds no window state.
 * Relative values go through SliderFromRelative and RelativeFromSlider for the log slider, and
 * through ClampToReference when settings are handed over. TruncateDecimals cuts sample means to
 * two decimals. PresetCode and PresetOfCode link a light source and a preset item to a code;
 * PresetKelvin turns that code into a temperature, and MiredRangeAround turns the temperature into
 * the slider's range. kLightSources and kDefaultRememberedPresets are parallel arrays read at the
 * index LightSourceIndex gives.
 */
#include "app/core/palette_model/wb_values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/engine/white_balance.h"

namespace wbpal {

namespace {

// Far below a hundredth, far above the rounding error of a typed or averaged
// decimal held in a double.
constexpr double kDecimalEpsilon = 1e-9;

}  // namespace

// The order matters: LightSourceIndex answers positions in this array, and
// kDefaultRememberedPresets is read at the same positions, so Standard Fluorescent (index 4)
// remembers 10251.
const uint32_t kLightSources[kLightSourceCount] = {
    kUseGrayPoint, kRecordedValue, kIncandescent, kDaylight, kStandardFluorescent, kHighRenderingFluorescent, kFlash,
};
const uint32_t kDefaultRememberedPresets[kLightSourceCount] = {0, 0, 0, kDirectSunlight, 10251, 10251, 0};

// Forwards to the engine's UsableMultiplier, so the palette and the engine agree on which
// references count as 1.0.
double UsableReference(double reference)
{
    return UsableMultiplier(reference);
}

double DisplayRelative(double relative)
{
    if (std::isnan(relative))
        return 1.0;
    return std::clamp(relative, kRelativeMin, kRelativeMax);
}

// NaN and values at or below 0 are caught first, because log10 would give NaN or minus infinity
// for them. For example, 0.5 gives t = -301.03, which truncates toward zero to -301, so the
// position is 699.
int32_t SliderFromRelative(double relative)
{
    if (std::isnan(relative))
        return 1000;
    if (relative <= 0.0)
        return 0;
    // Held before the conversion so that no infinity reaches an integer; the
    // push keeps exact decades (0.1, 10) on their positions whatever the
    // last bit of log10.
    const double t = std::clamp(1000.0 * std::log10(relative), -1000.0, 1000.0);
    return 1000 + static_cast<int32_t>(t + (t < 0 ? -kDecimalEpsilon : kDecimalEpsilon));
}

// Because the forward step truncated, the round trip is not exact: 699 gives 0.50003.
double RelativeFromSlider(int32_t position)
{
    return std::pow(10.0, (position - 1000) * 0.001);
}

// Infinity and NaN come back unchanged, so no non-finite value is ever scaled. With 2 decimals,
// -1.2399 scales to -123.99, is pushed slightly further from zero and truncates to -123, giving
// -1.23.
double TruncateDecimals(double value, int32_t decimals)
{
    if (!std::isfinite(value))
        return value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    return std::trunc(scaled + (scaled < 0 ? -kDecimalEpsilon : kDecimalEpsilon)) / scale;
}

double ClampToReference(double multiplier, double reference)
{
    // The test is negated so that a NaN reference, which fails every comparison, also returns the
    // multiplier unchanged. A multiplier of 40 with a reference of 2 is a ratio of 20, so the
    // answer is 20.
    if (!(std::isfinite(reference) && reference > 0.0))
        return multiplier;
    const double ratio = multiplier / reference;
    if (ratio < kRelativeMin)
        return reference * kRelativeMin;
    if (ratio > kRelativeMax)
        return reference * kRelativeMax;
    return multiplier;
}

GraySample SampleFromColour(int32_t red, int32_t green, int32_t blue)
{
    // A zero channel answers 10 at once instead of dividing by zero, so (0, 80, 40) gives 10 and
    // 2.
    const auto ratio = [green](int32_t channel) {
        if (channel == 0)
            return kRelativeMax;
        return std::clamp(static_cast<double>(green) / channel, kRelativeMin, kRelativeMax);
    };
    return {ratio(red), ratio(blue)};
}

// {2.5, 3.5, 4.0} averages 3.333 and truncates to 3.33.
double SampleMean(const std::vector<double>& samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (double sample : samples)
        sum += sample;
    return TruncateDecimals(sum / static_cast<double>(samples.size()), 2);
}

int32_t ReadOutValue(int32_t value, bool sixteenBit)
{
    // 65535 would round up to 256.
    return sixteenBit ? std::min(static_cast<int32_t>(value * (1.0 / 256.0) + 0.5), 255) : value;
}

int32_t LightSourceIndex(uint32_t lightSourceId)
{
    for (int32_t i = 0; i < kLightSourceCount; ++i)
        if (kLightSources[i] == lightSourceId)
            return i;
    return -1;
}

std::vector<uint32_t> PresetItems(uint32_t lightSourceId)
{
    if (lightSourceId == kDaylight)
        return {kDirectSunlight, kCloudy, kShade};
    if (lightSourceId == kStandardFluorescent || lightSourceId == kHighRenderingFluorescent) {
        std::vector<uint32_t> items;
        // The fluorescent items are the consecutive ids kFirstFluorescent..kLastFluorescent, five
        // in all, and both fluorescent light sources share them.
        for (uint32_t id = kFirstFluorescent; id <= kLastFluorescent; ++id)
            items.push_back(id);
        return items;
    }
    return {};
}

void SplitPresetText(const std::string& text, std::string* shown, int32_t* kelvin)
{
    // Without a newline, substr(0, npos) takes the whole string, and strtol answers 0 when no
    // digits follow the newline.
    const size_t newline = text.find('\n');
    *shown = text.substr(0, newline);
    *kelvin = newline == std::string::npos ? 0 : static_cast<int32_t>(std::strtol(text.c_str() + newline + 1, nullptr, 10));
}

// A fluorescent code is the base plus the item's offset: Standard Fluorescent with 10251 gives 768
// + 2 = 770. A non-fluorescent item gives 0.
uint32_t PresetCode(uint32_t lightSourceId, uint32_t presetId)
{
    const bool fluorescentItem = presetId >= kFirstFluorescent && presetId <= kLastFluorescent;
    switch (lightSourceId) {
    case kIncandescent: return 256;
    case kFlash: return 1280;
    case kDaylight:
        if (presetId == kDirectSunlight)
            return 512;
        if (presetId == kShade)
            return 513;
        if (presetId == kCloudy)
            return 514;
        return 0;
    case kStandardFluorescent: return fluorescentItem ? 768 + (presetId - kFirstFluorescent) : 0;
    case kHighRenderingFluorescent: return fluorescentItem ? 1024 + (presetId - kFirstFluorescent) : 0;
    default: return 0;
    }
}

// This inverts PresetCode for every code PresetCode produces. On failure the light source is set
// to 0, and Incandescent and Flash give preset 0.
bool PresetOfCode(uint32_t code, uint32_t* lightSourceId, uint32_t* presetId)
{
    *presetId = 0;
    if (code == 256) {
        *lightSourceId = kIncandescent;
    } else if (code == 1280) {
        *lightSourceId = kFlash;
    } else if (code >= 512 && code <= 514) {
        *lightSourceId = kDaylight;
        *presetId = code == 512 ? kDirectSunlight : code == 513 ? kShade : kCloudy;
    } else if (code >= 768 && code <= 772) {
        *lightSourceId = kStandardFluorescent;
        *presetId = kFirstFluorescent + (code - 768);
    } else if (code >= 1024 && code <= 1028) {
        *lightSourceId = kHighRenderingFluorescent;
        *presetId = kFirstFluorescent + (code - 1024);
    } else {
        *lightSourceId = 0;
        return false;
    }
    return true;
}

// Both fluorescent ranges read the same five kelvins by offset, so 770 and 1026 both answer
// fluorescentKelvin[2]. Every other code, including unknown ones, goes to GetWBModeKelvin.
int32_t PresetKelvin(uint32_t code, const int32_t fluorescentKelvin[5])
{
    if (code >= 768 && code <= 772)
        return fluorescentKelvin[code - 768];
    if (code >= 1024 && code <= 1028)
        return fluorescentKelvin[code - 1024];
    return GetWBModeKelvin(static_cast<int32_t>(code));
}

MiredRange MiredRangeAround(int32_t kelvin)
{
    if (kelvin <= 0)
        kelvin = 5000;
    // All the division is integer: 4100 K is 243 mired, which gives 193..293 and kelvins from 3412
    // to 5181. The 110 floor only raises the lower end, so the range can be narrower than 100
    // mired, as with 110..175 at 8000 K.
    const int32_t mired = 1000000 / kelvin;
    MiredRange range{};
    range.sliderMin = std::max(mired - 50, 110);
    range.sliderMax = mired + 50;
    range.kelvinMin = 1000000 / range.sliderMax;
    range.kelvinMax = 1000000 / range.sliderMin;
    return range;
}

int32_t TemperatureSliderPos(const MiredRange& range, int32_t kelvin)
{
    if (kelvin <= 0)
        return range.sliderMin;
    // Mirroring within the range puts higher kelvin, which is lower mired, on the right: 4100 K
    // gives 193 + 293 - 243 = 243.
    return range.sliderMin + range.sliderMax - 1000000 / kelvin;
}

int32_t KelvinFromSliderPos(const MiredRange& range, int32_t position)
{
    // A position equal to min + max makes the divisor 0. In the 193..293 range, 243 gives 1000000
    // / 243 = 4115 rather than 4100, because the mired was truncated.
    const int32_t divisor = range.sliderMin + range.sliderMax - position;
    return divisor == 0 ? 0 : 1000000 / divisor;
}

DiagramPoint DiagramLineEnd(double relative)
{
    if (std::isnan(relative))
        relative = 1.0;
    // 0.5 ends at (80, 40), and negatives are raised to 0 and end at (80, 80). Above 1.0, a value
    // of 3.0 ends at (26, 0).
    if (relative <= 1.0) {
        const double v = std::max(relative, 0.0);
        return {kDiagramSize, static_cast<int32_t>(kDiagramSize - v * kDiagramSize)};
    }
    // Beyond 80 the line ends at x = 0; an infinity lands there too.
    return {static_cast<int32_t>(kDiagramSize / relative), 0};
}

}  // namespace wbpal
