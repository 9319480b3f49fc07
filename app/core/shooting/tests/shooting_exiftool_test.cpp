// JPEGs tagged by exiftool, read through the image file library's loader:
// the shooting table shows what exiftool wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/shooting/shooting_info_table.h"
#include "app/core/shooting/tests/shooting_test_util.h"
#include "fileio/VorlatLoad.h"
#include "fileio/VorlatStream.h"
#include "port/tests/peer_tool.h"

using namespace shooting_test;

namespace {

using peer_test::HavePeer;
using peer_test::RunPeer;

// The table of a file, filled from the tags the loader read.
void FillFrom(const std::string& path, CShootingInfoTable& table)
{
    // Tag control, loader and file stream are created first and destroyed at the end, after
    // DetachStream unhooks the stream from the loader.
    IVorlatTagControl* tags = nullptr;
    IVorlatLoad* load = nullptr;
    IVorlatFileStream* stream = nullptr;
    ASSERT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags)));
    ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
    ASSERT_EQ(0, Cause(IVorlatFileStream::CreateFileStream(&stream)));
    _VorlatFile file{};
    // snprintf cuts a path longer than the fixed field and still zero-terminates it.
    std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
    ASSERT_EQ(0, Cause(stream->SetFile(file)));
    // The stream and the tag control are attached together, so LoadTags reads this file's tags
    // into tags, and Fill then turns them into table rows.
    ASSERT_EQ(0, Cause(load->AttachStream(stream, tags, 0, 0)));
    // EXPECT rather than ASSERT, so when loading reports a cause the table is still filled and the
    // objects are still released.
    EXPECT_EQ(0, Cause(load->LoadTags()));
    table.Fill(tags);
    load->DetachStream();
    load->Destroy();
    stream->Destroy();
    tags->Destroy();
}

TEST(ShootingPeer, RowsOfJpegsTaggedByExiftool)
{
    // Both tools run as external programs; without either one the test is skipped rather than
    // failed.
    if (!HavePeer("exiftool") || !HavePeer("cjpeg"))
        GTEST_SKIP() << "exiftool or cjpeg missing";
    const std::filesystem::path folder = std::filesystem::path(TESS_SCRATCH_DIR) / "shooting_peer";
    std::filesystem::create_directories(folder);
    const std::string ppm = (folder / "gray.ppm").string();
    {
        // An 8x8 binary PPM of mid grey, a header and then 64 pixels of three bytes each, which
        // cjpeg turns into a plain JPEG.
        std::FILE* out = std::fopen(ppm.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fprintf(out, "P6\n8 8\n255\n");
        for (int i = 0; i < 64 * 3; ++i)
            std::fputc(128, out);
        std::fclose(out);
    }
    // Each case names its output file, the exiftool arguments, the table field whose text is
    // checked and the text expected.
    const struct {
        const char* name;
        const char* arguments;
        uint32_t field;
        const char* text;
    } cases[] = {
        {"exposure_8000", "-ExposureTime=1/8000", 1010, "1/8000 sec"},
        {"exposure_30", "-ExposureTime=30 -FNumber=8", 1010, "30 sec - f/8"},
        {"exposure_04", "-ExposureTime=0.4", 1010, "1/2.5 sec"},
        {"bias_minus", "-ExposureCompensation=-2/3", 1011, "Exposure Comp.: -2/3 EV"},
        {"bias_plus", "-ExposureCompensation=4/3", 1011, "Exposure Comp.: +1 1/3 EV"},
        {"south", "-GPSLatitude='33 51 35.9' -GPSLatitudeRef=S", 1022, "Latitude: S 33\xB0 51' 35.9\""},
        {"west", "-GPSLongitude='151 12 30.5' -GPSLongitudeRef=W", 1023, "Longitude: W 151\xB0 12' 30.5\""},
        {"subseconds", "'-ModifyDate=2024:05:06 07:08:09' -SubSecTime=5", 2, "2024/05/06 07:08:09.5"},
        {"subseconds_three", "'-ModifyDate=2024:05:06 07:08:09' -SubSecTime=734", 2, "2024/05/06 07:08:09.7"},
    };
    for (const auto& c : cases) {
        const std::string path = (folder / (std::string(c.name) + ".jpg")).string();
        // Each case encodes a fresh JPEG, so tags written for an earlier case cannot carry over.
        ASSERT_TRUE(RunPeer("cjpeg -quality 90 " + ppm + " > " + path, {path}));
        // -overwrite_original edits the file in place so the loader reads the tagged file at the
        // same path, and -q quiets exiftool's messages.
        ASSERT_TRUE(RunPeer("exiftool -q -overwrite_original " + std::string(c.arguments) + " " + path)) << c.name;
        CShootingInfoTable table;
        FillFrom(path, table);
        // The texts show the table's formatting: 0.4 s reads as 1/2.5 sec, 4/3 EV as +1 1/3 EV,
        // and a SubSecTime of 734 is shown to one digit as .7.
        EXPECT_STREQ(table.GetFieldText(c.field), c.text) << c.name;
    }
}

}  // namespace
