#pragma once

// The CMYK output profile of a typical sheet-fed press on coated paper, made
// from a small model of the press: the paper and the four solids, dot gain,
// and the separation that generates black by lightness and chroma (full
// black in the deepest neutrals, with balanced colour under it) within a
// total ink limit.

#include "QRV/tools/icc_writer.h"

namespace qrvtool {

// Total ink of the separation, in fractions (3.0 is 300%).
constexpr double kPressInkLimit = 3.0;

// The output profile: 'mft2' tables CMYK to Lab (A2B0..2) and Lab to CMYK
// (B2A0..2), the same for every intent, and the paper as media white.
IccBuilder PressProfile(const char* description);

}  // namespace qrvtool
