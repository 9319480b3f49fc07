#include "updater/install_set.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace fixwell {

namespace {

// Numbered names tried beside a target when its mark's name is taken.
constexpr int kMarkNames = 9;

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

// The n-th name beside `target` with `suffix`: the first without a number.
std::string MarkName(const std::string& target, const char* suffix, int n)
{
    return target + suffix + (n == 1 ? std::string() : std::to_string(n));
}

// A name beside `target` that nothing has, or a spare one: any other file
// or folder found there was not made by this run, so it is never used,
// trusted or removed.
std::string FreeName(IUpdateSystem& system, const std::string& target, const char* suffix,
                     const std::set<std::string>& spare, std::set<std::string>& chosen)
{
    for (int n = 1; n <= kMarkNames; ++n) {
        const std::string name = MarkName(target, suffix, n);
        if ((!system.FileExists(name) || spare.count(name)) && chosen.insert(Lower(name)).second)
            return name;
    }
    return "";
}

bool IsMarkOf(const std::string& mark, const std::string& target, const char* suffix)
{
    for (int n = 1; n <= kMarkNames; ++n)
        if (mark == MarkName(target, suffix, n))
            return true;
    return false;
}

const JournalScope::Target* InScope(const JournalScope& scope, const std::string& target)
{
    const auto found = std::find_if(scope.targets.begin(), scope.targets.end(),
                                    [&](const JournalScope::Target& entry) { return entry.target == target; });
    return found == scope.targets.end() ? nullptr : &*found;
}

// Only what a run of this update writes: each of its targets once, the
// names the tool gives beside it, and the retired library. Compared as
// written: another spelling of a path (its case, a "..") is not the tool's.

bool WithinScope(const Journal& journal, const JournalScope& scope)
{
    for (const std::string& retired : journal.retired)
        if (scope.retired.empty() || retired != scope.retired)
            return false;
    std::set<std::string> seen;
    for (const std::string& kept : journal.kept)
        if (!InScope(scope, kept) || !seen.insert(kept).second)
            return false;
    for (const JournalFile& file : journal.files) {
        if (!InScope(scope, file.target) || !seen.insert(file.target).second)
            return false;
        if (!IsMarkOf(file.newMark, file.target, kNewSuffix) || !IsMarkOf(file.oldMark, file.target, kOldSuffix) ||
            !IsMarkOf(file.absentMark, file.target, kAbsentSuffix))
            return false;
    }
    return true;
}

// The update's file for `target`, byte for byte. A compressed source is not
// told from its expanded copy: such a target never counts as the update's.
bool HoldsTheUpdatesCopy(FileReads& reads, const JournalScope& scope, const std::string& target)
{
    const JournalScope::Target* entry = InScope(scope, target);
    return entry && !entry->source.empty() && reads.Same(entry->source, target);
}

bool Names(const Journal& journal, const std::string& target)
{
    return std::any_of(journal.files.begin(), journal.files.end(),
                       [&](const JournalFile& file) { return file.target == target; });
}

bool Keeps(const Journal& journal, const std::string& target)
{
    return std::find(journal.kept.begin(), journal.kept.end(), target) != journal.kept.end();
}

// A target of the update that the journal keeps (or, in an earlier updater's
// journal, does not name) was as new already for the run that wrote it, or
// not in its plan: that run changed nothing of it, and what was there of the
// tool's naming and held nothing of its own went before its first copy. The
// update's copy beside it, or the target gone or the update's with an old
// file or absence mark beside it, is the work of a run whose journal lost
// that target's block: an undo or finish of the rest would leave it as it is.
// Once a finish has taken its marks away, only a journal that names every
// target tells such a one from a target that was as new already.
bool LeftAsItWas(FileReads& reads, const JournalScope& scope, const JournalScope::Target& entry)
{
    IUpdateSystem& system = reads.System();
    const bool gone = !system.FileExists(entry.target);
    const bool theUpdates = !gone && HoldsTheUpdatesCopy(reads, scope, entry.target);
    for (int n = 1; n <= kMarkNames; ++n) {
        const std::string copy = MarkName(entry.target, kNewSuffix, n);
        if (!entry.source.empty() && system.FileExists(copy) && reads.Same(copy, entry.source))
            return false;
        const bool old = system.FileExists(MarkName(entry.target, kOldSuffix, n));
        if ((gone || theUpdates) && old)
            return false;
        if (theUpdates && system.FileExists(MarkName(entry.target, kAbsentSuffix, n)))
            return false;
    }
    return true;
}

// The disk as the run that wrote the journal can have left it: a target
// that was there is still there or under its old mark, and has no absence
// mark; while it is in place without its old mark it is not yet the
// update's copy (one that is was renamed aside under another name). A
// target that was not there is there only beside its absence mark (or, put
// there by someone while the run went on, with the old mark it was renamed
// to), and an absence mark is empty. Once installed, every target is in
// place, its new copy gone unless it waits for the restart, and the main
// program is the update's unless it waits too. Every journal of this tool
// names the retired library, and every target it does not name is as that
// run found it (see LeftAsItWas).
bool DiskAgrees(FileReads& reads, const Journal& journal, const JournalScope& scope)
{
    IUpdateSystem& system = reads.System();
    const bool installed = journal.phase == Journal::kInstalled;
    if (!scope.retired.empty() && journal.retired.empty())
        return false;
    for (const JournalFile& file : journal.files) {
        const bool target = system.FileExists(file.target);
        const bool old = system.FileExists(file.oldMark);
        const bool absent = system.FileExists(file.absentMark);
        if (installed && (!target || (!file.atRestart && system.FileExists(file.newMark))))
            return false;
        if (file.present && (absent || (!target && !old)))
            return false;
        if (!file.present && !installed && target && !absent && !old)
            return false;
        if (file.present && !installed && target && !old && HoldsTheUpdatesCopy(reads, scope, file.target))
            return false;
        if (absent && !reads.IsEmpty(file.absentMark))
            return false;
        if (installed && !file.atRestart && file.target == scope.mainProgram &&
            Lower(ListedFileVersion(system.ReadVersionInfo(file.target)).value_or("")) != Lower(scope.mainVersion))
            return false;
    }
    for (const JournalScope::Target& entry : scope.targets) {
        if (Names(journal, entry.target))
            continue;
        if ((journal.version == 3 && !Keeps(journal, entry.target)) || !LeftAsItWas(reads, scope, entry))
            return false;
        // A journal of the format before "kept" cannot tell a target that
        // was as new already from one whose block went missing after the
        // finish took its marks away: such a journal is trusted only while
        // no target it leaves out holds the update's copy.
        if (journal.version == 2 && HoldsTheUpdatesCopy(reads, scope, entry.target))
            return false;
    }
    return true;
}

// An earlier updater's journal with a bare end proves nothing of itself. Its
// run wrote it before anything else, then the new copies, and only then
// renamed or created anything: while no old file or absence mark of the
// tool's naming is beside any target of the update, no target it names holds
// the update's file (a run installs only a target that differs from it) and
// the others are as such a run leaves them, that run had made nothing but
// new copies, and taking those away is all its undo does. A finish that had
// taken every mark away leaves the named targets the update's.
bool OnlyNewCopiesMade(FileReads& reads, const Journal& journal, const JournalScope& scope)
{
    IUpdateSystem& system = reads.System();
    if (journal.phase != Journal::kInstalling)
        return false;
    for (const JournalScope::Target& entry : scope.targets) {
        for (int n = 1; n <= kMarkNames; ++n)
            if (system.FileExists(MarkName(entry.target, kOldSuffix, n)) ||
                system.FileExists(MarkName(entry.target, kAbsentSuffix, n)))
                return false;
        if (Names(journal, entry.target) ? HoldsTheUpdatesCopy(reads, scope, entry.target)
                                         : !LeftAsItWas(reads, scope, entry))
            return false;
    }
    return true;
}

// Every target as it was: old files back, targets that did not exist
// removed. The new copies go only after that, and the journal only once
// nothing it names is left, so that the next run still undoes the rest.
bool Undo(IUpdateSystem& system, const Journal& journal, const std::string& path,
          std::vector<std::string>& notRestored)
{
    for (const JournalFile& file : journal.files) {
        if (system.FileExists(file.oldMark)) {
            if (system.Rename(file.oldMark, file.target) != RenameResult::kRenamed)
                AddOnce(notRestored, file.target);
        } else if (system.FileExists(file.absentMark)) {
            if (system.FileExists(file.target) && !system.RemoveFile(file.target))
                AddOnce(notRestored, file.target);
            else
                system.RemoveFile(file.absentMark);
        }
    }
    if (!notRestored.empty())
        return false;
    bool left = false;
    for (const JournalFile& file : journal.files) {
        // Taking a new copy away also cancels its replacement at the restart.
        if (system.FileExists(file.newMark) && !system.RemoveFile(file.newMark))
            left = true;
        if (system.FileExists(file.absentMark))
            left = true;
    }
    if (!left)
        system.RemoveFile(path);
    return true;
}

// The old files, then the retired ones; true while a new copy still waits
// for the restart, which keeps the journal. The retired file goes last: until
// then a journal whose phase was changed back to installing is told by the
// disk (targets in place without their marks), where a missing retired file
// could have been missing before the run.
bool FinishInstalled(IUpdateSystem& system, const Journal& journal, const std::string& path)
{
    bool pending = false, left = false;
    for (const JournalFile& file : journal.files) {
        if (file.atRestart && system.FileExists(file.newMark))
            pending = true;
        // Installed means every target is there; an old file without its
        // target is kept rather than trusted to be spare.
        if (system.FileExists(file.oldMark) && (!system.FileExists(file.target) || !system.RemoveFile(file.oldMark)))
            left = true;
        if (system.FileExists(file.absentMark) && !system.RemoveFile(file.absentMark))
            left = true;
    }
    for (const std::string& retired : journal.retired)
        if (system.FileExists(retired))
            system.RemoveFile(retired);
    if (!pending && !left)
        system.RemoveFile(path);
    return pending;
}

}  // namespace

std::optional<std::string> FileReads::Whole(const std::string& path, uint64_t maxBytes)
{
    std::optional<std::string> bytes = system_.ReadWholeFile(path, maxBytes);
    if (!bytes && system_.FileExists(path) && !system_.IsFolder(path))
        AddOnce(notRead_, path);
    return bytes;
}

std::optional<FileContent> FileReads::Content(const std::string& path)
{
    if (const auto known = contents_.find(path); known != contents_.end())
        return known->second;
    std::optional<FileContent> content = system_.ReadThrough(path);
    if (!content && system_.FileExists(path) && !system_.IsFolder(path))
        AddOnce(notRead_, path);
    contents_.emplace(path, content);
    return content;
}

bool FileReads::IsEmpty(const std::string& path)
{
    const std::optional<FileContent> content = Content(path);
    return content && content->size == 0;
}

bool FileReads::Same(const std::string& a, const std::string& b)
{
    const std::optional<FileContent> first = Content(a);
    const std::optional<FileContent> second = Content(b);
    return first && second && *first == *second;
}

std::string VolumeOf(const std::string& path)
{
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const size_t server = path.find('\\', 2);
        const size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
        return Lower(path.substr(0, share));
    }
    return Lower(path.substr(0, 3));
}

std::optional<std::string> ListedFileVersion(const std::optional<FileVersionInfo>& info)
{
    std::optional<std::string> version;
    if (info)
        for (const Translation& translation : info->translations)
            if (translation.fileVersion)
                version = translation.fileVersion;
    return version;
}

InstallProblems InstallSet::Check()
{
    InstallProblems problems;
    std::map<std::string, uint64_t> needed;  // by volume
    std::map<std::string, std::string> firstFolder;
    std::vector<std::string> folders;
    std::set<std::string> chosen;
    for (InstallFile& file : files_) {
        file.content = system_.ReadThrough(file.source);
        file.expanded = file.content ? system_.ExpandedSize(file.source) : std::nullopt;
        if (!file.content) {
            AddOnce(problems.missingSources, file.source);
        } else if (file.content->size == 0 || (file.version && (Lower(ListedFileVersion(system_.ReadVersionInfo(file.source))
                                                             .value_or("")) != Lower(*file.version)))) {
            // A cut copy of the update: installed, it would break the product.
            AddOnce(problems.damagedSources, file.source);
        }
        if (!file.install)
            continue;
        if (file.target.empty()) {
            AddOnce(problems.lockedFolders, file.name);
            continue;
        }
        file.present = system_.FileExists(file.target);
        const std::string folder = FolderOf(file.target);
        AddOnce(folders, folder);
        const std::string volume = VolumeOf(folder);
        if (file.content)
            needed[volume] += std::max(file.content->size, file.expanded.value_or(0));
        firstFolder.emplace(volume, folder);
        const std::pair<std::string*, const char*> marks[] = {
            {&file.newMark, kNewSuffix}, {&file.oldMark, kOldSuffix}, {&file.absentMark, kAbsentSuffix}};
        for (const auto& [mark, suffix] : marks) {
            *mark = FreeName(system_, file.target, suffix, spare_, chosen);
            if (mark->empty())
                AddOnce(problems.takenNames, file.target + suffix);
        }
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

Journal InstallSet::Record(Journal::Phase phase) const
{
    Journal journal;
    journal.phase = phase;
    journal.retired = retired_;
    journal.kept = kept_;
    for (const InstallFile& file : files_)
        if (file.install)
            journal.files.push_back(
                {file.target, file.newMark, file.oldMark, file.absentMark, file.deferred, file.present});
    return journal;
}

// Through a copy of the tool's naming beside the journal, so that the next
// run knows what a write cut off left (see CutJournalCopies).
bool InstallSet::WriteRecord(Journal::Phase phase)
{
    std::set<std::string> chosen;
    const std::string copy = FreeName(system_, journal_, kNewSuffix, {}, chosen);
    return !copy.empty() && system_.ReplaceWholeFile(journal_, copy, Record(phase).Format());
}

// The copy as Check read its source: the same bytes, or for a compressed
// source its expanded size. The Setup API's word is not enough: a read of
// the source that failed can end the copy as if the file had ended there.
bool InstallSet::CopiedWhole(const InstallFile& file)
{
    const std::optional<FileContent> copy = system_.ReadThrough(file.newMark);
    if (!copy || !file.content)
        return false;
    return file.expanded ? copy->size == *file.expanded : *copy == *file.content;
}

bool InstallSet::Copy(std::string& failed)
{
    if (!WriteRecord(Journal::kInstalling)) {
        failed = journal_;
        return false;
    }
    for (const InstallFile& file : files_) {
        if (!file.install || (system_.CopyToNew(file.source, file.newMark) && CopiedWhole(file)))
            continue;
        failed = file.target;
        std::vector<std::string> notRemoved;
        Undo(system_, Record(Journal::kInstalling), journal_, notRemoved);
        return false;
    }
    return true;
}

bool InstallSet::Replace(std::string& failed, std::vector<std::string>& notRestored)
{
    auto fail = [&](const std::string& what) {
        failed = what;
        Undo(system_, Record(Journal::kInstalling), journal_, notRestored);
        return false;
    };

    for (InstallFile& file : files_) {
        if (!file.install)
            continue;
        if (system_.FileExists(file.target)) {
            const RenameResult kept = system_.Rename(file.target, file.oldMark);
            if (kept == RenameResult::kInUse) {
                file.deferred = true;
                continue;
            }
            if (kept != RenameResult::kRenamed)
                return fail(file.target);
        } else if (!system_.CreateEmptyFile(file.absentMark)) {
            return fail(file.target);
        }
        if (system_.Rename(file.newMark, file.target) != RenameResult::kRenamed)
            return fail(file.target);
    }
    // Scheduled last: taking the new copy away again cancels one.
    for (const InstallFile& file : files_)
        if (file.deferred && !system_.ReplaceAtRestart(file.newMark, file.target))
            return fail(file.target);
    // From here on a cut run is finished, not undone.
    if (!WriteRecord(Journal::kInstalled))
        return fail(journal_);
    return true;
}

void InstallSet::Finish()
{
    FinishInstalled(system_, Record(Journal::kInstalled), journal_);
}

Recovery RecoverFromJournal(IUpdateSystem& system, const std::string& path, const JournalScope& scope,
                            std::vector<std::string>& notRestored, std::vector<std::string>& notRead)
{
    if (!system.FileExists(path))
        return Recovery::kNothingLeft;
    const std::optional<std::string> text = system.ReadWholeFile(path, kJournalMaxBytes);
    const std::optional<Journal> journal = text ? Journal::Parse(*text) : std::nullopt;
    if (!journal || !WithinScope(*journal, scope))
        return Recovery::kUnreadable;
    // The disk is judged only from files read whole.
    FileReads reads(system);
    const bool agrees = journal->version == 1 ? OnlyNewCopiesMade(reads, *journal, scope)
                                              : DiskAgrees(reads, *journal, scope);
    if (!reads.NotRead().empty()) {
        notRead = reads.NotRead();
        return Recovery::kNotRead;
    }
    if (!agrees)
        return journal->version == 1 ? Recovery::kEarlier : Recovery::kMismatch;
    if (journal->phase == Journal::kInstalling)
        return Undo(system, *journal, path, notRestored) ? Recovery::kUndone : Recovery::kNotRestored;
    return FinishInstalled(system, *journal, path) ? Recovery::kRestartPending : Recovery::kFinished;
}

std::vector<std::string> CutJournalCopies(IUpdateSystem& system, const std::string& journal,
                                          std::vector<std::string>& notRead)
{
    FileReads reads(system);
    std::vector<std::string> copies;
    for (int n = 1; n <= kMarkNames; ++n) {
        const std::string copy = MarkName(journal, kNewSuffix, n);
        if (!system.FileExists(copy))
            continue;
        const std::optional<std::string> bytes = reads.Whole(copy, kJournalMaxBytes);
        if (bytes && Journal::MayBeCutCopy(*bytes))
            copies.push_back(copy);
    }
    notRead = reads.NotRead();
    return copies;
}

std::vector<std::string> SpareMarks(IUpdateSystem& system, const JournalScope& scope, std::vector<std::string>& notRead)
{
    FileReads reads(system);
    std::vector<std::string> spare;
    for (const JournalScope::Target& entry : scope.targets) {
        for (const char* suffix : {kNewSuffix, kOldSuffix, kAbsentSuffix}) {
            for (int n = 1; n <= kMarkNames; ++n) {
                const std::string mark = MarkName(entry.target, suffix, n);
                if (!system.FileExists(mark))
                    continue;
                // Read first and alone: a mark that could not be read is named
                // as such, not compared.
                const std::optional<FileContent> content = reads.Content(mark);
                if (content && (content->size == 0 || reads.Same(mark, entry.target) ||
                              (!entry.source.empty() && reads.Same(mark, entry.source))))
                    AddOnce(spare, mark);
            }
        }
    }
    notRead = reads.NotRead();
    return spare;
}

}  // namespace fixwell
