// A stand-in fuzz target for the harness's own test (cmake/harness/selftest):
// at its first input it ends the way TESS_STANDIN names, so that the test can
// check what cmake/fuzz-run makes of each end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "standin_ends.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t)
{
    static const std::string end = standin::End();
    if (end == "killed") {
        if (!standin::SayRunning())
            std::abort();
        for (;;)
            ::pause();
    }
    standin::EndAs(end);
    return 0;
}
