// What the default colour profiles hold: the working spaces and the monitor
// profile from their published definitions, the camera profiles whose tone
// response undoes the tone table the develop engine composes for them, the
// press's CMYK profile and the lightness-chroma-hue space; and how the
// stand-ins of earlier installations are told apart from a user's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shell {

// The profile written under this default name; empty for any other name.
std::vector<uint8_t> DefaultProfileContent(const std::string& name);

// True when the bytes are one of the stand-ins that earlier installations
// wrote under the default names (linear tone responses, an identity CMYK
// table): an installation replaces those and leaves every other file alone.
bool IsEarlierStandIn(const std::vector<uint8_t>& bytes);

}  // namespace shell
