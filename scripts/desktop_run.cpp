// Starts a test program under Wine once its desktop is ready, and returns the
// program's exit code.
//
// Wine starts a desktop's explorer at a process's first window and waits for
// it ten seconds at most. On a loaded machine explorer was later: the process
// then had the server make a bare desktop window, explorer's own desktop
// window was refused beside it, no desktop window named a display driver,
// and no window of the program could be made at all ("no driver could be
// loaded"). Here explorer is started first, exactly as Wine starts it, and
// waited for as long as it takes: while it lives, this says every minute that
// it still waits; when it ends unready, this says so and fails.
//
// Usage (from scripts/wine-run and the like): desktop_run.exe PROGRAM [ARGS...]
// The program's exit code is also written to the file TESS_EXIT_CODE_FILE
// names, when set.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line past this program's own name, as it was given.
const wchar_t* ProgramCommandLine() {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    for (++p; *p && *p != L'"'; ++p) {
    }
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// This process's desktop, as CreateProcess names one ("WinSta0\name").
std::wstring OwnDesktop() {
  wchar_t name[256] = L"";
  DWORD size = 0;
  if (!GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name, &size))
    return L"";
  return std::wstring(L"WinSta0\\") + name;
}

}  // namespace

int main() {
  const wchar_t* program = ProgramCommandLine();
  if (!*program) {
    std::fprintf(stderr, "usage: desktop_run.exe PROGRAM [ARGS...]\n");
    return 2;
  }
  std::wstring desktop = OwnDesktop();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.lpDesktop = desktop.empty() ? nullptr : desktop.data();
  wchar_t explorerLine[] = L"\"C:\\windows\\system32\\explorer.exe\" /desktop";
  PROCESS_INFORMATION explorer{};
  if (!CreateProcessW(nullptr, explorerLine, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      L"C:\\windows\\system32", &si, &explorer)) {
    std::fprintf(stderr, "desktop_run: explorer could not be started (error %lu)\n", GetLastError());
    return 1;
  }
  CloseHandle(explorer.hThread);
  DWORD waited = 0;
  for (;;) {
    const DWORD idle = WaitForInputIdle(explorer.hProcess, 10000);
    if (idle == 0) break;
    DWORD code = 0;
    if (WaitForSingleObject(explorer.hProcess, 0) == WAIT_OBJECT_0) {
      GetExitCodeProcess(explorer.hProcess, &code);
      std::fprintf(stderr, "desktop_run: the desktop's explorer ended (exit code %lu) before the desktop was ready\n",
                   code);
      return 1;
    }
    if (idle != WAIT_TIMEOUT) {
      std::fprintf(stderr, "desktop_run: the desktop's explorer cannot be waited for (error %lu)\n", GetLastError());
      return 1;
    }
    waited += 10;
    if (waited % 60 == 0)
      std::fprintf(stderr, "desktop_run: the desktop's explorer is not ready after %lu s; still waiting\n", waited);
  }
  CloseHandle(explorer.hProcess);

  std::wstring line = program;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &child)) {
    std::fprintf(stderr, "desktop_run: %ls could not be started (error %lu)\n", program, GetLastError());
    return 1;
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child.hProcess, &code);
  // Also where the script that started this reads it: the Wine server kills
  // a process whose exit takes it more than a moment (seen on a loaded
  // machine, after every test had passed), and that death is all a shell
  // would see.
  wchar_t file[MAX_PATH] = L"";
  if (GetEnvironmentVariableW(L"TESS_EXIT_CODE_FILE", file, MAX_PATH) - 1 < MAX_PATH - 1) {
    if (FILE* f = _wfopen(file, L"w")) {
      std::fprintf(f, "%lu\n", code);
      std::fclose(f);
    }
  }
  return static_cast<int>(code);
}
