// Saves over a user's file on a disk that is full, on a small file system of
// the test's own (full_disk_run.sh): under Wine the C library's fclose says
// success for buffered bytes the disk refused.
#include "port/port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The full disk's folder as this program names it.
std::string DiskFolder()
{
    const char* folder = std::getenv("TESS_FULL_DISK");
    if (!folder || !*folder)
        return std::string();
#if defined(_WIN32)
    // Wine's drive Z: is the Linux root.
    std::string path = std::string("Z:") + folder;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path + "\\";
#else
    return std::string(folder) + "/";
#endif
}

std::vector<char> Bytes(size_t size, char first)
{
    std::vector<char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(first + i % 61);
    return bytes;
}

std::vector<char> Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the disk to its last byte with the file `path`: writes of halving
// sizes until not one byte more goes in.
void Fill(const std::string& path)
{
    const int fd = port::FileOpen(path.c_str(), port::kReadWrite | port::kCreate | port::kTruncate);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(1 << 20, 'f');
    for (uint32_t size = 1 << 20; size > 0; size /= 2)
        while (port::FileWrite(fd, block.data(), size) == static_cast<int32_t>(size)) {
        }
    port::FileClose(fd);
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = DiskFolder();
        ASSERT_FALSE(folder.empty()) << "run through port/tests/full_disk_run.sh";
        for (const std::string& name : Entries(folder))
            fs::remove_all(folder + name);
    }

    std::string folder;
};

TEST_F(FullDisk, ASaveOverAFileKeepsTheOldFileByteForByteAndFails)
{
    struct Case {
        const char* name;
        size_t oldSize;
        size_t newSize;
    };
    const Case cases[] = {
        // Held in the C library's buffer until the close.
        {"fits the buffer", 3000, 1760},
        {"larger than the buffer", 3000, 300000},
        {"a new file", 0, 1760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "Image.lst";
        const std::vector<char> old = Bytes(c.oldSize, 'a');
        if (c.oldSize > 0)
            std::ofstream(target, std::ios::binary).write(old.data(), static_cast<std::streamsize>(old.size()));
        const std::string filler = folder + "filler";
        Fill(filler);
        const std::vector<std::string> before = Entries(folder);

        port::ReplacingFile save;
        ASSERT_TRUE(save.Open(target.c_str()));
        const std::vector<char> bytes = Bytes(c.newSize, 'A');
        errno = 0;
        // The large write may fail at once; either way the commit must.
        save.Write(bytes.data(), bytes.size());
        EXPECT_FALSE(save.Commit());
        // The program's disk-full message depends on it.
        EXPECT_EQ(ENOSPC, errno);
        EXPECT_FALSE(save.IsOpen());
        EXPECT_EQ(before, Entries(folder)) << "a file was left beside the target";
        if (c.oldSize > 0)
            EXPECT_TRUE(old == Contents(target)) << "the old file changed";
        else
            EXPECT_FALSE(fs::exists(target));

        // With room again the same save goes through.
        fs::remove(filler);
        ASSERT_TRUE(save.Open(target.c_str()));
        ASSERT_TRUE(save.Write(bytes.data(), bytes.size()));
        EXPECT_TRUE(save.Commit());
        EXPECT_TRUE(bytes == Contents(target));
        fs::remove(target);
    }
}

// A write longer than the stream's buffer that a nearly full disk cuts
// short: Wine's C library says EINVAL and its system nothing, and the
// writers choose their message by ENOSPC.
TEST_F(FullDisk, AWriteLongerThanTheBufferThatTheDiskCutsShortSaysTheDiskIsFull)
{
    const std::string target = folder + "Look.set";
    const std::vector<char> bytes = Bytes(300000, 'A');
    const struct {
        const char* how;
        bool throughFile;  // fwrite on File() and the save given up, as the sidecar writer does
        size_t room;       // bytes left on the disk
    } cases[] = {
        {"Write, some room left", false, 8192},
        {"Write, no room", false, 0},
        {"fwrite on File(), some room left", true, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string filler = folder + "filler";
        Fill(filler);
        if (c.room > 0)
            fs::resize_file(filler, fs::file_size(filler) - c.room);
        const std::vector<std::string> before = Entries(folder);
        {
            port::ReplacingFile save;
            ASSERT_TRUE(save.Open(target.c_str()));
            errno = 0;
            if (c.throughFile) {
                EXPECT_NE(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), save.File()));
                save.Abandon();
            } else {
                EXPECT_FALSE(save.Write(bytes.data(), bytes.size()));
            }
            EXPECT_EQ(ENOSPC, errno);
        }
        EXPECT_EQ(before, Entries(folder)) << "a file was left beside the target";
        fs::remove(filler);
    }
}

}  // namespace
