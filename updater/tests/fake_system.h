// A system for the update run's tests: every answer set by the test, every
// request recorded, and the files on a disk held in memory, where any
// change can be made to fail or the power cut before it.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "updater/install_set.h"
#include "updater/update_ids.h"
#include "updater/update_system.h"

namespace fixwell::test {

constexpr const char* kSourceFolder = "D:\\New";
constexpr const char* kInstalledMain = "C:\\Tess\\Tessaline.exe";

// Every file of the update, by its source name.
inline const std::vector<std::string>& SourceNames()
{
    static const std::vector<std::string> names = {
        "QUARNI~1.DLL", "CamCurve.bin", "QRV3.dll",   "Tessaline.chm", "Tessaline.hlp",
        "Neutral.set",  "KOLVEX~1.DLL", "Vorlat2.dll", "Readme.wri",   "Readme2.wri",
        "Tessaline.exe", "M4_Mod.kv3",  "M4_Drv.dll", "KorvaDx.sys",   "QZLch2.icm"};
    return names;
}

// "2, 0, 3, 3000" as the fixed version's four words.
inline uint64_t FixedVersion(const std::string& text)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(text.c_str(), "%u, %u, %u, %u", &a, &b, &c, &d);
    return uint64_t(a) << 48 | uint64_t(b) << 32 | uint64_t(c) << 16 | d;
}

inline FileVersionInfo VersionBlock(const std::string& text, uint16_t language = 0x0409)
{
    return FileVersionInfo{{{language, 0x04b0, text}}, FixedVersion(text)};
}

struct FakeFile {
    std::string bytes;
    std::optional<FileVersionInfo> info;
    // Bytes of a pattern after `bytes`: a file far larger than the test
    // could hold, which no read of the fake gives whole.
    uint64_t filler = 0;
    uint64_t Size() const { return bytes.size() + filler; }
};

inline bool operator==(const FakeFile& a, const FakeFile& b)
{
    const auto version = [](const FakeFile& f) { return f.info ? f.info->fileVersion : std::nullopt; };
    return a.bytes == b.bytes && a.filler == b.filler && a.info.has_value() == b.info.has_value() &&
           version(a) == version(b);
}

// Thrown at the change the test cut the power before.
struct PowerCut {};

class FakeSystem : public IUpdateSystem {
public:
    FakeSystem()
    {
        strings = {
            {IDS_CAPTION, "Information"},
            {IDS_NOT_COMPATIBLE, "This updater is not compatible with this operating system."},
            {IDS_NOT_ADMINISTRATOR, "You need administrator privileges to install or uninstall this "
                                    "software.\\nLog in as an administrator, or contact your computer's administrator."},
            {IDS_NOT_INSTALLED, "Tessaline has not been installed properly."},
            {IDS_LANGUAGE, "0409"},
            {IDS_OTHER_LANGUAGE, "A different language version of Tessaline is already installed."},
            {IDS_NEWER_INSTALLED, "A version newer than the one about to be installed is already installed."},
            {IDS_CONFIRM, "Update to Ver.2.0.3?"},
            {IDS_COMPLETED, "Update has been completed. Exiting updater."},
            {IDS_README, "Readme.wri"},
            {IDS_README2, "Readme2.wri"},
            {IDS_COPY_FAILED, "Not installed:\n%s"},
            {IDS_SOURCES_MISSING, "Missing:\n%s"},
            {IDS_FOLDERS_LOCKED, "Locked:\n%s"},
            {IDS_DISK_FULL, "Full:\n%s"},
            {IDS_NOTHING_CHANGED, "Nothing changed."},
            {IDS_NOT_RESTORED, "Not put back:\n%s"},
            {IDS_SOURCES_DAMAGED, "Damaged:\n%s"},
            {IDS_NAMES_TAKEN, "Taken:\n%s"},
            {IDS_RESTART_PENDING, "Restart first."},
            {IDS_JOURNAL_UNREADABLE, "Unreadable record:\n%s"},
            {IDS_JOURNAL_NOT_WRITTEN, "Not recorded:\n%s"},
            {IDS_ANOTHER_RUN, "Another update is running."},
            {IDS_JOURNAL_MISMATCH, "Record and disk differ:\n%s"},
            {IDS_JOURNAL_EARLIER, "Earlier updater's record:\n%s"},
            {IDS_NOT_READ, "Not read:\n%s"},
        };
        version = OsVersion{5, 1, 2600, kPlatformNT, "Service Pack 2"};
        productFolder = "C:\\Tess";
        registry["SOFTWARE\\Microsoft\\Windows\\CurrentVersion|CommonFilesDir"] = "C:\\Common";
        for (const std::string& name : SourceNames())
            disk[std::string(kSourceFolder) + "\\" + name] = {"new " + name, std::nullopt};
        disk["D:\\New\\Tessaline.exe"].info = VersionBlock("2, 0, 3, 3000");
        disk["D:\\New\\Vorlat2.dll"].info = VersionBlock("2, 0, 3, 0");
        SetInstalledVersion("2, 0, 0, 3009");
    }

    void SetInstalledVersion(const std::string& fileVersion, uint16_t language = 0x0409)
    {
        disk[kInstalledMain] = {"old Tessaline.exe", VersionBlock(fileVersion, language)};
    }

    // Every file outside the update's own folder.
    std::map<std::string, FakeFile> Installation() const
    {
        std::map<std::string, FakeFile> files;
        for (const auto& [path, file] : disk)
            if (path.rfind(std::string(kSourceFolder) + "\\", 0) != 0)
                files.emplace(path, file);
        return files;
    }

    std::vector<WindowId> TopLevelWindows() override
    {
        std::vector<WindowId> ids;
        for (size_t i = 0; i < windowTitles.size(); ++i)
            ids.push_back(i + 1);
        return ids;
    }
    std::string WindowText(WindowId window) override { return windowTitles.at(window - 1); }
    void SendClose(WindowId window) override { closed.push_back(windowTitles.at(window - 1)); }

    bool TakeRunLock() override
    {
        if (runLockHeld)
            return false;
        runLockHeld = true;
        return true;
    }
    void ReleaseRunLock() override { runLockHeld = false; }

    std::optional<OsVersion> GetVersion() override
    {
        ++versionCalls;
        if (versionFailures > 0) {
            --versionFailures;
            return std::nullopt;
        }
        return version;
    }
    bool IsAdministrator() override { return administrator; }

    std::string LoadText(unsigned id) override { return strings.at(id); }
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override
    {
        shown.push_back(text);
        captions.push_back(caption);
        return type == 4 ? answer : 1;
    }

    std::optional<std::string> InstalledProductFolder() override { return productFolder; }
    std::optional<FileVersionInfo> ReadVersionInfo(const std::string& path) override
    {
        auto it = disk.find(path);
        return it != disk.end() ? it->second.info : std::nullopt;
    }

    std::vector<RegistryString> ReadMachineStrings(const std::string& key,
                                                   const std::vector<std::pair<std::string, size_t>>& values) override
    {
        std::vector<RegistryString> out;
        for (const auto& [name, bytes] : values) {
            RegistryString value;
            auto it = registry.find(key + "|" + name);
            if (it != registry.end()) {
                value.status = it->second.size() + 1 > bytes ? RegistryString::kTooLong : RegistryString::kOk;
                if (value.status == RegistryString::kOk)
                    value.text = it->second;
            }
            out.push_back(value);
        }
        return out;
    }

    bool AppendPath(std::string& path, const std::string& more) override
    {
        std::string joined = path;
        if (!joined.empty() && joined.back() != '\\')
            joined += '\\';
        joined += more;
        if (joined.size() >= 260)
            return false;
        path = joined;
        return true;
    }
    std::string CurrentFolder() override { return kSourceFolder; }
    std::string SystemFolder() override { return "C:\\WINNT\\system32"; }
    std::string WindowsFolder() override { return "C:\\WINDOWS"; }

    bool FileExists(const std::string& path) override { return disk.count(path) != 0 || folders.count(path) != 0; }
    bool IsFolder(const std::string& path) override { return folders.count(path) != 0; }
    void SetArchiveAttribute(const std::string& path) override { archived.push_back(path); }
    bool RemoveFile(const std::string& path) override
    {
        Change("remove " + path);
        if (Locked(path) || folders.count(path))
            return false;
        deleted.push_back(path);
        disk.erase(path);
        return true;
    }

    // The digest of a file with filler is that of its bytes and its size:
    // cheap for any size, and told apart from every other content a test makes.
    std::optional<FileContent> ReadThrough(const std::string& path) override
    {
        auto it = disk.find(path);
        if (it == disk.end() || unreadable.count(path))
            return std::nullopt;
        const FakeFile& file = it->second;
        ContentDigest digest;
        digest.Add(file.bytes.data(), file.bytes.size());
        if (file.filler > 0) {
            const std::string filler = "\0filler " + std::to_string(file.filler);
            digest.Add(filler.data(), filler.size());
        }
        return FileContent{file.Size(), digest.Finish()};
    }
    std::optional<uint64_t> ExpandedSize(const std::string& path) override
    {
        auto it = expanded.find(path);
        return it != expanded.end() ? std::optional<uint64_t>(it->second.size()) : std::nullopt;
    }
    bool CanWriteIn(const std::string& folder) override { return readOnlyFolders.count(folder) == 0; }
    std::optional<uint64_t> FreeBytes(const std::string& folder) override
    {
        auto it = freeBytes.find(VolumeOf(folder));
        return it != freeBytes.end() ? it->second : uint64_t(1) << 40;
    }
    bool CopyToNew(const std::string& source, const std::string& copy) override
    {
        copies.push_back({source, copy});
        if (Change("copy " + copy, true) || Locked(copy) || folders.count(copy))
            return false;
        if (!disk.count(source) || unreadable.count(source)) {
            disk[copy] = {"partial", std::nullopt};
            return false;
        }
        disk[copy] = disk[source];
        if (expanded.count(source))
            disk[copy].bytes = expanded[source];
        if (const auto spoil = spoiledCopies.find(source); spoil != spoiledCopies.end())
            spoil->second(disk[copy]);
        return true;
    }
    bool CreateEmptyFile(const std::string& path) override
    {
        if (Change("create " + path, true) || Locked(path) || folders.count(path))
            return false;
        disk[path] = {};
        return true;
    }
    RenameResult Rename(const std::string& from, const std::string& to) override
    {
        if (Change("rename " + from + " " + to, true) || Locked(to) || !disk.count(from) || folders.count(to))
            return RenameResult::kFailed;
        if (inUse.count(from))
            return RenameResult::kInUse;
        disk[to] = disk[from];
        disk.erase(from);
        return RenameResult::kRenamed;
    }
    std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes) override
    {
        auto it = disk.find(path);
        if (it == disk.end() || unreadable.count(path))
            return std::nullopt;
        const auto large = sizes.find(path);
        if ((large != sizes.end() ? large->second : it->second.Size()) > maxBytes || it->second.filler > 0)
            return std::nullopt;
        return it->second.bytes;
    }
    // Whole or not at all, as the replace path writes; the power cut while
    // it writes leaves its copy as `cutCopy` says.
    bool ReplaceWholeFile(const std::string& path, const std::string& copy, const std::string& bytes) override
    {
        const bool free = !disk.count(copy) && !folders.count(copy) && !Locked(copy);
        if (cutAt == static_cast<int>(changes.size()) && free && cutCopy)
            disk[copy] = {cutCopy(bytes), std::nullopt};
        if (Change("write " + path, true) || Locked(path) || folders.count(path) || !free)
            return false;
        disk[path] = {bytes, std::nullopt};
        return true;
    }
    bool ReplaceAtRestart(const std::string& from, const std::string& to) override
    {
        if (Change("at restart " + to, true))
            return false;
        atRestart.push_back({from, to});
        return true;
    }
    void PromptReboot() override { ++rebootPrompts; }
    // The system starts again: what waits for it takes its place.
    void Restart()
    {
        for (const auto& [from, to] : atRestart)
            if (disk.count(from)) {
                disk[to] = disk[from];
                disk.erase(from);
            }
        atRestart.clear();
    }
    bool StartProgram(const std::string& path) override
    {
        started.push_back(path);
        return true;
    }

    // Answers and state.
    bool runLockHeld = false;
    std::vector<std::string> windowTitles;
    OsVersion version;
    int versionFailures = 0;
    bool administrator = true;
    std::map<unsigned, std::string> strings;
    int answer = 6;  // IDYES
    std::optional<std::string> productFolder;
    std::map<std::string, std::string> registry;  // "key|value" -> text
    std::map<std::string, FakeFile> disk;
    std::set<std::string> folders;  // beside the files, by path
    std::set<std::string> unreadable;
    // Files larger than their bytes here, by the size a read would meet.
    std::map<std::string, uint64_t> sizes;
    std::set<std::string> readOnlyFolders;
    std::map<std::string, uint64_t> freeBytes;  // by volume
    std::set<std::string> inUse;
    // Compressed sources: the bytes their copy holds.
    std::map<std::string, std::string> expanded;
    // Copies that the system says were made whole and that came out
    // otherwise (a failed read of the source taken for its end), by source.
    std::map<std::string, std::function<void(FakeFile&)>> spoiledCopies;
    // Faults: the changes that can fail (copy, rename, create, restart
    // replacement, a whole file written) fail at these counts; the power goes before the n-th
    // change of any kind.
    std::set<int> failAt;
    int cutAt = -1;
    // What a whole file's copy holds when the power goes while it is written,
    // from the bytes being written; null: nothing was made.
    std::function<std::string(const std::string&)> cutCopy = [](const std::string& bytes) {
        return bytes.substr(0, bytes.size() / 2);
    };
    // Sees every change before it is made.
    std::function<void(const std::string&)> beforeChange;

    // Requests seen.
    std::vector<std::string> closed;
    int versionCalls = 0;
    std::vector<std::string> shown;
    std::vector<std::string> captions;
    std::vector<std::string> archived;
    std::vector<std::string> deleted;
    std::vector<std::pair<std::string, std::string>> copies;
    std::vector<std::pair<std::string, std::string>> atRestart;
    std::vector<std::string> changes;
    std::vector<std::string> failables;
    int rebootPrompts = 0;
    std::vector<std::string> started;

private:
    // True when this change is the one to fail.
    bool Change(const std::string& what, bool failable = false)
    {
        if (beforeChange)
            beforeChange(what);
        if (cutAt == static_cast<int>(changes.size()))
            throw PowerCut{};
        changes.push_back(what);
        if (!failable)
            return false;
        failables.push_back(what);
        return failAt.count(static_cast<int>(failables.size()) - 1) != 0;
    }
    bool Locked(const std::string& path) const
    {
        return readOnlyFolders.count(path.substr(0, path.find_last_of('\\'))) != 0;
    }
};

}  // namespace fixwell::test
