/*
 * Checks how the batch names an output so that it never lands on a source or on an earlier output.
 * MakeBatchOutputName gets a request, an extension, the run's sources, the outputs written so far
 * and a numbered-name generator. In these cases renamed is 0 when the planned name is free, 1 when
 * it hits a source and 2 when it hits an earlier output. The path helpers, the case-blind IsOneOf
 * and the rule for deleting a source are checked alongside.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/batch/batch_output_name.h"

namespace {

using shell::BatchOutputRequest;

// Numbered names in the manner of the run's naming: Img0001, Img0002, ...
struct Counter {
    // Each call hands out the next number, so a taken Img0001 is followed by Img0002; the folder
    // is joined with no separator added.
    int next = 1;
    std::string operator()(const std::string& folder, const std::string& extension)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Img%04d", next++);
        return folder + name + extension;
    }
};

// Outputs go to D:\Out unless useSourceFolder puts them beside the source.
BatchOutputRequest Request(const char* source, int32_t kind, bool sourceFolder, bool sourceName)
{
    BatchOutputRequest r;
    r.sourcePath = source;
    r.sourceKind = kind;
    r.useSourceFolder = sourceFolder;
    r.useSourceFileName = sourceName;
    r.destinationFolder = "D:\\Out";
    return r;
}

TEST(BatchOutputName, NeverReplacesASourceOrAnEarlierOutput)
{
    // Entries hold a path, two zero fields and the source kind; a.tif beside a.jpg is the source a
    // JPEG-to-TIFF output in C:\In would land on.
    const shell::FileList sources{{"C:\\In\\a.jpg", 0, 0, 3}, {"C:\\In\\a.tif", 0, 0, 5},
                                  {"C:\\In\\Sub\\a.jpg", 0, 0, 3}};
    struct Case {
        const char* what;
        const char* source;
        bool useSourceFolder;
        bool useSourceFileName;
        const char* extension;
        std::vector<std::string> written;
        const char* output;
        int32_t renamed;
    } cases[] = {
        {"numbered into the destination", "C:\\In\\a.jpg", false, false, ".tif", {}, "D:\\Out\\Img0001.tif", 0},
        {"numbered beside the source", "C:\\In\\a.jpg", true, false, ".bmp", {}, "C:\\In\\Img0001.bmp", 0},
        {"source name, other folder", "C:\\In\\a.jpg", false, true, ".tif", {}, "D:\\Out\\a.tif", 0},
        {"source name, other type", "C:\\In\\Sub\\a.jpg", true, true, ".bmp", {}, "C:\\In\\Sub\\a.bmp", 0},
        // Same folder, name and type: the source itself.
        {"output is the source", "C:\\In\\a.jpg", true, true, ".jpg", {}, "C:\\In\\Img0001.jpg", 1},
        {"output is the source, other case", "C:\\In\\a.jpg", true, true, ".JPG", {}, "C:\\In\\Img0001.JPG", 1},
        // a.jpg to TIFF beside a.tif, which still waits to be processed.
        {"output is another source", "C:\\In\\a.jpg", true, true, ".tif", {}, "C:\\In\\Img0001.tif", 1},
        // Two a.jpg from two folders into one destination.
        {"same name from a subfolder", "C:\\In\\Sub\\a.jpg", false, true, ".tif", {"D:\\Out\\a.tif"},
         "D:\\Out\\Img0001.tif", 2},
        {"numbered name skips an output", "C:\\In\\a.jpg", false, false, ".tif", {"D:\\Out\\Img0001.tif"},
         "D:\\Out\\Img0002.tif", 0},
    };
    for (const Case& c : cases) {
        // A fresh Counter restarts at Img0001 for each case, and std::ref makes the calls advance
        // this counter rather than a copy.
        Counter counter;
        shell::FileMatch match;
        const shell::BatchOutputName name = shell::MakeBatchOutputName(
            Request(c.source, 3, c.useSourceFolder, c.useSourceFileName), c.extension, sources, c.written,
            std::ref(counter), match);
        EXPECT_EQ(name.path, c.output) << c.what;
        EXPECT_EQ(name.renamed, c.renamed) << c.what;
    }
}

TEST(BatchOutputName, NoFreeNumberGivesNoName)
{
    shell::FileMatch match;
    // The request's own source counts even with an empty source list: a.jpg written as .jpg beside
    // itself needs a number, the generator offers only an empty name, so the path comes back
    // empty.
    const shell::BatchOutputName name = shell::MakeBatchOutputName(
        Request("C:\\In\\a.jpg", 3, true, true), ".jpg", {}, {},
        [](const std::string&, const std::string&) { return std::string(); }, match);
    EXPECT_EQ(name.path, "");
    EXPECT_EQ(name.renamed, shell::kOutputWouldReplaceSource);
}

TEST(BatchOutputName, PathPartsAndComparison)
{
    // A drive colon also ends the folder part, and only the text after the last dot is dropped, so
    // dots in folder names stay.
    EXPECT_EQ(shell::FolderOfPath("C:\\In\\Sub\\a.jpg"), "C:\\In\\Sub");
    EXPECT_EQ(shell::FolderOfPath("a.jpg"), "");
    EXPECT_EQ(shell::BaseNameOfPath("C:\\In\\a.b.jpg"), "a.b");
    EXPECT_EQ(shell::BaseNameOfPath("C:name.tif"), "name");
    EXPECT_EQ(shell::BaseNameOfPath("C:\\In.d\\noext"), "noext");
    shell::FileMatch match;
    const std::vector<std::string> files{"c:\\in\\a.jpg", "D:\\Out\\b.tif"};
    EXPECT_TRUE(match.IsOneOf("C:\\In\\A.JPG", files));
    EXPECT_TRUE(match.IsOneOf("D:\\Out\\b.tif", files));
    EXPECT_FALSE(match.IsOneOf("C:\\In\\a.jpeg", files));
    EXPECT_FALSE(match.IsOneOf("C:\\In\\a.jpg", std::vector<std::string>{}));
}

TEST(BatchOutputName, DeletesASourceOnlyForAnotherWrittenFileWithContent)
{
    struct Case {
        const char* output;
        bool written;
        uint64_t size;
        bool mayDelete;
    } cases[] = {
        {"D:\\Out\\a.tif", true, 100, true},
        {"D:\\Out\\a.tif", false, 100, false},
        {"D:\\Out\\a.tif", true, 0, false},
        {"C:\\IN\\A.JPG", true, 100, false},  // the source itself
        {"", true, 100, false},
    };
    // Only the first case allows deleting: the output must be written, have content, be a path at
    // all and differ from the source even when case is ignored.
    for (const Case& c : cases)
        EXPECT_EQ(shell::MayDeleteSource("C:\\In\\a.jpg", c.output, c.written, c.size), c.mayDelete) << c.output;
}

}  // namespace
