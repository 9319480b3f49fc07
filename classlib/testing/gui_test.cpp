/*
 * Provides a GoogleTest fixture and helpers that drive the class library's windows on the test's
 * own thread. SetUp turns unhandled exceptions, unscripted message boxes and unscripted modal
 * loops into failures. TearDown reports windows, exceptions and application state left behind,
 * then removes those hooks. The pump functions call the thread's own PumpMessage, IsIdleMessage
 * and OnIdle outside Run, with bounds, so a test can let queued work finish; the input helpers
 * post or send keys and clicks and then pump. MessageBoxScript, ModalScript and MenuScript answer
 * their loops through file-level pointers set while each lives, and CaptureWindow and Image turn a
 * window's pixels into BMP or PNG files.
 */
#include "testing/gui_test.h"

#include "testing/hang_report.h"
#include "testing/watchdog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <utility>

namespace clx::test {

namespace {
// These are the texts of exceptions the library reported from a window procedure, collected by
// RecordUnhandled and reported or taken per test.
std::vector<std::string> g_unhandled;
// This holds the wParam of the last quit message a pump took, or -1 when none; TakeQuit reads and
// resets it.
int g_quitCode = -1;
// This is the live message box script, read by BoxHook and checked to be gone in TearDown.
MessageBoxScript* g_boxScript = nullptr;
ModalScript* g_modalScript = nullptr;

void RecordUnhandled(const char* what) { g_unhandled.emplace_back(what); }

// The message number is formatted in hex for the trail of messages a pump failure prints; 15 gives
// 0x000F.
std::string MessageName(UINT msg) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", msg);
  return buf;
}

BOOL CALLBACK CollectWindow(HWND h, LPARAM l) {
  // Windows that IsSystemWindow picks out are left out, so they are never reported as left behind.
  if (!IsSystemWindow(h)) reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
  return TRUE;
}

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> found;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}
}  // namespace

TestApp::TestApp() : CWinApp("clx tests") { m_hInstance = ::GetModuleHandleA(nullptr); }

// ---------------------------------------------------------------- fixture

namespace {
HWND g_lastFocus = nullptr;  // the focus FocusWindow last saw
}  // namespace

void GuiTest::SetUp() {
  StartTestClock();
  // A program that can make no window at all (under Wine, a desktop without
  // its display driver) fails each test here with the reason, rather than in
  // its body on a window that is not there.
  if (HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)) {
    ::DestroyWindow(probe);
  } else {
    // FAIL returns from SetUp, so the hooks below are not installed and GoogleTest skips the test
    // body.
    FAIL() << "this program can make no window (CreateWindowEx failed, error " << ::GetLastError() << ")";
  }
  // Per-test state is reset before the test makes any window.
  g_unhandled.clear();
  g_lastFocus = nullptr;
  g_quitCode = -1;
  clx::SetUnhandledExceptionHook(&RecordUnhandled);
  // Without a script, a message box or a modal loop would wait for a user.
  clx::SetMessageBoxHandler([](HWND, const char* text, const char*, UINT) {
    ADD_FAILURE() << "unexpected message box: " << text;
    return IDCANCEL;
  });
  // The hook ends the loop with IDCANCEL so the test goes on instead of blocking.
  clx::SetModalHook([](CWnd& modal) {
    ADD_FAILURE() << "unexpected modal loop of a " << modal.GetRuntimeClass()->m_lpszClassName;
    modal.EndModalLoop(IDCANCEL);
  });
}

void GuiTest::TearDown() {
  // Queued work is finished first, so windows that close through posted messages are gone before
  // the leftovers are counted.
  PumpUntilIdle();
  std::vector<HWND> left = ThreadWindows();
  // Only on failure and only with CLX_SHOT_DIR set, each leftover is saved with its frame as
  // <dir>\Suite.Test.<n>.bmp.
  if (HasFailure()) {
    if (const char* dir = std::getenv("CLX_SHOT_DIR")) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      int n = 0;
      for (HWND h : left) {
        std::string path = std::string(dir) + "\\" + info->test_suite_name() + "." + info->name() + "." +
                           std::to_string(n++) + ".bmp";
        CaptureWindow(h, true).SaveBmp(path);
      }
    }
  }
  // Each leftover is a failure and is destroyed, so the next test starts with none.
  for (HWND h : left) {
    ADD_FAILURE() << "window left behind: class " << CWindow(h).GetClassName().str() << ", text \""
                  << CWindow(h).GetWindowText().str() << "\"";
    ::DestroyWindow(h);
  }
  // The second pump runs the destroyed windows' messages, which can still report exceptions; those
  // are checked next.
  PumpUntilIdle();
  for (const std::string& what : g_unhandled) ADD_FAILURE() << "exception reached a window procedure: " << what;
  g_unhandled.clear();
  // A script must end inside the test body, since TearDown only resets the handlers.
  EXPECT_EQ(g_boxScript, nullptr) << "message box script still active";
  clx::SetMessageBoxHandler(nullptr);
  clx::SetModalHook(nullptr);
  clx::SetUnhandledExceptionHook(nullptr);
  // App state is reset as well as checked, so one failing test does not fail the tests after it.
  if (CWinApp* app = AfxGetApp()) {
    EXPECT_EQ(app->m_pMainWnd, nullptr) << "the test left a main window set";
    app->m_pMainWnd = nullptr;
    EXPECT_EQ(app->m_nWaitCursorCount, 0);
    app->m_nWaitCursorCount = 0;
  }
}

std::vector<std::string> GuiTest::TakeUnhandled() {
  std::vector<std::string> out;
  // Swapping hands over the list and empties it, so TearDown does not report again what the test
  // already took.
  out.swap(g_unhandled);
  return out;
}

int GuiTest::TakeQuit() {
  int code = g_quitCode;
  g_quitCode = -1;
  return code;
}

// ---------------------------------------------------------------- pumping

bool GuiTest::PumpUntilIdle(int maxMessages, int maxIdlePasses) {
  // This mirrors CWinThread::Run with bounds: it pumps until the queue is empty, then runs idle
  // passes until OnIdle returns false. It returns true only when no message or input waits. More
  // than maxMessages messages or wake-ups, or more than maxIdlePasses passes, record a failure and
  // return false.
  CWinThread* thread = AfxGetThread();
  int messages = 0, idlePasses = 0, wakeUps = 0;
  LONG idleCount = 0;
  bool idle = true;
  // These are the last 12 messages pumped, named in a failure.
  std::deque<UINT> last;
  // Timers already served in this pump. A periodic timer (an animation's)
  // that comes due again before the pump has seen an empty queue is no work
  // left: on a loaded machine each pass took longer than its period, and
  // the pump never ended while the window lived.
  std::vector<std::pair<HWND, WPARAM>> served;
  auto fail = [&](const char* what) {
    std::string names;
    for (UINT m : last) {
      names += ' ';
      names += MessageName(m);
    }
    ADD_FAILURE() << "PumpUntilIdle: " << what << "; last messages:" << names;
    return false;
  };
  for (;;) {
    MSG peek;
    const bool pending = ::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
    // (A timer comes only when nothing else waits: posted messages, input
    // and painting go first. So a served one counts as an empty queue.)
    const bool servedTimer =
        pending && peek.message == WM_TIMER &&
        std::find(served.begin(), served.end(), std::make_pair(peek.hwnd, peek.wParam)) != served.end();
    if (pending && !servedTimer) {
      const bool timer = peek.message == WM_TIMER;
      if (++messages > maxMessages) return fail("too many messages");
      // A quit message is recorded and pumping goes on, so a test can see the quit without its
      // loop ending.
      if (!thread->PumpMessage()) {
        g_quitCode = static_cast<int>(thread->m_msgCur.wParam);
        continue;
      }
      // A timer is known by its window and id, and the same pair coming due again counts as
      // served.
      if (timer) served.emplace_back(thread->m_msgCur.hwnd, thread->m_msgCur.wParam);
      last.push_back(thread->m_msgCur.message);
      if (last.size() > 12) last.pop_front();
      // Only a message that is not idle-neutral restarts the idle passes from count 0, as Run
      // does.
      if (thread->IsIdleMessage(&thread->m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
      continue;
    }
    if (idle) {
      if (++idlePasses > maxIdlePasses) return fail("idle work never finished");
      // Idle passes go on while OnIdle asks for more, and each call gets the next pass number.
      if (!thread->OnIdle(idleCount++)) idle = false;
      continue;
    }
    // Lets Wine deliver what the server or X still holds for us; no sleeping.
    if (servedTimer || ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_TIMEOUT) return true;
    // A wake-up that PeekMessage then finds nothing for is counted, so a stream of them ends in a
    // failure instead of spinning.
    if (++wakeUps > maxMessages) return fail("input kept arriving");
  }
}

// This checks pred before each round and pumps one message per round. It fails after maxMessages
// rounds, or sooner when an idle pass leaves the queue empty and pred is still false.
bool GuiTest::PumpUntil(const std::function<bool()>& pred, int maxMessages) {
  CWinThread* thread = AfxGetThread();
  for (int n = 0; n < maxMessages; ++n) {
    if (pred()) return true;
    MSG peek;
    if (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      // As in PumpUntilIdle, a quit is recorded and not obeyed.
      if (!thread->PumpMessage()) g_quitCode = static_cast<int>(thread->m_msgCur.wParam);
    } else if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_TIMEOUT) {
      // Nothing more will come by itself: one idle pass, then judge.
      thread->OnIdle(0);
      if (pred()) return true;
      // Idle work that posted nothing means the condition cannot change by itself any more.
      if (!::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) break;
    }
  }
  ADD_FAILURE() << "PumpUntil: the condition never held";
  return false;
}

// This checks done between full pumps with 20 ms pauses. When the time is up, done is asked once
// more, so a condition met in the final pump still counts.
bool GuiTest::PumpFor(const std::function<bool()>& done, double seconds) {
  clx::test::FairClock clock;
  while (!done()) {
    if (clock.Seconds() >= seconds) return done();
    PumpUntilIdle();
    ::Sleep(20);
  }
  return true;
}

// ---------------------------------------------------------------- input

HWND GuiTest::FocusWindow(HWND within) {
  // When the thread has no focus, this activates the top-level window of the focus last seen, if
  // that window is still visible, or else of within. It then pumps and reads the focus again.
  HWND focus = ::GetFocus();
  if (!focus) {
    HWND had = g_lastFocus && ::IsWindow(g_lastFocus) && ::IsWindowVisible(g_lastFocus) ? g_lastFocus : nullptr;
    HWND top = ::GetAncestor(had ? had : within, GA_ROOT);
    if (top && ::IsWindowVisible(top)) {
      ::SetActiveWindow(top);
      PumpUntilIdle();
      focus = ::GetFocus();
      // A plain window takes the focus itself on activation; a dialog gives
      // back its own.
      if (had && had != top && (!focus || focus == top)) {
        ::SetFocus(had);
        PumpUntilIdle();
        focus = ::GetFocus();
      }
    }
  }
  // The focus is remembered, so a later call can bring it back after another window's activation
  // took it.
  g_lastFocus = focus;
  return focus;
}

// This posts a key down and up to the focus window when it is target or inside it, otherwise to
// target. The requested modifiers are set in the thread's keyboard state until the pump has
// translated the keys.
void GuiTest::PressKey(HWND target, UINT vk, unsigned mods) {
  BYTE saved[256], state[256];
  ::GetKeyboardState(saved);
  std::memcpy(state, saved, sizeof state);
  // Bit 0x80 of a key's entry marks it as down.
  auto hold = [&](unsigned flag, int key) { if (mods & flag) state[key] = state[key] | 0x80; };
  hold(kShift, VK_SHIFT);
  hold(kCtrl, VK_CONTROL);
  hold(kAlt, VK_MENU);
  HWND focus = FocusWindow(target);
  ::SetKeyboardState(state);
  HWND to = focus && (focus == target || ::IsChild(target, focus)) ? focus : target;
  UINT scan = ::MapVirtualKeyA(vk, 0 /* MAPVK_VK_TO_VSC */);
  // This builds a repeat count of 1, the scan code in bits 16 to 23, and bit 29 for Alt; scan 0x1E
  // without Alt gives 0x001E0001.
  LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | ((mods & kAlt) ? (1L << 29) : 0);
  // Bit 30 marks the key as down before, and bit 31 marks it as being released.
  LPARAM up = down | (1L << 30) | (1L << 31);
  // With Alt held, the keys go as system key messages, as the system itself sends them.
  bool sys = (mods & kAlt) != 0;
  ::PostMessageA(to, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
  ::PostMessageA(to, sys ? WM_SYSKEYUP : WM_KEYUP, vk, up);
  // The modifiers must still be down while the keys are translated.
  PumpUntilIdle();
  ::SetKeyboardState(saved);
}

namespace {
// Each character's key and the modifiers it is typed with, in the keyboard's layout.
void ForEachKeyOf(const char* text, const std::function<void(UINT vk, unsigned mods)>& press) {
  for (const char* p = text; *p; ++p) {
    // VkKeyScanA returns the key in the low byte and the shift state in the high byte: 0x100
    // Shift, 0x200 Ctrl, 0x400 Alt. On a US layout, 'A' gives 0x0141, which is Shift plus key
    // 0x41.
    SHORT code = ::VkKeyScanA(*p);
    // A character no key types is reported and skipped, and the rest are still typed.
    if (code == -1) {
      ADD_FAILURE() << "no key types '" << *p << "'";
      continue;
    }
    press(LOBYTE(code), ((code & 0x100) ? kShift : 0) | ((code & 0x200) ? kCtrl : 0) | ((code & 0x400) ? kAlt : 0));
  }
}

// This builds one key press or release as real input, with the scan code of the current layout.
INPUT KeyInput(UINT vk, bool up) {
  INPUT key{};
  key.type = INPUT_KEYBOARD;
  key.ki.wVk = static_cast<WORD>(vk);
  key.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(vk, 0 /* MAPVK_VK_TO_VSC */));
  key.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return key;
}
}  // namespace

// This sends real input in one SendInput call: Shift, Ctrl and Alt down in that order, the key
// down and up, then the modifiers up in reverse. Other input cannot come in between.
void GuiTest::SendKeyStroke(UINT vk, unsigned mods) {
  const UINT held[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  const unsigned flags[] = {kShift, kCtrl, kAlt};
  std::vector<INPUT> keys;
  for (int i = 0; i < 3; ++i)
    if (mods & flags[i]) keys.push_back(KeyInput(held[i], false));
  keys.push_back(KeyInput(vk, false));
  keys.push_back(KeyInput(vk, true));
  for (int i = 2; i >= 0; --i)
    if (mods & flags[i]) keys.push_back(KeyInput(held[i], true));
  ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

void GuiTest::TypeText(HWND target, const char* text) {
  // Each character posts its own keys and pumps through PressKey.
  ForEachKeyOf(text, [target](UINT vk, unsigned mods) { PressKey(target, vk, mods); });
}

// The characters go through the system's input queue, so they reach whichever window holds the
// focus then.
void GuiTest::SendTypedText(const char* text) { ForEachKeyOf(text, &SendKeyStroke); }

void GuiTest::SendClick(POINT screen) {
  // Absolute positions run 0..65535 over the primary screen.
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT click[3] = {};
  for (INPUT& input : click) {
    input.type = INPUT_MOUSE;
    // Coordinates are rounded to the nearest step: on a 1920-pixel screen, x 960 gives
    // (960*65536+960)/1920 = 32768.
    input.mi.dx = static_cast<LONG>((screen.x * 65536LL + width / 2) / width);
    input.mi.dy = static_cast<LONG>((screen.y * 65536LL + height / 2) / height);
  }
  // Each event carries the point: the press and the release happen there even
  // when the cursor was taken back in between. Wine sets its cursor from the
  // X server's pointer when that pointer did not follow the move (a loaded
  // desktop that refused the warp): the press then came at the pointer's own
  // place, off the desktop at its right edge, on a window's border.
  click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  click[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  click[2].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  ::SendInput(3, click, sizeof(INPUT));
}

void GuiTest::PressF1(HWND target) {
  // The F1 message goes to the focus window if it lies in target, otherwise to target itself.
  HWND focus = ::GetFocus();
  ::PostMessageA(focus && (focus == target || ::IsChild(target, focus)) ? focus : target, 0x004D /* WM_KEYF1 */, 0, 0);
  PumpUntilIdle();
}

// The messages are posted rather than sent as real input, so they reach wnd at p in its client
// coordinates whatever covers it on screen.
void GuiTest::Click(HWND wnd, POINT p, bool doubleClick) {
  LPARAM at = MAKELPARAM(p.x, p.y);
  ::PostMessageA(wnd, WM_MOUSEMOVE, 0, at);
  ::PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageA(wnd, WM_LBUTTONUP, 0, at);
  // A double click follows the system's order: WM_LBUTTONDBLCLK takes the place of the second
  // press.
  if (doubleClick) {
    ::PostMessageA(wnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::PostMessageA(wnd, WM_LBUTTONUP, 0, at);
  }
  PumpUntilIdle();
}

void GuiTest::Drag(HWND wnd, POINT from, POINT to, int steps) {
  ::PostMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  for (int i = 1; i <= steps; ++i) {
    // The moves are evenly spaced along the line, so steps must be at least 1; with 4 steps from
    // (0,0) to (10,0), the moves land at x 2, 5, 7 and 10.
    int x = from.x + (to.x - from.x) * i / steps, y = from.y + (to.y - from.y) * i / steps;
    ::PostMessageA(wnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
  }
  ::PostMessageA(wnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  PumpUntilIdle();
}

// This returns the attempt, 1 to 25, on which h became active, or 0 if it never did. Between
// attempts it waits up to 200 ms for input.
int GuiTest::Activate(HWND h) {
  for (int attempt = 1; attempt <= 25; ++attempt) {
    ::SetForegroundWindow(h);
    ::SetActiveWindow(h);
    // A pump that fails ends the attempts at once.
    if (!PumpUntilIdle()) return 0;
    if (::GetActiveWindow() == h) return attempt;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);  // bounded: the desktop's late events
  }
  return 0;
}

namespace {
struct MenuSearch {
  HMENU menu;
  HWND found;
};

BOOL CALLBACK FindShownMenu(HWND window, LPARAM l) {
  auto* s = reinterpret_cast<MenuSearch*>(l);
  // Only visible windows of the pop-up menu class match, and with a null menu any of them does.
  if (CWindow(window).GetClassName() != "#32768" || !::IsWindowVisible(window)) return TRUE;
  if (s->menu && reinterpret_cast<HMENU>(::SendMessageA(window, 0x01E1 /* MN_GETHMENU */, 0, 0)) != s->menu)
    return TRUE;
  s->found = window;
  // Returning FALSE stops the enumeration at the first match.
  return FALSE;
}
}  // namespace

HWND GuiTest::ShownMenu(HMENU menu) {
  MenuSearch search{menu, nullptr};
  ::EnumThreadWindows(::GetCurrentThreadId(), &FindShownMenu, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The click notification is sent straight to the parent as the button would send it; the button
// itself is neither pressed nor drawn.
void GuiTest::ClickButton(HWND parent, int id) {
  HWND button = ::GetDlgItem(parent, id);
  ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// ---------------------------------------------------------------- message boxes

struct BoxHook {
  // Answers a real message box when it is activated: the text is read from
  // its static control and the answer posted as the button's command.
  static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l) {
    MessageBoxScript* script = g_boxScript;
    if (code == HCBT_ACTIVATE && script) {
      HWND box = reinterpret_cast<HWND>(w);
      // m_answered keeps a box from being answered twice when it is activated again.
      if (CWindow(box).GetClassName() == "#32770" && box != script->m_answered) {
        script->m_answered = box;
        script->styles.push_back(CWindow(box).GetStyle());
        CString text = CWindow(box).GetDlgItemText(0xFFFF);
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(script->Answer(text), BN_CLICKED), 0);
      }
    }
    return ::CallNextHookEx(script ? script->m_hook : nullptr, code, w, l);
  }
};

// The library's message box handler is pointed at Answer, so scripted boxes are answered without a
// window until UseRealBoxes is called.
MessageBoxScript::MessageBoxScript(std::initializer_list<Box> boxes) : m_boxes(boxes) {
  g_boxScript = this;
  clx::SetMessageBoxHandler([this](HWND, const char* text, const char*, UINT) { return Answer(text); });
}

// This removes the handler so the system shows real boxes, and a CBT hook on this thread answers
// each one when it is activated.
void MessageBoxScript::UseRealBoxes() {
  clx::SetMessageBoxHandler(nullptr);
  m_hook = ::SetWindowsHookExA(WH_CBT, &BoxHook::Proc, nullptr, ::GetCurrentThreadId());
}

MessageBoxScript::~MessageBoxScript() {
  if (m_hook) ::UnhookWindowsHookEx(m_hook);
  // Each expected box that never came is a failure of its own.
  for (const Box& b : m_boxes) ADD_FAILURE() << "expected message box never came: \"" << b.fragment << "\"";
  g_boxScript = nullptr;
  // This restores the same refusing handler that SetUp installs.
  clx::SetMessageBoxHandler([](HWND, const char* text, const char*, UINT) {
    ADD_FAILURE() << "unexpected message box: " << text;
    return IDCANCEL;
  });
}

// Boxes are matched in order. Each text is recorded and must contain the next expected fragment;
// the expected entry is used up either way. A mismatch, or a box beyond the script, fails and
// answers IDCANCEL.
int MessageBoxScript::Answer(const char* text) {
  shown.emplace_back(text ? text : "");
  if (m_boxes.empty()) {
    ADD_FAILURE() << "unexpected message box: " << shown.back();
    return IDCANCEL;
  }
  Box box = m_boxes.front();
  m_boxes.pop_front();
  if (shown.back().find(box.fragment) == std::string::npos) {
    ADD_FAILURE() << "message box \"" << shown.back() << "\" does not contain \"" << box.fragment << "\"";
    return IDCANCEL;
  }
  return box.answer;
}

// ---------------------------------------------------------------- modal loops

ModalScript::ModalScript(std::function<void(CWnd&)> fn) : m_fn(std::move(fn)) {
  g_modalScript = this;
  // runs counts the loops the script served, and the destructor expects exactly 1.
  clx::SetModalHook([this](CWnd& modal) {
    ++runs;
    auto fn = std::move(m_fn);
    // One script, one loop: a second modal loop is unexpected.
    clx::SetModalHook([](CWnd& w) {
      ADD_FAILURE() << "unexpected modal loop of a " << w.GetRuntimeClass()->m_lpszClassName;
      w.EndModalLoop(IDCANCEL);
    });
    // fn is called after the hook was replaced, so a modal loop that fn itself opens meets the
    // refusing hook.
    fn(modal);
  });
}

ModalScript::~ModalScript() {
  EXPECT_EQ(runs, 1) << "the scripted modal loop never ran";
  g_modalScript = nullptr;
  clx::SetModalHook([](CWnd& w) {
    ADD_FAILURE() << "unexpected modal loop of a " << w.GetRuntimeClass()->m_lpszClassName;
    w.EndModalLoop(IDCANCEL);
  });
}

// ---------------------------------------------------------------- menu loops

namespace {
MenuScript* g_menuScript = nullptr;
}

// Keys are posted to the menu window the first time a menu loop on this thread goes idle, the way
// a user's keystrokes would arrive.
MenuScript::MenuScript(std::initializer_list<UINT> keys) : m_keys(keys) {
  g_menuScript = this;
  // WM_ENTERIDLE is sent to the menu's owner: a call-window hook sees it
  // whatever window owns the menu.
  m_hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &Proc, nullptr, ::GetCurrentThreadId());
}

MenuScript::~MenuScript() {
  ::UnhookWindowsHookEx(m_hook);
  g_menuScript = nullptr;
  EXPECT_EQ(runs, 1) << "the scripted menu loop never went idle";
}

LRESULT CALLBACK MenuScript::Proc(int code, WPARAM w, LPARAM l) {
  MenuScript* script = g_menuScript;
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(l);
  // The check on runs makes the keys go in only once, even when the menu goes idle again.
  if (code == HC_ACTION && script && script->runs == 0 && call->message == WM_ENTERIDLE &&
      call->wParam == MSGF_MENU) {
    ++script->runs;
    HWND menu = reinterpret_cast<HWND>(call->lParam);
    // Each key goes as a down and an up, with repeat count 1, and the previous-state and release
    // bits set on the up.
    for (UINT vk : script->m_keys) {
      ::PostMessageA(menu, WM_KEYDOWN, vk, 1);
      ::PostMessageA(menu, WM_KEYUP, vk, 1 | (1L << 30) | (1L << 31));
    }
  }
  return ::CallNextHookEx(script ? script->m_hook : nullptr, code, w, l);
}

// ---------------------------------------------------------------- capture

COLORREF Image::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) {  // also an image of a window that was not there
    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the " << width << " x " << height << " image";
    return CLR_INVALID;
  }
  // Pixels are stored row by row as 0x00RRGGBB, and COLORREF keeps red in its low byte, hence the
  // split.
  uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// This copies the client area, or with nonClient the whole window rectangle, into a 32-bit
// top-down DIB. An empty rectangle gives an image with its size and no pixels.
Image CaptureWindow(HWND hwnd, bool nonClient, Capture when) {
  Image image;
  CRect r;
  if (nonClient) {
    ::GetWindowRect(hwnd, &r);
    // Window DC coordinates start at the window's top-left corner, so the rectangle is moved to
    // 0,0.
    r.OffsetRect(-r.left, -r.top);
  } else {
    ::GetClientRect(hwnd, &r);
  }
  image.width = r.Width();
  image.height = r.Height();
  if (image.width <= 0 || image.height <= 0) return image;
  // kPainted runs pending paints first, so the copy shows the current state.
  if (when == Capture::kPainted) ::UpdateWindow(hwnd);
  HDC source = nonClient ? ::GetWindowDC(hwnd) : ::GetDC(hwnd);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = ::CreateCompatibleDC(source);
  HGDIOBJ old = ::SelectObject(memory, dib);
  ::BitBlt(memory, 0, 0, image.width, image.height, source, 0, 0, SRCCOPY);
  ::GdiFlush();
  // GdiFlush has run by here, so the blit has reached the DIB's bits before they are read.
  const auto* p = static_cast<const uint32_t*>(bits);
  image.pixels.assign(p, p + static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  // The top byte of a 32-bit DIB pixel is unused, so it is cleared to make pixels compare equal.
  for (uint32_t& px : image.pixels) px &= 0x00FFFFFF;
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::DeleteObject(dib);
  ::ReleaseDC(hwnd, source);
  return image;
}

// This writes a 24-bit bottom-up BMP. Rows are padded to 4 bytes, so width 5 gives 15 bytes padded
// to 16, and each pixel is written as blue, green, red.
bool Image::SaveBmp(const std::string& path) const {
  int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biSizeImage = static_cast<DWORD>(stride * height);
  // 0x4D42 is "BM" read as a little-endian word.
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + header.biSizeImage;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(&file, sizeof file, 1, f);
  std::fwrite(&header, sizeof header, 1, f);
  std::vector<unsigned char> row(static_cast<size_t>(stride));
  // Rows go bottom first because the positive height in the header marks a bottom-up file.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t px = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 3] = px & 0xFF;
      row[static_cast<size_t>(x) * 3 + 1] = (px >> 8) & 0xFF;
      row[static_cast<size_t>(x) * 3 + 2] = (px >> 16) & 0xFF;
    }
    std::fwrite(row.data(), row.size(), 1, f);
  }
  return std::fclose(f) == 0;
}

namespace {

// This is a bitwise CRC-32 with the reflected polynomial PNG uses. 0u - (crc & 1) is all ones only
// when the low bit is set, so the polynomial is XORed in only then.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBig32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// A chunk is the big-endian body length, a 4-byte type, the body, and a CRC over type and body
// only, which is why start skips the length.
void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
  PutBig32(out, static_cast<uint32_t>(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool Image::SavePng(const std::string& path) const {
  // Rows of filter type 0 and RGB bytes, in stored (uncompressed) deflate
  // blocks: readable by every viewer, no compressor needed.
  std::vector<unsigned char> raw;
  // Each row takes one filter byte plus 3 bytes per pixel.
  raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      const uint32_t px = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      raw.push_back(static_cast<unsigned char>(px >> 16));
      raw.push_back(static_cast<unsigned char>(px >> 8));
      raw.push_back(static_cast<unsigned char>(px));
    }
  }
  // This is a zlib header for deflate with a 32K window and no dictionary; 0x7801 is a multiple of
  // 31, as the header check requires.
  std::vector<unsigned char> zlib = {0x78, 0x01};
  size_t at = 0;
  do {
    // A stored block holds at most 65535 bytes, preceded by a final-block flag and then the length
    // and its complement, both little-endian. An empty image still gets one empty final block
    // because the do loop runs once.
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    zlib.push_back(at + n == raw.size() ? 1 : 0);
    zlib.push_back(static_cast<unsigned char>(n));
    zlib.push_back(static_cast<unsigned char>(n >> 8));
    zlib.push_back(static_cast<unsigned char>(~n));
    zlib.push_back(static_cast<unsigned char>(~n >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // The Adler-32 of the uncompressed bytes is stored big-endian at the end of the zlib stream.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(zlib, (b << 16) | a);

  std::vector<unsigned char> header;
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header, static_cast<uint32_t>(height));
  // The fields are bit depth 8, colour type 2 for RGB, then compression, filter and interlace
  // methods all 0.
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose runs first, so the file is closed even after a short write, and either failure makes
  // the result false.
  return std::fclose(f) == 0 && written;
}

}  // namespace clx::test
