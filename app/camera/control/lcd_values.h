// The values the LCD panel shows, read from the camera one capability at a
// time (0: all of them), and the panel's elements each read repaints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/camera/control/lcd_model.h"

class COrlaKavoSource;

namespace camctl {

struct LcdValues {
    uint16_t metering = 0;
    bool battery = false;          // 0x8106
    bool batteryWarning = false;   // 0x8142
    LcdShutter shutter{"E", false};
    bool shutterMark = false;      // 0x8143
    std::string aperture = "E";
    uint16_t exposureMode = 0;
    int16_t compensationTenths = 0;
    LcdScale scale;
    uint16_t flash = 0;            // 0x810a
};

// Reads what `capability` shows into `values` (the caller holds the source
// between Enter and Leave); the shutter speed and aperture are turned into
// text through the palette's value lists. Answers the element kinds to
// repaint, in the order read.
std::vector<int32_t> ReadLcdValues(COrlaKavoSource& source, const std::vector<std::string>& shutterSpeeds,
                                   const std::vector<std::string>& apertures, uint32_t capability, LcdValues& values);

}  // namespace camctl
