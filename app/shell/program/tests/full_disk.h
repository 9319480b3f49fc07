// The small disk of a shard's own run of the program's tests
// (port/tests/full_disk_run.sh), and filling it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell/program/tests/program_fixture.h"

#include <windows.h>

namespace program_test {

// The folder on the disk, as this program names it; empty outside such a run.
inline std::filesystem::path FullDiskFolder()
{
    const char* folder = std::getenv("TESS_FULL_DISK");
    return folder && *folder ? std::filesystem::path(std::string("Z:") + folder).make_preferred()
                             : std::filesystem::path();
}

// Fills the disk of `path` to its last byte: writes of halving sizes until
// not one byte more goes in.
inline void FillDisk(const std::filesystem::path& path)
{
    HANDLE file = ::CreateFileA(Absolute(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const std::string block(1 << 20, 'f');
    DWORD written = 0;
    for (DWORD size = 1 << 20; size > 0; size /= 2)
        while (::WriteFile(file, block.data(), size, &written, nullptr) && written == size) {
        }
    ::CloseHandle(file);
}

}  // namespace program_test
