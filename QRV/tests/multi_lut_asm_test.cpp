/*
 * Checks CMultiLutAsm's kernels bit for bit against Model, which restates their halve, floor-lerp
 * and double rule lane by lane. It also checks them within stated bounds against the portable
 * tables. Model reads the kernel's own nodes, grid and words per node, and finds each input's cell
 * and fraction with AsmCellFraction. It then interpolates the axes in the same order as each
 * kernel, because flooring makes the result depend on that order. Further tests cover line lengths
 * and the words past a line's end, the 8-bit path through CellsOfBytes and InterpolateBytes, and
 * which shapes get a kernel.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRV/multi_lut_asm.h"

using namespace qrv;

namespace {

// The kernels' rules written out lane by lane: halve the node values, add
// the floor of each weighted difference, double the result.
int H(int v)
{
    // An arithmetic shift drops the low bit of a non-negative node value, so 1001 becomes 500.
    return v >> 1;
}

// f is a fraction out of 32768. The shift floors the weighted difference even when it is negative,
// rather than truncating toward zero. For example, L(50, 0, 1) = 50 + (-50 >> 15) = 49, which
// doubles to the 98 expected in OneInputEdgeCases.
int L(int a, int b, int f)
{
    return a + ((b - a) * f >> 15);
}

// n is the kernel's node array, and words is the number of 16-bit words per node (1 or 4).
struct Model {
    const uint16_t* n;
    uint32_t grid, inputs, words;

    // Axis 0 varies slowest, so an axis's stride is words times grid raised to the number of axes
    // after it. With grid 32, three inputs and four words, axes 0, 1 and 2 step by 4096, 128 and 4
    // words.
    uint32_t Stride(uint32_t axis) const
    {
        uint32_t s = words;
        for (uint32_t k = axis + 1; k < inputs; ++k)
            s *= grid;
        return s;
    }

    void Pixel(const uint16_t* in, uint16_t* out) const
    {
        // The arrays are sized for four inputs, but only the first inputs entries are set or read.
        uint32_t c[4], f[4];
        for (uint32_t k = 0; k < inputs; ++k)
            AsmCellFraction(in[k], grid, c[k], f[k]);
        // base is the word offset of the cell's lowest corner node.
        uint32_t base = 0;
        for (uint32_t k = 0; k < inputs; ++k)
            base += c[k] * Stride(k);
        // at returns word j of the corner reached by stepping 0 or 1 along each axis from base.
        // Offsets for axes at or past inputs are ignored.
        auto at = [&](uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t j) {
            const uint32_t o[4] = {k0, k1, k2, k3};
            uint32_t off = base;
            for (uint32_t k = 0; k < inputs; ++k)
                off += o[k] * Stride(k);
            return int(n[off + j]);
        };
        // One-output tables keep one word per node. All others keep four, and all four are
        // computed, including the unused fourth word of a three-output table.
        const uint32_t outWords = words == 1 ? 1 : 4;
        for (uint32_t j = 0; j < outWords; ++j) {
            int r;
            if (inputs == 1) {
                // Only the four-word one-input kernel copies a node unchanged at fraction 0, odd
                // values included. The one-word kernel always halves and doubles, so node 1001
                // comes out as 1000.
                if (words == 4 && f[0] == 0) {
                    out[j] = uint16_t(at(0, 0, 0, 0, j));
                    continue;
                }
                r = L(H(at(0, 0, 0, 0, j)), H(at(1, 0, 0, 0, j)), f[0]);
            } else if (inputs == 3) {
                int v[2][2];
                for (uint32_t b = 0; b < 2; ++b)
                    for (uint32_t d = 0; d < 2; ++d) {
                        v[b][d] = H(at(0, b, d, 0, j));
                        // The node above on axis 0 is read only when that fraction is nonzero.
                        // Input 65535 sits on the last node with fraction 0, so no node beyond it
                        // is touched.
                        if (f[0])
                            v[b][d] = L(v[b][d], H(at(1, b, d, 0, j)), f[0]);
                    }
                // After axis 0, axis 1 blends each pair and axis 2 blends the two results last.
                r = L(L(v[0][0], v[1][0], f[1]), L(v[0][1], v[1][1], f[1]), f[2]);
            } else if (words == 1) {
                // For four inputs and one word, each axis-0 slab is interpolated over axes 1, 2
                // and 3 in that order. The two slabs are then blended along axis 0, and the upper
                // slab is skipped when f[0] is 0.
                auto slab = [&](uint32_t a) {
                    int v[2][2][2];
                    for (uint32_t b = 0; b < 2; ++b)
                        for (uint32_t d = 0; d < 2; ++d)
                            for (uint32_t e = 0; e < 2; ++e)
                                v[b][d][e] = H(at(a, b, d, e, j));
                    int w[2][2];
                    for (uint32_t d = 0; d < 2; ++d)
                        for (uint32_t e = 0; e < 2; ++e)
                            w[d][e] = L(v[0][d][e], v[1][d][e], f[1]);
                    return L(L(w[0][0], w[1][0], f[2]), L(w[0][1], w[1][1], f[2]), f[3]);
                };
                const int s0 = slab(0);
                r = f[0] ? L(s0, slab(1), f[0]) : s0;
            } else {
                // The four-word, four-input kernel uses a different order. Axis 0 is blended at
                // each corner, then axes 2 and 3 are interpolated, and the two axis-1 slabs are
                // blended last, with the upper slab skipped when f[1] is 0.
                auto slab = [&](uint32_t b) {
                    int v[2][2];
                    for (uint32_t d = 0; d < 2; ++d)
                        for (uint32_t e = 0; e < 2; ++e) {
                            v[d][e] = H(at(0, b, d, e, j));
                            if (f[0])
                                v[d][e] = L(v[d][e], H(at(1, b, d, e, j)), f[0]);
                        }
                    return L(L(v[0][0], v[1][0], f[2]), L(v[0][1], v[1][1], f[2]), f[3]);
                };
                const int s0 = slab(0);
                r = f[1] ? L(s0, slab(1), f[1]) : s0;
            }
            // Doubling makes every interpolated word even. Only the fraction-0 copy for one input
            // keeps odd values.
            out[j] = uint16_t(r << 1);
        }
    }
};

// A bumpy node function, so neighbouring nodes differ and odd values occur.
void Bumpy(void*, const double* c, double* o)
{
    // Since sin lies within ±1, every output falls between 0.05 and 0.95. Each output j mixes all
    // four coordinates with its own frequency, so the outputs differ from one another.
    for (int j = 0; j < 4; ++j)
        o[j] = 0.5 + 0.45 * std::sin(3.1 * c[0] + 1.7 * (j + 1) * c[1] - 2.3 * c[2] + 0.9 * c[3] + j);
}

// 65536 pixels in which every channel takes every 16-bit value once.
std::vector<uint16_t> AllValues(uint32_t inputs)
{
    // Each multiplier is odd, so v times it is a one-to-one map mod 65536 and each channel meets
    // each value exactly once. The offset of 12345k keeps the channels apart.
    static const uint32_t kMul[4] = {1, 40503, 9973, 257 * 3 + 2};
    std::vector<uint16_t> in;
    for (uint32_t v = 0; v < 65536; ++v)
        for (uint32_t k = 0; k < inputs; ++k)
            in.push_back(uint16_t(v * kMul[k] + 12345 * k));
    return in;
}

struct Shape {
    uint32_t inputs, outputs;
};
// These are all nine pairings of 1, 3 or 4 inputs with 1, 3 or 4 outputs.
const Shape kShapes[] = {{1, 1}, {1, 3}, {1, 4}, {3, 1}, {3, 3}, {3, 4}, {4, 1}, {4, 3}, {4, 4}};

TEST(QrvMmxKernels, CellAndFractionFollowTheFixedPointRule)
{
    for (uint32_t inputs : {1u, 3u, 4u}) {
        std::unique_ptr<CMultiLutWorkBase> lut(NewPortableLut(inputs, 1));
        ASSERT_EQ(lut->FillTable(Bumpy, nullptr), 0);
        // The index table holds one cell and fraction pair per 16-bit input value, at entries 2v
        // and 2v + 1.
        const uint16_t* idx = static_cast<CMultiLutTemplateBase&>(*lut).IndexTable();
        const uint32_t grid = lut->Grid();
        int differing = 0;
        for (uint32_t v = 0; v < 65536; ++v) {
            uint32_t cell, frac;
            AsmCellFraction(v, grid, cell, frac);
            ASSERT_EQ(cell, idx[2 * v]) << "grid " << grid << " v " << v;
            // Cells must match exactly and fractions to within one. The differing count then
            // requires at least one fraction to differ, showing the two rules are distinct.
            ASSERT_LE(std::abs(int(frac) - int(idx[2 * v + 1])), 1) << "grid " << grid << " v " << v;
            differing += frac != idx[2 * v + 1];
        }
        EXPECT_GT(differing, 0);
        uint32_t cell, frac;
        // The top input must land on the last node with fraction 0, never one cell past it.
        AsmCellFraction(65535, grid, cell, frac);
        EXPECT_EQ(cell, grid - 1);
        EXPECT_EQ(frac, 0u);
    }
}

// Both forms where a kernel has an AVX2 one (on a processor without AVX2,
// the SSE2 form twice); an odd count takes the pair kernels' last lone pixel.
TEST(QrvMmxKernels, EveryKernelMatchesItsRuleBitForBit)
{
    for (const Shape& s : kShapes)
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "SSE2");
        // The fifth argument selects the AVX2 form.
        CMultiLutAsm lut(GridForInputs(s.inputs), s.inputs, s.outputs, 0, wide);
        ASSERT_TRUE(lut.HasKernel());
        ASSERT_EQ(lut.FillTable(Bumpy, nullptr), 0);
        const std::vector<uint16_t> in = AllValues(s.inputs);
        const uint32_t words = s.outputs == 1 ? 1 : 4;
        std::vector<uint16_t> out(65536 * words);
        // A count of 65535 is odd, so any pair kernel ends on a lone pixel. out still has room for
        // 65536 pixels.
        lut.Interpolate(in.data(), out.data(), 65535);
        const Model model{lut.Nodes(), lut.Grid(), s.inputs, lut.NodeWords()};
        for (uint32_t p = 0; p < 65535; ++p) {
            uint16_t expect[4];
            model.Pixel(&in[p * s.inputs], expect);
            // For three outputs only the three used words are compared. The fourth word of each
            // pixel is not checked.
            for (uint32_t j = 0; j < (s.outputs == 3 ? 3u : words); ++j)
                ASSERT_EQ(out[p * words + j], expect[j])
                    << s.inputs << "x" << s.outputs << " pixel " << p << " word " << j;
        }
    }
}

// The kernels halve, floor and double where the portable tables truncate
// toward zero: per interpolated axis the two rules part by at most three
// codes of the 16-bit node scale (a twentieth of an 8-bit step).
TEST(QrvMmxKernels, AgreeWithThePortableTablesOverEveryInput)
{
    // The bound is three codes per interpolated axis: 3, 9 and 12 for 1, 3 and 4 inputs. Entries 0
    // and 2 are unused.
    const int kBound[5] = {0, 3, 0, 9, 12};  // by input count
    for (const Shape& s : kShapes) {
        CMultiLutAsm mmx(GridForInputs(s.inputs), s.inputs, s.outputs, 0);
        std::unique_ptr<CMultiLutWorkBase> portable(NewPortableLut(s.inputs, s.outputs));
        ASSERT_EQ(mmx.FillTable(Bumpy, nullptr), 0);
        ASSERT_EQ(portable->FillTable(Bumpy, nullptr), 0);
        const std::vector<uint16_t> in = AllValues(s.inputs);
        const uint32_t words = s.outputs == 1 ? 1 : 4;
        std::vector<uint16_t> a(65536 * words), b(65536 * words);
        mmx.Interpolate(in.data(), a.data(), 65536);
        portable->Interpolate(in.data(), b.data(), 65536);
        int worst = 0;
        for (uint32_t p = 0; p < 65536; ++p)
            for (uint32_t j = 0; j < uint32_t(s.outputs); ++j)
                worst = std::max(worst, std::abs(int(a[p * words + j]) - int(b[p * words + j])));
        EXPECT_LE(worst, kBound[s.inputs]) << s.inputs << "x" << s.outputs;
        // A worst difference of zero would mean the two rules never parted on these nodes, so at
        // least one difference is required.
        EXPECT_GT(worst, 0) << s.inputs << "x" << s.outputs;
    }
}

TEST(QrvMmxKernels, OneInputEdgeCases)
{
    // With grid 256, node k sits at input 257k, so cells are 257 codes wide.
    CMultiLutAsm one(256, 1, 1, 0), four(256, 1, 4, 0);
    ASSERT_EQ(one.FillTable(Bumpy, nullptr), 0);
    ASSERT_EQ(four.FillTable(Bumpy, nullptr), 0);
    uint16_t* n1 = const_cast<uint16_t*>(one.Nodes());
    uint16_t* n4 = const_cast<uint16_t*>(four.Nodes());
    // One-word nodes 3 to 6 are overwritten. The odd 1001 at node 3 shows the halving at fraction
    // 0.
    n1[3] = 1001;
    n1[4] = 2001;
    n1[5] = 100;
    n1[6] = 0;
    // Node 3 of the four-word table starts at word 12. Each of its words is set odd.
    for (int j = 0; j < 4; ++j)
        n4[3 * 4 + j] = uint16_t(1001 + 2 * j);
    // 3 x 257 is node 3 with fraction 0; 5 x 257 + 1 is just past node 5.
    uint16_t in[8] = {3 * 257, 5 * 257 + 1, 0, 65535, 0, 0, 0, 0};
    uint16_t out[8] = {};
    one.Interpolate(in, out, 2);
    EXPECT_EQ(out[0], 1000) << "halved and doubled even with fraction 0";
    EXPECT_EQ(out[1], 98) << "100 to 0 with fraction 1: 50 + floor(-50 / 32768), doubled";
    uint16_t words[4] = {};
    // Only the first pixel is run, at input 3 x 257.
    four.Interpolate(in, words, 1);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(words[j], 1001 + 2 * j) << "fraction 0 copies the node, odd values included";
}

TEST(QrvMmxKernels, OneOutputKernelsWorkInGroupsOfFourPixels)
{
    for (uint32_t inputs : {1u, 3u, 4u}) {
        CMultiLutAsm lut(GridForInputs(inputs), inputs, 1, 0);
        ASSERT_EQ(lut.FillTable(Bumpy, nullptr), 0);
        // Eight pixels get identical input but the count is 5. All of the first eight outputs must
        // equal pixel 0's, and words 8 to 11 must keep their 7.
        std::vector<uint16_t> in(8 * inputs, 30000);
        std::vector<uint16_t> out(12, 7);
        lut.Interpolate(in.data(), out.data(), 5);
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(out[p], out[0]) << "pixel " << p << " of a 5-pixel line";
        for (int p = 8; p < 12; ++p)
            EXPECT_EQ(out[p], 7) << "pixel " << p;
        std::vector<uint16_t> untouched(4, 7);
        // A count of 0 with a null input must write nothing.
        lut.Interpolate(nullptr, untouched.data(), 0);
        EXPECT_EQ(untouched[0], 7);
    }
}

// The three-input, four-word kernel takes pixels two at a time: a line of
// any length, the odd pixel at its end included, comes out as pixel by pixel
// and writes nothing past its last pixel.
TEST(QrvMmxKernels, FourWordKernelsGiveEveryLineLengthItsPixelsExactly)
{
    for (uint32_t inputs : {3u, 4u}) {
        CMultiLutAsm lut(GridForInputs(inputs), inputs, 3, 0);
        ASSERT_EQ(lut.FillTable(Bumpy, nullptr), 0);
        const std::vector<uint16_t> all = AllValues(inputs);
        const Model model{lut.Nodes(), lut.Grid(), inputs, lut.NodeWords()};
        // These lengths give odd and even ends for the pixel pairs.
        for (uint32_t count : {1u, 2u, 3u, 4u, 7u, 8u}) {
            // Each length starts at a different place in the inputs.
            const uint16_t* in = all.data() + size_t{count} * 997 * inputs;
            // Three outputs keep four-word pixels. The four extra words are sentinels that must
            // stay 7.
            std::vector<uint16_t> out(4 * count + 4, 7);
            lut.Interpolate(in, out.data(), count);
            for (uint32_t p = 0; p < count; ++p) {
                uint16_t expect[4];
                model.Pixel(in + p * inputs, expect);
                for (uint32_t j = 0; j < 3; ++j)
                    ASSERT_EQ(out[4 * p + j], expect[j]) << inputs << " inputs, " << count << " pixels, pixel " << p;
            }
            // Every word after the last pixel must keep its 7.
            for (uint32_t k = 4 * count; k < out.size(); ++k)
                EXPECT_EQ(out[k], 7) << inputs << " inputs, " << count << " pixels: word " << k << " written";
        }
    }
}

// 8-bit samples through per-channel values with their cells found ahead:
// the words that Interpolate gives on the values, in both forms, at every
// line length's tail. Each channel's values hold both ends, the grid's
// nodes and the values beside them.
TEST(QrvMmxKernels, ByteSamplesGiveTheWordsOfTheirValues)
{
    std::vector<uint16_t> values(3 * 256);
    uint32_t noise = 777;
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v) {
            // This is a linear congruential step, and its state feeds all three choices below.
            noise = noise * 1664525u + 1013904223u;
            // node is one of 32 evenly spaced codes, k x 65535 / 31, matching the grid-32 table
            // used below.
            const uint32_t node = (noise >> 8) % 32 * 65535 / 31;
            // Samples 0 to 3 alternate between 0 and 65535. The rest are a node nudged up by 0 to
            // 3 (capped at 65535), nudged down by 0 to 3 (floored at 0), or a free value.
            values[c * 256 + v] = uint16_t(v < 4      ? (v & 1 ? 65535 : 0)
                                           : v % 3 == 0 ? std::min<uint32_t>(node + (noise >> 30), 65535)
                                           : v % 3 == 1 ? node - std::min<uint32_t>(node, noise >> 30)
                                                        : noise >> 16);
        }
    // Pixel x: channel c steps through every sample, out of step with the others.
    const uint32_t kPixels = 65536 + 7;
    std::vector<uint8_t> in(3 * kPixels);
    std::vector<uint16_t> words(3 * kPixels);
    for (uint32_t x = 0; x < kPixels; ++x)
        for (uint32_t c = 0; c < 3; ++c) {
            // Channel c advances by 1 + 6c per pixel and shifts by c every 256 pixels, so the
            // channels stay out of step.
            in[3 * x + c] = uint8_t(x * (1 + 6 * c) + (x >> 8) * c);
            // words is the same line as Interpolate sees it, with each byte replaced by its
            // channel's value.
            words[3 * x + c] = values[c * 256 + in[3 * x + c]];
        }
    for (uint32_t outputs : {3u, 4u})
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "wide, " : "SSE2, ") + std::to_string(outputs) + " outputs");
            CMultiLutAsm lut(32, 3, outputs, 0, wide);
            ASSERT_EQ(lut.FillTable(Bumpy, nullptr), 0);
            SampleCells cells;
            // CellsOfBytes works ahead from the 3 x 256 value table and must succeed for three-
            // and four-output tables.
            ASSERT_TRUE(lut.CellsOfBytes(values.data(), cells));
            // A full line comes first, then short lines that end on each possible remainder.
            for (uint32_t count : {kPixels, 1u, 2u, 3u, 5u, 6u, 7u}) {
                std::vector<uint16_t> expect(4 * count + 4, 7), out(4 * count + 4, 7);
                lut.Interpolate(words.data(), expect.data(), count);
                lut.InterpolateBytes(cells, in.data(), out.data(), count);
                // Every word is compared, including fourth words and the four tail words. Both
                // vectors start at 7, so words left unwritten must also match.
                for (uint32_t k = 0; k < out.size(); ++k)
                    ASSERT_EQ(out[k], expect[k]) << count << " pixels, word " << k << " of pixel " << k / 4;
            }
        }
    SampleCells cells;
    // A one-output table and a portable table must both refuse to compute cells.
    EXPECT_FALSE(CMultiLutAsm(32, 3, 1, 0).CellsOfBytes(values.data(), cells)) << "one output";
    std::unique_ptr<CMultiLutWorkBase> portable(NewPortableLut(3, 3));
    EXPECT_FALSE(portable->CellsOfBytes(values.data(), cells)) << "portable table";
}

// Other nodes than Bumpy's, for a table filled again.
void Ripple(void*, const double* c, double* o)
{
    for (int j = 0; j < 4; ++j)
        o[j] = 0.5 + 0.4 * std::cos(2.3 * c[0] - 2.9 * c[1] + 1.3 * (j + 1) * c[2] + j);
}

// The byte form keeps work from one call to the next: a new curve of the
// first channel alone, or the same curves on nodes filled again, must give
// the words of the new values and nodes, not of the old.
TEST(QrvMmxKernels, ByteSamplesFollowNewValuesAndNodes)
{
    std::vector<uint16_t> rising(3 * 256), falling;
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v)
            rising[c * 256 + v] = uint16_t(std::lround(std::pow(v / 255.0, 0.45 + 0.2 * c) * 65535));
    falling = rising;
    // Only channel 0's 256 values are reversed; channels 1 and 2 keep rising.
    std::reverse(falling.begin(), falling.begin() + 256);
    const uint32_t kPixels = 259;
    std::vector<uint8_t> in(3 * kPixels);
    for (uint32_t x = 0; x < kPixels; ++x)
        for (uint32_t c = 0; c < 3; ++c)
            in[3 * x + c] = uint8_t(x * (1 + 6 * c) + 5 * c);
    // The steps run in order on one table, and a null refill keeps the current nodes.
    const struct Step {
        const char* what;
        const std::vector<uint16_t>& values;
        LutNodeCallback refill;
    } steps[] = {{"first curves", rising, nullptr},
                 {"channel 0 reversed", falling, nullptr},
                 {"nodes filled again", falling, Ripple},
                 {"channel 0 back", rising, nullptr}};
    for (const bool wide : {false, true}) {
        CMultiLutAsm lut(32, 3, 3, 0, wide);
        ASSERT_EQ(lut.FillTable(Bumpy, nullptr), 0);
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(wide ? "wide, " : "SSE2, ") + step.what);
            if (step.refill)
                ASSERT_EQ(lut.FillTable(step.refill, nullptr), 0);
            std::vector<uint16_t> words(3 * kPixels);
            for (uint32_t k = 0; k < words.size(); ++k)
                words[k] = step.values[k % 3 * 256 + in[k]];
            SampleCells cells;
            // Cells are computed afresh at each step. Work kept from the previous call would show
            // as a mismatch with the word path.
            ASSERT_TRUE(lut.CellsOfBytes(step.values.data(), cells));
            std::vector<uint16_t> expect(4 * kPixels), out(4 * kPixels);
            lut.Interpolate(words.data(), expect.data(), kPixels);
            lut.InterpolateBytes(cells, in.data(), out.data(), kPixels);
            for (uint32_t k = 0; k < out.size(); ++k)
                ASSERT_EQ(out[k], expect[k]) << "word " << k << " of pixel " << k / 4;
        }
    }
}

TEST(QrvMmxKernels, NoKernelForShapesOutsideTheFamily)
{
    // The shapes tried are two inputs, two outputs, grid 16 for three inputs, and a nonzero fourth
    // argument.
    EXPECT_FALSE(CMultiLutAsm(32, 2, 3, 0).HasKernel());
    EXPECT_FALSE(CMultiLutAsm(32, 3, 2, 0).HasKernel());
    EXPECT_FALSE(CMultiLutAsm(16, 3, 3, 0).HasKernel());
    EXPECT_FALSE(CMultiLutAsm(32, 3, 3, 1).HasKernel());
}

}  // namespace
