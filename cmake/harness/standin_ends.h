// The ends the two stand-ins of the harness's own test share: each ends the
// way TESS_STANDIN names, so that the test can check what the runner makes
// of it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace standin {

// Deep enough to pass any stack, but not provably endless to the compiler.
inline int Recurse(volatile char* above, int depth)
{
    volatile char frame[4096];
    frame[0] = above ? static_cast<char>(above[0] + 1) : 0;
    if (depth == -1)
        return frame[0];
    return Recurse(frame, depth + 1) + frame[1];
}

inline std::string End()
{
    const char* how = std::getenv("TESS_STANDIN");
    return how ? how : "pass";
}

// Says that it runs, in the file TESS_STANDIN_RUNNING names, written whole
// under another name first so that the test never reads half of it.
inline bool SayRunning()
{
    const char* path = std::getenv("TESS_STANDIN_RUNNING");
    if (!path)
        return false;
    const std::string part = std::string(path) + ".part";
    FILE* f = std::fopen(part.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "running\n");
    return std::fclose(f) == 0 && std::rename(part.c_str(), path) == 0;
}

// Whether the file TESS_STANDIN_RUNNING names is there: a run before this
// one said it runs.
inline bool SaidRunning()
{
    const char* path = std::getenv("TESS_STANDIN_RUNNING");
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// Ends the program as `end` says: "exit3", "exit0", "exit0-midline" (in the
// middle of a line on stderr), "abort", "null", "overflow" or "ud2" (an
// instruction that is illegal on every processor); returns for any other.
inline void EndAs(const std::string& end)
{
    if (end == "exit3") {
        std::exit(3);
    } else if (end == "exit0") {
        std::exit(0);
    } else if (end == "exit0-midline") {
        std::fputs("the stand-in's last words, cut sh", stderr);
        std::fflush(stderr);
        std::exit(0);
    } else if (end == "abort") {
        std::abort();
    } else if (end == "null") {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    } else if (end == "overflow") {
        std::printf("%d\n", Recurse(nullptr, 0));
    } else if (end == "ud2") {
        __builtin_trap();
    }
}

}  // namespace standin
