// The resampling steps: the plain blend against the rule written in 64 bits,
// and the SSE2 forms against the plain ones bit for bit over every phase,
// group edges and tails, and the ends of the value ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/core/demosaic/resample_rows_impl.h"

using namespace demosaic;

namespace {

struct Random {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
};

// Samples or sums: mostly random, with runs of the range's two ends.
std::vector<uint16_t> Samples(int32_t n, uint32_t seed)
{
    Random random{seed};
    std::vector<uint16_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t r = random.Next();
        v[static_cast<size_t>(i)] = (r >> 28) == 0 ? 0 : (r >> 28) == 1 ? 65535 : static_cast<uint16_t>(r >> 16);
    }
    return v;
}

std::vector<int32_t> Sums(int32_t n, uint32_t seed)
{
    Random random{seed};
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t r = random.Next();
        const uint32_t kind = r % 8;
        v[static_cast<size_t>(i)] = kind == 0   ? INT32_MAX
                                    : kind == 1 ? INT32_MIN
                                    : kind == 2 ? 65535 * 18204  // the widest sum of the row weights
                                    : kind == 3 ? -65535 * 1820
                                                : static_cast<int32_t>(random.Next());
    }
    return v;
}

TEST(DeBayerResampleRows, PlainBlendIsTheWeightedPairOver65536Clamped)
{
    const std::vector<int32_t> sums = Sums(3 * 64, 5);
    for (int32_t phase = 0; phase < 3; ++phase) {
        std::vector<uint16_t> out(3 * 40);
        BlendRowPlain(sums.data(), phase, 40, out.data());
        int64_t pixel = 0;
        for (int32_t i = 0, p = phase; i < 40; ++i, p = (p + 1) % 3) {
            for (int32_t c = 0; c < 3; ++c) {
                const int64_t a = sums[static_cast<size_t>(3 * pixel + c)];
                const int64_t b = sums[static_cast<size_t>(3 * pixel + 3 + c)];
                const int64_t q = (kColumnWeights[p][0] * a + kColumnWeights[p][1] * b) / 65536;
                ASSERT_EQ(out[static_cast<size_t>(3 * i + c)], std::clamp<int64_t>(q, 0, 65535))
                    << "phase " << phase << " pixel " << i << " channel " << c;
            }
            pixel += p == 2 ? 2 : 1;
        }
    }
}

#if defined(__SSE2__)

TEST(DeBayerResampleRows, Sse2StepsEqualThePlainOnes)
{
    for (int32_t n = 0; n <= 45; ++n) {
        const std::vector<uint16_t> rows[4] = {Samples(n, 1 + n), Samples(n, 2 + n), Samples(n, 3 + n),
                                               Samples(n, 4 + n)};
        const uint16_t* const r[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
        for (int32_t phase = 0; phase < 3; ++phase) {
            std::vector<int32_t> plain(static_cast<size_t>(n)), sse2(static_cast<size_t>(n));
            MixRowsPlain(kRowWeights[phase], r, n, plain.data());
            MixRowsSse2(kRowWeights[phase], r, n, sse2.data());
            ASSERT_EQ(plain, sse2) << "mix of " << n << " samples, row phase " << phase;
        }
    }
    // Widths up to five groups and a tail; the sums reach one pixel past the last one started from.
    for (int32_t width = 0; width <= 17; ++width) {
        for (int32_t phase = 0; phase < 3; ++phase) {
            const std::vector<int32_t> sums = Sums(3 * (4 * width / 3 + 3), 40 + width);
            std::vector<uint16_t> plain(3 * static_cast<size_t>(width) + 1, 7), sse2(plain);
            BlendRowPlain(sums.data(), phase, width, plain.data());
            BlendRowSse2(sums.data(), phase, width, sse2.data());
            ASSERT_EQ(plain, sse2) << "blend of " << width << " pixels from column phase " << phase;
        }
    }
}

#endif

} // namespace
