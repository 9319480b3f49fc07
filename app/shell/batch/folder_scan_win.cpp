/*
 * Windows versions of the folder scans and of the file-system checks that Start needs. Both scans
 * search the folder once for each kind in kScanKinds, with a pattern made from that kind's
 * extension. ScanImageFolder recurses into subfolders first and records write times, while
 * ScanWatchedFolder stays in one folder and also records the size, the hidden flag and whether the
 * file can be opened without sharing. SystemStartFileSystem bundles the local checks into the
 * table that CheckBatchStart calls.
 */
#include "app/shell/batch/folder_scan.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>

#include "app/core/procset/palette_settings_file.h"
#include "app/core/procset/record_settings.h"
#include "app/shell/batch/auto_save_settings.h"
#include "app/shell/util/file_names.h"
#include "port/port.h"

namespace shell {

namespace {

std::string WithBackslash(const char* folder)
{
    // A null folder yields a lone backslash.
    std::string text = folder ? folder : "";
    if (text.empty() || text.back() != '\\')
        text += '\\';
    return text;
}

// The kinds in the order of the scan, each with its extension from the string table.
constexpr int32_t kScanKinds[] = {kSaveExifJpeg, kSaveTiffRgb, kSaveRaw};

template <class Visit>
void ForEachImage(const std::string& base, Visit visit)
{
    for (int32_t kind : kScanKinds) {
        char extension[16];
        // A kind whose extension cannot be loaded is left out of the scan.
        if (!LoadFileTypeExtension(extension, sizeof extension, kind))
            continue;
        WIN32_FIND_DATAA found{};
        HANDLE find = ::FindFirstFileA((base + "*" + extension).c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            // Directories matching the pattern are skipped.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                visit(base + found.cFileName, found, kind);
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
}

bool FolderExists(const char* folder)
{
    const DWORD attributes = ::GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListSources(const char* folder, bool subfolders)
{
    FileList files;
    // Lists sources through the same scan the run uses, so the overwrite check sees the same
    // files.
    ScanImageFolder(folder, subfolders, files);
    std::vector<std::string> paths;
    for (const CFileNameAndTime& file : files)
        paths.emplace_back(static_cast<const char*>(file.GetPath()));
    return paths;
}

bool LongNames(const char* folder)
{
    return SupportsLongFileNames(folder);
}

// Read as the run reads it, into a record of its own.
bool ValidSettingsFile(const char* path)
{
    // A fresh record that is thrown away, so the check changes no settings in use.
    CQzRecordSettings trial;
    return LoadImageAdjustmentFile(path, trial, 0, 0);
}

}  // namespace

void ScanImageFolder(const char* folder, bool subfolders, FileList& files)
{
    const std::string base = WithBackslash(folder);
    // Subfolders are scanned before the folder's own images are appended.
    if (subfolders) {
        WIN32_FIND_DATAA found{};
        HANDLE find = ::FindFirstFileA((base + "*.*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                // "." and ".." are skipped so the recursion never revisits the folder or its
                // parent.
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                    ScanImageFolder((base + name).c_str(), true, files);
            } while (::FindNextFileA(find, &found));
            ::FindClose(find);
        }
    }
    ForEachImage(base, [&](const std::string& path, const WIN32_FIND_DATAA& found, int32_t kind) {
        files.emplace_back(path.c_str(), found.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwHighDateTime,
                           kind);
    });
}

std::vector<WatchedEntry> ScanWatchedFolder(const char* folder)
{
    std::vector<WatchedEntry> entries;
    ForEachImage(WithBackslash(folder), [&](const std::string& path, const WIN32_FIND_DATAA& found, int32_t kind) {
        WatchedEntry entry;
        entry.path = path;
        entry.timeLow = found.ftLastWriteTime.dwLowDateTime;
        entry.timeHigh = found.ftLastWriteTime.dwHighDateTime;
        entry.kind = kind;
        // Joins the two 32-bit halves into the 64-bit size.
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        // A writer still holds it on any drive, local or not: it waits for a later scan.
        if (entry.size > 0 && !entry.hidden) {
            // Share mode 0 fails while any other handle is open on the file, which marks it in
            // use; empty and hidden files are not tested.
            HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                entry.inUse = true;
            else
                ::CloseHandle(file);
        }
        entries.push_back(entry);
    });
    return entries;
}

bool CanCreateFilesIn(const char* folder)
{
    char name[MAX_PATH + 16] = {};
    // The system takes at most MAX_PATH - 14 characters of folder: Windows
    // refuses more, Wine writes the name past its own buffer (a file of a
    // broken name is left behind, and a folder of 257 characters or more
    // overruns the caller's stack).
    if (!folder || std::strlen(folder) > MAX_PATH - 14 || !::GetTempFileNameA(folder, "Wrt", 0, name))
        return false;
    bool written = false;
    HANDLE file = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD done = 0;
        written = ::WriteFile(file, "X", 1, &done, nullptr) && done == 1;
        // True only when the one byte was written and the handle closed cleanly.
        written = ::CloseHandle(file) && written;
    }
    // The name service made the file: it goes whatever happened since.
    const bool deleted = ::DeleteFileA(name) != 0;
    // A folder passes only when the write and the delete both succeeded.
    return written && deleted;
}

const BatchStartFileSystem& SystemStartFileSystem()
{
    // Static, so the returned reference stays valid for the program's life; port::SameFile serves
    // as the folder comparison.
    static const BatchStartFileSystem fs{FolderExists, FileExists,     CanCreateFilesIn, LongNames,
                                         ListSources,  port::SameFile, ValidSettingsFile};
    return fs;
}

}  // namespace shell
