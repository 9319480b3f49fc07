/*
 * Tests UpdateRun and its helpers against FakeSystem, which stands in for the OS and records
 * copies, deletions, archived folders, shown messages and captions, started programs, restart
 * moves, reboot prompts and closed windows. Run checks the OS, the installed version and the
 * language, asks for confirmation, installs the file table for the chosen UpdateMode, and then
 * starts a browser monitor program, even after a refusal or a No answer. Other tests call single
 * helpers directly: SystemTestMessage, LanguageMatches, ModeForVersion, MonitorProgram,
 * TitleEndsWith and CloseMonitors. The registry fake is keyed by "key|value" strings built from
 * the constants below.
 */
#include "updater/update_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "updater/tests/fake_system.h"

namespace fixwell {
namespace {

using test::FakeSystem;
using test::FakeFile;
using test::kInstalledMain;

const char* const kBrowserKey = "SOFTWARE\\Korva\\Ombrel";
const char* const kCommonKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Each copy's destination is its target plus kNewSuffix. Stripping the suffix gives the installed
// targets in the order they were copied.
std::vector<std::string> Targets(const FakeSystem& system)
{
    std::vector<std::string> targets;
    for (const auto& copy : system.copies)
        targets.push_back(copy.second.substr(0, copy.second.size() - std::string(kNewSuffix).size()));
    return targets;
}

TEST(UpdateSystemTest, AcceptsOnly98SE_MeAnd2000XPAsAdministrator)
{
    struct Case {
        uint32_t platform, major, minor, build;
        const char* servicePack;
        bool administrator;
        unsigned message;  // 0: passes
        // nt is the value SystemTestMessage is expected to write to its out-parameter.
        bool nt;
    } cases[] = {
        {kPlatformWin9x, 4, 10, 0x040A08AE, " A ", false, 0, false},
        {kPlatformWin9x, 4, 10, 0x040A07CE, " B ", true, IDS_NOT_COMPATIBLE, false},
        {kPlatformWin9x, 4, 10, 0x040A07CE, "", true, IDS_NOT_COMPATIBLE, false},
        {kPlatformWin9x, 4, 90, 0x045A0BB8, "", false, 0, false},
        {kPlatformWin9x, 4, 0, 0x040003B6, " A ", true, IDS_NOT_COMPATIBLE, false},
        // The version counts as the build number's high bytes give it.
        {kPlatformWin9x, 4, 90, 0x00000BB8, "", true, IDS_NOT_COMPATIBLE, false},
        {kPlatformNT, 5, 0, 2195, "", true, 0, true},
        {kPlatformNT, 5, 1, 2600, "", true, 0, true},
        {kPlatformNT, 5, 0, 2195, "", false, IDS_NOT_ADMINISTRATOR, true},
        {kPlatformNT, 5, 1, 2600, "", false, IDS_NOT_ADMINISTRATOR, true},
        {kPlatformNT, 5, 2, 3790, "", true, IDS_NOT_COMPATIBLE, true},
        {kPlatformNT, 4, 0, 1381, "", true, IDS_NOT_COMPATIBLE, true},
        {kPlatformNT, 6, 0, 6000, "", true, IDS_NOT_COMPATIBLE, true},
        {0, 5, 1, 2600, "", true, IDS_NOT_COMPATIBLE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + std::to_string(c.major) + "." + std::to_string(c.minor) +
                     " admin " + std::to_string(c.administrator));
        FakeSystem system;
        system.version = OsVersion{c.major, c.minor, c.build, c.platform, c.servicePack};
        system.administrator = c.administrator;
        // nt starts with the opposite of the expected value, so the check below proves that
        // SystemTestMessage writes it.
        bool nt = !c.nt;
        const std::string message = SystemTestMessage(system, nt);
        if (c.message == 0) {
            EXPECT_EQ("", message);
        } else if (c.message == IDS_NOT_ADMINISTRATOR) {
            // Shown with real line breaks on 5.0 and 5.1 alike.
            EXPECT_EQ("You need administrator privileges to install or uninstall this software.\n"
                      "Log in as an administrator, or contact your computer's administrator.",
                      message);
        } else {
            // Any other refusal is the fake's string-table text, shown unchanged.
            EXPECT_EQ(system.strings[c.message], message);
        }
        // For an unknown platform the value left in nt is not part of the contract.
        if (c.platform != 0) {
            EXPECT_EQ(c.nt, nt);
        }
    }
}

TEST(UpdateSystemTest, AsksForTheVersionOnceMoreWhenTheFirstAnswerFails)
{
    // After one failure the second query succeeds, and the check passes after exactly two calls.
    FakeSystem once;
    once.versionFailures = 1;
    bool nt = false;
    EXPECT_EQ("", SystemTestMessage(once, nt));
    EXPECT_EQ(2, once.versionCalls);

    // After two failures the check gives up as not compatible without a third query.
    FakeSystem never;
    never.versionFailures = 2;
    EXPECT_EQ(never.strings[IDS_NOT_COMPATIBLE], SystemTestMessage(never, nt));
    EXPECT_EQ(2, never.versionCalls);
}

TEST(UpdateSystemTest, ReplacesTwoCharacterEscapesOnly)
{
    // Only \n and \t are expanded. An unknown pair such as \x and a trailing lone backslash stay
    // as they are.
    EXPECT_EQ("a\nb\tc\\x\\", ExpandEscapes("a\\nb\\tc\\x\\"));
}

TEST(UpdateLanguageTest, EnglishUpdateTakesEnglishAndOnlyJapaneseIsStrict)
{
    struct Case {
        const char* wanted;
        const char* installed;
        bool matches;
    } cases[] = {
        {"0409", "0409", true}, {"0409", "0411", false}, {"0409", "0407", false}, {"0411", "0411", true},
        {"0411", "0409", false}, {"0407", "0409", true}, {"0407", "0407", true},  {"040c", "040C", true},
        {"0407", "040c", false},
    };
    // Per the cases, an English or Japanese update takes only its own language, and any other
    // language also takes English (0409). The hex digits are compared regardless of case.
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, LanguageMatches(c.wanted, c.installed)) << c.wanted << " " << c.installed;
}

TEST(UpdateVersionTest, TakesVersionsStrictlyInsideTheWindowInStringOrder)
{
    struct Case {
        const char* version;
        std::optional<UpdateMode> mode;
    } cases[] = {
        {"2, 0, 0, 3009", UpdateMode::kFrom2000},
        {"2, 0, 1, 3000", UpdateMode::kFrom2010},
        {"2, 0, 2, 3000", UpdateMode::kOther},
        {"2, 0, 0, 3001", UpdateMode::kOther},
        {"2, 0, 0, 3000", std::nullopt},
        {"2, 0, 3, 3000", std::nullopt},
        {"2, 0, 3, 3001", std::nullopt},
        {"1, 9, 9, 9999", std::nullopt},
        // String order, as installed copies compared them.
        {"2, 0, 0, 999", UpdateMode::kOther},
        {"10, 0, 0, 0", std::nullopt},
        {"2, 0, 2, 3000 Beta", UpdateMode::kOther},
    };
    // The window is exclusive at both ends, "2, 0, 0, 3000" and "2, 0, 3, 3000", and is compared
    // as strings. "2, 0, 0, 999" falls inside because '9' sorts after '3', and "10, 0, 0, 0" falls
    // outside because '1' sorts before '2'. Exactly "2, 0, 0, 3009" gives kFrom2000 and "2, 0, 1,
    // 3000" gives kFrom2010.
    for (const Case& c : cases)
        EXPECT_EQ(c.mode, ModeForVersion(c.version)) << c.version;
}

TEST(UpdateVersionTest, RefusedVersionsShowTheirMessageAndInstallNothing)
{
    struct Case {
        const char* name;
        void (*arrange)(FakeSystem&);
        unsigned message;
    } cases[] = {
        {"newer", [](FakeSystem& s) { s.SetInstalledVersion("2, 0, 3, 3001"); }, IDS_NEWER_INSTALLED},
        {"Japanese", [](FakeSystem& s) { s.SetInstalledVersion("2, 0, 0, 3009", 0x0411); }, IDS_OTHER_LANGUAGE},
        {"no version block", [](FakeSystem& s) { s.disk[kInstalledMain].info.reset(); }, IDS_NOT_INSTALLED},
        {"no translation", [](FakeSystem& s) { s.disk[kInstalledMain].info = FileVersionInfo{}; }, IDS_NOT_INSTALLED},
        {"no folder", [](FakeSystem& s) { s.productFolder.reset(); }, IDS_NOT_INSTALLED},
        {"folder too long", [](FakeSystem& s) { s.productFolder = "C:\\" + std::string(258, 'x'); },
         IDS_NOT_INSTALLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        // An install folder is set so that the monitor start can be checked after the refusal.
        system.registry[std::string(kBrowserKey) + "|InstallDir"] = "C:\\Ombrel";
        c.arrange(system);
        UpdateRun(system).Run();
        ASSERT_EQ(1u, system.shown.size());
        EXPECT_EQ(system.strings[c.message], system.shown[0]);
        EXPECT_EQ("Information", system.captions[0]);
        EXPECT_TRUE(system.copies.empty());
        // Even a refused run starts one monitor.
        EXPECT_EQ(1u, system.started.size());
    }
}

TEST(UpdateVersionTest, TheLastListedTranslationsVersionCounts)
{
    FakeSystem system;
    // The first translation's version lies at the window's excluded upper end. The run still
    // proceeds because only the last translation, "2, 0, 1, 3000", decides, giving kFrom2010.
    system.disk[kInstalledMain].info =
        FileVersionInfo{{{0x0409, 0x04b0, "2, 0, 3, 3000"}, {0x0409, 0x04e4, "2, 0, 1, 3000"}}, std::nullopt};
    UpdateRun run(system);
    EXPECT_TRUE(run.CheckAndConfirm());
    EXPECT_EQ(UpdateMode::kFrom2010, run.mode);
}

TEST(UpdateInstallTest, InstallsTheFileTableByModeWithTargetsByKind)
{
    const std::vector<std::string> common = {
        "C:\\Tess\\Quarnite3.dll", "C:\\Tess\\CamCurve.bin", "C:\\Tess\\QRV3.dll",    "C:\\Tess\\Tessaline.chm",
        "C:\\Tess\\Tessaline.hlp", "C:\\Tess\\Neutral.set",  "C:\\Tess\\Kolvex.dll",  "C:\\Tess\\Vorlat2.dll",
        "C:\\Tess\\ReadA.wri",     "C:\\Tess\\ReadB.wri"};
    struct Case {
        const char* version;
        bool nt;
        std::vector<std::string> camera;
    } cases[] = {
        {"2, 0, 0, 3009", true,
         {"C:\\Common\\Korva\\KavoMods\\M4_Mod.kv3", "C:\\Common\\Korva\\KavoMods\\M4_Drv.dll",
          "C:\\WINNT\\system32\\Drivers\\KorvaDx.sys"}},
        {"2, 0, 1, 3000", false,
         {"C:\\Common\\Korva\\KavoMods\\M4_Mod.kv3", "C:\\Common\\Korva\\KavoMods\\M4_Drv.dll",
          "C:\\WINDOWS\\System32\\Drivers\\KorvaDx.sys"}},
        {"2, 0, 2, 3000", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FakeSystem system;
        // The readme names come from the string table when no readme is installed yet.
        system.strings[IDS_README] = "ReadA.wri";
        system.strings[IDS_README2] = "ReadB.wri";
        system.SetInstalledVersion(c.version);
        if (!c.nt)
            system.version = OsVersion{4, 90, 0x045A0BB8, kPlatformWin9x, ""};
        // This old library is expected to be removed after its folder is archived.
        system.disk["C:\\Tess\\Quarnite.dll"] = {"old library", std::nullopt};
        UpdateRun(system).Run();

        // The main program last of all.
        std::vector<std::string> expected = common;
        // Camera files come only in the two From modes. The driver's folder follows the OS:
        // system32 under WINNT on 5.x, System32 under WINDOWS on Me.
        expected.insert(expected.end(), c.camera.begin(), c.camera.end());
        expected.push_back("C:\\Common\\Korva\\Profiles\\QZLch2.icm");
        expected.push_back("C:\\Tess\\Tessaline.exe");
        EXPECT_EQ(expected, Targets(system));
        // The first copy is made from an 8.3 short source name.
        EXPECT_EQ("D:\\New\\QUARNI~1.DLL", system.copies.front().first);
        EXPECT_EQ(std::vector<std::string>{"C:\\Tess"}, system.archived);
        EXPECT_FALSE(system.FileExists("C:\\Tess\\Quarnite.dll"));
        for (const std::string& target : expected)
            EXPECT_EQ("new ", system.disk[target].bytes.substr(0, 4)) << target;
        // Nothing left beside the targets.
        EXPECT_EQ(expected.size(), system.Installation().size());
        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", "Update has been completed. Exiting updater."}),
                  system.shown);
        // Without an in-use file the run shows only the confirmation and the completion message,
        // and never prompts for a reboot.
        EXPECT_EQ(0, system.rebootPrompts);
    }
}

TEST(UpdateInstallTest, ExistingReadmeKeepsTheFixedNames)
{
    FakeSystem system;
    system.strings[IDS_README] = "ReadA.wri";
    system.disk["C:\\Tess\\Readme.wri"] = {"old readme", std::nullopt};
    UpdateRun(system).Run();
    const std::vector<std::string> targets = Targets(system);
    // Slots 8 and 9 follow the eight library, help and settings files. An existing Readme.wri
    // makes both slots use the fixed names instead of the string-table names.
    EXPECT_EQ("C:\\Tess\\Readme.wri", targets[8]);
    EXPECT_EQ("C:\\Tess\\Readme2.wri", targets[9]);
}

TEST(UpdateInstallTest, RestartTrackingFollowsTheTrackedFiles)
{
    struct Case {
        const char* name;
        std::vector<std::string> inUseTargets;
        bool restart;
    } cases[] = {
        {"nothing in use", {}, false},
        // Untracked files never ask for a restart.
        {"library in use", {"C:\\Tess\\Vorlat2.dll", "C:\\Common\\Korva\\Profiles\\QZLch2.icm"}, false},
        {"main program in use", {"C:\\Tess\\Tessaline.exe"}, true},
        {"driver in use", {"C:\\WINNT\\system32\\Drivers\\KorvaDx.sys"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        for (const std::string& target : c.inUseTargets) {
            // Each in-use target starts with distinct old bytes, so the test can show it was left
            // untouched.
            system.disk.emplace(target, FakeFile{"old " + target, std::nullopt});
            system.inUse.insert(target);
        }
        const auto before = system.disk;
        UpdateRun(system).Run();
        // Every camera file is still copied after the main program asked for a restart.
        EXPECT_EQ(15u, system.copies.size());
        EXPECT_EQ(c.restart ? 1 : 0, system.rebootPrompts);
        // With a restart only the confirmation is shown, and the completion message is replaced by
        // the reboot prompt.
        EXPECT_EQ(c.restart ? 1u : 2u, system.shown.size());
        // An in-use file takes its place at the restart, from its new copy.
        ASSERT_EQ(c.inUseTargets.size(), system.atRestart.size());
        for (size_t i = 0; i < c.inUseTargets.size(); ++i) {
            // atRestart pairs are (new copy, target) in the order the targets were met.
            EXPECT_EQ(c.inUseTargets[i], system.atRestart[i].second);
            EXPECT_EQ("new ", system.disk[system.atRestart[i].first].bytes.substr(0, 4));
            EXPECT_TRUE(before.at(c.inUseTargets[i]) == system.disk[c.inUseTargets[i]]);
        }
    }
}

TEST(UpdateInstallTest, ATargetAsNewIsKeptAsTheSetupApiKeepsIt)
{
    struct Case {
        const char* name;
        FakeFile installed;
        bool replaced;
    } cases[] = {
        {"older version", {"old", test::VersionBlock("1, 0, 0, 0")}, true},
        {"same version", {"old", test::VersionBlock("2, 0, 3, 0")}, false},
        {"newer version", {"old", test::VersionBlock("9, 0, 0, 0")}, false},
        {"no version, other bytes", {"old", std::nullopt}, true},
        {"no version, same bytes", {"new Vorlat2.dll", std::nullopt}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        system.disk["C:\\Tess\\Vorlat2.dll"] = c.installed;
        UpdateRun(system).Run();
        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", "Update has been completed. Exiting updater."}),
                  system.shown);
        const std::vector<std::string> targets = Targets(system);
        EXPECT_EQ(c.replaced, std::count(targets.begin(), targets.end(), "C:\\Tess\\Vorlat2.dll") == 1);
        // Per the cases, the installed file is replaced when its version is older, or when it has
        // no version and different bytes. It is kept, and not copied, when its version is the same
        // ("2, 0, 3, 0") or newer, or when its bytes already match. Either way the run completes
        // normally.
        EXPECT_EQ(c.replaced ? "new Vorlat2.dll" : c.installed.bytes, system.disk["C:\\Tess\\Vorlat2.dll"].bytes);
    }
}

TEST(UpdateInstallTest, CameraFilesWithoutTheCommonFilesFolderAreNamedAndNothingIsInstalled)
{
    FakeSystem system;
    // Without the common files folder the camera files have no destination.
    system.registry.erase(std::string(kCommonKey) + "|CommonFilesDir");
    const auto before = system.Installation();
    UpdateRun(system).Run();
    ASSERT_EQ(2u, system.shown.size());
    // The second message names the three files that need that folder and says nothing was changed.
    // The checks below confirm that the installation, copies and reboot prompts match.
    EXPECT_EQ("Locked:\nM4_Mod.kv3\nM4_Drv.dll\nQZLch2.icm\nNothing changed.", system.shown[1]);
    EXPECT_TRUE(system.copies.empty());
    EXPECT_TRUE(before == system.Installation());
    EXPECT_EQ(0, system.rebootPrompts);
}

TEST(UpdateRunTest, AnsweringNoInstallsNothingButStartsTheMonitor)
{
    FakeSystem system;
    // The fake returns this answer to the confirmation question.
    system.answer = 7;  // IDNO
    system.registry[std::string(kBrowserKey) + "|InstallDir"] = "C:\\Ombrel";
    UpdateRun(system).Run();
    EXPECT_TRUE(system.copies.empty());
    EXPECT_TRUE(system.deleted.empty());
    // The monitor is joined onto InstallDir even when nothing is installed.
    EXPECT_EQ(std::vector<std::string>{"C:\\Ombrel\\OmbrelWatch.exe"}, system.started);
}

TEST(UpdateMonitorTest, ChoosesTheMonitorByVersionInStringOrder)
{
    struct Case {
        RegistryString version;
        const char* program;
    } cases[] = {
        {{RegistryString::kMissing, ""}, "OmbrelWatch.exe"},
        {{RegistryString::kTooLong, ""}, "OmbrelWatch.exe"},
        {{RegistryString::kOk, "4.5.0.0"}, "OmbrelWatch.exe"},
        {{RegistryString::kOk, "5.0.0.1000"}, "OmbrelMon.exe"},
        {{RegistryString::kOk, "5.0.0.999"}, "OmbrelMon.exe"},
        {{RegistryString::kOk, "5.0.0.0999"}, "OmbrelWatch.exe"},
        {{RegistryString::kOk, "6.0"}, "OmbrelMon.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.program, MonitorProgram(c.version)) << c.version.text;
}

TEST(UpdateMonitorTest, StartsNothingWithoutAUsableFolder)
{
    struct Case {
        const char* name;
        std::optional<std::string> installDir;
        std::optional<std::string> version;
        std::vector<std::string> started;
    } cases[] = {
        {"no browser", std::nullopt, "5.0.0.1000", {}},
        {"folder too long", std::string(259, 'x'), std::nullopt, {}},
        {"join too long", "C:\\" + std::string(245, 'x'), std::nullopt, {}},
        {"version too long", "C:\\Ombrel", "5.0.0.1000" + std::string(20, ' '), {"C:\\Ombrel\\OmbrelWatch.exe"}},
        {"new browser", "C:\\Ombrel", "5.0.0.1000", {"C:\\Ombrel\\OmbrelMon.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem system;
        if (c.installDir)
            system.registry[std::string(kBrowserKey) + "|InstallDir"] = *c.installDir;
        if (c.version)
            system.registry[std::string(kBrowserKey) + "|Version"] = *c.version;
        // StartMonitor is called alone here, so no update check runs first.
        UpdateRun(system).StartMonitor();
        EXPECT_EQ(c.started, system.started);
    }
}

TEST(UpdateMonitorTest, ClosesEveryWindowWhoseTitleEndsInAMonitorName)
{
    struct Case {
        const char* title;
        const char* name;
        bool matches;
    } cases[] = {
        {"OmbrelMon", "OmbrelMon", true},   {"Korva OmbrelMon", "OmbrelMon", true},
        {"Mon", "OmbrelMon", false},        {"", "OmbrelMon", false},
        {"OmbrelMon - x", "OmbrelMon", false}, {"ombrelmon", "OmbrelMon", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, TitleEndsWith(c.title, c.name)) << c.title;

    FakeSystem system;
    system.windowTitles = {"Explorer", "Korva OmbrelWatch", "Watch", "OmbrelMon", "OmbrelMon helper"};
    CloseMonitors(system);
    // Windows ending in either monitor's name are closed in enumeration order. A bare "Watch" and
    // "OmbrelMon helper" stay open.
    EXPECT_EQ((std::vector<std::string>{"Korva OmbrelWatch", "OmbrelMon"}), system.closed);
}

}  // namespace
}  // namespace fixwell
