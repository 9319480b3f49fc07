// A watchdog in every Windows test program: a test, the time between two, or
// the program's exit that runs on for too long ends the program with a report
// (the test's name, the windows open, what each thread is doing).
#pragma once

namespace clx::test {

// Starts the running test's clock again (a fixture's set-up that waited for
// what the test needs).
void StartTestClock();

// The share of a processor that a runnable thread of this program gets now,
// from the machine's load and the processors it may run on: 1 on a machine
// no busier than its processors.
double ShareOfAProcessor();

// Time as the watchdog counts it: a second on the clock counts for the share
// of a processor the program had in it. A wait that gives up after a quiet
// machine's few seconds waits on a loaded one as long as the same work takes.
class FairClock {
public:
  FairClock();
  double Seconds();  // since it was made

private:
  unsigned long last_;
  double seconds_ = 0;
};

// Waits for a handle (a thread, a process, an event) until it is signalled or
// `seconds` pass on a FairClock; whether it was signalled.
bool WaitFair(void* handle, double seconds);

}  // namespace clx::test
