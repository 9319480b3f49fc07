// The application object while the program runs: the camera listener, the
// camera error messages, the About box, the splash screen of start-up and the
// Preferences dialog's commands. Each test runs a whole start-up and exit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/dlg_camera_date.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/preferences/dlg_preferences.h"
#include "app/shell/program/about_box.h"
#include "app/shell/program/camera_messages.h"
#include "app/shell/program/startup_win.h"
#include "app/shell/program/tests/program_fixture.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "clx/dialog.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;
using namespace program_test;

namespace {

// After a handler of a test's own: every further box is a failure again.
void ExpectNoMoreBoxes()
{
    MessageBoxScript none{};
}

class AppCommandsTest : public ProgramTest {
protected:
    AppCommandsTest() : ProgramTest("commands_") {}
    // The simulated module in the place of the maker's, with a camera.
    void InstallCameraModule()
    {
        // An empty inbox file in the scratch folder; its absolute path is handed to the simulated
        // module as a one-line inbox entry.
        const fs::path inbox = scratch / "camera.inbox";
        std::ofstream(inbox) << "";
        ProgramTest::InstallCameraModule("inbox " + Absolute(inbox) + "\n");
    }
};

TEST_F(AppCommandsTest, ASecondCameraWhileOneIsCurrentIsIgnored)
{
    InstallCameraModule();
    Start({});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    COrlaKavoSource* first = TestApp().GetKavoSource(false);
    ASSERT_NE(nullptr, first);
    // The interval is read before the second source arrives, so it can be compared afterwards.
    const UINT interval = TestApp().GetCameraTimerInterval();

    COrlaKavoSource second;
    // The same second source is offered twice: each call answers 1, yet the current source, the
    // frame's state and the timer all stay as they were.
    EXPECT_EQ(1u, TestApp().OnKavoChildAdded(kKavoLevelSource, &second));
    EXPECT_EQ(1u, TestApp().OnKavoChildAdded(kKavoLevelSource, &second));
    EXPECT_EQ(first, TestApp().GetKavoSource(false));
    EXPECT_EQ(kCameraConnected, frame->GetCameraState());
    EXPECT_EQ(interval, TestApp().GetCameraTimerInterval());
    Finish();
}

// A camera dialog as the camera control palette opens them: owned by the
// palette, with a Cancel button.
struct CameraDialog {
    // Cancel counts the dialog and destroys it; TRUE is returned only for WM_INITDIALOG and that
    // Cancel, so every other message gets the default handling.
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM w, LPARAM)
    {
        if (msg == WM_COMMAND && LOWORD(w) == IDCANCEL) {
            ++cancelled;
            ::DestroyWindow(dialog);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    }
    static inline int cancelled = 0;
};

TEST_F(AppCommandsTest, ACameraThatGoesCancelsThePalettesDialogClosesThePaletteAndPollsAgain)
{
    InstallCameraModule();
    Start({});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    COrlaKavoSource* source = TestApp().GetKavoSource(false);
    ASSERT_NE(nullptr, source);
    ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());

    // An in-memory template: a visible captioned popup holding one Cancel button, created with the
    // palette window as its owner.
    clx::DialogTemplate tmpl(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, 10, 10, 120, 60, "Camera");
    tmpl.SetFont(8, "MS Shell Dlg");
    tmpl.AddControl("BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 40, 50, 14, IDCANCEL);
    CameraDialog::cancelled = 0;
    HWND dialog = ::CreateDialogIndirectParamA(::GetModuleHandleA(nullptr), tmpl.Get(),
                                               frame->m_wndCameraControl.m_hWnd, &CameraDialog::Proc, 0);
    ASSERT_NE(nullptr, dialog);
    // Pumped so the dialog exists and is shown before any removal is sent.
    PumpUntilIdle();

    // Another object than the current source changes nothing.
    COrlaKavoSource other;
    // A different source at source level and the current source at item level both leave the
    // source and the palette untouched.
    TestApp().OnKavoRemoved(kKavoLevelSource, &other);
    TestApp().OnKavoRemoved(kKavoLevelItem, source);
    EXPECT_EQ(source, TestApp().GetKavoSource(false));
    EXPECT_TRUE(frame->m_wndCameraControl.IsOpen());

    // Removing the current source at source level answers 1. It cancels the dialog exactly once,
    // closes the palette, clears the source and the camera state, and restarts polling on timer
    // 1004 every 2000 ms.
    EXPECT_EQ(1u, TestApp().OnKavoRemoved(kKavoLevelSource, source));
    PumpUntilIdle();
    EXPECT_EQ(1, CameraDialog::cancelled);
    EXPECT_FALSE(::IsWindow(dialog));
    EXPECT_FALSE(frame->m_wndCameraControl.IsOpen());
    EXPECT_EQ(nullptr, TestApp().GetKavoSource(false));
    EXPECT_EQ(kCameraNone, frame->GetCameraState());
    EXPECT_EQ(1004u, TestApp().GetCameraTimerId());
    EXPECT_EQ(2000u, TestApp().GetCameraTimerInterval());
    Finish();
}

// What the progress window was sent, seen in its own thread's procedure.
struct ProgressSpy {
    // Each progress message is recorded and then forwarded to the original procedure, so the
    // window keeps behaving as before.
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM w, LPARAM l)
    {
        if (msg == shell::kProgressMessage)
            seen.push_back({w, l});
        return ::CallWindowProcA(original, window, msg, w, l);
    }
    static inline WNDPROC original = nullptr;
    static inline std::vector<std::pair<WPARAM, LPARAM>> seen;
};

TEST_F(AppCommandsTest, TheProgressOfADataObjectMovesTheProgressBar)
{
    Start({kNoCameraModule, kNoCameraModule});
    HWND progress = TestApp().GetProgressWindow();
    ASSERT_NE(nullptr, progress);
    ProgressSpy::seen.clear();
    // The old procedure is kept both for forwarding and for restoring after the calls.
    ProgressSpy::original = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgressSpy::Proc)));
    ASSERT_NE(nullptr, ProgressSpy::original);

    struct Case {
        uint32_t level, done, total;
    } cases[] = {{kKavoLevelData, 50, 99}, {kKavoLevelItem, 50, 99}, {kKavoLevelData, 0, 0xFFFFFFFFu},
                 {kKavoLevelSource, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(1u, TestApp().OnKavoProgress(c.level, nullptr, 0, 0, c.done, c.total));
    ::SetWindowLongPtrA(progress, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProgressSpy::original));
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {{shell::kProgressSetFraction, 5000},
                                                             {shell::kProgressSetFraction, 0}};
    EXPECT_EQ(expected, ProgressSpy::seen);
    Finish();
}

TEST_F(AppCommandsTest, CameraErrorsShowTheirMessagesWithTheExclamationMark)
{
    struct Shown {
        std::string text;
        UINT type;
    };
    std::vector<Shown> shown;
    // Every box is collected with its text and style and answered with IDOK, so none appears on
    // screen.
    clx::SetMessageBoxHandler([&](HWND, const char* text, const char*, UINT type) {
        shown.push_back({text, type});
        return IDOK;
    });
    const struct {
        int32_t code;
        const char* fragment;
    } cases[] = {
        {132, "problem with the CF card"},
        {134, "The camera was not found."},
        {147, "main battery is almost empty"},
        {148, "An error occurred while communicating with the camera."},
        {-241, "An error occurred while communicating with the camera."},
    };
    // Code 0 shows nothing and answers false.
    EXPECT_FALSE(shell::ShowCameraErrorMessage(0));
    EXPECT_TRUE(shown.empty());
    // Each nonzero code shows exactly one box containing its fragment; 148 and -241 share the
    // communication text.
    for (const auto& c : cases) {
        shown.clear();
        EXPECT_TRUE(shell::ShowCameraErrorMessage(c.code)) << c.code;
        ASSERT_EQ(1u, shown.size()) << c.code;
        EXPECT_NE(std::string::npos, shown[0].text.find(c.fragment)) << c.code << ": " << shown[0].text;
        EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), shown[0].type) << c.code;
    }
    // Restores the failing of any further box after this test's own handler.
    ExpectNoMoreBoxes();
}

// The texts of the version lines, in their order.
std::vector<std::string> VersionLines(HWND box)
{
    // Only children with control id 0xFFFF count as version lines, in the parent's child order;
    // any text longer than 127 characters is cut.
    std::vector<std::string> texts;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) != 0xFFFF)
            continue;
        char text[128] = "";
        ::GetWindowTextA(child, text, sizeof text);
        texts.push_back(text);
    }
    return texts;
}

// Every version line's window is shown and has the text's colour in it.
bool ShowsVersionLines(HWND box)
{
    // False as soon as one line is hidden or has no pixel in the COLOR_WINDOWTEXT colour, and
    // false also when there are no lines at all.
    int lines = 0;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(child) != 0xFFFF)
            continue;
        ++lines;
        if (!::IsWindowVisible(child))
            return false;
        const clx::test::Image shown = clx::test::CaptureWindow(child);
        bool ink = false;
        for (int y = 0; y < shown.height && !ink; ++y)
            for (int x = 0; x < shown.width && !ink; ++x)
                ink = shown.PixelAt(x, y) == ::GetSysColor(COLOR_WINDOWTEXT);
        if (!ink)
            return false;
    }
    return lines > 0;
}

void SetCtrlHeld(bool held)
{
    // Only this thread's key-state table changes; Ctrl is the only key touched.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = held ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

TEST_F(AppCommandsTest, AboutShowsTheVersionOrWithCtrlEveryVersionAndClosesWithOK)
{
    Start({kNoCameraModule, kNoCameraModule});
    const struct {
        bool ctrl;
        std::vector<std::string> lines;
    } cases[] = {
        {false, {"Version:", "2.0.0"}},
        // No camera module is installed, and the libraries carry no version.
        {true,
         {"Application Version:", "2.0.0.0", "Module Version:", "?", "Imaging Version:", "?", "Filters Version:",
          "?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ctrl ? "with Ctrl" : "without Ctrl");
        std::vector<std::string> lines;
        bool okVisible = false;
        // Ctrl is set before the command is sent and cleared right after, so later cases and tests
        // see it released.
        SetCtrlHeld(c.ctrl);
        // Runs inside the box's modal loop: it reads the lines and the OK button's visibility,
        // then clicks OK to end the loop.
        ModalScript script([&](CDlgAbout& box) {
            lines = VersionLines(box.m_hWnd);
            okVisible = ::IsWindowVisible(box.GetDlgItem(IDOK)) != FALSE;
            if (c.ctrl) {
                // The box as it looks, kept for review.
                const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
                fs::create_directories(artefacts);
                clx::test::CaptureWindow(box.m_hWnd, true).SaveBmp((artefacts / "about_box.bmp").string());
            }
            ClickButton(box.m_hWnd, IDOK);
        });
        // SendMessage returns only after the modal box has closed, so the script has already run
        // by the next checks.
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
        SetCtrlHeld(false);
        PumpUntilIdle();
        EXPECT_EQ(1, script.runs);
        EXPECT_EQ(c.lines, lines);
        EXPECT_TRUE(okVisible);
    }
    // After both cases no About window is left.
    EXPECT_EQ(nullptr, ::FindWindowA(nullptr, "About Tessaline"));
    Finish();
}

TEST_F(AppCommandsTest, TheSplashShowsDuringStartUpAndItsEndRunsTheDeferredStartUp)
{
    enum End { kTimer, kKey, kClick };
    for (End end : {kTimer, kKey, kClick}) {
        SCOPED_TRACE(end);
        // The splash flag is set again before each start-up, since every round starts the program
        // anew.
        TestApp().splash = true;
        // The box of the missing module comes while the splash shows; the
        // main window owns it, since the splash may go at any moment.
        std::vector<HWND> owners;
        clx::SetMessageBoxHandler([&](HWND owner, const char* text, const char*, UINT) {
            owners.push_back(owner);
            EXPECT_NE(nullptr, std::strstr(text, "could not be loaded")) << text;
            return IDOK;
        });
        ASSERT_TRUE(TestApp().InitInstance());
        PumpUntilIdle();
        ExpectNoMoreBoxes();
        CMainFrame* frame = CMainFrame::Get();
        ASSERT_NE(nullptr, frame);
        // Exactly one box came, and it is owned by the main frame, not by the splash.
        ASSERT_EQ(1u, owners.size());
        EXPECT_EQ(frame->m_hWnd, owners[0]);
        HWND splash = ::FindWindowA(nullptr, "TessalineSplash");
        ASSERT_NE(nullptr, splash);
        EXPECT_EQ(splash, CDlgAbout::GetSplashWindow());
        EXPECT_FALSE(CDlgAbout::IsSplashFinished());
        // The splash holds the mouse capture, which is how the click ending is delivered to it.
        EXPECT_EQ(splash, ::GetCapture());
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(splash, IDOK)));
        // The version line, as the About box shows it, drawn over the picture.
        const std::vector<std::string> version = {"Version:", "2.0.0"};
        EXPECT_EQ(version, VersionLines(splash));
        EXPECT_TRUE(ShowsVersionLines(splash));
        if (end == kTimer) {
            const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
            fs::create_directories(artefacts);
            clx::test::CaptureWindow(splash, true).SaveBmp((artefacts / "splash.bmp").string());
        }
        // The full deferred start-up waits for the splash.
        EXPECT_FALSE(frame->m_wndCurves.IsOpen());
        {
            // The deferred start-up's missing-module box is expected only within this scope, while
            // the splash is ended and the messages are pumped.
            MessageBoxScript script{kNoCameraModule};
            if (end == kTimer)
                FireTimer(splash, 1005);
            else if (end == kKey)
                PressKey(splash, VK_SPACE);
            else
                Click(splash, POINT{20, 20});
            PumpUntilIdle();
        }
        // Each of the three endings destroys the splash, clears its window pointer, marks it
        // finished and lets the curves palette open.
        EXPECT_FALSE(::IsWindow(splash));
        EXPECT_EQ(nullptr, CDlgAbout::GetSplashWindow());
        EXPECT_TRUE(CDlgAbout::IsSplashFinished());
        EXPECT_TRUE(frame->m_wndCurves.IsOpen());
        // Finish and SetUp give the next ending a fresh start-up.
        Finish();
        SetUp();
    }
}

// Counts the preferences broadcast per window: a child of the main window
// of its own class, and the palettes through their subclassed procedures.
struct PreferencesSpy {
    // Counts message 0x8002 for a window of the spy's own class; every message then goes to the
    // default procedure.
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM w, LPARAM l)
    {
        if (msg == 0x8002)
            ++counts[window];
        return ::DefWindowProcA(window, msg, w, l);
    }
    static LRESULT CALLBACK PaletteProc(HWND window, UINT msg, WPARAM w, LPARAM l)
    {
        if (msg == 0x8002)
            ++counts[window];
        // Palettes get the message counted and then passed on to their saved procedure, so they
        // keep working.
        return ::CallWindowProcA(previous[window], window, msg, w, l);
    }
    static inline std::map<HWND, int> counts;
    static inline std::map<HWND, WNDPROC> previous;
};

TEST_F(AppCommandsTest, PreferencesOpenAtTheCommandsPageAndOkReachesEveryWindowOnce)
{
    InstallCameraModule();
    Start({});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &PreferencesSpy::Proc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "PreferencesSpy";
    ::RegisterClassA(&wc);
    HWND main = frame->m_hWnd;
    HWND spy = ::CreateWindowA("PreferencesSpy", "", WS_CHILD, 0, 0, 1, 1, main, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, spy);
    PreferencesSpy::counts.clear();
    std::vector<HWND> palettes;
    // Only palettes that have a window are subclassed, and at least one must have one.
    for (CWnd* palette : {static_cast<CWnd*>(&frame->m_wndCurves), static_cast<CWnd*>(&frame->m_wndColorAdjust),
                          static_cast<CWnd*>(&frame->m_wndWBAdjust)}) {
        if (!palette->m_hWnd)
            continue;
        palettes.push_back(palette->m_hWnd);
        PreferencesSpy::previous[palette->m_hWnd] = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
            palette->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreferencesSpy::PaletteProc)));
    }
    ASSERT_FALSE(palettes.empty());

    // Cancel broadcasts nothing; each command opens its own page.
    for (UINT id = 32930; id <= 32936; ++id) {
        ModalScript script([&](CDlgPreferences& d) {
            const int page = id == 32930 ? 0 : static_cast<int>(id - 32931);
            EXPECT_EQ(d.GetShownPage(), page) << id;
            for (int i = 0; i < CDlgPreferences::kPageCount; ++i)
                EXPECT_EQ(d.GetPage(i)->m_hWnd != nullptr, i == page) << id << " " << i;
            ClickButton(d.m_hWnd, IDCANCEL);
        });
        ::SendMessageA(main, WM_COMMAND, id, 0);
        PumpUntilIdle();
    }
    EXPECT_TRUE(PreferencesSpy::counts.empty());

    // The grid colour changed on its page and OK: stored, broadcast once to each.
    {
        ModalScript script([&](CDlgPreferences& d) {
            // Item 4 of the grid page's colour list is chosen and confirmed with OK.
            HWND colour = ::GetDlgItem(d.GetPage(4)->m_hWnd, CPrefPageGrid::kColourId);
            ::SendMessageA(colour, CB_SETCURSEL, 4, 0);  // "Red"
            ClickButton(d.m_hWnd, IDOK);
        });
        ::SendMessageA(main, WM_COMMAND, 32935, 0);
        PumpUntilIdle();
    }
    int32_t colour = 0;
    // Setting 1060 reads back 0xFF after that choice.
    shell::GetIntSetting(1060, &colour);
    EXPECT_EQ(colour, 0xFF);
    // The spy child and each subclassed palette got the broadcast exactly once.
    EXPECT_EQ(PreferencesSpy::counts[spy], 1);
    for (HWND palette : palettes)
        EXPECT_EQ(PreferencesSpy::counts[palette], 1);

    // Opened again, the page shows it; the picture is kept for review.
    {
        ModalScript script([&](CDlgPreferences& d) {
            HWND list = ::GetDlgItem(d.GetPage(4)->m_hWnd, CPrefPageGrid::kColourId);
            // Reopened, the page selects item 4 again from the stored setting.
            EXPECT_EQ(::SendMessageA(list, CB_GETCURSEL, 0, 0), 4);
            // Pumped inside the modal loop so the page is painted before the capture.
            PumpUntilIdle();
            const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
            fs::create_directories(artefacts);
            clx::test::CaptureWindow(d.m_hWnd, true).SaveBmp((artefacts / "preferences_grid.bmp").string());
            ClickButton(d.m_hWnd, IDCANCEL);
        });
        ::SendMessageA(main, WM_COMMAND, 32935, 0);
        PumpUntilIdle();
    }

    // The General page hands its awake time to the camera: "Always" is mode 2.
    COrlaKavoSource* source = TestApp().GetKavoSource(false);
    ASSERT_NE(nullptr, source);
    {
        ModalScript script([&](CDlgPreferences& d) {
            // Item 1 of the awake-time list is chosen; the source then reports keep-awake 2.
            HWND awake = ::GetDlgItem(d.GetPage(0)->m_hWnd, CPrefPageGeneral::kAwakeTimeId);
            ::SendMessageA(awake, CB_SETCURSEL, 1, 0);
            ClickButton(d.m_hWnd, IDOK);
        });
        ::SendMessageA(main, WM_COMMAND, 32931, 0);
        PumpUntilIdle();
    }
    EXPECT_EQ(source->GetKeepAwake(), 2);
    // The spy's count goes from 1 to 2: this OK broadcast once more, and the Cancel before it
    // added nothing.
    EXPECT_EQ(PreferencesSpy::counts[spy], 2);

    // The saved procedures are restored before the spy window is destroyed and its class
    // unregistered.
    for (HWND palette : palettes)
        ::SetWindowLongPtrA(palette, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreferencesSpy::previous[palette]));
    ::DestroyWindow(spy);
    ::UnregisterClassA("PreferencesSpy", wc.hInstance);
    Finish();
}

}  // namespace

TEST_F(AppCommandsTest, SetDateAndTimeOpensTheCameraDateDialogOverTheCamera)
{
    InstallCameraModule();
    Start({});
    COrlaKavoSource* source = TestApp().GetKavoSource(false);
    ASSERT_NE(nullptr, source);
    KavoDateTime before = {};
    // 0 is the success answer; the clock read here is what the dialog is expected to show.
    ASSERT_EQ(0, source->GetCameraClock(&before));
    std::string shown;
    {
        ModalScript script([&](CDlgCameraDate& dialog) {
            char text[32] = {};
            ::GetWindowTextA(::GetDlgItem(dialog.m_hWnd, CDlgCameraDate::kTimeId), text, sizeof text);
            shown = text;
            PumpUntilIdle();
            // The dialog as it looks in the program, kept for review.
            const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
            fs::create_directories(artefacts);
            clx::test::CaptureWindow(dialog.m_hWnd, true).SaveBmp((artefacts / "camera_date_and_time.bmp").string());
            ClickButton(dialog.m_hWnd, IDOK);
        });
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, ID_CAMERA_DATE_TIME, 0);
        PumpUntilIdle();
        EXPECT_EQ(1, script.runs);
    }
    // The camera's clock is shown to the minute and written back as shown.
    char time[8];
    // Expected as zero-padded hours and minutes: hour 9 and minute 5 give "09:05".
    std::snprintf(time, sizeof time, "%02u:%02u", before.hour, before.minute);
    EXPECT_EQ(time, shown);
    KavoDateTime after = {};
    ASSERT_EQ(0, source->GetCameraClock(&after));
    // The date and the minute come back unchanged and the seconds as 0, so the clock was written
    // back only to the minute.
    EXPECT_EQ(before.year, after.year);
    EXPECT_EQ(before.month, after.month);
    EXPECT_EQ(before.day, after.day);
    EXPECT_EQ(before.minute, after.minute);
    EXPECT_EQ(0, after.second);
    Finish();
}
