// The high-quality demosaic filter and its row kernel.
#include <algorithm>
#include <cstdlib>

#include "app/core/demosaic/debayer_hq.h"
#include "app/core/demosaic/debayer_hq_impl.h"
#include "app/core/demosaic/hq_rows_impl.h"

namespace {

constexpr int32_t kFile = VorlatFourCC("db1g");

// Colour strength sums above these set the flag bits 1 and 2:
// 3072 x trunc(n (3 Fmax + 3) / 256) for n = 2 and 5.
constexpr int32_t kStrongColour = 3072 * (2 * (3 * kDeBayerCodedMax + 3) / 256);
constexpr int32_t kVeryStrongColour = 3072 * (5 * (3 * kDeBayerCodedMax + 3) / 256);

// The stages work in 32 bits: with coded values of 0 to 2^18 - 1 their
// widest sums, the colour strength and its flag sum, stay below 1.62e9.
// Their loops take the row's end and green parity into locals: a row they
// write could, as far as the compiler knows, alias the members, which would
// keep it from vectorising them.

// The sensitivity keys of the noise table and their thresholds.
struct NoiseLevel {
    int32_t key, value;
};
constexpr NoiseLevel kNoiseLevels[] = {{200, 3},  {250, 3},  {280, 4},  {320, 4},  {400, 4},
                                       {500, 4},  {570, 6},  {630, 6},  {800, 6},  {1010, 6},
                                       {1130, 7}, {1270, 7}, {1600, 7}, {-1, 15}, {-2, 30}};

} // namespace

namespace demosaic {

size_t CHighQualityKernel::BytesPerColumn() const
{
    return 12 * 4 + 5 * 16 + 12 * 8 + 8 + 3 * 4 + 10 * 8 + 9 * 4 + 2 + 1 + 3 * 4 + kColourRows * 6;
}

bool CHighQualityKernel::Reserve(int32_t colourColumns)
{
    const int32_t w = Columns(colourColumns);
    const size_t bytes = CRingBlock::Bytes<int32_t>(12, w) + CRingBlock::Bytes<int32_t>(5, 4 * w) +
                         CRingBlock::Bytes<int32_t>(12, 2 * w) + CRingBlock::Bytes<uint8_t>(8, w) +
                         CRingBlock::Bytes<int32_t>(3, w) + CRingBlock::Bytes<int32_t>(10, 2 * w) +
                         CRingBlock::Bytes<int32_t>(9, w) + CRingBlock::Bytes<uint8_t>(2, w) +
                         CRingBlock::Bytes<uint8_t>(1, w) + CRingBlock::Bytes<int32_t>(3, w) +
                         CRingBlock::Bytes<uint16_t>(kColourRows, 3 * w);
    if (!block_.Reserve(bytes))
        return false;
    columns_ = w;
    return true;
}

void CHighQualityKernel::Start(int32_t firstColumn, const uint32_t* const* tables)
{
    const int32_t w = columns_;
    block_.Reset();
    block_.Carve(&mosaic_, 12, w);
    block_.Carve(&activity_, 5, 4 * w);
    block_.Carve(&hv_, 12, 2 * w);
    block_.Carve(&class_, 8, w);
    block_.Carve(&difference_, 3, w);
    block_.Carve(&planes_, 10, 2 * w);
    block_.Carve(&strength_, 9, w);
    block_.Carve(&flag_, 2, w);
    block_.Carve(&refined_, 1, w);
    block_.Carve(&luma_, 3, w);
    block_.Carve(&colour_, kColourRows, 3 * w);
    left_ = firstColumn - Reach();
    for (int32_t c = 0; c < 3; ++c)
        tables_[c] = tables[c];
}

void CHighQualityKernel::SetThresholds(int32_t p0, int32_t p1, int32_t p2)
{
    // Made in 64 bits, since the parameters are whatever the engine's table
    // holds, then held in 32: the differences they are set against stay far
    // inside, so a threshold beyond either end decides as the end does.
    constexpr int64_t kLevels = kDeBayerCodedMax + 1;
    const auto held = [](int64_t t) { return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); };
    directionThreshold_ = held(32 * (p0 * kLevels / 256));
    refinedThreshold_ = held(64 * (kLevels * p1 / 256));
    diagonalThreshold_ = held(80 * (p2 * kLevels / 256));
}

void CHighQualityKernel::Advance(int32_t y, const uint16_t* samples)
{
    int32_t* m = mosaic_.Row(y);
    for (int32_t j = 0; j < columns_; ++j)
        m[j] = Coded(tables_[ColourAt(left_ + j, y)], samples[j]);
    Activity(y - 1);
    Classify(y - kClassLag);
    Difference(y - kClassLag);
    Planes(y - 4);
    Strength(y - 6);
    Flags(y - kFlagLag);
    Refine(y - kFlagLag);
    Luma(y - kFlagLag);
    Recombine(y - kColourLag);
}

void CHighQualityKernel::Activity(int32_t r)
{
    ActivityRow(mosaic_.Row(r - 1), mosaic_.Row(r), mosaic_.Row(r + 1), 1 + (Green(1, r) ? 1 : 0), columns_ - 1,
                activity_.Row(r), hv_.Row(r));
}

namespace {

// A value of a per-site array weighted over the site (4), its diagonal
// neighbours (2 each) and the sites two rows or columns away (1 each); k
// picks the value inside an entry of n.
inline int32_t Around(const int32_t* u2, const int32_t* u1, const int32_t* m, const int32_t* d1, const int32_t* d2,
                      int32_t c, int32_t n, int32_t k)
{
    auto at = [&](const int32_t* row, int32_t col) { return row[n * col + k]; };
    return 4 * at(m, c) + 2 * (at(u1, c - 1) + at(u1, c + 1) + at(d1, c - 1) + at(d1, c + 1)) + at(u2, c) +
           at(d2, c) + at(m, c - 2) + at(m, c + 2);
}

// The 1 2 1 / 2 4 2 / 1 2 1 sum of a plane, over neighbours step columns and rows apart.
inline int32_t Smooth(const int32_t* u, const int32_t* m, const int32_t* d, int32_t c, int32_t step)
{
    return u[c - step] + 2 * u[c] + u[c + step] + 2 * (m[c - step] + 2 * m[c] + m[c + step]) + d[c - step] +
           2 * d[c] + d[c + step];
}

} // namespace

void CHighQualityKernel::Classify(int32_t r)
{
    const int32_t* const rows[5] = {activity_.Row(r - 2), activity_.Row(r - 1), activity_.Row(r),
                                    activity_.Row(r + 1), activity_.Row(r + 2)};
    ClassifyRow(rows, 3 + (Green(3, r) ? 1 : 0), columns_ - 3, directionThreshold_, diagonalThreshold_,
                class_.Row(r));
}

void CHighQualityKernel::Difference(int32_t r)
{
    const int32_t* const rows[5] = {mosaic_.Row(r - 2), mosaic_.Row(r - 1), mosaic_.Row(r), mosaic_.Row(r + 1),
                                    mosaic_.Row(r + 2)};
    DifferenceRow(rows, class_.Row(r), 3 + (Green(3, r) ? 1 : 0), columns_ - 3, difference_.Row(r));
}

void CHighQualityKernel::Planes(int32_t r)
{
    // Plane 0 is red minus green, plane 1 blue minus green; red sites lie on odd rows.
    int32_t* same = planes_.Row(r) + ((r & 1) ? 0 : columns_);
    int32_t* other = planes_.Row(r) + ((r & 1) ? columns_ : 0);
    PlanesRow(difference_.Row(r - 1), difference_.Row(r), difference_.Row(r + 1), 4, columns_ - 4, (left_ + r) & 1,
              same, other);
}

void CHighQualityKernel::Strength(int32_t r)
{
    const int32_t w = columns_;
    const int32_t* u = planes_.Row(r - 2);
    const int32_t* m = planes_.Row(r);
    const int32_t* d = planes_.Row(r + 2);
    int32_t* out = strength_.Row(r);
    const int32_t end = columns_ - 6;
    for (int32_t c = 6; c < end; ++c) {
        const int32_t s1 = Smooth(u, m, d, c, 2);
        const int32_t s2 = Smooth(u + w, m + w, d + w, c, 2);
        out[c] = (std::abs(s1) + std::abs(s2) + std::abs(s1 - s2)) / 16;
    }
}

void CHighQualityKernel::Flags(int32_t r)
{
    const int32_t* u4 = strength_.Row(r - 4);
    const int32_t* u2 = strength_.Row(r - 2);
    const int32_t* m = strength_.Row(r);
    const int32_t* d2 = strength_.Row(r + 2);
    const int32_t* d4 = strength_.Row(r + 4);
    uint8_t* out = flag_.Row(r);
    const int32_t end = columns_ - 10;
    for (int32_t c = 10; c < end; ++c) {
        const int32_t sum = 8 * m[c] + u4[c] + d4[c] + m[c - 4] + m[c + 4] + u2[c - 2] + u2[c + 2] + d2[c - 2] +
                            d2[c + 2];
        out[c] = static_cast<uint8_t>((sum > kStrongColour ? 1 : 0) + (sum > kVeryStrongColour ? 2 : 0));
    }
}

void CHighQualityKernel::Refine(int32_t r)
{
    const int32_t* u2 = hv_.Row(r - 2);
    const int32_t* u1 = hv_.Row(r - 1);
    const int32_t* m = hv_.Row(r);
    const int32_t* d1 = hv_.Row(r + 1);
    const int32_t* d2 = hv_.Row(r + 2);
    const uint8_t* cls = class_.Row(r);
    const uint8_t* flag = flag_.Row(r);
    uint8_t* out = refined_.Row(r);
    const int32_t odd = (left_ + r) & 1;  // site c is green when c + odd is odd
    const int32_t end = columns_ - 10;
    for (int32_t c = 10; c < end; ++c) {
        const bool green = ((c + odd) & 1) != 0;
        out[c] = green ? 0 : cls[c];
        if (green || flag[c] == 0)
            continue;
        const int32_t v1 = Around(u2, u1, m, d1, d2, c, 2, 0);
        const int32_t v2 = Around(u2, u1, m, d1, d2, c, 2, 1);
        out[c] = static_cast<uint8_t>((Direction(v1, v2, refinedThreshold_) << 2) | (cls[c] & 3));
    }
}

void CHighQualityKernel::Luma(int32_t r)
{
    const int32_t* u = mosaic_.Row(r - 1);
    const int32_t* m = mosaic_.Row(r);
    const int32_t* d = mosaic_.Row(r + 1);
    const uint8_t* cls = refined_.Row(r);
    int32_t* out = luma_.Row(r);
    const int32_t odd = (left_ + r) & 1;  // site c is green when c + odd is odd
    const int32_t end = columns_ - 10;
    for (int32_t c = 11; c < end; ++c) {
        const int32_t vertical = u[c] + d[c];
        const int32_t horizontal = m[c - 1] + m[c + 1];
        const int32_t mainDiagonal = u[c - 1] + d[c + 1];
        const int32_t antiDiagonal = u[c + 1] + d[c - 1];
        if (((c + odd) & 1) != 0) {
            // The red or blue site before it in the row chooses.
            out[c] = cls[c - 1] != 0 ? 8 * m[c] + 2 * (vertical + horizontal)
                                     : (14 * m[c] + u[c - 1] + d[c - 1]) * 8 / 16 + 2 * (vertical + horizontal);
            continue;
        }
        const int32_t centre = 4 * m[c];
        switch (cls[c]) {
        case 1: out[c] = centre + 2 * (vertical + horizontal) + 2 * antiDiagonal; break;
        case 2: out[c] = centre + 2 * (vertical + horizontal) + 2 * mainDiagonal; break;
        case 4: out[c] = centre + 4 * vertical + mainDiagonal + antiDiagonal; break;
        case 5: out[c] = centre + 4 * vertical + 2 * antiDiagonal; break;
        case 6: out[c] = centre + 4 * vertical + 2 * mainDiagonal; break;
        case 8: out[c] = centre + 4 * horizontal + mainDiagonal + antiDiagonal; break;
        case 9: out[c] = centre + 4 * horizontal + 2 * antiDiagonal; break;
        case 10: out[c] = centre + 4 * horizontal + 2 * mainDiagonal; break;
        default: out[c] = centre + 2 * (vertical + horizontal) + mainDiagonal + antiDiagonal; break;
        }
    }
}

void CHighQualityKernel::Recombine(int32_t r)
{
    RecombineRows rows;
    for (int32_t k = 0; k < 3; ++k)
        rows.luma[k] = luma_.Row(r - 1 + k);
    for (int32_t k = 0; k < 5; ++k) {
        rows.planes[0][k] = planes_.Row(r - 2 + k);
        rows.planes[1][k] = rows.planes[0][k] + columns_;
    }
    rows.flag = flag_.Row(r);
    RecombineRow(rows, 12, columns_ - 11, colour_.Row(r));
}

} // namespace demosaic

CDeBayerSingleHQ4Filter::CDeBayerSingleHQ4Filter(IVorlatManager* manager)
    : CDeBayerBase(manager), parameters_{3, 3, 3, 6, 15, 1, 14, 1, 1}, kernel_(new demosaic::CHighQualityKernel)
{
}

CDeBayerSingleHQ4Filter::~CDeBayerSingleHQ4Filter() = default;

int32_t CDeBayerSingleHQ4Filter::GetFilterCode() const { return VorlatFourCC("db1g"); }

const char* CDeBayerSingleHQ4Filter::GetFilterDescription() const
{
    return "De-Bayer single resolution high quality interpolation filter V4";
}

void CDeBayerSingleHQ4Filter::SetHQParameters(const int32_t* parameters)
{
    if (!parameters)
        return;
    std::copy(parameters, parameters + kParameterCount, parameters_);
    cacheDirty_ = true;
    ForgetKeptRows();
}

void CDeBayerSingleHQ4Filter::GetHQParameters(int32_t* parameters) const
{
    std::copy(parameters_, parameters_ + kParameterCount, parameters);
}

void CDeBayerSingleHQ4Filter::SetHQDefaults(int32_t key)
{
    for (const NoiseLevel& level : kNoiseLevels) {
        if (level.key != key)
            continue;
        int32_t parameters[kParameterCount];
        GetHQParameters(parameters);
        parameters[0] = parameters[1] = parameters[2] = level.value;
        SetHQParameters(parameters);
        return;
    }
}

IVorlatError* CDeBayerSingleHQ4Filter::ProcessTile(IVorlatTile* tile, CProcessInfo* info)
{
    return GenerateDemosaicTile(tile, info, kFile);
}

demosaic::CDemosaicKernel& CDeBayerSingleHQ4Filter::Kernel()
{
    kernel_->SetThresholds(parameters_[0], parameters_[1], parameters_[2]);
    return *kernel_;
}
