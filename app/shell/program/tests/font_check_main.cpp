// Says whether each font named on the command line is one the program's
// windows can be drawn with in this Wine prefix: exit code 0 when all are,
// else 1 with the missing ones named. Marlett draws the title-bar buttons;
// without it Wine draws them as the letters of their symbols ("0 1 r").
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

int CALLBACK Found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        LOGFONTA wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(wanted.lfFaceName, argv[i], LF_FACESIZE - 1);
        bool found = false;
        ::EnumFontFamiliesExA(dc, &wanted, Found, reinterpret_cast<LPARAM>(&found), 0);
        if (!found) {
            std::printf("font %s is not installed in this prefix\n", argv[i]);
            ++missing;
        }
    }
    ::DeleteDC(dc);
    return missing == 0 ? 0 : 1;
}
