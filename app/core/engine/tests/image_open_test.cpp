/*
 * Checks how the engine opens files and recognises the camera's own files. Raw files from
 * WriteRawFile and JPEGs from a local lambda are written with chosen model tags. The tests then
 * run the camera checks, the tag probe, OpenImage, the developed-size query and the camera profile
 * naming against tables of expected results. Each case writes a scratch file and removes it
 * afterwards. The path form and the byte-buffer form of a check are run on the same bytes and must
 * agree. The profile test changes the global engine folder and sets it back to empty at its end.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/engine/image_open.h"
#include "app/core/engine/tests/engine_test_util.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/wb_adjustment.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "port/tests/peer_tool.h"

using namespace engine_test;

namespace {

// A raw file of the camera, written by the file library's raw writer: small
// unless told otherwise.
std::string WriteRawFile(IVorlatManager* manager, const char* model, int32_t width = 16, int32_t height = 16)
{
    const std::string path = ScratchPath("raw") + ".xqv";
    Tags tags;
    // Eight pattern bytes are stored as a byte-type tag exactly as listed; nothing here reads them
    // back.
    const uint8_t cfa[8] = {0, 2, 0, 2, 0, 1, 1, 2};
    tags.Set(0xA302, kTagTypeBytes, cfa, sizeof cfa);
    tags.SetText(kTagModel, model);
    // The maker's name has the maker note, which names the file raw, read.
    tags.SetText(0x10F, "KORVA");
    // Marks the file as raw, which the ProbeImageFile case checks through GetImageFileKind.
    tags.SetLong(kTagFileKind, kFileKindRaw);
    // Two bytes per sample, so the default 16 x 16 image needs 512 bytes.
    std::vector<uint8_t> samples(static_cast<size_t>(width) * height * 2);
    // Only even bytes are set, to their index truncated to 8 bits, so the values wrap every 256
    // bytes; odd bytes stay zero.
    for (size_t i = 0; i < samples.size(); i += 2)
        samples[i] = static_cast<uint8_t>(i);
    IVorlatImage* image = MakeImage(manager, 64, width, height, samples);

    // EXPECT rather than ASSERT, so the path is still returned after a failed write; the model in
    // the message names the failing case.
    EXPECT_EQ(0, WriteImageFile(image, tags.tags, kFormatRawTiff, path)) << model;
    return path;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    // If the file cannot be opened, the stream starts at its end and the vector comes back empty.
    std::ifstream in(path, std::ios::binary);
    // The braces build the default (end-of-stream) iterator that ends the copy.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The table shows that letter case is ignored but the exact text is not: a trailing blank gives
// code 1, a prefix or suffix gives 0, and "KORVA M4" without its last letter gives 0.
TEST_F(EngineFixture, OnlyTheThreeModelsAsWrittenPassTheCameraTest)
{
    const struct {
        const char* model;
        // The expected GetCameraModelCode; any non-zero code must also make the file original and
        // supported.
        int32_t code;
    } cases[] = {
        {"KORVA M4X", 3}, {"korva m4x", 3}, {"Korva M4x", 3}, {"KORVA M4 ", 1}, {"KORVA M4H", 2},
        {"KORVA M4", 0},  {"Mod KORVA M4X", 0}, {"KORVA M4X2", 0}, {"", 0},
    };
#ifndef _WIN32
    // A peer tool reads the model exactly as it was written; without it that
    // part fails, the rest still runs.
    const bool haveExiftool = peer_test::HavePeer("exiftool");
    // The failure is only recorded, so the loop below still runs and just skips the peer
    // comparison.
    if (!haveExiftool)
        ADD_FAILURE() << "exiftool is missing (Debian package libimage-exiftool-perl; scripts/test installs it)";
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // The camera's small sensor: no other mosaic is the camera's original.
        const std::string path = WriteRawFile(manager, c.model, 2012, 1324);
#ifndef _WIN32
        // The empty model has no text to compare, so only non-empty models are checked against the
        // peer tool's output.
        if (c.model[0] && haveExiftool) {
            std::string line;
            // -s3 prints only the tag's value; the path is single-quoted for the shell.
            EXPECT_TRUE(peer_test::RunPeer("exiftool -s3 -Model '" + path + "'", {}, &line));
            // It shows text without its trailing blanks.
            std::string written = c.model;
            // Strips trailing blanks, e.g. "KORVA M4 " becomes "KORVA M4"; an all-blank text would
            // give npos, and npos + 1 wraps to 0 and erases everything.
            written.erase(written.find_last_not_of(' ') + 1);
            EXPECT_EQ(written + "\n", line);
        }
#endif
        EXPECT_EQ(c.code != 0, IsOriginalCameraFile(path.c_str(), nullptr, 0));
        std::vector<uint8_t> bytes = ReadAll(path);
        // The same bytes from memory must give the same answer as the path form.
        EXPECT_EQ(c.code != 0, IsOriginalCameraFile(nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())));

        IVorlatTagControl* tags = nullptr;
        // Returns 1 and hands back a new tag store that the caller must destroy.
        ASSERT_EQ(1, ProbeImageFile(&tags, path.c_str()));
        ASSERT_NE(nullptr, tags);
        EXPECT_EQ(c.code, GetCameraModelCode(tags));
        EXPECT_EQ(c.code != 0, IsSupportedCameraFile(tags));
        EXPECT_EQ(kFileKindRaw, GetImageFileKind(tags));
        // With a store already in place, probing returns 1 and leaves the pointer as it was, even
        // for a path that does not exist.
        IVorlatTagControl* same = tags;
        EXPECT_EQ(1, ProbeImageFile(&same, "no such file"));  // a store present: nothing done
        EXPECT_EQ(tags, same);
        tags->Destroy();
        std::remove(path.c_str());
    }
    // A null tag store gives 0 from each of the three queries.
    EXPECT_EQ(0, IsSupportedCameraFile(nullptr));
    EXPECT_EQ(0, GetCameraModelCode(nullptr));
    EXPECT_EQ(0, GetImageFileKind(nullptr));
}

// A camera's JPEG is its original by its tags, whatever its coded data
// holds: one a card damaged where the load's begin refuses it (a restart
// marker in the data, a scan header's length into the data) is still the
// photographer's, with the damage told; the same damage in an edited file or
// another camera's leaves them what they were. A file that cannot be read is
// told from one that is read and made by no camera.
TEST_F(EngineFixture, ACameraJpegIsItsOriginalByItsTagsWhateverItsCodedDataHolds)
{
    // Writes a camera JPEG with maker "KORVA" and the given model, reads its bytes back and
    // deletes the file.
    const auto cameraJpeg = [&](const char* model) {
        Tags tags;
        tags.SetText(0x10F, "KORVA");
        tags.SetText(kTagModel, model);
        // 96 x 64 RGB pixels; i * 7 truncated to 8 bits gives varied rather than flat data.
        std::vector<uint8_t> pixels(static_cast<size_t>(96) * 64 * 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7);
        const std::string path = ScratchPath("camera") + ".jpg";
        EXPECT_EQ(0, WriteImageFile(MakeImage(manager, 32, 96, 64, pixels), tags.tags, kFormatExifJpeg, path, 5))
            << model;
        std::vector<uint8_t> bytes = ReadAll(path);
        std::remove(path.c_str());
        return bytes;
    };
    // The same picture under the camera's model, the edited "Mod " model and another camera's
    // model with a trailing blank.
    const std::vector<uint8_t> camera = cameraJpeg("KORVA M4X"), edited = cameraJpeg("Mod KORVA M4X"),
                               other = cameraJpeg("KORVA Z9 ");
    using jpeg_test::Damage;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        CameraFile file;
        // For example, kJpegSegmentLength | 1 << 8 reports a segment-length fault in scan 1.
        uint32_t damage;  // kind | scan << 8
    } cases[] = {
        {"whole", camera, CameraFile::kOriginal, 0},
        {"a restart marker in the data", jpeg_test::Damaged(camera, Damage::RestartWithoutInterval),
         CameraFile::kOriginal, kJpegRestartUnexpected | 1 << 8},
        {"a scan header's length into the data", jpeg_test::Damaged(camera, Damage::ScanLengthIntoData),
         CameraFile::kOriginal, kJpegSegmentLength | 1 << 8},
        {"edited, whole", edited, CameraFile::kNotOriginal, 0},
        {"edited, a restart marker in the data", jpeg_test::Damaged(edited, Damage::RestartWithoutInterval),
         CameraFile::kNotOriginal, kJpegRestartUnexpected | 1 << 8},
        {"another camera's, a restart marker in the data", jpeg_test::Damaged(other, Damage::RestartWithoutInterval),
         CameraFile::kNotOriginal, kJpegRestartUnexpected | 1 << 8},
        {"no image", std::vector<uint8_t>(64, 0x5A), CameraFile::kNotOriginal, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The damage helpers must have produced bytes; an empty case would test nothing.
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = ScratchPath("check") + ".jpg";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is checked.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const uint32_t size = static_cast<uint32_t>(c.bytes.size());
        // Both the path form and the buffer form must give the same finding.
        for (const CameraFileFinding found :
             {CheckCameraFile(path.c_str(), nullptr, 0), CheckCameraFile(nullptr, c.bytes.data(), size)}) {
            EXPECT_EQ(c.file, found.file);
            EXPECT_EQ(c.damage, found.jpegDamage);
        }
        // Only kOriginal counts as original; kNotOriginal and kUnreadable both give 0.
        const uint8_t original = c.file == CameraFile::kOriginal ? 1 : 0;
        EXPECT_EQ(original, IsOriginalCameraFile(path.c_str(), nullptr, 0));
        EXPECT_EQ(original, IsOriginalCameraFile(nullptr, c.bytes.data(), size));
        std::remove(path.c_str());
    }
    const std::string absent = ScratchPath("absent") + ".jpg";
    // A missing file and a 300-character path both come out kUnreadable with no damage, unlike the
    // "no image" bytes, which are read and judged kNotOriginal.
    for (const std::string& path : {absent, std::string(300, 'x')}) {
        const CameraFileFinding found = CheckCameraFile(path.c_str(), nullptr, 0);
        EXPECT_EQ(CameraFile::kUnreadable, found.file) << path;
        EXPECT_EQ(0u, found.jpegDamage);
        EXPECT_EQ(0, IsOriginalCameraFile(path.c_str(), nullptr, 0));
    }
}

TEST_F(EngineFixture, OpeningLoadsTheImageOrLeavesNothingBehind)
{
    const std::string path = WriteRawFile(manager, "KORVA M4X");
    IVorlatImage* image = nullptr;
    // Returns 1 and a loaded image; the default 16 x 16 raw of colour space 64 keeps its size
    // here.
    ASSERT_EQ(1, OpenImage(&image, path.c_str(), nullptr, 0));
    ASSERT_NE(nullptr, image);
    int32_t colorSpace = 0, width = 0, height = 0;
    ENGINE_OK(image->GetColorSpace(&colorSpace));
    ENGINE_OK(image->GetSize(&width, &height));
    EXPECT_EQ(64, colorSpace);
    EXPECT_EQ(16, width);
    EXPECT_EQ(16, height);
    // Exactly one reference is held after opening, and releasing it returns 0.
    EXPECT_EQ(1, GetImageDataRefCount(image));
    EXPECT_EQ(0, ReleaseImageData(image));

    std::vector<uint8_t> bytes = ReadAll(path);
    ASSERT_EQ(1, OpenImage(&image, nullptr, bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(0, ReleaseImageData(image));

    // Puts a non-null value in first, so the null results below show that a failed open clears the
    // pointer.
    image = reinterpret_cast<IVorlatImage*>(&bytes);
    EXPECT_EQ(0, OpenImage(&image, (path + ".absent").c_str(), nullptr, 0));
    EXPECT_EQ(nullptr, image);
    std::vector<uint8_t> junk(64, 0x5A);
    EXPECT_EQ(0, OpenImage(&image, nullptr, junk.data(), static_cast<uint32_t>(junk.size())));
    EXPECT_EQ(nullptr, image);
    // A path too long to use fails like a missing file.
    EXPECT_EQ(0, OpenImage(&image, std::string(300, 'x').c_str(), nullptr, 0));
    EXPECT_EQ(0, IsOriginalCameraFile(nullptr, junk.data(), static_cast<uint32_t>(junk.size())));
    std::remove(path.c_str());
}

TEST_F(EngineFixture, RawDataDevelopsToTheCamerasSizes)
{
    // Colour space 64 maps to the camera's sizes: 4028 x 1324 gives 3008 x 1960, while 2012 x 1324
    // and even 17 x 9 give 2000 x 1312; spaces 32 and 33 keep their own size.
    const struct {
        int32_t colorSpace, width, height, developedWidth, developedHeight;
    } cases[] = {{64, 4028, 1324, 3008, 1960}, {64, 2012, 1324, 2000, 1312}, {64, 17, 9, 2000, 1312},
                 {32, 640, 480, 640, 480},     {33, 5, 7, 5, 7}};
    for (const auto& c : cases) {
        IVorlatImage* image = MakeImage(manager, c.colorSpace, c.width, c.height);
        int32_t width = 0, height = 0;
        EXPECT_EQ(1, GetDevelopedImageSize(image, &width, &height));
        EXPECT_EQ(c.developedWidth, width) << c.width;
        EXPECT_EQ(c.developedHeight, height) << c.width;
        image->Destroy();
    }
    int32_t width = 0, height = 0;
    // A null image returns 0.
    EXPECT_EQ(0, GetDevelopedImageSize(nullptr, &width, &height));
}

TEST(CameraProfile, NamesFollowFileKindLightToneAndColour)
{
    // Expected paths are this folder, a backslash and the profile name.
    SetEngineFolder("C:\\Engine");
    CQzExposureAdjustment exposure;
    CQzWBAdjustment wb;
    const struct {
        const char* name;
        // Only tone and colour are left out when -1; the light tag is always set.
        int32_t kind, light, tone, colour;  // -1: tag missing
        uint32_t exposureColour, exposureTone;
        const char* expected;
    } cases[] = {
        {"raw, light 1, tone 1, colour 2", 32, 1, 1, 2, 0, 0, "QZM4_XQV25.icm"},
        {"raw, colour setting 0", 32, 1, 1, 0, 0, 0, "QZM4_XQV.icm"},
        {"raw, colour 1 from the adjustment", 33, 4, 0, 2, 1, 0, "QZM4_XQV6.icm"},
        {"raw, tone from the adjustment", 38, 5, 1, 1, 0, 3, "QZM4_XQV17.icm"},
        {"raw, light 3", 32, 3, -1, 1, 0, 0, "QZM4_XQV4.icm"},
        {"raw, light 7 neutral gains", 32, 7, 0, 1, 0, 0, "QZM4_XQV4.icm"},
        {"tiff, mode II", 16, 1, 0, 2, 0, 0, "QZM4_TIFFM2.icm"},
        {"tiff, mode I", 0, 1, 0, 1, 0, 0, "QZM4_TIFFM1.icm"},
        {"tiff, no colour", 2, 1, 0, 3, 0, 0, "QZM4_TIFF.icm"},
        {"other kind", 40, 1, 0, 1, 0, 0, ".icm"},
    };
    for (const auto& c : cases) {
        Tags tags;
        tags.SetLong(kTagFileKind, c.kind);
        tags.SetLong(kTagLightSource, c.light);
        if (c.tone >= 0)
            tags.SetLong(kTagToneSetting, c.tone);
        if (c.colour >= 0)
            tags.SetLong(kTagColorSetting, c.colour);
        exposure.colourMode = c.exposureColour;
        exposure.toneCompensation = c.exposureTone;
        CDevelopParams params;
        params.tags = tags.tags;
        params.exposure = &exposure;
        // With the switch on, the adjustment's colour mode and tone compensation feed into the
        // name, as the "from the adjustment" cases show.
        params.exposureOn = 1;
        char path[kEnginePathBytes];
        EXPECT_EQ(std::string("C:\\Engine\\") + c.expected, GetCameraProfilePath(path, &params)) << c.name;
    }

    // The white balance adjustment stands in for the camera's light.
    Tags tags;
    tags.SetLong(kTagFileKind, 32);
    tags.SetLong(kTagColorSetting, 1);
    CDevelopParams params;
    params.tags = tags.tags;
    params.wb = &wb;
    params.wbOn = 1;
    const struct {
        uint32_t mode, code;
        double red, blue;
        int32_t number;
    } wbCases[] = {{3, 1280, 1.0, 1.0, 6}, {1, 0, 2.0, 1.2, 4}, {1, 0, 2.0, 1.5, 2}, {1, 0, 1.5, 1.5, 1}};
    // The white balance's mode, light code and red and blue gains alone pick the number; e.g. red
    // 2.0 with blue 1.2 gives 4, with blue 1.5 gives 2.
    for (const auto& c : wbCases) {
        wb.mode = c.mode;
        wb.lightSource = c.code;
        wb.gain1 = c.red;
        wb.gain2 = c.blue;
        EXPECT_EQ(c.number, GetCameraProfileNumber(params)) << c.red << " " << c.blue;
    }

    // A folder that leaves no room for the name is refused, not cut.
    SetEngineFolder(std::string(250, 'f').c_str());
    char path[kEnginePathBytes];
    // The name would overflow kEnginePathBytes after a 250-character folder, so an empty text is
    // returned.
    EXPECT_STREQ("", GetCameraProfilePath(path, &params));
    // Restores the empty folder so later tests start from it.
    SetEngineFolder("");
}
