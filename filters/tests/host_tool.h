// The peer tools (libvips, ImageMagick) that check the filters, run as
// programs of the Linux host: natively by the shell, under Wine through the
// host's shell too, so that the Windows builds' output meets the same peers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvex_test {

// Whether the host has the program `name`; false when no host can be asked.
bool HaveTool(const char* name);

// Runs a shell command line on the host (relative paths from the test's
// working folder, output discarded) as port/tests/peer_tool.h runs a peer:
// the files of `outputs` are removed first; it passes when the command ended
// with status 0 and each of them is there and not empty, else the failure
// names the tool.
::testing::AssertionResult RunTool(const std::string& command, const std::vector<std::string>& outputs = {});

} // namespace kolvex_test
