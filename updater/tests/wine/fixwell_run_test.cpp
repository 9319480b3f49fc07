// Fixwell.exe itself over a fake installed product in this run's own prefix:
// two monitor windows that report their close, the product's files with
// version resources, the browser's key and a monitor program that reports
// its start. The test answers the tool's message boxes. read_only_run.sh
// gives it a read-only view of a folder it fills.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "port/tests/short_reads.h"
#include "testing/watchdog.h"
#include "updater/journal.h"
#include "updater/update_system.h"

namespace fs = std::filesystem;

namespace {

fs::path BinFolder()
{
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every file under `folder` with its bytes, by its path below it.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = Bytes(entry.path());
    return files;
}

// A folder that the runner named in `variable`, as Unix path, under Wine's Z: drive.
fs::path RunnerFolder(const char* variable)
{
    const char* unix = std::getenv(variable);
    return unix ? fs::path(std::string("Z:") + unix).make_preferred() : fs::path();
}

void SetString(HKEY root, const char* keyName, const char* value, const std::string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(key);
}

std::string MachineString(const char* keyName, const char* value)
{
    char text[MAX_PATH] = "";
    DWORD size = sizeof text - 1;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return text;
}

// Starts `program` with `line` in `folder`; the process handle, or null.
HANDLE Start(const fs::path& program, const std::string& line, const fs::path& folder)
{
    std::string command = "\"" + program.string() + "\" " + line;
    std::vector<char> buffer(command.begin(), command.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.string().c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.string().c_str(), &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

struct BoxSearch {
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM l)
{
    auto* search = reinterpret_cast<BoxSearch*>(l);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    if (owner == search->process && std::string(name) == "#32770" && IsWindowVisible(window)) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

// Runs Fixwell.exe in `folder` to its end, answering `answer` to the
// confirmation and OK to every other box; the texts of the boxes, in order.
// `atConfirm` runs while the confirmation waits for its answer.
std::vector<std::string> RunFixwell(const fs::path& folder, const std::function<void()>& atConfirm = {},
                                    int answer = IDYES)
{
    std::vector<std::string> shown;
    HANDLE process = Start(BinFolder() / "Fixwell.exe", "", folder);
    if (!process) {
        ADD_FAILURE() << "Fixwell.exe did not start: " << GetLastError();
        return shown;
    }
    HWND answered = nullptr;
    const DWORD id = GetProcessId(process);
    for (clx::test::FairClock waited; WaitForSingleObject(process, 100) == WAIT_TIMEOUT;) {
        if (waited.Seconds() > 120) {
            ADD_FAILURE() << "Fixwell.exe did not end";
            TerminateProcess(process, 1);
            break;
        }
        BoxSearch search{id, nullptr};
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (!search.box || search.box == answered)
            continue;
        char text[1024] = "";
        GetDlgItemTextA(search.box, 0xFFFF, text, sizeof text);
        shown.push_back(text);
        const bool confirm = GetDlgItem(search.box, IDYES) != nullptr;
        if (confirm && atConfirm)
            atConfirm();
        PostMessageA(search.box, WM_COMMAND, confirm ? answer : IDOK, 0);
        answered = search.box;
    }
    CloseHandle(process);
    return shown;
}

const char* const kCompleted = "Update has been completed. Exiting updater.";

// What the tool says of a record it cannot read.
std::string Unreadable(const fs::path& record)
{
    return "The record of an earlier update cannot be read:\n" + record.string() +
           "\nThe installation of Tessaline may be incomplete. Reinstall Tessaline, "
           "delete this record and run this updater again.\n"
           "Cancelling installation. Nothing has been changed.";
}

// What the tool says of a record the installed files do not bear out.
std::string Mismatch(const fs::path& record)
{
    return "The installed files do not match the record of an earlier update:\n" + record.string() +
           "\nThe installation of Tessaline is incomplete. Reinstall Tessaline, "
           "delete this record and run this updater again.\n"
           "Cancelling installation. Nothing has been changed.";
}

// What the tool says of files it could not read in full.
std::string NotRead(const std::vector<fs::path>& files)
{
    std::string names;
    for (const fs::path& file : files)
        names += "\n" + file.string();
    return "These files could not be read in full:" + names + "\nCancelling installation. Nothing has been changed.";
}

// A target in `inst` as the tool records it, with the first of each name beside it.
fixwell::JournalFile RecordedFile(const fs::path& inst, const char* name, bool present)
{
    const std::string target = (inst / name).string();
    return {target, target + ".fixwell-new", target + ".fixwell-old", target + ".fixwell-none", false, present};
}

class FixwellRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = fs::absolute(fs::path(TESS_SCRATCH_DIR) / ("fixwell" + std::to_string(GetCurrentProcessId())))
                      .make_preferred();
        fs::remove_all(scratch);
        for (const char* folder : {"new", "inst", "ombrel"})
            fs::create_directories(scratch / folder);
        common = fs::path(MachineString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir")) / "Korva";
        fs::create_directories(common / "KavoMods");
        fs::create_directories(common / "Profiles");
        char system[MAX_PATH] = "";
        GetSystemDirectoryA(system, MAX_PATH);
        drivers = fs::path(system) / "Drivers";
        fs::create_directories(drivers);
        // The tool accepts Windows 2000 and XP only.
        SetString(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Fixwell.exe", "Version",
                  sizeof(void*) == 8 ? "win2k" : "winxp");
    }
    void TearDown() override
    {
        for (HANDLE monitor : monitors) {
            if (WaitForSingleObject(monitor, 0) == WAIT_TIMEOUT)
                TerminateProcess(monitor, 1);
            CloseHandle(monitor);
        }
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
        fs::remove_all(common, ignored);
        fs::remove(drivers / "KorvaDx.sys", ignored);
    }

    // The update's files in `source` (but for one the test put there); an
    // installed 2.0.0 written in `write` and registered where the tool sees
    // it, `inst`.
    void LayOut(const fs::path& source, const fs::path& write, const fs::path& inst)
    {
        const fs::path bin = BinFolder();
        for (const char* name : {"QUARNI~1.DLL", "CamCurve.bin", "QRV3.dll", "Tessaline.chm", "Tessaline.hlp",
                                 "Neutral.set", "KOLVEX~1.DLL", "Readme.wri", "Readme2.wri", "M4_Mod.kv3",
                                 "M4_Drv.dll", "KorvaDx.sys", "QZLch2.icm"})
            if (!fs::exists(source / name))
                WriteText(source / name, std::string("new ") + name);
        fs::copy_file(bin / "fixwell_fake_new.exe", source / "Tessaline.exe");
        fs::copy_file(bin / "fixwell_fake_oldlib.exe", source / "Vorlat2.dll");

        fs::copy_file(bin / "fixwell_fake_installed.exe", write / "Tessaline.exe");
        fs::copy_file(bin / "fixwell_fake_newlib.exe", write / "Vorlat2.dll");
        WriteText(write / "QRV3.dll", "old QRV3.dll");
        WriteText(write / "Quarnite.dll", "old library");
        WriteText(common / "KavoMods" / "M4_Mod.kv3", "old M4_Mod.kv3");
        SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tessaline.exe",
                  nullptr, (inst / "Tessaline.exe").string());
    }

    // Every target of the update that `journal` does not name, as the tool
    // resolves it: what a record keeps as it is.
    std::vector<std::string> OtherTargets(const fs::path& inst, const fixwell::Journal& journal) const
    {
        std::vector<std::string> targets;
        for (const char* name : {"Quarnite3.dll", "CamCurve.bin", "QRV3.dll", "Tessaline.chm", "Tessaline.hlp",
                                 "Neutral.set", "Kolvex.dll", "Vorlat2.dll", "Readme.wri", "Readme2.wri",
                                 "Tessaline.exe"})
            targets.push_back((inst / name).string());
        for (const fs::path& target : {common / "KavoMods" / "M4_Mod.kv3", common / "KavoMods" / "M4_Drv.dll",
                                       drivers / "KorvaDx.sys", common / "Profiles" / "QZLch2.icm"})
            targets.push_back(target.string());
        for (const fixwell::JournalFile& file : journal.files)
            targets.erase(std::remove(targets.begin(), targets.end(), file.target), targets.end());
        return targets;
    }

    fs::path scratch;
    fs::path common;
    fs::path drivers;
    std::vector<HANDLE> monitors;
};

TEST_F(FixwellRun, UpdatesTheInstalledProductAndStartsTheMonitorAgain)
{
    const fs::path bin = BinFolder();
    const fs::path source = scratch / "new", inst = scratch / "inst", ombrel = scratch / "ombrel";
    LayOut(source, inst, inst);
    fs::copy_file(bin / "fixwell_fake_ombrel.exe", ombrel / "OmbrelMon.exe");
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korva\\Ombrel", "InstallDir", ombrel.string());
    SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korva\\Ombrel", "Version", "5.0.0.1000");

    // Two monitors, and a window whose title only begins with a monitor's name.
    const struct {
        const char* title;
        const char* marker;
    } windows[] = {{"Korva OmbrelWatch", "watch.txt"}, {"OmbrelMon", "mon.txt"}, {"OmbrelMon Settings", "other.txt"}};
    for (const auto& window : windows) {
        HANDLE monitor = Start(bin / "fixwell_fake_ombrel.exe",
                               std::string("window \"") + window.title + "\" \"" + (scratch / window.marker).string() + "\"",
                               scratch);
        ASSERT_NE(nullptr, monitor);
        monitors.push_back(monitor);
        // Ready however long a loaded machine takes (30 s were too few), while it lives.
        DWORD ready = WAIT_TIMEOUT;
        while ((ready = WaitForInputIdle(monitor, 10000)) == WAIT_TIMEOUT &&
               WaitForSingleObject(monitor, 0) == WAIT_TIMEOUT) {
        }
        ASSERT_EQ(0u, ready) << window.title << " ended before its window was up";
    }

    const std::vector<std::string> shown = RunFixwell(source);
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), shown);

    EXPECT_TRUE(fs::exists(scratch / "watch.txt"));
    EXPECT_TRUE(fs::exists(scratch / "mon.txt"));
    EXPECT_FALSE(fs::exists(scratch / "other.txt"));

    EXPECT_TRUE(Bytes(source / "Tessaline.exe") == Bytes(inst / "Tessaline.exe"));
    EXPECT_EQ("new QRV3.dll", Bytes(inst / "QRV3.dll"));
    EXPECT_EQ("new QUARNI~1.DLL", Bytes(inst / "Quarnite3.dll"));
    EXPECT_EQ("new KOLVEX~1.DLL", Bytes(inst / "Kolvex.dll"));
    EXPECT_EQ("new Readme2.wri", Bytes(inst / "Readme2.wri"));
    // An older source is not copied over a newer target.
    EXPECT_TRUE(Bytes(BinFolder() / "fixwell_fake_newlib.exe") == Bytes(inst / "Vorlat2.dll"));
    EXPECT_FALSE(fs::exists(inst / "Quarnite.dll"));
    // The installed version takes the camera files.
    EXPECT_EQ("new M4_Mod.kv3", Bytes(common / "KavoMods" / "M4_Mod.kv3"));
    EXPECT_EQ("new KorvaDx.sys", Bytes(drivers / "KorvaDx.sys"));
    EXPECT_EQ("new QZLch2.icm", Bytes(common / "Profiles" / "QZLch2.icm"));
    // Nothing left beside the installed files.
    for (const fs::path& folder : {inst, common / "KavoMods", common / "Profiles"})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(std::string::npos, entry.path().string().find(".fixwell-")) << entry.path();

    // The monitor runs on its own; its start is seen by its marker.
    for (clx::test::FairClock waited; !fs::exists(ombrel / "started.txt") && waited.Seconds() < 30;)
        Sleep(100);
    EXPECT_TRUE(fs::exists(ombrel / "started.txt"));
}

// Names beside the installed files that the tool did not make, a folder
// where the old main program would go and a file where the old library
// would go, are left as they are; the update takes names of its own and
// leaves nothing of its own behind, its journal included.
TEST_F(FixwellRun, LeavesNamesItDidNotMakeAsTheyWere)
{
    const fs::path source = scratch / "new", inst = scratch / "inst";
    LayOut(source, inst, inst);
    fs::create_directories(inst / "Tessaline.exe.fixwell-old");
    WriteText(inst / "Tessaline.exe.fixwell-old" / "notes.txt", "someone's notes");
    WriteText(inst / "QRV3.dll.fixwell-old", "someone's file");

    const std::vector<std::string> shown = RunFixwell(source);
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), shown);

    EXPECT_TRUE(Bytes(source / "Tessaline.exe") == Bytes(inst / "Tessaline.exe"));
    EXPECT_EQ("new QRV3.dll", Bytes(inst / "QRV3.dll"));
    EXPECT_FALSE(fs::exists(inst / "Quarnite.dll"));
    EXPECT_EQ("someone's notes", Bytes(inst / "Tessaline.exe.fixwell-old" / "notes.txt"));
    EXPECT_EQ("someone's file", Bytes(inst / "QRV3.dll.fixwell-old"));
    EXPECT_FALSE(fs::exists(inst / "Fixwell.jnl"));
    std::vector<std::string> marks;
    for (const fs::path& folder : {inst, common / "KavoMods", common / "Profiles", drivers})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".fixwell-") != std::string::npos)
                marks.push_back(entry.path().filename().string());
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ((std::vector<std::string>{"QRV3.dll.fixwell-old", "Tessaline.exe.fixwell-old"}), marks);
}

// Nothing is installed when a file of the update is missing or a target
// folder cannot be written, and the message names it.
TEST_F(FixwellRun, InstallsNothingWithoutAFileOrAWritableFolder)
{
    const fs::path view = RunnerFolder("TESS_FIXWELL_VIEW"), files = RunnerFolder("TESS_FIXWELL_FILES");
    ASSERT_FALSE(view.empty()) << "run by read_only_run.sh, which makes the read-only folder";
    const fs::path source = scratch / "new";
    struct Case {
        const char* name;
        fs::path inst;   // where the installed product is seen
        fs::path write;  // where its files are written
        const char* missing;
        std::string message;
    } cases[] = {
        {"missing file", scratch / "inst", scratch / "inst", "Vorlat2.dll",
         "These files of the update are missing or cannot be read:\n" + (source / "Vorlat2.dll").string()},
        {"read-only folder", view, files, nullptr, "These folders cannot be written to:\n" + view.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(source);
        fs::create_directories(source);
        LayOut(source, c.write, c.inst);
        if (c.missing)
            fs::remove(source / c.missing);
        const auto before = Contents(c.write), commonBefore = Contents(common);

        const std::vector<std::string> shown = RunFixwell(source);
        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?",
                                            c.message + "\nCancelling installation. Nothing has been changed."}),
                  shown);
        EXPECT_TRUE(before == Contents(c.write));
        EXPECT_TRUE(commonBefore == Contents(common));
        EXPECT_FALSE(fs::exists(drivers / "KorvaDx.sys"));
    }
}

// A second start while the first waits for its answer says so and changes
// nothing; the first then updates as it would alone.
TEST_F(FixwellRun, ASecondStartWhileAnUpdateRunsSaysSoAndChangesNothing)
{
    const fs::path source = scratch / "new", inst = scratch / "inst";
    LayOut(source, inst, inst);
    std::vector<std::string> second;
    const std::vector<std::string> first = RunFixwell(source, [&] {
        const auto before = Contents(scratch), commonBefore = Contents(common);
        second = RunFixwell(source);
        EXPECT_TRUE(before == Contents(scratch));
        EXPECT_TRUE(commonBefore == Contents(common));
    });
    EXPECT_EQ(std::vector<std::string>{"Another update of Tessaline is already running.\n"
                                       "Wait until it has finished before running this updater again."},
              second);
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), first);
    EXPECT_TRUE(Bytes(source / "Tessaline.exe") == Bytes(inst / "Tessaline.exe"));
    EXPECT_FALSE(fs::exists(inst / "Fixwell.jnl"));
}

// A journal the tool did not write, beside the installation: the files it
// names outside the update's own stay as they are, and so does the
// installation; the message says how to recover.
TEST_F(FixwellRun, AJournalNamingOtherFilesChangesNothing)
{
    const fs::path source = scratch / "new", inst = scratch / "inst", user = scratch / "user";
    LayOut(source, inst, inst);
    fs::create_directories(user);
    for (const fs::path& file :
         {scratch / "victim.txt", user / "thesis.doc", user / "DSC_0001.XQV", user / "notes.txt"})
        WriteText(file, "the user's " + file.filename().string());
    WriteText(user / "notes.txt.fixwell-none", "");
    const std::string qrv = (inst / "QRV3.dll").string(), notes = (user / "notes.txt").string();
    const struct {
        const char* name;
        std::string records;
    } cases[] = {
        // Relative to the update's folder, where the tool runs.
        {"retired files outside",
         "phase installed\r\nretired ..\\victim.txt\r\nretired " + (user / "thesis.doc").string() + "\r\n"},
        {"a photo as a new copy", "phase installing\r\nfile " + qrv + "\r\nnew " + (user / "DSC_0001.XQV").string() +
                                      "\r\nold " + qrv + ".fixwell-old\r\nnone " + qrv + ".fixwell-none\r\n"},
        {"a foreign target with its absence mark", "phase installing\r\nfile " + notes + "\r\nnew " + notes +
                                                       ".fixwell-new\r\nold " + notes + ".fixwell-old\r\nnone " +
                                                       notes + ".fixwell-none\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(inst / "Fixwell.jnl", "Fixwell journal\r\n" + c.records + "end\r\n");
        const auto before = Contents(scratch), commonBefore = Contents(common);

        const std::vector<std::string> shown = RunFixwell(source);
        EXPECT_EQ(std::vector<std::string>{Unreadable(inst / "Fixwell.jnl")}, shown);
        EXPECT_TRUE(before == Contents(scratch));
        EXPECT_TRUE(commonBefore == Contents(common));
        EXPECT_FALSE(fs::exists(drivers / "KorvaDx.sys"));
    }
}

// The record of a run cut after its first replacements, as the tool writes
// it, beside the installation as that run left it: the new library in place
// of one renamed aside, a library that was not there installed beside its
// absence mark, the new main program copied beside the old one, the other
// targets kept as they are; beside the record, the start of a copy of it that
// an earlier write cut off left. Changed in any of three ways the record is
// refused and nothing changes; as written, the cut run is undone and the
// update completes, leaving nothing beside the files but someone's file of
// the copy's kind of name.
TEST_F(FixwellRun, AnEditedRecordIsRefusedAndChangesNothing)
{
    const fs::path source = scratch / "new", inst = scratch / "inst";
    LayOut(source, inst, inst);
    fixwell::Journal journal;
    journal.retired = {(inst / "Quarnite.dll").string()};
    journal.files = {RecordedFile(inst, "Quarnite3.dll", false), RecordedFile(inst, "QRV3.dll", true),
                     RecordedFile(inst, "Tessaline.exe", true)};
    journal.kept = OtherTargets(inst, journal);
    WriteText(inst / "Fixwell.jnl.fixwell-new", journal.Format().substr(0, 40));
    WriteText(inst / "Fixwell.jnl.fixwell-new2", "Fixwell journal notes");
    WriteText(inst / "Quarnite3.dll.fixwell-none", "");
    WriteText(inst / "Quarnite3.dll", "new QUARNI~1.DLL");
    fs::rename(inst / "QRV3.dll", inst / "QRV3.dll.fixwell-old");
    WriteText(inst / "QRV3.dll", "new QRV3.dll");
    fs::copy_file(source / "Tessaline.exe", inst / "Tessaline.exe.fixwell-new");
    // Left by an earlier cut run whose record is gone: holds nothing.
    WriteText(inst / "Kolvex.dll.fixwell-none4", "");
    const std::string record = journal.Format();

    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = record;
        const size_t at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string qrvBlock = "file " + (inst / "QRV3.dll").string() + "\r\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"the old file's number changed", replaced("QRV3.dll.fixwell-old\r\n", "QRV3.dll.fixwell-old2\r\n")},
        {"a target's block removed",
         record.substr(0, record.find("file ")) + record.substr(record.find(qrvBlock))},
        {"the phase changed", replaced("phase installing\r\n", "phase installed\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(inst / "Fixwell.jnl", c.text);
        const auto before = Contents(scratch), commonBefore = Contents(common);
        const std::vector<std::string> shown = RunFixwell(source);
        EXPECT_EQ(std::vector<std::string>{Unreadable(inst / "Fixwell.jnl")}, shown);
        EXPECT_TRUE(before == Contents(scratch));
        EXPECT_TRUE(commonBefore == Contents(common));
    }

    WriteText(inst / "Fixwell.jnl", record);
    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), RunFixwell(source));
    EXPECT_TRUE(Bytes(source / "Tessaline.exe") == Bytes(inst / "Tessaline.exe"));
    EXPECT_EQ("new QRV3.dll", Bytes(inst / "QRV3.dll"));
    EXPECT_FALSE(fs::exists(inst / "Quarnite.dll"));
    EXPECT_FALSE(fs::exists(inst / "Fixwell.jnl"));
    EXPECT_EQ("Fixwell journal notes", Bytes(inst / "Fixwell.jnl.fixwell-new2"));
    fs::remove(inst / "Fixwell.jnl.fixwell-new2");
    for (const fs::path& folder : {inst, common / "KavoMods", common / "Profiles", drivers})
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(std::string::npos, entry.path().string().find(".fixwell-")) << entry.path();
            EXPECT_NE(0u, entry.path().filename().string().rfind('~', 0)) << entry.path();
        }
}

// A record that lost the block of a target the run had replaced, sealed
// again as a tool that "repairs" text files would: it names only the new
// library put where none was and keeps the other targets as they are, while
// the new QRV3.dll is in place with its old file beside it. Undone, the rest
// would leave that one replaced: the record is refused before the question
// (answered No, should it come) and nothing changes. Without that target
// among the kept ones too.
TEST_F(FixwellRun, ARecordSealedAgainWithoutATargetTheDiskShowsReplacedIsRefused)
{
    const fs::path source = scratch / "new", inst = scratch / "inst";
    LayOut(source, inst, inst);
    fixwell::Journal journal;
    journal.retired = {(inst / "Quarnite.dll").string()};
    journal.files = {RecordedFile(inst, "Quarnite3.dll", false)};
    journal.kept = OtherTargets(inst, journal);
    WriteText(inst / "Quarnite3.dll.fixwell-none", "");
    WriteText(inst / "Quarnite3.dll", "new QUARNI~1.DLL");
    fs::rename(inst / "QRV3.dll", inst / "QRV3.dll.fixwell-old");
    WriteText(inst / "QRV3.dll", "new QRV3.dll");
    const std::string qrv = (inst / "QRV3.dll").string();
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "QRV3.dll kept" : "QRV3.dll not named");
        if (!kept)
            journal.kept.erase(std::remove(journal.kept.begin(), journal.kept.end(), qrv), journal.kept.end());
        WriteText(inst / "Fixwell.jnl", journal.Format());
        const auto before = Contents(scratch), commonBefore = Contents(common);

        EXPECT_EQ(std::vector<std::string>{Mismatch(inst / "Fixwell.jnl")}, RunFixwell(source, {}, IDNO));
        EXPECT_TRUE(before == Contents(scratch));
        EXPECT_TRUE(commonBefore == Contents(common));
        EXPECT_FALSE(fs::exists(drivers / "KorvaDx.sys"));
    }
}

// A file under the name of the main program's new copy, larger than the
// tool could once compare (a hole: it costs no disk): read through a piece
// at a time, it is neither empty nor the bytes of the target or the update's
// file, so it is someone's. The update completes beside it, and leaves it as
// it was. (Files past 2 and 4 GiB are the fake system's: under 32-bit Wine a
// read of 3 GiB took more than nine minutes.)
TEST_F(FixwellRun, AMarkLargerThanTheToolCouldOnceCompareIsComparedAndKept)
{
    const fs::path source = scratch / "new", inst = scratch / "inst";
    const fs::path mark = inst / "Tessaline.exe.fixwell-new";
    constexpr uint64_t kSize = (uint64_t{64} << 20) + 1;
    LayOut(source, inst, inst);
    ASSERT_TRUE(port_test::WriteHollowFile(mark.string(), kSize));

    EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), RunFixwell(source));
    EXPECT_TRUE(Bytes(source / "Tessaline.exe") == Bytes(inst / "Tessaline.exe"));
    EXPECT_EQ(kSize, fs::file_size(mark));
    EXPECT_FALSE(fs::exists(inst / "Fixwell.jnl"));
    for (const auto& entry : fs::directory_iterator(inst))
        if (entry.path() != mark)
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".fixwell-")) << entry.path();
    fs::remove(mark);
}

// A help file of 70 MB, more than the tool could once compare, is installed
// as any other, where none was and over an installed one as large. The update's
// file is mostly a hole (its head and its last byte written); the installed
// copy takes 70 MB of disk until the test ends.
TEST_F(FixwellRun, AnUpdatesFileLargerThanTheToolReadsWholeIsInstalled)
{
    constexpr uint64_t kSize = uint64_t{70} << 20;
    const fs::path source = scratch / "new", inst = scratch / "inst";
    const std::string head = "new Tessaline.chm";
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "over an installed help file" : "where none was");
        for (const fs::path& folder : {source, inst}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        LayOut(source, inst, inst);
        ASSERT_TRUE(port_test::WriteHollowFile((source / "Tessaline.chm").string(), kSize));
        {
            std::fstream chm(source / "Tessaline.chm", std::ios::binary | std::ios::in | std::ios::out);
            chm.write(head.data(), static_cast<std::streamsize>(head.size()));
            ASSERT_TRUE(chm.good());
        }
        if (installed)
            ASSERT_TRUE(port_test::WriteHollowFile((inst / "Tessaline.chm").string(), kSize));

        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?", kCompleted}), RunFixwell(source));
        const fs::path chm = inst / "Tessaline.chm";
        ASSERT_TRUE(fs::exists(chm));
        EXPECT_EQ(kSize, fs::file_size(chm));
        std::ifstream in(chm, std::ios::binary);
        std::string got(head.size(), '\0');
        in.read(got.data(), static_cast<std::streamsize>(got.size()));
        EXPECT_EQ(head, got);
        in.close();
        EXPECT_EQ("new Tessaline.hlp", Bytes(inst / "Tessaline.hlp"));
        for (const auto& entry : fs::directory_iterator(inst))
            EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".fixwell-")) << entry.path();
        EXPECT_FALSE(fs::exists(inst / "Fixwell.jnl"));
        fs::remove(chm);
        fs::remove(source / "Tessaline.chm");
    }
}

// An update's file that is read whole by the check and then gives 100 of its
// 301 bytes, fails or gives other bytes (faulty_files_run.sh): its copy comes
// out short or other, or fails, whatever the copy says of it. The run names
// the file, takes away what it made and changes nothing.
TEST_F(FixwellRun, AnUpdatesFileThatChangesOnceCheckedIsNotInstalled)
{
    const fs::path cases = RunnerFolder("TESS_FAULTY_CASES");
    ASSERT_FALSE(cases.empty()) << "run by faulty_files_run.sh, which makes the files";
    const fs::path inst = scratch / "inst";
    for (const char* fault : {"once-end100", "once-eio", "once-other"}) {
        SCOPED_TRACE(fault);
        const fs::path source = cases / (std::string("source-") + fault);
        fs::remove_all(inst);
        fs::create_directories(inst);
        LayOut(source, inst, inst);
        const auto before = Contents(inst), commonBefore = Contents(common);

        EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?",
                                            "This file could not be installed:\n" + (inst / "Tessaline.chm").string() +
                                                "\nCancelling installation. Nothing has been changed."}),
                  RunFixwell(source));
        EXPECT_TRUE(before == Contents(inst));
        EXPECT_TRUE(commonBefore == Contents(common));
        EXPECT_FALSE(fs::exists(drivers / "KorvaDx.sys"));
    }
}

// Files of the tool's naming whose reads end early (after 0 or 100 of their
// 301 bytes) or fail, on the file system of faulty_files_run.sh: an old file
// and an absence mark beside two libraries and a new copy beside the main
// program, with no record (what a cut run leaves, once its record is gone,
// when they hold nothing of their own); a copy of the record that a write
// cut off would leave; the record. None is taken for empty, for the tool's
// own or for a record: the run names them and changes nothing.
TEST_F(FixwellRun, FilesOfItsNamingThatCannotBeReadInFullAreKeptAndNamed)
{
    const fs::path cases = RunnerFolder("TESS_FAULTY_CASES");
    ASSERT_FALSE(cases.empty()) << "run by faulty_files_run.sh, which makes the files";
    const fs::path source = scratch / "new";
    // The faulty files are told by their size alone: the test cannot read them either.
    const auto isFaulty = [](const fs::path& path) {
        const std::string name = path.filename().string();
        return name.rfind("Fixwell.jnl", 0) == 0 || name.find(".fixwell-") != std::string::npos;
    };
    for (const char* fault : {"end0", "end100", "eio"}) {
        for (const char* kind : {"marks", "copy", "record"}) {
            const fs::path inst = cases / (std::string(kind) + "-" + fault);
            SCOPED_TRACE(inst.filename().string());
            fs::remove_all(source);
            fs::create_directories(source);
            LayOut(source, inst, inst);
            std::vector<fs::path> faulty;
            for (const auto& entry : fs::directory_iterator(inst))
                if (isFaulty(entry.path()))
                    faulty.push_back(entry.path());
            ASSERT_FALSE(faulty.empty());
            const auto readable = [&] {
                std::map<std::string, std::string> files;
                for (const auto& entry : fs::directory_iterator(inst))
                    if (!isFaulty(entry.path()))
                        files[entry.path().filename().string()] = Bytes(entry.path());
                return files;
            };
            const auto before = readable(), commonBefore = Contents(common);

            const std::vector<std::string> shown = RunFixwell(source);
            if (std::string(kind) == "marks")
                EXPECT_EQ((std::vector<std::string>{"Update to Ver.2.0.3?",
                                                    NotRead({inst / "QRV3.dll.fixwell-old", inst / "Kolvex.dll.fixwell-none",
                                                             inst / "Tessaline.exe.fixwell-new"})}),
                          shown);
            else if (std::string(kind) == "copy")
                EXPECT_EQ(std::vector<std::string>{NotRead({inst / "Fixwell.jnl.fixwell-new"})}, shown);
            else
                EXPECT_EQ(std::vector<std::string>{Unreadable(inst / "Fixwell.jnl")}, shown);
            for (const fs::path& file : faulty)
                EXPECT_TRUE(fs::exists(file) && fs::file_size(file) == 301) << file;
            EXPECT_TRUE(before == readable());
            EXPECT_TRUE(commonBefore == Contents(common));
            EXPECT_FALSE(fs::exists(drivers / "KorvaDx.sys"));
        }
    }
}

}  // namespace
