// Files made by common tools (ImageMagick, libtiff's tiffcp, vips, cjpeg)
// through the folder batch: a kind it does not develop is named, and the
// layouts the readers do not take (the README's list) fail to load and
// leave nothing behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/batch/tests/batch_road.h"

namespace {

class SourceKindPeerTest : public batch_test::BatchRoadFixture {
protected:
    // Runs `command` in the fixture's folder; its exit status decides.
    void Make(const std::string& command)
    {
        const std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(line.c_str())) << command;
    }
};

TEST_F(SourceKindPeerTest, FilesOfOtherProgramsAreDevelopedNamedOrRefusedAsTheReadmeSays)
{
    Make("convert -size 16x8 xc:'rgb(115,82,68)' -type TrueColor -depth 8 -compress none rgb.tif");
    Make("convert -size 16x8 xc:'rgb(115,82,68)' -type TrueColor rgb.ppm");
    Make("convert -size 16x8 xc:gray50 -depth 8 -compress none grey.tif");

    const shell::FolderBatchTexts texts;
    const std::string saved = "saved";
    const std::string loadError = texts.loadError;
    const struct {
        const char* file;
        std::string command;
        const std::string& said;
    } cases[] = {
        {"rgb.tif", "true", saved},
        {"baseline.jpg", "cjpeg -outfile baseline.jpg rgb.ppm", saved},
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
        Make(c.command);
        const std::string path = At(c.file);
        const std::string extension = std::filesystem::path(c.file).extension().string();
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

}  // namespace
