// The demosaic filters' resampling to square pixels, one output row at a time:
// four colour rows weighed by row phase into sums, then pairs of neighbouring
// pixels of the sums weighed by column phase. Each step has a plain form and,
// where the build has SSE2, an SSE2 form that gives the same values.
#pragma once

#include <cstdint>

namespace demosaic {

// Vertical weights of the rows cur - 1 .. cur + 2 by row phase (cubic
// interpolation at 0, 2/3 and 1/3), over 16384. Each set sums to 16384 so that
// a flat area stays exact: of the four truncated weights, the one truncated
// furthest (-606.8) is rounded instead.
inline constexpr int32_t kRowWeights[3][4] = {{0, 16384, 0, 0}, {-607, 5461, 12743, -1213}, {-1213, 12743, 5461, -607}};
// Horizontal weights of two neighbouring pixels by column phase, over 4.
inline constexpr int32_t kColumnWeights[3][2] = {{3, 1}, {2, 2}, {1, 3}};

// sums[i] = w[0] r[0][i] + w[1] r[1][i] + w[2] r[2][i] + w[3] r[3][i] for i < n,
// w one of the row phases' sets.
void MixRowsPlain(const int32_t* w, const uint16_t* const* r, int32_t n, int32_t* sums);

// width output pixels of RGB from sums of RGB pixels; the first output pixel
// has column phase `phase` and starts at sums' first pixel. A pixel of phase p
// is (h0 a + h1 b) / 65536 of the pixel it starts at and the next, with the
// weights of p, clamped to 16 bits; the pixel after one of phase 2 starts two
// pixels on (4 across for every 3 out).
void BlendRowPlain(const int32_t* sums, int32_t phase, int32_t width, uint16_t* out);

#if defined(__SSE2__)
void MixRowsSse2(const int32_t* w, const uint16_t* const* r, int32_t n, int32_t* sums);
void BlendRowSse2(const int32_t* sums, int32_t phase, int32_t width, uint16_t* out);
#endif

// The SSE2 forms where the build has them.
inline void MixRows(const int32_t* w, const uint16_t* const* r, int32_t n, int32_t* sums)
{
#if defined(__SSE2__)
    MixRowsSse2(w, r, n, sums);
#else
    MixRowsPlain(w, r, n, sums);
#endif
}

inline void BlendRow(const int32_t* sums, int32_t phase, int32_t width, uint16_t* out)
{
#if defined(__SSE2__)
    BlendRowSse2(sums, phase, width, out);
#else
    BlendRowPlain(sums, phase, width, out);
#endif
}

} // namespace demosaic
