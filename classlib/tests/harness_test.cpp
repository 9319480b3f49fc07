// The test harness itself: input reaches the right window and is translated,
// pumping is bounded, scripts fail loudly, windows can be read back.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clx/menu.h"
#include "clx/wnd.h"
#include "testing/gui_test.h"

namespace {

class KeyLog : public CWnd {
public:
  std::string chars;
  std::vector<CPoint> downs, moves;
  int dblClicks = 0;

protected:
  void OnChar(UINT ch, UINT, UINT) { chars += static_cast<char>(ch); }
  void OnLButtonDown(UINT, CPoint p) { downs.push_back(p); }
  void OnLButtonDblClk(UINT, CPoint) { ++dblClicks; }
  void OnMouseMove(UINT flags, CPoint p) {
    if (flags & MK_LBUTTON) moves.push_back(p);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeyLog, CWnd)
  ON_WM_CHAR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

TEST_F(GuiTest, KeysAreTranslatedWithTheModifiersHeld) {
  KeyLog w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr));
  PressKey(w, 'A');
  PressKey(w, 'A', kShift);
  TypeText(w, "1.5!");
  EXPECT_EQ(w.chars, "aA1.5!");
  EXPECT_EQ(::GetKeyState(VK_SHIFT) & 0x8000, 0) << "modifiers are released again";

  HWND edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 90, 20, w, nullptr, nullptr, nullptr);
  ASSERT_NE(Activate(w), 0);
  ::SetFocus(edit);
  TypeText(w, "2.25");
  EXPECT_EQ(CWindow(edit).GetWindowText(), "2.25") << "keys go to the focus window inside the target";
  w.DestroyWindow();
}

TEST_F(GuiTest, ClicksAndDragsArriveInClientCoordinates) {
  KeyLog w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr));
  Click(w, CPoint(10, 20), true);
  EXPECT_EQ(w.downs, std::vector<CPoint>{CPoint(10, 20)});
  EXPECT_EQ(w.dblClicks, 1);
  Drag(w, CPoint(0, 0), CPoint(40, 20), 2);
  EXPECT_EQ(w.moves, (std::vector<CPoint>{CPoint(20, 10), CPoint(40, 20)}));
  w.DestroyWindow();
}

// Re-posts a message to itself forever: pumping must give up, not hang.
class Storm : public CWnd {
public:
  bool on = true;

protected:
  LRESULT OnAgain(WPARAM, LPARAM) {
    if (on) PostMessage(WM_APP + 9);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Storm, CWnd)
  ON_MESSAGE(WM_APP + 9, OnAgain)
END_MESSAGE_MAP()

TEST_F(GuiTest, PumpingGivesUpOnEndlessMessagesAndNamesThem) {
  Storm w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  w.PostMessage(WM_APP + 9);
  bool result = true;
  EXPECT_NONFATAL_FAILURE(result = PumpUntilIdle(50), "0x8009");
  EXPECT_FALSE(result);
  w.on = false;
  EXPECT_TRUE(PumpUntilIdle());
  int seen = 0;
  w.PostMessage(WM_APP + 9);
  EXPECT_TRUE(PumpUntil([&] { return ++seen > 1 && !::GetQueueStatus(QS_POSTMESSAGE); }));
  w.DestroyWindow();
}

// Its timer comes due again within every pass of the pump, as a short
// periodic timer (an animation's) did on a loaded machine.
class SlowTicks : public CWnd {
public:
  int ticks = 0;

protected:
  void OnTimer(UINT_PTR) {
    ++ticks;
    ::Sleep(20);  // a pass longer than the timer's period
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SlowTicks, CWnd)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(GuiTest, ATimerDueAgainWithinEveryPassEndsThePumpOnceServed) {
  SlowTicks w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ::SetTimer(w.m_hWnd, 1, 1, nullptr);
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER);  // until the timer is due
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_GE(w.ticks, 1);
  ::KillTimer(w.m_hWnd, 1);
  w.DestroyWindow();
}

// A program that can make no window (under Wine, a desktop without its
// display driver) fails each test in the fixture's set-up, with the reason,
// and no test body runs on a window that is not there.
LRESULT CALLBACK RefuseWindows(int code, WPARAM w, LPARAM l) {
  return code == HCBT_CREATEWND ? 1 : ::CallNextHookEx(nullptr, code, w, l);
}
struct SetUpAlone : GuiTest {
  void TestBody() override {}
  void Run() { SetUp(); }
};

TEST(GuiTestSetUp, AProgramThatCanMakeNoWindowFailsEachTestWithTheReason) {
  HHOOK refuse = ::SetWindowsHookExA(WH_CBT, &RefuseWindows, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(refuse, nullptr);
  EXPECT_FATAL_FAILURE(SetUpAlone().Run(), "this program can make no window");
  ::UnhookWindowsHookEx(refuse);
}

// Run only by the next test, in a program of its own: a test that waits for
// what never comes.
TEST(GuiTestWatchdog, DISABLED_WaitsForever) { ::Sleep(INFINITE); }

// The watchdog ends such a program, names the test and says how long it ran
// on the clock and in a fair share of the processors (no more than the
// clock's: on a loaded machine less, which is what lets slow tests run on).
TEST(GuiTestWatchdog, ATestThatWaitsForeverEndsNamedAfterItsLimitInAFairShareOfTheProcessors) {
  char self[MAX_PATH] = "", temp[MAX_PATH] = "", outPath[MAX_PATH] = "";
  ASSERT_NE(::GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  ASSERT_NE(::GetTempPathA(MAX_PATH, temp), 0u);
  ASSERT_NE(::GetTempFileNameA(temp, "wdg", 0, outPath), 0u);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = ::CreateFileA(outPath, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  std::string command = std::string("\"") + self +
                        "\" --gtest_filter=GuiTestWatchdog.DISABLED_WaitsForever --gtest_also_run_disabled_tests";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = start.hStdError = out;
  PROCESS_INFORMATION child{};
  char results[MAX_PATH] = "";
  const bool hadResults = ::GetEnvironmentVariableA("GTEST_OUTPUT", results, MAX_PATH) > 0;
  ::SetEnvironmentVariableA("CLX_TEST_WATCHDOG_SECONDS", "2");
  ::SetEnvironmentVariableA("GTEST_OUTPUT", nullptr);  // not over this program's results
  const BOOL started =
      ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
  ::SetEnvironmentVariableA("CLX_TEST_WATCHDOG_SECONDS", nullptr);
  if (hadResults) ::SetEnvironmentVariableA("GTEST_OUTPUT", results);
  ::CloseHandle(out);
  ASSERT_TRUE(started) << ::GetLastError();
  // However long it takes: the child's own watchdog is what ends it.
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(child.hProcess, &code);
  ::CloseHandle(child.hProcess);
  ::CloseHandle(child.hThread);
  std::string said;
  if (FILE* f = std::fopen(outPath, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) said.append(buffer, n);
    std::fclose(f);
  }
  ::DeleteFileA(outPath);
  EXPECT_EQ(code, 3u) << said;
  unsigned long clock = 0, fair = 0;
  const size_t at = said.find("hung: GuiTestWatchdog.DISABLED_WaitsForever has run for ");
  ASSERT_NE(at, std::string::npos) << said;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "hung: GuiTestWatchdog.DISABLED_WaitsForever has run for %lu s (%lu s of a fair share",
                        &clock, &fair),
            2)
      << said;
  EXPECT_GE(fair, 2u);
  EXPECT_GE(clock, fair);
  EXPECT_NE(said.find("; the program ends here"), std::string::npos) << said;
}

TEST(GuiTestImage, APixelOfAWindowThatIsNotThereFailsTheTestAndReadsNothing) {
  const clx::test::Image none = clx::test::CaptureWindow(nullptr);
  COLORREF pixel = 0;
  EXPECT_NONFATAL_FAILURE(pixel = none.PixelAt(1, 1), "outside the 0 x 0 image");
  EXPECT_EQ(pixel, CLR_INVALID);
}

TEST_F(GuiTest, UnscriptedOrMismatchedMessageBoxesFailAndAreCancelled) {
  int answer = 0;
  EXPECT_NONFATAL_FAILURE(answer = AfxMessageBox("surprise"), "unexpected message box: surprise");
  EXPECT_EQ(answer, IDCANCEL);
  {
    MessageBoxScript boxes{{"expected", IDYES}};
    EXPECT_NONFATAL_FAILURE(answer = AfxMessageBox("something else"), "does not contain \"expected\"");
    EXPECT_EQ(answer, IDCANCEL);
  }
}

TEST_F(GuiTest, MenuLoopsAreDrivenByKeys) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  owner.SetForegroundWindow();
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, 501, "&First");
  menu.AppendMenu(MF_STRING, 502, "&Second");
  menu.AppendMenu(MF_STRING, 503, "&Third");
  {
    MenuScript keys{VK_DOWN, VK_DOWN, VK_RETURN};
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, owner), 502);
  }
  {
    MenuScript keys{VK_ESCAPE};
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, owner), 0);
  }
  owner.DestroyWindow();
}

class Painted : public CWnd {
protected:
  void OnPaint() {
    CPaintDC dc(m_hWnd);
    CRect r = GetClientRect();
    dc.FillSolidRect(&r, RGB(0, 0, 200));
    dc.FillSolidRect(0, 0, 10, 10, RGB(250, 100, 0));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Painted, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(GuiTest, CaptureReadsTheWindowsOwnPainting) {
  Painted w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "captured", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 160, 120, nullptr, nullptr));
  ASSERT_TRUE(PumpUntilIdle());
  clx::test::Image client = clx::test::CaptureWindow(w);
  CRect cr = w.GetClientRect();
  ASSERT_EQ(client.width, cr.Width());
  EXPECT_EQ(client.PixelAt(0, 0), RGB(250, 100, 0));
  EXPECT_EQ(client.PixelAt(9, 9), RGB(250, 100, 0));
  EXPECT_EQ(client.PixelAt(10, 10), RGB(0, 0, 200));
  EXPECT_EQ(client.PixelAt(client.width - 1, client.height - 1), RGB(0, 0, 200));

  clx::test::Image whole = clx::test::CaptureWindow(w, true);
  EXPECT_EQ(whole.width, w.GetWindowRect().Width());
  // The client area sits inside the frame at its offset in window coordinates.
  CPoint origin(0, 0);
  w.ClientToScreen(&origin);
  CRect wr = w.GetWindowRect();
  EXPECT_EQ(whole.PixelAt(origin.x - wr.left + 12, origin.y - wr.top + 12), RGB(0, 0, 200));
  EXPECT_NE(whole.PixelAt(whole.width / 2, 2), RGB(0, 0, 200)) << "the frame is drawn too";

  char dir[MAX_PATH];
  ::GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "clx_capture_" + std::to_string(::GetCurrentProcessId()) + ".bmp";
  ASSERT_TRUE(client.SaveBmp(path));
  CBitmap back;
  back.Attach(::LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  EXPECT_EQ(back.GetSize(), CSize(client.width, client.height));
  ::DeleteFileA(path.c_str());
  w.DestroyWindow();
}

// Fills its client with the colour it is given; a new colour shows at the next paint.
class Recoloured : public CWnd {
public:
  COLORREF colour = RGB(0, 0, 200);
  int paints = 0;

protected:
  void OnPaint() {
    CPaintDC dc(m_hWnd);
    CRect r = GetClientRect();
    dc.FillSolidRect(&r, colour);
    ++paints;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Recoloured, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(GuiTest, CaptureAsShownLeavesAnInvalidWindowUnpainted) {
  Recoloured w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "captured", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 160, 120, nullptr, nullptr));
  ASSERT_TRUE(PumpUntilIdle());
  const int painted = w.paints;
  ASSERT_GT(painted, 0);

  w.colour = RGB(250, 100, 0);
  w.Invalidate(FALSE);
  const clx::test::Image now = clx::test::CaptureWindow(w, false, clx::test::Capture::kAsShown);
  EXPECT_EQ(w.paints, painted);
  EXPECT_TRUE(::GetUpdateRect(w, nullptr, FALSE)) << "the window is still to be painted";
  ASSERT_EQ(now.width, w.GetClientRect().Width());
  EXPECT_EQ(now.PixelAt(now.width / 2, now.height / 2), RGB(0, 0, 200)) << "the picture before the change";

  const clx::test::Image finished = clx::test::CaptureWindow(w);
  EXPECT_EQ(w.paints, painted + 1);
  EXPECT_FALSE(::GetUpdateRect(w, nullptr, FALSE));
  EXPECT_EQ(finished.PixelAt(finished.width / 2, finished.height / 2), RGB(250, 100, 0));
  w.DestroyWindow();
}

}  // namespace
