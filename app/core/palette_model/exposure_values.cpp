/*
 * Converts the exposure field, in hundredths of an EV, to and from the slider position and a typed
 * EV. It also limits a typed hue level and tests for neutral settings. The slider conversions are
 * not exact inverses: SliderFromField(1) gives 301, which FieldFromSlider turns back into 0.
 */
#include "app/core/palette_model/exposure_values.h"

#include <algorithm>
#include <cmath>

#include "app/core/palette_model/wb_values.h"
#include "app/core/settings/exposure_adjustment.h"

namespace arawpal {

int32_t SliderFromField(int32_t field)
{
    field = std::clamp(field, kFieldMin, kFieldMax);
    // (field + 200) x 3 / 2 in integers truncates as the product with 1.5 does.
    return (field + 200) * 3 / 2;
}

int32_t FieldFromSlider(int32_t position)
{
    // Integer division truncates toward zero, so positions just below 300 come out as 0: 299 gives
    // -2 / 3 = 0.
    return (position - 300) * 2 / 3;
}

double EditValueFromSlider(int32_t position)
{
    return (position - 300) / 150.0;
}

int32_t FieldFromTyped(double ev)
{
    if (std::isnan(ev))
        return 0;
    ev = std::clamp(ev, -2.0, 2.0);
    // The half is pushed in the value's sign, so the cast rounds the hundredths away from zero
    // rather than truncating them.
    return static_cast<int32_t>(wbpal::TruncateDecimals(ev, 2) * 100.0 + (ev < 0 ? -0.5 : 0.5));
}

int32_t HueFromTyped(int32_t typed)
{
    if (typed >= kHueMax)
        return kHueMax;
    return typed < 1 ? 0 : typed;
}

bool IsNeutralForToggle(const CQzExposureAdjustment& settings)
{
    return settings.exposureCompensation == 0 && settings.toneCompensation == 0 && settings.colourMode == 0 &&
           settings.sharpening == 0 && settings.hueAdjustmentOn == 0;
}

}  // namespace arawpal
