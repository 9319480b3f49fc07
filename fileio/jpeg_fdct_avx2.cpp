// The SSE2 forward transform and quantiser of jpeg_fdct.cpp on two blocks
// side by side, for processors with AVX2 (HaveAvx2): a 256-bit row holds a
// row of each block, and every step (the transposes included) works within
// each 128-bit half as the SSE2 code does on one block, so each block gets
// the same coefficients. The shipped build targets SSE2 only, so every
// function here carries the target itself and runs only after the check.
#include <cstdint>

#include "fileio/jpeg_encoder.h"
#include "fileio/jpeg_fdct_impl.h"

#if defined(QZ_JPEG_AVX2_FDCT)
#include <immintrin.h>

#define QZ_AVX2 __attribute__((target("avx2")))

namespace quarnite {
// A namespace of its own: a unity build puts this file beside jpeg_fdct.cpp.
namespace fdct_avx2 {
namespace {

// Transposes both 8 x 8 blocks of 16-bit lanes at once. The unpacks interleave 16-bit, then
// 32-bit, then 64-bit units, and each AVX2 unpack stays within its 128-bit half. So the block in
// the low half and the block in the high half are transposed independently, and neither block's
// values cross into the other.
QZ_AVX2 inline void Transpose(__m256i* v)
{
    const __m256i a0 = _mm256_unpacklo_epi16(v[0], v[1]), a1 = _mm256_unpackhi_epi16(v[0], v[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(v[2], v[3]), a3 = _mm256_unpackhi_epi16(v[2], v[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(v[4], v[5]), a5 = _mm256_unpackhi_epi16(v[4], v[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(v[6], v[7]), a7 = _mm256_unpackhi_epi16(v[6], v[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    v[0] = _mm256_unpacklo_epi64(b0, b4);
    v[1] = _mm256_unpackhi_epi64(b0, b4);
    v[2] = _mm256_unpacklo_epi64(b1, b5);
    v[3] = _mm256_unpackhi_epi64(b1, b5);
    v[4] = _mm256_unpacklo_epi64(b2, b6);
    v[5] = _mm256_unpackhi_epi64(b2, b6);
    v[6] = _mm256_unpacklo_epi64(b3, b7);
    v[7] = _mm256_unpackhi_epi64(b3, b7);
}

// FastMultiply16 of jpeg_fdct.cpp: int16((v c) >> 8) for c = 256 k + d.
template <int kConstant>
QZ_AVX2 inline __m256i FastMultiply16(__m256i v)
{
    // k is kConstant / 256 rounded to nearest, and d is the remainder. For 334, k = 462 / 256 = 1
    // and d = 78, so the result is v + (v 78 * 256) >> 16 = v + (v 78) >> 8. For 98, k = 0 and
    // only the product is returned. The four constants used here all give k of 0 or 1.
    constexpr int k = (kConstant + 128) / 256;
    constexpr int d = kConstant - 256 * k;
    // Keeps d * 256 within int16, at most 32512 in magnitude, so the set1 below cannot wrap.
    static_assert(d > -128 && d < 128);
    const __m256i part = _mm256_mulhi_epi16(v, _mm256_set1_epi16(static_cast<int16_t>(d * 256)));
    return k ? _mm256_add_epi16(v, part) : part;
}

// One pass of the fast 8-point transform down the lanes: v[k] holds input k of all 16 lanes, and
// the outputs replace it in place. Every sum and difference wraps in 16 bits.
QZ_AVX2 inline void FastPass16(__m256i* v)
{
    // Sums and differences of mirrored inputs: the sums feed the even outputs and the differences
    // feed the odd ones.
    const __m256i tmp0 = _mm256_add_epi16(v[0], v[7]), tmp7 = _mm256_sub_epi16(v[0], v[7]);
    const __m256i tmp1 = _mm256_add_epi16(v[1], v[6]), tmp6 = _mm256_sub_epi16(v[1], v[6]);
    const __m256i tmp2 = _mm256_add_epi16(v[2], v[5]), tmp5 = _mm256_sub_epi16(v[2], v[5]);
    const __m256i tmp3 = _mm256_add_epi16(v[3], v[4]), tmp4 = _mm256_sub_epi16(v[3], v[4]);

    __m256i tmp10 = _mm256_add_epi16(tmp0, tmp3), tmp13 = _mm256_sub_epi16(tmp0, tmp3);
    __m256i tmp11 = _mm256_add_epi16(tmp1, tmp2), tmp12 = _mm256_sub_epi16(tmp1, tmp2);
    // Outputs 0 and 4 come from sums alone, with no multiply.
    v[0] = _mm256_add_epi16(tmp10, tmp11);
    v[4] = _mm256_sub_epi16(tmp10, tmp11);
    const __m256i z1 = FastMultiply16<181>(_mm256_add_epi16(tmp12, tmp13));
    v[2] = _mm256_add_epi16(tmp13, z1);
    v[6] = _mm256_sub_epi16(tmp13, z1);

    tmp10 = _mm256_add_epi16(tmp4, tmp5);
    tmp11 = _mm256_add_epi16(tmp5, tmp6);
    tmp12 = _mm256_add_epi16(tmp6, tmp7);
    const __m256i z5 = FastMultiply16<98>(_mm256_sub_epi16(tmp10, tmp12));
    const __m256i z2 = _mm256_add_epi16(FastMultiply16<139>(tmp10), z5);
    const __m256i z4 = _mm256_add_epi16(FastMultiply16<334>(tmp12), z5);
    const __m256i z3 = FastMultiply16<181>(tmp11);
    const __m256i z11 = _mm256_add_epi16(tmp7, z3), z13 = _mm256_sub_epi16(tmp7, z3);
    v[5] = _mm256_add_epi16(z13, z2);
    v[3] = _mm256_sub_epi16(z13, z2);
    v[1] = _mm256_add_epi16(z11, z4);
    v[7] = _mm256_sub_epi16(z11, z4);
}

// Puts a in the low and b in the high 16 bits of every 32-bit lane, so that madd on an interleaved
// (x, y) pair gives x a + y b. The uint16_t cast stops a negative a from sign-extending over b: a
// = -1, b = 1 gives 0x0001FFFF.
QZ_AVX2 inline __m256i Pair(int16_t a, int16_t b)
{
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(b) << 16)));
}

// Gives (a ca + b cb) >> kShift per lane, summed in 32 bits and saturated back to 16. Unpacklo and
// unpackhi feed lanes 0-3 and 4-7 of each half, and packs puts them back in the same order within
// each half.
template <int kShift>
QZ_AVX2 inline __m256i Combine(__m256i a, __m256i b, int16_t ca, int16_t cb)
{
    const __m256i c = Pair(ca, cb);
    const __m256i lo = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), c), kShift);
    const __m256i hi = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), c), kShift);
    return _mm256_packs_epi32(lo, hi);
}

// Like Combine with four inputs: both madd products are added in 32 bits before the single shift.
template <int kShift>
QZ_AVX2 inline __m256i Combine4(__m256i a, __m256i b, __m256i c, __m256i d, int16_t ca, int16_t cb, int16_t cc,
                                int16_t cd)
{
    const __m256i k0 = Pair(ca, cb);
    const __m256i k1 = Pair(cc, cd);
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), k0),
                                        _mm256_madd_epi16(_mm256_unpacklo_epi16(c, d), k1));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), k0),
                                        _mm256_madd_epi16(_mm256_unpackhi_epi16(c, d), k1));
    return _mm256_packs_epi32(_mm256_srai_epi32(lo, kShift), _mm256_srai_epi32(hi, kShift));
}

// AccuratePass16 of jpeg_fdct.cpp, with its products multiplied out the same way.
template <bool kFirst>
QZ_AVX2 inline void AccuratePass16(__m256i* v)
{
    // Pass 1 divides the 2^13-scaled products by 2^11 and shifts v[0] and v[4] left by 2, so every
    // output carries two extra bits. Pass 2 divides by 2^15 and divides v[0] and v[4] by 4, which
    // takes those bits back out.
    constexpr int kShift = kFirst ? 11 : 15;
    const __m256i tmp0 = _mm256_add_epi16(v[0], v[7]), tmp7 = _mm256_sub_epi16(v[0], v[7]);
    const __m256i tmp1 = _mm256_add_epi16(v[1], v[6]), tmp6 = _mm256_sub_epi16(v[1], v[6]);
    const __m256i tmp2 = _mm256_add_epi16(v[2], v[5]), tmp5 = _mm256_sub_epi16(v[2], v[5]);
    const __m256i tmp3 = _mm256_add_epi16(v[3], v[4]), tmp4 = _mm256_sub_epi16(v[3], v[4]);

    const __m256i tmp10 = _mm256_add_epi16(tmp0, tmp3), tmp13 = _mm256_sub_epi16(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi16(tmp1, tmp2), tmp12 = _mm256_sub_epi16(tmp1, tmp2);
    if (kFirst) {
        v[0] = _mm256_slli_epi16(_mm256_add_epi16(tmp10, tmp11), 2);
        v[4] = _mm256_slli_epi16(_mm256_sub_epi16(tmp10, tmp11), 2);
    } else {
        v[0] = Combine<2>(tmp10, tmp11, 1, 1);
        v[4] = Combine<2>(tmp10, tmp11, 1, -1);
    }
    // z1 = (tmp12 + tmp13) 4433 is multiplied out per input, so one madd gives tmp12 4433 + tmp13
    // (4433 + 6270).
    v[2] = Combine<kShift>(tmp12, tmp13, 4433, 4433 + 6270);
    v[6] = Combine<kShift>(tmp12, tmp13, 4433 - 15137, 4433);

    // Each combined coefficient fits int16 and so fits Pair: 2446 - 7373 - 16069 + 9633 = -11363
    // and 12299 - 7373 - 3196 + 9633 = 11363.
    v[7] = Combine4<kShift>(tmp4, tmp5, tmp6, tmp7, 2446 - 7373 - 16069 + 9633, 9633, -16069 + 9633, -7373 + 9633);
    v[5] = Combine4<kShift>(tmp4, tmp5, tmp6, tmp7, 9633, 16819 - 20995 - 3196 + 9633, -20995 + 9633, -3196 + 9633);
    v[3] = Combine4<kShift>(tmp4, tmp5, tmp6, tmp7, -16069 + 9633, -20995 + 9633, 25172 - 20995 - 16069 + 9633, 9633);
    v[1] = Combine4<kShift>(tmp4, tmp5, tmp6, tmp7, -7373 + 9633, -3196 + 9633, 9633, 12299 - 7373 - 3196 + 9633);
}

} // namespace
} // namespace fdct_avx2

// Each of the eight sample rows, stride apart, supplies 16 int16 values: the first 8 belong to the
// first block and the next 8 to the second. first and second receive 64 signed quantised
// coefficients each, in natural order. The quantizer tables are read with aligned 16-byte loads.
QZ_AVX2 void TransformTwoBlocksAvx2(const int16_t* samples, ptrdiff_t stride, bool accurate,
                                    const JpegQuantizer& quantizer, int16_t* first, int16_t* second,
                                    uint64_t* nonzero)
{
    using namespace fdct_avx2;
    __m256i v[8];
    for (int r = 0; r < 8; ++r)
        v[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + r * stride));
    // After the transpose, v[c] holds column c, so pass 1 runs along each row. The second
    // transpose makes pass 2 run down the columns, and v[r] ends as coefficient row r.
    Transpose(v);
    if (accurate)
        AccuratePass16<true>(v);
    else
        FastPass16(v);
    Transpose(v);
    if (accurate)
        AccuratePass16<false>(v);
    else
        FastPass16(v);

    // The quotient as TransformBlockSse2 makes it, both blocks' rows at once.
    const __m256i zero = _mm256_setzero_si256();
    // Bit 8 r + c is set when coefficient (r, c) of that block quantises to 0.
    uint64_t isZero[2] = {0, 0};
    for (int r = 0; r < 8; r += 2) {
        __m256i q2[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i x = v[r + h];
            const int at = 8 * (r + h);
            const __m256i sign = _mm256_srai_epi16(x, 15);
            const __m256i magnitude = _mm256_sub_epi16(_mm256_xor_si256(x, sign), sign);
            const __m256i m = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i*>(quantizer.multiplier16 + at)));
            const __m256i limit =
                _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(quantizer.limit + at)));
            // mulhi_epu16 gives (2 |x| m) >> 16, and the average with zero halves it rounding up.
            // For |x| = 100 and m = 6554, (200 * 6554) >> 16 = 20, and (20 + 1) >> 1 = 10.
            __m256i q = _mm256_avg_epu16(_mm256_mulhi_epu16(_mm256_slli_epi16(magnitude, 1), m), zero);
            q = _mm256_min_epi16(q, limit);
            q2[h] = q;
            // Restores the sign of x, so a quotient of 0 stays 0.
            const __m256i signed16 = _mm256_sub_epi16(_mm256_xor_si256(q, sign), sign);
            // The low 128-bit half is the first block's row and the high half is the second
            // block's.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(first + at), _mm256_castsi256_si128(signed16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(second + at), _mm256_extracti128_si256(signed16, 1));
        }
        // Rows r and r + 1 of the first block in the low 16 mask bits, of the second in the high 16.
        const uint32_t zeros = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(q2[0], zero), _mm256_cmpeq_epi16(q2[1], zero))));
        // A shift of 8 r puts row r at bits 8 r to 8 r + 7, and row r + 1 right after it.
        isZero[0] |= static_cast<uint64_t>(zeros & 0xFFFF) << (8 * r);
        isZero[1] |= static_cast<uint64_t>(zeros >> 16) << (8 * r);
    }
    // Inverts the zero mask and reorders it from natural to zigzag order for each block.
    nonzero[0] = ZigzagNonzero(isZero[0]);
    nonzero[1] = ZigzagNonzero(isZero[1]);
}

} // namespace quarnite
#endif
