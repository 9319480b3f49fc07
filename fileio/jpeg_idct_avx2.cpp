// The scale-1 inverse DCT of jpeg_idct.cpp in 256-bit lanes, for processors
// with AVX2 (HaveAvx2): the same butterfly, bound and rounding on all eight
// columns or rows at once, so each block gives what the SSE2 transform gives
// and declines the same blocks. The shipped build targets SSE2 only, so every
// function here carries the target itself and runs only after the check.
#include <cstdint>

#include "fileio/jpeg_decoder.h"

#if defined(QZ_JPEG_AVX2)
#include <immintrin.h>

#define QZ_AVX2 __attribute__((target("avx2")))

namespace quarnite {

bool HaveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// A namespace of its own: a unity build puts this file beside jpeg_idct.cpp.
namespace avx2 {
namespace {

QZ_AVX2 inline __m256i Pair(int16_t a, int16_t b)
{
    return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(b) << 16)));
}

// The butterfly of jpeg_idct.cpp's ButterflyHalf, on eight lanes of 32-bit
// sums: p04, p26, p17 and p35 interleave inputs (0, 4), (2, 6), (1, 7) and
// (3, 5); round is added to every result before the shift.
template <int kShift>
QZ_AVX2 inline void Butterfly8(__m256i p04, __m256i p26, __m256i p17, __m256i p35, __m256i round, __m256i* out)
{
    constexpr int16_t kOdd0 = -7373 + 9633, kOdd1 = -3196 + 9633, kOdd2 = -16069 + 9633, kOdd3 = -20995 + 9633;
    const __m256i tmp0 = _mm256_add_epi32(_mm256_madd_epi16(p04, Pair(8192, 8192)), round);
    const __m256i tmp1 = _mm256_add_epi32(_mm256_madd_epi16(p04, Pair(8192, -8192)), round);
    const __m256i tmp3 = _mm256_madd_epi16(p26, Pair(4433 + 6270, 4433));
    const __m256i tmp2 = _mm256_madd_epi16(p26, Pair(4433, 4433 - 15137));
    const __m256i tmp10 = _mm256_add_epi32(tmp0, tmp3), tmp13 = _mm256_sub_epi32(tmp0, tmp3);
    const __m256i tmp11 = _mm256_add_epi32(tmp1, tmp2), tmp12 = _mm256_sub_epi32(tmp1, tmp2);

    const __m256i odd0 = _mm256_add_epi32(_mm256_madd_epi16(p17, Pair(kOdd0, 2446 - 7373 - 16069 + 9633)),
                                          _mm256_madd_epi16(p35, Pair(kOdd2, 9633)));
    const __m256i odd1 = _mm256_add_epi32(_mm256_madd_epi16(p17, Pair(kOdd1, 9633)),
                                          _mm256_madd_epi16(p35, Pair(kOdd3, 16819 - 20995 - 3196 + 9633)));
    const __m256i odd2 = _mm256_add_epi32(_mm256_madd_epi16(p17, Pair(9633, kOdd2)),
                                          _mm256_madd_epi16(p35, Pair(25172 - 20995 - 16069 + 9633, kOdd3)));
    const __m256i odd3 = _mm256_add_epi32(_mm256_madd_epi16(p17, Pair(12299 - 7373 - 3196 + 9633, kOdd0)),
                                          _mm256_madd_epi16(p35, Pair(9633, kOdd1)));

    out[0] = _mm256_srai_epi32(_mm256_add_epi32(tmp10, odd3), kShift);
    out[7] = _mm256_srai_epi32(_mm256_sub_epi32(tmp10, odd3), kShift);
    out[1] = _mm256_srai_epi32(_mm256_add_epi32(tmp11, odd2), kShift);
    out[6] = _mm256_srai_epi32(_mm256_sub_epi32(tmp11, odd2), kShift);
    out[2] = _mm256_srai_epi32(_mm256_add_epi32(tmp12, odd1), kShift);
    out[5] = _mm256_srai_epi32(_mm256_sub_epi32(tmp12, odd1), kShift);
    out[3] = _mm256_srai_epi32(_mm256_add_epi32(tmp13, odd0), kShift);
    out[4] = _mm256_srai_epi32(_mm256_sub_epi32(tmp13, odd0), kShift);
}

// Rows a and b of eight 32-bit values each, saturated to 16 bits and
// interleaved: lanes 0-3 of the low half (a0 b0 a1 b1 ...), 4-7 of the high.
QZ_AVX2 inline __m256i Interleaved(__m256i a, __m256i b)
{
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                           10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(_mm256_packs_epi32(a, b), order);
}

QZ_AVX2 inline __m256i InterleavedQuant(const int16_t* quant, int a, int b)
{
    const __m128i qa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * a));
    const __m128i qb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * b));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(qa, qb)), _mm_unpackhi_epi16(qa, qb), 1);
}

// Within each 128-bit half, four rows of four 32-bit values transposed.
QZ_AVX2 inline void Transpose4(__m256i* v)
{
    const __m256i a0 = _mm256_unpacklo_epi32(v[0], v[1]), a1 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i a2 = _mm256_unpacklo_epi32(v[2], v[3]), a3 = _mm256_unpackhi_epi32(v[2], v[3]);
    v[0] = _mm256_unpacklo_epi64(a0, a2);
    v[1] = _mm256_unpackhi_epi64(a0, a2);
    v[2] = _mm256_unpacklo_epi64(a1, a3);
    v[3] = _mm256_unpackhi_epi64(a1, a3);
}

enum class IdctResult { kPlain, kFlat, kRows };

// The block's samples as 16-bit rows: rows[k] holds row k in its low half and
// row k + 4 in its high half. The bound and its reasoning are the SSE2
// transform's (jpeg_idct.cpp, IdctRows), with the same sums.
QZ_AVX2 inline IdctResult IdctRows(const int32_t* block, const int16_t* quant, uint32_t dcQuant, __m256i* rows,
                                   int32_t* flat)
{
    static constexpr int kPairs[4][2] = {{0, 4}, {2, 6}, {1, 7}, {3, 5}};
    __m256i p[4], q[4];
    const __m256i least = _mm256_set1_epi16(-32767);
    __m256i products[4];
    // Lane 0 of the first pair is the DC term.
    __m256i ac = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int i = 0; i < 4; ++i) {
        p[i] = Interleaved(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * kPairs[i][0])),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * kPairs[i][1])));
        q[i] = InterleavedQuant(quant, kPairs[i][0], kPairs[i][1]);
        products[i] = _mm256_madd_epi16(_mm256_abs_epi16(_mm256_max_epi16(p[i], least)), q[i]);
        ac = i == 0 ? _mm256_and_si256(ac, p[0]) : _mm256_or_si256(ac, p[i]);
    }
    if (_mm256_testz_si256(ac, ac)) {
        *flat = FlatBlockValue(block[0], dcQuant);
        return IdctResult::kFlat;
    }
    __m256i sum = _mm256_adds_epu16(_mm256_packs_epi32(products[0], products[1]),
                                    _mm256_packs_epi32(products[2], products[3]));
    sum = _mm256_add_epi32(_mm256_and_si256(sum, _mm256_set1_epi32(0xFFFF)), _mm256_srli_epi32(sum, 16));
    __m128i total = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    total = _mm_add_epi32(total, _mm_srli_si128(total, 8));
    total = _mm_add_epi32(total, _mm_srli_si128(total, 4));
    const int32_t bound = _mm_cvtsi128_si32(total);
    if (bound >= 32767)
        return IdctResult::kPlain;

    for (int i = 0; i < 4; ++i)
        p[i] = _mm256_mullo_epi16(p[i], q[i]);

    // Pass 1 down the columns: out[r] is row r of the workspace, columns in the lanes.
    __m256i out[8];
    Butterfly8<11>(p[0], p[1], p[2], p[3], _mm256_set1_epi32(1024), out);
    if (bound >= 5800) {
        __m256i wide = _mm256_setzero_si256();
        const __m256i bias16 = _mm256_set1_epi32(0x8000);
        for (int r = 0; r < 8; ++r)
            wide = _mm256_or_si256(wide, _mm256_add_epi32(out[r], bias16));
        if (!_mm256_testz_si256(wide, _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u))))
            return IdctResult::kPlain;
    }

    // Rows r and r + 4 in 16 bits side by side, each row's columns in the
    // order of the pairs (0 4, 2 6, 1 7, 3 5); then, within each half, the
    // four rows' pairs transposed, so that pass 2 runs down the rows.
    const __m256i pairOrder = _mm256_setr_epi8(0, 1, 8, 9, 4, 5, 12, 13, 2, 3, 14, 15, 6, 7, 10, 11, 0, 1, 8, 9, 4,
                                               5, 12, 13, 2, 3, 14, 15, 6, 7, 10, 11);
    for (int r = 0; r < 4; ++r)
        p[r] = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi32(out[r], out[r + 4]), 0xD8), pairOrder);
    Transpose4(p);

    // Pass 2 along the rows: out[c] is column c of the result, rows in the lanes.
    Butterfly8<18>(p[0], p[1], p[2], p[3], _mm256_set1_epi32(0x20000), out);
    // |result| <= 8192 + 1: 16 bits hold it. Columns (2k, 2k + 1) interleaved
    // per row, then transposed back into rows.
    const __m256i columnPairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    for (int k = 0; k < 4; ++k)
        rows[k] = _mm256_shuffle_epi8(_mm256_packs_epi32(out[2 * k], out[2 * k + 1]), columnPairs);
    Transpose4(rows);
    return IdctResult::kRows;
}

} // namespace
} // namespace avx2

QZ_AVX2 bool InverseDct8x8Avx2(const int32_t* block, const int16_t* quant, int16_t* samples)
{
    __m256i rows[4];
    int32_t flat = 0;
    switch (avx2::IdctRows(block, quant, static_cast<uint32_t>(quant[0]), rows, &flat)) {
    case avx2::IdctResult::kPlain: return false;
    case avx2::IdctResult::kFlat: {
        const __m256i value = _mm256_set1_epi16(static_cast<int16_t>(flat));
        for (int r = 0; r < 64; r += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + r), value);
        return true;
    }
    case avx2::IdctResult::kRows: break;
    }
    for (int r = 0; r < 4; r += 2) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + 8 * r), _mm256_permute2x128_si256(rows[r], rows[r + 1], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + 8 * r + 32),
                            _mm256_permute2x128_si256(rows[r], rows[r + 1], 0x31));
    }
    return true;
}

QZ_AVX2 bool InverseDct8x8Avx2(int32_t* block, const int16_t* quant)
{
    __m256i rows[4];
    int32_t flat = 0;
    switch (avx2::IdctRows(block, quant, static_cast<uint32_t>(quant[0]), rows, &flat)) {
    case avx2::IdctResult::kPlain: return false;
    case avx2::IdctResult::kFlat: {
        const __m256i value = _mm256_set1_epi32(flat);
        for (int r = 0; r < 64; r += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + r), value);
        return true;
    }
    case avx2::IdctResult::kRows: break;
    }
    for (int r = 0; r < 4; ++r) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * r), _mm256_cvtepi16_epi32(_mm256_castsi256_si128(rows[r])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * r + 32),
                            _mm256_cvtepi16_epi32(_mm256_extracti128_si256(rows[r], 1)));
    }
    return true;
}

} // namespace quarnite
#endif
