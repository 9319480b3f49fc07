// Stands in for an outside editor: writes its command line as it came, then
// each argument as the run time split it, one a line, to the file named by
// the environment variable HANDOFF_ARGS_FILE, and ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* out = std::getenv("HANDOFF_ARGS_FILE");
    if (!out)
        return 1;
    std::string text = std::string(::GetCommandLineA()) + "\n";
    for (int i = 0; i < argc; ++i)
        text += std::string(argv[i]) + "\n";
    // The test reads the file as soon as it exists, and the run time writes
    // a line at a time: the whole text goes in under another name first.
    const std::string part = std::string(out) + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
        return 1;
    return ::MoveFileExA(part.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
