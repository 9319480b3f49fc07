// What every other thread of this process is doing, for a test program that
// hangs: each thread's instruction pointer and the code addresses found on its
// stack, as module+offset with the nearest exported name. Written straight to
// the standard error handle: a hung thread may hold the C run time's locks,
// and nothing here takes the loader's lock.
#pragma once

#include <windows.h>

namespace clx::test {

void ReportOtherThreads();

// Writes one line to the standard error handle without the C run time's locks.
void WriteErrorLine(const char* text);

// Input-method and COM helper windows that Wine makes on its own.
bool IsSystemWindow(HWND h);

}  // namespace clx::test
