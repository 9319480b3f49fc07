#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Vorlat/VorlatImage.h"
#include "Vorlat/VorlatManager.h"
#include "fileio/VorlatLoad.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/stream_impl.h"
#include "fileio/tests/cut_file.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/scratch_file.h"
#include "fileio/tests/test_files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

using fileio_test::Cause;
using fileio_test::FolderEntries;
using fileio_test::ReadFile;
using fileio_test::ScratchFolder;
using fileio_test::Store;

namespace {

std::string Scratch(const char* name) { return std::string(TESS_SCRATCH_DIR) + "/" + name; }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    if (!bytes.empty()) {
        ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
    }
    std::fclose(f);
}

struct FileStream {
    IVorlatFileStream* stream = nullptr;
    explicit FileStream(const std::string& path)
    {
        EXPECT_EQ(0, Cause(IVorlatFileStream::CreateFileStream(&stream)));
        _VorlatFile file{};
        std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
        EXPECT_EQ(0, Cause(stream->SetFile(file)));
    }
    ~FileStream()
    {
        stream->CloseStream();
        stream->Destroy();
    }
};

int32_t Position(IVorlatStream* s)
{
    int32_t at = -1;
    EXPECT_EQ(0, Cause(s->Tell(&at)));
    return at;
}

} // namespace

TEST(FileStream, MappedReadsSeeksAndRefusesPastTheEnd)
{
    const std::string path = Scratch("fileio_stream_mapped.bin");
    WriteFile(path, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    FileStream f(path);
    ASSERT_EQ(0, Cause(f.stream->OpenStream(true)));
    ASSERT_NE(nullptr, f.stream->GetMappedMemory());
    uint32_t size = 0;
    ASSERT_EQ(0, Cause(f.stream->GetSize(&size)));
    EXPECT_EQ(10u, size);

    struct Case { int32_t offset; int origin; int32_t error; int32_t position; } cases[] = {
        {3, 0, 0, 3}, {7, 1, 0, 10}, {1, 1, 1106, 10}, {0, 2, 0, 10}, {1, 2, 1106, 10},
        {-11, 2, 1106, 10}, {-10, 2, 0, 0}, {-1, 0, 1106, 0}, {10, 0, 0, 10}, {11, 0, 1106, 10}, {0, 7, 1106, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error, Cause(f.stream->Seek(c.offset, c.origin))) << c.offset << "," << c.origin;
        EXPECT_EQ(c.position, Position(f.stream));
    }
    // At the end a read of one byte fails, copies nothing and keeps the position.
    uint8_t byte = 0xAA;
    EXPECT_EQ(1103, Cause(f.stream->LoadToMemory(&byte, 1)));
    EXPECT_EQ(0xAA, byte);
    EXPECT_EQ(0, Cause(f.stream->Seek(6, 0)));
    uint8_t four[5] = {};
    EXPECT_EQ(0, Cause(f.stream->LoadToMemory(four, 4)));
    EXPECT_EQ(10, four[3]);
    EXPECT_EQ(0, Cause(f.stream->Seek(6, 0)));
    EXPECT_EQ(1103, Cause(f.stream->LoadToMemory(four, 5)));
    EXPECT_EQ(6, Position(f.stream));
    // Nothing is written through a stream opened for reading.
    EXPECT_EQ(1006, Cause(f.stream->SaveFromMemory(four, 1)));
    EXPECT_EQ(0, Cause(f.stream->SaveFromMemory(four, 0)));
}

// Reads of 16 KiB and more go from the file straight into the caller's
// buffer, smaller ones through a read-ahead (reads inside it, across its end,
// before its start, and one that ends with the file): all give the file's
// bytes and leave the position behind them, and a read past the end still
// copies nothing.
TEST(FileStream, LargeReadsGiveTheFilesBytes)
{
    const std::string path = Scratch("fileio_stream_large.bin");
    const uint32_t size = 300000;
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    WriteFile(path, bytes);
    FileStream f(path);
    ASSERT_EQ(0, Cause(f.stream->OpenStream(true)));
    ASSERT_NE(nullptr, f.stream->GetMappedMemory());

    struct Read { uint32_t at, count; } reads[] = {
        {0, 65536}, {1, 65535}, {12345, 200000}, {size - 65536, 65536}, {0, size}, {70000, 1},
        {4095, 16384}, {8191, 16383}, {100, 10}, {110, 16000}, {16470, 20}, {50, 60}, {size - 3, 3},
        {size - 16383, 16383},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(testing::Message() << r.count << " bytes at " << r.at);
        ASSERT_EQ(0, Cause(f.stream->Seek(static_cast<int32_t>(r.at), 0)));
        std::vector<uint8_t> into(r.count, 0xEE);
        ASSERT_EQ(0, Cause(f.stream->LoadToMemory(into.data(), r.count)));
        EXPECT_TRUE(std::equal(into.begin(), into.end(), bytes.begin() + r.at));
        EXPECT_EQ(static_cast<int32_t>(r.at + r.count), Position(f.stream));
    }
    ASSERT_EQ(0, Cause(f.stream->Seek(static_cast<int32_t>(size - 65536), 0)));
    std::vector<uint8_t> past(65537, 0xEE);
    EXPECT_EQ(1103, Cause(f.stream->LoadToMemory(past.data(), 65537)));
    EXPECT_TRUE(std::all_of(past.begin(), past.end(), [](uint8_t b) { return b == 0xEE; }));
    EXPECT_EQ(static_cast<int32_t>(size - 65536), Position(f.stream));
    ASSERT_EQ(0, Cause(f.stream->Seek(0, 0)));
    EXPECT_EQ(0, std::memcmp(f.stream->GetMappedMemory(), bytes.data(), size));
}

// Another program cuts the file short while it is open: every read of what
// the file no longer holds fails with the position kept, small or large, in
// the page the new end falls in (whose rest the view shows as zeros) or in
// pages wholly past it (which fault when touched). What the file still holds
// reads as it was.
TEST(FileStream, FileCutShortWhileOpenFailsEveryReadPastItsNewEnd)
{
    const std::string path = Scratch("fileio_stream_cut.bin");
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 | 1);
    WriteFile(path, bytes);
    FileStream f(path);
    ASSERT_EQ(0, Cause(f.stream->OpenStream(true)));
    const uint32_t cut = 100000;  // 1696 bytes into a page
    if (!fileio_test::CutFile(path, cut))
        GTEST_SKIP() << "the system refuses to cut a mapped file";

    struct Read { uint32_t at, count; bool whole; } reads[] = {
        {20000, 65536, true},   {150000, 65536, false}, {cut - 10, 10, true}, {cut - 10, 11, false},
        {cut, 1, false},        {cut + 2400, 4, false}, {cut - 5000, 16384, false}, {cut - 20000, 20000, true},
        {cut - 100, 16383, false}, {200000, 2, false},  {0, 12, true},       {cut - 1, 1, true},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(testing::Message() << r.count << " bytes at " << r.at);
        ASSERT_EQ(0, Cause(f.stream->Seek(static_cast<int32_t>(r.at), 0)));
        std::vector<uint8_t> into(r.count, 0);
        if (r.whole) {
            ASSERT_EQ(0, Cause(f.stream->LoadToMemory(into.data(), r.count)));
            EXPECT_TRUE(std::equal(into.begin(), into.end(), bytes.begin() + r.at));
            EXPECT_EQ(static_cast<int32_t>(r.at + r.count), Position(f.stream));
        } else {
            EXPECT_EQ(1103, Cause(f.stream->LoadToMemory(into.data(), r.count)));
            EXPECT_EQ(static_cast<int32_t>(r.at), Position(f.stream));
        }
    }
}

TEST(FileStream, EmptyFileFallsBackToStdio)
{
    const std::string path = Scratch("fileio_stream_empty.bin");
    WriteFile(path, {});
    FileStream f(path);
    ASSERT_EQ(0, Cause(f.stream->OpenStream(true)));
    EXPECT_EQ(nullptr, f.stream->GetMappedMemory());
    uint32_t size = 99;
    EXPECT_EQ(0, Cause(f.stream->GetSize(&size)));
    EXPECT_EQ(0u, size);
    uint8_t byte = 0;
    EXPECT_EQ(1103, Cause(f.stream->LoadToMemory(&byte, 1)));
    EXPECT_EQ(0, Position(f.stream));
}

TEST(FileStream, WritesBinaryAndReadsBackAfterReopening)
{
    const std::string path = Scratch("fileio_stream_write.bin");
    FileStream f(path);
    ASSERT_EQ(0, Cause(f.stream->OpenStream(false)));
    // Bytes a text-mode file would change on Windows.
    const uint8_t bytes[] = {'\n', '\r', 0x1A, 0, '\n'};
    ASSERT_EQ(0, Cause(f.stream->SaveFromMemory(bytes, sizeof bytes)));
    uint8_t byte = 0;
    EXPECT_EQ(1007, Cause(f.stream->LoadToMemory(&byte, 1)));
    EXPECT_EQ(5, Position(f.stream));
    f.stream->CloseStream();
    ASSERT_EQ(0, Cause(f.stream->OpenStream(true)));
    uint8_t back[5] = {};
    ASSERT_EQ(0, Cause(f.stream->LoadToMemory(back, 5)));
    EXPECT_EQ(0, std::memcmp(bytes, back, 5));
    struct tm created {};
    EXPECT_EQ(0, Cause(f.stream->GetCreateTime(&created)));
    EXPECT_GT(created.tm_year, 100);
    _VorlatFile file{};
    EXPECT_EQ(0, Cause(f.stream->GetFile(&file)));
    EXPECT_EQ(path, file.path);
}

TEST(FileStream, MissingFileFailsToOpenAndToStat)
{
    FileStream f(Scratch("fileio_no_such_dir/none.bin"));
    EXPECT_EQ(1101, Cause(f.stream->OpenStream(true)));
    EXPECT_EQ(1101, Cause(f.stream->OpenStream(false)));
    uint32_t size = 0;
    EXPECT_EQ(1100, Cause(f.stream->GetSize(&size)));
    struct tm created {};
    EXPECT_EQ(1100, Cause(f.stream->GetCreateTime(&created)));
}

TEST(FileStream, WritingReplacesTheTargetOnlyAtTheClose)
{
    const std::string folder = ScratchFolder("stream_replace");
    const std::string path = folder + "/photo.jpg";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(path, old);
    {
        FileStream a(path), b(path);
        ASSERT_EQ(0, Cause(a.stream->OpenStream(false)));
        ASSERT_EQ(0, Cause(b.stream->OpenStream(false)));
        const uint8_t first[5] = {1, 2, 3, 4, 5};
        const uint8_t second[2] = {6, 7};
        ASSERT_EQ(0, Cause(a.stream->SaveFromMemory(first, 5)));
        ASSERT_EQ(0, Cause(b.stream->SaveFromMemory(second, 2)));
        uint32_t size = 0;
        EXPECT_EQ(0, Cause(a.stream->GetSize(&size)));
        EXPECT_EQ(5u, size);  // what this save wrote, not the target's size
        _VorlatFile file{};
        EXPECT_EQ(0, Cause(a.stream->GetFile(&file)));
        EXPECT_EQ(path, file.path);
        // Each save writes a file of its own beside the target, which stays as it was.
        EXPECT_EQ(old, ReadFile(path));
        EXPECT_EQ(3u, FolderEntries(folder).size());

        a.stream->CloseStream();
        EXPECT_EQ(std::vector<uint8_t>(first, first + 5), ReadFile(path));
        b.stream->CloseStream();
        EXPECT_EQ(std::vector<uint8_t>(second, second + 2), ReadFile(path));
        ASSERT_EQ(0, Cause(b.stream->OpenStream(true)));
        EXPECT_EQ(0, std::memcmp(second, b.stream->GetMappedMemory(), 2));
    }
    EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, FolderEntries(folder));
}

TEST(FileStream, WriteGivenUpWithoutClosingLeavesTheTargetAsItWas)
{
    const std::string folder = ScratchFolder("stream_abandon");
    const std::string path = folder + "/photo.jpg";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(path, old);
    IVorlatFileStream* stream = nullptr;
    ASSERT_EQ(0, Cause(IVorlatFileStream::CreateFileStream(&stream)));
    _VorlatFile file{};
    std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
    stream->SetFile(file);
    ASSERT_EQ(0, Cause(stream->OpenStream(false)));
    ASSERT_EQ(0, Cause(stream->SaveFromMemory("new!", 4)));
    stream->Destroy();
    EXPECT_EQ(old, ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, FolderEntries(folder));
}

TEST(FileStream, TargetThatCannotBeReplacedIsRefusedAtOpen)
{
    namespace fs = std::filesystem;
    const std::string folder = ScratchFolder("stream_refuse");
    const std::string readOnly = folder + "/read_only.jpg";
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteFile(readOnly, old);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string subFolder = folder + "/folder.jpg";
    fs::create_directory(subFolder);
    std::vector<std::string> refused = {readOnly, subFolder};
#if defined(_WIN32)
    // Open elsewhere without delete sharing: the replace could never happen.
    const std::string held = folder + "/held.jpg";
    WriteFile(held, old);
    HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    refused.push_back(held);
#endif
    const std::vector<std::string> before = FolderEntries(folder);
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        FileStream f(path);
        EXPECT_EQ(1101, Cause(f.stream->OpenStream(false)));
        EXPECT_EQ(1007, Cause(f.stream->SaveFromMemory("new", 3)));
        f.stream->CloseStream();
        EXPECT_EQ(before, FolderEntries(folder));
    }
#if defined(_WIN32)
    CloseHandle(holder);
    EXPECT_EQ(old, ReadFile(held));
#endif
    EXPECT_EQ(old, ReadFile(readOnly));
    FileStream reader(readOnly);
    EXPECT_EQ(0, Cause(reader.stream->OpenStream(true)));
    reader.stream->CloseStream();
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

#if !defined(_WIN32)
TEST(FileStream, DiskRefusingTheBytesLeavesTheTargetAsItWas)
{
    struct Case {
        uint32_t bytes;
        int32_t writeError;  // the stdio buffer takes a few bytes; the disk refuses them at the close
    } cases[] = {{7, 0}, {1u << 16, 1006}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string folder = ScratchFolder("stream_full");
        const std::string path = folder + "/photo.jpg";
        const std::vector<uint8_t> old = {'o', 'l', 'd'};
        WriteFile(path, old);
        const std::vector<uint8_t> bytes(c.bytes, 0x5A);
        FileStream f(path);
        ASSERT_EQ(0, Cause(f.stream->OpenStream(false)));
        {
            fileio_test::DiskFullPast full(5);
            EXPECT_EQ(c.writeError, Cause(f.stream->SaveFromMemory(bytes.data(), c.bytes)));
            f.stream->CloseStream();
        }
        EXPECT_EQ(old, ReadFile(path));
        EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, FolderEntries(folder));
    }
}
#endif

TEST(MemoryStream, KeepsInsideItsBuffer)
{
    fileio_test::MemoryStream m({1, 2, 3, 4, 5, 6, 7, 8});
    IVorlatStream* s = m.stream;
    struct Case { int32_t offset; int origin; int32_t error; int32_t position; } cases[] = {
        {8, 0, 0, 8}, {9, 0, 1106, 8}, {-1, 1, 0, 7}, {2, 1, 1106, 7}, {-8, 1, 1106, 7},
        {0, 2, 1007, 7}, {-1, 0, 1106, 7}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error, Cause(s->Seek(c.offset, c.origin))) << c.offset << "," << c.origin;
        EXPECT_EQ(c.position, Position(s));
    }
    EXPECT_EQ(m.buffer.data(), s->GetMappedMemory());
    ASSERT_EQ(0, Cause(s->Seek(6, 0)));
    EXPECT_EQ(m.buffer.data() + 6, s->GetMappedMemory());
    uint8_t two[3] = {};
    EXPECT_EQ(0, Cause(s->LoadToMemory(two, 2)));
    EXPECT_EQ(8, two[1]);
    ASSERT_EQ(0, Cause(s->Seek(6, 0)));
    EXPECT_EQ(1103, Cause(s->LoadToMemory(two, 3)));
    // A write that does not fit writes nothing.
    const uint8_t data[3] = {9, 9, 9};
    EXPECT_EQ(1006, Cause(s->SaveFromMemory(data, 3)));
    EXPECT_EQ(7, m.buffer[6]);
    EXPECT_EQ(0, Cause(s->SaveFromMemory(data, 2)));
    EXPECT_EQ(9, m.buffer[7]);
    struct tm created {};
    _VorlatFile file{};
    EXPECT_EQ(1007, Cause(s->GetCreateTime(&created)));
    EXPECT_EQ(1007, Cause(s->GetFile(&file)));
}

TEST(WindowStream, ShowsTheInnerStreamFromItsBase)
{
    fileio_test::MemoryStream m({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    CVorlatWindowStream window(m.stream, 4);
    ASSERT_EQ(0, Cause(window.Seek(1, 0)));
    uint8_t byte = 0;
    ASSERT_EQ(0, Cause(window.LoadToMemory(&byte, 1)));
    EXPECT_EQ(5, byte);
    EXPECT_EQ(2, Position(&window));
    ASSERT_EQ(0, Cause(m.stream->Seek(2, 0)));
    int32_t at = 0;
    EXPECT_EQ(1106, Cause(window.Tell(&at)));
}

// Files cut short by another program after the loader's stream opened them:
// what the file no longer holds is never taken as zeros and never faults,
// be it a profile's last bytes or rows of pixels.
namespace {

constexpr uint32_t kPage = 4096;
// Where the bytes a test cuts begin: past what the probe and the directory
// reads before the cut have taken in.
constexpr uint32_t kFar = 70000;
constexpr TagId kProfile = 0x8773;

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// Bytes that are never zero, so that zeros read in their place show.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>((i * 7 + i / 509 + seed) | 1);
    return b;
}

struct TiffFile {
    std::vector<uint8_t> bytes;
    uint32_t pixelsAt = 0;
    uint32_t profileAt = 0;
};

// A little-endian TIFF of 8-bit RGB rows in one strip from kFar on, and after
// them, from a page boundary on when asked, the profile (when there is one),
// last in the file.
TiffFile RgbTiff(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                 const std::vector<uint8_t>& profile, bool profileOnAPage)
{
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    std::vector<Entry> entries = {{256, 3, 1, uint32_t(width)}, {257, 3, 1, uint32_t(height)}, {258, 3, 3, 0},
                                  {259, 3, 1, 1}, {262, 3, 1, 2}, {273, 4, 1, 0}, {277, 3, 1, 3},
                                  {278, 3, 1, uint32_t(height)}, {279, 4, 1, uint32_t(pixels.size())}};
    if (!profile.empty())
        entries.push_back({kProfile, 7, uint32_t(profile.size()), 0});
    TiffFile t;
    const uint32_t ifd = 8, bitsAt = ifd + 2 + 12 * uint32_t(entries.size()) + 4;
    t.pixelsAt = kFar;
    t.bytes.assign(t.pixelsAt, 0);
    t.bytes[0] = t.bytes[1] = 'I';
    t.bytes[2] = 42;
    t.bytes[4] = ifd;
    Put16(t.bytes, ifd, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t e = ifd + 2 + 12 * i;
        Put16(t.bytes, e, entries[i].tag);
        Put16(t.bytes, e + 2, entries[i].type);
        Put32(t.bytes, e + 4, entries[i].count);
        Put32(t.bytes, e + 8, entries[i].value);
    }
    Put32(t.bytes, ifd + 2 + 12 * 2 + 8, bitsAt);
    Put32(t.bytes, ifd + 2 + 12 * 5 + 8, t.pixelsAt);
    for (int i = 0; i < 3; ++i)
        Put16(t.bytes, bitsAt + 2 * i, 8);
    t.bytes.insert(t.bytes.end(), pixels.begin(), pixels.end());
    if (!profile.empty()) {
        if (profileOnAPage)
            t.bytes.resize((t.bytes.size() + kPage - 1) / kPage * kPage, 0);
        t.profileAt = uint32_t(t.bytes.size());
        Put32(t.bytes, ifd + 2 + 12 * 9 + 8, t.profileAt);
        t.bytes.insert(t.bytes.end(), profile.begin(), profile.end());
    }
    return t;
}

// The same TIFF with its rows in strips of `rowsPerStrip` rows from kFar on,
// stored in the file in the order `order` gives (order[k]: the strip stored
// k-th), with nothing between them.
TiffFile RgbTiffStrips(int32_t width, int32_t height, const std::vector<uint8_t>& pixels, int32_t rowsPerStrip,
                       const std::vector<int>& order)
{
    const uint32_t strips = uint32_t(order.size()), rowBytes = uint32_t(width) * 3;
    TiffFile t = RgbTiff(width, height, {}, {}, false);
    t.bytes.resize(kFar);
    const uint32_t ifd = 8, bitsAt = ifd + 2 + 12 * 9 + 4, offsetsAt = bitsAt + 8, countsAt = offsetsAt + 4 * strips;
    Put32(t.bytes, ifd + 2 + 12 * 5 + 4, strips);
    Put32(t.bytes, ifd + 2 + 12 * 5 + 8, offsetsAt);
    Put32(t.bytes, ifd + 2 + 12 * 7 + 8, uint32_t(rowsPerStrip));
    Put32(t.bytes, ifd + 2 + 12 * 8 + 4, strips);
    Put32(t.bytes, ifd + 2 + 12 * 8 + 8, countsAt);
    for (const int strip : order) {
        const uint32_t first = uint32_t(strip) * rowsPerStrip;
        const uint32_t rows = std::min(uint32_t(rowsPerStrip), uint32_t(height) - first);
        Put32(t.bytes, offsetsAt + 4 * strip, uint32_t(t.bytes.size()));
        Put32(t.bytes, countsAt + 4 * strip, rows * rowBytes);
        const auto from = pixels.begin() + std::ptrdiff_t(first) * rowBytes;
        t.bytes.insert(t.bytes.end(), from, from + std::ptrdiff_t(rows) * rowBytes);
    }
    return t;
}

// A 24-bit bitmap of `pixels` (RGB, top row first) from kFar on; its rows
// are stored bottom first, blue first, each padded to four bytes.
std::vector<uint8_t> RgbBmp(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4, dataAt = kFar;
    std::vector<uint8_t> b(dataAt + stride * size_t(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(dataAt));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
            uint8_t* q = &b[dataAt + stride * size_t(height - 1 - y) + 3 * size_t(x)];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return b;
}

struct Loaded {
    bool cut = true;  // false where the system refused to cut the file
    int32_t tagsError = -1;
    int32_t pixelsError = -1;
    std::vector<uint8_t> rgb;  // top row first, when the pixels loaded
};

// Writes `bytes` to a file and attaches a loader to a file stream on it (which
// opens it; `stream` when given, which this destroys), has the file cut to
// `cut` bytes by another program (not at all when `cut` is its size), then
// loads the tags into `tags` and the picture.
Loaded LoadCutFile(const std::string& name, const std::vector<uint8_t>& bytes, uint32_t cut, IVorlatTagControl* tags,
                   IVorlatFileStream* stream = nullptr)
{
    Loaded out;
    const std::string path = fileio_test::ScratchPageFile(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (!f)
        return out;
    EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    if (!stream)
        EXPECT_EQ(0, Cause(IVorlatFileStream::CreateFileStream(&stream)));
    _VorlatFile file{};
    std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
    stream->SetFile(file);
    IVorlatLoad* load = nullptr;
    EXPECT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
    EXPECT_EQ(0, Cause(load->AttachStream(stream, tags, 0, 0)));
    EXPECT_NE(nullptr, stream->GetMappedMemory());
    IVorlatManager* manager = nullptr;
    _VorlatFile pages{};
    std::snprintf(pages.path, sizeof pages.path, "%s", fileio_test::ScratchPageFile(name + "_pages").c_str());
    EXPECT_EQ(0, Cause(IVorlatManager::CreateManager(&manager, pages, 64 << 20, 65536, 0)));
    IVorlatImage* image = nullptr;
    EXPECT_EQ(0, Cause(manager->CreateImage(&image, 0)));

    out.cut = cut == bytes.size() || fileio_test::CutFile(path, cut);
    out.tagsError = out.cut ? Cause(load->LoadTags()) : -1;
    if (!out.tagsError) {
        out.pixelsError = Cause(load->BeginLoadImage(image));
        for (int steps = 0; !out.pixelsError && !load->IsFinished() && steps < 100000; ++steps)
            out.pixelsError = Cause(load->Execute());
    }
    if (out.tagsError == 0 && out.pixelsError == 0) {
        int32_t width = 0, height = 0;
        EXPECT_EQ(0, Cause(image->GetSize(&width, &height)));
        out.rgb.resize(size_t(width) * height * 3);
        const RECT rect = {0, 0, width, height};
        EXPECT_EQ(0, Cause(image->GetData(out.rgb.data(), width * 3, rect)));
    }
    load->DetachStream();
    load->Destroy();
    image->Destroy();
    manager->Destroy();
    stream->CloseStream();
    stream->Destroy();
    return out;
}

} // namespace

// A profile last in the file, its end cut off: it is refused (the reader
// says the image has a profile it could not read) or the tags fail; never
// is it taken with zeros in place of the bytes it lost. The last piece of a
// large profile is a small read: from a page wholly past the new end (1 MiB
// + 1 on a page boundary, cut before its last byte) or from the page that
// holds the new end.
TEST(CutFileLoad, ProfileCutShortIsNeverTakenWithZeros)
{
    struct Case {
        uint32_t size, kept;  // kept == size: not cut
        bool onAPage;
    } cases[] = {
        {500, 15, false},  {500, 127, false},          {500, 483, false},
        {500, 500, false}, {(1 << 20) + 1, 1 << 20, true}, {(2 << 20) + 17, (2 << 20) + 3, false},
        {(1 << 20) + 1, (1 << 20) + 1, true},
    };
    const std::vector<uint8_t> pixels = Pattern(4 * 2 * 3, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile of " << c.size << " bytes, " << c.kept << " of them kept");
        const std::vector<uint8_t> profile = Pattern(c.size, 5);
        const TiffFile t = RgbTiff(4, 2, pixels, profile, c.onAPage);
        Store tags;
        const Loaded loaded = LoadCutFile("cut_profile.tif", t.bytes, t.profileAt + c.kept, tags.tags);
        if (!loaded.cut)
            GTEST_SKIP() << "the system refuses to cut a mapped file";
        if (c.kept == c.size) {
            ASSERT_EQ(0, loaded.tagsError);
            EXPECT_TRUE(tags.Bytes(kProfile) == profile);
            EXPECT_FALSE(tags->IsExist(kTagProfileFault, 0));
            continue;
        }
        if (loaded.tagsError == 0) {
            EXPECT_FALSE(tags->IsExist(kProfile, 0));
            EXPECT_TRUE(tags->IsExist(kTagProfileFault, 0));
        }
    }
}

// Rows of pixels cut short: the load fails with the read past the end, from
// the page that holds the new end (whose rest the system shows as zeros) or
// from pages wholly past it; the whole file loads as written. A TIFF's rows
// lie together and come in one read; the mapped view knows nothing of the
// cut.
TEST(CutFileLoad, PixelsCutShortFailTheLoad)
{
    const int32_t width = 80, height = 60;  // 14400 bytes of rows, read in small pieces
    const std::vector<uint8_t> pixels = Pattern(size_t(width) * height * 3, 9);
    const TiffFile tiff = RgbTiff(width, height, pixels, {}, false);
    const std::vector<uint8_t> bmp = RgbBmp(width, height, pixels);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* file;
        uint32_t cut;
    } cases[] = {
        {"cut_rows.tif", &tiff.bytes, uint32_t(tiff.bytes.size())},
        {"cut_rows.tif", &tiff.bytes, uint32_t(tiff.bytes.size()) - 100},
        {"cut_rows.tif", &tiff.bytes, (kFar / kPage + 2) * kPage},
        {"cut_rows.bmp", &bmp, uint32_t(bmp.size())},
        {"cut_rows.bmp", &bmp, uint32_t(bmp.size()) - 100},
        {"cut_rows.bmp", &bmp, (kFar / kPage + 2) * kPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " of " << c.file->size() << " bytes cut to " << c.cut);
        Store tags;
        const Loaded loaded = LoadCutFile(c.name, *c.file, c.cut, tags.tags);
        if (!loaded.cut)
            GTEST_SKIP() << "the system refuses to cut a mapped file";
        ASSERT_EQ(0, loaded.tagsError);
        if (c.cut == c.file->size()) {
            ASSERT_EQ(0, loaded.pixelsError);
            EXPECT_TRUE(loaded.rgb == pixels);
        } else {
            EXPECT_EQ(1103, loaded.pixelsError);
            EXPECT_TRUE(loaded.rgb.empty());
        }
    }
}

// Bands of rows together in the file, each in one read, load as written.
TEST(CutFileLoad, BandsLoadAsWritten)
{
    const int32_t width = 4000, height = 300;  // rows of 12000 bytes, bands of less than 1 MiB
    const std::vector<uint8_t> pixels = Pattern(size_t(width) * height * 3, 11);
    const TiffFile tiff = RgbTiff(width, height, pixels, {}, false);
    Store tags;
    const Loaded loaded = LoadCutFile("bands.tif", tiff.bytes, uint32_t(tiff.bytes.size()), tags.tags);
    ASSERT_EQ(0, loaded.tagsError);
    ASSERT_EQ(0, loaded.pixelsError);
    EXPECT_TRUE(loaded.rgb == pixels);
}

// Rows in one strip or in strips that follow each other come a band at a
// time, also across strips, and a file cut short inside a tile row fails the
// load where the rows end; strips stored out of order, or cut apart, load as
// written.
TEST(CutFileLoad, StripsLoadAsWrittenOrFailWhereCut)
{
    // Rows of 12000 bytes: bands of 73 rows, tiles of 147.
    const int32_t width = 4000, height = 300, rowBytes = width * 3;
    const std::vector<uint8_t> pixels = Pattern(size_t(rowBytes) * height, 13);
    const TiffFile whole = RgbTiff(width, height, pixels, {}, false);
    std::vector<int> inOrder, reversed, swapped;
    for (int i = 0; i < 6; ++i) {
        inOrder.push_back(i);
        reversed.push_back(5 - i);
        swapped.push_back(i ^ 1);
    }
    const TiffFile together = RgbTiffStrips(width, height, pixels, 50, inOrder);
    const TiffFile backwards = RgbTiffStrips(width, height, pixels, 50, reversed);
    const TiffFile pairs = RgbTiffStrips(width, height, pixels, 50, swapped);
    struct Case {
        const char* what;
        const TiffFile* file;
        uint32_t cutRow;  // the file ends at this row of the first strip's layout; height: not cut
    } cases[] = {
        {"one strip", &whole, uint32_t(height)},
        {"one strip, cut in the first tile row past its first band", &whole, 100},
        {"one strip, cut in the second tile row", &whole, 200},
        {"strips together", &together, uint32_t(height)},
        {"strips together, cut in the second tile row", &together, 160},
        {"strips stored last first", &backwards, uint32_t(height)},
        {"strips stored in swapped pairs", &pairs, uint32_t(height)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool cut = c.cutRow < uint32_t(height);
        const uint32_t size = cut ? c.file->pixelsAt + c.cutRow * uint32_t(rowBytes) : uint32_t(c.file->bytes.size());
        Store tags;
        const Loaded loaded = LoadCutFile("tile_rows.tif", c.file->bytes, size, tags.tags);
        if (!loaded.cut)
            GTEST_SKIP() << "the system refuses to cut a mapped file";
        ASSERT_EQ(0, loaded.tagsError);
        if (!cut) {
            ASSERT_EQ(0, loaded.pixelsError);
            EXPECT_TRUE(loaded.rgb == pixels);
        } else {
            EXPECT_EQ(1103, loaded.pixelsError);
            EXPECT_TRUE(loaded.rgb.empty());
        }
    }
}

// The disk under a file stream failing from byte `at` on, as a failing disk
// or a network file system does: the pages of the stream's mapped view from
// there on cannot be given (a touch faults, which ends the process) while its
// reads fail, end with the size kept, or come in small pieces. Or, where
// nothing fails, another program cuts the file to `at` bytes once the reader
// moves past that point, which leaves the view's pages past it faulting just
// the same.
class FailingDisk : public CVorlatFileStream {
public:
    enum class Fault { kPieces, kHalves, kFail, kEnd, kCutWhileRead };
    // What the stream's owner saw happen, kept past the stream.
    struct Seen {
        bool pagesLost = false;
        bool cut = false;
    };
    FailingDisk(Fault fault, uint32_t at, Seen* seen) : fault_(fault), at_(at), seen_(seen) {}

    IVorlatError* OpenStream(bool read) override
    {
        IVorlatError* err = CVorlatFileStream::OpenStream(read);
        const auto* view = static_cast<const uint8_t*>(GetMappedMemory());
        uint32_t size = 0;
        if (err || !read || fault_ == Fault::kCutWhileRead || !view || GetSize(&size) || size <= at_)
            return err;
        // The view's first page that the disk cannot give, and every one after it.
        auto* from = const_cast<uint8_t*>(view) + at_ / kPage * kPage;
        const size_t bytes = size_t(view + size - from);
#if defined(_WIN32)
        DWORD was = 0;
        seen_->pagesLost = VirtualProtect(from, bytes, PAGE_NOACCESS, &was) != 0;
#else
        seen_->pagesLost = mprotect(from, bytes, PROT_NONE) == 0;
#endif
        return err;
    }

    IVorlatError* Seek(int32_t offset, int origin) override
    {
        if (fault_ == Fault::kCutWhileRead && !cutTried_ && origin == 0 && offset > int32_t(at_)) {
            _VorlatFile file{};
            GetFile(&file);
            cutTried_ = true;
            seen_->cut = fileio_test::CutFile(file.path, at_);
        }
        return CVorlatFileStream::Seek(offset, origin);
    }

protected:
    ~FailingDisk() override = default;

    int32_t ReadFromFile(void* buffer, uint32_t bytes, int64_t at) override
    {
        if (fault_ == Fault::kCutWhileRead || at + bytes <= at_)
            return CVorlatFileStream::ReadFromFile(buffer, bytes, at);
        if (at < at_)  // the good part first, as a disk gives it
            return CVorlatFileStream::ReadFromFile(buffer, uint32_t(at_ - at), at);
        switch (fault_) {
        case Fault::kPieces: return CVorlatFileStream::ReadFromFile(buffer, std::min(bytes, 1 + uint32_t(at % 4)), at);
        case Fault::kHalves: return CVorlatFileStream::ReadFromFile(buffer, std::max(1u, bytes / 2), at);
        case Fault::kFail: errno = EIO; return -1;
        default: return 0;
        }
    }

private:
    Fault fault_;
    uint32_t at_;
    Seen* seen_;
    bool cutTried_ = false;
};

// A TIFF on a disk that fails in the first band, in the second or 60 % in:
// rows that the disk gives, however slowly, load as written; rows it cannot
// give, or that another program cut away while they were read, fail the load
// with the read past the end. No page of the mapped view is touched at all,
// neither in the first band nor in a later one: that would end the process.
TEST(FailingDiskLoad, RowsTheDiskGivesLoadAndOthersFailTheLoad)
{
    // Rows of 120 bytes: bands of 147 rows (one tile row), read in one piece each.
    const int32_t width = 40, height = 600, rowBytes = width * 3;
    const std::vector<uint8_t> pixels = Pattern(size_t(rowBytes) * height, 17);
    const TiffFile tiff = RgbTiff(width, height, pixels, {}, false);
    using Fault = FailingDisk::Fault;
    const struct {
        Fault fault;
        const char* what;
        bool loads;
    } faults[] = {
        {Fault::kPieces, "reads in pieces of 1 to 4 bytes", true},
        {Fault::kHalves, "reads giving half of what is asked", true},
        {Fault::kFail, "reads failing", false},
        {Fault::kEnd, "reads ending, the size kept", false},
        {Fault::kCutWhileRead, "the file cut there while read", false},
    };
    const struct {
        uint32_t row;
        const char* what;
    } places[] = {{10, "in the first band"}, {150, "in the second band"}, {360, "60 % in"}};
    for (const auto& fault : faults)
        for (const auto& place : places) {
            SCOPED_TRACE(testing::Message() << fault.what << ", from row " << place.row << " (" << place.what << ")");
            FailingDisk::Seen seen;
            Store tags;
            const Loaded loaded =
                LoadCutFile("failing_disk.tif", tiff.bytes, uint32_t(tiff.bytes.size()), tags.tags,
                            new FailingDisk(fault.fault, tiff.pixelsAt + place.row * uint32_t(rowBytes), &seen));
            ASSERT_EQ(0, loaded.tagsError);
            if (fault.fault == Fault::kCutWhileRead) {
                if (!seen.cut)
                    GTEST_SKIP() << "the system refuses to cut a mapped file";
            } else {
                ASSERT_TRUE(seen.pagesLost);
            }
            if (fault.loads) {
                ASSERT_EQ(0, loaded.pixelsError);
                EXPECT_TRUE(loaded.rgb == pixels);
            } else {
                EXPECT_EQ(1103, loaded.pixelsError);
                EXPECT_TRUE(loaded.rgb.empty());
            }
        }
}
