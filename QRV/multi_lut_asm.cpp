#include "QRV/multi_lut_asm.h"

#include <emmintrin.h>
#if defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cstring>

// SSE2 gives the same lane results as the MMX instructions the kernels were
// designed for, and leaves no multimedia state to clear afterwards.

namespace qrv {

namespace {

inline __m128i Halve(__m128i v)
{
    return _mm_srli_epi16(v, 1);
}

// a + floor((b - a) * f / 32768) on halved lanes: bits 15..30 of the 32-bit
// product, put together from its high and low halves.
inline __m128i Lerp(__m128i a, __m128i b, __m128i f)
{
    __m128i d = _mm_sub_epi16(b, a);
    __m128i lo = _mm_mullo_epi16(d, f);
    __m128i hi = _mm_mulhi_epi16(d, f);
    return _mm_add_epi16(a, _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15)));
}

inline __m128i Splat(uint32_t f)
{
    return _mm_set1_epi16(static_cast<short>(f));
}

inline __m128i Load4(const uint16_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline __m128i Load8(const uint16_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store4(uint16_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i HighToLow(__m128i v)
{
    return _mm_unpackhi_epi64(v, v);
}

// Kernel 0: one input, one output, four pixels per step.
void Kernel0(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    for (uint32_t p = 0; p < count; p += 4, in += 4, out += 4) {
        alignas(16) uint16_t a[4], b[4], f[4];
        for (int i = 0; i < 4; ++i) {
            uint32_t cell, frac;
            AsmCellFraction(in[i], 256, cell, frac);
            a[i] = nodes[cell];
            b[i] = nodes[cell + 1];
            f[i] = static_cast<uint16_t>(frac);
        }
        __m128i r = Lerp(Halve(Load4(a)), Halve(Load4(b)), Load4(f));
        Store4(out, _mm_slli_epi16(r, 1));
    }
}

// Kernel 1: one input, four node words, one pixel per step; a fraction of 0
// copies the node unchanged.
void Kernel1(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    for (uint32_t p = 0; p < count; ++p, ++in, out += 4) {
        uint32_t cell, frac;
        AsmCellFraction(in[0], 256, cell, frac);
        const uint16_t* c = nodes + cell * 4;
        if (frac == 0) {
            std::memcpy(out, c, 8);
            continue;
        }
        __m128i pair = Halve(Load8(c));
        __m128i r = Lerp(pair, HighToLow(pair), Splat(frac));
        Store4(out, _mm_slli_epi16(r, 1));
    }
}

// Kernel 2: three inputs, one output, four pixels per step; axes 0, 1, 2.
void Kernel2(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    constexpr uint32_t A0 = 1024, A1 = 32, A2 = 1;
    for (uint32_t p = 0; p < count; p += 4, in += 12, out += 4) {
        alignas(16) uint16_t lower[4][4], upper[4][4], f[3][4];
        for (int i = 0; i < 4; ++i) {
            uint32_t c0, c1, c2, f0, f1, f2;
            AsmCellFraction(in[3 * i], 32, c0, f0);
            AsmCellFraction(in[3 * i + 1], 32, c1, f1);
            AsmCellFraction(in[3 * i + 2], 32, c2, f2);
            const uint16_t* c = nodes + c0 * A0 + c1 * A1 + c2 * A2;
            const uint32_t off[4] = {0, A2, A1, A1 + A2};
            for (int k = 0; k < 4; ++k) {
                lower[k][i] = c[off[k]];
                upper[k][i] = f0 != 0 ? c[A0 + off[k]] : 0;
            }
            f[0][i] = static_cast<uint16_t>(f0);
            f[1][i] = static_cast<uint16_t>(f1);
            f[2][i] = static_cast<uint16_t>(f2);
        }
        __m128i f0 = Load4(f[0]), f1 = Load4(f[1]), f2 = Load4(f[2]);
        __m128i v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = Lerp(Halve(Load4(lower[k])), Halve(Load4(upper[k])), f0);
        __m128i t = Lerp(v[0], v[2], f1);
        __m128i u = Lerp(v[1], v[3], f1);
        Store4(out, _mm_slli_epi16(Lerp(t, u, f2), 1));
    }
}

// Kernel 3: three inputs, four node words. A pixel's cell comes from a
// source of cells: the node offset of its corner and its three fractions,
// from 16-bit values or from 8-bit samples through tables made ahead.
struct Cell3 {
    uint32_t offset, f0, f1, f2;
};

constexpr uint32_t kA0 = 4096, kA1 = 128, kA2 = 4;
// A slab of the table stepped along axis 0 and a cache line: slabs a power
// of two apart would meet in the same few cache sets.
constexpr uint32_t kSlabWords = kA0 + 32;

struct WordCells {
    static constexpr bool kAxis0Done = false;
    const uint16_t* in;
    Cell3 operator()(uint32_t p) const
    {
        Cell3 k;
        uint32_t c0, c1, c2;
        AsmCellFraction(in[3 * p], 32, c0, k.f0);
        AsmCellFraction(in[3 * p + 1], 32, c1, k.f1);
        AsmCellFraction(in[3 * p + 2], 32, c2, k.f2);
        k.offset = c0 * kA0 + c1 * kA1 + c2 * kA2;
        return k;
    }
};

// 8-bit samples read cells of a table stepped along axis 0 ahead (the
// node offset of axis 0 picks the sample's slab), so f0 is not needed.
struct ByteCells {
    static constexpr bool kAxis0Done = true;
    const uint8_t* in;
    const SampleCells& cells;
    Cell3 operator()(uint32_t p) const
    {
        const uint8_t* s = in + 3 * p;
        return {cells.offset[0][s[0]] + cells.offset[1][s[1]] + cells.offset[2][s[2]], 0, cells.fraction[1][s[1]],
                cells.fraction[2][s[2]]};
    }
};

// Each register holds a corner pair along axis 2, which lies side by side in
// the table. Kernel3Pair does axes 0 and 1 of one pixel.
inline __m128i Kernel3Pair(const Cell3& k, const uint16_t* nodes)
{
    const uint16_t* c = nodes + k.offset;
    __m128i lo = Halve(Load8(c));        // (0,0,0) (0,0,1)
    __m128i hi = Halve(Load8(c + kA1));  // (0,1,0) (0,1,1)
    // With fraction 0 the step along axis 0 gives the corner itself; it then
    // reads the corner again, since the last node has nothing above it.
    const uint16_t* up = c + (k.f0 != 0 ? kA0 : 0);
    const __m128i w = Splat(k.f0);
    lo = Lerp(lo, Halve(Load8(up)), w);
    hi = Lerp(hi, Halve(Load8(up + kA1)), w);
    return Lerp(lo, hi, Splat(k.f1));
}

// Kernel3Pair on a slab already stepped along axis 0 (halved, as Lerp gives it).
inline __m128i Axis1Pair(const Cell3& k, const uint16_t* slabs)
{
    const uint16_t* c = slabs + k.offset;
    return Lerp(Load8(c), Load8(c + kA1), Splat(k.f1));
}

template <class Cells>
inline __m128i PairOf(const Cell3& k, const uint16_t* nodes)
{
    if constexpr (Cells::kAxis0Done)
        return Axis1Pair(k, nodes);
    else
        return Kernel3Pair(k, nodes);
}

// Pixels first .. count - 1, two per step: the step along axis 2 and the
// store take both in one register. A last odd pixel goes on its own.
template <class Cells>
inline void Kernel3Run(const Cells& cells, uint32_t first, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    uint32_t p = first;
    for (; p + 2 <= count; p += 2, out += 8) {
        const Cell3 ka = cells(p), kb = cells(p + 1);
        const __m128i a = PairOf<Cells>(ka, nodes);
        const __m128i b = PairOf<Cells>(kb, nodes);
        __m128i w = _mm_cvtsi32_si128(static_cast<int>(ka.f2 | kb.f2 << 16));
        w = _mm_unpacklo_epi16(w, w);
        w = _mm_unpacklo_epi32(w, w);  // fa in the low four lanes, fb in the high four
        const __m128i r = Lerp(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b), w);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_slli_epi16(r, 1));
    }
    if (p < count) {
        const Cell3 k = cells(p);
        const __m128i tu = PairOf<Cells>(k, nodes);
        Store4(out, _mm_slli_epi16(Lerp(tu, HighToLow(tu), Splat(k.f2)), 1));
    }
}

void Kernel3(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    Kernel3Run(WordCells{in}, 0, out, nodes, count);
}

#if defined(__GNUC__)
#define QRV_AVX2 __attribute__((target("avx2")))

bool HaveAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

QRV_AVX2 inline __m256i Halve(__m256i v)
{
    return _mm256_srli_epi16(v, 1);
}

// Lerp on sixteen lanes, lane for lane the same.
QRV_AVX2 inline __m256i Lerp(__m256i a, __m256i b, __m256i f)
{
    __m256i d = _mm256_sub_epi16(b, a);
    __m256i lo = _mm256_mullo_epi16(d, f);
    __m256i hi = _mm256_mulhi_epi16(d, f);
    return _mm256_add_epi16(a, _mm256_or_si256(_mm256_slli_epi16(hi, 1), _mm256_srli_epi16(lo, 15)));
}

// Eight words at a below eight words at b.
QRV_AVX2 inline __m256i Load8x2(const uint16_t* a, const uint16_t* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load8(a)), Load8(b), 1);
}

QRV_AVX2 inline __m256i Splat2(uint32_t a, uint32_t b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Splat(a)), Splat(b), 1);
}

// Axes 0 and 1 of two pixels side by side, Kernel3Pair's lerps on both at
// once: the corner pairs along axis 2 in quarters (a0 a1 b0 b1).
QRV_AVX2 inline __m256i Kernel3Pairs(const Cell3& ka, const Cell3& kb, const uint16_t* nodes)
{
    const uint16_t* a = nodes + ka.offset;
    const uint16_t* b = nodes + kb.offset;
    const uint16_t* aUp = a + (ka.f0 != 0 ? kA0 : 0);
    const uint16_t* bUp = b + (kb.f0 != 0 ? kA0 : 0);
    const __m256i w0 = Splat2(ka.f0, kb.f0);
    const __m256i lo = Lerp(Halve(Load8x2(a, b)), Halve(Load8x2(aUp, bUp)), w0);
    const __m256i hi = Lerp(Halve(Load8x2(a + kA1, b + kA1)), Halve(Load8x2(aUp + kA1, bUp + kA1)), w0);
    return Lerp(lo, hi, Splat2(ka.f1, kb.f1));
}

QRV_AVX2 inline __m256i Axis1Pairs(const Cell3& ka, const Cell3& kb, const uint16_t* slabs)
{
    const uint16_t* a = slabs + ka.offset;
    const uint16_t* b = slabs + kb.offset;
    return Lerp(Load8x2(a, b), Load8x2(a + kA1, b + kA1), Splat2(ka.f1, kb.f1));
}

template <class Cells>
QRV_AVX2 inline __m256i PairsOf(const Cell3& ka, const Cell3& kb, const uint16_t* nodes)
{
    if constexpr (Cells::kAxis0Done)
        return Axis1Pairs(ka, kb, nodes);
    else
        return Kernel3Pairs(ka, kb, nodes);
}

// Kernel 3 four pixels a step: two pairs through Kernel3Pairs, then Kernel3's
// step along axis 2 on all four, so every word is the one Kernel3 gives.
template <class Cells>
QRV_AVX2 inline void Kernel3Avx2Run(const Cells& source, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    // A copy the stores cannot reach, which keeps its pointers in registers.
    const Cells cells = source;
    // The low word of each quarter in all four of its words.
    const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8,
                                            9, 8, 9, 8, 9, 8, 9);
    uint32_t p = 0;
    for (; p + 4 <= count; p += 4, out += 16) {
        const Cell3 ka = cells(p), kb = cells(p + 1), kc = cells(p + 2), kd = cells(p + 3);
        const __m256i ab = PairsOf<Cells>(ka, kb, nodes);
        const __m256i cd = PairsOf<Cells>(kc, kd, nodes);
        // a0 b0 c0 d0 against a1 b1 c1 d1, in the quarters of each.
        const __m256i zero = _mm256_unpacklo_epi64(ab, cd);  // a0 c0 | b0 d0
        const __m256i one = _mm256_unpackhi_epi64(ab, cd);   // a1 c1 | b1 d1
        const __m128i f = _mm_setr_epi32(static_cast<int>(ka.f2), static_cast<int>(kc.f2), static_cast<int>(kb.f2),
                                         static_cast<int>(kd.f2));
        const __m256i w = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(f), spread);  // fa fc | fb fd, four lanes each
        const __m256i r = _mm256_slli_epi16(Lerp(zero, one, w), 1);  // a c | b d
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(r, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    if (p < count)
        Kernel3Run(cells, p, out, nodes, count);
}

QRV_AVX2 void Kernel3Avx2(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    Kernel3Avx2Run(WordCells{in}, out, nodes, count);
}
#endif

// Kernel 4: four inputs, one output, four pixels per step; axes 1, 2, 3 on
// the slab of axis 0, the same on the next slab, then axis 0.
void Kernel4(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    constexpr uint32_t A0 = 4096, A1 = 256, A2 = 16, A3 = 1;
    for (uint32_t p = 0; p < count; p += 4, in += 16, out += 4) {
        alignas(16) uint16_t slab[2][8][4], f[4][4];
        for (int i = 0; i < 4; ++i) {
            uint32_t c[4], fr[4];
            for (int k = 0; k < 4; ++k) {
                AsmCellFraction(in[4 * i + k], 16, c[k], fr[k]);
                f[k][i] = static_cast<uint16_t>(fr[k]);
            }
            const uint16_t* base = nodes + c[0] * A0 + c[1] * A1 + c[2] * A2 + c[3] * A3;
            for (int m = 0; m < 8; ++m) {
                uint32_t off = (m >> 2 & 1) * A1 + (m >> 1 & 1) * A2 + (m & 1) * A3;
                slab[0][m][i] = base[off];
                slab[1][m][i] = fr[0] != 0 ? base[A0 + off] : 0;
            }
        }
        __m128i f0 = Load4(f[0]), f1 = Load4(f[1]), f2 = Load4(f[2]), f3 = Load4(f[3]);
        __m128i s[2];
        for (int sl = 0; sl < 2; ++sl) {
            __m128i v[8];
            for (int m = 0; m < 8; ++m)
                v[m] = Halve(Load4(slab[sl][m]));
            for (int m = 0; m < 4; ++m)
                v[m] = Lerp(v[m], v[m + 4], f1);
            for (int m = 0; m < 2; ++m)
                v[m] = Lerp(v[m], v[m + 2], f2);
            s[sl] = Lerp(v[0], v[1], f3);
        }
        Store4(out, _mm_slli_epi16(Lerp(s[0], s[1], f0), 1));
    }
}

// Kernel 5: four inputs, four node words, one pixel per step; axes 0, 2, 3 on
// the slab of axis 1, the same on the next slab when its fraction is not 0,
// then axis 1. Registers hold corner pairs along axis 3.
void Kernel5(const uint16_t* in, uint16_t* out, const uint16_t* nodes, uint32_t count)
{
    constexpr uint32_t A0 = 16384, A1 = 1024, A2 = 64, A3 = 4;
    for (uint32_t p = 0; p < count; ++p, in += 4, out += 4) {
        uint32_t c[4], f[4];
        for (int k = 0; k < 4; ++k)
            AsmCellFraction(in[k], 16, c[k], f[k]);
        const uint16_t* base = nodes + c[0] * A0 + c[1] * A1 + c[2] * A2 + c[3] * A3;
        __m128i w0 = Splat(f[0]), w2 = Splat(f[2]), w3 = Splat(f[3]);
        auto slab = [&](const uint16_t* s) {
            __m128i lo = Halve(Load8(s));
            __m128i hi = Halve(Load8(s + A2));
            if (f[0] != 0) {
                lo = Lerp(lo, Halve(Load8(s + A0)), w0);
                hi = Lerp(hi, Halve(Load8(s + A0 + A2)), w0);
            }
            __m128i pair = Lerp(lo, hi, w2);
            return Lerp(pair, HighToLow(pair), w3);
        };
        __m128i r = slab(base);
        if (f[1] != 0)
            r = Lerp(r, slab(base + A1), Splat(f[1]));
        Store4(out, _mm_slli_epi16(r, 1));
    }
}

}  // namespace

CMultiLutAsm::CMultiLutAsm(uint32_t grid, uint32_t inputs, uint32_t outputs, int family, bool wide)
    : CMultiLutWorkBase(grid, inputs, outputs)
{
    static const Kernel kFamily0[6] = {Kernel0, Kernel1, Kernel2, Kernel3, Kernel4, Kernel5};
    int inKind = inputs == 1 ? 0 : inputs == 3 ? 1 : inputs == 4 ? 2 : -1;
    int outKind = outputs == 1 ? 0 : outputs == 3 || outputs == 4 ? 1 : -1;
    if (family == 0 && inKind >= 0 && outKind >= 0 && grid == GridForInputs(inputs))
        kernel_ = kFamily0[inKind * 2 + outKind];
#if defined(__GNUC__)
    static const bool avx2 = HaveAvx2();
    if (wide && avx2 && kernel_ == Kernel3)
        kernel_ = Kernel3Avx2;
#else
    (void)wide;
#endif
}

CMultiLutAsm::~CMultiLutAsm()
{
    CbFree(slabs_);
}

void* CMultiLutAsm::LockTable()
{
    // The caller may write the nodes the slabs were made from.
    slabsValid_ = false;
    return CMultiLutWorkBase::LockTable();
}

int CMultiLutAsm::FillTable(LutNodeCallback routine, void* user)
{
    slabsValid_ = false;
    return CMultiLutWorkBase::FillTable(routine, user);
}

// Slab v: the nodes of every (axis 1, axis 2) corner stepped along axis 0 by
// sample v's cell and fraction, halved as Kernel3Pair's first lerp leaves
// them, so every word is the one that lerp gives. A whole line reads at most
// 256 slabs, and a picture's pixels pay for axis 0 once per sample value.
bool CMultiLutAsm::MakeSlabs(const uint16_t* values)
{
    if (slabsValid_ && std::memcmp(slabKey_, values, sizeof slabKey_) == 0)
        return true;
    slabsValid_ = false;
    // The reads past slab 255's top edge (weight 0) stay inside the block.
    if (CbSetLength(slabs_, 256 * kSlabWords + kA1 + 8, sizeof(uint16_t), 1) != 0)
        return false;
    const uint16_t* nodes = Nodes();
    uint16_t* slab = CbAs<uint16_t>(slabs_);
    for (uint32_t v = 0; v < 256; ++v, slab += kSlabWords) {
        uint32_t cell, fraction;
        AsmCellFraction(values[v], 32, cell, fraction);
        const uint16_t* lower = nodes + cell * kA0;
        const uint16_t* upper = lower + (fraction != 0 ? kA0 : 0);
        const __m128i w = Splat(fraction);
        for (uint32_t i = 0; i < kA0; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slab + i),
                             Lerp(Halve(Load8(lower + i)), Halve(Load8(upper + i)), w));
    }
    std::memcpy(slabKey_, values, sizeof slabKey_);
    slabsValid_ = true;
    return true;
}

bool CMultiLutAsm::CellsOfBytes(const uint16_t* values, SampleCells& cells)
{
    if (kernel_ != Kernel3
#if defined(__GNUC__)
        && kernel_ != Kernel3Avx2
#endif
    )
        return false;
    if (!Nodes() || !MakeSlabs(values))
        return false;
    const uint32_t step[3] = {kA0, kA1, kA2};
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t cell, fraction;
            AsmCellFraction(values[c * 256 + v], 32, cell, fraction);
            cells.offset[c][v] = c == 0 ? v * kSlabWords : cell * step[c];
            cells.fraction[c][v] = fraction;
        }
    return true;
}

void CMultiLutAsm::InterpolateBytes(const SampleCells& cells, const uint8_t* in, uint16_t* out, uint32_t count)
{
    const uint16_t* slabs = CbAs<uint16_t>(slabs_);
    if (count == 0 || !slabsValid_ || !slabs)
        return;
#if defined(__GNUC__)
    if (kernel_ == Kernel3Avx2) {
        Kernel3Avx2Run(ByteCells{in, cells}, out, slabs, count);
        return;
    }
#endif
    Kernel3Run(ByteCells{in, cells}, 0, out, slabs, count);
}

void CMultiLutAsm::Interpolate(const uint16_t* in, uint16_t* out, uint32_t count)
{
    const uint16_t* nodes = Nodes();
    if (count == 0 || !kernel_ || !nodes)
        return;
    kernel_(in, out, nodes, count);
}

}  // namespace qrv
