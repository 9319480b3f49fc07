// The profile an image's pixels are read through. The camera's own files
// (those that pass the camera test) and raw data go through the camera's
// profile for their file kind and colour setting; any other file, a
// developed save among them, through the profile it carries when the colour
// engine can read it, else as sRGB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CDevelopParams;

// A carried profile's bytes, shared by everything that uses that profile (the
// judgement of it, the engine pool's key and the engines): never copied per
// request.
using ProfileBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct InputProfile {
    std::string path;    // a profile file, when bytes is null
    ProfileBytes bytes;  // the profile the file carries
    // The file carries a profile that cannot be used (damaged, of a kind the
    // colour engine does not read, larger than kCarriedProfileLimit, JPEG
    // chunks that are not one whole set, or a TIFF entry its reader could
    // not take): its pixels are read as sRGB.
    bool carriedRefused = false;
};

// The engine folder's sRGB (IEC 61966-2-1) profile, as the installation writes it.
inline constexpr char kSrgbProfileName[] = "%_QZsRGB.icm";

// The largest carried profile that is used. An RGB profile with 16-bit
// tables for every intent both ways at 33 points per axis is about 1.3 MB;
// a larger one is refused before any of it is copied.
inline constexpr uint32_t kCarriedProfileLimit = 4u << 20;

// False (profile empty) when the path would not fit the engine's 260 bytes.
// A carried profile is judged once per distinct content (and working
// profile): the same bytes met again share the first meeting's.
bool GetInputProfile(InputProfile& profile, const CDevelopParams& params);

// How many carried profiles were judged by building a transform, in the
// process's life: the tests count them.
uint32_t GetCarriedProfileChecks();
// Forgets every judgement (at exit, and for the tests); a changed working
// profile needs no forgetting, since the judgement is keyed by it.
void ForgetCarriedProfiles();
