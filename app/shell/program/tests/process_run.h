// Runs a program from a program test to its end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "clx/thread.h"
#include "testing/watchdog.h"

namespace program_test {

// Runs `line` in `folder` and waits for its end, executing what the program
// sends to this thread's windows meanwhile; its exit code, or -1 when it did
// not start (`what` names it in the failure). With `output` (an inheritable
// handle), the program's standard output and error go there.
inline DWORD RunToEnd(const std::string& line, const std::filesystem::path& folder, const char* what,
                      HANDLE output = nullptr)
{
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process{};
    const std::string current = std::filesystem::absolute(folder).make_preferred().string();
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, output ? TRUE : FALSE, 0, nullptr, current.c_str(),
                        &startup, &process)) {
        ADD_FAILURE() << what << " did not start: " << GetLastError();
        return DWORD(-1);
    }
    CloseHandle(process.hThread);
    // However long a loaded machine takes to run a quiet one's two minutes of it.
    DWORD ended = WAIT_TIMEOUT;
    for (clx::test::FairClock waited; ended == WAIT_TIMEOUT && waited.Seconds() < 120;)
        ended = clx::WaitServicingSent(process.hProcess, 100);
    EXPECT_EQ(WAIT_OBJECT_0, ended);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

}  // namespace program_test
