// Where the program's windows come: the Camera Control palette above the
// main window as every palette, at start-up and after each shot; the Noise
// Reduction palette in a place of its own after a first start; a message of
// the start-up above the splash window. The order is the system's order of
// top-level windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/camera/image/camera_image_doc.h"
#include "app/palettes/base/tool_base.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/about_box.h"
#include "app/shell/program/tests/camera_files_fixture.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;

constexpr shell::SettingId kFirstTimeInitialized = 1106;

// True when `upper` comes before `lower` among the top-level windows.
bool IsAbove(HWND upper, HWND lower)
{
    for (HWND window = ::GetWindow(lower, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV))
        if (window == upper)
            return true;
    return false;
}

// The camera and its pictures come through the module's messages: pumps
// until `done`, for 20 s at most.
bool WaitFor(const std::function<bool()>& done)
{
    for (const DWORD start = ::GetTickCount(); !done() && ::GetTickCount() - start < 20000;) {
        ::Sleep(20);
        GuiTest::PumpUntilIdle();
    }
    return done();
}

// Real message boxes, each looked at from inside its own loop once it is up
// (the order of the windows then) and answered with OK.
class BoxWatch {
public:
    struct Seen {
        std::string text;
        HWND splash;  // the splash window while the box was up, if any
        bool aboveSplash;
    };

    BoxWatch()
    {
        g_watch = this;
        clx::SetMessageBoxHandler(nullptr);
        timer_ = ::SetTimer(nullptr, 0, 100, &Look);
    }
    ~BoxWatch()
    {
        ::KillTimer(nullptr, timer_);
        g_watch = nullptr;
        clx::SetMessageBoxHandler([](HWND, const char* text, const char*, UINT) {
            ADD_FAILURE() << "unexpected message box: " << text;
            return IDCANCEL;
        });
    }
    std::vector<Seen> seen;

private:
    static BOOL CALLBACK FindBox(HWND window, LPARAM found)
    {
        char name[16] = "";
        ::GetClassNameA(window, name, sizeof name);
        if (std::string(name) == "#32770" && window != CDlgAbout::GetSplashWindow() && ::IsWindowVisible(window) &&
            ::GetDlgItem(window, 0xFFFF)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    // Each box is watched for a second before it is answered: the splash
    // must not come over it meanwhile either.
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD)
    {
        BoxWatch* watch = g_watch;
        HWND box = nullptr;
        if (!watch)
            return;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box || box == watch->answered_)
            return;
        HWND splash = CDlgAbout::GetSplashWindow();
        if (splash && !::IsWindowVisible(splash))
            splash = nullptr;
        if (box != watch->watched_) {
            watch->watched_ = box;
            watch->since_ = ::GetTickCount();
            char text[1024] = "";
            ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            watch->seen.push_back({text, splash, true});
        }
        Seen& seen = watch->seen.back();
        if (splash) {
            seen.splash = splash;
            seen.aboveSplash = seen.aboveSplash && IsAbove(box, splash);
        }
        if (::GetTickCount() - watch->since_ >= 1000) {
            watch->answered_ = box;
            ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }

    static inline BoxWatch* g_watch = nullptr;
    UINT_PTR timer_ = 0;
    HWND watched_ = nullptr;
    DWORD since_ = 0;
    HWND answered_ = nullptr;
};

// The top-level windows in their order, for a failure's message.
std::string Order()
{
    std::string order;
    for (HWND window = ::GetTopWindow(nullptr); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(window))
            continue;
        char name[64] = "", text[64] = "";
        ::GetClassNameA(window, name, sizeof name);
        ::GetWindowTextA(window, text, sizeof text);
        order += std::string(name) + " \"" + text + "\"; ";
    }
    return order;
}

// A window over the whole screen for a moment: what lay under it is exposed
// again, each part to the window that the screen shows there.
void CoverAndUncoverTheScreen()
{
    HWND cover = ::CreateWindowExA(WS_EX_TOOLWINDOW, "Static", "", WS_POPUP, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                                   ::GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, cover);
    ::SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    GuiTest::PumpUntilIdle();
    ::DestroyWindow(cover);
    const DWORD start = ::GetTickCount();
    WaitFor([start] { return ::GetTickCount() - start > 1500; });
}

class WindowOrderTest : public ThumbnailFolderTest {
protected:
    WindowOrderTest() : ThumbnailFolderTest("order_") {}
    void CloseCameraImageWindow()
    {
        if (CView* view = CMainFrame::Get()->GetCameraImageView())
            view->GetParentFrame()->SendMessage(WM_CLOSE);
        PumpUntilIdle();
    }

};

TEST_F(WindowOrderTest, TheCameraControlPaletteIsAboveTheMainWindowAtStartAndAfterEveryShot)
{
    const fs::path inbox = scratch / "camera.inbox";
    std::ofstream(inbox) << "";
    shell::SetIntSetting(1137, 1);  // the palette was open at the last exit
    InstallCameraModule("inbox " + Absolute(inbox) + "\npicture jpeg " + jpegPath + "\npoll-interval 100\n");
    Start({});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(WaitFor([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());
    EXPECT_TRUE(IsAbove(frame->m_wndCameraControl.m_hWnd, frame->m_hWnd)) << "at start-up: " << Order();
    ASSERT_TRUE(frame->m_wndCurves.IsOpen());
    EXPECT_TRUE(IsAbove(frame->m_wndCurves.m_hWnd, frame->m_hWnd)) << "as every palette: " << Order();

    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        std::ofstream(inbox) << "shutter\n";
        ASSERT_TRUE(WaitFor([shot] {
            CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
            return doc && doc->GetItemCount() == shot;
        })) << "the shot never reached the camera image window";
        PumpUntilIdle();
        ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());
        EXPECT_TRUE(IsAbove(frame->m_wndCameraControl.m_hWnd, frame->m_hWnd)) << Order();
        EXPECT_TRUE(IsAbove(frame->m_wndCurves.m_hWnd, frame->m_hWnd)) << Order();
    }
    CloseCameraImageWindow();
    Finish();
}

// As a user starts it the first time: a picture named on the command line, a
// camera attached, the palettes where the first-run layout puts them. The
// order is looked at a while after start-up too, and each palette must have
// painted what shows of it.
TEST_F(WindowOrderTest, AtAFirstStartWithAFileEveryPaletteIsAboveTheMainWindowAndPainted)
{
    const fs::path inbox = scratch / "camera.inbox";
    std::ofstream(inbox) << "";
    shell::SetIntSetting(kFirstTimeInitialized, 0);
    shell::SetIntSetting(1137, 1);
    InstallCameraModule("inbox " + Absolute(inbox) + "\npicture jpeg " + jpegPath + "\npoll-interval 100\n");
    TestApp().words = {jpegPath};
    Start({});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(WaitFor([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    CToolBase* const palettes[] = {&frame->m_wndCameraControl, &frame->m_wndCurves,
                                   &frame->m_wndImageEnhancements, &frame->m_wndWBAdjust,
                                   &frame->m_wndExposureAdjust};
    auto check = [&](const char* when) {
        for (CToolBase* palette : palettes) {
            ASSERT_TRUE(palette->IsOpen()) << when;
            EXPECT_TRUE(IsAbove(palette->m_hWnd, frame->m_hWnd)) << when << ": " << Order();
            EXPECT_FALSE(::GetUpdateRect(palette->m_hWnd, nullptr, FALSE)) << when << ": not painted";
        }
    };
    // The screen's order, not only the system's: where the screen still shows
    // the frame over a palette, the frame's expose brings it over the palette.
    CoverAndUncoverTheScreen();
    check("after start-up");
    std::ofstream(inbox) << "shutter\n";
    ASSERT_TRUE(WaitFor([] {
        CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
        return doc && doc->GetItemCount() == 1;
    })) << "the shot never reached the camera image window";
    PumpUntilIdle();
    CoverAndUncoverTheScreen();
    check("after a shot");
    CloseCameraImageWindow();
    Finish();
}

TEST_F(WindowOrderTest, AfterAFirstStartNoiseReductionOpensBesideTheOtherPalettesNotOverTheMenus)
{
    shell::SetIntSetting(kFirstTimeInitialized, 0);
    Start({kNoCameraModule, kNoCameraModule});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    ASSERT_FALSE(frame->m_wndNoiseReduction.IsOpen());
    frame->SendMessage(WM_COMMAND, ID_VIEW_NOISE_REDUCTION, 0);
    PumpUntilIdle();
    ASSERT_TRUE(frame->m_wndNoiseReduction.IsOpen());

    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int step = ::GetSystemMetrics(SM_CYSMCAPTION) + 2;
    const CRect placed = frame->m_wndNoiseReduction.GetWindowRect();
    EXPECT_EQ(CPoint(5 * step, work.top + (work.bottom - work.top) / 3 + 5 * step), placed.TopLeft());
    // Below the frame's caption and menu bar.
    const CRect client = frame->GetClientRect();
    CPoint clientTop(0, 0);
    ::ClientToScreen(frame->m_hWnd, &clientTop);
    EXPECT_GT(placed.top, clientTop.y) << client.Height();
    Finish();
}

TEST_F(WindowOrderTest, AStartUpMessageComesAboveTheSplashWindow)
{
    const std::string other = Absolute(scratch / "notes.jpg");
    std::ofstream(other) << "not a camera's picture";
    TestApp().words = {"/t", other, jpegPath};
    TestApp().splash = true;
    {
        BoxWatch boxes;
        ASSERT_TRUE(TestApp().InitInstance());
        PumpUntilIdle();
        ASSERT_NE(nullptr, TestApp().m_pMainWnd);
        ASSERT_GE(boxes.seen.size(), 1u);
        EXPECT_NE(std::string::npos, boxes.seen[0].text.find("notes.jpg was not created by the Korva"))
            << boxes.seen[0].text;
        for (const BoxWatch::Seen& seen : boxes.seen)
            EXPECT_TRUE(!seen.splash || seen.aboveSplash) << "under the splash: " << seen.text;
        // The splash ends as the user ends it (here its timer).
        if (HWND splash = CDlgAbout::GetSplashWindow())
            FireTimer(splash, 1005);
        PumpUntilIdle();
        for (const BoxWatch::Seen& seen : boxes.seen)
            EXPECT_TRUE(!seen.splash || seen.aboveSplash) << "under the splash: " << seen.text;
    }
    EXPECT_EQ(nullptr, CDlgAbout::GetSplashWindow());
    CloseCameraImageWindow();
    Finish();
}

}  // namespace
