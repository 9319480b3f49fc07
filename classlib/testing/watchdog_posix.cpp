// The test programs' watchdog in the native tree, started before main() in
// every test program (linked in whole, not from a library's archive): the
// Windows trees' (watchdog.cpp) on a POSIX system. A test, the time between
// two or the program's exit that runs on for too long ends the program with
// the test's name, well before CTest's last resort would end it with
// nothing but "Timeout".
#include <gtest/gtest.h>

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/fair_share.h"
#include "testing/watchdog_clock.h"

// The sanitizers' runtime, where it is linked in.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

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

void WriteAll(const char* text, size_t size) {
  for (const char* p = text; p < text + size;) {
    const ssize_t n = ::write(STDERR_FILENO, p, static_cast<size_t>(text + size - p));
    if (n <= 0) break;
    p += n;
  }
}

// Each other thread's stack, for the report of a hung program: the watchdog
// sends each thread in turn a signal whose handler prints where the thread
// stands (the sanitizers' symbolized trace where they are linked in, else
// glibc's), and waits for it a while: a thread that blocks the signal is
// named without a stack.
std::atomic<bool> g_stackShown{false};

void ShowOwnStack(int) {
  if (__sanitizer_print_stack_trace) {
    __sanitizer_print_stack_trace();
  } else {
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
  }
  g_stackShown = true;
}

void ReportOtherThreads();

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
    WriteAll(line, static_cast<size_t>(at - line));
    ReportOtherThreads();
    // Not exit(): a program hung in its exit holds the locks that exit would
    // wait for, and its atexit handlers are what hangs.
    ::_exit(3);
  }
}

void ReportOtherThreads() {
  struct sigaction action {};
  action.sa_handler = &ShowOwnStack;
  ::sigemptyset(&action.sa_mask);
  const int signal = SIGRTMIN + 3;
  if (::sigaction(signal, &action, nullptr) != 0) return;
  const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  char entries[4096];
  int budget = 6000;  // hundredths of a second
  for (long got; (got = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0;) {
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      const pid_t thread = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
      if (thread <= 0 || thread == self) continue;
      char path[64] = "/proc/self/task/", name[64];
      char* p = path + std::strlen(path);
      Append(p, path + sizeof path - 6, entry->d_name);
      Append(p, path + sizeof path - 1, "/comm");
      *p = 0;
      ReadSmallFile(path, name);
      char line[160];
      char* l = line;
      const char* end = line + sizeof line - 1;
      Append(l, end, "  thread ");
      Append(l, end, static_cast<unsigned long>(thread));
      Append(l, end, " (");
      for (const char* c = name; *c && *c != '\n' && l < end; ++c) *l++ = *c;
      Append(l, end, "):\n");
      WriteAll(line, static_cast<size_t>(l - line));
      g_stackShown = false;
      if (::syscall(SYS_tgkill, ::getpid(), thread, signal) != 0) continue;
      // A symbolizer's start takes seconds on a loaded machine; a thread that
      // holds a lock its trace needs never answers: 30 s each, 60 s in all.
      for (int waited = 0; !g_stackShown && waited < 3000 && budget > 0; ++waited, --budget) {
        const timespec moment{0, 10 * 1000 * 1000};
        ::nanosleep(&moment, nullptr);
      }
      if (!g_stackShown) WriteAll("    (no stack: it did not answer)\n", 34);
    }
  }
  ::close(dir);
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
