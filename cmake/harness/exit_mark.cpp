// The exit mark of a Windows test program that is no GoogleTest program (a
// probe), linked into it in the Windows trees. Wine reports exit code 0 for
// a process killed from outside and for one whose stack overflowed, the same
// as for a program that returned 0, so scripts/wine-run passes such a
// program's 0 only when it finds this mark: the line "exited", written to
// the file TESS_EXIT_MARK names once the program's own exit has run, static
// destructors and atexit handlers included.
//
// A stack overflow on any thread ends the program at once with the system's
// code for it: Wine ends only the thread whose stack overflowed, and the rest
// of the program could still reach its exit and write the mark.
#include <windows.h>

#include <cstdlib>

namespace {

char g_markPath[MAX_PATH] = "";

void WriteMark()
{
    if (!g_markPath[0])
        return;
    HANDLE file = ::CreateFileA(g_markPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    static const char kLine[] = "exited\n";
    DWORD written = 0;
    ::WriteFile(file, kLine, sizeof kLine - 1, &written, nullptr);
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
}

LONG CALLBACK EndAtStackOverflow(EXCEPTION_POINTERS* info)
{
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    ::TerminateProcess(::GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Before every other static object of the program, so that its handler runs
// after all their destructors. The variable leaves the environment at once:
// a program this one starts must not write the mark for it.
__attribute__((constructor(101))) void ArmExitMark()
{
    ::AddVectoredExceptionHandler(1, &EndAtStackOverflow);
    const DWORD size = ::GetEnvironmentVariableA("TESS_EXIT_MARK", g_markPath, sizeof g_markPath);
    if (size == 0 || size >= sizeof g_markPath) {
        g_markPath[0] = 0;
        return;
    }
    ::SetEnvironmentVariableA("TESS_EXIT_MARK", nullptr);
    _putenv("TESS_EXIT_MARK=");
    std::atexit(&WriteMark);
}

}  // namespace
