/*
 * Tests the profile reader on ICC blocks built in memory, some then edited byte by byte. Each case
 * goes through Parse alone or through Parse then LoadSide, and checks the result code and the
 * fields LoadSide fills in a LutBuildContext. Across the cases 0 means success, 10 a required tag
 * that is absent, and 9 a header, directory or tag that is refused. Further tests cover how the
 * intent chooses a lookup tag, the fallback from unreadable tables to curves and matrix,
 * ConvertToneCurve and InvertMatrix.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "QRV/lut_build_context.h"
#include "QRV/profile_reader.h"
#include "QRV/tests/icc_builder.h"

using namespace qrv;
using qrvtest::IccBuilder;

namespace {

// Checks only the header and tag directory; no side is loaded, so tag bodies are not read here.
int ParseResult(const std::vector<uint8_t>& block)
{
    ProfileReader r(block.data(), uint32_t(block.size()));
    return r.Parse();
}

// Loads one side of a profile for an intent; returns the result and the side.
int Load(const std::vector<uint8_t>& block, int intent, bool inputSide, LutBuildContext& side)
{
    ProfileReader r(block.data(), uint32_t(block.size()));
    int result = r.Parse();
    // A nonzero Parse code is returned as is, so LoadSide only ever runs on a reader whose
    // directory parsed.
    return result ? result : LoadSide(side, r, intent, inputSide);
}

// For cases that need only the code: the side is a local that is thrown away, and the defaults
// pick intent 0 and the input side.
int Load(const std::vector<uint8_t>& block, int intent = 0, bool inputSide = true)
{
    LutBuildContext side;
    return Load(block, intent, inputSide, side);
}

// The profile is taken by value, so each case edits its own copy and `good` stays intact for the
// cases after it.
std::vector<uint8_t> Mutated(std::vector<uint8_t> p, const std::function<void(std::vector<uint8_t>&)>& change)
{
    change(p);
    return p;
}

TEST(QrvProfileReader, RefusesMalformedHeadersAndDirectories)
{
    // Offsets used below: 20 holds the PCS, 36 the signature, 128 the tag count and 132 the first
    // directory entry, whose offset and size SetTagEntry rewrites.
    const std::vector<uint8_t> good = qrvtest::RgbMatrixProfile().Build();
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int result;
    } cases[] = {
        {"valid", good, 0},
        {"131 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 131), 9},
        {"132 bytes, no tags", Mutated(std::vector<uint8_t>(good.begin(), good.begin() + 132),
                                       [](auto& p) { qrvtest::PutU32(p, 128, 0); }),
         0},
        {"signature", Mutated(good, [](auto& p) { p[36] = 'b'; }), 9},
        {"PCS RGB", Mutated(good, [](auto& p) { qrvtest::PutU32(p, 20, qrvtest::Sig("RGB ")); }), 9},
        {"PCS Lch", Mutated(good, [](auto& p) { qrvtest::PutU32(p, 20, qrvtest::Sig("Lch ")); }), 0},
        {"tag count past the block", Mutated(good, [](auto& p) { qrvtest::PutU32(p, 128, 1000); }), 9},
        {"tag count that wraps 32 bits", Mutated(good, [](auto& p) { qrvtest::PutU32(p, 128, 0x15555556); }), 9},
        {"tag size 7", Mutated(good, [](auto& p) { qrvtest::SetTagEntry(p, 0, 200, 7); }), 9},
        {"tag end past the block", Mutated(good, [&](auto& p) { qrvtest::SetTagEntry(p, 0, uint32_t(good.size() - 8), 12); }), 9},
        {"tag end that wraps 32 bits", Mutated(good, [](auto& p) { qrvtest::SetTagEntry(p, 0, 0xFFFFFFF0u, 0x20); }), 9},
        {"tag ending at the block's end", Mutated(good, [&](auto& p) { qrvtest::SetTagEntry(p, 0, uint32_t(good.size() - 20), 20); }), 0},
    };
    // 131 bytes cannot hold the 128-byte header plus its 4-byte count, while 132 bytes with a
    // count of 0 parse. For the wrapping count, 0x15555556 entries of 12 bytes is 0x100000008,
    // which is 8 in 32 bits; for the wrapping tag, 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits. A tag
    // that ends exactly at the block's end is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(ParseResult(c.block), c.result) << c.what;
}

TEST(QrvProfileReader, RefusesBadTypedTags)
{
    // Builds a complete RGB matrix profile minus the named tag, so a case can leave it absent or
    // add a raw body under the same signature; bXYZ gets a Z of 0.7, the others 0.2. The gamma 563
    // is 0x0233 in u8Fixed8, that is 2.19921875.
    auto rgb = [](const char* skip) {
        IccBuilder b("RGB ", "XYZ ");
        for (const char* t : {"rTRC", "gTRC", "bTRC"})
            if (std::string(t) != skip)
                b.CurveGamma(t, 563);
        for (const char* t : {"rXYZ", "gXYZ", "bXYZ"})
            if (std::string(t) != skip)
                b.XYZ(t, 0.4, 0.3, 0.2 + (t[0] == 'b' ? 0.5 : 0.0));
        return b;
    };
    // A curv tag that declares n entries but carries `values` 16-bit entries of 0x1010. With n = 4
    // and 3 values the body is 2 bytes short. With n = 0x80000001 and 2 values, 2 × n is
    // 0x100000002, which is 2 in 32 bits, so a doubled count wrapped in 32 bits would match the 4
    // bytes present; the case still expects 9.
    auto curv = [](uint32_t n, size_t values) {
        std::vector<uint8_t> b = {'c', 'u', 'r', 'v', 0, 0, 0, 0, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        b.resize(b.size() + 2 * values, 0x10);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int result;
    } cases[] = {
        {"complete", rgb("").Build(), 0},
        {"missing rXYZ", rgb("rXYZ").Build(), 10},
        {"missing gTRC", rgb("gTRC").Build(), 10},
        {"XYZ of another type", rgb("bXYZ").Raw("bXYZ", {'s', 'f', '3', '2', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).Build(), 9},
        {"XYZ without a whole triple", rgb("bXYZ").Raw("bXYZ", {'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).Build(), 9},
        {"curv of 11 bytes", rgb("rTRC").Raw("rTRC", {'c', 'u', 'r', 'v', 0, 0, 0, 0, 0, 0, 0}).Build(), 9},
        {"curv count past the tag", rgb("rTRC").Raw("rTRC", curv(4, 3)).Build(), 9},
        {"curv count that wraps 32 bits", rgb("rTRC").Raw("rTRC", curv(0x80000001u, 2)).Build(), 9},
        {"curv of another type", rgb("rTRC").Raw("rTRC", {'s', 'f', '3', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}).Build(), 9},
        {"para of function type 5", rgb("rTRC").Raw("rTRC", {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0}).Build(), 9},
        {"para with a parameter short", rgb("rTRC").Raw("rTRC", {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}).Build(), 9},
        {"para of 11 bytes", rgb("rTRC").Raw("rTRC", {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 0, 0}).Build(), 9},
        {"white point of another type",
         rgb("").Raw("wtpt", {'s', 'f', '3', '2', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}).Build(), 9},
    };
    // The XYZ case has 10 data bytes where a triple needs 12. The short para is type 1 with two
    // parameters where that type takes three, and curv or para bodies of 11 bytes cannot hold the
    // 12-byte head with its count.
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.block), c.result) << c.what;
}

TEST(QrvProfileReader, LaterDuplicateTagWins)
{
    // RgbMatrixProfile is followed here by a second wtpt, so the profile carries two tags of that
    // signature.
    std::vector<uint8_t> p = qrvtest::RgbMatrixProfile().XYZ("wtpt", 0.5, 0.9, 0.7).Build();
    LutBuildContext side;
    ASSERT_EQ(Load(p, 1, true, side), 0);
    // mediaWhite takes the later wtpt (0.5, 0.9), while the illuminant keeps its own value of
    // 0.9642 and is not replaced by the white point tag.
    EXPECT_NEAR(side.mediaWhite[0], 0.5, 1e-4);
    EXPECT_NEAR(side.mediaWhite[1], 0.9, 1e-4);
    EXPECT_NEAR(side.illuminant[0], 0.9642, 1e-4);
}

TEST(QrvProfileReader, ReadsCurveKinds)
{
    std::vector<uint8_t> p = IccBuilder("RGB ", "XYZ ")
                                 .CurveGamma("gam ", 0x0233)
                                 .CurveIdentity("idn ")
                                 .CurveTable("tab ", {0, 1000, 65535})
                                 .Build();
    ProfileReader r(p.data(), uint32_t(p.size()));
    ASSERT_EQ(r.Parse(), 0);
    Curve g, i, t;
    ASSERT_EQ(r.ReadCurve(qrvtest::Sig("gam "), g), 0);
    EXPECT_EQ(g.kind, Curve::Gamma);
    // 0x0233 is 563, and 563 / 256 = 2.19921875: the gamma is kept in 1/256 steps, unscaled.
    EXPECT_DOUBLE_EQ(g.gamma256 / 256.0, 2.19921875);
    ASSERT_EQ(r.ReadCurve(qrvtest::Sig("idn "), i), 0);
    EXPECT_EQ(i.kind, Curve::Identity);
    ASSERT_EQ(r.ReadCurve(qrvtest::Sig("tab "), t), 0);
    ASSERT_EQ(t.kind, Curve::Table);
    // A table curve keeps its entries as given, so the middle entry reads back as 1000.
    EXPECT_EQ(CbAs<uint16_t>(t.entries)[1], 1000);
    // A signature absent from the directory gives 10, the same code LoadSide uses for a missing
    // required tag.
    EXPECT_EQ(r.ReadCurve(qrvtest::Sig("none"), t), 10);
}

// A lookup tag that cannot be read leaves the side to its curves and matrix.
// Version 4 profiles give their tone curves as one of five functions ('para'):
// each is read as a table of its values, whatever the function type.
TEST(QrvProfileReader, ReadsParametricCurvesOfEveryFunctionType)
{
    // Writes each parameter as a big-endian s15Fixed16 number: v × 65536 rounded, then cast
    // through int32_t so that -1.0 becomes 0xFFFF0000.
    auto para = [](uint16_t type, std::vector<double> parameters) {
        std::vector<uint8_t> b = {'p', 'a', 'r', 'a', 0, 0, 0, 0, uint8_t(type >> 8), uint8_t(type), 0, 0};
        for (double v : parameters) {
            const uint32_t fixed = uint32_t(int32_t(std::lround(v * 65536.0)));
            b.insert(b.end(), {uint8_t(fixed >> 24), uint8_t(fixed >> 16), uint8_t(fixed >> 8), uint8_t(fixed)});
        }
        return b;
    };
    // Type 1 with g = 1, a = 2, b = -1 is 2x - 1 from x = 0.5 up and 0 below. Type 2 adds c =
    // 0.25, and the expected value is capped at 1. Type 4 follows c·x + f = 0.5x + 0.1 below d =
    // 0.5 and a·x + e = 0.5x + 0.5 from there on.
    const struct {
        const char* what;
        std::vector<uint8_t> tag;
        double (*expected)(double);
    } cases[] = {
        {"0: a power", para(0, {2.0}), [](double x) { return x * x; }},
        {"1: a power above a break", para(1, {1.0, 2.0, -1.0}), [](double x) { return x < 0.5 ? 0.0 : 2 * x - 1; }},
        {"2: with an offset", para(2, {1.0, 1.0, 0.0, 0.25}), [](double x) { return std::min(1.0, x + 0.25); }},
        {"3: sRGB's curve", para(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
         [](double x) { return x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }},
        {"4: two lines with offsets", para(4, {1.0, 0.5, 0.0, 0.5, 0.5, 0.5, 0.1}),
         [](double x) { return x < 0.5 ? 0.5 * x + 0.1 : 0.5 * x + 0.5; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> p = IccBuilder("RGB ", "XYZ ").Raw("rTRC", c.tag).Build();
        ProfileReader r(p.data(), uint32_t(p.size()));
        ASSERT_EQ(r.Parse(), 0);
        Curve curve;
        ASSERT_EQ(r.ReadCurve(qrvtest::Sig("rTRC"), curve), 0);
        ASSERT_EQ(curve.kind, Curve::Table);
        ASSERT_EQ(curve.entries.length, kParametricSamples);
        const uint16_t* v = CbAs<uint16_t>(curve.entries);
        // The sampled indices include both ends of the table, and x scales each index to 0..1 so
        // it can be checked against the closed form.
        for (uint32_t i : {0u, 100u, 1000u, 2047u, 2048u, 3000u, kParametricSamples - 1}) {
            const double x = i / double(kParametricSamples - 1);
            // The parameters are s15Fixed16 numbers: a few 16-bit steps apart at most.
            EXPECT_NEAR(v[i] / 65535.0, c.expected(x), 3e-4) << "at " << x;
        }
    }
}

// Each tag here is unreadable in its own way, yet Load still returns 0: the side becomes
// kSideMatrix from the profile's curve and XYZ tags.
TEST(QrvProfileReader, UnreadableLookupTagsFallBackToTheMatrix)
{
    using qrvtest::LinearCurves;
    const std::vector<uint16_t> table2(8 * 3, 1000);
    auto with = [](std::function<void(IccBuilder&)> add) {
        IccBuilder b = qrvtest::RgbMatrixProfile();
        add(b);
        return b.Build();
    };
    // tableValues sets the table's length independently of the grid. A readable grid of 2 over
    // three inputs needs 2³ × 3 = 24 values, five inputs need 2⁵ × 3 = 96, five outputs need 2³ ×
    // 5 = 40, and 23 is one short.
    auto mft2 = [&](int in, int out, int grid, int inEntries, int outEntries, size_t tableValues) {
        return with([=](IccBuilder& b) {
            b.Mft2("A2B0", in, out, grid, LinearCurves(in, inEntries), inEntries,
                   std::vector<uint16_t>(tableValues, 1000), LinearCurves(out, outEntries), outEntries);
        });
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int kind;
    } cases[] = {
        {"readable mft2", mft2(3, 3, 2, 2, 2, 24), kSideLut},
        {"grid of 1 point", mft2(3, 3, 1, 2, 2, 3), kSideMatrix},
        {"grid of 0 points", mft2(3, 3, 0, 2, 2, 0), kSideMatrix},
        {"five inputs", mft2(5, 3, 2, 2, 2, 96), kSideMatrix},
        {"five outputs", mft2(3, 5, 2, 2, 2, 40), kSideMatrix},
        {"one input entry", mft2(3, 3, 2, 1, 2, 24), kSideMatrix},
        {"table short of its grid", mft2(3, 3, 2, 2, 2, 23), kSideMatrix},
        {"grid of 255 points over four inputs", mft2(4, 4, 255, 2, 2, 16), kSideMatrix},
        {"mAB type", with([](IccBuilder& b) { b.Raw("A2B0", std::vector<uint8_t>{'m', 'A', 'B', ' ', 0, 0, 0, 0, 3, 3, 0, 0}); }), kSideMatrix},
        {"mft1 head too short", with([](IccBuilder& b) { b.Raw("A2B0", std::vector<uint8_t>(47, 0)); }), kSideMatrix},
    };
    // With four inputs, a grid of 255 makes 255⁴ ≈ 4.2 × 10⁹ nodes, against 16 values present.
    for (const Case& c : cases) {
        LutBuildContext side;
        ASSERT_EQ(Load(c.block, 0, true, side), 0) << c.what;
        EXPECT_EQ(side.kind, c.kind) << c.what;
    }
    // Without matrix tags the fallback reports the missing tag.
    std::vector<uint8_t> lutOnly = qrvtest::LutProfile("RGB ", "Lab ", 3, 2, nullptr, nullptr)
                                       .Raw("A2B0", std::vector<uint8_t>{'m', 'A', 'B', ' ', 0, 0, 0, 0})
                                       .Build();
    EXPECT_EQ(Load(lutOnly), 10);
}

// The pixel loop sizes its samples by the side's channel counts, and callers
// size their buffers by the header: a table that says otherwise is refused,
// never taken at its word.
TEST(QrvProfileReader, RefusesLookupTablesThatDisagreeWithTheHeader)
{
    // nodes is 2^in, so the table holds exactly 2^in × out values of 30000. Every tag is
    // consistent in itself, and only its channel counts disagree with the header's space and PCS.
    auto lut = [](const char* space, const char* pcs, const char* tag, int in, int out) {
        int nodes = 1;
        for (int k = 0; k < in; ++k)
            nodes *= 2;
        return IccBuilder(space, pcs, "prtr")
            .XYZ("wtpt", 0.9642, 1.0, 0.8249)
            .Mft2(tag, in, out, 2, qrvtest::LinearCurves(in, 2), 2, std::vector<uint16_t>(size_t(nodes) * out, 30000),
                  qrvtest::LinearCurves(out, 2), 2)
            .Build();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        bool inputSide;
        int result;
    } cases[] = {
        {"CMYK table in an RGB profile", lut("RGB ", "Lab ", "A2B0", 4, 3), true, 9},
        {"CMYK table out of an RGB profile", lut("RGB ", "Lab ", "B2A0", 3, 4), false, 9},
        {"RGB table in a CMYK profile", lut("CMYK", "XYZ ", "A2B0", 3, 3), true, 9},
        {"one PCS channel out of the input table", lut("RGB ", "Lab ", "A2B0", 3, 1), true, 9},
        {"one PCS channel into the output table", lut("RGB ", "XYZ ", "B2A0", 1, 3), false, 9},
        {"no input channels", lut("RGB ", "Lab ", "A2B0", 0, 3), true, 9},
        {"no output channels", lut("CMYK", "Lab ", "B2A0", 3, 0), false, 9},
        {"CMYK in", lut("CMYK", "Lab ", "A2B0", 4, 3), true, 0},
        {"CMYK out", lut("CMYK", "Lab ", "B2A0", 3, 4), false, 0},
        {"two colours in", lut("2CLR", "Lab ", "A2B0", 2, 3), true, 0},
        {"a space of unknown channels", lut("GRAZ", "Lab ", "B2A0", 3, 1), false, 9},
        {"CMYK table in a profile of space 0", lut("\0\0\0\0", "Lab ", "A2B0", 4, 3), true, 9},
        {"CMYK table out of a profile of space 0", lut("\0\0\0\0", "Lab ", "B2A0", 3, 4), false, 9},
        {"RGB table in a profile of space 0", lut("\0\0\0\0", "Lab ", "A2B0", 3, 3), true, 9},
    };
    // The three cases that pass are those whose device channels match the space: four for CMYK,
    // two for 2CLR, and three PCS channels on the PCS side of the table.
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.block, 0, c.inputSide), c.result) << c.what;
}

// The matrix path makes three channels: a header that says otherwise is refused.
TEST(QrvProfileReader, RefusesMatrixTagsUnderAHeaderOfOtherChannels)
{
    // Rewrites the colour space at offset 16 after Build, so the matrix and curve tags stay while
    // the header claims another space.
    auto matrixWithSpace = [](uint32_t space) {
        std::vector<uint8_t> p = qrvtest::RgbMatrixProfile().Build();
        qrvtest::PutU32(p, 16, space);
        return p;
    };
    struct Case {
        const char* what;
        uint32_t space;
        int result;
    } cases[] = {
        {"RGB", qrvtest::Sig("RGB "), 0},
        {"Lab", qrvtest::Sig("Lab "), 0},
        {"space 0", 0, 9},
        {"CMYK", qrvtest::Sig("CMYK"), 9},
        {"two colours", qrvtest::Sig("2CLR"), 9},
        {"unknown", qrvtest::Sig("GRAZ"), 9},
    };
    // Intent 1 is used, and every space is tried on both sides. RGB and Lab load; space 0, CMYK,
    // 2CLR and the unknown space give 9.
    for (const Case& c : cases)
        for (bool inputSide : {true, false})
            EXPECT_EQ(Load(matrixWithSpace(c.space), 1, inputSide), c.result) << c.what << " input " << inputSide;
}

TEST(QrvProfileReader, RefusesAMediaWhiteWithoutLight)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int result;
    } cases[] = {
        {"zero white point", qrvtest::RgbMatrixProfile().XYZ("wtpt", 0, 0, 0).Build(), 9},
        {"zero Y", qrvtest::RgbMatrixProfile().XYZ("wtpt", 0.9642, 0, 0.8249).Build(), 9},
        {"negative Z", qrvtest::RgbMatrixProfile().XYZ("wtpt", 0.9642, 1.0, -0.8).Build(), 9},
        {"zero illuminant, no white point",
         IccBuilder("GRAY", "XYZ ").Illuminant(0, 0, 0).CurveGamma("kTRC", 563).Build(), 9},
    };
    // Zero Y and negative Z are refused as well as an all-zero white. A grey profile with no wtpt
    // is refused when its header illuminant is zero, so the illuminant is checked in place of the
    // white point.
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.block), c.result) << c.what;
}

TEST(QrvProfileReader, IntentChoosesTheLookupTag)
{
    using qrvtest::LinearCurves;
    // Table i is filled with 1000 × (i + 1): A2B0 through A2B2 hold 1000 to 3000, and B2A0 through
    // B2A2 hold 4000 to 6000.
    IccBuilder b = qrvtest::RgbMatrixProfile();
    const char* tags[] = {"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
    for (int i = 0; i < 6; ++i)
        b.Mft2(tags[i], 3, 3, 2, LinearCurves(3, 2), 2, std::vector<uint16_t>(24, uint16_t(1000 * (i + 1))),
               LinearCurves(3, 2), 2);
    const std::vector<uint8_t> p = b.Build();
    struct Case {
        int intent;
        bool input;
        int kind;
        uint16_t node;
    } cases[] = {
        {0, true, kSideLut, 1000}, {1, true, kSideLut, 2000}, {2, true, kSideLut, 2000}, {3, true, kSideLut, 3000},
        {4, true, kSideMatrix, 0}, {0, false, kSideLut, 4000}, {2, false, kSideLut, 5000}, {3, false, kSideLut, 6000},
        {4, false, kSideMatrix, 0},
    };
    // Intent 0 reads tag 0, intents 1 and 2 both read tag 1, and intent 3 reads tag 2; intent 4
    // reads no lookup tag and ends in the matrix. For example, intent 2 on the output side yields
    // 5000 from B2A1.
    for (const Case& c : cases) {
        LutBuildContext side;
        ASSERT_EQ(Load(p, c.intent, c.input, side), 0);
        EXPECT_EQ(side.kind, c.kind) << "intent " << c.intent << (c.input ? " input" : " output");
        if (c.kind == kSideLut) {
            EXPECT_EQ(side.table.Nodes()[0], c.node) << "intent " << c.intent;
        }
    }
}

// A profile that carries only the intent-0 tables serves every intent with
// them; a table of the intent asked for still comes first.
TEST(QrvProfileReader, AbsentIntentTablesFallBackToTheIntentZeroTables)
{
    using qrvtest::LinearCurves;
    // Each node value encodes its tag: 1000 × (digit + 1), plus 500 for B2A. So A2B0 is 1000, B2A0
    // 1500, A2B2 3000 and B2A2 3500. Tables are 2⁴ × 3 = 48 values from CMYK and 2³ × 4 = 32
    // values into it.
    auto with = [](std::vector<const char*> tags) {
        IccBuilder b("CMYK", "Lab ", "prtr");
        b.XYZ("wtpt", 0.9642, 1.0, 0.8249);
        for (const char* tag : tags) {
            const bool a2b = tag[0] == 'A';
            const uint16_t node = uint16_t(1000 * (tag[3] - '0' + 1) + (a2b ? 0 : 500));
            b.Mft2(tag, a2b ? 4 : 3, a2b ? 3 : 4, 2, LinearCurves(a2b ? 4 : 3, 2), 2,
                   std::vector<uint16_t>(a2b ? 48 : 32, node), LinearCurves(a2b ? 3 : 4, 2), 2);
        }
        return b.Build();
    };
    const std::vector<uint8_t> zeroOnly = with({"A2B0", "B2A0"});
    const std::vector<uint8_t> zeroAndTwo = with({"A2B0", "B2A0", "A2B2", "B2A2"});
    struct Case {
        const std::vector<uint8_t>* block;
        int intent;
        bool input;
        uint16_t node;
    } cases[] = {
        {&zeroOnly, 0, true, 1000},   {&zeroOnly, 1, true, 1000},   {&zeroOnly, 2, true, 1000},
        {&zeroOnly, 3, true, 1000},   {&zeroOnly, 1, false, 1500},  {&zeroOnly, 2, false, 1500},
        {&zeroOnly, 3, false, 1500},  {&zeroAndTwo, 3, true, 3000}, {&zeroAndTwo, 3, false, 3500},
        {&zeroAndTwo, 1, true, 1000},
    };
    // Intents 1 to 3 on zeroOnly all get the intent-0 tables. zeroAndTwo gives intent 3 its own
    // tag 2, while intent 1, which has no tag 1, falls back to tag 0 (1000) and not to tag 2.
    for (const Case& c : cases) {
        LutBuildContext side;
        ASSERT_EQ(Load(*c.block, c.intent, c.input, side), 0) << "intent " << c.intent;
        ASSERT_EQ(side.kind, kSideLut) << "intent " << c.intent;
        EXPECT_EQ(side.table.Nodes()[0], c.node) << "intent " << c.intent << (c.input ? " input" : " output");
    }
    // Intent 4 reads no lookup tag, and a CMYK profile has no matrix form.
    EXPECT_EQ(Load(zeroOnly, 4), 9);
}

TEST(QrvProfileReader, GreyProfilesUseTheirToneCurveWhateverElseTheyHold)
{
    // The profile holds both a kTRC of gamma 563 and an A2B0 table; the expected kind is grey, so
    // the table is never used.
    std::vector<uint8_t> p = qrvtest::GreyProfile(563)
                                 .Mft2("A2B0", 1, 3, 2, qrvtest::LinearCurves(1, 2), 2, std::vector<uint16_t>(6, 0),
                                       qrvtest::LinearCurves(3, 2), 2)
                                 .Build();
    LutBuildContext side;
    ASSERT_EQ(Load(p, 0, true, side), 0);
    EXPECT_EQ(side.kind, kSideGrey);
    EXPECT_EQ(side.inputChannels, 1u);
    // The grey matrix gets the illuminant's X in its first element and 1.0 in the middle element,
    // and the curve keeps its raw u8Fixed8 gamma of 563.
    EXPECT_DOUBLE_EQ(side.matrix[0], side.illuminant[0]);
    EXPECT_DOUBLE_EQ(side.matrix[4], 1.0);
    EXPECT_EQ(CbAs<uint16_t>(side.inCurves[0])[0], 563);
    EXPECT_EQ(Load(IccBuilder("GRAY", "XYZ ").Build()), 10) << "no kTRC";
}

TEST(QrvProfileReader, EightBitLookupSidesKeepTheirBytesAndScales)
{
    // Three 256-entry byte curves, each running 0..255.
    std::vector<uint8_t> curves(3 * 256);
    for (int i = 0; i < 3 * 256; ++i)
        curves[i] = uint8_t(i % 256);
    std::vector<uint8_t> p = IccBuilder("RGB ", "Lab ", "prtr")
                                 .Mft1("A2B0", 3, 3, 2, curves, std::vector<uint8_t>(24, 128), curves)
                                 .Build();
    LutBuildContext side;
    ASSERT_EQ(Load(p, 0, true, side), 0);
    ASSERT_EQ(side.kind, kSideLut);
    // The curve byte 255 stays 255 rather than being widened. The node byte 128 is scaled by 256
    // to 32768, and the output scales are 1/257 and 257, where 255 × 257 = 65535.
    EXPECT_EQ(side.tableBits, 8);
    EXPECT_EQ(CbAs<uint16_t>(side.inCurves[2])[255], 255);
    EXPECT_EQ(side.table.Nodes()[0], 32768) << "a three-output PCS table scales bytes by 256";
    EXPECT_DOUBLE_EQ(side.outScales[0], 0.0038910505836575876);
    EXPECT_DOUBLE_EQ(side.outScales[1], 257.0);
}

TEST(QrvToneCurves, ConvertAndInvert)
{
    // Builds a Curve of the given kind and copies out what ConvertToneCurve writes. The output
    // flag decides whether a table is copied as is or inverted.
    auto convert = [](Curve::Kind kind, std::vector<uint16_t> entries, uint32_t gamma, bool output) {
        Curve c;
        c.kind = kind;
        c.gamma256 = gamma;
        if (!entries.empty()) {
            CbSetLength(c.entries, entries.size(), 2, 1);
            for (size_t i = 0; i < entries.size(); ++i)
                CbAs<uint16_t>(c.entries)[i] = entries[i];
        }
        CountedBuffer out = MakeCountedBuffer();
        EXPECT_EQ(ConvertToneCurve(c, output, out), 0);
        std::vector<uint16_t> v(CbAs<uint16_t>(out), CbAs<uint16_t>(out) + out.length);
        CbFree(out);
        return v;
    };
    // Identity becomes the two-entry table {0, 65535}, and a gamma stays as one entry. A table on
    // the non-output side is copied unchanged.
    EXPECT_EQ(convert(Curve::Identity, {}, 0, true), (std::vector<uint16_t>{0, 65535}));
    EXPECT_EQ(convert(Curve::Gamma, {}, 563, true), (std::vector<uint16_t>{563}));
    EXPECT_EQ(convert(Curve::Table, {5, 6, 7}, 0, false), (std::vector<uint16_t>{5, 6, 7}));

    const std::vector<uint16_t> identity = convert(Curve::Table, {0, 65535}, 0, true);
    ASSERT_EQ(identity.size(), 65536u);
    // The inverse has 65536 entries, one per 16-bit value, and an identity table inverts to within
    // 1 at every 4099th sample.
    for (uint32_t v = 0; v < 65536; v += 4099)
        EXPECT_NEAR(identity[v], v, 1) << v;
    EXPECT_EQ(identity[65535], 65535);

    // Rising {1000, 3000, 60000}: flat below the first entry, full at the last.
    const std::vector<uint16_t> rising = convert(Curve::Table, {1000, 3000, 60000}, 0, true);
    // The entries sit at 0, 32767.5 and 65535 across the domain. The value 2000 lies halfway from
    // 1000 to 3000, so it maps to 32767.5 × 0.5 = 16383.75, truncated to 16383. Values up to the
    // first entry give 0, and values from the last entry give 65535.
    EXPECT_EQ(rising[0], 0);
    EXPECT_EQ(rising[1000], 0);
    EXPECT_EQ(rising[2000], uint16_t(32767.5 * 0.5));
    EXPECT_EQ(rising[3000], 32767);
    EXPECT_EQ(rising[60000], 65535);
    EXPECT_EQ(rising[65535], 65535);

    // Falling {60000, 3000, 1000}: the mirror.
    const std::vector<uint16_t> falling = convert(Curve::Table, {60000, 3000, 1000}, 0, true);
    // 2000 lies halfway from 3000 (at 32767.5) to 1000 (at 65535), giving 32767.5 × 1.5 =
    // 49151.25, truncated to 49151.
    EXPECT_EQ(falling[0], 65535);
    EXPECT_EQ(falling[1000], 65535);
    EXPECT_EQ(falling[2000], uint16_t(32767.5 * 1.5));
    EXPECT_EQ(falling[60000], 0);
    EXPECT_EQ(falling[65535], 0);

    // Flat curves count as falling; a bumpy one never reads past its entries.
    const std::vector<uint16_t> flat = convert(Curve::Table, {500, 500, 500}, 0, true);
    // A flat table is inverted as falling: values up to 500 map to 65535, and 501 already maps to
    // 0.
    EXPECT_EQ(flat[500], 65535);
    EXPECT_EQ(flat[501], 0);
    const std::vector<uint16_t> bumpy = convert(Curve::Table, {0, 40000, 40000, 20000, 50000, 65535}, 0, true);
    EXPECT_EQ(bumpy.size(), 65536u);
}

TEST(QrvToneCurves, InvertsMatricesAndRefusesSingularOnes)
{
    // The matrix is row-major [[2,0,0],[0,4,0],[1,0,1]], so its inverse's last row is [-0.5, 0,
    // 1].
    double m[9] = {2, 0, 0, 0, 4, 0, 1, 0, 1};
    ASSERT_EQ(InvertMatrix(m), 0);
    const double expect[9] = {0.5, 0, 0, 0, 0.25, 0, -0.5, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(m[i], expect[i]) << i;
    // The second row is twice the first, so the determinant is 0.
    double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    EXPECT_EQ(InvertMatrix(singular), 9);
    double tiny[9] = {1e-2, 0, 0, 0, 1e-2, 0, 0, 0, 1e-2};  // det x 65536 below 1
    // The determinant is 1e-6, and 1e-6 × 65536 ≈ 0.066, which is below 1, so this matrix is
    // refused too; a NaN element is refused the same way.
    EXPECT_EQ(InvertMatrix(tiny), 9);
    double nan[9] = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(InvertMatrix(nan), 9);
}

}  // namespace
