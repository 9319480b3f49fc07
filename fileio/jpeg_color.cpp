// Colour conversion of the baseline decoder: R = Y + 1.402 Cr,
// G = Y - 0.344 Cb - 0.714 Cr, B = Y + 1.772 Cb in 8-bit fixed point, each
// clamped through RangeLimitTable. The SSE2 twins give the same bytes for
// every sample: products are exact in 32-bit lanes, and the table reads only
// the low 10 bits of a sum, which 16-bit lanes keep.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileio/jpeg_color_sse2.h"
#include "fileio/jpeg_decoder.h"
#include "fileio/jpeg_tables.h"

namespace quarnite {
namespace {
// Masking with 1023 turns every int32 into an index among the table's 1024 entries, so only the
// low 10 bits of a sum decide the byte; in two's complement a small negative sum such as -5 lands
// at 1019.
inline uint8_t Limit(int32_t value) { return RangeLimitTable[value & 1023]; }
} // namespace

// (256 (Y + 128) + t) >> 8 = Y + 128 + (t >> 8), since the first part is a
// whole multiple of 256: each term is kept shifted. Only its low 10 bits
// reach the table, so 16 bits of it are plenty.
void ChromaTermsPortable(const int32_t* cb, const int32_t* cr, int32_t count, int16_t* red, int16_t* green,
                         int16_t* blue)
{
    // The weights are the colour factors times 256 (359/256 ≈ 1.402, 88/256 ≈ 0.344, 183/256 ≈
    // 0.714, 454/256 ≈ 1.772), and +128 rounds before the shift: Cr 100 gives (35900 + 128) >> 8 =
    // 140. The int16 cast keeps the low 16 bits, which hold the 10 that matter.
    for (int32_t i = 0; i < count; ++i) {
        red[i] = static_cast<int16_t>((359 * cr[i] + 128) >> 8);
        green[i] = static_cast<int16_t>((-88 * cb[i] - 183 * cr[i] + 128) >> 8);
        blue[i] = static_cast<int16_t>((454 * cb[i] + 128) >> 8);
    }
}

template <class Sample>
void ColorRowPortable(const Sample* luma, const int16_t* red, const int16_t* green, const int16_t* blue,
                      int32_t count, int32_t step, uint8_t* rgb)
{
    // Pixel x takes chroma term x / step, so with step 2 each term colours two neighbouring
    // pixels. Luma is centred on zero, hence the +128: luma -28 with red term 140 gives Limit(100
    // + 140).
    for (int32_t x = 0; x < count; ++x) {
        const int32_t c = x / step;
        const int32_t y = luma[x] + 128;
        rgb[3 * x] = Limit(y + red[c]);
        rgb[3 * x + 1] = Limit(y + green[c]);
        rgb[3 * x + 2] = Limit(y + blue[c]);
    }
}

// Instantiated for int32 luma, as ColorRowBy's tail passes it, and for int16 luma, as
// ColorMcuPortable passes it.
template void ColorRowPortable(const int32_t*, const int16_t*, const int16_t*, const int16_t*, int32_t, int32_t,
                               uint8_t*);
template void ColorRowPortable(const int16_t*, const int16_t*, const int16_t*, const int16_t*, int32_t, int32_t,
                               uint8_t*);

// An MCU's luma is kH × kV blocks of 64 samples, stored block after block along each block row,
// and its chroma terms form one 8×8 grid. Each of the 8 kV pixel rows is converted eight pixels
// per luma block, using chroma row row / kV and, for kH 2, the left or right half of that row.
template <int kH, int kV>
void ColorMcuPortable(const int16_t* samples, const int16_t* red, const int16_t* green, const int16_t* blue,
                      uint8_t* out, int32_t stride)
{
    for (int row = 0; row < 8 * kV; ++row)
        for (int bx = 0; bx < kH; ++bx) {
            const int c = row / kV * 8 + bx * 8 / kH;
            ColorRowPortable(samples + 64 * (row / 8 * kH + bx) + 8 * (row % 8), red + c, green + c, blue + c, 8, kH,
                             out + row * stride + 24 * bx);
        }
}

void GreyRowPortable(const int32_t* samples, int32_t count, uint8_t* grey)
{
    for (int32_t x = 0; x < count; ++x)
        grey[x] = Limit(samples[x] + 128);
}

// Components that are already red, green and blue get no transform: each is shifted by 128 and
// clamped on its own.
void RgbRowPortable(const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count, uint8_t* rgb)
{
    for (int32_t x = 0; x < count; ++x) {
        rgb[3 * x] = Limit(red[x] + 128);
        rgb[3 * x + 1] = Limit(green[x] + 128);
        rgb[3 * x + 2] = Limit(blue[x] + 128);
    }
}

#if defined(__SSE2__)
using namespace jpeg_sse2;

// The low 10 bits of each sample + 128, sign-extended, clamp in
// StoreEightSse2's pack as RangeLimitTable does.
void RgbRowSse2(const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count, uint8_t* rgb)
{
    const __m128i bias = _mm_set1_epi16(128);
    auto channel = [&](const int16_t* samples) {
        const __m128i v = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)), bias);
        // Shifting left and then arithmetically right by 6 keeps a lane's low 10 bits,
        // sign-extended. 300 stays 300 and packs to 255, while 600 becomes -424 and packs to 0,
        // matching Limit.
        return _mm_srai_epi16(_mm_slli_epi16(v, 6), 6);
    };
    int32_t x = 0;
    for (; x + 8 <= count; x += 8)
        StoreEightSse2(channel(red + x), channel(green + x), channel(blue + x), rgb + 3 * x);
    // The zero to seven remaining pixels take the portable loop, so no load reads past count.
    RgbRowPortable(red + x, green + x, blue + x, count - x, rgb + 3 * x);
}

// Chroma is narrowed to 16-bit lanes with signed saturation. A value beyond int16 therefore
// saturates and fails the range test below, which sends that group of eight to the 32-bit path.
void ChromaTermsSse2(const int32_t* cb, const int32_t* cr, int32_t count, int16_t* red, int16_t* green, int16_t* blue)
{
    const __m128i round = _mm_set1_epi32(128);
    const __m128i one = _mm_set1_epi16(1), quarter = _mm_set1_epi16(0x4000);
    // Interleaving Cr with 1 lets one multiply-add form 359 Cr + 128, folding the rounding into
    // the product. _mm_set_epi16 lists lanes from the highest, so lane 0 holds 359.
    const __m128i kRed = _mm_set_epi16(128, 359, 128, 359, 128, 359, 128, 359);
    // Green interleaves Cb with Cr, so the multiply-add forms -88 Cb - 183 Cr, and the rounding
    // 128 is added afterwards.
    const __m128i kGreen = _mm_set_epi16(-183, -88, -183, -88, -183, -88, -183, -88);
    const __m128i kBlue = _mm_set_epi16(128, 454, 128, 454, 128, 454, 128, 454);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i b16 = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i + 4)));
        const __m128i r16 = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i + 4)));
        // Samples within +-16383 (all that a valid file gives): each product
        // and sum is exact in a multiply-add, and every term fits 16 bits.
        if ((_mm_movemask_epi8(_mm_or_si128(_mm_add_epi16(b16, quarter), _mm_add_epi16(r16, quarter))) & 0xAAAA) == 0) {
            __m128i r[2], g[2], b[2];
            const __m128i rOne[2] = {_mm_unpacklo_epi16(r16, one), _mm_unpackhi_epi16(r16, one)};
            const __m128i bOne[2] = {_mm_unpacklo_epi16(b16, one), _mm_unpackhi_epi16(b16, one)};
            const __m128i br[2] = {_mm_unpacklo_epi16(b16, r16), _mm_unpackhi_epi16(b16, r16)};
            for (int h = 0; h < 2; ++h) {
                r[h] = _mm_srai_epi32(_mm_madd_epi16(rOne[h], kRed), 8);
                g[h] = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(br[h], kGreen), round), 8);
                // The largest magnitude is 454 × 16383 + 128 = 7437882, exact in 32 bits; >> 8
                // gives 29054, which the saturating pack keeps unchanged.
                b[h] = _mm_srai_epi32(_mm_madd_epi16(bOne[h], kBlue), 8);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(red + i), _mm_packs_epi32(r[0], r[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(green + i), _mm_packs_epi32(g[0], g[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + i), _mm_packs_epi32(b[0], b[1]));
            continue;
        }
        // For out-of-range groups, MultiplyLanes forms each product modulo 2^32, green as 128 -
        // (88 Cb + 183 Cr). Low16 then truncates as the portable int16 cast does, where a
        // saturating pack would change the low 10 bits.
        __m128i r[2], g[2], b[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + i + 4 * h));
            const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + i + 4 * h));
            r[h] = _mm_srai_epi32(_mm_add_epi32(MultiplyLanes(vr, 359), round), 8);
            g[h] = _mm_srai_epi32(_mm_sub_epi32(round, _mm_add_epi32(MultiplyLanes(vb, 88), MultiplyLanes(vr, 183))), 8);
            b[h] = _mm_srai_epi32(_mm_add_epi32(MultiplyLanes(vb, 454), round), 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + i), Low16(r[0], r[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + i), Low16(g[0], g[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + i), Low16(b[0], b[1]));
    }
    ChromaTermsPortable(cb + i, cr + i, count - i, red + i, green + i, blue + i);
}

namespace {
// A row eight pixels at a time through eight(luma, red, green, blue, step, rgb), the rest plain.
template <class Eight>
inline void ColorRowBy(Eight eight, const int32_t* luma, const int16_t* red, const int16_t* green,
                       const int16_t* blue, int32_t count, int32_t step, uint8_t* rgb)
{
    // Low16 truncates each int32 luma to 16 bits. Sums built from it wrap, but their low 10 bits,
    // all the clamp reads, stay exact. Since x is a multiple of 8, x / step is exact for step 2.
    int32_t x = 0;
    for (; x + 8 <= count; x += 8)
        eight(Low16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + x + 4))),
              red + x / step, green + x / step, blue + x / step, step, rgb + 3 * x);
    // The rest: with step 2 the tail starts at an even pixel, so its terms line up.
    ColorRowPortable(luma + x, red + x / step, green + x / step, blue + x / step, count - x, step, rgb + 3 * x);
}
} // namespace

// The generic lambda forwards ColorRowBy's six arguments to ColorEightSse2; ColorRowSsse3 gives
// the same loop a lambda that calls the SSSE3 kernel.
void ColorRowSse2(const int32_t* luma, const int16_t* red, const int16_t* green, const int16_t* blue, int32_t count,
                  int32_t step, uint8_t* rgb)
{
    ColorRowBy([](auto... args) { ColorEightSse2(args...); }, luma, red, green, blue, count, step, rgb);
}

#if defined(QZ_JPEG_SSSE3)
// __builtin_cpu_init fills the processor feature data before __builtin_cpu_supports queries it.
bool HaveSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

// Its target attribute compiles it for SSSE3, so it may run only where HaveSsse3 returned true.
__attribute__((target("ssse3"))) void ColorRowSsse3(const int32_t* luma, const int16_t* red, const int16_t* green,
                                                    const int16_t* blue, int32_t count, int32_t step, uint8_t* rgb)
{
    ColorRowBy([](auto... args) { ColorEightSsse3(args...); }, luma, red, green, blue, count, step, rgb);
}
#endif

namespace {
// Row `row` of the MCU's pixels in luma block column bx, shifted for Channel.
template <int kH>
inline __m128i LumaRow(const int16_t* samples, int row, int bx)
{
    // The block and line are found as in ColorMcuPortable. Shifting left by 6 puts the low 10 bits
    // at the top of the lane, ready for Channel's arithmetic shift back.
    const int16_t* luma = samples + 64 * (row / 8 * kH + bx) + 8 * (row % 8);
    return _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma)), 6);
}
} // namespace

// A chroma row's terms are made ready once for the kV rows of pixels they serve.
template <int kH, int kV>
void ColorMcuSse2(const int16_t* samples, const int16_t* red, const int16_t* green, const int16_t* blue, uint8_t* out,
                  int32_t stride)
{
#pragma GCC unroll 8
    for (int cy = 0; cy < 8; ++cy) {
        __m128i r[kH], g[kH], b[kH];
        // The terms of chroma row cy are made ready once and reused for both luma rows when kV is
        // 2.
        ReadyTerms<kH>(red + 8 * cy, r);
        ReadyTerms<kH>(green + 8 * cy, g);
        ReadyTerms<kH>(blue + 8 * cy, b);
#pragma GCC unroll 2
        // With kV 2, cy 3 covers pixel rows 6 and 7.
        for (int row = cy * kV; row < cy * kV + kV; ++row)
#pragma GCC unroll 2
            for (int bx = 0; bx < kH; ++bx) {
                const __m128i luma = LumaRow<kH>(samples, row, bx);
                StoreEightSse2(Channel(luma, r[bx]), Channel(luma, g[bx]), Channel(luma, b[bx]),
                               out + row * stride + 24 * bx);
            }
    }
}

#if defined(QZ_JPEG_SSSE3)
// The same loop, written again so that the SSSE3 store is inlined into it.
template <int kH, int kV>
__attribute__((target("ssse3"))) void ColorMcuSsse3(const int16_t* samples, const int16_t* red, const int16_t* green,
                                                    const int16_t* blue, uint8_t* out, int32_t stride)
{
#pragma GCC unroll 8
    for (int cy = 0; cy < 8; ++cy) {
        __m128i r[kH], g[kH], b[kH];
        ReadyTerms<kH>(red + 8 * cy, r);
        ReadyTerms<kH>(green + 8 * cy, g);
        ReadyTerms<kH>(blue + 8 * cy, b);
#pragma GCC unroll 2
        for (int row = cy * kV; row < cy * kV + kV; ++row)
#pragma GCC unroll 2
            for (int bx = 0; bx < kH; ++bx) {
                const __m128i luma = LumaRow<kH>(samples, row, bx);
                StoreEightSsse3(Channel(luma, r[bx]), Channel(luma, g[bx]), Channel(luma, b[bx]),
                                out + row * stride + 24 * bx);
            }
    }
}
#endif

void GreyRowSse2(const int32_t* samples, int32_t count, uint8_t* grey)
{
    const __m128i bias = _mm_set1_epi16(128);
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m128i v = LimitLanes(_mm_add_epi16(Low16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + x)),
                                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + x + 4))),
                                                   bias));
        // LimitLanes leaves each lane within 0-255, so the unsigned pack only narrows, and the low
        // eight bytes hold this group's pixels.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(grey + x), _mm_packus_epi16(v, v));
    }
    GreyRowPortable(samples + x, count - x, grey + x);
}
#endif

// The samplings that the MCU writers convert.
using ColorMcuFunction = void(const int16_t*, const int16_t*, const int16_t*, const int16_t*, uint8_t*, int32_t);
// These are the luma layouts 1×1, 2×1, 1×2 and 2×2, matching the colour samplings SetUpMcus
// accepts, each checked against one shared signature.
template ColorMcuFunction ColorMcuPortable<1, 1>;
template ColorMcuFunction ColorMcuPortable<2, 1>;
template ColorMcuFunction ColorMcuPortable<1, 2>;
template ColorMcuFunction ColorMcuPortable<2, 2>;
#if defined(__SSE2__)
template ColorMcuFunction ColorMcuSse2<1, 1>;
template ColorMcuFunction ColorMcuSse2<2, 1>;
template ColorMcuFunction ColorMcuSse2<1, 2>;
template ColorMcuFunction ColorMcuSse2<2, 2>;
#endif
#if defined(QZ_JPEG_SSSE3)
template ColorMcuFunction ColorMcuSsse3<1, 1>;
template ColorMcuFunction ColorMcuSsse3<2, 1>;
template ColorMcuFunction ColorMcuSsse3<1, 2>;
template ColorMcuFunction ColorMcuSsse3<2, 2>;
#endif

} // namespace quarnite
