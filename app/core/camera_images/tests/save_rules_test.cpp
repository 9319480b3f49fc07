/*
 * Tests the save dialog's type index for every setting and, under setting 0, for each file kind,
 * and where the editor's file list is cut at the command-line limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/camera_images/save_rules.h"

TEST(CameraImageSave, DialogTypeFromTheDefaultFormatAndForOneImageTheFileKind)
{
    struct Case {
        int32_t setting;
        int32_t kind;
        bool one;
        int32_t type;
    };
    // Setting 0 picks by kind only for one image: kinds 0 to 2 give 2, 16 and 17 give 4, and 32
    // and 33 give 0. Kinds 3 and 18, several images, setting 7 and -1 give the stored type 6.
    const Case cases[] = {
        {0, 0, true, 2},   {0, 2, true, 2},   {0, 16, true, 4},  {0, 17, true, 4},  {0, 32, true, 0},
        {0, 33, true, 0},  {0, 3, true, 6},   {0, 18, true, 6},  {0, 32, false, 6}, {1, 16, true, 0},
        {2, 32, false, 2}, {3, 0, true, 3},   {4, 0, false, 4},  {5, 0, true, 5},   {6, 32, true, 1},
        {7, 32, true, 6},  {-1, 0, false, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, camimg::SaveDialogTypeIndex(c.setting, c.kind, c.one))
            << c.setting << " kind " << c.kind << (c.one ? " one" : " several");
}

TEST(CameraImageSave, EditorGetsTheQuotedFilesThatFitTheCommandLine)
{
    const std::string a(500, 'a'), b(500, 'b'), c(10, 'c');
    // 20 + 2, then 503 each: the second reaches exactly 1028 > 1024.
    EXPECT_EQ(std::vector<std::string>({"\"" + a + "\""}), camimg::EditorFilesThatFit(20, {a, b, c}))
        << "the first file that does not fit ends the list, even when a later one would";
    // 16 + 2 + 503 + 503 = 1024: exactly at the limit still fits.
    EXPECT_EQ(2u, camimg::EditorFilesThatFit(16, {a, b}).size());
    // With 17 the two files need 17 + 2 + 503 + 503 = 1025 characters, one past the limit, so only
    // the first fits.
    EXPECT_EQ(1u, camimg::EditorFilesThatFit(17, {a, b}).size());
    // 1020 + 2 + 13 is past 1024, so not even a ten-character file fits.
    EXPECT_TRUE(camimg::EditorFilesThatFit(1020, {c}).empty());
    EXPECT_EQ(std::vector<std::string>({"\"C:\\x.tif\"", "\"C:\\y.tif\""}),
              camimg::EditorFilesThatFit(30, {"C:\\x.tif", "C:\\y.tif"}));
}
