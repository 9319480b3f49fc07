#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRV/tests/icc_builder.h"
#include "QRV/tests/qrv_test_util.h"

using namespace qrvtest;

namespace {

struct ForcedKernels {
    explicit ForcedKernels(qrv::KernelChoice c) { qrv::ForceKernels(c); }
    ~ForcedKernels() { qrv::ForceKernels(qrv::KernelChoice::Processor); }
};

const qrv::KernelChoice kBothPaths[] = {qrv::KernelChoice::Portable, qrv::KernelChoice::Mmx};

void Configure(Engine& e, const std::vector<uint8_t>& in, const std::vector<uint8_t>& out, int inBits, int outBits)
{
    ASSERT_EQ(e.SetProfiles(in, out), 0);
    ASSERT_EQ(QZCMSetInputBitSize(e, inBits), 0);
    ASSERT_EQ(QZCMSetOutputBitSize(e, outBits), 0);
}

TEST(QrvPixels, DefaultStridesArePackedLines)
{
    struct Case {
        int bits;
        int lineBytes;
    } cases[] = {{8, 30}, {12, 60}, {16, 60}};
    for (const Case& c : cases) {
        Engine e;
        Configure(e, RgbMatrixProfile().Build(), RgbMatrixProfile(460).Build(), c.bits, c.bits);
        std::vector<uint8_t> in(2 * c.lineBytes), whole(in.size()), lineByLine(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = uint8_t(i * 37 % 251);
        if (c.bits > 8)
            for (size_t i = 1; i < in.size(); i += 2)
                in[i] &= 0x0F;
        ASSERT_EQ(QZCMProcessInterleavedData(e, 10, 2, in.data(), whole.data(), 0, 0), 0);
        for (int y = 0; y < 2; ++y)
            ASSERT_EQ(QZCMProcessInterleavedData(e, 10, 1, &in[y * c.lineBytes], &lineByLine[y * c.lineBytes], 0, 0), 0);
        EXPECT_EQ(whole, lineByLine) << c.bits << " bits";
    }
}

TEST(QrvPixels, PlanarLayoutMatchesInterleaved)
{
    Engine e;
    Configure(e, RgbMatrixProfile().Build(), RgbMatrixProfile(460).Build(), 16, 16);
    // Two lines of 10 pixels: plane c of line y at y x 60 + 20 c bytes.
    std::vector<uint16_t> planar(60), interleaved(60), outPlanar(60), outInterleaved(60);
    for (int y = 0; y < 2; ++y)
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 10; ++x) {
                const uint16_t v = uint16_t(1000 * x + 9000 * c + 20000 * y);
                planar[y * 30 + c * 10 + x] = v;
                interleaved[y * 30 + x * 3 + c] = v;
            }
    ASSERT_EQ(QZCMProcessPlanarData(e, 10, 2, planar.data(), outPlanar.data(), 0, 0, 0, 0), 0);
    ASSERT_EQ(QZCMProcessInterleavedData(e, 10, 2, interleaved.data(), outInterleaved.data(), 0, 0), 0);
    for (int y = 0; y < 2; ++y)
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(outPlanar[y * 30 + c * 10 + x], outInterleaved[y * 30 + x * 3 + c]) << y << " " << c << " " << x;
    // Explicit strides: planes 32 bytes apart, lines 100 bytes apart.
    std::vector<uint8_t> in(200, 0), out(200, 0xEE);
    for (int c = 0; c < 3; ++c)
        std::memcpy(&in[c * 32], &planar[c * 10], 20);
    ASSERT_EQ(QZCMProcessPlanarData(e, 10, 1, in.data(), out.data(), 100, 100, 32, 32), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(std::memcmp(&out[c * 32], &outPlanar[c * 10], 20), 0) << c;
    EXPECT_EQ(out[20], 0xEE) << "nothing between the planes";
}

// Interleaved lines of three channels have loops of their own; the planar
// layout still takes the general ones. Every kind of step the develop's
// conversions use, at odd line lengths and with the samples' two ends.
TEST(QrvPixels, InterleavedThreeChannelLinesMatchThePlanarLayout)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
        int inBits, outBits;
    } cases[] = {
        {"rgb to lch, table", NarrowRgbProfile().Build(), qrvtool::LchProfile().Build(), 16, 16},
        {"lch to rgb, table", qrvtool::LchProfile().Build(), NarrowRgbProfile().Build(), 16, 16},
        {"8-bit rgb to lch", NarrowRgbProfile().Build(), qrvtool::LchProfile().Build(), 8, 16},
        {"lch to 8-bit rgb", qrvtool::LchProfile().Build(), NarrowRgbProfile().Build(), 16, 8},
        {"16 to 8 bits, matrix", RgbMatrixProfile().Build(), RgbMatrixProfile(460).Build(), 16, 8},
        {"12-bit, matrix", RgbMatrixProfile().Build(), RgbMatrixProfile(460).Build(), 12, 12},
        {"identity at 16 bits", RgbMatrixProfile().Build(), RgbMatrixProfile().Build(), 16, 16},
    };
    for (const Case& c : cases) {
        Engine e;
        Configure(e, c.in, c.out, c.inBits, c.outBits);
        const int inBytes = c.inBits > 8 ? 2 : 1, outBytes = c.outBits > 8 ? 2 : 1;
        uint32_t noise = 12345;
        for (int pixels = 1; pixels <= 13; ++pixels) {
            std::vector<uint8_t> in(3 * pixels * inBytes), planarIn(in.size());
            for (size_t i = 0; i < in.size(); ++i) {
                noise = noise * 1664525u + 1013904223u;
                // Runs of both ends of the range, bits above a 12-bit sample's included.
                in[i] = (noise >> 29) == 0 ? 0 : (noise >> 29) == 1 ? 0xFF : uint8_t(noise >> 21);
            }
            for (int x = 0; x < pixels; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    std::memcpy(&planarIn[(ch * pixels + x) * inBytes], &in[(x * 3 + ch) * inBytes], inBytes);
            std::vector<uint8_t> out(3 * pixels * outBytes, 0xEE), planarOut(out.size(), 0xEE);
            ASSERT_EQ(QZCMProcessInterleavedData(e, pixels, 1, in.data(), out.data(), 0, 0), 0) << c.what;
            ASSERT_EQ(QZCMProcessPlanarData(e, pixels, 1, planarIn.data(), planarOut.data(), 0, 0, 0, 0), 0)
                << c.what;
            for (int x = 0; x < pixels; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(std::memcmp(&out[(x * 3 + ch) * outBytes], &planarOut[(ch * pixels + x) * outBytes],
                                          outBytes),
                              0)
                        << c.what << ", " << pixels << " pixels, pixel " << x << " channel " << ch;
        }
    }
}

// A matrix without cross terms goes through one table per channel, made at
// the first line for the kernel then in use: every sample value, either
// kernel, and a switch of kernel or bit size on the same engine, must give
// the planar layout's stage-by-stage result.
TEST(QrvPixels, MatrixWithoutCrossTermsMatchesThePlanarLayoutAtEverySample)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
        int inBits, outBits;
    } cases[] = {
        {"gamma 2.2 to 1.8, 16 bits", RgbMatrixProfile(563).Build(), RgbMatrixProfile(460).Build(), 16, 16},
        {"16 to 8 bits", RgbMatrixProfile(563).Build(), RgbMatrixProfile(460).Build(), 16, 8},
        {"itself, 16 to 8 bits", RgbMatrixProfile(563).Build(), RgbMatrixProfile(563).Build(), 16, 8},
        {"12 bits", RgbMatrixProfile(460).Build(), RgbMatrixProfile(563).Build(), 12, 12},
        {"8 to 16 bits", RgbMatrixProfile(563).Build(), RgbMatrixProfile(460).Build(), 8, 16},
    };
    for (const Case& c : cases) {
        Engine e;
        Configure(e, c.in, c.out, 16, 16);
        {
            // A table made at 16 bits with the kernel that the first pass below uses.
            ForcedKernels forced(qrv::KernelChoice::Portable);
            uint16_t first[3] = {1000, 30000, 65535}, firstOut[3];
            ASSERT_EQ(QZCMProcessInterleavedData(e, 1, 1, first, firstOut, 0, 0), 0) << c.what;
        }
        const int16_t* m = qrv::CbAs<int16_t>(e.context().transform.matrix);
        ASSERT_NE(m, nullptr) << c.what;
        ASSERT_TRUE(m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 && m[8] == 0 && m[9] == 0) << c.what;
        ASSERT_EQ(QZCMSetInputBitSize(e, c.inBits), 0);
        ASSERT_EQ(QZCMSetOutputBitSize(e, c.outBits), 0);
        const int n = 1 << c.inBits;
        const int inBytes = c.inBits > 8 ? 2 : 1, outBytes = c.outBits > 8 ? 2 : 1;
        std::vector<uint8_t> in(size_t(3) * n * inBytes), planarIn(in.size());
        for (int x = 0; x < n; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // Every value in each channel, the three channels out of step.
                const uint16_t v = uint16_t((x + ch * 4099) % n);
                std::memcpy(&in[(size_t(x) * 3 + ch) * inBytes], &v, inBytes);
                std::memcpy(&planarIn[(size_t(ch) * n + x) * inBytes], &v, inBytes);
            }
        for (qrv::KernelChoice k : {qrv::KernelChoice::Portable, qrv::KernelChoice::Mmx, qrv::KernelChoice::Portable}) {
            ForcedKernels forced(k);
            std::vector<uint8_t> out(size_t(3) * n * outBytes), planarOut(out.size());
            ASSERT_EQ(QZCMProcessInterleavedData(e, n, 1, in.data(), out.data(), 0, 0), 0) << c.what;
            ASSERT_EQ(QZCMProcessPlanarData(e, n, 1, planarIn.data(), planarOut.data(), 0, 0, 0, 0), 0) << c.what;
            for (int x = 0; x < n; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(std::memcmp(&out[(size_t(x) * 3 + ch) * outBytes],
                                          &planarOut[(size_t(ch) * n + x) * outBytes], outBytes),
                              0)
                        << c.what << (k == qrv::KernelChoice::Mmx ? ", multiply-add form" : "") << ", pixel " << x
                        << " channel " << ch;
        }
    }
}

// 8-bit interleaved lines through a matrix with cross terms, or into a grid
// table, have one-pass loops of their own; the planar layout takes the
// stage-by-stage path. Every 8-bit RGB value, in blocks large enough for the
// loops, on both kernels, and odd widths and padded lines with the samples'
// two ends.
TEST(QrvPixels, EightBitLinesMatchThePlanarLayoutForEveryColour)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
        bool table;
    } cases[] = {
        {"wide to narrow, clamped at both ends", WideRgbProfile().Build(), NarrowRgbProfile().Build(), false},
        {"narrow to wide", NarrowRgbProfile().Build(), RgbMatrixProfile().Build(), false},
        {"parametric curves", ParametricRgbProfile().Build(), WideRgbProfile().Build(), false},
        {"identity input curves", RgbMatrixProfileIdentityCurves().Build(), NarrowRgbProfile().Build(), false},
        {"into an output table", NarrowRgbProfile().Build(), LutProfile("RGB ", "XYZ ", 3, 3, nullptr, "B2A0").Build(),
         true},
        {"from an input table", LutProfile("RGB ", "Lab ", 3, 5, "A2B0", nullptr).Build(), WideRgbProfile().Build(),
         true},
        {"to lightness, chroma and hue", NarrowRgbProfile().Build(), qrvtool::LchProfile().Build(), true},
        {"identity input curves into a table", RgbMatrixProfileIdentityCurves().Build(),
         LutProfile("RGB ", "XYZ ", 3, 3, nullptr, "B2A0").Build(), true},
    };
    // Interleaved and planar lines of the same pixels (planes side by side
    // within each line), converted in one call each and compared.
    const auto compare = [](Engine& e, const std::vector<uint8_t>& in, int pixels, int lines, int lineBytes,
                            const std::string& what) {
        std::vector<uint8_t> planarIn(size_t(3) * pixels * lines), out(in.size(), 0xEE),
            planarOut(planarIn.size(), 0xEE);
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < pixels; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    planarIn[(size_t(y) * 3 + ch) * pixels + x] = in[size_t(y) * lineBytes + x * 3 + ch];
        ASSERT_EQ(QZCMProcessInterleavedData(e, pixels, lines, in.data(), out.data(), lineBytes, lineBytes), 0)
            << what;
        ASSERT_EQ(QZCMProcessPlanarData(e, pixels, lines, planarIn.data(), planarOut.data(), 0, 0, 0, 0), 0) << what;
        for (int y = 0; y < lines; ++y) {
            const uint8_t* line = &out[size_t(y) * lineBytes];
            const uint8_t* planes = &planarOut[size_t(y) * 3 * pixels];
            for (int x = 0; x < pixels; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    if (line[x * 3 + ch] != planes[ch * pixels + x]) {
                        const uint8_t* p = &in[size_t(y) * lineBytes + x * 3];
                        FAIL() << what << ", line " << y << " pixel " << x << " channel " << ch << " of " << int(p[0])
                               << " " << int(p[1]) << " " << int(p[2]) << ": " << int(line[x * 3 + ch])
                               << " against " << int(planes[ch * pixels + x]);
                    }
            for (int b = pixels * 3; b < lineBytes; ++b)
                ASSERT_EQ(line[b], 0xEE) << what << ", padding of line " << y;
        }
    };
    for (const Case& c : cases)
        for (qrv::KernelChoice k : kBothPaths) {
            // The kernel choice also picks the table's form when it is built.
            ForcedKernels forced(k);
            Engine e;
            Configure(e, c.in, c.out, 8, 8);
            const std::string what =
                std::string(c.what) + (k == qrv::KernelChoice::Mmx ? ", multiply-add form" : ", portable");
            // Red by block: 256 lines of 256 pixels, green by line, blue by
            // pixel; the portable kernel has only the stage-by-stage path.
            std::vector<uint8_t> in(size_t(3) * 65536);
            for (int r = 0; r < (k == qrv::KernelChoice::Mmx ? 256 : 1); ++r) {
                for (int g = 0; g < 256; ++g)
                    for (int b = 0; b < 256; ++b) {
                        uint8_t* p = &in[(size_t(g) * 256 + b) * 3];
                        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
                    }
                compare(e, in, 256, 256, 768, what);
                if (HasFatalFailure())
                    return;
            }
            const int16_t* m = qrv::CbAs<int16_t>(e.context().transform.matrix);
            if (c.table)
                EXPECT_TRUE(m == nullptr && e.context().transform.lut) << c.what;
            else
                EXPECT_FALSE(!m || (m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 && m[8] == 0 && m[9] == 0))
                    << c.what << ": the matrix keeps the channels apart";
            struct Shape {
                int pixels, lines, lineBytes;
            } shapes[] = {{1025, 1, 3075}, {37, 29, 116}, {1, 1024, 5}, {2, 1, 6}};
            uint32_t noise = 12345;
            for (const Shape& s : shapes) {
                std::vector<uint8_t> odd(size_t(s.lineBytes) * s.lines);
                for (uint8_t& v : odd) {
                    noise = noise * 1664525u + 1013904223u;
                    v = (noise >> 29) == 0 ? 0 : (noise >> 29) == 1 ? 0xFF : uint8_t(noise >> 21);
                }
                compare(e, odd, s.pixels, s.lines, s.lineBytes,
                        what + ", " + std::to_string(s.pixels) + " x " + std::to_string(s.lines));
                if (HasFatalFailure())
                    return;
            }
        }
}

TEST(QrvPixels, IdentityMatrixCopiesSixteenBitSamples)
{
    const std::vector<uint8_t> p = RgbMatrixProfileIdentityCurves().Build();
    std::vector<uint16_t> in;
    for (uint32_t v = 0; v < 65536; v += 7)
        in.insert(in.end(), {uint16_t(v), uint16_t(65535 - v), uint16_t(v * 3)});
    for (qrv::KernelChoice k : kBothPaths) {
        ForcedKernels forced(k);
        Engine e;
        Configure(e, p, p, 16, 16);
        std::vector<uint16_t> out(in.size());
        ASSERT_EQ(QZCMProcessInterleavedData(e, int32_t(in.size() / 3), 1, in.data(), out.data(), 0, 0), 0);
        for (size_t i = 0; i < in.size(); ++i) {
            // The multiply-add form halves its inputs first.
            const uint16_t expect = k == qrv::KernelChoice::Mmx ? uint16_t(in[i] & ~1u) : in[i];
            ASSERT_EQ(out[i], expect) << i;
        }
    }
}

TEST(QrvPixels, MatrixCoreClampsAtBothEnds)
{
    for (qrv::KernelChoice k : kBothPaths) {
        ForcedKernels forced(k);
        Engine e;
        Configure(e, WideRgbProfile().Build(), NarrowRgbProfile().Build(), 16, 16);
        // Saturated wide-gamut red: above the narrow red, below its green and blue.
        const uint16_t in[3] = {65535, 0, 0};
        uint16_t out[3] = {};
        ASSERT_EQ(QZCMProcessInterleavedData(e, 1, 1, in, out, 0, 0), 0);
        EXPECT_EQ(out[0], 65535);
        EXPECT_EQ(out[1], 0);
    }
}

TEST(QrvPixels, LabPassThroughIsUnchanged)
{
    const std::vector<uint8_t> lab = LabIdentityProfile().Build();
    Engine e;
    Configure(e, lab, lab, 16, 16);
    std::vector<uint16_t> in;
    for (uint32_t v = 0; v < 65536; v += 3)
        in.insert(in.end(), {uint16_t(v), uint16_t(v * 7), uint16_t(v * 13)});
    std::vector<uint16_t> out(in.size());
    ASSERT_EQ(QZCMProcessInterleavedData(e, int32_t(in.size() / 3), 1, in.data(), out.data(), 0, 0), 0);
    EXPECT_EQ(out, in);
}

TEST(QrvPixels, LchOutputOfPassThroughPixels)
{
    Engine e;
    Configure(e, LabIdentityProfile().Build(), LabIdentityProfile("Lch ").Build(), 16, 16);
    struct Case {
        uint16_t l, a, b;
        uint16_t chroma, hue;
    } cases[] = {
        {30000, 32768, 32768, 0, 0},
        {30000, 32768, 33768, 1000, 16384},
        {30000, 32768, 31768, 1000, 49152},
        {30000, 33768, 32768, 1000, 0},
        {30000, 31768, 32768, 1000, 32768},
        {30000, 33768, 33768, 1414, 8192},
        {30000, 0, 0, 46340, 40960},
    };
    for (const Case& c : cases) {
        const uint16_t in[3] = {c.l, c.a, c.b};
        uint16_t out[3] = {};
        ASSERT_EQ(QZCMProcessInterleavedData(e, 1, 1, in, out, 0, 0), 0);
        EXPECT_EQ(out[0], c.l);
        EXPECT_EQ(out[1], c.chroma) << c.a << " " << c.b;
        EXPECT_NEAR(out[2], c.hue, 1) << c.a << " " << c.b;
    }
}

// The chroma is the floor of the root of a^2 + b^2 over every a, on the axis,
// one code off it (sums one past a square) and on both diagonals.
TEST(QrvPixels, LchChromaIsTheFloorOfTheRoot)
{
    Engine e;
    Configure(e, LabIdentityProfile().Build(), LabIdentityProfile("Lch ").Build(), 16, 16);
    const auto floorRoot = [](uint64_t v) {
        uint64_t lo = 0, hi = 65536;  // lo * lo <= v < hi * hi
        while (hi - lo > 1) {
            const uint64_t mid = (lo + hi) / 2;
            (mid * mid <= v ? lo : hi) = mid;
        }
        return lo;
    };
    std::vector<uint16_t> in;
    for (uint32_t a = 0; a < 65536; ++a)
        for (uint32_t b : {32768u, 32769u, a, 65536 - a})
            in.insert(in.end(), {20000, uint16_t(a), uint16_t(b)});
    std::vector<uint16_t> out(in.size());
    ASSERT_EQ(QZCMProcessInterleavedData(e, int32_t(in.size() / 3), 1, in.data(), out.data(), 0, 0), 0);
    for (size_t p = 0; p < in.size(); p += 3) {
        const int64_t a = int64_t{in[p + 1]} - 32768, b = int64_t{in[p + 2]} - 32768;
        ASSERT_EQ(out[p + 1], floorRoot(uint64_t(a * a + b * b))) << "a " << a << " b " << b;
    }
}

// The wide 'Lch ' output stage gives every word the plain one gives, on the
// node scale and off it: every first value against a spread of second ones
// (the node scale's ends, the axes, both diagonals), in a line whose length
// leaves a last group of three pixels to the plain loop.
TEST(QrvPixels, WideLchOutputMatchesThePlainOne)
{
    ASSERT_EQ(qrv::AcquireAtan(), 0);
    std::vector<uint16_t> line;
    for (uint32_t a = 0; a < 65536; ++a) {
        for (uint32_t b : {0u, 1u, 8191u, 8192u, 8193u, 32767u, 32768u, 32769u, 57343u, 57344u, 65535u, a, 65536 - a,
                           a ^ 0x5555u, a * 7 + 3})
            line.insert(line.end(), {20000, uint16_t(a), uint16_t(b), 0});
    }
    line.insert(line.end(), {1, 40000, 20000, 0, 2, 20000, 40000, 0, 3, 32768, 32768, 0});
    for (const bool pass : {false, true}) {
        std::vector<uint16_t> plain = line, wide = line;
        qrv::LchOutWith(false, pass, uint32_t(line.size() / 4), plain.data());
        qrv::LchOutWith(true, pass, uint32_t(line.size() / 4), wide.data());
        for (size_t i = 0; i < line.size(); ++i)
            ASSERT_EQ(wide[i], plain[i]) << (pass ? "pass" : "node scale") << ", pixel " << i / 4 << " in "
                                         << line[i / 4 * 4 + 1] << " " << line[i / 4 * 4 + 2];
    }
    qrv::ReleaseAtan();
}

TEST(QrvPixels, LchInputRoundTripsThroughLab)
{
    Engine toLch, toLab;
    Configure(toLch, LabIdentityProfile().Build(), LabIdentityProfile("Lch ").Build(), 16, 16);
    Configure(toLab, LabIdentityProfile("Lch ").Build(), LabIdentityProfile().Build(), 16, 16);
    for (uint16_t a : {20000, 32768, 40000})
        for (uint16_t b : {25000, 32768, 45000}) {
            const uint16_t lab[3] = {40000, a, b};
            uint16_t lch[3], back[3];
            ASSERT_EQ(QZCMProcessInterleavedData(toLch, 1, 1, lab, lch, 0, 0), 0);
            ASSERT_EQ(QZCMProcessInterleavedData(toLab, 1, 1, lch, back, 0, 0), 0);
            EXPECT_EQ(back[0], 40000);
            EXPECT_NEAR(back[1], a, 8) << a << " " << b;
            EXPECT_NEAR(back[2], b, 8) << a << " " << b;
        }
}

TEST(QrvPixels, EmptyLinesWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {"matrix", RgbMatrixProfile().Build(), RgbMatrixProfile().Build()},
        {"table", RgbMatrixProfile().Build(), LutProfile("CMYK", "XYZ ", 4, 3, nullptr, "B2A0").Build()},
    };
    for (qrv::KernelChoice k : kBothPaths) {
        ForcedKernels forced(k);
        for (const Case& c : cases) {
            Engine e;
            Configure(e, c.in, c.out, 8, 8);
            uint8_t in[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
            EXPECT_EQ(QZCMProcessInterleavedData(e, 0, 3, in, out, 0, 0), 0) << c.what;
            EXPECT_EQ(out[0], 9) << c.what;
        }
    }
}

TEST(QrvPixels, GreyIsSpreadBeforeTheMatrix)
{
    Engine e;
    Configure(e, GreyProfile(563).Build(), RgbMatrixProfile(563).Build(), 8, 8);
    std::vector<uint8_t> grey(256), rgb(256 * 3);
    for (int i = 0; i < 256; ++i)
        grey[i] = uint8_t(i);
    ASSERT_EQ(QZCMProcessInterleavedData(e, 256, 1, grey.data(), rgb.data(), 0, 0), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(rgb[3 * i], i, 1) << i;
        EXPECT_NEAR(rgb[3 * i + 1], i, 1) << i;
        EXPECT_NEAR(rgb[3 * i + 2], i, 1) << i;
    }
    // And back to grey: the matrix core takes the middle value.
    Engine back;
    Configure(back, RgbMatrixProfile(563).Build(), GreyProfile(563).Build(), 8, 8);
    std::vector<uint8_t> out(256);
    ASSERT_EQ(QZCMProcessInterleavedData(back, 256, 1, rgb.data(), out.data(), 0, 0), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(out[i], i, 2) << i;
}

// Buffers sized by the header's colour space: a four-channel table in a
// three-channel profile must fail the call, not read and write past them.
TEST(QrvPixels, TableOfOtherChannelsThanTheHeaderNeverReachesThePixels)
{
    const std::vector<uint8_t> rgbWithCmykTables = LutProfile("RGB ", "Lab ", 4, 3, "A2B1", nullptr).Build();
    const std::vector<uint8_t> rgbOutWithCmykTables = LutProfile("RGB ", "Lab ", 4, 3, nullptr, "B2A1").Build();
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {"input side", rgbWithCmykTables, RgbMatrixProfile().Build()},
        {"output side", RgbMatrixProfile().Build(), rgbOutWithCmykTables},
    };
    for (const Case& c : cases) {
        Engine e;
        Configure(e, c.in, c.out, 8, 8);
        ASSERT_EQ(QZCMSetIntent(e, 1), 0);
        std::vector<uint8_t> in(7 * 3, 100), out(7 * 3, 0xEE);
        EXPECT_EQ(QZCMProcessInterleavedData(e, 7, 1, in.data(), out.data(), 0, 0), 9) << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>(7 * 3, 0xEE)) << c.what;
    }
}

// A CMYK profile whose header names no colour space: a caller that sizes its
// lines by the header finds no four channels there, so the tables must never
// reach its buffers (which hold three samples a pixel, and no more, for the
// address checker to see).
TEST(QrvPixels, ProfileWithoutAHeaderSpaceIsRefusedInBothRoles)
{
    std::vector<uint8_t> corrupt = LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build();
    PutU32(corrupt, 16, 0);
    for (const bool inputRole : {true, false})
        for (const int intent : {0, 1})
            for (const int bits : {8, 16}) {
                Engine e;
                ASSERT_EQ(inputRole ? e.SetProfiles(corrupt, RgbMatrixProfile().Build())
                                    : e.SetProfiles(RgbMatrixProfile().Build(), corrupt),
                          0);
                ASSERT_EQ(QZCMSetInputBitSize(e, bits), 0);
                ASSERT_EQ(QZCMSetOutputBitSize(e, bits), 0);
                ASSERT_EQ(QZCMSetIntent(e, intent), 0);
                const size_t bytes = size_t(5) * 3 * (bits / 8);
                std::vector<uint8_t> in(bytes, 0x40), out(bytes, 0xEE);
                const std::string what = std::string(inputRole ? "input" : "output") + " role, intent " +
                                         std::to_string(intent) + ", " + std::to_string(bits) + " bits";
                EXPECT_EQ(QZCMProcessInterleavedData(e, 5, 1, in.data(), out.data(), 0, 0), 9) << what;
                EXPECT_EQ(QZCMProcessPlanarData(e, 5, 1, in.data(), out.data(), 0, 0, 0, 0), 9) << what;
                EXPECT_EQ(out, std::vector<uint8_t>(bytes, 0xEE)) << what;
            }
}

// A grey profile whose connection space is Lab has a tone curve that gives
// L*; the matrix core works in Y, so the two meet through the CIE lightness
// function in both directions.
TEST(QrvPixels, GreyWithLabConnectionMeetsTheMatrixInLightness)
{
    struct Case {
        double lightness, y;
    } cases[] = {{0, 0}, {8, 0.008856}, {25, 0.044155}, {50, 0.184187}, {75, 0.482781}, {100, 1}};
    for (qrv::KernelChoice k : kBothPaths) {
        ForcedKernels forced(k);
        Engine toRgb, toGrey;
        Configure(toRgb, GreyProfile(256, "Lab ").Build(), RgbMatrixProfileIdentityCurves().Build(), 16, 16);
        Configure(toGrey, RgbMatrixProfileIdentityCurves().Build(), GreyProfile(256, "Lab ").Build(), 16, 16);
        for (const Case& c : cases) {
            const uint16_t grey = uint16_t(std::lround(c.lightness / 100 * 65535));
            uint16_t rgb[3] = {};
            ASSERT_EQ(QZCMProcessInterleavedData(toRgb, 1, 1, &grey, rgb, 0, 0), 0);
            for (uint16_t v : rgb)
                EXPECT_NEAR(v, c.y * 65535, 12) << "L* " << c.lightness;
            const uint16_t linear[3] = {uint16_t(std::lround(c.y * 65535)), uint16_t(std::lround(c.y * 65535)),
                                        uint16_t(std::lround(c.y * 65535))};
            uint16_t back = 0;
            ASSERT_EQ(QZCMProcessInterleavedData(toGrey, 1, 1, linear, &back, 0, 0), 0);
            EXPECT_NEAR(back, grey, 40) << "Y " << c.y;
        }
    }
}

// A profile to itself gives every 8-bit sample back.
TEST(QrvPixels, IdentityTransformReturnsEveryEightBitValue)
{
    std::vector<uint16_t> srgbLike(1024);
    for (size_t i = 0; i < srgbLike.size(); ++i) {
        const double v = i / 1023.0;
        srgbLike[i] = uint16_t(std::lround(65535 * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4))));
    }
    IccBuilder table = RgbMatrixProfileIdentityCurves();
    for (const char* trc : {"rTRC", "gTRC", "bTRC"})
        table.CurveTable(trc, srgbLike);
    // The multiply-add form halves its inputs, a step of one linear unit in
    // 65535 that a pure power curve without a toe turns into a code at 1.
    struct Case {
        const char* what;
        std::vector<uint8_t> profile;
        int multiplyAddFloor;  // samples below it may part by one code on that form
    } cases[] = {
        {"gamma 2.2 with a toe", RgbMatrixProfile(563).Build(), 0},
        {"gamma 1.8 with a toe", RgbMatrixProfile(460).Build(), 0},
        {"gamma 2", RgbMatrixProfile(512).Build(), 2},
        {"curve table", table.Build(), 0},
    };
    std::vector<uint8_t> in;
    for (int i = 0; i < 256; ++i)
        in.insert(in.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    for (qrv::KernelChoice k : kBothPaths) {
        ForcedKernels forced(k);
        for (const Case& c : cases) {
            Engine e;
            Configure(e, c.profile, c.profile, 8, 8);
            std::vector<uint8_t> out(in.size());
            ASSERT_EQ(QZCMProcessInterleavedData(e, 256, 1, in.data(), out.data(), 0, 0), 0);
            int changed = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                const bool halvingShows = k == qrv::KernelChoice::Mmx && in[i] < c.multiplyAddFloor;
                changed += halvingShows ? std::abs(out[i] - in[i]) > 1 : out[i] != in[i];
            }
            EXPECT_EQ(changed, 0) << c.what << (k == qrv::KernelChoice::Mmx ? ", multiply-add form" : "");
        }
    }
}

TEST(QrvPixels, SamplesAboveTheirBitSizeAreMasked)
{
    Engine e;
    Configure(e, RgbMatrixProfile().Build(), RgbMatrixProfile(460).Build(), 12, 12);
    const uint16_t clean[3] = {0x123, 0x456, 0x789}, dirty[3] = {0xF123, 0x1456, 0x8789};
    uint16_t a[3], b[3];
    ASSERT_EQ(QZCMProcessInterleavedData(e, 1, 1, clean, a, 0, 0), 0);
    ASSERT_EQ(QZCMProcessInterleavedData(e, 1, 1, dirty, b, 0, 0), 0);
    EXPECT_EQ(std::vector<uint16_t>(a, a + 3), std::vector<uint16_t>(b, b + 3));
    for (uint16_t v : a)
        EXPECT_LT(v, 4096);
}

// Every line length up to a few groups of four through each kernel family,
// both paths: 8-bit results may part by one code at most.
TEST(QrvPixels, MmxAndPortablePathsAgreeOnEightBitOutput)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in, out;
        int inCh, outCh;
    } cases[] = {
        {"rgb to grey", LutProfile("RGB ", "Lab ", 3, 5, "A2B0", nullptr).Build(), GreyProfile().Build(), 3, 1},
        {"rgb to cmyk", RgbMatrixProfile().Build(), LutProfile("CMYK", "XYZ ", 4, 5, nullptr, "B2A0").Build(), 3, 4},
        {"cmyk to grey", LutProfile("CMYK", "Lab ", 4, 5, "A2B0", nullptr).Build(), GreyProfile().Build(), 4, 1},
        {"cmyk to rgb", LutProfile("CMYK", "XYZ ", 4, 5, "A2B0", nullptr).Build(), RgbMatrixProfile().Build(), 4, 3},
        {"grey to rgb", GreyProfile().Build(), LutProfile("RGB ", "Lab ", 3, 5, nullptr, "B2A0").Build(), 1, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> results[2];
        for (int path = 0; path < 2; ++path) {
            ForcedKernels forced(kBothPaths[path]);
            Engine e;
            Configure(e, c.in, c.out, 8, 8);
            for (int pixels = 1; pixels <= 13; ++pixels) {
                std::vector<uint8_t> in(pixels * c.inCh), out(pixels * c.outCh);
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = uint8_t(i * 53 + pixels * 11);
                ASSERT_EQ(QZCMProcessInterleavedData(e, pixels, 1, in.data(), out.data(), 0, 0), 0) << c.what;
                results[path].insert(results[path].end(), out.begin(), out.end());
            }
        }
        ASSERT_EQ(results[0].size(), results[1].size());
        for (size_t i = 0; i < results[0].size(); ++i)
            ASSERT_NEAR(results[0][i], results[1][i], 1) << c.what << " sample " << i;
    }
}

}  // namespace

TEST(QrvPixels, RgbThroughTheLchProfileAndBackKeepsItsColours)
{
    // The lightness space of the sharpening and hue steps: its tables
    // towards the space carry 'Lch ' values, so a grey has no chroma there
    // and every colour comes back as it went.
    Engine toLch, back;
    Configure(toLch, NarrowRgbProfile().Build(), qrvtool::LchProfile().Build(), 8, 16);
    Configure(back, qrvtool::LchProfile().Build(), NarrowRgbProfile().Build(), 16, 8);
    const struct {
        uint8_t r, g, b;
        bool grey;
    } cases[] = {
        {0, 0, 0, true},     {20, 20, 20, true},     {128, 128, 128, true}, {235, 235, 235, true},
        {255, 255, 255, true}, {200, 40, 40, false}, {40, 160, 60, false},  {30, 60, 190, false},
        {123, 141, 150, false}, {250, 220, 90, false},
    };
    for (const auto& c : cases) {
        const uint8_t rgb[3] = {c.r, c.g, c.b};
        uint16_t lch[3] = {};
        uint8_t out[3] = {};
        ASSERT_EQ(QZCMProcessInterleavedData(toLch, 1, 1, rgb, lch, 0, 0), 0);
        ASSERT_EQ(QZCMProcessInterleavedData(back, 1, 1, lch, out, 0, 0), 0);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], rgb[k], 1) << int(c.r) << " " << int(c.g) << " " << int(c.b) << " channel " << k;
        if (c.grey)
            EXPECT_LE(lch[1], 8) << "chroma of grey " << int(c.r);
        else
            EXPECT_GT(lch[1], 1000) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
    // A red and a blue lie on opposite sides of the hue circle's half turn.
    const uint8_t red[3] = {200, 40, 40}, blue[3] = {30, 60, 190};
    uint16_t redLch[3] = {}, blueLch[3] = {};
    ASSERT_EQ(QZCMProcessInterleavedData(toLch, 1, 1, red, redLch, 0, 0), 0);
    ASSERT_EQ(QZCMProcessInterleavedData(toLch, 1, 1, blue, blueLch, 0, 0), 0);
    EXPECT_LT(redLch[2], 16384) << "red: positive a*, b*";
    EXPECT_GT(blueLch[2], 32768) << "blue: negative b*";
}
