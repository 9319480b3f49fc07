#include "port/tick_count64.h"

#include <gtest/gtest.h>

#include <cstdint>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace {

TEST(TickCount64, WidensAcrossTheWrapOfTheSystemsCount)
{
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    const struct {
        uint64_t last;
        uint32_t now;
        uint64_t widened;
    } cases[] = {
        {0, 0, 0},
        {0, 1234, 1234},
        {1000, 1000, 1000},                               // the same reading again
        {0xFFFFFF00u, 0x10, kWrap + 0x10},                // across the first wrap
        {3 * kWrap + 0xFFFFFFFFu, 0, 4 * kWrap},          // onto a wrap exactly
        {5 * kWrap + 7, 6, 6 * kWrap + 6},                // a whole period less a millisecond on
        {2 * kWrap + 0x80000000u, 0x7FFFFFFFu, 3 * kWrap + 0x7FFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "last " << c.last << ", now " << c.now);
        EXPECT_EQ(port::WidenTickCount(c.last, c.now), c.widened);
    }
}

#if defined(_WIN32)
TEST(TickCount64, WidenedCountFollowsTheSystemsAndNeverGoesBackAcrossThreads)
{
    // Threads race on the one last value: each sees its own readings rise and
    // keep the low half of the system's count read around them.
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int& fault : faults)
        threads.emplace_back([&fault] {
            uint64_t previous = 0;
            for (int i = 0; i < 20000; ++i) {
                const uint32_t before = GetTickCount();
                const uint64_t widened = port::win::WidenedTickCount();
                const uint32_t after = GetTickCount();
                const uint32_t low = static_cast<uint32_t>(widened);
                if (widened < previous || low - before > after - before)
                    ++fault;
                previous = widened;
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (int fault : faults)
        EXPECT_EQ(fault, 0);
}

#if defined(__i386__)
// The slot through which the compiler's thread run time calls GetTickCount64.
extern "C" ULONGLONG(WINAPI* const tessGetTickCount64Slot)() __asm__("__imp__GetTickCount64@0");

TEST(TickCount64, TheThreadRunTimeCallsOursWhichGivesTheSystemsWhereThereIsOne)
{
    // Wine has GetTickCount64: ours, not kernel32's, sits in the slot, and
    // hands on the system's count.
    using Function = ULONGLONG(WINAPI*)();
    const auto system = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
    ASSERT_NE(system, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(tessGetTickCount64Slot), reinterpret_cast<void*>(system));
    const ULONGLONG before = system();
    const ULONGLONG ours = tessGetTickCount64Slot();
    const ULONGLONG after = system();
    EXPECT_LE(before, ours);
    EXPECT_LE(ours, after);
}
#endif

TEST(TickCount64, TimedWaitOfTheThreadRunTimeLastsItsTime)
{
    // A condition variable's timed wait counts its time with the tick count.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    const auto start = std::chrono::steady_clock::now();
    const bool woken = never.wait_for(lock, std::chrono::milliseconds(200), [] { return false; });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(woken);
    EXPECT_GE(waited, std::chrono::milliseconds(190));
}
#endif

} // namespace
