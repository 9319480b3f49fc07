/*
 * Implements the tile object, which holds its own geometry, usage, dirty flag and invalid
 * rectangle. Lock, unlock and discard go to the manager, which as a friend sets buffer_, pageSlot_
 * and the lock count that the queries here read. Coordinates follow from the one-based tile id and
 * the image's tile side and tiles per row. The invalid rectangle starts as the whole tile, grows
 * as a bounding box through InvalidateRect and empties on Validate. VorlatLockTileToMake turns
 * that rectangle into a byte span, so the manager clears a new buffer only around the pixels the
 * caller will write.
 */
#include "Vorlat/VorlatTile_impl.h"

#include <algorithm>

#include "Vorlat/VorlatImage_impl.h"
#include "Vorlat/VorlatManager_impl.h"
#include "Vorlat/VorlatModules_impl.h"

IVorlatTile::~IVorlatTile() = default;

// headerOffset_ puts the 40 bytes of header room at the end of each buffer of manager->TileBytes()
// bytes, so the pixels run from offset 0.
CVorlatTile::CVorlatTile(CVorlatManager* manager, CVorlatImage* image, const CVorlatTileID& id, int32_t usage)
    : manager_(manager), image_(image), id_(id), usage_(usage), headerOffset_(manager->TileBytes() - 40)
{
    // A new tile is wholly invalid: a producer must make all of it.
    GetCoordinates(&invalid_);
}

CVorlatTile::~CVorlatTile() = default;

// The image and the manager drop their references before the delete, so neither list holds a freed
// tile. The caller's pointer is dead once this returns.
void CVorlatTile::Destroy()
{
    image_->ForgetTile(id_.GetTileID());
    manager_->ForgetTile(this);
    delete this;
}

const IVorlatTileID& CVorlatTile::GetID() const { return id_; }

void CVorlatTile::SetUsage(int32_t usage) { manager_->SetTileUsage(this, usage); }

void CVorlatTile::GetCoordinates(RECT* rect) const
{
    const int32_t size = image_->TileSide();
    const int32_t perRow = image_->TilesPerRow();
    // A tile side or row count of zero gives an empty rectangle, and so an empty invalid rectangle
    // in the constructor.
    if (size <= 0 || perRow <= 0) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    // Ids start at 1, and t counts tiles row by row. Example: side 73, two tiles per row, id 3
    // gives t 2, so left 0 and top 73.
    const int32_t t = id_.GetTileID() - 1;
    rect->left = (t % perRow) * size;
    rect->top = (t / perRow) * size;
    // The edge tiles are cut at the image. Example: width 100, side 73: the second column spans 73
    // to min(146, 100) = 100.
    rect->right = std::min<int32_t>(rect->left + size, image_->Width());
    rect->bottom = std::min<int32_t>(rect->top + size, image_->Height());
}

int32_t CVorlatTile::GetRowBytes() const
{
    int32_t rowBytes = 0;
    // A failure is destroyed here and reported only as 0 bytes per row.
    if (IVorlatError* error = image_->GetRowBytes(&rowBytes)) {
        error->Destroy();
        return 0;
    }
    return rowBytes;
}

IVorlatImage* CVorlatTile::GetImage() const { return image_; }

bool CVorlatTile::GetInvalidRect(RECT* rect) const
{
    *rect = invalid_;
    // Both width and height must be positive. A zero or inverted rectangle counts as nothing left
    // to make.
    return invalid_.right - invalid_.left > 0 && invalid_.bottom - invalid_.top > 0;
}

void CVorlatTile::InvalidateRect(const RECT& rect)
{
    RECT tile;
    GetCoordinates(&tile);
    // The rectangle is first cut to the tile, so invalid_ never leaves it.
    RECT clipped{std::max(rect.left, tile.left), std::max(rect.top, tile.top), std::min(rect.right, tile.right),
                 std::min(rect.bottom, tile.bottom)};
    // An empty invalid_ is replaced outright rather than merged, so its stale corners do not widen
    // the result.
    if (invalid_.right - invalid_.left <= 0 || invalid_.bottom - invalid_.top <= 0) {
        invalid_ = clipped;
    } else {
        // The union is a bounding box and may cover pixels neither rectangle held. Example:
        // (0,0,10,10) and (20,20,30,30) give (0,0,30,30).
        invalid_.left = std::min(invalid_.left, clipped.left);
        invalid_.top = std::min(invalid_.top, clipped.top);
        invalid_.right = std::max(invalid_.right, clipped.right);
        invalid_.bottom = std::max(invalid_.bottom, clipped.bottom);
    }
}

void CVorlatTile::Validate() { invalid_ = RECT{0, 0, 0, 0}; }

int32_t CVorlatTile::GetUsage() const { return usage_; }
bool CVorlatTile::IsReusable() const { return usage_ == kVorlatUsageReusable; }
bool CVorlatTile::IsDiscardable() const { return usage_ != kVorlatUsageKeep; }
bool CVorlatTile::IsDiscarded() const { return !buffer_ && pageSlot_ == -1; }
bool CVorlatTile::InMemory() const { return buffer_ != nullptr; }
bool CVorlatTile::IsPaged() const { return pageSlot_ != -1; }
bool CVorlatTile::IsLocked() const { return lockCount_ > 0; }
bool CVorlatTile::IsDirty() const { return dirty_; }
void CVorlatTile::SetDirty(bool dirty) { dirty_ = dirty; }

IVorlatError* CVorlatTile::Discard()
{
    IVorlatError* err = nullptr;
    // VorlatFailed stores an error tagged with this module and line when the manager fails.
    // Otherwise err stays null.
    VorlatFailed(&err, kModuleTile, __LINE__, manager_->DiscardTile(this));
    return err;
}

IVorlatError* CVorlatTile::Lock(void** bits, BITMAPINFOHEADER** header)
{
    IVorlatError* err = nullptr;
    if (VorlatFailed(&err, kModuleTile, __LINE__, manager_->LockTile(this)))
        return err;
    *bits = buffer_;
    if (header)
        *header = reinterpret_cast<BITMAPINFOHEADER*>(buffer_ + headerOffset_);
    return nullptr;
}

IVorlatError* CVorlatTile::LockToWrite(void** bits, const VorlatTileSpan& written)
{
    IVorlatError* err = nullptr;
    if (VorlatFailed(&err, kModuleTile, __LINE__, manager_->LockTile(this, &written)))
        return err;
    *bits = buffer_;
    return nullptr;
}

IVorlatError* CVorlatTile::LockToRead(void** bits, const VorlatTileSpan& read)
{
    IVorlatError* err = nullptr;
    if (VorlatFailed(&err, kModuleTile, __LINE__, manager_->LockTile(this, nullptr, &read)))
        return err;
    *bits = buffer_;
    return nullptr;
}

IVorlatError* CVorlatTile::Unlock()
{
    IVorlatError* err = nullptr;
    VorlatFailed(&err, kModuleTile, __LINE__, manager_->UnlockTile(this));
    return err;
}

// Without an image, with nothing invalid or with under 8 bits per pixel, this falls back to a
// plain Lock. An unreadable colour space counts as 0.
IVorlatError* VorlatLockTileToMake(IVorlatTile* tile, void** bits)
{
    RECT invalid, whole;
    int32_t colorSpace = 0;
    const IVorlatImage* image = tile->GetImage();
    if (IVorlatError* unknown = image ? image->GetColorSpace(&colorSpace) : nullptr) {
        unknown->Destroy();
        colorSpace = 0;
    }
    const int32_t bytesPerPixel =
        image && tile->GetInvalidRect(&invalid) ? IVorlatDataSource::GetBitsPerPixel(colorSpace) / 8 : 0;
    if (bytesPerPixel < 1)
        return tile->Lock(bits, nullptr);
    tile->GetCoordinates(&whole);
    // The span holds, in order: the first invalid row within the tile, the row count, the row
    // bytes, and the byte offset and byte width within a row. Example: tile at (73,0), invalid
    // (80,10,146,30), 3 bytes per pixel gives {10, 20, rowBytes, 21, 198}.
    const VorlatTileSpan span{invalid.top - whole.top, invalid.bottom - invalid.top, tile->GetRowBytes(),
                              (invalid.left - whole.left) * bytesPerPixel, (invalid.right - invalid.left) * bytesPerPixel};
    // Every tile is of this kind; a span outside the buffer clears it whole.
    return static_cast<CVorlatTile*>(tile)->LockToWrite(bits, span);
}
