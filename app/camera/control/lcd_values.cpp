/*
 * Fills an LcdValues from the camera for one capability code, or for all of them when the code is
 * 0. It returns the element kinds whose pictures must be redrawn. Shutter speed and aperture
 * arrive as indexes and become text through the palette's lists.
 */
#include "app/camera/control/lcd_values.h"

#include "app/camera/app/orla_kavo.h"

namespace camctl {

std::vector<int32_t> ReadLcdValues(COrlaKavoSource& source, const std::vector<std::string>& shutterSpeeds,
                                   const std::vector<std::string>& apertures, uint32_t capability, LcdValues& values)
{
    std::vector<int32_t> kinds;
    // A zero capability matches every branch, so a full read lists kLcdExposureMode twice: once
    // from 0x8111 and once from 0x810b.
    const auto wanted = [capability](uint32_t cap) { return capability == 0 || capability == cap; };
    if (wanted(0x8116)) {
        values.metering = source.GetMeteringMode();
        kinds.push_back(kLcdMetering);
    }
    if (wanted(0x8106)) {
        values.battery = source.GetCapability8106();
        kinds.push_back(kLcdBattery);
    }
    if (wanted(0x8112)) {
        // A failed read answers an index past every list: "E".
        values.shutter = LcdShutterOf(shutterSpeeds, source.GetShutterSpeed());
        kinds.push_back(kLcdShutter);
    }
    if (wanted(0x8113)) {
        values.aperture = LcdApertureOf(apertures, source.GetAperture());
        kinds.push_back(kLcdAperture);
    }
    if (wanted(0x8111)) {
        values.exposureMode = source.GetExposureMode();
        kinds.push_back(kLcdExposureMode);
    }
    if (wanted(0x810b)) {
        const bool hidden = source.HasAttribute20(0x810b);
        // The attribute is checked here, so LcdScaleOf gets 0 flags and always computes. A hidden
        // scale becomes a default LcdScale: not visible, count 0.
        values.scale = hidden ? LcdScale{} : LcdScaleOf(0, source.GetCapability8100(), source.GetCapability810B());
        kinds.push_back(kLcdScale);
        // The exposure-mode symbols sit inside the scale's rectangle, so they are repainted with
        // it.
        kinds.push_back(kLcdExposureMode);
    }
    if (wanted(0x8115)) {
        values.compensationTenths = CompensationTenths(source.GetExposureCompensationValue());
        kinds.push_back(kLcdCompensationSign);
        kinds.push_back(kLcdCompensation);
    }
    if (wanted(0x810a)) {
        values.flash = source.GetCapability810A();
        kinds.push_back(kLcdFlash);
    }
    if (wanted(0x8142)) {
        values.batteryWarning = source.GetCapability8142();
        kinds.push_back(kLcdBatteryWarning);
    }
    if (wanted(0x8143)) {
        values.shutterMark = source.GetCapability8143();
        kinds.push_back(kLcdShutterMark);
    }
    return kinds;
}

}  // namespace camctl
