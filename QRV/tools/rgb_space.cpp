/*
 * Turns an RGB space's defining numbers into a matrix/TRC profile over D50. D50Colorants puts each
 * primary's XYZ into a column and scales the columns so that equal red, green and blue make the
 * space's white. It then Bradford-adapts the result to D50. ToneTable samples DecodeTone, and
 * MatrixProfile writes both, with one tone table for all three channels.
 */
#include "QRV/tools/rgb_space.h"

#include <cmath>

namespace qrvtool {

namespace {

using Matrix = Matrix3;

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                m[r * 3 + c] += a[r * 3 + k] * b[k * 3 + c];
    return m;
}

// Both whites go into cone space, each cone response is scaled by to/from, and the result goes
// back to XYZ; for a white near D50 every ratio is near 1.
Matrix BradfordToD50(Chromaticity white)
{
    const Vector3 from = Apply(kBradford, WhiteXYZ(white)), to = Apply(kBradford, kD50);
    const Matrix scale = {to[0] / from[0], 0, 0, 0, to[1] / from[1], 0, 0, 0, to[2] / from[2]};
    return Multiply(Inverse(kBradford), Multiply(scale, kBradford));
}

}  // namespace

Matrix Inverse(const Matrix& m)
{
    const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8], c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    return {c00 / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
            c01 / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
            c02 / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

Vector3 Apply(const Matrix& m, const Vector3& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

Vector3 WhiteXYZ(Chromaticity white)
{
    // Y is fixed at 1: D65 (0.3127, 0.3290) gives X = 0.9505, Z = 1.0891.
    return {white.x / white.y, 1.0, (1.0 - white.x - white.y) / white.y};
}

Matrix D50Colorants(const RgbSpace& space)
{
    const Chromaticity primaries[3] = {space.red, space.green, space.blue};
    Matrix xyz{};
    for (int c = 0; c < 3; ++c) {
        const Vector3 p = WhiteXYZ(primaries[c]);
        // Column c holds primary c, so Apply(xyz, rgb) sums the primaries weighted by the channel
        // amounts.
        for (int r = 0; r < 3; ++r)
            xyz[r * 3 + c] = p[r];
    }
    // Scale the primaries so that equal amounts of the three make the white.
    const Vector3 s = Apply(Inverse(xyz), WhiteXYZ(space.white));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            xyz[r * 3 + c] *= s[c];
    // The adaptation comes after the white scaling, so RGB (1,1,1) lands on the adapted white.
    return Multiply(BradfordToD50(space.white), xyz);
}

double DecodeTone(const RgbSpace& space, double v)
{
    if (space.gamma > 0)
        return std::pow(v, space.gamma);
    // A gamma of 0 or below selects this sRGB curve.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::vector<uint16_t> ToneTable(const RgbSpace& space, int entries)
{
    std::vector<uint16_t> table(static_cast<size_t>(entries));
    // Needs at least two entries; the last entry is v = 1, which gives 65535.
    for (int i = 0; i < entries; ++i)
        table[size_t(i)] = uint16_t(std::lround(65535.0 * DecodeTone(space, double(i) / (entries - 1))));
    return table;
}

IccBuilder MatrixProfile(const Matrix& colorants, const std::vector<uint16_t>& tone, const char* description)
{
    IccBuilder b("RGB ", "XYZ ");
    b.Description(description)
        .XYZ("wtpt", kD50[0], kD50[1], kD50[2])
        .XYZ("rXYZ", colorants[0], colorants[3], colorants[6])
        .XYZ("gXYZ", colorants[1], colorants[4], colorants[7])
        .XYZ("bXYZ", colorants[2], colorants[5], colorants[8])
        .CurveTable("rTRC", tone)
        .Alias("gTRC", "rTRC")
        .Alias("bTRC", "rTRC");
    return b;
}

IccBuilder RgbSpaceProfile(const RgbSpace& space, const char* description)
{
    return MatrixProfile(D50Colorants(space), ToneTable(space, 1024), description);
}

}  // namespace qrvtool
