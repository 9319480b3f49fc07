#include "app/core/procset/usable_values.h"

#include "app/core/curves/lut_group.h"
#include "app/core/palette_model/curves_values.h"
#include "app/core/palette_model/exposure_values.h"
#include "app/core/palette_model/usm_entries.h"
#include "app/core/procset/image_proc_set.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/noise_reduction.h"
#include "app/core/settings/usm.h"
#include "app/core/settings/wb_adjustment.h"

namespace {

// Written so that a number that is not finite is never within.
bool Within(double value, double lowest, double highest)
{
    return value >= lowest && value <= highest;
}

// Brightness and contrast rows show -50 to +50 for -1.0 to +1.0.
constexpr double kBalanceLimit = 1.0;

// A white balance multiplier that is set.
constexpr double kLowestGain = 0.01;
constexpr double kHighestGain = 100.0;

bool HoldsUsableValues(const CQzLutChannel& channel)
{
    const LutParameterSet& set = channel.GetWorkingSet();
    if (!Within(set.inputBlack, 0.0, 1.0) || !Within(set.inputWhite, 0.0, 1.0) ||
        !Within(set.outputBlack, 0.0, 1.0) || !Within(set.outputWhite, 0.0, 1.0) ||
        !Within(set.gamma, curves::kGammaMinimum, curves::kGammaMaximum) ||
        !Within(set.brightness, -kBalanceLimit, kBalanceLimit))
        return false;
    for (const LutControlPoint& point : set.points)
        if (!Within(point.x, 0.0, 1.0) || !Within(point.y, 0.0, 1.0))
            return false;
    return true;
}

}  // namespace

bool HoldsUsableValues(const CQzLutGroup& group)
{
    if (!Within(group.GetContrast(), -kBalanceLimit, kBalanceLimit))
        return false;
    for (int32_t index = 0; index < group.GetChannelCount(); ++index) {
        const auto* channel = dynamic_cast<const CQzLutChannel*>(group.GetChannel(index));
        if (channel && !HoldsUsableValues(*channel))
            return false;
    }
    return true;
}

bool HoldsUsableValues(const CQzUSMList& list)
{
    for (int32_t index = 0; index < list.GetCount(); ++index) {
        const CQzUSM& entry = list.GetAt(index);
        if (entry.colour >= usm::kColourCount || entry.intensity > 100 || entry.haloWidth < 1 || entry.haloWidth > 100)
            return false;
    }
    return true;
}

bool HoldsUsableValues(const CQzExposureAdjustment& exposure)
{
    return exposure.exposureCompensation >= arawpal::kFieldMin && exposure.exposureCompensation <= arawpal::kFieldMax &&
           exposure.toneCompensation <= 4 && exposure.colourMode <= 3 && exposure.sharpening <= 4 &&
           exposure.hueAdjustmentOn <= 1 && exposure.hueLevel <= static_cast<uint32_t>(arawpal::kHueMax);
}

bool HoldsUsableValues(const CQzWBAdjustment& whiteBalance)
{
    // A gain of 0.0 is unset. Any other is within the sliders' 0.1 to 10
    // times whatever reference a camera records; the modes are the "New WB:"
    // choices.
    const auto usable = [](double gain) { return gain == 0.0 || Within(gain, kLowestGain, kHighestGain); };
    return usable(whiteBalance.gain1) && usable(whiteBalance.gain2) && whiteBalance.mode >= 1 &&
           whiteBalance.mode <= 3;
}

bool HoldsUsableValues(const CQzNoiseReduction& noiseReduction)
{
    // The lists store None as 1, Low as 2 and High as 3; a new object's 0 is None too.
    const auto offered = [](uint32_t level) { return level <= 3; };
    return offered(noiseReduction.lineNoiseReduction) && offered(noiseReduction.colourNoiseReduction);
}

bool HoldsUsableValues(const CQzImageProcSet& set)
{
    const uint32_t found = set.componentsDone;
    const auto usable = [found](uint32_t bit, const auto* object) {
        return !(found & bit) || !object || HoldsUsableValues(*object);
    };
    return usable(kProcUsm, set.usm) && usable(kProcCurves, set.curves) &&
           usable(kProcColourBalance, set.colourBalance) && usable(kProcExposure, set.exposure) &&
           usable(kProcWhiteBalance, set.whiteBalance);
}
