// What the Advanced RAW palette computes: the exposure compensation field
// (hundredths of an EV) against its slider (0..600, 0 EV at 300) and its
// typed value in EV, the hue level typed, the colour-mode list's order and
// whether switching the adjustment on or off can change the picture.
#pragma once

#include <cstdint>

class CQzExposureAdjustment;

namespace arawpal {

inline constexpr int32_t kExposureSliderMax = 600;
inline constexpr int32_t kFieldMin = -200;
inline constexpr int32_t kFieldMax = 200;
inline constexpr int32_t kHueMax = 6;

// trunc((field + 200) x 1.5); a field outside -200..200 is held at its end.
int32_t SliderFromField(int32_t field);
// trunc((position - 300) x 2 / 3).
int32_t FieldFromSlider(int32_t position);
// (position - 300) / 150 EV, what the edit shows.
double EditValueFromSlider(int32_t position);
// A typed EV held within -2..2, in hundredths, truncated after a tiny push
// away from zero (so that 0.29 stays 29); not a number gives 0.
int32_t FieldFromTyped(double ev);
// A typed hue level: 6 and more give 6, below 1 gives 0.
int32_t HueFromTyped(int32_t typed);

// The colour-mode list's values in list order: 0, 3, 1, 2.
inline constexpr uint32_t kColourModeOrder[4] = {0, 3, 1, 2};

// Neither on nor off changes the picture: exposure, tone, colour mode,
// sharpening and the hue switch are all 0 (the hue level alone does nothing).
bool IsNeutralForToggle(const CQzExposureAdjustment& settings);

}  // namespace arawpal
