#include "updater/install_set.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace fixwell {

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void AddOnce(std::vector<std::string>& list, const std::string& item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Every target as it was: old files back, targets that did not exist
// removed. The new copies go only after that, and stay when a target could
// not be put back, so that the next run still recognises a run to undo.
bool RollBack(IUpdateSystem& system, const std::vector<std::string>& targets, std::vector<std::string>& notRestored)
{
    for (const std::string& target : targets) {
        const std::string old = target + kOldSuffix, absent = target + kAbsentSuffix;
        if (system.FileExists(old)) {
            if (system.Rename(old, target) != RenameResult::kRenamed)
                AddOnce(notRestored, target);
        } else if (system.FileExists(absent)) {
            if (system.FileExists(target) && !system.RemoveFile(target))
                AddOnce(notRestored, target);
            else
                system.RemoveFile(absent);
        }
    }
    if (!notRestored.empty())
        return false;
    for (const std::string& target : targets)
        if (system.FileExists(target + kNewSuffix))
            system.RemoveFile(target + kNewSuffix);
    return true;
}

// The retired files first: a run cut off before the last old file is
// removed still finds something to finish.
void RemoveOldFiles(IUpdateSystem& system, const std::vector<std::string>& targets,
                    const std::vector<std::string>& retired)
{
    for (const std::string& path : retired)
        if (system.FileExists(path))
            system.RemoveFile(path);
    for (const std::string& target : targets)
        for (const char* suffix : {kOldSuffix, kAbsentSuffix})
            if (system.FileExists(target + suffix))
                system.RemoveFile(target + suffix);
}

}  // namespace

std::string VolumeOf(const std::string& path)
{
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const size_t server = path.find('\\', 2);
        const size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
        return Lower(path.substr(0, share));
    }
    return Lower(path.substr(0, 3));
}

InstallProblems InstallSet::Check()
{
    InstallProblems problems;
    std::map<std::string, uint64_t> needed;  // by volume
    std::map<std::string, std::string> firstFolder;
    std::vector<std::string> folders;
    for (const InstallFile& file : files_) {
        const std::optional<uint64_t> size = system_.SourceSize(file.source);
        if (!size)
            AddOnce(problems.missingSources, file.source);
        if (!file.install)
            continue;
        if (file.target.empty()) {
            AddOnce(problems.lockedFolders, file.name);
            continue;
        }
        const std::string folder = FolderOf(file.target);
        AddOnce(folders, folder);
        const std::string volume = VolumeOf(folder);
        needed[volume] += size.value_or(0);
        firstFolder.emplace(volume, folder);
    }
    for (const std::string& folder : folders)
        if (!system_.CanWriteIn(folder))
            AddOnce(problems.lockedFolders, folder);
    for (const auto& [volume, bytes] : needed) {
        const std::optional<uint64_t> free = system_.FreeBytes(firstFolder[volume]);
        if (free && *free >= bytes)
            continue;
        for (const std::string& folder : folders)
            if (VolumeOf(folder) == volume)
                problems.fullFolders.push_back(folder);
    }
    return problems;
}

bool InstallSet::Copy(std::string& failed)
{
    for (size_t i = 0; i < files_.size(); ++i) {
        const InstallFile& file = files_[i];
        if (!file.install || system_.CopyToNew(file.source, file.target + kNewSuffix))
            continue;
        failed = file.target;
        for (size_t j = 0; j <= i; ++j)
            if (files_[j].install && system_.FileExists(files_[j].target + kNewSuffix))
                system_.RemoveFile(files_[j].target + kNewSuffix);
        return false;
    }
    return true;
}

bool InstallSet::Replace(std::string& failed, std::vector<std::string>& notRestored)
{
    std::vector<std::string> targets;
    for (const InstallFile& file : files_)
        if (file.install)
            targets.push_back(file.target);
    auto fail = [&](const InstallFile& file) {
        failed = file.target;
        RollBack(system_, targets, notRestored);
        return false;
    };

    for (InstallFile& file : files_) {
        if (!file.install)
            continue;
        if (system_.FileExists(file.target)) {
            const RenameResult kept = system_.Rename(file.target, file.target + kOldSuffix);
            if (kept == RenameResult::kInUse) {
                file.deferred = true;
                continue;
            }
            if (kept != RenameResult::kRenamed)
                return fail(file);
        } else if (!system_.CreateEmptyFile(file.target + kAbsentSuffix)) {
            return fail(file);
        }
        if (system_.Rename(file.target + kNewSuffix, file.target) != RenameResult::kRenamed)
            return fail(file);
    }
    // Scheduled last: taking the new copy away again cancels one.
    for (const InstallFile& file : files_)
        if (file.deferred && !system_.ReplaceAtRestart(file.target + kNewSuffix, file.target))
            return fail(file);
    return true;
}

void InstallSet::Finish(const std::vector<std::string>& retired)
{
    std::vector<std::string> targets;
    for (const InstallFile& file : files_)
        if (file.install)
            targets.push_back(file.target);
    RemoveOldFiles(system_, targets, retired);
}

Recovery RecoverInterrupted(IUpdateSystem& system, const std::vector<std::string>& targets,
                            const std::vector<std::string>& retired, std::vector<std::string>& notRestored)
{
    // A new copy left means the last target was never replaced: undo.
    // Without one, every target was replaced and only old files are left.
    const bool replacing = std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
        return system.FileExists(target + kNewSuffix);
    });
    if (replacing)
        return RollBack(system, targets, notRestored) ? Recovery::kUndone : Recovery::kNotRestored;
    const bool finishing = std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
        return system.FileExists(target + kOldSuffix) || system.FileExists(target + kAbsentSuffix);
    });
    if (!finishing)
        return Recovery::kNothingLeft;
    RemoveOldFiles(system, targets, retired);
    return Recovery::kFinished;
}

}  // namespace fixwell
