#include "QRV/tools/press_profile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "QRV/tools/rgb_space.h"

namespace qrvtool {

namespace {

using Vec3 = Vector3;
using Ink = std::array<double, 4>;

// Lab of the paper and of the four solids on it, absolute (D50).
constexpr Vec3 kPaper = {95.0, 0.0, -2.0};
constexpr Vec3 kSolids[4] = {{55.0, -37.0, -50.0}, {48.0, 74.0, -3.0}, {89.0, -5.0, 93.0}, {16.0, 0.0, 0.0}};
// Tone value increase at 50% for cyan, magenta, yellow and black.
constexpr double kDotGain[4] = {0.14, 0.14, 0.13, 0.17};
// The Yule-Nielsen factor: light scattered in the paper under the dots.
constexpr double kYuleNielsen = 1.8;
// Grey component replacement: black starts where the grey component (the
// least of the three colour amounts) passes kGcrStart and takes over up to
// kGcrShare of it; towards full grey some colour stays under the black, as
// much as the ink limit allows.
constexpr double kGcrStart = 0.15;
constexpr double kGcrShare = 0.85;

double LabF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }
double LabFInverse(double f) { return f * f * f > 216.0 / 24389.0 ? f * f * f : (116.0 * f - 16.0) * 27.0 / 24389.0; }

Vec3 LabToXYZ(const Vec3& lab, const Vec3& white)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    return {white[0] * LabFInverse(fy + lab[1] / 500.0), white[1] * LabFInverse(fy),
            white[2] * LabFInverse(fy - lab[2] / 200.0)};
}

Vec3 XYZToLab(const Vec3& xyz, const Vec3& white)
{
    const double fx = LabF(xyz[0] / white[0]), fy = LabF(xyz[1] / white[1]), fz = LabF(xyz[2] / white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The inks work on bands of the spectrum: the model multiplies in the
// Bradford cone space, whose three responses overlap least.
struct Press {
    Vec3 paper;                 // cone responses of the paper
    std::array<Vec3, 4> solid;  // each solid's responses over the paper's, to the power 1/n
    Vec3 paperXYZ;
    Matrix3 coneToXYZ = Inverse(kBradford);

    Press()
    {
        paperXYZ = LabToXYZ(kPaper, kD50);
        paper = Apply(kBradford, paperXYZ);
        for (int i = 0; i < 4; ++i) {
            const Vec3 s = Apply(kBradford, LabToXYZ(kSolids[i], kD50));
            for (int j = 0; j < 3; ++j)
                solid[size_t(i)][size_t(j)] = std::pow(std::max(s[size_t(j)] / paper[size_t(j)], 1e-4), 1.0 / kYuleNielsen);
        }
    }

    // Lab relative to the paper: the paper is L* 100, a* = b* = 0.
    Vec3 Prints(const Ink& ink) const
    {
        Vec3 cone = paper;
        for (int j = 0; j < 3; ++j) {
            double r = 1.0;
            for (int i = 0; i < 4; ++i) {
                const double a = std::clamp(ink[size_t(i)], 0.0, 1.0);
                const double area = a + kDotGain[i] * 4.0 * a * (1.0 - a);
                r *= 1.0 - area * (1.0 - solid[size_t(i)][size_t(j)]);
            }
            cone[size_t(j)] *= std::pow(r, kYuleNielsen);
        }
        const Vec3 xyz = Apply(coneToXYZ, cone);
        // Media-relative colorimetry: the paper's white is the D50 white.
        const Vec3 relative = {xyz[0] * kD50[0] / paperXYZ[0], xyz[1] * kD50[1] / paperXYZ[1],
                               xyz[2] * kD50[2] / paperXYZ[2]};
        return XYZToLab(relative, kD50);
    }
};

const Press& ThePress()
{
    static const Press press;
    return press;
}

// The separation's own coordinates: three colour amounts whose common part,
// past kGcrStart, goes largely to black; then the ink limit takes colour away
// under the black.
Ink Separate(const Vec3& amounts)
{
    Vec3 c = amounts;
    for (double& v : c)
        v = std::clamp(v, 0.0, 1.0);
    const double grey = std::min({c[0], c[1], c[2]});
    const double t = std::max(0.0, (grey - kGcrStart) / (1.0 - kGcrStart));
    const double removed = kGcrShare * grey * t * (1.0 - 0.6 * t * t);
    Ink ink = {c[0] - removed, c[1] - removed, c[2] - removed, t * std::sqrt(t)};
    const double colour = ink[0] + ink[1] + ink[2];
    if (colour + ink[3] > kPressInkLimit && colour > 0.0)
        for (int i = 0; i < 3; ++i)
            ink[size_t(i)] *= (kPressInkLimit - ink[3]) / colour;
    return ink;
}

double Distance2(const Vec3& a, const Vec3& b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// Damped Gauss-Newton on the three amounts, kept inside the unit cube, from
// a start near the answer (the neighbouring node's).
Vec3 Solve(const Vec3& target, Vec3 x)
{
    const Press& press = ThePress();
    Vec3 at = press.Prints(Separate(x));
    double error = Distance2(at, target);
    double damping = 1e-3;
    for (int iteration = 0; iteration < 30 && error > 1e-6; ++iteration) {
        double jacobian[3][3];
        for (int k = 0; k < 3; ++k) {
            Vec3 step = x;
            const double h = step[size_t(k)] > 0.5 ? -1e-4 : 1e-4;
            step[size_t(k)] += h;
            const Vec3 moved = press.Prints(Separate(step));
            for (int r = 0; r < 3; ++r)
                jacobian[r][k] = (moved[size_t(r)] - at[size_t(r)]) / h;
        }
        // (J'J + damping diag) d = J'(target - at)
        double a[3][3] = {}, g[3] = {};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                for (int r = 0; r < 3; ++r)
                    a[i][j] += jacobian[r][i] * jacobian[r][j];
            for (int r = 0; r < 3; ++r)
                g[i] += jacobian[r][i] * (target[size_t(r)] - at[size_t(r)]);
        }
        bool improved = false;
        for (int tries = 0; tries < 8; ++tries) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = a[i][j] + (i == j ? damping * (a[i][i] + 1e-9) : 0.0);
            const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            if (std::abs(det) < 1e-30) {
                damping *= 10.0;
                continue;
            }
            double d[3];
            for (int k = 0; k < 3; ++k) {
                double mk[3][3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        mk[i][j] = j == k ? g[i] : m[i][j];
                d[k] = (mk[0][0] * (mk[1][1] * mk[2][2] - mk[1][2] * mk[2][1]) -
                        mk[0][1] * (mk[1][0] * mk[2][2] - mk[1][2] * mk[2][0]) +
                        mk[0][2] * (mk[1][0] * mk[2][1] - mk[1][1] * mk[2][0])) /
                       det;
            }
            Vec3 next = x;
            for (int k = 0; k < 3; ++k)
                next[size_t(k)] = std::clamp(x[size_t(k)] + d[k], 0.0, 1.0);
            const Vec3 there = press.Prints(Separate(next));
            const double nextError = Distance2(there, target);
            if (nextError < error) {
                // On the gamut's edge the error stops falling: that is the answer.
                if (nextError > error * 0.999)
                    iteration = 30;
                x = next;
                at = there;
                error = nextError;
                damping = std::max(damping * 0.3, 1e-7);
                improved = true;
                break;
            }
            damping *= 10.0;
        }
        if (!improved)
            break;
    }
    return x;
}

// Lab to the legacy 16-bit encoding of 'mft2' tables (L* 100 is 0xFF00,
// a* and b* are value + 128 times 256).
void PutLab(const Vec3& lab, std::vector<uint16_t>& out)
{
    out.push_back(uint16_t(std::lround(std::clamp(lab[0] * 652.8, 0.0, 65535.0))));
    out.push_back(uint16_t(std::lround(std::clamp((lab[1] + 128.0) * 256.0, 0.0, 65535.0))));
    out.push_back(uint16_t(std::lround(std::clamp((lab[2] + 128.0) * 256.0, 0.0, 65535.0))));
}

constexpr int kInkGrid = 11;  // nodes per ink of the CMYK to Lab table
constexpr int kLabGrid = 25;  // nodes per axis of the Lab to CMYK table

// Input curves of the Lab to CMYK table: L* 100 (0xFF00) is the last node,
// so that the paper's white is a node and prints no ink; a* and b* as they are.
std::vector<uint16_t> LightnessNodes()
{
    std::vector<uint16_t> curves;
    for (int i = 0; i < 256; ++i)
        curves.push_back(uint16_t(std::lround(std::min(65535.0, i * 257.0 * 65535.0 / 65280.0))));
    for (int channel = 1; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            curves.push_back(uint16_t(i * 257));
    return curves;
}

Vec3 StartFor(const Vec3& lab)
{
    const double dark = std::clamp(1.0 - lab[0] / 100.0, 0.0, 1.0);
    return {dark, dark, dark};
}

}  // namespace

IccBuilder PressProfile(const char* description)
{
    std::vector<uint16_t> toLab;
    toLab.reserve(size_t(kInkGrid) * kInkGrid * kInkGrid * kInkGrid * 3);
    for (int c = 0; c < kInkGrid; ++c)
        for (int m = 0; m < kInkGrid; ++m)
            for (int y = 0; y < kInkGrid; ++y)
                for (int k = 0; k < kInkGrid; ++k) {
                    const double step = 1.0 / (kInkGrid - 1);
                    PutLab(ThePress().Prints({c * step, m * step, y * step, k * step}), toLab);
                }

    std::vector<uint16_t> toInk;
    toInk.reserve(size_t(kLabGrid) * kLabGrid * kLabGrid * 4);
    // Each node starts from the answer of the node before it on the b* line.
    for (int l = 0; l < kLabGrid; ++l)
        for (int a = 0; a < kLabGrid; ++a) {
            Vec3 start{};
            for (int b = 0; b < kLabGrid; ++b) {
                const double node = 65535.0 / (kLabGrid - 1);
                const Vec3 lab = {l * 100.0 / (kLabGrid - 1), a * node / 256.0 - 128.0, b * node / 256.0 - 128.0};
                if (b == 0)
                    start = StartFor(lab);
                start = Solve(lab, start);
                for (double v : Separate(start))
                    toInk.push_back(uint16_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)));
            }
        }

    const Vec3 paper = LabToXYZ(kPaper, kD50);
    IccBuilder b("CMYK", "Lab ", "prtr");
    b.Description(description).XYZ("wtpt", paper[0], paper[1], paper[2]);
    b.Mft2("A2B0", 4, 3, kInkGrid, LinearCurves(4, 2), 2, toLab, LinearCurves(3, 2), 2);
    b.Mft2("B2A0", 3, 4, kLabGrid, LightnessNodes(), 256, toInk, LinearCurves(4, 2), 2);
    for (const char* tag : {"A2B1", "A2B2"})
        b.Alias(tag, "A2B0");
    for (const char* tag : {"B2A1", "B2A2"})
        b.Alias(tag, "B2A0");
    return b;
}

}  // namespace qrvtool
