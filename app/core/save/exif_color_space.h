// The colour space a developed save declares for its pixels, whether or not
// it carries their profile. Readers that honour the Exif colour space take
// pixels marked sRGB (1) as sRGB whatever profile the file carries, so only
// a file whose pixels are sRGB's says so; any other says uncalibrated
// (65535). The maker note's colour mode names the camera's spaces: 1 sRGB,
// 2 Adobe RGB (1998), and is left out for any other space.
#pragma once

#include <cstddef>
#include <cstdint>

class IVorlatTagControl;

inline constexpr uint32_t kExifColorSpaceSrgb = 1;
inline constexpr uint32_t kExifColorSpaceUncalibrated = 65535;

inline constexpr uint32_t kColorModeSrgb = 1;
inline constexpr uint32_t kColorModeAdobeRgb = 2;

// True for an RGB matrix/TRC profile with the space's primaries and white (as
// ICC profiles store them, adapted to D50) and its tone response, within what
// the profile's own numbers carry.
bool IsSrgbProfile(const uint8_t* profile, size_t size);
bool IsAdobeRgbProfile(const uint8_t* profile, size_t size);

// Stores the Exif colour space of pixels in this profile; false when the tag
// store refused it.
bool StoreExifColorSpace(IVorlatTagControl* tags, const uint8_t* profile, size_t size);
// Stores the colour mode of pixels in this profile, or removes the tag; false
// when the tag store refused it.
bool StoreColorMode(IVorlatTagControl* tags, const uint8_t* profile, size_t size);
