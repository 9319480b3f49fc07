// The camera control file: the 54-byte layout written byte for byte, the
// three versions read back, the files refused, and a failed write that
// leaves the old file alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/camera/control/camera_control_file.h"
#include "app/core/settings/camera_control.h"
#include "fileio/tests/scratch_file.h"

namespace fs = std::filesystem;

namespace {

// The 16 leading bytes of every file built here; the refusal test flips the first one to make a
// foreign file.
const uint8_t kGuid[16] = {224, 217, 176, 137, 96, 209, 210, 17, 169, 10, 0, 170, 0, 177, 193, 183};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the code under test opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void Put16(std::vector<uint8_t>& bytes, uint16_t value)
{
    // Low byte first: 400 (0x190) is written as 0x90, 0x01.
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// A file as the layout table describes it, field by field.
std::vector<uint8_t> FileOfVersion(uint16_t version)
{
    // 16 GUID bytes and a 2-byte version. Version 2 adds 4 bytes, then come thirteen 16-bit
    // fields, 1 byte, 2 bytes and 1 byte, and version 3 adds 2 bytes. That gives 48, 52 and 54
    // bytes.
    std::vector<uint8_t> bytes(std::begin(kGuid), std::end(kGuid));
    Put16(bytes, version);
    if (version >= 2) {
        bytes.insert(bytes.end(), {36, 0, 0, 0});
    }
    // image type 2, flash sync 6, data format 1, compression 3, exposure
    // mode 4, shutter 17, aperture 9, flexible program -2, compensation -4,
    // sensitivity 400, white balance 7, AF area mode 1, focus area 5
    for (uint16_t value : {2, 6, 1, 3, 4, 17, 9, 0xFFFE, 0xFFFC, 400, 7, 1, 5})
        Put16(bytes, value);
    bytes.push_back(1);  // continuous shooting
    Put16(bytes, 2);     // image size
    bytes.push_back(1);  // RAW lossless
    if (version >= 3)
        Put16(bytes, 3);  // extended sensitivity
    return bytes;
}

// Mirrors FileOfVersion field for field, with the extended sensitivity of a version 3 file.
CQzCameraControl Expected()
{
    CQzCameraControl c;
    c.imageType = 2;
    c.flashSyncMode = 6;
    c.dataFormat = 1;
    c.compression = 3;
    c.exposureMode = 4;
    c.shutterSpeed = 17;
    c.aperture = 9;
    c.flexibleProgram = 0xFFFE;
    c.exposureCompensation = 0xFFFC;
    c.sensitivity = 400;
    c.whiteBalance = 7;
    c.focusAreaMode = 1;
    c.focusArea = 5;
    c.continuousShooting = 1;
    c.imageSize = 2;
    c.rawCompression = 1;
    c.highSensitivity = 3;
    return c;
}

std::vector<uint8_t> Blob(const CQzCameraControl& control)
{
    // Compares objects by the bytes GetData produces, so every field is checked at once.
    std::vector<uint8_t> bytes(static_cast<size_t>(control.GetSize()));
    control.GetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

TEST(CameraControlFile, WritesTheFiftyFourByteLayout)
{
    const std::string path = fileio_test::ScratchPageFile("camera_control_written.qcc");
    ASSERT_EQ(WriteCameraControlFile(path.c_str(), Expected()).id, 0u);
    const std::vector<uint8_t> written = ReadAll(path);
    ASSERT_EQ(written.size(), 54u);
    EXPECT_EQ(written, FileOfVersion(3));
}

TEST(CameraControlFile, ReadsEachVersionAndKeepsExtendedSensitivityOutOfTheOlderOnes)
{
    const struct {
        uint16_t version;
        size_t size;
        uint16_t highSensitivity;
    } cases[] = {{1, 48, 0}, {2, 52, 0}, {3, 54, 3}};
    for (const auto& c : cases) {
        const std::string path = fileio_test::ScratchPageFile("camera_control_v" + std::to_string(c.version));
        const std::vector<uint8_t> file = FileOfVersion(c.version);
        ASSERT_EQ(file.size(), c.size);
        WriteAll(path, file);
        CQzCameraControl read;
        EXPECT_EQ(ReadCameraControlFile(path.c_str(), read).id, 0u) << c.version;
        CQzCameraControl expected = Expected();
        expected.highSensitivity = c.highSensitivity;
        EXPECT_EQ(Blob(read), Blob(expected)) << "version " << c.version;
    }
}

TEST(CameraControlFile, RefusesForeignShortAndVersionZeroFilesAndChangesNothing)
{
    std::vector<uint8_t> foreign = FileOfVersion(3);
    foreign[0] ^= 1;
    std::vector<uint8_t> versionZero = FileOfVersion(3);
    // Byte 16 is the version's low byte; the high byte is already 0 for version 3, so the version
    // reads 0.
    versionZero[16] = 0;
    const std::vector<uint8_t> full = FileOfVersion(3);
    // 17 bytes: the GUID and half of the version field.
    const std::vector<uint8_t> guidOnly(full.begin(), full.begin() + 17);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"foreign", foreign}, {"version0", versionZero}, {"short", guidOnly}, {"empty", {}}};
    for (const auto& c : cases) {
        const std::string path = fileio_test::ScratchPageFile(std::string("camera_control_") + c.name);
        WriteAll(path, c.bytes);
        CQzCameraControl kept;
        // A marker value; a refused read must leave it at 11.
        kept.aperture = 11;
        const SettingsFileMessage message = ReadCameraControlFile(path.c_str(), kept);
        EXPECT_EQ(message.id, kMsgNotCameraControlFile) << c.name;
        EXPECT_EQ(kept.aperture, 11) << c.name;
    }
    // The scratch name is never written, so the path with ".absent" does not exist; the message
    // must carry that path.
    const std::string missing = fileio_test::ScratchPageFile("camera_control_missing") + ".absent";
    CQzCameraControl none;
    const SettingsFileMessage message = ReadCameraControlFile(missing.c_str(), none);
    EXPECT_EQ(message.id, kMsgCannotOpenFile);
    EXPECT_EQ(message.path, missing);
}

TEST(CameraControlFile, AWriteThatCannotBeMadeLeavesTheOldFile)
{
    const std::string folder = fileio_test::ScratchFolder("camera_control_blocked");
    // The target is a folder: nothing can replace it, and it stays.
    const std::string blocked = (fs::path(folder) / "taken.qcc").string();
    // A directory at the target path makes the write fail with kMsgCannotCreateFile.
    fs::create_directories(blocked);
    EXPECT_EQ(WriteCameraControlFile(blocked.c_str(), Expected()).id, kMsgCannotCreateFile);
    EXPECT_TRUE(fs::is_directory(blocked));

    const std::string path = (fs::path(folder) / "kept.qcc").string();
    // A successful write must replace an existing 3-byte file with the full 54 bytes.
    WriteAll(path, {1, 2, 3});
    ASSERT_EQ(WriteCameraControlFile(path.c_str(), Expected()).id, 0u);
    EXPECT_EQ(ReadAll(path).size(), 54u);
}

}  // namespace
