// The load and processor texts the watchdogs read: a misread figure would
// stretch every test's limit (a share too small) or cut slow tests short on
// a loaded machine (a share of 1).
#include "testing/fair_share.h"

#include <gtest/gtest.h>

namespace {

TEST(FairShare, ReadsTheRunnableThreadsFromTheFirstFigureOfTheLoad) {
  const struct {
    const char* loadavg;
    double runnable;
  } cases[] = {
      {"0.00 0.01 0.05 1/123 4567\n", 0},
      {"12.50 9.10 5.00 3/812 4096\n", 12.5},
      {"200.13 150.00 80.00 210/900 5000\n", 200.13},
      {"7", 7},
      {"3.\n", 3},
      {".5 1 1", 0.5},
      // Not a figure: counted as no load, so the limits count the clock.
      {"", 0},
      {"\n", 0},
      {"load 3", 0},
      {"-1.00 0 0", 0},
      {"1.2.3 4 5", 0},
      {"12,50 9,10", 0},
      {". 1 1", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(clx::test::RunnableThreads(c.loadavg), c.runnable) << '"' << c.loadavg << '"';
}

TEST(FairShare, CountsTheProcessorsOfACpusAllowedList) {
  const struct {
    const char* list;
    int processors;
  } cases[] = {
      {"0-3,6", 5},
      {"5", 1},
      {"0-7", 8},
      {"\t0-3,6\nMems_allowed:\t00000000,00000001\n", 5},  // as it follows "Cpus_allowed_list:"
      {"0,2,4-5,10-11", 6},
      {"3-3", 1},
      {"0-1023", 1024},
      // Malformed: no count, so the watchdog asks the system instead.
      {"", 0},
      {"\n", 0},
      {"3-1", 0},
      {"0-3,", 0},
      {",1", 0},
      {"0,,2", 0},
      {"0-", 0},
      {"-3", 0},
      {"0-3-5", 0},
      {"0-3 x", 0},
      {"ff", 0},
      {"0-99999999999", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(clx::test::ProcessorsInList(c.list), c.processors) << '"' << c.list << '"';
}

TEST(FairShare, IsOneUpToAsManyRunnableThreadsAsProcessorsAndTheirShareBeyond) {
  const struct {
    double runnable;
    int processors;
    double share;
  } cases[] = {
      {0, 8, 1},
      {4, 8, 1},
      {8, 8, 1},
      {16, 8, 0.5},
      {200, 8, 0.04},  // 25 runnable threads a processor
      {3, 1, 1.0 / 3},
      {50, 0, 1},  // processors unknown
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(clx::test::FairShare(c.runnable, c.processors), c.share) << c.runnable << " on " << c.processors;
}

}  // namespace
