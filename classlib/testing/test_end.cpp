// The end journal of a test program, linked in whole into every test program
// of every tree (with the watchdog): the runner that started the program
// names a file in TESS_TEST_END, and the program writes there one line when
// its tests begin, one as each test starts, and "ended ..." once all of them
// ran. A program that died (killed from outside, a stack overflow, an exit in
// the middle of a test) leaves no end line, whatever exit code its system
// reports for it; the runner fails it and names the test it was in
// (test_end_verdict in scripts/own-display.sh).
//
// The variable is taken out of the environment at once: a program that a
// test starts (this program again, another test program) must not write
// over this program's journal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <cstdint>

#include "testing/hang_report.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace clx::test {

namespace {

#ifdef _WIN32
HANDLE g_journal = INVALID_HANDLE_VALUE;

bool OpenJournal(const char* path) {
  g_journal = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return g_journal != INVALID_HANDLE_VALUE;
}

// One whole line in one write, straight to the system: a line is either in
// the file or not, and this may run with little stack left.
void WriteLine(const char* text, size_t size) {
  if (g_journal == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(g_journal, text, static_cast<DWORD>(size), &written, nullptr);
}

void CloseJournal() {
  if (g_journal == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(g_journal);
  ::CloseHandle(g_journal);
  g_journal = INVALID_HANDLE_VALUE;
}

void ForgetVariable() {
  ::SetEnvironmentVariableA("TESS_TEST_END", nullptr);
  _putenv("TESS_TEST_END=");
}

// Wine ends only the thread whose stack overflowed: the program's other
// threads (its watchdog among them) kept it alive, and once ended it showed
// exit code 0 to another process. The journal says what happened, and the
// program ends at once with the system's code for it, while the thread still
// has the guard page's reserve.
LONG CALLBACK EndAtStackOverflow(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  static const char kLine[] = "died: stack overflow\n";
  WriteLine(kLine, sizeof kLine - 1);
  WriteErrorLine("\r\nstack overflow: the test program ends here");
  ::TerminateProcess(::GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
  return EXCEPTION_CONTINUE_SEARCH;
}

// An illegal instruction is written down with where it stood and the code
// there: the runner tells an emulator's fault (reported at an instruction that
// cannot raise it) from the program's own by that code (wine_fault_* in
// scripts/own-display.sh). The line is the journal's last when the fault
// ended the program; one that a handler took is followed by more.
// Before that line, the general registers with the memory each points into
// ("eax=0x0012ff40:rw:0x00120000-0x00130000"; "-" for none that may be
// read): the 32-bit Wine under qemu reports a write through null as an
// illegal instruction too, so an instruction that touches memory is the
// emulator's only where that memory is there to be read or written.
void NoteRegisters(const CONTEXT& context) {
  struct Named {
    const char* name;
    uintptr_t value;
  };
#ifdef _WIN64
  const Named registers[] = {{"rax", context.Rax}, {"rbx", context.Rbx}, {"rcx", context.Rcx}, {"rdx", context.Rdx},
                             {"rsi", context.Rsi}, {"rdi", context.Rdi}, {"rbp", context.Rbp}, {"rsp", context.Rsp},
                             {"r8", context.R8},   {"r9", context.R9},   {"r10", context.R10}, {"r11", context.R11},
                             {"r12", context.R12}, {"r13", context.R13}, {"r14", context.R14}, {"r15", context.R15}};
#else
  const Named registers[] = {{"eax", context.Eax}, {"ebx", context.Ebx}, {"ecx", context.Ecx}, {"edx", context.Edx},
                             {"esi", context.Esi}, {"edi", context.Edi}, {"ebp", context.Ebp}, {"esp", context.Esp}};
#endif
  char line[2048];
  int n = std::snprintf(line, sizeof line, "fault memory:");
  for (const Named& r : registers) {
    MEMORY_BASIC_INFORMATION region{};
    const char* access = "-";
    uintptr_t low = 0, high = 0;
    if (::VirtualQuery(reinterpret_cast<const void*>(r.value), &region, sizeof region) == sizeof region &&
        region.State == MEM_COMMIT && !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS))) {
      const DWORD kind = region.Protect & 0xFF;
      if (kind == PAGE_READWRITE || kind == PAGE_WRITECOPY || kind == PAGE_EXECUTE_READWRITE ||
          kind == PAGE_EXECUTE_WRITECOPY)
        access = "rw";
      else if (kind == PAGE_READONLY || kind == PAGE_EXECUTE_READ)
        access = "r";
      if (*access != '-') {
        low = reinterpret_cast<uintptr_t>(region.BaseAddress);
        high = low + region.RegionSize;
      }
    }
    const int m = std::snprintf(line + n, sizeof line - n, " %s=0x%llx:%s:0x%llx-0x%llx", r.name,
                                static_cast<unsigned long long>(r.value), access, static_cast<unsigned long long>(low),
                                static_cast<unsigned long long>(high));
    if (m <= 0 || m >= static_cast<int>(sizeof line) - n - 1) return;
    n += m;
  }
  line[n++] = '\n';
  WriteLine(line, static_cast<size_t>(n));
}

LONG CALLBACK NoteIllegalInstruction(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ILLEGAL_INSTRUCTION) return EXCEPTION_CONTINUE_SEARCH;
  const auto address = reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress);
  if (info->ContextRecord) NoteRegisters(*info->ContextRecord);
  // The code just before it too: qemu-i386 reports a move to %cs at the
  // instruction after it, where the runner would see only a plain one.
  {
    char before[128];
    int m = std::snprintf(before, sizeof before, "fault code before:");
    int count = 0;
    while (count < 15 && address > static_cast<uintptr_t>(count) && InModule(address - count - 1)) ++count;
    for (int i = count; i > 0 && m > 0 && m < static_cast<int>(sizeof before) - 4; --i)
      m += std::snprintf(before + m, sizeof before - m, " %02x", reinterpret_cast<const unsigned char*>(address)[-i]);
    if (m > 0 && m < static_cast<int>(sizeof before) - 1) {
      before[m++] = '\n';
      WriteLine(before, static_cast<size_t>(m));
    }
  }
  char where[256];
  DescribeAddress(address, where, sizeof where);
  char line[512];
  int n = std::snprintf(line, sizeof line, "fault: illegal instruction (%s) at %s, code",
#ifdef _WIN64
                        "x86-64",
#else
                        "i386",
#endif
                        InModule(address) ? where : "no module");
  // The longest instruction is 15 bytes; only what lies in the module's code.
  for (int i = 0; i < 15 && InModule(address + i) && n > 0 && n < static_cast<int>(sizeof line) - 4; ++i)
    n += std::snprintf(line + n, sizeof line - n, " %02x", reinterpret_cast<const unsigned char*>(address)[i]);
  if (n <= 0 || n >= static_cast<int>(sizeof line) - 1) return EXCEPTION_CONTINUE_SEARCH;
  line[n++] = '\n';
  WriteLine(line, static_cast<size_t>(n));
  line[n - 1] = 0;
  WriteErrorLine(line);
  if (info->ContextRecord) {
    WriteErrorLine("  code addresses on the faulting thread's stack:");
#ifdef _WIN64
    ReportStack(info->ContextRecord->Rsp);
#else
    ReportStack(info->ContextRecord->Esp);
#endif
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

void WatchForDeath() {
  ::AddVectoredExceptionHandler(1, &EndAtStackOverflow);
  ::AddVectoredExceptionHandler(1, &NoteIllegalInstruction);
}
#else
int g_journal = -1;

bool OpenJournal(const char* path) {
  g_journal = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  return g_journal >= 0;
}

void WriteLine(const char* text, size_t size) {
  if (g_journal < 0) return;
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(g_journal, text + done, size - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void CloseJournal() {
  if (g_journal < 0) return;
  ::fsync(g_journal);
  ::close(g_journal);
  g_journal = -1;
}

void ForgetVariable() { ::unsetenv("TESS_TEST_END"); }

// The sanitizers report a stack overflow themselves, and a signal's death is
// in the exit status a POSIX runner sees.
void WatchForDeath() {}
#endif

void WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  WriteLine(text.data(), text.size());
}

class EndJournal : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    WriteLine(std::string("test ") + info.test_suite_name() + "." + info.name());
  }
  // A program that dies later has no results file: the journal keeps the
  // failures (a rerun never makes them a pass).
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result() && info.result()->Failed())
      WriteLine(std::string("failed ") + info.test_suite_name() + "." + info.name());
  }
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    ended_ = true;
    WriteLine("ended: ran " + std::to_string(unit.test_to_run_count()) + " tests, " +
              std::to_string(unit.failed_test_count()) + " failed");
    CloseJournal();
  }

public:
  bool ended_ = false;
};

EndJournal* g_listener = nullptr;

// A program asked only to list its tests runs none, and GoogleTest tells no
// listener: its normal end (exit, after main) ends the journal.
void EndOfAListing() {
  if (g_listener && !g_listener->ended_ && GTEST_FLAG_GET(list_tests)) {
    WriteLine(std::string("ended: listed its tests"));
    CloseJournal();
  }
}

const bool g_journalling = [] {
  WatchForDeath();  // a run by hand too
  const char* path = std::getenv("TESS_TEST_END");
  if (!path || !*path) return false;
  const bool open = OpenJournal(path);
  ForgetVariable();
  if (!open) {
    std::fprintf(stderr, "test program: its end journal cannot be written; it will count as not finished\n");
    return false;
  }
  WriteLine(std::string("begun"));
  g_listener = new EndJournal;
  ::testing::UnitTest::GetInstance()->listeners().Append(g_listener);
  std::atexit(&EndOfAListing);
  return true;
}();

}  // namespace

}  // namespace clx::test
