#include <emmintrin.h>
#if defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstring>

#include "QRV/multi_lut.h"
#include "QRV/numeric.h"
#include "QRV/transform.h"

// Each line passes five stages: unpack through the input tables into a 16-bit
// scratch line, the 'Lch ' input conversion, the core, the 'Lch ' output
// conversion, and pack through the output tables.

namespace qrv {

namespace {

enum class Core { PassThrough, Table, Matrix };

struct LineContext {
    const QZCMTransform& t;
    Core core;
    uint32_t inChannels, outChannels;
    uint32_t stride1, stride2;  // scratch values per pixel
    uint32_t inBytes, outBytes;  // bytes per sample
    uint16_t inMask;             // the range of 9- to 15-bit samples
    bool inCopy, outCopy;        // whole channel groups copied without lookups
};

template <uint32_t Bytes>
inline uint32_t ReadSample(const uint8_t* p, uint16_t mask)
{
    if constexpr (Bytes == 1)
        return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v & mask;
}

template <uint32_t Bytes>
inline void WriteSample(uint8_t* p, uint16_t v)
{
    if constexpr (Bytes == 1)
        *p = static_cast<uint8_t>(v);
    else
        std::memcpy(p, &v, 2);
}

// Unpack one line. sampleAt(c, x) gives the address of channel c of pixel x.
template <uint32_t Bytes, class SampleAt>
void Unpack(const LineContext& lc, uint32_t pixels, uint16_t* s1, SampleAt sampleAt)
{
    const uint16_t* table = CbAs<uint16_t>(lc.t.inputTable);
    const uint32_t n = 1u << lc.t.inputBits;
    if (lc.core == Core::Table) {
        for (uint32_t x = 0; x < pixels; ++x, s1 += lc.stride1)
            for (uint32_t c = 0; c < lc.inChannels; ++c) {
                uint32_t v = ReadSample<Bytes>(sampleAt(c, x), lc.inMask);
                s1[c] = lc.inCopy ? static_cast<uint16_t>(v) : table[c * n + v];
            }
        return;
    }
    for (uint32_t x = 0; x < pixels; ++x, s1 += 4) {
        if (lc.inChannels == 1) {
            uint32_t v = ReadSample<Bytes>(sampleAt(0, x), lc.inMask);
            s1[0] = s1[1] = s1[2] = lc.inCopy ? static_cast<uint16_t>(v) : table[v];
            s1[3] = 0;
            continue;
        }
        for (uint32_t c = 0; c < 4; ++c) {
            if (c >= lc.inChannels) {
                s1[c] = 0;
                continue;
            }
            uint32_t v = ReadSample<Bytes>(sampleAt(c, x), lc.inMask);
            s1[c] = lc.inCopy ? static_cast<uint16_t>(v) : table[c * n + v];
        }
    }
}

// Unpack and Pack for interleaved lines of a fixed channel count: each
// pixel's samples side by side, the scratch values Stride apart.
template <uint32_t Bytes, uint32_t Channels, uint32_t Stride, bool Copy>
void UnpackInterleaved(const LineContext& lc, uint32_t pixels, uint16_t* s1, const uint8_t* in)
{
    if constexpr (Copy && Bytes == 2 && Stride == Channels) {
        // Whole 16-bit samples copied side by side are the line as it is.
        if (lc.inMask == 0xFFFF) {
            std::memcpy(s1, in, size_t{pixels} * Channels * sizeof(uint16_t));
            return;
        }
    }
    const uint16_t* table = CbAs<uint16_t>(lc.t.inputTable);
    const uint32_t n = 1u << lc.t.inputBits;
    for (uint32_t x = 0; x < pixels; ++x, s1 += Stride, in += Channels * Bytes) {
        for (uint32_t c = 0; c < Channels; ++c) {
            const uint32_t v = ReadSample<Bytes>(in + c * Bytes, lc.inMask);
            s1[c] = Copy ? static_cast<uint16_t>(v) : table[c * n + v];
        }
        for (uint32_t c = Channels; c < Stride; ++c)
            s1[c] = 0;
    }
}

// The output table of a sample size: bytes for 8-bit samples.
template <uint32_t Bytes>
auto OutputTable(const QZCMTransform& t)
{
    if constexpr (Bytes == 1)
        return CbAs<const uint8_t>(t.outputBytes);
    else
        return CbAs<const uint16_t>(t.outputTable);
}

template <uint32_t Bytes, uint32_t Channels, bool Copy>
void PackInterleaved(const LineContext& lc, uint32_t pixels, const uint16_t* s2, uint8_t* out)
{
    const auto table = OutputTable<Bytes>(lc.t);
    // Held here: the byte stores could otherwise change it for the compiler.
    const uint32_t stride = lc.stride2;
    for (uint32_t x = 0; x < pixels; ++x, s2 += stride, out += Channels * Bytes)
        for (uint32_t c = 0; c < Channels; ++c)
            WriteSample<Bytes>(out + c * Bytes, Copy ? s2[c] : table[c * 65536 + s2[c]]);
}

template <uint32_t Bytes>
void UnpackThree(const LineContext& lc, uint32_t pixels, uint16_t* s1, const uint8_t* in)
{
    if (lc.core == Core::Table)
        (lc.inCopy ? UnpackInterleaved<Bytes, 3, 3, true> : UnpackInterleaved<Bytes, 3, 3, false>)(lc, pixels, s1, in);
    else
        (lc.inCopy ? UnpackInterleaved<Bytes, 3, 4, true> : UnpackInterleaved<Bytes, 3, 4, false>)(lc, pixels, s1, in);
}

template <uint32_t Bytes>
void PackThree(const LineContext& lc, uint32_t pixels, const uint16_t* s2, uint8_t* out)
{
    (lc.outCopy ? PackInterleaved<Bytes, 3, true> : PackInterleaved<Bytes, 3, false>)(lc, pixels, s2, out);
}

// Stride: the scratch values per pixel, 0 when only `stride` knows it.
template <uint32_t Stride>
void LchInLine(uint32_t pixels, uint32_t stride, uint16_t* s1)
{
    const int16_t* sc = SinCosTable();
    const uint16_t* scale = ChromaScaleTable();
    for (uint32_t x = 0; x < pixels; ++x, s1 += Stride ? Stride : stride) {
        const uint32_t h = s1[2];
        const int32_t c = s1[1] < scale[h] ? s1[1] : scale[h];
        s1[1] = static_cast<uint16_t>(c * sc[2 * h + 1] / 32768 + 32768);
        s1[2] = static_cast<uint16_t>(c * sc[2 * h] / 32768 + 32768);
    }
}

void LchIn(const LineContext& lc, uint32_t pixels, uint16_t* s1)
{
    const auto line = lc.stride1 == 3 ? LchInLine<3> : lc.stride1 == 4 ? LchInLine<4> : LchInLine<0>;
    line(pixels, lc.stride1, s1);
}

void MatrixPortable(const int16_t* m, uint32_t pixels, const uint16_t* s1, uint16_t* s2)
{
    for (uint32_t x = 0; x < pixels; ++x, s1 += 4, s2 += 4) {
        for (int r = 0; r < 3; ++r) {
            int64_t sum = int64_t{m[4 * r]} * s1[0] + int64_t{m[4 * r + 1]} * s1[1] + int64_t{m[4 * r + 2]} * s1[2];
            sum = sum < 0 ? 0 : sum >> 13;
            s2[r] = static_cast<uint16_t>(sum > 65535 ? 65535 : sum);
        }
    }
}

// The four-lane multiply-add form: halved inputs, sums shifted by 12.
void MatrixMmx(const int16_t* m, uint32_t pixels, const uint16_t* s1, uint16_t* s2)
{
    const __m128i rows01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    const __m128i rows2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(65535);
    for (uint32_t x = 0; x < pixels; ++x, s1 += 4, s2 += 4) {
        __m128i v = _mm_srli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1)), 1);
        v = _mm_unpacklo_epi64(v, v);
        __m128i p01 = _mm_madd_epi16(v, rows01);  // r0a r0b r1a r1b
        __m128i p2 = _mm_madd_epi16(v, rows2);    // r2a r2b 0 0
        // Pair the partial sums of each row: [r0a r1a r2a 0] + [r0b r1b r2b 0].
        __m128i a = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(p01), _mm_castsi128_ps(p2), _MM_SHUFFLE(2, 0, 2, 0)));
        __m128i b = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castsi128_ps(p01), _mm_castsi128_ps(p2), _MM_SHUFFLE(3, 1, 3, 1)));
        __m128i sums = _mm_add_epi32(a, b);
        __m128i r = _mm_srai_epi32(sums, 12);
        r = _mm_andnot_si128(_mm_cmpgt_epi32(zero, r), r);
        __m128i over = _mm_cmpgt_epi32(r, top);
        r = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, r));
        // 0 .. 65535 into unsigned words by way of a signed pack.
        const __m128i bias = _mm_set1_epi32(32768);
        r = _mm_packs_epi32(_mm_sub_epi32(r, bias), _mm_sub_epi32(r, bias));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(s2), _mm_xor_si128(r, _mm_set1_epi16(-32768)));
    }
}

// floor(sqrt(v)) without a correction: a double holds v exactly, and the root
// of a non-square below 2^32 lies more than 2^-17 under the next integer, far
// beyond the rounding of a double near 65536, so truncation is the floor.
inline uint32_t IntSqrt(uint32_t v)
{
    return static_cast<uint32_t>(std::sqrt(static_cast<double>(v)));
}

// Back from the stored node value (8192 .. 57343) to 0 .. 65535, rounded:
// (a - 8192) * 65535 / 49151 by the reciprocal 87384 / 2^32. Values below
// 8192 come out negative rather than wrapping.
inline int32_t FromNodeScale(int32_t a)
{
    const int64_t t = static_cast<int64_t>(a - 8192) * 65535 * 87384;
    return static_cast<int32_t>((t + (int64_t{1} << 31)) >> 32);
}

// The hue from a, b and the table index of their ratio, the smaller
// magnitude over the larger times 8192 (any value when a or b is 0).
inline uint16_t HueAt(const uint16_t* t, int32_t a, int32_t b, uint32_t ratio)
{
    if (a == 0 && b == 0)
        return 0;
    if (a == 0)
        return b > 0 ? 16384 : 49152;
    if (b == 0)
        return a > 0 ? 0 : 32768;
    const uint32_t u = t[ratio];
    uint32_t h;
    if ((b < 0 ? -b : b) < (a < 0 ? -a : a))
        h = a > 0 ? (b > 0 ? u : 65536 - u) : (b > 0 ? 32768 - u : 32768 + u);
    else
        h = a > 0 ? (b > 0 ? 16384 - u : 49152 + u) : (b > 0 ? 16384 + u : 49152 - u);
    return static_cast<uint16_t>(h & 0xFFFF);
}

// a and b lie within about 43700 of 0 (a node value back on 0 .. 65535,
// less 32768), so the ratio's numerator fits 32 bits.
uint16_t Hue(const uint16_t* t, int32_t a, int32_t b)
{
    const uint32_t ua = static_cast<uint32_t>(a < 0 ? -a : a), ub = static_cast<uint32_t>(b < 0 ? -b : b);
    const uint32_t ratio = ua == 0 || ub == 0 ? 0 : ub < ua ? ub * 8192 / ua : ua * 8192 / ub;
    return HueAt(t, a, b, ratio);
}

// The scratch values four apart (LchOut runs on four-word lines only); Pass:
// the values are on 0 .. 65535 already, not on the node scale.
template <bool Pass>
void LchOutLine(uint32_t pixels, uint16_t* s2)
{
    const uint16_t* atan = AtanTable();
    for (uint32_t x = 0; x < pixels; ++x, s2 += 4) {
        const int32_t a = (Pass ? s2[1] : FromNodeScale(s2[1])) - 32768;
        const int32_t b = (Pass ? s2[2] : FromNodeScale(s2[2])) - 32768;
        const uint64_t sum = uint64_t(int64_t{a} * a) + uint64_t(int64_t{b} * b);
        s2[1] = static_cast<uint16_t>(sum > 0xFFFFFFFFull ? 65535 : IntSqrt(static_cast<uint32_t>(sum)));
        s2[2] = Hue(atan, a, b);
    }
}

#if defined(__GNUC__)
#define QRV_AVX2 __attribute__((target("avx2")))

// LchOutLine on four pixels at a time, the arithmetic in doubles, which hold
// every value on the way exactly: the node scale's product lies below 2^50
// and scaling it by 2^-32 loses nothing, so its floor is the shift's; the
// sum of squares lies below 2^33, its root truncated is IntSqrt's floor and
// the bound of 65535 takes the sums past 32 bits as LchOutLine does; the
// ratio's quotient (below 2^13) lies at least 2^-16 from the next integer,
// far beyond a double's rounding, so truncation is the integer division.
// Word w of each of four pixels' four, as doubles on 0 .. 65535 less 32768.
template <bool Pass, int W>
QRV_AVX2 inline __m256d LchOutChannel(__m256i line)
{
    const __m256i words = _mm256_and_si256(_mm256_srli_epi64(line, 16 * W), _mm256_set1_epi64x(0xFFFF));
    const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256d v = _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(words, lows)));
    if (Pass)
        return _mm256_sub_pd(v, _mm256_set1_pd(32768.0));
    // FromNodeScale: ((v - 8192) * 65535 * 87384 + 2^31) >> 32.
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(v, _mm256_set1_pd(8192.0)),
                                                  _mm256_set1_pd(65535.0 * 87384.0)),
                                    _mm256_set1_pd(2147483648.0));
    return _mm256_sub_pd(_mm256_floor_pd(_mm256_mul_pd(t, _mm256_set1_pd(1.0 / 4294967296.0))),
                         _mm256_set1_pd(32768.0));
}

// HueAt on four pixels without branches, the quadrant as masks: where
// |b| < |a| the base is 0 (a, b > 0), 65536 (a > 0 >= b) or 32768 (a <= 0),
// elsewhere 16384 or 49152 by b's sign; u adds where a > 0 and b > 0 agree
// and |b| < |a|, or disagree and not. The axes come out right with u = 0;
// a and b both 0 is the one case outside the rule.
QRV_AVX2 inline __m128i HueAt4(__m128i a, __m128i b, __m128i u)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = _mm_cmpgt_epi32(a, zero), pb = _mm_cmpgt_epi32(b, zero);
    const __m128i nearA = _mm_cmpgt_epi32(_mm_abs_epi32(a), _mm_abs_epi32(b));
    const __m128i plus = _mm_cmpeq_epi32(_mm_cmpeq_epi32(pa, pb), nearA);
    const __m128i baseNearA =
        _mm_blendv_epi8(_mm_set1_epi32(32768), _mm_andnot_si128(pb, _mm_set1_epi32(65536)), pa);
    const __m128i baseNearB = _mm_sub_epi32(_mm_set1_epi32(49152), _mm_and_si128(pb, _mm_set1_epi32(32768)));
    const __m128i base = _mm_blendv_epi8(baseNearB, baseNearA, nearA);
    const __m128i h = _mm_add_epi32(base, _mm_blendv_epi8(_mm_sub_epi32(zero, u), u, plus));
    const __m128i origin = _mm_and_si128(_mm_cmpeq_epi32(a, zero), _mm_cmpeq_epi32(b, zero));
    return _mm_andnot_si128(origin, _mm_and_si128(h, _mm_set1_epi32(0xFFFF)));
}

template <bool Pass>
QRV_AVX2 void LchOutLineAvx2(uint32_t pixels, uint16_t* s2)
{
    const uint16_t* atan = AtanTable();
    const __m256d sign = _mm256_set1_pd(-0.0);
    uint32_t x = 0;
    for (; x + 4 <= pixels; x += 4, s2 += 16) {
        const __m256i line = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s2));
        const __m256d a = LchOutChannel<Pass, 1>(line), b = LchOutChannel<Pass, 2>(line);
        const __m256d sum = _mm256_add_pd(_mm256_mul_pd(a, a), _mm256_mul_pd(b, b));
        const __m128i chroma = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_sqrt_pd(sum), _mm256_set1_pd(65535.0)));
        const __m256d ua = _mm256_andnot_pd(sign, a), ub = _mm256_andnot_pd(sign, b);
        const __m256d lo = _mm256_min_pd(ua, ub), hi = _mm256_max_pd(ua, ub);
        // With a or b 0 the index is 0, also for a zero divisor (both 0).
        const __m128i ratio = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_mul_pd(lo, _mm256_set1_pd(8192.0)),
                                                                _mm256_max_pd(hi, _mm256_set1_pd(1.0))));
        alignas(16) int32_t ri[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(ri), ratio);
        const __m128i u = _mm_setr_epi32(atan[ri[0]], atan[ri[1]], atan[ri[2]], atan[ri[3]]);
        const __m128i hue = HueAt4(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b), u);
        // Chroma and hue into words 1 and 2 of each pixel, words 0 and 3 as they were.
        const __m256i words = _mm256_slli_epi64(
            _mm256_cvtepu32_epi64(_mm_or_si128(chroma, _mm_slli_epi32(hue, 16))), 16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s2), _mm256_blend_epi16(line, words, 0x66));
    }
    LchOutLine<Pass>(pixels - x, s2);
}

bool HaveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

void LchOutWith(bool wide, bool pass, uint32_t pixels, uint16_t* s2)
{
#if defined(__GNUC__)
    static const bool avx2 = HaveAvx2();
    if (wide && avx2) {
        (pass ? LchOutLineAvx2<true> : LchOutLineAvx2<false>)(pixels, s2);
        return;
    }
#endif
    (pass ? LchOutLine<true> : LchOutLine<false>)(pixels, s2);
}

namespace {

void LchOut(const LineContext& lc, uint32_t pixels, uint16_t* s2)
{
    LchOutWith(UseMmx(), lc.core == Core::PassThrough, pixels, s2);
}

template <uint32_t Bytes, class SampleAt>
void Pack(const LineContext& lc, uint32_t pixels, const uint16_t* s2, SampleAt sampleAt)
{
    const auto table = OutputTable<Bytes>(lc.t);
    if (lc.outChannels == 1) {
        const uint32_t pick = lc.core == Core::Matrix ? 1 : 0;
        for (uint32_t x = 0; x < pixels; ++x, s2 += lc.stride2) {
            const uint16_t v = s2[pick];
            WriteSample<Bytes>(sampleAt(0, x), lc.outCopy ? v : table[v]);
        }
        return;
    }
    for (uint32_t x = 0; x < pixels; ++x, s2 += lc.stride2)
        for (uint32_t c = 0; c < lc.outChannels; ++c) {
            const uint16_t v = s2[c];
            WriteSample<Bytes>(sampleAt(c, x), lc.outCopy ? v : table[c * 65536 + v]);
        }
}

// Three channels that the matrix keeps apart: the line path's stages of
// each channel come down to one lookup of the table that they filled.
bool KeepsChannelsApart(const QZCMTransform& t, const int16_t* m, bool planar)
{
    return !planar && t.inputChannels == 3 && t.outputChannels == 3 && t.inputBits <= 16 &&
           t.inputSpace != kSigLch && t.outputSpace != kSigLch && m[1] == 0 && m[2] == 0 && m[4] == 0 &&
           m[6] == 0 && m[8] == 0 && m[9] == 0;
}

// Fills the direct table by running every input sample through the line
// path's unpack, kernel and pack, a chunk at a time; 0 or 2.
int MakeDirectTable(QZCMTransform& t, const LineContext& lc, bool mmx)
{
    const uint32_t n = 1u << t.inputBits;
    t.directKernel = 0;
    if (CbSetLength(t.direct, uint64_t{3} * n, sizeof(uint16_t), 1) != 0)
        return 2;
    uint16_t* direct = CbAs<uint16_t>(t.direct);
    const uint16_t* in = CbAs<uint16_t>(t.inputTable);
    const uint16_t* out = CbAs<uint16_t>(t.outputTable);
    const int16_t* m = CbAs<int16_t>(t.matrix);
    constexpr uint32_t kChunk = 256;
    uint16_t s1[4 * kChunk], s2[4 * kChunk];
    for (uint32_t v0 = 0; v0 < n; v0 += kChunk) {
        const uint32_t count = n - v0 < kChunk ? n - v0 : kChunk;
        for (uint32_t i = 0; i < count; ++i) {
            for (uint32_t c = 0; c < 3; ++c)
                s1[4 * i + c] = lc.inCopy ? static_cast<uint16_t>(v0 + i) : in[c * n + v0 + i];
            s1[4 * i + 3] = 0;
        }
        (mmx ? MatrixMmx : MatrixPortable)(m, count, s1, s2);
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < 3; ++c)
                direct[c * n + v0 + i] = lc.outCopy ? s2[4 * i + c] : out[c * 65536 + s2[4 * i + c]];
    }
    t.directKernel = mmx ? 2 : 1;
    return 0;
}

// 8-bit lines of three interleaved channels through the MMX matrix in one
// pass. MatrixMmx sums each row's products of the halved unpacked values in
// 32 bits, wrapping; no product or pair of them overflows, and a wrapping sum
// is the same in any order, so the products of each channel's 256 samples
// with the three rows, made first, sum to MatrixMmx's bits exactly.
struct MatrixProducts {
    int32_t rows[3][256][4];  // channel, sample: rows 0..2 and a 0 (the unpacked fourth value)
};

// What the unpack stage makes of each 8-bit sample of three channels, channel
// by channel.
void UnpackedSamples(const LineContext& lc, uint16_t* values)
{
    const uint16_t* table = CbAs<uint16_t>(lc.t.inputTable);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v)
            values[c * 256 + v] = lc.inCopy ? static_cast<uint16_t>(v) : table[c * 256 + v];
}

void MakeMatrixProducts(const LineContext& lc, const int16_t* m, MatrixProducts& p)
{
    uint16_t values[3 * 256];
    UnpackedSamples(lc, values);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t half = values[c * 256 + v] >> 1;
            for (uint32_t r = 0; r < 3; ++r)
                p.rows[c][v][r] = static_cast<int32_t>(static_cast<uint32_t>(m[4 * r + c]) * half);
            p.rows[c][v][3] = 0;
        }
}

// Sums of a pixel's products shifted by 12 as MatrixMmx does.
inline __m128i MatrixSums(const MatrixProducts& p, const uint8_t* in)
{
    const auto row = [&](uint32_t c) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.rows[c][in[c]]));
    };
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(row(0), row(1)), row(2)), 12);
}

void MatrixLine8(const MatrixProducts& p, const uint8_t* table, uint32_t pixels, const uint8_t* in, uint8_t* out)
{
    // Less 32768 the signed pack clamps to MatrixMmx's 0 .. 65535.
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(-32768);
    const auto put = [&](uint8_t* o, uint32_t v0, uint32_t v1, uint32_t v2) {
        o[0] = table[v0];
        o[1] = table[65536 + v1];
        o[2] = table[2 * 65536 + v2];
    };
    uint32_t x = 0;
    for (; x + 2 <= pixels; x += 2, in += 6, out += 6) {
        const __m128i a = _mm_sub_epi32(MatrixSums(p, in), bias);
        const __m128i b = _mm_sub_epi32(MatrixSums(p, in + 3), bias);
        const __m128i w = _mm_xor_si128(_mm_packs_epi32(a, b), flip);
        put(out, _mm_extract_epi16(w, 0), _mm_extract_epi16(w, 1), _mm_extract_epi16(w, 2));
        put(out + 3, _mm_extract_epi16(w, 4), _mm_extract_epi16(w, 5), _mm_extract_epi16(w, 6));
    }
    if (x < pixels) {
        const __m128i a = _mm_sub_epi32(MatrixSums(p, in), bias);
        const __m128i w = _mm_xor_si128(_mm_packs_epi32(a, a), flip);
        put(out, _mm_extract_epi16(w, 0), _mm_extract_epi16(w, 1), _mm_extract_epi16(w, 2));
    }
}

// The cells of the unpacked values of 8-bit samples, where the table's kernel
// takes them.
bool CellsOfSamples(const LineContext& lc, SampleCells& cells)
{
    uint16_t values[3 * 256];
    UnpackedSamples(lc, values);
    return lc.t.lut->CellsOfBytes(values, cells);
}

// The lines MatrixLine8 serves: what the line path would do with them is
// unpack, MatrixMmx and pack alone, each sample one byte. (An 8-bit output
// table is never taken for a copy.)
bool MatrixLine8Serves(const QZCMTransform& t, const LineContext& lc, bool mmx, bool planar)
{
    return mmx && !planar && !lc.outCopy && lc.core == Core::Matrix && t.inputChannels == 3 && t.outputChannels == 3 &&
           t.inputBits == 8 && t.outputBits == 8 && t.inputSpace != kSigLch && t.outputSpace != kSigLch &&
           CbHasData(t.outputBytes);
}

template <uint32_t InBytes, uint32_t OutBytes>
void DirectLine(const uint16_t* direct, uint32_t n, uint16_t mask, uint32_t pixels, const uint8_t* in, uint8_t* out)
{
    const uint16_t* t0 = direct;
    const uint16_t* t1 = direct + n;
    const uint16_t* t2 = direct + 2 * n;
    for (uint32_t x = 0; x < pixels; ++x, in += 3 * InBytes, out += 3 * OutBytes) {
        WriteSample<OutBytes>(out, t0[ReadSample<InBytes>(in, mask)]);
        WriteSample<OutBytes>(out + OutBytes, t1[ReadSample<InBytes>(in + InBytes, mask)]);
        WriteSample<OutBytes>(out + 2 * OutBytes, t2[ReadSample<InBytes>(in + 2 * InBytes, mask)]);
    }
}

bool GroupSet(uint32_t mask, uint32_t channels)
{
    const uint32_t group = channels >= 4 ? 0xF : (1u << channels) - 1;
    return channels > 0 && (mask & group) == group;
}

}  // namespace

int ProcessPixels(QZCMTransform& t, int32_t pixels, int32_t lines, const PixelLayout& layout)
{
    Core core;
    if (t.passThrough)
        core = Core::PassThrough;
    else if (CbHasData(t.matrix))
        core = Core::Matrix;
    else if (t.lut)
        core = Core::Table;
    else
        return 9;

    LineContext lc{t, core, t.inputChannels, t.outputChannels, 4, 4, 0, 0, 0xFFFF, false, false};
    if (core == Core::Table) {
        lc.stride1 = t.inputChannels;
        lc.stride2 = t.outputChannels == 1 ? 1 : 4;
    }
    lc.inBytes = (t.inputBits + 7) / 8;
    lc.outBytes = (t.outputBits + 7) / 8;
    lc.inMask = static_cast<uint16_t>((1u << t.inputBits) - 1);
    lc.inCopy = GroupSet(t.inputIdentityMask, t.inputChannels);
    lc.outCopy = !layout.planar && GroupSet(t.outputIdentityMask, t.outputChannels);

    // The one-output kernels work in whole groups of four pixels.
    const uint64_t rounded = (static_cast<uint64_t>(pixels) + 3) & ~uint64_t{3};
    const uint64_t need1 = core == Core::Table ? rounded * lc.stride1 : rounded * 4 + 16;
    const uint64_t need2 = rounded * lc.stride2 + 16;
    if (CbSetLength(t.scratch[0], need1, sizeof(uint16_t), core == Core::Table ? 1 : 8) != 0 ||
        CbSetLength(t.scratch[1], need2, sizeof(uint16_t), 8) != 0)
        return 2;
    uint16_t* s1 = CbAs<uint16_t>(t.scratch[0]);
    uint16_t* s2 = CbAs<uint16_t>(t.scratch[1]);

    const int64_t inPixelBytes = int64_t{lc.inBytes} * (layout.planar ? 1 : t.inputChannels);
    const int64_t outPixelBytes = int64_t{lc.outBytes} * (layout.planar ? 1 : t.outputChannels);
    const int64_t inLine = layout.inLineBytes ? layout.inLineBytes : int64_t{lc.inBytes} * t.inputChannels * pixels;
    const int64_t outLine =
        layout.outLineBytes ? layout.outLineBytes : int64_t{lc.outBytes} * t.outputChannels * pixels;
    const int64_t inPlane = layout.inPlaneBytes ? layout.inPlaneBytes : int64_t{lc.inBytes} * pixels;
    const int64_t outPlane = layout.outPlaneBytes ? layout.outPlaneBytes : int64_t{lc.outBytes} * pixels;
    const int64_t inChannelStep = layout.planar ? inPlane : lc.inBytes;
    const int64_t outChannelStep = layout.planar ? outPlane : lc.outBytes;
    const bool mmx = UseMmx();
    // Lines of three interleaved channels, the images' usual layout, go through loops made for them.
    const bool interleavedIn = !layout.planar && t.inputChannels == 3;
    const bool interleavedOut = !layout.planar && t.outputChannels == 3;
    const int16_t* matrix = CbAs<int16_t>(t.matrix);

    if (core == Core::Matrix && KeepsChannelsApart(t, matrix, layout.planar)) {
        if (t.directKernel != (mmx ? 2 : 1) && MakeDirectTable(t, lc, mmx) != 0)
            return 2;
        const uint16_t* direct = CbAs<uint16_t>(t.direct);
        const uint32_t n = 1u << t.inputBits;
        auto line = lc.inBytes == 1 ? (lc.outBytes == 1 ? DirectLine<1, 1> : DirectLine<1, 2>)
                                    : (lc.outBytes == 1 ? DirectLine<2, 1> : DirectLine<2, 2>);
        for (int32_t y = 0; y < lines; ++y)
            line(direct, n, lc.inMask, static_cast<uint32_t>(pixels), layout.in + y * inLine,
                 layout.out + y * outLine);
        return 0;
    }

    // Below some lines' worth of pixels the products cost more than they save.
    if (MatrixLine8Serves(t, lc, mmx, layout.planar) && int64_t{pixels} * lines >= 1024) {
        MatrixProducts products;
        MakeMatrixProducts(lc, matrix, products);
        const uint8_t* table = CbAs<const uint8_t>(t.outputBytes);
        for (int32_t y = 0; y < lines; ++y)
            MatrixLine8(products, table, static_cast<uint32_t>(pixels), layout.in + y * inLine, layout.out + y * outLine);
        return 0;
    }

    // 8-bit samples of three channels into a grid table: the cells of every
    // sample are found once for all lines, and the kernel reads the samples.
    SampleCells cells;
    const bool byteCells = core == Core::Table && interleavedIn && t.inputBits == 8 && t.inputSpace != kSigLch &&
                           int64_t{pixels} * lines >= 1024 && CellsOfSamples(lc, cells);

    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t* inLineStart = layout.in + y * inLine;
        uint8_t* outLineStart = layout.out + y * outLine;
        auto inAt = [&](uint32_t c, uint32_t x) { return inLineStart + c * inChannelStep + x * inPixelBytes; };
        if (byteCells)
            t.lut->InterpolateBytes(cells, inLineStart, s2, pixels);
        else if (interleavedIn && lc.inBytes == 1)
            UnpackThree<1>(lc, pixels, s1, inLineStart);
        else if (interleavedIn)
            UnpackThree<2>(lc, pixels, s1, inLineStart);
        else if (lc.inBytes == 1)
            Unpack<1>(lc, pixels, s1, inAt);
        else
            Unpack<2>(lc, pixels, s1, inAt);
        if (t.inputSpace == kSigLch && lc.inChannels >= 3)
            LchIn(lc, pixels, s1);
        switch (core) {
        case Core::PassThrough:
            std::memcpy(s2, s1, size_t{4} * pixels * sizeof(uint16_t));
            break;
        case Core::Table:
            if (!byteCells)
                t.lut->Interpolate(s1, s2, pixels);
            break;
        case Core::Matrix:
            (mmx ? MatrixMmx : MatrixPortable)(matrix, pixels, s1, s2);
            break;
        }
        if (t.outputSpace == kSigLch && lc.stride2 == 4)
            LchOut(lc, pixels, s2);
        auto outAt = [&](uint32_t c, uint32_t x) { return outLineStart + c * outChannelStep + x * outPixelBytes; };
        if (interleavedOut && lc.outBytes == 1)
            PackThree<1>(lc, pixels, s2, outLineStart);
        else if (interleavedOut)
            PackThree<2>(lc, pixels, s2, outLineStart);
        else if (lc.outBytes == 1)
            Pack<1>(lc, pixels, s2, outAt);
        else
            Pack<2>(lc, pixels, s2, outAt);
    }
    return 0;
}

}  // namespace qrv
