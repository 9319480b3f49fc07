// The few services of the operating system that the libraries use beyond the
// C++ standard library: tick count, full path, one file under many spellings,
// read-only memory-mapped files, the C run-time's low-level file calls, a
// whole file read, the check of a written file, saving beside a file and then
// replacing it, and the processor's MMX test.
// Header-only natively. In the Windows trees its calls of the system are in
// port_win.cpp, a static library of which each library links its own copy (no
// extra DLL): <windows.h> costs every includer seconds of parsing.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <sys/stat.h>
#else
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace port {

#if defined(_WIN32)
// The Windows halves of the calls below (port_win.cpp).
namespace win {
uint32_t TickCount();
// The whole file mapped for reading, or null (also for an empty file).
const uint8_t* MapFile(const char* path, size_t* size);
void UnmapFile(const uint8_t* data);
bool CanReplace(const char* target);
bool MoveOver(const char* temp, const char* target);
std::string ResolvedPath(const char* name);
bool FileIdentity(const char* path, uint32_t* volume, uint64_t* index);
// Flushes the system's buffers of the descriptor's file and gives its length.
bool FlushedSize(int fd, uint64_t* size);
// Whether the volume of the folder part of `path` has less than `bytes` free for this user.
bool VolumeLacks(const char* path, uint64_t bytes);
// The names of the plain files that `pattern` ("folder\~*.tmp") matches and
// that nothing has written to for at least `idleSeconds`.
std::vector<std::string> IdleFileNames(const char* pattern, int64_t idleSeconds);
} // namespace win
#endif

// ---- Tick count -----------------------------------------------------------

using TickSource = uint32_t (*)();

// Tests replace the clock to drive time slices deterministically; null restores it.
inline TickSource& TickOverride()
{
    static TickSource source = nullptr;
    return source;
}

inline void SetTickSource(TickSource source) { TickOverride() = source; }

// Milliseconds since an arbitrary start; wraps like the system's 32-bit count.
inline uint32_t TickCount()
{
    if (TickSource source = TickOverride())
        return source();
#if defined(_WIN32)
    return win::TickCount();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
#endif
}

// ---- Full path ------------------------------------------------------------

// Absolute form of `name` (the file need not exist); false when it does not fit.
inline bool FullPath(const char* name, char* out, size_t outSize)
{
    if (!name || !out || outSize == 0)
        return false;
#if defined(_WIN32)
    char* result = _fullpath(out, name, outSize);
    return result != nullptr;
#else
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            return false;
        path = std::string(cwd) + "/" + name;
    }
    // Fold "." and ".." lexically, as the Windows call does.
    std::string folded;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        if (part == "..") {
            size_t cut = folded.rfind('/');
            folded.erase(cut == std::string::npos ? 0 : cut);
        } else if (!part.empty() && part != ".") {
            folded += "/" + part;
        }
        pos = next + 1;
    }
    if (folded.empty())
        folded = "/";
    if (folded.size() + 1 > outSize)
        return false;
    std::memcpy(out, folded.c_str(), folded.size() + 1);
    return true;
#endif
}

// ---- One file under many spellings ----------------------------------------

// A path in one spelling of all that lead to it: the full path as the system
// resolves it (relative parts, "." and ".." and doubled separators folded),
// letter case folded, trailing dots of its parts and trailing separators
// removed; "" when it cannot be resolved. On Windows "C:/In", "C:\In\\",
// "C:\In\.", "C:\In\sub\.." and "C:\In." give one key. Case is folded on every
// build: the program's volumes ignore it, and two files taken for one only
// cost a numbered name.
inline std::string PathKey(const char* name)
{
    if (!name || !*name)
        return std::string();
#if defined(_WIN32)
    const std::string full = win::ResolvedPath(name);
    const char separator = '\\';
#else
    char resolved[4096];
    if (!FullPath(name, resolved, sizeof resolved))
        return std::string();
    const std::string full = resolved;
    const char separator = '/';
#endif
    std::string key;
    key.reserve(full.size());
    size_t part = 0;  // where the current part of the key begins
    const auto endPart = [&] {
#if defined(_WIN32)
        // "In." is "In" to the system; a part of dots alone is a name of its own.
        const size_t kept = key.find_last_not_of('.');
        if (kept != std::string::npos && kept >= part)
            key.erase(kept + 1);
#else
        (void)part;  // names on other systems may end in dots
#endif
    };
    for (size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
#if defined(_WIN32)
        if (c == '/')
            c = '\\';
#endif
        if (c == separator) {
            endPart();
            // A UNC or device path keeps its two leading separators.
            if (i > 1 && !key.empty() && key.back() == separator)
                continue;
            key += separator;
            part = key.size();
            continue;
        }
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    endPart();
    while (key.size() > 1 && key.back() == separator)
        key.pop_back();
    return key;
}

// Which file a path leads to: the volume and the file's number on it (on
// Windows the volume serial number and the file index). Reached by two paths,
// one file has one identity: a mapped drive and its UNC path, a short name
// and its long one, a link and its target.
struct FileIdentity {
    uint32_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// False when nothing is there or the system cannot say.
inline bool GetFileIdentity(const char* path, FileIdentity* identity)
{
    if (!path || !*path || !identity)
        return false;
#if defined(_WIN32)
    return win::FileIdentity(path, &identity->volume, &identity->index);
#else
    struct stat info {};
    if (::stat(path, &info) != 0)
        return false;
    identity->volume = static_cast<uint32_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return true;
#endif
}

// Whether two paths name one file: the same key, or, where both exist, the
// same identity.
inline bool SameFile(const char* a, const char* b)
{
    const std::string keyA = PathKey(a);
    if (!keyA.empty() && keyA == PathKey(b))
        return true;
    FileIdentity identityA;
    FileIdentity identityB;
    return GetFileIdentity(a, &identityA) && GetFileIdentity(b, &identityB) && identityA == identityB;
}

// ---- Read-only memory-mapped file -----------------------------------------

// Maps a whole file for reading. Every failure (missing file, empty file, no
// address space) is the same answer: Open returns false and nothing is held.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { Close(); }

    bool Open(const char* path)
    {
        Close();
#if defined(_WIN32)
        data_ = win::MapFile(path, &size_);
        if (!data_)
            return false;
#else
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        if (fstat(fd, &info) != 0 || info.st_size <= 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return false;
        }
        void* view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (view == MAP_FAILED)
            return false;
        data_ = static_cast<const uint8_t*>(view);
        size_ = static_cast<size_t>(info.st_size);
#endif
        return true;
    }

    void Close()
    {
        if (!data_)
            return;
#if defined(_WIN32)
        win::UnmapFile(data_);
#else
        munmap(const_cast<uint8_t*>(data_), size_);
#endif
        data_ = nullptr;
        size_ = 0;
    }

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsOpen() const { return data_ != nullptr; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// ---- Low-level file calls -------------------------------------------------
// Thin forwards to the C run time, always in binary mode. Failures return -1
// and leave the run time's error number in errno, which error frames carry.

enum OpenFlags : int {
    kReadOnly = 0x1,
    kReadWrite = 0x2,
    kCreate = 0x4,    // create when missing
    kTruncate = 0x8,  // empty an existing file
    kExclusive = 0x10 // fail when it exists
};

inline int FileOpen(const char* path, int flags)
{
#if defined(_WIN32)
    int mode = _O_BINARY | ((flags & kReadWrite) ? _O_RDWR : _O_RDONLY);
    if (flags & kCreate) mode |= _O_CREAT;
    if (flags & kTruncate) mode |= _O_TRUNC;
    if (flags & kExclusive) mode |= _O_EXCL;
    return _open(path, mode, _S_IREAD | _S_IWRITE);
#else
    int mode = O_CLOEXEC | ((flags & kReadWrite) ? O_RDWR : O_RDONLY);
    if (flags & kCreate) mode |= O_CREAT;
    if (flags & kTruncate) mode |= O_TRUNC;
    if (flags & kExclusive) mode |= O_EXCL;
    return ::open(path, mode, 0644);
#endif
}

inline int32_t FileRead(int fd, void* buffer, uint32_t count)
{
#if defined(_WIN32)
    return _read(fd, buffer, count);
#else
    return static_cast<int32_t>(::read(fd, buffer, count));
#endif
}

// Reads at `offset` without a seek of its own where the system has one
// (Windows: the run time's seek, then its read).
inline int32_t FileReadAt(int fd, void* buffer, uint32_t count, int64_t offset)
{
#if defined(_WIN32)
    if (_lseeki64(fd, offset, SEEK_SET) != offset)
        return -1;
    return _read(fd, buffer, count);
#else
    return static_cast<int32_t>(::pread(fd, buffer, count, static_cast<off_t>(offset)));
#endif
}

inline int32_t FileWrite(int fd, const void* buffer, uint32_t count)
{
#if defined(_WIN32)
    return _write(fd, buffer, count);
#else
    return static_cast<int32_t>(::write(fd, buffer, count));
#endif
}

// origin: SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or -1.
inline int64_t FileSeek(int fd, int64_t offset, int origin)
{
#if defined(_WIN32)
    return _lseeki64(fd, offset, origin);
#else
    return ::lseek(fd, static_cast<off_t>(offset), origin);
#endif
}

// Sets the file's length (cuts or extends with zeros); 0 on success.
inline int FileChsize(int fd, int64_t size)
{
#if defined(_WIN32)
    return _chsize_s(fd, size) == 0 ? 0 : -1;
#else
    return ::ftruncate(fd, static_cast<off_t>(size));
#endif
}

inline int FileClose(int fd)
{
#if defined(_WIN32)
    return _close(fd);
#else
    return ::close(fd);
#endif
}

inline int FileUnlink(const char* path)
{
#if defined(_WIN32)
    return _unlink(path);
#else
    return ::unlink(path);
#endif
}

// ---- A whole file read ----------------------------------------------------
// Every byte of a file, or none. The size is the file's at open: reads that
// give less (a file cut short meanwhile, a network or user-space file system
// whose reads end before the size it reported) fail, never pass for the
// whole file.

enum class WholeFileRead {
    kRead,      // every byte
    kAbsent,    // no such file
    kNotOpened, // there, but it could not be opened (errno says why)
    kTooLarge,  // more than the caller takes, or than this process could address
    kShort,     // a read failed (no room for the bytes too) or gave less than the file's size at open
};

// Tests stand in for a file system whose reads end early: given the path and
// its size at open, how many bytes its reads give (a test may also cut the
// file there). Null: as many as the file holds.
using ReadEndSource = uint64_t (*)(const char* path, uint64_t size);

inline ReadEndSource& ReadEndOverride()
{
    static ReadEndSource source = nullptr;
    return source;
}

// Every byte of the file from `start` on, on the terms above; `size` gets the
// file's size at open.
inline WholeFileRead ReadFileFrom(const char* path, std::vector<uint8_t>* bytes, uint64_t maxBytes,
                                  uint64_t (*start)(uint64_t size, uint64_t maxBytes), uint64_t* size)
{
    bytes->clear();
    *size = 0;
    const int fd = path ? FileOpen(path, kReadOnly) : -1;
    if (fd < 0)
        return errno == ENOENT ? WholeFileRead::kAbsent : WholeFileRead::kNotOpened;
#if !defined(_WIN32)
    // A folder opens here (not on Windows), and its end is no size.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        FileClose(fd);
        errno = EISDIR;
        return WholeFileRead::kNotOpened;
    }
#endif
    WholeFileRead result = WholeFileRead::kShort;
    const int64_t fileSize = FileSeek(fd, 0, SEEK_END);
    const uint64_t from = fileSize >= 0 ? start(static_cast<uint64_t>(fileSize), maxBytes) : 0;
    if (fileSize >= 0 && FileSeek(fd, static_cast<int64_t>(from), SEEK_SET) == static_cast<int64_t>(from)) {
        const uint64_t total = static_cast<uint64_t>(fileSize);
        *size = total;
        uint64_t end = total;
        if (ReadEndSource source = ReadEndOverride()) {
            const uint64_t given = source(path, total);
            end = given < total ? given : total;
        }
        const uint64_t count = total - from;
        // Also what this process could never address. One it finds no room
        // for now (a 32-bit process has 2 GiB in all) is a failed read, never
        // a throw: bad input is data.
        bool room = false;
        if (count > maxBytes || count > bytes->max_size()) {
            result = WholeFileRead::kTooLarge;
        } else {
            try {
                bytes->resize(static_cast<size_t>(count));
                room = true;
            } catch (const std::bad_alloc&) {
                errno = ENOMEM;
            } catch (const std::length_error&) {
                errno = ENOMEM;
            }
        }
        if (room) {
            uint64_t done = 0;
            while (from + done < end) {
                const uint64_t left = end - from - done;
                const uint32_t chunk = left > (1u << 30) ? (1u << 30) : static_cast<uint32_t>(left);
                const int32_t got = FileRead(fd, bytes->data() + done, chunk);
                if (got <= 0)
                    break;
                done += static_cast<uint32_t>(got);
            }
            if (done == count)
                result = WholeFileRead::kRead;
        }
    }
    const int cause = errno;
    FileClose(fd);
    if (result != WholeFileRead::kRead)
        bytes->clear();
    errno = cause;
    return result;
}

// `maxBytes`: the most the caller's kind of file can hold; a larger file is
// kTooLarge, as is one larger than this process could ever address; one it
// finds no room for now is kShort (errno ENOMEM).
inline WholeFileRead ReadWholeFile(const char* path, std::vector<uint8_t>* bytes, uint64_t maxBytes)
{
    uint64_t size = 0;
    return ReadFileFrom(path, bytes, maxBytes, [](uint64_t, uint64_t) -> uint64_t { return 0; }, &size);
}

// The last `most` bytes of a file (all of a shorter one), on the same terms:
// for a reader that shows a file's end. `size` gets the file's whole size.
inline WholeFileRead ReadFileEnd(const char* path, uint64_t most, std::vector<uint8_t>* bytes, uint64_t* size)
{
    return ReadFileFrom(
        path, bytes, most, [](uint64_t total, uint64_t last) { return total > last ? total - last : 0; }, size);
}

// ---- Bytes that reached the file ------------------------------------------
// The one check a written file passes before it is trusted: the C library's
// buffer flushed and the flush's answer heeded (some C libraries, Wine's
// among them, report success from fclose for buffered bytes a full disk
// refused), on Windows the system's buffers written out, and the file
// holding exactly the bytes its writer put in. errno keeps the cause of a
// failed write.

// The cause of a failed write into `path`, whose errno was `cause`: ENOSPC
// when the disk has no room for `bytes` more. Wine's C library says EINVAL
// (and its system nothing) for a write longer than the stream's buffer that a
// nearly full disk cut short; the disk, filled by that write, still tells.
inline int WriteFailureCause(const char* path, uint64_t bytes, int cause)
{
#if defined(_WIN32)
    if (cause != ENOSPC && path && *path && win::VolumeLacks(path, bytes < 1 ? 1 : bytes))
        return ENOSPC;
#else
    (void)path;
    (void)bytes;
#endif
    return cause;
}

// A write through the stream of `bytes` whose failure is all that is known:
// less room than one buffer on the disk means it was full.
constexpr uint64_t kUnknownFailedWrite = BUFSIZ;

// A descriptor written through FileWrite that should now hold `size` bytes.
inline bool WrittenWhole(int fd, uint64_t size)
{
#if defined(_WIN32)
    uint64_t held = 0;
    return win::FlushedSize(fd, &held) && held == size;
#else
    struct stat info {};
    return ::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) == size;
#endif
}

// A stream written through stdio that should now hold `size` bytes.
inline bool WrittenWhole(std::FILE* file, uint64_t size)
{
    if (!file || std::fflush(file) != 0 || std::ferror(file) != 0)
        return false;
#if defined(_WIN32)
    return WrittenWhole(_fileno(file), size);
#else
    return WrittenWhole(fileno(file), size);
#endif
}

// ---- Write beside, then replace ---------------------------------------------
// A save goes into a new file in the target's folder, which takes the target's
// place only after it passed WrittenWhole and closed cleanly; a save that
// fails or is given up leaves the target as it was. The same folder keeps
// both on one volume, where the replace is a single rename.

// False when the target exists and cannot be replaced: read-only, not a plain
// file, or (Windows) open elsewhere without delete sharing. Asked before a
// save starts, so that such a save fails before any work.
inline bool CanReplace(const char* target)
{
#if defined(_WIN32)
    return win::CanReplace(target);
#else
    struct stat info {};
    if (::stat(target, &info) != 0)
        return errno == ENOENT;
    // The write bits as well as access(): a rename would replace even a
    // read-only file, and root passes every access() test.
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           ::access(target, W_OK) == 0;
#endif
}

// The files beside targets that this process is writing now, and the folders
// already cleared of the files of writes cut off before (see ReplacingFile).
struct ReplacingFiles {
    std::mutex lock;
    std::set<std::string> writing;
    std::set<std::string> clearedFolders;
};

inline ReplacingFiles& ReplacingFilesOfProcess()
{
    static ReplacingFiles files;
    return files;
}

// The name CreateBeside gives: "~", eight lower-case hex digits, ".tmp".
inline bool IsBesideFileName(const char* name)
{
    if (std::strlen(name) != 13 || name[0] != '~' || std::strcmp(name + 9, ".tmp") != 0)
        return false;
    for (int i = 1; i < 9; ++i)
        if (!std::strchr("0123456789abcdef", name[i]))
            return false;
    return true;
}

// The folder part of `target`, separator included ("" for a bare name).
inline std::string FolderOf(const char* target)
{
#if defined(_WIN32)
    const char* separators = "\\/:";
#else
    const char* separators = "/";
#endif
    const char* name = target;
    for (const char* p = target; *p; ++p)
        if (std::strchr(separators, *p))
            name = p + 1;
    return std::string(target, static_cast<size_t>(name - target));
}

// A write in progress keeps its file beside the target fresh; one nobody has
// written to for this long was cut off. Another program that shares the
// folder (on another machine, or where the system does not keep an open
// file from being removed) may be writing the fresh ones.
constexpr int64_t kCutOffWriteIdleSeconds = 10 * 60;

// Removes what writes cut off (a killed program, a lost power) left in
// `folder` under CreateBeside's names, once a run for each folder; the files
// this process is writing stay, and so do those written to lately.
inline void RemoveCutOffWrites(const std::string& folder)
{
    ReplacingFiles& files = ReplacingFilesOfProcess();
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> hold(files.lock);
        if (!files.clearedFolders.insert(PathKey(folder.empty() ? "." : folder.c_str())).second)
            return;
    }
#if defined(_WIN32)
    names = win::IdleFileNames((folder + "~*.tmp").c_str(), kCutOffWriteIdleSeconds);
#else
    const std::string where = folder.empty() ? "." : folder;
    if (DIR* dir = ::opendir(where.c_str())) {
        const time_t now = ::time(nullptr);
        while (const dirent* entry = ::readdir(dir)) {
            struct stat info {};
            if (IsBesideFileName(entry->d_name) && ::stat((folder + entry->d_name).c_str(), &info) == 0 &&
                S_ISREG(info.st_mode) && now - info.st_mtime >= kCutOffWriteIdleSeconds)
                names.push_back(entry->d_name);
        }
        ::closedir(dir);
    }
#endif
    std::lock_guard<std::mutex> hold(files.lock);
    for (const std::string& name : names) {
        const std::string path = folder + name;
        if (IsBesideFileName(name.c_str()) && !files.writing.count(path))
            FileUnlink(path.c_str());
    }
}

// Creates a new, empty file in `target`'s folder, never one that exists, and
// opens it for binary writing; its name goes to `temp`. Null on failure.
inline std::FILE* CreateBeside(const char* target, std::string* temp)
{
    const std::string folder = FolderOf(target);
#if defined(_WIN32)
    uint32_t seed = static_cast<uint32_t>(_getpid()) * 2654435761u;
#else
    uint32_t seed = static_cast<uint32_t>(getpid()) * 2654435761u;
    // A new file gets the mode "wb" would give it; a replacing one keeps the target's.
    struct stat info {};
    const bool exists = ::stat(target, &info) == 0;
#endif
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "~%08x.tmp", seed ^ (TickCount() + counter++ * 0x9E3779B9u));
        *temp = folder + unique;
#if defined(_WIN32)
        const int fd = _open(temp->c_str(), _O_BINARY | _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
#else
        const int fd = ::open(temp->c_str(), O_CLOEXEC | O_WRONLY | O_CREAT | O_EXCL, 0666);
#endif
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
#if defined(_WIN32)
        std::FILE* file = _fdopen(fd, "wb");
#else
        if (exists)
            fchmod(fd, info.st_mode & 07777);
        std::FILE* file = fdopen(fd, "wb");
#endif
        if (file)
            return file;
        FileClose(fd);
        FileUnlink(temp->c_str());
        break;
    }
    temp->clear();
    return nullptr;
}

// Puts `temp` in `target`'s place; false leaves both as they were.
inline bool MoveOver(const char* temp, const char* target)
{
#if defined(_WIN32)
    return win::MoveOver(temp, target);
#else
    return ::rename(temp, target) == 0;
#endif
}

// One save by the rule above: Open, write through File (or Write and Seek),
// then Commit, or Abandon (which the destructor does for a save never
// committed). A folder's first save of a run also removes what cut-off saves
// left in it.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { Abandon(); }

    // False for a target that cannot be replaced or a folder where no file can be made.
    bool Open(const char* target)
    {
        Abandon();
        target_ = target;
#if !defined(_WIN32)
        // Saving through a link replaces the file it leads to, not the link.
        char real[PATH_MAX];
        if (::realpath(target, real))
            target_ = real;
#endif
        if (!CanReplace(target_.c_str())) {
            target_.clear();
            return false;
        }
        RemoveCutOffWrites(FolderOf(target_.c_str()));
        ReplacingFiles& files = ReplacingFilesOfProcess();
        std::lock_guard<std::mutex> hold(files.lock);
        if (!(file_ = CreateBeside(target_.c_str(), &temp_))) {
            target_.clear();
            return false;
        }
        files.writing.insert(temp_);
        end_ = 0;
        return true;
    }

    bool Write(const void* data, size_t bytes)
    {
        if (!file_)
            return false;
        if (std::fwrite(data, 1, bytes, file_) == bytes)
            return true;
        errno = WriteFailureCause(temp_.c_str(), bytes, errno);
        return false;
    }

    // Moves the write position, as fseek does (a writer that fills in a
    // header afterwards). The furthest position written before stays the
    // file's expected length.
    bool Seek(int64_t offset, int origin)
    {
        if (!file_ || !NoteEnd())
            return false;
#if defined(_WIN32)
        return _fseeki64(file_, offset, origin) == 0;
#else
        return ::fseeko(file_, static_cast<off_t>(offset), origin) == 0;
#endif
    }

    // Checks that every byte reached the file (WrittenWhole), closes it and
    // puts it in the target's place. False when a write failed, the file does
    // not hold what was written, the close failed, or the target could not be
    // replaced: the file is then removed and the target is as it was. errno
    // keeps the cause of a failed write.
    bool Commit()
    {
        if (!file_)
            return false;
        bool written = NoteEnd() && WrittenWhole(file_, end_);
        // Asked while the file still holds what the disk took.
        const int cause = written ? errno : WriteFailureCause(temp_.c_str(), kUnknownFailedWrite, errno);
        if (std::fclose(file_) != 0)
            written = false;
        file_ = nullptr;
        const bool replaced = written && MoveOver(temp_.c_str(), target_.c_str());
        const int moveCause = errno;
        Forget(!replaced);
        errno = written ? moveCause : cause;
        return replaced;
    }

    // Closes and removes the file; the target stays as it was.
    void Abandon()
    {
        if (!file_)
            return;
        // A writer through File() that gave up on a failed write.
        const int cause =
            std::ferror(file_) ? WriteFailureCause(temp_.c_str(), kUnknownFailedWrite, errno) : errno;
        std::fclose(file_);
        file_ = nullptr;
        Forget(true);
        errno = cause;
    }

    bool IsOpen() const { return file_ != nullptr; }
    std::FILE* File() const { return file_; }
    // The file being written (not the target) while open.
    const char* Path() const { return temp_.c_str(); }

private:
    // The end so far is the furthest position the stream has been at.
    bool NoteEnd()
    {
#if defined(_WIN32)
        const int64_t at = _ftelli64(file_);
#else
        const int64_t at = ::ftello(file_);
#endif
        if (at < 0)
            return false;
        if (static_cast<uint64_t>(at) > end_)
            end_ = static_cast<uint64_t>(at);
        return true;
    }

    void Forget(bool remove)
    {
        ReplacingFiles& files = ReplacingFilesOfProcess();
        std::lock_guard<std::mutex> hold(files.lock);
        if (remove)
            FileUnlink(temp_.c_str());
        files.writing.erase(temp_);
        temp_.clear();
        target_.clear();
    }

    std::FILE* file_ = nullptr;
    std::string temp_;
    std::string target_;
    uint64_t end_ = 0;
};

// ---- Processor features ---------------------------------------------------

inline bool HasMMX()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & (1u << 23)) != 0;
#else
    return false;
#endif
}

} // namespace port
