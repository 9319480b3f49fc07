// Stands in for an outside editor: writes its command line as it came, then
// each argument as the run time split it, one a line, to the file named by
// the environment variable HANDOFF_ARGS_FILE, and ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* out = std::getenv("HANDOFF_ARGS_FILE");
    if (!out)
        return 1;
    std::FILE* file = std::fopen(out, "wb");
    if (!file)
        return 1;
    std::fprintf(file, "%s\n", ::GetCommandLineA());
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return 0;
}
