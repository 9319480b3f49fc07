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
// A function read between the entries of a table over [0, top]: the model
// is evaluated millions of times while the profile is built, and powers and
// cube roots cost a hundred times more than this where the program is
// emulated.
class Tabulated {
public:
    Tabulated(double (*f)(double), double top, int entries) : f_(f), step_((entries - 1) / top), values_(size_t(entries))
    {
        for (int i = 0; i < entries; ++i)
            values_[size_t(i)] = f(i / step_);
    }
    double operator()(double x) const
    {
        const double at = x * step_;
        if (!(at >= 0.0) || at >= double(values_.size() - 1))
            return f_(x);
        const size_t i = size_t(at);
        return values_[i] + (values_[i + 1] - values_[i]) * (at - double(i));
    }

private:
    double (*f_)(double);
    double step_;
    std::vector<double> values_;
};

double CubeRoot(double t) { return std::cbrt(t); }
double Spread(double r) { return std::pow(r, kYuleNielsen); }

double LabF(double t)
{
    static const Tabulated cubeRoot(CubeRoot, 1.25, 8193);
    return t > 216.0 / 24389.0 ? cubeRoot(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}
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
    Tabulated spread{Spread, 1.0, 4097};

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
            cone[size_t(j)] *= spread(r);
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

// Black generation: none in neutrals lighter than kBlackStart, all of it at
// kBlackFull and below, less as the colour grows stronger so that vivid
// colours keep their colour inks.
constexpr double kBlackStart = 88.0;
constexpr double kBlackFull = 6.0;
constexpr double kBlackPower = 2.4;
constexpr double kBlackChroma = 80.0;
// A separation closer than this (ΔE76 squared) prints what was asked. A
// colour kFar or more outside the gamut shares no cell of the Lab table with
// a printable one (the cells' diagonal is 13.4): it keeps the generated black.
constexpr double kReached = 0.01;
constexpr double kFar = 15.0 * 15.0;

double BlackFor(const Vec3& lab)
{
    const double t = std::clamp((kBlackStart - lab[0]) / (kBlackStart - kBlackFull), 0.0, 1.0);
    const double keep = std::max(0.0, 1.0 - std::hypot(lab[1], lab[2]) / kBlackChroma);
    return std::pow(t, kBlackPower) * keep;
}

// Colour amounts within 0 to 1 whose sum leaves room for the black under the
// ink limit: the excess comes off the inks in equal parts, which keeps their
// differences (the hue) where it can.
Vec3 WithinLimit(Vec3 x, double black)
{
    for (double& v : x)
        v = std::clamp(v, 0.0, 1.0);
    const double room = kPressInkLimit - black;
    for (int pass = 0; pass < 3; ++pass) {
        const double sum = x[0] + x[1] + x[2];
        if (sum <= room)
            break;
        int inked = 0;
        for (double v : x)
            inked += v > 0.0;
        for (double& v : x)
            if (v > 0.0)
                v = std::max(0.0, v - (sum - room) / inked);
    }
    return x;
}

double Distance2(const Vec3& a, const Vec3& b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

struct Fit {
    Vec3 colour;
    double error;  // ΔE76 squared
};

// Damped Gauss-Newton on cyan, magenta and yellow under a given black, kept
// within the ink limit, from a start near the answer (the neighbouring
// node's). Out of the press's reach it ends at the nearest colour it prints.
Fit SolveColour(const Vec3& target, double black, Vec3 x)
{
    const Press& press = ThePress();
    const auto prints = [&press, black](const Vec3& c) { return press.Prints({c[0], c[1], c[2], black}); };
    x = WithinLimit(x, black);
    Vec3 at = prints(x);
    double error = Distance2(at, target);
    double damping = 1e-3;
    for (int iteration = 0; iteration < 40 && error > 1e-6; ++iteration) {
        double jacobian[3][3];
        for (int k = 0; k < 3; ++k) {
            Vec3 step = x;
            const double h = step[size_t(k)] > 0.5 ? -1e-4 : 1e-4;
            step[size_t(k)] += h;
            const Vec3 moved = prints(step);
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
            Matrix3 m;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[size_t(i * 3 + j)] = a[i][j] + (i == j ? damping * (a[i][i] + 1e-9) : 0.0);
            const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                               m[2] * (m[3] * m[7] - m[4] * m[6]);
            if (std::abs(det) < 1e-30) {
                damping *= 10.0;
                continue;
            }
            const Vec3 d = Apply(Inverse(m), {g[0], g[1], g[2]});
            const Vec3 next = WithinLimit({x[0] + d[0], x[1] + d[1], x[2] + d[2]}, black);
            const Vec3 there = prints(next);
            const double nextError = Distance2(there, target);
            if (nextError < error) {
                // On the gamut's edge the error stops falling: that is the answer.
                if (nextError > error * 0.999)
                    iteration = 40;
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
    return {x, error};
}

// The inks of a Lab node: the colour inks under the generated black. Where
// that black leaves the colour out of reach (dark strong colours need more
// of it, vivid ones less), the nearest black that reaches it; where none
// does, the black whose separation prints nearest, unless the colour is far
// outside the gamut.
Ink Separate(const Vec3& target, Vec3& start)
{
    const double wanted = BlackFor(target);
    Fit fit = SolveColour(target, wanted, start);
    double black = wanted;
    if (fit.error > kReached && fit.error < kFar) {
        // Outward from the generated black a tenth at a time, both ways, to
        // the first black that reaches the colour; then halve the step to the
        // edge of the blacks that do.
        Fit nearest = fit;
        double nearestBlack = wanted, in = -1.0, out = wanted;
        Vec3 from[2] = {fit.colour, fit.colour};
        for (int step = 1; step <= 10 && in < 0.0; ++step) {
            for (int side = 0; side < 2 && in < 0.0; ++side) {
                const double sign = side ? 1.0 : -1.0;
                const double before = std::clamp(wanted + sign * 0.1 * (step - 1), 0.0, 1.0);
                const double k = std::clamp(wanted + sign * 0.1 * step, 0.0, 1.0);
                if (k == before)
                    continue;
                const Fit there = SolveColour(target, k, from[side]);
                from[side] = there.colour;
                if (there.error <= kReached) {
                    in = k;
                    out = before;
                    fit = there;
                } else if (there.error < nearest.error) {
                    nearest = there;
                    nearestBlack = k;
                }
            }
        }
        if (in < 0.0) {
            black = nearestBlack;
            fit = nearest;
        } else {
            for (int halving = 0; halving < 6; ++halving) {
                const double middle = (in + out) / 2.0;
                const Fit there = SolveColour(target, middle, fit.colour);
                if (there.error <= kReached) {
                    in = middle;
                    fit = there;
                } else {
                    out = middle;
                }
            }
            black = in;
        }
    }
    start = fit.colour;
    return {fit.colour[0], fit.colour[1], fit.colour[2], black};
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
constexpr int kLabGrid = 29;  // nodes per axis of the Lab to CMYK table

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
                if (b == 0) {
                    const double dark = 1.0 - lab[0] / 100.0;
                    start = {dark, dark, dark};
                }
                for (double v : Separate(lab, start))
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
