// What every other thread of this process is doing, for a test program that
// hangs: each thread's instruction pointer and the code addresses found on its
// stack, as module+offset with the nearest exported name. Written straight to
// the standard error handle: a hung thread may hold the C run time's locks,
// and nothing here takes the loader's lock.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace clx::test {

void ReportOtherThreads();

// "module+0xoffset (nearest export+0xdistance)" of a code address, "program"
// for the program's own; the bare address outside every module.
void DescribeAddress(uintptr_t address, char* text, size_t size);

// The code addresses on the stack from `sp` up (at most 32, within 64 KB),
// one line each: the return addresses among them tell who called whom.
void ReportStack(uintptr_t sp);

// Whether an address lies in the code of a module (the program or a DLL).
bool InModule(uintptr_t address);

// Writes one line to the standard error handle without the C run time's locks.
void WriteErrorLine(const char* text);

// Input-method and COM helper windows that Wine makes on its own.
bool IsSystemWindow(HWND h);

}  // namespace clx::test
