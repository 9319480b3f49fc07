// The share of a processor that a runnable thread of a test program gets,
// from the machine's load and the processors the program may run on: what
// the test programs' watchdogs count their limits in. Only the texts the
// system gives are read here; each watchdog reads them its own way (Wine
// sees the host's /proc through drive Z:).
#pragma once

namespace clx::test {

// The first figure of /proc/loadavg ("12.50 9.10 5.00 3/812 4096"): the
// runnable threads of the machine over the last minute. 0 when the text
// does not start with such a figure.
double RunnableThreads(const char* loadavg);

// The processors named by the value of a Cpus_allowed_list line of
// /proc/<pid>/status ("0-3,6" names 5), read up to the end of its line;
// blanks before it are skipped. 0 when the list is malformed.
int ProcessorsInList(const char* list);

// The share of a processor that each of `runnable` threads gets on
// `processors`: 1 on a machine no busier than its processors (or when the
// processors are unknown), processors / runnable on a busier one.
double FairShare(double runnable, int processors);

}  // namespace clx::test
