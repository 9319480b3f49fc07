// The installation step as scripts/run runs it, from a program test:
// install_profiles.exe started from a folder of its own, as an installed
// copy of the program would have it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
// on the path) and answers its exit code.
inline DWORD RunInstaller(const std::filesystem::path& folder)
{
    const std::filesystem::path program = folder / "install_profiles.exe";
    if (!std::filesystem::exists(program))
        std::filesystem::copy_file(TestFolder() / "install_profiles.exe", program);
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    const std::string oldPath = path;
    SetEnvironmentVariableA("PATH", (Absolute(TestFolder()) + ";" + oldPath).c_str());
    const DWORD code = RunToEnd("\"" + Absolute(program) + "\"", folder, "install_profiles.exe");
    SetEnvironmentVariableA("PATH", oldPath.c_str());
    return code;
}

}  // namespace program_test
