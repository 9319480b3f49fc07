// The peer tools (libvips, ImageMagick) that check the filters, run as
// programs of the Linux host: natively by the shell, under Wine through the
// host's shell too, so that the Windows builds' output meets the same peers.
#pragma once

#include <string>

namespace kolvex_test {

// Whether the host has the program `name`; false when no host can be asked.
bool HaveTool(const char* name);

// Runs a shell command line on the host (relative paths from the test's
// working folder, output discarded); true when it ended with status 0.
bool RunTool(const std::string& command);

} // namespace kolvex_test
