// A file cut short by another program while a stream has it open, the way a
// file system that gives less than the size it reported looks to a reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace fileio_test {

// Cuts the file at `path` to `size` bytes and returns once the cut shows;
// false where nothing may cut it. Windows refuses to cut a mapped file, and
// Wine does the same for its own programs, so under Wine a program of the
// host cuts it, as any other program on that machine could.
inline bool CutFile(const std::string& path, uint64_t size)
{
#if defined(_WIN32)
    using UnixFileName = char*(__cdecl*)(const WCHAR*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char full[MAX_PATH];
    WCHAR wide[MAX_PATH];
    if (!unixFileName || !GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr) ||
        !MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH))
        return false;
    char* unixPath = unixFileName(wide);
    if (!unixPath)
        return false;
    std::string command = "Z:\\usr\\bin\\truncate -s " + std::to_string(size) + " \"" + unixPath + "\"";
    HeapFree(GetProcessHeap(), 0, unixPath);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Wine does not wait for a program of the host: wait for the file itself.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(5)) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
            (uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow) == size)
            return true;
    }
    return false;
#else
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
#endif
}

} // namespace fileio_test
