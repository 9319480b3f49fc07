// A stand-in test program for the harness's own test (cmake/harness/selftest):
// its first test ends the way TESS_STANDIN names, so that the test can check
// what the runner and scripts/test make of each end. Finishing means running
// both tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>


namespace {

// Deep enough to pass any stack, but not provably endless to the compiler.
int Recurse(volatile char* above, int depth) {
  volatile char frame[4096];
  frame[0] = above ? static_cast<char>(above[0] + 1) : 0;
  if (depth == -1) return frame[0];
  return Recurse(frame, depth + 1) + frame[1];
}

// Says that it runs (a file, TESS_STANDIN_RUNNING) and waits to be killed;
// its watchdog ends it if nobody comes.
void WaitToBeKilled() {
  const char* path = std::getenv("TESS_STANDIN_RUNNING");
  ASSERT_NE(path, nullptr);
  const std::string part = std::string(path) + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "running\n");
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
