/*
 * Stores an image's pixels as a row-major array of square tiles, and copies rectangles of pixels
 * between caller buffers and those tiles. The tile side comes from the manager's tile buffer size
 * and the color space. Tiles are created through the manager on first access, found either by
 * column and row or by a one-based tile id, and a slot goes back to null when ForgetTile is
 * called. A rectangle is mapped to a tile grid whose margins trim its border tiles; CopyRect walks
 * that grid band by band, locking each tile for the span it touches and unlocking it after.
 * Setters change the size, color space, resolution, transform or palette, reshape the tile array
 * when the grid changes, and send a notification that carries the old and new values.
 */
#include "Vorlat/VorlatImage_impl.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Vorlat/VorlatConnection.h"
#include "Vorlat/VorlatManager_impl.h"
#include "Vorlat/VorlatModules_impl.h"
#include "Vorlat/VorlatTileGrid_impl.h"
#include "Vorlat/VorlatTilePass.h"
#include "Vorlat/VorlatTile_impl.h"

namespace {

IVorlatError* Fail(int32_t line, int32_t value)
{
    // Starts a new error with no earlier error chained to it, tagged with this module, the
    // caller's line and a system error code.
    return IVorlatError::Add(nullptr, kModuleImage, line, kVorlatFromSystem, value);
}

int32_t RowBytesOf(int32_t pixels, int32_t bits)
{
    // Rows are padded to a multiple of 32 bits. For example, 10 pixels at 24 bits are 240 bits,
    // which round up to 256 bits: 8 words, or 32 bytes. The 64-bit product keeps a wide row from
    // overflowing before the division.
    return static_cast<int32_t>(((static_cast<int64_t>(pixels) * bits + 31) / 32) * 4);
}

// Rounds up, so 100 divided by 64 gives 2. b must be positive; the 64-bit sum keeps an a near
// INT32_MAX from overflowing.
int32_t CeilDiv(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b - 1) / b); }

// The part of a tile that the grid's rectangle covers: its margins trim the
// tiles on the grid's border.
RECT UsedPart(const IVorlatTileGrid& grid, int32_t column, int32_t row, RECT tileRect)
{
    // In a grid that is one column wide, column 0 is also the last column, so both margins trim
    // the same tile; the same holds for rows.
    if (column == 0)
        tileRect.left += grid.GetLeftMargin();
    if (column == grid.GetColumns() - 1)
        tileRect.right -= grid.GetRightMargin();
    if (row == 0)
        tileRect.top += grid.GetTopMargin();
    if (row == grid.GetRows() - 1)
        tileRect.bottom -= grid.GetBottomMargin();
    return tileRect;
}

} // namespace

// The palette starts zeroed, so GetPalette returns defined bytes before any SetPalette call.
CVorlatImage::CVorlatImage(CVorlatManager* manager, int32_t id, int32_t usage)
    : manager_(manager), id_(id), usage_(usage)
{
    std::memset(&palette_, 0, sizeof palette_);
}

CVorlatImage::~CVorlatImage() = default;

void CVorlatImage::Destroy()
{
    // Observers are told before anything is torn down, while the image and its tiles are still
    // whole. Errors from the notification and from the manager are discarded, so the object is
    // always deleted.
    if (IVorlatError* error = VorlatSendDataNotification(this, kVorlatNotifyDestroyed, nullptr))
        error->Destroy();
    for (size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i])
            tiles_[i]->Destroy();
    }
    if (IVorlatError* error = manager_->ForgetImage(id_))
        error->Destroy();
    delete this;
}

// Returns the tile side in pixels, or 0 when the color space has no bit depth or no room is left.
// The square root of the room, counted in pixels, gives a first guess, and the loop lowers it
// until the padded rows fit. For example, 4096 bytes at 24 bits with no header room give 4096 * 8
// / 24 = 1365 pixels, whose root floors to 36. A row of 36 pixels takes 108 bytes, and 36 rows
// take 3888 bytes, which fits.
int32_t CVorlatImage::ComputeTileSize(int32_t tileBytes, int32_t colorSpace)
{
    const int64_t bits = GetBitsPerPixel(colorSpace);
    if (bits == 0)
        return 0;
    // Code 38 keeps room for a bitmap header at the end of each buffer.
    const int64_t room = tileBytes - (colorSpace == 38 ? 40 : 0);
    if (room <= 0)
        return 0;
    // The largest square whose rows, padded to 4 bytes, fit in the room.
    int64_t side = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(room * 8 / bits))));
    // Row padding can push the area past the room, so the side shrinks until that many padded rows
    // fit.
    while (side > 0 && side * (((side * bits + 31) / 32) * 4) > room)
        --side;
    return static_cast<int32_t>(side);
}

// ---- Queries ----------------------------------------------------------------

IVorlatError* CVorlatImage::GetWidth(int32_t* width) const { *width = width_; return nullptr; }
IVorlatError* CVorlatImage::GetHeight(int32_t* height) const { *height = height_; return nullptr; }
IVorlatError* CVorlatImage::GetColorSpace(int32_t* colorSpace) const { *colorSpace = colorSpace_; return nullptr; }
IVorlatError* CVorlatImage::GetResolution(double* resolution) const { *resolution = resolution_; return nullptr; }
IVorlatError* CVorlatImage::GetFlip(bool* flip) const { *flip = flip_; return nullptr; }
IVorlatError* CVorlatImage::GetRotation(double* rotation) const { *rotation = rotation_; return nullptr; }
IVorlatError* CVorlatImage::GetTileSize(int32_t* tileSize) const { *tileSize = tileSize_; return nullptr; }
IVorlatError* CVorlatImage::GetPalette(VorlatPalette* palette) const { *palette = palette_; return nullptr; }
IVorlatManager* CVorlatImage::GetManager() const { return manager_; }
int32_t CVorlatImage::GetID() const { return id_; }
int32_t CVorlatImage::GetUsage() const { return usage_; }

// ---- Tiles ------------------------------------------------------------------

IVorlatError* CVorlatImage::IndexOf(int32_t column, int32_t row, int32_t* index) const
{
    // The column must lie inside a tile row; a row past the last one is caught by the size check
    // below. With no tile side there are no tiles, so every position fails.
    if (tileSize_ <= 0 || column < 0 || row < 0 || column >= tilesPerRow_)
        return Fail(__LINE__, kVorlatErrNoSuchId);
    // Row-major order: column 2 of row 1, with 5 tiles per row, is index 7. The 64-bit product
    // stops a large row from wrapping around into a valid index.
    const int64_t at = static_cast<int64_t>(row) * tilesPerRow_ + column;
    if (at >= static_cast<int64_t>(tiles_.size()))
        return Fail(__LINE__, kVorlatErrNoSuchId);
    *index = static_cast<int32_t>(at);
    return nullptr;
}

// Takes a zero-based index. On first use it asks the manager to create the tile with the one-based
// id index + 1 and the image's current usage.
IVorlatError* CVorlatImage::TileAt(int32_t index, CVorlatTile** tile) const
{
    IVorlatError* err = nullptr;
    if (index < 0 || index >= static_cast<int32_t>(tiles_.size()))
        return Fail(__LINE__, kVorlatErrNoSuchId);
    if (!tiles_[static_cast<size_t>(index)]) {
        CVorlatTile* made = nullptr;
        // tiles_ is assigned from a const method, so it acts as a cache that is filled as tiles
        // are first needed.
        IVorlatError* error = manager_->CreateTile(const_cast<CVorlatImage*>(this), index + 1, usage_, &made);
        // A tile that comes back together with a listener error is still stored, so the slot is
        // not left empty while the manager already maps that id.
        if (made)
            tiles_[static_cast<size_t>(index)] = made;
        if (VorlatFailed(&err, kModuleImage, __LINE__, error))
            return err;
    }
    *tile = tiles_[static_cast<size_t>(index)];
    return nullptr;
}

void CVorlatImage::ForgetTile(int32_t tileId)
{
    // Takes a one-based id. An id outside the array is ignored, so the call does nothing once
    // Reshape has dropped that slot.
    if (tileId >= 1 && tileId <= static_cast<int32_t>(tiles_.size()))
        tiles_[static_cast<size_t>(tileId - 1)] = nullptr;
}

IVorlatError* CVorlatImage::TileExists(bool* exists, const IVorlatTileID& id) const
{
    // Reports only whether the tile has been created. Unlike GetTile it never creates a tile, and
    // an id out of range gives false instead of an error.
    const int32_t index = id.GetTileID() - 1;
    *exists = index >= 0 && index < static_cast<int32_t>(tiles_.size()) && tiles_[static_cast<size_t>(index)];
    return nullptr;
}

IVorlatError* CVorlatImage::TileExists(bool* exists, int32_t column, int32_t row) const
{
    IVorlatError* err = nullptr;
    int32_t index = 0;
    // Unlike the id form, a position outside the grid is an error rather than false.
    if (VorlatFailed(&err, kModuleImage, __LINE__, IndexOf(column, row, &index)))
        return err;
    *exists = tiles_[static_cast<size_t>(index)] != nullptr;
    return nullptr;
}

IVorlatError* CVorlatImage::GetTile(IVorlatTile** tile, const IVorlatTileID& id) const
{
    IVorlatError* err = nullptr;
    CVorlatTile* found = nullptr;
    // The tile is created if this is its first access.
    if (VorlatFailed(&err, kModuleImage, __LINE__, TileAt(id.GetTileID() - 1, &found)))
        return err;
    *tile = found;
    return nullptr;
}

IVorlatError* CVorlatImage::GetTile(IVorlatTile** tile, int32_t column, int32_t row) const
{
    IVorlatError* err = nullptr;
    int32_t index = 0;
    CVorlatTile* found = nullptr;
    if (VorlatFailed(&err, kModuleImage, __LINE__, IndexOf(column, row, &index)) ||
        VorlatFailed(&err, kModuleImage, __LINE__, TileAt(index, &found)))
        return err;
    *tile = found;
    return nullptr;
}

// The header pointer is passed on only for color space 38; tiles of every other code get null.
// *pixels is cleared first, so a failed lookup leaves it null.
IVorlatError* CVorlatImage::LockTile(void** pixels, int32_t column, int32_t row, BITMAPINFOHEADER** header) const
{
    IVorlatError* err = nullptr;
    IVorlatTile* tile = nullptr;
    *pixels = nullptr;
    if (VorlatFailed(&err, kModuleImage, __LINE__, GetTile(&tile, column, row)) ||
        VorlatFailed(&err, kModuleImage, __LINE__, tile->Lock(pixels, colorSpace_ == 38 ? header : nullptr)))
        return err;
    return nullptr;
}

IVorlatError* CVorlatImage::LockTile(void** pixels, const IVorlatTileID& id, BITMAPINFOHEADER** header) const
{
    IVorlatError* err = nullptr;
    IVorlatTile* tile = nullptr;
    *pixels = nullptr;
    if (VorlatFailed(&err, kModuleImage, __LINE__, GetTile(&tile, id)) ||
        VorlatFailed(&err, kModuleImage, __LINE__, tile->Lock(pixels, colorSpace_ == 38 ? header : nullptr)))
        return err;
    return nullptr;
}

// Works on a position inside the given grid, not an image position. Reports the tile's image
// coordinates, the part of it that the grid covers, and the tile's padded row length.
IVorlatError* CVorlatImage::LockTile(void** pixels, RECT* tileRect, RECT* usedRect, int32_t* rowBytes,
                                     const IVorlatTileGrid& grid, int32_t column, int32_t row,
                                     BITMAPINFOHEADER** header) const
{
    IVorlatError* err = nullptr;
    IVorlatTile* tile = nullptr;
    *pixels = nullptr;
    if (VorlatFailed(&err, kModuleImage, __LINE__, grid.GetTile(&tile, column, row)))
        return err;
    RECT rect;
    tile->GetCoordinates(&rect);
    const int32_t bits = GetBitsPerPixel(colorSpace_);
    const int32_t tileRowBytes = RowBytesOf(tileSize_, bits);
    // A caller that asks for the used part reads that part alone: the rows
    // of this tile that a load has not reached yet need no zeros for it
    // (the load would write them again).
    if (usedRect && bits >= 8 && !header) {
        const RECT used = UsedPart(grid, column, row, rect);
        // The span covers only the used rows, and the byte columns of the used pixels. For
        // example, at 24 bits a used part that starts 5 pixels into the tile starts 15 bytes in.
        // Formats below 8 bits, and callers that want the header, take a full lock instead.
        const int64_t bytesPerPixel = bits / 8;
        const VorlatTileSpan span{used.top - rect.top, used.bottom - used.top, tileRowBytes,
                                  static_cast<int32_t>((used.left - rect.left) * bytesPerPixel),
                                  static_cast<int32_t>((used.right - used.left) * bytesPerPixel)};
        // The grid was made by this image, whose tiles are all its own kind.
        if (VorlatFailed(&err, kModuleImage, __LINE__, static_cast<CVorlatTile*>(tile)->LockToRead(pixels, span)))
            return err;
        *usedRect = used;
    } else {
        // A full lock; the used part is still reported when asked for, though the whole tile is
        // locked.
        if (VorlatFailed(&err, kModuleImage, __LINE__, tile->Lock(pixels, header)))
            return err;
        if (usedRect)
            *usedRect = UsedPart(grid, column, row, rect);
    }
    if (rowBytes)
        *rowBytes = tileRowBytes;
    if (tileRect)
        *tileRect = rect;
    return nullptr;
}

IVorlatError* CVorlatImage::UnlockTile(const IVorlatTileGrid& grid, int32_t column, int32_t row) const
{
    IVorlatError* err = nullptr;
    IVorlatTile* tile = nullptr;
    // Only a tile missing from the grid is an error; a failure to unlock is discarded and success
    // is returned.
    if (VorlatFailed(&err, kModuleImage, __LINE__, grid.GetTile(&tile, column, row)))
        return err;
    if (IVorlatError* error = tile->Unlock())
        error->Destroy();
    return nullptr;
}

IVorlatError* CVorlatImage::UnlockTile(const IVorlatTileID& id) const
{
    IVorlatError* err = nullptr;
    IVorlatTile* tile = nullptr;
    // Unlike the grid form, this form and the positional one return a failure to unlock.
    if (VorlatFailed(&err, kModuleImage, __LINE__, GetTile(&tile, id)) ||
        VorlatFailed(&err, kModuleImage, __LINE__, tile->Unlock()))
        return err;
    return nullptr;
}

IVorlatError* CVorlatImage::UnlockTile(int32_t column, int32_t row) const
{
    IVorlatError* err = nullptr;
    IVorlatTile* tile = nullptr;
    if (VorlatFailed(&err, kModuleImage, __LINE__, GetTile(&tile, column, row)) ||
        VorlatFailed(&err, kModuleImage, __LINE__, tile->Unlock()))
        return err;
    return nullptr;
}

IVorlatError* CVorlatImage::MapRect(IVorlatTileGrid** grid, const RECT& rect) const
{
    *grid = nullptr;
    // An empty rectangle yields a null grid and no error, so callers must accept a null grid.
    if (rect.right == rect.left || rect.bottom == rect.top)
        return nullptr;
    // The grid is not clipped to the image, so a rectangle outside it would name foreign tiles.
    if (tileSize_ <= 0 || rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
        rect.right > width_ || rect.bottom > height_)
        return Fail(__LINE__, kVorlatErrState);
    // Example with tile side 64, an image of 200 by 100 and the rectangle (70, 10) to (200, 100):
    // columns 1 to 3 and rows 0 to 1. The left margin is 6 and the top margin 10. The right margin
    // is min(200, 256) - 200 = 0 and the bottom margin is min(100, 128) - 100 = 0, because each is
    // measured against the image edge when the last tile runs past it.
    const int32_t s = tileSize_;
    const int32_t firstColumn = rect.left / s;
    const int32_t lastColumn = (rect.right - 1) / s;
    const int32_t firstRow = rect.top / s;
    const int32_t lastRow = (rect.bottom - 1) / s;
    const int32_t columns = lastColumn - firstColumn + 1;
    const int32_t rows = lastRow - firstRow + 1;
    const int32_t rightMargin = std::min<int64_t>(width_, static_cast<int64_t>(lastColumn + 1) * s) - rect.right;
    const int32_t bottomMargin = std::min<int64_t>(height_, static_cast<int64_t>(lastRow + 1) * s) - rect.bottom;
    CVorlatTileGrid* made = new (std::nothrow)
        CVorlatTileGrid(this, columns, rows, rect.left % s, rightMargin, rect.top % s, bottomMargin);
    if (!made)
        return Fail(__LINE__, kVorlatErrAllocation);
    try {
        // Ids are stored row by row, the grid's own order. They are one-based like those of
        // TileAt, and each is paired with this image's id.
        std::vector<CVorlatTileID>& ids = made->Identities();
        ids.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            for (int32_t c = firstColumn; c <= lastColumn; ++c)
                ids.emplace_back(id_, r * tilesPerRow_ + c + 1);
        }
    } catch (const std::bad_alloc&) {
        // The partly built grid is destroyed, so nothing is left allocated when the reserve or an
        // insert throws.
        made->Destroy();
        return Fail(__LINE__, kVorlatErrAllocation);
    }
    *grid = made;
    return nullptr;
}

// ---- Settings ---------------------------------------------------------------

IVorlatError* CVorlatImage::SetUsage(int32_t usage)
{
    // Existing tiles are updated only when the usage changes; tiles created later take usage_
    // through TileAt.
    if (usage != usage_) {
        for (CVorlatTile* tile : tiles_) {
            if (tile)
                tile->SetUsage(usage);
        }
    }
    usage_ = usage;
    return nullptr;
}

// Resizes the tile array to the grid for the current size and tile side, keeping each tile whose
// index survives. A kept index can now name a different position when the number of tiles per row
// changes. For that reason each kept tile is validated and then invalidated over the whole image
// rectangle. The resize may throw std::bad_alloc, which the setters catch.
void CVorlatImage::Reshape()
{
    if (tileSize_ <= 0) {
        // No tile can be reached without a tile size; none is kept.
        for (size_t i = 0; i < tiles_.size(); ++i) {
            if (tiles_[i])
                tiles_[i]->Destroy();
        }
        tiles_.clear();
        tilesPerRow_ = 0;
        return;
    }
    tilesPerRow_ = CeilDiv(width_, tileSize_);
    const size_t count = static_cast<size_t>(tilesPerRow_) * static_cast<size_t>(CeilDiv(height_, tileSize_));
    // Tiles past the new count are destroyed before the resize drops their slots.
    for (size_t i = count; i < tiles_.size(); ++i) {
        if (tiles_[i])
            tiles_[i]->Destroy();
    }
    tiles_.resize(count, nullptr);
    const RECT whole{0, 0, width_, height_};
    for (CVorlatTile* tile : tiles_) {
        if (tile) {
            tile->Validate();
            tile->InvalidateRect(whole);
        }
    }
}

// Tile ids, and the edges of the last tile of a row or column, must stay 32-bit.
static bool TileGridFits(int32_t width, int32_t height, int32_t tileSize)
{
    // A side of zero means there are no tiles, which always fits. Example: a width of INT32_MAX
    // with side 64 gives 33554432 columns, and 33554432 * 64 exceeds INT32_MAX, so that grid is
    // refused.
    if (tileSize <= 0)
        return true;
    const int64_t columns = CeilDiv(width, tileSize), rows = CeilDiv(height, tileSize);
    return columns * rows <= INT32_MAX && columns * tileSize <= INT32_MAX && rows * tileSize <= INT32_MAX;
}

IVorlatError* CVorlatImage::SetSize(int32_t width, int32_t height)
{
    IVorlatError* err = nullptr;
    // The grid is checked with the current tile side, since a change of size does not alter the
    // side.
    if (width < 0 || height < 0 || !TileGridFits(width, height, tileSize_))
        return Fail(__LINE__, kVorlatErrState);
    // The old size is recorded before the members are assigned, so the notification carries both
    // sizes.
    IVorlatDataDestination::ChangeSize change{width_, height_, width, height};
    width_ = width;
    height_ = height;
    try {
        Reshape();
    } catch (const std::bad_alloc&) {
        return Fail(__LINE__, kVorlatErrAllocation);
    }
    VorlatFailed(&err, kModuleImage, __LINE__, VorlatSendDataNotification(this, kVorlatNotifySize, &change));
    return err;
}

IVorlatError* CVorlatImage::SetColorSpace(int32_t colorSpace)
{
    IVorlatError* err = nullptr;
    // Code 0 skips both checks, so it is accepted even when it gives no tile side, which leaves
    // the image without tiles.
    if (colorSpace != 0 && GetBitsPerPixel(colorSpace) == 0)
        return Fail(__LINE__, kVorlatErrColorSpace);
    const int32_t tileSize = ComputeTileSize(manager_->TileBytes(), colorSpace);
    if (colorSpace != 0 && tileSize <= 0)
        return Fail(__LINE__, kVorlatErrColorSpace);
    // Every check comes before any member changes, so a refused code leaves the image as it was.
    if (!TileGridFits(width_, height_, tileSize))
        return Fail(__LINE__, kVorlatErrState);
    IVorlatDataDestination::ChangeColorSpace change{colorSpace_, colorSpace};
    // A new color space empties the palette before the tiles are reshaped to the new side.
    palette_.count = 0;
    palette_.colorSpace = 0;
    colorSpace_ = colorSpace;
    tileSize_ = tileSize;
    try {
        Reshape();
    } catch (const std::bad_alloc&) {
        return Fail(__LINE__, kVorlatErrAllocation);
    }
    VorlatFailed(&err, kModuleImage, __LINE__, VorlatSendDataNotification(this, kVorlatNotifyColorSpace, &change));
    return err;
}

IVorlatError* CVorlatImage::SetResolution(double resolution)
{
    IVorlatError* err = nullptr;
    // The value is only recorded and announced; no pixel changes.
    IVorlatDataDestination::ChangeResolution change{resolution_, resolution};
    resolution_ = resolution;
    VorlatFailed(&err, kModuleImage, __LINE__, VorlatSendDataNotification(this, kVorlatNotifyResolution, &change));
    return err;
}

IVorlatError* CVorlatImage::SetTransform(bool flip, double rotation, bool third)
{
    IVorlatError* err = nullptr;
    // Flip and rotation are only recorded; the image's size does not change.
    IVorlatDataDestination::ChangeTransform change{flip_, rotation_, flip, rotation, third, width_, height_, width_, height_};
    flip_ = flip;
    rotation_ = rotation;
    VorlatFailed(&err, kModuleImage, __LINE__, VorlatSendDataNotification(this, kVorlatNotifyTransform, &change));
    return err;
}

IVorlatError* CVorlatImage::SetPalette(const VorlatPalette& palette)
{
    IVorlatError* err = nullptr;
    // Unlike the other setters' records, this one is on the heap, and it is deleted as soon as the
    // notification returns, so observers must not keep the pointer.
    IVorlatDataDestination::ChangePalette* change = new (std::nothrow) IVorlatDataDestination::ChangePalette{palette_, palette};
    if (!change)
        return Fail(__LINE__, kVorlatErrAllocation);
    palette_ = palette;
    VorlatFailed(&err, kModuleImage, __LINE__, VorlatSendDataNotification(this, kVorlatNotifyPalette, change));
    delete change;
    return err;
}

// ---- Pixels -----------------------------------------------------------------

int32_t CVorlatImage::GetDataSize(int32_t width, int32_t height, int32_t* rowBytes)
{
    // Uses the same 32-bit row padding as the tiles: 10 pixels at 24 bits take 32 bytes a row, so
    // 3 rows take 96 bytes.
    const int32_t row = RowBytesOf(width, GetBitsPerPixel(colorSpace_));
    if (rowBytes)
        *rowBytes = row;
    return row * height;
}

// The caller's buffer starts at rect's top-left pixel. Each grid row fills as many caller rows as
// the used height of its tiles, and within a band each tile's bytes land at a running column
// offset.
IVorlatError* CVorlatImage::CopyRect(void* bits, int32_t rowBytes, const RECT& rect, bool write)
{
    IVorlatError* err = nullptr;
    if (rect.right == rect.left || rect.bottom == rect.top)
        return nullptr;
    IVorlatTileGrid* grid = nullptr;
    if (VorlatFailed(&err, kModuleImage, __LINE__, MapRect(&grid, rect)))
        return err;
    // Codes below 8 bits per pixel copy nothing.
    const int64_t bytesPerPixel = GetBitsPerPixel(colorSpace_) / 8;
    const int32_t tileRowBytes = RowBytesOf(tileSize_, GetBitsPerPixel(colorSpace_));
    uint8_t* rowStart = static_cast<uint8_t*>(bits);
    // Both loops stop at the first error, but the grid is destroyed in every case.
    for (int32_t gridRow = 0; gridRow < grid->GetRows() && !err; ++gridRow) {
        int64_t columnOffset = 0;
        int32_t usedHeight = 0;
        for (int32_t gridColumn = 0; gridColumn < grid->GetColumns() && !err; ++gridColumn) {
            IVorlatTile* found = nullptr;
            if (VorlatFailed(&err, kModuleImage, __LINE__, grid->GetTile(&found, gridColumn, gridRow)))
                break;
            // The grid was made by this image, whose tiles are all its own kind.
            CVorlatTile* tile = static_cast<CVorlatTile*>(found);
            // A write marks the tile dirty before the lock, as SetPixel does, so the pixels
            // written are not lost at eviction.
            if (write)
                tile->SetDirty(true);
            RECT tileRect;
            tile->GetCoordinates(&tileRect);
            const RECT used = UsedPart(*grid, gridColumn, gridRow, tileRect);
            const int64_t width = static_cast<int64_t>(used.right - used.left) * bytesPerPixel;
            // A new tile needs zeros only where this write does not reach:
            // clearing a whole tile that a band then covers would touch it twice.
            // A read names its span too, so that reading the bands written so
            // far does not clear the rows the next bands write.
            const VorlatTileSpan span{used.top - tileRect.top, used.bottom - used.top, tileRowBytes,
                                      static_cast<int32_t>((used.left - tileRect.left) * bytesPerPixel),
                                      static_cast<int32_t>(width)};
            void* data = nullptr;
            // Formats below one byte per pixel take a plain lock and copy nothing. Other formats
            // lock only the span, so a new tile is cleared around the span and not under it.
            IVorlatError* locked = bytesPerPixel < 1 ? tile->Lock(&data, nullptr)
                                   : write           ? tile->LockToWrite(&data, span)
                                                     : tile->LockToRead(&data, span);
            if (VorlatFailed(&err, kModuleImage, __LINE__, locked))
                break;
            if (bytesPerPixel >= 1) {
                // Example at 24 bits: a tile at x 64 whose used part starts at x 70 and copies 10
                // pixels. The copy starts 18 bytes into the tile row, is 30 bytes wide, and moves
                // the caller's column offset 30 bytes on for the next tile.
                uint8_t* tileBytes = static_cast<uint8_t*>(data) + (used.left - tileRect.left) * bytesPerPixel;
                for (int32_t y = used.top; y < used.bottom; ++y) {
                    uint8_t* inTile = tileBytes + static_cast<int64_t>(y - tileRect.top) * tileRowBytes;
                    uint8_t* inCaller = rowStart + static_cast<int64_t>(y - used.top) * rowBytes + columnOffset;
                    if (write)
                        std::memcpy(inTile, inCaller, static_cast<size_t>(width));
                    else
                        std::memcpy(inCaller, inTile, static_cast<size_t>(width));
                }
            }
            columnOffset += width;
            // Tiles of one grid row cover the same image rows, so any of them gives the step to
            // the next band.
            usedHeight = used.bottom - used.top;
            // After a successful unlock, a read passes the tile and its used part to
            // VorlatReleasePassedTile; a failed unlock skips that call.
            if (!VorlatFailed(&err, kModuleImage, __LINE__, UnlockTile(*grid, gridColumn, gridRow)) && !write)
                VorlatFailed(&err, kModuleImage, __LINE__, VorlatReleasePassedTile(tile, used, false));
        }
        rowStart += static_cast<int64_t>(rowBytes) * usedHeight;
    }
    grid->Destroy();
    // Observers hear of a write only when every tile was copied. The rectangle is copied because
    // the notification takes a mutable pointer.
    if (write && !err) {
        RECT changed = rect;
        VorlatFailed(&err, kModuleImage, __LINE__, VorlatSendDataNotification(this, kVorlatNotifyDataChanged, &changed));
    }
    return err;
}

IVorlatError* CVorlatImage::GetData(void* bits, int32_t rowBytes, const RECT& rect)
{
    return CopyRect(bits, rowBytes, rect, false);
}

IVorlatError* CVorlatImage::SetData(void* bits, int32_t rowBytes, bool, double, const RECT& rect)
{
    return CopyRect(bits, rowBytes, rect, true);
}

IVorlatError* CVorlatImage::SetData(void* bits, int32_t rowBytes, const RECT& rect)
{
    // Passes the image's current flip and rotation to the fuller overload.
    return SetData(bits, rowBytes, flip_, rotation_, rect);
}

IVorlatError* CVorlatImage::GetPixel(VorlatPixel* pixel, int32_t x, int32_t y) const
{
    IVorlatError* err = nullptr;
    // The common reader finds the tile by truncating division: a negative position
    // would land in tile 0 and read before its buffer.
    if (tileSize_ <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Fail(__LINE__, kVorlatErrState);
    VorlatFailed(&err, kModuleImage, __LINE__, IVorlatDataSource::GetPixel(pixel, x, y));
    return err;
}

// Finds the tile by dividing the position by the tile side, creating it if this is the first
// write, then locks it and writes the pixel in place.
IVorlatError* CVorlatImage::SetPixel(const VorlatPixel& pixel, int32_t x, int32_t y)
{
    IVorlatError* err = nullptr;
    if (tileSize_ <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_)
        return Fail(__LINE__, kVorlatErrState);
    const int32_t bits = GetBitsPerPixel(colorSpace_);
    const int32_t rowBytes = RowBytesOf(tileSize_, bits);
    const int32_t column = x / tileSize_, row = y / tileSize_;
    IVorlatTile* tile = nullptr;
    void* data = nullptr;
    // Both calls look the tile up; only the lock has to be undone at the end.
    if (VorlatFailed(&err, kModuleImage, __LINE__, GetTile(&tile, column, row)) ||
        VorlatFailed(&err, kModuleImage, __LINE__, LockTile(&data, column, row, nullptr)))
        return err;
    // Without the mark, a pixel written into a tile that has a page copy would be lost at eviction.
    tile->SetDirty(true);

    // Example for a 4-bit depth that takes the first branch, with tile side 64: x 67 lies in
    // column 1 at bit offset 12, which is byte 1. The shift is 8 - 4 - 4 = 0, so the mask covers
    // the low four bits.
    const int32_t bitOffset = (x % tileSize_) * bits;
    uint8_t* p = static_cast<uint8_t*>(data) + bitOffset / 8 + static_cast<int64_t>(y % tileSize_) * rowBytes;
    switch (colorSpace_) {
    case 1:
    case 16:
    case 17:
    case 18: {
        // Counted from the most significant bit; the byte's other pixels stay.
        const int32_t shift = 8 - bitOffset % 8 - bits;
        const uint8_t mask = static_cast<uint8_t>(((1 << bits) - 1) << shift);
        p[0] = static_cast<uint8_t>((p[0] & ~mask) | ((pixel.bytes[0] << shift) & mask));
        break;
    }
    case 2:
    case 19:
        p[0] = pixel.bytes[0];
        break;
    case 3:
    case 64:
    case 65:
    case 66:
        // Two bytes are taken from the first word.
        std::memcpy(p, &pixel.words[0], 2);
        break;
    case 32:
    case 38:
    case 39:
    case 40:
        std::memcpy(p, pixel.bytes, 3);
        break;
    case 34:
        std::memcpy(p, pixel.bytes, 4);
        break;
    case 33:
    case 35:
    case 36:
    case 37:
        // Three 16-bit words, copied as 6 bytes.
        std::memcpy(p, pixel.words, 6);
        break;
    // A code with no case leaves the pixel bytes unchanged, but the tile is still marked dirty and
    // unlocked.
    default:
        break;
    }
    VorlatFailed(&err, kModuleImage, __LINE__, UnlockTile(column, row));
    return err;
}
