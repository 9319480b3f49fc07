#pragma once

// RGB spaces from their defining numbers (the chromaticities of the
// primaries and of the white, and the tone response) written as matrix/TRC
// profiles over the D50 connection space.

#include <array>
#include <cstdint>
#include <vector>

#include "QRV/tools/icc_writer.h"

namespace qrvtool {

struct Chromaticity {
    double x, y;
};

struct RgbSpace {
    Chromaticity red, green, blue, white;
    // A pure power of this exponent; 0 is the piecewise curve of sRGB
    // (IEC 61966-2-1: linear below 0.04045, exponent 2.4 above).
    double gamma;
};

using Matrix3 = std::array<double, 9>;  // rows first
using Vector3 = std::array<double, 3>;

// The ICC connection space's white, as profiles store it.
constexpr Vector3 kD50 = {0.9642, 1.0, 0.8249};
// The Bradford cone response matrix (XYZ to the sharpened cone space).
constexpr Matrix3 kBradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

Matrix3 Inverse(const Matrix3& m);
Vector3 Apply(const Matrix3& m, const Vector3& v);

constexpr Chromaticity kWhiteD50 = {0.3457, 0.3585};
constexpr Chromaticity kWhiteD65 = {0.3127, 0.3290};

// XYZ (Y = 1) of a chromaticity.
Vector3 WhiteXYZ(Chromaticity white);
// The 3 x 3 matrix (rows X, Y, Z; columns red, green, blue) that takes the
// space's linear values to XYZ adapted to D50 by the Bradford transform.
Matrix3 D50Colorants(const RgbSpace& space);
// Linear light of an encoded value, both 0 to 1.
double DecodeTone(const RgbSpace& space, double encoded);
// The tone response as a 'curv' table of the given number of entries.
std::vector<uint16_t> ToneTable(const RgbSpace& space, int entries);

// A display-class matrix/TRC profile: the colorants (as D50Colorants gives
// them), one tone table shared by the three channels, the D50 white and the
// description.
IccBuilder MatrixProfile(const Matrix3& colorants, const std::vector<uint16_t>& tone,
                         const char* description);
// The space's own profile. Its tone response is a table even for a pure
// power: this engine reads the gamma entries 563 and 460 with a linear foot
// that other readers of the file do not.
IccBuilder RgbSpaceProfile(const RgbSpace& space, const char* description);

}  // namespace qrvtool
