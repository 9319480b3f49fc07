// Running a peer tool (a program written elsewhere that makes or reads the
// files of a test) so that its verdict means something: what it is to write
// is removed before it runs, so that no earlier run's file stands in for it;
// it must end with status 0; each file it was to write must then be there
// and not empty, and, when its printout is asked for, it must have printed
// something. A tool that does nothing therefore fails, and the failure names
// the tool. What it printed is for the test to judge: a verdict such as "no
// warning" is read beside something that shows the tool read the file (its
// size, its pixels).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace peer_test {

// The tool a command line runs: its first word after any "cd DIR &&".
inline std::string ToolOf(const std::string& command)
{
    std::string rest = command;
    if (rest.rfind("cd ", 0) == 0) {
        const size_t and_ = rest.find("&&");
        if (and_ != std::string::npos)
            rest = rest.substr(and_ + 2);
    }
    const size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string::npos)
        return command;
    const size_t end = rest.find(' ', begin);
    return rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Removes the files a tool is to write; a failure names the one left.
inline ::testing::AssertionResult ClearOutputs(const std::string& tool, const std::vector<std::string>& outputs)
{
    for (const std::string& path : outputs) {
        std::error_code error;
        std::filesystem::remove(path, error);
        if (std::filesystem::exists(path, error))
            return ::testing::AssertionFailure() << "cannot remove " << path << " before " << tool << " writes it";
    }
    return ::testing::AssertionSuccess();
}

// The verdict on a tool's run: `exitCode` is its shell's exit code (-1: it
// did not end by exiting), `err` its error output, for the message.
inline ::testing::AssertionResult Judge(const std::string& command, int exitCode,
                                        const std::vector<std::string>& outputs, const std::string& err)
{
    const std::string tool = ToolOf(command);
    if (exitCode != 0)
        return ::testing::AssertionFailure() << tool << " ended with status " << exitCode << ": " << command << "\n"
                                             << err;
    for (const std::string& path : outputs) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || size == 0)
            return ::testing::AssertionFailure() << tool << " wrote no " << path << (error ? "" : " (it is empty)")
                                                 << ": " << command << "\n"
                                                 << err;
    }
    return ::testing::AssertionSuccess();
}

#ifndef _WIN32

// Runs `command` through the shell: the files of `outputs` are removed first
// and must be there and not empty after. Its standard output goes to `out`
// when asked (and then must not be empty), else nowhere; its error output to
// `err` when asked, and into the failure message.
inline ::testing::AssertionResult RunPeer(const std::string& command, const std::vector<std::string>& outputs = {},
                                          std::string* out = nullptr, std::string* err = nullptr)
{
    const std::string tool = ToolOf(command);
    if (out)
        out->clear();
    if (err)
        err->clear();
    if (::testing::AssertionResult cleared = ClearOutputs(tool, outputs); !cleared)
        return cleared;
    std::string errPath = std::string(TESS_SCRATCH_DIR) + "/peer_err_XXXXXX";
    const int errFile = mkstemp(errPath.data());
    if (errFile < 0)
        return ::testing::AssertionFailure() << "no file for " << tool << "'s error output in " << TESS_SCRATCH_DIR;
    close(errFile);
    // A group, so that the error output of every part of a compound line is kept.
    const std::string line = "{ " + command + "\n} 2>'" + errPath + "'" + (out ? "" : " >/dev/null");
    std::string printed;
    int status = -1;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            printed.append(buffer, n);
        status = pclose(pipe);
    }
    std::string errors;
    {
        std::ifstream in(errPath, std::ios::binary);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(errPath.c_str());
    if (out)
        *out = printed;
    if (err)
        *err = errors;
    const int exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::testing::AssertionResult verdict = Judge(command, exitCode, outputs, errors);
    if (verdict && out && printed.empty())
        return ::testing::AssertionFailure() << tool << " printed nothing: " << command << "\n" << errors;
    return verdict;
}

// Whether the host has the program `name`.
inline bool HavePeer(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

#endif

// The width and height a PNM file (P5 or P6, as djpeg and ImageMagick write
// it) declares; 0 x 0 when it is none.
inline std::pair<int, int> PnmSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    if (!in || (magic != "P5" && magic != "P6"))
        return {0, 0};
    return {width, height};
}

}  // namespace peer_test
