// The Windows halves of port.h's calls: the one place of the layer that
// includes <windows.h>.
#include "port/port.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>

namespace port::win {

uint32_t TickCount() { return GetTickCount(); }

const uint8_t* MapFile(const char* path, size_t* size)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER bytes{};
    // An empty file is refused, as no mapping of zero bytes can be made, and so is one too large
    // for size_t on a 32-bit build.
    if (!GetFileSizeEx(file, &bytes) || bytes.QuadPart <= 0 ||
        static_cast<uint64_t>(bytes.QuadPart) > SIZE_MAX) {
        CloseHandle(file);
        return nullptr;
    }
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    // The mapping holds the file open and the view below holds the mapping, so both handles close
    // at once; the bytes stay readable until UnmapFile.
    CloseHandle(file);
    if (!mapping)
        return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (!view)
        return nullptr;
    *size = static_cast<size_t>(bytes.QuadPart);
    return static_cast<const uint8_t*>(view);
}

void UnmapFile(const uint8_t* data) { UnmapViewOfFile(data); }

bool CanReplace(const char* target)
{
    const DWORD attributes = GetFileAttributesA(target);
    // A missing target counts as replaceable, since the move creates it; any other failure to read
    // its attributes does not.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return false;
    // The replace needs delete access, which a handle open elsewhere without
    // delete sharing denies.
    HANDLE file = CreateFileA(target, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool MoveOver(const char* temp, const char* target)
{
    return MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string ResolvedPath(const char* name)
{
    char small[MAX_PATH];
    // On success the length leaves out the terminator; when the buffer is short it is the size
    // needed with it, e.g. 301 for a 300-character path, which the second call then fills and
    // reports as 300.
    DWORD length = GetFullPathNameA(name, sizeof small, small, nullptr);
    if (length == 0)
        return std::string();
    if (length < sizeof small)
        return std::string(small, length);
    // Too long for MAX_PATH: the call gave the size it needs.
    std::string full(length, '\0');
    length = GetFullPathNameA(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return std::string();
    full.resize(length);
    return full;
}

bool FileIdentity(const char* path, uint32_t* volume, uint64_t* index)
{
    // No access asked: a file that others hold open, even without sharing, still answers.
    // Folders need the backup flag to be opened at all.
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    // The volume serial and the 64-bit file index together name one file, so two paths that give
    // equal pairs are the same file.
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known)
        return false;
    *volume = information.dwVolumeSerialNumber;
    *index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool VolumeLacks(const char* path, uint64_t bytes)
{
    std::string folder = FolderOf(path);
    // An empty folder or a bare drive such as "C:" gets a dot, so the query names a directory.
    if (folder.empty() || folder.back() == ':')
        folder += '.';
    ULARGE_INTEGER available{};
    // A failed query answers false, so free space that cannot be learned never counts as lacking.
    return GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr) && available.QuadPart < bytes;
}

bool FlushedSize(int fd, uint64_t* size)
{
    // The handle belongs to the C runtime's descriptor and is not closed here.
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1)
        return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    LARGE_INTEGER bytes{};
    if (!FlushFileBuffers(file) || !GetFileSizeEx(file, &bytes) || bytes.QuadPart < 0) {
        // Disk-full errors become ENOSPC and every other failure EIO, for callers that test errno.
        errno = GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
        return false;
    }
    *size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
}

std::vector<std::string> IdleFileNames(const char* pattern, int64_t idleSeconds)
{
    std::vector<std::string> names;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // Seconds become FILETIME units, so 60 seconds is 600000000.
    const uint64_t idle = static_cast<uint64_t>(idleSeconds) * 10000000u;  // in 100 ns
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const uint64_t written = ticks(found.ftLastWriteTime);
        // Folders are skipped, and a write time later than now never counts as idle, which also
        // keeps the subtraction from wrapping; the names carry no folder.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && written <= ticks(now) &&
            ticks(now) - written >= idle)
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

} // namespace port::win
