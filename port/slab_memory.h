// Large blocks of memory taken straight from the system for pools that keep
// them a long time (the tile manager's slabs). A block comes zeroed; on Linux
// it is aligned to 2 MB and asks for transparent huge pages, so that first
// touching it costs one fault per 2 MB rather than one per 4 KB; on Windows it
// is reserved and committed in one VirtualAlloc.
// Header-only natively; the Windows calls are in slab_memory_win.cpp, as port.h's.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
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
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSlabRedZone = 64;
#else
constexpr size_t kSlabRedZone = 0;
#endif

// Marks bytes of a block that nobody may touch now (a piece sitting free, a
// red zone), and gives them back; both do nothing without AddressSanitizer.
inline void SlabPoison(void* at, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(at, bytes);
#else
    (void)at;
    (void)bytes;
#endif
}

inline void SlabUnpoison(void* at, size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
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

// A zeroed block of `bytes`, or null when the system has none; freed with
// SlabFree(block, bytes) and the same byte count.
inline void* SlabAlloc(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
#if defined(_WIN32)
    return win::SlabAlloc(bytes);
#else
    if (bytes < kSlabHugePage) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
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
#if defined(MADV_POPULATE_WRITE)
    // The block's pages are made at once, inside the system: a block is
    // taken when its memory is about to be used, and touching it page by page
    // costs a fault per page (in a virtual machine an exit each), many more
    // when no huge page was free. An older system refuses the advice, and the
    // pages come at their first touch as before.
    madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_POPULATE_WRITE);
#endif
    return reinterpret_cast<void*>(aligned);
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

// A working buffer that a reader or writer fills again and again (a band, a
// row of blocks), taken with SlabAlloc: on Linux a large one is rounded up to
// whole huge pages, so that its first touch costs one fault per 2 MB rather
// than one per 4 KB, which on some machines costs more than the work done in
// it. Its bytes are zeros when new; Resize to another size drops them.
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
        block_ = static_cast<uint8_t*>(SlabAlloc(mapped));
        if (!block_)
            return false;
        size_ = bytes;
        mapped_ = mapped;
        // Under AddressSanitizer the bytes after the buffer (its red zone and
        // any rounding) are poisoned, so that an overrun is reported.
        SlabPoison(block_ + bytes, mapped - bytes);
        return true;
    }
    void Release()
    {
        SlabFree(block_, mapped_);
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
