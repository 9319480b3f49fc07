// The test programs' watchdog, started before main() in every Windows test
// program (linked in whole, not from a library's archive).
#include "testing/watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <string>

#include "testing/fair_share.h"
#include "testing/hang_report.h"
#include "testing/watchdog_clock.h"

namespace clx::test {

namespace {
// A test that hangs (a modal loop nobody ends, a wait on a worker) would sit
// until ctest's timeout and report nothing but "Timeout". The watchdog names
// the test and the windows it left open, then ends the program, well before.
// It also runs between tests and after the last one: a worker thread that
// never ends hangs the program's exit, not a test.
std::atomic<DWORD> g_clockStart{0};
std::atomic<bool> g_clockRunning{false};
std::atomic<int> g_clockName{0};
std::atomic<unsigned> g_clockNumber{0};  // a new one for each clock started
char g_clockNames[2][320] = {"", ""};  // written alternately, so the watchdog never reads a half-written one

// Nothing here sends a message (GetWindowText would, to a thread that may be
// the hung one).
BOOL CALLBACK PrintTopWindow(HWND h, LPARAM) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(h, &process);
  if (process != ::GetCurrentProcessId() || !::IsWindowVisible(h) || IsSystemWindow(h)) return TRUE;
  char cls[64] = "", line[256];
  wchar_t text[128] = L"";
  ::GetClassNameA(h, cls, sizeof cls);
  ::InternalGetWindowText(h, text, 128);
  std::snprintf(line, sizeof line, "  window open: class %s, text \"%ls\"", cls, text);
  WriteErrorLine(line);
  return TRUE;
}

// A file's first bytes, read with the system alone (no C run time, no heap:
// the hung thread may hold their locks), ended by a 0. Empty when unread.
template <size_t N>
void ReadSmallFile(const char* path, char (&text)[N]) {
  DWORD got = 0;
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    if (!::ReadFile(file, text, N - 1, &got, nullptr)) got = 0;
    ::CloseHandle(file);
  }
  text[got] = 0;
}

// The limit counts a second on the clock for the share of a processor that
// the program had in it: on a loaded machine a slow test runs on, and a test
// waiting for what never comes still ends, named, after as much work as a
// quiet machine would have given it.
DWORD WINAPI Watchdog(void* limitGiven) {
  const DWORD limit = static_cast<DWORD>(reinterpret_cast<uintptr_t>(limitGiven));
  unsigned counting = 0;  // the clock that `fair` counts, and its start
  DWORD countingStart = 0;
  double fair = 0;
  DWORD last = ::GetTickCount();
  for (;;) {
    ::Sleep(1000);
    // Its number before its start (set in the other order), the time after both.
    const unsigned number = g_clockNumber;
    const DWORD start = g_clockStart;
    const DWORD now = ::GetTickCount();
    const double step = (now - last) / 1000.0;
    last = now;
    if (!g_clockRunning || limit == 0) continue;
    if (number != counting || start != countingStart) {
      counting = number;
      countingStart = start;
      fair = (now - start) / 1000.0;  // a new clock: counted whole until the next look at the load
    } else {
      fair += step * ShareOfAProcessor();
    }
    if (fair < limit) continue;
    const DWORD ran = (now - start) / 1000;
    // Straight to the handle: the hung thread may hold the C run time's locks.
    char line[480];
    std::snprintf(line, sizeof line, "\r\nhung: %s for %lu s (%lu s of a fair share of the processors); the program ends here",
                  g_clockNames[g_clockName], static_cast<unsigned long>(ran), static_cast<unsigned long>(fair));
    WriteErrorLine(line);
    ::EnumWindows(&PrintTopWindow, 0);
    ReportOtherThreads();
    // Not ExitProcess: a program hung in its exit holds the loader lock that
    // ExitProcess would wait for.
    ::TerminateProcess(::GetCurrentProcess(), 3);
  }
}

}  // namespace

void StartClock(const std::string& what) {
  // The limit is read here, on the thread that starts the tests: getenv on
  // the watchdog's own thread walked the C run time's environment while a
  // test's set-up changed it (_putenv frees the table), and under qemu read
  // a pointer from freed memory ("strchr" at a wild address).
  static const HANDLE watchdog = [] {
    DWORD limit = 300;  // the slowest GUI test takes seconds on a quiet machine
    if (const char* seconds = std::getenv("CLX_TEST_WATCHDOG_SECONDS")) limit = std::strtoul(seconds, nullptr, 10);
    return ::CreateThread(nullptr, 0, &Watchdog, reinterpret_cast<void*>(static_cast<uintptr_t>(limit)), 0, nullptr);
  }();
  (void)watchdog;
  const int next = 1 - g_clockName;
  std::snprintf(g_clockNames[next], sizeof g_clockNames[next], "%s", what.c_str());
  g_clockName = next;
  g_clockStart = ::GetTickCount();
  ++g_clockNumber;
  g_clockRunning = true;
}

double ShareOfAProcessor() {
  char load[128];
  ReadSmallFile("Z:\\proc\\loadavg", load);
  // "Cpus_allowed_list:\t0-3,6": a run pinned to some processors shares only those.
  int processors = 0;
  char status[4096];
  ReadSmallFile("Z:\\proc\\self\\status", status);
  if (const char* list = std::strstr(status, "Cpus_allowed_list:")) processors = ProcessorsInList(list + 18);
  if (processors <= 0) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    processors = static_cast<int>(info.dwNumberOfProcessors);
  }
  return FairShare(RunnableThreads(load), processors);
}

FairClock::FairClock() : last_(::GetTickCount()) {}

double FairClock::Seconds() {
  // The share is read from two files: at most ten times a second, so that a
  // loop may ask at every message.
  const DWORD now = ::GetTickCount();
  if (now - last_ >= 100) {
    seconds_ += (now - last_) / 1000.0 * ShareOfAProcessor();
    last_ = now;
  }
  return seconds_;
}

bool WaitFair(void* handle, double seconds) {
  for (FairClock clock; clock.Seconds() < seconds;) {
    const DWORD got = ::WaitForSingleObject(handle, 100);
    if (got != WAIT_TIMEOUT) return got == WAIT_OBJECT_0;
  }
  return ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

}  // namespace clx::test
