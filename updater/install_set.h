// The files of one update, installed as one step: everything is checked
// before anything changes, every new file is copied beside its target
// before any target is replaced, and a failure puts every replaced file
// back. The names beside the targets tell a run that was cut off how far it
// got (see RecoverInterrupted).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "updater/update_system.h"

namespace fixwell {

// Beside a target: the new file while it is copied and until it takes the
// target's place (or the restart does), the old file until the update has
// succeeded, and an empty file that says the target did not exist before.
constexpr const char* kNewSuffix = ".fixwell-new";
constexpr const char* kOldSuffix = ".fixwell-old";
constexpr const char* kAbsentSuffix = ".fixwell-none";

struct InstallFile {
    std::string source;  // full path
    std::string target;  // full path; empty when its folder is unknown
    std::string name;    // the target's name, for a target without a folder
    bool tracked = false;
    bool install = true;   // false: the target is as new, kept
    bool deferred = false; // in use: takes the target's place at the next restart
};

// What stops an update before it starts, each list by name.
struct InstallProblems {
    std::vector<std::string> missingSources;
    std::vector<std::string> lockedFolders;
    std::vector<std::string> fullFolders;
    bool Any() const { return !missingSources.empty() || !lockedFolders.empty() || !fullFolders.empty(); }
};

// "C:\" or "\\server\share": the disk a path is on.
std::string VolumeOf(const std::string& path);

class InstallSet {
public:
    InstallSet(IUpdateSystem& system, std::vector<InstallFile> files) : system_(system), files_(std::move(files)) {}

    // Sources readable, target folders writable, room for the new copies
    // beside the old files. Changes nothing.
    InstallProblems Check();
    // The new files beside their targets; on failure `failed` names the
    // target and nothing is left behind.
    bool Copy(std::string& failed);
    // Every target replaced, the last file last, in-use ones at the next
    // restart. On failure `failed` names the file, every target is put back
    // and `notRestored` lists those that could not be.
    bool Replace(std::string& failed, std::vector<std::string>& notRestored);
    // After success: the retired files deleted, then the old files removed.
    void Finish(const std::vector<std::string>& retired);

    const std::vector<InstallFile>& Files() const { return files_; }

private:
    IUpdateSystem& system_;
    std::vector<InstallFile> files_;
};

// At start: a run that was cut off while its new files were being copied or
// put in place is undone (every target as before it), one cut off while it
// removed its old files is finished. `targets` are every target the update
// may write; the targets that could not be put back are listed.
enum class Recovery { kNothingLeft, kUndone, kFinished, kNotRestored };
Recovery RecoverInterrupted(IUpdateSystem& system, const std::vector<std::string>& targets,
                            const std::vector<std::string>& retired, std::vector<std::string>& notRestored);

}  // namespace fixwell
