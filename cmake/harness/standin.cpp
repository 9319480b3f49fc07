// A stand-in test program for the harness's own test (cmake/harness/selftest):
// its first test ends the way TESS_STANDIN names, so that the test can check
// what the runner and scripts/test make of each end. Finishing means running
// both tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Deep enough to pass any stack, but not provably endless to the compiler.
int Recurse(volatile char* above, int depth) {
  volatile char frame[4096];
  frame[0] = above ? static_cast<char>(above[0] + 1) : 0;
  if (depth == -1) return frame[0];
  return Recurse(frame, depth + 1) + frame[1];
}

// This process's id as the host system knows it (the one to kill): under
// Wine the first field of /proc/self/stat, seen through drive Z:.
long HostProcessId() {
#ifdef _WIN32
  char text[64] = "";
  DWORD got = 0;
  HANDLE file = ::CreateFileA("Z:\\proc\\self\\stat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  if (!::ReadFile(file, text, sizeof text - 1, &got, nullptr)) got = 0;
  ::CloseHandle(file);
  text[got] = 0;
  return std::strtol(text, nullptr, 10);
#else
  return static_cast<long>(::getpid());
#endif
}

// Says that it runs (its process id, in TESS_STANDIN_RUNNING) and waits to be
// killed; its watchdog ends it if nobody comes.
void WaitToBeKilled() {
  const char* path = std::getenv("TESS_STANDIN_RUNNING");
  ASSERT_NE(path, nullptr);
  const long id = HostProcessId();
  ASSERT_GT(id, 0);
  const std::string part = std::string(path) + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%ld\n", id);
  ASSERT_EQ(std::fclose(f), 0);
  ASSERT_EQ(std::rename(part.c_str(), path), 0);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(Standin, Ends) {
  const char* how = std::getenv("TESS_STANDIN");
  const std::string end = how ? how : "pass";
  if (end == "fail") {
    ADD_FAILURE() << "the stand-in fails, as asked";
  } else if (end == "exit3") {
    std::exit(3);
  } else if (end == "exit0") {
    std::exit(0);
  } else if (end == "abort") {
    std::abort();
  } else if (end == "null") {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  } else if (end == "overflow") {
    std::printf("%d\n", Recurse(nullptr, 0));
  } else if (end == "killed") {
    WaitToBeKilled();
  } else {
    ASSERT_EQ(end, "pass") << "no such end";
  }
}

TEST(Standin, RunsOn) { SUCCEED(); }

}  // namespace
