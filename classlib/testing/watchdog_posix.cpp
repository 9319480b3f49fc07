// The test programs' watchdog in the native tree, started before main() in
// every test program (linked in whole, not from a library's archive): the
// Windows trees' (watchdog.cpp) on a POSIX system. A test, the time between
// two or the program's exit that runs on for too long ends the program with
// the test's name, well before CTest's last resort would end it with
// nothing but "Timeout".
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/fair_share.h"
#include "testing/watchdog_clock.h"

namespace clx::test {

namespace {
std::atomic<long long> g_clockStart{0};  // ms on the monotonic clock
std::atomic<bool> g_clockRunning{false};
std::atomic<int> g_clockName{0};
std::atomic<unsigned> g_clockNumber{0};  // a new one for each clock started
char g_clockNames[2][320] = {"", ""};  // written alternately, so the watchdog never reads a half-written one
unsigned long g_limit = 300;  // fair seconds; read before the watchdog starts (a test may change the environment)

long long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// A file's first bytes, read with system calls alone (no stdio, no heap: a
// hung thread may hold their locks), ended by a 0. Empty when unread.
template <size_t N>
void ReadSmallFile(const char* path, char (&text)[N]) {
  size_t got = 0;
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file >= 0) {
    for (ssize_t n; got < N - 1 && (n = ::read(file, text + got, N - 1 - got)) > 0;) got += static_cast<size_t>(n);
    ::close(file);
  }
  text[got] = 0;
}

double ShareNow() {
  char load[128];
  ReadSmallFile("/proc/loadavg", load);
  // The processors the program may run on: a run pinned to some shares only those.
  int processors = 0;
  cpu_set_t allowed;
  if (::sched_getaffinity(::getpid(), sizeof allowed, &allowed) == 0) processors = CPU_COUNT(&allowed);
  if (processors <= 0) processors = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
  return FairShare(RunnableThreads(load), processors);
}

// Appends to a line without stdio (its locks) or the heap.
void Append(char*& at, const char* end, const char* text) {
  while (*text && at < end) *at++ = *text++;
}
void Append(char*& at, const char* end, unsigned long number) {
  char digits[24];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + number % 10);
  while ((number /= 10) != 0);
  while (n > 0 && at < end) *at++ = digits[--n];
}

// The limit counts a second on the clock for the share of a processor that
// the program had in it: on a loaded machine a slow test runs on, and a test
// waiting for what never comes still ends, named, after as much work as a
// quiet machine would have given it.
void* Watchdog(void*) {
  unsigned counting = 0;  // the clock that `fair` counts, and its start
  long long countingStart = 0;
  double fair = 0;
  long long last = NowMs();
  for (;;) {
    const timespec second{1, 0};
    ::nanosleep(&second, nullptr);
    // Its number before its start (set in the other order), the time after both.
    const unsigned number = g_clockNumber;
    const long long start = g_clockStart;
    const long long now = NowMs();
    const double step = (now - last) / 1000.0;
    last = now;
    if (!g_clockRunning || g_limit == 0) continue;
    if (number != counting || start != countingStart) {
      counting = number;
      countingStart = start;
      fair = (now - start) / 1000.0;  // a new clock: counted whole until the next look at the load
    } else {
      fair += step * ShareNow();
    }
    if (fair < g_limit) continue;
    char line[512];
    char* at = line;
    const char* end = line + sizeof line - 1;
    Append(at, end, "\nhung: ");
    Append(at, end, g_clockNames[g_clockName]);
    Append(at, end, " for ");
    Append(at, end, static_cast<unsigned long>((now - start) / 1000));
    Append(at, end, " s (");
    Append(at, end, static_cast<unsigned long>(fair));
    Append(at, end, " s of a fair share of the processors); the program ends here");
    *at++ = '\n';
    for (const char* p = line; p < at;) {
      const ssize_t n = ::write(STDERR_FILENO, p, static_cast<size_t>(at - p));
      if (n <= 0) break;
      p += n;
    }
    // Not exit(): a program hung in its exit holds the locks that exit would
    // wait for, and its atexit handlers are what hangs.
    ::_exit(3);
  }
}

void StartWatchdog() {
  if (const char* seconds = std::getenv("CLX_TEST_WATCHDOG_SECONDS")) g_limit = std::strtoul(seconds, nullptr, 10);
  // With every signal blocked (the new thread takes this thread's mask): a
  // signal sent to the process goes to a thread of the program's own.
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, &Watchdog, nullptr) == 0) ::pthread_detach(thread);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void StartClock(const std::string& what) {
  static const bool started = (StartWatchdog(), true);
  (void)started;
  const int next = 1 - g_clockName;
  std::snprintf(g_clockNames[next], sizeof g_clockNames[next], "%s", what.c_str());
  g_clockName = next;
  g_clockStart = NowMs();
  ++g_clockNumber;
  g_clockRunning = true;
}

}  // namespace clx::test
