// Files of other programs written byte by byte, in both byte orders, through
// the folder batch: each one that is not developed gets one line naming what
// it holds, its kind or its samples, never another kind.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/engine/image_open.h"
#include "app/shell/batch/tests/batch_road.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/tests/jpeg_scans_file.h"
#include "fileio/tests/mosaic_beside_rgb.h"
#include "fileio/tests/tiff_composer.h"
#include "fileio/tests/ycbcr_tiff.h"

using tiff_test::TiffComposer;

namespace {

constexpr uint32_t kWidth = 8;
constexpr uint32_t kHeight = 4;

// LZW of literal codes only, nine bits each: a clear code every 200 codes
// keeps the table below the ten-bit width.
std::vector<uint8_t> Lzw(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int held = 0;
    auto put = [&](uint32_t code) {
        bits = (bits << 9) | code;
        held += 9;
        while (held >= 8) {
            out.push_back(static_cast<uint8_t>(bits >> (held - 8)));
            held -= 8;
        }
        bits &= (1u << held) - 1;
    };
    put(256);
    for (size_t i = 0; i < data.size(); ++i) {
        if (i && i % 200 == 0)
            put(256);
        put(data[i]);
    }
    put(257);
    if (held)
        out.push_back(static_cast<uint8_t>(bits << (8 - held)));
    return out;
}

// PackBits of literal runs, row by row as TIFF wants it.
std::vector<uint8_t> PackBits(const std::vector<uint8_t>& data, size_t rowBytes)
{
    std::vector<uint8_t> out;
    for (size_t row = 0; row < data.size(); row += rowBytes)
        for (size_t at = row; at < row + rowBytes; at += 128) {
            const size_t n = std::min<size_t>(128, row + rowBytes - at);
            out.push_back(static_cast<uint8_t>(n - 1));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
    return out;
}

struct Layout {
    uint16_t photometric = 2;
    uint16_t samples = 3;
    uint16_t bits = 8;
    uint16_t compression = 1;
    int32_t inkSet = -1;       // none when negative
    int32_t extraSample = -1;  // one extra sample of this meaning when not negative
    int32_t sampleFormat = -1; // every sample's, none when negative
};

// The entries of one strip of kWidth x kHeight, whose samples are appended
// to `t` now; `sample` gives each sample's value (a code of `bits`, or the
// bit pattern of a float of that width).
std::vector<TiffComposer::Entry> KindEntries(TiffComposer& t, bool big, const Layout& l, uint32_t sample = 0x5A)
{
    const size_t rowBytes = (static_cast<size_t>(kWidth) * l.samples * l.bits + 7) / 8;
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < rowBytes * kHeight; i += (l.bits + 7) / 8) {
        // Each sample in the file's byte order, most significant first in MM.
        const uint32_t v = l.bits >= 8 ? sample : (i * 37u) & 0xFF;
        const int bytes = l.bits >= 8 ? l.bits / 8 : 1;
        for (int b = 0; b < bytes; ++b)
            pixels.push_back(static_cast<uint8_t>(v >> (8 * (big ? bytes - 1 - b : b))));
    }
    if (l.compression == 5)
        pixels = Lzw(pixels);
    else if (l.compression == 32773)
        pixels = PackBits(pixels, rowBytes);
    const uint32_t at = t.Append(pixels);
    std::vector<TiffComposer::Entry> entries = {
        t.Longs(256, {kWidth}),
        t.Longs(257, {kHeight}),
        t.Shorts(258, std::vector<uint32_t>(l.samples, l.bits)),
        t.Shorts(259, {l.compression}),
        t.Shorts(262, {l.photometric}),
        t.Longs(273, {at}),
        t.Shorts(277, {l.samples}),
        t.Longs(278, {kHeight}),
        t.Longs(279, {static_cast<uint32_t>(pixels.size())}),
        t.Shorts(284, {1}),
    };
    if (l.photometric == 3)
        entries.push_back(t.Shorts(320, std::vector<uint32_t>(3u << l.bits, 0x8000)));
    if (l.inkSet >= 0)
        entries.push_back(t.Shorts(332, {static_cast<uint32_t>(l.inkSet)}));
    if (l.extraSample >= 0)
        entries.push_back(t.Shorts(338, {static_cast<uint32_t>(l.extraSample)}));
    if (l.sampleFormat >= 0)
        entries.push_back(t.Shorts(339, std::vector<uint32_t>(l.samples, static_cast<uint32_t>(l.sampleFormat))));
    return entries;
}

std::vector<uint8_t> KindTiff(bool big, const Layout& l, uint32_t sample = 0x5A)
{
    TiffComposer t(big);
    t.AddIfd(KindEntries(t, big, l, sample));
    return t.File();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class SourceKindTest : public batch_test::BatchRoadFixture {};

// Separated inks are CMYK only as four inks of the CMYK ink set; files
// refused before their pixels (a compression, Lab of 8 bits, LogLuv, a
// mask) still name what they hold; samples that are not unsigned integers
// are named rather than read as codes. The files that are RGB of unsigned
// integers, named in the table as saved, are developed and saved.
TEST_F(SourceKindTest, EachFileThatIsNotDevelopedGetsOneLineNamingWhatItHolds)
{
    const shell::FolderBatchTexts texts;
    const std::string& cmyk = texts.cmykNotDeveloped;
    const std::string& grey = texts.grayNotDeveloped;
    const std::string& palette = texts.paletteNotDeveloped;
    const std::string& untold = texts.colorsNotDeveloped;
    const std::string& floats = texts.floatNotDeveloped;
    const std::string& signs = texts.signedNotDeveloped;
    const std::string& undefined = texts.samplesNotDeveloped;
    const std::string saved = "saved";
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        const std::string* said;
    };
    std::vector<Case> cases;
    for (bool big : {false, true}) {
        const std::string order = big ? "_mm" : "_ii";
        for (uint16_t bits : {8, 16}) {
            const std::string depth = "_" + std::to_string(bits);
            const struct {
                const char* stem;
                Layout layout;
                const std::string* said;
            } kinds[] = {
                {"inks1", {5, 1, bits}, &untold},
                {"inks2", {5, 2, bits}, &untold},
                {"inks3", {5, 3, bits}, &untold},
                {"inks5", {5, 5, bits}, &untold},
                {"inks3_cmykset", {5, 3, bits, 1, 1}, &untold},
                {"inks5_cmykset", {5, 5, bits, 1, 1}, &untold},
                {"inks3_otherset", {5, 3, bits, 1, 2}, &untold},
                {"inks5_otherset", {5, 5, bits, 1, 2}, &untold},
                {"inks4_otherset", {5, 4, bits, 1, 2}, &untold},
                {"cmyk", {5, 4, bits}, &cmyk},
                {"cmyk_cmykset", {5, 4, bits, 1, 1}, &cmyk},
                {"cmyk_alpha", {5, 5, bits, 1, -1, 2}, &cmyk},
                {"cmyk_lzw", {5, 4, bits, 5}, &cmyk},
                {"cmyk_packbits", {5, 4, bits, 32773}, &cmyk},
                {"grey_lzw", {1, 1, bits, 5}, &grey},
                {"grey_packbits", {1, 1, bits, 32773}, &grey},
                {"lab", {8, 3, bits}, &untold},
                {"logluv", {32845, 3, bits, 34677}, &untold},
                {"rgb_float", {2, 3, bits, 1, -1, -1, 3}, &floats},
                {"grey_float", {1, 1, bits, 1, -1, -1, 3}, &floats},
                {"rgb_signed", {2, 3, bits, 1, -1, -1, 2}, &signs},
                {"rgb_undefined", {2, 3, bits, 1, -1, -1, 4}, &undefined},
                {"rgb_unsigned", {2, 3, bits, 1, -1, -1, 1}, &saved},
            };
            for (const auto& k : kinds)
                cases.push_back({k.stem + depth + order + ".tif", KindTiff(big, k.layout), k.said});
        }
        for (uint16_t bits : {4, 8}) {
            const std::string depth = "_" + std::to_string(bits);
            cases.push_back({"palette_lzw" + depth + order + ".tif", KindTiff(big, {3, 1, bits, 5}), &palette});
            cases.push_back(
                {"palette_packbits" + depth + order + ".tif", KindTiff(big, {3, 1, bits, 32773}), &palette});
        }
        cases.push_back({"mask_1" + order + ".tif", KindTiff(big, {4, 1, 1}), &untold});
        cases.push_back({"logl_16" + order + ".tif", KindTiff(big, {32844, 1, 16, 34676}), &untold});
        cases.push_back({"rgb_float_32" + order + ".tif", KindTiff(big, {2, 3, 32, 1, -1, -1, 3}, FloatBits(0.5f)),
                         &floats});
        cases.push_back({"rgb_signed_32" + order + ".tif", KindTiff(big, {2, 3, 32, 1, -1, -1, 2}), &signs});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        WriteFile(path, c.bytes);
        const batch_test::RoadResult result = Through(path, shell::kSaveTiffRgb);
        if (c.said == &saved) {
            EXPECT_TRUE(result.saved);
            EXPECT_TRUE(result.lines.empty()) << result.lines.front();
            continue;
        }
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.outputLeft);
        EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(*c.said, path)});
    }
}

// A mid grey of 16-bit floating point (0.502, in half precision) and of
// signed 16 bits (16448) was read as the unsigned code and developed dark
// (56 and 64 of 255); it is refused and nothing is written.
TEST_F(SourceKindTest, SamplesThatAreNotUnsignedIntegersAreNeverDevelopedAsCodes)
{
    const shell::FolderBatchTexts texts;
    const struct {
        const char* name;
        uint32_t sample;
        int32_t format;
        const std::string& said;
    } cases[] = {
        {"half_grey.tif", 0x3804, 3, texts.floatNotDeveloped},
        {"signed_grey.tif", 16448, 2, texts.signedNotDeveloped},
    };
    for (bool big : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big ? " MM" : " II"));
            const std::string path = At(c.name);
            WriteFile(path, KindTiff(big, {2, 3, 16, 1, -1, -1, c.format}, c.sample));
            const batch_test::RoadResult result = Through(path, shell::kSaveTiffRgb);
            EXPECT_FALSE(result.saved);
            EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(c.said, path)});
            EXPECT_FALSE(result.outputLeft);
        }
}

// A TIFF whose IFD 0 is a reduced image (NewSubfileType 1) and whose
// full-size image stands among its SubIFDs, in whichever slot, was
// developed at IFD 0's size without a word unless the full-size one came
// last; it is developed at the full size. SubIFDs that leave the full-size
// image untold get one line saying so, and nothing is saved; so does a
// mosaic of another program's (below).
TEST_F(SourceKindTest, TheFullSizeSubIfdIsDevelopedInWhicheverSlotItStands)
{
    constexpr uint32_t kFullWidth = 64, kFullHeight = 48;
    struct Level {
        uint32_t type;     // NewSubfileType
        uint32_t divisor;  // of the full size
        bool mosaic;
    };
    const Level full{0, 1, false}, half{1, 2, false}, quarter{1, 4, false}, fullHalf{0, 2, false};
    const Level mosaic{0, 1, true};
    const shell::FolderBatchTexts texts;
    const std::string saved = "saved";
    const struct {
        const char* stem;
        std::vector<Level> subs;
        const std::string& said;
        const char* like;  // developed as this earlier case was; else at the full size
    } cases[] = {
        {"one", {full}, saved, nullptr},
        {"first_of_two", {full, half}, saved, nullptr},
        {"last_of_two", {half, full}, saved, nullptr},
        {"first_of_three", {full, half, quarter}, saved, nullptr},
        {"middle_of_three", {half, full, quarter}, saved, nullptr},
        {"last_of_three", {half, quarter, full}, saved, nullptr},
        {"mosaic_last", {half, mosaic}, texts.mosaicNotDeveloped, nullptr},
        {"mosaic_first", {mosaic, half}, texts.mosaicNotDeveloped, nullptr},
        {"two_full_sizes", {full, fullHalf}, texts.severalFullSize, nullptr},
        {"none_full_size", {half, quarter}, texts.noFullSize, nullptr},
    };
    for (const bool big : {false, true}) {
        for (const uint32_t bits : {8u, 16u}) {
            std::map<std::string, save_test::Reread> outputs;
            for (const auto& c : cases) {
                const std::string name =
                    std::string(c.stem) + "_" + std::to_string(bits) + (big ? "_mm" : "_ii") + ".tif";
                SCOPED_TRACE(name);
                TiffComposer t(big);
                const auto rgb = [&](uint32_t w, uint32_t h) {
                    std::vector<uint16_t> samples;
                    for (uint32_t i = 0; i < w * h * 3; ++i)
                        samples.push_back(static_cast<uint16_t>((40 + i * 7 % 160) * (bits == 8 ? 1 : 257)));
                    return t.RgbImage(w, h, bits, samples);
                };
                std::vector<uint32_t> subs;
                for (const Level& level : c.subs) {
                    const uint32_t w = kFullWidth / level.divisor, h = kFullHeight / level.divisor;
                    std::vector<TiffComposer::Entry> entries;
                    if (level.mosaic) {
                        std::vector<uint8_t> data;
                        for (uint32_t i = 0; i < w * h; ++i) {
                            const uint32_t v = 600 + i * 37 % 2400;
                            data.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
                            data.push_back(static_cast<uint8_t>(big ? v : v >> 8));
                        }
                        const uint32_t at = t.Append(data);
                        entries = {t.Longs(256, {w}), t.Longs(257, {h}), t.Shorts(258, {16}), t.Shorts(259, {1}),
                                   t.Shorts(262, {32803}), t.Longs(273, {at}), t.Shorts(277, {1}), t.Longs(278, {h}),
                                   t.Longs(279, {static_cast<uint32_t>(data.size())}), t.Shorts(33421, {2, 2}),
                                   TiffComposer::Raw(33422, TiffComposer::kByte, 4, {0, 1, 1, 2})};
                    } else {
                        entries = rgb(w, h);
                    }
                    entries.push_back(t.Longs(254, {level.type}));
                    subs.push_back(t.AddIfd(entries, false));
                }
                std::vector<TiffComposer::Entry> first = rgb(kFullWidth / 4, kFullHeight / 4);
                first.push_back(t.Longs(254, {1}));
                first.push_back(t.Longs(330, subs));
                t.AddIfd(first);
                const std::string path = At(name);
                WriteFile(path, t.File());

                ExpectSubIfdLayout(path, &c.said == &saved ? nullptr : &c.said, outputs, c.stem, c.like,
                                   static_cast<int32_t>(kFullWidth), static_cast<int32_t>(kFullHeight));
            }
        }
    }
}

// A TIFF whose main image stands in a SubIFD behind a reduced IFD 0 was
// read with IFD 0's entries: IFD 0's profile or none, its sample format,
// extra samples and YCbCr coding (a float or signed picture "Error loading",
// RGBA the generic line, YCbCr 4:2:2 not loaded). The SubIFD's own entries
// decide, as they do for the same image alone in IFD 0; IFD 0's profile
// describes the reduced image only. Only a picture is the main image: not a
// transparency mask or a depth map beside it, nor a preview that the older
// SubfileType marks reduced; a picture chained behind a reduced SubIFD is
// found; two full-size pictures of one size are said and not saved.
TEST_F(SourceKindTest, TheMainSubIfdIsReadThroughItsOwnEntries)
{
    using Entry = TiffComposer::Entry;
    using Make = std::function<std::vector<Entry>(TiffComposer&, bool)>;
    const std::vector<uint8_t> wide = qrvtest::WideRgbProfile().Build(), narrow = qrvtest::NarrowRgbProfile().Build();
    const auto icc = [](const std::vector<uint8_t>& p) {
        return TiffComposer::Raw(34675, TiffComposer::kUndefined, static_cast<uint32_t>(p.size()), p);
    };
    const auto marked = [](Make make, uint16_t tag, uint32_t value) -> Make {
        return [=](TiffComposer& t, bool big) {
            std::vector<Entry> entries = make(t, big);
            entries.push_back(tag == 254 ? t.Longs(254, {value}) : t.Shorts(tag, {value}));
            return entries;
        };
    };
    const auto rgb = [](uint32_t w, uint32_t h, uint32_t seed) -> Make {
        return [=](TiffComposer& t, bool) {
            std::vector<uint16_t> samples;
            for (uint32_t i = 0; i < w * h * 3; ++i)
                samples.push_back(static_cast<uint16_t>(30 + (i * 37 + seed * 11) % 190));
            return t.RgbImage(w, h, 8, samples);
        };
    };
    const auto withProfile = [&](Make make, const std::vector<uint8_t>& profile) -> Make {
        return [=](TiffComposer& t, bool big) {
            std::vector<Entry> entries = make(t, big);
            entries.push_back(icc(profile));
            return entries;
        };
    };
    const auto kind = [](const Layout& layout, uint32_t sample) -> Make {
        return [=](TiffComposer& t, bool big) { return KindEntries(t, big, layout, sample); };
    };
    const auto ycbcr = [](TiffComposer& t, bool) {
        const std::vector<tiff_test::Patch> patches = tiff_test::CheckerPatches();
        return tiff_test::YCbCrEntries(t, kWidth / 2, {patches.begin(), patches.begin() + kWidth / 2 * kHeight},
                                       tiff_test::Bt709StudioRangeCoding());
    };
    const Make picture = rgb(kWidth, kHeight, 1), other = rgb(kWidth, kHeight, 2);
    const Make reduced = marked(rgb(kWidth / 2, kHeight / 2, 3), 254, 1);
    const Make oldReduced = marked(rgb(kWidth / 2, kHeight / 2, 3), 255, 2);
    const Make mask1 = marked(kind({4, 1, 1}, 0), 254, 4), mask8 = marked(kind({4, 1, 8}, 0x80), 254, 4);
    const Make depth = marked(kind({1, 1, 16}, 0x1234), 254, 8);
    const Make halfDepth = marked(rgb(kWidth / 2, kHeight / 2, 4), 254, 8);
    const Make head = marked(rgb(kWidth / 4, kHeight / 4, 5), 254, 1);

    const shell::FolderBatchTexts texts;
    const std::string saved = "saved";
    const struct {
        const char* stem;
        std::vector<Make> subs;        // none: the picture alone in IFD 0
        Make first;                    // IFD 0
        const std::string& said;
        const char* like;              // developed as this earlier case was; else kWidth x kHeight
        bool chained = false;          // only the first SubIFD named, each leading on to the next
    } cases[] = {
        {"alone", {}, picture, saved, nullptr},
        {"alone_wide", {}, withProfile(picture, wide), saved, nullptr},
        {"ycbcr_alone", {}, ycbcr, saved, nullptr},
        {"profile_in_subifd", {reduced, withProfile(picture, wide)}, head, saved, "alone_wide"},
        {"profile_in_both", {withProfile(picture, wide), reduced}, withProfile(head, narrow), saved, "alone_wide"},
        {"profile_in_ifd0", {picture}, withProfile(head, wide), saved, "alone"},
        {"float", {reduced, kind({2, 3, 32, 1, -1, -1, 3}, FloatBits(0.5f))}, head, texts.floatNotDeveloped, nullptr},
        {"int16", {kind({2, 3, 16, 1, -1, -1, 2}, 0x3000), reduced}, head, texts.signedNotDeveloped, nullptr},
        {"rgba", {reduced, kind({2, 4, 8, 1, -1, 2}, 0x5A)}, head, texts.alphaNotDeveloped, nullptr},
        {"ycbcr422", {reduced, ycbcr}, head, saved, "ycbcr_alone"},
        {"mask1_after", {picture, mask1}, head, saved, "alone"},
        {"mask8_after", {reduced, picture, mask8}, head, saved, "alone"},
        {"depth_after", {picture, depth}, head, saved, "alone"},
        {"half_depth_before", {halfDepth, picture}, head, saved, "alone"},
        {"preview_subfiletype2", {oldReduced, picture}, head, saved, "alone"},
        {"chain", {reduced, picture}, head, saved, "alone", true},
        {"two_alike", {picture, reduced, other}, head, texts.severalAlike, nullptr},
    };
    for (const bool big : {false, true}) {
        std::map<std::string, save_test::Reread> outputs;
        for (const auto& c : cases) {
            const std::string name = std::string("own_") + c.stem + (big ? "_mm" : "_ii") + ".tif";
            SCOPED_TRACE(name);
            TiffComposer t(big);
            std::vector<uint32_t> subs;
            for (const Make& make : c.subs)
                subs.push_back(t.AddIfd(make(t, big), false));
            if (c.chained) {
                for (size_t i = 0; i + 1 < subs.size(); ++i)
                    t.SetNext(subs[i], subs[i + 1]);
                subs.resize(1);
            }
            std::vector<Entry> first = c.first(t, big);
            if (!subs.empty())
                first.push_back(t.Longs(330, subs));
            t.AddIfd(first);
            const std::string path = At(name);
            WriteFile(path, t.File());
            ExpectSubIfdLayout(path, &c.said == &saved ? nullptr : &c.said, outputs, c.stem, c.like,
                               static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight));
        }
        // The profile changes the colours, so that reading through another shows.
        EXPECT_FALSE(outputs["alone"].pixels == outputs["alone_wide"].pixels);
    }
}

// Another program's 400 x 250 mosaic (16-bit RGGB), first or second among
// the SubIFDs or behind a full-size RGB IFD 0, was loaded as the camera's
// raw and saved at the camera's 2000 x 1312 in its colours without a word:
// it gets one line naming it, and nothing is saved. The camera's own raw,
// as the camera writes it, is still developed at its developed size.
TEST_F(SourceKindTest, AnotherProgramsMosaicIsNamedAndNeverDevelopedAsTheCamerasRaw)
{
    constexpr uint32_t kMosaicWidth = 400, kMosaicHeight = 250;
    enum Layout { kFirst, kSecond, kBehindFullIfd0 };
    const struct {
        const char* stem;
        Layout layout;
    } cases[] = {{"mosaic_first", kFirst}, {"mosaic_second", kSecond}, {"mosaic_behind_full", kBehindFullIfd0}};
    const shell::FolderBatchTexts texts;
    std::map<std::string, save_test::Reread> unused;
    for (const bool big : {false, true})
        for (const auto& c : cases) {
            const std::string name = std::string(c.stem) + (big ? "_mm" : "_ii") + ".tif";
            SCOPED_TRACE(name);
            TiffComposer t(big);
            const auto rgb = [&](uint32_t w, uint32_t h, uint32_t type) {
                std::vector<uint16_t> samples;
                for (uint32_t i = 0; i < w * h * 3; ++i)
                    samples.push_back(static_cast<uint16_t>((30 + i * 11 % 190) * 257));
                std::vector<TiffComposer::Entry> entries = t.RgbImage(w, h, 16, samples);
                entries.push_back(t.Longs(254, {type}));
                return entries;
            };
            std::vector<uint8_t> data;
            for (uint32_t y = 0; y < kMosaicHeight; ++y)
                for (uint32_t x = 0; x < kMosaicWidth; ++x) {
                    const uint32_t v = 600 + (x * 37 + y * 11) % 2400;
                    data.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
                    data.push_back(static_cast<uint8_t>(big ? v : v >> 8));
                }
            const uint32_t at = t.Append(data);
            const uint32_t mosaic = t.AddIfd(
                {t.Longs(254, {0}), t.Longs(256, {kMosaicWidth}), t.Longs(257, {kMosaicHeight}), t.Shorts(258, {16}),
                 t.Shorts(259, {1}), t.Shorts(262, {32803}), t.Longs(273, {at}), t.Shorts(277, {1}),
                 t.Longs(278, {kMosaicHeight}), t.Longs(279, {static_cast<uint32_t>(data.size())}),
                 t.Shorts(33421, {2, 2}), TiffComposer::Raw(33422, TiffComposer::kByte, 4, {0, 1, 1, 2})},
                false);
            std::vector<uint32_t> subs = {mosaic};
            if (c.layout != kBehindFullIfd0) {
                const uint32_t half = t.AddIfd(rgb(kMosaicWidth / 2, kMosaicHeight / 2, 1), false);
                subs.insert(c.layout == kFirst ? subs.end() : subs.begin(), half);
            }
            const bool full = c.layout == kBehindFullIfd0;
            std::vector<TiffComposer::Entry> first =
                rgb(full ? kMosaicWidth : kMosaicWidth / 4, full ? kMosaicHeight : kMosaicHeight / 4, full ? 0 : 1);
            first.push_back(t.Longs(330, subs));
            t.AddIfd(first);
            const std::string path = At(name);
            WriteFile(path, t.File());
            ExpectSubIfdLayout(path, &texts.mosaicNotDeveloped, unused, c.stem, nullptr, 0, 0);
        }

    // The camera's raw: its sensor's mosaic, its maker note naming the file
    // raw, its camera profile installed.
    CDevelopParams opened;
    OpenSource(opened, "camera.xqv", 64, 2012, 1324);
    const batch_test::RoadResult result = Through(At("camera.xqv"), shell::kSaveRaw);
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.lines.empty()) << result.lines.front();
    const save_test::Reread output = save_test::ReadBack(manager, result.output);
    ASSERT_EQ(0, output.error);
    EXPECT_EQ(2000, output.width);
    EXPECT_EQ(1312, output.height);
}

// A mosaic whose maker note names it the camera's raw was developed as the
// camera's at 2000 x 1312 in its colours whatever it held, under a TIFF
// name (whose model and size the batch did not check): a 400 x 250 mosaic
// stretched five times, a 3000 x 1324 one, another model's, and one beside
// a full-size RGB IFD 0, whose picture was passed over; no line, counted
// saved. Each is now refused with the batch's line for a file that the
// camera did not make. The camera's raw under a TIFF name is developed at
// the size the program reports for it.
TEST_F(SourceKindTest, OnlyTheCamerasOwnMosaicIsDevelopedAsItsRawWhateverTheName)
{
    const shell::FolderBatchTexts texts;
    // The maker's raw as the file library writes it.
    const auto writeRaw = [&](const std::string& name, int32_t width, int32_t height, const char* model) {
        save_test::Tags tags;
        save_test::SetSourceTags(tags, model, true);
        IVorlatImage* image = save_test::MakeImage(manager, 64, width, height, save_test::RawSamples(width, height));
        EXPECT_EQ(0, save_test::WriteWithLibrary(At(name), image, tags.tags, kFormatRawTiff));
        image->Destroy();
        return At(name);
    };
    // The camera's 2012 x 1324 mosaic in a SubIFD of a full-size RGB IFD 0,
    // of the camera's make and model, whose maker note names the file raw.
    const auto besideFullIfd0 = [&](const std::string& name, bool big) {
        WriteFile(At(name), tiff_test::MosaicBesideFullRgbIfd0(big));
        return At(name);
    };
    // The camera's raw under a TIFF name, its camera profile installed.
    const struct {
        const char* name;
        int32_t width;
        const char* model;
        int32_t developedWidth, developedHeight;
    } cameras[] = {{"camera.tif", 2012, "KORVA M4 ", 2000, 1312}};
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.name);
        CDevelopParams opened;
        OpenSource(opened, c.name, 64, c.width, 1324, c.model);
        int32_t width = 0, height = 0;
        ASSERT_EQ(1, GetDevelopedImageSize(opened.source, &width, &height));
        EXPECT_EQ(c.developedWidth, width);
        EXPECT_EQ(c.developedHeight, height);
        const batch_test::RoadResult result = Through(At(c.name), shell::kSaveTiffRgb);
        EXPECT_TRUE(result.saved);
        EXPECT_TRUE(result.lines.empty()) << result.lines.front();
        const save_test::Reread output = save_test::ReadBack(manager, result.output);
        ASSERT_EQ(0, output.error);
        EXPECT_EQ(c.developedWidth, output.width);
        EXPECT_EQ(c.developedHeight, output.height);
    }

    for (const bool big : {false, true}) {
        const std::string name = std::string("beside_full_ifd0") + (big ? "_mm" : "_ii") + ".tif";
        SCOPED_TRACE(name);
        const batch_test::RoadResult result = Through(besideFullIfd0(name, big), shell::kSaveTiffRgb);
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.outputLeft);
        EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(texts.notCameraFile, At(name))});
    }
    const struct {
        const char* name;
        int32_t width, height;
        const char* model;
    } refused[] = {
        {"small.tif", 400, 250, "KORVA M4X"},
        {"wide.tif", 3000, 1324, "KORVA M4 "},
        {"other_model.tif", 4028, 1324, "KORVA Z9 "},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = writeRaw(c.name, c.width, c.height, c.model);
        const batch_test::RoadResult result = Through(path, shell::kSaveTiffRgb);
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.outputLeft);
        EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(texts.notCameraFile, path)});
    }
}

}  // namespace

// A JPEG whose three components come in scans of their own is developed
// whole, never as the grey of its first scan; one that ends before its last
// component's scan, or names a component twice, is not read at all. A file
// that ends, with no marker, after its second scan is named as cut there.
TEST_F(SourceKindTest, JpegComponentsInSeveralScansAreDevelopedWholeOrNotAtAll)
{
    const shell::FolderBatchTexts texts;
    const std::string cutInScan2 =
        shell::Fill(texts.jpegDamaged, "%1", JpegDamageDetail(texts.jpegDamage, kJpegDataShort | 2 << 8));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool saved;
        const std::string& said;
    } cases[] = {
        {"scans.jpg", jpeg_test::ScanFile({{1}, {2}, {3}}), true, texts.loadError},
        {"scans_grouped_restart.jpg", jpeg_test::ScanFile({{3}, {1, 2}}, {true, true}), true, texts.loadError},
        {"scans_first_only.jpg", jpeg_test::ScanFile({{1}}), false, texts.loadError},
        {"scans_cut.jpg", jpeg_test::ScanFile({{1}, {2}}, {false, false}), false, cutInScan2},
        {"scans_repeated.jpg", jpeg_test::ScanFile({{1}, {1}, {2}, {3}}), false, texts.loadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = At(c.name);
        WriteFile(path, c.bytes);
        const batch_test::RoadResult result = Through(path, shell::kSaveExifJpeg);
        EXPECT_EQ(c.saved, result.saved);
        if (c.saved) {
            EXPECT_TRUE(result.lines.empty()) << result.lines.front();
            continue;
        }
        EXPECT_FALSE(result.outputLeft);
        EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(c.said, path)});
    }
}

// A picture hundreds of times as long as it is wide, a JPEG of one scan or of
// three and an RGB TIFF as tifffile writes it, is developed and saved at its
// size, as a TIFF and as an Exif JPEG, without a line.
TEST_F(SourceKindTest, AThinPictureIsSavedAtItsSize)
{
    const struct {
        int32_t width, height;
    } sizes[] = {{641, 2}, {1024, 1}, {8191, 3}, {3, 8191}, {640, 2}, {319, 1}};
    for (const auto& s : sizes) {
        jpeg_test::ScanFileOptions options;
        options.width = s.width;
        options.height = s.height;
        std::vector<uint16_t> samples(static_cast<size_t>(s.width) * s.height * 3);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint16_t>((i * 37) & 0xFF);
        TiffComposer tiff(false);
        std::vector<TiffComposer::Entry> entries = tiff.RgbImage(s.width, s.height, 8, samples);
        entries.push_back(tiff.Shorts(284, {1}));
        tiff.AddIfd(entries);
        const struct {
            const char* name;
            std::vector<uint8_t> bytes;
            int32_t kind;
        } files[] = {
            {"one_scan.jpg", jpeg_test::ScanFile({{1, 2, 3}}, options), 3},
            {"three_scans.jpg", jpeg_test::ScanFile({{1}, {2}, {3}}, options), 3},
            {"tifffile.tif", tiff.File(), 5},
        };
        for (const auto& f : files)
            for (const int32_t type : {shell::kSaveTiffRgb, shell::kSaveExifJpeg}) {
                const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + "_" + f.name;
                SCOPED_TRACE(name + (type == shell::kSaveTiffRgb ? " as TIFF" : " as Exif JPEG"));
                const std::string path = At(name);
                WriteFile(path, f.bytes);
                run.fileType = type;
                const batch_test::RoadResult result = Through(path, f.kind);
                EXPECT_TRUE(result.saved);
                EXPECT_TRUE(result.lines.empty()) << result.lines.front();
                if (!result.outputLeft)
                    continue;
                const save_test::Reread back = save_test::ReadBack(manager, result.output);
                ASSERT_EQ(0, back.error);
                EXPECT_EQ(s.width, back.width);
                EXPECT_EQ(s.height, back.height);
                std::filesystem::remove(result.output);
                std::filesystem::remove(path);
            }
    }
}
