#include "fileio/source_rows.h"

#include <cstring>

#include "Vorlat/VorlatTileGrid.h"
#include "Vorlat/VorlatTilePass.h"
#include "fileio/quarnite_error.h"

namespace quarnite {

IVorlatError* FetchSourceRows(IVorlatDataSource* source, const RECT& rect, int64_t bytesPerPixel, uint8_t* first,
                              int64_t stride, int32_t sourceId)
{
    IVorlatTileGrid* grid = nullptr;
    if (IVorlatError* err = source->MapRect(&grid, rect))
        return Wrap(sourceId, __LINE__, err);
    if (!grid)
        return Fail(sourceId, __LINE__, kErrState);
    // A bottom-up file is fetched from its last band up, and each band's
    // tile rows in that order too: the tiles that the pass is done with go
    // back before the next row's tiles need buffers.
    const bool upward = stride < 0;
    IVorlatError* err = nullptr;
    for (int32_t step = 0; step < grid->GetRows() && !err; ++step) {
        const int32_t row = upward ? grid->GetRows() - 1 - step : step;
        for (int32_t column = 0; column < grid->GetColumns() && !err; ++column) {
            void* pixels = nullptr;
            RECT tileRect, used;
            int32_t tileRowBytes = 0;
            if ((err = source->LockTile(&pixels, &tileRect, &used, &tileRowBytes, *grid, column, row, nullptr))) {
                err = Wrap(sourceId, __LINE__, err);
                break;
            }
            const size_t bytes = static_cast<size_t>((used.right - used.left) * bytesPerPixel);
            const uint8_t* from = static_cast<const uint8_t*>(pixels) + (used.left - tileRect.left) * bytesPerPixel;
            uint8_t* to = first + (used.left - rect.left) * bytesPerPixel;
            for (int32_t y = used.top; y < used.bottom; ++y)
                std::memcpy(to + (y - rect.top) * stride, from + static_cast<int64_t>(y - tileRect.top) * tileRowBytes,
                            bytes);
            if (IVorlatError* unlock = source->UnlockTile(*grid, column, row)) {
                err = Wrap(sourceId, __LINE__, unlock);
                break;
            }
            // Only a tile whose last row, in the pass's direction, and right
            // edge this band read can be done with (see VorlatReleasePassedTile).
            if ((upward ? used.top != tileRect.top : used.bottom != tileRect.bottom) || used.right != tileRect.right)
                continue;
            // A source without tiles of its own has none to give back.
            IVorlatTile* tile = nullptr;
            if (IVorlatError* none = grid->GetTile(&tile, column, row))
                none->Destroy();
            else if (tile && (err = VorlatReleasePassedTile(tile, used, upward)))
                err = Wrap(sourceId, __LINE__, err);
        }
    }
    grid->Destroy();
    return err;
}

}  // namespace quarnite
