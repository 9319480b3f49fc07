/*
 * Manages the tile buffers of every image: a budget of equal-sized buffers drawn from slabs, a
 * free list, and a page file that keeps copies of tiles whose buffers were taken back. Each tile
 * is in one of two lists. The unlocked list holds the tiles with a buffer up to and including the
 * hand, and the tiles without one after it; a hand at end means no unlocked tile is in memory.
 * LockTile moves a tile to the locked list and gets it a buffer through GetBuffer, which uses the
 * free list, allocates within the budget, or evicts an unlocked tile, paging it out first when it
 * must be kept. Every move updates the in-memory and reusable counts, and Async does background
 * work while the caller is idle.
 */
#include "Vorlat/VorlatManager_impl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "Vorlat/VorlatFilterChain_impl.h"
#include "Vorlat/VorlatHistogram_impl.h"
#include "Vorlat/VorlatImage_impl.h"
#include "Vorlat/VorlatModules_impl.h"
#include "port/port.h"
#include "port/slab_memory.h"

IVorlatManager::~IVorlatManager() = default;

IVorlatError* IVorlatManager::CreateManager(IVorlatManager** manager, const _VorlatFile& pageFile,
                                            int32_t memoryBytes, int32_t tileBytes, int32_t idleMilliseconds)
{
    *manager = nullptr;
    // A tile buffer holds at least its bitmap header room and one row of pixels.
    if (tileBytes <= 40 || memoryBytes < 0)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrState);
    // A manager whose constructor could not finish is destroyed here, and both that case and a
    // failed new report an allocation error.
    CVorlatManager* made = new (std::nothrow) CVorlatManager(pageFile, memoryBytes, tileBytes, idleMilliseconds);
    if (made && !made->Constructed()) {
        made->Destroy();
        made = nullptr;
    }
    if (!made)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    *manager = made;

    // Prove that the page file can be made; it stays empty until first used.
    const char* path = made->PageFiles()[0].path.c_str();
    // A path that filled the whole fixed-size field may have been cut and have no terminator, so
    // it is refused as too long rather than opened.
    const int fd = made->PageFiles()[0].path.size() < sizeof pageFile.path
                       ? port::FileOpen(path, port::kReadWrite | port::kCreate | port::kTruncate)
                       : (errno = ENAMETOOLONG, -1);
    // On failure the manager has already been stored in *manager, and the errno error is wrapped
    // in a page-file error; EIO is used when errno is zero.
    if (fd == -1) {
        IVorlatError* err = IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromErrno, errno ? errno : EIO);
        return IVorlatError::Add(&err, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrPageFile);
    }
    port::FileClose(fd);
    return nullptr;
}

// The budget is the number of whole tile buffers that fit in memoryBytes: 1000000 bytes with
// 4096-byte tiles give 244. The hand starts at the end of the empty unlocked list, meaning no
// unlocked tile holds a buffer.
CVorlatManager::CVorlatManager(const _VorlatFile& pageFile, int32_t memoryBytes, int32_t tileBytes,
                               int32_t idleMilliseconds)
    : tileBytes_(tileBytes),
      budget_(static_cast<int32_t>(static_cast<int64_t>(memoryBytes) / tileBytes)),
      lastActivity_(port::TickCount()),
      idleDelay_(idleMilliseconds),
      scratch_(new (std::nothrow) uint8_t[static_cast<size_t>(tileBytes)]),
      slabs_(tileBytes)
{
    pageFiles_.emplace_back();
    pageFiles_[0].path.assign(pageFile.path, strnlen(pageFile.path, sizeof pageFile.path));
    hand_ = unlocked_.end();
}

CVorlatManager::~CVorlatManager()
{
    delete[] scratch_;
    // Each page file is closed if open and removed from disk.
    for (VorlatPageFile& file : pageFiles_) {
        if (file.state == VorlatPageFile::kOpen)
            port::FileClose(file.descriptor);
        port::FileUnlink(file.path.c_str());
    }
}

int32_t CVorlatManager::GetTileSize() { return tileBytes_; }

void CVorlatManager::Destroy() { delete this; }

IVorlatError* CVorlatManager::CreateImage(IVorlatImage** image, int32_t usage)
{
    *image = nullptr;
    // Ids come from a counter that only grows, so ForgetImage never frees an id for reuse.
    CVorlatImage* made = new (std::nothrow) CVorlatImage(this, nextImageId_, usage);
    if (!made)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    images_[nextImageId_] = made;
    ++nextImageId_;
    *image = made;
    return nullptr;
}

IVorlatError* CVorlatManager::CreateFilterChain(IVorlatFilterChain** chain)
{
    *chain = new (std::nothrow) CVorlatFilterChain(this);
    if (!*chain)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    return nullptr;
}

IVorlatError* CVorlatManager::CreateHistogram(IVorlatHistogram** histogram)
{
    *histogram = new (std::nothrow) CVorlatHistogram(this);
    if (!*histogram)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    return nullptr;
}

IVorlatError* CVorlatManager::FindImage(int32_t id, IVorlatImage** image)
{
    auto it = images_.find(id);
    if (it == images_.end())
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrNoSuchId);
    *image = it->second;
    return nullptr;
}

IVorlatError* CVorlatManager::ForgetImage(int32_t id)
{
    // Called from an image's Destroy; an unknown id is an error.
    if (images_.erase(id) == 0)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrNoSuchId);
    return nullptr;
}

void CVorlatManager::StartIdle() { lastActivity_ = port::TickCount(); }

// The room between the budget and the floor that GetBuffer raises when every buffer is locked.
int32_t CVorlatManager::MaxAdjustment() const { return budget_ - minimum_; }

int32_t CVorlatManager::GetAdjustment() const { return adjustment_; }

IVorlatError* CVorlatManager::SetAdjustment(int32_t adjustment)
{
    IVorlatError* err = nullptr;
    // Callers pass 0 to MaxAdjustment; anything else is held to that range.
    adjustment = std::clamp(adjustment, 0, std::max(0, MaxAdjustment()));
    // Example: budget 100, 20 tiles locked, 70 unlocked tiles in memory and a new adjustment of 15
    // give 20 + 70 + 15 - 100 = 5. Five buffers are dumped, and the adjustment is stored even if
    // fewer could be freed.
    const int64_t excess = static_cast<int64_t>(locked_.size()) + unlockedInMemory_ + adjustment - budget_;
    if (excess >= 1) {
        int32_t count = static_cast<int32_t>(std::min<int64_t>(excess, INT32_MAX));
        VorlatFailed(&err, kModuleManager, __LINE__, DumpTiles(&count));
    }
    adjustment_ = adjustment;
    return err;
}

IVorlatError* CVorlatManager::DumpTiles(int32_t* count)
{
    int32_t freed = 0;
    // Buffers come from GetBuffer without allocation, so each is taken from the free list or by
    // evicting an unlocked tile, and goes back to the slabs. The loop stops early when none is
    // left, and *count ends up as the number freed.
    while (freed < *count) {
        uint8_t* buffer = nullptr;
        IVorlatError* error = GetBuffer(false, &buffer);
        if (error)
            error->Destroy();
        if (!buffer)
            break;
        slabs_.Give(buffer);
        ++freed;
    }
    // Asked to give memory back: all the slabs hold beyond the buffers in use
    // goes, and the blocks the process kept for later.
    slabs_.Trim(slabs_.Out());
    port::SlabPool::Instance().GiveBack();
    *count = freed;
    return nullptr;
}

// ---- Tiles ------------------------------------------------------------------

IVorlatError* CVorlatManager::CreateTile(CVorlatImage* image, int32_t tileId, int32_t usage, CVorlatTile** tile)
{
    IVorlatError* err = nullptr;
    *tile = nullptr;
    // A duplicate pair of image id and tile id is refused.
    const CVorlatTileID id(image->GetID(), tileId);
    if (tiles_.count(id))
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAlreadyPresent);
    CVorlatTile* made = new (std::nothrow) CVorlatTile(this, image, id, usage);
    if (!made)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    tiles_[id] = made;
    // A new tile holds no buffer, so it joins the back of the unlocked list, after the hand.
    made->node_ = unlocked_.insert(unlocked_.end(), made);
    *tile = made;
    if (Listening())
        Report(&err, 2, static_cast<int32_t>(tiles_.size()) - 1, 0, made);
    return err;
}

// Takes a tile out of the map and the lists as it goes away; its buffer goes to the free list and
// its page slot is freed.
void CVorlatManager::ForgetTile(CVorlatTile* tile)
{
    IVorlatError* err = nullptr;
    if (Listening()) {
        Report(&err, 18, StackPlace(tile), -1, nullptr);
        if (tile->buffer_)
            Report(&err, 3, static_cast<int32_t>(freeList_.size()) - 1, 0,
                   reinterpret_cast<const IVorlatTile*>(tile->buffer_));
        if (tile->pageSlot_ != -1)
            Report(&err, 33, tile->pageSlot_, 0, nullptr);
    }
    // Nobody can take the listener's answer here.
    if (err)
        err->Destroy();

    tiles_.erase(tile->id_);
    if (tile->lockCount_ > 0) {
        // Outside the design, but a tile must not outlive its list.
        locked_.erase(tile->node_);
        tile->lockCount_ = 0;
    } else {
        // The hand must move off the tile before its node is erased, or it would point at a freed
        // node.
        if (hand_ == tile->node_)
            HandTowardFront();
        // In the unlocked list only a tile that holds a buffer is counted, so only then does the
        // count drop.
        if (tile->buffer_)
            CountInMemory(tile, -1);
        unlocked_.erase(tile->node_);
    }
    if (tile->buffer_) {
        freeList_.push_back(tile->buffer_);
        tile->buffer_ = nullptr;
        tile->staleFrom_ = -1;
    }
    if (tile->pageSlot_ != -1)
        FreeSlot(tile);
}

// Moves the hand one tile toward the front; from the first tile it becomes end, meaning no
// unlocked tile is in memory.
void CVorlatManager::HandTowardFront()
{
    if (hand_ == unlocked_.end())
        return;
    if (hand_ == unlocked_.begin())
        hand_ = unlocked_.end();
    else
        --hand_;
}

void CVorlatManager::CountInMemory(const CVorlatTile* tile, int32_t change)
{
    // Reusability is read each time, so a tile's usage must not change between its +1 and its -1;
    // SetTileUsage takes care of that.
    unlockedInMemory_ += change;
    if (tile->IsReusable())
        reusableInMemory_ += change;
}

void CVorlatManager::SetTileUsage(CVorlatTile* tile, int32_t usage)
{
    // The tile is taken out of the counts under its old usage and added back under the new one, so
    // reusableInMemory_ stays right.
    const bool counted = tile->lockCount_ == 0 && tile->buffer_;
    if (counted)
        CountInMemory(tile, -1);
    tile->usage_ = usage;
    if (counted)
        CountInMemory(tile, +1);
}

// The tile becomes the most recently demoted tile that is not in memory.
void CVorlatManager::MoveAfterHand(CVorlatTile* tile)
{
    // A tile at the hand is already at the boundary; moving the hand back one leaves it just after
    // the hand. With no tile in memory it goes to the front, which is then just after the empty
    // in-memory part.
    if (hand_ == tile->node_) {
        HandTowardFront();
        return;
    }
    if (hand_ == unlocked_.end())
        unlocked_.splice(unlocked_.begin(), unlocked_, tile->node_);
    else
        unlocked_.splice(std::next(hand_), unlocked_, tile->node_);
}

uint8_t* CVorlatManager::Allocate(bool* zeroed)
{
    // The budget rules above decide when a buffer may be new; a new slab holds
    // no more than the effective budget, so that slabs count against it.
    return slabs_.Take(static_cast<int64_t>(budget_) - adjustment_, zeroed);
}

void CVorlatManager::FreeBuffer(uint8_t* buffer)
{
    // Buffers set aside while tiles change state wait here, and GetBuffer takes them before making
    // any new one.
    freeList_.push_back(buffer);
}

namespace {
// Whether every byte of the span lies before byte `from`.
bool EndsBefore(const VorlatTileSpan& span, int32_t from)
{
    // Example: top 2, rows 3 and rowBytes 100 end at byte 500, so the span ends before 500 but not
    // before 499.
    return span.top >= 0 && span.rows >= 0 && span.rowBytes > 0 && span.left >= 0 && span.bytes >= 0 &&
           static_cast<int64_t>(span.left) + span.bytes <= span.rowBytes &&
           (static_cast<int64_t>(span.top) + span.rows) * span.rowBytes <= from;
}
} // namespace

// Zeroes the stale bytes from `from` on that the span will not write, and returns where stale
// bytes begin afterward, or -1 when none remain. Rows above the span are cleared, and so are the
// bytes to the left and right of it in each row it covers; rows below it stay stale.
int32_t CVorlatManager::ClearAround(uint8_t* buffer, int32_t from, const VorlatTileSpan& span) const
{
    const int64_t start = static_cast<int64_t>(span.top) * span.rowBytes;
    const int64_t end = (static_cast<int64_t>(span.top) + span.rows) * span.rowBytes;
    const bool fits = span.top >= 0 && span.rows >= 0 && span.rowBytes > 0 && span.left >= 0 && span.bytes >= 0 &&
                      static_cast<int64_t>(span.left) + span.bytes <= span.rowBytes && end <= tileBytes_;
    // A span that reaches back before the stale bytes would leave stale ones
    // among those already good.
    if (!fits || start < from) {
        std::memset(buffer + from, 0, static_cast<size_t>(tileBytes_ - from));
        return -1;
    }
    // Example: rowBytes 100, span top 2, rows 3, left 10, bytes 50, from 0, in a 1000-byte buffer.
    // Bytes 0 to 199 are cleared, then bytes 0 to 9 and 60 to 99 of rows 2 to 4, and 500 is
    // returned.
    const size_t rowBytes = static_cast<size_t>(span.rowBytes);
    const size_t after = rowBytes - static_cast<size_t>(span.left) - static_cast<size_t>(span.bytes);
    std::memset(buffer + from, 0, static_cast<size_t>(start - from));
    if (span.left > 0 || after > 0)
        for (int32_t y = span.top; y < span.top + span.rows; ++y) {
            uint8_t* row = buffer + static_cast<size_t>(y) * rowBytes;
            std::memset(row, 0, static_cast<size_t>(span.left));
            std::memset(row + span.left + span.bytes, 0, after);
        }
    // The rest waits: the next band of a load writes most of it.
    return end < tileBytes_ ? static_cast<int32_t>(end) : -1;
}

void CVorlatManager::ClearStale(CVorlatTile* tile) const
{
    if (tile->staleFrom_ < 0)
        return;
    // Finishes clearing a buffer that was cleared only in part, before its stale bytes can be
    // read.
    std::memset(tile->buffer_ + tile->staleFrom_, 0, static_cast<size_t>(tileBytes_ - tile->staleFrom_));
    tile->staleFrom_ = -1;
}

IVorlatError* CVorlatManager::LockTile(CVorlatTile* tile, const VorlatTileSpan* written, const VorlatTileSpan* read)
{
    IVorlatError* err = nullptr;
    // A tile without a buffer gets one: a paged copy is read back, a fresh buffer is used as it
    // is, a written span is cleared only around itself, and anything else is zeroed.
    if (!tile->buffer_) {
        uint8_t* buffer = nullptr;
        bool zeroed = false;
        if (VorlatFailed(&err, kModuleManager, __LINE__, GetBuffer(true, &buffer, &zeroed))) {
            if (buffer)
                FreeBuffer(buffer);
            return err;
        }
        if (tile->pageSlot_ != -1) {
            // On failure the buffer goes back to the free list and the tile keeps no buffer.
            if (VorlatFailed(&err, kModuleManager, __LINE__, ReadTile(tile, buffer))) {
                FreeBuffer(buffer);
                if (Listening())
                    Report(&err, 3, static_cast<int32_t>(freeList_.size()) - 1, 0,
                           reinterpret_cast<const IVorlatTile*>(buffer));
                return err;
            }
        } else if (zeroed) {
            // New memory from the system holds zeros already; writing them
            // again would touch the tile once more before its pixels.
        } else if (written) {
            // Clearing what is about to be written would touch every byte twice.
            tile->staleFrom_ = ClearAround(buffer, 0, *written);
        } else {
            std::memset(buffer, 0, static_cast<size_t>(tileBytes_));
        }
        tile->buffer_ = buffer;
    } else {
        // A tile already in memory may still hold stale bytes. A write clears around its span, and
        // a read keeps the clearing deferred only when it reads nothing past them.
        if (tile->staleFrom_ >= 0) {
            if (written)
                tile->staleFrom_ = ClearAround(tile->buffer_, tile->staleFrom_, *written);
            else if (!read || !EndsBefore(*read, tile->staleFrom_))
                ClearStale(tile);
        }
        // An unlocked tile with a buffer was counted in memory; its first lock takes it out of the
        // count.
        if (tile->lockCount_ == 0)
            CountInMemory(tile, -1);
    }

    if (tile->lockCount_++ == 0) {
        if (Listening())
            Report(&err, 50, StackPlace(tile), 0, tile);
        // The hand moves off the tile first, so it never points into the locked list.
        if (hand_ == tile->node_)
            HandTowardFront();
        locked_.splice(locked_.begin(), unlocked_, tile->node_);
    }
    return err;
}

IVorlatError* CVorlatManager::UnlockTile(CVorlatTile* tile)
{
    IVorlatError* err = nullptr;
    if (tile->lockCount_ <= 0)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrState);
    // The last unlock puts the tile at the front of the unlocked list. A hand at end is set to it,
    // since it is then the only unlocked tile in memory.
    if (--tile->lockCount_ == 0) {
        if (Listening())
            Report(&err, 50, StackPlace(tile), static_cast<int32_t>(locked_.size()), tile);
        unlocked_.splice(unlocked_.begin(), locked_, tile->node_);
        if (hand_ == unlocked_.end())
            hand_ = unlocked_.begin();
        CountInMemory(tile, +1);
    }
    return err;
}

IVorlatError* CVorlatManager::DiscardTile(CVorlatTile* tile)
{
    IVorlatError* err = nullptr;
    // A locked tile is refused, and a tile without a buffer needs nothing done.
    if (tile->lockCount_ > 0)
        return IVorlatError::Add(nullptr, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrState);
    if (!tile->buffer_)
        return nullptr;
    if (Listening())
        Report(&err, 50, StackPlace(tile), static_cast<int32_t>(locked_.size()) + unlockedInMemory_ - 1, tile);
    // The buffer is dropped without being written to the page file, and the tile moves just after
    // the hand.
    uint8_t* buffer = tile->buffer_;
    tile->buffer_ = nullptr;
    tile->staleFrom_ = -1;
    FreeBuffer(buffer);
    if (Listening())
        Report(&err, 3, static_cast<int32_t>(freeList_.size()) - 1, 0, reinterpret_cast<const IVorlatTile*>(buffer));
    MoveAfterHand(tile);
    CountInMemory(tile, -1);
    return err;
}

// Finds a buffer in this order: the free list; a new one when every buffer of the effective budget
// is locked and no unlocked tile is in memory; a new one while all tiles together number fewer
// than the effective budget; eviction of an unlocked tile in memory; and last a new one, only when
// nothing can be evicted and allocation is allowed.
IVorlatError* CVorlatManager::GetBuffer(bool allowAllocation, uint8_t** buffer, bool* zeroed)
{
    IVorlatError* err = nullptr;
    uint8_t* got = nullptr;
    bool fresh = false;
    *buffer = nullptr;

    while (!got && !freeList_.empty()) {
        got = freeList_.back();
        freeList_.pop_back();
        if (Listening())
            Report(&err, 19, static_cast<int32_t>(freeList_.size()), -1, nullptr);
    }

    const int64_t locked = static_cast<int64_t>(locked_.size());
    // Every buffer of the effective budget is locked: the floor rises. While an
    // unlocked tile still holds a buffer, that one is taken instead, or each
    // such lock would leave one more buffer beyond the budget for good.
    if (!got && allowAllocation && locked == static_cast<int64_t>(budget_) - adjustment_ &&
        hand_ == unlocked_.end()) {
        // minimum_ grows each time this happens and lifts budget_ once it passes it. The
        // adjustment drops by one when above zero, so the effective budget grows by one.
        ++minimum_;
        budget_ = std::max(budget_, minimum_);
        adjustment_ = std::max(0, adjustment_ - 1);
        got = Allocate(&fresh);
    }
    // While there are fewer tiles than the effective budget, each tile can have its own buffer, so
    // a new one is made instead of evicting.
    if (!got && allowAllocation &&
        locked + static_cast<int64_t>(unlocked_.size()) < static_cast<int64_t>(budget_) - adjustment_)
        got = Allocate(&fresh);

    // Eviction prefers the reusable tile nearest the hand, walking toward the front; otherwise the
    // tile at the hand goes and the hand steps back.
    if (!got && hand_ != unlocked_.end()) {
        const TileList::iterator handBefore = hand_;
        CVorlatTile* chosen = nullptr;
        // The walk toward the front can only end at a reusable tile when one is in memory.
        for (TileList::iterator it = hand_; reusableInMemory_ > 0; --it) {
            if ((*it)->IsReusable()) {
                chosen = *it;
                break;
            }
            if (it == unlocked_.begin())
                break;
        }
        if (!chosen) {
            chosen = *hand_;
            HandTowardFront();
        }
        // The chosen tile leaves the count before GiveBuffer moves or destroys it; on failure the
        // count and the hand are put back.
        CountInMemory(chosen, -1);
        if (VorlatFailed(&err, kModuleManager, __LINE__, GiveBuffer(chosen, &got))) {
            hand_ = handBefore;
            CountInMemory(chosen, +1);
            return err;
        }
    } else if (!got && allowAllocation) {
        got = Allocate(&fresh);
    }

    if (!got)
        return IVorlatError::Add(&err, kModuleManager, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    *buffer = got;
    if (zeroed)
        *zeroed = fresh;
    return err;
}

// Takes the buffer from an unlocked tile. A tile with kVorlatUsageKeep is first written to the
// page file when it has no copy there or its copy is dirty, and then moves after the hand; any
// other tile is destroyed.
IVorlatError* CVorlatManager::GiveBuffer(CVorlatTile* tile, uint8_t** buffer)
{
    IVorlatError* err = nullptr;
    if (tile->usage_ == kVorlatUsageKeep && (tile->pageSlot_ == -1 || tile->dirty_)) {
        if (VorlatFailed(&err, kModuleManager, __LINE__, WriteTile(tile)))
            return err;
    }
    *buffer = tile->buffer_;
    tile->buffer_ = nullptr;
    // The stale offset and the dirty mark describe the buffer, so they are reset when it leaves.
    tile->staleFrom_ = -1;
    tile->dirty_ = false;
    if (Listening()) {
        Report(&err, 34, StackPlace(tile), 0, tile);
        if (tile->pageSlot_ != -1)
            Report(&err, 33, tile->pageSlot_, 0, tile);
    }
    if (tile->usage_ == kVorlatUsageKeep)
        MoveAfterHand(tile);
    else
        tile->Destroy();
    return err;
}

// ---- Idle work --------------------------------------------------------------

IVorlatError* CVorlatManager::Async(bool* more)
{
    IVorlatError* err = nullptr;
    try {
        if (more)
            *more = true;
        // Nothing runs until the idle delay has passed since the last StartIdle, and the
        // subtraction is done in unsigned arithmetic.
        if (port::TickCount() - lastActivity_ < static_cast<uint32_t>(std::max(0, idleDelay_)))
            return nullptr;
        // Each step returns true when it did work; the first that does ends this call with *more
        // still true, so the caller calls again.
        if (ReadAhead(&err) || ReleaseSlots(&err) || Compact(&err) || Trim(&err))
            return err;
        // The free buffers go back to the slabs, and *more becomes false, only when no step found
        // work.
        ReleaseFreeList(&err);
        if (more)
            *more = false;
        return err;
    } catch (...) {
        if (err)
            err->Destroy();
        if (more)
            *more = false;
        return nullptr;
    }
}

// Uses a free buffer to bring the first tile after the hand back into memory, so that a later lock
// finds it there. The hand then moves onto the tile, which keeps the in-memory part before the
// hand.
bool CVorlatManager::ReadAhead(IVorlatError** chain)
{
    if (freeList_.empty())
        return false;
    const int64_t inMemory = unlockedInMemory_;
    if (inMemory >= static_cast<int64_t>(unlocked_.size()))
        return false;
    // Example: budget 100, adjustment 10 and 30 tiles locked: read-ahead stops once 60 unlocked
    // tiles are in memory.
    if (inMemory >= static_cast<int64_t>(budget_) - adjustment_ - static_cast<int64_t>(locked_.size()))
        return false;
    const TileList::iterator next = hand_ == unlocked_.end() ? unlocked_.begin() : std::next(hand_);
    if (next == unlocked_.end())
        return false;
    CVorlatTile* tile = *next;
    // The buffer stays on the free list until the read succeeds.
    uint8_t* buffer = freeList_.back();
    if (tile->pageSlot_ != -1) {
        if (VorlatFailed(chain, kModuleManager, __LINE__, ReadTile(tile, buffer)))
            return true;
    } else {
        std::memset(buffer, 0, static_cast<size_t>(tileBytes_));
        // Zeros are not the tile's pixels: a producer must make it again.
        RECT whole;
        tile->GetCoordinates(&whole);
        tile->InvalidateRect(whole);
    }
    freeList_.pop_back();
    tile->buffer_ = buffer;
    hand_ = next;
    CountInMemory(tile, +1);
    if (Listening()) {
        Report(chain, 33, tile->pageSlot_, 0, tile);
        Report(chain, 34, static_cast<int32_t>(locked_.size()) + unlockedInMemory_ - 1, 0, tile);
        Report(chain, 19, static_cast<int32_t>(freeList_.size()), -1, nullptr);
    }
    return true;
}

// Frees the page copies of some tiles in memory, in the first page file that ranks any, so their
// slots become holes or the file gets shorter. Tiles are ranked by their distance from the hand,
// nearest first, and only one page file is handled per call.
bool CVorlatManager::ReleaseSlots(IVorlatError** chain)
{
    if (hand_ == unlocked_.end())
        return false;
    // Age rank of each paged tile in memory, per page file, nearest the hand first.
    std::vector<std::vector<CVorlatTile*>> recorded(pageFiles_.size());
    for (TileList::iterator it = hand_;; --it) {
        CVorlatTile* tile = *it;
        if (tile->pageSlot_ != -1)
            recorded[static_cast<size_t>(tile->pageFile_)].push_back(tile);
        if (it == unlocked_.begin())
            break;
    }
    size_t fileIndex = 0;
    while (fileIndex < recorded.size() && recorded[fileIndex].empty())
        ++fileIndex;
    if (fileIndex == recorded.size())
        return false;

    VorlatPageFile& file = pageFiles_[fileIndex];
    const std::vector<CVorlatTile*>& ranked = recorded[fileIndex];
    const int32_t n = static_cast<int32_t>(ranked.size());
    std::vector<CVorlatTile*> candidates;
    // Candidates are the first n tiles, in slot order, that still hold a buffer, locked or not; a
    // tile the walk did not rank gets rank n.
    for (CVorlatTile* tile : file.slots) {
        if (static_cast<int32_t>(candidates.size()) == n)
            break;
        if (tile && tile->buffer_)
            candidates.push_back(tile);
    }
    std::unordered_map<const CVorlatTile*, int32_t> rankOf;
    for (size_t i = 0; i < ranked.size(); ++i)
        rankOf.emplace(ranked[i], static_cast<int32_t>(i));
    // At most n / 100 + 1 copies are released per call: 250 ranked tiles give 3.
    const int32_t keep = n / 100 + 1;
    const int32_t slotCount = static_cast<int32_t>(file.slots.size());
    struct Scored {
        int32_t score;
        CVorlatTile* tile;
    };
    std::vector<Scored> retained;  // ascending by score
    for (int32_t i = static_cast<int32_t>(candidates.size()) - 1; i >= 0; --i) {
        CVorlatTile* tile = candidates[static_cast<size_t>(i)];
        const auto rankIt = rankOf.find(tile);
        const int32_t rank = rankIt == rankOf.end() ? n : rankIt->second;
        // The lowest scores are released. Example: candidate 3 with rank 4 scores 4 + 6 = 10,
        // unless its slot is among the last n, where the score becomes 9990.
        int32_t score = rank + 2 * i;
        // A copy in the last n slots is kept while an earlier one can go; among
        // those, the one furthest back goes first, so that the file can be cut.
        if (tile->pageSlot_ >= slotCount - n)
            score = 10000 - score;
        if (static_cast<int32_t>(retained.size()) == keep) {
            if (score >= retained.back().score)
                continue;
            retained.pop_back();
        }
        auto at = std::upper_bound(retained.begin(), retained.end(), score,
                                   [](int32_t s, const Scored& r) { return s < r.score; });
        retained.insert(at, Scored{score, tile});
    }
    for (auto it = retained.rbegin(); it != retained.rend(); ++it) {
        CVorlatTile* tile = it->tile;
        const int32_t slot = tile->pageSlot_;
        // A slot that is last in the file is popped and the file is cut to the new length; any
        // other slot becomes an empty hole.
        if (slot == static_cast<int32_t>(file.slots.size()) - 1) {
            file.slots.pop_back();
            VorlatFailed(chain, kModuleManager, __LINE__, CutFile(file, file.slots.size()));
            if (Listening())
                Report(chain, 17, static_cast<int32_t>(file.slots.size()), 0, nullptr);
        } else {
            file.slots[static_cast<size_t>(slot)] = nullptr;
            if (Listening())
                Report(chain, 33, slot, 0, nullptr);
        }
        tile->pageSlot_ = -1;
        if (Listening())
            Report(chain, 34, StackPlace(tile), 0, tile);
    }
    return true;
}

void CVorlatManager::ReleaseFreeList(IVorlatError** chain)
{
    // Every free buffer goes back to the slabs.
    while (!freeList_.empty()) {
        slabs_.Give(freeList_.back());
        freeList_.pop_back();
        if (Listening())
            Report(chain, 19, static_cast<int32_t>(freeList_.size()), -1, nullptr);
    }
    // Within the effective budget the slabs stay for the next image: giving
    // them back and touching new pages costs more than keeping them.
    slabs_.Trim(static_cast<int64_t>(budget_) - adjustment_);
}

// ---- Checks for tests -------------------------------------------------------

std::string CVorlatManager::CheckInvariants() const
{
    // Returns an empty string when every rule holds, and otherwise names the first broken one. The
    // unlocked list splits at the hand into tiles with buffers and tiles without; the two counters
    // match the list; locked tiles have buffers; the lists and the map agree; no buffer, the
    // scratch buffer included, is held twice; page slots and tiles name each other.
    int32_t inMemory = 0;
    bool beforeHand = hand_ != unlocked_.end();
    for (TileList::const_iterator it = unlocked_.begin(); it != unlocked_.end(); ++it) {
        const CVorlatTile* tile = *it;
        if (tile->lockCount_ != 0)
            return "locked tile in the unlocked list";
        if (beforeHand != (tile->buffer_ != nullptr))
            return "unlocked list not split at the hand by memory state";
        if (beforeHand)
            ++inMemory;
        if (it == TileList::const_iterator(hand_))
            beforeHand = false;
    }
    if (inMemory != unlockedInMemory_)
        return "unlocked-in-memory count differs from the list";
    int32_t reusable = 0;
    // The reusable count covers only the in-memory part, up to and including the hand.
    for (TileList::const_iterator it = unlocked_.begin(); inMemory > 0 && it != unlocked_.end(); ++it) {
        reusable += (*it)->IsReusable() ? 1 : 0;
        if (it == TileList::const_iterator(hand_))
            break;
    }
    if (reusable != reusableInMemory_)
        return "reusable-in-memory count differs from the list";
    for (const CVorlatTile* tile : locked_) {
        if (tile->lockCount_ <= 0 || !tile->buffer_)
            return "tile in the locked list without lock or buffer";
    }
    if (locked_.size() + unlocked_.size() != tiles_.size())
        return "lists and tile map differ";
    std::vector<const uint8_t*> buffers(freeList_.begin(), freeList_.end());
    for (const auto& entry : tiles_) {
        if (entry.second->buffer_)
            buffers.push_back(entry.second->buffer_);
        if (entry.second->pageSlot_ != -1) {
            const VorlatPageFile& file = pageFiles_[static_cast<size_t>(entry.second->pageFile_)];
            if (static_cast<size_t>(entry.second->pageSlot_) >= file.slots.size() ||
                file.slots[static_cast<size_t>(entry.second->pageSlot_)] != entry.second)
                return "tile's page slot does not name it";
        }
    }
    buffers.push_back(scratch_);
    std::sort(buffers.begin(), buffers.end());
    if (std::adjacent_find(buffers.begin(), buffers.end()) != buffers.end())
        return "a buffer is held twice";
    for (const VorlatPageFile& file : pageFiles_) {
        for (size_t slot = 0; slot < file.slots.size(); ++slot) {
            const CVorlatTile* tile = file.slots[slot];
            if (tile && (tile->pageSlot_ != static_cast<int32_t>(slot) ||
                         &pageFiles_[static_cast<size_t>(tile->pageFile_)] != &file))
                return "page slot names a tile that does not hold it";
        }
    }
    return {};
}
