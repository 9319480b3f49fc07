// The watchdog's clock, started again at each test, after each test and
// before the first: a program that runs on between tests or at its exit is
// named by the test it ran last.
#include <gtest/gtest.h>

#include <string>

#include "testing/watchdog.h"
#include "testing/watchdog_clock.h"

namespace clx::test {

void StartTestClock() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  StartClock(std::string(info ? info->test_suite_name() : "?") + "." + (info ? info->name() : "?") + " has run");
}

namespace {
class WatchdogListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { StartTestClock(); }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    StartClock(std::string("the program has run on after ") + info.test_suite_name() + "." + info.name() +
               " (between tests or at its exit)");
  }
};

const bool g_watching = [] {
  StartClock("the program has started and run no test");
  ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener);
  return true;
}();
}  // namespace

}  // namespace clx::test
