/*
 * Tests the portable tables and CMultiLutInit. For the portable tables it covers how node values
 * are stored, the truncating lerp, the index table of cells and fractions, node layout, accuracy
 * on planes, edge inputs, a zero count, a failed allocation and lock counting. For CMultiLutInit
 * it covers loading 8- and 16-bit tables, converting LCh nodes to Lab, and evaluating doubles
 * multilinearly. Node routines get each node's coordinates, spaced 1/(g-1) apart, and write four
 * outputs. PlaneRoutine makes those outputs linear in the coordinates, so interpolation error can
 * be measured against a formula.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "QRV/multi_lut.h"

using namespace qrv;

namespace {

// Node routine that stores a plane: output j = (sum of weights x coords).
struct Plane {
    double w[4][4];  // [output][input]
};

void PlaneRoutine(void* user, const double* coords, double* outputs)
{
    // user must point to a Plane.
    const Plane& p = *static_cast<const Plane*>(user);
    for (int j = 0; j < 4; ++j) {
        outputs[j] = 0.0;
        for (int k = 0; k < 4; ++k)
            outputs[j] += p.w[j][k] * coords[k];
    }
}

void CoordsRoutine(void*, const double* coords, double* outputs)
{
    // Word j of each node holds coordinate j, so a stored value shows where the node sits.
    for (int j = 0; j < 4; ++j)
        outputs[j] = coords[j];
}

uint16_t* Nodes(CMultiLutBase& lut)
{
    // The const_cast lets tests overwrite nodes in place.
    return const_cast<uint16_t*>(lut.Nodes());
}

TEST(QrvMultiLut, StoresNodeValuesInTheEighthsWindow)
{
    struct Case {
        double x;
        uint16_t stored;
    } cases[] = {{0.0, 8192}, {1.0, 57343}, {-0.5, 0}, {2.0, 65535}, {0.5, 32768}, {NAN, 0}, {-1e300, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StoreNodeValue(c.x), c.stored) << c.x;
}

TEST(QrvMultiLut, LerpTruncatesTowardZero)
{
    // The result is a + (b - a) f / 32768 truncated toward zero. From 100 to 0 with f = 1, the
    // -0.003 step leaves 100, where flooring would give 99. From 0 to 65535 with f = 32767, the
    // result is 65533.
    EXPECT_EQ(LerpTruncating(100, 50, 16384), 75);
    EXPECT_EQ(LerpTruncating(100, 0, 1), 100);
    EXPECT_EQ(LerpTruncating(0, 100, 1), 0);
    EXPECT_EQ(LerpTruncating(0, 65535, 32767), 65533);
}

TEST(QrvMultiLut, IndexTableCellsAndFractions)
{
    // Cells are 257, about 2114.03 and 4369 codes wide for grids of 256, 32 and 16. For example, v
    // = 2115 opens cell 1 with fraction 15, and v = 2114 is fraction 32767 of cell 0.
    struct Case {
        int inputs;
        uint32_t v;
        uint16_t cell, fraction;
    } cases[] = {
        {1, 0, 0, 0},     {1, 256, 0, 32640}, {1, 257, 1, 0},    {1, 65535, 255, 0},
        {3, 2114, 0, 32767}, {3, 2115, 1, 15}, {3, 65535, 31, 0},
        {4, 4368, 0, 32760}, {4, 4369, 1, 0},  {4, 65535, 15, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CMultiLutWorkBase> lut(NewPortableLut(c.inputs, 1));
        // All-zero weights make every node the same; only the index table is read here.
        Plane p{};
        ASSERT_EQ(lut->FillTable(PlaneRoutine, &p), 0);
        const uint16_t* idx = static_cast<CMultiLutTemplateBase&>(*lut).IndexTable();
        EXPECT_EQ(idx[2 * c.v], c.cell) << c.inputs << " inputs, v " << c.v;
        EXPECT_EQ(idx[2 * c.v + 1], c.fraction) << c.inputs << " inputs, v " << c.v;
    }
}

TEST(QrvMultiLut, FillsNodesInStorageOrder)
{
    for (int inputs : {1, 3, 4}) {
        for (int outputs : {1, 3, 4}) {
            std::unique_ptr<CMultiLutWorkBase> lut(NewPortableLut(inputs, outputs));
            ASSERT_NE(lut, nullptr);
            ASSERT_EQ(lut->FillTable(CoordsRoutine, nullptr), 0);
            const uint32_t g = lut->Grid(), w = lut->NodeWords();
            EXPECT_EQ(w, outputs == 1 ? 1u : 4u);
            // Node with index g-2 on the last axis and 1 on axis 0.
            uint32_t offset = (g - 2) * w;
            uint32_t stride0 = w;
            for (int k = 1; k < inputs; ++k)
                stride0 *= g;
            if (inputs > 1)
                offset += stride0;
            const uint16_t* n = lut->Nodes() + offset;
            const double step = 1.0 / (g - 1);
            double coords[4] = {0, 0, 0, 0};
            // These are the expected coordinates of that node: (g - 2) steps on the last axis and
            // one step on axis 0.
            coords[inputs - 1] = (g - 2) * step;
            if (inputs > 1)
                coords[0] = step;
            for (int j = 0; j < outputs; ++j)
                EXPECT_EQ(n[j], StoreNodeValue(coords[j])) << inputs << "x" << outputs << " word " << j;
            if (outputs == 3) {
                EXPECT_EQ(n[3], 0) << "the fourth word of a three-output node";
            }
            // nodes is the total node word count. The expected length adds nodes / g: for three
            // inputs, three outputs and grid 32, that is 131072 + 4096.
            const uint64_t nodes = uint64_t(stride0) * g;
            EXPECT_EQ(lut->Table().length, nodes + nodes / g);
        }
    }
}

TEST(QrvMultiLut, InterpolatesPlanesWithinTwoUnits)
{
    Plane p{};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            p.w[j][k] = (j == k ? 0.3 : 0.0) + 0.05 * (k + 1) / (j + 1);
    for (int inputs : {1, 3, 4}) {
        for (int outputs : {1, 3, 4}) {
            std::unique_ptr<CMultiLutWorkBase> lut(NewPortableLut(inputs, outputs));
            ASSERT_EQ(lut->FillTable(PlaneRoutine, &p), 0);
            std::vector<uint16_t> in;
            // Every 61st value is used, with each channel scaled and shifted differently.
            for (uint32_t v = 0; v < 65536; v += 61)
                for (int k = 0; k < inputs; ++k)
                    in.push_back(uint16_t((v * (k + 3) + 977 * k) % 65536));
            const uint32_t count = uint32_t(in.size()) / inputs;
            const uint32_t words = outputs == 1 ? 1 : 4;
            std::vector<uint16_t> out(count * words, 0xABCD);
            lut->Interpolate(in.data(), out.data(), count);
            int worst = 0;
            for (uint32_t i = 0; i < count; ++i)
                for (int j = 0; j < outputs; ++j) {
                    double x = 0;
                    for (int k = 0; k < inputs; ++k)
                        x += p.w[j][k] * in[i * inputs + k] / 65535.0;
                    // The expected value is the plane's output mapped into the stored window: 8192
                    // + 49151x.
                    worst = std::max(worst, int(std::lround(std::abs(out[i * words + j] - (x * 49151 + 8192)))));
                }
            // Node rounding plus one truncating lerp per axis.
            EXPECT_LE(worst, std::max(2, inputs)) << inputs << " inputs, " << outputs << " outputs";
            if (outputs == 3) {
                EXPECT_EQ(out[3], 0xABCD) << "the fourth word of a three-output pixel is not written";
            }
        }
    }
}

TEST(QrvMultiLut, ExtremeInputsGiveNodesExactlyAndStayInTheTable)
{
    for (int inputs : {1, 3, 4}) {
        for (int outputs : {1, 3, 4}) {
            std::unique_ptr<CMultiLutWorkBase> lut(NewPortableLut(inputs, outputs));
            ASSERT_EQ(lut->FillTable(CoordsRoutine, nullptr), 0);
            const uint32_t words = lut->NodeWords();
            // Every corner of the input cube, each read at the grid's edge.
            for (uint32_t corner = 0; corner < (1u << inputs); ++corner) {
                uint16_t in[4];
                for (int k = 0; k < inputs; ++k)
                    in[k] = corner >> k & 1 ? 65535 : 0;
                uint16_t out[4] = {};
                lut->Interpolate(in, out, 1);
                // Input 0 reads coordinate 0, stored as 8192, and 65535 reads the last node,
                // coordinate 1, stored as 57343.
                for (int j = 0; j < outputs && j < inputs; ++j)
                    EXPECT_EQ(out[j], in[j] ? 57343 : 8192) << inputs << "x" << outputs << " corner " << corner;
            }
            (void)words;
        }
    }
}

TEST(QrvMultiLut, FourInputsWithoutAxisZeroFractionIgnoreTheUpperSlab)
{
    auto lut = std::make_unique<TMultiLut<16, 4, 1>>();
    ASSERT_EQ(lut->FillTable(CoordsRoutine, nullptr), 0);
    uint16_t* n = Nodes(*lut);
    // Poison the slab above cell 3 on axis 0; 3 x 4369 has fraction 0.
    for (uint32_t i = 4 * 4096; i < 5 * 4096; ++i)
        n[i] = 65535;
    const uint16_t in[4] = {3 * 4369, 1000, 2000, 3000};
    uint16_t out = 0;
    lut->Interpolate(in, &out, 1);
    // CoordsRoutine's output 0 is the axis-0 coordinate, 3/15 at node 3 on a grid of 16, whatever
    // the other inputs are.
    EXPECT_EQ(out, StoreNodeValue(3.0 / 15));
}

TEST(QrvMultiLut, CountOfZeroWritesNothing)
{
    auto lut = std::make_unique<TMultiLut<32, 3, 3>>();
    ASSERT_EQ(lut->FillTable(CoordsRoutine, nullptr), 0);
    uint16_t out[4] = {1, 2, 3, 4};
    // A null input is allowed when the count is 0.
    lut->Interpolate(nullptr, out, 0);
    EXPECT_EQ(out[0], 1);
}

TEST(QrvMultiLut, FailedFillLeavesTheTableEmpty)
{
    auto lut = std::make_unique<TMultiLut<32, 3, 3>>();
    gFailAllocationCountdown = 1;  // the index table succeeds, the grid fails
    // The failed fill returns 2.
    EXPECT_EQ(lut->FillTable(CoordsRoutine, nullptr), 2);
    // The countdown is reset so that later allocations succeed.
    gFailAllocationCountdown = -1;
    EXPECT_EQ(lut->Table().length, 0u);
    EXPECT_EQ(lut->LockTable(), nullptr);
}

TEST(QrvMultiLut, LocksCountOnBothTables)
{
    auto lut = std::make_unique<TMultiLut<256, 1, 1>>();
    // Before a fill there is nothing to lock.
    EXPECT_EQ(lut->LockTable(), nullptr);
    ASSERT_EQ(lut->FillTable(CoordsRoutine, nullptr), 0);
    EXPECT_NE(lut->LockTable(), nullptr);
    EXPECT_NE(lut->LockTable(), nullptr);
    // UnlockTable returns the lock count that remains after it.
    EXPECT_EQ(lut->UnlockTable(), 1);
    EXPECT_EQ(lut->UnlockTable(), 0);
    EXPECT_EQ(lut->UnlockTable(), 0) << "never below 0";
}

TEST(QrvMultiLutInit, LoadsEightBitTablesWithThePcsScale)
{
    // Grid 2 with three inputs gives 8 nodes of up to 4 bytes, every byte 128.
    const std::vector<uint8_t> bytes(2 * 2 * 2 * 4, 128);
    struct Case {
        uint32_t outputs;
        bool pcs;
        uint16_t value;
    } cases[] = {{3, true, 32768}, {3, false, 32896}, {4, true, 32896}};
    for (const Case& c : cases) {
        CMultiLutInit t;
        ASSERT_EQ(t.LoadTable8(2, 3, c.outputs, bytes.data(), c.pcs), 0);
        EXPECT_EQ(t.Nodes()[0], c.value) << c.outputs << " " << c.pcs;
        // Here a node has one word per output, with no padding to four. Three outputs give 24
        // words plus nodes / g = 12, so 36.
        EXPECT_EQ(t.Table().length, 8u * c.outputs + 4u * c.outputs);
    }
}

TEST(QrvMultiLutInit, ConvertsLchNodesToLab)
{
    // The two nodes are given as L, C, h.
    const std::vector<uint16_t> nodes = {65280, 0, 0, 32640, 2560, 16384};
    CMultiLutInit t;
    ASSERT_EQ(t.LoadTable16(2, 1, 3, nodes.data()), 0);
    t.ConvertLchToLab();
    const uint16_t* n = t.Nodes();
    EXPECT_EQ(n[0], 65535);
    // Node 0 has zero chroma, so a and b both sit at 32768.
    EXPECT_EQ(n[1], 32768);
    EXPECT_EQ(n[2], 32768);
    EXPECT_EQ(n[3], 32640);
    EXPECT_EQ(n[4], 32768);
    // Node 1's hue of 16384 puts all of its chroma, 2560, on b: 32768 + 2560 = 35328, while a
    // stays at 32768.
    EXPECT_EQ(n[5], 35328);
}

TEST(QrvMultiLutInit, EvaluatesMultilinearlyAndReadsOnlyInsideTheTable)
{
    // Three inputs, grid 3, output = 1000 x i0 + 100 x i1 + 10 x i2 (node indices).
    std::vector<uint16_t> nodes;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
                nodes.push_back(uint16_t(1000 * a + 100 * b + 10 * c));
    CMultiLutInit t;
    ASSERT_EQ(t.LoadTable16(3, 3, 1, nodes.data()), 0);
    struct Case {
        double in[3];
        double out;
    } cases[] = {
        {{0, 0, 0}, 0},
        {{65535, 65535, 65535}, 2220},
        {{70000, -5, NAN}, 2000},
        {{32767.5, 0, 0}, 1000},
        {{16383.75, 49151.25, 65535}, 500 + 150 + 20},
    };
    // Input 65535 is the last node and 32767.5 the middle one. 70000, -5 and NaN are held to
    // indices 2, 0 and 0, giving 2000. Inputs 16383.75 and 49151.25 fall at indices 0.5 and 1.5.
    for (const Case& c : cases) {
        double out = -1;
        t.Evaluate(c.in, &out);
        EXPECT_NEAR(out, c.out, 1e-9) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
    // Three outputs take the loops unrolled: each output is, to the bit, what a
    // one-output table of its nodes gives, at the ends and between nodes.
    std::vector<uint16_t> three;
    std::vector<uint16_t> single[3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
                for (int j = 0; j < 3; ++j) {
                    // These are scattered node values that differ for each output j.
                    const int v = (7919 * (a + 1) * (j + 2) + 104729 * b * b + 1299709 * c * (j + 1)) % 65536;
                    three.push_back(uint16_t(v));
                    single[j].push_back(uint16_t(v));
                }
    CMultiLutInit wide, narrow[3];
    ASSERT_EQ(wide.LoadTable16(3, 3, 3, three.data()), 0);
    for (int j = 0; j < 3; ++j)
        ASSERT_EQ(narrow[j].LoadTable16(3, 3, 1, single[j].data()), 0);
    // The values include out-of-range inputs, NaN and the points beside the middle node.
    std::vector<double> values = {-5, 0, 1, 32767, 32767.5, 32768, 65534, 65535, 70000, NAN};
    for (double v = 0.3; v < 65535; v += 4099.7)
        values.push_back(v);
    for (double x : values)
        for (double y : values)
            for (double z : {0.0, 21845.0, 40000.25, 65535.0, x}) {
                const double in[3] = {x, y, z};
                double out[3];
                wide.Evaluate(in, out);
                for (int j = 0; j < 3; ++j) {
                    double expect = -1;
                    narrow[j].Evaluate(in, &expect);
                    // The doubles must be exactly equal, not just close.
                    ASSERT_EQ(out[j], expect) << x << " " << y << " " << z << " output " << j;
                }
            }
    // One input: a plain linear interpolation between two nodes.
    const std::vector<uint16_t> line = {0, 1000, 3000};
    CMultiLutInit one;
    ASSERT_EQ(one.LoadTable16(3, 1, 1, line.data()), 0);
    // 49151.25 is three quarters of 65535, which is index 1.5, halfway between 1000 and 3000.
    double in = 49151.25, out = 0;
    one.Evaluate(&in, &out);
    EXPECT_NEAR(out, 2000, 1e-9);
}

}  // namespace
