// A stand-in test program for the harness's own test (cmake/harness/selftest):
// its first test ends the way TESS_STANDIN names, so that the test can check
// what the runner and scripts/test make of each end. Finishing means running
// both tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "standin_ends.h"

namespace {

TEST(Standin, Ends)
{
    const std::string end = standin::End();
    if (end == "fail") {
        ADD_FAILURE() << "the stand-in fails, as asked";
    } else if (end == "killed") {
        // Waits to be killed; its watchdog ends it if nobody comes.
        ASSERT_TRUE(standin::SayRunning());
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (end != "pass") {
        standin::EndAs(end);
        FAIL() << "no such end: " << end;
    }
}

TEST(Standin, RunsOn)
{
    SUCCEED();
}

}  // namespace
