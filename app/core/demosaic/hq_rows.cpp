// Row stages of the high-quality kernel, plain and SSE2.
#include <cstdlib>
#include <cstring>

#include "app/core/demosaic/demosaic_kernel_impl.h"
#include "app/core/demosaic/hq_rows_impl.h"
#if defined(__SSE2__)
#include "app/core/demosaic/sse2_lanes_impl.h"
#endif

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

namespace {

// The 1 2 1 / 2 4 2 / 1 2 1 sum of a plane at column c over neighbours step
// columns and rows apart; rows holds the plane's rows r - 2 to r + 2.
inline int32_t Smooth(const int32_t* const* rows, int32_t c, int32_t step)
{
    const int32_t* u = rows[2 - step];
    const int32_t* m = rows[2];
    const int32_t* d = rows[2 + step];
    return u[c - step] + 2 * u[c] + u[c + step] + 2 * (m[c - step] + 2 * m[c] + m[c + step]) + d[c - step] +
           2 * d[c] + d[c + step];
}

} // namespace

namespace {

// Value k of the activities around site c; rows holds rows r - 2 to r + 2.
inline int32_t Around(const int32_t* const* rows, int32_t c, int32_t k)
{
    auto at = [&](int32_t row, int32_t col) { return rows[row][4 * col + k]; };
    return 4 * at(2, c) + 2 * (at(1, c - 1) + at(1, c + 1) + at(3, c - 1) + at(3, c + 1)) + at(0, c) + at(4, c) +
           at(2, c - 2) + at(2, c + 2);
}

} // namespace

void ClassifyRowPlain(const int32_t* const* rows, int32_t first, int32_t end, int32_t direction, int32_t diagonal,
                      uint8_t* out)
{
    for (int32_t c = first; c < end; c += 2) {
        const int32_t h = Around(rows, c, 0), v = Around(rows, c, 1);
        const int32_t main = Around(rows, c, 2), anti = Around(rows, c, 3);
        out[c] = static_cast<uint8_t>((Direction(h, v, direction) << 2) | Direction(main, anti, diagonal));
    }
}

void DifferenceRowPlain(const int32_t* const* rows, const uint8_t* cls, int32_t first, int32_t end, int32_t* out)
{
    const int32_t* u2 = rows[0];
    const int32_t* u1 = rows[1];
    const int32_t* m = rows[2];
    const int32_t* d1 = rows[3];
    const int32_t* d2 = rows[4];
    for (int32_t c = first; c < end; c += 2) {
        const int32_t direction = (cls[c] >> 2) & 3;
        if (direction == 1) {
            out[c] = 16 * m[c] + 2 * (u2[c - 1] + u2[c + 1] + d2[c - 1] + d2[c + 1] - 2 * (m[c - 1] + m[c + 1]) -
                                      4 * (u1[c] + d1[c]));
        } else if (direction == 2) {
            out[c] = 16 * m[c] + 2 * (u1[c - 2] + u1[c + 2] + d1[c - 2] + d1[c + 2] - 2 * (u1[c] + d1[c]) -
                                      4 * (m[c - 1] + m[c + 1]));
        } else {
            out[c] = 16 * m[c] - 6 * (u1[c] + d1[c] + m[c - 1] + m[c + 1]) + u2[c - 1] + u2[c + 1] + u1[c - 2] +
                     u1[c + 2] + d1[c - 2] + d1[c + 2] + d2[c - 1] + d2[c + 1];
        }
    }
}

void PlanesRowPlain(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t odd,
                    int32_t* same, int32_t* other)
{
    for (int32_t c = first; c < end; ++c) {
        const bool green = ((c + odd) & 1) != 0;
        same[c] = green ? 2 * (m[c - 1] + m[c + 1]) : 4 * m[c];
        other[c] = green ? 2 * (u[c] + d[c]) : u[c - 1] + u[c + 1] + d[c - 1] + d[c + 1];
    }
}

void RecombineRowPlain(const RecombineRows& rows, int32_t first, int32_t end, uint16_t* out)
{
    const int32_t* lu = rows.luma[0];
    const int32_t* lm = rows.luma[1];
    const int32_t* ld = rows.luma[2];
    for (int32_t c = first; c < end; ++c) {
        const int32_t block =
            lu[c - 1] + lu[c] + lu[c + 1] + lm[c - 1] + lm[c] + lm[c + 1] + ld[c - 1] + ld[c] + ld[c + 1];
        const int32_t y = 25 * lm[c] - block;
        // Strong colour keeps its differences close; elsewhere they are taken
        // from the sites of the same colour around.
        const int32_t step = (rows.flag[c] & 2) != 0 ? 1 : 2;
        const int32_t c1 = Smooth(rows.planes[0], c, step) / 16;
        const int32_t c2 = Smooth(rows.planes[1], c, step) / 16;
        out[3 * c] = ToOutput((y + 3 * c1 - c2) / 256);
        out[3 * c + 1] = ToOutput((y - c1 - c2) / 256);
        out[3 * c + 2] = ToOutput((y - c1 + 3 * c2) / 256);
    }
}

#if defined(__SSE2__)

using namespace lanes;

namespace {

// Columns 0 to 3 of row[x - 1] + row[x] + row[x + 1].
inline __m128i Three(const int32_t* row)
{
    return _mm_add_epi32(_mm_add_epi32(Load(row - 1), Load(row)), Load(row + 1));
}

// Columns c to c + 3 of row[x - step] + 2 row[x] + row[x + step].
inline __m128i Line(const int32_t* row, int32_t c, int32_t step)
{
    return _mm_add_epi32(_mm_add_epi32(Load(row + c - step), Load(row + c + step)), _mm_slli_epi32(Load(row + c), 1));
}

inline __m128i SmoothFour(const int32_t* const* rows, int32_t c, int32_t step)
{
    return _mm_add_epi32(_mm_add_epi32(Line(rows[2 - step], c, step), Line(rows[2 + step], c, step)),
                         _mm_slli_epi32(Line(rows[2], c, step), 1));
}

} // namespace

// Four sites at once, every other column: the three estimates are made for
// all four and each site's class picks one.
void DifferenceRowSse2(const int32_t* const* rows, const uint8_t* cls, int32_t first, int32_t end, int32_t* out)
{
    const int32_t* u2 = rows[0];
    const int32_t* u1 = rows[1];
    const int32_t* m = rows[2];
    const int32_t* d1 = rows[3];
    const int32_t* d2 = rows[4];
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2), three = _mm_set1_epi32(3);
    int32_t c = first;
    for (; c + 6 < end; c += 8) {
        const Columns row(m + c), above(u1 + c), below(d1 + c), top(u2 + c), bottom(d2 + c);
        // Columns c - 2 and c + 2 of each site, from the sites two to either side.
        const __m128i farAbove = _mm_add_epi32(Columns(u1 + c - 2).mid, Columns(u1 + c + 2).mid);
        const __m128i farBelow = _mm_add_epi32(Columns(d1 + c - 2).mid, Columns(d1 + c + 2).mid);
        const __m128i centre = _mm_slli_epi32(row.mid, 4);
        const __m128i beside = _mm_add_epi32(row.left, row.right);
        const __m128i upDown = _mm_add_epi32(above.mid, below.mid);
        const __m128i corners =
            _mm_add_epi32(_mm_add_epi32(top.left, top.right), _mm_add_epi32(bottom.left, bottom.right));
        const __m128i sides = _mm_add_epi32(farAbove, farBelow);
        // 16 m + 2 (corners - 2 beside - 4 upDown) and 16 m + 2 (sides - 2 upDown - 4 beside).
        const __m128i column = _mm_add_epi32(
            centre, _mm_slli_epi32(_mm_sub_epi32(_mm_sub_epi32(corners, _mm_slli_epi32(beside, 1)),
                                                 _mm_slli_epi32(upDown, 2)),
                                   1));
        const __m128i across = _mm_add_epi32(
            centre, _mm_slli_epi32(_mm_sub_epi32(_mm_sub_epi32(sides, _mm_slli_epi32(upDown, 1)),
                                                 _mm_slli_epi32(beside, 2)),
                                   1));
        // 16 m - 6 (upDown + beside) + corners + sides.
        const __m128i adjacent = _mm_add_epi32(upDown, beside);
        const __m128i neither = _mm_add_epi32(
            _mm_sub_epi32(centre, _mm_add_epi32(_mm_slli_epi32(adjacent, 2), _mm_slli_epi32(adjacent, 1))),
            _mm_add_epi32(corners, sides));
        const __m128i direction = _mm_and_si128(
            _mm_srli_epi32(_mm_setr_epi32(cls[c], cls[c + 2], cls[c + 4], cls[c + 6]), 2), three);
        const __m128i result = Select(_mm_cmpeq_epi32(direction, one), column,
                                      Select(_mm_cmpeq_epi32(direction, two), across, neither));
        int32_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), result);
        for (int32_t i = 0; i < 4; ++i)
            out[c + 2 * i] = lanes[i];
    }
    DifferenceRowPlain(rows, cls, c, end, out);
}

// Four sites at once, green and red or blue alternating along the lanes:
// both forms are made and the lanes' parity picks.
void PlanesRowSse2(const int32_t* u, const int32_t* m, const int32_t* d, int32_t first, int32_t end, int32_t odd,
                   int32_t* same, int32_t* other)
{
    // Groups start four sites apart, so every group has the first one's pattern.
    const __m128i green = ((first + odd) & 1) != 0 ? _mm_setr_epi32(-1, 0, -1, 0) : _mm_setr_epi32(0, -1, 0, -1);
    int32_t c = first;
    for (; c + 4 <= end; c += 4) {
        const __m128i mLeft = Load(m + c - 1), mRight = Load(m + c + 1);
        const __m128i uMid = Load(u + c), dMid = Load(d + c);
        const __m128i diagonals = _mm_add_epi32(_mm_add_epi32(Load(u + c - 1), Load(u + c + 1)),
                                                _mm_add_epi32(Load(d + c - 1), Load(d + c + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(same + c),
                         Select(green, _mm_slli_epi32(_mm_add_epi32(mLeft, mRight), 1), _mm_slli_epi32(Load(m + c), 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(other + c),
                         Select(green, _mm_slli_epi32(_mm_add_epi32(uMid, dMid), 1), diagonals));
    }
    PlanesRowPlain(u, m, d, c, end, odd, same, other);
}

// Four columns at once: both smoothings of the planes are made and the
// flags choose.
void RecombineRowSse2(const RecombineRows& rows, int32_t first, int32_t end, uint16_t* out)
{
    const int32_t* lu = rows.luma[0];
    const int32_t* lm = rows.luma[1];
    const int32_t* ld = rows.luma[2];
    const __m128i two = _mm_set1_epi32(2);
    int32_t c = first;
    // A group stops short of the last column, which the store of four words per pixel reaches.
    for (; c + 5 <= end; c += 4) {
        const __m128i centre = Load(lm + c);
        const __m128i block = _mm_add_epi32(_mm_add_epi32(Three(lu + c), Three(ld + c)), Three(lm + c));
        const __m128i y = _mm_sub_epi32(
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(centre, 4), _mm_slli_epi32(centre, 3)), centre), block);
        int32_t flags;
        std::memcpy(&flags, rows.flag + c, 4);
        const __m128i zero = _mm_setzero_si128();
        // Strong colour is rare: where the four agree, one smoothing is enough.
        const uint32_t closeBits = static_cast<uint32_t>(flags) & 0x02020202u;
        __m128i c1, c2;
        if (closeBits == 0) {
            c1 = DividePow2<4>(SmoothFour(rows.planes[0], c, 2));
            c2 = DividePow2<4>(SmoothFour(rows.planes[1], c, 2));
        } else if (closeBits == 0x02020202u) {
            c1 = DividePow2<4>(SmoothFour(rows.planes[0], c, 1));
            c2 = DividePow2<4>(SmoothFour(rows.planes[1], c, 1));
        } else {
            const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(flags), zero), zero);
            const __m128i close = _mm_cmpeq_epi32(_mm_and_si128(wide, two), two);
            c1 = DividePow2<4>(Select(close, SmoothFour(rows.planes[0], c, 1), SmoothFour(rows.planes[0], c, 2)));
            c2 = DividePow2<4>(Select(close, SmoothFour(rows.planes[1], c, 1), SmoothFour(rows.planes[1], c, 2)));
        }
        const __m128i c1c2 = _mm_add_epi32(c1, c2);
        const __m128i red = _mm_sub_epi32(_mm_add_epi32(y, _mm_add_epi32(_mm_slli_epi32(c1, 1), c1)), c2);
        const __m128i blue = _mm_sub_epi32(_mm_add_epi32(y, _mm_add_epi32(_mm_slli_epi32(c2, 1), c2)), c1);
        StorePixels(out + 3 * c, ToOutputFour(DividePow2<8>(red)), ToOutputFour(DividePow2<8>(_mm_sub_epi32(y, c1c2))),
                    ToOutputFour(DividePow2<8>(blue)));
    }
    RecombineRowPlain(rows, c, end, out);
}

// A site's four activities are one register: each weighed sum is made for
// all four at once, the differences of the pairs compared with the
// thresholds, and the four comparison bits looked up as a class.
void ClassifyRowSse2(const int32_t* const* rows, int32_t first, int32_t end, int32_t direction, int32_t diagonal,
                     uint8_t* out)
{
    // Bits: first over second and second over first of the direction pair,
    // then of the diagonal pair; the first test wins when both hold.
    static constexpr uint8_t kClass[16] = {0, 4, 8, 4, 1, 5, 9, 5, 2, 6, 10, 6, 1, 5, 9, 5};
    const __m128i thresholds = _mm_setr_epi32(direction, direction, diagonal, diagonal);
    const int32_t* u2 = rows[0];
    const int32_t* u1 = rows[1];
    const int32_t* m = rows[2];
    const int32_t* d1 = rows[3];
    const int32_t* d2 = rows[4];
    for (int32_t c = first; c < end; c += 2) {
        const __m128i corners = _mm_add_epi32(_mm_add_epi32(Load(u1 + 4 * (c - 1)), Load(u1 + 4 * (c + 1))),
                                              _mm_add_epi32(Load(d1 + 4 * (c - 1)), Load(d1 + 4 * (c + 1))));
        const __m128i sides = _mm_add_epi32(_mm_add_epi32(Load(u2 + 4 * c), Load(d2 + 4 * c)),
                                            _mm_add_epi32(Load(m + 4 * (c - 2)), Load(m + 4 * (c + 2))));
        const __m128i around =
            _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(Load(m + 4 * c), 2), _mm_slli_epi32(corners, 1)), sides);
        // h - v, v - h, main - anti, anti - main.
        const __m128i swapped = _mm_shuffle_epi32(around, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128i over = _mm_cmpgt_epi32(_mm_sub_epi32(around, swapped), thresholds);
        out[c] = kClass[_mm_movemask_ps(_mm_castsi128_ps(over))];
    }
}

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
