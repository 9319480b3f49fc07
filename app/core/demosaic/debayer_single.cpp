// The single-pass demosaic filter and its row kernel.
#include <algorithm>
#include <cstdlib>

#include "app/core/demosaic/debayer_single.h"
#include "app/core/demosaic/debayer_single_impl.h"
#if defined(__SSE2__)
#include "app/core/demosaic/sse2_lanes_impl.h"
#endif

namespace {

constexpr int32_t kFile = VorlatFourCC("db1s");

// 3 x trunc(10 x 262143 / 256): the part of the green stage's divisor that
// keeps flat areas at an even blend.
constexpr int32_t kFlatDivisor = 3 * (10 * kDeBayerCodedMax / 256);

} // namespace

namespace demosaic {

size_t CSinglePassKernel::BytesPerColumn() const
{
    return 5 * sizeof(int32_t) + 3 * sizeof(int32_t) + 4 * 3 * sizeof(uint16_t);
}

bool CSinglePassKernel::Reserve(int32_t colourColumns)
{
    const int32_t columns = Columns(colourColumns);
    const size_t bytes = CRingBlock::Bytes<int32_t>(5, columns) + CRingBlock::Bytes<int32_t>(3, columns) +
                         CRingBlock::Bytes<uint16_t>(4, 3 * columns);
    if (!block_.Reserve(bytes))
        return false;
    columns_ = columns;
    return true;
}

void CSinglePassKernel::Start(int32_t firstColumn, const uint32_t* const* tables)
{
    block_.Reset();
    block_.Carve(&mosaic_, 5, columns_);
    block_.Carve(&green_, 3, columns_);
    block_.Carve(&colour_, 4, 3 * columns_);
    left_ = firstColumn - Reach();
    for (int32_t c = 0; c < 3; ++c)
        tables_[c] = tables[c];
}

void CSinglePassKernel::Advance(int32_t y, const uint16_t* samples)
{
    // Two colours alternate along a row.
    const uint32_t* const first = tables_[ColourAt(left_, y)];
    const uint32_t* const second = tables_[ColourAt(left_ + 1, y)];
    int32_t* m = mosaic_.Row(y);
    int32_t j = 0;
    for (; j + 1 < columns_; j += 2) {
        m[j] = Coded(first, samples[j]);
        m[j + 1] = Coded(second, samples[j + 1]);
    }
    if (j < columns_)
        m[j] = Coded(first, samples[j]);
    Green(y - 2);
    RedBlue(y - 3);
}

void CSinglePassKernel::Green(int32_t r)
{
    const int32_t* const rows[5] = {mosaic_.Row(r - 2), mosaic_.Row(r - 1), mosaic_.Row(r), mosaic_.Row(r + 1),
                                    mosaic_.Row(r + 2)};
    GreenBlendRow(rows, 2, columns_ - 2, (left_ + r) & 1, green_.Row(r));
}

void CSinglePassKernel::RedBlue(int32_t r)
{
    const int32_t* const mosaic[3] = {mosaic_.Row(r - 1), mosaic_.Row(r), mosaic_.Row(r + 1)};
    const int32_t* const green[3] = {green_.Row(r - 1), green_.Row(r), green_.Row(r + 1)};
    // The colour that lies left and right of a green site: red on odd rows.
    ColourRow(mosaic, green, 3, columns_ - 3, (left_ + r + 1) & 1, (r & 1) != 0, colour_.Row(r));
}

void GreenBlendRowPlain(const int32_t* const* rows, int32_t begin, int32_t end, int32_t site, int32_t* green)
{
    const int32_t* m2 = rows[0];
    const int32_t* m1 = rows[1];
    const int32_t* m0 = rows[2];
    const int32_t* p1 = rows[3];
    const int32_t* p2 = rows[4];
    for (int32_t c = begin; c < end; ++c) {
        if ((c & 1) != site) {
            green[c] = m0[c];
            continue;
        }
        const int32_t v = std::abs(m1[c] - p1[c]) + std::abs(m2[c - 1] - m0[c - 1]) + std::abs(m0[c - 1] - p2[c - 1]);
        const int32_t h = std::abs(m0[c - 1] - m0[c + 1]) + std::abs(m1[c - 2] - m1[c]) + std::abs(m1[c] - m1[c + 2]);
        const int32_t t = 2 * (v + h) / 5 + kFlatDivisor;
        const int32_t d = std::max(t, std::abs(v - h));
        // The one floating-point step: the weight of the two estimates.
        const double q = static_cast<double>(v - h) / d;
        const int32_t ev = 2 * (m1[c] + p1[c] + m0[c]) - m2[c] - p2[c];
        const int32_t eh = 2 * (m0[c - 1] + m0[c + 1] + m0[c]) - m0[c - 2] - m0[c + 2];
        green[c] = static_cast<int32_t>(ev * (0.5 - q / 2) + eh * (0.5 + q / 2)) / 4;
    }
}

void ColourRowPlain(const int32_t* const* mosaic, const int32_t* const* green, int32_t begin, int32_t end,
                    int32_t greenSite, bool redRow, uint16_t* out)
{
    const int32_t* mu = mosaic[0];
    const int32_t* m0 = mosaic[1];
    const int32_t* md = mosaic[2];
    const int32_t* gu = green[0];
    const int32_t* g0 = green[1];
    const int32_t* gd = green[2];
    for (int32_t c = begin; c < end; ++c) {
        int32_t red, blue;
        if ((c & 1) == greenSite) {
            const int32_t across = g0[c] + ((m0[c - 1] - g0[c - 1]) + (m0[c + 1] - g0[c + 1])) / 2;
            const int32_t down = g0[c] + ((mu[c] - gu[c]) + (md[c] - gd[c])) / 2;
            red = redRow ? across : down;
            blue = redRow ? down : across;
        } else {
            const int32_t other = g0[c] + ((mu[c - 1] - gu[c - 1]) + (md[c - 1] - gd[c - 1]) + (mu[c + 1] - gu[c + 1]) +
                                           (md[c + 1] - gd[c + 1])) /
                                              4;
            red = redRow ? m0[c] : other;
            blue = redRow ? other : m0[c];
        }
        out[3 * c] = ToOutput(red);
        out[3 * c + 1] = ToOutput(g0[c]);
        out[3 * c + 2] = ToOutput(blue);
    }
}

#if defined(__SSE2__)

using namespace lanes;

namespace {

// Two int32 lanes of a register (0 and 1, or 2 and 3) as doubles.
inline __m128d LowAsDouble(__m128i x) { return _mm_cvtepi32_pd(x); }
inline __m128d HighAsDouble(__m128i x) { return _mm_cvtepi32_pd(_mm_unpackhi_epi64(x, x)); }

// Two pairs of doubles truncated to int32 as C++ converts them, in order.
inline __m128i Truncate(__m128d low, __m128d high)
{
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
}

} // namespace

// Four sites at once, every other column, the samples between them
// interleaved in the store; the floating-point steps run two lanes at a time
// in the plain form's order, so that they round alike.
void GreenBlendRowSse2(const int32_t* const* rows, int32_t begin, int32_t end, int32_t site, int32_t* green)
{
    const int32_t* const m0 = rows[2];
    int32_t c = begin;
    if (c < end && (c & 1) != site) {
        green[c] = m0[c];
        ++c;
    }
    const __m128d five = _mm_set1_pd(5.0), half = _mm_set1_pd(0.5);
    const __m128i flat = _mm_set1_epi32(kFlatDivisor);
    for (; c + 8 <= end; c += 8) {
        const Columns top(rows[0] + c), row(m0 + c), bottom(rows[4] + c);
        const __m128i above = EveryOther(rows[1] + c), below = EveryOther(rows[3] + c);
        const __m128i aboveLeft = EveryOther(rows[1] + c - 2), aboveRight = EveryOther(rows[1] + c + 2);
        const __m128i rowLeft = EveryOther(m0 + c - 2), rowRight = EveryOther(m0 + c + 2);
        const __m128i v = _mm_add_epi32(AbsDiff(above, below),
                                        _mm_add_epi32(AbsDiff(top.left, row.left), AbsDiff(row.left, bottom.left)));
        const __m128i h = _mm_add_epi32(AbsDiff(row.left, row.right),
                                        _mm_add_epi32(AbsDiff(aboveLeft, above), AbsDiff(above, aboveRight)));
        // 2 (v + h) / 5 by a division of doubles: exact for these magnitudes.
        const __m128i twice = _mm_slli_epi32(_mm_add_epi32(v, h), 1);
        const __m128i t = _mm_add_epi32(Truncate(_mm_div_pd(LowAsDouble(twice), five),
                                                 _mm_div_pd(HighAsDouble(twice), five)),
                                        flat);
        const __m128i vh = _mm_sub_epi32(v, h);
        const __m128i spread = AbsDiff(v, h);
        const __m128i d = Select(_mm_cmpgt_epi32(spread, t), spread, t);
        const __m128i ev = _mm_sub_epi32(_mm_slli_epi32(_mm_add_epi32(_mm_add_epi32(above, below), row.mid), 1),
                                         _mm_add_epi32(top.mid, bottom.mid));
        const __m128i eh = _mm_sub_epi32(_mm_slli_epi32(_mm_add_epi32(_mm_add_epi32(row.left, row.right), row.mid), 1),
                                         _mm_add_epi32(rowLeft, rowRight));
        const auto blend = [&](__m128d vhPair, __m128d dPair, __m128d evPair, __m128d ehPair) {
            const __m128d halfQ = _mm_mul_pd(_mm_div_pd(vhPair, dPair), half);
            return _mm_add_pd(_mm_mul_pd(evPair, _mm_sub_pd(half, halfQ)), _mm_mul_pd(ehPair, _mm_add_pd(half, halfQ)));
        };
        const __m128i blended =
            Truncate(blend(LowAsDouble(vh), LowAsDouble(d), LowAsDouble(ev), LowAsDouble(eh)),
                     blend(HighAsDouble(vh), HighAsDouble(d), HighAsDouble(ev), HighAsDouble(eh)));
        const __m128i sites = DividePow2<2>(blended);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + c), _mm_unpacklo_epi32(sites, row.right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + c + 4), _mm_unpackhi_epi32(sites, row.right));
    }
    GreenBlendRowPlain(rows, c, end, site, green);
}

// Four columns at once, both forms made for each and the lanes' parity
// picking. A group stops short of the last column, which the store of four
// words per pixel reaches.
void ColourRowSse2(const int32_t* const* mosaic, const int32_t* const* green, int32_t begin, int32_t end,
                   int32_t greenSite, bool redRow, uint16_t* out)
{
    // Groups start four columns apart, so every group has the first one's pattern.
    const __m128i greenLanes =
        (begin & 1) == greenSite ? _mm_setr_epi32(-1, 0, -1, 0) : _mm_setr_epi32(0, -1, 0, -1);
    int32_t c = begin;
    for (; c + 5 <= end; c += 4) {
        // The colour differences to green of the rows above and below and of the row itself.
        const auto difference = [&](int32_t row, int32_t column) {
            return _mm_sub_epi32(Load(mosaic[row] + column), Load(green[row] + column));
        };
        const __m128i upLeft = difference(0, c - 1), up = difference(0, c), upRight = difference(0, c + 1);
        const __m128i downLeft = difference(2, c - 1), down = difference(2, c), downRight = difference(2, c + 1);
        const __m128i rowLeft = difference(1, c - 1), rowRight = difference(1, c + 1);
        const __m128i g = Load(green[1] + c), sample = Load(mosaic[1] + c);
        const __m128i across = _mm_add_epi32(g, DividePow2<1>(_mm_add_epi32(rowLeft, rowRight)));
        const __m128i vertical = _mm_add_epi32(g, DividePow2<1>(_mm_add_epi32(up, down)));
        const __m128i other = _mm_add_epi32(
            g, DividePow2<2>(_mm_add_epi32(_mm_add_epi32(upLeft, downLeft), _mm_add_epi32(upRight, downRight))));
        const __m128i beside = Select(greenLanes, across, sample);    // the colour of the row's sites
        const __m128i between = Select(greenLanes, vertical, other);  // the colour of the other rows
        StorePixels(out + 3 * c, ToOutputFour(redRow ? beside : between), ToOutputFour(g),
                    ToOutputFour(redRow ? between : beside));
    }
    ColourRowPlain(mosaic, green, c, end, greenSite, redRow, out);
}

#endif

} // namespace demosaic

CDeBayerSingleFilter::CDeBayerSingleFilter(IVorlatManager* manager)
    : CDeBayerBase(manager), kernel_(new demosaic::CSinglePassKernel)
{
}

CDeBayerSingleFilter::~CDeBayerSingleFilter() = default;

int32_t CDeBayerSingleFilter::GetFilterCode() const { return VorlatFourCC("db1s"); }

const char* CDeBayerSingleFilter::GetFilterDescription() const
{
    return "De-Bayer single resolution standard quality interpolation filter";
}

IVorlatError* CDeBayerSingleFilter::ProcessTile(IVorlatTile* tile, CProcessInfo* info)
{
    return GenerateDemosaicTile(tile, info, kFile);
}

demosaic::CDemosaicKernel& CDeBayerSingleFilter::Kernel() { return *kernel_; }
