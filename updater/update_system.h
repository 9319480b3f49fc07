// What the update tool asks of the operating system, one call a service, so
// that the run's decisions are the same natively (against a fake) and in
// the program (over Win32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "updater/digest.h"

namespace fixwell {

constexpr uint32_t kPlatformWin9x = 1;  // VER_PLATFORM_WIN32_WINDOWS
constexpr uint32_t kPlatformNT = 2;     // VER_PLATFORM_WIN32_NT

// What a read through a file, a piece at a time, learned: the size it had
// at open and the digest of every byte. Two files with the same are taken
// for the same bytes.
struct FileContent {
    uint64_t size = 0;
    Digest digest{};
    bool operator==(const FileContent&) const = default;
};

struct OsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
    uint32_t platform = 0;
    std::string servicePack;  // the service-pack text (szCSDVersion)
};

// One entry of a file's "\VarFileInfo\Translation", with the "FileVersion"
// string of its block when there is one.
struct Translation {
    uint16_t language = 0;
    uint16_t codePage = 0;
    std::optional<std::string> fileVersion;
};

struct FileVersionInfo {
    std::vector<Translation> translations;  // in the order listed
    // The fixed file version (most significant word first), when the block has one.
    std::optional<uint64_t> fileVersion;
};

// A registry string: read into a buffer with one spare byte that is always
// terminated, so a value that fills the buffer is told from one that fits.
struct RegistryString {
    enum Status { kOk, kMissing, kTooLong };
    Status status = kMissing;
    std::string text;
};

enum class RenameResult { kRenamed, kInUse, kFailed };

using WindowId = uintptr_t;

class IUpdateSystem {
public:
    virtual ~IUpdateSystem() = default;

    // Top-level windows in the desktop's order, their texts (up to 260
    // characters) and the close request (WM_SYSCOMMAND, SC_CLOSE).
    virtual std::vector<WindowId> TopLevelWindows() = 0;
    virtual std::string WindowText(WindowId window) = 0;
    virtual void SendClose(WindowId window) = 0;

    // One run at a time: a named object of the system, held from the take
    // until the release or the process's end. False while another process
    // holds it.
    virtual bool TakeRunLock() = 0;
    virtual void ReleaseRunLock() = 0;

    virtual std::optional<OsVersion> GetVersion() = 0;
    // The user is a member of the Administrators group (the access check).
    virtual bool IsAdministrator() = 0;

    virtual std::string LoadText(unsigned id) = 0;
    // MB_ codes in, ID codes out; the caption is string 1.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;

    // The folder in which the product is installed, when the system knows it.
    virtual std::optional<std::string> InstalledProductFolder() = 0;
    // Null when the file has no version information.
    virtual std::optional<FileVersionInfo> ReadVersionInfo(const std::string& path) = 0;

    // HKLM `key`, each value read while the key is open; `bytes` is the
    // longest value taken, its terminator included.
    virtual std::vector<RegistryString> ReadMachineStrings(const std::string& key,
                                                           const std::vector<std::pair<std::string, size_t>>& values) = 0;

    // PathAppendA: false when the result does not fit.
    virtual bool AppendPath(std::string& path, const std::string& more) = 0;
    virtual std::string CurrentFolder() = 0;
    virtual std::string SystemFolder() = 0;
    virtual std::string WindowsFolder() = 0;

    virtual bool FileExists(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    virtual void SetArchiveAttribute(const std::string& path) = 0;
    // Clears a read-only attribute first; true when the file is gone.
    virtual bool RemoveFile(const std::string& path) = 0;

    // Every byte of the file read a piece at a time, whatever its size; null
    // when it is missing, is no file, or was not read whole (a read that
    // failed or ended before its size at open).
    virtual std::optional<FileContent> ReadThrough(const std::string& path) = 0;
    // The bytes a compressed source takes once installed, expanded; null
    // for one the copy installs as it is.
    virtual std::optional<uint64_t> ExpandedSize(const std::string& path) = 0;
    // A file can be created (and removed) in the folder.
    virtual bool CanWriteIn(const std::string& folder) = 0;
    virtual std::optional<uint64_t> FreeBytes(const std::string& folder) = 0;
    // SetupInstallFileExA onto a name that does not exist, so that a
    // compressed source is expanded as the Setup API installs it. Its word
    // on the copy is not the copy: one cut short can come out as success.
    virtual bool CopyToNew(const std::string& source, const std::string& copy) = 0;
    virtual bool CreateEmptyFile(const std::string& path) = 0;
    // Within one folder, replacing `to`; kInUse when `from` is open elsewhere.
    virtual RenameResult Rename(const std::string& from, const std::string& to) = 0;
    // Every byte of a small file (the journal), its size taken once it is
    // open; null when it is missing, is no file, holds more than `maxBytes`
    // or was not read whole (a read that failed or ended before that size).
    virtual std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes) = 0;
    // `path` replaced by a file holding `bytes`, or left as it was: the bytes
    // go first into `copy`, a name beside it that nothing has, which takes
    // `path`'s place once it holds them all on the disk, in one step where
    // the system renames over a file (Windows 9x removes `path` first). A
    // write that fails removes `copy`; one cut off may leave it.
    virtual bool ReplaceWholeFile(const std::string& path, const std::string& copy, const std::string& bytes) = 0;
    // `from` takes `to`'s place when the system starts next; removing `from`
    // before then cancels it.
    virtual bool ReplaceAtRestart(const std::string& from, const std::string& to) = 0;
    virtual void PromptReboot() = 0;
    // CreateProcessA: no command line, no inherited handles, flags 0x30, shown normally.
    virtual bool StartProgram(const std::string& path) = 0;
};

}  // namespace fixwell
