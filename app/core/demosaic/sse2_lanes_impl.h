// SSE2 lane helpers of the demosaic kernels' row stages: four int32 columns
// a register, every other column of a row, and the plain forms' rounding.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace demosaic::lanes {

inline __m128i AbsDiff(__m128i x, __m128i y)
{
    const __m128i diff = _mm_sub_epi32(x, y);
    const __m128i sign = _mm_srai_epi32(diff, 31);
    return _mm_sub_epi32(_mm_xor_si128(diff, sign), sign);
}

// The order is the instruction's immediate: a constant wherever it is inlined.
template <int Order>
inline __m128i Shuffle(__m128i x, __m128i y)
{
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(x), _mm_castsi128_ps(y), Order));
}

// Columns c - 1, c, c + 1 of the sites c, c + 2, c + 4, c + 6 of a row, read
// from columns c - 1 to c + 7.
struct Columns {
    __m128i left, mid, right;
    explicit Columns(const int32_t* row)
    {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row - 1));  // c - 1 .. c + 2
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3));  // c + 3 .. c + 6
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 1));  // c + 1 .. c + 4
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4));  // c + 4 .. c + 7
        left = Shuffle<_MM_SHUFFLE(2, 0, 2, 0)>(p, q);
        mid = Shuffle<_MM_SHUFFLE(3, 1, 3, 1)>(p, q);
        right = Shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(s, t);
    }
};

inline __m128i Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Columns 0, 2, 4, 6 of a row, read from columns 0 to 6.
inline __m128i EveryOther(const int32_t* row)
{
    return Shuffle<_MM_SHUFFLE(3, 1, 2, 0)>(Load(row), Load(row + 3));
}

// x / 2^n rounded toward zero, as the plain form divides.
template <int N>
inline __m128i DividePow2(__m128i x)
{
    const __m128i below = _mm_and_si128(_mm_srai_epi32(x, 31), _mm_set1_epi32((1 << N) - 1));
    return _mm_srai_epi32(_mm_add_epi32(x, below), N);
}

// ToOutput of four coded values.
inline __m128i ToOutputFour(__m128i coded)
{
    coded = _mm_andnot_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), coded), coded);
    const __m128i top = _mm_set1_epi32(262143);
    const __m128i over = _mm_cmpgt_epi32(coded, top);
    return _mm_srli_epi32(_mm_or_si128(_mm_andnot_si128(over, coded), _mm_and_si128(over, top)), 2);
}

// Four pixels of red, green and blue words (lanes of 0 .. 65535) stored at
// to[0 .. 11], each as four words: the fourth lands on the next pixel's red,
// to[12] included, which the caller writes afterwards.
inline void StorePixels(uint16_t* to, __m128i red, __m128i green, __m128i blue)
{
    const __m128i redGreen = _mm_or_si128(red, _mm_slli_epi32(green, 16));
    const __m128i first = _mm_unpacklo_epi32(redGreen, blue);  // pixels 0 and 1
    const __m128i second = _mm_unpackhi_epi32(redGreen, blue);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 3), _mm_unpackhi_epi64(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 6), second);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 9), _mm_unpackhi_epi64(second, second));
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

} // namespace demosaic::lanes
