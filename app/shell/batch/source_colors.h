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
    // Named by the file, but none of the kinds above: Lab, separated inks
    // other than CMYK, LogLuv, a transparency mask.
    kColorsOther = 5,
    // Samples that are not unsigned integers, whatever their colours.
    kColorsFloatSamples = 6,
    kColorsSignedSamples = 7,
    kColorsUndefinedSamples = 8,
    // A TIFF whose directories do not tell its full-size image, whatever
    // its colours: several of different sizes, none, or several of one size.
    kSeveralFullSizeImages = 9,
    kNoFullSizeImage = 10,
    kSeveralAlikeImages = 11,
    // A colour filter array mosaic that is not the camera's raw: it has no
    // develop of its own, and the camera's would be of another sensor.
    kColorsOtherMosaic = 12,
};

// From the tags that a load left, whole or refused. A TIFF's sample format
// and photometric decide (a palette loads as grey, RGB with an extra sample
// as four channels like CMYK); a JPEG is told by its frame alone.
SourceColors ReadSourceColors(const IVorlatTagControl* tags, bool jpeg);

}  // namespace shell
