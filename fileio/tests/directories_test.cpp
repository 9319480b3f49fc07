/*
 * Tests for the TIFF directory writers and readers, built around the fixture's Store. Most tests
 * fill a store, write it with WriteTiff or a codec into memory, and then check the raw bytes or
 * read them back through ReadTiff or a codec into a second store. The local helpers parse entries
 * straight from the bytes, independently of the reader under test, taking the byte order from the
 * header's first byte. Some tests build directories by hand instead, to drive the readers into
 * their edge cases: out-of-range offsets, zero denominators, wrong types and patterns of another
 * length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fileio/meta/iptc_codec.h"
#include "fileio/tests/fileio_fixture.h"

using namespace quarnite;
using fileio_test::Cause;
using fileio_test::MemoryStream;
using fileio_test::ReadTiff;
using fileio_test::Store;
using fileio_test::TiffWriteOptions;
using fileio_test::WriteTiff;

namespace {

// Tag numbers of the IFD at `offset`, in file order.
std::vector<uint16_t> IfdTags(const std::vector<uint8_t>& bytes, uint32_t offset)
{
    // A first byte of 'M' means big-endian and anything else little-endian, so `bytes` must start
    // with a header, or at least with a byte that names the order.
    const bool big = bytes[0] == 'M';
    // With bytes 0x01, 0x02 at `at`, this gives 0x0102 for big-endian and 0x0201 for
    // little-endian.
    auto get16 = [&](size_t at) { return big ? uint16_t(bytes[at] << 8 | bytes[at + 1]) : uint16_t(bytes[at] | bytes[at + 1] << 8); };
    std::vector<uint16_t> tags;
    // A directory opens with a 2-byte entry count, and each entry takes 12 bytes, with its tag
    // first, so entry i's tag sits at offset + 2 + 12 * i. Nothing is bounds-checked: the offset
    // and every entry must lie inside `bytes`.
    for (uint32_t i = 0, n = get16(offset); i < n; ++i)
        tags.push_back(get16(offset + 2 + 12 * i));
    return tags;
}

// Reads four bytes at `at` in the order named by the header's first byte, the same rule IfdTags
// uses.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    if (bytes[0] == 'M')
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    return bytes[at] | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

// The offset in the value field of `tag` in the IFD at `offset`.
uint32_t Pointer(const std::vector<uint8_t>& bytes, uint32_t offset, uint16_t tag)
{
    // Each entry holds a 2-byte tag, a 2-byte type and a 4-byte count, so its value field starts 8
    // bytes in. The first entry with `tag` wins.
    std::vector<uint16_t> tags = IfdTags(bytes, offset);
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i] == tag)
            return Get32(bytes, offset + 2 + 12 * i + 8);
    // 0 when the tag is absent, which a caller cannot tell apart from a stored offset of 0.
    return 0;
}

// Covers text, rational, long, triple and raw-byte tags, ids from 0x30000 up, and tag 30 under
// index 6. The ASSERTs here only return from this helper on failure; the calling test goes on.
void FillCameraTags(Store& s)
{
    s.SetText(0x10F, "Korva");
    s.SetText(0x110, "KORVA Q7");
    s.SetText(0x131, "Tessaline");
    s.SetText(0x132, "2024:05:06 07:08:09");
    s.SetDoubles(0x829A, {0.004});
    s.SetDoubles(0x829D, {5.6});
    s.SetLongs(0x8827, {200});
    s.SetText(0x9003, "2024:05:06 07:08:09");
    // The tag is added first, and SetTagValue then gives it 6 bytes: three signed 16-bit values,
    // one of them negative.
    ASSERT_EQ(0, Cause(s->AddTag(0x9204)));
    const int16_t bias[3] = {1, -2, 3};
    ASSERT_EQ(0, Cause(s->SetTagValue(0x9204, kTagTypeTriples, 6, bias, 0)));
    s.SetDoubles(0x920A, {35.0});
    // Twelve bytes: "hi!" in 2-byte units, a 2-byte terminator, then four more bytes that must
    // also survive the round trip.
    s.SetBytes(0x9286, kTagTypeUnicodeText, {'h', 0, 'i', 0, '!', 0, 0, 0, 1, 2, 3, 4});
    s.SetBytes(0x9090, kTiffLong, {1, 2, 3, 4}, 2);  // an Exif tag the table does not know
    s.SetBytes(0xA302, kTagTypeBytes, {0, 2, 0, 2, 0, 1, 1, 2});
    s.SetBytes(0x30000, kTagTypeText, {2, 2, 0, 0});
    s.SetLongs(0x30001, {1});
    s.SetDoubles(0x30002, {35, 40, 30});
    s.SetLongs(0x30003, {2});
    s.SetDoubles(0x30004, {139, 41, 12.5});
    s.SetDoubles(0x30006, {12.25});
    s.SetText(0x30012, "WGS-84");
    // The last argument is the index under which the value is kept; Bytes(30, 6) reads the same
    // slot back.
    s.SetBytes(30, kTiffShort, {7, 0}, 6);
}

} // namespace

TEST(Directories, RoundTripThroughTheStoreInBothByteOrders)
{
    // The same store is written once in each byte order; the writer format 0x1 is kept for both
    // passes.
    for (bool big : {false, true}) {
        Store s;
        FillCameraTags(s);
        std::vector<uint8_t> file = WriteTiff(s.tags, TiffWriteOptions{big, 0x1});
        Store back;
        fileio_test::TiffReadResult r = ReadTiff(file, back.tags);
        ASSERT_EQ(0, r.mainError);
        ASSERT_EQ(0, r.exifError);
        ASSERT_EQ(0, r.gpsError);
        // The store sets no width, colour space or resolution, so these three values come from the
        // image WriteTiff writes.
        EXPECT_EQ(4u, r.main.width);
        EXPECT_EQ(2, r.main.colorSpace);
        EXPECT_EQ(300.0, r.main.resolution);
        for (TagId text : {0x10F, 0x110, 0x131, 0x132, 0x9003, 0x30012})
            EXPECT_EQ(s.Text(text), back.Text(text)) << std::hex << text;
        EXPECT_EQ(std::vector<double>{0.004}, back.Doubles(0x829A));
        EXPECT_EQ(std::vector<double>{5.6}, back.Doubles(0x829D));
        EXPECT_EQ(std::vector<uint32_t>{200}, back.Longs(0x8827));
        EXPECT_EQ(s.Bytes(0x9204), back.Bytes(0x9204));
        EXPECT_EQ(kTagTypeUnicodeText, back->GetTagType(0x9286, 0));
        EXPECT_EQ(s.Bytes(0x9286), back.Bytes(0x9286));
        EXPECT_EQ(s.Bytes(0x9090, 2), back.Bytes(0x9090, 2));
        EXPECT_EQ(s.Bytes(0xA302), back.Bytes(0xA302));
        EXPECT_EQ((std::vector<uint8_t>{2, 2, 0, 0}), back.Bytes(0x30000));
        EXPECT_EQ(std::vector<uint32_t>{1}, back.Longs(0x30001));
        EXPECT_EQ((std::vector<double>{35, 40, 30}), back.Doubles(0x30002));
        EXPECT_EQ(std::vector<uint32_t>{2}, back.Longs(0x30003));
        EXPECT_EQ((std::vector<double>{139, 41, 12.5}), back.Doubles(0x30004));
        EXPECT_EQ(std::vector<double>{12.25}, back.Doubles(0x30006));
        EXPECT_EQ(s.Bytes(30, 6), back.Bytes(30, 6));
        // The store never held 0x9000; it reads back because the writer adds it, as the
        // empty-store case below also shows.
        EXPECT_EQ((std::vector<uint8_t>{'0', '2', '1', '0'}), back.Bytes(0x9000));
    }
}

// The format word decides which Exif entries the writer adds beside the store's. Under 0x20 eleven
// entries appear, while under 0x100000 only six do, and even the store's 0x9101 is left out. The
// unknown ids 37000 and 50000 come through in both, in ascending tag order with the rest.
TEST(Directories, ExifEntriesChosenByFormat)
{
    Store s;
    s.SetBytes(37000, kTiffShort, {1, 0}, 2);
    s.SetBytes(50000, kTiffShort, {1, 0}, 2);
    s.SetBytes(0x9101, kTagTypeBytes, {4, 5, 6, 0});
    s.SetDoubles(0x920A, {50.0});
    s.SetDoubles(0xA20E, {1000.0});
    struct Case { uint32_t format; std::vector<uint16_t> tags; } cases[] = {
        {0x20, {0x9000, 37000, 0x9101, 0x920A, 0x927C, 0xA000, 0xA001, 0xA002, 0xA003, 0xA20E, 50000}},
        {0x100000, {37000, 0x920A, 0x927C, 0xA001, 0xA20E, 50000}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = WriteTiff(s.tags, TiffWriteOptions{false, c.format});
        // 8 is the first directory's offset in these files. The value field of entry 34665 gives
        // the Exif directory's offset.
        uint32_t exif = Pointer(file, 8, 34665);
        EXPECT_EQ(c.tags, IfdTags(file, exif)) << c.format;
    }
    // A JPEG's Exif IFD written from an empty store has exactly seven entries.
    Store empty;
    std::vector<uint8_t> file = WriteTiff(empty.tags, TiffWriteOptions{false, 0x20});
    // Every one of these seven entries is supplied by the writer, since the store is empty.
    EXPECT_EQ((std::vector<uint16_t>{0x9000, 0x9101, 0x927C, 0xA000, 0xA001, 0xA002, 0xA003}), IfdTags(file, Pointer(file, 8, 34665)));
    // No GPS tag, no GPS directory and no pointer to one; the orientation is
    // there, since the JPEG's coded image is never turned.
    EXPECT_EQ((std::vector<uint16_t>{274, 282, 283, 296, 531, 34665}), IfdTags(file, 8));
}

// The store's unknown tag 300 is merged into the main directory in number order. 254 appears once,
// although the store also holds it, and 530 is not written at all.
TEST(Directories, MainIfdMergesUnknownTagsWithoutRepeatingItsOwn)
{
    Store s;
    s.SetText(0x10F, "Korva");
    s.SetBytes(300, kTiffShort, {5, 0}, 1);
    s.SetBytes(254, kTiffLong, {0, 0, 0, 0}, 1);  // a number the IFD writes itself
    // YCbCrSubSampling of the file read: it would contradict the grey pixels written.
    s.SetBytes(530, kTiffShort, {1, 0, 1, 0}, 1);
    // Default options: the byte order and format of the fixture's TiffWriteOptions.
    std::vector<uint8_t> file = WriteTiff(s.tags);
    EXPECT_EQ((std::vector<uint16_t>{254, 256, 257, 258, 259, 262, 271, 273, 274, 277, 278, 279, 282, 283, 284, 296, 300,
                                     34665}),
              IfdTags(file, 8));
}

TEST(Directories, GpsReadingRules)
{
    // A device's latitude of 35 degrees 40.5 minutes with 0 seconds and a
    // lower-case reference; a longitude with a zero denominator.
    auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
        // Only the type's low byte is written and the high byte is zero, which is enough for types
        // below 256.
        std::vector<uint8_t> e = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(type), 0};
        for (uint32_t v : {count, field})
            for (int i = 0; i < 4; ++i)
                e.push_back(uint8_t(v >> (8 * i)));
        return e;
    };
    // The entry count is 4; with 2 + 4 * 12 = 50 bytes of entries, the resize to 50 adds nothing
    // and no next-directory word follows.
    std::vector<uint8_t> file = {4, 0};
    // The reference is a lower-case 's', and the two RATIONAL entries point at offsets 50 and 74;
    // tag 0x20 holds the SHORT value 9 inline.
    for (auto e : {entry(1, 2, 2, 's'), entry(2, 5, 3, 50), entry(4, 5, 3, 74), entry(0x20, 3, 1, 9)})
        file.insert(file.end(), e.begin(), e.end());
    file.resize(50, 0);
    // At 50 lie 35/1, 405/10 and 0/1, so the minutes are 40.5. At 74 lie 1/1, 2/0 and 3/1, the
    // longitude whose middle ratio has a zero denominator.
    for (uint32_t v : {35u, 1u, 405u, 10u, 0u, 1u, 1u, 1u, 2u, 0u, 3u, 1u})
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(v >> (8 * i)));
    Store s;
    MemoryStream in(file);
    GpsIfdCodec gps;
    gps.Attach(s.tags, in.stream, false);
    // A directory offset of 0 means there is nothing to read: the call succeeds and the store
    // stays empty.
    gps.gpsIfdOffset = 0;
    ASSERT_EQ(0, Cause(gps.ReadIfd()));  // offset 0: nothing
    EXPECT_EQ(0u, s->GetTagCount(0));
    // Four leading zero bytes move the directory to offset 4. The value fields of the second and
    // third entries then get 4 added, so 50 becomes 54 and 74 becomes 78; bumping only the low
    // byte is enough because both offsets are below 252.
    std::vector<uint8_t> shifted(4, 0);
    shifted.insert(shifted.end(), file.begin(), file.end());
    for (size_t at : {2 + 12 + 8, 2 + 24 + 8})
        shifted[4 + at] += 4;
    MemoryStream in2(shifted);
    gps.Attach(s.tags, in2.stream, false);
    gps.gpsIfdOffset = 4;
    ASSERT_EQ(0, Cause(gps.ReadIfd()));
    // The lower-case 's' is accepted and stored as 1 under 0x30001, the GPS tag's number plus
    // 0x30000.
    EXPECT_EQ(std::vector<uint32_t>{1}, s.Longs(0x30001));
    // The fractional minutes are split, 40.5 minutes giving 40 minutes and 30 seconds, with the
    // zero seconds added to them.
    EXPECT_EQ((std::vector<double>{35, 40, 30}), s.Doubles(0x30002));
    EXPECT_TRUE(s->IsExist(0x30004, 0));
    // The zero-denominator longitude leaves the tag in the store, but with no values.
    EXPECT_EQ(0u, s->GetTagSize(0x30004, 0));
    // Tag 0x20 is kept under its own number, in the slot of index 6, not moved to 0x30000 + 0x20.
    EXPECT_TRUE(s->IsExist(0x20, 6));

    // Written back: "S", and the empty longitude as an entry of no values;
    // the pointer at 4 names the directory at 8.
    MemoryStream out(std::vector<uint8_t>(512, 0), false);
    GpsIfdCodec w;
    w.Attach(s.tags, out.stream, false);
    w.gpsIfdOffset = 4;
    ASSERT_EQ(0, Cause(out.stream->Seek(8, 0)));
    ASSERT_EQ(0, Cause(w.WriteIfd()));
    std::vector<uint8_t> written = out.Written();
    EXPECT_EQ(8u, Get32(written, 4));
    // The first entry's value field: the reference is written back in upper case.
    EXPECT_EQ('S', written[8 + 2 + 8]);
    // The file's own tag numbers are written, not the 0x30000-based store ids.
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 4, 0x20}), IfdTags(std::vector<uint8_t>(written.begin(), written.end()), 8));
}

TEST(Directories, MainIfdReaderEdgeCases)
{
    struct Entry { uint16_t tag, type; uint32_t count, field; };
    // Builds a little-endian file: the header, a first directory at 8, the entries, a zero
    // next-directory word, and then `tail`. With n entries the tail starts at 8 + 2 + 12 * n + 4.
    auto build = [](std::vector<Entry> entries, std::vector<uint8_t> tail = {}) {
        std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0, uint8_t(entries.size()), 0};
        for (const Entry& e : entries) {
            for (uint32_t v : {uint32_t(e.tag), uint32_t(e.type)}) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); }
            for (uint32_t v : {e.count, e.field})
                for (int i = 0; i < 4; ++i)
                    f.push_back(uint8_t(v >> (8 * i)));
        }
        f.insert(f.end(), 4, 0);
        f.insert(f.end(), tail.begin(), tail.end());
        return f;
    };
    // Reads the directory at 8 into `record` and the store; the third argument of ReadIfd is 1 in
    // every case here.
    auto read = [](const std::vector<uint8_t>& f, TiffImageRecord* record, IVorlatTagControl* tags) {
        MemoryStream in(f);
        MainIfdCodec codec;
        codec.Attach(tags, in.stream, false);
        return Cause(codec.ReadIfd(8, record, 1));
    };
    // The two SHORT strip offsets sit inline in one little-endian word: 0x00200010 gives 16 and
    // then 32. No rows-per-strip entry is given, and the record still gets 2, the height.
    const std::vector<Entry> strips = {{256, 3, 1, 4}, {257, 3, 1, 2}, {273, 3, 2, 0x00200010}, {279, 3, 1, 8}};
    {
        Store s;
        TiffImageRecord r;
        std::vector<Entry> e = strips;
        e.push_back({274, 3, 1, 6});
        // Offset 1000 lies past the end of this file, so the resolution entry is skipped and the
        // record keeps 72.
        e.push_back({282, 5, 1, 1000});  // a value past the end is skipped
        EXPECT_EQ(0, read(build(e), &r, s.tags));
        EXPECT_EQ(90.0, r.rotation);
        EXPECT_FALSE(r.mirrored);
        EXPECT_EQ((std::vector<uint32_t>{16, 32}), r.stripOffsets);
        EXPECT_EQ(2u, r.rowsPerStrip);
        EXPECT_EQ(72.0, r.resolution);
    }
    {
        Store s;
        TiffImageRecord r;
        std::vector<Entry> e = strips;
        // Orientation 9 is not taken, and the rotation stays 0.
        e.push_back({274, 3, 1, 9});
        // Seven entries put the tail at 8 + 2 + 84 + 4 = 98, which is where this rational points.
        e.push_back({282, 5, 1, 8 + 2 + 12 * 7 + 4});
        // With this unit entry of 3, the record gets about 300.57 rather than the bare ratio of
        // 118.11.
        e.push_back({296, 3, 1, 3});
        std::vector<uint8_t> tail = {0x23, 0x2E, 0, 0, 100, 0, 0, 0};  // 11811 / 100
        EXPECT_EQ(0, read(build(e, tail), &r, s.tags));
        EXPECT_EQ(0.0, r.rotation);
        EXPECT_NEAR(300.57, r.resolution, 0.01);
    }
    {
        Store s;
        TiffImageRecord r;
        // Without strips, these two LONG entries fill jpegOffset and jpegLength instead.
        EXPECT_EQ(0, read(build({{513, 4, 1, 100}, {514, 4, 1, 200}}), &r, s.tags));
        EXPECT_EQ(100u, r.jpegOffset);
        EXPECT_EQ(200u, r.jpegLength);
    }
    {
        Store s;
        TiffImageRecord r;
        // Each of these fails with a different nonzero cause: an empty directory; strip offsets of
        // ASCII type (the same cause the entry tests give for a wrong type); and 4000 bytes of
        // offsets at 100, past the end of the file (the same cause as any value past the stream's
        // end).
        EXPECT_EQ(1401, read(build({}), &r, s.tags));
        EXPECT_EQ(1408, read(build({{273, 2, 1, 0}}), &r, s.tags));
        EXPECT_EQ(1103, read(build({{273, 4, 1000, 100}}), &r, s.tags));
    }
    // Each row gives the samples per pixel, the photometric value, the bits per sample, the first
    // CFA pattern byte, the expected cause and the expected colour space. The first two rows
    // differ only in that pattern byte, so it alone picks between 66 and 64.
    struct Pixel { uint32_t samples; int32_t photometric; uint32_t bits; uint32_t cfa0; int32_t error; int32_t type; } pixels[] = {
        {1, 32803, 16, 5, 0, 66}, {1, 32803, 16, 0, 0, 64}, {1, 1, 8, 0, 0, 2}, {1, 1, 16, 0, 0, 3},
        {1, 1, 12, 0, 0, 0x10002}, {3, 2, 8, 0, 0, 32}, {3, 6, 16, 0, 0, 33}, {3, 5, 16, 0, 0, 36},
        {3, 5, 8, 0, 1072, 0}, {4, 5, 8, 0, 0, 34}, {4, 5, 16, 0, 1013, 0},
    };
    for (const Pixel& p : pixels) {
        // A fresh record for each row, so that no field left by an earlier row leaks in.
        TiffImageRecord r;
        r.samplesPerPixel = p.samples;
        r.photometric = p.photometric;
        r.bitsPerSample[0] = p.bits;
        r.cfaPattern[0] = uint8_t(p.cfa0);
        EXPECT_EQ(p.error, Cause(DerivePixelType(&r))) << p.samples << "/" << p.photometric << "/" << p.bits;
        if (!p.error) {
            EXPECT_EQ(p.type, r.colorSpace);
        }
    }
}

TEST(Directories, CfaPatternMirrorsIntoExif)
{
    auto file = [](uint32_t count, uint32_t field, std::vector<uint8_t> tail) {
        // One entry: tag 0x828E, written little-endian as 0x8E, 0x82, of type 1, followed by its
        // count and value field as given.
        std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x8E, 0x82, 1, 0};
        for (uint32_t v : {count, field})
            for (int i = 0; i < 4; ++i)
                f.push_back(uint8_t(v >> (8 * i)));
        f.insert(f.end(), 4, 0);
        f.insert(f.end(), tail.begin(), tail.end());
        return f;
    };
    Store s;
    TiffImageRecord r;
    // Two reads into the same store and record give the same 8 bytes, so a second read replaces
    // the value rather than appending to it.
    for (int pass = 0; pass < 2; ++pass) {
        // Four pattern bytes fit inline: 0x02010100 gives 0, 1, 1, 2, and these are stored after
        // the prefix {0, 2, 0, 2}.
        MemoryStream in(file(4, 0x02010100, {}));
        MainIfdCodec codec;
        codec.Attach(s.tags, in.stream, false);
        ASSERT_EQ(0, Cause(codec.ReadIfd(8, &r, 1)));
        EXPECT_EQ((std::vector<uint8_t>{0, 2, 0, 2, 0, 1, 1, 2}), s.Bytes(0xA302));
    }
    // A longer pattern stands at its offset.
    Store t;
    // Six bytes do not fit in the field, so they sit at 26 = 8 + 2 + 12 + 4, right after the
    // next-directory word. They are stored bare, with no prefix.
    MemoryStream in(file(6, 26, {5, 3, 1, 4, 9, 9}));
    MainIfdCodec codec;
    codec.Attach(t.tags, in.stream, false);
    TiffImageRecord longer;
    ASSERT_EQ(0, Cause(codec.ReadIfd(8, &longer, 1)));
    EXPECT_EQ((std::vector<uint8_t>{5, 3, 1, 4, 9, 9}), t.Bytes(0xA302));
    // A stored pattern of another length.
    Store u;
    u.SetBytes(0xA302, kTagTypeBytes, {0, 2, 0, 2, 1, 2, 3, 4});
    MemoryStream two(file(2, 0x0100, {}));
    // The codec is reused by attaching it to another store and stream, and it reads a 2-byte
    // pattern while the store already holds an 8-byte one.
    codec.Attach(u.tags, two.stream, false);
    // This mismatch makes the read fail with a nonzero cause.
    EXPECT_EQ(1407, Cause(codec.ReadIfd(8, &longer, 1)));
}

TEST(Directories, IptcTravelsAsLongsAndInPhotoshopSegments)
{
    Store s;
    // Thirteen bytes, an odd length, so both the segment and the TIFF entry must pad it.
    std::vector<uint8_t> block = {0x1C, 2, 25, 0, 8, 'k', 'e', 'y', 'w', 'o', 'r', 'd', '!'};  // 13 bytes
    ASSERT_EQ(0, Cause(s->AddTag(0x83BB)));
    TagItemRequest request{1, 13, block.data()};
    ASSERT_EQ(0, Cause(s->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));

    MemoryStream app13(std::vector<uint8_t>(64, 0), false);
    ASSERT_EQ(0, Cause(WritePhotoshopSegment(app13.stream, s.tags)));
    std::vector<uint8_t> segment = app13.Written();
    // 4 bytes of marker and length, a 26-byte header and the 13-byte block make 43; one pad byte
    // makes 44.
    ASSERT_EQ(44u, segment.size());
    // The big-endian length counts every byte but the first two: 44 - 2 = 42.
    EXPECT_EQ(42, segment[2] << 8 | segment[3]);
    // The header checked is the signature, the resource type and id, an empty padded name and a
    // 4-byte size whose last byte, \015, is 13, the block's length.
    EXPECT_EQ(0, std::memcmp(&segment[4], "Photoshop 3.0\0008BIM\004\004\0\0\0\0\0\015", 30 - 4));
    // The pad byte after the 13 data bytes, which run from 30 to 42.
    EXPECT_EQ(0, segment[43]);

    for (bool big : {false, true}) {
        std::vector<uint8_t> file = WriteTiff(s.tags, TiffWriteOptions{big, 0x1});
        std::vector<uint16_t> tags = IfdTags(file, 8);
        size_t i = std::find(tags.begin(), tags.end(), 0x83BB) - tags.begin();
        ASSERT_LT(i, tags.size());
        // Four LONGs hold the 13 bytes, so the entry's count field, 4 bytes into the entry, is 4,
        // and the value carries three zero pad bytes.
        EXPECT_EQ(4u, Get32(file, 8 + 2 + 12 * i + 4));  // LONG count 4: three zero pad bytes
        Store back;
        ReadTiff(file, back.tags);
        TagItemRequest get{1, 0, nullptr};
        ASSERT_EQ(0, Cause(back->GetTagValue(0x83BB, kTagTypeIptc, sizeof get, &get, 0)));
        // The store gets back the padded 16 bytes, not the original 13.
        EXPECT_EQ(16u, get.size);
    }
}

TEST(Directories, PrintImBlockRoundTripsInBothOrders)
{
    for (bool big : {false, true}) {
        Store s;
        // 37 words of 148 bytes, each distinct, so that a swapped or shifted word fails the
        // memcmp.
        uint32_t record[37];
        for (uint32_t i = 0; i < 37; ++i)
            record[i] = 1000 + i;
        ASSERT_EQ(0, Cause(s->AddTag(0x80E00)));
        TagItemRequest request{1, sizeof record, record};
        ASSERT_EQ(0, Cause(s->SetTagValue(0x80E00, kTagTypeBlock, sizeof request, &request, 0)));
        std::vector<uint8_t> block;
        // The block is built in the pass's byte order and comes to 202 bytes for this record.
        ASSERT_EQ(0, Cause(BuildPrintImBlock(s.tags, big, &block)));
        ASSERT_EQ(202u, block.size());
        Store back;
        MemoryStream in(block);
        IfdCodec codec;
        codec.Attach(back.tags, in.stream, big);
        // The codec reads the block starting at offset 0, taking 202 bytes, in the same byte order
        // it was written in.
        ASSERT_EQ(0, Cause(ReadPrintImBlock(codec, 0, 202)));
        uint32_t out[37] = {};
        request = {1, sizeof out, out};
        ASSERT_EQ(0, Cause(back->GetTagValue(0x80E00, kTagTypeBlock, sizeof request, &request, 0)));
        EXPECT_EQ(0, std::memcmp(record, out, sizeof out));
        // A block that is not PrintIM, or whose entries point outside it, stores nothing odd.
        block[0] = 'X';
        Store none;
        MemoryStream bad(block);
        codec.Attach(none.tags, bad.stream, big);
        EXPECT_EQ(0, Cause(ReadPrintImBlock(codec, 0, 202)));
        EXPECT_FALSE(none->IsExist(0x80E00, 0));
    }
}
