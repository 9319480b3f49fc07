// A file that claims to be the camera's raw but is laid out as the maker's
// writer never lays one out: the small sensor's 2012 x 1324 mosaic in a SubIFD
// of a full-size RGB IFD 0 (not marked reduced) of the camera's make and
// model, whose maker note names the file raw. Used by the tests of every road
// that opens a file as the camera's raw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/tests/tiff_composer.h"

namespace tiff_test {

inline std::vector<uint8_t> MosaicBesideFullRgbIfd0(bool bigEndian)
{
    constexpr uint32_t kWidth = 2012, kHeight = 1324;
    TiffComposer t(bigEndian);
    std::vector<uint8_t> samples;
    samples.reserve(kWidth * kHeight * 2);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
        const uint32_t v = 600 + (i * 37) % 2400;
        samples.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v));
        samples.push_back(static_cast<uint8_t>(bigEndian ? v : v >> 8));
    }
    const uint32_t at = t.Append(samples);
    const uint32_t mosaic = t.AddIfd(
        {t.Longs(254, {0}), t.Longs(256, {kWidth}), t.Longs(257, {kHeight}), t.Shorts(258, {16}), t.Shorts(259, {1}),
         t.Shorts(262, {32803}), t.Longs(273, {at}), t.Shorts(277, {1}), t.Longs(278, {kHeight}),
         t.Longs(279, {static_cast<uint32_t>(samples.size())}), t.Shorts(33421, {2, 2}),
         TiffComposer::Raw(33422, TiffComposer::kByte, 4, {0, 1, 1, 2})},
        false);
    // A bare maker note of one entry: the file kind, "RAW".
    std::vector<uint8_t> note;
    const auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            note.push_back(static_cast<uint8_t>(v >> (8 * (bigEndian ? bytes - 1 - i : i))));
    };
    put(1, 2), put(4, 2), put(2, 2), put(4, 4);
    note.insert(note.end(), {'R', 'A', 'W', 0});
    put(0, 4);
    const uint32_t exif =
        t.AddIfd({TiffComposer::Raw(37500, TiffComposer::kUndefined, static_cast<uint32_t>(note.size()), note)}, false);
    std::vector<TiffComposer::Entry> first =
        t.RgbImage(kWidth, kHeight, 8, std::vector<uint16_t>(static_cast<size_t>(kWidth) * kHeight * 3, 0x80));
    const auto text = [](uint16_t tag, const std::string& value) {
        std::vector<uint8_t> bytes(value.begin(), value.end());
        bytes.push_back(0);
        return TiffComposer::Raw(tag, TiffComposer::kAscii, static_cast<uint32_t>(bytes.size()), bytes);
    };
    first.push_back(t.Longs(254, {0}));
    first.push_back(text(271, "KORVA"));
    first.push_back(text(272, "KORVA M4X"));
    first.push_back(t.Longs(330, {mosaic}));
    first.push_back(t.Longs(34665, {exif}));
    t.AddIfd(first);
    return t.File();
}

}  // namespace tiff_test
