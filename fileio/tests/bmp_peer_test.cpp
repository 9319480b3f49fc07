// Bitmaps against ImageMagick, run as a program on files in the scratch
// folder: its files at every depth and header length it writes load to the
// pixels it decodes, and the files we write decode in it to ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fileio/tests/bmp_test_util.h"
#include "fileio/tests/test_files.h"
#include "port/tests/peer_tool.h"

using namespace bmp_test;
using fileio_test::Store;
using fileio_test::ReadFile;
using peer_test::RunPeer;

namespace {

// Every scratch path lies in TESS_SCRATCH_DIR and starts with bmp_peer_.
std::string Scratch(const std::string& name) { return std::string(TESS_SCRATCH_DIR) + "/bmp_peer_" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes a binary P6 header with maxval 255 followed by the raw bytes, so the pixels must be
// 3-channel RGB.
void WritePpm(const std::string& path, const Pixels& p)
{
    std::ostringstream head;
    head << "P6\n" << p.width << " " << p.height << "\n255\n";
    const std::string text = head.str();
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), p.data.begin(), p.data.end());
    WriteFile(path, bytes);
}

// ImageMagick's decoding of a file, as 8-bit RGB.
Pixels Decoded(const std::string& path)
{
    // ImageMagick writes its decoding to a side file next to the input, which is read and then
    // removed; if the conversion fails, the failure is recorded and empty pixels are returned.
    const std::string ppm = path + ".ppm";
    Pixels p;
    if (::testing::AssertionResult made = RunPeer("convert '" + path + "' -depth 8 -type truecolor ppm:'" + ppm + "'", {ppm});
        !made) {
        ADD_FAILURE() << made.message();
        return p;
    }
    const std::vector<uint8_t> bytes = ReadFile(ppm);
    std::remove(ppm.c_str());
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    // Any other header yields empty pixels, which cannot equal a non-empty expected picture.
    if (!in || magic != "P6" || maxValue != 255)
        return Pixels{};
    // The one whitespace byte after maxval is skipped by adding one to the stream position, and
    // the data is then cut to width*height*3 bytes, 4995 for 37x45.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    p.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    p.data.resize(static_cast<size_t>(p.width) * p.height * 3);
    return p;
}

// Smooth colours with detail, so that palettes of every size are used.
Pixels Picture(int32_t width, int32_t height)
{
    Pixels p{width, height, 3, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = p.At(x, y);
            // Red ramps across x and green down y to reach 255 at the last column or row, so width
            // and height must each be at least 2 to avoid dividing by zero; blue mixes x and y in
            // steps of 7 and 13.
            px[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            px[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            px[2] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
        }
    return p;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    // Reads a little-endian 32-bit field, the byte order BMP headers use.
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST(BmpPeer, ImageMagickFilesLoadToItsOwnPixels)
{
    Images images("bmp_peer", 3072);  // small tiles: several bands
    const std::string source = Scratch("source.ppm");
    WritePpm(source, Picture(37, 45));
    struct Case {
        const char* name;
        const char* options;  // for convert, before the output
        uint32_t infoSize, bits;
    } cases[] = {
        {"24-bit v3", "bmp3:", 40, 24},
        {"24-bit v5", "bmp:", 124, 24},
        {"8-bit v3", "-colors 200 -compress none bmp3:", 40, 8},
        {"8-bit v5", "-colors 200 -compress none bmp:", 124, 8},
        {"4-bit v3", "-colors 11 -compress none bmp3:", 40, 4},
        {"4-bit v5", "-colors 16 -compress none bmp:", 124, 4},
        {"300 dpi", "-units PixelsPerInch -density 300 bmp3:", 40, 24},
    };
    // Each case reuses im.bmp and removes it first, so the previous case's file is not the one
    // read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Scratch("im.bmp");
        std::remove(path.c_str());
        ASSERT_TRUE(RunPeer("convert '" + source + "' " + c.options + "'" + path + "'", {path}));
        const std::vector<uint8_t> file = ReadFile(path);
        ASSERT_GT(file.size(), 54u);
        // The file is the kind the case means.
        EXPECT_EQ(c.infoSize, Le32(file, 14));
        EXPECT_EQ(c.bits, file[28]);
        EXPECT_EQ(0u, Le32(file, 30));
        Store store;
        const Loaded loaded = LoadThroughLoader(images, file, store.tags);
        ASSERT_EQ(0, loaded.attach);
        ASSERT_EQ(0, loaded.error);
        const Pixels expected = Decoded(path);
        ASSERT_EQ(37, expected.width);
        EXPECT_TRUE(loaded.pixels == expected);
        // Only the 300 dpi case sets a density; every other case is expected to load at 72.
        const double dpi = std::string(c.name) == "300 dpi" ? 300.0 : 72.0;
        EXPECT_EQ(std::vector<double>{dpi}, store.Doubles(kTagResolution));
        std::remove(path.c_str());
    }
    std::remove(source.c_str());
}

TEST(BmpPeer, OurFilesDecodeInImageMagickToOurPixels)
{
    Images images("bmp_peer_ours", 3072);
    struct Case {
        int32_t width, height, channels;
    } cases[] = {{37, 45, 3}, {1, 1, 3}, {64, 33, 3}, {37, 45, 1}, {3, 70, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
        const Pixels p = Pattern(c.width, c.height, c.channels);
        IVorlatImage* image = images.Of(p, 300.0);
        int32_t error = -1;
        const std::vector<uint8_t> file = SaveThroughSaver(image, &error);
        image->Destroy();
        ASSERT_EQ(0, error);
        const std::string path = Scratch("ours.bmp");
        WriteFile(path, file);
        Pixels rgb = p;
        // ImageMagick decodes to RGB, so a grey picture is expected with each value repeated
        // across all three channels.
        if (c.channels == 1) {
            rgb = Pixels{c.width, c.height, 3, {}};
            for (uint8_t v : p.data)
                rgb.data.insert(rgb.data.end(), {v, v, v});
        }
        EXPECT_TRUE(Decoded(path) == rgb);
        // ImageMagick's reading of the density: 11808 pixels per metre.
        std::string density;
        EXPECT_TRUE(RunPeer("identify -units PixelsPerCentimeter -format '%x' '" + path + "'", {}, &density));
        // The expected 118.08 pixels per centimetre is the 11808 pixels per metre, checked within
        // 0.01.
        EXPECT_NEAR(118.08, std::atof(density.c_str()), 0.01);
        std::remove(path.c_str());
    }
}
