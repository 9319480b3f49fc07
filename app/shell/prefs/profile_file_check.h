// The check of a profile file chosen for the monitor or CMYK profile setting:
// an ICC header whose class and colour space fit the role, and a profile the
// colour engine can read. The answer is the message that refuses the file.
#pragma once

#include <cstdint>

struct ProfileCheck;

namespace shell {

enum class ProfileKind : int32_t {
    kMonitor = 0,
    kCmyk = 1,
};

inline constexpr uint32_t kProfileNotIcc = 16436;        // "This file is not a valid ICC profile."
inline constexpr uint32_t kProfileNotCmyk = 16437;       // "...not suitable as a CMYK profile."
inline constexpr uint32_t kProfileNotMonitor = 16438;    // "...not suitable as a monitor profile."

// 0 when the file can be chosen; otherwise the string id of the message:
// one of the three above (a file not there is no ICC profile), the program's
// "could not be read" for a read that failed, ended early or was refused as
// larger than any profile, or the colour engine's reason (its version, or
// damage); the last two with the path as %1 and the version as %2, which
// `found` (when given) holds as this one read found them.
uint32_t CheckProfileFile(const char* path, ProfileKind kind, ProfileCheck* found = nullptr);

}  // namespace shell
