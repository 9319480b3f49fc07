// What the default colour profiles hold: the working spaces, the monitor
// profile and the camera's TIFF and JPEG spaces from their published
// definitions, the raw camera profiles whose tone response undoes the
// camera's neutral tone, the press's CMYK profile and the
// lightness-chroma-hue space; and how what earlier installations wrote is
// told apart from a user's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The profile written under this default name; empty for any other name,
// and for the raw camera profiles where the stored tone tables cannot be
// loaded (a program built without them).
std::vector<uint8_t> DefaultProfileContent(const std::string& name);

// True when the bytes under this default name are what an earlier
// installation wrote there and this one writes otherwise (stand-ins with
// linear tone responses, an identity CMYK table, an earlier press
// separation, the camera's TIFF profiles all as sRGB, raw profiles that undid
// the contrast choice, raw profiles made without the stored tone tables): an
// installation replaces those and leaves every other file alone.
bool IsEarlierDefault(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace shell
