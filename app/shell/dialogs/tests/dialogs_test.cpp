// The dialogs built in code, under Wine and driven by messages: their
// controls (class, id, style, text), what each stores or shows, how they
// close, and the context help they ask the application for. Each dialog's
// picture is kept in the scratch folder for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/dialogs/dlg_copy_settings.h"
#include "app/shell/dialogs/dlg_disk_status.h"
#include "app/shell/dialogs/dlg_error_log.h"
#include "app/shell/dialogs/dlg_optional_message_box.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/tests/dialog_test_support.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/format/byte_size.h"
#include "app/shell/settings/settings.h"
#include "clx/frame.h"
#include "clx/messages.h"
#include "port/tests/short_reads.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using dialogtest::App;

namespace {

// Index i pairs with check box 1222 + i in these tests, so setting 1221 (index 4) belongs to box
// 1226.
constexpr shell::SettingId kCopySettings[] = {1217, 1218, 1219, 1220, 1221, 1222};

std::string ClassOf(HWND window)
{
    // Zero-filled, so the result is an empty string if the call fails; longer class names are cut
    // to 63 characters.
    char name[64] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

std::string TextOf(HWND window)
{
    // Window texts longer than 4095 characters come back cut.
    char text[4096] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE));
}

// One expected control. A null text means the text is not checked.
struct Control {
    const char* className;
    int id;
    DWORD style;
    const char* text;
};

// Class, style and text of each control; push buttons may carry the default-button bit.
void ExpectControls(HWND dialog, std::initializer_list<Control> controls)
{
    // SCOPED_TRACE tags every failure with the control id, and ASSERT_NE stops the check at the
    // first missing control.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        HWND control = ::GetDlgItem(dialog, c.id);
        ASSERT_NE(nullptr, control);
        EXPECT_STRCASEEQ(ClassOf(control).c_str(), c.className);
        // Read once and then adjusted below, so the expected style is compared with the control's
        // real bits.
        DWORD style = StyleOf(control);
        // A list box shows its scroll bars only while they are needed.
        if (ClassOf(control) == "ListBox")
            style |= c.style & (WS_HSCROLL | WS_VSCROLL);
        // The default-button bit is masked only when the expected style is exactly
        // kPushButtonStyle; other expectations must match every bit.
        if (c.style == shell::kPushButtonStyle) {
            EXPECT_EQ(style & ~static_cast<DWORD>(BS_DEFPUSHBUTTON), c.style);
        } else {
            EXPECT_EQ(style, c.style);
        }
        if (c.text) {
            EXPECT_EQ(TextOf(control), c.text);
        }
    }
}

// The dialog as it looks, for review.
void KeepPicture(HWND dialog, const char* name)
{
    // Pictures go to the dialogs folder of the scratch directory as <name>.bmp, and earlier files
    // of the same name are overwritten.
    const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "dialogs";
    fs::create_directories(folder);
    clx::test::CaptureWindow(dialog, true).SaveBmp((folder / (std::string(name) + ".bmp")).string());
}

// Every control lies inside the client area.
void ExpectControlsInside(HWND dialog)
{
    RECT client{};
    ::GetClientRect(dialog, &client);
    // Walks every child window, labels included, not just the numbered controls.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // The control id is streamed into the failure message so a failing control can be found.
        EXPECT_GE(r.left, 0) << ::GetDlgCtrlID(child);
        EXPECT_GE(r.top, 0) << ::GetDlgCtrlID(child);
        EXPECT_LE(r.right, client.right) << ::GetDlgCtrlID(child);
        EXPECT_LE(r.bottom, client.bottom) << ::GetDlgCtrlID(child);
    }
}

// Common fixture for the dialog tests: each test starts from the same UI font and an empty record
// of help requests.
class DialogsTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Later steps need a window, so SetUp stops here when the base fixture could not make one.
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        shell::SetUiFont(nullptr);
        // App().help records every help request the application receives; emptying it keeps counts
        // from leaking between tests.
        App().help.clear();
    }
};

// ---------------------------------------------------------------- copy settings

TEST_F(DialogsTest, CopySettingsOffersTheStoredGroupsAndStoresTheChoiceOnCopy)
{
    // Box 1224 starts unticked and the other five start ticked.
    const int32_t stored[] = {1, 1, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        shell::SetIntSetting(kCopySettings[i], stored[i]);

    CDlgCopySettings dialog(nullptr);
    {
        // The script runs while the dialog is up; the braces end its life with this one DoModal.
        ModalScript script([&](CDlgCopySettings& dlg) {
            EXPECT_EQ(TextOf(dlg.m_hWnd), "Copy Image Adjustments");
            const DWORD check = shell::kCheckBoxStyle;
            ExpectControls(dlg.m_hWnd, {{"Button", 1222, check, "Curves"},
                                        {"Button", 1223, check, "Color Balance"},
                                        {"Button", 1224, check, "Unsharp Mask"},
                                        {"Button", 1225, check, "Size/Resolution"},
                                        {"Button", 1226, check, "Advanced RAW"},
                                        {"Button", 1227, check, "White Balance"},
                                        {"Button", IDOK, shell::kPushButtonStyle, "Copy"},
                                        {"Button", IDCANCEL, shell::kPushButtonStyle, "&Cancel"},
                                        {"Button", 9, shell::kPushButtonStyle, "&Help"}});
            ExpectControlsInside(dlg.m_hWnd);
            // Each box's tick must match stored[i] for its setting.
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, 1222 + i), stored[i] ? BST_CHECKED : BST_UNCHECKED) << i;
            EXPECT_EQ(FocusWindow(dlg.m_hWnd), ::GetDlgItem(dlg.m_hWnd, IDOK));
            KeepPicture(dlg.m_hWnd, "copy_settings");

            // Curves and White Balance off, Unsharp Mask on.
            for (int id : {1222, 1227, 1224})
                ::SendMessageA(::GetDlgItem(dlg.m_hWnd, id), BM_CLICK, 0, 0);
            ClickButton(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // After those clicks only the first and last groups are off, which is what Copy must store and
    // what the getters must report.
    const bool expected[] = {false, true, true, true, true, false};
    for (int i = 0; i < 6; ++i) {
        int32_t value = -1;
        shell::GetIntSetting(kCopySettings[i], &value);
        EXPECT_EQ(value, expected[i] ? 1 : 0) << kCopySettings[i];
    }
    EXPECT_FALSE(dialog.GetCopyCurves());
    EXPECT_TRUE(dialog.GetCopyColorAdjustment());
    EXPECT_TRUE(dialog.GetCopyUnsharpMask());
    EXPECT_TRUE(dialog.GetCopySizeResolution());
    EXPECT_TRUE(dialog.GetCopyExposureAdjustment());
    EXPECT_FALSE(dialog.GetCopyWBAdjustment());
}

TEST_F(DialogsTest, CopySettingsWithNothingTickedCannotCopyAndCancelStoresNothing)
{
    for (shell::SettingId id : kCopySettings)
        shell::SetIntSetting(id, 1);
    // Setting 1221 belongs to box 1226, so that box starts unticked.
    shell::SetIntSetting(1221, 0);

    CDlgCopySettings dialog(nullptr);
    {
        ModalScript script([&](CDlgCopySettings& dlg) {
            HWND copy = ::GetDlgItem(dlg.m_hWnd, IDOK);
            // Unticking the other five leaves no box ticked, which must disable Copy.
            for (int id : {1222, 1223, 1224, 1225, 1227})
                ::SendMessageA(::GetDlgItem(dlg.m_hWnd, id), BM_CLICK, 0, 0);
            EXPECT_FALSE(::IsWindowEnabled(copy));
            // Enter with nothing ticked copies nothing and keeps the dialog.
            ::SendMessageA(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
            ::SendMessageA(::GetDlgItem(dlg.m_hWnd, 1226), BM_CLICK, 0, 0);
            EXPECT_TRUE(::IsWindowEnabled(copy));
            ClickButton(dlg.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // Cancel stores nothing, so every setting keeps its value from before the dialog opened.
    for (shell::SettingId id : kCopySettings) {
        int32_t value = -1;
        shell::GetIntSetting(id, &value);
        EXPECT_EQ(value, id == 1221 ? 0 : 1) << id;
    }
    // The getters report all six groups on even though box 1226 started unticked, and unticking
    // the others was cancelled.
    EXPECT_TRUE(dialog.GetCopyCurves() && dialog.GetCopyColorAdjustment() && dialog.GetCopyUnsharpMask() &&
                dialog.GetCopySizeResolution() && dialog.GetCopyExposureAdjustment() && dialog.GetCopyWBAdjustment());
}

// ---------------------------------------------------------------- help

TEST_F(DialogsTest, HelpAsksForTheDialogsTopicOrTheFocusedControls)
{
    // F1 reaches the dialog through the main window's help command.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    App().m_pMainWnd = frame;

    CDlgCopySettings dialog(frame);
    {
        ModalScript script([&](CDlgCopySettings& dlg) {
            // The hit test returns the dialog's own help topic; the same value is expected below
            // for F1 on the Help button and for a click on it.
            EXPECT_EQ(dlg.SendMessage(WM_HELPHITTEST, 0, 0), 0x20000106);
            ::SetFocus(::GetDlgItem(dlg.m_hWnd, 1223));
            // F1 with the focus on box 1223 asks for that control's topic, built by
            // ControlHelpTopic from 262 and the control id.
            PressF1(dlg.m_hWnd);
            ::SetFocus(::GetDlgItem(dlg.m_hWnd, 9));
            PressF1(dlg.m_hWnd);
            ClickButton(dlg.m_hWnd, 9);
            // A topic given with the request is shown as it is.
            dlg.SendMessage(WM_COMMANDHELP, 0, 0x20000200);
            ClickButton(dlg.m_hWnd, IDCANCEL);
        });
        dialog.DoModal();
    }
    ASSERT_EQ(App().help.size(), 4u);
    // One topic per request, in order: the control's topic, the dialog topic for F1 on Help, the
    // dialog topic for the Help click, and the topic passed in WM_COMMANDHELP.
    const DWORD_PTR topics[] = {shell::ControlHelpTopic(262, 1223), 0x20000106, 0x20000106, 0x20000200};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(App().help[i].topic, topics[i]) << i;
        EXPECT_EQ(App().help[i].command, static_cast<UINT>(HELP_CONTEXT)) << i;
    }

    // A dialog without a help id leaves F1 alone and answers no hit test.
    App().help.clear();
    CDlgDiskStatus status(frame);
    {
        ModalScript script([&](CDlgDiskStatus& dlg) {
            PressF1(dlg.m_hWnd);
            EXPECT_EQ(dlg.SendMessage(WM_HELPHITTEST, 0, 0), 0);
            ClickButton(dlg.m_hWnd, IDOK);
        });
        status.DoModal();
    }
    EXPECT_TRUE(App().help.empty());
    // The main-window pointer is cleared before the frame is destroyed. PumpUntilIdle then lets
    // the destruction's messages run before TakeQuit.
    App().m_pMainWnd = nullptr;
    frame->DestroyWindow();
    PumpUntilIdle();
    TakeQuit();
}

// ---------------------------------------------------------------- disk status

TEST_F(DialogsTest, DiskStatusShowsEachVolumesFreeSpaceAndNotAvailableForAMissingOne)
{
    // Counted in 64 bits: more than 4 GB free is never shown wrapped.
    auto expectedText = [] {
        ULARGE_INTEGER available{}, total{}, free{};
        EXPECT_TRUE(::GetDiskFreeSpaceExA("C:\\", &available, &total, &free));
        CQzString text;
        // free.QuadPart is the full 64-bit count, converted to double before formatting.
        shell::FormatByteSize(text, static_cast<double>(free.QuadPart), false, false);
        return std::string(text);
    };
    const std::string before = expectedText();

    CDlgDiskStatus dialog(nullptr);
    // C: is expected to exist and Q: to be missing, which gives the "Not Available" label 1001.
    dialog.SetPaths("C:\\", "Q:\\");
    std::string shown;
    {
        ModalScript script([&](CDlgDiskStatus& dlg) {
            EXPECT_EQ(TextOf(dlg.m_hWnd), "Disk Status");
            ExpectControls(dlg.m_hWnd, {{"Button", IDOK, shell::kPushButtonStyle, "&OK"},
                                        {"Static", 1000, shell::kLabelStyle, nullptr},
                                        {"Static", 1001, shell::kLabelStyle, "Not Available"}});
            ExpectControlsInside(dlg.m_hWnd);
            shown = TextOf(::GetDlgItem(dlg.m_hWnd, 1000));
            std::vector<std::string> labels;
            // Unnumbered labels are picked out by id 0xFFFF, in child-window order.
            for (HWND child = ::GetWindow(dlg.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                if (::GetDlgCtrlID(child) == 0xFFFF)
                    labels.push_back(TextOf(child));
            // Resized to three so the index checks below fail on an empty string instead of
            // reading past the end.
            labels.resize(3);
            EXPECT_EQ(labels[0].rfind("The following shows the available space", 0), 0u) << labels[0];
            EXPECT_EQ(labels[1], "Folder for Camera Thumbnails:");
            EXPECT_EQ(labels[2], "Folder for Temporary Data:");
            // Wide enough for the explanation's minimum width and the margins.
            EXPECT_GE(dlg.GetClientRect().Width(), 250);
            KeepPicture(dlg.m_hWnd, "disk_status");
            ClickButton(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    // Other programs write meanwhile, and on a busy machine the free space can
    // move between every two readings: the shown figure must be the same
    // unit and within a hundredth of a reading of the moment before or after.
    // A count wrapped at 4 GB would be far off.
    const std::string after = expectedText();
    // Parses "number unit" from each text. They must have the same unit and differ by at most 1%
    // of the reading: shown "12.4 GB" against a reading of "12.3 GB" differs by 0.1, within 0.123.
    auto closeTo = [&shown](const std::string& reading) {
        double shownValue = 0, readValue = 0;
        char shownUnit[16] = {}, readUnit[16] = {};
        if (std::sscanf(shown.c_str(), "%lf %15s", &shownValue, shownUnit) != 2 ||
            std::sscanf(reading.c_str(), "%lf %15s", &readValue, readUnit) != 2)
            return false;
        return std::string(shownUnit) == readUnit && std::fabs(shownValue - readValue) <= 0.01 * readValue;
    };
    EXPECT_TRUE(shown == before || shown == after || closeTo(before) || closeTo(after))
        << shown << " / " << before << " / " << after;
    // A volume that exists must never be shown as missing.
    EXPECT_NE(shown, "Not Available");
}

// ---------------------------------------------------------------- error log

// The lines the error log dialog lists, however long.
std::vector<std::string> ListedLogLines(HWND dialog)
{
    HWND list = ::GetDlgItem(dialog, static_cast<int>(CDlgErrorLog::kListId));
    std::vector<std::string> lines;
    // Each item is read into a string sized by LB_GETTEXTLEN, so lines are never cut the way the
    // fixed 512-byte buffers in other tests would cut them.
    const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string line(static_cast<size_t>(::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)), '\0');
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        lines.push_back(line);
    }
    return lines;
}

class ErrorLogDialogTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(TESS_SCRATCH_DIR);
        // The log lives in the scratch folder under an absolute path, because the dialog's notices
        // show the path as set.
        path = (fs::absolute(TESS_SCRATCH_DIR) / "dialogs_ErrorLog.txt").string();
        fs::remove(path);
        shell::SetErrorLogPath(path);
        // The file is removed and the log cleared, so each test starts with no file and no kept
        // entries.
        shell::ClearErrorLog();
    }
    void TearDown() override
    {
        // The path is set back to empty before the file is removed, so later tests do not write
        // into this one.
        shell::SetErrorLogPath("");
        fs::remove(path);
        DialogsTest::TearDown();
    }
    // Opens the dialog; the lines it lists.
    std::vector<std::string> RunLogDialog()
    {
        // Used by tests that need only the listed lines: the script reads them and presses OK.
        std::vector<std::string> lines;
        CDlgErrorLog dialog(nullptr);
        ModalScript script([&](CDlgErrorLog& dlg) {
            lines = ListedLogLines(dlg.m_hWnd);
            ClickButton(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        return lines;
    }
    std::string path;
};

// Nothing is logged and no file exists, so OnInitDialog finds no lines and ends with IDOK before a
// modal loop starts. DoModal has still marked the summary as shown.
TEST_F(ErrorLogDialogTest, AMissingLogClosesTheDialogAtOnce)
{
    CDlgErrorLog dialog(nullptr);
    // No modal loop runs: a script would fail.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(shell::IsErrorSummaryShown());
}

TEST_F(ErrorLogDialogTest, ListsTheLogsLinesAndTheSummary)
{
    // The blank line between the two entries is listed as an empty item. The trailing
    // "unfinished", which has no line end, is not listed.
    std::ofstream(path, std::ios::binary) << "1/15/2003 2:05:07 PM  Error writing C:\\a.tif.\r\n\r\n"
                                             "1/15/2003 2:05:09 PM  Disk full error -- image not saved.\r\n"
                                             "unfinished";
    // Two attempts and one save give the summary "2 images were attempted, 1 image was saved.",
    // with singular and plural chosen per count.
    shell::CountImageAttempted();
    shell::CountImageAttempted();
    shell::CountImageSaved();

    CDlgErrorLog dialog(nullptr);
    {
        ModalScript script([&](CDlgErrorLog& dlg) {
            EXPECT_EQ(TextOf(dlg.m_hWnd), "Error Log");
            ExpectControls(dlg.m_hWnd, {{"Button", IDOK, shell::kPushButtonStyle, "&OK"},
                                        {"ListBox", 1000,
                                         shell::kListBoxStyle | WS_HSCROLL | LBS_NOSEL, nullptr}});
            ExpectControlsInside(dlg.m_hWnd);
            HWND list = ::GetDlgItem(dlg.m_hWnd, 1000);
            std::vector<std::string> lines;
            const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[512] = {};
                ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                lines.push_back(text);
            }
            EXPECT_EQ(lines, (std::vector<std::string>{"1/15/2003 2:05:07 PM  Error writing C:\\a.tif.", "",
                                                       "1/15/2003 2:05:09 PM  Disk full error -- image not saved.",
                                                       "2 images were attempted, 1 image was saved."}));
            // A positive horizontal extent shows that the lines were measured for scrolling.
            EXPECT_GT(::SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
            RECT r{};
            ::GetWindowRect(list, &r);
            // The list must be at least 80 average characters wide, as OnCreate sizes it.
            EXPECT_GE(r.right - r.left, 80 * shell::GetUiCharWidth());
            EXPECT_EQ(FocusWindow(dlg.m_hWnd), ::GetDlgItem(dlg.m_hWnd, IDOK));
            KeepPicture(dlg.m_hWnd, "error_log");
            ClickButton(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_TRUE(shell::IsErrorSummaryShown());
}

// A log whose reads end early, or that cannot be read at all (a folder in its
// place), is never listed in part: the dialog says that the log, by its path,
// could not be read in full, beside the run's counts.
TEST_F(ErrorLogDialogTest, ALogNotReadWholeIsSaidNeverListedInPart)
{
    // 300 lines make a log long enough for each short read below to stop well before its end.
    std::string log;
    for (int i = 1; i <= 300; ++i)
        log += "1/15/2003 2:05:07 PM  Error writing C:\\" + std::to_string(i) + ".tif.\r\n";
    shell::CountImageAttempted();
    struct Case {
        const char* name;
        // The byte at which reads of the log end; the folder case uses UINT64_MAX.
        uint64_t readEnd;
        bool folder;
    } cases[] = {
        {"nothing read", 0, false},
        {"one line read", 45, false},
        {"all but the last byte read", log.size() - 1, false},
        {"a folder in its place", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears both a file and a folder left by the previous case.
        fs::remove_all(path);
        if (c.folder)
            fs::create_directory(path);
        else
            std::ofstream(path, std::ios::binary) << log;
        const port_test::ShortReads reads("dialogs_ErrorLog.txt", c.folder ? UINT64_MAX : c.readEnd);
        std::vector<std::string> lines;
        CDlgErrorLog dialog(nullptr);
        {
            ModalScript script([&](CDlgErrorLog& dlg) {
                HWND list = ::GetDlgItem(dlg.m_hWnd, 1000);
                const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
                for (int i = 0; i < count; ++i) {
                    char text[512] = {};
                    ::SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
                    lines.push_back(text);
                }
                ClickButton(dlg.m_hWnd, IDOK);
            });
            EXPECT_EQ(dialog.DoModal(), IDOK);
        }
        // In every case the listing is the single not-read-whole notice naming the path, followed
        // by the summary for the one attempt.
        EXPECT_EQ(lines, (std::vector<std::string>{"The error log could not be read in full: " + path,
                                                   "1 image was attempted, 0 images were saved."}));
    }
    fs::remove_all(path);
}

// Fixes every entry's stamp, so logged lines can be compared exactly; a stamp is followed by two
// spaces and then the message.
void FixedLogStamp(std::string& date, std::string& time)
{
    date = "1/16/2003";
    time = "9:00:00 AM";
}

// A run whose start cannot empty the log (read-only; held open by a viewer
// that shares reading, or reading and writing, but not deleting) lists only
// its own failure under a line that says so; the earlier runs' entries stay
// in the file, ahead of this run's when the file took it.
TEST_F(ErrorLogDialogTest, AnOldLogThatCannotBeEmptiedIsSaidAndOnlyThisRunsFailuresAreListed)
{
    std::string earlier;
    for (int i = 1; i <= 6; ++i)
        earlier += "1/15/2003 2:05:0" + std::to_string(i) + " PM  Error loading C:\\old\\" + std::to_string(i) +
                   ".xqv.\r\n";
    const struct Case {
        const char* name;
        bool readOnly;
        // Sharing reading without writing also keeps this run's entry out of the file.
        DWORD share;  // of the viewer that holds it; 0: none
    } cases[] = {
        {"read-only", true, 0},
        {"held open, reading and writing shared", false, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"held open, reading shared", false, FILE_SHARE_READ},
    };
    shell::SetErrorLogStamp(FixedLogStamp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << earlier;
        if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        HANDLE viewer = INVALID_HANDLE_VALUE;
        if (c.share) {
            viewer = ::CreateFileA(path.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
        }
        // The run: its start, one file attempted and refused.
        shell::ClearErrorLog();
        shell::SetErrorLogging(true);
        shell::CountImageAttempted();
        shell::WriteErrorLog("Error loading C:\\in\\new.xqv.");
        shell::SetErrorLogging(false);
        const std::vector<std::string> lines = RunLogDialog();
        // The viewer is closed after the dialog and before the file is read back, so the read is
        // not blocked by it.
        if (viewer != INVALID_HANDLE_VALUE)
            ::CloseHandle(viewer);
        std::ifstream in(path, std::ios::binary);
        const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        in.close();
        // The earlier runs' entries stay at the start of the file in every case.
        EXPECT_EQ(now.substr(0, earlier.size()), earlier) << "the earlier entries are kept";
        std::vector<std::string> expected{"The error log " + path +
                                          " could not be emptied when this run began: the errors of earlier runs "
                                          "that it still holds are not listed here."};
        // An unchanged size means this run's entry did not reach the file, so the not-written
        // notice follows the not-emptied one. Otherwise the entry must be the file's only
        // addition.
        if (now.size() == earlier.size())
            expected.push_back("The error log could not be written to " + path +
                               "; the errors of this run are listed below.");
        else
            EXPECT_EQ(now.substr(earlier.size()), "1/16/2003 9:00:00 AM  Error loading C:\\in\\new.xqv.\r\n");
        expected.push_back("1/16/2003 9:00:00 AM  Error loading C:\\in\\new.xqv.");
        expected.push_back("1 image was attempted, 0 images were saved.");
        EXPECT_EQ(lines, expected);
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(path);
    }
    shell::SetErrorLogStamp(nullptr);
}

// A run logs more than the memory kept for its entries holds (6.4 MB against
// 4). The file could not take them: the dialog lists the oldest and the
// newest in order, and between them how many are left out, none without a
// word. The file took them: its end is listed under a line that says so.
TEST_F(ErrorLogDialogTest, ARunPastTheMemoryLimitListsItsOldestAndNewestAndSaysHowManyAreLeftOut)
{
    // 100 messages of just over 64 KB each come to about 6.4 MB, more than the run keeps in
    // memory.
    const int count = 100;
    auto message = [](int i) { return std::to_string(i) + " " + std::string(64 * 1024, 'x'); };
    shell::SetErrorLogStamp(FixedLogStamp);
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "the file took them" : "the file could not take them");
        fs::remove_all(path);
        // A folder in the log's place makes every write fail, so nothing of this run reaches the
        // file.
        if (!written)
            fs::create_directory(path);
        shell::ClearErrorLog();
        shell::SetErrorLogging(true);
        for (int i = 0; i < count; ++i) {
            shell::CountImageAttempted();
            shell::WriteErrorLog(message(i).c_str());
        }
        shell::SetErrorLogging(false);
        const std::vector<std::string> lines = RunLogDialog();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.back(), "100 images were attempted, 0 images were saved.");
        const std::string stamp = "1/16/2003 9:00:00 AM  ";
        if (written) {
            // The file took every entry, so it is read from its end: a cut notice comes first and
            // the newest entry sits just above the summary.
            EXPECT_EQ(lines.front(), "The error log " + path +
                                         " is longer than can be listed: only its last lines are shown.");
            EXPECT_EQ(lines[lines.size() - 2], stamp + message(count - 1));
            continue;
        }
        EXPECT_EQ(lines.front(),
                  "The error log could not be written to " + path + "; the errors of this run are listed below.");
        const std::string gap = "Between the lines above and below, errors of this run not listed for want of room: ";
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& line) { return line.rfind(gap, 0) == 0; });
        ASSERT_NE(at, lines.end()) << "the left-out entries are said";
        const size_t before = static_cast<size_t>(at - lines.begin()) - 1;
        const size_t after = lines.size() - 2 - static_cast<size_t>(at - lines.begin());
        const size_t leftOut = count - before - after;
        EXPECT_GT(before, 0u);
        EXPECT_GT(after, 0u);
        // None of the left-out entries reached the file, so both counts in the gap line are equal.
        EXPECT_EQ(*at, gap + std::to_string(leftOut) + ". " + std::to_string(leftOut) +
                           " of them could not be written to " + path + " either.");
        // The oldest entries come first, in order, starting at message 0.
        for (size_t i = 0; i < before; ++i)
            EXPECT_EQ(lines[1 + i], stamp + message(static_cast<int>(i))) << i;
        // Counted back from the summary, the newest entries end with message 99.
        for (size_t i = 0; i < after; ++i)
            EXPECT_EQ(lines[lines.size() - 2 - i], stamp + message(count - 1 - static_cast<int>(i))) << i;
    }
    fs::remove_all(path);
    shell::SetErrorLogStamp(nullptr);
}

// ---------------------------------------------------------------- optional message box

// The icon's pixels drawn on white.
std::vector<uint32_t> IconPixels(HICON icon)
{
    const int size = ::GetSystemMetrics(SM_CXICON);
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, with 32 bits per pixel, so row 0 is the icon's top
    // row.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    RECT all{0, 0, size, size};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + size * size);
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

// The box's icon display shows the system's icon `expected`.
void ExpectIcon(HWND dialog, LPCSTR expected)
{
    HWND iconWindow = nullptr;
    // The last static with the SS_ICON type wins if there are several.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == "Static" && (StyleOf(child) & SS_TYPEMASK) == SS_ICON)
            iconWindow = child;
    ASSERT_NE(nullptr, iconWindow);
    const auto icon = reinterpret_cast<HICON>(::SendMessageA(iconWindow, STM_GETICON, 0, 0));
    ASSERT_NE(nullptr, icon);
    // The icon shown must draw the same pixels on white as the system icon loaded by LoadIconA.
    EXPECT_EQ(IconPixels(icon), IconPixels(::LoadIconA(nullptr, expected)));
}

TEST_F(DialogsTest, OptionalMessageBoxStylesGiveTheirButtonsAndIcon)
{
    struct Case {
        int style;
        const char* first;
        // Only kOkOnly leaves out IDCANCEL.
        const char* second;  // null: no second button
        LPCSTR icon;
    } cases[] = {
        {CDlgOptionalMessageBox::kOkCancel, "&OK", "&Cancel", IDI_EXCLAMATION},
        {CDlgOptionalMessageBox::kYesNo, "&Yes", "&No", IDI_QUESTION},
        {CDlgOptionalMessageBox::kOkOnly, "&OK", nullptr, IDI_EXCLAMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        CDlgOptionalMessageBox box(nullptr);
        // The string ids give the caption "Batch" and the texts checked below.
        box.SetStrings(2002, 2001, 2003);
        box.SetStyle(c.style);
        ModalScript script([&](CDlgOptionalMessageBox& dlg) {
            EXPECT_EQ(TextOf(dlg.m_hWnd), "Batch");
            ExpectControls(dlg.m_hWnd, {{"Button", IDOK, shell::kPushButtonStyle, c.first},
                                        {"Button", 1242, shell::kCheckBoxStyle,
                                         "Hide this message until Tessaline is restarted"}});
            HWND second = ::GetDlgItem(dlg.m_hWnd, IDCANCEL);
            if (c.second) {
                ExpectControls(dlg.m_hWnd, {{"Button", IDCANCEL, shell::kPushButtonStyle, c.second}});
            } else {
                EXPECT_EQ(second, nullptr);
            }
            // OK carries the default-button bit and holds the focus in every style.
            EXPECT_NE(0u, StyleOf(::GetDlgItem(dlg.m_hWnd, IDOK)) & BS_DEFPUSHBUTTON);
            EXPECT_EQ(FocusWindow(dlg.m_hWnd), ::GetDlgItem(dlg.m_hWnd, IDOK));
            ExpectControlsInside(dlg.m_hWnd);
            ExpectIcon(dlg.m_hWnd, c.icon);
            const std::string name = "optional_message_box_" + std::to_string(c.style);
            KeepPicture(dlg.m_hWnd, name.c_str());
            ClickButton(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(box.DoModal(), IDOK);
    }
}

TEST_F(DialogsTest, OptionalMessageBoxClosedByItsCloseBoxAnswersTwoAndKeepsTheCheck)
{
    struct Case {
        int style;
        bool initial;
        int closeWith;  // a button id, or 0 for the close box
        int answer;
        bool checked;
    } cases[] = {
        {CDlgOptionalMessageBox::kOkOnly, false, 0, IDCANCEL, true},
        {CDlgOptionalMessageBox::kYesNo, true, 0, IDCANCEL, false},
        {CDlgOptionalMessageBox::kYesNo, false, IDCANCEL, IDCANCEL, true},
        {CDlgOptionalMessageBox::kOkCancel, false, IDOK, IDOK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " " << c.closeWith);
        CDlgOptionalMessageBox box(nullptr);
        box.SetStrings(2000, 2001, 0);
        box.SetStyle(c.style);
        // The box starts with the check set from initial; the click in the script flips it before
        // closing.
        box.SetDoNotShowAgain(c.initial);
        ModalScript script([&](CDlgOptionalMessageBox& dlg) {
            EXPECT_EQ(TextOf(dlg.m_hWnd), "Tessaline");
            EXPECT_EQ(::IsDlgButtonChecked(dlg.m_hWnd, 1242), c.initial ? BST_CHECKED : BST_UNCHECKED);
            ::SendMessageA(::GetDlgItem(dlg.m_hWnd, 1242), BM_CLICK, 0, 0);
            if (c.closeWith)
                ClickButton(dlg.m_hWnd, c.closeWith);
            else
                ::SendMessageA(dlg.m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(box.DoModal(), c.answer);
        // The check is read after the box closes, and it survives every way of closing, the close
        // box included.
        EXPECT_EQ(box.IsDoNotShowAgainChecked(), c.checked);
    }
}

TEST_F(DialogsTest, OptionalMessageBoxWrapsALongMessageWithinTheWorkArea)
{
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    for (int position : {CDlgOptionalMessageBox::kAboveButtons, CDlgOptionalMessageBox::kBelowButtons}) {
        SCOPED_TRACE(position);
        CDlgOptionalMessageBox box(nullptr);
        box.SetStrings(2004, 2001, 0);
        box.SetStyle(CDlgOptionalMessageBox::kOkCancel);
        box.SetCheckBoxPosition(position);
        ModalScript script([&](CDlgOptionalMessageBox& dlg) {
            const CRect window = dlg.GetWindowRect();
            EXPECT_GE(window.left, work.left);
            EXPECT_GE(window.top, work.top);
            EXPECT_LE(window.right, work.right);
            EXPECT_LE(window.bottom, work.bottom);
            ExpectControlsInside(dlg.m_hWnd);
            // The message wraps at 0.625 of the work area's width, onto several lines.
            HWND label = nullptr;
            for (HWND child = ::GetWindow(dlg.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
                if (TextOf(child).rfind("The disk used", 0) == 0)
                    label = child;
            EXPECT_NE(nullptr, label);
            RECT r{};
            ::GetWindowRect(label, &r);
            // 5/8 is 0.625: on a work area 1280 wide the label may be at most 800 wide.
            EXPECT_LE(r.right - r.left, (work.right - work.left) * 5 / 8);
            // Taller than three font heights shows that the message wrapped onto more than three
            // lines.
            EXPECT_GT(r.bottom - r.top, 3 * shell::GetUiFontHeight());
            RECT check{}, ok{};
            ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, 1242), &check);
            ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDOK), &ok);
            if (position == CDlgOptionalMessageBox::kAboveButtons) {
                EXPECT_LE(check.bottom, ok.top);
            } else {
                EXPECT_GE(check.top, ok.bottom);
            }
            // In both positions the check box sits below the message.
            EXPECT_GE(check.top, r.bottom);
            if (position == CDlgOptionalMessageBox::kBelowButtons)
                KeepPicture(dlg.m_hWnd, "optional_message_box_long");
            ClickButton(dlg.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(box.DoModal(), IDCANCEL);
    }
}

}  // namespace
