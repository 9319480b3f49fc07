/*
 * Tests how the next numbered image name is found. NextNumberedName starts from the stored number
 * and skips each eight-digit stem that any file already uses. It wraps past 99999999 to 1 and
 * returns the path with the number to store next. ImageNumberInUse is checked against real files
 * and folders.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/core/camera_images/image_numbers.h"

namespace {

// The stems in use in a folder holding `files`: any extension counts.
camimg::ImageNumberTaken InUseAmong(const std::set<std::string>& files)
{
    // A stem is used by a file of exactly that name, or that name followed by a dot and any
    // extension, so "000000031.jpg" does not take 00000003.
    return [&files](const std::string& stem) {
        for (const std::string& file : files)
            if (file == stem || file.rfind(stem + ".", 0) == 0)
                return true;
        return false;
    };
}

}  // namespace

TEST(ImageNumbers, OneSeriesSkipsEveryNumberWhoseFileOrSidecarIsThereAndWraps)
{
    struct Case {
        const char* name;
        int32_t stored;
        std::string extension;
        std::set<std::string> files;
        std::string path;
        int32_t next;
    };
    // Stored 41 with 41 and 42 in use gives 00000043.jpg and stores 44. A stored number outside
    // 1..99999999 restarts the search at 1.
    const Case cases[] = {
        {"first", 1, ".xqv", {}, "C:\\T\\00000001.xqv", 2},
        {"no extension", 7, "", {}, "C:\\T\\00000007", 8},
        {"taken names skipped", 41, ".jpg", {"C:\\T\\00000041.jpg", "C:\\T\\00000042.jpg"}, "C:\\T\\00000043.jpg", 44},
        // A JPEG after two raw shots of a series that was reset: 00000001.ipi
        // would be the raw picture's adjustments.
        {"another type's number is taken", 1, ".jpg", {"C:\\T\\00000001.xqv", "C:\\T\\00000001.ipi",
                                                       "C:\\T\\00000002.xqv", "C:\\T\\00000002.ipi"},
         "C:\\T\\00000003.jpg", 4},
        {"a sidecar alone takes its number", 5, ".tif", {"C:\\T\\00000005.ipi"}, "C:\\T\\00000006.tif", 7},
        {"a longer name is no clash", 3, ".jpg", {"C:\\T\\000000031.jpg", "C:\\T\\00000003x.ipi"},
         "C:\\T\\00000003.jpg", 4},
        {"last number used, next wraps", 99999999, ".xqv", {}, "C:\\T\\99999999.xqv", 1},
        {"wraps past the last taken", 99999999, ".xqv", {"C:\\T\\99999999.jpg"}, "C:\\T\\00000001.xqv", 2},
        // A damaged setting: the series starts again at the first free number.
        {"a stored 0", 0, ".xqv", {}, "C:\\T\\00000001.xqv", 2},
        {"a stored negative number", -5, ".jpg", {"C:\\T\\00000001.xqv"}, "C:\\T\\00000002.jpg", 3},
        {"the lowest stored number", INT32_MIN, ".xqv", {}, "C:\\T\\00000001.xqv", 2},
        {"a stored number past the last", 100000000, ".xqv", {"C:\\T\\00000001.ipi", "C:\\T\\00000002.tif"},
         "C:\\T\\00000003.xqv", 4},
        {"the highest stored number", INT32_MAX, ".tif", {}, "C:\\T\\00000001.tif", 2},
    };
    for (const Case& c : cases) {
        const camimg::NumberedName name =
            camimg::NextNumberedName("C:\\T\\", c.stored, c.extension, InUseAmong(c.files));
        EXPECT_EQ(c.path, name.path) << c.name;
        EXPECT_EQ(c.next, name.next) << c.name;
    }
}

TEST(ImageNumbers, TheFileSystemCountsAnyFileOfTheNumber)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "image_numbers";
    fs::remove_all(folder);
    // A folder named 00000004 takes its number, as do a file without extension and a sidecar
    // alone; 000000051.jpg leaves 00000005 free.
    fs::create_directories(folder / "00000004");
    for (const char* file : {"00000001.xqv", "00000002.ipi", "00000003", "000000051.jpg"})
        std::ofstream(folder / file) << "x";
    struct Case {
        const char* stem;
        bool inUse;
    };
    const Case cases[] = {
        {"00000001", true}, {"00000002", true}, {"00000003", true},
        {"00000004", true},  // a folder of that name
        {"00000005", false}, {"00000006", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inUse, camimg::ImageNumberInUse((folder / c.stem).string())) << c.stem;
    // The folder is removed again so later runs start empty.
    fs::remove_all(folder);
}
