// Files made by common tools (ImageMagick, libtiff's tiffcp, vips, cjpeg,
// tifffile)
// through the folder batch: a kind it does not develop is named, the
// layouts the readers do not take (docs/files.md's list) fail to load and
// leave nothing behind, and those they take are developed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/shell/batch/tests/batch_road.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "fileio/tests/tifffile_subifds.h"
#include "port/tests/peer_tool.h"

namespace {

class SourceKindPeerTest : public batch_test::BatchRoadFixture {
protected:
    // Runs `command` in the fixture's folder, which is to write `output` there.
    void Make(const std::string& command, const std::string& output)
    {
        ASSERT_TRUE(peer_test::RunPeer("cd '" + folder + "' && " + command, {At(output)}));
    }
    // The scan headers of a JPEG file (FF DA: its coded data holds no such pair).
    static int ScanHeaders(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
        int count = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            count += static_cast<uint8_t>(bytes[i]) == 0xFF && static_cast<uint8_t>(bytes[i + 1]) == 0xDA;
        return count;
    }
};

TEST_F(SourceKindPeerTest, FilesOfOtherProgramsAreDevelopedNamedOrRefusedAsTheReadmeSays)
{
    Make("convert -size 16x8 xc:'rgb(115,82,68)' -type TrueColor -depth 8 -compress none rgb.tif", "rgb.tif");
    Make("convert -size 16x8 xc:'rgb(115,82,68)' -type TrueColor rgb.ppm", "rgb.ppm");
    Make("convert -size 16x8 xc:gray50 -depth 8 -compress none grey.tif", "grey.tif");
    Make("convert -size 40x24 gradient:'rgb(200,40,30)-rgb(20,90,220)' -type TrueColor photo.ppm", "photo.ppm");
    Make("(printf '0;\\n1;\\n2;\\n' > scans.txt)", "scans.txt");

    const shell::FolderBatchTexts texts;
    const std::string saved = "saved";
    const std::string loadError = texts.loadError;
    const std::string cutShort = shell::Fill(texts.jpegDamaged, "%1", JpegDamageDetail(texts.jpegDamage, kJpegDataShort | 3 << 8));
    const struct {
        const char* file;
        std::string command;
        const std::string& said;
    } cases[] = {
        {"rgb.tif", "", saved},  // made above
        {"baseline.jpg", "cjpeg -outfile baseline.jpg rgb.ppm", saved},
        // A scan a component: developed whole, or not at all when a scan is missing.
        {"scans_rgb.jpg", "cjpeg -rgb -sample 1x1 -scans scans.txt -outfile scans_rgb.jpg photo.ppm", saved},
        {"scans444.jpg", "cjpeg -sample 1x1 -scans scans.txt -outfile scans444.jpg photo.ppm", saved},
        {"scans422.jpg", "cjpeg -sample 2x1 -restart 1 -scans scans.txt -outfile scans422.jpg photo.ppm", saved},
        {"scans420.jpg", "cjpeg -sample 2x2 -restart 2B -scans scans.txt -outfile scans420.jpg photo.ppm", saved},
        {"scans_cut.jpg",
         "cjpeg -sample 1x1 -scans scans.txt -outfile whole.jpg photo.ppm && (head -c -3 whole.jpg > scans_cut.jpg)",
         cutShort},
        {"float.tif", "vips linear rgb.tif float.tif 0.00392157 0", texts.floatNotDeveloped},
        {"signed.tif",
         "convert rgb.tif -depth 16 -define quantum:format=signed -compress none signed.tif",
         texts.signedNotDeveloped},
        {"cmyk_lzw.tif", "convert rgb.tif -colorspace CMYK -compress LZW cmyk_lzw.tif", texts.cmykNotDeveloped},
        {"grey_lzw.tif", "tiffcp -c lzw grey.tif grey_lzw.tif", texts.grayNotDeveloped},
        {"palette_packbits.tif",
         "convert -size 8x8 xc:red xc:blue +append -type Palette -compress RLE palette_packbits.tif",
         texts.paletteNotDeveloped},
        {"lab.tif", "convert rgb.tif -colorspace Lab -depth 8 -compress none lab.tif", texts.colorsNotDeveloped},
        // Layouts the readers do not take.
        {"progressive.jpg", "cjpeg -progressive -outfile progressive.jpg rgb.ppm", loadError},
        {"arithmetic.jpg", "cjpeg -arithmetic -outfile arithmetic.jpg rgb.ppm", loadError},
        {"sampled411.jpg", "cjpeg -sample 4x1 -outfile sampled411.jpg rgb.ppm", loadError},
        {"lzw.tif", "tiffcp -c lzw rgb.tif lzw.tif", loadError},
        {"deflate.tif", "tiffcp -c zip rgb.tif deflate.tif", loadError},
        {"packbits.tif", "tiffcp -c packbits rgb.tif packbits.tif", loadError},
        {"jpeg.tif", "tiffcp -c jpeg rgb.tif jpeg.tif", loadError},
        {"tiled.tif", "tiffcp -t -w 16 -l 16 rgb.tif tiled.tif", loadError},
        {"planar.tif", "tiffcp -p separate rgb.tif planar.tif", loadError},
        {"big.tif", "tiffcp -8 rgb.tif big.tif", loadError},
        {"int32.tif", "convert rgb.tif -depth 32 -compress none int32.tif", loadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.command.empty())
            Make(c.command, c.file);
        const std::string path = At(c.file);
        const std::string extension = std::filesystem::path(c.file).extension().string();
        if (std::string(c.file).rfind("scans", 0) == 0)
            ASSERT_EQ(3, ScanHeaders(path));
        const batch_test::RoadResult result = Through(path, extension == ".jpg" ? shell::kSaveExifJpeg : shell::kSaveTiffRgb);
        if (&c.said == &saved) {
            EXPECT_TRUE(result.saved);
            EXPECT_TRUE(result.lines.empty()) << result.lines.front();
            continue;
        }
        EXPECT_FALSE(result.saved);
        EXPECT_EQ(result.lines, std::vector<std::string>{shell::Fill(c.said, path)});
        EXPECT_FALSE(result.outputLeft);
    }
}

// tifffile's files whose IFD 0 is a reduced image (100 x 63) and whose
// full-size image (400 x 250) stands among the SubIFDs, in whichever slot,
// were developed at 100 x 63 without a word unless it came last: they are
// developed at 400 x 250. SubIFDs that leave the full-size image untold get
// one line saying so, and nothing is saved. A mosaic of tifffile's, first
// or second among the SubIFDs or behind a full-size IFD 0, was developed as
// the camera's raw at 2000 x 1312: it is named and not saved.
TEST_F(SourceKindPeerTest, TifffilesFullSizeSubIfdIsDevelopedInWhicheverSlotItStands)
{
    const shell::FolderBatchTexts texts;
    const std::string saved = "saved";
    const struct {
        const char* levels;  // subfiletype:divisor:kind of each SubIFD
        const std::string& said;
        const char* like;    // developed as this earlier case was; else at the full size
    } cases[] = {
        {"0:1:rgb,1:2:rgb", saved, nullptr},
        {"1:2:rgb,0:1:rgb", saved, nullptr},
        {"1:2:rgb,0:1:rgb,1:4:rgb", saved, nullptr},
        {"1:2:rgb,0:1:cfa", texts.mosaicNotDeveloped, nullptr},
        {"0:1:cfa,1:2:rgb", texts.mosaicNotDeveloped, nullptr},
        {"ifd0:0:1,0:1:cfa", texts.mosaicNotDeveloped, nullptr},
        {"0:1:rgb,0:2:rgb", texts.severalFullSize, nullptr},
        {"1:2:rgb,1:4:rgb", texts.noFullSize, nullptr},
    };
    const std::string script = At("subifds.py");
    for (const bool big : {false, true}) {
        for (const int bits : {8, 16}) {
            std::map<std::string, save_test::Reread> outputs;
            for (const auto& c : cases) {
                const std::string name = std::string("subifds_") + std::to_string(bits) + (big ? "_mm_" : "_ii_") +
                                         std::to_string(&c - cases) + ".tif";
                SCOPED_TRACE(name + " " + c.levels);
                const std::string path = At(name);
                ASSERT_TRUE(tiff_test::MakeTifffileSubIfds(script, path, big, bits, c.levels));
                ExpectSubIfdLayout(path, &c.said == &saved ? nullptr : &c.said, outputs, c.levels, c.like,
                                   tiff_test::kTifffileWidth, tiff_test::kTifffileHeight);
            }
        }
    }
}

// tifffile's files whose main image stands in a SubIFD behind a reduced
// IFD 0 were read with IFD 0's entries: its profile (or none), its sample
// format, extra samples and use. The main SubIFD's own entries decide: its
// profile (IFD 0's describes the reduced image alone), its samples' line,
// as the same image written alone gets it; a mask or a depth map beside the
// picture is not the picture, nor is a preview marked reduced by the older
// SubfileType; two full-size pictures of one size are said and not saved.
TEST_F(SourceKindPeerTest, TifffilesMainSubIfdIsReadThroughItsOwnEntries)
{
    const shell::FolderBatchTexts texts;
    const std::string saved = "saved";
    const std::string wide = At("wide.icc"), narrow = At("narrow.icc");
    save_test::WriteAll(wide, qrvtest::WideRgbProfile().Build());
    save_test::WriteAll(narrow, qrvtest::NarrowRgbProfile().Build());
    const struct {
        const char* levels;
        const std::string& profile;      // the file of a level marked +icc
        const std::string& headProfile;  // IFD 0's; empty: none
        const std::string& said;
        const char* like;  // developed as this earlier case was; else at the full size
    } cases[] = {
        {"plain", wide, "", saved, nullptr},
        {"plain:rgb+icc", wide, "", saved, nullptr},
        {"1:2:rgb,0:1:rgb+icc", wide, "", saved, "plain:rgb+icc"},
        {"0:1:rgb+icc,1:2:rgb", wide, narrow, saved, "plain:rgb+icc"},
        {"1:2:rgb,0:1:rgb", wide, wide, saved, "plain"},
        {"1:2:rgb,0:1:float", wide, "", texts.floatNotDeveloped, nullptr},
        {"1:2:rgb,0:1:int16", wide, "", texts.signedNotDeveloped, nullptr},
        {"0:1:rgba,1:2:rgb", wide, "", texts.alphaNotDeveloped, nullptr},
        {"1:2:rgb,0:1:rgb,4:1:mask1", wide, "", saved, "plain"},
        {"0:1:rgb,4:1:mask8,1:4:rgb", wide, "", saved, "plain"},
        {"8:2:depth,0:1:rgb", wide, "", saved, "plain"},
        {"8:1:depth,1:2:rgb,0:1:rgb", wide, "", saved, "plain"},
        {"o2:2:rgb,0:1:rgb", wide, "", saved, "plain"},
        {"0:1:rgb,1:2:rgb,0:1:rgb", wide, "", texts.severalAlike, nullptr},
    };
    const std::string script = At("subifds.py");
    for (const bool big : {false, true}) {
        for (const int bits : {8, 16}) {
            std::map<std::string, save_test::Reread> outputs;
            for (const auto& c : cases) {
                const std::string name = std::string("own_") + std::to_string(bits) + (big ? "_mm_" : "_ii_") +
                                         std::to_string(&c - cases) + ".tif";
                SCOPED_TRACE(name + " " + c.levels + (c.headProfile.empty() ? "" : ", a profile in IFD 0"));
                const std::string path = At(name);
                ASSERT_TRUE(tiff_test::MakeTifffileSubIfds(script, path, big, bits, c.levels, c.profile, c.headProfile));
                ExpectSubIfdLayout(path, &c.said == &saved ? nullptr : &c.said, outputs, c.levels, c.like,
                                   tiff_test::kTifffileWidth, tiff_test::kTifffileHeight);
            }
            // The profile changes the colours, so that reading through another shows.
            EXPECT_FALSE(outputs["plain"].pixels == outputs["plain:rgb+icc"].pixels);
        }
    }
}

// Each layout of damaged coded data, in one scan and in three, of a picture
// of 2400 x 1800 made by cjpeg: the batch saves nothing for it and logs one
// line naming the file and the damage.
TEST_F(SourceKindPeerTest, DamagedJpegDataIsNamedInTheLogAndNotSaved)
{
    const shell::FolderBatchTexts texts;
    Make("convert -size 2400x1800 gradient:'rgb(200,40,30)-rgb(20,90,220)' -attenuate 0.3 +noise Gaussian "
         "-type TrueColor big.ppm",
         "big.ppm");
    Make("(printf '0;\\n1;\\n2;\\n' > scans.txt)", "scans.txt");
    for (const bool scans : {false, true}) {
        const std::string name = scans ? "big_scans.jpg" : "big_one.jpg";
        Make("cjpeg -quality 90 -sample 2x2 " + std::string(scans ? "-scans scans.txt " : "") + "-outfile " + name +
                 " big.ppm",
             name);
        std::ifstream in(At(name), std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        ASSERT_EQ(scans ? 3u : 1u, jpeg_test::ScanSpans(file).size());
        for (const jpeg_test::DamageLayout& layout : jpeg_test::kDamageLayouts) {
            SCOPED_TRACE(testing::Message() << name << ", " << layout.name);
            const std::string path = At(std::string("damaged_") + name);
            const std::vector<uint8_t> damaged = jpeg_test::Damaged(file, layout.damage);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                        static_cast<std::streamsize>(damaged.size()));
            const batch_test::RoadResult result = Through(path, shell::kSaveExifJpeg);
            EXPECT_FALSE(result.saved);
            EXPECT_FALSE(result.outputLeft);
            ASSERT_EQ(1u, result.lines.size());
            bool named = false;
            for (uint32_t kind = 1; kind <= 8; ++kind)
                for (uint32_t scan = 1; scan <= 3; ++scan)
                    named = named || result.lines[0] == shell::Fill(texts.jpegDamaged, path,
                                                                   JpegDamageDetail(texts.jpegDamage, kind | scan << 8));
            EXPECT_TRUE(named) << result.lines[0];
            std::printf("[ batch ] %s\n", result.lines[0].c_str());
        }
    }
}

}  // namespace
