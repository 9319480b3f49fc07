// The profile an image's pixels are read through. The camera's own files
// (those that pass the camera test) and raw data go through the camera's
// profile for their file kind and colour setting; any other file, a
// developed save among them, through the profile it carries when the colour
// engine can read it, else as sRGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CDevelopParams;

struct InputProfile {
    std::string path;            // a profile file, when bytes is empty
    std::vector<uint8_t> bytes;  // the profile the file carries
};

// The engine folder's sRGB (IEC 61966-2-1) profile, as the installation writes it.
inline constexpr char kSrgbProfileName[] = "%_QZsRGB.icm";

// False (profile empty) when the path would not fit the engine's 260 bytes.
bool GetInputProfile(InputProfile& profile, const CDevelopParams& params);
