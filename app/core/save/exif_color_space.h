// The Exif colour space a saved file declares: readers that honour it take
// pixels marked sRGB (1) as sRGB whatever profile the file carries, so only
// a file whose profile is sRGB's says so; any other says uncalibrated (65535).
#pragma once

#include <cstddef>
#include <cstdint>

class IVorlatTagControl;

inline constexpr uint32_t kExifColorSpaceSrgb = 1;
inline constexpr uint32_t kExifColorSpaceUncalibrated = 65535;

// True for an RGB matrix/TRC profile with sRGB's primaries and white (as ICC
// profiles store them, adapted to D50) and sRGB's tone response, within what
// the profile's own numbers carry.
bool IsSrgbProfile(const uint8_t* profile, size_t size);

// Stores the Exif colour space of pixels in this profile; false when the tag
// store refused it.
bool StoreExifColorSpace(IVorlatTagControl* tags, const uint8_t* profile, size_t size);
