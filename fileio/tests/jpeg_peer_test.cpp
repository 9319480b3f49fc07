// Our decoder and encoder against libjpeg-turbo's cjpeg and djpeg, ImageMagick
// and exiftool, run as programs on files in the scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fileio/VorlatLoad.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/jpeg_error.h"
#include "fileio/jpeg_reader.h"
#include "fileio/jpeg_tables.h"
#include "fileio/jpeg_writer.h"
#include "fileio/tiff/tiff_writer.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "fileio/tests/jpeg_test_util.h"
#include "fileio/tests/test_files.h"
#include "port/tests/peer_tool.h"

using namespace jpeg_test;
using fileio_test::ReadFile;
using peer_test::PnmSize;
using peer_test::RunPeer;

namespace {

std::string Scratch(const std::string& name) { return std::string(TESS_SCRATCH_DIR) + "/jpeg_peer_" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePnm(const std::string& path, const Pixels& p)
{
    std::ostringstream head;
    head << (p.channels == 1 ? "P5" : "P6") << "\n" << p.width << " " << p.height << "\n255\n";
    std::string text = head.str();
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.insert(bytes.end(), p.data.begin(), p.data.end());
    WriteFile(path, bytes);
}

Pixels ReadPnm(const std::string& path)
{
    Pixels p;
    std::vector<uint8_t> bytes = ReadFile(path);
    std::string text(bytes.begin(), bytes.end());
    std::istringstream in(text);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    if (!in || (magic != "P5" && magic != "P6"))
        return Pixels{};
    p.channels = magic == "P5" ? 1 : 3;
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    p.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    p.data.resize(static_cast<size_t>(p.width) * p.height * p.channels);
    return p;
}

// The common top-left part of two images.
Pixels Crop(const Pixels& p, int32_t width, int32_t height)
{
    Pixels out{width, height, p.channels, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < p.channels; ++c)
                out.data.push_back(p.At(x, y, c));
    return out;
}

struct DecodeCase {
    const char* name;
    int32_t width, height, channels;
    const char* options;  // for cjpeg
};

const DecodeCase kDecodeCases[] = {
    {"grey", 67, 45, 1, "-quality 90"},
    {"grey_q30_restart", 129, 70, 1, "-quality 30 -restart 3B"},
    {"grey_q100", 33, 17, 1, "-quality 100"},
    {"color444", 61, 37, 3, "-quality 85 -sample 1x1"},
    {"color422", 77, 29, 3, "-quality 75 -sample 2x1"},
    {"color440", 35, 53, 3, "-quality 92 -sample 1x2"},
    {"color420", 101, 83, 3, "-quality 95 -sample 2x2"},
    {"color420_restart_rows", 150, 90, 3, "-quality 60 -sample 2x2 -restart 1"},
    {"color420_restart_5", 97, 41, 3, "-quality 70 -sample 2x2 -restart 5B"},
    {"color_tiny", 1, 1, 3, "-quality 90 -sample 2x2"},
    // R, G and B coded as they are (an Adobe segment of transform 0).
    {"rgb", 61, 37, 3, "-rgb -quality 85"},
    {"rgb422", 77, 29, 3, "-rgb -quality 75 -sample 2x1"},
    {"rgb420_restart", 101, 83, 3, "-rgb -quality 95 -sample 2x2 -restart 2"},
};

// Decoded through the reader, which reads the application segments itself.
Decoded DecodeThroughReader(Pipeline& pipeline, const std::vector<uint8_t>& file)
{
    Decoded result;
    Memory in(file);
    quarnite::CJpegReader reader(in.get(), nullptr);
    IVorlatImage* image = pipeline.NewImage();
    result.error = Cause(reader.BeginLoadImage(image, 1));
    while (!result.error && !reader.IsFinished())
        result.error = Cause(reader.Execute());
    if (!result.error)
        result.pixels = Pipeline::PixelsOf(image);
    image->Destroy();
    return result;
}

} // namespace

TEST(JpegPeer, DecodesCjpegFilesLikeDjpeg)
{
    Pipeline pipeline;
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        const Pixels source = MakePicture(c.width, c.height, c.channels, 7);
        WritePnm(Scratch(std::string(c.name) + ".pnm"), source);
        const std::string jpg = Scratch(std::string(c.name) + ".jpg");
        const std::string ref = Scratch(std::string(c.name) + ".ref");
        ASSERT_TRUE(RunPeer(std::string("cjpeg ") + c.options + " -outfile " + jpg + " " +
                                Scratch(std::string(c.name) + ".pnm"),
                            {jpg}));
        ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + ref + " " + jpg, {ref}));
        const Pixels reference = ReadPnm(ref);
        const Decoded ours = Decode(pipeline, ReadFile(jpg));
        ASSERT_EQ(0, ours.error);
        ASSERT_EQ(c.width, reference.width);
        ASSERT_EQ(c.height, reference.height);
        ASSERT_EQ(reference.width, ours.pixels.width);
        ASSERT_EQ(reference.height, ours.pixels.height);
        if (c.channels == 1)
            EXPECT_LE(MaxDifference(reference, ours.pixels), 1);
        else
            EXPECT_GE(Psnr(reference, ours.pixels), 48.0);
    }
}

// Three components are R, G, B or Y, Cb, Cr as libjpeg tells them: a JFIF
// segment means YCbCr; else an Adobe segment's transform says (0 RGB);
// else identifiers 'R' 'G' 'B' mean RGB. Each variant of one cjpeg -rgb
// file, edited byte by byte, decodes as djpeg decodes it, through the
// decoder alone and through the reader.
TEST(JpegPeer, TellsRgbFromYcbcrAsDjpegDoes)
{
    Pipeline pipeline;
    const Pixels source = MakePicture(40, 24, 3, 9);
    WritePnm(Scratch("coding.pnm"), source);
    ASSERT_TRUE(RunPeer("cjpeg -rgb -quality 90 -outfile " + Scratch("coding.jpg") + " " + Scratch("coding.pnm"),
                        {Scratch("coding.jpg")}));
    const std::vector<uint8_t> rgb = ReadFile(Scratch("coding.jpg"));
    const std::vector<uint8_t> jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const struct {
        const char* name;
        bool jfif;
        int32_t transform;  // of the Adobe segment; -1: none
        uint8_t ids[3];
    } variants[] = {
        {"Adobe 0, ids R G B", false, 0, {'R', 'G', 'B'}},
        {"Adobe 0, ids 1 2 3", false, 0, {1, 2, 3}},
        {"ids R G B alone", false, -1, {'R', 'G', 'B'}},
        {"ids 1 2 3 alone", false, -1, {1, 2, 3}},
        {"ids r g b alone", false, -1, {'r', 'g', 'b'}},
        {"Adobe 1, ids R G B", false, 1, {'R', 'G', 'B'}},
        {"JFIF and Adobe 0", true, 0, {'R', 'G', 'B'}},
        {"JFIF, ids R G B", true, -1, {'R', 'G', 'B'}},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        Segments s(rgb);
        const size_t adobe = s.Index(0xFFEE);
        ASSERT_LT(adobe, s.list.size());
        if (v.transform < 0)
            s.list.erase(s.list.begin() + static_cast<std::ptrdiff_t>(adobe));
        else
            s.list[adobe].second.at(11) = static_cast<uint8_t>(v.transform);
        if (v.jfif)
            s.Insert(0, 0xFFE0, jfif);
        for (int i = 0; i < 3; ++i)
            s.Body(0xFFC0).at(6 + 3 * i) = s.Body(0xFFDA).at(1 + 2 * i) = v.ids[i];
        const std::vector<uint8_t> file = s.Build();
        WriteFile(Scratch("coding_variant.jpg"), file);
        ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + Scratch("coding_variant.ref") + " " +
                                Scratch("coding_variant.jpg"),
                            {Scratch("coding_variant.ref")}));
        const Pixels reference = ReadPnm(Scratch("coding_variant.ref"));
        ASSERT_EQ(source.width, reference.width);
        ASSERT_EQ(source.height, reference.height);
        for (const Decoded& ours : {Decode(pipeline, file), DecodeThroughReader(pipeline, file)}) {
            ASSERT_EQ(0, ours.error);
            EXPECT_GE(Psnr(reference, ours.pixels), 48.0);
        }
    }
}

// Squares of one colour (the primaries, whose conversion clamps) beside
// squares of noise, on the MCU grid of every sampling: whole MCUs of flat
// blocks, each block slot going from flat to busy and back. The luma stays
// well inside 0-255, where djpeg, which clamps it before the conversion,
// and we agree.
TEST(JpegPeer, DecodesFlatMcusBesideBusyOnesLikeDjpeg)
{
    const uint8_t kColours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {230, 230, 230}, {25, 25, 25},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128}, {90, 60, 20}};
    Pixels picture{173, 109, 3, std::vector<uint8_t>(173 * 109 * 3)};
    uint32_t state = 5;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const int32_t square = y / 16 * 11 + x / 16;
            for (int32_t c = 0; c < 3; ++c) {
                state = state * 1664525u + 1013904223u;
                const uint8_t noise = static_cast<uint8_t>(88 + (state >> 24) % 81);
                picture.At(x, y, c) = square % 3 == 2 ? noise : kColours[square % 10][c];
            }
        }
    const std::string pnm = Scratch("flat_squares.pnm");
    WritePnm(pnm, picture);
    Pipeline pipeline;
    for (const char* options : {"-quality 90 -sample 2x2", "-quality 75 -sample 2x1", "-quality 95 -sample 1x2",
                                "-quality 60 -sample 1x1"}) {
        SCOPED_TRACE(options);
        const std::string jpg = Scratch("flat_squares.jpg"), ref = Scratch("flat_squares.ref");
        ASSERT_TRUE(RunPeer(std::string("cjpeg ") + options + " -outfile " + jpg + " " + pnm, {jpg}));
        ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + ref + " " + jpg, {ref}));
        const Decoded ours = Decode(pipeline, ReadFile(jpg));
        ASSERT_EQ(0, ours.error);
        ASSERT_EQ(PnmSize(ref), std::make_pair(picture.width, picture.height));
        // The two colour conversions round differently, by 1 at most.
        EXPECT_LE(MaxDifference(ReadPnm(ref), ours.pixels), 1);
    }
}

// Our reduced scales come out of the inverse DCT, libjpeg's out of its own
// reduced transforms, so they differ: at 1/4 both use the same 2x2 transform
// (grey identical, colour within 1 unless chroma is subsampled twice); at 1/2
// we transform the low-frequency quarter at full size and keep every second
// sample; at 1/8 we keep the top-left sample of the 2x2 result where libjpeg
// keeps the block's mean. libjpeg rounds the scaled size up, we round it
// down but keep at least one pixel: the common part is compared. Minimum
// PSNR per scale, in dB:
// R, G and B sampled 2x2, 1x1, 1x1 bring the subsampled components' error
// into two channels whole, where YCbCr shares chroma's out among three.
struct ScaleTolerance {
    int32_t scale;
    double grey, color, color420, rgb420;
};
const ScaleTolerance kScaleTolerances[] = {
    {2, 32.0, 32.0, 30.0, 27.5},
    {4, 99.0, 60.0, 30.0, 27.5},
    {8, 22.0, 22.0, 20.0, 20.0},
};

TEST(JpegPeer, DecodesScaledWithinTheToleranceOfDjpeg)
{
    Pipeline pipeline;
    for (const DecodeCase& c : kDecodeCases) {
        const Pixels source = MakePicture(c.width, c.height, c.channels, 7);
        WritePnm(Scratch(std::string(c.name) + "_s.pnm"), source);
        const std::string jpg = Scratch(std::string(c.name) + "_s.jpg");
        ASSERT_TRUE(RunPeer(std::string("cjpeg ") + c.options + " -outfile " + jpg + " " +
                                Scratch(std::string(c.name) + "_s.pnm"),
                            {jpg}));
        for (const ScaleTolerance& t : kScaleTolerances) {
            SCOPED_TRACE(testing::Message() << c.name << " 1/" << t.scale);
            const std::string ref = Scratch(std::string(c.name) + "_s.ref");
            ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -scale 1/" + std::to_string(t.scale) + " -outfile " +
                                    ref + " " + jpg,
                                {ref}));
            const Pixels reference = ReadPnm(ref);
            // libjpeg rounds the scaled size up.
            ASSERT_EQ((c.width + t.scale - 1) / t.scale, reference.width);
            ASSERT_EQ((c.height + t.scale - 1) / t.scale, reference.height);
            const Decoded ours = Decode(pipeline, ReadFile(jpg), t.scale);
            ASSERT_EQ(0, ours.error);
            EXPECT_EQ(ours.pixels.width, std::max(1, c.width / t.scale));
            EXPECT_EQ(ours.pixels.height, std::max(1, c.height / t.scale));
            const int32_t w = std::min(reference.width, ours.pixels.width);
            const int32_t h = std::min(reference.height, ours.pixels.height);
            const bool twice = std::string(c.options).find("2x2") != std::string::npos;
            const bool rgb = std::string(c.options).find("-rgb") != std::string::npos;
            const double least = c.channels == 1 ? t.grey : !twice ? t.color : rgb ? t.rgb420 : t.color420;
            EXPECT_GE(Psnr(Crop(reference, w, h), Crop(ours.pixels, w, h)), least);
        }
    }
}

namespace {

// cjpeg's options for the sampling of a level.
const char* SamplingOption(int32_t level)
{
    return level == 1 ? "2x2,1x1,1x1" : (level <= 3 ? "2x1,1x1,1x1" : "1x1,1x1,1x1");
}

void WriteQuantTables(const std::string& path, int32_t level)
{
    std::ostringstream text;
    for (const uint8_t* table : {quarnite::CJpegEncoder::LuminanceTable(level), quarnite::CJpegEncoder::ChrominanceTable(level)}) {
        for (int i = 0; i < 64; ++i)
            text << static_cast<int>(table[i]) << ((i % 8 == 7) ? "\n" : " ");
        text << "\n";
    }
    const std::string s = text.str();
    WriteFile(path, std::vector<uint8_t>(s.begin(), s.end()));
}

} // namespace

TEST(JpegPeer, EncodedFilesAreStrictlyValidAndDecodeInImageMagick)
{
    Pipeline pipeline;
    for (int32_t level = 1; level <= 5; ++level)
        for (int32_t channels : {1, 3})
            for (int32_t width : {1, 17, 77}) {
                SCOPED_TRACE(testing::Message() << "level " << level << " channels " << channels << " width " << width);
                const Pixels source = MakePicture(width, 51, channels, 11, 40);
                int32_t error = -1;
                const std::vector<uint8_t> file = Encode(pipeline, source, level, &error);
                ASSERT_EQ(0, error);
                const std::string jpg = Scratch("ours.jpg");
                WriteFile(jpg, file);
                const std::string ref = Scratch("ours.ref"), magick = Scratch("ours_im.pnm");
                EXPECT_TRUE(RunPeer("djpeg -strict -pnm -outfile " + ref + " " + jpg, {ref}));
                EXPECT_EQ(PnmSize(ref), std::make_pair(width, 51));
                EXPECT_TRUE(RunPeer("convert " + jpg + " " + magick, {magick}));
                EXPECT_EQ(PnmSize(magick), std::make_pair(width, 51));
            }
}

// The same tables, sampling and transform in cjpeg give the same quality;
// our chroma takes every second pixel where cjpeg averages, hence a tolerance.
TEST(JpegPeer, QualityOfEachLevelMatchesCjpegWithTheSameTables)
{
    // Two decoders of one file differ by the rounding of their transforms
    // and upsampling: measured 63.5 dB at worst (colour), none in grey.
    constexpr double kDecodersAgree = 55;
    Pipeline pipeline;
    for (int32_t level = 1; level <= 5; ++level)
        for (int32_t channels : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "level " << level << " channels " << channels);
            const Pixels source = MakePhoto(203, 131, channels, 5);
            int32_t error = -1;
            const std::string ours = Scratch("quality_ours.jpg");
            WriteFile(ours, Encode(pipeline, source, level, &error));
            ASSERT_EQ(0, error);
            WritePnm(Scratch("quality.pnm"), source);
            WriteQuantTables(Scratch("quality.txt"), level);
            const std::string theirs = Scratch("quality_cjpeg.jpg");
            const std::string oursRef = Scratch("quality_ours.ref"), theirsRef = Scratch("quality_cjpeg.ref");
            ASSERT_TRUE(RunPeer(std::string("cjpeg -quality 50 -baseline -qtables ") + Scratch("quality.txt") +
                                    " -qslots 0,1,1 -sample " + SamplingOption(level) + " -dct " +
                                    (level == 5 ? "int" : "fast") + " -outfile " + theirs + " " + Scratch("quality.pnm"),
                                {theirs}));
            ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + oursRef + " " + ours, {oursRef}));
            ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + theirsRef + " " + theirs, {theirsRef}));
            ASSERT_EQ(PnmSize(oursRef), std::make_pair(source.width, source.height));
            ASSERT_EQ(PnmSize(theirsRef), std::make_pair(source.width, source.height));
            // djpeg's picture of our file must be what our decoder makes of it:
            // a wrong djpeg would fail both files alike and pass. cjpeg's file
            // is then held to the source through a djpeg so checked.
            const Decoded oursByUs = Decode(pipeline, ReadFile(ours));
            ASSERT_EQ(0, oursByUs.error);
            EXPECT_GE(Psnr(oursByUs.pixels, ReadPnm(oursRef)), kDecodersAgree) << "djpeg's picture of our file";
            const double ourPsnr = Psnr(source, ReadPnm(oursRef));
            const double theirPsnr = Psnr(source, ReadPnm(theirsRef));
            EXPECT_NEAR(ourPsnr, theirPsnr, 0.5);
        }
}

// A JFIF file with a JFXX thumbnail, an ICC profile and IPTC data, as the writer makes it.
TEST(JpegPeer, WrittenJfifFilesPassDjpegAndExiftool)
{
    Pipeline pipeline;
    IVorlatTagControl* tags = nullptr;
    ASSERT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags)));
    // Only the profile's size field is read by exiftool here.
    std::vector<uint8_t> profile(70000, 0);
    profile[1] = 0x01, profile[2] = 0x11, profile[3] = 0x70;  // 70000
    ASSERT_EQ(0, Cause(tags->AddTag(0x8773)));
    ASSERT_EQ(0, Cause(tags->SetTagValue(0x8773, kTagTypeBytes, static_cast<uint32_t>(profile.size()), profile.data(), 0)));
    std::vector<uint8_t> iptc = {0x1C, 0x02, 0x78, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(0, Cause(tags->AddTag(0x83BB)));
    TagItemRequest request = {1, static_cast<uint32_t>(iptc.size()), iptc.data()};
    ASSERT_EQ(0, Cause(tags->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));

    const Pixels source = MakePhoto(97, 61, 3, 2);
    IVorlatImage* image = pipeline.ImageOf(source);
    IVorlatImage* thumbnail = pipeline.ImageOf(MakePhoto(32, 20, 3, 3));
    ASSERT_EQ(0, Cause(image->SetResolution(240)));
    Memory out(std::vector<uint8_t>(1 << 20, 0), false);
    {
        quarnite::CJpegWriter writer(out.get(), tags, 0x10, 3);
        IVorlatDataSource* sources[1] = {thumbnail};
        ASSERT_EQ(0, Cause(writer.BeginSave(image, sources, 1)));
        while (!writer.IsFinished())
            ASSERT_EQ(0, Cause(writer.Execute()));
    }
    const std::string path = Scratch("written.jpg");
    WriteFile(path, out.Written());
    const std::string ref = Scratch("written.ref"), magick = Scratch("written.pnm");
    EXPECT_TRUE(RunPeer("djpeg -strict -pnm -outfile " + ref + " " + path, {ref}));
    EXPECT_EQ(PnmSize(ref), std::make_pair(97, 61));
    EXPECT_TRUE(RunPeer("convert " + path + " " + magick, {magick}));
    EXPECT_EQ(PnmSize(magick), std::make_pair(97, 61));
    std::string text;
    EXPECT_TRUE(RunPeer("exiftool -validate -error -warning -a " + path, {}, &text));
    // The made-up profile earns a warning about its tag table; the structure of the file must earn no error.
    EXPECT_NE(std::string::npos, text.find("Validate")) << text;
    EXPECT_EQ(std::string::npos, text.find("Error")) << text;
    std::string res;
    EXPECT_TRUE(RunPeer("exiftool -s3 -XResolution " + path, {}, &res));
    EXPECT_EQ("240\n", res);
    image->Destroy();
    thumbnail->Destroy();
    tags->Destroy();
}

namespace {
std::string TagText(IVorlatTagControl* tags, TagId id)
{
    if (!tags->IsExist(id, 0))
        return "(none)";
    std::string text(tags->GetTagSize(id, 0), '\0');
    EXPECT_EQ(0, Cause(tags->GetTagValue(id, kTagTypeText, static_cast<uint32_t>(text.size()), text.data(), 0)));
    return text.c_str();
}
} // namespace

// An Exif JPEG made by exiftool: its Exif and GPS tags and its thumbnail are read.
TEST(JpegPeer, ReadsExifWrittenByExiftool)
{
    Pipeline pipeline;
    const Pixels small = MakePhoto(32, 24, 3, 4);
    const std::string path = Scratch("exiftool.jpg");
    const std::string thumbPath = Scratch("exiftool_thumb.jpg");
    WriteFile(path, Encode(pipeline, MakePhoto(64, 48, 3, 3), 4));
    WriteFile(thumbPath, Encode(pipeline, small, 5));
    ASSERT_TRUE(RunPeer("exiftool -q -overwrite_original -Make=Peer -Model='Peer One' "
                        "'-DateTimeOriginal=2024:05:06 07:08:09' -GPSLatitude=48.5 -GPSLatitudeRef=N "
                        "'-ThumbnailImage<=" + thumbPath + "' " + path,
                        {}));

    IVorlatTagControl* tags = nullptr;
    ASSERT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags)));
    Memory in(ReadFile(path));
    int32_t format = 0;
    ASSERT_EQ(0, Cause(quarnite::ProbeJpeg(in.get(), &format)));
    EXPECT_EQ(0x20, format);
    quarnite::CJpegReader reader(in.get(), tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    EXPECT_EQ("Peer", TagText(tags, 0x10F));
    EXPECT_EQ("Peer One", TagText(tags, 0x110));
    EXPECT_EQ("2024:05:06 07:08:09", TagText(tags, 0x9003));
    EXPECT_TRUE(tags->IsExist(0x30001, 0));  // the latitude reference
    EXPECT_TRUE(tags->IsExist(0x30002, 0));  // the latitude itself
    ASSERT_EQ(1, reader.GetThumbnailCount());
    int32_t width = 0;
    EXPECT_EQ(0, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(32, width);
    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.LoadThumbnail(1, image)));
    EXPECT_GE(Psnr(small, Pipeline::PixelsOf(image)), 40.0);
    image->Destroy();
    tags->Destroy();
}

// An Exif JPEG as the writer makes it passes exiftool's validation and djpeg.
TEST(JpegPeer, WrittenExifJpegPassesExiftool)
{
    Pipeline pipeline;
    IVorlatTagControl* tags = nullptr;
    ASSERT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags)));
    const std::string make = "Maker";
    ASSERT_EQ(0, Cause(tags->AddTag(0x10F)));
    ASSERT_EQ(0, Cause(tags->SetTagValue(0x10F, kTagTypeText, 6, make.c_str(), 0)));
    IVorlatImage* image = pipeline.ImageOf(MakePhoto(97, 61, 3, 2));
    IVorlatImage* thumbnail = pipeline.ImageOf(MakePhoto(32, 20, 3, 3));
    ASSERT_EQ(0, Cause(image->SetResolution(240)));
    Memory out(std::vector<uint8_t>(1 << 20, 0), false);
    {
        quarnite::CJpegWriter writer(out.get(), tags, 0x20, 3);
        IVorlatDataSource* sources[1] = {thumbnail};
        ASSERT_EQ(0, Cause(writer.BeginSave(image, sources, 1)));
        while (!writer.IsFinished())
            ASSERT_EQ(0, Cause(writer.Execute()));
    }
    const std::string path = Scratch("written_exif.jpg");
    WriteFile(path, out.Written());
    const std::string ref = Scratch("written_exif.ref");
    EXPECT_TRUE(RunPeer("djpeg -strict -pnm -outfile " + ref + " " + path, {ref}));
    EXPECT_EQ(PnmSize(ref), std::make_pair(97, 61));
    std::string text;
    EXPECT_TRUE(RunPeer("exiftool -validate -error -warning -a " + path, {}, &text));
    EXPECT_EQ(std::string::npos, text.find("Error")) << text;
    EXPECT_NE(std::string::npos, text.find("Validate")) << text;
    std::string values;
    EXPECT_TRUE(RunPeer("exiftool -s3 -Make -XResolution " + path, {}, &values));
    EXPECT_EQ("Maker\n240\n", values);
    image->Destroy();
    thumbnail->Destroy();
    tags->Destroy();
}

namespace {
// A peer's standard output and error together; a failure of the run is the test's.
std::string Capture(const std::string& command)
{
    std::string out;
    EXPECT_TRUE(RunPeer(command + " 2>&1", {}, &out));
    return out;
}

// djpeg decodes the file strictly to the size given.
void ExpectDjpegDecodes(const std::string& path, int width, int height)
{
    const std::string ref = path + ".ref";
    EXPECT_TRUE(RunPeer("djpeg -strict -pnm -outfile " + ref + " " + path, {ref}));
    EXPECT_EQ(PnmSize(ref), std::make_pair(width, height));
}

// Tag numbers of IFD 0 of a TIFF structure.
std::vector<uint16_t> Ifd0Tags(const std::vector<uint8_t>& tiff)
{
    const bool big = tiff.at(0) == 'M';
    auto get = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(tiff.at(at + i)) << (8 * (big ? bytes - 1 - i : i));
        return v;
    };
    std::vector<uint16_t> tags;
    const uint32_t ifd = get(4, 4);
    for (uint32_t i = 0, n = get(ifd, 2); i < n; ++i)
        tags.push_back(static_cast<uint16_t>(get(ifd + 2 + 12 * i, 2)));
    return tags;
}

// The TIFF structure of the first Exif APP1 segment; empty when there is none.
std::vector<uint8_t> ExifBlock(const std::vector<uint8_t>& jpeg)
{
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA;) {
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == 0xE1 && length >= 8 && std::memcmp(&jpeg[at + 4], "Exif\0\0", 6) == 0)
            return std::vector<uint8_t>(jpeg.begin() + static_cast<std::ptrdiff_t>(at + 10),
                                        jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    return {};
}

void SetTag(IVorlatTagControl* tags, TagId id, uint32_t type, const void* value, uint32_t bytes)
{
    ASSERT_EQ(0, Cause(tags->AddTag(id)));
    ASSERT_EQ(0, Cause(tags->SetTagValue(id, type, bytes, value, 0)));
}

// Lines of a tool's report that name a warning or an error, but for exiftool's
// count of them and its note that it cannot decode the maker's maker note.
std::string Complaints(const std::string& report)
{
    std::string found;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if ((line.find("arning") != std::string::npos || line.find("rror") != std::string::npos) &&
            line.rfind("Validate ", 0) != 0 && line.find("[minor] Unrecognized MakerNotes") == std::string::npos)
            found += line + "\n";
    return found;
}
} // namespace

// The GPS directory is written only for a store with GPS tags: a directory of
// no entries is refused by libtiff and flagged by exiftool. With GPS tags the
// store holds GPSVersionID and GPSProcessingMethod (an unknown tag kept in
// group 6) as a camera writes them, since the writer writes only what the
// store holds; the values come back through exiftool and our reader. TIFF in
// both byte orders, Exif JPEG, and JFIF with its Exif block.
TEST(JpegPeer, TheGpsDirectoryIsWrittenOnlyForGpsTagsAndPassesTheTools)
{
    Pipeline pipeline;
    const Pixels photo = MakePhoto(41, 27, 3, 5);
    for (bool gps : {false, true}) {
        IVorlatTagControl* tags = nullptr;
        ASSERT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags)));
        SetTag(tags, 0x10F, kTagTypeText, "Maker", 6);
        SetTag(tags, 0x110, kTagTypeText, "Model 1", 8);
        const double exposure = 0.004;
        SetTag(tags, 0x829A, kTagTypeDoubles, &exposure, 8);
        SetTag(tags, 0x9003, kTagTypeText, "2024:05:06 07:08:09", 20);
        if (gps) {
            const uint8_t version[4] = {2, 2, 0, 0};
            const uint32_t north = 0;
            const double latitude[3] = {48, 8, 30};
            SetTag(tags, 0x30000, kTagTypeBytes, version, 4);
            SetTag(tags, 0x30001, kTagTypeLongs, &north, 4);
            SetTag(tags, 0x30002, kTagTypeDoubles, latitude, 24);
            const uint8_t method[11] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'G', 'P', 'S'};
            ASSERT_EQ(0, Cause(tags->AddUkTag(27, 7, 6)));
            ASSERT_EQ(0, Cause(tags->SetTagValue(27, 7, sizeof method, method, 6)));
        }
        struct Output { const char* name; int32_t format; bool big; } outputs[] = {
            {"tiff_le.tif", kFormatTiff, false}, {"tiff_be.tif", kFormatTiff, true},
            {"exif.jpg", kFormatExifJpeg, false}, {"jfif.jpg", kFormatJpeg, false},
        };
        for (const Output& o : outputs) {
            SCOPED_TRACE(testing::Message() << o.name << (gps ? " with GPS" : " without GPS"));
            Memory out(std::vector<uint8_t>(1 << 20, 0), false);
            IVorlatImage* image = pipeline.ImageOf(photo);
            IVorlatFormatWriter* writer = nullptr;
            if (o.format == kFormatTiff)
                writer = new quarnite::CTiffWriter(out.get(), tags, o.format, 0, o.big);
            else
                writer = new quarnite::CJpegWriter(out.get(), tags, o.format, 3);
            int32_t error = Cause(writer->BeginSave(image, nullptr, 0));
            while (!error && !writer->IsFinished())
                error = Cause(writer->Execute());
            delete writer;
            image->Destroy();
            ASSERT_EQ(0, error);
            const std::vector<uint8_t> file = out.Written();
            const bool jpeg = o.format != kFormatTiff;
            const std::vector<uint8_t> block = jpeg ? ExifBlock(file) : file;
            ASSERT_FALSE(block.empty());
            const std::vector<uint16_t> ifd0 = Ifd0Tags(block);
            EXPECT_EQ(gps, std::find(ifd0.begin(), ifd0.end(), 34853) != ifd0.end());
            EXPECT_NE(ifd0.end(), std::find(ifd0.begin(), ifd0.end(), 34665));

            const std::string path = Scratch(o.name);
            WriteFile(path, file);
            std::string report;
            if (jpeg) {
                ExpectDjpegDecodes(path, photo.width, photo.height);
            } else {
                report = Capture("tiffinfo " + path);
                EXPECT_NE(std::string::npos, report.find("Image Width: 41 Image Length: 27")) << report;
                EXPECT_EQ("", Complaints(report)) << report;
            }
            report = Capture("exiftool -validate -warning -error -a " + path);
            EXPECT_NE(std::string::npos, report.find("Validate")) << report;
            EXPECT_EQ("", Complaints(report)) << report;
            report = Capture("exiftool -n -s3 -Make -GPSVersionID -GPSLatitudeRef -GPSLatitude -GPSProcessingMethod " +
                             path);
            EXPECT_EQ(gps ? "Maker\n2 2 0 0\nN\n48.1416666666667\nGPS\n" : "Maker\n", report);

            if (jpeg) {
                Memory in(file);
                IVorlatTagControl* back = nullptr;
                ASSERT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&back)));
                quarnite::CJpegReader reader(in.get(), back);
                ASSERT_EQ(0, Cause(reader.LoadTags()));
                EXPECT_EQ(gps, back->IsExist(0x30000, 0));
                EXPECT_EQ(gps, back->IsExist(0x30001, 0));
                if (gps) {
                    double latitude[3] = {};
                    EXPECT_EQ(0, Cause(back->GetTagValue(0x30002, kTagTypeDoubles, 24, latitude, 0)));
                    EXPECT_EQ(48.0, latitude[0]);
                    EXPECT_EQ(8.0, latitude[1]);
                    EXPECT_EQ(30.0, latitude[2]);
                }
                back->Destroy();
            }
        }
        tags->Destroy();
    }
}

namespace {
// The file read into a new store, updated after `change` edited the store.
template <typename Change>
std::vector<uint8_t> Updated(const std::vector<uint8_t>& file, Change change)
{
    Memory in(file);
    IVorlatTagControl* tags = nullptr;
    EXPECT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags)));
    quarnite::CJpegReader reader(in.get(), tags);
    EXPECT_EQ(0, Cause(reader.LoadTags()));
    change(tags);
    Memory out(std::vector<uint8_t>(file.size() + (1 << 17), 0), false);
    EXPECT_EQ(0, Cause(reader.Update(out.get())));
    tags->Destroy();
    return out.Written();
}

void SetCaption(IVorlatTagControl* tags, const std::string& text)
{
    TagItemRequest request{kTagIptcCaption, static_cast<uint32_t>(text.size() + 1), const_cast<char*>(text.c_str())};
    ASSERT_EQ(0, Cause(tags->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
}
} // namespace

// What exiftool reads from files updated with a changed artist and caption:
// a camera-like file that exiftool wrote, whose orientation and Exif image
// size must survive, and a file without Exif whose IPTC block is the second
// Photoshop resource and which carries a multi-picture APP2 segment.
TEST(JpegPeer, UpdatedFilesKeepTheirMetadataForExiftool)
{
    Pipeline pipeline;
    const std::vector<uint8_t> plain = Encode(pipeline, MakePhoto(64, 48, 3, 3), 4);
    const std::string camera = Scratch("update_camera.jpg");
    WriteFile(camera, plain);
    ASSERT_TRUE(RunPeer("exiftool -q -n -overwrite_original -Make=Peer -Orientation=6 -Artist=Old "
                        "-ExifImageWidth=64 -ExifImageHeight=48 -IPTC:Caption-Abstract=Old " + camera));

    auto segment = [](uint8_t marker, const std::vector<uint8_t>& body) {
        std::vector<uint8_t> out = {0xFF, marker, static_cast<uint8_t>((body.size() + 2) >> 8),
                                    static_cast<uint8_t>(body.size() + 2)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    const std::vector<uint8_t> jfif = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0});
    const std::vector<uint8_t> mpf = segment(0xE2, {'M', 'P', 'F', 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x00, 0xB0,
                                                    7, 0, 4, 0, 0, 0, '0', '1', '0', '0', 0, 0, 0, 0});
    std::vector<uint8_t> photoshop = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0,
                                      // ResolutionInfo: 72 dpi both ways
                                      '8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16,
                                      0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1,
                                      '8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 8,
                                      0x1C, 0x02, 0x78, 0x00, 0x03, 'O', 'l', 'd'};
    std::vector<uint8_t> bare(plain.begin(), plain.begin() + 2);
    for (const auto& s : {jfif, mpf, segment(0xED, photoshop)})
        bare.insert(bare.end(), s.begin(), s.end());
    bare.insert(bare.end(), plain.begin() + 2, plain.end());

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string expected;  // Orientation, ExifImageWidth, ExifImageHeight, Artist, caption, MPFVersion
    } cases[] = {
        {"camera", ReadFile(camera), "6\n64\n48\nNew\nNew caption\n"},
        {"no Exif", bare, "1\n64\n48\nNew\nNew caption\n0100\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        const std::vector<uint8_t> updated = Updated(c.file, [](IVorlatTagControl* tags) {
            SetTag(tags, 0x13B, kTagTypeText, "New", 4);
            SetCaption(tags, "New caption");
        });
        const std::string path = Scratch(std::string("updated_") + (c.file == bare ? "bare" : "camera") + ".jpg");
        WriteFile(path, updated);
        ExpectDjpegDecodes(path, 64, 48);
        const std::string report = Capture("exiftool -validate -warning -error -a " + path);
        EXPECT_NE(std::string::npos, report.find("Validate")) << report;
        EXPECT_EQ("", Complaints(report)) << report;
        EXPECT_EQ(c.expected, Capture("exiftool -n -s3 -Orientation -ExifImageWidth -ExifImageHeight -Artist "
                                      "-IPTC:Caption-Abstract -MPFVersion " + path));
    }
}

namespace {

// cjpeg's scan scripts: a baseline frame's components in several scans, one
// a component or grouped, in any order, RGB and YCbCr, at every sampling
// read, with restart intervals (one of rows, a count that differs scan by
// scan) and with Huffman tables optimised for each scan (a table redefined
// between scans).
struct ScanCase {
    const char* name;
    int32_t width, height;
    const char* options;  // for cjpeg
    const char* script;   // its scans, one per ';'
};

const ScanCase kScanCases[] = {
    {"rgb444", 61, 37, "-rgb -sample 1x1 -quality 85", "0;1;2;"},
    {"ycc444", 61, 37, "-sample 1x1 -quality 85", "0;1;2;"},
    {"ycc422", 77, 29, "-sample 2x1 -quality 75", "0;1;2;"},
    {"ycc440", 35, 53, "-sample 1x2 -quality 92", "0;1;2;"},
    {"ycc420", 101, 83, "-sample 2x2 -quality 95", "0;1;2;"},
    {"ycc420_restart_rows", 150, 90, "-sample 2x2 -quality 60 -restart 1", "0;1;2;"},
    {"ycc420_restart_optimised", 97, 41, "-sample 2x2 -quality 70 -restart 5B -optimize", "0;1;2;"},
    {"ycc420_chroma_together", 101, 83, "-sample 2x2 -quality 90", "0;1 2;"},
    {"ycc422_luma_with_cb_restart", 77, 29, "-sample 2x1 -quality 80 -restart 2B", "0 1;2;"},
    {"ycc420_chroma_first", 101, 83, "-sample 2x2 -quality 90", "2;0;1;"},
    {"rgb420_restart", 101, 83, "-rgb -sample 2x2 -quality 95 -restart 3B", "0;1;2;"},
    {"ycc420_tiny", 1, 1, "-sample 2x2 -quality 90", "0;1;2;"},
};

// The file of a case made by cjpeg with its scan script, or in one scan.
std::vector<uint8_t> MakeScanCase(const ScanCase& c, bool script)
{
    const std::string base = Scratch(std::string("scans_") + c.name);
    WritePnm(base + ".pnm", MakePicture(c.width, c.height, 3, 13));
    std::string text;
    for (const char* at = c.script; *at; ++at)
        text += *at == ';' ? std::string(";\n") : std::string(1, *at);
    WriteFile(base + ".txt", std::vector<uint8_t>(text.begin(), text.end()));
    const std::string jpg = base + (script ? ".jpg" : "_one.jpg");
    EXPECT_TRUE(RunPeer(std::string("cjpeg ") + c.options + (script ? " -scans " + base + ".txt" : "") +
                            " -outfile " + jpg + " " + base + ".pnm",
                        {jpg}));
    return ReadFile(jpg);
}

// Where each scan header of a file begins (FF DA: the entropy-coded data
// holds no such pair).
std::vector<size_t> ScanHeaders(const std::vector<uint8_t>& file)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
            at.push_back(i);
    return at;
}

} // namespace

// Each decodes whole as djpeg decodes it, through the decoder and the reader,
// and to the very pixels of the same picture coded in one scan at every scale.
TEST(JpegPeer, DecodesComponentsInSeveralScansLikeDjpegAndLikeOneScan)
{
    Pipeline pipeline;
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = MakeScanCase(c, true);
        const std::vector<uint8_t> oneScan = MakeScanCase(c, false);
        ASSERT_EQ(static_cast<size_t>(std::count(c.script, c.script + std::strlen(c.script), ';')),
                  ScanHeaders(file).size());
        const std::string jpg = Scratch(std::string("scans_") + c.name + ".jpg");
        const std::string ref = Scratch(std::string("scans_") + c.name + ".ref");
        ASSERT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + ref + " " + jpg, {ref}));
        const Pixels reference = ReadPnm(ref);
        ASSERT_EQ(c.width, reference.width);
        ASSERT_EQ(c.height, reference.height);
        for (const Decoded& ours : {Decode(pipeline, file), DecodeThroughReader(pipeline, file)}) {
            ASSERT_EQ(0, ours.error);
            ASSERT_EQ(3, ours.pixels.channels);
            ASSERT_EQ(reference.width, ours.pixels.width);
            ASSERT_EQ(reference.height, ours.pixels.height);
            EXPECT_GE(Psnr(reference, ours.pixels), 48.0);
        }
        for (int32_t scale : {1, 2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << "1/" << scale);
            const Decoded single = Decode(pipeline, oneScan, scale);
            const Decoded ours = Decode(pipeline, file, scale);
            ASSERT_EQ(0, single.error);
            ASSERT_EQ(0, ours.error);
            EXPECT_EQ(single.pixels.data, ours.pixels.data);
        }
    }
}

// The same files cut short in a later scan, ended after the first scan, or
// with a later scan naming a component that had its scan or one the frame
// has not, are refused, through the decoder and the reader.
TEST(JpegPeer, RefusesCjpegScansCutShortOrNamingAComponentAgain)
{
    Pipeline pipeline;
    for (const ScanCase& c : {kScanCases[1], kScanCases[5]}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = MakeScanCase(c, true);
        const std::vector<size_t> scans = ScanHeaders(file);
        ASSERT_EQ(3u, scans.size());
        auto cut = [&](size_t size) { return std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)); };
        std::vector<uint8_t> firstOnly = cut(scans[1]);
        firstOnly.insert(firstOnly.end(), {0xFF, 0xD9});
        std::vector<uint8_t> lumaAgain = file, unknown = file;
        lumaAgain[scans[2] + 5] = file[scans[0] + 5];
        unknown[scans[1] + 5] = 9;
        const struct {
            const char* name;
            std::vector<uint8_t> file;
            int32_t error;  // -1: any
        } cases[] = {
            {"EOI after the first scan", firstOnly, quarnite::kErrJpegScanMissing},
            {"cut in the second scan's data", cut((scans[1] + scans[2]) / 2), -1},
            {"cut before the third scan", cut(scans[2]), -1},
            {"cut in the third scan's data", cut((scans[2] + file.size()) / 2), -1},
            {"the third scan names the luma", lumaAgain, quarnite::kErrJpegScanRepeated},
            {"the second scan names no component of the frame", unknown, quarnite::kErrJpegScanComponent},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.name);
            for (const Decoded& ours : {Decode(pipeline, k.file), DecodeThroughReader(pipeline, k.file)}) {
                if (k.error < 0)
                    EXPECT_NE(0, ours.error);
                else
                    EXPECT_EQ(k.error, ours.error);
            }
        }
    }
}

namespace {

// djpeg's verdict on a file: its exit status (0 clean, 2 after a warning,
// 1 refused) and what it said, with its pixels beside.
struct DjpegVerdict {
    int status = -1;
    std::string said;
};

DjpegVerdict Djpeg(const std::string& name, const std::vector<uint8_t>& file)
{
    const std::string jpg = Scratch(name + ".jpg"), out = Scratch(name + ".djpeg");
    WriteFile(jpg, file);
    DjpegVerdict verdict;
    const std::string status = Scratch(name + ".status"), said = Scratch(name + ".said");
    EXPECT_TRUE(RunPeer("djpeg -dct int -nosmooth -pnm -outfile " + out + " " + jpg + " 2> " + said + "; echo $? > " +
                            status,
                        {status}));
    const std::vector<uint8_t> code = ReadFile(status), text = ReadFile(said);
    verdict.status = std::atoi(std::string(code.begin(), code.end()).c_str());
    verdict.said.assign(text.begin(), text.end());
    return verdict;
}

// A picture made by cjpeg with `options`, in one scan or a scan a component.
std::vector<uint8_t> Cjpeg(const std::string& name, int32_t width, int32_t height, const std::string& options,
                           bool scans)
{
    const std::string base = Scratch(name);
    WritePnm(base + ".pnm", MakePhoto(width, height, 3, 5));
    WriteFile(base + ".txt", {'0', ';', '\n', '1', ';', '\n', '2', ';', '\n'});
    const std::string jpg = base + ".jpg";
    EXPECT_TRUE(RunPeer("cjpeg " + options + (scans ? " -scans " + base + ".txt" : "") + " -outfile " + jpg + " " +
                            base + ".pnm",
                        {jpg}));
    return ReadFile(jpg);
}

// Where each segment of `marker` before the first scan's data begins.
std::vector<size_t> SegmentsOf(const std::vector<uint8_t>& file, uint8_t marker)
{
    std::vector<size_t> at;
    for (size_t i = 2; i + 3 < file.size();) {
        if (file[i + 1] == marker)
            at.push_back(i);
        if (file[i + 1] == 0xDA)
            break;
        i += 2 + (static_cast<size_t>(file[i + 2]) << 8 | file[i + 3]);
    }
    return at;
}

std::vector<uint8_t> Inserted(std::vector<uint8_t> file, size_t at, const std::vector<uint8_t>& bytes)
{
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
    return file;
}

} // namespace

// A table defined again replaces the one of its identifier, before the
// first scan as between scans, and fill bytes may stand before any marker:
// each such file decodes to the very pixels of its twin without them, as
// djpeg decodes it without a word.
TEST(JpegPeer, TablesDefinedAgainAndFillBytesReadAsTheTwin)
{
    Pipeline pipeline;
    struct Case {
        std::string name;
        std::vector<uint8_t> twin;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    for (const bool scans : {false, true}) {
        const std::string kind = scans ? "three scans" : "one scan";
        const std::vector<uint8_t> plain = Cjpeg(scans ? "redefined_scans" : "redefined_one", 64, 48, "-quality 85", scans);
        const std::vector<uint8_t> optimised =
            Cjpeg(scans ? "optimised_scans" : "optimised_one", 64, 48, "-quality 85 -optimize", scans);
        const size_t dqt = SegmentsOf(plain, 0xDB).front(), dht = SegmentsOf(plain, 0xC4).front();
        // A DQT 0 of all 50 before cjpeg's own.
        std::vector<uint8_t> quant = {0xFF, 0xDB, 0x00, 0x43, 0x00};
        quant.insert(quant.end(), 64, 50);
        cases.push_back({kind + ", DQT 0 defined before cjpeg's", plain, Inserted(plain, dqt, quant)});
        // A DHT of one code for DC 0 before cjpeg's.
        std::vector<uint8_t> oneCode = {0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01};
        oneCode.insert(oneCode.end(), 15, 0);
        oneCode.push_back(0x00);
        cases.push_back({kind + ", DHT DC 0 of one code before cjpeg's", plain, Inserted(plain, dht, oneCode)});
        // cjpeg's four standard tables, then the four optimised ones.
        std::vector<uint8_t> standard;
        for (size_t at : SegmentsOf(plain, 0xC4))
            standard.insert(standard.end(), plain.begin() + static_cast<std::ptrdiff_t>(at),
                            plain.begin() + static_cast<std::ptrdiff_t>(at + 2 + (plain[at + 2] << 8 | plain[at + 3])));
        cases.push_back({kind + ", standard tables then optimised ones", optimised,
                         Inserted(optimised, SegmentsOf(optimised, 0xC4).front(), standard)});
        // Fill bytes before every marker up to the first scan header, and before EOI.
        std::vector<uint8_t> filled = plain;
        const std::vector<ScanSpan> spans = ScanSpans(plain);
        filled.insert(filled.end() - 2, {0xFF, 0xFF, 0xFF});
        for (size_t i = spans.size(); i-- > 1;)
            filled = Inserted(filled, spans[i].header, {0xFF, 0xFF});
        std::vector<size_t> markers;
        for (size_t i = 2; i < spans[0].header;) {
            markers.push_back(i);
            i += 2 + (static_cast<size_t>(plain[i + 2]) << 8 | plain[i + 3]);
        }
        markers.push_back(spans[0].header);
        for (size_t i = markers.size(); i-- > 0;)
            filled = Inserted(filled, markers[i], {0xFF});
        cases.push_back({kind + ", fill bytes before every marker", plain, filled});
    }
    // Between scans: before a DHT of the optimised scans, and before restart markers.
    const std::vector<uint8_t> optimised = Cjpeg("fill_optimised", 64, 48, "-quality 85 -optimize", true);
    const std::vector<ScanSpan> spans = ScanSpans(optimised);
    ASSERT_EQ(3u, spans.size());
    ASSERT_EQ(0xC4, optimised[spans[0].end + 1]);
    cases.push_back({"three scans, fill bytes before a DHT between scans", optimised,
                     Inserted(optimised, spans[0].end, {0xFF, 0xFF, 0xFF, 0xFF})});
    for (const bool scans : {false, true}) {
        const std::vector<uint8_t> restarts =
            Cjpeg(scans ? "fill_restart_scans" : "fill_restart_one", 64, 48, "-quality 85 -restart 1B", scans);
        std::vector<uint8_t> filled = restarts;
        for (size_t i = filled.size() - 1; i-- > ScanSpans(restarts).front().data;)
            if (filled[i] == 0xFF && filled[i + 1] >= 0xD0 && filled[i + 1] <= 0xD7)
                filled = Inserted(filled, i, {0xFF, 0xFF});
        ASSERT_GT(filled.size(), restarts.size() + 16);
        cases.push_back({std::string(scans ? "three scans" : "one scan") + ", fill bytes before restart markers",
                         restarts, filled});
    }
    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.name);
        const DjpegVerdict peer = Djpeg("twin_" + std::to_string(n), c.file);
        EXPECT_EQ(0, peer.status) << peer.said;
        const Decoded twin = Decode(pipeline, c.twin);
        ASSERT_EQ(0, twin.error);
        for (const Decoded& ours : {Decode(pipeline, c.file), DecodeThroughReader(pipeline, c.file)}) {
            ASSERT_EQ(0, ours.error);
            EXPECT_EQ(twin.pixels.data, ours.pixels.data);
        }
    }
}

namespace {

// What each layout is named, in one scan (scan 1) and in three (and which).
// Random data is named by what it runs into first: a marker among the
// random bytes, a code no table holds, or the end of the data.
struct NamedDamage {
    Damage damage;
    JpegDamage one;
    JpegDamage three;
    uint32_t scanOfThree;
};

const NamedDamage kNamedDamage[] = {
    {Damage::RestartWithoutInterval, kJpegRestartUnexpected, kJpegRestartUnexpected, 1},
    {Damage::RestartInterval65535, kJpegRestartUnexpected, kJpegRestartUnexpected, 2},
    {Damage::RandomScanData, kJpegBadCode, kJpegBadCode, 3},
    {Damage::TableRedefined, kJpegBadCode, kJpegDataShort, 3},
    {Damage::ScanLengthIntoData, kJpegSegmentLength, kJpegSegmentLength, 3},
    {Damage::RandomInsideFirst, kJpegMarkerInData, kJpegMarkerInData, 1},
    {Damage::RandomInsideSecond, kJpegMarkerInData, kJpegMarkerInData, 2},
};

} // namespace

// Each layout of damaged coded data, in one scan and in three, of a picture
// of 2400 x 1800: djpeg warns of it or refuses it, and the decoder refuses
// it naming the damage and the scan, through Execute and on demand, never
// with a picture.
TEST(JpegPeer, DamagedCodedDataIsNamedInOneScanAndInSeveral)
{
    Pipeline pipeline;
    for (const bool scans : {false, true}) {
        const std::vector<uint8_t> file =
            Cjpeg(scans ? "damage_scans" : "damage_one", 2400, 1800, "-quality 90 -sample 2x2", scans);
        ASSERT_EQ(scans ? 3u : 1u, ScanSpans(file).size());
        ASSERT_EQ(0, Decode(pipeline, file).error);
        for (const DamageLayout& layout : kDamageLayouts) {
            SCOPED_TRACE(testing::Message() << (scans ? "three scans, " : "one scan, ") << layout.name);
            const NamedDamage* named = std::find_if(std::begin(kNamedDamage), std::end(kNamedDamage),
                                                    [&](const NamedDamage& n) { return n.damage == layout.damage; });
            ASSERT_NE(std::end(kNamedDamage), named);
            const std::vector<uint8_t> damaged = Damaged(file, layout.damage);
            const DjpegVerdict peer = Djpeg("damaged", damaged);
            EXPECT_NE(0, peer.status);
            EXPECT_NE("", peer.said);
            Memory in(damaged);
            quarnite::CJpegDecoder decoder(in.get());
            IVorlatImage* image = pipeline.NewImage();
            int32_t error = Cause(decoder.BeginDecode(image, 1));
            while (!error && !decoder.IsFinished())
                error = Cause(decoder.Execute());
            EXPECT_NE(0, error);
            EXPECT_EQ(scans ? named->three : named->one, decoder.Damage());
            EXPECT_EQ(scans ? named->scanOfThree : 1u, decoder.DamagedScan());
            std::printf("[ damage ] %s, %s: djpeg %d (%s), ours %d, kind %u in scan %u\n",
                        scans ? "three scans" : "one scan", layout.name, peer.status,
                        peer.said.substr(0, peer.said.find('\n')).c_str(), error,
                        static_cast<uint32_t>(decoder.Damage()), decoder.DamagedScan());
            image->Destroy();
        }
    }
}

// cjpeg's files with fill bytes before every marker (the header's, a DHT and a
// scan header between scans, restart markers, EOI), updated with an artist
// (a new Exif segment): djpeg reads each result without a word to the very pixels of the
// twin without fill bytes, and exiftool finds nothing wrong in it.
TEST(JpegPeer, AnUpdatedFileWithFillBytesIsWholeForDjpegAndExiftool)
{
    for (const bool scans : {false, true}) {
        SCOPED_TRACE(scans ? "three scans" : "one scan");
        const std::string stem = scans ? "update_fill_scans" : "update_fill_one";
        const std::vector<uint8_t> twin = Cjpeg(stem, 64, 48, "-quality 85 -optimize -restart 1B", scans);
        const std::vector<ScanSpan> spans = ScanSpans(twin);
        ASSERT_EQ(scans ? 3u : 1u, spans.size());
        std::vector<uint8_t> filled(twin.begin(), twin.begin() + 2);
        for (size_t at = 2; at < spans[0].header;) {
            const size_t end = at + 2 + (static_cast<size_t>(twin[at + 2]) << 8 | twin[at + 3]);
            filled.insert(filled.end(), {0xFF, 0xFF});
            filled.insert(filled.end(), twin.begin() + static_cast<std::ptrdiff_t>(at),
                          twin.begin() + static_cast<std::ptrdiff_t>(end));
            at = end;
        }
        // From the first scan header on, every 0xFF that starts a marker (the
        // tables between the scans hold no 0xFF).
        for (size_t at = spans[0].header; at < twin.size(); ++at) {
            if (twin[at] == 0xFF && at + 1 < twin.size() && twin[at + 1] != 0x00)
                filled.insert(filled.end(), {0xFF, 0xFF, 0xFF});
            filled.push_back(twin[at]);
        }
        const std::vector<uint8_t> updated =
            Updated(filled, [](IVorlatTagControl* tags) { SetTag(tags, 0x13B, kTagTypeText, "Someone", 8); });
        ASSERT_GT(updated.size(), twin.size());
        const DjpegVerdict theirs = Djpeg(stem + "_twin", twin), ours = Djpeg(stem + "_updated", updated);
        ASSERT_EQ(0, theirs.status) << theirs.said;
        EXPECT_EQ(0, ours.status);
        EXPECT_EQ("", ours.said);
        EXPECT_EQ(ReadFile(Scratch(stem + "_twin.djpeg")), ReadFile(Scratch(stem + "_updated.djpeg")));
        const std::string report =
            Capture("exiftool -validate -warning -error -a -Artist " + Scratch(stem + "_updated.jpg"));
        EXPECT_NE(std::string::npos, report.find("Someone")) << report;
        EXPECT_EQ("", Complaints(report)) << report;
    }
}

namespace {

// What our decoder makes of a file: the error, the damage it named and in
// which scan, and the picture when there is one.
struct Verdict {
    int32_t error = -1;
    JpegDamage damage = kJpegIntact;
    uint32_t scan = 0;
    Pixels pixels;
};

Verdict DecodeNamed(Pipeline& pipeline, const std::vector<uint8_t>& file)
{
    Verdict verdict;
    Memory in(file);
    quarnite::CJpegDecoder decoder(in.get());
    IVorlatImage* image = pipeline.NewImage();
    verdict.error = Cause(decoder.BeginDecode(image, 1));
    while (!verdict.error && !decoder.IsFinished())
        verdict.error = Cause(decoder.Execute());
    verdict.damage = decoder.Damage();
    verdict.scan = decoder.DamagedScan();
    if (!verdict.error)
        verdict.pixels = Pipeline::PixelsOf(image);
    image->Destroy();
    return verdict;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& file, size_t size)
{
    return std::vector<uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

// A DHT segment of the tables given, each a class/number byte, 16 counts and its symbols.
std::vector<uint8_t> HuffmanSegment(const std::vector<std::vector<uint8_t>>& tables)
{
    std::vector<uint8_t> segment = {0xFF, 0xC4, 0, 0};
    for (const std::vector<uint8_t>& table : tables)
        segment.insert(segment.end(), table.begin(), table.end());
    segment[2] = static_cast<uint8_t>((segment.size() - 2) >> 8);
    segment[3] = static_cast<uint8_t>(segment.size() - 2);
    return segment;
}

// The first table of the file's first DHT segment (cjpeg's DC table 0).
std::vector<uint8_t> FirstHuffmanTable(const std::vector<uint8_t>& file)
{
    const size_t at = SegmentsOf(file, 0xC4).front() + 4;
    size_t count = 0;
    for (size_t i = 1; i <= 16; ++i)
        count += file[at + i];
    return std::vector<uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(at),
                                file.begin() + static_cast<std::ptrdiff_t>(at + 17 + count));
}

// Where the last DHT segment before the first scan ends.
size_t AfterTables(const std::vector<uint8_t>& file)
{
    const size_t at = SegmentsOf(file, 0xC4).back();
    return at + 2 + (static_cast<size_t>(file[at + 2]) << 8 | file[at + 3]);
}

} // namespace

// The edges of the coded data, in one scan and in three, each held to
// djpeg's verdict on the same bytes. A picture whose data is whole reads as
// its twin without the edge, code for code, and djpeg makes the twin's
// picture of it too: a few bytes after a scan's last row (djpeg passes over
// as many as its reader had taken in ahead, 0 to 7 bytes as measured, and
// warns of the rest; we pass over up to 7: a file djpeg reads without a word
// is always read), fill bytes inside the data (FF FF 00), a table of no codes
// that a later one replaces, a last 0xFF for EOI. What djpeg warns of with
// a picture that is not the file's (8 stray bytes, data cut in any scan, with
// and without restart markers, a scan's last byte lost before a restart
// marker, a table of no codes that a scan decodes with) is refused, named
// with its kind and its scan.
TEST(JpegPeer, EdgesOfTheCodedDataReadAsDjpegReadsThemOrAreNamed)
{
    Pipeline pipeline;
    const std::vector<uint8_t> one = Cjpeg("edge_one", 400, 250, "-quality 90", false);
    const std::vector<uint8_t> three = Cjpeg("edge_scans", 400, 250, "-quality 90", true);
    const std::vector<uint8_t> oneRestarts = Cjpeg("edge_one_restarts", 400, 250, "-quality 90 -restart 1B", false);
    const std::vector<uint8_t> threeRestarts =
        Cjpeg("edge_scans_restarts", 400, 250, "-quality 90 -restart 1B", true);
    const std::vector<uint8_t> small = Cjpeg("edge_small", 64, 48, "-quality 85", false);
    struct Row {
        std::string name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> twin;  // empty: refused, named below
        JpegDamage damage = kJpegIntact;
        uint32_t scan = 0;
    };
    std::vector<Row> rows;
    auto read = [&](const std::string& name, const std::vector<uint8_t>& file, const std::vector<uint8_t>& twin) {
        rows.push_back({name, file, twin, kJpegIntact, 0});
    };
    auto named = [&](const std::string& name, const std::vector<uint8_t>& file, JpegDamage damage, uint32_t scan) {
        rows.push_back({name, file, {}, damage, scan});
    };
    for (const bool scans : {false, true}) {
        const std::string kind = scans ? "three scans" : "one scan";
        const std::vector<uint8_t>& plain = scans ? three : one;
        const std::vector<uint8_t>& restarts = scans ? threeRestarts : oneRestarts;
        const std::vector<ScanSpan> spans = ScanSpans(plain), restartSpans = ScanSpans(restarts);
        ASSERT_EQ(scans ? 3u : 1u, spans.size());
        ASSERT_EQ(spans.size(), restartSpans.size());
        // Stray bytes after the first scan's last row.
        for (const size_t count : {1, 2, 3, 4, 8}) {
            const std::vector<uint8_t> stray(count, 0x00);
            const std::string name = kind + ", " + std::to_string(count) + " stray bytes after scan 1";
            if (count <= 7)
                read(name, Inserted(plain, spans[0].end, stray), plain);
            else
                named(name, Inserted(plain, spans[0].end, stray), kJpegDataLong, 1);
        }
        read(kind + ", FF 00 after scan 1", Inserted(plain, spans[0].end, {0xFF, 0x00}), plain);
        read(kind + ", 2 stray bytes before the restart file's last marker",
             Inserted(restarts, restartSpans.back().end, {0x00, 0x00}), restarts);
        named(kind + ", 8 stray bytes after the last scan of the restart file",
              Inserted(restarts, restartSpans.back().end, std::vector<uint8_t>(8, 0x00)), kJpegDataLong,
              static_cast<uint32_t>(spans.size()));
        // A fill byte before the first FF 00 of the data.
        const auto firstStuffed = [](const std::vector<uint8_t>& file, const ScanSpan& span) {
            for (size_t i = span.data; i + 1 < span.end; ++i)
                if (file[i] == 0xFF && file[i + 1] == 0x00)
                    return i;
            return span.end;
        };
        const size_t stuffed = firstStuffed(restarts, restartSpans[0]);
        ASSERT_LT(stuffed, restartSpans[0].end);
        read(kind + ", restart file, FF FF 00 in scan 1", Inserted(restarts, stuffed, {0xFF}), restarts);
        // The last byte of scan 1 lost, the restart marker numbered next in
        // its place; in files of several qualities, since what the marker's
        // bits decode to as data differs with the codes before them.
        for (const int quality : {70, 80, 90, 95}) {
            const std::vector<uint8_t> coded =
                Cjpeg("edge_lost_" + std::to_string(quality) + (scans ? "_scans" : "_one"), 400, 250,
                      "-quality " + std::to_string(quality) + " -restart 1B", scans);
            const ScanSpan span = ScanSpans(coded).front();
            uint8_t last = 0xD7;
            for (size_t i = span.data; i + 1 < span.end; ++i)
                if (coded[i] == 0xFF && coded[i + 1] >= 0xD0 && coded[i + 1] <= 0xD7)
                    last = coded[i + 1];
            std::vector<uint8_t> file = Cut(coded, span.end - 1);
            file.insert(file.end(), {0xFF, static_cast<uint8_t>(0xD0 + (last - 0xD0 + 1) % 8)});
            file.insert(file.end(), coded.begin() + static_cast<std::ptrdiff_t>(span.end), coded.end());
            named(kind + ", quality " + std::to_string(quality) + ", scan 1's last byte lost before a restart marker",
                  file, kJpegDataShort, 1);
        }
        // Cut in the middle of each scan's data, and the EOI's code lost.
        for (size_t n = 0; n < spans.size(); ++n) {
            const std::string scan = std::to_string(n + 1);
            named(kind + ", cut in scan " + scan, Cut(plain, (spans[n].data + spans[n].end) / 2), kJpegDataShort,
                  static_cast<uint32_t>(n + 1));
            named(kind + ", restart file cut in scan " + scan,
                  Cut(restarts, (restartSpans[n].data + restartSpans[n].end) / 2), kJpegDataShort,
                  static_cast<uint32_t>(n + 1));
        }
        read(kind + ", the EOI's code lost", Cut(plain, plain.size() - 1), plain);
        // A table of no codes for DC 0, alone or beside cjpeg's DC 0 table: before
        // cjpeg's tables it is replaced; after them the scan decodes with it.
        const std::vector<uint8_t> none(17, 0x00), table = FirstHuffmanTable(plain);
        const size_t before = SegmentsOf(plain, 0xC4).front(), after = AfterTables(plain);
        read(kind + ", a table of no codes alone, replaced", Inserted(plain, before, HuffmanSegment({none})), plain);
        read(kind + ", a table of no codes then another, replaced",
             Inserted(plain, before, HuffmanSegment({none, table})), plain);
        named(kind + ", a table of no codes alone, used", Inserted(plain, after, HuffmanSegment({none})), kJpegBadCode,
              1);
        named(kind + ", another table then one of no codes, used",
              Inserted(plain, after, HuffmanSegment({table, none})), kJpegBadCode, 1);
    }
    // Fill bytes inside the data of a file without restart markers.
    {
        const ScanSpan span = ScanSpans(small).front();
        size_t at = span.data;
        while (at + 1 < span.end && !(small[at] == 0xFF && small[at + 1] == 0x00))
            ++at;
        ASSERT_LT(at, span.end);
        read("small, FF FF 00 in the data", Inserted(small, at, {0xFF}), small);
        read("small, FF FF FF 00 in the data", Inserted(small, at, {0xFF, 0xFF}), small);
    }

    for (size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        SCOPED_TRACE(row.name);
        const DjpegVerdict peer = Djpeg("edge_" + std::to_string(n), row.file);
        const Verdict ours = DecodeNamed(pipeline, row.file);
        std::printf("[ edge ] %s: djpeg %d (%s), ours %d, kind %u in scan %u\n", row.name.c_str(), peer.status,
                    peer.said.substr(0, peer.said.find('\n')).c_str(), ours.error, static_cast<uint32_t>(ours.damage),
                    ours.scan);
        if (row.twin.empty()) {
            // djpeg warns or refuses; we refuse, naming what and where.
            EXPECT_NE(0, peer.status);
            EXPECT_NE("", peer.said);
            EXPECT_NE(0, ours.error);
            EXPECT_EQ(row.damage, ours.damage);
            EXPECT_EQ(row.scan, ours.scan);
            EXPECT_NE(0, DecodeThroughReader(pipeline, row.file).error);
            continue;
        }
        // djpeg makes the twin's picture (with or without a word), and so do we, code for code.
        const DjpegVerdict twinPeer = Djpeg("edge_twin_" + std::to_string(n), row.twin);
        ASSERT_EQ(0, twinPeer.status) << twinPeer.said;
        const Pixels theirs = ReadPnm(Scratch("edge_" + std::to_string(n) + ".djpeg"));
        EXPECT_EQ(ReadPnm(Scratch("edge_twin_" + std::to_string(n) + ".djpeg")).data, theirs.data);
        const Decoded twin = Decode(pipeline, row.twin);
        ASSERT_EQ(0, twin.error);
        EXPECT_EQ(0, ours.error);
        EXPECT_EQ(kJpegIntact, ours.damage);
        const Decoded reader = DecodeThroughReader(pipeline, row.file);
        EXPECT_EQ(0, reader.error);
        if (ours.error || reader.error)
            continue;
        EXPECT_EQ(twin.pixels.data, ours.pixels.data);
        EXPECT_EQ(twin.pixels.data, reader.pixels.data);
        ASSERT_EQ(theirs.width, ours.pixels.width);
        ASSERT_EQ(theirs.height, ours.pixels.height);
        EXPECT_GE(Psnr(theirs, ours.pixels), 48.0);
    }
}
