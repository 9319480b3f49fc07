// A 64-bit millisecond count where the system gives only a 32-bit one that
// wraps every 49.7 days (Windows XP has no GetTickCount64). The compiler's
// thread run time asks for it to time its waits; tick_count64_win.cpp takes
// the place of its import, so that the shipped files load on XP.
#pragma once

#include <cstdint>

namespace port {

// The count `last` moved on to the 32-bit reading `now`, read after `last`
// was: `now` lies ahead of `last` by their difference modulo 2^32. Right as
// long as successive readings come less than 49.7 days apart.
constexpr uint64_t WidenTickCount(uint64_t last, uint32_t now)
{
    return last + static_cast<uint32_t>(now - static_cast<uint32_t>(last));
}

#if defined(_WIN32)
namespace win {
// The system's GetTickCount64 where it has one, else WidenedTickCount().
uint64_t TickCount64();
// GetTickCount widened to 64 bits from this process's first reading on (its
// high half counts the wraps seen since, not since the system started).
uint64_t WidenedTickCount();
} // namespace win
#endif

} // namespace port
