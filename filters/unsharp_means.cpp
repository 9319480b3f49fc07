// The local means of the unsharp mask: the box sum four adjacent columns at a
// time, and the weighted masks' row sums and means of the plain path (32-bit
// row sums, their total in double, a 48-bit fixed-point reciprocal) and the MMX
// path (halved samples in signed 16 x 16 products, a 64-bit total, the
// reciprocal applied to its upper half).
// Kernels whose total is 65536 or less have no 32-bit reciprocal; they divide
// exactly in 64 bits instead.
#include <algorithm>
#include <cmath>

#include "filters/unsharp_kernels_impl.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace unsharp {

namespace {

int32_t Side(const Params& p) { return 2 * p.reach + 1; }

} // namespace

int32_t RowSumsScratch(int32_t reach, int32_t count)
{
    // The folded rows' pair arrays, or one row of neighbour pairs and the reach each side.
    return ((count + 7) & ~7) * (reach / 2 + 1) + 2 * reach + 8;
}

void MeansBox(const Params& p, const uint16_t* const* rows, double mean[4])
{
    const int32_t n = Side(p);
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t* s = rows[i];
        uint64_t run = 0;
        for (int32_t j = 0; j < n; ++j)
            run += s[j];
        // Slide the window by one column for each lane.
        for (int k = 0; k < 4; ++k) {
            sum[k] += run;
            if (k < 3)
                run = run + s[k + n] - s[k];
        }
    }
    for (int k = 0; k < 4; ++k)
        mean[k] = static_cast<double>(sum[k]) * p.kernelScale;
}

void RowSumsPortable(const Params& p, const uint16_t* weights, bool symmetric, const uint16_t* samples, int32_t count,
                     uint32_t* sums, uint32_t* scratch)
{
    const int32_t n = Side(p), r = p.reach;
    // Both paths' row sums are sums of 32-bit products kept modulo 2^32, so
    // they may be formed in any order: the MMX path's signed 16-bit weight is
    // its two's complement, its sample halved.
    const int32_t span = count + n - 1;
    const int shift = p.mmxWeights ? 1 : 0;
    for (int32_t x = 0; x < span; ++x)
        scratch[x] = static_cast<uint32_t>(samples[x]) >> shift;
    const auto weight = [&](int32_t j) {
        return p.mmxWeights ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(weights[j])))
                            : static_cast<uint32_t>(weights[j]);
    };
    std::fill(sums, sums + count, 0u);
    const int32_t last = symmetric ? r : n - 1;
    for (int32_t j = 0; j <= last; ++j) {
        const uint32_t w = weight(j);
        if (w == 0)
            continue;
        const uint32_t* a = scratch + j;
        if (symmetric && j < r) {
            // A radial row weighs columns j and n - 1 - j alike.
            const uint32_t* b = scratch + (n - 1 - j);
            for (int32_t x = 0; x < count; ++x)
                sums[x] += w * (a[x] + b[x]);
        } else {
            for (int32_t x = 0; x < count; ++x)
                sums[x] += w * a[x];
        }
    }
}

int32_t TotalRuns(const Params& p, const uint16_t* const* termWeights, int32_t n, int32_t* runEnd)
{
    // A row sum is at most the row's weights times the largest sample; the
    // MMX path reads a weight from 32768 up as negative, and its sums wrap.
    const uint64_t largest = p.mmxWeights ? 32767 : 65535, limit = 0xFFFFFFFFull;
    int32_t runs = 0;
    uint64_t run = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint64_t bound = 0;
        for (int32_t j = 0; j < Side(p); ++j) {
            const uint16_t w = termWeights[i][j];
            bound += p.mmxWeights && w >= 32768 ? limit + 1 : w * largest;
        }
        if (i > 0 && run + bound <= limit) {
            run += bound;
            runEnd[runs - 1] = i + 1;
            continue;
        }
        run = bound;
        runEnd[runs++] = i + 1;
    }
    return runs;
}

void ColumnTotalsPortable(const uint32_t* const* terms, int32_t n, int32_t count, uint64_t* totals)
{
    std::fill(totals, totals + count, uint64_t{0});
    for (int32_t i = 0; i < n; ++i)
        for (int32_t x = 0; x < count; ++x)
            totals[x] += terms[i][x];
}

void SharpenFullRangePortable(const Params& p, const uint64_t* totals, const uint16_t* centre, int32_t count,
                              int32_t* out)
{
    for (int32_t x = 0; x < count; ++x)
        out[x] = SharpenSample(p, centre[x], MeanOfTotal(p, totals[x]), 1.0);
}

#if defined(__SSE2__)

namespace {

constexpr int32_t kSse2Taps = 64;

inline __m128i Load8(const uint16_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
inline __m128i Load4(const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline __m128i Pair(uint16_t a, uint16_t b)
{
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 16));
}

// The MMX path's sums eight columns at a time, with pmaddwd, which forms two
// signed 16 x 16 products and adds them, never beyond 32 bits; the lanes then
// add modulo 2^32 as the plain code does, so no grouping of the products
// changes a sum. Each weight pair k multiplies the lane pairs at from[k] + x
// (for column x); a pair of zero weights adds nothing and is left out, since
// the rows of a round mask are zero towards their ends. start: every sum's
// first term.
void WeighPairsSse2(const __m128i* pair, const uint32_t* const* from, int32_t used, __m128i start, uint32_t* to,
                    int32_t groups)
{
    int32_t x = 0;
#if defined(__x86_64__)
    // Thirty-two columns a turn where sixteen registers hold the sums:
    // each weight pair's loop then serves eight vectors.
    for (; x + 32 <= groups; x += 32) {
        __m128i s0 = start, s1 = start, s2 = start, s3 = start, s4 = start, s5 = start, s6 = start, s7 = start;
        for (int32_t k = 0; k < used; ++k) {
            const uint32_t* f = from[k] + x;
            const __m128i wk = pair[k];
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(Load4(f), wk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(Load4(f + 4), wk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(Load4(f + 8), wk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(Load4(f + 12), wk));
            s4 = _mm_add_epi32(s4, _mm_madd_epi16(Load4(f + 16), wk));
            s5 = _mm_add_epi32(s5, _mm_madd_epi16(Load4(f + 20), wk));
            s6 = _mm_add_epi32(s6, _mm_madd_epi16(Load4(f + 24), wk));
            s7 = _mm_add_epi32(s7, _mm_madd_epi16(Load4(f + 28), wk));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), s0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 4), s1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 8), s2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 12), s3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 16), s4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 20), s5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 24), s6);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 28), s7);
    }
#endif
    // Sixteen columns a turn, then the last eight.
    for (; x + 16 <= groups; x += 16) {
        __m128i s0 = start, s1 = start, s2 = start, s3 = start;
        for (int32_t k = 0; k < used; ++k) {
            const uint32_t* f = from[k] + x;
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(Load4(f), pair[k]));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(Load4(f + 4), pair[k]));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(Load4(f + 8), pair[k]));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(Load4(f + 12), pair[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), s0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 4), s1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 8), s2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 12), s3);
    }
    if (x < groups) {
        __m128i s0 = start, s1 = start;
        for (int32_t k = 0; k < used; ++k) {
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(Load4(from[k] + x), pair[k]));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(Load4(from[k] + x + 4), pair[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), s0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 4), s1);
    }
}

// Weight rows of any shape: the halved samples laid out as neighbour pairs
// (x, x + 1) in one 32-bit lane each, once for all rows, so that weights j
// and j + 1 meet their columns straight from memory with no shuffle.
void RowSumsHalvedSse2(const uint16_t* const* weights, uint32_t* const* sums, int32_t rows, int32_t n,
                       const uint16_t* samples, int32_t count, uint32_t* pairs)
{
    const int32_t groups = (count + 7) & ~7, span = groups + n - 1;
    // pairs[x]: halved sample x, and x + 1 above it; the last one's upper
    // half is zero, read only under a zero weight.
    int32_t x = 0;
    for (; x + 8 < span; x += 8) {
        const __m128i a = _mm_srli_epi16(Load8(samples + x), 1), b = _mm_srli_epi16(Load8(samples + x + 1), 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + x), _mm_unpacklo_epi16(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + x + 4), _mm_unpackhi_epi16(a, b));
    }
    for (; x < span; ++x)
        pairs[x] = static_cast<uint32_t>(samples[x] >> 1) |
                   (x + 1 < span ? static_cast<uint32_t>(samples[x + 1] >> 1) << 16 : 0u);

    for (int32_t d = 0; d < rows; ++d) {
        const uint16_t* w = weights[d];
        __m128i pair[kSse2Taps];
        const uint32_t* from[kSse2Taps];
        int32_t used = 0;
        for (int32_t j = 0; j < n; j += 2) {
            const uint16_t a = w[j], b = j + 1 < n ? w[j + 1] : uint16_t{0};
            if (a == 0 && b == 0)
                continue;
            pair[used] = Pair(a, b);
            from[used++] = pairs + j;
        }
        WeighPairsSse2(pair, from, used, _mm_setzero_si128(), sums[d], groups);
    }
}

// Symmetric rows, as every round mask's are: columns j and n - 1 - j share a
// weight, so their halved samples are added first and each row takes half
// the products. The folded sums f(j) = h(x + j) + h(x + n - 1 - j) for j
// below the reach, and the centre h(x + reach), are laid out once for all
// rows as neighbour pairs (f(2m), f(2m + 1)) in pair array m. A folded sum
// reaches 65534, past a signed 16-bit sample: it is stored less 32768 (its
// top bit flipped), and each row's sums start from 32768 times its folded
// weights, which gives the term back modulo 2^32.
// Pair array m of eight columns at x, as two vectors.
inline void FoldedPairs(const uint16_t* samples, int32_t reach, int32_t m, int32_t x, __m128i& lo, __m128i& hi)
{
    const int32_t n = 2 * reach + 1, j = 2 * m;
    const auto half = [&](int32_t at) { return _mm_srli_epi16(Load8(samples + x + at), 1); };
    const auto folded = [&](int32_t k) {
        return _mm_xor_si128(_mm_add_epi16(half(k), half(n - 1 - k)), _mm_set1_epi16(INT16_MIN));
    };
    // Every array but the last holds two folded sums; the last ends at the centre.
    __m128i a, b;
    if (j + 1 < reach) {
        a = folded(j);
        b = folded(j + 1);
    } else if (j + 1 == reach) {
        a = folded(j);
        b = half(reach);
    } else {
        a = half(reach);
        b = _mm_setzero_si128();
    }
    lo = _mm_unpacklo_epi16(a, b);
    hi = _mm_unpackhi_epi16(a, b);
}

// Small reaches: a block's K pair arrays stay in registers while every
// weight row takes them, eight columns a turn. pair: rows x K weight pairs.
template <int32_t K>
void WeighFoldedHeldSse2(const __m128i* pair, const __m128i* start, uint32_t* const* sums, int32_t rows,
                         int32_t reach, const uint16_t* samples, int32_t groups)
{
    for (int32_t x = 0; x < groups; x += 8) {
        __m128i lo[K], hi[K];
        for (int32_t m = 0; m < K; ++m)
            FoldedPairs(samples, reach, m, x, lo[m], hi[m]);
        for (int32_t d = 0; d < rows; ++d) {
            const __m128i* w = pair + static_cast<size_t>(d) * K;
            __m128i s0 = start[d], s1 = start[d];
            for (int32_t m = 0; m < K; ++m) {
                s0 = _mm_add_epi32(s0, _mm_madd_epi16(lo[m], w[m]));
                s1 = _mm_add_epi32(s1, _mm_madd_epi16(hi[m], w[m]));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums[d] + x), s0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums[d] + x + 4), s1);
        }
    }
}

constexpr int32_t kHeldArrays = 6;

// Symmetric rows, as every round mask's are: columns j and n - 1 - j share a
// weight, so their halved samples are added first and each row takes half
// the products. The folded sums f(j) = h(x + j) + h(x + n - 1 - j) for j
// below the reach, and the centre h(x + reach), are laid out as neighbour
// pairs (f(2m), f(2m + 1)) in pair array m, for all rows at once. A folded
// sum reaches 65534, past a signed 16-bit sample: it is held less 32768 (its
// top bit flipped), and each row's sums start from 32768 times its folded
// weights, which gives the term back modulo 2^32.
void RowSumsFoldedSse2(const uint16_t* const* weights, uint32_t* const* sums, int32_t rows, int32_t reach,
                       const uint16_t* samples, int32_t count, uint32_t* folded)
{
    const int32_t groups = (count + 7) & ~7, arrays = reach / 2 + 1;
    const auto starting = [&](const uint16_t* w) {
        uint32_t start = 0;
        for (int32_t j = 0; j < reach; ++j)
            start += static_cast<uint32_t>(static_cast<int16_t>(w[j])) << 15;
        return _mm_set1_epi32(static_cast<int32_t>(start));
    };
    const auto weightPair = [&](const uint16_t* w, int32_t m) {
        return Pair(w[2 * m], 2 * m + 1 <= reach ? w[2 * m + 1] : uint16_t{0});
    };
    if (arrays <= kHeldArrays && rows <= 2 * kHeldArrays) {
        __m128i pair[2 * kHeldArrays * kHeldArrays], start[2 * kHeldArrays];
        for (int32_t d = 0; d < rows; ++d) {
            start[d] = starting(weights[d]);
            for (int32_t m = 0; m < arrays; ++m)
                pair[d * arrays + m] = weightPair(weights[d], m);
        }
        switch (arrays) {
        case 1: WeighFoldedHeldSse2<1>(pair, start, sums, rows, reach, samples, groups); return;
        case 2: WeighFoldedHeldSse2<2>(pair, start, sums, rows, reach, samples, groups); return;
        case 3: WeighFoldedHeldSse2<3>(pair, start, sums, rows, reach, samples, groups); return;
        case 4: WeighFoldedHeldSse2<4>(pair, start, sums, rows, reach, samples, groups); return;
        case 5: WeighFoldedHeldSse2<5>(pair, start, sums, rows, reach, samples, groups); return;
        default: WeighFoldedHeldSse2<6>(pair, start, sums, rows, reach, samples, groups); return;
        }
    }
    // Larger reaches lay the pair arrays out in memory first.
    for (int32_t m = 0; m < arrays; ++m) {
        uint32_t* to = folded + static_cast<size_t>(m) * groups;
        for (int32_t x = 0; x < groups; x += 8) {
            __m128i lo, hi;
            FoldedPairs(samples, reach, m, x, lo, hi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x + 4), hi);
        }
    }
    for (int32_t d = 0; d < rows; ++d) {
        __m128i pair[kSse2Taps];
        const uint32_t* from[kSse2Taps];
        int32_t used = 0;
        for (int32_t m = 0; m < arrays; ++m) {
            if (weights[d][2 * m] == 0 && (2 * m + 1 > reach || weights[d][2 * m + 1] == 0))
                continue;
            pair[used] = weightPair(weights[d], m);
            from[used++] = folded + static_cast<size_t>(m) * groups;
        }
        WeighPairsSse2(pair, from, used, starting(weights[d]), sums[d], groups);
    }
}

// Each run's terms add in 32-bit lanes, which TotalRuns keeps from wrapping,
// and the run's sums widen into 64-bit totals; eight columns a turn, then the
// last four.
inline void AddRun(__m128i run, __m128i& lo, __m128i& hi)
{
    lo = _mm_add_epi64(lo, _mm_unpacklo_epi32(run, _mm_setzero_si128()));
    hi = _mm_add_epi64(hi, _mm_unpackhi_epi32(run, _mm_setzero_si128()));
}

void ColumnTotalsSse2(const uint32_t* const* terms, const int32_t* runEnd, int32_t runs, int32_t count,
                      uint64_t* totals)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
#if defined(__x86_64__)
    // Sixteen columns a turn where the registers hold them: each term's
    // address is then read once for four vectors.
    for (; x + 12 < count; x += 16) {
        __m128i lo[4] = {zero, zero, zero, zero}, hi[4] = {zero, zero, zero, zero};
        for (int32_t g = 0, i = 0; g < runs; ++g) {
            const uint32_t* t = terms[i] + x;
            __m128i run0 = Load4(t), run1 = Load4(t + 4), run2 = Load4(t + 8), run3 = Load4(t + 12);
            for (++i; i < runEnd[g]; ++i) {
                t = terms[i] + x;
                run0 = _mm_add_epi32(run0, Load4(t));
                run1 = _mm_add_epi32(run1, Load4(t + 4));
                run2 = _mm_add_epi32(run2, Load4(t + 8));
                run3 = _mm_add_epi32(run3, Load4(t + 12));
            }
            AddRun(run0, lo[0], hi[0]);
            AddRun(run1, lo[1], hi[1]);
            AddRun(run2, lo[2], hi[2]);
            AddRun(run3, lo[3], hi[3]);
        }
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x + 4 * k), lo[k]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x + 4 * k + 2), hi[k]);
        }
    }
#endif
    for (; x + 4 < count; x += 8) {
        __m128i lo0 = zero, hi0 = zero, lo1 = zero, hi1 = zero;
        for (int32_t g = 0, i = 0; g < runs; ++g) {
            __m128i run0 = Load4(terms[i] + x), run1 = Load4(terms[i] + x + 4);
            for (++i; i < runEnd[g]; ++i) {
                run0 = _mm_add_epi32(run0, Load4(terms[i] + x));
                run1 = _mm_add_epi32(run1, Load4(terms[i] + x + 4));
            }
            AddRun(run0, lo0, hi0);
            AddRun(run1, lo1, hi1);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x), lo0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x + 2), hi0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x + 4), lo1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x + 6), hi1);
    }
    if (x < count) {
        __m128i lo = zero, hi = zero;
        for (int32_t g = 0, i = 0; g < runs; ++g) {
            __m128i run = Load4(terms[i] + x);
            for (++i; i < runEnd[g]; ++i)
                run = _mm_add_epi32(run, Load4(terms[i] + x));
            AddRun(run, lo, hi);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(totals + x + 2), hi);
    }
}

// The means of two totals, as NormaliseMmx over 65536: the 64 x 32-bit
// product's bits 32 to 63 are the low product's upper half plus the high
// word times the reciprocal, modulo 2^32.
inline __m128d MeansMmx(__m128i total, __m128i reciprocal)
{
    const __m128i low = _mm_srli_epi64(_mm_mul_epu32(total, reciprocal), 32);
    const __m128i high = _mm_mul_epu32(_mm_srli_epi64(total, 32), reciprocal);
    const __m128i twice = _mm_slli_epi32(_mm_add_epi32(low, high), 1);
    // Unsigned 32-bit to double: the signed conversion of the value less 2^31.
    const __m128i packed = _mm_xor_si128(_mm_shuffle_epi32(twice, _MM_SHUFFLE(3, 1, 2, 0)), _mm_set1_epi32(INT32_MIN));
    return _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(packed), _mm_set1_pd(2147483648.0)), _mm_set1_pd(1.0 / 65536.0));
}

// SharpenSample under weight 1, two samples at a time: the same double
// operations in the same order, each branch taken by a mask; the rounding
// half away from zero by the sign test. A weight of 1 changes no product.
struct FullRangeSse2 {
    __m128d power, capped, threshold;
    bool thresholded, affectNoise;

    explicit FullRangeSse2(const Params& p)
        : power(_mm_set1_pd(p.power)), capped(_mm_set1_pd(p.cappedPower)), threshold(_mm_set1_pd(p.threshold16)),
          thresholded(p.threshold16 > 0), affectNoise(p.affectNoise)
    {
    }

    __m128i Steps(__m128d s, __m128d mean) const
    {
        const __m128d d = _mm_sub_pd(s, mean);
        __m128d shifted = d, scale = power;
        if (thresholded) {
            const __m128d below = _mm_cmplt_pd(d, _mm_setzero_pd());
            const __m128d e = Select(below, _mm_add_pd(d, threshold), _mm_sub_pd(d, threshold));
            // Negation flips the sign alone, as -d does.
            const __m128d limit = affectNoise ? _mm_xor_pd(d, _mm_set1_pd(-0.0)) : _mm_setzero_pd();
            // std::min(e, limit) is limit < e ? limit : e, which minpd(limit, e) is; likewise for max.
            shifted = Select(below, _mm_min_pd(limit, e), _mm_max_pd(limit, e));
            if (affectNoise) {
                const __m128d inside = Select(below, _mm_cmpgt_pd(e, _mm_setzero_pd()), _mm_cmplt_pd(e, _mm_setzero_pd()));
                scale = Select(inside, capped, power);
            }
        }
        __m128d delta = _mm_mul_pd(shifted, scale);
        delta = _mm_min_pd(_mm_max_pd(delta, _mm_set1_pd(-1e6)), _mm_set1_pd(1e6));
        const __m128d up = _mm_cmpge_pd(delta, _mm_setzero_pd());
        return _mm_cvttpd_epi32(_mm_add_pd(delta, Select(up, _mm_set1_pd(0.5), _mm_set1_pd(-0.5))));
    }

    static __m128d Select(__m128d mask, __m128d yes, __m128d no)
    {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    }
};

void SharpenFullRangeSse2(const Params& p, const uint64_t* totals, const uint16_t* centre, int32_t count, int32_t* out)
{
    const FullRangeSse2 formula(p);
    const __m128i reciprocal = _mm_set1_epi32(static_cast<int32_t>(p.reciprocal));
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(65535);
    for (int32_t x = 0; x < count; x += 4) {
        const __m128i s = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(centre + x)), zero);
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(totals + x));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(totals + x + 2));
        const __m128i s0 = formula.Steps(_mm_cvtepi32_pd(s), MeansMmx(t0, reciprocal));
        const __m128i s1 = formula.Steps(_mm_cvtepi32_pd(_mm_srli_si128(s, 8)), MeansMmx(t1, reciprocal));
        // The sample moved by its step, clamped to the sample range.
        __m128i v = _mm_add_epi32(s, _mm_unpacklo_epi64(s0, s1));
        v = _mm_andnot_si128(_mm_cmplt_epi32(v, zero), v);
        const __m128i over = _mm_cmpgt_epi32(v, top);
        v = _mm_or_si128(_mm_andnot_si128(over, v), _mm_and_si128(over, top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), v);
    }
}

} // namespace

#endif

void RowSums(const Params& p, const uint16_t* const* weights, const bool* symmetric, uint32_t* const* sums,
             int32_t rows, const uint16_t* samples, int32_t count, uint32_t* scratch)
{
#if defined(__SSE2__)
    // Wider tables than the weight pairs held in registers take the plain code.
    const int32_t n = Side(p);
    if (p.mmxWeights && (n + 1) / 2 <= kSse2Taps) {
        if (std::all_of(symmetric, symmetric + rows, [](bool s) { return s; }))
            RowSumsFoldedSse2(weights, sums, rows, p.reach, samples, count, scratch);
        else
            RowSumsHalvedSse2(weights, sums, rows, n, samples, count, scratch);
        return;
    }
#endif
    for (int32_t d = 0; d < rows; ++d)
        RowSumsPortable(p, weights[d], symmetric[d], samples, count, sums[d], scratch);
}

void ColumnTotals(const uint32_t* const* terms, const int32_t* runEnd, int32_t runs, int32_t count, uint64_t* totals)
{
#if defined(__SSE2__)
    ColumnTotalsSse2(terms, runEnd, runs, count, totals);
#else
    ColumnTotalsPortable(terms, runs > 0 ? runEnd[runs - 1] : 0, count, totals);
#endif
}

void SharpenFullRange(const Params& p, const uint64_t* totals, const uint16_t* centre, int32_t count, int32_t* out)
{
#if defined(__SSE2__)
    // The plain path's means go through doubles, and small kernels divide.
    if (p.mmxWeights && p.kernelTotal > 65536) {
        SharpenFullRangeSse2(p, totals, centre, count, out);
        return;
    }
#endif
    SharpenFullRangePortable(p, totals, centre, count, out);
}

} // namespace unsharp
