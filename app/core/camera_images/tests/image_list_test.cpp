/*
 * Tests the camera image list: parsing its tab-separated id and path lines, appending lines with
 * LF, and rewriting the whole list with CRLF. It also covers cutting back a failed append,
 * refusing lists that read short or are too large, and choosing a new thumbnail id against the
 * list on disk. Every file lives in one scratch folder, and each case starts without the file. A
 * port_test::ShortReads object held within a case makes reads of the named file end early or cut
 * at the given offset, for as long as it lives.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/camera_images/image_list.h"
#include "app/core/camera_images/thumbnail_ids.h"
#include "port/tests/short_reads.h"

using camimg::ImageListEntry;

namespace {

// Creates the folder and removes any earlier file of that name, so a test starts with no list. The
// path is returned whether or not a file was there.
std::string Scratch(const std::string& name)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/camera_image_list";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::remove(path.c_str());
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the bytes unchanged in binary mode, so CRLF and LF endings compare exactly.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller reads or appends.
    std::ofstream(path, std::ios::binary) << text;
}

// Reduces entries to (id, path) pairs so whole lists compare in one EXPECT_EQ.
std::vector<std::pair<int32_t, std::string>> Pairs(const std::vector<ImageListEntry>& entries)
{
    std::vector<std::pair<int32_t, std::string>> pairs;
    for (const ImageListEntry& e : entries)
        pairs.emplace_back(e.id, e.path);
    return pairs;
}

}  // namespace

TEST(ImageList, ReadsEntriesOfMixedLineEndsSkippingLinesWithoutATab)
{
    // A 316-character path checks that no line length limit cuts a long entry.
    const std::string longPath = "C:\\" + std::string(300, 'p') + "\\00000001.xqv";
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::pair<int32_t, std::string>> entries;
    };
    // Carriage returns are dropped wherever they stand, and only the first tab splits the line.
    // The id takes its leading digits, so "12abc" reads as 12. An id of 0, a negative one, one
    // past 99999999 or one too large for 32 bits drops the line.
    const Case cases[] = {
        {"empty", "", {}},
        {"appended lines", "1\tC:\\T\\00000001.xqv\n2\tC:\\T\\00000002.xqv\n",
         {{1, "C:\\T\\00000001.xqv"}, {2, "C:\\T\\00000002.xqv"}}},
        {"rewrite then appends", "3\tC:\\a.jpg\r\n4\tC:\\b.jpg\r\n5\tC:\\c.jpg\n",
         {{3, "C:\\a.jpg"}, {4, "C:\\b.jpg"}, {5, "C:\\c.jpg"}}},
        {"last line without end", "7\tC:\\x.tif", {{7, "C:\\x.tif"}}},
        {"empty lines and a line without a tab", "\n\r\n8 C:\\no-tab.jpg\n9\tC:\\y.jpg\n\n", {{9, "C:\\y.jpg"}}},
        {"carriage return inside a line", "1\tC:\\a\r.jpg\n", {{1, "C:\\a.jpg"}}},
        {"path holds a tab", "2\tC:\\a\tb.jpg\n", {{2, "C:\\a\tb.jpg"}}},
        {"id read as atoi does", "12abc\tC:\\z.jpg\n99999999\tC:\\last.jpg\n",
         {{12, "C:\\z.jpg"}, {99999999, "C:\\last.jpg"}}},
        // A damaged id is no thumbnail's: the line is skipped like any malformed one.
        {"ids outside 1..99999999",
         "\tC:\\none.jpg\n0\tC:\\zero.jpg\n-5\tC:\\neg.jpg\n100000000\tC:\\past.jpg\n"
         "4294967291\tC:\\wrapped.jpg\n99999999999999999999\tC:\\huge.jpg\n3\tC:\\kept.jpg\n",
         {{3, "C:\\kept.jpg"}}},
        // A 259-character path with its id and tab, and a longer one, stay whole.
        {"long lines", "6\t" + std::string(259, 'q') + "\n10\t" + longPath + "\r\n",
         {{6, std::string(259, 'q')}, {10, longPath}}},
    };
    // Each failure names its case, so one bad input does not hide which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(c.entries, Pairs(camimg::ParseImageList(c.data.data(), c.data.size()))) << c.name;
}

TEST(ImageList, AppendsWithLineFeedAndRewritesWithCrLfAndBothReadBack)
{
    const std::string path = Scratch("Image.lst");
    // Appends create the file and end each line with a single line feed.
    EXPECT_TRUE(camimg::AppendImageListLine(path.c_str(), {1, "C:\\T\\00000001.xqv"}));
    EXPECT_TRUE(camimg::AppendImageListLine(path.c_str(), {2, "C:\\T\\00000002.jpg"}));
    EXPECT_EQ("1\tC:\\T\\00000001.xqv\n2\tC:\\T\\00000002.jpg\n", ReadAll(path));

    // The rewrite replaces the file and ends every line with CRLF. The append after it still uses
    // LF, so the file mixes both and must read back as three entries.
    ASSERT_TRUE(camimg::WriteImageListFile(path.c_str(), {{2, "C:\\T\\00000002.jpg"}, {5, "D:\\b.tif"}}));
    EXPECT_EQ("2\tC:\\T\\00000002.jpg\r\n5\tD:\\b.tif\r\n", ReadAll(path));
    EXPECT_TRUE(camimg::AppendImageListLine(path.c_str(), {6, "D:\\c.tif"}));

    std::vector<ImageListEntry> entries;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadImageListFile(path.c_str(), &entries));
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {2, "C:\\T\\00000002.jpg"}, {5, "D:\\b.tif"}, {6, "D:\\c.tif"}};
    EXPECT_EQ(expected, Pairs(entries));
}

TEST(ImageList, AnAppendStartsItsOwnLineAfterACutList)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The appended line must start on a line of its own whatever the file ended with. A file
    // ending in a lone CR gets just an LF before the new line, so the pair reads as one CRLF
    // rather than an empty line.
    const Case cases[] = {
        {"new file", "", "4\tC:\\d.xqv\n"},
        {"appended line", "1\tC:\\a.xqv\n", "1\tC:\\a.xqv\n4\tC:\\d.xqv\n"},
        {"rewritten line", "1\tC:\\a.xqv\r\n", "1\tC:\\a.xqv\r\n4\tC:\\d.xqv\n"},
        // Cut by a crash: the cut line stays a line of its own.
        {"last line cut", "1\tC:\\a.xqv\n2\tC:\\b.x", "1\tC:\\a.xqv\n2\tC:\\b.x\n4\tC:\\d.xqv\n"},
        {"carriage return last", "1\tC:\\a.xqv\r", "1\tC:\\a.xqv\r\n4\tC:\\d.xqv\n"},
    };
    for (const Case& c : cases) {
        const std::string path = Scratch("cut.lst");
        // An empty before means no file at all, since Scratch removed it.
        if (!c.before.empty())
            WriteAll(path, c.before);
        EXPECT_TRUE(camimg::AppendImageListLine(path.c_str(), {4, "C:\\d.xqv"})) << c.name;
        EXPECT_EQ(c.after, ReadAll(path)) << c.name;
        std::vector<ImageListEntry> entries;
        ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadImageListFile(path.c_str(), &entries));
        // Checked before back(), so an empty result fails the test instead of reading past the
        // vector.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(4, entries.back().id) << c.name;
        EXPECT_EQ("C:\\d.xqv", entries.back().path) << c.name;
    }
}

TEST(ImageList, AFailedAppendIsCutBackSoTheNextPictureKeepsItsLine)
{
    const std::string path = Scratch("full.lst");
    const std::string old = "1\tC:\\T\\00000001.xqv\n";
    WriteAll(path, old);
    // A full disk: half the line goes in.
    const camimg::FileWrite fillsUp = [](const void* data, size_t size, size_t count, std::FILE* file) {
        return std::fwrite(data, size, count / 2, file);
    };
    EXPECT_FALSE(camimg::AppendImageListLine(path.c_str(), {2, "C:\\T\\00000002.xqv"}, fillsUp));
    // The half line is removed again, leaving the file byte for byte as it was.
    EXPECT_EQ(old, ReadAll(path));

    // After the cut-back, the next append yields exactly entries 1 and 3, with nothing left of id
    // 2.
    ASSERT_TRUE(camimg::AppendImageListLine(path.c_str(), {3, "C:\\T\\00000003.xqv"}));
    std::vector<ImageListEntry> entries;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadImageListFile(path.c_str(), &entries));
    const std::vector<std::pair<int32_t, std::string>> expected = {{1, "C:\\T\\00000001.xqv"},
                                                                   {3, "C:\\T\\00000003.xqv"}};
    EXPECT_EQ(expected, Pairs(entries));
}

TEST(ImageList, MissingFileReadsAsNoEntries)
{
    // A stale entry up front shows that a missing file clears the output rather than leaving it.
    std::vector<ImageListEntry> entries{{1, "stale"}};
    EXPECT_EQ(port::WholeFileRead::kAbsent, camimg::ReadImageListFile(Scratch("absent.lst").c_str(), &entries));
    EXPECT_TRUE(entries.empty());
}

// A list of 900 pictures whose reads end early (a network or user-space
// file system that gives less than the size it reported, or a file cut
// while read) is not read at all: a part taken for the whole would be all
// that the window's next rewrite keeps.
TEST(ImageList, AListReadShortIsNotReadAtAll)
{
    const std::string path = Scratch("Image.lst");
    std::string text;
    for (int id = 1; id <= 900; ++id) {
        char line[64];
        // Every third id ends with CRLF and the rest with LF, so the whole read covers both
        // endings.
        std::snprintf(line, sizeof line, "%d\tC:\\Tessaline\\Thumb\\%08d.xqv%s", id, id, id % 3 ? "\n" : "\r\n");
        text += line;
    }
    const uint64_t size = text.size();
    struct Case {
        uint64_t at;
        bool cut;
    };
    // Reads ending at once, inside the first line, at 4096 or 16384, or one byte before the end
    // all count as short. The cut cases shrink the file while it is read, to half its size or to
    // nothing.
    const Case cases[] = {{0, false},    {8, false},        {100, false},      {4096, false},
                          {16384, false}, {size - 1, false}, {size / 2, true}, {0, true}};
    for (const Case& c : cases) {
        WriteAll(path, text);
        const port_test::ShortReads reads("Image.lst", c.at, c.cut);
        std::vector<ImageListEntry> entries{{7, "stale"}};
        EXPECT_EQ(port::WholeFileRead::kShort, camimg::ReadImageListFile(path.c_str(), &entries))
            << (c.cut ? "cut at " : "reads end at ") << c.at;
        // Not even the lines before the point where reads ended are kept.
        EXPECT_TRUE(entries.empty()) << c.at << ": " << entries.size() << " entries";
    }
    // With the ShortReads of the last case gone, the same text reads whole: 900 entries, the last
    // one intact.
    WriteAll(path, text);
    std::vector<ImageListEntry> entries;
    ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadImageListFile(path.c_str(), &entries));
    ASSERT_EQ(900u, entries.size());
    EXPECT_EQ("C:\\Tessaline\\Thumb\\00000900.xqv", entries.back().path);
}

// A list larger than any list (a hole, which costs no disk), and in the
// 32-bit program one larger than the process can hold, is not read: too
// large, no entries. A list of the largest size reads.
TEST(ImageList, AListLargerThanAnyIsNotRead)
{
    const std::string path = Scratch("Image.lst");
    // One byte past kImageListMaxBytes is too large on every build. A 3 GiB file is added only
    // where size_t has 32 bits.
    std::vector<uint64_t> sizes = {camimg::kImageListMaxBytes + 1};
    if (sizeof(size_t) == 4)
        sizes.push_back(uint64_t{3} << 30);
    for (const uint64_t size : sizes) {
        // The hollow file has its size without written data, so even the large sizes cost no disk.
        ASSERT_TRUE(port_test::WriteHollowFile(path, size));
        std::vector<ImageListEntry> entries{{7, "stale"}};
        EXPECT_EQ(port::WholeFileRead::kTooLarge, camimg::ReadImageListFile(path.c_str(), &entries)) << size;
        EXPECT_TRUE(entries.empty()) << size;
    }
    // Exactly kImageListMaxBytes still reads. Only the result is checked here, not the entries.
    ASSERT_TRUE(port_test::WriteHollowFile(path, camimg::kImageListMaxBytes));
    std::vector<ImageListEntry> entries;
    EXPECT_EQ(port::WholeFileRead::kRead, camimg::ReadImageListFile(path.c_str(), &entries));
    // Removes the large file so it does not stay in the scratch folder.
    std::remove(path.c_str());
}

// A new thumbnail's id is unique in the list on disk too, which also holds
// thumbnails the window does not show (their image is gone, or the window
// could not read the list when it opened); while the list cannot be read
// whole no id is given.
TEST(ImageList, ANewThumbnailIdIsChosenAgainstTheListOnDiskOrNotAtAll)
{
    const std::string path = Scratch("Image.lst");
    const std::string list = "1\tC:\\T\\00000001.xqv\n3\tC:\\T\\00000003.xqv\r\n4\tC:\\T\\00000004.xqv\n";
    struct Case {
        const char* name;
        bool listThere;
        uint64_t readEnd;  // UINT64_MAX: reads whole
        uint32_t next;
        std::vector<uint32_t> shown;
        bool chosen;
        uint32_t id;
    };
    // With next 3 and ids 3 and 4 listed, the search goes on to 5. With listed 1, 3, 4, shown 2
    // and 5, and next 1, the first free id is 6. Any read that is not whole gives no id.
    const Case cases[] = {
        {"the list's 3 and 4 are taken though none is shown", true, UINT64_MAX, 3, {}, true, 5},
        {"shown and listed together", true, UINT64_MAX, 1, {2, 5}, true, 6},
        {"below every listed id", true, UINT64_MAX, 2, {}, true, 2},
        {"no list yet: the shown ones only", false, UINT64_MAX, 1, {1}, true, 2},
        {"a read that fails at once", true, 0, 3, {}, false, 0},
        {"reads that end early", true, 10, 3, {}, false, 0},
        {"reads that end a byte short", true, list.size() - 1, 50, {}, false, 0},
    };
    for (const Case& c : cases) {
        // Removes the list before each case; only cases with listThere write it again.
        Scratch("Image.lst");
        if (c.listThere)
            WriteAll(path, list);
        // A readEnd of UINT64_MAX lets reads reach the end, so the list is read whole.
        const port_test::ShortReads reads("Image.lst", c.readEnd);
        uint32_t id = 0;
        // A case where no id is chosen expects id still at 0.
        EXPECT_EQ(c.chosen, camimg::ChooseThumbnailId(c.next, c.shown, path.c_str(), &id)) << c.name;
        EXPECT_EQ(c.id, id) << c.name;
        // Choosing an id reads the list but must leave its bytes unchanged.
        if (c.listThere)
            EXPECT_EQ(list, ReadAll(path)) << c.name;
    }
}

TEST(ImageList, FailedRewriteKeepsTheOldListAndReportsFailure)
{
    const std::string path = Scratch("kept.lst");
    const std::string old = "1\tC:\\a.jpg\n2\tC:\\b.jpg\n";
    WriteAll(path, old);
    const std::vector<ImageListEntry> entries = {{1, "C:\\a.jpg"}, {3, "C:\\c.jpg"}, {4, "C:\\d.jpg"}};

    // A disk that fills after the first line: the writer writes part of the second.
    int calls = 0;
    // The first call writes all its items, and each later call writes half, as a disk that fills
    // after the first line.
    const camimg::FileWrite fillsUp = [&calls](const void* data, size_t size, size_t count, std::FILE* file) {
        if (++calls == 1)
            return std::fwrite(data, size, count, file);
        return std::fwrite(data, size, count / 2, file);
    };
    EXPECT_FALSE(camimg::WriteImageListFile(path.c_str(), entries, fillsUp));
    // The old two lines survive the failed rewrite unchanged.
    EXPECT_EQ(old, ReadAll(path));

    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        files += entry.path().filename().string().rfind("~", 0) == 0 ? 1 : 0;
    EXPECT_EQ(0u, files);

    // The same entries, written without the failing writer, replace the list with CRLF endings.
    ASSERT_TRUE(camimg::WriteImageListFile(path.c_str(), entries));
    EXPECT_EQ("1\tC:\\a.jpg\r\n3\tC:\\c.jpg\r\n4\tC:\\d.jpg\r\n", ReadAll(path));
}

TEST(ImageList, RewriteIntoAMissingFolderFails)
{
    const std::string path = std::string(TESS_SCRATCH_DIR) + "/camera_image_list/no such folder/Image.lst";
    // Opening a file in a folder that does not exist fails, and no file appears at the path.
    EXPECT_FALSE(camimg::WriteImageListFile(path.c_str(), {{1, "C:\\a.jpg"}}));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ImageList, SplitsAtLineFeedsDroppingCarriageReturnsAndKeepsLongLinesWhole)
{
    struct Case {
        std::string data;
        std::vector<std::string> lines;
    };
    const std::string longPath = "C:\\images\\" + std::string(260, 'y') + ".xqv";
    // Empty lines, a lone CRLF among them, are dropped, and a CR in mid-line is removed, so "a\rb"
    // joins into "ab".
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\n\n\r\na\n\n", {"a"}},
        {"a\rb\nc", {"ab", "c"}},
        {"first\n7\t" + longPath + "\r\nlast", {"first", "7\t" + longPath, "last"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lines, camimg::SplitImageListLines(c.data.data(), c.data.size())) << c.data;
}

TEST(ImageList, EntryIsTheIdBeforeTheFirstTabAndThePathAfterIt)
{
    struct Case {
        const char* line;
        bool parsed;
        int32_t id;
        const char* path;
    };
    // Only the first tab splits, so the path keeps later tabs. A negative id, or a line without a
    // tab, does not parse.
    const Case cases[] = {
        {"7\tC:\\a\\b.xqv", true, 7, "C:\\a\\b.xqv"},
        {"1\tx\ty", true, 1, "x\ty"},
        {"12abc\tC:\\c.jpg", true, 12, "C:\\c.jpg"},
        {"-5\tC:\\d.jpg", false, 0, ""},
        {"C:\\plain.jpg", false, 0, ""},
    };
    for (const Case& c : cases) {
        ImageListEntry entry;
        EXPECT_EQ(c.parsed, camimg::ParseImageListLine(c.line, &entry)) << c.line;
        if (c.parsed) {
            EXPECT_EQ(c.id, entry.id) << c.line;
            EXPECT_EQ(c.path, entry.path) << c.line;
        }
    }
}
