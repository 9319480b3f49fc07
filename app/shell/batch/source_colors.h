// What a source's colours are, as far as a batch's log must name them: the
// develop takes RGB only, and a line that says why a file was not saved
// names the kind the file really holds, or none.
#pragma once

#include <cstdint>

class IVorlatTagControl;

namespace shell {

enum SourceColors : int32_t {
    kColorsUntold = 0,  // RGB, or nothing the file says names its kind
    kColorsGray = 1,
    kColorsPalette = 2,
    kColorsRgbWithAlpha = 3,
    kColorsCmyk = 4,
};

// From the tags that a load left, whole or refused. A TIFF's photometric
// decides (a palette loads as grey, RGB with an extra sample as four
// channels like CMYK); a JPEG, which carries none, is told by its frame.
SourceColors ReadSourceColors(const IVorlatTagControl* tags, bool jpeg);

}  // namespace shell
