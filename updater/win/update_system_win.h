// The update tool's system seam over Win32, the Setup API and the
// security functions.
#pragma once

#include <windows.h>

#include "updater/update_system.h"

namespace fixwell {

// Holds the run-lock handle between TakeRunLock and ReleaseRunLock, and the module handle that
// LoadText reads strings from; every other method works from its arguments alone.
class CUpdateSystemWin : public IUpdateSystem {
public:
    // The instance names the module whose string table LoadText reads; it is kept but not owned,
    // so nothing here frees it.
    explicit CUpdateSystemWin(HINSTANCE instance) : m_instance(instance) {}
    // Closes a run lock still held, so a run that leaves early without releasing the lock still
    // frees the named object.
    ~CUpdateSystemWin() override { ReleaseRunLock(); }
    // Copies are refused because two objects would both close the same mutex handle, the second
    // closing one no longer theirs.
    CUpdateSystemWin(const CUpdateSystemWin&) = delete;
    CUpdateSystemWin& operator=(const CUpdateSystemWin&) = delete;

    std::vector<WindowId> TopLevelWindows() override;
    std::string WindowText(WindowId window) override;
    void SendClose(WindowId window) override;
    bool TakeRunLock() override;
    void ReleaseRunLock() override;
    std::optional<OsVersion> GetVersion() override;
    bool IsAdministrator() override;
    std::string LoadText(unsigned id) override;
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    std::optional<std::string> InstalledProductFolder() override;
    std::optional<FileVersionInfo> ReadVersionInfo(const std::string& path) override;
    std::vector<RegistryString> ReadMachineStrings(const std::string& key,
                                                   const std::vector<std::pair<std::string, size_t>>& values) override;
    bool AppendPath(std::string& path, const std::string& more) override;
    std::string CurrentFolder() override;
    std::string SystemFolder() override;
    std::string WindowsFolder() override;
    bool FileExists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    void SetArchiveAttribute(const std::string& path) override;
    bool RemoveFile(const std::string& path) override;
    std::optional<FileContent> ReadThrough(const std::string& path) override;
    std::optional<uint64_t> ExpandedSize(const std::string& path) override;
    bool CanWriteIn(const std::string& folder) override;
    std::optional<uint64_t> FreeBytes(const std::string& folder) override;
    bool CopyToNew(const std::string& source, const std::string& copy) override;
    bool CreateEmptyFile(const std::string& path) override;
    RenameResult Rename(const std::string& from, const std::string& to) override;
    std::optional<std::string> ReadWholeFile(const std::string& path, uint64_t maxBytes) override;
    bool ReplaceWholeFile(const std::string& path, const std::string& copy, const std::string& bytes) override;
    bool ReplaceAtRestart(const std::string& from, const std::string& to) override;
    void PromptReboot() override;
    bool StartProgram(const std::string& path) override;

private:
    // Passed to LoadStringA for every text the tool shows; no other method uses it.
    HINSTANCE m_instance;
    HANDLE m_runLock = nullptr;  // owned: the named mutex while the run holds it
};

}  // namespace fixwell
