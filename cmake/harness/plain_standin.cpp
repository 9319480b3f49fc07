// A stand-in for a program that a test runs and that is neither a GoogleTest
// program nor a probe (no end journal, no exit mark): a tool, a fixture's
// helper. It ends the way TESS_STANDIN names, and its runner
// (cmake/harness/check-selftest) must pass that end on: a program killed or
// crashed never ends 0 there, whatever exit code Wine gives it.
#include <chrono>
#include <thread>

#include "standin_ends.h"

int main()
{
    const std::string end = standin::End();
    if (end == "killed") {
        // Waits to be killed, five minutes at most.
        if (standin::SayRunning())
            for (int second = 0; second < 300; ++second)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        return 0;
    }
    standin::EndAs(end);
    return 0;
}
