// Demosaic filter base: the row driver that runs a filter's kernel over a
// rectangle of the output, the output row writer with its resampling, and the
// two entry points over it (a tile of the filter's cache or of a process run,
// and a whole mosaic in memory).
#include <algorithm>
#include <cstring>
#include <new>

#include "app/core/demosaic/debayer_base.h"
#include "app/core/demosaic/demosaic_kernel_impl.h"
#include "app/core/demosaic/resample_rows_impl.h"

namespace {

constexpr int32_t kFile = kDeBayerModuleBase;

// Each filter's rings stay within this; wider rectangles go in strips.
constexpr size_t kRingBudget = 1 << 20;

// The source column (less the margin) of an output column: 4 across for every 3 out.
int64_t ResampledColumn(int64_t x) { return 4 * x / 3; }

} // namespace

IVorlatError* CDeBayerBase::RenderStrip(demosaic::CMosaicRows& rows, int32_t x0, int32_t y0, int32_t width,
                                        int32_t height, unsigned char* out, int32_t outRowBytes, int32_t module,
                                        const void* run, const IVorlatDataSource* source)
{
    IVorlatError* err = nullptr;
    demosaic::CDemosaicKernel& kernel = Kernel();
    const bool rs = resample_;
    const int64_t base = rs ? ResampledColumn(x0) : x0;
    // Resampling reads one pixel beyond the last one it starts from.
    const int32_t colours = rs ? static_cast<int32_t>(ResampledColumn(static_cast<int64_t>(x0) + width - 1) - base + 2)
                               : width;
    const int32_t columns = kernel.Columns(colours);
    if (!kernel.Reserve(colours))
        return IVorlatError::Add(nullptr, module, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    if (columns > rawCapacity_) {
        uint16_t* grown = new (std::nothrow) uint16_t[static_cast<size_t>(columns)];
        if (!grown)
            return IVorlatError::Add(nullptr, module, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
        delete[] rawRow_;
        rawRow_ = grown;
        rawCapacity_ = columns;
    }
    if (rs && 3 * colours > mixCapacity_) {
        int32_t* grown = new (std::nothrow) int32_t[3 * static_cast<size_t>(colours)];
        if (!grown)
            return IVorlatError::Add(nullptr, module, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
        delete[] mixRow_;
        mixRow_ = grown;
        mixCapacity_ = 3 * colours;
    }

    const int32_t reach = kernel.Reach();
    const int32_t firstColumn = static_cast<int32_t>(base) + kDeBayerMargin;
    // The source row of an output row: two source rows give three output rows.
    const auto sourceRow = [rs](int64_t y) { return static_cast<int32_t>(rs ? 2 * y / 3 : y) + kDeBayerMargin; };

    // The rows above the first output row fill the rings before it is written;
    // resampling also needs one row above and two below the current one. A
    // strip right below the last one of the same run finds them there.
    const bool goesOn = run && kept_.run == run && kept_.source == source && kept_.x0 == x0 &&
                        kept_.width == width && kept_.nextY == y0;
    int32_t next = kept_.next;
    if (!goesOn) {
        const uint32_t* const tables[3] = {tables_[0], tables_[1], tables_[2]};
        kernel.Start(firstColumn, tables);
        next = (rs ? sourceRow(y0) - 1 : sourceRow(y0)) - reach;
    }
    ForgetKeptRows();
    for (int32_t k = 0; k < height; ++k) {
        const int32_t phase = static_cast<int32_t>((static_cast<int64_t>(y0) + k) % 3);
        const int32_t current = sourceRow(static_cast<int64_t>(y0) + k);
        const int32_t wanted = (rs ? current + 2 : current) + reach;
        for (; next <= wanted; ++next) {
            if (VorlatFailed(&err, module, __LINE__, rows.Read(next, firstColumn - reach, columns, rawRow_)))
                return err;
            kernel.Advance(next, rawRow_);
        }
        uint16_t* target = reinterpret_cast<uint16_t*>(out + static_cast<ptrdiff_t>(k) * outRowBytes);
        if (!rs) {
            std::memcpy(target, kernel.Colour(current), static_cast<size_t>(width) * 3 * sizeof(uint16_t));
            continue;
        }
        const uint16_t* const around[4] = {kernel.Colour(current - 1), kernel.Colour(current),
                                           kernel.Colour(current + 1), kernel.Colour(current + 2)};
        demosaic::MixRows(demosaic::kRowWeights[phase], around, 3 * colours, mixRow_);
        demosaic::BlendRow(mixRow_, static_cast<int32_t>(x0 % 3), width, target);
    }
    if (run) {
        kept_.run = run;
        kept_.source = source;
        kept_.x0 = x0;
        kept_.width = width;
        kept_.nextY = y0 + height;
        kept_.next = next;
    }
    return nullptr;
}

IVorlatError* CDeBayerBase::RenderRect(demosaic::CMosaicRows& rows, const RECT& rect, unsigned char* out,
                                       int32_t outRowBytes, int32_t module, const void* run,
                                       const IVorlatDataSource* source)
{
    IVorlatError* err = nullptr;
    demosaic::CDemosaicKernel& kernel = Kernel();
    // The sample row and the resampling sums count with the rings; a little
    // is kept back for the rings' alignment.
    const size_t perColumn = kernel.BytesPerColumn() + sizeof(uint16_t) + 3 * sizeof(int32_t);
    const int64_t fit = static_cast<int64_t>((kRingBudget - 256) / perColumn) - 2 * kernel.Reach();
    const int32_t strip = static_cast<int32_t>(std::max<int64_t>(1, resample_ ? (fit - 3) * 3 / 4 : fit));
    const int32_t right = rect.right;
    // The rings hold one strip's rows: only a rectangle of one strip keeps them.
    const void* keeping = right - rect.left <= strip ? run : nullptr;
    for (int32_t x = rect.left; x < right; x += std::min(strip, right - x)) {
        const int32_t width = std::min(strip, right - x);
        if (VorlatFailed(&err, module, __LINE__,
                         RenderStrip(rows, x, rect.top, width, rect.bottom - rect.top,
                                     out + static_cast<ptrdiff_t>(x - rect.left) * 6, outRowBytes, module, keeping,
                                     source)))
            return err;
    }
    return nullptr;
}

IVorlatError* CDeBayerBase::GenerateDemosaicTile(IVorlatTile* tile, CProcessInfo* info, int32_t module)
{
    IVorlatError* err = nullptr;
    RECT r, t;
    if (!tile->GetInvalidRect(&r))
        return nullptr;
    const IVorlatDataSource* source = ChosenSource(info);
    if (!source)
        return NoSource(module, __LINE__);
    int32_t space = 0, width = 0, height = 0, outWidth = 0, outHeight = 0;
    if (VorlatFailed(&err, module, __LINE__, source->GetColorSpace(&space)))
        return err;
    if (space != GetInputColorSpace())
        return IVorlatError::Add(nullptr, module, __LINE__, kKolvexBadSourceSpace);
    if (VorlatFailed(&err, module, __LINE__, source->GetSize(&width, &height)) ||
        VorlatFailed(&err, module, __LINE__, GetOutputSize(width, height, &outWidth, &outHeight)) ||
        VorlatFailed(&err, module, __LINE__, BuildChannelTables()))
        return err;

    void* data = nullptr;
    if (VorlatFailed(&err, module, __LINE__, tile->Lock(&data, nullptr)))
        return err;
    tile->GetCoordinates(&t);
    const int32_t rowBytes = tile->GetRowBytes();
    unsigned char* out = static_cast<unsigned char*>(data) + static_cast<ptrdiff_t>(r.top - t.top) * rowBytes +
                         static_cast<ptrdiff_t>(r.left - t.left) * 6;
    // Tile coordinates are those of the cropped output.
    const int32_t dx = CropValid() ? crop_.left : 0;
    const int32_t dy = CropValid() ? crop_.top : 0;
    const RECT wanted{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    demosaic::CTileRows rows(source);
    VorlatFailed(&err, module, __LINE__, RenderRect(rows, wanted, out, rowBytes, module, info, source));
    // The tiles the reader held go back whatever happened; their failures join the tile's own.
    VorlatFailed(&err, module, __LINE__, rows.Release());
    VorlatFailed(&err, module, __LINE__, tile->Unlock());
    if (!err)
        tile->Validate();
    return err;
}

IVorlatError* CDeBayerBase::BeginProcess(int32_t* id, const IVorlatDataSource** sources, int32_t count,
                                         IVorlatImage* destination)
{
    ForgetKeptRows();
    return CVorlatFilterBase::BeginProcess(id, sources, count, destination);
}

IVorlatError* CDeBayerBase::DemosaicBuffer(const uint16_t* mosaic, int32_t width, int32_t height, int32_t stride,
                                           uint16_t* out, int32_t outRowBytes)
{
    IVorlatError* err = nullptr;
    int32_t outWidth = 0, outHeight = 0;
    if (VorlatFailed(&err, kFile, __LINE__, GetOutputSize(width, height, &outWidth, &outHeight)) ||
        VorlatFailed(&err, kFile, __LINE__, BuildChannelTables()))
        return err;
    // Rows that overlap would be read or written past their ends.
    if (!mosaic || !out || stride < width || outRowBytes / 6 < outWidth)
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrArrayTooSmall);
    const int32_t dx = CropValid() ? crop_.left : 0;
    const int32_t dy = CropValid() ? crop_.top : 0;
    demosaic::CBufferRows rows(mosaic, width, height, stride);
    ForgetKeptRows();
    VorlatFailed(&err, kFile, __LINE__,
                 RenderRect(rows, RECT{dx, dy, dx + outWidth, dy + outHeight}, reinterpret_cast<unsigned char*>(out),
                            outRowBytes, kFile));
    return err;
}
