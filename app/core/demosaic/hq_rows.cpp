// Row stages of the high-quality kernel, plain and SSE2.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdlib>

#include "app/core/demosaic/hq_rows_impl.h"

namespace demosaic {

void ActivityRowPlain(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t* a,
                      int32_t* hv)
{
    for (int32_t c = first; c < end; c += 2) {
        const int32_t x = m[c];
        a[4 * c] = std::abs(m[c - 1] - x) + std::abs(m[c + 1] - x);
        a[4 * c + 1] = std::abs(u[c] - x) + std::abs(d[c] - x);
        a[4 * c + 2] = std::abs(u[c - 1] - x) + std::abs(d[c + 1] - x) + std::abs(u[c - 1] - d[c + 1]) +
                       std::abs(m[c - 1] - d[c]) + std::abs(u[c] - m[c + 1]);
        a[4 * c + 3] = std::abs(u[c + 1] - x) + std::abs(d[c - 1] - x) + std::abs(u[c + 1] - d[c - 1]) +
                       std::abs(m[c + 1] - d[c]) + std::abs(u[c] - m[c - 1]);
        hv[2 * c] = 2 * std::abs(m[c - 1] - m[c + 1]) + std::abs(u[c - 1] - u[c + 1]) + std::abs(d[c - 1] - d[c + 1]);
        hv[2 * c + 1] = 2 * std::abs(u[c] - d[c]) + std::abs(u[c - 1] - d[c - 1]) + std::abs(u[c + 1] - d[c + 1]);
    }
}

#if defined(__SSE2__)

namespace {

inline __m128i AbsDiff(__m128i x, __m128i y)
{
    const __m128i diff = _mm_sub_epi32(x, y);
    const __m128i sign = _mm_srai_epi32(diff, 31);
    return _mm_sub_epi32(_mm_xor_si128(diff, sign), sign);
}

inline __m128i Shuffle(__m128i x, __m128i y, int order)
{
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(x), _mm_castsi128_ps(y), order));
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
        left = Shuffle(p, q, _MM_SHUFFLE(2, 0, 2, 0));
        mid = Shuffle(p, q, _MM_SHUFFLE(3, 1, 3, 1));
        right = Shuffle(s, t, _MM_SHUFFLE(3, 1, 2, 0));
    }
};

} // namespace

// Four sites at once, each value of a site in one lane; the four values of a
// site then go to its entry through a 4 x 4 transpose.
void ActivityRowSse2(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t* a,
                     int32_t* hv)
{
    int32_t c = first;
    for (; c + 7 <= end; c += 8) {
        const Columns up(u + c), row(m + c), down(d + c);
        const __m128i x = row.mid;
        const __m128i h = _mm_add_epi32(AbsDiff(row.left, x), AbsDiff(row.right, x));
        const __m128i v = _mm_add_epi32(AbsDiff(up.mid, x), AbsDiff(down.mid, x));
        const __m128i main = _mm_add_epi32(
            _mm_add_epi32(_mm_add_epi32(AbsDiff(up.left, x), AbsDiff(down.right, x)), AbsDiff(up.left, down.right)),
            _mm_add_epi32(AbsDiff(row.left, down.mid), AbsDiff(up.mid, row.right)));
        const __m128i anti = _mm_add_epi32(
            _mm_add_epi32(_mm_add_epi32(AbsDiff(up.right, x), AbsDiff(down.left, x)), AbsDiff(up.right, down.left)),
            _mm_add_epi32(AbsDiff(row.right, down.mid), AbsDiff(up.mid, row.left)));
        const __m128i across = _mm_add_epi32(_mm_slli_epi32(AbsDiff(row.left, row.right), 1),
                                             _mm_add_epi32(AbsDiff(up.left, up.right), AbsDiff(down.left, down.right)));
        const __m128i downward =
            _mm_add_epi32(_mm_slli_epi32(AbsDiff(up.mid, down.mid), 1),
                          _mm_add_epi32(AbsDiff(up.left, down.left), AbsDiff(up.right, down.right)));

        const __m128i hv01 = _mm_unpacklo_epi32(h, v);        // h0 v0 h1 v1
        const __m128i hv23 = _mm_unpackhi_epi32(h, v);        // h2 v2 h3 v3
        const __m128i ma01 = _mm_unpacklo_epi32(main, anti);  // m0 a0 m1 a1
        const __m128i ma23 = _mm_unpackhi_epi32(main, anti);
        int32_t* at = a + 4 * c;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi64(hv01, ma01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), _mm_unpackhi_epi64(hv01, ma01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), _mm_unpacklo_epi64(hv23, ma23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 24), _mm_unpackhi_epi64(hv23, ma23));

        const __m128i g01 = _mm_unpacklo_epi32(across, downward);
        const __m128i g23 = _mm_unpackhi_epi32(across, downward);
        int32_t* g = hv + 2 * c;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g), g01);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 4), _mm_unpackhi_epi64(g01, g01));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 8), g23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 12), _mm_unpackhi_epi64(g23, g23));
    }
    ActivityRowPlain(u, m, d, c, end, a, hv);
}

#endif

} // namespace demosaic
