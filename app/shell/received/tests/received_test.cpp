/*
 * Table tests for the received-file naming helpers and the disk-state helpers: each case pairs an
 * input with the expected result and streams the input when they differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/shell/received/disk_state.h"
#include "app/shell/received/received_names.h"

TEST(ReceivedNames, ExtensionComesFromTheFileNameOnly)
{
    struct Case {
        const char* path;
        const char* extension;
    };
    // C:name.tif shows a colon ends the folder part, and trailing. keeps just the dot, since the
    // extension runs from the last dot to the end.
    const Case cases[] = {
        {"C:\\in\\DSC_0001.XQV", ".XQV"},
        {"C:\\in\\a.b.jpg", ".jpg"},
        {"C:\\in\\noext", ""},
        {"C:\\my.shots\\noext", ""},  // a dotted folder
        {"C:/my.shots/noext", ""},
        {"C:name.tif", ".tif"},
        {"trailing.", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.extension, shell::ReceivedFileExtension(c.path)) << c.path;
}

TEST(ReceivedNames, WatchedVolumeRoots)
{
    struct Case {
        const char* folder;
        const char* root;
    };
    // A drive path keeps its text through the first backslash, and D: gains one; network paths
    // stop after the share, or after the server when no share follows.
    const Case cases[] = {
        {"C:\\Program Files\\Tessaline\\Thumb\\", "C:\\"},
        {"D:\\", "D:\\"},
        {"D:", "D:\\"},
        {"\\\\server\\share\\thumbs\\", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\server", "\\\\server\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.root, shell::WatchedVolumeRoot(c.folder)) << c.folder;
}

TEST(DiskState, ThresholdsAreInclusive)
{
    struct Case {
        double thumbnails;
        double temp;
        int32_t state;
    };
    // Both sizes at 209715200 give 2 and either one byte short drops to 1; both at 104857600 still
    // give 1, and either below it gives 0.
    const Case cases[] = {
        {209715200.0, 209715200.0, 2},
        {209715199.0, 209715200.0, 1},
        {209715200.0, 209715199.0, 1},
        {104857600.0, 104857600.0, 1},
        {104857599.0, 209715200.0, 0},
        {209715200.0, 104857599.0, 0},
        {shell::kDiskUnknownBytes, 5e12, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.state, shell::DiskStateFor(c.thumbnails, c.temp)) << c.thumbnails << " " << c.temp;
}

TEST(DiskState, FreeBytesDoNotOverflowOnLargeVolumes)
{
    // 8 * 512 * 51200 = 209715200.
    EXPECT_DOUBLE_EQ(209715200.0, shell::FreeDiskBytes(8, 512, 51200));
    // 4 TiB free: the 32-bit product would wrap.
    EXPECT_DOUBLE_EQ(4398046511104.0, shell::FreeDiskBytes(8, 4096, 134217728));
    EXPECT_DOUBLE_EQ(0.0, shell::FreeDiskBytes(8, 512, 0));
}

TEST(DiskState, TickDistanceSurvivesAWrap)
{
    EXPECT_EQ(29999u, shell::TickDistance(30000, 1));
    EXPECT_EQ(30001u, shell::TickDistance(30001, 0));
    // 10 - 0xFFFFFFF6 wraps to 20 in unsigned arithmetic.
    EXPECT_EQ(20u, shell::TickDistance(10, 0xFFFFFFF6u));
    EXPECT_EQ(100u, shell::TickDistance(1000, 1100));  // counted the other way
}
