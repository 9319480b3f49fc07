// Demosaic filter base: settings, output geometry and the coordinate mapping
// between mosaic and output. Tiles are made in debayer_tiles.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/core/demosaic/debayer_base.h"
#include "app/core/demosaic/tone_tables_impl.h"

namespace {

// Holds the demosaic filter's crop, resampling and tone-curve settings, derives the output size
// from the mosaic size, and maps points and rectangles between the two coordinate systems. Setters
// store a value, set cacheDirty_, drop kept rows and may notify destinations. Channel tables are
// built lazily from the stored curves by BuildChannelTables, which GetChannelTable calls before
// handing one out. Until a curve is set, each channel points at the shared forward tone table;
// only tables built from a curve are owned and freed here.
constexpr int32_t kFile = kDeBayerModuleBase;

// A double to the nearest 32-bit value toward zero; NaN to 0.
int32_t Trunc32(double v)
{
    // Only NaN compares unequal to itself, so this catches NaN without needing std::isnan.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Brings 64-bit sums such as coordinate minus crop offset back into int32 range by saturation.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

} // namespace

CDeBayerBase::CDeBayerBase(IVorlatManager* manager)
    : CVorlatFilterBase(manager, kVorlatUsageDiscardable), crop_{0, 0, 0, 0}, resample_(false), inBits_(0),
      outBits_(0), curves_{nullptr, nullptr, nullptr}, curveState_{0, 0, 0}, tables_{nullptr, nullptr, nullptr},
      rawRow_(nullptr), rawCapacity_(0), mixRow_(nullptr), mixCapacity_(0)
{
    // Every channel starts on the shared forward table; the const_cast is there only because
    // tables_ holds non-const pointers, and FreeChannelTable never deletes this table.
    const uint32_t* tone = demosaic::ForwardToneTable();
    for (auto& table : tables_)
        table = const_cast<uint32_t*>(tone);
}

CDeBayerBase::~CDeBayerBase()
{
    // FreeChannelTable deletes only tables built from a curve, so the shared table survives
    // destruction.
    for (int32_t c = 0; c < 3; ++c) {
        delete[] curves_[c];
        FreeChannelTable(c);
    }
    delete[] rawRow_;
    delete[] mixRow_;
}

const uint32_t* CDeBayerBase::GetToneTable() { return demosaic::ForwardToneTable(); }

// Resampling squeezes columns to three quarters and stretches rows to one and a half times their
// count.
double CDeBayerBase::GetHorizontalScale() const { return resample_ ? 0.75 : 1.0; }

double CDeBayerBase::GetVerticalScale() const { return resample_ ? 1.5 : 1.0; }

int32_t CDeBayerBase::GetInputColorSpace() const { return kDeBayerInputColorSpace; }

// ---- Settings ---------------------------------------------------------------------

IVorlatError* CDeBayerBase::GetOutputSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight) const
{
    // Below 13 samples a side the fold of period 2 itself lands outside, and
    // nothing is left once the margins are gone.
    const int64_t w = resample_ ? (static_cast<int64_t>(width) - 2 * kDeBayerMargin) * 3 / 4
                                : static_cast<int64_t>(width) - 2 * kDeBayerMargin;
    // With resampling, a span of 100 after the margins gives w = 100 * 3 / 4 = 75 and h = 100 * 3
    // / 2 = 150. Only h can exceed int32, because w never exceeds width.
    const int64_t h = resample_ ? (static_cast<int64_t>(height) - 2 * kDeBayerMargin) * 3 / 2
                                : static_cast<int64_t>(height) - 2 * kDeBayerMargin;
    if (width < 2 * kDeBayerMargin + 1 || height < 2 * kDeBayerMargin + 1 || w <= 0 || h <= 0 || h > INT32_MAX)
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrArrayTooSmall);
    *outWidth = static_cast<int32_t>(w);
    *outHeight = static_cast<int32_t>(h);
    // A valid crop shrinks the reported size to the crop's extent but never enlarges it beyond the
    // margin-reduced size.
    if (CropValid()) {
        *outWidth = std::min<int32_t>(*outWidth, crop_.right - crop_.left);
        *outHeight = std::min<int32_t>(*outHeight, crop_.bottom - crop_.top);
    }
    return nullptr;
}

IVorlatError* CDeBayerBase::SetCropRect(const RECT& crop, const RECT* sourceRect, bool notify)
{
    IVorlatError* err = nullptr;
    int64_t sw = 0, sh = 0;
    // An explicit source rectangle takes priority; with no rectangle and no source, the size stays
    // 0 by 0 and the stored crop becomes all zeros.
    if (sourceRect) {
        sw = static_cast<int64_t>(sourceRect->right) - sourceRect->left;
        sh = static_cast<int64_t>(sourceRect->bottom) - sourceRect->top;
    } else if (const IVorlatDataSource* source = FirstSource()) {
        int32_t w = 0, h = 0;
        if (VorlatFailed(&err, kFile, __LINE__, source->GetSize(&w, &h)))
            return err;
        sw = w;
        sh = h;
    }
    // The output extent is worked out here as in GetOutputSize, but floored at 0 instead of
    // failing, so any crop can be stored.
    const int64_t ow = std::max<int64_t>(0, resample_ ? (sw - 2 * kDeBayerMargin) * 3 / 4 : sw - 2 * kDeBayerMargin);
    const int64_t oh = std::max<int64_t>(0, resample_ ? (sh - 2 * kDeBayerMargin) * 3 / 2 : sh - 2 * kDeBayerMargin);
    int64_t x0 = 0, y0 = 0, w = ow, h = oh;
    // An empty or inverted crop selects the whole output, from 0,0 to ow,oh.
    if (crop.left < crop.right && crop.top < crop.bottom) {
        x0 = std::max<int64_t>(0, crop.left);
        y0 = std::max<int64_t>(0, crop.top);
        w = std::min<int64_t>(static_cast<int64_t>(crop.right) - crop.left, ow);
        h = std::min<int64_t>(static_cast<int64_t>(crop.bottom) - crop.top, oh);
        // An overhanging crop is shifted back inside, not cut: with ow = 75 and a crop from 70 to
        // 90, w = 20 and x0 = min(70, 55) = 55, giving 55 to 75. A negative left becomes 0 while
        // keeping the crop's width.
        x0 = std::min<int64_t>(x0, ow - w);
        y0 = std::min<int64_t>(y0, oh - h);
    }
    crop_ = RECT{Clamp32(x0), Clamp32(y0), Clamp32(x0 + w), Clamp32(y0 + h)};
    // Rows made under the old crop no longer match the output, so the cache is marked dirty and
    // kept rows are dropped.
    cacheDirty_ = true;
    ForgetKeptRows();
    if (notify)
        VorlatFailed(&err, kFile, __LINE__, VorlatSendDataNotification(this, kVorlatNotifyUpdateAll, nullptr));
    return err;
}

IVorlatError* CDeBayerBase::SetCurves(int32_t inBits, int32_t outBits, const uint16_t* red, const uint16_t* green,
                                      const uint16_t* blue, bool notify)
{
    IVorlatError* err = nullptr;
    const uint16_t* given[3] = {red, green, blue};
    // Passing no curves clears all three and resets both bit counts to 0.
    const bool any = red || green || blue;
    // A curve needs at least one bit each side: 0 would make its ranges empty.
    if (inBits < 0 || inBits > 16 || outBits < 0 || outBits > 16 || (any && (inBits == 0 || outBits == 0)))
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kDeBayerErrBadBits);
    // Each given curve must hold 2^inBits entries, because the memcpy below reads that many, e.g.
    // 4096 for 12 input bits.
    const size_t entries = any ? static_cast<size_t>(1) << inBits : 0;
    // Every buffer first, so that a shortage leaves the old curves as they were.
    uint16_t* fresh[3] = {nullptr, nullptr, nullptr};
    for (int32_t c = 0; c < 3; ++c) {
        // An existing buffer is reused when inBits is unchanged, since its length is still right;
        // only missing or wrongly sized buffers are allocated.
        if (!given[c] || (curves_[c] && inBits == inBits_))
            continue;
        fresh[c] = new (std::nothrow) uint16_t[entries];
        if (!fresh[c]) {
            // Deleting the null entries is harmless, so one loop frees whatever was allocated
            // before the failure.
            for (uint16_t* f : fresh)
                delete[] f;
            return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
        }
    }
    for (int32_t c = 0; c < 3; ++c) {
        // A channel without a curve loses its curve; its table reverts to the shared one on the
        // next BuildChannelTables.
        if (!given[c]) {
            delete[] curves_[c];
            curves_[c] = nullptr;
        } else {
            if (fresh[c]) {
                delete[] curves_[c];
                curves_[c] = fresh[c];
            }
            std::memcpy(curves_[c], given[c], entries * sizeof(uint16_t));
        }
        // State 1 means the channel's table matches its curve; 2 marks it stale so the next build
        // redoes it, while 0 (no table yet) needs no change.
        if (curveState_[c] == 1)
            curveState_[c] = 2;
    }
    inBits_ = any ? inBits : 0;
    outBits_ = any ? outBits : 0;
    cacheDirty_ = true;
    ForgetKeptRows();
    // Sources are only notified when exactly one is attached; the notify flag is passed on for
    // NotifyWholeSource to act on.
    if (sourceCount_ == 1)
        VorlatFailed(&err, kFile, __LINE__, NotifyWholeSource(notify, kFile));
    return err;
}

IVorlatError* CDeBayerBase::SetResample(bool resample, const RECT* sourceRect, bool notify)
{
    IVorlatError* err = nullptr;
    // An unchanged setting returns at once, with no invalidation or notification.
    if (resample == resample_)
        return nullptr;
    int32_t oldWidth = 0, oldHeight = 0;
    const IVorlatDataSource* source = sourceCount_ == 1 ? FirstSource() : nullptr;
    // The old size is read before the switch, since afterwards GetSize would report the new
    // geometry.
    if (notify && source && enabled_ && VorlatFailed(&err, kFile, __LINE__, GetSize(&oldWidth, &oldHeight)))
        return err;
    resample_ = resample;
    cacheDirty_ = true;
    ForgetKeptRows();
    // The crop was in the old output coordinates, so it is reset to the whole new output without a
    // notification of its own; the size notification below covers it.
    if (VorlatFailed(&err, kFile, __LINE__, SetCropRect(RECT{0, 0, 0, 0}, sourceRect, false)))
        return err;
    if (notify && source && enabled_) {
        IVorlatDataDestination::ChangeSize change{oldWidth, oldHeight, 0, 0};
        if (VorlatFailed(&err, kFile, __LINE__, GetSize(&change.newWidth, &change.newHeight)))
            return err;
        VorlatFailed(&err, kFile, __LINE__, VorlatSendDataNotification(this, kVorlatNotifySize, &change));
    }
    return err;
}

// ---- Channel tables ----------------------------------------------------------------

void CDeBayerBase::FreeChannelTable(int32_t channel)
{
    // Only owned tables are deleted; the channel always ends pointing at the shared table.
    if (tables_[channel] != demosaic::ForwardToneTable())
        delete[] tables_[channel];
    tables_[channel] = const_cast<uint32_t*>(demosaic::ForwardToneTable());
}

IVorlatError* CDeBayerBase::BuildChannelTables()
{
    for (int32_t c = 0; c < 3; ++c) {
        // A channel whose curve was removed goes back to the shared table and state 0.
        if (!curves_[c]) {
            FreeChannelTable(c);
            curveState_[c] = 0;
            continue;
        }
        if (curveState_[c] == 1)
            continue;
        // An owned table is overwritten in place; one is allocated only while the channel still
        // points at the shared table.
        if (tables_[c] == demosaic::ForwardToneTable()) {
            uint32_t* table = new (std::nothrow) uint32_t[kDeBayerTableSize];
            // On failure, channels handled earlier in this loop keep their new tables; later ones
            // are left for the next call.
            if (!table)
                return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
            tables_[c] = table;
        }
        demosaic::BuildChannelTable(tables_[c], curves_[c], inBits_, outBits_);
        curveState_[c] = 1;
        // Rows made with the old table would show the old tone mapping, so they are dropped.
        ForgetKeptRows();
    }
    return nullptr;
}

const uint32_t* CDeBayerBase::GetChannelTable(int32_t channel)
{
    if (channel < 0 || channel > 2)
        return nullptr;
    // Tables are rebuilt on demand, so a changed curve takes effect on the next call; a build
    // error is destroyed here and reported only as nullptr.
    IVorlatError* err = BuildChannelTables();
    if (err) {
        err->Destroy();
        return nullptr;
    }
    return tables_[channel];
}

// ---- Geometry of the output ---------------------------------------------------------

IVorlatError* CDeBayerBase::GetFilteredSize(const IVorlatDataSource** sources, int32_t count, int32_t* width,
                                            int32_t* height)
{
    IVorlatError* err = nullptr;
    const IVorlatDataSource* source = ChosenSource(sources, count);
    if (!source)
        return NoSource(kFile, __LINE__);
    int32_t w = 0, h = 0;
    // The source's mosaic size goes through GetOutputSize, so a too-small mosaic fails here as
    // well.
    if (VorlatFailed(&err, kFile, __LINE__, source->GetSize(&w, &h)) ||
        VorlatFailed(&err, kFile, __LINE__, GetOutputSize(w, h, width, height)))
        return err;
    return nullptr;
}

IVorlatError* CDeBayerBase::GetFilteredColorSpace(const IVorlatDataSource** sources, int32_t count,
                                                  int32_t* colorSpace)
{
    IVorlatError* err = nullptr;
    const IVorlatDataSource* source = ChosenSource(sources, count);
    if (!source)
        return NoSource(kFile, __LINE__);
    int32_t space = 0;
    if (VorlatFailed(&err, kFile, __LINE__, source->GetColorSpace(&space)))
        return err;
    // Only mosaics in the input color space are accepted; the reported space is always the fixed
    // output space.
    if (space != GetInputColorSpace())
        return IVorlatError::Add(nullptr, kFile, __LINE__, kKolvexBadSourceSpace);
    *colorSpace = kDeBayerOutputColorSpace;
    return nullptr;
}

IVorlatError* CDeBayerBase::FilterSize(const IVorlatDataSource* source, IVorlatDataDestination::ChangeSize* change)
{
    IVorlatError* err = nullptr;
    if (enabled_ && change) {
        // The destinations hear the output's sizes, margins and crop included;
        // a mosaic too small for any output is 0 by 0.
        IVorlatDataDestination::ChangeSize mapped{0, 0, 0, 0};
        // mapped starts at 0 and GetOutputSize writes only on success, so a refused size is passed
        // on as 0 by 0 instead of an error.
        IVorlatError* refused = GetOutputSize(change->oldWidth, change->oldHeight, &mapped.oldWidth, &mapped.oldHeight);
        if (refused)
            refused->Destroy();
        refused = GetOutputSize(change->newWidth, change->newHeight, &mapped.newWidth, &mapped.newHeight);
        if (refused)
            refused->Destroy();
        VorlatFailed(&err, kFile, __LINE__, CVorlatFilterBase::FilterSize(source, &mapped));
        return err;
    }
    // When disabled, or with no change record, sizes pass through unmapped, matching the identity
    // mapping of the point functions.
    VorlatFailed(&err, kFile, __LINE__, CVorlatFilterBase::FilterSize(source, change));
    return err;
}

IVorlatError* CDeBayerBase::FilterColorSpace(const IVorlatDataSource* source,
                                             IVorlatDataDestination::ChangeColorSpace* change)
{
    IVorlatError* err = nullptr;
    if (enabled_ && change) {
        IVorlatDataDestination::ChangeColorSpace mapped = *change;
        // Only the input space is renamed; any other space is passed through unchanged.
        if (mapped.oldColorSpace == GetInputColorSpace())
            mapped.oldColorSpace = kDeBayerOutputColorSpace;
        if (mapped.newColorSpace == GetInputColorSpace())
            mapped.newColorSpace = kDeBayerOutputColorSpace;
        VorlatFailed(&err, kFile, __LINE__, CVorlatFilterBase::FilterColorSpace(source, &mapped));
        return err;
    }
    VorlatFailed(&err, kFile, __LINE__, CVorlatFilterBase::FilterColorSpace(source, change));
    return err;
}

// ---- Mapping ----------------------------------------------------------------------------

IVorlatError* CDeBayerBase::FilterPoint(double* x, double* y, const IVorlatDataSource**, int32_t) const
{
    // A disabled filter leaves coordinates as they are.
    if (!enabled_)
        return nullptr;
    *x = (*x - kDeBayerMargin) * GetHorizontalScale() - crop_.left;
    *y = (*y - kDeBayerMargin) * GetVerticalScale() - crop_.top;
    return nullptr;
}

IVorlatError* CDeBayerBase::FilterPoint(int32_t* x, int32_t* y, const IVorlatDataSource**, int32_t) const
{
    // With resampling, a point 3 past the margin becomes Trunc32(2.25) = 2, minus crop_.left; the
    // crop offset is subtracted after truncation.
    if (!enabled_)
        return nullptr;
    *x = Clamp32(static_cast<int64_t>(Trunc32((static_cast<double>(*x) - kDeBayerMargin) * GetHorizontalScale())) -
                 crop_.left);
    *y = Clamp32(static_cast<int64_t>(Trunc32((static_cast<double>(*y) - kDeBayerMargin) * GetVerticalScale())) -
                 crop_.top);
    return nullptr;
}

IVorlatError* CDeBayerBase::FilterRect(VorlatDblRect* rect, const IVorlatDataSource** sources, int32_t count) const
{
    // A rectangle maps as its two corners; FilterPoint always returns nullptr here, so its result
    // is not checked.
    FilterPoint(&rect->left, &rect->top, sources, count);
    FilterPoint(&rect->right, &rect->bottom, sources, count);
    return nullptr;
}

IVorlatError* CDeBayerBase::FilterRect(RECT* rect, const IVorlatDataSource** sources, int32_t count) const
{
    // RECT holds LONG on Windows: the corners go through 32-bit copies.
    int32_t corners[4] = {rect->left, rect->top, rect->right, rect->bottom};
    FilterPoint(&corners[0], &corners[1], sources, count);
    FilterPoint(&corners[2], &corners[3], sources, count);
    *rect = RECT{corners[0], corners[1], corners[2], corners[3]};
    return nullptr;
}

IVorlatError* CDeBayerBase::DefilterPoint(double* x, double* y, const IVorlatDataSource**, int32_t) const
{
    // This inverts FilterPoint: adding the crop origin, dividing by the scale and adding the
    // margin, so output row 150 with crop top 0 maps back to margin plus 100.
    if (!enabled_)
        return nullptr;
    *x = (crop_.left + *x) / GetHorizontalScale() + kDeBayerMargin;
    *y = (crop_.top + *y) / GetVerticalScale() + kDeBayerMargin;
    return nullptr;
}

IVorlatError* CDeBayerBase::DefilterPoint(int32_t* x, int32_t* y, const IVorlatDataSource**, int32_t) const
{
    // Truncation makes integer round trips inexact: the column 2 from the example above returns as
    // margin plus Trunc32(2.67) = 2, not margin plus 3.
    if (!enabled_)
        return nullptr;
    *x = Clamp32(static_cast<int64_t>(Trunc32((static_cast<double>(crop_.left) + *x) / GetHorizontalScale())) +
                 kDeBayerMargin);
    *y = Clamp32(static_cast<int64_t>(Trunc32((static_cast<double>(crop_.top) + *y) / GetVerticalScale())) +
                 kDeBayerMargin);
    return nullptr;
}

IVorlatError* CDeBayerBase::DefilterRect(VorlatDblRect* rect, const IVorlatDataSource** sources, int32_t count) const
{
    // Both corners are mapped back as points, the same way as in FilterRect.
    DefilterPoint(&rect->left, &rect->top, sources, count);
    DefilterPoint(&rect->right, &rect->bottom, sources, count);
    return nullptr;
}

IVorlatError* CDeBayerBase::DefilterRect(RECT* rect, const IVorlatDataSource** sources, int32_t count) const
{
    // RECT holds LONG on Windows: the corners go through 32-bit copies.
    int32_t corners[4] = {rect->left, rect->top, rect->right, rect->bottom};
    // As in the forward version, the corners are mapped as int32 points and then written back.
    DefilterPoint(&corners[0], &corners[1], sources, count);
    DefilterPoint(&corners[2], &corners[3], sources, count);
    *rect = RECT{corners[0], corners[1], corners[2], corners[3]};
    return nullptr;
}
