// Nothing here allocates or takes a lock: the watchdogs call it from their
// own thread while another thread of the program may hold the heap's lock.
#include "testing/fair_share.h"

namespace clx::test {

double RunnableThreads(const char* loadavg) {
  double runnable = 0, scale = 1;
  bool point = false, digits = false;
  for (const char* c = loadavg;; ++c) {
    if (*c >= '0' && *c <= '9') {
      if (point) scale /= 10;
      runnable = runnable * 10 + (*c - '0');
      digits = true;
    } else if (*c == '.' && !point) {
      point = true;
    } else {
      const bool ends = *c == 0 || *c == ' ' || *c == '\t' || *c == '\n';
      return digits && ends ? runnable * scale : 0;
    }
  }
}

int ProcessorsInList(const char* list) {
  // Far more processors than any machine has: a number beyond is no processor's.
  constexpr int kMostProcessors = 1 << 20;
  const char* c = list;
  while (*c == ' ' || *c == '\t') ++c;
  int processors = 0;
  for (;;) {
    int range[2] = {-1, -1};
    for (int end = 0; end < 2; ++end) {
      for (; *c >= '0' && *c <= '9'; ++c) {
        range[end] = (range[end] < 0 ? 0 : range[end] * 10) + (*c - '0');
        if (range[end] >= kMostProcessors) return 0;
      }
      if (range[end] < 0) return 0;  // "-3", "0-", ",,"
      if (end == 1 || *c != '-') break;
      ++c;
    }
    const int first = range[0], last = range[1] < 0 ? range[0] : range[1];
    if (last < first) return 0;
    processors += last - first + 1;
    if (processors >= kMostProcessors) return 0;
    if (*c == ',') {
      ++c;
      continue;
    }
    return *c == 0 || *c == '\n' ? processors : 0;
  }
}

double FairShare(double runnable, int processors) {
  return processors > 0 && runnable > processors ? processors / runnable : 1.0;
}

}  // namespace clx::test
