// A stand-in fuzz target for the harness's own test (cmake/harness/selftest):
// at its first input it ends the way TESS_STANDIN names, so that the test can
// check what cmake/fuzz-run makes of each end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Recurse(volatile char* above, int depth) {
  volatile char frame[4096];
  frame[0] = above ? static_cast<char>(above[0] + 1) : 0;
  if (depth == -1) return frame[0];
  return Recurse(frame, depth + 1) + frame[1];
}

// Says that it runs (a file, TESS_STANDIN_RUNNING) and waits to be killed.
void WaitToBeKilled() {
  const char* path = std::getenv("TESS_STANDIN_RUNNING");
  if (!path) std::abort();
  const std::string part = std::string(path) + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  if (!f) std::abort();
  std::fprintf(f, "running\n");
  if (std::fclose(f) != 0 || std::rename(part.c_str(), path) != 0) std::abort();
  for (;;) ::pause();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
  static const std::string end = std::getenv("TESS_STANDIN") ? std::getenv("TESS_STANDIN") : "pass";
  if (end == "exit0") {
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
  }
  return 0;
}
