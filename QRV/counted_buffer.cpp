#include "QRV/counted_buffer.h"

#include <cstdint>
#include <cstdlib>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qrv {

int64_t gFailAllocationCountdown = -1;

CountedBuffer MakeCountedBuffer(uint32_t alignment)
{
    CountedBuffer b{};
    b.alignment = alignment;
    return b;
}

// The engine's large buffers (channel tables, grids, scratch lines) are
// written whole as soon as they are made. Their pages are made in one call
// instead of a fault each, which in a virtual machine is an exit each. The
// advice changes no byte; an older system refuses it and the pages come at
// their first touch as before.
static void MakePages(void* block, size_t bytes)
{
#if !defined(_WIN32) && defined(MADV_POPULATE_WRITE)
    constexpr size_t kLargeBytes = size_t{64} << 10;
    if (bytes < kLargeBytes)
        return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

static void* AllocateZeroed(uint64_t bytes)
{
    if (gFailAllocationCountdown >= 0 && gFailAllocationCountdown-- == 0)
        return nullptr;
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    void* block = std::calloc(static_cast<size_t>(bytes), 1);
    if (block)
        MakePages(block, static_cast<size_t>(bytes));
    return block;
}

int CbSetLength(CountedBuffer& buffer, uint64_t n, size_t elementBytes, uint32_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (buffer.data && static_cast<int64_t>(buffer.capacity) - 100 < static_cast<int64_t>(n) &&
        n <= buffer.capacity && buffer.alignment == alignment) {
        buffer.length = static_cast<uint32_t>(n);
        return 0;
    }
    int32_t locks = buffer.lockCount;
    std::free(buffer.data);
    buffer.data = nullptr;
    buffer.length = 0;
    buffer.capacity = 0;
    buffer.alignment = alignment;
    uint64_t capacity = n <= 50 ? 100 : n + 50;
    // Lengths are 32-bit; anything near that is beyond what the engine needs.
    if (capacity > UINT32_MAX)
        return 2;
    void* block = AllocateZeroed(capacity * elementBytes + (alignment - 1));
    if (!block)
        return 2;
    buffer.data = block;
    buffer.capacity = static_cast<uint32_t>(capacity);
    buffer.length = static_cast<uint32_t>(n);
    buffer.lockCount = locks;
    return 0;
}

void CbFree(CountedBuffer& buffer)
{
    buffer.lockCount = 0;
    std::free(buffer.data);
    buffer.data = nullptr;
    buffer.length = 0;
    buffer.capacity = 0;
}

void* CbLock(CountedBuffer& buffer)
{
    ++buffer.lockCount;
    return CbElements(buffer);
}

int32_t CbUnlock(CountedBuffer& buffer)
{
    if (buffer.lockCount > 0)
        --buffer.lockCount;
    return buffer.lockCount;
}

bool CbHasData(const CountedBuffer& buffer)
{
    return buffer.data != nullptr && buffer.length > 0;
}

}  // namespace qrv
