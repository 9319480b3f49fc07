/*
 * Tests the portable layer one behaviour at a time: a replaceable tick count, path folding, path
 * keys and file identity, binary low-level file calls, whole-file reads, mapped files, and the
 * ReplacingFile save that writes beside a target and takes its place only on commit. Each test
 * works in the scratch folder named by TESS_SCRATCH_DIR, most in a fresh folder of its own from
 * Folder, and judges results by the folder's sorted entry list and the bytes of its files. Reads
 * that come up short are set up through port_test::ShortReads, not through a real failing disk.
 */
#include "port/port.h"
#include "port/tests/short_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Scratch(const char* name) { return std::string(TESS_SCRATCH_DIR) + "/" + name; }

// A new, empty folder of this process.
std::string Folder(const char* name)
{
#if defined(_WIN32)
    // The process id in the name keeps two test processes that run at once out of each other's
    // folder.
    const std::string folder = Scratch(name) + "_" + std::to_string(_getpid());
#else
    const std::string folder = Scratch(name) + "_" + std::to_string(getpid());
#endif
    // Removing first makes the folder empty even when one of that name is left from an earlier
    // run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons with an expected list do not depend on the order the directory
    // iterator gives.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const std::string& path, const char* text)
{
    // Truncates, so a file that was longer before holds only `text` afterwards; the terminating
    // null is not written.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(Port, TickSourceCanBeReplacedAndRestored)
{
    // Static so that the lambda can read it without capturing anything; it starts 16 below 2^32.
    static uint32_t fake = 0xFFFFFFF0u;
    port::SetTickSource([] { return fake; });
    EXPECT_EQ(port::TickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x1_0000_0010, kept to 32 bits as 0x10.
    fake += 0x20; // wraps like the system count
    EXPECT_EQ(port::TickCount(), 0x10u);
    // nullptr puts the system count back; since the subtraction is unsigned, a second reading that
    // came out lower than the first would show as a huge difference and fail.
    port::SetTickSource(nullptr);
    uint32_t a = port::TickCount();
    uint32_t b = port::TickCount();
    EXPECT_LT(b - a, 1000u);
}

TEST(Port, FullPathIsAbsoluteAndFolded)
{
    char out[512];
    // Folding "." and "b/.." leaves a/c.tmp, appended to the current folder.
    ASSERT_TRUE(port::FullPath("a/./b/../c.tmp", out, sizeof out));
    std::string path = out;
#if defined(_WIN32)
    // A Windows full path has a drive letter, so ":\" starts at index 1.
    EXPECT_EQ(path.find(":\\"), 1u) << path;
    EXPECT_NE(path.find("a\\c.tmp"), std::string::npos) << path;
#else
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("/a/c.tmp"), std::string::npos) << path;
#endif
    // Three bytes cannot hold any absolute path, so the call must report failure rather than cut
    // the path short.
    EXPECT_FALSE(port::FullPath("name", out, 3));
}

TEST(Port, SpellingsOfOnePathAreOneFile)
{
    // make_preferred turns every separator into the platform's own, so `file` is spelled as the
    // system would spell it.
    const std::string folder = std::filesystem::path(Folder("port_spellings")).make_preferred().string();
#if defined(_WIN32)
    const char sep = '\\';
#else
    const char sep = '/';
#endif
    const std::string file = folder + sep + "Shot.jpg";
    Put(file, "x");
    std::string forward = file;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    std::string upper = file;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    struct Case {
        std::string path;
        bool same;
    } cases[] = {
        {file, true},
        {forward, true},
        {upper, true},
        {folder + sep + sep + "Shot.jpg", true},
        {folder + sep + "." + sep + "Shot.jpg", true},
        {folder + sep + "none" + sep + ".." + sep + "Shot.jpg", true},
#if defined(_WIN32)
        // The system drops a trailing dot of a name.
        {folder + "." + sep + "Shot.jpg", true},
        {file + ".", true},
        {folder + sep + "Shot.jpg" + sep + sep, true},
#endif
        {folder + sep + "Shot.jpeg", false},
        {folder + "x" + sep + "Shot.jpg", false},
        {folder + sep + "Shot.jpg.x", false},
    };
    for (const Case& c : cases) {
        // For each spelling the key comparison and the identity check must both give the case's
        // answer.
        EXPECT_EQ(port::PathKey(c.path.c_str()) == port::PathKey(file.c_str()), c.same) << c.path;
        EXPECT_EQ(port::SameFile(c.path.c_str(), file.c_str()), c.same) << c.path;
    }
    // An empty path gives an empty key.
    EXPECT_EQ(port::PathKey(""), "");

    // A second name of the file (a hard link): another key, one identity.
    const std::string link = folder + sep + "Other.jpg";
    std::filesystem::create_hard_link(file, link);
    // The key follows the spelling, so a second name gives a second key, while the identity
    // follows the file itself.
    EXPECT_NE(port::PathKey(link.c_str()), port::PathKey(file.c_str()));
    EXPECT_TRUE(port::SameFile(link.c_str(), file.c_str()));
    port::FileIdentity a;
    port::FileIdentity b;
    ASSERT_TRUE(port::GetFileIdentity(link.c_str(), &a));
    ASSERT_TRUE(port::GetFileIdentity(file.c_str(), &b));
    EXPECT_TRUE(a == b);
    // Another file with the same bytes is another file; so is a name that leads nowhere.
    const std::string copy = folder + sep + "Copy.jpg";
    Put(copy, "x");
    EXPECT_FALSE(port::SameFile(copy.c_str(), file.c_str()));
    // A name that leads nowhere has no identity, and two such names do not count as one file.
    EXPECT_FALSE(port::GetFileIdentity((folder + sep + "none.jpg").c_str(), &a));
    EXPECT_FALSE(port::SameFile((folder + sep + "none.jpg").c_str(), (folder + sep + "none2.jpg").c_str()));
    // The folder itself has an identity, whatever its spelling.
    EXPECT_TRUE(port::SameFile(folder.c_str(), (folder + sep + "." + sep).c_str()));
    std::filesystem::remove_all(folder);
}

TEST(Port, LowLevelFileCallsAreBinary)
{
    std::string name = Scratch("port_lowlevel.bin");
    port::FileUnlink(name.c_str());
    int fd = port::FileOpen(name.c_str(), port::kReadWrite | port::kCreate | port::kTruncate);
    ASSERT_GE(fd, 0);
    // '\n', "\r\n" and 0x1A are the bytes a text-mode call would translate or take as end of file;
    // getting back all 6 shows none was touched.
    const char bytes[] = {'a', '\n', '\r', '\n', 0x1A, 'z'};
    EXPECT_EQ(port::FileWrite(fd, bytes, sizeof bytes), 6);
    EXPECT_EQ(port::FileSeek(fd, 0, SEEK_END), 6);
    // Growing to 10 adds four zero bytes after the six written.
    EXPECT_EQ(port::FileChsize(fd, 10), 0);
    EXPECT_EQ(port::FileSeek(fd, 0, SEEK_END), 10);
    EXPECT_EQ(port::FileSeek(fd, 1, SEEK_SET), 1);
    char back[16] = {};
    // Reading from offset 1 with room for 16 returns the 9 bytes left of the 10.
    EXPECT_EQ(port::FileRead(fd, back, sizeof back), 9);
    EXPECT_EQ(std::string(back, 5), std::string(bytes + 1, 5));
    // back[8] is file byte 9, one of the zeros the resize added.
    EXPECT_EQ(back[8], 0);
    EXPECT_EQ(port::FileChsize(fd, 2), 0);
    EXPECT_EQ(port::FileSeek(fd, 0, SEEK_END), 2);
    EXPECT_EQ(port::FileClose(fd), 0);

    // kExclusive makes the open fail because the file exists.
    EXPECT_LT(port::FileOpen(name.c_str(), port::kReadWrite | port::kCreate | port::kExclusive), 0);
    EXPECT_EQ(port::FileUnlink(name.c_str()), 0);
    errno = 0;
    EXPECT_LT(port::FileOpen(name.c_str(), port::kReadOnly), 0);
    // After the unlink, opening for reading must fail with errno set to ENOENT.
    EXPECT_EQ(errno, ENOENT);
}

TEST(Port, AWholeFileReadIsEveryByteOfItsSizeAtOpenOrNothing)
{
    const std::string path = Scratch("port_whole.bin");
    std::string data(70001, '\0');
    // The multiplier and the step every 251 bytes vary the bytes so that any misplaced or dropped
    // stretch changes the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 251);
    const uint64_t size = data.size();
    struct Case {
        const char* name;
        uint64_t readEnd;
        bool cut;
        uint64_t maxBytes;
        port::WholeFileRead expected;
    };
    // maxBytes is inclusive: a limit equal to the 70001-byte size reads, one byte less is
    // kTooLarge; every readEnd below the size gives kShort.
    const Case cases[] = {
        {"whole", UINT64_MAX, false, UINT64_MAX, port::WholeFileRead::kRead},
        {"no more than taken", UINT64_MAX, false, size, port::WholeFileRead::kRead},
        {"a byte more than taken", UINT64_MAX, false, size - 1, port::WholeFileRead::kTooLarge},
        {"reads give nothing", 0, false, UINT64_MAX, port::WholeFileRead::kShort},
        {"reads end at byte 8", 8, false, UINT64_MAX, port::WholeFileRead::kShort},
        {"reads end at a page", 4096, false, UINT64_MAX, port::WholeFileRead::kShort},
        {"reads end a byte short", size - 1, false, UINT64_MAX, port::WholeFileRead::kShort},
        {"cut while open", 100, true, UINT64_MAX, port::WholeFileRead::kShort},
        {"cut to nothing while open", 0, true, UINT64_MAX, port::WholeFileRead::kShort},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
        const port_test::ShortReads reads("port_whole.bin", c.readEnd, c.cut);
        // Preloaded so that each result, success or not, is shown to replace what the vector held.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(c.expected, port::ReadWholeFile(path.c_str(), &bytes, c.maxBytes)) << c.name;
        if (c.expected == port::WholeFileRead::kRead)
            EXPECT_EQ(data, std::string(bytes.begin(), bytes.end())) << c.name;
        else
            EXPECT_TRUE(bytes.empty()) << c.name << ": " << bytes.size() << " bytes";
        // A read, short or not, must never write to the file.
        if (!c.cut)
            EXPECT_EQ(data, Contents(path)) << c.name << ": the file is as it was";
    }

    std::vector<uint8_t> bytes{1};
    Put(path, "");
    // A limit of 0 still admits an empty file, which reads as kRead with no bytes.
    EXPECT_EQ(port::WholeFileRead::kRead, port::ReadWholeFile(path.c_str(), &bytes, 0));
    EXPECT_TRUE(bytes.empty());
    port::FileUnlink(path.c_str());
    bytes = {1};
    // A missing file is kAbsent and still leaves the vector empty.
    EXPECT_EQ(port::WholeFileRead::kAbsent, port::ReadWholeFile(path.c_str(), &bytes, UINT64_MAX));
    EXPECT_TRUE(bytes.empty());
    // A folder is there but is no file to read.
    const std::string folder = Folder("port_whole_folder");
    // A folder exists, so it must be neither a successful read nor kAbsent.
    EXPECT_NE(port::WholeFileRead::kRead, port::ReadWholeFile(folder.c_str(), &bytes, UINT64_MAX));
    EXPECT_NE(port::WholeFileRead::kAbsent, port::ReadWholeFile(folder.c_str(), &bytes, UINT64_MAX));
    std::filesystem::remove_all(folder);
}

// A file that a 32-bit process has no room for, whatever the caller takes:
// beyond what it can address (3 GiB), too large; within that but beyond its
// free address space (2 GiB less 64 KiB, where the allocation itself
// fails), a failed read. Neither throws. Both files are holes; a 64-bit
// process could hold them, so only the 32-bit program meets them.
#if SIZE_MAX == UINT32_MAX
TEST(Port, AWholeFileLargerThanTheProcessCanHoldIsRefusedAndThrowsNothing)
{
    const std::string path = Scratch("port_hollow.bin");
    const struct {
        uint64_t size;
        port::WholeFileRead expected;
    } cases[] = {{uint64_t{3} << 30, port::WholeFileRead::kTooLarge},
                 {(uint64_t{2} << 30) - 65536, port::WholeFileRead::kShort}};
    for (const auto& c : cases) {
        ASSERT_TRUE(port_test::WriteHollowFile(path, c.size)) << c.size;
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(c.expected, port::ReadWholeFile(path.c_str(), &bytes, UINT64_MAX)) << c.size;
        // A refused read also empties the vector, as the small-file cases require.
        EXPECT_TRUE(bytes.empty()) << c.size;
    }
    port::FileUnlink(path.c_str());
}
#endif

TEST(Port, MappedFileHasOneFailurePath)
{
    std::string name = Scratch("port_mapped.bin");
    std::string empty = Scratch("port_empty.bin");
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("\x00\x01\x02\xFF", 1, 4, f);
    std::fclose(f);
    f = std::fopen(empty.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    port::MappedFile mapped;
    ASSERT_TRUE(mapped.Open(name.c_str()));
    ASSERT_EQ(mapped.Size(), 4u);
    // Comparing with the int 0xFF only passes if Data gives unsigned bytes; a signed char would
    // read as -1.
    EXPECT_EQ(mapped.Data()[3], 0xFF);
    mapped.Close();
    EXPECT_FALSE(mapped.IsOpen());

    // Each of an empty file, a missing one and a folder fails, and the object then reports no data
    // and size 0 even after the earlier successful open.
    for (const std::string& bad : {empty, Scratch("port_missing.bin"), std::string(TESS_SCRATCH_DIR)}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(mapped.Open(bad.c_str()));
        EXPECT_EQ(mapped.Data(), nullptr);
        EXPECT_EQ(mapped.Size(), 0u);
    }
    std::remove(name.c_str());
    std::remove(empty.c_str());
}

TEST(Port, ReplacingFileTakesTheTargetsPlaceOnlyOnCommit)
{
    const std::string folder = Folder("port_replace");
    const std::string target = folder + "/photo.jpg";
    Put(target, "old");

    port::ReplacingFile save;
    ASSERT_TRUE(save.Open(target.c_str()));
    std::fputs("new", save.File());
    // Beside the target, so that the replace is a rename on one volume.
    EXPECT_TRUE(std::filesystem::equivalent(folder, std::filesystem::path(save.Path()).parent_path()));
    EXPECT_EQ("old", Contents(target));
    // Two entries: the target and the file being written beside it.
    EXPECT_EQ(2u, Entries(folder).size());
    ASSERT_TRUE(save.Commit());
    EXPECT_FALSE(save.IsOpen());
    EXPECT_EQ("new", Contents(target));
    EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, Entries(folder));

    {
        port::ReplacingFile given, dropped;
        ASSERT_TRUE(given.Open(target.c_str()));
        ASSERT_TRUE(dropped.Open(target.c_str()));
        // Two saves of one target at once get separate files, so neither overwrites the other's
        // bytes.
        EXPECT_NE(std::string(given.Path()), dropped.Path());
        for (port::ReplacingFile* f : {&given, &dropped})
            std::fputs("lost", f->File());
        given.Abandon();
    }  // `dropped` is never committed
    // Both the abandoned save and the one destroyed uncommitted removed their files and left the
    // target as it was.
    EXPECT_EQ("new", Contents(target));
    EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, Entries(folder));

    // A target that became a folder while the file was written cannot be replaced.
    const std::string taken = folder + "/taken.jpg";
    ASSERT_TRUE(save.Open(taken.c_str()));
    std::fputs("lost", save.File());
    std::filesystem::create_directory(taken);
    // The commit fails and must leave both the new folder and no file of its own behind.
    EXPECT_FALSE(save.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    EXPECT_EQ((std::vector<std::string>{"photo.jpg", "taken.jpg"}), Entries(folder));
    std::filesystem::remove(taken);

    const std::string fresh = folder + "/fresh.jpg";
    // The same object is opened again after a failed commit, and a target that does not exist yet
    // can be created.
    ASSERT_TRUE(save.Open(fresh.c_str()));
    std::fputs("first", save.File());
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ("first", Contents(fresh));
}

TEST(Port, ReplacingFileRefusesWhatCannotBeReplaced)
{
    namespace fs = std::filesystem;
    const std::string folder = Folder("port_refuse");
    const std::string readOnly = folder + "/read_only.jpg";
    Put(readOnly, "old");
    // Read permission only, for everyone.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string subFolder = folder + "/folder.jpg";
    fs::create_directory(subFolder);
    const std::vector<std::string> before = Entries(folder);
    EXPECT_FALSE(port::CanReplace(readOnly.c_str()));
    EXPECT_FALSE(port::CanReplace(subFolder.c_str()));
    // A read-only file, a folder and a target whose folder does not exist: for each, Open fails
    // and a Commit with nothing open fails too.
    for (const std::string& target : {readOnly, subFolder, folder + "/missing/photo.jpg"}) {
        SCOPED_TRACE(target);
        port::ReplacingFile save;
        EXPECT_FALSE(save.Open(target.c_str()));
        EXPECT_FALSE(save.IsOpen());
        EXPECT_FALSE(save.Commit());
    }
    // A refused Open leaves no file beside the target.
    EXPECT_EQ(before, Entries(folder));
    EXPECT_EQ("old", Contents(readOnly));
    EXPECT_TRUE(port::CanReplace((folder + "/new.jpg").c_str()));
    // Giving write permission back turns the answer to true.
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(port::CanReplace(readOnly.c_str()));
}

TEST(Port, ReplacingFileReplacesOnlyWithAFileHoldingWhatWasWritten)
{
    const std::string folder = Folder("port_holds");
    const std::string target = folder + "/Image.lst";
    Put(target, "old list");

    // Someone else's bytes in the file beside it: longer than what was written.
    port::ReplacingFile save;
    ASSERT_TRUE(save.Open(target.c_str()));
    ASSERT_TRUE(save.Write("new", 3));
    // The file beside the target grows to 5000 bytes while only 3 went through Write, so the
    // commit refuses it.
    std::filesystem::resize_file(save.Path(), 5000);
    EXPECT_FALSE(save.Commit());
    EXPECT_EQ("old list", Contents(target));
    EXPECT_EQ(std::vector<std::string>{"Image.lst"}, Entries(folder));

    // A writer that goes back to fill in a header: the furthest end counts.
    ASSERT_TRUE(save.Open(target.c_str()));
    // Write 8 bytes, go back, write 4: the furthest end is still byte 8, the file is 8 bytes, and
    // the commit accepts it.
    ASSERT_TRUE(save.Write("....body", 8));
    ASSERT_TRUE(save.Seek(0, SEEK_SET));
    ASSERT_TRUE(save.Write("head", 4));
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ("headbody", Contents(target));
}

TEST(Port, AFoldersFirstSaveRemovesWhatCutOffSavesLeftThereAndNothingElse)
{
    const std::string folder = Folder("port_cut_off");
    // Other names, and a file beside a target that another program is writing now.
    const std::vector<std::string> kept = {"00000001.ipi", "notes.tmp", "~0123abcg.tmp", "~0123abc.tmp",
                                           "~0123abcd.tmp.bak", "~0123abcdef.tmp", "~89abcdef.tmp"};
    // An hour back; of the kept names only "~89abcdef.tmp" keeps its fresh time.
    const auto idle = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& name : kept) {
        Put(folder + "/" + name, "x");
        if (name != "~89abcdef.tmp")
            std::filesystem::last_write_time(folder + "/" + name, idle);
    }
    // The two removed files are "~", eight hex digits and ".tmp", written an hour ago; each kept
    // name differs from them in one point (a non-hex letter, seven or ten digits, a suffix after
    // ".tmp", or a recent write).
    for (const char* cutOff : {"/~0123abcd.tmp", "/~ffff0000.tmp"}) {
        Put(folder + cutOff, "cut off");
        std::filesystem::last_write_time(folder + cutOff, idle);
    }

    port::ReplacingFile save;
    ASSERT_TRUE(save.Open((folder + "/00000002.ipi").c_str()));
    std::fputs("settings", save.File());
    ASSERT_TRUE(save.Commit());
    std::vector<std::string> expected = kept;
    expected.push_back("00000002.ipi");
    std::sort(expected.begin(), expected.end());
    // Only the two aged files matching that pattern are gone after the first save in the folder.
    EXPECT_EQ(expected, Entries(folder));
}

#if !defined(_WIN32)
TEST(Port, ReplacingFileKeepsTheTargetsModeAndLinks)
{
    const std::string folder = Folder("port_keep");
    const std::string target = folder + "/private.jpg";
    const std::string link = folder + "/link.jpg";
    Put(target, "old");
    ASSERT_EQ(0, chmod(target.c_str(), 0600));
    // A relative link, so that the save is opened through another name of the target.
    ASSERT_EQ(0, symlink("private.jpg", link.c_str()));
    port::ReplacingFile save;
    ASSERT_TRUE(save.Open(link.c_str()));
    std::fputs("new", save.File());
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ("new", Contents(target));
    // The link is still a link: the commit replaced the file it leads to, not the link.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info {};
    ASSERT_EQ(0, stat(target.c_str(), &info));
    // The mask 07777 takes the permission bits together with set-user-id, set-group-id and sticky,
    // so the replacement must keep exactly 0600.
    EXPECT_EQ(0600u, info.st_mode & 07777u);
}
#endif

TEST(Port, EveryTargetProcessorHasMMX)
{
    // Both builds target x86; the colour engine and the unsharp mask rely on the test answering true.
    EXPECT_TRUE(port::HasMMX());
}

} // namespace
