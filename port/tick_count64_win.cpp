// The 64-bit tick count of every 32-bit file we build, in place of kernel32's
// GetTickCount64 (Windows Vista on), which the compiler's static thread run
// time imports: a file importing it does not load on Windows XP. Linked into
// each program and DLL as an object of its own (an archive member would come
// too late on the link line to take the import's place).
#include "port/tick_count64.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>

namespace port::win {

namespace {

using SystemTickCount64 = ULONGLONG(WINAPI*)();

std::atomic<uint64_t> lastWidened{0};

// Looked up once per process; two threads asking first both find the same.
// No function-local static: its guard waits through the thread run time,
// which may be what is asking.
SystemTickCount64 FindSystemTickCount64()
{
    static std::atomic<int> looked{0};
    static std::atomic<SystemTickCount64> found{nullptr};
    if (looked.load(std::memory_order_acquire))
        return found.load(std::memory_order_relaxed);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto function = kernel ? reinterpret_cast<SystemTickCount64>(
                                 reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")))
                           : nullptr;
    found.store(function, std::memory_order_relaxed);
    looked.store(1, std::memory_order_release);
    return function;
}

} // namespace

uint64_t WidenedTickCount()
{
    uint64_t last = lastWidened.load();
    for (;;) {
        // Read after `last` (again after every lost race), so never behind it.
        const uint64_t now = WidenTickCount(last, GetTickCount());
        if (lastWidened.compare_exchange_weak(last, now))
            return now;
    }
}

uint64_t TickCount64()
{
    if (SystemTickCount64 system = FindSystemTickCount64())
        return system();
    return WidenedTickCount();
}

} // namespace port::win

#if defined(__i386__)
namespace {
ULONGLONG WINAPI TickCount64ForImportSlot() { return port::win::TickCount64(); }
} // namespace

// The name of kernel32's import slot: the thread run time's calls go through
// this pointer, and the linker no longer takes the import from kernel32.
extern "C" ULONGLONG(WINAPI* const tessGetTickCount64Slot)() __asm__("__imp__GetTickCount64@0");
extern "C" ULONGLONG(WINAPI* const tessGetTickCount64Slot)() = TickCount64ForImportSlot;
#endif
