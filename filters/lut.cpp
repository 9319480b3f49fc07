// The LUT filter: stored tables resampled once per pixel depth into working
// tables of 2^depth entries, then one lookup per channel.
#include <algorithm>
#include <cstring>
#include <new>

#include "filters/VorlatFilterLut.h"
#include "filters/source_tiles_impl.h"

namespace {

// Maps each pixel channel through a lookup table. SetLUT stores up to four tables of 2^inBits
// entries holding values of outBits bits. ProcessTile takes the channel count and working depth
// from the source's colour space. It rebuilds the working tables of 2^depth entries through
// BuildWorkingTables when the stored tables changed or the depth differs, then runs MapRow over
// each source cell under the tile's invalid rectangle. SetLUT must come before the first tile that
// needs its tables.
constexpr int32_t kFile = VorlatFourCC("Lut ");

// Channels and working depth of the layouts that the filter maps.
bool Layout(int32_t colorSpace, int32_t* channels, int32_t* depth)
{
    // Any other colour space returns false, which ProcessTile turns into a colour-space error;
    // channels and depth are then left unwritten.
    switch (colorSpace) {
    case 2: *channels = 1; *depth = 8; return true;
    case 3: case 64: case 65: *channels = 1; *depth = 16; return true;
    case 32: case 39: *channels = 3; *depth = 8; return true;
    case 33: case 35: case 36: case 37: *channels = 3; *depth = 16; return true;
    case 34: *channels = 4; *depth = 8; return true;
    default: return false;
    }
}

// Brings a stored value of outBits bits to depth bits: shift down, replicate
// bits up, or scale when replication cannot reach.
int64_t Rescale(int64_t v, int32_t outBits, int32_t depth)
{
    // V and D are the largest values at each width, e.g. outBits 8 gives V 255 and depth 16 gives
    // D 65535.
    const int64_t V = (int64_t{1} << outBits) - 1;
    const int64_t D = (int64_t{1} << depth) - 1;
    if (V == D)
        return v;
    if (V > D)
        return v >> (outBits - depth);
    // Replication copies the top bits into the new low bits, e.g. 8 to 16 bits gives v<<8 | v, so
    // 0xFF becomes 0xFFFF; it needs outBits to be at least half of depth.
    if (2 * outBits - depth >= 0)
        return (v << (depth - outBits)) | (v >> (2 * outBits - depth));
    // Narrower values scale instead, e.g. 1 bit into 8 turns v 1 into 1*255/1 = 255.
    return v * D / V;
}

// Resamples one stored table of 2^inBits entries (plus the spare) into 2^depth entries.
void Resample(const std::vector<uint16_t>& stored, int32_t inBits, int32_t outBits, int32_t depth,
              std::vector<uint16_t>& working)
{
    // S and D are the last stored and working indexes: equal sizes copy, more stored entries
    // subsample at k*S/D, and fewer interpolate.
    const int64_t S = (int64_t{1} << inBits) - 1;
    const int64_t D = (int64_t{1} << depth) - 1;
    if (S == D) {
        for (int64_t k = 0; k <= D; ++k)
            working[k] = static_cast<uint16_t>(Rescale(stored[k], outBits, depth));
    } else if (S > D) {
        // For example, 16 stored bits into depth 8 gives S 65535 and D 255, so entry k reads
        // stored[k*257].
        for (int64_t k = 0; k <= D; ++k)
            working[k] = static_cast<uint16_t>(Rescale(stored[k * S / D], outBits, depth));
    } else {
        // Linear interpolation at k * S / D: the fraction grows by S per entry
        // and steps to the next stored pair each time it reaches D.
        int64_t index = 0, fraction = 0;
        // At k = D the index has reached S and the fraction is zero, so the upper read lands on
        // the spare entry SetLUT appends and adds nothing.
        for (int64_t k = 0; k <= D; ++k) {
            const int64_t lower = Rescale(stored[index], outBits, depth);
            const int64_t upper = Rescale(stored[index + 1], outBits, depth);
            // With the default two-entry tables at depth 8, S is 1, lower is 0 and upper is 255,
            // so working[k] = 255*k/255 = k, the identity.
            working[k] = static_cast<uint16_t>(lower + (upper - lower) * fraction / D);
            fraction += S;
            if (fraction >= D) {
                fraction -= D;
                ++index;
            }
        }
    }
}

// Each sample value indexes its channel's working table directly; the tables hold 2^depth entries,
// so every 8-bit or 16-bit sample is in range.
template <typename Sample>
void MapRow(Sample* dst, const Sample* src, int32_t n, int32_t channels, const std::vector<uint16_t>* tables)
{
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t c = 0; c < channels; ++c)
            dst[c] = static_cast<Sample>(tables[c][src[c]]);
        dst += channels;
        src += channels;
    }
}

// An empty table counts as not identity, so a missing working table stops ProcessTile's copy path.
bool IsIdentity(const std::vector<uint16_t>& table)
{
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k] != k)
            return false;
    return !table.empty();
}

} // namespace

// tablesChanged_ starts true so the first tile builds the working tables.
CVorlatFilterLut::CVorlatFilterLut(IVorlatManager* manager)
    : CVorlatFilterBase(manager, kVorlatUsageDiscardable), inBits_(0), outBits_(0), tablesChanged_(true),
      workingDepth_(0), identityCount_(0)
{
    // Each output tile reads its own pixels of the source only.
    VorlatSetFilterSourceReach(this, 0);
}

CVorlatFilterLut::~CVorlatFilterLut() = default;

int32_t CVorlatFilterLut::GetFilterCode() const { return VorlatFourCC("Lut "); }

const char* CVorlatFilterLut::GetFilterDescription() const { return "Filter to apply LUTs"; }

// Counts the leading non-empty stored tables, stopping at the first empty one or at four.
int32_t CVorlatFilterLut::StoredCount() const
{
    int32_t count = 0;
    while (count < 4 && !stored_[count].empty())
        ++count;
    return count;
}

IVorlatError* CVorlatFilterLut::SetLUT(const uint16_t* const* luts, int32_t inBits, int32_t outBits, int32_t count,
                                       bool notify)
{
    static const uint16_t kIdentity[2] = {0, 1};
    static const uint16_t* const kDefault[4] = {kIdentity, kIdentity, kIdentity, kIdentity};
    // A null array or zero count installs four two-entry identity tables, 0 and 1, with inBits and
    // outBits of 1.
    if (!luts || count == 0) {
        luts = kDefault;
        count = 4;
        inBits = 1;
        outBits = 1;
    }
    // Tables beyond four channels or 16 bits have no defined result.
    if (count < 0 || count > 4 || inBits < 0 || inBits > 16 || outBits < 1 || outBits > 16)
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kKolvexErrBadSetting);
    cacheDirty_ = true;
    const size_t entries = size_t{1} << inBits;
    try {
        for (int32_t i = 0; i < count; ++i) {
            // Each table gets one spare zero entry after its 2^inBits values; Resample reads it at
            // its last interpolation step.
            stored_[i].assign(entries + 1, 0);
            if (luts[i]) {
                std::copy(luts[i], luts[i] + entries, stored_[i].begin());
            } else {
                // A null table becomes the ramp (k << outBits) >> inBits, e.g. inBits 8 and
                // outBits 16 map k 255 to 65280.
                for (size_t k = 0; k < entries; ++k)
                    stored_[i][k] = static_cast<uint16_t>((static_cast<uint64_t>(k) << outBits) >> inBits);
            }
        }
    } catch (const std::bad_alloc&) {
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    // Tables past count are released so that StoredCount reports count.
    for (int32_t i = count; i < 4; ++i)
        std::vector<uint16_t>().swap(stored_[i]);
    outBits_ = outBits;
    tablesChanged_ = true;
    inBits_ = inBits;
    return NotifyWholeSource(notify, kFile);
}

IVorlatError* CVorlatFilterLut::GetLUTInfo(int32_t* inBits, int32_t* outBits, int32_t* count)
{
    if (inBits)
        *inBits = inBits_;
    if (outBits)
        *outBits = outBits_;
    if (count)
        *count = inBits_ == 0 ? 0 : StoredCount();
    return nullptr;
}

IVorlatError* CVorlatFilterLut::GetLUT(uint16_t* const* out, int32_t bits, int32_t, int32_t count)
{
    // Copies up to 2^bits entries per table, or fewer if the stored table, spare included, is
    // shorter; empty slots leave out[i] untouched.
    const size_t entries = size_t{1} << bits;
    for (int32_t i = 0; i < count && i < 4; ++i) {
        if (!stored_[i].empty())
            std::copy(stored_[i].begin(), stored_[i].begin() + std::min(entries, stored_[i].size()), out[i]);
    }
    return nullptr;
}

IVorlatError* CVorlatFilterLut::BuildWorkingTables(int32_t depth)
{
    try {
        for (int32_t i = 0; i < 4; ++i) {
            if (stored_[i].empty()) {
                // At the first empty stored table, that table and all later working tables are
                // released.
                for (int32_t j = i; j < 4; ++j)
                    std::vector<uint16_t>().swap(working_[j]);
                break;
            }
            working_[i].assign(size_t{1} << depth, 0);
            Resample(stored_[i], inBits_, outBits_, depth, working_[i]);
        }
    } catch (const std::bad_alloc&) {
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    identityCount_ = 0;
    // identityCount_ counts the leading identity tables, and ProcessTile copies rows only when it
    // covers every channel.
    while (identityCount_ < 4 && IsIdentity(working_[identityCount_]))
        ++identityCount_;
    // The tables are marked built only after every one succeeds, so a failed allocation rebuilds
    // them on the next tile.
    tablesChanged_ = false;
    workingDepth_ = depth;
    return nullptr;
}

IVorlatError* CVorlatFilterLut::ProcessTile(IVorlatTile* tile, CProcessInfo* info)
{
    IVorlatError* err = nullptr;
    const IVorlatDataSource* source = ChosenSource(info);
    if (!source)
        return NoSource(kFile, __LINE__);
    RECT r, t;
    if (!tile->GetInvalidRect(&r))
        return nullptr;
    tile->GetCoordinates(&t);
    int32_t colorSpace = 0;
    if (VorlatFailed(&err, kFile, __LINE__, source->GetColorSpace(&colorSpace)))
        return err;
    int32_t channels = 0, depth = 0;
    if (!Layout(colorSpace, &channels, &depth))
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrColorSpace);
    // Fewer stored tables than channels cannot map a pixel, so the tile fails with a state error.
    if (StoredCount() < channels)
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrState);
    // The working tables follow the depth of the last colour space seen, so alternating 8- and
    // 16-bit sources rebuild them each time.
    if ((tablesChanged_ || depth != workingDepth_) && VorlatFailed(&err, kFile, __LINE__, BuildWorkingTables(depth)))
        return err;

    void* data = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, tile->Lock(&data, nullptr)))
        return err;
    unsigned char* out = static_cast<unsigned char*>(data);
    const int32_t rowBytes = tile->GetRowBytes();
    const int32_t pixelBytes = GetBitsPerPixel(colorSpace) / 8;
    // Tables that change nothing (Curves left straight) leave each row's bytes as they are.
    const bool copy = identityCount_ >= channels;
    IVorlatTileGrid* grid = nullptr;
    VorlatFailed(&err, kFile, __LINE__, source->MapRect(&grid, r));
    source_tiles::ForEachCell(source, grid, &err, kFile, __LINE__, [&](const source_tiles::Cell& c) {
        const RECT& b = c.used;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            // The tile is addressed from its own origin t while b is in source coordinates, so a
            // cell starting at b.left writes at column b.left - t.left.
            unsigned char* dst = out + static_cast<intptr_t>(y - t.top) * rowBytes +
                                 static_cast<intptr_t>(b.left - t.left) * pixelBytes;
            const unsigned char* src = c.Row(y, pixelBytes);
            if (copy)
                std::memcpy(dst, src, static_cast<size_t>(b.right - b.left) * channels * (depth / 8));
            else if (depth == 8)
                MapRow(dst, src, b.right - b.left, channels, working_);
            else
                MapRow(reinterpret_cast<uint16_t*>(dst), reinterpret_cast<const uint16_t*>(src), b.right - b.left,
                       channels, working_);
        }
    });
    // The grid and the lock are released whatever the cells reported; the tile is validated only
    // when no step failed.
    if (grid)
        grid->Destroy();
    VorlatFailed(&err, kFile, __LINE__, tile->Unlock());
    if (!err)
        tile->Validate();
    return err;
}
