// The Windows halves of slab_memory.h's calls: a block is reserved and
// committed in one VirtualAlloc.
#include "port/slab_memory.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace port::win {

size_t SlabPageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

void* SlabAlloc(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

bool SlabDecommit(void* at, size_t bytes) { return VirtualFree(at, bytes, MEM_DECOMMIT) != 0; }

bool SlabCommit(void* at, size_t bytes) { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }

void SlabFree(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

} // namespace port::win
