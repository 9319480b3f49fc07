// The numbered names of received pictures: one series in the stored
// "NextImageFileNumber" for camera shots and imported files of every type,
// "%08ld" after the thumbnail folder and the picture's extension after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace camimg {

// The numbers run 1 to 99999999 and then wrap to 1.
inline constexpr uint32_t kLastImageNumber = 99999999;

// The number after n: past the last (compared unsigned) it wraps to 1.
int32_t NextImageNumber(int32_t n);

struct NumberedName {
    std::string path;  // empty when every number is taken
    int32_t next = 1;  // to store back as the next number (unchanged when none was found)
};

// Whether a number is in use, asked with the folder and the eight digits
// ("C:\Thumb\00000012"): true while any file of that name is there,
// whatever its extension, since they would share one ".ipi" sidecar.
using ImageNumberTaken = std::function<bool(const std::string& stem)>;

// From the stored number upwards, each number once at most; a stored number
// outside the series starts at 1. `folder` ends in a backslash.
NumberedName NextNumberedName(const std::string& folder, int32_t stored, const std::string& extension,
                              const ImageNumberTaken& taken);

// The file system's answer for ImageNumberTaken: a file or folder named
// `stem`, or `stem` followed by a dot and any extension.
bool ImageNumberInUse(const std::string& stem);

}  // namespace camimg
