#include "updater/install_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "updater/tests/fake_system.h"
#include "updater/update_run.h"

namespace fixwell {
namespace {

using test::FakeFile;
using test::FakeSystem;
using test::PowerCut;
using test::VersionBlock;
using Files = std::map<std::string, FakeFile>;

const char* const kCompleted = "Update has been completed. Exiting updater.";

// An installed 2.0.0 with some of the update's targets there (old library
// versions, a read-only camera module, the retired library) and others not
// yet, so that both replacing and creating a target are in every table.
FakeSystem InstalledSystem()
{
    FakeSystem system;
    system.disk["C:\\Tess\\Vorlat2.dll"] = {"old Vorlat2.dll", VersionBlock("1, 0, 0, 0")};
    system.disk["C:\\Tess\\QRV3.dll"] = {"old QRV3.dll", std::nullopt};
    system.disk["C:\\Tess\\Readme.wri"] = {"old Readme.wri", std::nullopt};
    system.disk["C:\\Tess\\Quarnite.dll"] = {"old Quarnite.dll", std::nullopt};
    system.disk["C:\\Common\\Korva\\KavoMods\\M4_Mod.kv3"] = {"old M4_Mod.kv3", std::nullopt};
    system.disk["C:\\WINNT\\system32\\Drivers\\KorvaDx.sys"] = {"old KorvaDx.sys", std::nullopt};
    return system;
}

// The same with names beside the targets that no run of the tool made: a
// file and a folder where the old main program and library would go, a
// stray old readme, and the remains of some other tool's new copy and
// absence mark. Each must stay as it is, whatever happens to the update.
FakeSystem SquattedSystem()
{
    FakeSystem system = InstalledSystem();
    system.disk["C:\\Tess\\Tessaline.exe.fixwell-old"] = {"someone's file", std::nullopt};
    system.folders.insert("C:\\Tess\\QRV3.dll.fixwell-old");
    system.disk["C:\\Tess\\Readme.wri.fixwell-old"] = {"stray readme", std::nullopt};
    system.disk["C:\\Tess\\CamCurve.bin.fixwell-new"] = {"other new", std::nullopt};
    system.disk["C:\\Tess\\Quarnite3.dll.fixwell-none"] = {"other none", std::nullopt};
    return system;
}

using Arrange = FakeSystem (*)();
const std::pair<const char*, Arrange> kInstallations[] = {{"installed", InstalledSystem},
                                                          {"with names taken", SquattedSystem}};

// The installation after an update that met no fault.
Files UpdatedInstallation(Arrange arrange = InstalledSystem)
{
    FakeSystem system = arrange();
    const std::set<std::string> folders = system.folders;
    UpdateRun(system).Run();
    EXPECT_EQ(folders, system.folders);
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), system.shown);
    return system.Installation();
}

std::string Describe(const Files& files)
{
    std::string text;
    for (const auto& [path, file] : files)
        text += path + " = " + file.bytes + "\n";
    return text;
}

// Wholly the old installation or wholly the new one, nothing left beside.
testing::AssertionResult OldOrNew(const Files& now, const Files& old, const Files& updated)
{
    if (now == old || now == updated)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "a mixed installation:\n" << Describe(now);
}

// A run without faults after whatever `system` went through completes the update.
void ExpectTheNextRunCompletes(FakeSystem& system, const Files& updated)
{
    system.failAt.clear();
    system.cutAt = -1;
    system.shown.clear();
    UpdateRun(system).Run();
    EXPECT_EQ(kCompleted, system.shown.back());
    EXPECT_TRUE(updated == system.Installation()) << Describe(system.Installation());
}

TEST(UpdateCheckTest, NamesWhatIsMissingAndInstallsNothing)
{
    struct Case {
        const char* name;
        void (*arrange)(FakeSystem&);
        const char* message;
    } cases[] = {
        {"missing source", [](FakeSystem& s) { s.disk.erase("D:\\New\\Vorlat2.dll"); },
         "Missing:\nD:\\New\\Vorlat2.dll\nNothing changed."},
        {"unreadable source", [](FakeSystem& s) { s.unreadable.insert("D:\\New\\KorvaDx.sys"); },
         "Missing:\nD:\\New\\KorvaDx.sys\nNothing changed."},
        // Even a file that would be kept must be there: the update is incomplete.
        {"missing source of a kept file",
         [](FakeSystem& s) {
             s.disk["C:\\Tess\\Vorlat2.dll"].info = VersionBlock("9, 0, 0, 0");
             s.disk.erase("D:\\New\\Vorlat2.dll");
         },
         "Missing:\nD:\\New\\Vorlat2.dll\nNothing changed."},
        {"read-only installation folder", [](FakeSystem& s) { s.readOnlyFolders.insert("C:\\Tess"); },
         "Locked:\nC:\\Tess\nNothing changed."},
        {"read-only drivers folder", [](FakeSystem& s) { s.readOnlyFolders.insert("C:\\WINNT\\system32\\Drivers"); },
         "Locked:\nC:\\WINNT\\system32\\Drivers\nNothing changed."},
        {"full disk", [](FakeSystem& s) { s.freeBytes["c:\\"] = 100; },
         "Full:\nC:\\Tess\nC:\\Common\\Korva\\KavoMods\nC:\\WINNT\\system32\\Drivers\nC:\\Common\\Korva\\Profiles\n"
         "Nothing changed."},
        // A cut update: installed, every later run would find no program.
        {"empty main program", [](FakeSystem& s) { s.disk["D:\\New\\Tessaline.exe"].bytes.clear(); },
         "Damaged:\nD:\\New\\Tessaline.exe\nNothing changed."},
        {"main program without a version", [](FakeSystem& s) { s.disk["D:\\New\\Tessaline.exe"].info.reset(); },
         "Damaged:\nD:\\New\\Tessaline.exe\nNothing changed."},
        {"main program of another version",
         [](FakeSystem& s) { s.disk["D:\\New\\Tessaline.exe"].info = VersionBlock("2, 0, 2, 3000"); },
         "Damaged:\nD:\\New\\Tessaline.exe\nNothing changed."},
        {"empty library", [](FakeSystem& s) { s.disk["D:\\New\\KOLVEX~1.DLL"].bytes.clear(); },
         "Damaged:\nD:\\New\\KOLVEX~1.DLL\nNothing changed."},
        {"every name beside a target taken",
         [](FakeSystem& s) {
             s.folders.insert("C:\\Tess\\Tessaline.exe.fixwell-old");
             for (int n = 2; n <= 9; ++n)
                 s.disk["C:\\Tess\\Tessaline.exe.fixwell-old" + std::to_string(n)] = {"taken", std::nullopt};
         },
         "Taken:\nC:\\Tess\\Tessaline.exe.fixwell-old\nNothing changed."},
        {"everything at once",
         [](FakeSystem& s) {
             s.disk.erase("D:\\New\\Tessaline.exe");
             s.disk.erase("D:\\New\\QZLch2.icm");
             s.readOnlyFolders.insert("C:\\Common\\Korva\\Profiles");
             s.freeBytes["c:\\"] = 10;
         },
         "Missing:\nD:\\New\\QZLch2.icm\nD:\\New\\Tessaline.exe\nLocked:\nC:\\Common\\Korva\\Profiles\n"
         "Full:\nC:\\Tess\nC:\\Common\\Korva\\KavoMods\nC:\\WINNT\\system32\\Drivers\nC:\\Common\\Korva\\Profiles\n"
         "Nothing changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = InstalledSystem();
        system.registry["SOFTWARE\\Korva\\Ombrel|InstallDir"] = "C:\\Ombrel";
        c.arrange(system);
        const Files before = system.Installation();
        UpdateRun(system).Run();
        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", c.message}), system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(before == system.Installation());
        EXPECT_EQ(0, system.rebootPrompts);
        EXPECT_EQ(1u, system.started.size());
    }
}

TEST(UpdateFaultTest, AFailedCopyOrReplacementLeavesTheOldInstallation)
{
    const Files updated = UpdatedInstallation();
    FakeSystem clean = InstalledSystem();
    UpdateRun(clean).Run();
    // The journal, 15 copies, then for each file two renames, or a create
    // and a rename, and the journal again.
    ASSERT_EQ(47u, clean.failables.size());

    for (size_t fault = 0; fault < clean.failables.size(); ++fault) {
        SCOPED_TRACE("failure at " + clean.failables[fault]);
        FakeSystem system = InstalledSystem();
        const Files old = system.Installation();
        system.failAt = {static_cast<int>(fault)};
        UpdateRun(system).Run();
        EXPECT_TRUE(old == system.Installation()) << Describe(system.Installation());
        ASSERT_EQ(2u, system.shown.size());
        const bool journal = clean.failables[fault].rfind("write ", 0) == 0;
        EXPECT_EQ(0u, system.shown[1].rfind(journal ? "Not recorded:\nC:\\Tess\\Fixwell.jnl" : "Not installed:\nC:\\", 0))
            << system.shown[1];
        EXPECT_EQ(0, system.rebootPrompts);

        ExpectTheNextRunCompletes(system, updated);
    }
}

// Files far larger than the tool could hold in memory: an update's help
// file of 70,000,000 bytes over an installed one as large, and a 5 GiB one
// where none was (its size past what 32 bits count).
FakeSystem LargeFilesSystem()
{
    FakeSystem system = InstalledSystem();
    const auto large = [](const std::string& head, uint64_t size) { return FakeFile{head, std::nullopt, size - head.size()}; };
    system.disk["D:\\New\\Tessaline.chm"] = large("new Tessaline.chm", 70'000'000);
    system.disk["C:\\Tess\\Tessaline.chm"] = large("old Tessaline.chm", 70'000'000);
    system.disk["D:\\New\\Tessaline.hlp"] = large("new Tessaline.hlp", uint64_t{5} << 30);
    return system;
}

TEST(UpdateFaultTest, ARunCutOffAnywhereIsUndoneOrFinishedByTheNextRun)
{
    const std::pair<const char*, Arrange> installations[] = {
        kInstallations[0], kInstallations[1], {"with files over 64 MB and 4 GiB", LargeFilesSystem}};
    for (const auto& [installation, arrange] : installations) {
        SCOPED_TRACE(installation);
        const Files updated = UpdatedInstallation(arrange);
        FakeSystem clean = arrange();
        UpdateRun(clean).Run();
        const int changes = static_cast<int>(clean.changes.size());

        for (int cut = 0; cut < changes; ++cut) {
            SCOPED_TRACE("power cut before " + clean.changes[cut]);
            FakeSystem system = arrange();
            const Files old = system.Installation();
            const std::set<std::string> folders = system.folders;
            system.cutAt = cut;
            EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
            system.cutAt = -1;

            // The next run's start puts the installation back in one piece
            // even when it then stops (a source gone), and even when the
            // power goes again while it does.
            const auto stopped = [&](FakeSystem state) {
                state.disk.erase("D:\\New\\Neutral.set");
                UpdateRun(state).Run();
                EXPECT_EQ(folders, state.folders);
                return OldOrNew(state.Installation(), old, updated);
            };
            EXPECT_TRUE(stopped(system));
            // The changes of that start: those before the next run's first copy.
            FakeSystem probe = system;
            probe.changes.clear();
            UpdateRun(probe).Run();
            const auto copy = std::find_if(probe.changes.begin(), probe.changes.end(), [](const std::string& change) {
                return change.rfind("write ", 0) == 0 || change.rfind("copy ", 0) == 0;
            });
            for (int again = 0; again < copy - probe.changes.begin(); ++again) {
                FakeSystem next = system;
                next.changes.clear();
                next.cutAt = again;
                EXPECT_THROW(UpdateRun(next).Run(), PowerCut);
                next.cutAt = -1;
                EXPECT_TRUE(stopped(next)) << "cut again before " << probe.changes[again];
            }

            ExpectTheNextRunCompletes(system, updated);
        }
    }
}

// One file of the update compressed: its copy is told by the installed target alone.
FakeSystem WithACompressedSourceSystem()
{
    FakeSystem system = InstalledSystem();
    system.expanded["D:\\New\\KOLVEX~1.DLL"] = "expanded KOLVEX~1.DLL";
    return system;
}

// A copy that the system says it made whole and that came out short or with
// other bytes (the update's file cut, or its reads failing, once checked:
// the copy takes a failed read for the file's end) is never installed, any
// file of any size: the run names it, takes away what it made and says
// nothing has been changed, never that the update was completed; the next
// run completes.
TEST(UpdateFaultTest, ACopyThatCameOutShortOrOtherIsNamedAndChangesNothing)
{
    const auto halved = [](FakeFile& file) { file.bytes.resize(file.bytes.size() / 2); };
    const char* const chm = "D:\\New\\Tessaline.chm";
    const char* const hlp = "D:\\New\\Tessaline.hlp";
    struct Case {
        const char* name;
        Arrange arrange;
        const char* source;
        std::function<void(FakeFile&)> spoil;
        const char* target;
    } cases[] = {
        {"cut short", InstalledSystem, "D:\\New\\QRV3.dll", halved, "C:\\Tess\\QRV3.dll"},
        {"empty", InstalledSystem, "D:\\New\\QRV3.dll", [](FakeFile& file) { file.bytes.clear(); },
         "C:\\Tess\\QRV3.dll"},
        {"a byte changed", InstalledSystem, "D:\\New\\QRV3.dll", [](FakeFile& file) { file.bytes.back() ^= 1; },
         "C:\\Tess\\QRV3.dll"},
        // The last copied: every other copy is there to take away.
        {"the main program cut short", InstalledSystem, "D:\\New\\Tessaline.exe", halved, test::kInstalledMain},
        {"a compressed file's expanded copy cut short", WithACompressedSourceSystem, "D:\\New\\KOLVEX~1.DLL",
         halved, "C:\\Tess\\Kolvex.dll"},
        {"70,000,000 bytes cut at 60 %", LargeFilesSystem, chm,
         [](FakeFile& file) { file.filler = 42'000'000 - file.bytes.size(); }, "C:\\Tess\\Tessaline.chm"},
        {"70,000,000 bytes, the first changed", LargeFilesSystem, chm, [](FakeFile& file) { file.bytes[0] = 'N'; },
         "C:\\Tess\\Tessaline.chm"},
        {"5 GiB cut by a page", LargeFilesSystem, hlp, [](FakeFile& file) { file.filler -= 4096; },
         "C:\\Tess\\Tessaline.hlp"},
        // Short by exactly 4 GiB: the same size counted in 32 bits.
        {"5 GiB cut by 4 GiB", LargeFilesSystem, hlp, [](FakeFile& file) { file.filler -= uint64_t{1} << 32; },
         "C:\\Tess\\Tessaline.hlp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = c.arrange();
        const Files old = system.Installation();
        system.spoiledCopies[c.source] = c.spoil;
        UpdateRun(system).Run();
        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", std::string("Not installed:\n") + c.target}),
                  system.shown);
        EXPECT_TRUE(old == system.Installation()) << Describe(system.Installation());
        EXPECT_EQ(0, system.rebootPrompts);

        system.spoiledCopies.clear();
        ExpectTheNextRunCompletes(system, UpdatedInstallation(c.arrange));
    }
}

TEST(UpdateFaultTest, AFileThatCannotBePutBackIsNamedAndTheNextRunUndoesTheRest)
{
    const Files updated = UpdatedInstallation();
    FakeSystem clean = InstalledSystem();
    UpdateRun(clean).Run();
    const auto last = std::find(clean.failables.begin(), clean.failables.end(),
                                "rename C:\\Tess\\Tessaline.exe.fixwell-new C:\\Tess\\Tessaline.exe");
    ASSERT_NE(clean.failables.end(), last);
    const int main = static_cast<int>(last - clean.failables.begin());

    // The main program does not take its place, and the first old file put
    // back (QRV3.dll: Quarnite3.dll and CamCurve.bin were new) fails too.
    FakeSystem system = InstalledSystem();
    const Files old = system.Installation();
    system.failAt = {main, main + 1};
    UpdateRun(system).Run();
    ASSERT_EQ(2u, system.shown.size());
    EXPECT_EQ("Not put back:\nC:\\Tess\\QRV3.dll", system.shown[1]);
    EXPECT_TRUE(system.FileExists("C:\\Tess\\QRV3.dll.fixwell-old"));

    // The next run's start puts it back; stopped there, the old installation.
    FakeSystem stopped = system;
    stopped.disk.erase("D:\\New\\Neutral.set");
    stopped.failAt.clear();
    UpdateRun(stopped).Run();
    EXPECT_TRUE(old == stopped.Installation()) << Describe(stopped.Installation());

    ExpectTheNextRunCompletes(system, updated);
}

TEST(UpdateVersionTest, AMainProgramAlreadyUpdatedTakesTheRestOfTheUpdate)
{
    const Files updated = UpdatedInstallation();
    // As an earlier tool left it: the new main program beside an old library.
    FakeSystem mixed;
    UpdateRun(mixed).Run();
    mixed.disk["C:\\Tess\\Vorlat2.dll"] = {"old Vorlat2.dll", VersionBlock("1, 0, 0, 0")};
    mixed.shown.clear();
    mixed.copies.clear();
    UpdateRun(mixed).Run();
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), mixed.shown);
    EXPECT_EQ("new Vorlat2.dll", mixed.disk["C:\\Tess\\Vorlat2.dll"].bytes);
    // Only what is older; a 2.0.3 main program takes no camera files.
    ASSERT_EQ(1u, mixed.copies.size());
    EXPECT_EQ("D:\\New\\Vorlat2.dll", mixed.copies[0].first);

    // Nothing older left: as before, a newer version is installed.
    mixed.shown.clear();
    mixed.copies.clear();
    UpdateRun(mixed).Run();
    EXPECT_EQ(std::vector<std::string>{"A version newer than the one about to be installed is already installed."},
              mixed.shown);
    EXPECT_TRUE(mixed.copies.empty());
}

TEST(UpdateMarkTest, NamesTheToolDidNotMakeAreNeitherUsedNorTouched)
{
    FakeSystem squatted = SquattedSystem();
    const Files before = squatted.Installation();
    UpdateRun(squatted).Run();
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), squatted.shown);
    // The clean update's files, and every name found beside them as it was.
    Files expected = UpdatedInstallation();
    for (const auto& [path, file] : before)
        if (path.find(".fixwell-") != std::string::npos)
            expected.emplace(path, file);
    EXPECT_TRUE(expected == squatted.Installation()) << Describe(squatted.Installation());
    EXPECT_EQ(std::set<std::string>{"C:\\Tess\\QRV3.dll.fixwell-old"}, squatted.folders);
    // The old files went by names of their own.
    EXPECT_NE(squatted.changes.end(), std::find(squatted.changes.begin(), squatted.changes.end(),
                                                "rename C:\\Tess\\Tessaline.exe C:\\Tess\\Tessaline.exe.fixwell-old2"));
}

TEST(UpdateMarkTest, AMarkNoJournalNamesIsNotTrusted)
{
    struct Case {
        const char* name;
        void (*arrange)(FakeSystem&);
        int answer;
        std::vector<std::string> shown;
    } cases[] = {
        {"stray old readme, then No",
         [](FakeSystem& s) { s.disk["C:\\Tess\\Readme.wri.fixwell-old"] = {"stray readme", std::nullopt}; }, 7,
         {"Update to Ver.2.0.3?"}},
        {"new copies of some other run, then No",
         [](FakeSystem& s) {
             s.disk["C:\\Tess\\Vorlat2.dll.fixwell-new"] = {"other", std::nullopt};
             s.disk["C:\\Tess\\Tessaline.exe.fixwell-new"] = {"other", std::nullopt};
         },
         7, {"Update to Ver.2.0.3?"}},
        // Put back only when the tool's own journal says it renamed it.
        {"old main program without its target",
         [](FakeSystem& s) {
             s.disk["C:\\Tess\\Tessaline.exe.fixwell-old"] = s.disk["C:\\Tess\\Tessaline.exe"];
             s.disk.erase("C:\\Tess\\Tessaline.exe");
         },
         6, {"Tessaline has not been installed properly."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = InstalledSystem();
        c.arrange(system);
        system.answer = c.answer;
        const Files before = system.Installation();
        UpdateRun(system).Run();
        EXPECT_EQ(c.shown, system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(before == system.Installation());
        EXPECT_TRUE(system.FileExists("C:\\Tess\\Quarnite.dll"));
    }
}

TEST(UpdateJournalRunTest, AnOldMainProgramWithoutItsTargetIsPutBackFromTheJournal)
{
    for (const auto& [installation, arrange] : kInstallations) {
        SCOPED_TRACE(installation);
        FakeSystem clean = arrange();
        UpdateRun(clean).Run();
        const auto rename = std::find(clean.changes.begin(), clean.changes.end(),
                                      "rename C:\\Tess\\Tessaline.exe.fixwell-new C:\\Tess\\Tessaline.exe");
        ASSERT_NE(clean.changes.end(), rename);

        FakeSystem system = arrange();
        const Files old = system.Installation();
        system.cutAt = static_cast<int>(rename - clean.changes.begin());
        EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
        system.cutAt = -1;
        ASSERT_FALSE(system.FileExists("C:\\Tess\\Tessaline.exe"));

        system.answer = 7;  // IDNO
        system.shown.clear();
        UpdateRun(system).Run();
        EXPECT_EQ(std::vector<std::string>{"Update to Ver.2.0.3?"}, system.shown);
        EXPECT_TRUE(old == system.Installation()) << Describe(system.Installation());
    }
}

TEST(UpdateJournalRunTest, TheJournalNamesEveryFileBeforeItIsChanged)
{
    for (const auto& [installation, arrange] : kInstallations) {
        SCOPED_TRACE(installation);
        FakeSystem system = arrange();
        system.disk["C:\\WINNT\\system32\\Drivers\\KorvaDx.sys"] = {"old KorvaDx.sys", std::nullopt};
        system.inUse.insert("C:\\WINNT\\system32\\Drivers\\KorvaDx.sys");
        const std::string journal = "C:\\Tess\\Fixwell.jnl";
        int checked = 0;
        system.beforeChange = [&](const std::string& change) {
            const std::string text = system.disk.count(journal) ? system.disk[journal].bytes : std::string();
            // The paths of the change, after its verb.
            std::vector<std::string> paths;
            for (size_t at = change.find(' '); at != std::string::npos;) {
                const size_t end = change.find(' ', at + 1);
                const std::string word = change.substr(at + 1, end == std::string::npos ? end : end - at - 1);
                if (word.rfind("C:\\", 0) == 0 && word != journal)
                    paths.push_back(word);
                at = end;
            }
            for (const std::string& path : paths) {
                EXPECT_NE(std::string::npos, text.find(" " + path + "\r\n")) << change;
                ++checked;
            }
            // Nothing that was there before goes until every target is replaced.
            const bool old = change.find("Quarnite.dll") != std::string::npos || change.find(".fixwell-old") != std::string::npos;
            if (change.rfind("remove ", 0) == 0 && old)
                EXPECT_NE(std::string::npos, text.find("phase installed\r\n")) << change;
        };
        UpdateRun(system).Run();
        system.beforeChange = nullptr;
        EXPECT_GT(checked, 45);
        EXPECT_EQ(1, system.rebootPrompts);
    }
}

TEST(UpdateRestartTest, ARunBeforeTheRestartSaysSoAndChangesNothing)
{
    const Files updated = UpdatedInstallation();
    struct Case {
        const char* name;
        std::string inUse;
        bool prompt;
    } cases[] = {
        {"main program", "C:\\Tess\\Tessaline.exe", true},
        {"driver", "C:\\WINNT\\system32\\Drivers\\KorvaDx.sys", true},
        // Untracked: no restart is offered, but the file still waits for one.
        {"library", "C:\\Tess\\Vorlat2.dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = InstalledSystem();
        system.inUse.insert(c.inUse);
        UpdateRun(system).Run();
        EXPECT_EQ(c.prompt ? 1 : 0, system.rebootPrompts);
        ASSERT_EQ(1u, system.atRestart.size());

        const Files waiting = system.Installation();
        system.shown.clear();
        system.changes.clear();
        UpdateRun(system).Run();
        EXPECT_EQ(std::vector<std::string>{"Restart first."}, system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(waiting == system.Installation());

        // After the restart the update is complete, and the journal gone.
        system.inUse.clear();
        system.Restart();
        system.shown.clear();
        UpdateRun(system).Run();
        EXPECT_EQ(std::vector<std::string>{kCompleted}, system.shown);
        EXPECT_TRUE(updated == system.Installation()) << Describe(system.Installation());
    }
}

TEST(UpdateJournalRunTest, AJournalThatCannotBeReadStopsTheRunAndChangesNothing)
{
    // A whole journal of a run cut off while it installed, to damage.
    FakeSystem cut = InstalledSystem();
    cut.cutAt = 5;
    EXPECT_THROW(UpdateRun(cut).Run(), PowerCut);
    const std::string whole = cut.disk.at("C:\\Tess\\Fixwell.jnl").bytes;
    ASSERT_NE(std::string::npos, whole.find("phase installing"));

    struct Case {
        const char* name;
        std::string text;
        bool unreadable;
        uint64_t size;  // the size a read meets; 0: the text's
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), false, 0},
        {"not a journal", "MZ\x90", false, 0},
        {"unreadable", whole, true, 0},
        {"larger than a journal", whole, false, kJournalMaxBytes + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = cut;
        system.cutAt = -1;
        system.changes.clear();
        system.shown.clear();
        system.disk["C:\\Tess\\Fixwell.jnl"].bytes = c.text;
        if (c.unreadable)
            system.unreadable.insert("C:\\Tess\\Fixwell.jnl");
        if (c.size)
            system.sizes["C:\\Tess\\Fixwell.jnl"] = c.size;
        const Files before = system.Installation();
        UpdateRun(system).Run();
        EXPECT_EQ(std::vector<std::string>{"Unreadable record:\nC:\\Tess\\Fixwell.jnl"}, system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(before == system.Installation());
    }
}

// `arrange`'s system with the power cut before the update's change number
// `cut`, its lists of changes and messages emptied for the next run.
FakeSystem CutAt(const Arrange& arrange, size_t cut)
{
    FakeSystem system = arrange();
    system.cutAt = static_cast<int>(cut);
    EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
    system.cutAt = -1;
    system.changes.clear();
    system.shown.clear();
    return system;
}

// `arrange`'s system with the power cut before `change` of an update's run.
FakeSystem CutBefore(Arrange arrange, const std::string& change)
{
    FakeSystem clean = arrange();
    UpdateRun(clean).Run();
    const auto at = std::find(clean.changes.begin(), clean.changes.end(), change);
    EXPECT_NE(clean.changes.end(), at) << change;
    return CutAt(arrange, size_t(at - clean.changes.begin()));
}

// With the main library there before the update, as on a real installation.
FakeSystem WithLibrarySystem()
{
    FakeSystem system = InstalledSystem();
    system.disk["C:\\Tess\\Quarnite3.dll"] = {"old Quarnite3.dll", std::nullopt};
    return system;
}

// The same after a run cut off halfway through its replacements.
FakeSystem HalfReplacedSystem()
{
    return CutBefore(WithLibrarySystem, "rename C:\\Tess\\Readme.wri C:\\Tess\\Readme.wri.fixwell-old");
}

TEST(UpdateRunLockTest, ASecondRunStartedAtAnyChangeOfTheFirstSaysSoAndChangesNothing)
{
    const Files updated = UpdatedInstallation(WithLibrarySystem);
    // The first run from an installed product, and one that first undoes a
    // run cut off: its start-up's changes are the first run's too.
    for (const auto& [start, arrange] :
         {std::pair<const char*, Arrange>{"installed", WithLibrarySystem}, {"after a cut run", HalfReplacedSystem}}) {
        SCOPED_TRACE(start);
        FakeSystem clean = arrange();
        UpdateRun(clean).Run();
        ASSERT_EQ(kCompleted, clean.shown.back());

        for (size_t at = 0; at < clean.changes.size(); ++at) {
            SCOPED_TRACE("second run before " + clean.changes[at]);
            FakeSystem system = arrange();
            system.windowTitles = {"OmbrelMon"};
            system.registry["SOFTWARE\\Korva\\Ombrel|InstallDir"] = "C:\\Ombrel";
            std::vector<std::string> second;
            bool started = false;
            system.beforeChange = [&](const std::string&) {
                if (started || system.changes.size() != at)
                    return;
                started = true;
                const size_t shown = system.shown.size(), changes = system.changes.size();
                const Files before = system.Installation();
                UpdateRun(system).Run();
                second.assign(system.shown.begin() + shown, system.shown.end());
                EXPECT_EQ(changes, system.changes.size());
                EXPECT_TRUE(before == system.Installation());
            };
            UpdateRun(system).Run();
            system.beforeChange = nullptr;
            ASSERT_TRUE(started);
            EXPECT_EQ(std::vector<std::string>{"Another update is running."}, second);
            // It leaves the monitors to the first run.
            EXPECT_EQ(std::vector<std::string>{"OmbrelMon"}, system.closed);
            EXPECT_EQ(1u, system.started.size());
            EXPECT_EQ(kCompleted, system.shown.back());
            EXPECT_TRUE(updated == system.Installation()) << Describe(system.Installation());
        }
    }
}

std::string JournalText(const char* phase, const std::vector<std::string>& lines)
{
    std::string text = std::string("Fixwell journal 2\r\nphase ") + phase + "\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return Journal::Sealed(text);
}

TEST(UpdateJournalRunTest, AJournalNamingAnythingButTheUpdatesOwnFilesIsUnreadableAndChangesNothing)
{
    const std::vector<std::string> qrv = {"file C:\\Tess\\QRV3.dll", "new C:\\Tess\\QRV3.dll.fixwell-new",
                                          "old C:\\Tess\\QRV3.dll.fixwell-old2", "none C:\\Tess\\QRV3.dll.fixwell-none",
                                          "present"};
    const auto with = [&](size_t line, const std::string& instead) {
        std::vector<std::string> lines = qrv;
        lines[line] = instead;
        return lines;
    };
    struct Case {
        const char* name;
        const char* phase;
        std::vector<std::string> lines;
        bool refused;
    } cases[] = {
        // As the tool writes it, with the library it retires.
        {"the tool's own names", "installing", [&] {
             std::vector<std::string> lines = qrv;
             lines.insert(lines.begin(), "retired C:\\Tess\\Quarnite.dll");
             return lines;
         }(), false},
        {"the retired library", "installed", {"retired C:\\Tess\\Quarnite.dll"}, false},
        {"a relative retired file", "installed", {"retired ..\\victim.txt"}, true},
        {"a retired file above the folder", "installed", {"retired C:\\Tess\\..\\victim.txt"}, true},
        {"a retired document", "installed", {"retired C:\\Users\\me\\thesis.doc"}, true},
        {"a retired target", "installed", {"retired C:\\Tess\\Vorlat2.dll"}, true},
        {"a photo as new copy", "installing", with(1, "new D:\\Photos\\DSC_0001.XQV"), true},
        {"a document as old file", "installing", with(2, "old C:\\Users\\me\\report.doc"), true},
        {"another target as old file", "installing", with(2, "old C:\\Tess\\Vorlat2.dll"), true},
        {"a new copy's name for the old file", "installing", with(2, "old C:\\Tess\\QRV3.dll.fixwell-new"), true},
        {"a number the tool never gives", "installing", with(1, "new C:\\Tess\\QRV3.dll.fixwell-new10"), true},
        {"a target in another case", "installing",
         {"file C:\\Tess\\qrv3.dll", "new C:\\Tess\\qrv3.dll.fixwell-new", "old C:\\Tess\\qrv3.dll.fixwell-old",
          "none C:\\Tess\\qrv3.dll.fixwell-none"},
         true},
        {"a target through ..", "installing",
         {"file C:\\Tess\\..\\Tess\\QRV3.dll", "new C:\\Tess\\..\\Tess\\QRV3.dll.fixwell-new",
          "old C:\\Tess\\..\\Tess\\QRV3.dll.fixwell-old", "none C:\\Tess\\..\\Tess\\QRV3.dll.fixwell-none"},
         true},
        {"a foreign target with its absence mark", "installing",
         {"file C:\\Users\\me\\notes.txt", "new C:\\Users\\me\\notes.txt.fixwell-new",
          "old C:\\Users\\me\\notes.txt.fixwell-old", "none C:\\Users\\me\\notes.txt.fixwell-none"},
         true},
        {"a target twice", "installing", [&] {
             std::vector<std::string> twice = qrv;
             twice.insert(twice.end(), qrv.begin(), qrv.end());
             return twice;
         }(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = InstalledSystem();
        system.answer = 7;  // IDNO
        for (const char* victim : {"..\\victim.txt", "C:\\Tess\\..\\victim.txt", "C:\\Users\\me\\thesis.doc",
                                   "D:\\Photos\\DSC_0001.XQV", "C:\\Users\\me\\report.doc", "C:\\Users\\me\\notes.txt"})
            system.disk[victim] = {"the user's", std::nullopt};
        system.disk["C:\\Users\\me\\notes.txt.fixwell-none"] = {};
        // The marks a run that named QRV3.dll left; without that name, its
        // new copy beside the library would show a record that lost its block.
        if (std::find(c.lines.begin(), c.lines.end(), qrv.front()) != c.lines.end()) {
            system.disk["C:\\Tess\\QRV3.dll.fixwell-old2"] = {"old QRV3.dll", std::nullopt};
            system.disk["C:\\Tess\\QRV3.dll.fixwell-new"] = {"new QRV3.dll", std::nullopt};
        }
        system.disk["C:\\Tess\\Fixwell.jnl"] = {JournalText(c.phase, c.lines), std::nullopt};
        const Files before = system.Installation();
        UpdateRun(system).Run();
        if (!c.refused) {
            // Its own names only: acted on, then the question.
            EXPECT_EQ(std::vector<std::string>{"Update to Ver.2.0.3?"}, system.shown);
            EXPECT_FALSE(system.FileExists("C:\\Tess\\Fixwell.jnl"));
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{"Unreadable record:\nC:\\Tess\\Fixwell.jnl"}, system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(before == system.Installation()) << Describe(system.Installation());
    }
}

// As if the updater had written the record so: sealed again after the edit.
void EditJournal(FakeSystem& system, const std::string& from, const std::string& to)
{
    std::string& text = system.disk.at("C:\\Tess\\Fixwell.jnl").bytes;
    const size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    text.replace(at, from.size(), to);
    text = Journal::Sealed(text.substr(0, text.rfind("end ")));
}

TEST(UpdateJournalRunTest, AJournalTheDiskDoesNotBearOutChangesNothingAndSaysToInstallAgain)
{
    struct Case {
        const char* name;
        const char* cutBefore;
        void (*damage)(FakeSystem&);
    } cases[] = {
        // The library renamed aside, its new copy not yet in place.
        {"the old file's number changed", "rename C:\\Tess\\Quarnite3.dll.fixwell-new C:\\Tess\\Quarnite3.dll",
         [](FakeSystem& s) {
             EditJournal(s, "old C:\\Tess\\Quarnite3.dll.fixwell-old\r\n",
                         "old C:\\Tess\\Quarnite3.dll.fixwell-old2\r\n");
         }},
        // A new file where there was none, its absence mark beside it.
        {"the absence mark's number changed", "rename C:\\Tess\\QRV3.dll C:\\Tess\\QRV3.dll.fixwell-old",
         [](FakeSystem& s) {
             EditJournal(s, "none C:\\Tess\\CamCurve.bin.fixwell-none\r\n",
                         "none C:\\Tess\\CamCurve.bin.fixwell-none3\r\n");
         }},
        {"an absence mark beside a target that was there", "copy C:\\Tess\\CamCurve.bin.fixwell-new",
         [](FakeSystem& s) { s.disk["C:\\Tess\\Tessaline.exe.fixwell-none"] = {}; }},
        {"a target gone after the update was installed", "remove C:\\Tess\\Quarnite.dll",
         [](FakeSystem& s) { s.disk.erase("C:\\Tess\\Vorlat2.dll"); }},
        // The new library in place: its old file is under another name.
        {"the old file's number changed after the new copy took its place",
         "create C:\\Tess\\Tessaline.chm.fixwell-none",
         [](FakeSystem& s) {
             EditJournal(s, "old C:\\Tess\\QRV3.dll.fixwell-old\r\n", "old C:\\Tess\\QRV3.dll.fixwell-old2\r\n");
         }},
        {"installed before the main program took its place",
         "rename C:\\Tess\\Tessaline.exe C:\\Tess\\Tessaline.exe.fixwell-old",
         [](FakeSystem& s) { EditJournal(s, "phase installing\r\n", "phase installed\r\n"); }},
        {"an absence mark that holds something", "create C:\\Tess\\Tessaline.chm.fixwell-none",
         [](FakeSystem& s) { s.disk["C:\\Tess\\CamCurve.bin.fixwell-none"].bytes = "someone's"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = CutBefore(WithLibrarySystem, c.cutBefore);
        c.damage(system);
        system.answer = 7;  // IDNO
        const Files before = system.Installation();
        UpdateRun(system).Run();
        EXPECT_EQ(std::vector<std::string>{"Record and disk differ:\nC:\\Tess\\Fixwell.jnl"}, system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(before == system.Installation()) << Describe(system.Installation());
    }
}


const char* const kRecord = "C:\\Tess\\Fixwell.jnl";

std::vector<std::string> RecordLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The installed files alone, without the names beside them and the record:
// what the user runs.
Files TargetsOf(const Files& files)
{
    Files targets;
    for (const auto& [path, file] : files)
        if (path.find(".fixwell-") == std::string::npos && path != kRecord)
            targets.emplace(path, file);
    return targets;
}

// A record as a hand or a tool may change it: an old file's number changed
// to each of 2 to 9, a target's block removed, the phase line changed.
std::vector<std::pair<std::string, std::string>> EditsOf(const std::string& record)
{
    std::vector<std::pair<std::string, std::string>> edits;
    const std::vector<std::string> lines = RecordLines(record);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("old ", 0) == 0) {
            const std::string base = line.substr(0, line.find(".fixwell-old") + 12);
            for (int n = 2; n <= 9; ++n) {
                std::vector<std::string> edited = lines;
                edited[i] = base + std::to_string(n);
                if (edited[i] != line)
                    edits.push_back({line + " numbered " + std::to_string(n), Joined(edited)});
            }
        } else if (line.rfind("file ", 0) == 0) {
            size_t end = i + 1;
            while (end < lines.size() && lines[end].rfind("file ", 0) != 0 && lines[end].rfind("end", 0) != 0)
                ++end;
            std::vector<std::string> edited = lines;
            edited.erase(edited.begin() + i, edited.begin() + end);
            edits.push_back({line + " removed", Joined(edited)});
        } else if (line.rfind("phase ", 0) == 0) {
            std::vector<std::string> edited = lines;
            edited[i] = line == "phase installed" ? "phase installing" : "phase installed";
            edits.push_back({line + " changed", Joined(edited)});
        }
    }
    return edits;
}

TEST(UpdateJournalRunTest, AnEditedRecordOfARunCutAnywhereIsRefusedAndChangesNothing)
{
    int runs = 0, refused = 0, mixed = 0;
    for (const auto& [installation, arrange] : kInstallations) {
        SCOPED_TRACE(installation);
        const Files updated = UpdatedInstallation(arrange);
        FakeSystem clean = arrange();
        const Files old = clean.Installation();
        UpdateRun(clean).Run();
        for (size_t cut = 0; cut < clean.changes.size(); ++cut) {
            FakeSystem system = CutAt(arrange, cut);
            if (!system.FileExists(kRecord))
                continue;
            // Every change goes through the fake's change list: while it is
            // empty the disk is as it was, and the same system serves the next edit.
            system.answer = 7;  // IDNO: what the run did before the question stays
            FakeSystem edited = system;
            for (const auto& [edit, text] : EditsOf(system.disk.at(kRecord).bytes)) {
                edited.disk[kRecord].bytes = text;
                edited.shown.clear();
                UpdateRun(edited).Run();
                ++runs;
                const bool ok = edited.shown == std::vector<std::string>{"Unreadable record:\nC:\\Tess\\Fixwell.jnl"} &&
                                edited.changes.empty();
                refused += ok;
                if (!ok && runs - refused <= 5)
                    ADD_FAILURE() << "cut before " << clean.changes[cut] << ", " << edit << ": "
                                  << (edited.shown.empty() ? "" : edited.shown.back()) << "\n"
                                  << Describe(edited.Installation());
                if (edited.changes.empty())
                    continue;
                // Mixed by the run itself, not by the cut.
                const Files targets = TargetsOf(edited.Installation());
                mixed += targets != TargetsOf(old) && targets != TargetsOf(updated);
                edited = system;
            }
        }
    }
    std::printf("edited records: %d runs, %d refused, %d left mixed by the run\n", runs, refused, mixed);
    EXPECT_EQ(runs, refused);
    EXPECT_EQ(0, mixed);
    EXPECT_GT(runs, 15000);
}

// A record as a tool that "repairs" text files, or a backup of another
// update, may leave it, sealed again so that only the disk can tell: each
// target's block removed, the phase changed, the retired line removed.
std::vector<std::pair<std::string, std::string>> SealedEditsOf(const std::string& record)
{
    std::vector<std::string> lines = RecordLines(record);
    lines.pop_back();  // "end": sealed again below
    std::vector<std::pair<std::string, std::string>> edits;
    const auto add = [&](const std::string& edit, const std::vector<std::string>& edited) {
        edits.push_back({edit, Journal::Sealed(Joined(edited))});
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::vector<std::string> edited = lines;
        if (line.rfind("file ", 0) == 0) {
            size_t end = i + 1;
            while (end < lines.size() && lines[end].rfind("file ", 0) != 0)
                ++end;
            edited.erase(edited.begin() + i, edited.begin() + end);
            add(line + " removed", edited);
        } else if (line.rfind("retired ", 0) == 0) {
            edited.erase(edited.begin() + i);
            add(line + " removed", edited);
        } else if (line.rfind("phase ", 0) == 0) {
            edited[i] = line == "phase installed" ? "phase installing" : "phase installed";
            add(line + " changed", edited);
        }
    }
    return edits;
}

// The new main program beside the old files, as an earlier tool left it: the
// update keeps it and takes no camera files, so its record leaves those out,
// and the target it replaces last, an old profile, was there. Beside two of
// the targets left out, files of such names with bytes of their own, which
// no run of this update made.
FakeSystem MainProgramNewSystem()
{
    FakeSystem system = InstalledSystem();
    system.disk[test::kInstalledMain] = system.disk.at("D:\\New\\Tessaline.exe");
    system.disk["C:\\Common\\Korva\\Profiles\\QZLch2.icm"] = {"old QZLch2.icm", std::nullopt};
    system.disk["C:\\Tess\\Tessaline.exe.fixwell-new"] = {"other new", std::nullopt};
    system.disk["C:\\Common\\Korva\\KavoMods\\M4_Mod.kv3.fixwell-old"] = {"someone's file", std::nullopt};
    return system;
}

// What the edited records of a run cut before each of its changes did.
struct EditedRecordRuns {
    int runs = 0, refused = 0, mixed = 0, falselyCompleted = 0, changedWhenRefused = 0;
};

// The record of `arrange`'s run cut before each of its changes, as written
// and after each of `editsOf`'s edits, answered No and Yes: once the tool has
// acted the files are wholly the old or the new ones, "completed" is said
// only over what a whole update leaves, and a refused record has changed
// nothing. Adds to `totals`; prints the installation's figures.
void RunEditedRecords(const char* installation, Arrange arrange, const char* kind,
                      std::vector<std::pair<std::string, std::string>> (*editsOf)(const std::string&),
                      EditedRecordRuns& totals)
{
    SCOPED_TRACE(installation);
    const Files updated = UpdatedInstallation(arrange);
    FakeSystem clean = arrange();
    const Files old = TargetsOf(clean.Installation());
    UpdateRun(clean).Run();
    int runs = 0, refused = 0, faults = 0;
    for (size_t cut = 0; cut < clean.changes.size(); ++cut) {
        FakeSystem system = CutAt(arrange, cut);
        if (!system.FileExists(kRecord))
            continue;
        {
            // As written, the record is acted on: undone or finished.
            SCOPED_TRACE("cut " + std::to_string(cut) + " before " + clean.changes[cut] + ", as written");
            FakeSystem asWritten = system;
            asWritten.answer = 7;  // IDNO
            UpdateRun(asWritten).Run();
            EXPECT_FALSE(asWritten.FileExists(kRecord));
            EXPECT_TRUE(OldOrNew(TargetsOf(asWritten.Installation()), old, TargetsOf(updated)));
        }
        for (const auto& [edit, text] : editsOf(system.disk.at(kRecord).bytes)) {
            FakeSystem edited;
            for (const int answer : {7, 6}) {  // IDNO, IDYES
                // A run that did not ask is the run of either answer.
                if (answer == 7 || std::count(edited.shown.begin(), edited.shown.end(), "Update to Ver.2.0.3?")) {
                    edited = system;
                    edited.disk[kRecord].bytes = text;
                    edited.answer = answer;
                    UpdateRun(edited).Run();
                }
                ++runs;
                const Files now = edited.Installation();
                const bool refusal =
                    edited.shown == std::vector<std::string>{"Record and disk differ:\nC:\\Tess\\Fixwell.jnl"} ||
                    edited.shown == std::vector<std::string>{"Unreadable record:\nC:\\Tess\\Fixwell.jnl"} ||
                    edited.shown == std::vector<std::string>{"Earlier updater's record:\nC:\\Tess\\Fixwell.jnl"};
                refused += refusal;
                // Mixed: the files the user runs; completed: as a whole update leaves them.
                std::string fault;
                if (refusal && !edited.changes.empty())
                    fault = "refused after a change";
                else if (!edited.changes.empty() && TargetsOf(now) != old && TargetsOf(now) != TargetsOf(updated))
                    fault = "left mixed";
                else if (std::count(edited.shown.begin(), edited.shown.end(), kCompleted) && now != updated)
                    fault = "completed over an installation that is not the new one";
                totals.mixed += fault == "left mixed";
                totals.falselyCompleted += fault.rfind("completed", 0) == 0;
                totals.changedWhenRefused += fault.rfind("refused", 0) == 0;
                if (!fault.empty() && ++faults <= 3)
                    ADD_FAILURE() << fault << ": cut " << cut << " before " << clean.changes[cut] << ", " << edit
                                  << (answer == 6 ? ", Yes" : ", No") << "\n"
                                  << (edited.shown.empty() ? "" : edited.shown.back()) << "\n"
                                  << Describe(now);
            }
        }
    }
    totals.runs += runs;
    totals.refused += refused;
    std::printf("%s, %s: %d runs, %d refused; so far %d left mixed, %d completed over one not new, %d refused "
                "after a change\n",
                installation, kind, runs, refused, totals.mixed, totals.falselyCompleted, totals.changedWhenRefused);
}

TEST(UpdateJournalRunTest, ARecordSealedAgainAfterAnEditNeverLeavesAMixedInstallation)
{
    EditedRecordRuns totals;
    const std::pair<const char*, Arrange> installations[] = {
        kInstallations[0], kInstallations[1], {"main program new", MainProgramNewSystem}};
    for (const auto& [installation, arrange] : installations)
        RunEditedRecords(installation, arrange, "sealed edited records", SealedEditsOf, totals);
    EXPECT_EQ(0, totals.mixed);
    EXPECT_EQ(0, totals.falselyCompleted);
    EXPECT_EQ(0, totals.changedWhenRefused);
}

// The installation as a reinstall leaves it: every file it installs as it
// was, what the update added and the names beside the files left as they are.
void Reinstall(FakeSystem& system, const Files& installed)
{
    for (const auto& [path, file] : installed)
        system.disk[path] = file;
}

TEST(UpdateWayOutTest, TenCutUpdatesTakenOutOfByReinstallingLeaveNothingAndTheNextCompletes)
{
    const Files updated = UpdatedInstallation(WithACompressedSourceSystem);
    FakeSystem clean = WithACompressedSourceSystem();
    const Files installed = clean.Installation();

    FakeSystem system = WithACompressedSourceSystem();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Cut at points spread over the run, its record then damaged: the way
        // out the message gives is the only one.
        system.changes.clear();
        FakeSystem whole = system;
        UpdateRun(whole).Run();
        ASSERT_EQ(kCompleted, whole.shown.back());
        system.cutAt = 2 + round * (static_cast<int>(whole.changes.size()) - 4) / 10;
        EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
        system.cutAt = -1;
        ASSERT_TRUE(system.FileExists(kRecord));
        system.disk[kRecord].bytes = "damaged";
        system.shown.clear();
        UpdateRun(system).Run();
        EXPECT_EQ(std::vector<std::string>{"Unreadable record:\nC:\\Tess\\Fixwell.jnl"}, system.shown);

        Reinstall(system, installed);
        system.RemoveFile(kRecord);
    }
    ExpectTheNextRunCompletes(system, updated);
}

// The record as the updater wrote it before this one: first line and "end"
// alone, and, before that, without the targets that were there.
std::string EarlierRecord(const std::string& record, bool withPresent)
{
    std::vector<std::string> lines;
    for (const std::string& line : RecordLines(record))
        if (withPresent || line != "present")
            lines.push_back(line);
    lines.front() = "Fixwell journal";
    lines.back() = "end";
    return Joined(lines);
}

TEST(UpdateJournalRunTest, AnEarlierUpdatersRecordOfARunCutWhileCopyingIsUndoneAndAnyOtherSaysWhereItComesFrom)
{
    for (const auto& [installation, arrange] :
         {kInstallations[0], std::pair<const char*, Arrange>{"with the library", WithLibrarySystem}}) {
        SCOPED_TRACE(installation);
        const Files updated = UpdatedInstallation(arrange);
        FakeSystem clean = arrange();
        const Files old = clean.Installation();
        UpdateRun(clean).Run();
        int undone = 0, refused = 0;
        for (size_t cut = 0; cut < clean.changes.size(); ++cut) {
            const bool copying = std::all_of(clean.changes.begin(), clean.changes.begin() + cut, [](const std::string& c) {
                return c.rfind("write ", 0) == 0 || c.rfind("copy ", 0) == 0;
            });
            for (const bool withPresent : {false, true}) {
                SCOPED_TRACE("cut before " + clean.changes[cut] + (withPresent ? ", with present" : ""));
                FakeSystem system = CutAt(arrange, cut);
                if (!system.FileExists(kRecord))
                    continue;
                system.disk[kRecord].bytes = EarlierRecord(system.disk[kRecord].bytes, withPresent);
                system.answer = 7;  // IDNO
                const Files before = system.Installation();
                UpdateRun(system).Run();
                if (copying) {
                    // Only its new copies were made: taken away, the old installation.
                    ++undone;
                    EXPECT_EQ(std::vector<std::string>{"Update to Ver.2.0.3?"}, system.shown);
                    EXPECT_TRUE(old == system.Installation()) << Describe(system.Installation());
                    system.answer = 6;  // IDYES
                    ExpectTheNextRunCompletes(system, updated);
                } else {
                    ++refused;
                    EXPECT_EQ(std::vector<std::string>{"Earlier updater's record:\nC:\\Tess\\Fixwell.jnl"},
                              system.shown);
                    EXPECT_TRUE(system.changes.empty()) << system.changes.front();
                    EXPECT_TRUE(before == system.Installation());
                }
            }
        }
        std::printf("%s: earlier records, %d undone while copying, %d refused\n", installation, undone, refused);
    }
}

// A record changed twice, sealed again: its phase changed and, with it, each
// target's block removed in turn.
std::vector<std::pair<std::string, std::string>> TwiceEditedOf(const std::string& record)
{
    std::vector<std::string> lines = RecordLines(record);
    lines.pop_back();  // "end": sealed again below
    const auto phase = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("phase ", 0) == 0;
    });
    *phase = *phase == "phase installed" ? "phase installing" : "phase installed";
    std::vector<std::pair<std::string, std::string>> edits;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("file ", 0) != 0)
            continue;
        size_t end = i + 1;
        while (end < lines.size() && lines[end].rfind("file ", 0) != 0)
            ++end;
        std::vector<std::string> edited = lines;
        edited.erase(edited.begin() + i, edited.begin() + end);
        edits.push_back({*phase + ", " + lines[i] + " removed", Journal::Sealed(Joined(edited))});
    }
    return edits;
}

// As above, in the format before every target was named: no "kept" lines.
std::vector<std::pair<std::string, std::string>> TwiceEditedWithoutKeptOf(const std::string& record)
{
    std::vector<std::string> lines;
    for (const std::string& line : RecordLines(record))
        if (line.rfind("kept ", 0) != 0)
            lines.push_back(line);
    lines.front() = "Fixwell journal 2";
    lines.pop_back();  // "end": sealed again below
    std::vector<std::pair<std::string, std::string>> edits;
    for (auto& [what, text] : TwiceEditedOf(Journal::Sealed(Joined(lines))))
        edits.push_back({"without kept lines, " + what, text});
    return edits;
}

// The record in an earlier updater's format, with and without the targets
// that were there, its phase changed.
std::vector<std::pair<std::string, std::string>> EarlierChangedOf(const std::string& record)
{
    std::vector<std::pair<std::string, std::string>> edits;
    for (const bool withPresent : {false, true}) {
        std::string text = EarlierRecord(record, withPresent);
        for (const auto& [from, to] : {std::pair<const char*, const char*>{"phase installed\r\n", "phase installing\r\n"},
                                       {"phase installing\r\n", "phase installed\r\n"}}) {
            const size_t at = text.find(from);
            if (at != std::string::npos) {
                edits.push_back({std::string("earlier format") + (withPresent ? " with present" : "") +
                                     ", phase changed",
                                 text.replace(at, std::strlen(from), to)});
                break;
            }
        }
    }
    return edits;
}

// As above, with a record changed in two ways at once, or written in an
// earlier updater's format and then changed, and over an installation whose
// first target was there before the run too.
TEST(UpdateJournalRunTest, ARecordEditedTwiceOrInAnEarlierFormatNeverLeavesAMixedInstallation)
{
    EditedRecordRuns totals;
    const std::pair<const char*, Arrange> installations[] = {kInstallations[0],
                                                             kInstallations[1],
                                                             {"main program new", MainProgramNewSystem},
                                                             {"with the library", WithLibrarySystem}};
    for (const auto& [installation, arrange] : installations) {
        RunEditedRecords(installation, arrange, "records edited twice", TwiceEditedOf, totals);
        RunEditedRecords(installation, arrange, "records without kept lines edited twice", TwiceEditedWithoutKeptOf,
                         totals);
        RunEditedRecords(installation, arrange, "earlier records changed", EarlierChangedOf, totals);
    }
    std::printf("edited twice or earlier and changed: %d runs, %d refused, %d left mixed, %d completed over one "
                "not new\n",
                totals.runs, totals.refused, totals.mixed, totals.falselyCompleted);
    EXPECT_EQ(0, totals.mixed);
    EXPECT_EQ(0, totals.falselyCompleted);
    EXPECT_EQ(0, totals.changedWhenRefused);
}

// The power cut while the record is written, its copy beside it holding
// whatever reached the disk: the next run removes the copy once the record
// has been acted on, answered No or Yes, and leaves a file of that name
// that holds anything else; a record it refuses leaves the copy too.
const char* const kCopy = "C:\\Tess\\Fixwell.jnl.fixwell-new";

TEST(UpdateJournalRunTest, ACopyOfTheRecordThatAWriteCutOffLeftGoesWithTheNextRun)
{
    const std::pair<const char*, std::function<std::string(const std::string&)>> leaves[] = {
        {"nothing", nullptr},
        {"an empty copy", [](const std::string&) { return std::string(); }},
        {"zeros", [](const std::string& bytes) { return std::string(bytes.size(), '\0'); }},
        {"half the record", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }},
        {"part of the first line", [](const std::string& bytes) { return bytes.substr(0, 9); }},
        {"the whole record", [](const std::string& bytes) { return bytes; }},
    };
    for (const bool squatted : {false, true}) {
        // Someone's file under the copy's first name: the record goes through the next.
        const auto arrange = [squatted] {
            FakeSystem system = InstalledSystem();
            if (squatted)
                system.disk[kCopy] = {"Fixwell journal notes", std::nullopt};
            return system;
        };
        FakeSystem clean = arrange();
        UpdateRun(clean).Run();
        const Files updated = clean.Installation();
        const Files old = arrange().Installation();
        for (size_t cut = 0; cut < clean.changes.size(); ++cut) {
            if (clean.changes[cut] != std::string("write ") + kRecord)
                continue;
            for (const auto& [leaving, cutCopy] : leaves) {
                for (const int answer : {7, 6}) {  // IDNO, IDYES
                    SCOPED_TRACE(std::string(squatted ? "someone's file beside, " : "") + "cut " + std::to_string(cut) +
                                 " leaving " + leaving + (answer == 6 ? ", Yes" : ", No"));
                    FakeSystem system = arrange();
                    system.cutCopy = cutCopy;
                    system.cutAt = static_cast<int>(cut);
                    EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
                    system.cutAt = -1;
                    const std::string copy = squatted ? std::string(kCopy) + "2" : kCopy;
                    EXPECT_EQ(cutCopy != nullptr, system.FileExists(copy));

                    // Refused: nothing changes, the copy included.
                    if (system.FileExists(kRecord)) {
                        FakeSystem refused = system;
                        refused.disk[kRecord].bytes = "damaged";
                        refused.changes.clear();
                        UpdateRun(refused).Run();
                        EXPECT_TRUE(refused.changes.empty()) << refused.changes.front();
                    }

                    system.answer = answer;
                    system.shown.clear();
                    UpdateRun(system).Run();
                    EXPECT_FALSE(system.FileExists(copy));
                    EXPECT_TRUE(system.Installation() == (answer == 6 ? updated : old))
                        << Describe(system.Installation());
                    if (answer == 6)
                        EXPECT_EQ(kCompleted, system.shown.back());
                }
                // Without a replacing rename (Windows 9x) the old record goes
                // first: cut before the rename, the whole new one is the record.
                if (std::string(leaving) != "the whole record")
                    continue;
                for (const int answer : {7, 6}) {
                    SCOPED_TRACE(std::string(squatted ? "someone's file beside, " : "") + "cut " + std::to_string(cut) +
                                 " after the record's removal" + (answer == 6 ? ", Yes" : ", No"));
                    FakeSystem system = arrange();
                    system.cutCopy = cutCopy;
                    system.cutAt = static_cast<int>(cut);
                    EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
                    system.cutAt = -1;
                    // The second write: every target replaced.
                    const bool replaced = system.FileExists(kRecord);
                    system.disk.erase(kRecord);
                    system.answer = answer;
                    system.shown.clear();
                    UpdateRun(system).Run();
                    EXPECT_TRUE(system.Installation() == (replaced || answer == 6 ? updated : old))
                        << Describe(system.Installation());
                    EXPECT_EQ(replaced || answer == 6,
                              std::count(system.shown.begin(), system.shown.end(), kCompleted) == 1);
                }
            }
        }
    }
}

// Names of the tool's own making, as a cut run leaves them once its record
// is gone: those that hold nothing of their own go before the copy, the
// rest stay; nothing goes while the update does not start.
TEST(UpdateWayOutTest, MarksHoldingNothingOfTheirOwnAreTakenAwayWhenTheUpdateStarts)
{
    const auto arrange = [](FakeSystem& s) {
        s.disk["C:\\Tess\\QRV3.dll.fixwell-old3"] = s.disk["C:\\Tess\\QRV3.dll"];
        s.disk["C:\\Tess\\Vorlat2.dll.fixwell-new"] = s.disk["D:\\New\\Vorlat2.dll"];
        s.disk["C:\\Tess\\Kolvex.dll.fixwell-none2"] = {};
        s.disk["C:\\Common\\Korva\\KavoMods\\M4_Mod.kv3.fixwell-new9"] = {"", std::nullopt};
        // Bytes of their own: an old file the reinstall did not put back, someone's file.
        s.disk["C:\\Tess\\Readme.wri.fixwell-old"] = {"older Readme.wri", std::nullopt};
        s.disk["C:\\Tess\\CamCurve.bin.fixwell-none"] = {"someone's", std::nullopt};
        s.folders.insert("C:\\Tess\\Neutral.set.fixwell-new");
        // Larger than the tool could hold: its target's bytes, and bytes of its own.
        const FakeFile large{"old Tessaline.chm", std::nullopt, 70'000'000};
        s.disk["C:\\Tess\\Tessaline.chm"] = large;
        s.disk["C:\\Tess\\Tessaline.chm.fixwell-old2"] = large;
        s.disk["C:\\Tess\\Tessaline.chm.fixwell-new"] = {"Old Tessaline.chm", std::nullopt, 70'000'000};
        // Not of the update's targets.
        s.disk["C:\\Tess\\Notes.txt.fixwell-none"] = {};
    };
    const std::vector<std::string> spare = {
        "C:\\Tess\\QRV3.dll.fixwell-old3", "C:\\Tess\\Vorlat2.dll.fixwell-new",
        "C:\\Tess\\Kolvex.dll.fixwell-none2", "C:\\Common\\Korva\\KavoMods\\M4_Mod.kv3.fixwell-new9",
        "C:\\Tess\\Tessaline.chm.fixwell-old2"};
    struct Case {
        const char* name;
        int answer;
        bool sourceMissing;
        bool completes;
    } cases[] = {
        {"completed", 6, false, true},
        {"answered No", 7, false, false},
        {"a file of the update missing", 6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = InstalledSystem();
        arrange(system);
        system.answer = c.answer;
        if (c.sourceMissing)
            system.disk.erase("D:\\New\\Neutral.set");
        const Files before = system.Installation();
        UpdateRun(system).Run();
        Files expected = before;
        if (c.completes) {
            EXPECT_EQ(kCompleted, system.shown.back());
            expected = UpdatedInstallation();
            for (const auto& [path, file] : before)
                if (path.find(".fixwell-") != std::string::npos &&
                    std::find(spare.begin(), spare.end(), path) == spare.end())
                    expected.emplace(path, file);
        }
        EXPECT_TRUE(expected == system.Installation()) << Describe(system.Installation());
        EXPECT_EQ(std::set<std::string>{"C:\\Tess\\Neutral.set.fixwell-new"}, system.folders);
    }
}

// Files that are there but could not be read whole are never taken for empty,
// for the same bytes as another or for the tool's own: beside the targets with
// no record (marks that would otherwise be spare, and a target a spare-looking
// mark is compared with), a copy of the record, and an absence mark that the
// record of a cut run names. The run names them and changes nothing.
TEST(UpdateWayOutTest, AFileThatCouldNotBeReadWholeIsNamedAndChangesNothing)
{
    FakeSystem clean = InstalledSystem();
    UpdateRun(clean).Run();
    const auto mainReplaced = std::find_if(clean.changes.begin(), clean.changes.end(), [](const std::string& change) {
        return change.rfind("rename C:\\Tess\\Tessaline.exe ", 0) == 0;
    });
    ASSERT_NE(clean.changes.end(), mainReplaced);
    const size_t beforeMain = size_t(mainReplaced - clean.changes.begin());
    const char* const none = "C:\\Tess\\Quarnite3.dll.fixwell-none";

    struct Case {
        const char* name;
        std::function<FakeSystem()> arrange;
        std::vector<std::string> shown;
    } cases[] = {
        {"marks beside the targets",
         [] {
             FakeSystem s = InstalledSystem();
             s.disk["C:\\Tess\\QRV3.dll.fixwell-old"] = s.disk["C:\\Tess\\QRV3.dll"];
             s.disk["C:\\Tess\\Kolvex.dll.fixwell-none"] = {};
             s.unreadable = {"C:\\Tess\\QRV3.dll.fixwell-old", "C:\\Tess\\Kolvex.dll.fixwell-none"};
             return s;
         },
         {"Update to Ver.2.0.3?",
          "Not read:\nC:\\Tess\\QRV3.dll.fixwell-old\nC:\\Tess\\Kolvex.dll.fixwell-none\nNothing changed."}},
        {"the target of a spare-looking mark",
         [] {
             FakeSystem s = InstalledSystem();
             s.disk["C:\\Tess\\Readme.wri.fixwell-old2"] = s.disk["C:\\Tess\\Readme.wri"];
             s.unreadable = {"C:\\Tess\\Readme.wri"};
             return s;
         },
         {"Update to Ver.2.0.3?", "Not read:\nC:\\Tess\\Readme.wri\nNothing changed."}},
        // Its bytes those of its target, larger than the tool could hold,
        // and read through until a read failed.
        {"a large mark",
         [] {
             FakeSystem s = InstalledSystem();
             s.disk["C:\\Tess\\QRV3.dll"].filler = uint64_t{5} << 30;
             s.disk["C:\\Tess\\QRV3.dll.fixwell-old"] = s.disk["C:\\Tess\\QRV3.dll"];
             s.unreadable = {"C:\\Tess\\QRV3.dll.fixwell-old"};
             return s;
         },
         {"Update to Ver.2.0.3?", "Not read:\nC:\\Tess\\QRV3.dll.fixwell-old\nNothing changed."}},
        {"a copy of the record larger than a record",
         [] {
             FakeSystem s = InstalledSystem();
             s.disk[kCopy] = {};
             s.sizes[kCopy] = kJournalMaxBytes + 1;
             return s;
         },
         {"Not read:\nC:\\Tess\\Fixwell.jnl.fixwell-new\nNothing changed."}},
        {"a copy of the record",
         [] {
             FakeSystem s = InstalledSystem();
             s.disk[kCopy] = {};
             s.unreadable = {kCopy};
             return s;
         },
         {"Not read:\nC:\\Tess\\Fixwell.jnl.fixwell-new\nNothing changed."}},
        {"an absence mark the record names",
         [&] {
             FakeSystem s = CutAt(InstalledSystem, beforeMain);
             EXPECT_TRUE(s.FileExists(none));
             s.unreadable = {none};
             return s;
         },
         {std::string("Not read:\n") + none + "\nNothing changed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system = c.arrange();
        const Files before = system.Installation();
        UpdateRun(system).Run();
        EXPECT_EQ(c.shown, system.shown);
        EXPECT_TRUE(system.changes.empty()) << system.changes.front();
        EXPECT_TRUE(before == system.Installation()) << Describe(system.Installation());
    }
}

}  // namespace
}  // namespace fixwell
