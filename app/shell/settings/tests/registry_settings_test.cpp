// Runs in a Wine prefix made fresh for the run (fresh_prefix_run.sh), in a
// 1024x768 virtual desktop where Wine gives one.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/batch/load_auto_save_settings.h"
#include "app/shell/batch/numbered_file_name.h"
#include "app/shell/program_folder.h"
#include "app/shell/settings/recent_file_list.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "testing/watchdog.h"

#include <windows.h>
#include <shlwapi.h>

namespace {

// Every key the tests read or check hangs under this path in HKEY_CURRENT_USER; SetUp points the
// store at the same three names, so the store's writes land here.
const char kVersionKey[] = "Software\\Korva\\Tessaline\\2.0";

std::string SectionKey(const char* section)
{
    return std::string(kVersionKey) + "\\" + section;
}

// Opening the key read-only is enough to tell whether it exists; the handle is closed again at
// once.
bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void WriteRaw(const char* section, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    // ASSERT_EQ in a void helper returns only from this helper, so a key that cannot be made skips
    // the write, but the calling test goes on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Values are written as REG_DWORD, four bytes in the machine's little-endian order, just as the
// store would write an integer.
void WriteRawInt(const char* section, const char* name, int32_t value)
{
    WriteRaw(section, name, REG_DWORD, &value, sizeof value);
}

// The value's type and bytes as stored.
std::vector<uint8_t> ReadRaw(const char* section, const char* name, DWORD* type)
{
    HKEY key = nullptr;
    // Values over 512 bytes make RegQueryValueExA fail with ERROR_MORE_DATA, so they come back
    // empty, the same as a missing value.
    std::vector<uint8_t> data(512);
    DWORD size = static_cast<DWORD>(data.size());
    *type = REG_NONE;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SectionKey(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    const LONG result = RegQueryValueExA(key, name, nullptr, type, data.data(), &size);
    RegCloseKey(key);
    // size now holds the number of bytes actually stored, so the vector shrinks to the value's
    // real length; a failed query leaves it empty.
    data.resize(result == ERROR_SUCCESS ? size : 0);
    return data;
}

int32_t ReadRawInt(const char* section, const char* name)
{
    DWORD type = 0;
    const std::vector<uint8_t> data = ReadRaw(section, name, &type);
    // The type check reports a value stored as anything but REG_DWORD, yet the function still
    // returns 0 in that case, because only a 4-byte value is copied.
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
    int32_t value = 0;
    if (data.size() == 4)
        std::memcpy(&value, data.data(), 4);
    return value;
}

std::string TempFolder()
{
    // GetTempPathA returns the folder with a trailing backslash, so callers can append a file name
    // directly.
    char path[MAX_PATH + 1] = "";
    GetTempPathA(sizeof path, path);
    return path;
}

// `reg export` of the version key, as ASCII lines (the file is UTF-16).
std::vector<std::string> ExportedLines()
{
    const std::string file = TempFolder() + "shell_settings_export.reg";
    // Removing the old export first means that if reg.exe fails, an earlier run's file cannot be
    // read as if it were this run's result.
    DeleteFileA(file.c_str());
    std::string command = "reg.exe export HKCU\\" + std::string(kVersionKey) + " \"" + file + "\" /y";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command line, so the command is copied into a writable
    // buffer that ends in a zero.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "reg.exe did not start";
        return {};
    }
    // The file is read only after reg.exe has been waited on; reading earlier could find it half
    // written.
    clx::test::WaitFair(process.hProcess, 60);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The list starts with one empty line, so the characters before the first newline have
    // somewhere to go.
    std::vector<std::string> lines(1);
    // Starting at 2 skips the two-byte byte-order mark; stepping by 2 keeps only the low byte of
    // each UTF-16 unit, which is the character itself for ASCII text. Carriage returns are dropped
    // and each newline starts a new line.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const char c = bytes[i];
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

// The lines of one section of the export.
std::vector<std::string> ExportedSection(const std::vector<std::string>& lines, const char* section)
{
    const std::string header = "[HKEY_CURRENT_USER\\" + SectionKey(section) + "]";
    std::vector<std::string> values;
    bool inside = false;
    for (const std::string& line : lines) {
        // Every header line switches the state: lines count only until the next bracketed header,
        // and blank lines are left out.
        if (!line.empty() && line[0] == '[')
            inside = line == header;
        else if (inside && !line.empty())
            values.push_back(line);
    }
    return values;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line)
            return true;
    return false;
}

class RegistrySettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Deleting the whole parent key gives each test a registry with nothing stored, so every
        // read starts from the defaults.
        SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Korva");
        shell::GetRegistryStore().SetNames("Korva", "Tessaline", "2.0");
    }
};

// Each case is checked both ways. Going through the accessor, the stored DWORD must already be
// clamped. A raw value of the same size must read back clamped. For example, CursorMode 7 is
// stored and read as 3, and 0 as 1. DrawingPercent 5 becomes 10, and 250 becomes 200. NextNumber
// -7 stays -7.
TEST_F(RegistrySettings, ClampsAfterReadingAndBeforeWriting)
{
    struct Case {
        shell::SettingId id;
        const char* section;
        const char* name;
        int32_t value;
        int32_t clamped;
    } cases[] = {
        {1101, "General", "CursorMode", 0, 1},
        {1101, "General", "CursorMode", 7, 3},
        {1054, "Preferences", "AutoContrastClip", -1, 999},
        {1061, "Preferences", "GridSpacing", -5, 100},
        {1234, "Memory", "DrawingPercent", 5, 10},
        {1234, "Memory", "DrawingPercent", 250, 200},
        {1189, "SaveFinal", "NextNumber", -7, -7},
    };
    for (const Case& c : cases) {
        // Written through the accessor: stored clamped.
        EXPECT_TRUE(shell::SetIntSetting(c.id, c.value));
        EXPECT_EQ(ReadRawInt(c.section, c.name), c.clamped) << c.name << " " << c.value;
        // Stored raw: read clamped.
        WriteRawInt(c.section, c.name, c.value);
        int32_t read = 12345;
        EXPECT_TRUE(shell::GetIntSetting(c.id, &read));
        EXPECT_EQ(read, c.clamped) << c.name << " " << c.value;
    }
}

TEST_F(RegistrySettings, EveryIntegerSettingIsADwordOfItsSection)
{
    // The loop walks the whole integer table. Since SetUp cleared the store, a first read must
    // give the clamped default. Writing 2 must then leave a REG_DWORD under the entry's own
    // section and name, holding 2 clamped.
    for (const shell::IntSetting* s = shell::IntSettingsBegin(); s != shell::IntSettingsEnd(); ++s) {
        const char* section = shell::SectionName(s->section);
        int32_t value = 12345;
        EXPECT_TRUE(shell::GetIntSetting(s->id, &value)) << s->name;
        EXPECT_EQ(value, shell::ClampSetting(*s, s->defaultValue)) << section << "\\" << s->name;
        EXPECT_TRUE(shell::SetIntSetting(s->id, 2));
        EXPECT_EQ(ReadRawInt(section, s->name), shell::ClampSetting(*s, 2)) << section << "\\" << s->name;
    }
}

TEST_F(RegistrySettings, ReadingCreatesTheSectionAndGivesTheDefault)
{
    // Here a read is shown to create the section key; before it, the key is absent.
    EXPECT_FALSE(KeyExists(SectionKey("TimedExposure")));
    int32_t shots = 0;
    EXPECT_TRUE(shell::GetIntSetting(1202, &shots));
    EXPECT_EQ(shots, 2);
    EXPECT_TRUE(KeyExists(SectionKey("TimedExposure")));
    int32_t cursor = 0;
    EXPECT_TRUE(shell::GetIntSetting(1101, &cursor));
    // Reading the default does not skip the clamp: CursorMode's stored default of 0 comes back as
    // 1, the same clamp the first case shows.
    EXPECT_EQ(cursor, 1);  // the default 0, clamped
}

TEST_F(RegistrySettings, TextsThatAreNoSettingsFail)
{
    // The value 77 and the text "kept" show that a failed get leaves its output untouched.
    int32_t value = 77;
    EXPECT_FALSE(shell::GetIntSetting(1056, &value));
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(shell::SetIntSetting(1056, 1));
    CQzString text("kept");
    EXPECT_FALSE(shell::GetStringSetting(1056, text));
    EXPECT_STREQ(text, "kept");
    EXPECT_FALSE(shell::SetStringSetting(1089, "x"));
    EXPECT_FALSE(shell::GetStringSetting(1041, text));  // an integer setting
    EXPECT_FALSE(shell::GetIntSetting(1046, &value));   // a string setting
    // None of the failing calls may create a key, not even the section those ids would belong to.
    EXPECT_FALSE(KeyExists(SectionKey("Preferences")));
}

TEST_F(RegistrySettings, OddlyStoredValuesReadSafely)
{
    // A text stored without its terminator.
    const char bare[] = {'T', 'h', 'u', 'm', 'b', 's'};
    // The six bytes have no terminating zero, yet the read still gives exactly "Thumbs" with
    // nothing after it.
    WriteRaw("Preferences", "ThumbnailFolder", REG_SZ, bare, sizeof bare);
    CQzString text;
    EXPECT_TRUE(shell::GetStringSetting(1046, text));
    EXPECT_STREQ(text, "Thumbs");
    // Bytes where a text is expected: read up to the first zero, or all of them.
    const std::string noZero(300, 'x');
    WriteRaw("Preferences", "CMYKProfile", REG_BINARY, noZero.data(), static_cast<DWORD>(noZero.size()));
    EXPECT_TRUE(shell::GetStringSetting(1047, text));
    EXPECT_EQ(std::string(text), noZero);
    const char zeroInside[] = {'a', 'b', 0, 'c'};
    WriteRaw("Preferences", "RGBProfile", REG_BINARY, zeroInside, sizeof zeroInside);
    EXPECT_TRUE(shell::GetStringSetting(1065, text));
    EXPECT_STREQ(text, "ab");
    // An empty value is an empty text, not the default.
    WriteRaw("AutoSave", "Prefix", REG_SZ, "", 0);
    EXPECT_TRUE(shell::GetStringSetting(1154, text));
    EXPECT_STREQ(text, "");
    // A text where an integer is expected: longer than 4 bytes gives the default.
    WriteRaw("Preferences", "GridDivisions", REG_SZ, "123456", 7);
    int32_t value = 0;
    EXPECT_TRUE(shell::GetIntSetting(1063, &value));
    EXPECT_EQ(value, 4);
}

TEST_F(RegistrySettings, StringDefaultsAreWorkedOut)
{
    std::string temp = TempFolder();
    // Drop GetTempPathA's trailing backslash, because the expected default holds the temp folder
    // without it.
    temp.pop_back();
    struct Case {
        shell::SettingId id;
        std::string text;
    } cases[] = {
        {1154, "Img"},
        {1186, "Img"},
        {1155, ""},
        {1051, temp},
        {1046, shell::GetProgramFolder() + "Thumb"},
        {1163, shell::GetProgramFolder() + "Neutral.set"},
    };
    for (const Case& c : cases) {
        // Each text starts as "junk", so a passing check proves the read replaced it.
        CQzString text("junk");
        EXPECT_TRUE(shell::GetStringSetting(c.id, text));
        EXPECT_EQ(std::string(text), c.text) << c.id;
    }
    // Setting 1186 to "Shot" must then read back; 1154 shares its default "Img" but is a separate
    // value.
    EXPECT_TRUE(shell::SetStringSetting(1186, "Shot"));
    CQzString text;
    EXPECT_TRUE(shell::GetStringSetting(1186, text));
    EXPECT_STREQ(text, "Shot");
}

TEST_F(RegistrySettings, ScopesOtherThanMachineAndUserWriteNothing)
{
    const shell::CRegistryStore& store = shell::GetRegistryStore();
    // Scope 2 on a read returns the given default, 42, untouched. For strings, a bad scope gives
    // "" instead of the default.
    EXPECT_EQ(store.GetInt(2, "General", "CursorMode", 42), 42);
    EXPECT_FALSE(store.SetInt(-1, "General", "CursorMode", 2));
    EXPECT_STREQ(store.GetString(2, "AutoSave", "Prefix", "Img"), "");
    EXPECT_FALSE(store.SetString(2, "AutoSave", "Prefix", "x"));
    // The rejected scopes write nothing, so the General key must still be missing; scope 1 is
    // shown to work for comparison.
    EXPECT_FALSE(KeyExists(SectionKey("General")));
    EXPECT_TRUE(store.SetString(1, "AutoSave", "Prefix", "P"));
    EXPECT_STREQ(store.GetString(1, "AutoSave", "Prefix", "Img"), "P");
}

TEST_F(RegistrySettings, WindowPositionsComeBackInsideTheWorkArea)
{
    // 1024 wide in the virtual desktop that the run script asks for (the
    // 32-bit Wine root gives the whole X screen instead).
    ASSERT_NE(GetDesktopWindow(), nullptr);
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    // The work area must be narrower than 3000, or a window saved at left 3000 would not lie
    // outside it and nothing would be tested.
    ASSERT_LT(area.right, 3000);
    RecordProperty("WorkAreaWidth", static_cast<int>(area.right - area.left));

    uint8_t bytes[shell::kWindowPositionBytes];
    shell::PackWindowPosition({3000, 20, 300, 200, SW_SHOWNORMAL}, bytes);
    WriteRaw("WindowPositions", "Curves", REG_BINARY, bytes, sizeof bytes);
    shell::WindowPositionRecord record{1, 1, 1, 1, 9};
    EXPECT_TRUE(shell::LoadWindowPosition(1123, &record, false));
    // A window 300 wide saved at left 3000 is moved back so its right edge meets the work area's
    // right edge. In a 1024-wide area, that is 1024 - 300 = 724.
    EXPECT_EQ(record.left, area.right - 300);
    EXPECT_EQ(record.top, 20);
    EXPECT_EQ(record.width, 300);
    EXPECT_EQ(record.height, 200);
    EXPECT_EQ(record.showCommand, SW_SHOWNORMAL);

    // Only REG_BINARY counts; a missing value keeps the preset size.
    WriteRaw("WindowPositions", "Info", REG_SZ, "1,2,3,4", 8);
    EXPECT_FALSE(shell::LoadWindowPosition(1127, &record, false));
    record = {1, 1, 1, 1, 9};
    // With nothing stored, loading fails. Width and height come back as 50, while showCommand
    // keeps the caller's 9.
    EXPECT_FALSE(shell::LoadWindowPosition(1128, &record, false));
    EXPECT_EQ(record.width, 50);
    EXPECT_EQ(record.height, 50);
    EXPECT_EQ(record.showCommand, 9);
    // A null record pointer is rejected, not dereferenced into a crash.
    EXPECT_FALSE(shell::LoadWindowPosition(1128, nullptr, false));
    EXPECT_FALSE(shell::LoadWindowPosition(1130, &record, false));  // not a window position
}

TEST_F(RegistrySettings, SavedPlacementIsTwentyBytes)
{
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 40, 30, 320, 240, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    shell::SaveWindowPosition(1121, window);
    // Saving for a null window must store nothing; the last check shows CameraImage stays absent.
    shell::SaveWindowPosition(1122, static_cast<HWND>(nullptr));
    DestroyWindow(window);

    DWORD type = 0;
    const std::vector<uint8_t> data = ReadRaw("WindowPositions", "Main", &type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    // The placement is five 32-bit fields, 5 x 4 = 20 bytes. They hold left, top, width, height
    // and the show command, unpacked in that order below.
    ASSERT_EQ(data.size(), 20u);
    uint8_t bytes[shell::kWindowPositionBytes];
    std::memcpy(bytes, data.data(), 20);
    const shell::WindowPositionRecord record = shell::UnpackWindowPosition(bytes);
    EXPECT_EQ(record.left, 40);
    EXPECT_EQ(record.top, 30);
    EXPECT_EQ(record.width, 320);
    EXPECT_EQ(record.height, 240);
    EXPECT_EQ(record.showCommand, SW_SHOWNORMAL);
    EXPECT_TRUE(ReadRaw("WindowPositions", "CameraImage", &type).empty());
}

TEST_F(RegistrySettings, ExportShowsEachTypeInItsSection)
{
    // CursorMode 7 is clamped to 3 on the way in, which is why the export shows dword:00000003.
    shell::SetIntSetting(1101, 7);
    shell::SetIntSetting(1061, 25);
    shell::SetStringSetting(1154, "Shot");
    shell::SetStringSetting(1186, "Final");
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 1, 2, 300, 200, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    shell::SaveWindowPosition(1121, window);
    DestroyWindow(window);

    const std::vector<std::string> lines = ExportedLines();
    EXPECT_TRUE(Contains(ExportedSection(lines, "General"), "\"CursorMode\"=dword:00000003"));
    // 25 written as a DWORD prints as hex 00000019 in a .reg export.
    EXPECT_TRUE(Contains(ExportedSection(lines, "Preferences"), "\"GridSpacing\"=dword:00000019"));
    EXPECT_TRUE(Contains(ExportedSection(lines, "AutoSave"), "\"Prefix\"=\"Shot\""));
    EXPECT_TRUE(Contains(ExportedSection(lines, "SaveFinal"), "\"Prefix\"=\"Final\""));
    EXPECT_TRUE(Contains(ExportedSection(lines, "WindowPositions"),
                         "\"Main\"=hex:01,00,00,00,02,00,00,00,2c,01,00,00,c8,00,00,00,01,00,00,00"));
    // Both sections have a value named Prefix, so this checks that each section keeps its own.
    EXPECT_FALSE(Contains(ExportedSection(lines, "General"), "\"Prefix\"=\"Shot\""));
}

TEST_F(RegistrySettings, NumberedFileNameAdvancesTheStoredNumber)
{
    const std::string folder = TempFolder() + "shell_numbered";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string taken = folder + "\\Img007.tif";
    // Img007 already exists with the stored number at 7, so the name skips to Img008, and 9 is
    // stored as the next number.
    std::ofstream(taken) << "x";
    shell::SetIntSetting(1157, 7);
    EXPECT_STREQ(shell::MakeNumberedFileName(shell::kNamingAutoSave, folder.c_str(), ".tif"),
                 (folder + "\\Img008.tif").c_str());
    int32_t next = 0;
    shell::GetIntSetting(1157, &next);
    EXPECT_EQ(next, 9);
    // SaveFinal keeps its own number; another kind gives "".
    EXPECT_STREQ(shell::MakeNumberedFileName(shell::kNamingSaveFinal, (folder + "\\").c_str(), ".jpg"),
                 (folder + "\\Img001.jpg").c_str());
    shell::GetIntSetting(1189, &next);
    EXPECT_EQ(next, 2);
    EXPECT_STREQ(shell::MakeNumberedFileName(2, folder.c_str(), ".jpg"), "");
    // The file goes first, because RemoveDirectoryA removes only an empty folder.
    DeleteFileA(taken.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_F(RegistrySettings, AutoSaveRecordLoadsFromItsSection)
{
    shell::SetIntSetting(1165, 0);
    shell::SetIntSetting(1169, 1);
    shell::SetIntSetting(1158, 3);
    shell::SetIntSetting(1160, 4);
    shell::SetIntSetting(1164, 1);
    // A path too long for its field takes the default, never a cut copy.
    shell::SetStringSetting(1153, ("C:\\" + std::string(300, 'd')).c_str());
    shell::SetStringSetting(1163, ("C:\\" + std::string(257, 's')).c_str());  // 260: one too many
    shell::SetStringSetting(1162, ("C:\\" + std::string(256, 'i')).c_str());  // 259 fits

    shell::AutoSaveSettings record;
    // leading is preset to 5, so the check below proves the load overwrote it with the stored 0.
    record.leading = 5;
    shell::LoadAutoSaveSettings(&record);
    EXPECT_EQ(record.leading, 0);
    EXPECT_EQ(record.source, 0);
    EXPECT_STREQ(record.sourceFolder, ("C:\\" + std::string(256, 'i')).c_str());
    EXPECT_EQ(record.settingsMethod, 1);
    CQzString documents;
    shell::GetStringSetting(1185, documents);  // absent: the documents folder
    EXPECT_STREQ(record.destinationFolder, documents);
    EXPECT_STREQ(record.settingsFile, (shell::GetProgramFolder() + "Neutral.set").c_str());
    EXPECT_EQ(record.fileType, 3);
    EXPECT_EQ(record.jpegListPosition, 4);
    // List position 4 gives a quality of 5.
    EXPECT_EQ(record.GetJpegQuality(), 5);
    EXPECT_EQ(record.bitDepth, 1);
    EXPECT_EQ(record.addToCatalogue, 0);
}

TEST_F(RegistrySettings, RecentFilesKeepTheNamesOfEmptyEntries)
{
    // As the application makes it; this program's string table lacks both
    // texts, so the list falls back to the same names.
    shell::CRecentFileListReg list(0, shell::kRecentFileSectionId, shell::kRecentFileEntryFormatId,
                                   shell::kRecentFileCount, shell::kRecentFileDisplayLength);
    // Entry names are numbered from 1, so index 3 is named File4.
    EXPECT_STREQ(list.EntryName(3), "File4");
    // Each path added goes to the front, giving a.xqv, b.jpg, c.tif, d.bmp.
    for (const char* path : {"C:\\d.bmp", "C:\\c.tif", "C:\\b.jpg", "C:\\a.xqv"})
        list.Add(path);
    list.WriteList();
    list.Remove(3);  // d.bmp
    list.Remove(1);  // b.jpg
    list.Add("C:\\e.xqv");
    list.WriteList();  // e.xqv, a.xqv, c.tif, ""

    shell::CRecentFileListReg read(0, shell::kRecentFileSectionId, shell::kRecentFileEntryFormatId,
                                   shell::kRecentFileCount, shell::kRecentFileDisplayLength);
    read.ReadList();
    // The fourth slot still shows d.bmp because writing an empty entry leaves the name stored
    // there earlier in place.
    const char* expected[] = {"C:\\e.xqv", "C:\\a.xqv", "C:\\c.tif", "C:\\d.bmp"};
    for (int i = 0; i < shell::kRecentFileCount; ++i)
        EXPECT_STREQ(read[i], expected[i]) << i;
    const std::string key = std::string(kVersionKey) + "\\Recent File List";
    EXPECT_TRUE(KeyExists(key));

    // With the key gone, every entry reads back as "". Reading again into the same list replaces
    // what the first read left.
    SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    read.ReadList();
    for (int i = 0; i < shell::kRecentFileCount; ++i)
        EXPECT_STREQ(read[i], "") << i;
}

}  // namespace
