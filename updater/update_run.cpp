#include "updater/update_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "updater/update_ids.h"

namespace fixwell {

namespace {

constexpr unsigned kYesNo = 4;  // MB_YESNO
constexpr int kYes = 6;         // IDYES

const char* const kMonitorNames[] = {"OmbrelWatch", "OmbrelMon"};
const char* const kMainProgram = "Tessaline.exe";
const char* const kUpdateVersion = "2, 0, 3, 3000";
const char* const kBrowserKey = "SOFTWARE\\Korva\\Ombrel";
constexpr size_t kInstallDirBytes = 259;
constexpr size_t kBrowserVersionBytes = 28;
constexpr size_t kMaxFolder = 260;

}  // namespace

bool TitleEndsWith(const std::string& title, const std::string& name)
{
    if (title.size() < name.size())
        return false;
    return title.compare(title.size() - name.size(), name.size(), name) == 0;
}

void CloseMonitors(IUpdateSystem& system)
{
    // Collected first: a monitor that closes while the walk goes on would
    // otherwise end the walk before the next one is seen.
    std::vector<WindowId> monitors;
    for (WindowId window : system.TopLevelWindows()) {
        const std::string title = system.WindowText(window);
        for (const char* name : kMonitorNames) {
            if (TitleEndsWith(title, name)) {
                monitors.push_back(window);
                break;
            }
        }
    }
    for (WindowId window : monitors)
        system.SendClose(window);
}

std::string ExpandEscapes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += text[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string SystemTestMessage(IUpdateSystem& system, bool& nt)
{
    std::optional<OsVersion> version = system.GetVersion();
    if (!version)
        version = system.GetVersion();
    if (!version)
        return system.LoadText(IDS_NOT_COMPATIBLE);
    if (version->platform == kPlatformWin9x) {
        nt = false;
        // The 9x systems give their version again in the build number's high bytes.
        const uint32_t major = (version->build >> 24) & 0xFF;
        const uint32_t minor = (version->build >> 16) & 0xFF;
        const std::string& pack = version->servicePack;
        if (major == 4 && ((minor == 10 && pack.size() >= 2 && pack[1] == 'A') || minor == 90))
            return "";
        return system.LoadText(IDS_NOT_COMPATIBLE);
    }
    if (version->platform == kPlatformNT) {
        nt = true;
        if (version->major == 5 && (version->minor == 0 || version->minor == 1)) {
            if (system.IsAdministrator())
                return "";
            return ExpandEscapes(system.LoadText(IDS_NOT_ADMINISTRATOR));
        }
    }
    return system.LoadText(IDS_NOT_COMPATIBLE);
}

int CompareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool LanguageMatches(const std::string& wanted, const std::string& installed)
{
    if (CompareNoCase(installed, wanted) == 0)
        return true;
    return CompareNoCase(wanted, "0411") != 0 && CompareNoCase(installed, "0409") == 0;
}

std::optional<UpdateMode> ModeForVersion(const std::string& fileVersion)
{
    // String order, not number order: the installed copies were compared so.
    if (CompareNoCase(fileVersion, "2, 0, 0, 3000") <= 0 || CompareNoCase(fileVersion, "2, 0, 3, 3000") >= 0)
        return std::nullopt;
    if (CompareNoCase(fileVersion, "2, 0, 0, 3009") == 0)
        return UpdateMode::kFrom2000;
    if (CompareNoCase(fileVersion, "2, 0, 1, 3000") == 0)
        return UpdateMode::kFrom2010;
    return UpdateMode::kOther;
}

std::string MonitorProgram(const RegistryString& version)
{
    const std::string text = version.status == RegistryString::kOk ? version.text : std::string();
    return CompareNoCase(text, "5.0.0.1000") < 0 ? "OmbrelWatch.exe" : "OmbrelMon.exe";
}

void UpdateRun::Show(const std::string& text, unsigned type)
{
    system_.ShowMessageBox(text, system_.LoadText(IDS_CAPTION), type);
}

std::string UpdateRun::Filled(unsigned id, const std::vector<std::string>& names)
{
    std::string lines;
    for (const std::string& name : names)
        lines += (lines.empty() ? "" : "\n") + name;
    std::string text = system_.LoadText(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, lines);
    return text;
}

std::string UpdateRun::NotReadMessage(const std::vector<std::string>& names)
{
    return Filled(IDS_NOT_READ, names) + "\n" + system_.LoadText(IDS_NOTHING_CHANGED);
}

bool UpdateRun::CheckAndConfirm()
{
    const std::string systemMessage = SystemTestMessage(system_, nt);
    if (!systemMessage.empty()) {
        Show(systemMessage);
        return false;
    }

    const std::optional<std::string> folder = system_.InstalledProductFolder();
    std::string program = folder ? *folder : std::string();
    if (!folder || folder->empty() || folder->size() > kMaxFolder || !system_.AppendPath(program, kMainProgram)) {
        Show(system_.LoadText(IDS_NOT_INSTALLED));
        return false;
    }
    installFolder = *folder;
    journal_ = installFolder;
    if (!system_.AppendPath(journal_, kJournalName)) {
        Show(system_.LoadText(IDS_NOT_INSTALLED));
        return false;
    }
    // Before the version is read: a cut-off run may have left the new main
    // program beside old files, or none at all.
    bool finished = false;
    if (!Recover(finished))
        return false;
    const std::optional<FileVersionInfo> info = system_.ReadVersionInfo(program);

    // Without version information or a translation the language cannot be
    // told; the version test below reports the program as not installed.
    if (info && !info->translations.empty()) {
        char language[8];
        std::snprintf(language, sizeof language, "%04x", static_cast<unsigned>(info->translations.front().language));
        if (!LanguageMatches(system_.LoadText(IDS_LANGUAGE), language)) {
            Show(system_.LoadText(IDS_OTHER_LANGUAGE));
            return false;
        }
    }

    const std::optional<std::string> fileVersion = ListedFileVersion(info);
    if (!fileVersion) {
        Show(system_.LoadText(IDS_NOT_INSTALLED));
        return false;
    }
    // A main program already at this version: the run that installed it
    // also dealt with the camera files; this one completes the files that
    // are still older, or finds nothing to do.
    const bool current = CompareNoCase(*fileVersion, kUpdateVersion) == 0;
    const std::optional<UpdateMode> accepted = current ? UpdateMode::kOther : ModeForVersion(*fileVersion);
    if (!accepted) {
        Show(system_.LoadText(IDS_NEWER_INSTALLED));
        return false;
    }
    mode = *accepted;
    plan_ = Plan();
    if (current && std::none_of(plan_.begin(), plan_.end(), [](const InstallFile& file) { return file.install; })) {
        Show(system_.LoadText(finished ? IDS_COMPLETED : IDS_NEWER_INSTALLED));
        return false;
    }

    return system_.ShowMessageBox(system_.LoadText(IDS_CONFIRM), system_.LoadText(IDS_CAPTION), kYesNo) == kYes;
}

struct UpdateRun::FileEntry {
    std::string source;
    std::string target;
    int kind;  // 0 install folder, 1 camera modules, 2 drivers, 3 profiles
    bool tracked;
};

bool UpdateRun::TargetFolder(int kind, std::string& folder)
{
    switch (kind) {
    case 0:
        folder = installFolder;
        return true;
    case 1:
    case 3: {
        const std::vector<RegistryString> common =
            system_.ReadMachineStrings("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", {{"CommonFilesDir", kMaxFolder}});
        if (common.empty() || common[0].status != RegistryString::kOk)
            return false;
        folder = common[0].text;
        return system_.AppendPath(folder, "Korva") && system_.AppendPath(folder, kind == 1 ? "KavoMods" : "Profiles");
    }
    default:
        if (nt) {
            folder = system_.SystemFolder();
            return system_.AppendPath(folder, "Drivers");
        }
        folder = system_.WindowsFolder();
        return system_.AppendPath(folder, "System32") && system_.AppendPath(folder, "Drivers");
    }
}

// The file table in its order; the main program is replaced last of all.
std::vector<UpdateRun::FileEntry> UpdateRun::Entries(bool withCamera)
{
    std::string existing = installFolder;
    const bool hasReadme = system_.AppendPath(existing, "Readme.wri") && system_.FileExists(existing);
    const std::string first = hasReadme ? "Readme.wri" : system_.LoadText(IDS_README);
    const std::string second = hasReadme ? "Readme2.wri" : system_.LoadText(IDS_README2);

    std::vector<FileEntry> entries = {
        {"QUARNI~1.DLL", "Quarnite3.dll", 0, false}, {"CamCurve.bin", "CamCurve.bin", 0, false},
        {"QRV3.dll", "QRV3.dll", 0, false},          {"Tessaline.chm", "Tessaline.chm", 0, false},
        {"Tessaline.hlp", "Tessaline.hlp", 0, false}, {"Neutral.set", "Neutral.set", 0, false},
        {"KOLVEX~1.DLL", "Kolvex.dll", 0, false},    {"Vorlat2.dll", "Vorlat2.dll", 0, false},
    };
    entries.push_back({"Readme.wri", first, 0, false});
    entries.push_back({"Readme2.wri", second, 0, false});
    // Tracked: whether they need a restart decides the restart offer.
    if (withCamera) {
        entries.push_back({"M4_Mod.kv3", "M4_Mod.kv3", 1, true});
        entries.push_back({"M4_Drv.dll", "M4_Drv.dll", 1, true});
        entries.push_back({"KorvaDx.sys", "KorvaDx.sys", 2, true});
    }
    entries.push_back({"QZLch2.icm", "QZLch2.icm", 3, false});
    entries.push_back({kMainProgram, kMainProgram, 0, true});
    return entries;
}

InstallFile UpdateRun::Resolve(const FileEntry& entry)
{
    InstallFile file;
    file.name = entry.target;
    file.tracked = entry.tracked;
    file.source = system_.CurrentFolder();
    if (!system_.AppendPath(file.source, entry.source))
        file.source = entry.source;
    std::string target;
    if (TargetFolder(entry.kind, target) && system_.AppendPath(target, entry.target))
        file.target = target;
    return file;
}

std::vector<InstallFile> UpdateRun::Plan()
{
    std::vector<InstallFile> plan;
    for (const FileEntry& entry : Entries(mode != UpdateMode::kOther)) {
        InstallFile file = Resolve(entry);
        // Every later run reads the installed main program's version.
        if (entry.target == kMainProgram)
            file.version = kUpdateVersion;
        // As the Setup API's "force newer" copy: a target whose version is
        // as new is kept; without versions on both, one with the same bytes.
        if (!file.target.empty() && system_.FileExists(file.target)) {
            const std::optional<FileVersionInfo> source = system_.ReadVersionInfo(file.source);
            const std::optional<FileVersionInfo> target = system_.ReadVersionInfo(file.target);
            if (source && target && source->fileVersion && target->fileVersion) {
                file.install = *source->fileVersion > *target->fileVersion;
            } else {
                // A target that could not be read is replaced as one that
                // differs: the update's file is the one wanted there.
                FileReads reads(system_);
                file.install = !reads.Same(file.source, file.target);
            }
        }
        plan.push_back(file);
    }
    return plan;
}

std::string UpdateRun::RetiredLibrary()
{
    std::string old = installFolder;
    return system_.AppendPath(old, "Quarnite.dll") ? old : std::string();
}

// Every target a run of this update can have written in its journal: the
// installed version that chose the camera files may be gone by now, and
// the readmes may have gone by either pair of names.
JournalScope UpdateRun::Scope()
{
    JournalScope scope;
    scope.retired = RetiredLibrary();
    std::vector<FileEntry> entries = Entries(true);
    const std::pair<const char*, std::string> readmes[] = {{"Readme.wri", "Readme.wri"},
                                                           {"Readme2.wri", "Readme2.wri"},
                                                           {"Readme.wri", system_.LoadText(IDS_README)},
                                                           {"Readme2.wri", system_.LoadText(IDS_README2)}};
    for (const auto& [source, target] : readmes)
        entries.push_back({source, target, 0, false});
    for (const FileEntry& entry : entries) {
        const InstallFile file = Resolve(entry);
        const auto named = [&](const JournalScope::Target& known) { return known.target == file.target; };
        if (file.target.empty() || std::any_of(scope.targets.begin(), scope.targets.end(), named))
            continue;
        scope.targets.push_back({file.target, file.source});
        if (entry.target == kMainProgram)
            scope.mainProgram = file.target;
    }
    scope.mainVersion = kUpdateVersion;
    return scope;
}

// `finished`: a run cut off after its last replacement was finished now.
bool UpdateRun::Recover(bool& finished)
{
    // A copy of the journal's naming that could not be read may be the
    // journal itself, or someone's file: nothing is done without it.
    std::vector<std::string> notRead;
    const std::vector<std::string> copies = CutJournalCopies(system_, journal_, notRead);
    if (!notRead.empty()) {
        Show(NotReadMessage(notRead));
        return false;
    }
    // Windows 9x has no replacing rename: a write cut between the old
    // journal's removal and its copy's rename leaves the whole new journal
    // under the copy's name alone, and that is the journal.
    std::string journal = journal_;
    if (!system_.FileExists(journal_))
        for (const std::string& copy : copies)
            if (const std::optional<std::string> bytes = system_.ReadWholeFile(copy, kJournalMaxBytes);
                bytes && Journal::Parse(*bytes))
                journal = copy;
    std::vector<std::string> notRestored;
    const Recovery recovery = RecoverFromJournal(system_, journal, Scope(), notRestored, notRead);
    // What a write of the journal cut off left goes once the journal has
    // been acted on, or when there is none; one that could not be read now
    // stays.
    if (recovery == Recovery::kNothingLeft || recovery == Recovery::kUndone || recovery == Recovery::kFinished) {
        std::vector<std::string> kept;
        for (const std::string& copy : CutJournalCopies(system_, journal_, kept))
            system_.RemoveFile(copy);
    }
    switch (recovery) {
    case Recovery::kNothingLeft:
    case Recovery::kUndone:
        return true;
    case Recovery::kFinished:
        finished = true;
        return true;
    case Recovery::kRestartPending:
        Show(system_.LoadText(IDS_RESTART_PENDING));
        return false;
    case Recovery::kNotRestored:
        Show(Filled(IDS_NOT_RESTORED, notRestored));
        return false;
    case Recovery::kUnreadable:
        Show(Filled(IDS_JOURNAL_UNREADABLE, {journal}));
        return false;
    case Recovery::kMismatch:
        Show(Filled(IDS_JOURNAL_MISMATCH, {journal}));
        return false;
    case Recovery::kEarlier:
        Show(Filled(IDS_JOURNAL_EARLIER, {journal}));
        return false;
    case Recovery::kNotRead:
        Show(NotReadMessage(notRead));
        return false;
    }
    return false;
}

InstallOutcome UpdateRun::Install()
{
    InstallOutcome outcome;
    std::vector<std::string> retired;
    if (const std::string old = RetiredLibrary(); !old.empty())
        retired.push_back(old);
    // What a run cut off left beside the targets, once its journal is gone
    // (the way out of a record that could not be used): taken away before
    // the copy, so that cut runs never use up the names.
    const JournalScope scope = Scope();
    std::vector<std::string> notRead;
    const std::vector<std::string> spare =
        system_.FileExists(journal_) ? std::vector<std::string>() : SpareMarks(system_, scope, notRead);
    // The journal names every target: those the run leaves as they are too,
    // so that one whose block went missing is told from them.
    std::vector<std::string> kept;
    for (const JournalScope::Target& entry : scope.targets)
        if (std::none_of(plan_.begin(), plan_.end(),
                         [&](const InstallFile& file) { return file.install && file.target == entry.target; }))
            kept.push_back(entry.target);
    InstallSet set(system_, journal_, plan_, retired, kept, spare);
    InstallProblems problems = set.Check();
    problems.notRead = notRead;
    if (problems.Any()) {
        const std::pair<unsigned, const std::vector<std::string>*> lists[] = {
            {IDS_SOURCES_MISSING, &problems.missingSources},
            {IDS_SOURCES_DAMAGED, &problems.damagedSources},
            {IDS_FOLDERS_LOCKED, &problems.lockedFolders},
            {IDS_DISK_FULL, &problems.fullFolders},
            {IDS_NAMES_TAKEN, &problems.takenNames},
            {IDS_NOT_READ, &problems.notRead}};
        for (const auto& [id, names] : lists)
            if (!names->empty())
                outcome.failure += Filled(id, *names) + "\n";
        outcome.failure += system_.LoadText(IDS_NOTHING_CHANGED);
        return outcome;
    }
    system_.SetArchiveAttribute(installFolder);
    for (const std::string& mark : spare)
        system_.RemoveFile(mark);

    std::string failed;
    std::vector<std::string> notRestored;
    if (!set.Copy(failed) || !set.Replace(failed, notRestored)) {
        if (!notRestored.empty())
            outcome.failure = Filled(IDS_NOT_RESTORED, notRestored);
        else
            outcome.failure = Filled(failed == journal_ ? IDS_JOURNAL_NOT_WRITTEN : IDS_COPY_FAILED, {failed});
        return outcome;
    }
    set.Finish();
    // A new copy of a compressed file left by a cut run is told only now,
    // by the installed target it matches. One that could not be read stays.
    if (!system_.FileExists(journal_)) {
        std::vector<std::string> unread;
        for (const std::string& mark : SpareMarks(system_, scope, unread))
            system_.RemoveFile(mark);
    }
    for (const InstallFile& file : set.Files())
        if (file.tracked && file.deferred)
            outcome.noRestartNeeded = false;
    return outcome;
}

void UpdateRun::StartMonitor()
{
    const std::vector<RegistryString> values =
        system_.ReadMachineStrings(kBrowserKey, {{"InstallDir", kInstallDirBytes}, {"Version", kBrowserVersionBytes}});
    if (values.size() != 2 || values[0].status != RegistryString::kOk)
        return;
    std::string program = values[0].text;
    if (!system_.AppendPath(program, MonitorProgram(values[1])))
        return;
    system_.StartProgram(program);
}

void UpdateRun::Run()
{
    // Taken before anything else: a second run would read the first one's
    // live journal as the remains of a run cut off. It leaves the monitors
    // to the first.
    if (!system_.TakeRunLock()) {
        Show(system_.LoadText(IDS_ANOTHER_RUN));
        return;
    }
    struct Release {
        IUpdateSystem& system;
        ~Release() { system.ReleaseRunLock(); }
    } release{system_};

    CloseMonitors(system_);
    if (CheckAndConfirm()) {
        const InstallOutcome outcome = Install();
        if (!outcome.failure.empty())
            Show(outcome.failure);
        else if (outcome.noRestartNeeded)
            Show(system_.LoadText(IDS_COMPLETED));
        else
            system_.PromptReboot();
    }
    StartMonitor();
}

}  // namespace fixwell
