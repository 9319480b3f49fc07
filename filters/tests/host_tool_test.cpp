// The runner of the peer tools: under Wine it must hand back the host
// command's own status, from the test's working folder, or every peer
// comparison would judge a run it never saw.
#include "filters/tests/host_tool.h"

#include <gtest/gtest.h>

namespace {

using kolvex_test::HaveTool;
using kolvex_test::RunTool;

TEST(HostTool, GivesTheCommandsOwnStatusFromTheTestsFolder)
{
    const struct {
        const char* command;
        bool ok;
    } cases[] = {{"true", true}, {"exit 3", false}, {"sh -c 'kill -KILL $$'", false},
                 // Relative to the folder the test runs in (the repository).
                 {"test -f filters/tests/host_tool_test.cpp", true}, {"test -f no/such/file", false}};
    for (const auto& c : cases)
        EXPECT_EQ(RunTool(c.command), c.ok) << c.command;
    EXPECT_TRUE(HaveTool("sh"));
    EXPECT_FALSE(HaveTool("kolvex-no-such-tool"));
}

} // namespace
