// The value texts of the exposure page's sliders (the unit words come from
// the string table) and the slider ranges of the stepped values (flexible
// program and exposure compensation).
#pragma once

#include <cstdint>
#include <string>

namespace camctl {

// Steps on each side of zero for a step kind of the camera: 1 thirds of
// an EV (15), 2 halves (10), anything else whole steps (5).
int32_t StepsPerSide(uint16_t stepKind);
// The slider's page size for `stepsPerSide`: a fifth of the range, even.
int32_t SteppedPageSize(int32_t stepsPerSide);

// "1/250 sec" for an entry that begins with a digit, else the entry.
std::string ShutterSpeedText(const std::string& entry, const std::string& seconds);
// "f/8" from "8.0", "f/5.6" from "5.6": a point followed only by zeros goes.
std::string ApertureText(const std::string& entry);
// The exposure compensation at `position` of a slider 0..rangeMax, in
// thirds, halves or whole EV by the range: "+1 1/3 EV", "-2/3 EV", "0 EV".
std::string CompensationText(int32_t position, int32_t rangeMax, const std::string& ev);
// The flexible program step at `position` of a slider 0..rangeMax: "+2 Step(s)".
std::string FlexibleProgramText(int32_t position, int32_t rangeMax, const std::string& steps);

}  // namespace camctl
