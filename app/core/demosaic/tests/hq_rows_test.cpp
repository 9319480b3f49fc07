// The high-quality kernel's SSE2 row stages against their plain forms, bit
// for bit: both site parities, row lengths around the four-site groups, and
// coded values at both ends of their range.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

#endif

} // namespace
