// The demosaic kernels' SSE2 row stages against their plain forms, bit for
// bit: both site parities, row lengths around the four-site groups, and
// values at both ends of their range.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/core/demosaic/debayer_single_impl.h"
#include "app/core/demosaic/hq_rows_impl.h"

using namespace demosaic;

namespace {

#if defined(__SSE2__)

std::vector<int32_t> CodedRow(int32_t n, uint32_t seed)
{
    std::vector<int32_t> row(static_cast<size_t>(n));
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t kind = state >> 29;
        row[static_cast<size_t>(i)] = kind == 0 ? 0 : kind == 1 ? 262143 : static_cast<int32_t>((state >> 8) % 262144);
    }
    return row;
}

TEST(DeBayerHighQualityRows, Sse2ActivitiesEqualThePlainOnes)
{
    for (int32_t columns = 3; columns <= 30; ++columns) {
        for (int32_t first = 1; first <= 2; ++first) {
            const std::vector<int32_t> u = CodedRow(columns, 3 * columns), m = CodedRow(columns, 3 * columns + 1),
                                       d = CodedRow(columns, 3 * columns + 2);
            // Entries of the sites not written keep their marks.
            std::vector<int32_t> plainA(4 * static_cast<size_t>(columns), -1);
            std::vector<int32_t> plainHv(2 * static_cast<size_t>(columns), -1);
            std::vector<int32_t> sse2A(plainA), sse2Hv(plainHv);
            ActivityRowPlain(u.data(), m.data(), d.data(), first, columns - 1, plainA.data(), plainHv.data());
            ActivityRowSse2(u.data(), m.data(), d.data(), first, columns - 1, sse2A.data(), sse2Hv.data());
            ASSERT_EQ(plainA, sse2A) << columns << " columns from " << first;
            ASSERT_EQ(plainHv, sse2Hv) << columns << " columns from " << first;
        }
    }
}

// Every class byte's direction at sites of both parities, coded values at
// both ends; the entries between the sites keep their marks.
TEST(DeBayerHighQualityRows, Sse2DifferencesEqualThePlainOnes)
{
    for (int32_t columns = 6; columns <= 40; ++columns) {
        std::vector<int32_t> rows[5];
        for (int32_t k = 0; k < 5; ++k)
            rows[k] = CodedRow(columns, 7 * columns + k);
        const int32_t* const pointers[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                            rows[4].data()};
        std::vector<uint8_t> cls(static_cast<size_t>(columns));
        for (int32_t c = 0; c < columns; ++c)
            cls[static_cast<size_t>(c)] = static_cast<uint8_t>((c * 37 + columns) % 16);
        for (int32_t first = 3; first <= 4; ++first) {
            std::vector<int32_t> plain(static_cast<size_t>(columns), -7), sse2(plain);
            DifferenceRowPlain(pointers, cls.data(), first, columns - 3, plain.data());
            DifferenceRowSse2(pointers, cls.data(), first, columns - 3, sse2.data());
            ASSERT_EQ(plain, sse2) << columns << " columns from " << first;
        }
    }
}

// Differences at 0 and within 40 x (2^18 - 1) of it, ends included; both
// parities and starts, row lengths around the four-site groups.
TEST(DeBayerHighQualityRows, Sse2PlanesEqualThePlainOnes)
{
    constexpr int32_t kEnd = 40 * 262143;
    for (int32_t columns = 3; columns <= 30; ++columns) {
        std::vector<int32_t> rows[3];
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t v : CodedRow(columns, 5 * columns + k))
                rows[k].push_back(v == 0 ? 0 : v == 262143 ? (k == 1 ? -kEnd : kEnd) : (v % 2 ? 1 : -1) * 40 * v);
        for (int32_t odd = 0; odd <= 1; ++odd)
            for (int32_t first = 1; first <= 2; ++first) {
                std::vector<int32_t> plainSame(static_cast<size_t>(columns), -3), plainOther(plainSame);
                std::vector<int32_t> sse2Same(plainSame), sse2Other(plainSame);
                PlanesRowPlain(rows[0].data(), rows[1].data(), rows[2].data(), first, columns - 1, odd,
                               plainSame.data(), plainOther.data());
                PlanesRowSse2(rows[0].data(), rows[1].data(), rows[2].data(), first, columns - 1, odd,
                              sse2Same.data(), sse2Other.data());
                ASSERT_EQ(plainSame, sse2Same) << columns << " columns from " << first << ", parity " << odd;
                ASSERT_EQ(plainOther, sse2Other) << columns << " columns from " << first << ", parity " << odd;
            }
    }
}

// Activities at 0 .. 5 x (2^18 - 1), ends included; thresholds below, at and
// above the differences, negative ones (where both tests hold) and the ends
// of 32 bits.
TEST(DeBayerHighQualityRows, Sse2ClassesEqualThePlainOnes)
{
    const int32_t thresholds[] = {INT32_MIN, -300000, -1, 0, 1, 98304, 1500000, INT32_MAX};
    for (int32_t columns = 6; columns <= 24; ++columns) {
        std::vector<int32_t> rows[5];
        for (int32_t k = 0; k < 5; ++k) {
            const std::vector<int32_t> coded = CodedRow(4 * columns, 11 * columns + k);
            for (int32_t v : coded)
                rows[k].push_back(v % 2 == 0 ? static_cast<int32_t>(v * 5LL % (5 * 262143 + 1)) : v);
        }
        const int32_t* const pointers[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                            rows[4].data()};
        for (int32_t first = 2; first <= 3; ++first)
            for (int32_t direction : thresholds)
                for (int32_t diagonal : {thresholds[3], direction, thresholds[5]}) {
                    std::vector<uint8_t> plain(static_cast<size_t>(columns), 99), sse2(plain);
                    ClassifyRowPlain(pointers, first, columns - 2, direction, diagonal, plain.data());
                    ClassifyRowSse2(pointers, first, columns - 2, direction, diagonal, sse2.data());
                    ASSERT_EQ(plain, sse2) << columns << " columns from " << first << ", thresholds " << direction
                                           << " and " << diagonal;
                }
    }
}

// Luminance at 0 .. 16 x (2^18 - 1) and planes within 4 x 24 x (2^18 - 1)
// of 0, ends included; flags of every value, close and wide smoothing mixed.
TEST(DeBayerHighQualityRows, Sse2ColoursEqualThePlainOnes)
{
    constexpr int32_t kLumaTop = 16 * 262143, kPlaneEnd = 4 * 24 * 262143;
    for (int32_t columns = 5; columns <= 30; ++columns) {
        uint32_t state = 977u * static_cast<uint32_t>(columns);
        auto next = [&](int32_t low, int32_t high) {
            state = state * 1664525u + 1013904223u;
            const uint32_t kind = state >> 29;
            if (kind == 0)
                return low;
            if (kind == 1)
                return high;
            return low + static_cast<int32_t>((state >> 4) % static_cast<uint32_t>(high - low));
        };
        std::vector<int32_t> luma[3], planes[2][5];
        for (auto& row : luma)
            for (int32_t i = 0; i < columns; ++i)
                row.push_back(next(0, kLumaTop));
        for (auto& plane : planes)
            for (auto& row : plane)
                for (int32_t i = 0; i < columns; ++i)
                    row.push_back(next(-kPlaneEnd, kPlaneEnd));
        RecombineRows rows;
        for (int32_t k = 0; k < 3; ++k)
            rows.luma[k] = luma[k].data();
        for (int32_t p = 0; p < 2; ++p)
            for (int32_t k = 0; k < 5; ++k)
                rows.planes[p][k] = planes[p][k].data();
        // Flags mixed, and runs of one kind, where four columns agree.
        for (int32_t kind = 0; kind < 4; ++kind) {
            std::vector<uint8_t> flags;
            for (int32_t i = 0; i < columns; ++i)
                flags.push_back(static_cast<uint8_t>(kind == 0 ? next(0, 4) & 3 : kind == 1 ? 0 : kind == 2 ? 3 : 1));
            rows.flag = flags.data();
            // Columns 2 to columns - 3: the neighbourhood of each stays inside the rows.
            std::vector<uint16_t> plain(3 * static_cast<size_t>(columns), 7), sse2(plain);
            RecombineRowPlain(rows, 2, columns - 2, plain.data());
            RecombineRowSse2(rows, 2, columns - 2, sse2.data());
            ASSERT_EQ(plain, sse2) << columns << " columns, flags of kind " << kind;
        }
    }
}

// Rows of coded samples at random over the whole range with its ends, in
// smooth runs (where the flat part of the divisor rules), and in steps
// between the ends (where the blend's weights reach 0 and 1 and the
// estimates go below 0).
std::vector<int32_t> SinglePassRow(int32_t n, int32_t kind, uint32_t seed)
{
    if (kind == 0)
        return CodedRow(n, seed);
    std::vector<int32_t> row(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        row[static_cast<size_t>(i)] = kind == 1 ? static_cast<int32_t>(120000 + (i * 7 + seed) % 13 * 50)
                                                : ((i + seed) % 3 == 0 ? 262143 : 0);
    return row;
}

TEST(DeBayerSinglePassRows, Sse2GreenEqualsThePlainOne)
{
    for (int32_t columns = 5; columns <= 40; ++columns)
        for (int32_t kind = 0; kind < 3; ++kind) {
            std::vector<int32_t> rows[5];
            for (int32_t k = 0; k < 5; ++k)
                rows[k] = SinglePassRow(columns, k == 2 && kind == 2 ? 0 : kind, 13 * columns + k);
            const int32_t* const pointers[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                                                rows[4].data()};
            for (int32_t site = 0; site <= 1; ++site) {
                std::vector<int32_t> plain(static_cast<size_t>(columns), -5), sse2(plain);
                GreenBlendRowPlain(pointers, 2, columns - 2, site, plain.data());
                GreenBlendRowSse2(pointers, 2, columns - 2, site, sse2.data());
                ASSERT_EQ(plain, sse2) << columns << " columns of kind " << kind << ", sites at parity " << site;
            }
        }
}

// Green of the blend's whole range, beyond the coded one on both sides, so
// that the colours are clamped at both ends; both row colours, both parities
// of the green sites and both starts.
TEST(DeBayerSinglePassRows, Sse2ColoursEqualThePlainOnes)
{
    for (int32_t columns = 7; columns <= 30; ++columns) {
        std::vector<int32_t> mosaic[3], green[3];
        for (int32_t k = 0; k < 3; ++k) {
            mosaic[k] = CodedRow(columns, 17 * columns + k);
            for (int32_t v : CodedRow(columns, 19 * columns + k))
                green[k].push_back(v % 3 == 0 ? v : v % 3 == 1 ? -2 * v : 3 * v);
        }
        const int32_t* const mosaicRows[3] = {mosaic[0].data(), mosaic[1].data(), mosaic[2].data()};
        const int32_t* const greenRows[3] = {green[0].data(), green[1].data(), green[2].data()};
        for (int32_t begin = 3; begin <= 4; ++begin)
            for (int32_t greenSite = 0; greenSite <= 1; ++greenSite)
                for (bool redRow : {false, true}) {
                    std::vector<uint16_t> plain(3 * static_cast<size_t>(columns), 9), sse2(plain);
                    ColourRowPlain(mosaicRows, greenRows, begin, columns - 3, greenSite, redRow, plain.data());
                    ColourRowSse2(mosaicRows, greenRows, begin, columns - 3, greenSite, redRow, sse2.data());
                    ASSERT_EQ(plain, sse2) << columns << " columns from " << begin << ", green at parity "
                                           << greenSite << (redRow ? ", red row" : ", blue row");
                }
    }
}

#endif

} // namespace
