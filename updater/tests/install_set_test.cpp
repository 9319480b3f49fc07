#include "updater/install_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

// The installation after an update that met no fault.
Files UpdatedInstallation()
{
    FakeSystem system = InstalledSystem();
    UpdateRun(system).Run();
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
    // 15 copies, then for each file two renames, or a create and a rename.
    ASSERT_EQ(45u, clean.failables.size());

    for (size_t fault = 0; fault < clean.failables.size(); ++fault) {
        SCOPED_TRACE("failure at " + clean.failables[fault]);
        FakeSystem system = InstalledSystem();
        const Files old = system.Installation();
        system.failAt = {static_cast<int>(fault)};
        UpdateRun(system).Run();
        EXPECT_TRUE(old == system.Installation()) << Describe(system.Installation());
        ASSERT_EQ(2u, system.shown.size());
        EXPECT_EQ(0u, system.shown[1].rfind("Not installed:\nC:\\", 0)) << system.shown[1];
        EXPECT_EQ(0, system.rebootPrompts);

        ExpectTheNextRunCompletes(system, updated);
    }
}

TEST(UpdateFaultTest, ARunCutOffAnywhereIsUndoneOrFinishedByTheNextRun)
{
    const Files updated = UpdatedInstallation();
    FakeSystem clean = InstalledSystem();
    UpdateRun(clean).Run();
    const int changes = static_cast<int>(clean.changes.size());

    for (int cut = 0; cut < changes; ++cut) {
        SCOPED_TRACE("power cut before " + clean.changes[cut]);
        FakeSystem system = InstalledSystem();
        const Files old = system.Installation();
        system.cutAt = cut;
        EXPECT_THROW(UpdateRun(system).Run(), PowerCut);
        system.cutAt = -1;

        // The next run's start puts the installation back in one piece even
        // when it then stops (a source gone), and even when the power goes
        // again while it does.
        const auto stopped = [&](FakeSystem state) {
            state.disk.erase("D:\\New\\Neutral.set");
            UpdateRun(state).Run();
            return OldOrNew(state.Installation(), old, updated);
        };
        EXPECT_TRUE(stopped(system));
        // The changes of that start: those before the next run's first copy.
        FakeSystem probe = system;
        probe.changes.clear();
        UpdateRun(probe).Run();
        const auto copy = std::find_if(probe.changes.begin(), probe.changes.end(),
                                       [](const std::string& change) { return change.rfind("copy ", 0) == 0; });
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

}  // namespace
}  // namespace fixwell
