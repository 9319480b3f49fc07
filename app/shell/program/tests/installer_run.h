// The installation step as scripts/run runs it, from a program test:
// install_profiles.exe started from a folder of its own, as an installed
// copy of the program would have it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <windows.h>

#include "app/shell/program/tests/process_run.h"
#include "app/shell/program/tests/program_fixture.h"

namespace program_test {

// The folder of the test program, where the build puts install_profiles.exe.
inline std::filesystem::path TestFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// Runs the installer from `folder` (a copy of it there, the libraries found
// on the path) and answers its exit code; `said` gets what it printed.
inline DWORD RunInstaller(const std::filesystem::path& folder, std::string* said = nullptr)
{
    const std::filesystem::path program = folder / "install_profiles.exe";
    if (!std::filesystem::exists(program))
        std::filesystem::copy_file(TestFolder() / "install_profiles.exe", program);
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    const std::string oldPath = path;
    SetEnvironmentVariableA("PATH", (Absolute(TestFolder()) + ";" + oldPath).c_str());
    HANDLE output = nullptr;
    const std::filesystem::path outputPath = folder / "install_profiles.said";
    if (said) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        output = CreateFileA(Absolute(outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, output);
        if (output == INVALID_HANDLE_VALUE)
            output = nullptr;
    }
    const DWORD code = RunToEnd("\"" + Absolute(program) + "\"", folder, "install_profiles.exe", output);
    SetEnvironmentVariableA("PATH", oldPath.c_str());
    if (output) {
        CloseHandle(output);
        std::ifstream in(outputPath, std::ios::binary);
        said->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(outputPath);
    }
    return code;
}

}  // namespace program_test
