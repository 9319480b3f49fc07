// Pictures of the simulated camera's own making, for a module that is
// installed without a scenario naming pictures: a test chart with the
// shot's number on it, so that successive shots differ, written by the file
// library as the camera writes its files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavosim {

// The most a picture of the module holds: the camera's largest, a 16-bit
// TIFF of its larger sensor, is about 36 MB.
inline constexpr uint64_t kMaxPictureBytes = uint64_t{64} << 20;

// The camera's raw: its sensor's mosaic. It develops to 3008 x 1960.
inline constexpr int32_t kRawWidth = 4028;
inline constexpr int32_t kRawHeight = 1324;
// The camera's JPEG.
inline constexpr int32_t kJpegWidth = 3008;
inline constexpr int32_t kJpegHeight = 2000;
// The thumbnail in the raw file and the thumbnail data object's JPEG.
inline constexpr int32_t kThumbnailWidth = 160;
inline constexpr int32_t kThumbnailHeight = 120;

struct MadePicture {
    uint32_t format = 0;  // KavoFileFormat: raw or JPEG
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> thumbnail;  // a JPEG
};

// The chart's colour at (x, y) of a picture width x height: colour patches,
// a grey ramp along the bottom and the shot's number (in decimal digits) in a
// dark box.
void ChartColour(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& number, uint8_t rgb[3]);

// The chart's layout in a picture of its size: what every pixel's colour is
// worked out from.
struct ChartLayout {
    int32_t width, height, rampTop, patchWidth, patchHeight, cell, digits, boxWidth, boxHeight, left, top;
    ChartLayout(int32_t width, int32_t height, const std::string& number);
};

// What a row's colours depend on besides x: two rows with the same state are
// the same row.
struct ChartRowState {
    bool ramp = false;
    int32_t row = 0;       // of the patches
    bool insideY = false;  // past the background border of its patch
    bool inBox = false;    // the number's box
    int32_t cy = 0;        // the digits' cell row, in the box
    bool operator==(const ChartRowState&) const = default;
};

// The chart's rows as ChartColour gives them, each worked out again only
// where the row's state changes: a picture has a few dozen different rows.
class ChartRows {
public:
    ChartRows(int32_t width, int32_t height, const std::string& number);
    const uint8_t* Row(int32_t y);  // width x RGB, valid until the next call
    bool Changed(int32_t y) const;  // whether Row(y) differs from the last row given

private:
    ChartLayout layout_;
    std::string number_;
    std::vector<uint8_t> line_;
    ChartRowState state_;
    bool made_ = false;
};

// Shot `shot` of the camera of a scenario profile, as a raw file
// (kKavoFormatRaw) or a JPEG (anything else); the bytes are empty when the
// file library could not write it.
MadePicture MakePicture(uint32_t format, uint32_t shot, const std::string& profile);

}  // namespace kavosim
