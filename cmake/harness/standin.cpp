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

namespace {

// Ends before anything else of the program runs (its end journal, its first
// line of output), with exit code 1, as a program that Wine did not start
// shows itself to its runner: "unstarted" every time, "unstarted-once" only
// when no run before it said so (its rerun then passes).
[[gnu::constructor(101)]] void EndsUnstarted()
{
    const std::string end = standin::End();
    if (end == "unstarted" || (end == "unstarted-once" && !standin::SaidRunning() && standin::SayRunning()))
        std::_Exit(1);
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
    } else if (end != "pass" && end != "disabled" && end != "disabled-elsewhere" && end != "unstarted-once") {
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
