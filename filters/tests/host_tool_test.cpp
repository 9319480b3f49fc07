// The runner of the peer tools: under Wine it must hand back the host
// command's own status, from the test's working folder, and judge the files
// the command was to write, or every peer comparison would judge a run it
// never saw.
#include "filters/tests/host_tool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "filters/tests/kolvex_test_util.h"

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
        EXPECT_EQ(static_cast<bool>(RunTool(c.command)), c.ok) << c.command;
    EXPECT_TRUE(HaveTool("sh"));
    EXPECT_FALSE(HaveTool("kolvex-no-such-tool"));
}

// A file the command was to write is removed before it runs: one left by an
// earlier run never passes for its work, and one it left empty fails too.
TEST(HostTool, JudgesTheFilesTheCommandWasToWrite)
{
    const std::string out = kolvex_test::ScratchPath("host_tool_out") + ".txt";
    std::ofstream(out) << "an earlier run's\n";
    const ::testing::AssertionResult idle = RunTool("true", {out});
    EXPECT_FALSE(idle);
    EXPECT_NE(std::string::npos, std::string(idle.message()).find("true wrote no " + out)) << idle.message();
    EXPECT_FALSE(RunTool(": >" + out, {out}));
    EXPECT_TRUE(RunTool("echo made >" + out, {out}));
    std::ifstream in(out);
    std::string line;
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_EQ("made", line);
    in.close();
    std::remove(out.c_str());
}

} // namespace
