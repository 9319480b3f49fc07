// Our TIFF reader and writer against ImageMagick, libtiff's tiffcp and tiffinfo,
// and exiftool, run as programs on files in the scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fileio/quarnite_error.h"
#include "fileio/tests/tiff_test_util.h"
#include "fileio/tests/test_files.h"
#include "fileio/tests/tifffile_subifds.h"
#include "fileio/tests/ycbcr_tiff.h"
#include "port/tests/peer_tool.h"

using fileio_test::Store;
using peer_test::RunPeer;
using namespace tiff_test;
using fileio_test::ReadFile;

namespace {

std::string Scratch(const std::string& name) { return std::string(TESS_SCRATCH_DIR) + "/tiff_peer_" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ImageMagick's name of a layout's raw samples, and its depth.
struct RawForm {
    int32_t colorSpace;
    const char* magick;
    int depth;
};
constexpr RawForm kForms[] = {{2, "gray", 8}, {3, "gray", 16}, {32, "rgb", 8}, {33, "rgb", 16}, {34, "cmyk", 8}};

// Raw samples as ImageMagick reads and writes them (16-bit: most significant byte first).
std::vector<uint8_t> ToMagick(const Image& image, int depth)
{
    std::vector<uint8_t> bytes = image.bytes;
    if (depth == 16)
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

TEST(TiffPeers, FilesOfImageMagickAndTiffcpLoadWithTheirPixels)
{
    Pipeline pipeline;
    struct Strips {
        const char* name;
        std::string option;  // how the file is made from ImageMagick's
    };
    const Strips strips[] = {
        {"magick", ""},
        {"rows1", "tiffcp -c none -r 1"},
        {"rows7big", "tiffcp -c none -r 7 -B"},
        {"rows5little", "tiffcp -c none -r 5 -L"},
    };
    for (const RawForm& form : kForms) {
        for (const char* endian : {"LSB", "MSB"}) {
            const Image image = MakeImage(form.colorSpace, 23, 17, static_cast<uint32_t>(form.colorSpace));
            const std::string raw = Scratch("in.raw"), made = Scratch("made.tif");
            WriteFile(raw, ToMagick(image, form.depth));
            const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
            ASSERT_TRUE(RunPeer("convert -size " + size + " -depth " + std::to_string(form.depth) + " -endian MSB " +
                                    form.magick + ":" + raw + " -endian " + endian +
                                    " -compress none -define tiff:rows-per-strip=3 " +
                                    (form.colorSpace == 34 ? "-colorspace cmyk " : "") + made,
                                {made}));
            for (const Strips& s : strips) {
                SCOPED_TRACE(std::string(form.magick) + std::to_string(form.depth) + " " + endian + " " + s.name);
                std::string file = made;
                if (!s.option.empty()) {
                    file = Scratch(std::string("copy_") + s.name + ".tif");
                    ASSERT_TRUE(RunPeer(s.option + " " + made + " " + file, {file}));
                }
                Store tags;
                const Loaded loaded = Load(pipeline, ReadFile(file), tags.tags);
                ASSERT_EQ(0, loaded.error);
                EXPECT_EQ(form.colorSpace, loaded.image.colorSpace);
                // The pixels ImageMagick reads from the same file.
                const std::string seen = Scratch("seen.raw");
                ASSERT_TRUE(RunPeer("convert " + file + " -depth " + std::to_string(form.depth) + " -endian MSB " +
                                        form.magick + ":" + seen,
                                    {seen}));
                EXPECT_TRUE(ToMagick(loaded.image, form.depth) == ReadFile(seen));
            }
        }
    }
}

TEST(TiffPeers, OurFilesPassTiffinfoExiftoolAndDecodeInImageMagick)
{
    Pipeline pipeline;
    for (const RawForm& form : kForms) {
        SCOPED_TRACE(std::string(form.magick) + std::to_string(form.depth));
        const Image image = MakeImage(form.colorSpace, 31, 13, 3);
        Store tags;
        tags.SetText(0x10F, "Maker");
        tags.SetText(0x110, "Model");
        tags.SetText(0x132, "2026:12:10 12:00:00");
        tags.SetBytes(0x30000, kTagTypeText, {2, 2, 0, 0});
        tags.SetDoubles(0x30002, {48.0, 8.0, 30.0});
        const std::vector<Image> thumbnail = {MakeImage(32, 8, 4, 9)};
        const std::vector<uint8_t> file = Save(pipeline, tags.tags, kFormatTiff, image, thumbnail);
        ASSERT_FALSE(file.empty());
        const std::string path = Scratch("ours.tif"), out = Scratch("out.raw");
        WriteFile(path, file);
        std::string report;
        ASSERT_TRUE(RunPeer("tiffinfo -D " + path + " 2>&1", {}, &report));
        EXPECT_NE(std::string::npos, report.find("Image Width: 31 Image Length: 13")) << report;
        EXPECT_EQ(std::string::npos, report.find("Warning")) << report;
        EXPECT_EQ(std::string::npos, report.find("Error")) << report;
        ASSERT_TRUE(RunPeer("convert " + path + "[0] -depth " + std::to_string(form.depth) + " -endian MSB " +
                                form.magick + ":" + out,
                            {out}));
        EXPECT_TRUE(ToMagick(image, form.depth) == ReadFile(out));
        std::string validation;
        EXPECT_TRUE(RunPeer("exiftool -validate -error -warning -a " + path + " 2>&1", {}, &validation));
        EXPECT_NE(std::string::npos, validation.find("Validate")) << validation;
        EXPECT_EQ(std::string::npos, validation.find("Error")) << validation;
    }
}

// The lines of a report that hold none of the expected texts.
std::string Unexpected(const std::string& report, const std::vector<std::string>& expected)
{
    std::string left;
    size_t at = 0;
    while (at < report.size()) {
        const size_t end = std::min(report.find('\n', at), report.size());
        const std::string line = report.substr(at, end - at);
        at = end + 1;
        if (std::none_of(expected.begin(), expected.end(), [&](const std::string& e) { return line.find(e) != std::string::npos; }))
            left += line + "\n";
    }
    return left;
}

TEST(TiffPeers, OurRawFilesPassTiffinfoAndExiftool)
{
    struct Case {
        const char* what;
        int32_t colorSpace;          // 64 and 66 are saved packed; 0 is a 16-bit mosaic
        std::vector<int32_t> thumbnails;  // colour spaces of the thumbnail sources
        int32_t width = 48, height = 32;
    };
    const Case cases[] = {
        {"packed 12-bit with three RGB thumbnails", 64, {32, 32, 32}},
        {"packed 12-bit in two fields with a mosaic thumbnail", 66, {66, 32, 32}},
        {"16-bit mosaic", 0, {}},
        // Rows of odd width run on within a byte.
        {"packed 12-bit of odd width", 64, {32}, 451, 7},
        {"two fields of odd width", 66, {66}, 451, 30},
    };
    Pipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store tags;
        tags.SetText(0x10F, "KORVA");
        tags.SetText(0x110, "KORVA Q7");
        tags.SetText(0x132, "2026:12:10 12:00:00");
        tags.SetBytes(0x80E01, kTagTypeBytes, {1, 2, 3, 4});
        tags.SetLongs(0x80004, {2});
        tags.SetBytes(0x30000, kTagTypeText, {2, 2, 0, 0});
        tags.SetDoubles(0x30002, {48.0, 8.0, 30.0});
        std::vector<uint8_t> file;
        if (c.colorSpace) {
            SetCfaPattern(tags.tags, c.colorSpace == 66 ? std::vector<uint8_t>{5, 3, 1, 4} : std::vector<uint8_t>{0, 1, 1, 2});
            std::vector<Image> thumbnails;
            for (int32_t space : c.thumbnails)
                thumbnails.push_back(MakeImage(space, 16 + 2 * static_cast<int32_t>(thumbnails.size()), 12, 5));
            file = Save(pipeline, tags.tags, kFormatRawTiff, MakeImage(c.colorSpace, c.width, c.height), thumbnails);
        } else {
            quarnite::TiffImageRecord record;
            record.width = 48;
            record.height = 32;
            record.colorSpace = 64;
            record.bitsPerSample[0] = 16;
            std::vector<uint8_t> data(48 * 32 * 2);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(i * 7);
            file = MosaicFile(tags.tags, record, data);
        }
        ASSERT_FALSE(file.empty());
        const std::string path = Scratch("raw.tif");
        WriteFile(path, file);
        // libtiff knows no TIFF/EP tags: TIFF-EPStandardID (37398) in IFD 0 is
        // all that it may mention. It takes every row to begin on a byte, so
        // the run of rows of odd width is too short for it: its data is not
        // read there, and that is the one more thing it may say.
        std::string out, err;
        const bool odd = c.width & 1;
        EXPECT_TRUE(RunPeer(std::string("tiffinfo ") + (odd ? "" : "-D ") + path, {}, &out, &err)) << out;
        EXPECT_NE(std::string::npos,
                  out.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)))
            << out;
        std::vector<std::string> known = {"Warning, Unknown field with tag 37398 (0x9216)"};
        if (odd)
            known.push_back("Warning, Bogus \"StripByteCounts\" field, ignoring and calculating from imagelength");
        EXPECT_EQ("", Unexpected(err, known)) << out;
        // exiftool: no errors; the warnings are those the layout of a raw file
        // brings (a CFA image and TIFF-EPStandardID in IFD 0, an Exif IFD
        // without the version tags) and the GPS tags this store lacks.
        EXPECT_TRUE(RunPeer("exiftool -validate -warning -error -a " + path, {}, &out, &err)) << out;
        EXPECT_EQ("", err);
        EXPECT_NE(std::string::npos, out.find("Validate")) << out;
        EXPECT_EQ(std::string::npos, out.find("Error")) << out;
        EXPECT_EQ("", Unexpected(out, {"Validate ", "Non-standard IFD0 tag 0x9216 TIFF-EPStandardID",
                                       "Missing required TIFF ExifIFD tag 0x9000 ExifVersion",
                                       "Missing required TIFF ExifIFD tag 0xa000 FlashpixVersion",
                                       "Invalid value for IFD0 tag 0x0106 PhotometricInterpretation",
                                       "Missing required TIFF GPS tag 0x001b GPSProcessingMethod"}))
            << out;
    }
}

} // namespace

// YCbCr TIFFs written byte by byte with other luma coefficients and
// reference ranges than the defaults load as libtiff decodes them
// (tiff2rgba), within two codes; a TIFF saved from one carries none of the
// source's sampling and coding tags, as tiffdump reads it.
TEST(TiffPeers, YCbCrFilesOfAnyCodingLoadAsLibtiffDecodesThem)
{
    const YCbCrCoding bt709 = Bt709Coding(), studio = StudioRangeCoding(), both = Bt709StudioRangeCoding();
    const struct {
        const char* what;
        YCbCrCoding coding;
    } cases[] = {{"BT.709", bt709}, {"studio range", studio}, {"BT.709, studio range", both}};
    Pipeline pipeline;
    for (const bool big : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", MM" : ", II"));
            const std::vector<uint8_t> file = YCbCrTiff(big, 6, CheckerPatches(), c.coding);
            const std::string path = Scratch("ycbcr.tif"), raw = Scratch("ycbcr.raw"), saved = Scratch("ycbcr_saved.tif");
            WriteFile(path, file);
            // libtiff's RGBA decode, which applies the file's coding; its samples through ImageMagick.
            const std::string rgba = Scratch("ycbcr_rgba.tif");
            ASSERT_TRUE(RunPeer("tiff2rgba -c none " + path + " " + rgba, {rgba}));
            ASSERT_TRUE(RunPeer("convert " + rgba + " -alpha off -depth 8 rgb:" + raw, {raw}));
            const std::vector<uint8_t> peer = ReadFile(raw);
            Store tags;
            const Loaded loaded = Load(pipeline, file, tags.tags);
            ASSERT_EQ(0, loaded.error);
            ASSERT_EQ(peer.size(), loaded.image.bytes.size());
            int worst = 0;
            for (size_t i = 0; i < peer.size(); ++i)
                worst = std::max(worst, std::abs(peer[i] - loaded.image.bytes[i]));
            // libtiff converts through tables of fixed point.
            EXPECT_LE(worst, 2);

            WriteFile(saved, Save(pipeline, tags.tags, kFormatTiff, loaded.image));
            std::string report;
            ASSERT_TRUE(RunPeer("tiffdump " + saved + " 2>&1", {}, &report));
            EXPECT_NE(std::string::npos, report.find("Photometric (262) SHORT (3) 1<2>")) << report;
            for (const char* tag : {"(529)", "(530)", "(532)", "(339)"})
                EXPECT_EQ(std::string::npos, report.find(tag)) << tag << "\n" << report;
        }
    }
}

// tifffile's files whose IFD 0 is a reduced image (100 x 63) and whose
// SubIFDs hold the full-size image (400 x 250) in any slot, a mosaic one
// too, and reduced ones, masks, depth maps or a preview marked reduced by
// SubfileType alone: the full-size picture is the main image, with the
// pixels of the same image written alone. SubIFDs that leave it untold
// (two full-size images, of one size or not, or only reduced ones) refuse
// the file and say why. A mosaic of tifffile's is never loaded as the
// camera's raw, wherever it stands, behind a full-size IFD 0 too: it is
// told as a mosaic and refused.
TEST(TiffPeers, TifffilesFullSizeSubIfdIsTheMainImageInWhicheverSlot)
{
    const struct {
        const char* levels;  // subfiletype:divisor:kind of each SubIFD
        bool mosaic;         // the main image is the CFA level
        uint32_t untold;
    } cases[] = {
        {"0:1:rgb", false, 0},
        {"0:1:rgb,1:2:rgb", false, 0},
        {"1:2:rgb,0:1:rgb", false, 0},
        {"1:2:rgb,0:1:rgb,1:4:rgb", false, 0},
        {"1:2:rgb,1:4:rgb,0:1:rgb", false, 0},
        {"0:1:cfa,1:2:rgb", true, 0},
        {"1:2:rgb,0:1:rgb,4:1:mask1", false, 0},
        {"0:1:rgb,4:1:mask8", false, 0},
        {"8:2:depth,0:1:rgb", false, 0},
        {"o2:2:rgb,0:1:rgb", false, 0},
        {"1:2:rgb,0:1:cfa", true, 0},
        {"ifd0:0:1,0:1:cfa", true, 0},
        {"0:1:rgb,0:2:rgb", false, kMainImageSeveral},
        {"1:2:rgb,1:4:rgb", false, kMainImageNone},
        {"0:1:rgb,1:2:rgb,0:1:rgb", false, kMainImageAlike},
    };
    Pipeline pipeline;
    const std::string script = Scratch("subifds.py"), path = Scratch("subifds.tif");
    for (const bool big : {false, true}) {
        for (const int bits : {8, 16}) {
            ASSERT_TRUE(MakeTifffileSubIfds(script, path, big, bits, "plain"));
            Store plainTags;
            const Loaded plain = Load(pipeline, ReadFile(path), plainTags.tags);
            ASSERT_EQ(0, plain.error);
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.levels) + (big ? ", MM " : ", II ") + std::to_string(bits) + " bits");
                ASSERT_TRUE(MakeTifffileSubIfds(script, path, big, bits, c.levels));
                Store tags;
                const Loaded loaded = Load(pipeline, ReadFile(path), tags.tags);
                if (c.untold) {
                    EXPECT_EQ(quarnite::kErrUnknownFormat, loaded.error);
                    EXPECT_EQ(std::vector<uint32_t>{c.untold}, tags.Longs(kTagMainImageUntold));
                    continue;
                }
                if (c.mosaic) {
                    EXPECT_EQ(quarnite::kErrUnknownFormat, loaded.error);
                    EXPECT_EQ(std::vector<uint32_t>{32803}, tags.Longs(262));
                    continue;
                }
                ASSERT_EQ(0, loaded.error);
                EXPECT_EQ(kTifffileWidth, loaded.image.width);
                EXPECT_EQ(kTifffileHeight, loaded.image.height);
                EXPECT_EQ(bits == 8 ? 32 : 33, loaded.image.colorSpace);
                EXPECT_TRUE(plain.image.bytes == loaded.image.bytes);
            }
        }
    }
}
