// The clock of a test program's watchdog: each system's watchdog keeps its
// own (watchdog.cpp, watchdog_posix.cpp); the GoogleTest listener that starts
// it again at each test and between tests is one for both
// (watchdog_listener.cpp).
#pragma once

#include <string>

namespace clx::test {

// Starts the clock again for what `what` names (the watchdog itself the
// first time).
void StartClock(const std::string& what);

}  // namespace clx::test
