// The files of one update, installed as one step: everything is checked
// before anything changes, every new file is copied beside its target
// before any target is replaced, and a failure puts every replaced file
// back. The journal (see journal.h) names every file the run marks, renames
// or schedules before it does so; a run that was cut off is undone or
// finished from it alone (see RecoverFromJournal).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "updater/journal.h"
#include "updater/update_system.h"

namespace fixwell {

// Beside a target: the new file while it is copied and until it takes the
// target's place (or the restart does), the old file until the update has
// succeeded, and an empty file that says the target did not exist before.
// A name already taken gets a number ("Tessaline.exe.fixwell-old2").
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
    bool present = false;  // the target was there when the update was checked
    // The "FileVersion" the source must carry, when it is checked.
    std::optional<std::string> version;
    // The names beside the target, chosen by Check.
    std::string newMark, oldMark, absentMark;
    // The source as Check read it, and its size expanded when it is
    // compressed: what its copy must hold.
    std::optional<FileContent> content;
    std::optional<uint64_t> expanded;
};

// What stops an update before it starts, each list by name.
struct InstallProblems {
    std::vector<std::string> missingSources;
    std::vector<std::string> damagedSources;
    std::vector<std::string> lockedFolders;
    std::vector<std::string> fullFolders;
    std::vector<std::string> takenNames;
    std::vector<std::string> notRead;  // names of the tool's making beside the targets
    bool Any() const
    {
        return !missingSources.empty() || !damagedSources.empty() || !lockedFolders.empty() ||
               !fullFolders.empty() || !takenNames.empty() || !notRead.empty();
    }
};

// The reads a decision rests on, each file read through a piece at a time
// whatever its size. A file that is there and could not be read whole is
// named in NotRead and never passes for empty, for the same bytes as another
// file or for the tool's own: the caller stops rather than decide without it.
class FileReads {
public:
    explicit FileReads(IUpdateSystem& system) : system_(system) {}
    IUpdateSystem& System() { return system_; }
    // A small file's bytes (the journal's kind): null when it is missing,
    // is a folder, holds more than `maxBytes` or was not read whole; only
    // the first and second are not named in NotRead.
    std::optional<std::string> Whole(const std::string& path, uint64_t maxBytes);
    // Null when the file is missing, is a folder or was not read whole; only
    // the first and second are not named in NotRead.
    std::optional<FileContent> Content(const std::string& path);
    bool IsEmpty(const std::string& path);
    // Both read whole, with the same bytes.
    bool Same(const std::string& a, const std::string& b);
    const std::vector<std::string>& NotRead() const { return notRead_; }

private:
    IUpdateSystem& system_;
    std::vector<std::string> notRead_;
    // Each file is read once for a decision: a large one takes a while.
    std::map<std::string, std::optional<FileContent>> contents_;
};

// "C:\" or "\\server\share": the disk a path is on.
std::string VolumeOf(const std::string& path);
// The "FileVersion" that counts: that of the last translation listed with one.
std::optional<std::string> ListedFileVersion(const std::optional<FileVersionInfo>& info);

class InstallSet {
public:
    // `kept`: the update's other targets, which the run leaves as they are;
    // the journal names them too. `spare`: names beside the targets that
    // count as free, removed by the caller before the copy (see SpareMarks).
    InstallSet(IUpdateSystem& system, std::string journal, std::vector<InstallFile> files,
               std::vector<std::string> retired, std::vector<std::string> kept,
               const std::vector<std::string>& spare = {})
        : system_(system), journal_(std::move(journal)), files_(std::move(files)), retired_(std::move(retired)),
          kept_(std::move(kept)), spare_(spare.begin(), spare.end())
    {
    }

    // Sources whole and readable, target folders writable, room for the new
    // copies beside the old files, and free names beside each target (which
    // it chooses). Changes nothing.
    InstallProblems Check();
    // The journal written, then the new files beside their targets, each
    // read back and held to what Check read of its source before the next;
    // on failure (a copy that came out short or other counts as one)
    // `failed` names the target (or the journal) and nothing is left behind.
    bool Copy(std::string& failed);
    // Every target replaced, the last file last, in-use ones at the next
    // restart, and the journal says so. On failure `failed` names the file,
    // every target is put back and `notRestored` lists those that could not be.
    bool Replace(std::string& failed, std::vector<std::string>& notRestored);
    // After success: the retired files deleted, then the old files removed,
    // and the journal too unless a file waits for the restart.
    void Finish();

    const std::vector<InstallFile>& Files() const { return files_; }

private:
    Journal Record(Journal::Phase phase) const;
    bool CopiedWhole(const InstallFile& file);
    bool WriteRecord(Journal::Phase phase);

    IUpdateSystem& system_;
    std::string journal_;
    std::vector<InstallFile> files_;
    std::vector<std::string> retired_;
    std::vector<std::string> kept_;
    std::set<std::string> spare_;
};

// What a journal of this update may name: the targets of its file table,
// as the copy resolves them, each with the update's file for it, and the
// library it retires; the main program's target and the version the update
// gives it.
struct JournalScope {
    struct Target {
        std::string target;
        std::string source;
    };
    std::vector<Target> targets;
    std::string retired;
    std::string mainProgram;
    std::string mainVersion;
};

// At start, from the journal at `journal` alone: a run that was cut off
// while it copied or replaced files is undone (every target as before it),
// one cut off after that is finished; one whose new files wait for the
// restart is left as it is. The targets that could not be put back are listed.
// A journal that names anything outside `scope`, or was changed after it was
// written, is unreadable; one the disk does not bear out (a target of the
// update it does not name, or one it keeps that the disk shows a run changed,
// or without the retired library) is a mismatch; one of an earlier updater
// without `kept` lines is acted on while the targets it leaves out are as a
// run leaves the ones it keeps, and one with a bare end only while the disk
// shows that its run had made nothing but new copies; none of these changes
// anything. A file the check had to read that could not be read whole stops
// it too (kNotRead, the files in `notRead`), changing nothing.
enum class Recovery {
    kNothingLeft, kUndone, kFinished, kRestartPending, kNotRestored, kUnreadable, kMismatch, kEarlier, kNotRead
};
Recovery RecoverFromJournal(IUpdateSystem& system, const std::string& journal, const JournalScope& scope,
                            std::vector<std::string>& notRestored, std::vector<std::string>& notRead);

// The copies of the journal that writes of it cut off left beside it: names
// of the tool's making (the journal's with the new copy's suffix) that hold
// no more than a journal's start (see Journal::MayBeCutCopy). A whole one
// with no journal beside it is the journal (see ReplaceWholeFile); once the
// journal has been acted on, removing them loses nothing. One that could not
// be read whole is none of them: it is named in `notRead`.
std::vector<std::string> CutJournalCopies(IUpdateSystem& system, const std::string& journal,
                                          std::vector<std::string>& notRead);

// Names of the tool's own making beside the update's targets (any of their
// numbers) that hold nothing of their own: empty, or the same bytes as the
// target or as the update's file for it. What a run cut off left there,
// once its journal is gone; removing one loses nothing. One that could not be
// read whole, or whose target or update's file could not, is not spare: it is
// named in `notRead`.
std::vector<std::string> SpareMarks(IUpdateSystem& system, const JournalScope& scope, std::vector<std::string>& notRead);

}  // namespace fixwell
