// A stand-in probe for the harness's own test (cmake/harness/probe-selftest):
// it prints a probe's last line and returns 0, and then, in a static
// destructor, ends the way TESS_STANDIN names, so that the test can check
// that a probe dying after its last line fails.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "standin_ends.h"

namespace {

struct DiesAtExit {
    ~DiesAtExit()
    {
        const std::string end = standin::End();
        if (end == "killed") {
            // Waits to be killed, five minutes at most.
            if (standin::SayRunning())
                for (int second = 0; second < 300; ++second)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (end == "exit3") {
            // Not exit(): the program is in its exit already.
            std::_Exit(3);
        } else {
            standin::EndAs(end);
        }
    }
} g_diesAtExit;

}  // namespace

int main()
{
    std::printf("probe ended: 0\n");
    std::fflush(stdout);
    return 0;
}
