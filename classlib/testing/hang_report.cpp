/*
 * Writes a report on this process's threads to standard error, for when it hangs.
 * ReportOtherThreads lists every thread but the caller's and hands each to ReportThread.
 * ReportThread suspends the thread and describes its program counter with DescribeAddress as
 * module plus offset, with the nearest named export. ReportStack then lists the stack words that
 * point into executable image memory. Addresses are resolved from the memory map and the PE
 * headers already mapped in memory.
 */
#include "testing/hang_report.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace clx::test {

namespace {

// The module an address lies in, from the memory map alone (GetModuleHandleEx
// and GetModuleFileName take the loader's lock, which the hung thread may hold).
const uint8_t* ModuleOf(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  // If VirtualQuery fails the address is unmapped, so the caller prints the raw pointer instead.
  if (!::VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info)) return nullptr;
  // Only executable pages of a mapped image count, so pointers into heap or data sections are not
  // taken for code.
  if (info.Type != MEM_IMAGE || !(info.Protect & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE)))
    return nullptr;
  const auto* base = static_cast<const uint8_t*>(info.AllocationBase);
  // An image's AllocationBase is its first byte; the MZ check guards the header reads in
  // ExportsOf.
  if (!base || reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  return base;
}

const IMAGE_EXPORT_DIRECTORY* ExportsOf(const uint8_t* base) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A module with no export directory yields null, and its address is printed as "program+0x…".
  if (!dir.VirtualAddress || !dir.Size) return nullptr;
  return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
}

}  // namespace

// "module+0xoffset (nearest export+0xdistance)"; the program itself has no
// exports: its offsets are looked up in its symbols afterwards.
void DescribeAddress(uintptr_t address, char* text, size_t size) {
  const uint8_t* base = ModuleOf(address);
  if (!base) {
    std::snprintf(text, size, "%p", reinterpret_cast<void*>(address));
    return;
  }
  // PE relative addresses are 32-bit, so the offset from the image base fits in uint32_t.
  const uint32_t offset = static_cast<uint32_t>(address - reinterpret_cast<uintptr_t>(base));
  const IMAGE_EXPORT_DIRECTORY* exports = ExportsOf(base);
  if (base == reinterpret_cast<const uint8_t*>(::GetModuleHandleA(nullptr)) || !exports) {
    std::snprintf(text, size, "%s+0x%x", exports ? reinterpret_cast<const char*>(base + exports->Name) : "program",
                  offset);
    return;
  }
  const auto* functions = reinterpret_cast<const uint32_t*>(base + exports->AddressOfFunctions);
  const auto* names = reinterpret_cast<const uint32_t*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const uint16_t*>(base + exports->AddressOfNameOrdinals);
  const char* nearest = nullptr;
  uint32_t nearestRva = 0;
  // The names table gives an ordinal, which indexes the functions table. For example, with exports
  // at 0x1000 and 0x1800 and an offset of 0x1A20, the entry at 0x1800 is chosen and "+0x220" is
  // printed. The >= means equal addresses take the later name.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const uint32_t rva = functions[ordinals[i]];
    if (rva <= offset && rva >= nearestRva) {
      nearestRva = rva;
      nearest = reinterpret_cast<const char*>(base + names[i]);
    }
  }
  // If no export lies at or below the offset, "?" is printed and the distance is the whole offset,
  // since nearestRva stays 0.
  std::snprintf(text, size, "%s+0x%x (%s+0x%x)", reinterpret_cast<const char*>(base + exports->Name), offset,
                nearest ? nearest : "?", offset - nearestRva);
}

bool InModule(uintptr_t address) { return ModuleOf(address) != nullptr; }

namespace {

void ReportThread(DWORD id) {
  HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, id);
  char line[512];
  if (!thread) {
    std::snprintf(line, sizeof line, "  thread %lu: cannot be opened", static_cast<unsigned long>(id));
    WriteErrorLine(line);
    return;
  }
  ::SuspendThread(thread);
  CONTEXT context{};
  // CONTEXT_CONTROL is enough, since it holds the instruction and stack pointers.
  context.ContextFlags = CONTEXT_CONTROL;
  if (!::GetThreadContext(thread, &context)) {
    std::snprintf(line, sizeof line, "  thread %lu: no context", static_cast<unsigned long>(id));
    WriteErrorLine(line);
    ::ResumeThread(thread);
    ::CloseHandle(thread);
    return;
  }
#ifdef _WIN64
  const uintptr_t pc = context.Rip, sp = context.Rsp;
#else
  const uintptr_t pc = context.Eip, sp = context.Esp;
#endif
  char where[256];
  DescribeAddress(pc, where, sizeof where);
  std::snprintf(line, sizeof line, "  thread %lu at %s; code addresses on its stack:", static_cast<unsigned long>(id),
                where);
  WriteErrorLine(line);
  ReportStack(sp);
  ::ResumeThread(thread);
  ::CloseHandle(thread);
}

}  // namespace

void WriteErrorLine(const char* text) {
  HANDLE out = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  ::WriteFile(out, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  ::WriteFile(out, "\r\n", 2, &written, nullptr);
}

void ReportStack(uintptr_t sp) {
  // The stack's words that point into code: return addresses, and some stale
  // ones; enough to tell where the thread waits and who called it.
  MEMORY_BASIC_INFORMATION stack{};
  // Only the committed region holding sp is scanned, so no read goes past the end of that region.
  if (!::VirtualQuery(reinterpret_cast<const void*>(sp), &stack, sizeof stack) || stack.State != MEM_COMMIT) return;
  const uintptr_t end = reinterpret_cast<uintptr_t>(stack.BaseAddress) + stack.RegionSize;
  char where[256];
  char line[300];
  int shown = 0;
  // The scan stops at the region's end, 64 KiB above sp, or 32 reported words. On 64-bit it steps
  // 8 bytes, so it reads at most 8192 words.
  for (uintptr_t p = sp; p + sizeof(uintptr_t) <= end && p < sp + 64 * 1024 && shown < 32; p += sizeof(uintptr_t)) {
    const uintptr_t word = *reinterpret_cast<const uintptr_t*>(p);
    if (!InModule(word)) continue;
    DescribeAddress(word, where, sizeof where);
    std::snprintf(line, sizeof line, "    %s", where);
    WriteErrorLine(line);
    ++shown;
  }
}

void ReportOtherThreads() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
    // The snapshot holds the threads of all processes, so it is filtered by process id. The
    // calling thread is skipped because it would suspend itself.
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId() && entry.th32ThreadID != ::GetCurrentThreadId())
      ReportThread(entry.th32ThreadID);
  }
  ::CloseHandle(snapshot);
}

bool IsSystemWindow(HWND h) {
  char cls[64] = "";
  ::GetClassNameA(h, cls, sizeof cls);
  // The class name is compared case-insensitively; a class name longer than the buffer is cut
  // short and does not match.
  for (const char* name : {"IME", "MSCTFIME UI", "OleMainThreadWndClass", "OleMainThreadWndName"})
    if (::lstrcmpiA(cls, name) == 0) return true;
  return false;
}

}  // namespace clx::test
