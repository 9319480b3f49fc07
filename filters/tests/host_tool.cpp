#include "filters/tests/host_tool.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "port/tests/peer_tool.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#endif

namespace kolvex_test {

#if defined(_WIN32)

namespace {

// The host's name of a file ("" when there is no host: not under Wine).
std::string UnixName(const std::wstring& path)
{
    using UnixFileName = char*(__cdecl*)(const WCHAR*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR full[MAX_PATH];
    if (!unixFileName || !GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr))
        return {};
    char* name = unixFileName(full);
    if (!name)
        return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `command` in the host's shell from the test's working folder and
// returns its exit status, or -1. Wine starts a program of the host but
// neither waits for it nor gives its status: the shell writes the status to
// a file, whole under another name first, and this waits for that file.
int RunOnHost(const std::string& command)
{
    static std::atomic<int> counter{0};
    WCHAR here[MAX_PATH];
    if (!GetCurrentDirectoryW(MAX_PATH, here))
        return -1;
    const std::string folder = UnixName(here), scratch = UnixName(L"" TESS_SCRATCH_DIR);
    if (folder.empty() || scratch.empty())
        return -1;
    const std::string name = "kolvex_host_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(counter++);
    const std::string script = std::string(TESS_SCRATCH_DIR) + "/" + name + ".sh",
                      status = std::string(TESS_SCRATCH_DIR) + "/" + name + ".status";
    const std::string unixStatus = scratch + "/" + name + ".status";
    {
        std::ofstream out(script, std::ios::binary);
        out << "export PATH=/usr/local/bin:/usr/bin:/bin\n"
            << "(cd " << Quoted(folder) << " && " << command << ")\n"
            << "echo $? >" << Quoted(unixStatus + ".part") << " && mv " << Quoted(unixStatus + ".part") << " "
            << Quoted(unixStatus) << "\n";
        if (!out.flush())
            return -1;
    }
    std::string line = "Z:\\bin\\sh \"" + scratch + "/" + name + ".sh\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    int result = -1;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // A peer takes well under a second on these images; the limit is for
        // a loaded machine.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 300000; Sleep(10)) {
            std::ifstream in(status);
            if (in >> result)
                break;
        }
    }
    std::remove(script.c_str());
    std::remove(status.c_str());
    return result;
}

} // namespace

bool HaveTool(const char* name)
{
    return RunOnHost(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

::testing::AssertionResult RunTool(const std::string& command, const std::vector<std::string>& outputs)
{
    if (::testing::AssertionResult cleared = peer_test::ClearOutputs(peer_test::ToolOf(command), outputs); !cleared)
        return cleared;
    // The host's error output is not carried back: the status and the files judge.
    return peer_test::Judge(command, RunOnHost("{ " + command + "\n} >/dev/null 2>&1"), outputs, "");
}

#else

bool HaveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

::testing::AssertionResult RunTool(const std::string& command, const std::vector<std::string>& outputs)
{
    return peer_test::RunPeer(command, outputs);
}

#endif

} // namespace kolvex_test
