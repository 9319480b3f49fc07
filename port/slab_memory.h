// Large blocks of memory taken straight from the system for pools that keep
// them a long time (the tile manager's slabs, working buffers). A new block
// comes zeroed; on Linux it is aligned to 2 MB and asks for transparent huge
// pages, so that first touching it costs one fault per 2 MB rather than one per
// 4 KB; on Windows it is reserved and committed in one VirtualAlloc.
//
// The system clears every page it hands over, and in this program that
// clearing was most of what new memory cost: a block its owner is done with
// therefore goes to a small pool of the process (SlabRecycle) and is taken
// again before any new one, so that the system clears each block at most once
// while the pool has room. What the system gave and cleared is tallied for
// the benchmarks.
// Header-only natively; the Windows calls are in slab_memory_win.cpp, as port.h's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#endif

// GCC names an AddressSanitizer build by a macro; clang before 15 only by
// __has_feature, so both are asked.
#if defined(PORT_ADDRESS_SANITIZER)
#define PORT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PORT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(PORT_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace port {

#if defined(_WIN32)
// The Windows halves of the calls below (slab_memory_win.cpp).
namespace win {
size_t SlabPageSize();
void* SlabAlloc(size_t bytes);
bool SlabDecommit(void* at, size_t bytes);
bool SlabCommit(void* at, size_t bytes);
void SlabFree(void* block);
} // namespace win
#endif

// The size and alignment of a huge page where the system has them.
constexpr size_t kSlabHugePage = size_t{2} << 20;

// Under AddressSanitizer, pools keep this many poisoned bytes after each piece
// of a block, so that an overrun of one piece is still reported.
#if defined(PORT_ADDRESS_SANITIZER)
constexpr size_t kSlabRedZone = 64;
#else
constexpr size_t kSlabRedZone = 0;
#endif

// Marks bytes of a block that nobody may touch now (a piece sitting free, a
// red zone), and gives them back; both do nothing without AddressSanitizer.
inline void SlabPoison(void* at, size_t bytes)
{
#if defined(PORT_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

inline void SlabUnpoison(void* at, size_t bytes)
{
#if defined(PORT_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

// The unit in which a block's memory is given back and taken again.
inline size_t SlabPageSize()
{
#if defined(_WIN32)
    return win::SlabPageSize();
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// What the process asked of the system for blocks, and what it took from the
// pool instead; the benchmarks print it beside each command's processor time.
// Under Windows each module that links port/ keeps a tally and a pool of its own.
struct SlabTally {
    std::atomic<int64_t> blocksMade{0};    // blocks new from the system
    std::atomic<int64_t> bytesMade{0};
    std::atomic<int64_t> blocksReused{0};  // blocks taken from the pool instead
    std::atomic<int64_t> bytesCleared{0};  // pages the system made at once, so cleared
    std::atomic<int64_t> clearNanoseconds{0};  // processor time of those calls (Linux)
};

inline SlabTally& Tally()
{
    static SlabTally* tally = new SlabTally;
    return *tally;
}

#if !defined(_WIN32)
inline int64_t ThreadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
#endif

// A zeroed block of `bytes`, new from the system, or null when it has none;
// freed with SlabFree(block, bytes) and the same byte count. Its pages are
// made when first touched, or at once by SlabPopulate.
inline void* SlabAlloc(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
#if defined(_WIN32)
    void* block = win::SlabAlloc(bytes);
#else
    void* block = nullptr;
    if (bytes < kSlabHugePage) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        block = mapped == MAP_FAILED ? nullptr : mapped;
    } else {
        // Huge pages cover only 2 MB-aligned ranges: map one huge page more and
        // cut the ends away.
        if (bytes > SIZE_MAX - kSlabHugePage)
            return nullptr;
        const size_t span = bytes + kSlabHugePage;
        void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = (start + kSlabHugePage - 1) & ~(uintptr_t{kSlabHugePage} - 1);
        const size_t page = SlabPageSize();
        const uintptr_t end = (aligned + bytes + page - 1) & ~(uintptr_t{page} - 1);
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (start + span > end)
            munmap(reinterpret_cast<void*>(end), start + span - end);
#if defined(MADV_HUGEPAGE)
        // Only a wish: without huge pages the block works the same.
        madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);
#endif
        block = reinterpret_cast<void*>(aligned);
    }
#endif
    if (block) {
        Tally().blocksMade += 1;
        Tally().bytesMade += static_cast<int64_t>(bytes);
    }
    return block;
}

// Makes the pages of a range of a block at once, inside the system, just
// before they are used: touching them one by one costs a fault per page (in a
// virtual machine an exit each), many more when no huge page was free. Only
// the pages about to be used, since each one the system makes it also
// clears. An older system refuses the advice, and the pages come at their
// first touch as before; Windows makes them at first touch.
inline void SlabPopulate(void* at, size_t bytes)
{
#if !defined(_WIN32) && defined(MADV_POPULATE_WRITE)
    const size_t page = SlabPageSize();
    const uintptr_t from = reinterpret_cast<uintptr_t>(at) & ~(uintptr_t{page} - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(at) + bytes + page - 1) & ~(uintptr_t{page} - 1);
    if (to <= from)
        return;
    const int64_t before = ThreadNanoseconds();
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) {
        Tally().bytesCleared += static_cast<int64_t>(to - from);
        Tally().clearNanoseconds += ThreadNanoseconds() - before;
    }
#else
    (void)at;
    (void)bytes;
#endif
}

// Gives the memory of whole pages of a block back to the system while the
// block stays reserved; SlabCommit makes them usable again, as zeros. Both
// take page-aligned ranges; SlabDecommit is false when the pages were kept
// (and keep their bytes), SlabCommit when the system has no memory.
inline bool SlabDecommit(void* at, size_t bytes)
{
#if defined(_WIN32)
    return win::SlabDecommit(at, bytes);
#else
    return madvise(at, bytes, MADV_DONTNEED) == 0;
#endif
}

inline bool SlabCommit(void* at, size_t bytes)
{
#if defined(_WIN32)
    return win::SlabCommit(at, bytes);
#else
    // A private anonymous page given back reads as zeros at its next touch.
    (void)at;
    (void)bytes;
    return true;
#endif
}

// Gives a block back to the system.
inline void SlabFree(void* block, size_t bytes)
{
    if (!block)
        return;
    // The shadow of poisoned bytes would outlive the mapping and trip the next one there.
    SlabUnpoison(block, bytes);
#if defined(_WIN32)
    win::SlabFree(block);
#else
    munmap(block, bytes);
#endif
}

// The blocks their owners are done with, kept for the next owner that asks
// for a block of the same size. It holds no more than kSlabPoolBytes: the
// memory of the process stays what its owners' budgets allow plus this.
constexpr size_t kSlabPoolBytes = size_t{16} << 20;

class SlabPool {
public:
    // Never destroyed: owners in static objects may still hand blocks over
    // at exit, and the system takes the kept ones back then.
    static SlabPool& Instance()
    {
        static SlabPool* pool = new SlabPool;
        return *pool;
    }

    // A kept block of exactly `bytes`, the last kept first; null when none.
    // Its bytes are what its last owner left.
    void* Take(size_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = kept_.size(); i-- > 0;) {
            if (kept_[i].bytes != bytes)
                continue;
            void* block = kept_[i].block;
            kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
            held_ -= bytes;
            SlabUnpoison(block, bytes);
            Tally().blocksReused += 1;
            return block;
        }
        return nullptr;
    }

    // Keeps the block when the pool has room, else gives it back to the system.
    void Keep(void* block, size_t bytes)
    {
        if (!block)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (bytes <= kSlabPoolBytes - held_) {
                try {
                    kept_.push_back(Kept{block, bytes});
                    held_ += bytes;
                    // Nobody may touch a kept block, as one given back.
                    SlabPoison(block, bytes);
                    return;
                } catch (...) {
                    // No room to note it: it goes back below.
                }
            }
        }
        SlabFree(block, bytes);
    }

    // Gives every kept block back to the system.
    void GiveBack()
    {
        std::vector<Kept> kept;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            kept.swap(kept_);
            held_ = 0;
        }
        for (const Kept& k : kept)
            SlabFree(k.block, k.bytes);
    }

    size_t Held() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    struct Kept {
        void* block;
        size_t bytes;
    };
    mutable std::mutex mutex_;
    std::vector<Kept> kept_;
    size_t held_ = 0;
};

// A block of `bytes`: one the pool kept, else a new one from the system.
// *fresh tells which: a new block holds zeros and none of its pages is made;
// a kept one holds what its last owner left.
inline void* SlabTake(size_t bytes, bool* fresh)
{
    if (void* kept = SlabPool::Instance().Take(bytes)) {
        *fresh = false;
        return kept;
    }
    *fresh = true;
    return SlabAlloc(bytes);
}

// Hands a block its owner is done with to the pool.
inline void SlabRecycle(void* block, size_t bytes) { SlabPool::Instance().Keep(block, bytes); }

// A working buffer that a reader or writer fills again and again (a band, a
// row of blocks), taken from the pool or the system: on Linux a large one is
// rounded up to whole huge pages, so that its first touch costs one fault per
// 2 MB rather than one per 4 KB, which on some machines costs more than the
// work done in it. Its bytes are zeros when new; Resize to another size drops them.
class SlabBuffer {
public:
    SlabBuffer() = default;
    ~SlabBuffer() { Release(); }
    SlabBuffer(const SlabBuffer&) = delete;
    SlabBuffer& operator=(const SlabBuffer&) = delete;

    // From this size on a buffer is worth a huge page of its own.
    static constexpr size_t kHugeFrom = kSlabHugePage / 8;

    // false, with no buffer, when the system has no memory; the same size keeps the buffer.
    bool Resize(size_t bytes)
    {
        if (bytes == size_ && block_)
            return true;
        Release();
        if (bytes == 0)
            return true;
        if (bytes > SIZE_MAX - kSlabHugePage - kSlabRedZone)
            return false;
        size_t mapped = bytes + kSlabRedZone;
#if !defined(_WIN32)
        if (bytes >= kHugeFrom)
            mapped = (mapped + kSlabHugePage - 1) / kSlabHugePage * kSlabHugePage;
#endif
        bool fresh = false;
        block_ = static_cast<uint8_t*>(SlabTake(mapped, &fresh));
        if (!block_)
            return false;
        // The whole buffer is used at once: a new one's pages are made in one
        // call, a kept one is cleared by hand, faster than new pages.
        if (fresh)
            SlabPopulate(block_, mapped);
        else
            std::memset(block_, 0, bytes);
        size_ = bytes;
        mapped_ = mapped;
        // Under AddressSanitizer the bytes after the buffer (its red zone and
        // any rounding) are poisoned, so that an overrun is reported.
        SlabPoison(block_ + bytes, mapped - bytes);
        return true;
    }
    void Release()
    {
        SlabRecycle(block_, mapped_);
        block_ = nullptr;
        size_ = mapped_ = 0;
    }

    uint8_t* data() const { return block_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    uint8_t* block_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
};

} // namespace port
