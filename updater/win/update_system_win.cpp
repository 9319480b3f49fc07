/*
 * Implements the update tool's system interface over Win32: each method wraps one service and
 * turns its answer into the interface's plain types (strings, optionals, status enums), so callers
 * see no handles or error codes. File content is read through the port layer in 64 KiB pieces. A
 * replacement writes a fresh copy beside the target, flushes it and renames it over the target,
 * with Windows 9x fallbacks where the replacing rename or the delayed move is missing. The run
 * lock is the one piece of state kept between calls: TakeRunLock stores the mutex handle that
 * ReleaseRunLock and the destructor close.
 */
#include "updater/win/update_system_win.h"

#include <setupapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "port/port.h"

namespace fixwell {

namespace {

// A monitor that does not answer must not hold the update up.
constexpr UINT kCloseTimeoutMs = 5000;

// Seen by every run on the machine. On NT in the global namespace, so that
// a run in another user's session counts too; Windows 9x has no namespaces
// and refuses a backslash in the name.
const char* const kRunLockName = "Global\\Korva Tessaline update";
const char* const kRunLockName9x = "Korva Tessaline update";

// The program's folder, as the product's installer registers the program.
const char* const kAppPathKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tessaline.exe";

// Shared by the system and Windows folder queries, which have this signature. A zero return is a
// failure, and a return of MAX_PATH or more is the size the folder needs rather than what was
// copied, so both give an empty string instead of a cut-off path.
std::string FolderText(UINT (WINAPI *get)(LPSTR, UINT))
{
    char folder[MAX_PATH] = "";
    const UINT length = get(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// Answers as a call without a callback does: a target that is as new or
// newer is kept, without a prompt. Wine calls the callback without testing
// for one, so the tool always passes this one.
UINT CALLBACK KeepNewerTargets(PVOID, UINT notification, UINT_PTR, UINT_PTR)
{
    // TRUE lets the copy go ahead for every other notification.
    return notification == SPFILENOTIFY_TARGETNEWER || notification == SPFILENOTIFY_TARGETEXISTS ? FALSE : TRUE;
}

// Every byte or null: a read that ends before the size the file had at open
// (a network or user-space file system) is no whole file.
std::optional<std::string> ReadWhole(const std::string& path, uint64_t maxBytes)
{
    std::vector<uint8_t> bytes;
    // Any port answer other than kRead, a file over maxBytes included, gives null.
    if (port::ReadWholeFile(path.c_str(), &bytes, maxBytes) != port::WholeFileRead::kRead)
        return std::nullopt;
    return std::string(bytes.begin(), bytes.end());
}

// The size the file system gives a file at open and the digest of its
// bytes, once every one of them has been read, a piece at a time: an
// update's file may be far larger than the tool could hold (sizes and
// offsets in 64 bits, in the 32-bit program too).
std::optional<FileContent> ReadContent(const std::string& path)
{
    const int fd = port::FileOpen(path.c_str(), port::kReadOnly);
    if (fd < 0)
        return std::nullopt;
    // The end offset is taken as the size at open; bytes appended later are not read, since the
    // loop stops once that many have been hashed.
    const int64_t size = port::FileSeek(fd, 0, SEEK_END);
    uint64_t done = 0;
    ContentDigest digest;
    if (size >= 0 && port::FileSeek(fd, 0, SEEK_SET) == 0) {
        // 64 KiB per read. A 100000-byte file takes 65536 and then 34464 bytes, so done reaches
        // 100000 and the loop ends; a read that returns 0 or an error earlier leaves done short
        // and gives null.
        std::vector<uint8_t> piece(uint32_t{1} << 16);
        while (done < static_cast<uint64_t>(size)) {
            const int32_t got = port::FileRead(fd, piece.data(), static_cast<uint32_t>(piece.size()));
            if (got <= 0)
                break;
            digest.Add(piece.data(), static_cast<size_t>(got));
            done += static_cast<uint64_t>(got);
        }
    }
    // Closed on every path before the result is judged. If the rewind fails, done stays 0, so only
    // an empty file still yields content.
    port::FileClose(fd);
    if (size < 0 || done != static_cast<uint64_t>(size))
        return std::nullopt;
    return FileContent{done, digest.Finish()};
}

// Written to the disk before it takes a target's place: a power cut after
// the rename must not leave an empty program.
bool Flush(const std::string& path)
{
    // Opened with no sharing, so the flush fails, and so does the caller, when another handle has
    // the file open.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return flushed;
}

}  // namespace

std::vector<WindowId> CUpdateSystemWin::TopLevelWindows()
{
    std::vector<WindowId> windows;
    // GW_CHILD of the desktop gives the topmost top-level window and GW_HWNDNEXT walks down the Z
    // order, so the list follows the desktop's order.
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT))
        windows.push_back(reinterpret_cast<WindowId>(window));
    return windows;
}

std::string CUpdateSystemWin::WindowText(WindowId window)
{
    // 261 bytes hold 260 characters and the terminator; a return of 0, for a failure or for no
    // text, gives an empty string.
    char text[MAX_PATH + 1] = "";
    const int length = GetWindowTextA(reinterpret_cast<HWND>(window), text, sizeof text);
    return std::string(text, length > 0 ? length : 0);
}

void CUpdateSystemWin::SendClose(WindowId window)
{
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG returns at once for a window the system deems hung, and the timeout bounds
    // the wait for the rest; the reply is not looked at, so a window that ignores the request
    // stays open.
    SendMessageTimeoutA(reinterpret_cast<HWND>(window), WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_ABORTIFHUNG, kCloseTimeoutMs,
                        &result);
}

bool CUpdateSystemWin::TakeRunLock()
{
    // The high bit of the packed version is set on the non-NT platforms, which picks the name
    // without a backslash.
    const bool win9x = (::GetVersion() & 0x80000000) != 0;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, win9x ? kRunLockName9x : kRunLockName);
    // Made by another run (another user's may refuse us access to it): that
    // run is still going, since the system removes the object with the last
    // handle, a run cut off included.
    if (!mutex)
        return false;
    // CreateMutexA hands back the existing object with this error when another run made it; the
    // handle is closed so that this process does not keep the other run's object alive.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    m_runLock = mutex;
    return true;
}

void CUpdateSystemWin::ReleaseRunLock()
{
    // A second call finds the handle null and does nothing, so the destructor can call it after an
    // explicit release.
    if (m_runLock)
        CloseHandle(m_runLock);
    m_runLock = nullptr;
}

std::optional<OsVersion> CUpdateSystemWin::GetVersion()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return std::nullopt;
    // The service-pack text is a fixed array; forcing its last byte to zero bounds the string
    // built from it.
    info.szCSDVersion[sizeof info.szCSDVersion - 1] = '\0';
    return OsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId,
                     info.szCSDVersion};
}

bool CUpdateSystemWin::IsAdministrator()
{
    // Impersonation gives the thread a token of its own to check; on this early return nothing has
    // been taken, so there is nothing to revert.
    if (!ImpersonateSelf(SecurityImpersonation))
        return false;
    // Everything below reverts and frees on every path.
    bool administrator = false;
    HANDLE token = nullptr;
    PSID admins = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL acl = nullptr;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;

    bool haveToken = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token);
    // Only ERROR_NO_TOKEN falls back to the process token; any other failure leaves haveToken
    // false and the answer false.
    if (!haveToken && GetLastError() == ERROR_NO_TOKEN)
        haveToken = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    if (haveToken && AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                              DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
        descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
        // ACCESS_ALLOWED_ACE already counts the first DWORD of its SID (SidStart), so that DWORD
        // is taken off the SID's full length.
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins) - sizeof(DWORD);
        acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
        // The descriptor grants mask 3 to Administrators and nothing to anyone else; owner and
        // group are set to the same SID so that the descriptor is complete for AccessCheck.
        if (descriptor && acl && InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            InitializeAcl(acl, aclSize, ACL_REVISION2) && AddAccessAllowedAce(acl, ACL_REVISION2, 3, admins) &&
            SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE) &&
            SetSecurityDescriptorGroup(descriptor, admins, FALSE) &&
            SetSecurityDescriptorOwner(descriptor, admins, FALSE) && IsValidSecurityDescriptor(descriptor)) {
            // Generic read, write, execute and all map to 1, 2, 0 and 3. Asking for access 1,
            // which lies within the granted 3, succeeds only when the token holds the
            // Administrators SID enabled, so status carries the answer.
            GENERIC_MAPPING mapping{1, 2, 0, 3};
            PRIVILEGE_SET privileges{};
            DWORD privilegesSize = sizeof privileges;
            DWORD granted = 0;
            BOOL status = FALSE;
            if (AccessCheck(descriptor, token, 1, &mapping, &privileges, &privilegesSize, &granted, &status))
                administrator = status != FALSE;
            else
                std::printf("AccessCheck() failed with error %lu\n", GetLastError());
        }
    }
    if (acl)
        LocalFree(acl);
    if (descriptor)
        LocalFree(descriptor);
    if (admins)
        FreeSid(admins);
    if (token)
        CloseHandle(token);
    // Reached after the frees on every path that got past the impersonation.
    RevertToSelf();
    return administrator;
}

std::string CUpdateSystemWin::LoadText(unsigned id)
{
    char text[1024] = "";
    // A string longer than 1023 characters comes back cut to fit; an id with no string gives an
    // empty text.
    const int length = LoadStringA(m_instance, id, text, sizeof text);
    return std::string(text, length > 0 ? length : 0);
}

int CUpdateSystemWin::ShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    return MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
}

std::optional<std::string> CUpdateSystemWin::InstalledProductFolder()
{
    // The default value of the App Paths key, up to MAX_PATH bytes with its terminator, is the
    // program's full path; it is read through the virtual ReadMachineStrings.
    const std::vector<RegistryString> program = ReadMachineStrings(kAppPathKey, {{"", MAX_PATH}});
    if (program[0].status != RegistryString::kOk)
        return std::nullopt;
    // The folder is everything before the last backslash: "C:\App\Tool.exe" gives "C:\App". A
    // value with no backslash gives null.
    const size_t slash = program[0].text.find_last_of('\\');
    if (slash == std::string::npos)
        return std::nullopt;
    return program[0].text.substr(0, slash);
}

std::optional<FileVersionInfo> CUpdateSystemWin::ReadVersionInfo(const std::string& path)
{
    DWORD ignored = 0;
    // Zero means no version resource or an unreadable file; both give null.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    FileVersionInfo info;
    void* fixed = nullptr;
    UINT fixedSize = 0;
    if (VerQueryValueA(block.data(), "\\", &fixed, &fixedSize) && fixed && fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        info.fileVersion = uint64_t(version->dwFileVersionMS) << 32 | version->dwFileVersionLS;
    }
    void* entries = nullptr;
    UINT entriesSize = 0;
    if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &entries, &entriesSize) && entries) {
        const auto* words = static_cast<const WORD*>(entries);
        // The translation value is pairs of WORDs, language then code page; the i + 1 bound leaves
        // out a trailing odd word.
        for (UINT i = 0; i + 1 < entriesSize / sizeof(WORD); i += 2) {
            Translation translation{words[i], words[i + 1], std::nullopt};
            char name[64];
            // The block name is the pair in hex, four digits each: language 0x0409 with code page
            // 0x04b0 gives "\StringFileInfo\040904b0\FileVersion".
            std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\FileVersion", words[i], words[i + 1]);
            void* text = nullptr;
            UINT length = 0;
            // The text is cut at its first zero within the reported length, so a length that
            // counts the terminator does not carry it into the string.
            if (VerQueryValueA(block.data(), name, &text, &length) && text)
                translation.fileVersion = std::string(static_cast<const char*>(text),
                                                      strnlen(static_cast<const char*>(text), length));
            info.translations.push_back(translation);
        }
    }
    return info;
}

std::vector<RegistryString> CUpdateSystemWin::ReadMachineStrings(
    const std::string& keyName, const std::vector<std::pair<std::string, size_t>>& values)
{
    // One entry per requested value, each kMissing until read; if the key cannot be opened, all of
    // them stay kMissing.
    std::vector<RegistryString> out(values.size());
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return out;
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t bytes = values[i].second;
        // One spare byte, always terminated: a value that fills it is too long.
        std::vector<char> buffer(bytes + 1, '\0');
        DWORD size = static_cast<DWORD>(bytes + 1);
        DWORD type = 0;
        // An empty name reads the key's default value.
        const LONG status = RegQueryValueExA(key, values[i].first.empty() ? nullptr : values[i].first.c_str(),
                                             nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
        // Terminates the spare byte even when the stored string had no terminator of its own.
        buffer[bytes] = '\0';
        // ERROR_MORE_DATA means the value needs more than bytes + 1.
        if (status == ERROR_MORE_DATA) {
            out[i].status = RegistryString::kTooLong;
        } else if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            const std::string text(buffer.data());
            // With bytes 4, "abc" needs 4 with its terminator and is kOk; "abcd" fits the 5-byte
            // buffer but needs 5, so it is kTooLong. Values of other types stay kMissing.
            out[i].status = text.size() + 1 > bytes ? RegistryString::kTooLong : RegistryString::kOk;
            if (out[i].status == RegistryString::kOk)
                out[i].text = text;
        }
    }
    RegCloseKey(key);
    return out;
}

bool CUpdateSystemWin::AppendPath(std::string& path, const std::string& more)
{
    // The buffer holds MAX_PATH bytes with the terminator, so 259 characters is the longest path
    // copied; when PathAppendA fails because the join would not fit, path is left as it was.
    if (path.size() >= MAX_PATH)
        return false;
    char buffer[MAX_PATH] = "";
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    if (!PathAppendA(buffer, more.c_str()))
        return false;
    path = buffer;
    return true;
}

std::string CUpdateSystemWin::CurrentFolder()
{
    char folder[MAX_PATH] = "";
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    // As in FolderText: a length of MAX_PATH or more is the size the folder needs, and it gives an
    // empty string.
    return length > 0 && length < MAX_PATH ? std::string(folder, length) : std::string();
}

std::string CUpdateSystemWin::SystemFolder()
{
    return FolderText(GetSystemDirectoryA);
}

std::string CUpdateSystemWin::WindowsFolder()
{
    return FolderText(GetWindowsDirectoryA);
}

bool CUpdateSystemWin::FileExists(const std::string& path)
{
    // Any object whose attributes can be read counts, a folder included.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CUpdateSystemWin::IsFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CUpdateSystemWin::SetArchiveAttribute(const std::string& path)
{
    // The attributes become exactly archive, clearing read-only, hidden and the rest.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
}

bool CUpdateSystemWin::RemoveFile(const std::string& path)
{
    // Read-only would make DeleteFileA fail, so all attributes are cleared first; that step's
    // result is not checked.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) != FALSE;
}

std::optional<FileContent> CUpdateSystemWin::ReadThrough(const std::string& path)
{
    // A folder opens in the run time too; it has no content.
    if (IsFolder(path))
        return std::nullopt;
    return ReadContent(path);
}

std::optional<uint64_t> CUpdateSystemWin::ExpandedSize(const std::string& path)
{
    PSTR name = nullptr;
    DWORD packed = 0, expanded = 0;
    UINT compression = FILE_COMPRESSION_NONE;
    // A failed query gives null just as an uncompressed file does, so callers cannot tell the two
    // apart.
    if (SetupGetFileCompressionInfoA(path.c_str(), &name, &packed, &expanded, &compression) != NO_ERROR)
        return std::nullopt;
    // The source name the API allocates is freed here; only the sizes and the compression type are
    // used.
    LocalFree(name);
    if (compression == FILE_COMPRESSION_NONE)
        return std::nullopt;
    return expanded;
}

bool CUpdateSystemWin::CanWriteIn(const std::string& folder)
{
    char probe[MAX_PATH] = "";
    // GetTempFileNameA needs the folder to leave 14 characters of MAX_PATH for the name it makes;
    // with a unique value of 0 it creates the file, so removing it tests both writing and
    // deleting.
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameA(folder.c_str(), "fxw", 0, probe))
        return false;
    return DeleteFileA(probe) != FALSE;
}

std::optional<uint64_t> CUpdateSystemWin::FreeBytes(const std::string& folder)
{
    ULARGE_INTEGER available{}, total{}, free{};
    // The bytes available to this user, which under quotas can be fewer than the disk's free
    // total.
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, &total, &free))
        return std::nullopt;
    return available.QuadPart;
}

bool CUpdateSystemWin::CopyToNew(const std::string& source, const std::string& copy)
{
    BOOL inUse = FALSE;
    // Only the source and target paths are given, with SP_COPY_SOURCE_ABSOLUTE; no INF or section
    // takes part.
    if (!SetupInstallFileExA(nullptr, nullptr, source.c_str(), nullptr, copy.c_str(), SP_COPY_SOURCE_ABSOLUTE,
                             KeepNewerTargets, nullptr, &inUse))
        return false;
    // The copy's attributes are reset so that it can be opened for the flush and later renamed or
    // removed.
    SetFileAttributesA(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    return Flush(copy);
}

bool CUpdateSystemWin::CreateEmptyFile(const std::string& path)
{
    // CREATE_ALWAYS truncates a file already there to zero bytes; the flush puts the empty file on
    // the disk before true is returned.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != FALSE;
    CloseHandle(file);
    return flushed;
}

RenameResult CUpdateSystemWin::Rename(const std::string& from, const std::string& to)
{
    // A replacing move comes first; when the system says it is not implemented, the fallback
    // removes the target and then moves, so between those two steps the target name is absent.
    if (port::MoveOver(from.c_str(), to.c_str()))
        return RenameResult::kRenamed;
    DWORD error = GetLastError();
    if (error == ERROR_CALL_NOT_IMPLEMENTED) {
        // Windows 9x has no replacing rename.
        if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES && !RemoveFile(to))
            return RenameResult::kFailed;
        if (MoveFileA(from.c_str(), to.c_str()))
            return RenameResult::kRenamed;
        error = GetLastError();
    }
    // Sharing and lock violations mean another handle has the file open; every other error is
    // kFailed.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? RenameResult::kInUse
                                                                             : RenameResult::kFailed;
}

std::optional<std::string> CUpdateSystemWin::ReadWholeFile(const std::string& path, uint64_t maxBytes)
{
    return ReadWhole(path, maxBytes);
}

bool CUpdateSystemWin::ReplaceWholeFile(const std::string& path, const std::string& copy, const std::string& bytes)
{
    // A new file only: a name that something took meanwhile is not the tool's.
    HANDLE file = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The size as the disk holds it after the flush (GetFileSize: Windows 9x has no Ex).
    DWORD written = 0, high = 0;
    // Each step must succeed in order: a size that fits one WriteFile, a write of every byte, a
    // flush, and a size read back equal to what was written, with a zero high word.
    bool whole = bytes.size() <= MAXDWORD &&
                 WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                 written == bytes.size() && FlushFileBuffers(file) && GetFileSize(file, &high) == written &&
                 high == 0;
    // A failed close also counts as an incomplete write.
    if (!CloseHandle(file))
        whole = false;
    // The member Rename is used, so Windows 9x gets its remove-then-move fallback. On any failure,
    // a target in use included, the copy is removed.
    if (whole && Rename(copy, path) == RenameResult::kRenamed)
        return true;
    RemoveFile(copy);
    return false;
}

bool CUpdateSystemWin::ReplaceAtRestart(const std::string& from, const std::string& to)
{
    // MOVEFILE_REPLACE_EXISTING lets the move at restart replace an existing `to`.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
        return true;
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    // Windows 9x renames at start-up what WININIT.INI lists, by short names.
    char shortFrom[MAX_PATH] = "", shortTo[MAX_PATH] = "";
    const DWORD fromLength = GetShortPathNameA(from.c_str(), shortFrom, MAX_PATH);
    const DWORD toLength = GetShortPathNameA(to.c_str(), shortTo, MAX_PATH);
    // In the [rename] section of WININIT.INI the key is the target and the value the source, so
    // shortTo comes first; a short name that failed or did not fit gives false.
    return fromLength > 0 && fromLength < MAX_PATH && toLength > 0 && toLength < MAX_PATH &&
           WritePrivateProfileStringA("rename", shortTo, shortFrom, "wininit.ini");
}

void CUpdateSystemWin::PromptReboot()
{
    // With scan-only FALSE, the user is asked, and the system restarts if they agree.
    SetupPromptReboot(nullptr, nullptr, FALSE);
}

bool CUpdateSystemWin::StartProgram(const std::string& path)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // CREATE_NEW_CONSOLE and NORMAL_PRIORITY_CLASS make up the interface's 0x30.
    if (!CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process))
        return false;
    // Both handles are closed at once; the program runs on, and its exit is not waited for.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace fixwell
