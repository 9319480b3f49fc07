// The resampling steps of the demosaic filters' output rows.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/core/demosaic/resample_rows_impl.h"

namespace demosaic {

namespace {

// (h0 a + h1 b) / 65536 clamped to 16 bits. Weighed, the sums pass 32 bits,
// so the quotient is put together from their high and low halves; below zero
// it clamps to 0 however it rounds.
inline uint16_t Blend(int32_t h0, int32_t a, int32_t h1, int32_t b)
{
    const int32_t q = h0 * (a >> 16) + h1 * (b >> 16) + ((h0 * (a & 0xFFFF) + h1 * (b & 0xFFFF)) >> 16);
    return static_cast<uint16_t>(q < 0 ? 0 : (q > 65535 ? 65535 : q));
}

} // namespace

void MixRowsPlain(const int32_t* w, const uint16_t* const* r, int32_t n, int32_t* sums)
{
    for (int32_t i = 0; i < n; ++i)
        sums[i] = w[0] * r[0][i] + w[1] * r[1][i] + w[2] * r[2][i] + w[3] * r[3][i];
}

void BlendRowPlain(const int32_t* sums, int32_t phase, int32_t width, uint16_t* out)
{
    for (int32_t i = 0; i < width; ++i) {
        const int32_t* h = kColumnWeights[phase];
        for (int32_t c = 0; c < 3; ++c)
            out[3 * i + c] = Blend(h[0], sums[c], h[1], sums[3 + c]);
        sums += phase == 2 ? 6 : 3;
        phase = phase == 2 ? 0 : phase + 1;
    }
}

#if defined(__SSE2__)

namespace {

// Two 16-bit weights side by side, as pmaddwd pairs them with (low, high) samples.
__m128i WeightPair(int32_t low, int32_t high)
{
    const uint32_t pair = (static_cast<uint32_t>(high) << 16) | (static_cast<uint32_t>(low) & 0xFFFF);
    return _mm_set1_epi32(static_cast<int32_t>(pair));
}

// Four quotients of Blend at once. Each lane's 32-bit word holds its two
// 16-bit weights (a's low, b's high). Both halves of a sum go through pmaddwd
// as signed 16-bit pairs: the high halves are such already, the low ones are
// moved down by 32768 and the weights' share of it added back.
__m128i BlendFour(__m128i a, __m128i b, __m128i weights)
{
    const __m128i lowMask = _mm_set1_epi32(0xFFFF);
    const __m128i highs = _mm_or_si128(_mm_srli_epi32(a, 16), _mm_andnot_si128(lowMask, b));
    const __m128i lows =
        _mm_xor_si128(_mm_or_si128(_mm_and_si128(a, lowMask), _mm_slli_epi32(b, 16)), _mm_set1_epi16(-32768));
    // The two weights of every column phase add up to 4.
    const __m128i low = _mm_add_epi32(_mm_madd_epi16(lows, weights), _mm_set1_epi32(4 * 32768));
    __m128i q = _mm_add_epi32(_mm_madd_epi16(highs, weights), _mm_srai_epi32(low, 16));
    q = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), q), q);
    const __m128i top = _mm_set1_epi32(65535);
    const __m128i over = _mm_cmpgt_epi32(q, top);
    return _mm_or_si128(_mm_andnot_si128(over, q), _mm_and_si128(over, top));
}

// 0 .. 65535 in eight 32-bit lanes to eight unsigned words, by way of a signed pack.
__m128i PackUnsigned(__m128i low, __m128i high)
{
    const __m128i bias = _mm_set1_epi32(32768);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias)), _mm_set1_epi16(-32768));
}

} // namespace

// The samples as signed words less 32768, in pairs of rows through pmaddwd;
// the weights' share of the 32768 is added back. Every set's weights fit 16
// bits and their sums of magnitudes times 65536 stay inside 32 bits.
void MixRowsSse2(const int32_t* w, const uint16_t* const* r, int32_t n, int32_t* sums)
{
    const __m128i w01 = WeightPair(w[0], w[1]);
    const __m128i w23 = WeightPair(w[2], w[3]);
    const __m128i bias = _mm_set1_epi32(32768 * (w[0] + w[1] + w[2] + w[3]));
    const __m128i flip = _mm_set1_epi16(-32768);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i r0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r[0] + i)), flip);
        const __m128i r1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r[1] + i)), flip);
        const __m128i r2 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r[2] + i)), flip);
        const __m128i r3 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r[3] + i)), flip);
        const __m128i low = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r0, r1), w01),
                                                        _mm_madd_epi16(_mm_unpacklo_epi16(r2, r3), w23)),
                                          bias);
        const __m128i high = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r0, r1), w01),
                                                         _mm_madd_epi16(_mm_unpackhi_epi16(r2, r3), w23)),
                                           bias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 4), high);
    }
    const uint16_t* rest[4] = {r[0] + i, r[1] + i, r[2] + i, r[3] + i};
    MixRowsPlain(w, rest, n - i, sums + i);
}

// Pixels up to the first of phase 0 and after the last whole group one by
// one; between, groups of three pixels from four of sums: their nine samples
// as eight lanes and one.
void BlendRowSse2(const int32_t* sums, int32_t phase, int32_t width, uint16_t* out)
{
    const int32_t lead = phase == 0 ? 0 : (3 - phase < width ? 3 - phase : width);
    BlendRowPlain(sums, phase, lead, out);
    // From phase 1 the next pixel of phase 0 starts three pixels on, from phase 2 two.
    sums += phase == 0 ? 0 : 3 * (4 - phase);
    out += 3 * lead;
    int32_t left = width - lead;
    // Lanes 0 to 3: red, green, blue of the phase 0 pixel and red of the phase 1 one; lanes 4 to 7 the rest.
    const __m128i firstWeights = _mm_setr_epi16(3, 1, 3, 1, 3, 1, 2, 2);
    const __m128i secondWeights = _mm_setr_epi16(2, 2, 2, 2, 1, 3, 1, 3);
    for (; left >= 3; left -= 3, sums += 12, out += 9) {
        const __m128i first = BlendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 3)), firstWeights);
        const __m128i second = BlendFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 7)), secondWeights);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackUnsigned(first, second));
        out[8] = Blend(1, sums[8], 3, sums[11]);
    }
    BlendRowPlain(sums, 0, left, out);
}

#endif

} // namespace demosaic
