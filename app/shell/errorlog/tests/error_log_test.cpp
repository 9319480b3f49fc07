#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/errorlog/error_log.h"
#include "port/tests/short_reads.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "app/shell/format/date_time.h"
#endif

namespace {

void FixedStamp(std::string& date, std::string& time)
{
    date = "15.01.2003";
    time = "14:05:07";
}

std::string Contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class ErrorLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(TESS_SCRATCH_DIR);
        path_ = std::string(TESS_SCRATCH_DIR) + "/shell_error_log.txt";
        std::filesystem::remove(path_);
        shell::SetErrorLogPath(path_);
        shell::SetErrorLogStamp(FixedStamp);
        shell::SetErrorLogging(true);
        shell::ClearErrorLog();
    }
    void TearDown() override
    {
        shell::SetErrorLogging(false);
        shell::SetErrorLogStamp(nullptr);
        shell::SetErrorLogPath("");
        std::filesystem::remove(path_);
    }
    std::string path_;
};

TEST_F(ErrorLog, AppendsDatedLinesAndClearsTheMarks)
{
    EXPECT_TRUE(shell::IsErrorLogEmpty());
    shell::SetErrorSummaryShown();
    shell::WriteErrorLog("Error writing C:\\a.tif.");
    shell::WriteErrorLog("Disk full error -- image not saved.");
    EXPECT_EQ(Contents(path_),
              "15.01.2003 14:05:07  Error writing C:\\a.tif.\r\n"
              "15.01.2003 14:05:07  Disk full error -- image not saved.\r\n");
    EXPECT_FALSE(shell::IsErrorLogEmpty());
    EXPECT_FALSE(shell::IsErrorSummaryShown());

    shell::ClearErrorLog();
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_TRUE(shell::IsErrorLogEmpty());
}

TEST_F(ErrorLog, WritesNothingWhileLoggingIsOff)
{
    shell::SetErrorLogging(false);
    shell::WriteErrorLog("Camera error -- shot not taken.");
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_TRUE(shell::IsErrorLogEmpty());
}

// A run's failures are never dropped for a file that cannot take them: the
// marks say there is something to show, and the entries are kept in memory.
TEST_F(ErrorLog, AnEntryTheFileCannotTakeIsKeptAndMarksTheLogUnwritten)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/shell_error_log_folder";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"a folder in its place", folder},
        {"its folder missing", std::string(TESS_SCRATCH_DIR) + "/no such folder/ErrorLog.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell::SetErrorLogPath(path_);
        shell::ClearErrorLog();
        shell::WriteErrorLog("Error loading a.");
        EXPECT_FALSE(shell::IsErrorLogUnwritten()) << "the first entry went to the file";
        shell::SetErrorLogPath(c.path);
        shell::SetErrorSummaryShown();
        shell::WriteErrorLog("Error loading b.");
        EXPECT_FALSE(shell::IsErrorLogEmpty());
        EXPECT_FALSE(shell::IsErrorSummaryShown());
        EXPECT_TRUE(shell::IsErrorLogUnwritten());
        const shell::ErrorLogEntries kept = shell::GetErrorLogEntries();
        EXPECT_EQ(kept.first, (std::vector<std::string>{"15.01.2003 14:05:07  Error loading a.",
                                                        "15.01.2003 14:05:07  Error loading b."}));
        EXPECT_EQ(kept.leftOut, 0u);
        EXPECT_TRUE(kept.last.empty());
        shell::ClearErrorLog();
        EXPECT_FALSE(shell::IsErrorLogUnwritten());
        EXPECT_TRUE(shell::GetErrorLogEntries().first.empty());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::remove_all(folder);
    // No path (the program's folder unknown) is no file in the current folder.
    EXPECT_FALSE(shell::AppendErrorLogLine("", "x\r\n"));
}

// The entries kept in memory take no more than their limit, counted as they
// lie in memory. A run of refused files with long paths past it keeps its
// oldest and its newest entries, every one of the others counted: none goes
// without a word. Also entries far larger than a path's.
TEST_F(ErrorLog, EntriesPastTheMemoryLimitKeepTheOldestAndNewestAndCountTheRest)
{
    shell::SetErrorLogPath(std::string(TESS_SCRATCH_DIR) + "/no such folder/ErrorLog.txt");
    const std::string folder = "C:\\" + std::string(232, 'f') + "\\";
    const struct Case {
        const char* name;
        int count;
        std::string (*message)(const std::string& folder, int i);
    } cases[] = {
        {"11,500 refused files of 250-character paths", 11500,
         [](const std::string& folder, int i) {
             char name[32];
             std::snprintf(name, sizeof name, "IMG_%06d.xqv", i);
             return "Error loading " + folder + name +
                    ".  This file was not created by the Korva M4/M4H/M4X or has been edited and was not saved "
                    "in XQV format.";
         }},
        {"entries of 64 KiB", 100,
         [](const std::string&, int i) { return std::to_string(i) + std::string(64 * 1024, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::ClearErrorLog();
        for (int i = 0; i < c.count; ++i)
            shell::WriteErrorLog(c.message(folder, i).c_str());
        EXPECT_LE(shell::GetErrorLogMemory(), shell::kErrorLogMemoryLimit);
        const shell::ErrorLogEntries kept = shell::GetErrorLogEntries();
        EXPECT_GT(kept.leftOut, 0u);
        EXPECT_EQ(kept.leftOutUnwritten, kept.leftOut) << "none of them reached the file";
        EXPECT_EQ(kept.first.size() + kept.leftOut + kept.last.size(), static_cast<uint64_t>(c.count));
        ASSERT_FALSE(kept.first.empty());
        ASSERT_FALSE(kept.last.empty());
        // In their order: the oldest from the first on, the newest to the last.
        for (size_t i = 0; i < kept.first.size(); ++i)
            ASSERT_EQ(kept.first[i], "15.01.2003 14:05:07  " + c.message(folder, static_cast<int>(i)));
        for (size_t i = 0; i < kept.last.size(); ++i)
            ASSERT_EQ(kept.last[kept.last.size() - 1 - i],
                      "15.01.2003 14:05:07  " + c.message(folder, c.count - 1 - static_cast<int>(i)));
        // The room is used: what is left out would not have fitted.
        EXPECT_GT(shell::GetErrorLogMemory() + 2 * (c.message(folder, 0).size() + 64), shell::kErrorLogMemoryLimit);
    }
    shell::ClearErrorLog();
    EXPECT_LT(shell::GetErrorLogMemory(), 64u * 1024);
}

TEST_F(ErrorLog, CountsImagesUntilCleared)
{
    shell::CountImageAttempted();
    shell::CountImageAttempted();
    shell::SetErrorSummaryShown();
    shell::CountImageSaved();
    EXPECT_FALSE(shell::IsErrorSummaryShown());
    EXPECT_EQ(shell::GetImagesAttempted(), 2u);
    EXPECT_EQ(shell::GetImagesSaved(), 1u);
    shell::SetErrorSummaryShown();
    shell::CountImageAttempted();
    EXPECT_FALSE(shell::IsErrorSummaryShown());
    shell::ClearErrorLog();
    EXPECT_EQ(shell::GetImagesAttempted(), 0u);
    EXPECT_EQ(shell::GetImagesSaved(), 0u);
}

TEST_F(ErrorLog, ReadsLinesAsTheDialogListsThem)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"\r\n\r\n", {"", ""}},            // empty lines, not an empty list
        {"a\r\nlast", {"a"}},              // a last line without LF is not shown
        {"x\ry\nz\n", {"xy", "z"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        Write(path_, c.bytes);
        EXPECT_EQ(shell::ReadErrorLogLines(path_), c.lines);
    }
    std::filesystem::remove(path_);
    EXPECT_TRUE(shell::ReadErrorLogLines(path_).empty());
}

TEST_F(ErrorLog, ALogBeyondTheLimitShowsOnlyTheWholeLinesOfItsEnd)
{
    // 30 bytes: the last 20 start inside "second\r\n".
    Write(path_, "first\r\nsecond\r\nthird\r\nfourth\r\n");
    EXPECT_EQ(shell::ReadErrorLogLines(path_, 20), (std::vector<std::string>{"third", "fourth"}));
    // The last 8 are exactly the last line: it is whole and shown.
    EXPECT_EQ(shell::ReadErrorLogLines(path_, 8), (std::vector<std::string>{"fourth"}));
    // No line end in the part read: nothing.
    EXPECT_TRUE(shell::ReadErrorLogLines(path_, 5).empty());
    // The whole file when it fits.
    EXPECT_EQ(shell::ReadErrorLogLines(path_, 30).size(), 4u);
    // No byte to show: no line, also for a limit below zero.
    for (int64_t limit : {int64_t{0}, int64_t{-1}, int64_t{-2}, int64_t{-31}, INT64_MIN})
        EXPECT_TRUE(shell::ReadErrorLogLines(path_, limit).empty()) << limit;
    Write(path_, "\n");
    EXPECT_TRUE(shell::ReadErrorLogLines(path_, 0).empty());
}

// A log that is there but not read whole gives none of its lines: a part
// would pass for the whole log. Reads that end early (at the start, within
// the first line, a byte before the end, or within the end a long log shows)
// and a folder in the log's place, which cannot be read at all.
TEST_F(ErrorLog, ALogNotReadWholeGivesNoLinesAndSaysSo)
{
    std::string log;
    for (int i = 1; i <= 300; ++i)
        log += "1/15/2003 2:05:07 PM  Error writing C:\\" + std::to_string(i) + ".tif.\r\n";
    const uint64_t size = log.size();
    struct Case {
        const char* name;
        uint64_t readEnd;
        int64_t limit;
    } cases[] = {
        {"nothing read", 0, shell::kErrorLogReadLimit},
        {"part of the first line", 20, shell::kErrorLogReadLimit},
        {"all but the last byte", size - 1, shell::kErrorLogReadLimit},
        {"within the end shown", size - 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(path_, log);
        const port_test::ShortReads reads("shell_error_log.txt", c.readEnd);
        bool whole = true;
        EXPECT_TRUE(shell::ReadErrorLogLines(path_, c.limit, &whole).empty());
        EXPECT_FALSE(whole);
    }
    bool whole = true;
    EXPECT_EQ(shell::ReadErrorLogLines(path_, shell::kErrorLogReadLimit, &whole).size(), 300u);
    EXPECT_TRUE(whole);
    // Missing is no failure: there is no log.
    std::filesystem::remove(path_);
    EXPECT_TRUE(shell::ReadErrorLogLines(path_, shell::kErrorLogReadLimit, &whole).empty());
    EXPECT_TRUE(whole);
    std::filesystem::create_directory(path_);
    EXPECT_TRUE(shell::ReadErrorLogLines(path_, shell::kErrorLogReadLimit, &whole).empty());
    EXPECT_FALSE(whole);
    std::filesystem::remove(path_);
}

TEST(ErrorSummary, UsesTheSingularOnlyForExactlyOne)
{
    struct Case {
        uint32_t attempted, saved;
        const char* line;
    } cases[] = {
        {0, 0, "0 images were attempted, 0 images were saved."},
        {1, 1, "1 image was attempted, 1 image was saved."},
        {2, 1, "2 images were attempted, 1 image was saved."},
        {1, 0, "1 image was attempted, 0 images were saved."},
        {4000000000u, 2, "4000000000 images were attempted, 2 images were saved."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::ErrorSummaryLine(c.attempted, c.saved), c.line);
}

#if defined(_WIN32)
// A log that a clearing cannot remove (read-only, or held open by a viewer
// that shares reading, or reading and writing, but not its deletion) is
// marked stale and keeps its earlier entries; this run's are kept in memory
// apart from them. Once free, the next clearing removes it.
TEST_F(ErrorLog, ALogThatCannotBeRemovedIsMarkedStaleAndKeptWhole)
{
    const std::string earlier = "14.01.2003 10:00:00  Error loading old.\r\n";
    const struct Case {
        const char* name;
        bool readOnly;
        DWORD share;  // of the holder; 0: nobody holds it
    } cases[] = {
        {"read-only", true, 0},
        {"held, reading and writing shared", false, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"held, reading shared", false, FILE_SHARE_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(path_, earlier);
        if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.share) {
            holder = ::CreateFileA(path_.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        }
        shell::ClearErrorLog();
        EXPECT_TRUE(shell::IsErrorLogStale());
        shell::WriteErrorLog("Error loading new.");
        const shell::ErrorLogEntries kept = shell::GetErrorLogEntries();
        EXPECT_EQ(kept.first, std::vector<std::string>{"15.01.2003 14:05:07  Error loading new."});
        if (holder != INVALID_HANDLE_VALUE)
            ::CloseHandle(holder);
        const std::string now = Contents(path_);
        EXPECT_EQ(now.substr(0, earlier.size()), earlier) << "the earlier entries stay";
        EXPECT_EQ(shell::IsErrorLogUnwritten(), now.size() == earlier.size());
        ::SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
        shell::ClearErrorLog();
        EXPECT_FALSE(shell::IsErrorLogStale());
        EXPECT_FALSE(std::filesystem::exists(path_));
    }
}

TEST_F(ErrorLog, IsStampedWithTheLocalesDefaultDate)
{
    shell::SetErrorLogStamp(nullptr);
    CQzString date;
    shell::FormatDate(date, false);
    shell::WriteErrorLog("Memory error -- image not saved.");
    const std::string line = Contents(path_);
    const std::string prefix = std::string(date) + " ";
    EXPECT_EQ(line.substr(0, prefix.size()), prefix);
    EXPECT_EQ(line.substr(line.size() - 36), "  Memory error -- image not saved.\r\n");
}
#endif

TEST(ErrorLogLine, IsDateTimeTwoBlanksMessage)
{
    EXPECT_EQ(shell::FormatErrorLogLine("1/15/2003", "2:05:07 PM", "Error loading a.xqv."),
              "1/15/2003 2:05:07 PM  Error loading a.xqv.\r\n");
    EXPECT_EQ(shell::FormatErrorLogLine("d", "t", nullptr), "d t  \r\n");
}

TEST(ErrorLogPath, IsInTheProgramFolderByDefault)
{
    const std::string path = shell::GetErrorLogPath();
    EXPECT_GE(path.size(), 12u);
    EXPECT_EQ(path.substr(path.size() - 12), "ErrorLog.txt");
    EXPECT_NE(path.size(), 12u);
}

}  // namespace
