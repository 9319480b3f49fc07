// The native test programs' watchdog (testing/watchdog_posix.cpp), seen from
// outside: this program runs itself on a test that hangs, with a short limit.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Run only by the next test, each in a program of its own: a test that waits
// for what never comes, and one that passes but leaves the program's exit
// waiting.
TEST(Watchdog, DISABLED_WaitsForever) {
  for (;;) ::sleep(1000);
}
TEST(Watchdog, DISABLED_HangsInItsExit) {
  std::atexit([] {
    for (;;) ::sleep(1000);
  });
}

struct Ran {
  int status = -1;
  std::string said;  // its standard output and error
};

// This program on one test, with the watchdog's limit at 2 fair seconds;
// however long it takes: the child's own watchdog is what ends it.
Ran RunOwnTest(const std::string& test) {
  Ran ran;
  std::vector<std::string> settings;
  for (char** e = environ; *e; ++e) {
    // Not over this program's results, nor its limit.
    if (std::strncmp(*e, "GTEST_OUTPUT=", 13) != 0 && std::strncmp(*e, "CLX_TEST_WATCHDOG_SECONDS=", 26) != 0)
      settings.push_back(*e);
  }
  settings.push_back("CLX_TEST_WATCHDOG_SECONDS=2");
  std::vector<char*> env;
  for (std::string& s : settings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=" + test, disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

  int out[2];
  if (::pipe(out) != 0) return ran;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  ::posix_spawn_file_actions_addclose(&actions, out[0]);
  ::posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t child = -1;
  const int started = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, env.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (started == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) ran.said.append(buffer, static_cast<size_t>(n));
    ::waitpid(child, &ran.status, 0);
  }
  ::close(out[0]);
  return ran;
}

// The watchdog ends such a program with its own code, names the test (or the
// test after which the program ran on), says how long it ran on the clock
// and in a fair share of the processors (no more than the clock's: on a
// loaded machine less, which is what lets slow tests run on), and shows
// every other thread's stack.
TEST(Watchdog, AProgramThatHangsEndsNamedAfterItsLimitInAFairShareOfTheProcessors) {
  const struct {
    const char* test;
    const char* named;
  } hangs[] = {
      {"Watchdog.DISABLED_WaitsForever", "Watchdog.DISABLED_WaitsForever has run"},
      {"Watchdog.DISABLED_HangsInItsExit",
       "the program has run on after Watchdog.DISABLED_HangsInItsExit (between tests or at its exit)"},
  };
  for (const auto& hang : hangs) {
    SCOPED_TRACE(hang.test);
    const Ran ran = RunOwnTest(hang.test);
    EXPECT_TRUE(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 3) << ran.status << "\n" << ran.said;
    const std::string line = std::string("\nhung: ") + hang.named + " for ";
    const size_t at = ran.said.find(line);
    ASSERT_NE(at, std::string::npos) << ran.said;
    unsigned long clock = 0, fair = 0;
    int end = 0;
    ASSERT_EQ(std::sscanf(ran.said.c_str() + at + line.size(), "%lu s (%lu s of a fair share%n", &clock, &fair, &end), 2)
        << ran.said;
    EXPECT_GE(fair, 2u);
    EXPECT_GE(clock, fair);
    const std::string rest = " of the processors); the program ends here\n";
    EXPECT_EQ(ran.said.compare(at + line.size() + end, rest.size(), rest), 0) << ran.said;
    // Then every other thread's stack: the main thread's shows where it
    // waits, in this file (in the test, or in the exit's handler).
    const size_t thread = ran.said.find("\n  thread ", at);
    ASSERT_NE(thread, std::string::npos) << ran.said;
    EXPECT_NE(ran.said.find("watchdog_posix_test.cpp", thread), std::string::npos) << ran.said;
  }
}

}  // namespace
