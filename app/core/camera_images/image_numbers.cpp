/*
 * Picks the next free numbered name: NextNumberedName walks the series with NextImageNumber and
 * asks a taken callback about each folder-and-digits stem, and ImageNumberInUse answers that
 * callback from the file system.
 */
#include "app/core/camera_images/image_numbers.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace camimg {

int32_t NextImageNumber(int32_t n)
{
    // The addition is done unsigned so that the top of int32_t cannot overflow; 99999999 gives
    // 100000000, past the last, so 1, and -5 gives -4, a huge value unsigned, so also 1.
    const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
    return static_cast<uint32_t>(next) > kLastImageNumber ? 1 : next;
}

NumberedName NextNumberedName(const std::string& folder, int32_t stored, const std::string& extension,
                              const ImageNumberTaken& taken)
{
    NumberedName result;
    // This is set before the clamp, so when no number is free the stored value, even a damaged
    // one, comes back unchanged.
    result.next = stored;
    // A stored number outside the series (a damaged setting) starts it again.
    if (stored < 1 || static_cast<uint32_t>(stored) > kLastImageNumber)
        stored = 1;
    char first[16];
    std::snprintf(first, sizeof first, "%08ld", static_cast<long>(stored));
    std::string stem = folder + first;
    // n stays one ahead of the number last asked about, so it is the value to store when that
    // number is free: a free stored 12 gives "00000012" and next 13.
    int32_t n = NextImageNumber(stored);
    bool found = !taken(stem);
    if (!found) {
        // The other numbers each once at most, the digits written in place:
        // a full folder is asked 10^8 times.
        stem = folder + "00000000";
        char* const digits = &stem[folder.size()];
        // The stored number was asked about first, so 99999999 more tries cover the whole series
        // once; stem keeps its length, so digits stays valid.
        for (uint32_t tries = 0; tries < kLastImageNumber && !found; ++tries) {
            uint32_t rest = static_cast<uint32_t>(n);
            for (int i = 7; i >= 0; --i, rest /= 10)
                digits[i] = static_cast<char>('0' + rest % 10);
            n = NextImageNumber(n);
            found = !taken(stem);
        }
    }
    if (found) {
        result.path = stem + extension;
        result.next = n;
    }
    return result;
}

bool ImageNumberInUse(const std::string& stem)
{
#if defined(_WIN32)
    if (::GetFileAttributesA(stem.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((stem + ".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(search);
    return true;
#else
    struct stat info {};
    if (::stat(stem.c_str(), &info) == 0)
        return true;
    const size_t slash = stem.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "." : stem.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool inUse = false;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, name.c_str(), name.size()) == 0 && entry->d_name[name.size()] == '.') {
            inUse = true;
            break;
        }
    ::closedir(dir);
    return inUse;
#endif
}

}  // namespace camimg
