/*
 * Tests the ".ipi" sidecar: the path beside an image, and the byte layout of the settings blob
 * followed by a 0 and the saved flag. It also covers decoding of cut files, whole-file writes that
 * keep the old file when a write fails, and reads that end early giving no bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/camera_images/sidecar_file.h"
#include "app/core/procset/record_settings.h"
#include "app/core/testing/record_settings_test_util.h"
#include "port/tests/short_reads.h"

TEST(SidecarFile, PathReplacesOnlyTheFileNamesExtension)
{
    struct Case {
        const char* image;
        const char* sidecar;
    };
    // A separator may be "\", "/" or the drive's colon, so "C:.hidden\x" gets ".ipi" appended,
    // while "trailing." loses its bare dot to become "trailing.ipi".
    const Case cases[] = {
        {"D:\\Thumb\\00000012.jpg", "D:\\Thumb\\00000012.ipi"},
        {"D:\\Thumb\\a.b.xqv", "D:\\Thumb\\a.b.ipi"},
        // A dot in a folder name is not the image's extension.
        {"C:\\a.b\\file", "C:\\a.b\\file.ipi"},
        {"C:\\my.shots\\00000001", "C:\\my.shots\\00000001.ipi"},
        {"C:/my.shots/00000001", "C:/my.shots/00000001.ipi"},
        {"C:file.jpg", "C:file.ipi"},
        {"C:.hidden\\x", "C:.hidden\\x.ipi"},
        {"noext", "noext.ipi"},
        {"", ".ipi"},
        {"trailing.", "trailing.ipi"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sidecar, camimg::SidecarPath(c.image)) << c.image;
}

TEST(SidecarFile, IsTheBlobThenZeroThenTheSavedFlagAndReadsBack)
{
    // Runs once per flag value, so both 0 and 1 must land in the last byte.
    for (const bool saved : {false, true}) {
        CQzRecordSettings written;
        // The checks below expect EditEverySetting to leave curves and exposure on and the
        // exposure compensation at -150.
        core_test::EditEverySetting(written);
        written.flip = 1;
        written.rotation = 270;
        written.name = "Harbour at dawn";
        const std::vector<uint8_t> bytes = camimg::EncodeSidecar(written, saved);

        // The blob size comes from a separate proc set filled the same way, so the expected layout
        // does not depend on EncodeSidecar.
        CQzImageProcSet measure;
        written.FillProcSet(measure);
        const int32_t blob = measure.GetSize();
        ASSERT_EQ(static_cast<size_t>(blob) + 2, bytes.size());
        EXPECT_EQ(0, bytes[blob]);
        EXPECT_EQ(saved ? 1 : 0, bytes[blob + 1]);

        CQzRecordSettings read;
        // 300 by 200 is the image size handed to the masked read of the container.
        const camimg::SidecarContents contents = camimg::DecodeSidecar(bytes.data(), bytes.size(), read, 300, 200);
        EXPECT_EQ(blob, contents.blobLength);
        EXPECT_EQ(saved, contents.saved);
        EXPECT_EQ(1u, read.curvesOn);
        EXPECT_EQ(1u, read.exposureOn);
        EXPECT_EQ(-150, read.exposure.exposureCompensation);
        EXPECT_EQ(1, read.flip);
        EXPECT_EQ(270, read.rotation);
        EXPECT_STREQ("Harbour at dawn", static_cast<const char*>(read.name));
    }
}

TEST(SidecarFile, ShortOrMissingFileReadsAsNotSavedWithinItsBytes)
{
    CQzRecordSettings written;
    written.usmOn = 1;
    // The sidecar carries the saved flag 1, so every cut below must turn it into not saved.
    std::vector<uint8_t> bytes = camimg::EncodeSidecar(written, true);
    const size_t blob = bytes.size() - 2;
    struct Case {
        const char* name;
        size_t keep;
        bool wholeBlob;
    };
    // Missing the flag byte, or both trailing bytes, still decodes the whole blob. A blob cut to
    // half, or no bytes at all, is checked only for staying within its bytes.
    const Case cases[] = {
        {"flag byte missing", blob + 1, true},
        {"both trailing bytes missing", blob, true},
        {"blob cut short", blob / 2, false},
        {"empty", 0, false},
    };
    for (const Case& c : cases) {
        // An exactly sized copy, so that a read past its end is caught.
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        CQzRecordSettings read;
        const camimg::SidecarContents contents = camimg::DecodeSidecar(cut.data(), cut.size(), read, 100, 100);
        EXPECT_FALSE(contents.saved) << c.name;
        // The container reads what the bytes hold, never past them.
        EXPECT_LE(static_cast<size_t>(contents.blobLength), c.keep) << c.name;
        if (c.wholeBlob)
            EXPECT_EQ(blob, static_cast<size_t>(contents.blobLength)) << c.name;
    }

    // A read that finds no file empties a vector that held bytes and reports kAbsent.
    std::vector<uint8_t> none{1, 2, 3};
    const std::string missing = std::string(TESS_SCRATCH_DIR) + "/no-such-sidecar.ipi";
    EXPECT_EQ(port::WholeFileRead::kAbsent, camimg::ReadSidecarFile(missing.c_str(), &none));
    EXPECT_TRUE(none.empty());
}

TEST(SidecarFile, WritesAndReadsTheFileWhole)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/camera_sidecar";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/00000001.ipi";
    CQzRecordSettings settings;
    const std::vector<uint8_t> bytes = camimg::EncodeSidecar(settings, false);
    ASSERT_TRUE(camimg::WriteSidecarFile(path.c_str(), bytes));
    // A second, shorter write truncates.
    const std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + 4);
    ASSERT_TRUE(camimg::WriteSidecarFile(path.c_str(), shorter));
    std::vector<uint8_t> read;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadSidecarFile(path.c_str(), &read));
    EXPECT_EQ(shorter, read);
}

TEST(SidecarFile, AWriteThatFailsPartWayKeepsTheOldAdjustmentsAndReportsIt)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/camera_sidecar_full";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/00000001.ipi";
    CQzRecordSettings edited;
    core_test::EditEverySetting(edited);
    // This edited sidecar, with its saved flag set, is the old state that the failed write must
    // keep.
    const std::vector<uint8_t> old = camimg::EncodeSidecar(edited, true);
    ASSERT_TRUE(camimg::WriteSidecarFile(path.c_str(), old));

    // The disk fills after the first 4096 bytes of the new settings.
    const camimg::FileWrite fillsUp = [](const void* data, size_t size, size_t count, std::FILE* file) {
        // A call never writes more than 4096 items, and the new content is over 8192 bytes, so the
        // write fails part way.
        return std::fwrite(data, size, std::min<size_t>(count, 4096), file);
    };
    const std::vector<uint8_t> larger(old.size() + 8192, 7);
    EXPECT_FALSE(camimg::WriteSidecarFile(path.c_str(), larger, fillsUp));
    std::vector<uint8_t> read;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadSidecarFile(path.c_str(), &read));
    // The file still holds the old bytes, saved flag included.
    EXPECT_EQ(old, read);
    // Nothing but the sidecar is left in the folder.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}));
    std::filesystem::remove_all(folder);
}

// A sidecar whose reads end early gives no bytes: a part of it would decode
// as the picture's settings (white balance off, a lost saved mark).
TEST(SidecarFile, ASidecarReadShortGivesNoBytes)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/camera_sidecar_short";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/00000001.ipi";
    CQzRecordSettings edited;
    core_test::EditEverySetting(edited);
    const std::vector<uint8_t> whole = camimg::EncodeSidecar(edited, true);
    const uint64_t size = whole.size();
    struct Case {
        uint64_t at;
        bool cut;
    };
    // Reads end after 100 bytes, at half, one byte short, or at once. The cut case shrinks the
    // file to two bytes short, so it ends before the 0 and the flag.
    const Case cases[] = {{100, false}, {size / 2, false}, {size - 1, false}, {0, false}, {size - 2, true}};
    for (const Case& c : cases) {
        // The sidecar is written whole again before each case, since the cut case shrinks it.
        ASSERT_TRUE(camimg::WriteSidecarFile(path.c_str(), whole));
        const port_test::ShortReads reads("00000001.ipi", c.at, c.cut);
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(port::WholeFileRead::kShort, camimg::ReadSidecarFile(path.c_str(), &bytes))
            << (c.cut ? "cut at " : "reads end at ") << c.at << " of " << size;
        EXPECT_TRUE(bytes.empty()) << c.at << ": " << bytes.size() << " bytes";
    }
    // With no ShortReads alive, the same file reads back byte for byte.
    ASSERT_TRUE(camimg::WriteSidecarFile(path.c_str(), whole));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadSidecarFile(path.c_str(), &bytes));
    EXPECT_EQ(whole, bytes);
    std::filesystem::remove_all(folder);
}
