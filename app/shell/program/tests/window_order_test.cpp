// Where the program's windows come: the Camera Control palette above the
// main window as every palette, at start-up and after each shot; the Noise
// Reduction palette in a place of its own after a first start; a message of
// the start-up above the splash window. The order is the system's order of
// top-level windows, and for the palettes over the frame the screen's too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/camera/image/camera_image_doc.h"
#include "app/palettes/base/tool_base.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/about_box.h"
#include "app/shell/program/tests/camera_files_fixture.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"
#include "testing/watchdog.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;
using clx::test::Capture;
using clx::test::CaptureWindow;
using clx::test::Image;


// True when `upper` comes before `lower` among the top-level windows.
bool IsAbove(HWND upper, HWND lower)
{
    for (HWND window = ::GetWindow(lower, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV))
        if (window == upper)
            return true;
    return false;
}

// The camera and its pictures come through the module's messages: pumps
// until `done`, for a quiet machine's 20 s of work at most.
bool WaitFor(const std::function<bool()>& done) { return GuiTest::PumpFor(done, 20); }

// Real message boxes, each looked at from inside its own loop once it is up
// (the order of the windows then) and answered as the user does, with
// Return, which only an active box gets (after 20 s without an answer, with
// OK).
class BoxWatch {
public:
    struct Seen {
        std::string text;
        HWND splash;  // the splash window while the box was up, if any
        bool aboveSplash;
        bool answeredByReturn;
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
            watch->since_ = clx::test::FairClock();
            char text[1024] = "";
            ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            watch->seen.push_back({text, splash, true, true});
        }
        Seen& seen = watch->seen.back();
        if (splash) {
            seen.splash = splash;
            seen.aboveSplash = seen.aboveSplash && IsAbove(box, splash);
        }
        if (watch->since_.Seconds() >= 1 && watch->keyed_ != box) {
            watch->keyed_ = box;
            watch->keyedAt_ = clx::test::FairClock();
            INPUT keys[2] = {};
            keys[0].type = keys[1].type = INPUT_KEYBOARD;
            keys[0].ki.wVk = keys[1].ki.wVk = VK_RETURN;
            keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
            ::SendInput(2, keys, sizeof(INPUT));
        } else if (watch->keyed_ == box && watch->keyedAt_.Seconds() >= 20) {
            seen.answeredByReturn = false;
            watch->answered_ = box;
            ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }

    static inline BoxWatch* g_watch = nullptr;
    UINT_PTR timer_ = 0;
    HWND watched_ = nullptr;
    clx::test::FairClock since_;  // in a quiet machine's seconds, as the waits below
    HWND keyed_ = nullptr;
    clx::test::FairClock keyedAt_;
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

// The X server's exposes of what the program just placed reach Wine's order
// of windows a moment later (an exposed window goes over those in its way),
// and the frame's look at the order that follows them a moment after that:
// the screen and the order are looked at once both have come.
void Settle()
{
    clx::test::FairClock settle;
    WaitFor([&settle] { return settle.Seconds() > 1; });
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
    clx::test::FairClock settle;
    WaitFor([&settle] { return settle.Seconds() > 1.5; });
}

// The screen as the X server shows it, over `area`: the test's X server
// keeps its pixels in a file (an XWD image, TESS_SCREEN_FILE). The system's
// order of windows need not match it, and the desktop's DC reads only the
// desktop's own drawing. Wine's desktop lies at the screen's top left, so
// the two share their coordinates. Empty when there is no such file.
Image CaptureScreen(const CRect& area)
{
    Image image;
    const char* file = std::getenv("TESS_SCREEN_FILE");
    std::ifstream in(file ? std::string("Z:") + file : std::string(), std::ios::binary);
    uint8_t bytes[100] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return image;
    // The header's fields are 32-bit, most significant byte first.
    auto field = [&bytes](int index) {
        const uint8_t* b = bytes + 4 * index;
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    };
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7),
                   bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    if (bitsPerPixel != 32 || byteOrder != 0 || area.left < 0 || area.top < 0 || uint32_t(area.right) > width ||
        uint32_t(area.bottom) > height)
        return image;
    const std::streamoff pixels = headerSize + 12 * std::streamoff(colours);  // 12 bytes a colour
    image.width = area.Width();
    image.height = area.Height();
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        in.seekg(pixels + std::streamoff(area.top + y) * bytesPerLine + 4 * std::streamoff(area.left));
        in.read(reinterpret_cast<char*>(&image.pixels[size_t(y) * size_t(image.width)]), 4 * image.width);
    }
    if (!in)
        return Image{};
    for (uint32_t& px : image.pixels)
        px &= 0x00FFFFFF;
    return image;
}

constexpr const char* kScreenUnread =
    "the screen's pixels cannot be read (TESS_SCREEN_FILE: an X server of the test's own)";

// How many pixels of `area` lying in `shown` were looked at, and how many of
// them the screen shows otherwise than `drawn`, whose top left lies at
// `origin` on the screen.
struct ScreenDifference {
    bool read = false;
    int looked = 0;
    int wrong = 0;
};
ScreenDifference CompareWithScreen(const CRect& area, HRGN shown, const Image& drawn, POINT origin)
{
    ScreenDifference difference;
    const Image screen = CaptureScreen(area);
    difference.read = !screen.pixels.empty();
    if (!difference.read)
        return difference;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (!::PtInRegion(shown, x, y))
                continue;
            ++difference.looked;
            difference.wrong +=
                screen.PixelAt(x - area.left, y - area.top) != drawn.PixelAt(x - origin.x, y - origin.y);
        }
    return difference;
}

// The screen follows the program's drawing once the X server has drawn it and
// Wine has handled the exposes that come back, which a busy machine delays
// past any fixed wait: `look` is asked again until the screen agrees. What
// still differs after a quiet machine's minute is what the screen goes on showing.
std::string UntilTheScreenAgrees(const std::function<std::string()>& look)
{
    std::string last = look();
    for (clx::test::FairClock waited; !last.empty() && last != kScreenUnread && waited.Seconds() < 60;) {
        ::Sleep(50);
        GuiTest::PumpUntilIdle();
        last = look();
    }
    return last;
}

// Where `palette` overlaps the frame and no other window does, the screen
// must show the palette's own pixels: empty when it does, else how many
// pixels show something else.
std::string ScreenShowsOverNow(HWND palette, HWND frame)
{
    CRect own, under, overlap;
    ::GetWindowRect(palette, &own);
    ::GetWindowRect(frame, &under);
    if (!overlap.IntersectRect(own, under))
        return "";
    HRGN shown = ::CreateRectRgnIndirect(&overlap);
    for (HWND window = ::GetTopWindow(nullptr); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        RECT cover;
        if (window == palette || window == frame || !::IsWindowVisible(window) || !::GetWindowRect(window, &cover))
            continue;
        HRGN covered = ::CreateRectRgnIndirect(&cover);
        ::CombineRgn(shown, shown, covered, RGN_DIFF);
        ::DeleteObject(covered);
    }
    // Both read at once, with no message between: a palette that paints
    // again meanwhile would differ from its own picture.
    const ScreenDifference difference =
        CompareWithScreen(overlap, shown, CaptureWindow(palette, true, Capture::kAsShown), own.TopLeft());
    ::DeleteObject(shown);
    if (!difference.read)
        return kScreenUnread;
    if (difference.wrong == 0)
        return "";
    char text[64] = "";
    ::GetWindowTextA(palette, text, sizeof text);
    return std::to_string(difference.wrong) + " of " + std::to_string(difference.looked) + " pixels where \"" +
           text + "\" overlaps the frame are not the palette's on the screen";
}

std::string ScreenShowsOver(HWND palette, HWND frame)
{
    return UntilTheScreenAgrees([=] { return ScreenShowsOverNow(palette, frame); });
}

// Where no window lies over it in the system's order, the screen must show
// the client area of `window` (on an X server without a window manager the
// caption and borders of a dialog are no part of what the screen shows):
// empty when it does, else how many pixels show something else.
std::string ScreenShowsClientOfNow(HWND window)
{
    CRect client;
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HRGN shown = ::CreateRectRgnIndirect(&client);
    for (HWND over = ::GetWindow(window, GW_HWNDPREV); over; over = ::GetWindow(over, GW_HWNDPREV)) {
        RECT cover;
        if (!::IsWindowVisible(over) || !::GetWindowRect(over, &cover))
            continue;
        HRGN covered = ::CreateRectRgnIndirect(&cover);
        ::CombineRgn(shown, shown, covered, RGN_DIFF);
        ::DeleteObject(covered);
    }
    const ScreenDifference difference =
        CompareWithScreen(client, shown, CaptureWindow(window, false, Capture::kAsShown), client.TopLeft());
    ::DeleteObject(shown);
    if (!difference.read)
        return kScreenUnread;
    if (difference.looked == 0)
        return "no part of the window is uncovered";
    return difference.wrong == 0 ? ""
                                 : std::to_string(difference.wrong) + " of " + std::to_string(difference.looked) +
                                       " pixels are not the window's";
}

std::string ScreenShowsClientOf(HWND window)
{
    return UntilTheScreenAgrees([=] { return ScreenShowsClientOfNow(window); });
}

// Looks at a modal dialog from inside its own loop: once the first visible
// enabled dialog of the thread is up, `look` runs, and the dialog is then
// cancelled. A menu that opens before meanwhile gets `menuKey`, as typed.
class ModalDialogWatch {
public:
    ModalDialogWatch(char menuKey, std::function<void(HWND)> look) : menuKey_(menuKey), look_(std::move(look))
    {
        g_watch = this;
        timer_ = ::SetTimer(nullptr, 0, 100, &Tick);
    }
    ~ModalDialogWatch()
    {
        ::KillTimer(nullptr, timer_);
        g_watch = nullptr;
    }
    bool looked = false;

private:
    static BOOL CALLBACK FindDialog(HWND window, LPARAM found)
    {
        char name[16] = "";
        ::GetClassNameA(window, name, sizeof name);
        if (std::string(name) != "#32770" || !::IsWindowVisible(window) || !::IsWindowEnabled(window))
            return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalDialogWatch* watch = g_watch;
        HWND dialog = nullptr;
        if (!watch || watch->looked)
            return;
        ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (!dialog) {
            HWND menu = GuiTest::ShownMenu();
            if (menu && watch->menuKey_) {
                ::PostMessageA(menu, WM_KEYDOWN, static_cast<WPARAM>(watch->menuKey_), 0);
                watch->menuKey_ = 0;
            }
            return;
        }
        watch->looked = true;
        watch->look_(dialog);
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }

    static inline ModalDialogWatch* g_watch = nullptr;
    char menuKey_;
    std::function<void(HWND)> look_;
    UINT_PTR timer_ = 0;
};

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
    Settle();
    ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());
    EXPECT_TRUE(IsAbove(frame->m_wndCameraControl.m_hWnd, frame->m_hWnd)) << "at start-up: " << Order();
    ASSERT_TRUE(frame->m_wndCurves.IsOpen());
    EXPECT_TRUE(IsAbove(frame->m_wndCurves.m_hWnd, frame->m_hWnd)) << "as every palette: " << Order();
    EXPECT_EQ("", ScreenShowsOver(frame->m_wndCameraControl.m_hWnd, frame->m_hWnd)) << "at start-up";
    EXPECT_EQ("", ScreenShowsOver(frame->m_wndCurves.m_hWnd, frame->m_hWnd)) << "at start-up";

    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        std::ofstream(inbox) << "shutter\n";
        ASSERT_TRUE(WaitFor([shot] {
            CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
            return doc && doc->GetItemCount() == shot;
        })) << "the shot never reached the camera image window";
        PumpUntilIdle();
        Settle();
        ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());
        EXPECT_TRUE(IsAbove(frame->m_wndCameraControl.m_hWnd, frame->m_hWnd)) << Order();
        EXPECT_TRUE(IsAbove(frame->m_wndCurves.m_hWnd, frame->m_hWnd)) << Order();
        EXPECT_EQ("", ScreenShowsOver(frame->m_wndCameraControl.m_hWnd, frame->m_hWnd));
        EXPECT_EQ("", ScreenShowsOver(frame->m_wndCurves.m_hWnd, frame->m_hWnd));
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
        for (CToolBase* palette : palettes)
            EXPECT_EQ("", ScreenShowsOver(palette->m_hWnd, frame->m_hWnd)) << when;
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
        for (const BoxWatch::Seen& seen : boxes.seen) {
            EXPECT_TRUE(!seen.splash || seen.aboveSplash) << "under the splash: " << seen.text;
            EXPECT_TRUE(seen.answeredByReturn) << "not active, Return did not answer it: " << seen.text;
        }
    }
    EXPECT_EQ(nullptr, CDlgAbout::GetSplashWindow());
    CloseCameraImageWindow();
    Finish();
}



// Window > More Windows... (the system's "Select Window", with ten image
// windows) over a frame whose palettes lie where the dialog opens: the
// dialog shows above them all as it opens, after the frame came over it (as
// on an X server without a window manager an expose brings it, or a click)
// and after a palette did. scripts/test runs it on Wine's desktop and on an
// X server of its own with neither a window manager nor a desktop.
TEST_F(WindowOrderTest, AModalDialogStaysAboveTheFrameAndThePalettes)
{
    shell::SetIntSetting(kFirstTimeInitialized, 0);
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        const fs::path copy = scratch / ("copy" + std::to_string(i) + ".jpg");
        fs::copy_file(jpegPath, copy);
        files.push_back(Absolute(copy));
    }
    TestApp().words = files;
    Start({kNoCameraModule, kNoCameraModule});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    CToolBase* const palettes[] = {&frame->m_wndCurves, &frame->m_wndImageEnhancements, &frame->m_wndWBAdjust,
                                   &frame->m_wndExposureAdjust};
    CPoint client(0, 0);
    ::ClientToScreen(frame->m_hWnd, &client);
    int step = 0;
    for (CToolBase* palette : palettes) {
        ASSERT_TRUE(palette->IsOpen());
        palette->SetWindowPos(nullptr, client.x + 40 * step, client.y + 30 * step, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++step;
    }
    Settle();

    // Through the menu, as the user opens it: Alt+W, then M.
    ModalDialogWatch watch('M', [&](HWND dialog) {
        char title[64] = "";
        ::GetWindowTextA(dialog, title, sizeof title);
        EXPECT_STREQ("Select Window", title);
        EXPECT_EQ(frame->m_hWnd, ::GetWindow(dialog, GW_OWNER));
        auto inOrder = [&] {
            return IsAbove(dialog, frame->m_hWnd) &&
                   std::all_of(std::begin(palettes), std::end(palettes),
                               [dialog](CToolBase* palette) { return IsAbove(dialog, palette->m_hWnd); });
        };
        // Each step moves the order as the system or the X server may:
        // exposes, a dialog sent down (the system keeps it above its owner,
        // under the palettes), a palette raised.
        const struct {
            const char* when;
            std::function<void()> move;
        } steps[] = {
            {"as it opens", [] {}},
            {"after the screen was covered and uncovered", [] { CoverAndUncoverTheScreen(); }},
            {"after it was sent to the bottom",
             [dialog] { ::SetWindowPos(dialog, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
            {"after a palette came over it",
             [frame] {
                 ::SetWindowPos(frame->m_wndCurves.m_hWnd, HWND_TOP, 0, 0, 0, 0,
                                SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
             }},
        };
        for (const auto& s : steps) {
            s.move();
            EXPECT_TRUE(WaitFor(inOrder)) << s.when << ": " << Order();
            Settle();
            EXPECT_EQ("", ScreenShowsClientOf(dialog)) << s.when;
        }
    });
    frame->PostMessage(WM_SYSCOMMAND, SC_KEYMENU, 'w');
    ASSERT_TRUE(WaitFor([&] { return watch.looked; })) << "no dialog came: " << Order();
    PumpUntilIdle();
    Finish();
}

}  // namespace

