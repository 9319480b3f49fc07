// File > Exit with no document open, timed from the command to the end of the
// program's process: Tessaline.exe of this tree, started as scripts/run starts
// it (the profiles, the neutral settings and the simulated camera installed
// first), so that a start opens the palettes of a first start and the
// Camera Control palette on the camera. Each start waits until the program's
// windows stop changing, then sends File > Exit to the main window.
//
// Two settings of the display: a desktop of Wine's own ("explorer /desktop"),
// as the tests and scripts/run on an X server of its own run the program
// (target: the process ends within 3 s), and the bare X server without a
// window manager, where Wine waits two seconds for a window manager at each
// window it hides: the frame, then each palette it owns, one by one.
//
// Measured 2026-12-13, win64, a loaded 8-core machine, the frame and five
// palettes open: 1.2 s on Wine's desktop, 13.4 s on the bare X server.
//
// TESS_BENCH_ROUNDS (default 3) starts of each kind.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "wine_bench_clock.h"

namespace {

using wine_bench::Median;
using wine_bench::NowMs;

constexpr WPARAM kFileExit = 57665;
constexpr double kTargetMs = 3000.0;
constexpr char kDesktopName[] = "TessalineExitBench";

std::string ProgramFolder()
{
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string folder = self;
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// Runs a command line to its end; its exit code, or -1.
int RunToEnd(std::string commandLine, const char* desktop)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = const_cast<char*>(desktop);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

struct ProcessWindows {
    HWND main = nullptr;
    HWND splash = nullptr;
    HWND box = nullptr;
    int visible = 0;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data)
{
    auto& found = *reinterpret_cast<ProcessWindows*>(data);
    if (!::IsWindowVisible(window))
        return TRUE;
    ++found.visible;
    char name[32] = "", title[64] = "";
    ::GetClassNameA(window, name, sizeof name);
    ::GetWindowTextA(window, title, sizeof title);
    if (std::string(name) == "Tessaline1")
        found.main = window;
    else if (std::string(title) == "TessalineSplash")
        found.splash = window;
    else if (std::string(name) == "#32770" && ::GetDlgItem(window, 0xFFFF))
        found.box = window;
    return TRUE;
}

// The windows of the program's main thread, whichever desktop they are on.
ProcessWindows FindWindows(DWORD thread)
{
    ProcessWindows found;
    ::EnumThreadWindows(thread, CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

BOOL CALLBACK FindMain(HWND window, LPARAM found)
{
    char name[32] = "";
    ::GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "Tessaline1")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The process and main thread of the program whose main window is on the
// desktop; no process handle when none came within a minute.
PROCESS_INFORMATION FindProgramOn(const char* desktopName)
{
    PROCESS_INFORMATION found{};
    for (const double start = NowMs(); NowMs() - start < 60000.0; ::Sleep(100)) {
        HDESK desktop = ::OpenDesktopA(desktopName, 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
        if (!desktop)
            continue;
        HWND main = nullptr;
        ::EnumDesktopWindows(desktop, FindMain, reinterpret_cast<LPARAM>(&main));
        ::CloseDesktop(desktop);
        if (!main)
            continue;
        DWORD id = 0;
        found.dwThreadId = ::GetWindowThreadProcessId(main, &id);
        found.dwProcessId = id;
        found.hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id);
        return found;
    }
    return found;
}

struct ExitTime {
    double exitMs = -1.0;   // the command to the end of the process
    double frameMs = -1.0;  // the command to the main window gone
    int windows = 0;        // visible top-level windows before the command
};

// One start and File > Exit; exitMs < 0 when the program did not come up
// or did not end within a minute.
ExitTime StartAndExit(const std::string& folder, const char* desktopName)
{
    ExitTime time;
    // On a desktop of its own, as "explorer /desktop" starts a program there:
    // the program's process is then found by its main window.
    std::string commandLine = "\"" + folder + "Tessaline.exe\"";
    if (desktopName)
        commandLine = std::string("explorer.exe /desktop=") + desktopName + ",1280x1024 " + commandLine;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::printf("  Tessaline.exe did not start (error %lu)\n", ::GetLastError());
        return time;
    }
    // Windows are listed per desktop: this thread (which has none of its
    // own) looks at the program's.
    HDESK home = ::GetThreadDesktop(::GetCurrentThreadId());
    HDESK desktop = nullptr;
    if (desktopName) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        process = FindProgramOn(desktopName);
        desktop = ::OpenDesktopA(desktopName, 0, FALSE, GENERIC_ALL);
        if (!process.hProcess || !desktop || !::SetThreadDesktop(desktop)) {
            std::printf("  Tessaline.exe never showed on its desktop\n");
            if (desktop)
                ::CloseDesktop(desktop);
            if (process.hProcess)
                ::CloseHandle(process.hProcess);
            return time;
        }
    }
    // Up once the main window shows, the splash has gone (the deferred
    // start-up opens the palettes after it) and the windows have kept still
    // for 3 s.
    ProcessWindows last;
    double stillSince = NowMs();
    const double start = NowMs();
    while (NowMs() - start < 120000.0) {
        ::Sleep(100);
        const ProcessWindows now = FindWindows(process.dwThreadId);
        if (now.box) {
            char text[512] = "";
            ::GetDlgItemTextA(now.box, 0xFFFF, text, sizeof text);
            std::printf("  a message box came up, answered with OK: %s\n", text);
            ::PostMessageA(now.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            stillSince = NowMs();
            continue;
        }
        if (now.visible != last.visible || now.main != last.main || now.splash)
            stillSince = NowMs();
        last = now;
        if (now.main && NowMs() - stillSince > 3000.0)
            break;
    }
    if (last.main && !last.splash) {
        time.windows = last.visible;
        const double sent = NowMs();
        ::PostMessageA(last.main, WM_COMMAND, kFileExit, 0);
        while (::WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT && NowMs() - sent < 60000.0)
            if (time.frameMs < 0 && !::IsWindow(last.main))
                time.frameMs = NowMs() - sent;
        if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            time.exitMs = NowMs() - sent;
            if (time.frameMs < 0)
                time.frameMs = time.exitMs;
        }
    } else {
        std::printf("  the main window never came up\n");
    }
    if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 10000);
    }
    if (process.hThread)
        ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (desktop) {
        ::SetThreadDesktop(home);
        ::CloseDesktop(desktop);
    }
    return time;
}

bool Measure(const std::string& folder, const char* label, const char* desktop, int rounds, bool target)
{
    std::vector<double> exits, frames;
    int windows = 0;
    for (int round = 0; round < rounds; ++round) {
        const ExitTime time = StartAndExit(folder, desktop);
        if (time.exitMs < 0) {
            std::printf("  %s: round %d did not end\n", label, round + 1);
            return false;
        }
        exits.push_back(time.exitMs);
        frames.push_back(time.frameMs);
        windows = time.windows;
    }
    const double exit = Median(exits);
    std::printf("%-52s %10.1f ms\n", (std::string(label) + ", process ended").c_str(), exit);
    std::printf("%-52s %10.1f ms\n", (std::string(label) + ", main window gone").c_str(), Median(frames));
    std::printf("  (%d windows shown before the command, median of %d)", windows, rounds);
    if (target)
        std::printf("  target %.0f ms: %s", kTargetMs, exit <= kTargetMs ? "met" : "NOT met");
    std::printf("\n");
    return !target || exit <= kTargetMs;
}

}  // namespace

int main()
{
    const char* roundsText = std::getenv("TESS_BENCH_ROUNDS");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
    const std::string folder = ProgramFolder();
    std::printf("File > Exit, no document open, Tessaline.exe with the simulated camera\n");
    // As scripts/run installs: profiles, neutral settings, the camera module.
    const std::string install =
        "\"" + folder + "install_profiles.exe\" \"" + folder + "M4_Mod.kv3\"";
    if (RunToEnd(install, nullptr) != 0) {
        std::printf("  install_profiles failed\n");
        return 1;
    }
    bool met = Measure(folder, "Wine's desktop (tests, scripts/run)", kDesktopName, rounds, true);
    Measure(folder, "bare X server, no window manager", nullptr, 1, false);
    return met ? 0 : 1;
}
