// The program itself, started by the test: a second start hands its files
// to the running instance's window and ends without touching the registry,
// and "/Unregister" removes the program's keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <shlwapi.h>

#include "app/shell/program/hand_over.h"
#include "app/shell/program/tests/process_run.h"
#include "app/shell/program/tests/scratch_tag.h"
#include "clx/thread.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;

namespace {

// GetModuleFileNameA with a null module gives this test executable's own file, so the program is
// looked for in the same folder.
std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return (fs::path(path).parent_path() / "Tessaline.exe").string();
}

// Runs Tessaline.exe in `folder` with the words (each quoted) and waits for
// its end, executing what it sends to this thread's windows meanwhile.
DWORD RunProgram(const std::vector<std::string>& words, const fs::path& folder)
{
    // Each word is quoted so that a word with blanks, such as "dir with blank/f.jpg", reaches the
    // program as one argument.
    std::string line = "\"" + ProgramPath() + "\"";
    for (const std::string& word : words)
        line += " \"" + word + "\"";
    return program_test::RunToEnd(line, folder, "Tessaline.exe");
}

// Every key and value below `path`, as text, to compare before and after.
void Dump(HKEY root, const std::string& path, std::map<std::string, std::string>& out)
{
    // A key that cannot be opened adds nothing. Child names are gathered first and the key is
    // closed before the recursion, so each level keeps no handle open while it descends.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // The key itself gets an empty entry, so a key with no values still counts when two snapshots
    // are compared.
    out[path] = "";
    char name[256];
    BYTE data[1024];
    for (DWORD i = 0;; ++i) {
        // The sizes are reset each round because RegEnumValueA overwrites them with the lengths it
        // returned.
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        // The entry is named "path|value" and holds "type:bytes". For example, a REG_SZ value
        // holding "1" plus its zero becomes "1:1" followed by that zero byte.
        out[path + "|" + name] = std::to_string(type) + ":" + std::string(reinterpret_cast<char*>(data), dataSize);
    }
    std::vector<std::string> children;
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name);
    }
    RegCloseKey(key);
    for (const std::string& child : children)
        Dump(root, path + "\\" + child, out);
}

// The map is ordered, so comparing two snapshots compares every key and value below the three
// roots at once.
std::map<std::string, std::string> Snapshot()
{
    std::map<std::string, std::string> all;
    Dump(HKEY_CURRENT_USER, "Software\\Korva", all);
    Dump(HKEY_LOCAL_MACHINE, "Software\\Korva", all);
    Dump(HKEY_LOCAL_MACHINE, "Software\\FotoNation", all);
    return all;
}

// RegCreateKeyExA also creates any missing parents. When a value is named, it is set to the text
// "1" together with its terminating zero, 2 bytes. A failed ASSERT here leaves only MakeKey, not
// the test.
void MakeKey(HKEY root, const char* path, const char* value = nullptr)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    if (value)
        RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    RegCloseKey(key);
}

bool KeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// This is what one WM_COPYDATA delivered: the sender's handle, the id, the byte count and the
// record.
struct Received {
    WPARAM from;
    ULONG_PTR id;
    DWORD size;
    shell::HandOverRecord record;
};
std::vector<Received> g_received;

LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
        Received r{w, data->dwData, data->cbData, {}};
        if (data->lpData)
            std::memcpy(&r.record, data->lpData, std::min<size_t>(data->cbData, sizeof r.record));
        g_received.push_back(r);
        // Returning TRUE tells the sender that the data was taken.
        return TRUE;
    }
    return DefWindowProcA(window, message, w, l);
}

class SecondStartTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        // The scratch name carries the shard and the process id, so shards running at once never
        // share or delete each other's folder.
        folder = fs::absolute(fs::path(TESS_SCRATCH_DIR) / ("second_start" + program_test::ScratchTag()));
        fs::remove_all(folder);
        fs::create_directories(folder / "dir with blank");
        std::ofstream(folder / "dir with blank" / "f.jpg") << "x";
        std::ofstream(folder / "rel.jpg") << "x";
        // The program is started on this program's desktop, where the spy is.
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        MakeKey(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Tessaline.exe\\Explorer");
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\Tessaline.exe\\Explorer", 0, KEY_WRITE, &key);
        // The desktop is named after the test executable's stem. The value's size includes the
        // terminating zero.
        const std::string desktop = fs::path(self).stem().string();
        RegSetValueExA(key, "Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(desktop.c_str()),
                       static_cast<DWORD>(desktop.size() + 1));
        RegCloseKey(key);
    }
    void TearDown() override
    {
        fs::remove_all(folder);
        GuiTest::TearDown();
    }
    fs::path folder;
};

TEST_F(SecondStartTest, HandsEachFileOverAsAnAbsoluteLongPathAndChangesNothing)
{
    WNDCLASSA cls{};
    cls.lpfnWndProc = SpyProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    // The spy takes the class name Tessaline1, so the files the second start hands over arrive at
    // SpyProc.
    cls.lpszClassName = "Tessaline1";
    ASSERT_TRUE(RegisterClassA(&cls));
    HWND spy = CreateWindowExA(0, cls.lpszClassName, "spy", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               cls.hInstance, nullptr);
    ASSERT_NE(nullptr, spy);
    // What the running instance would have made already.
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline\\2.0\\General");
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline\\2.0\\Recent File List");
    // The snapshot is taken after those keys exist, so any change the runs make to them shows in
    // the final comparison.
    const auto before = Snapshot();

    struct Case {
        std::vector<std::string> words;
        uint32_t import, deleteSource;
    } cases[] = {
        {{"dir with blank/f.jpg", "rel.jpg"}, 0, 0},
        {{"/T", "rel.jpg", "/r", "dir with blank\\f.jpg"}, 1, 1},
        {{"/r", "rel.jpg"}, 0, 0},
        // Wildcards name no file: never the first one they match.
        {{"/T", "/r", "r?l.jpg", "dir with*\\f.jpg"}, 1, 1},
    };
    const std::string base = folder.string();
    for (const Case& c : cases) {
        g_received.clear();
        RunProgram(c.words, folder);
        std::vector<std::string> expected;
        for (const std::string& word : c.words)
            if (word[0] != '/')
                expected.push_back(word.find_first_of("*?") != std::string::npos ? base + "\\" + word
                                   : word == "rel.jpg"                             ? base + "\\rel.jpg"
                                                                                  : base + "\\dir with blank\\f.jpg");
        ASSERT_EQ(expected.size(), g_received.size()) << c.words[0];
        for (size_t i = 0; i < expected.size(); ++i) {
            const Received& r = g_received[i];
            // Every record must carry the same id and byte count, and must come from the desktop
            // window's handle.
            EXPECT_EQ(0x800Bu, r.id);
            EXPECT_EQ(268u, r.size);
            EXPECT_EQ(reinterpret_cast<WPARAM>(GetDesktopWindow()), r.from);
            EXPECT_EQ(c.import, r.record.import);
            EXPECT_EQ(c.deleteSource, r.record.deleteSource);
            EXPECT_EQ(expected[i], r.record.path);
        }
    }

    // A path whose long form does not fit 259 characters is not handed
    // over, and nothing is cut to fit.
    g_received.clear();
    // With a 40-character base, this gives 219 n's, so the path is 40 + 1 + 219 + 4 = 264
    // characters, past 259. Only rel.jpg may arrive.
    const std::string longName(259 - base.size(), 'n');
    RunProgram({longName + ".jpg", "rel.jpg"}, folder);
    ASSERT_EQ(1u, g_received.size());
    EXPECT_EQ(base + "\\rel.jpg", g_received[0].record.path);

    // The runs must leave the registry as it was, and must not remove the files they named.
    EXPECT_EQ(before, Snapshot());
    EXPECT_TRUE(fs::exists(folder / "rel.jpg"));
    DestroyWindow(spy);
    UnregisterClassA("Tessaline1", cls.hInstance);
}

TEST_F(SecondStartTest, UnregisterRemovesTheProgramsKeysAndKeepsParentsThatHoldMore)
{
    // The Ombrel key is a sibling of Tessaline under Korva in HKCU. HKLM's Korva holds only
    // Tessaline.
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline\\2.0\\Preferences", "TempFolder");
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline\\2.0\\Recent File List", "File1");
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Ombrel\\Settings", "ActivateLevel");
    MakeKey(HKEY_LOCAL_MACHINE, "Software\\Korva\\Tessaline\\2.0\\Memory", "DrawingPercent");

    RunProgram({"/Unregister"}, folder);
    // Tessaline's whole tree goes from HKCU while Korva stays for Ombrel. In HKLM, Korva held
    // nothing else, so it goes too.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Korva\\Ombrel\\Settings"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Korva"));

    // A parent that still holds a value of its own stays too.
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline\\2.0\\General");
    // The Installed value gives Tessaline a value of its own, which must keep it alive when 2.0
    // below it is removed.
    MakeKey(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline", "Installed");
    // The switch is spelled differently here, so both spellings are exercised.
    RunProgram({"/unregserver"}, folder);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline\\2.0"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Korva\\Tessaline"));
    // The remaining keys are removed so that later tests start without them.
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Korva");
}

}  // namespace
