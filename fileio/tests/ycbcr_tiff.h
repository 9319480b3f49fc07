// A YCbCr TIFF (8 bits, chroma halved horizontally, one strip) written byte
// by byte from RGB patches, each patch one pair of pixels, coded with the
// luma coefficients and reference range given, in either byte order. Used by
// the file library's tests and by the program's tests of the folder batch.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fileio/tests/tiff_composer.h"

namespace tiff_test {

struct YCbCrCoding {
    double red = 0.299, green = 0.587, blue = 0.114;                      // YCbCrCoefficients (529)
    std::array<double, 6> reference = {0.0, 255.0, 128.0, 255.0, 128.0, 255.0};  // ReferenceBlackWhite (532)
    bool coefficientsTag = false, referenceTag = false;                   // whether the file states them
};

using Patch = std::array<uint8_t, 3>;

// The codings other programs write besides the defaults, each stated in its tags.
inline YCbCrCoding Bt709Coding()
{
    YCbCrCoding c;
    c.red = 0.2126, c.green = 0.7152, c.blue = 0.0722;
    c.coefficientsTag = true;
    return c;
}

inline YCbCrCoding StudioRangeCoding()
{
    YCbCrCoding c;
    c.reference = {16.0, 235.0, 128.0, 240.0, 128.0, 240.0};
    c.referenceTag = true;
    return c;
}

inline YCbCrCoding Bt709StudioRangeCoding()
{
    YCbCrCoding c = Bt709Coding();
    c.reference = StudioRangeCoding().reference;
    c.referenceTag = true;
    return c;
}

// The colour checker's 24 patches in sRGB.
inline std::vector<Patch> CheckerPatches()
{
    return {{{115, 82, 68}},   {{194, 150, 130}}, {{98, 122, 157}},  {{87, 108, 67}},   {{133, 128, 177}},
            {{103, 189, 170}}, {{214, 126, 44}},  {{80, 91, 166}},   {{193, 90, 99}},   {{94, 60, 108}},
            {{157, 188, 64}},  {{224, 163, 46}},  {{56, 61, 150}},   {{70, 148, 73}},   {{175, 54, 60}},
            {{231, 199, 31}},  {{187, 86, 149}},  {{8, 133, 161}},   {{243, 243, 242}}, {{200, 200, 200}},
            {{160, 160, 160}}, {{122, 122, 121}}, {{85, 85, 85}},    {{52, 52, 52}}};
}

// Entries of `values` as RATIONALs of denominator 10000, in the file's order.
inline TiffComposer::Entry Rationals(const TiffComposer& tiff, uint16_t tag, const std::vector<double>& values)
{
    std::vector<uint32_t> words;
    for (double v : values) {
        words.push_back(static_cast<uint32_t>(std::lround(v * 10000.0)));
        words.push_back(10000);
    }
    TiffComposer::Entry e = tiff.Longs(tag, words);
    e.type = TiffComposer::kRational;
    e.count = static_cast<uint32_t>(values.size());
    return e;
}

// The image's entries, its samples appended to `tiff` now: `groups`
// patches a row (the image 2 x groups wide), as many rows as the patches fill.
inline std::vector<TiffComposer::Entry> YCbCrEntries(TiffComposer& tiff, uint32_t groups,
                                                     const std::vector<Patch>& patches, const YCbCrCoding& coding)
{
    const uint32_t rows = static_cast<uint32_t>((patches.size() + groups - 1) / groups);
    const auto code = [](double v) {
        const long c = std::lround(v);
        return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
    };
    const std::array<double, 6>& ref = coding.reference;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < groups * rows; ++i) {
        const Patch p = patches[i < patches.size() ? i : patches.size() - 1];
        const double y = coding.red * p[0] + coding.green * p[1] + coding.blue * p[2];
        const double cb = (p[2] - y) / (2.0 * (1.0 - coding.blue));
        const double cr = (p[0] - y) / (2.0 * (1.0 - coding.red));
        const uint8_t luma = code(ref[0] + y * (ref[1] - ref[0]) / 255.0);
        data.insert(data.end(), {luma, luma, code(ref[2] + cb * (ref[3] - ref[2]) / 127.0),
                                 code(ref[4] + cr * (ref[5] - ref[4]) / 127.0)});
    }
    const uint32_t at = tiff.Append(data);
    std::vector<TiffComposer::Entry> entries = {
        tiff.Longs(256, {2 * groups}), tiff.Longs(257, {rows}),  tiff.Shorts(258, {8, 8, 8}),
        tiff.Shorts(259, {1}),         tiff.Shorts(262, {6}),    tiff.Longs(273, {at}),
        tiff.Shorts(277, {3}),         tiff.Longs(278, {rows}),  tiff.Longs(279, {static_cast<uint32_t>(data.size())}),
        tiff.Shorts(284, {1}),         tiff.Shorts(530, {2, 1}), tiff.Shorts(531, {2}),
    };
    if (coding.coefficientsTag)
        entries.push_back(Rationals(tiff, 529, {coding.red, coding.green, coding.blue}));
    if (coding.referenceTag)
        entries.push_back(Rationals(tiff, 532, std::vector<double>(ref.begin(), ref.end())));
    return entries;
}

// The file of that image alone; `extra` entries are added to its IFD.
inline std::vector<uint8_t> YCbCrTiff(bool big, uint32_t groups, const std::vector<Patch>& patches,
                                      const YCbCrCoding& coding, std::vector<TiffComposer::Entry> extra = {})
{
    TiffComposer tiff(big);
    std::vector<TiffComposer::Entry> entries = YCbCrEntries(tiff, groups, patches, coding);
    entries.insert(entries.end(), extra.begin(), extra.end());
    tiff.AddIfd(entries);
    return tiff.File();
}

}  // namespace tiff_test
