// A stand-in test program for the harness's own test (cmake/harness/selftest):
// its first test ends the way TESS_STANDIN names (or skips; "disabled" adds
// a disabled test, "disabled-elsewhere" one named as another program's), so that the test can check what the runner and
// scripts/test make of each end. Finishing means running both tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "standin_ends.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Whether this is the first run of a stand-in asked to fault once: it says
// so in the file TESS_STANDIN_RUNNING names, which its rerun then finds.
bool FirstRun()
{
    return !standin::SaidRunning() && standin::SayRunning();
}

// Ends before anything else of the program runs (its end journal, its first
// line of output), printing nothing: with exit code 1, "unstarted" every
// time, "unstarted-once" the first time only; by abort(), "abort-early-once"
// the first time only. A program of ours that ends so is no start that Wine
// failed: it fails, and is not run again.
[[gnu::constructor(101)]] void EndsUnstarted()
{
    const std::string end = standin::End();
    if (end == "unstarted" || (end == "unstarted-once" && FirstRun()))
        std::_Exit(1);
    if (end == "abort-early-once" && FirstRun())
        std::abort();
}

// An illegal instruction of the program's own, the first time only: one
// that every processor refuses (LOCK on what is no read-modify-write of
// memory, a write to %cs), or the fault raised by software. Its rerun would
// pass, so only a runner that takes it for the emulator's passes it.
void IllegalOnce([[maybe_unused]] const std::string& end)
{
#if defined(__i386__) || defined(__x86_64__)
    volatile unsigned char byte = 1;
    if (end == "lock-add") {
        asm volatile(".byte 0xf0, 0x01, 0xc3" ::: "ebx");  // lock add %eax,%ebx
    } else if (end == "lock-mov") {
        asm volatile(".byte 0xf0, 0x89, 0x04, 0x24" ::: "memory");  // lock mov %eax,(%esp)
    } else if (end == "lock-movzbl") {
        asm volatile(".byte 0xf0, 0x0f, 0xb6, 0x00" ::"a"(&byte) : "memory");  // lock movzbl (%eax),%eax
    } else if (end == "lock-inc") {
        asm volatile(".byte 0xf0, 0xff, 0xc0" ::: "eax");  // lock inc %eax
    } else if (end == "mov-cs") {
        asm volatile(".byte 0x8e, 0xc8");  // mov %eax,%cs
    }
#endif
#ifdef _WIN32
    if (end == "raised")
        ::RaiseException(EXCEPTION_ILLEGAL_INSTRUCTION, 0, 0, nullptr);
#endif
}

TEST(Standin, Ends)
{
    const std::string end = standin::End();
    if (end == "fail") {
        ADD_FAILURE() << "the stand-in fails, as asked";
    } else if (end == "skip") {
        GTEST_SKIP() << "the stand-in skips, as asked";
    } else if (end == "killed") {
        // Waits to be killed; its watchdog ends it if nobody comes.
        ASSERT_TRUE(standin::SayRunning());
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (end == "hang") {
        // Waits, and three threads of its own with it, until its watchdog
        // stops it with its report.
        for (int i = 0; i < 3; ++i)
            std::thread([] {
                for (;;)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }).detach();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (end == "injected") {
        // Spins in a loop of plain instructions until a fault is put into it
        // from outside (the harness's test sends the process SIGILL); run
        // again once it said so, it passes.
        if (standin::SaidRunning())
            return;
        ASSERT_TRUE(standin::SayRunning());
        // A read of memory that is there among them: such an instruction is
        // the emulator's fault as much as one on registers alone.
        volatile unsigned char byte = 1;
        asm volatile("1: movzbl (%0), %%eax\n\tadd $1, %%ecx\n\tjmp 1b" ::"r"(&byte) : "eax", "ecx", "memory");
    } else if (end.rfind("illegal-once-", 0) == 0) {
        if (FirstRun())
            IllegalOnce(end.substr(13));
    } else if (end != "pass" && end != "disabled" && end != "disabled-elsewhere" && end != "unstarted-once" &&
               end != "abort-early-once") {
        standin::EndAs(end);
        FAIL() << "no such end: " << end;
    }
}

TEST(Standin, RunsOn)
{
    SUCCEED();
}

// A disabled test, there only when asked: GoogleTest lists it as not run.
class Off : public ::testing::Test {
    void TestBody() override {}
};
[[maybe_unused]] const bool offRegistered = standin::End() == "disabled" &&
                           ::testing::RegisterTest("Standin", "DISABLED_Off", nullptr, nullptr, __FILE__, __LINE__,
                                                   []() -> ::testing::Test* { return new Off; });
// One named as a test of another program that may be disabled there.
[[maybe_unused]] const bool elsewhereRegistered =
    standin::End() == "disabled-elsewhere" &&
    ::testing::RegisterTest("Watchdog", "DISABLED_WaitsForever", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new Off; });

}  // namespace
