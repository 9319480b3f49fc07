// The SSE2 steps of the decoder's colour conversion, and an SSSE3 form of
// the last, inline so that the MCU writers convert a block's rows without a
// call per eight pixels.
#pragma once

#include "fileio/jpeg_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(QZ_JPEG_SSSE3)
#include <tmmintrin.h>
#endif

#include <cstdint>

namespace quarnite {
namespace jpeg_sse2 {

// v k in each 32-bit lane, modulo 2^32: the low half of v times k plus the
// high half's product moved up (k below 65536).
inline __m128i MultiplyLanes(__m128i v, uint16_t k)
{
    const __m128i kk = _mm_set1_epi16(static_cast<int16_t>(k));
    return _mm_add_epi32(_mm_mullo_epi16(v, kk), _mm_slli_epi32(_mm_mulhi_epu16(v, kk), 16));
}

// The low 16 bits of eight 32-bit values (a truncation, where packs would saturate).
inline __m128i Low16(__m128i lo, __m128i hi)
{
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo, 16), 16), _mm_srai_epi32(_mm_slli_epi32(hi, 16), 16));
}

// RangeLimitTable[v & 1023] in 16-bit lanes: 256-511 give 255, 512-1023 give 0.
inline __m128i LimitLanes(__m128i v)
{
    v = _mm_and_si128(v, _mm_set1_epi16(1023));
    return _mm_andnot_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(511)), _mm_min_epi16(v, _mm_set1_epi16(255)));
}

// The terms of pixels x .. x + 7: their own, or with step 2 each of four terms twice.
inline __m128i Terms(const int16_t* terms, int32_t x, int32_t step)
{
    if (step == 1)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(terms + x));
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(terms + x / 2));
    return _mm_unpacklo_epi16(four, four);
}

// Four pixels R G B 0 in 32-bit lanes to twelve bytes at the bottom.
inline __m128i Pack24(__m128i p)
{
    const __m128i q = _mm_or_si128(_mm_and_si128(p, _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF)),
                                   _mm_srli_epi64(_mm_and_si128(p, _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0)), 8));
    return _mm_or_si128(_mm_and_si128(q, _mm_set_epi32(0, 0, 0x0000FFFF, -1)),
                        _mm_and_si128(_mm_srli_si128(q, 2), _mm_set_epi32(0, -1, static_cast<int32_t>(0xFFFF0000u), 0)));
}

// Eight pixels of a row, R G B bytes, from the low 16 bits of centred luma
// samples and the chroma terms of pixels 0 to 7 (step 1) or of pixels 0, 2,
// 4, 6 (step 2).
inline void ColorEightSse2(__m128i luma, const int16_t* red, const int16_t* green, const int16_t* blue, int32_t step,
                           uint8_t* rgb)
{
    // Sums wrap at 16 bits, which leaves the low 10 bits that the table reads exact.
    const __m128i y = _mm_add_epi16(luma, _mm_set1_epi16(128));
    const __m128i r = LimitLanes(_mm_add_epi16(y, Terms(red, 0, step)));
    const __m128i g = LimitLanes(_mm_add_epi16(y, Terms(green, 0, step)));
    const __m128i b = LimitLanes(_mm_add_epi16(y, Terms(blue, 0, step)));
    // R G B 0 per 32-bit lane, then 24 bytes stored exactly.
    const __m128i rg = _mm_or_si128(r, _mm_slli_epi16(g, 8));
    const __m128i p0 = Pack24(_mm_unpacklo_epi16(rg, b));
    const __m128i p1 = Pack24(_mm_unpackhi_epi16(rg, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb), _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 16), _mm_srli_si128(p1, 4));
}

// A block row's chroma terms made ready: (t + 128) << 6 modulo 2^16. Added
// to a luma sample << 6 and shifted back arithmetically, a channel holds the
// low 10 bits of Y + 128 + t sign-extended, which the pack to bytes with
// unsigned saturation clamps as RangeLimitTable does (0-255 as is, 256-511 to
// 255, 512-1023 to 0). With kH 2 the eight terms serve 16 pixels, in two halves.
template <int kH>
inline void ReadyTerms(const int16_t* terms, __m128i* ready)
{
    const __m128i v =
        _mm_slli_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(terms)), _mm_set1_epi16(128)), 6);
    if constexpr (kH == 2) {
        ready[0] = _mm_unpacklo_epi16(v, v);
        ready[1] = _mm_unpackhi_epi16(v, v);
    } else {
        ready[0] = v;
    }
}

inline __m128i Channel(__m128i luma6, __m128i ready) { return _mm_srai_epi16(_mm_add_epi16(luma6, ready), 6); }

// Eight pixels' channels from Channel, clamped in the packs, to 24 bytes R G B.
__attribute__((always_inline)) inline void StoreEightSse2(__m128i r, __m128i g, __m128i b, uint8_t* rgb)
{
    const __m128i rg8 = _mm_packus_epi16(r, g);
    const __m128i rg = _mm_unpacklo_epi8(rg8, _mm_srli_si128(rg8, 8));
    const __m128i b16 = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_setzero_si128());
    const __m128i p0 = Pack24(_mm_unpacklo_epi16(rg, b16));
    const __m128i p1 = Pack24(_mm_unpackhi_epi16(rg, b16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb), _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 16), _mm_srli_si128(p1, 4));
}

#if defined(QZ_JPEG_SSSE3)
// StoreEightSse2 with two byte shuffles of R G and of B.
__attribute__((target("ssse3"), always_inline)) inline void StoreEightSsse3(__m128i r, __m128i g, __m128i b,
                                                                            uint8_t* rgb)
{
    const __m128i rg = _mm_packus_epi16(r, g);  // R 0-7, G 0-7
    const __m128i bb = _mm_packus_epi16(b, b);  // B 0-7 twice
    const __m128i first = _mm_or_si128(
        _mm_shuffle_epi8(rg, _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5)),
        _mm_shuffle_epi8(bb, _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1)));
    const __m128i rest = _mm_or_si128(
        _mm_shuffle_epi8(rg, _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
        _mm_shuffle_epi8(bb, _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + 16), rest);
}

// ColorEightSse2 with SSSE3's byte shuffle: each term's low 10 bits,
// sign-extended, clamp in the pack to bytes exactly as RangeLimitTable does.
// Only where the processor has SSSE3.
__attribute__((target("ssse3"))) inline void ColorEightSsse3(__m128i luma, const int16_t* red, const int16_t* green,
                                                             const int16_t* blue, int32_t step, uint8_t* rgb)
{
    const __m128i y = _mm_add_epi16(luma, _mm_set1_epi16(128));
    auto limit = [](__m128i v) { return _mm_srai_epi16(_mm_slli_epi16(v, 6), 6); };
    StoreEightSsse3(limit(_mm_add_epi16(y, Terms(red, 0, step))), limit(_mm_add_epi16(y, Terms(green, 0, step))),
                    limit(_mm_add_epi16(y, Terms(blue, 0, step))), rgb);
}
#endif

} // namespace jpeg_sse2
} // namespace quarnite
#endif
