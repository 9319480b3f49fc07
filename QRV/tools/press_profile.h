#pragma once

// The CMYK output profile of a typical sheet-fed press on coated paper, made
// from a small model of the press: the paper and the four solids, dot gain,
// and the separation that puts black into neutrals and shadows (grey
// component replacement) within a total ink limit.

#include <array>

#include "QRV/tools/icc_writer.h"

namespace qrvtool {

// Total ink of the separation, in fractions (3.0 is 300%).
constexpr double kPressInkLimit = 3.0;

// Lab (D50, relative to the paper) that the press prints for the inks (0 to 1).
std::array<double, 3> PressPrints(const std::array<double, 4>& cmyk);
// The inks the separation chooses for a Lab relative to the paper; colours
// the press cannot print get the nearest it can.
std::array<double, 4> PressSeparates(const std::array<double, 3>& lab);
// The output profile: 'mft2' tables CMYK to Lab (A2B0..2) and Lab to CMYK
// (B2A0..2), the same for every intent, and the paper as media white.
IccBuilder PressProfile(const char* description);

}  // namespace qrvtool
