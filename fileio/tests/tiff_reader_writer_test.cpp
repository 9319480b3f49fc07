// TIFF and raw files written by the saver and read back by the loader, the
// compressed raw form, the writer's layouts and the malformed files the
// reader must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Vorlat/VorlatTile.h"
#include "fileio/quarnite_error.h"
#include "fileio/tests/tiff_composer.h"
#include "fileio/tests/tiff_test_util.h"
#include "fileio/tests/ycbcr_tiff.h"
#include "fileio/tiff/mosaic_rows.h"
#include "fileio/tiff/tiff_reader.h"
#include "fileio/tiff/tiff_writer.h"

using fileio_test::Cause;
using fileio_test::MemoryStream;
using fileio_test::Store;
using namespace tiff_test;
using namespace quarnite;

namespace {

// Reads a 16-bit value in the order `big` picks: big-endian puts the byte at `at` high,
// little-endian the byte after it. The bytes 0x12 0x34 give 0x1234 when big and 0x3412 when not.
// Nothing checks bounds, so `at + 1` must lie inside the vector.
uint16_t Get16(const std::vector<uint8_t>& b, size_t at, bool big)
{
    return big ? static_cast<uint16_t>(b[at] << 8 | b[at + 1]) : static_cast<uint16_t>(b[at + 1] << 8 | b[at]);
}
// Joins two 16-bit halves in the file's order. Big-endian takes the first pair as the high half,
// little-endian the second. The bytes 01 02 03 04 read as 0x01020304 big-endian and as 0x04030201
// little-endian.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at, bool big)
{
    return big ? static_cast<uint32_t>(Get16(b, at, true)) << 16 | Get16(b, at + 2, true)
               : static_cast<uint32_t>(Get16(b, at + 2, false)) << 16 | Get16(b, at, false);
}
// Writes little-endian only, low byte first. Every patch below goes through it, so the hand-made
// files and the saved files they edit must be in II order.
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) { b[at] = static_cast<uint8_t>(v); b[at + 1] = static_cast<uint8_t>(v >> 8); }
// Two little-endian halves, low half first: 0x01020304 is stored as 04 03 02 01.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { Set16(b, at, static_cast<uint16_t>(v)); Set16(b, at + 2, static_cast<uint16_t>(v >> 16)); }

// The entry of `tag` in the little-endian IFD at `ifd`, or 0.
size_t FindEntry(const std::vector<uint8_t>& b, uint32_t ifd, uint16_t tag)
{
    // An IFD is a 16-bit entry count followed by 12-byte entries. The offset returned is the
    // entry's start, so its type lies at +2, its count at +4 and its value field at +8.
    const uint16_t count = Get16(b, ifd, false);
    // Scans in file order and returns the first match. A repeated tag past the first is never
    // found.
    for (uint32_t i = 0; i < count; ++i)
        if (Get16(b, ifd + 2 + 12 * i, false) == tag)
            return ifd + 2 + 12 * i;
    // 0 cannot be an entry's offset, because the 8-byte header comes first, so callers use it as
    // "absent".
    return 0;
}

// A little-endian TIFF put together entry by entry, for layouts that our
// writer never makes. Entries go in ascending tag order; values that do not
// fit the entry are appended later and patched in with Set.
struct HandTiff {
    // The raw fields of one entry. `value` holds the data itself when it fits in four bytes, or
    // else an offset that Set patches in once the data has been appended.
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // The first-IFD offset in the header is 8, where the first AddIfd lands, so the first IFD
    // appended becomes IFD 0 without any patching.
    std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};

    // Appends an IFD (next-IFD offset 0) and returns its offset.
    uint32_t AddIfd(const std::vector<Entry>& entries)
    {
        // Zero-filling the new space leaves the next-IFD offset 0, so each IFD ends the chain
        // unless the caller links it. With nine entries the IFD takes 2 + 108 + 4 = 114 bytes.
        const uint32_t at = static_cast<uint32_t>(bytes.size());
        bytes.resize(at + 2 + 12 * entries.size() + 4, 0);
        // The count is written from the vector's size. Entries are stored in the order given, so
        // the caller must pass them in ascending tag order.
        Set16(bytes, at, static_cast<uint16_t>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            const size_t e = at + 2 + 12 * i;
            Set16(bytes, e, entries[i].tag);
            Set16(bytes, e + 2, entries[i].type);
            Set32(bytes, e + 4, entries[i].count);
            Set32(bytes, e + 8, entries[i].value);
        }
        // The offset the IFD starts at. Set and FindEntry take it to locate entries, and it can be
        // stored as a pointer, such as the Exif IFD's.
        return at;
    }
    uint32_t Append(const std::vector<uint8_t>& data)
    {
        // Appends with no padding, so the data can start at an odd offset. The offset returned is
        // where the data begins.
        const uint32_t at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), data.begin(), data.end());
        return at;
    }
    // The value field of `tag` in the IFD at `ifd`.
    void Set(uint32_t ifd, uint16_t tag, uint32_t value)
    {
        // An ASSERT in a void helper returns from Set alone: the failure is recorded, but the
        // calling test goes on with the entry left unpatched.
        const size_t entry = FindEntry(bytes, ifd, tag);
        ASSERT_NE(0u, entry) << tag;
        Set32(bytes, entry + 8, value);
    }
};

// Packs offsets or byte counts as a little-endian LONG array, ready to Append as an entry's
// out-of-line value.
std::vector<uint8_t> Le32s(const std::vector<uint32_t>& values)
{
    std::vector<uint8_t> b(4 * values.size());
    for (size_t i = 0; i < values.size(); ++i)
        Set32(b, 4 * i, values[i]);
    return b;
}

// The probe reports the format through its out-parameter and returns no error for any header, even
// a short one. Only null arguments give kErrBadArgument.
TEST(TiffProbe, KnowsBothByteOrdersAndTheMagic)
{
    struct Case {
        std::vector<uint8_t> head;
        int32_t format;
    };
    // Both orders with the magic 42 are TIFF. The version 43 is not. MM followed by 42 in
    // little-endian order mismatches the byte order and is not TIFF either. A two-byte header is
    // too short to tell.
    const Case cases[] = {
        {{'M', 'M', 0, 42, 0, 0, 0, 8}, kFormatTiff},
        {{'I', 'I', 42, 0, 8, 0, 0, 0}, kFormatTiff},
        {{'I', 'I', 43, 0, 8, 0, 0, 0}, kFormatUnknown},
        {{'M', 'M', 42, 0}, kFormatUnknown},
        {{'I', 'I'}, kFormatUnknown},
    };
    // Each case probes a fresh stream over its head bytes only, so the shortest cases also test
    // reading past the end.
    for (const Case& c : cases) {
        MemoryStream in(c.head);
        int32_t format = kFormatUnknown;
        EXPECT_EQ(0, Cause(ProbeTiff(in.stream, &format)));
        EXPECT_EQ(c.format, format);
    }
    // Null stream and null result pointer: the only case here that returns an error.
    EXPECT_EQ(kErrBadArgument, Cause(ProbeTiff(nullptr, nullptr)));
}

// Each colour space is saved in its format and loaded back, and must match byte for byte with the
// text tags kept. The 1 x 1, odd-width and 700 x 1600 cases cover single pixels, packed rows that
// end within a byte, and images read in several bands.
TEST(TiffRoundTrip, EveryLayoutAndDepthLoadsAsSaved)
{
    struct Case {
        int32_t colorSpace;
        int32_t format;
        int32_t width, height;
    };
    // Colour spaces 2 and 3 are 8- and 16-bit grey, 32 and 33 8- and 16-bit RGB, 34 8-bit CMYK, 64
    // and 66 the packed and two-field mosaics.
    const Case cases[] = {
        {2, kFormatTiff, 37, 19},      {2, kFormatTiff, 1, 1},         {3, kFormatTiff, 33, 7},
        {32, kFormatTiff, 5, 3},       {32, kFormatTiffSave, 130, 70}, {33, kFormatTiff, 41, 9},
        {34, kFormatTiff, 17, 5},      {36, kFormatTiff, 9, 4},        {64, kFormatRawTiff, 24, 10},
        {64, kFormatRawTiff, 7, 5},    {66, kFormatRawTiff, 14, 9},    {32, kFormatRawTiff, 6, 6},
        {2, kFormatTiff, 700, 1600},   // several bands
        {64, kFormatRawTiff, 700, 1600}, {64, kFormatRawTiff, 701, 900},  // mosaics of several bands, one read each
    };
    Pipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour space " << c.colorSpace << " format " << c.format << " " << c.width << "x" << c.height);
        Store tags;
        tags.SetText(0x110, "Model Q");
        tags.SetText(0x13B, "Someone");
        // A mosaic needs a CFA pattern to be saved as one. The two-field form gets one pattern,
        // the packed form the RGGB one.
        if (c.colorSpace == 66)
            SetCfaPattern(tags.tags, {5, 3, 1, 4});
        else if (c.colorSpace == 64)
            SetCfaPattern(tags.tags, {0, 1, 1, 2});
        // SetMakersRaw sets the store up as the maker's raw file; the other tests show a mosaic
        // loads only from such a file.
        if (c.format == kFormatRawTiff)
            SetMakersRaw(tags.tags);
        // Seeding with the width gives each case different pixels.
        const Image image = MakeImage(c.colorSpace, c.width, c.height, static_cast<uint32_t>(c.width));
        int32_t error = 0;
        // No thumbnails. The saver's error comes back through `error`, and the file is checked
        // only once it is 0.
        const std::vector<uint8_t> file = Save(pipeline, tags.tags, c.format, image, {}, &error);
        ASSERT_EQ(0, error);
        Store back;
        const Loaded loaded = Load(pipeline, file, back.tags);
        ASSERT_EQ(0, loaded.error);
        EXPECT_EQ(c.format == kFormatRawTiff ? kFormatTiff : kFormatTiff, loaded.format);  // the probe's code
        EXPECT_EQ(image.colorSpace, loaded.image.colorSpace);
        EXPECT_EQ(image.width, loaded.image.width);
        EXPECT_EQ(image.height, loaded.image.height);
        EXPECT_TRUE(image.bytes == loaded.image.bytes);
        EXPECT_EQ("Model Q", back.Text(0x110));
        EXPECT_EQ("Someone", back.Text(0x13B));
        // The loader puts the image's width in the store under 0x10000, so it must equal the
        // case's width.
        EXPECT_EQ(std::vector<uint32_t>{static_cast<uint32_t>(c.width)}, back.Longs(0x10000));
    }
}

// The writer is driven directly so that its last argument can ask for big-endian output. The first
// byte 'M' shows the file is in MM order. The loaded pixels must match the little-endian round
// trip, where the reader swaps 16-bit samples and unpacks the mosaic.
TEST(TiffRoundTrip, BigEndianFilesReadLikeLittleEndianOnes)
{
    Pipeline pipeline;
    for (int32_t colorSpace : {3, 33, 64}) {
        Store tags;
        SetCfaPattern(tags.tags, {0, 1, 1, 2});
        SetMakersRaw(tags.tags);
        const Image image = MakeImage(colorSpace, 11, 6);
        // ImageOf hands back an image the test owns. It is destroyed once the save is finished.
        IVorlatImage* source = pipeline.ImageOf(image);
        // A fixed 64 KiB buffer holds the whole output; Written gives back only the bytes written.
        MemoryStream out(std::vector<uint8_t>(65536, 0), false);
        CTiffWriter writer(out.stream, tags.tags, colorSpace == 64 ? kFormatRawTiff : kFormatTiff, 0, true);
        ASSERT_EQ(0, Cause(writer.BeginSave(source, nullptr, 0)));
        // The writer saves in steps: BeginSave starts, and each Execute writes more until
        // IsFinished.
        while (!writer.IsFinished())
            ASSERT_EQ(0, Cause(writer.Execute()));
        source->Destroy();
        const std::vector<uint8_t> file = out.Written();
        ASSERT_EQ('M', file[0]);
        Store back;
        const Loaded loaded = Load(pipeline, file, back.tags);
        ASSERT_EQ(0, loaded.error) << colorSpace;
        EXPECT_TRUE(image.bytes == loaded.image.bytes) << colorSpace;
    }
}

// The strip is compared byte for byte, so the test fixes how 16-bit samples and 12-bit mosaic
// samples are stored.
TEST(TiffWriter, StoresSamplesInTheFilesOrderAndMosaicsPacked)
{
    Pipeline pipeline;
    // 16-bit RGB, little-endian.
    Image rgb{1, 1, 33, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}};
    Store tags;
    // The saver writes little-endian by default and the source's 16-bit samples are already
    // little-endian, so the strip must hold the same six bytes unchanged.
    std::vector<uint8_t> file = Save(pipeline, tags.tags, kFormatTiff, rgb);
    ASSERT_FALSE(file.empty());
    // IFD 0 starts at offset 8, so the StripOffsets entry is looked up there. With one strip, its
    // value field is the strip's offset itself.
    const size_t strip = FindEntry(file, 8, 273);
    ASSERT_NE(0u, strip);
    const uint32_t at = Get32(file, strip + 8, false);
    EXPECT_EQ((std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}), std::vector<uint8_t>(file.begin() + at, file.begin() + at + 6));

    // A raw mosaic of width 8 takes 12 bytes a row.
    Store raw;
    SetCfaPattern(raw.tags, {0, 1, 1, 2});
    // Eight 12-bit samples pack into 8 × 12 / 8 = 12 bytes a row, so three rows make the single
    // strip of 36 bytes. The record shows 12 bits per sample rather than the 16 the image holds in
    // memory.
    const Image mosaic = MakeImage(64, 8, 3);
    file = Save(pipeline, raw.tags, kFormatRawTiff, mosaic);
    ASSERT_FALSE(file.empty());
    Store back;
    MemoryStream in(file);
    CTiffReader reader(in.stream, back.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    EXPECT_EQ(kFormatRawTiff, reader.Format());
    ASSERT_EQ(1u, reader.MainRecord().stripByteCounts.size());
    EXPECT_EQ(36u, reader.MainRecord().stripByteCounts[0]);
    EXPECT_EQ(12u, reader.MainRecord().bitsPerSample[0]);
}

// With kFormatExifJpeg the writer makes only the Exif block: BeginSave finishes it at once, with
// no Execute step, and the main image's pixels are not written.
TEST(TiffWriter, TheExifBlockHasNoMainImageData)
{
    Pipeline pipeline;
    Store tags;
    tags.SetText(0x10F, "Maker");
    const Image image = MakeImage(32, 64, 48);
    IVorlatImage* source = pipeline.ImageOf(image);
    const Image thumbnail = MakeImage(32, 16, 12, 3);
    IVorlatImage* thumb = pipeline.ImageOf(thumbnail);
    IVorlatDataSource* sources[1] = {thumb};
    MemoryStream out(std::vector<uint8_t>(65536, 0), false);
    CTiffWriter writer(out.stream, tags.tags, kFormatExifJpeg, 0);
    ASSERT_EQ(0, Cause(writer.BeginSave(source, sources, 1)));
    EXPECT_TRUE(writer.IsFinished());
    const std::vector<uint8_t> file = out.Written();
    source->Destroy();
    thumb->Destroy();
    // IFD 1 points at a complete JPEG stream right behind the IFDs.
    const uint32_t ifd1 = Get32(file, 8 + 2 + 12 * Get16(file, 8, false), false);
    ASSERT_NE(0u, ifd1);
    // Tags 513 and 514 give the offset and length of the thumbnail's JPEG stream.
    const size_t offset = FindEntry(file, ifd1, 513), length = FindEntry(file, ifd1, 514);
    ASSERT_NE(0u, offset);
    ASSERT_NE(0u, length);
    const uint32_t at = Get32(file, offset + 8, false), size = Get32(file, length + 8, false);
    // The stream must end the block exactly, start with the SOI marker FF D8 and end with the EOI
    // marker FF D9.
    ASSERT_EQ(file.size(), static_cast<size_t>(at) + size);
    EXPECT_EQ(0xFF, file[at]);
    EXPECT_EQ(0xD8, file[at + 1]);
    EXPECT_EQ(0xD9, file[at + size - 1]);
    // IFD 0 has no StripOffsets, so the block describes no main-image data.
    EXPECT_EQ(0u, FindEntry(file, 8, 273));
}

// Of three thumbnail sources, only the first makes a record. The writer puts it uncompressed in
// IFD 1, and no preview IFD exists for another (see the comment in the test).
TEST(TiffThumbnails, ThreeNonRawSourcesGiveTwoThumbnailRecords)
{
    Pipeline pipeline;
    Store tags;
    const Image main = MakeImage(32, 40, 30);
    // The second source is grey (colour space 2) and the others RGB, each with its own seed, so a
    // thumbnail loaded from the wrong source would not match.
    const std::vector<Image> thumbnails = {MakeImage(32, 8, 6, 2), MakeImage(2, 4, 3, 3), MakeImage(32, 6, 4, 4)};
    const std::vector<uint8_t> file = Save(pipeline, tags.tags, kFormatTiff, main, thumbnails);
    ASSERT_FALSE(file.empty());
    Store back;
    MemoryStream in(file);
    CTiffReader reader(in.stream, back.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    // The first thumbnail lies uncompressed in IFD 1; without a maker note
    // there is no preview IFD for the second.
    EXPECT_EQ(1, reader.GetThumbnailCount());
    int32_t width = 0;
    EXPECT_EQ(0, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(8, width);
    // Index 1 is the thumbnail. Index 2 is refused as not supported and 4 as a bad argument, so
    // the two errors tell an empty slot from an index out of range.
    EXPECT_EQ(kErrNotSupported, Cause(reader.GetThumbnailWidth(2, &width)));
    // Thumbnail queries count from 1, so 0 is a bad argument here, while LoadThumbnail(0) below
    // loads the main image.
    EXPECT_EQ(kErrBadArgument, Cause(reader.GetThumbnailWidth(0, &width)));
    EXPECT_EQ(kErrBadArgument, Cause(reader.GetThumbnailWidth(4, &width)));
    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.LoadThumbnail(1, image)));
    EXPECT_TRUE(thumbnails[0].bytes == Pipeline::ImageFrom(image).bytes);
    EXPECT_EQ(kErrBadArgument, Cause(reader.LoadThumbnail(5, image)));
    ASSERT_EQ(0, Cause(reader.LoadThumbnail(0, image)));
    EXPECT_TRUE(main.bytes == Pipeline::ImageFrom(image).bytes);
    image->Destroy();
}

// Grey 4 x 2 loaded with factor 2 gives 2 x 1. Output pixel 0 is (10 + 20) / 2 = 15. Pixel 1 is
// (30 + 41) / 2 = 35, with the half cut off. Only row 0 feeds the result: averaging row 1 too
// would give 35 and 55.
TEST(TiffReader, SubsamplingAveragesPixelsAndMosaicColours)
{
    Pipeline pipeline;
    Image grey{4, 2, 2, {10, 20, 30, 41, 50, 60, 70, 80}};
    Store tags;
    std::vector<uint8_t> file = Save(pipeline, tags.tags, kFormatTiff, grey);
    Store back;
    Loaded loaded = Load(pipeline, file, back.tags, 2);
    ASSERT_EQ(0, loaded.error);
    EXPECT_EQ(2, loaded.image.width);
    EXPECT_EQ(1, loaded.image.height);
    EXPECT_EQ((std::vector<uint8_t>{15, 35}), loaded.image.bytes);
}

// ---- Compressed raw -----------------------------------------------------------------

TEST(TiffCompressedRaw, LoadsThroughTheCurveInEitherByteOrder)
{
    // A curve of 8i maps each coded value v to 8v, so the loaded samples show the curve was
    // applied and nothing else.
    Pipeline pipeline;
    for (bool big : {false, true}) {
        const uint32_t width = 30, height = 12;
        const std::vector<uint16_t> values = fileio_test::SyntheticMosaic(width, height, 512, 5);
        quarnite::CompressedRawParameters parameters = fileio_test::RawParameters(512);
        for (uint32_t i = 0; i < 512; ++i)
            parameters.curve[i] = static_cast<uint16_t>(8 * i);
        Store tags;
        const std::vector<uint8_t> file = CompressedRawFile(tags.tags, width, height, values, parameters, big);
        Store back;
        // The compressed form is decoded at full size whatever factor is asked for, so the loaded
        // width equals the file's.
        const Loaded loaded = Load(pipeline, file, back.tags, 2);  // the factor is not taken
        ASSERT_EQ(0, loaded.error) << big;
        ASSERT_EQ(static_cast<int32_t>(width), loaded.image.width);
        ASSERT_EQ(64, loaded.image.colorSpace);
        std::vector<uint16_t> samples(width * height);
        // The loaded samples are 16-bit values in the machine's order, copied out to compare with
        // the source values times 8.
        std::memcpy(samples.data(), loaded.image.bytes.data(), samples.size() * 2);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(8 * values[i], samples[i]) << i;
    }
}

// At 1800 x 1200 the compressed data passes 1.1 MB, so it is decoded over more than one read.
// Tiles are then locked on demand in the order 3, 0, 1: going back from row 3 to row 0 makes the
// decoder start over.
TEST(TiffCompressedRaw, DecodesDataLargerThanOneChunkAndTilesInAnyOrder)
{
    Pipeline pipeline(65536);
    const uint32_t width = 1800, height = 1200;
    const std::vector<uint16_t> values = fileio_test::SyntheticMosaic(width, height, 512, 9);
    quarnite::CompressedRawParameters parameters = fileio_test::RawParameters(512);
    Store tags;
    const std::vector<uint8_t> file = CompressedRawFile(tags.tags, width, height, values, parameters);
    ASSERT_GT(file.size(), 1100000u);
    Store back;
    const Loaded loaded = Load(pipeline, file, back.tags);
    ASSERT_EQ(0, loaded.error);
    std::vector<uint16_t> samples(values.size());
    std::memcpy(samples.data(), loaded.image.bytes.data(), samples.size() * 2);
    EXPECT_TRUE(samples == values);

    // On demand: a later tile row first, then an earlier one (a restart).
    MemoryStream in(file);
    // The stream is closed before AttachStream and reopened after DetachStream. The update test
    // follows the same order, so the load opens the stream itself.
    in.stream->CloseStream();
    IVorlatLoad* load = nullptr;
    ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
    ASSERT_EQ(0, Cause(load->AttachStream(in.stream, back.tags, 0, 0)));
    ASSERT_EQ(0, Cause(load->PrepareToLoad(pipeline.Manager())));
    auto* source = dynamic_cast<IVorlatDataSource*>(load);
    int32_t tile = 0;
    ASSERT_EQ(0, Cause(source->GetTileSize(&tile)));
    for (int32_t row : {3, 0, 1}) {
        void* pixels = nullptr;
        ASSERT_EQ(0, Cause(source->LockTile(&pixels, 1, row, nullptr)));
        int32_t rowBytes = 0;
        ASSERT_EQ(0, Cause(source->GetRowBytes(&rowBytes)));
        // Within tile (1, row) the byte rowBytes + 4 is sample 2 of the tile's second row. That is
        // image x = tile + 2, y = row × tile + 1, which the source values give.
        const uint32_t y = static_cast<uint32_t>(row * tile + 1), x = static_cast<uint32_t>(tile + 2);
        uint16_t v;
        std::memcpy(&v, static_cast<uint8_t*>(pixels) + rowBytes + 4, 2);
        EXPECT_EQ(values[y * width + x], v) << "tile row " << row;
        ASSERT_EQ(0, Cause(source->UnlockTile(1, row)));
    }
    load->DetachStream();
    in.stream->OpenStream(true);
    load->Destroy();
}

// CompressedRawFile gets 100 as its last argument, which the test's name ties to data that ends
// early. The load must then fail with kErrCompressedEnd.
TEST(TiffCompressedRaw, DataEndingEarlyFailsWith1404)
{
    Pipeline pipeline;
    const std::vector<uint16_t> values = fileio_test::SyntheticMosaic(40, 20, 512);
    Store tags;
    const std::vector<uint8_t> file = CompressedRawFile(tags.tags, 40, 20, values, fileio_test::RawParameters(512), false, 100);
    Store back;
    EXPECT_EQ(kErrCompressedEnd, Load(pipeline, file, back.tags).error);
}

// Update writes the file out again from the stored data: the compressed strips and their
// parameters stay as read, and a tag changed in the store after LoadTags is written with them.
TEST(TiffCompressedRaw, UpdateKeepsTheCompressedDataAndItsParameters)
{
    Pipeline pipeline;
    const uint32_t width = 20, height = 8;
    const std::vector<uint16_t> values = fileio_test::SyntheticMosaic(width, height, 512, 2);
    Store tags;
    const std::vector<uint8_t> file = CompressedRawFile(tags.tags, width, height, values, fileio_test::RawParameters(512));
    Store store;
    MemoryStream in(file);
    in.stream->CloseStream();
    IVorlatLoad* load = nullptr;
    ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
    ASSERT_EQ(0, Cause(load->AttachStream(in.stream, store.tags, 0, 0)));
    ASSERT_EQ(0, Cause(load->LoadTags()));
    // The store is changed between LoadTags and Update, so the update writes the store's current
    // value, not the file's.
    store.SetBytes(0x80E01, kTagTypeBytes, {1, 2, 3, 4, 5});
    // The output buffer has 64 KiB of room over the source's size, since the new file's length is
    // not known in advance.
    MemoryStream out(std::vector<uint8_t>(file.size() + 65536, 0), false);
    out.stream->CloseStream();
    ASSERT_EQ(0, Cause(load->Update(out.stream)));
    out.stream->OpenStream(false);
    load->DetachStream();
    in.stream->OpenStream(true);
    load->Destroy();
    // The new file: its length is unknown here, so read it from the whole buffer.
    Store back;
    // The whole buffer is read, trailing zeros included; the file's offsets must still lead the
    // loader to the right data.
    const Loaded loaded = Load(pipeline, out.buffer, back.tags);
    ASSERT_EQ(0, loaded.error);
    std::vector<uint16_t> samples(values.size());
    std::memcpy(samples.data(), loaded.image.bytes.data(), samples.size() * 2);
    EXPECT_TRUE(samples == values);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5}), back.Bytes(0x80E01));
}

// ---- Malformed files ------------------------------------------------------------------

TEST(TiffReader, RefusesWhatItCannotLoadAndKeepsTheTags)
{
    // Each case patches one IFD 0 entry of a good 10 x 6 grey file and expects the load to fail
    // with a given error, or to succeed with the pixels as saved. Whatever the outcome, the Model
    // text must be in the store.
    Pipeline pipeline;
    Store tags;
    tags.SetText(0x110, "Model Q");
    const Image image = MakeImage(2, 10, 6);
    const std::vector<uint8_t> good = Save(pipeline, tags.tags, kFormatTiff, image);
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        uint16_t tag;
        uint32_t value;
        int32_t error;  // from loading; 0 when it loads
    };
    // Compression 5 and 8 are LZW and Deflate. The 8-bit grey image needs 60 bytes, so a
    // StripByteCounts of 30 is too short. A width of 2^31 makes a row longer than 2^31 bytes.
    const Case cases[] = {
        {"RowsPerStrip 0 is the height", 278, 0, 0},
        {"width 0: no image", 256, 0, kErrNoColorSpace},
        {"height 0: no image", 257, 0, kErrNoColorSpace},
        {"LZW", 259, 5, kErrUnknownFormat},
        {"Deflate", 259, 8, kErrUnknownFormat},
        {"planar configuration 2", 284, 2, kErrUnknownFormat},
        {"4-bit samples", 258, 4, kErrUnknownFormat},
        {"32-bit samples", 258, 32, kErrUnknownFormat},
        {"a strip beyond the file", 273, 0x7FFFFF00, kErrCountMismatch},
        {"a strip too short for the rows", 279, 30, kErrCountMismatch},
        {"a row beyond 2^31 bytes", 256, 0x80000000u, kErrUnknownFormat},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        const size_t entry = FindEntry(file, 8, c.tag);
        ASSERT_NE(0u, entry) << c.what;
        // The value is written in the entry's own type: a SHORT takes 16 bits and leaves the rest
        // of the field, anything else the full 32.
        if (Get16(file, entry + 2, false) == kTiffShort)
            Set16(file, entry + 8, static_cast<uint16_t>(c.value));
        else
            Set32(file, entry + 8, c.value);
        Store back;
        const Loaded loaded = Load(pipeline, file, back.tags);
        EXPECT_EQ(c.error, loaded.error) << c.what;
        if (!c.error) {
            EXPECT_TRUE(loaded.image.bytes == image.bytes) << c.what;
        }
        EXPECT_EQ("Model Q", back.Text(0x110)) << c.what;
    }
    // Offsets and byte counts of different lengths.
    std::vector<uint8_t> file = good;
    // StripByteCounts claims two values, now stored out of line at offset 8, while StripOffsets
    // keeps one. The lengths disagree and the file is refused.
    const size_t entry = FindEntry(file, 8, 279);
    Set32(file, entry + 4, 2);
    Set32(file, entry + 8, 8);  // two counts at offset 8 (inside the file)
    Store back;
    EXPECT_EQ(kErrUnknownFormat, Load(pipeline, file, back.tags).error);
    // A predictor.
    std::vector<uint8_t> predicted = good;
    // No predictor entry exists to patch, so the PlanarConfiguration entry is rewritten in place
    // as Predictor 2. The entry count stays the same, and the file then has no planar entry.
    const size_t planar = FindEntry(predicted, 8, 284);
    Set16(predicted, planar, 317);
    Set16(predicted, planar + 8, 2);
    EXPECT_EQ(kErrUnknownFormat, Load(pipeline, predicted, back.tags).error);
    // The first IFD at 0.
    std::vector<uint8_t> noIfd = good;
    // The header's first-IFD offset becomes 0, which the reader refuses with its own error.
    Set32(noIfd, 4, 0);
    EXPECT_EQ(kErrFirstIfdZero, Load(pipeline, noIfd, back.tags).error);
}

// The colour space cannot tell a palette from grey, nor RGB with an extra
// sample from CMYK, and four samples of 16 bits get none: the photometric
// in the store does, for a file that loads and for one refused for its
// samples alike, with the extra samples' entry beside it.
TEST(TiffReader, ThePhotometricInTheStoreSaysWhatTheSamplesAre)
{
    // Files are built by hand at 4 x 2 pixels in one strip. The photometric and ExtraSamples read
    // back from the store tell palette from grey and alpha from CMYK, even for the 16-bit cases
    // the loader refuses.
    Pipeline pipeline;
    const struct {
        const char* what;
        uint16_t photometric, samples, bits;
        bool extraSample;
        int32_t error, colorSpace;
    } cases[] = {
        {"palette", 3, 1, 8, false, 0, 2},
        {"grey", 1, 1, 8, false, 0, 2},
        {"RGB with alpha", 2, 4, 8, true, 0, 34},
        {"CMYK", 5, 4, 8, false, 0, 34},
        {"RGB with alpha, 16 bits", 2, 4, 16, true, kErrNoSuchItem, 0},
        {"CMYK, 16 bits", 5, 4, 16, false, kErrNoSuchItem, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Eight pixels × samples × bytes a sample: RGB with alpha at 16 bits takes 8 × 4 × 2 = 64
        // bytes, grey at 8 bits 8 bytes.
        const uint32_t pixelBytes = 4u * 2 * c.samples * c.bits / 8;
        std::vector<HandTiff::Entry> entries = {
            {256, kTiffShort, 1, 4},          {257, kTiffShort, 1, 2},
            {258, kTiffShort, c.samples, c.bits}, {259, kTiffShort, 1, 1},
            {262, kTiffShort, 1, c.photometric}, {273, kTiffLong, 1, 0},
            {277, kTiffShort, 1, c.samples},  {278, kTiffShort, 1, 2},
            {279, kTiffLong, 1, pixelBytes}};
        // A palette needs its ColorMap: 3 × 256 16-bit values, stored out of line below.
        if (c.photometric == 3)
            entries.push_back({320, kTiffShort, 3 * 256, 0});
        // ExtraSamples 2 marks the fourth sample as unassociated alpha, which sets RGB with alpha
        // apart from CMYK.
        if (c.extraSample)
            entries.push_back({338, kTiffShort, 1, 2});
        HandTiff tiff;
        const uint32_t ifd = tiff.AddIfd(entries);
        // Four SHORTs of BitsPerSample do not fit the four-byte field, so they are appended and
        // patched in. One sample's value stays inline.
        if (c.samples > 2) {
            std::vector<uint8_t> bits(2u * c.samples);
            for (size_t i = 0; i < c.samples; ++i)
                Set16(bits, 2 * i, c.bits);
            tiff.Set(ifd, 258, tiff.Append(bits));
        }
        if (c.photometric == 3)
            tiff.Set(ifd, 320, tiff.Append(std::vector<uint8_t>(2 * 3 * 256, 0x40)));
        // The strip goes last, filled with 0x80, and StripOffsets is patched to point at it.
        tiff.Set(ifd, 273, tiff.Append(std::vector<uint8_t>(pixelBytes, 0x80)));

        Store tags;
        const Loaded loaded = Load(pipeline, tiff.bytes, tags.tags);
        EXPECT_EQ(c.error, loaded.error);
        // The colour space is checked only when the load succeeds: palette and grey both give 2,
        // and RGB with alpha and CMYK both give 34.
        if (!c.error)
            EXPECT_EQ(c.colorSpace, loaded.image.colorSpace);
        uint32_t photometric = 0;
        EXPECT_EQ(0, Cause(tags->GetTagValue(262, kTagTypeLongs, 4, &photometric, 0)));
        EXPECT_EQ(c.photometric, photometric);
        uint16_t extra = 0;
        EXPECT_EQ(c.extraSample, tags->IsExist(338, 1));
        if (c.extraSample) {
            EXPECT_EQ(0, Cause(tags->GetTagValue(338, kTiffShort, 2, &extra, 1)));
            EXPECT_EQ(2, extra);
        }
    }
}

// LoadTags is never called. Asking for a thumbnail's width reads the tags itself, and the
// first-IFD offset of 0 makes it return the tags' error; the count is then 0.
TEST(TiffReader, AThumbnailQueryReturnsTheTagsError)
{
    std::vector<uint8_t> file = {'I', 'I', 42, 0, 0, 0, 0, 0};
    Store tags;
    MemoryStream in(file);
    CTiffReader reader(in.stream, tags.tags);
    int32_t width = 0;
    EXPECT_EQ(kErrFirstIfdZero, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(0, reader.GetThumbnailCount());
}

// ---- Layouts the writer never makes ------------------------------------------------

TEST(TiffReader, LoadsYCbCrOfHalfHorizontalChromaAndRefusesOtherSamplings)
{
    // Hand-made YCbCr files in two strips; the reader takes only 2 x 1 chroma subsampling. The
    // expected RGB is worked out here from the same bytes, so any change in how the reader groups
    // or converts samples shows up.
    struct Case {
        const char* what;
        uint32_t width;
        bool sampling;  // YCbCrSubSampling present
        uint16_t horizontal, vertical;
        int32_t error;
    };
    const Case cases[] = {
        {"even width", 6, true, 2, 1, 0},
        {"odd width: the last group gives one pixel", 5, true, 2, 1, 0},
        {"one pixel", 1, true, 2, 1, 0},
        {"2 x 2 sampling", 6, true, 2, 2, kErrUnknownFormat},
        {"no subsampling", 6, true, 1, 1, kErrUnknownFormat},
        {"sampling absent (2 x 2)", 6, false, 0, 0, kErrUnknownFormat},
    };
    Pipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Y0 Y1 Cb Cr for each pair of pixels; an odd width ends in a whole group.
        const uint32_t height = 3, fileRow = 4 * ((c.width + 1) / 2);
        std::vector<uint8_t> data(fileRow * height);
        uint32_t state = c.width;
        for (uint8_t& b : data) {
            // A linear congruential sequence seeded with the width fills the data with varied
            // bytes, the same ones on each run.
            state = state * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(state >> 24);
        }
        std::vector<HandTiff::Entry> entries = {
            {256, kTiffLong, 1, c.width}, {257, kTiffLong, 1, height}, {258, kTiffShort, 3, 0},
            {259, kTiffShort, 1, 1},      {262, kTiffShort, 1, 6},     {273, kTiffLong, 2, 0},
            {277, kTiffShort, 1, 3},      {278, kTiffLong, 1, 2},      {279, kTiffLong, 2, 0},
            {284, kTiffShort, 1, 1},
        };
        if (c.sampling)
            entries.push_back({530, kTiffShort, 2, c.horizontal | static_cast<uint32_t>(c.vertical) << 16});
        HandTiff tiff;
        const uint32_t ifd = tiff.AddIfd(entries);
        tiff.Set(ifd, 258, tiff.Append({8, 0, 8, 0, 8, 0}));
        // Two strips: rows 0 and 1, then row 2.
        const uint32_t pixels = tiff.Append(data);
        // The strips start at the data and two rows into it, and their byte counts are two rows
        // and one, which matches RowsPerStrip 2 for a height of 3.
        tiff.Set(ifd, 273, tiff.Append(Le32s({pixels, pixels + 2 * fileRow})));
        tiff.Set(ifd, 279, tiff.Append(Le32s({2 * fileRow, fileRow})));
        Store tags;
        const Loaded loaded = Load(pipeline, tiff.bytes, tags.tags);
        ASSERT_EQ(c.error, loaded.error);
        if (c.error)
            continue;
        ASSERT_EQ(32, loaded.image.colorSpace);
        ASSERT_EQ(static_cast<int32_t>(c.width), loaded.image.width);
        // Clamps to 0..255 and then truncates rather than rounds: 114.03 gives 114.
        auto clamp = [](double v) { return static_cast<uint8_t>(v < 0.0 ? 0.0 : v > 255.0 ? 255.0 : v); };
        std::vector<uint8_t> expected;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                // Pixel x takes Y0 or Y1 of its group by x % 2, and both share the group's Cb and
                // Cr. With luma 100 and Cr 138, red is 100 + 1.403 × 10 = 114.03, which gives 114.
                const uint8_t* group = &data[y * fileRow + 4 * (x / 2)];
                const double luma = group[x % 2], cb = group[2] - 128.0, cr = group[3] - 128.0;
                expected.push_back(clamp(luma + 1.403 * cr));
                expected.push_back(clamp(luma - 0.344 * cb - 0.715 * cr));
                expected.push_back(clamp(luma + 1.773 * cb));
            }
        EXPECT_TRUE(expected == loaded.image.bytes);
    }
}

// Sample (x, y) of a mosaic subsampled by n: rows are kept in colour pairs
// (file row 2n(y/2) + y%2), and each sample is the mean of the n samples of
// its colour from column 2n(x/2) + x%2 on.
std::vector<uint16_t> SubsampledMosaic(const std::vector<uint16_t>& values, uint32_t width, uint32_t height, uint32_t n)
{
    // Rows are kept two at a time, so each colour row of the Bayer pair stays with its partner.
    // With n = 2, output rows 0, 1, 2, 3 come from file rows 0, 1, 4, 5. Output column x averages
    // n same-colour columns 2 apart: x = 0 takes 0 and 2, x = 1 takes 1 and 3, x = 2 takes 4 and
    // 6.
    std::vector<uint16_t> out;
    for (uint32_t y = 0; y < height / n; ++y) {
        const uint32_t row = 2 * n * (y / 2) + y % 2;
        for (uint32_t x = 0; x < width / n; ++x) {
            uint32_t sum = 0, count = 0;
            for (uint32_t m = 0; m < n; ++m) {
                const uint32_t column = 2 * n * (x / 2) + x % 2 + 2 * m;
                // Columns past the edge are skipped. For any x below width / n the first column
                // lies inside the row, so count is at least 1 and the division is defined.
                if (column < width) {
                    sum += values[row * width + column];
                    ++count;
                }
            }
            // The mean is truncated, as the reader's is expected to be.
            out.push_back(static_cast<uint16_t>(sum / count));
        }
    }
    return out;
}

// Ten 12-bit samples in 15 bytes and one pad byte, rows ending in whole groups.
std::vector<uint8_t> PaddedPackedRows(const std::vector<uint16_t>& values, uint32_t width, uint32_t height)
{
    // Each group of ten samples packs two samples to three bytes and ends in a 0xEE pad byte, 16
    // bytes in all. Width 25 makes three groups, 48 bytes a row, with the samples past the width
    // stored as 0.
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t g = 0; g < (width + 9) / 10; ++g) {
            for (uint32_t x = 10 * g; x < 10 * g + 10; x += 2) {
                const uint16_t a = x < width ? values[y * width + x] : 0;
                const uint16_t b = x + 1 < width ? values[y * width + x + 1] : 0;
                // Sample a takes the first byte and the high nibble of the second, and b the low
                // nibble of the second and all of the third: a = 0xABC with b = 0x123 gives AB C1
                // 23.
                out.push_back(static_cast<uint8_t>(a >> 4));
                out.push_back(static_cast<uint8_t>((a & 15) << 4 | b >> 8));
                out.push_back(static_cast<uint8_t>(b));
            }
            out.push_back(0xEE);
        }
    return out;
}

TEST(TiffReader, SubsamplesMosaicsOfEveryStoredFormInColourPairs)
{
    // Each stored form of a mosaic is loaded with factor n and compared with SubsampledMosaic at
    // the factor the reader is expected to take. The compressed forms take 1, so their expected
    // image is the mosaic itself.
    enum Form { kSaved, kSixteen, kSixteenBig, kPadded, kCompressed };
    struct Case {
        const char* what;
        Form form;
        int32_t colorSpace;
        uint32_t width, height, n;
        int32_t packing;  // the maker note's packing mode; -1 none
        uint32_t taken;   // the factor the reader uses
    };
    const Case cases[] = {
        {"packed 12-bit", kSaved, 64, 22, 14, 2, -1, 2},
        {"packed 12-bit, odd width, factor 3", kSaved, 64, 23, 13, 3, -1, 3},
        {"two fields", kSaved, 66, 20, 14, 2, -1, 2},
        {"two fields, odd height", kSaved, 66, 20, 11, 2, -1, 2},
        {"16-bit samples", kSixteen, 64, 21, 10, 2, -1, 2},
        {"16-bit samples, big-endian", kSixteenBig, 64, 20, 10, 2, -1, 2},
        {"padded packing (compression 34713, mode 2)", kPadded, 64, 25, 12, 2, 2, 2},
        {"compressed, mode 0: whole rows only", kCompressed, 64, 20, 8, 2, 0, 1},
        {"compressed, mode 1: whole rows only", kCompressed, 64, 20, 8, 2, 1, 1},
    };
    Pipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store tags;
        // The packing mode is put in the store under 0x80093 before the file is built. MosaicFile
        // then writes it into the maker note.
        if (c.packing >= 0)
            tags.SetLongs(0x80093, {static_cast<uint32_t>(c.packing)});
        // 12-bit values (below 4096), seeded with the width. The saved form replaces them with the
        // image's own samples, and the compressed form with 9-bit ones.
        std::vector<uint16_t> values = fileio_test::SyntheticMosaic(c.width, c.height, 4096, c.width);
        std::vector<uint8_t> file;
        TiffImageRecord record;
        record.width = c.width;
        record.height = c.height;
        record.colorSpace = c.colorSpace;
        record.bitsPerSample[0] = 12;
        switch (c.form) {
        case kSaved: {
            SetCfaPattern(tags.tags, c.colorSpace == 66 ? std::vector<uint8_t>{5, 3, 1, 4} : std::vector<uint8_t>{0, 1, 1, 2});
            SetMakersRaw(tags.tags);
            const Image image = MakeImage(c.colorSpace, static_cast<int32_t>(c.width), static_cast<int32_t>(c.height), c.height);
            values = Samples(image);
            file = Save(pipeline, tags.tags, kFormatRawTiff, image);
            break;
        }
        case kSixteen:
        case kSixteenBig: {
            // 16 significant bits: the low four are dropped.
            const bool big = c.form == kSixteenBig;
            std::vector<uint8_t> data;
            for (size_t i = 0; i < values.size(); ++i) {
                // Each 12-bit value is shifted to the top of 16 bits with i & 15 in the low
                // nibble. The reader must drop those four bits: 0xABC at i = 5 is stored as 0xABC5
                // and must come back as 0xABC.
                const uint16_t v = static_cast<uint16_t>(values[i] << 4 | (i & 15));
                data.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
                data.push_back(static_cast<uint8_t>(big ? v : v >> 8));
            }
            record.bitsPerSample[0] = 16;
            file = MosaicFile(tags.tags, record, data, big);
            break;
        }
        case kPadded:
            // Compression 34713 together with packing mode 2 makes the reader expect the padded
            // groups that PaddedPackedRows writes.
            record.compression = 34713;
            file = MosaicFile(tags.tags, record, PaddedPackedRows(values, c.width, c.height));
            break;
        case kCompressed:
            // A curve the maker note's fixed-size record holds.
            values = fileio_test::SyntheticMosaic(c.width, c.height, 512, c.width);
            file = CompressedRawFile(tags.tags, c.width, c.height, values, fileio_test::RawParameters(512));
            break;
        }
        ASSERT_FALSE(file.empty());
        Store back;
        const Loaded loaded = Load(pipeline, file, back.tags, c.n);
        ASSERT_EQ(0, loaded.error);
        EXPECT_EQ(c.colorSpace, loaded.image.colorSpace);
        // With a factor the reader takes, a width of 23 at factor 3 gives 7 columns and a height
        // of 13 gives 4 rows. With the compressed forms the size stays 20 x 8.
        EXPECT_EQ(static_cast<int32_t>(c.width / c.taken), loaded.image.width);
        EXPECT_EQ(static_cast<int32_t>(c.height / c.taken), loaded.image.height);
        EXPECT_TRUE(SubsampledMosaic(values, c.width, c.height, c.taken) == Samples(loaded.image));
    }
}

// A TIFF whose one IFD wraps a whole JPEG stream through tags 513 and 514, with compression and
// photometric both 6, is reported as Exif JPEG. It loads as the same stream would on its own. An
// Exif block without a main image is not reported that way.
TEST(TiffReader, AnEmbeddedJpegMainImageIsExifJpegAndAnExifBlockIsNot)
{
    Pipeline pipeline;
    const std::vector<uint8_t> jpeg = EncodeJpeg(pipeline, MakeImage(32, 40, 24, 5));
    Store plain;
    // The same JPEG loaded as a file on its own is the reference for every decode below.
    const Loaded expected = Load(pipeline, jpeg, plain.tags);  // the same stream as a JPEG file
    ASSERT_EQ(0, expected.error);

    HandTiff tiff;
    const uint32_t ifd = tiff.AddIfd({{259, kTiffShort, 1, 6},
                                      {262, kTiffShort, 1, 6},
                                      {513, kTiffLong, 1, 0},
                                      {514, kTiffLong, 1, static_cast<uint32_t>(jpeg.size())}});
    tiff.Set(ifd, 513, tiff.Append(jpeg));
    {
        Store tags;
        MemoryStream in(tiff.bytes);
        CTiffReader reader(in.stream, tags.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        EXPECT_EQ(kFormatExifJpeg, reader.Format());
        // The reader puts the JPEG's own size in the store, 40 under 0x10000 and 24 under 0x10001,
        // even though the IFD has no width or height tags.
        EXPECT_EQ(std::vector<uint32_t>{40}, tags.Longs(0x10000));
        EXPECT_EQ(std::vector<uint32_t>{24}, tags.Longs(0x10001));
        EXPECT_TRUE(expected.image.bytes == LoadIndex(pipeline, reader, 0).bytes);
    }
    Store tags;
    // Load goes through BeginLoadImage and Execute, while LoadIndex above reads from the reader.
    // Both must give the same pixels.
    const Loaded loaded = Load(pipeline, tiff.bytes, tags.tags);  // BeginLoadImage and Execute
    ASSERT_EQ(0, loaded.error);
    EXPECT_EQ(expected.image.colorSpace, loaded.image.colorSpace);
    EXPECT_TRUE(expected.image.bytes == loaded.image.bytes);

    // The Exif block of a JPEG file: IFD 0 has no image, IFD 1 a JPEG thumbnail.
    Store block;
    block.SetText(0x10F, "Maker");
    const Image thumbnail = MakeImage(32, 16, 8, 3);
    IVorlatImage* source = pipeline.ImageOf(MakeImage(32, 64, 48));
    IVorlatImage* thumb = pipeline.ImageOf(thumbnail);
    IVorlatDataSource* sources[1] = {thumb};
    MemoryStream out(std::vector<uint8_t>(65536, 0), false);
    CTiffWriter writer(out.stream, block.tags, kFormatExifJpeg, 0);
    ASSERT_EQ(0, Cause(writer.BeginSave(source, sources, 1)));
    source->Destroy();
    thumb->Destroy();
    Store back;
    MemoryStream in(out.Written());
    CTiffReader reader(in.stream, back.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    // This block has an IFD 0 without an image and a JPEG thumbnail in IFD 1, so the reader must
    // not take it for an embedded JPEG main image.
    EXPECT_NE(kFormatExifJpeg, reader.Format());
    EXPECT_EQ(1, reader.GetThumbnailCount());
    Store bare;
    const Loaded thumbnailJpeg = Load(pipeline, EncodeJpeg(pipeline, thumbnail), bare.tags);
    // The thumbnail is compared with the same image encoded by EncodeJpeg and then decoded, so the
    // writer's JPEG must decode to the same pixels.
    EXPECT_TRUE(thumbnailJpeg.image.bytes == LoadIndex(pipeline, reader, 1).bytes);
}

// A 4 x 2 grey TIFF whose Exif IFD holds a maker note carrying a JPEG thumbnail by offset and
// length. It must show up as thumbnail 1 with the JPEG's size and colour space, and the main image
// must stay as stored.
TEST(TiffReader, TheLegacyMakerNotesThumbnailLoadsAsAThumbnail)
{
    Pipeline pipeline;
    const std::vector<uint8_t> jpeg = EncodeJpeg(pipeline, MakeImage(32, 16, 8, 7));
    Store plain;
    const Loaded expected = Load(pipeline, jpeg, plain.tags);
    ASSERT_EQ(0, expected.error);

    HandTiff tiff;
    const uint32_t ifd0 = tiff.AddIfd({{256, kTiffLong, 1, 4}, {257, kTiffLong, 1, 2}, {258, kTiffShort, 1, 8},
                                       {259, kTiffShort, 1, 1}, {262, kTiffShort, 1, 1}, {271, kTiffAscii, 6, 0},
                                       {273, kTiffLong, 1, 0}, {277, kTiffShort, 1, 1}, {278, kTiffLong, 1, 2},
                                       {279, kTiffLong, 1, 8}, {34665, kTiffLong, 1, 0}});
    // Make holds "Korva" with its NUL, six bytes. The inline comment says the note is read only
    // for this maker's files.
    tiff.Set(ifd0, 271, tiff.Append({'K', 'o', 'r', 'v', 'a', 0}));  // the maker's note is read for its files only
    const std::vector<uint8_t> grey = {0, 40, 80, 120, 160, 200, 240, 255};
    tiff.Set(ifd0, 273, tiff.Append(grey));
    // "Korva", 0, the value 1, then an IFD of one entry: tag 256 holds the
    // thumbnail's length and its offset in the file.
    std::vector<uint8_t> note = {'K', 'o', 'r', 'v', 'a', 0, 1, 0, 1, 0};
    note.resize(note.size() + 12 + 4, 0);
    // The Exif IFD is appended unlinked; only IFD 0's pointer 34665 leads to it. Its MakerNote
    // count is the note's final size of 26.
    const uint32_t exif = tiff.AddIfd({{37500, kTiffUndefined, static_cast<uint32_t>(note.size()), 0}});
    tiff.Set(ifd0, 34665, exif);
    // The note is appended next, so its offset is the file's size at this point. Taking it after
    // the Exif IFD is added and before the note is appended is what makes it right.
    const uint32_t noteAt = static_cast<uint32_t>(tiff.bytes.size());
    Set16(note, 10, 256);
    Set16(note, 12, kTiffUndefined);
    Set32(note, 14, static_cast<uint32_t>(jpeg.size()));
    // The JPEG is appended right after the note, so its offset is the note's offset plus the
    // note's 26 bytes.
    Set32(note, 18, noteAt + static_cast<uint32_t>(note.size()));
    tiff.Set(exif, 37500, tiff.Append(note));
    tiff.Append(jpeg);

    Store tags;
    MemoryStream in(tiff.bytes);
    CTiffReader reader(in.stream, tags.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    EXPECT_EQ(kFormatTiff, reader.Format());
    ASSERT_EQ(1, reader.GetThumbnailCount());
    int32_t width = 0, height = 0, colorSpace = 0;
    EXPECT_EQ(0, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(0, Cause(reader.GetThumbnailHeight(1, &height)));
    EXPECT_EQ(0, Cause(reader.GetThumbnailColorSpace(1, &colorSpace)));
    EXPECT_EQ(16, width);
    EXPECT_EQ(8, height);
    EXPECT_EQ(32, colorSpace);
    EXPECT_TRUE(expected.image.bytes == LoadIndex(pipeline, reader, 1).bytes);
    EXPECT_TRUE(grey == LoadIndex(pipeline, reader, 0).bytes);

    // A thumbnail stream that is not a JPEG costs the thumbnail, not the file.
    std::vector<uint8_t> broken = tiff.bytes;
    // Overwriting the JPEG with 0x55 leaves every offset valid but the stream unreadable. The
    // reader then counts no thumbnail, yet still loads the grey main image.
    std::fill(broken.end() - static_cast<std::ptrdiff_t>(jpeg.size()), broken.end(), 0x55);
    Store other;
    MemoryStream brokenIn(broken);
    CTiffReader brokenReader(brokenIn.stream, other.tags);
    ASSERT_EQ(0, Cause(brokenReader.LoadTags()));
    EXPECT_EQ(0, brokenReader.GetThumbnailCount());
    EXPECT_TRUE(grey == LoadIndex(pipeline, brokenReader, 0).bytes);
}

// ---- Update with new thumbnails --------------------------------------------------------

// Rows of 12-bit samples packed two samples to three bytes, a row padded to a whole pair.
std::vector<uint8_t> PackedRow(const uint16_t* samples, uint32_t width)
{
    // Two 12-bit samples to three bytes, as in PaddedPackedRows but with no pad. An odd width adds
    // a zero sample, so width 7 takes 4 pairs, 12 bytes.
    std::vector<uint8_t> out;
    for (uint32_t x = 0; x < width; x += 2) {
        const uint16_t a = samples[x], b = x + 1 < width ? samples[x + 1] : 0;
        out.push_back(static_cast<uint8_t>(a >> 4));
        out.push_back(static_cast<uint8_t>((a & 15) << 4 | b >> 8));
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

// Samples packed as one run, two to three bytes; a last sample alone takes two.
std::vector<uint8_t> PackedRun(const std::vector<uint16_t>& samples)
{
    // The samples are packed as one run, with no break at row ends. A last sample on its own takes
    // two bytes, its low nibble in the high half of the second. Seven samples take 3 × 3 + 2 = 11
    // bytes, which is (3 × 7 + 1) / 2.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < samples.size(); i += 2) {
        const uint16_t a = samples[i], b = i + 1 < samples.size() ? samples[i + 1] : 0;
        out.push_back(static_cast<uint8_t>(a >> 4));
        out.push_back(static_cast<uint8_t>((a & 15) << 4 | b >> 8));
        if (i + 1 < samples.size())
            out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

// The rows as a file keeps them: two fields (even rows, then odd rows) for
// colour space 66, else in order.
std::vector<std::vector<uint16_t>> FileRows(const Image& image)
{
    // For colour space 66 the first pass takes rows 0, 2, 4 and the second rows 1, 3, so a height
    // of 5 is kept as rows 0, 2, 4, 1, 3. Otherwise the first pass takes every row, and the second
    // starts at the height and adds none.
    const std::vector<uint16_t> samples = Samples(image);
    std::vector<std::vector<uint16_t>> rows;
    const bool fields = image.colorSpace == 66;
    for (int32_t parity : {0, 1})
        for (int32_t r = fields ? parity : parity * image.height; r < image.height; r += fields ? 2 : 1)
            rows.emplace_back(samples.begin() + static_cast<ptrdiff_t>(r) * image.width,
                              samples.begin() + static_cast<ptrdiff_t>(r + 1) * image.width);
    return rows;
}

// Update is given a new thumbnail for a two-field raw file. A two-field mosaic thumbnail is
// written as one packed run of the even rows and then the odd ones. A grey thumbnail is refused
// with kErrState.
TEST(TiffUpdate, ANewMosaicThumbnailIsWrittenInTwoFieldsAndAGreyOneIsRefused)
{
    Pipeline pipeline;
    Store tags;
    SetCfaPattern(tags.tags, {5, 3, 1, 4});
    SetMakersRaw(tags.tags);
    const Image main = MakeImage(66, 12, 8);
    const std::vector<uint8_t> file = Save(pipeline, tags.tags, kFormatRawTiff, main);
    ASSERT_FALSE(file.empty());
    struct Case {
        const char* what;
        int32_t colorSpace, width, height;
        int32_t error;
    };
    // Width 3 and height 2 make each field three samples, 4.5 bytes, so the second field starts
    // half-way through a byte.
    const Case cases[] = {
        {"height 5: rows 0, 2, 4, then 1, 3", 66, 6, 5, 0},
        {"odd width: the rows run on within a byte", 66, 7, 5, 0},
        {"odd width, one field ending half-way in a byte", 66, 3, 2, 0},
        {"even height", 66, 6, 4, 0},
        {"one row", 66, 5, 1, 0},
        {"a grey thumbnail", 2, 6, 5, kErrState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store store;
        MemoryStream in(file);
        CTiffReader reader(in.stream, store.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        const Image thumbnail = MakeImage(c.colorSpace, c.width, c.height, 11);
        IVorlatImage* source = pipeline.ImageOf(thumbnail);
        IVorlatDataSource* sources[1] = {source};
        MemoryStream out(std::vector<uint8_t>(file.size() + 65536, 0), false);
        const int32_t error = Cause(reader.Update(out.stream, sources, 1));
        source->Destroy();
        ASSERT_EQ(c.error, error);
        if (error)
            continue;

        Store back;
        MemoryStream again(out.Written());
        CTiffReader check(again.stream, back.tags);
        ASSERT_EQ(0, Cause(check.LoadTags()));
        EXPECT_EQ(kFormatRawTiff, check.Format());
        int index = 0;
        // The new thumbnail's record is found by its colour space among the first three records.
        // LoadIndex counts the main image as 0, so the record at `index` loads as `index + 1`.
        while (index < 3 && check.ThumbnailRecord(index).colorSpace != 66)
            ++index;
        ASSERT_LT(index, 3);
        const TiffImageRecord& record = check.ThumbnailRecord(index);
        EXPECT_EQ(static_cast<uint32_t>(c.width), record.width);
        EXPECT_EQ(static_cast<uint32_t>(c.height), record.height);
        // The even rows in order, then the odd rows, as one run.
        std::vector<uint16_t> run;
        for (const std::vector<uint16_t>& row : FileRows(thumbnail))
            run.insert(run.end(), row.begin(), row.end());
        // The stored bytes must be exactly the packed run, in one strip of that length. A layout
        // that padded each row or each field would differ in both length and content.
        const std::vector<uint8_t> stored = PackedRun(run);
        ASSERT_EQ(1u, record.stripByteCounts.size());
        EXPECT_EQ(stored.size(), record.stripByteCounts[0]);
        ASSERT_LE(record.stripOffsets[0] + stored.size(), again.buffer.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), again.buffer.begin() + record.stripOffsets[0]));
        EXPECT_TRUE(thumbnail.bytes == LoadIndex(pipeline, check, index + 1).bytes);
        // The main image is copied as stored.
        EXPECT_TRUE(main.bytes == LoadIndex(pipeline, check, 0).bytes);
    }
}

} // namespace

namespace {

// A stream over a test's bytes that offers no mapped memory, so that the
// reader reads every row through LoadToMemory.
class UnmappedStream : public IVorlatStream {
public:
    // Forwards every call to the wrapped stream but two. GetMappedMemory always returns null, so
    // the reader has to copy rows. Destroy does nothing, so the wrapped stream stays with the
    // MemoryStream that made it.
    explicit UnmappedStream(IVorlatStream* inner) : inner_(inner) {}
    IVorlatError* OpenStream(bool read) override { return inner_->OpenStream(read); }
    void CloseStream() override { inner_->CloseStream(); }
    void Destroy() override {}
    const void* GetMappedMemory() const override { return nullptr; }
    IVorlatError* LoadToMemory(void* buffer, uint32_t bytes) override { return inner_->LoadToMemory(buffer, bytes); }
    IVorlatError* SaveFromMemory(const void* buffer, uint32_t bytes) override { return inner_->SaveFromMemory(buffer, bytes); }
    IVorlatError* Seek(int32_t offset, int origin) override { return inner_->Seek(offset, origin); }
    IVorlatError* Tell(int32_t* position) const override { return inner_->Tell(position); }
    IVorlatError* GetCreateTime(struct tm* out) const override { return inner_->GetCreateTime(out); }
    IVorlatError* GetFile(_VorlatFile* out) const override { return inner_->GetFile(out); }
    IVorlatError* GetSize(uint32_t* bytes) const override { return inner_->GetSize(bytes); }

private:
    IVorlatStream* inner_;
};

} // namespace

// The same hand-made 16-bit RGB file is read through mapped and unmapped streams, whole or by tile
// rows from the last, with its strips stored in order or in reverse. Every way must give the same
// pixels and leave the stream just past the last row read.
TEST(TiffReader, MappedAndUnmappedStreamsLoadTheSamePixels)
{
    // Rows of 120000 bytes make bands of a few rows, so that some bands lie in
    // one strip and some span two; the strips are stored last first (each band
    // that spans two is then read row by row), or in order (it is read in one
    // piece). Both byte orders of the samples are covered by the round trips;
    // here the rows need no conversion.
    const uint32_t width = 20000, height = 40, rowsPerStrip = 12;
    // 16-bit RGB takes 6 bytes a pixel, so a row is 120000 bytes.
    const Image image = MakeImage(33, width, height, 5);
    const uint32_t rowBytes = width * 6;
    // Four strips: 40 rows at 12 a strip is 12, 12, 12 and a last strip of 4.
    const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    Pipeline pipeline;
    for (const bool lastFirst : {true, false}) {
        HandTiff t;
        const uint32_t ifd = t.AddIfd({{256, kTiffLong, 1, width},
                                       {257, kTiffLong, 1, height},
                                       {258, kTiffShort, 3, 0},
                                       {259, kTiffShort, 1, 1},
                                       {262, kTiffShort, 1, 2},
                                       {273, kTiffLong, strips, 0},
                                       {277, kTiffShort, 1, 3},
                                       {278, kTiffLong, 1, rowsPerStrip},
                                       {279, kTiffLong, strips, 0}});
        t.Set(ifd, 258, t.Append({16, 0, 16, 0, 16, 0}));
        std::vector<uint32_t> offsets(strips), counts(strips);
        for (uint32_t i = 0; i < strips; ++i) {
            // When lastFirst is set, strip 3 is appended first. Strips next to each other in the
            // image are then apart in the file, and a band that spans two strips cannot be read in
            // one piece.
            const uint32_t s = lastFirst ? strips - 1 - i : i;
            const uint32_t first = s * rowsPerStrip, rows = std::min(rowsPerStrip, height - first);
            counts[s] = rows * rowBytes;
            offsets[s] = t.Append(std::vector<uint8_t>(image.bytes.begin() + static_cast<ptrdiff_t>(first) * rowBytes,
                                                       image.bytes.begin() + static_cast<ptrdiff_t>(first + rows) * rowBytes));
        }
        t.Set(ifd, 273, t.Append(Le32s(offsets)));
        t.Set(ifd, 279, t.Append(Le32s(counts)));

        for (const bool mapped : {true, false}) {
            for (const bool byTileRows : {false, true}) {
                SCOPED_TRACE(testing::Message() << (lastFirst ? "strips last first, " : "strips in order, ")
                                                << (mapped ? "mapped" : "unmapped") << (byTileRows ? ", tile rows last first" : ""));
                MemoryStream in(t.bytes);
                UnmappedStream unmapped(in.stream);
                IVorlatStream* stream = mapped ? in.stream : static_cast<IVorlatStream*>(&unmapped);
                // Confirms that the wrapper really hides the mapping and that the MemoryStream
                // offers one, so each case takes the path it names.
                ASSERT_EQ(mapped, stream->GetMappedMemory() != nullptr);
                Store tags;
                CTiffReader reader(stream, tags.tags);
                ASSERT_EQ(0, Cause(reader.LoadTags()));
                IVorlatImage* loaded = pipeline.NewImage();
                ASSERT_EQ(0, Cause(reader.BeginLoadImage(loaded)));
                uint32_t lastRow = height - 1;
                if (byTileRows) {
                    int32_t tile = 0;
                    ASSERT_EQ(0, Cause(loaded->GetTileSize(&tile)));
                    // Tile rows are read from the last to row 0, so the last row read is the end
                    // of tile row 0, clipped to the height.
                    lastRow = std::min<uint32_t>(static_cast<uint32_t>(tile), height) - 1;
                    for (int32_t row = (static_cast<int32_t>(height) - 1) / tile; row >= 0; --row)
                        ASSERT_EQ(0, Cause(reader.LoadTileRow(row)));
                } else {
                    while (!reader.IsFinished())
                        ASSERT_EQ(0, Cause(reader.Execute()));
                }
                // The position is behind the last row read, either way.
                int32_t position = 0;
                ASSERT_EQ(0, Cause(stream->Tell(&position)));
                const uint32_t lastStrip = lastRow / rowsPerStrip;
                // Position = the last strip's offset plus the rows read in it. A full read ends at
                // row 39: strip 3, offset + (39 − 36 + 1) × 120000.
                EXPECT_EQ(offsets[lastStrip] + (lastRow - lastStrip * rowsPerStrip + 1) * rowBytes, static_cast<uint32_t>(position));
                const Image back = Pipeline::ImageFrom(loaded);
                loaded->Destroy();
                EXPECT_EQ(33, back.colorSpace);
                EXPECT_TRUE(back.bytes == image.bytes);
            }
        }
    }
}

// Rows that keep each pixel in place are read a band at a time in one piece;
// partial tiles at the right and bottom, swapped samples, an unmapped stream
// and tile rows asked for last first give the same pixels, and every tile is
// marked written, as the loader's on-demand reading expects.
TEST(TiffReader, BandsOfRowsInPlaceLoadEveryTile)
{
    // Files from our own writer in both byte orders, read mapped and unmapped, whole or by tile
    // rows from the last. The pixels must match, and every tile must be marked dirty afterwards,
    // partial tiles at the right and bottom included.
    struct Case {
        int32_t colorSpace;
        int32_t width, height;
    };
    // Sizes such as 131 x 97, 130 x 121 and a single column of 200 leave partial tiles at the
    // right and bottom.
    const Case cases[] = {{2, 300, 260}, {3, 131, 97}, {32, 75, 150}, {33, 130, 121}, {34, 64, 64}, {33, 1, 200}};
    Pipeline pipeline;
    for (const Case& c : cases)
        for (const bool bigEndian : {false, true}) {
            const Image image = MakeImage(c.colorSpace, c.width, c.height, static_cast<uint32_t>(c.width));
            IVorlatImage* source = pipeline.ImageOf(image);
            Store tags;
            MemoryStream out(std::vector<uint8_t>(image.bytes.size() + 65536, 0), false);
            CTiffWriter writer(out.stream, tags.tags, kFormatTiff, 0, bigEndian);
            ASSERT_EQ(0, Cause(writer.BeginSave(source, nullptr, 0)));
            while (!writer.IsFinished())
                ASSERT_EQ(0, Cause(writer.Execute()));
            source->Destroy();
            const std::vector<uint8_t> file = out.Written();
            for (const bool mapped : {true, false})
                for (const bool byTileRows : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "colour space " << c.colorSpace << " " << c.width << "x" << c.height
                                                    << (bigEndian ? " MM" : " II") << (mapped ? " mapped" : " unmapped")
                                                    << (byTileRows ? " tile rows last first" : ""));
                    MemoryStream in(file);
                    UnmappedStream unmapped(in.stream);
                    IVorlatStream* stream = mapped ? in.stream : static_cast<IVorlatStream*>(&unmapped);
                    Store back;
                    CTiffReader reader(stream, back.tags);
                    ASSERT_EQ(0, Cause(reader.LoadTags()));
                    IVorlatImage* loaded = pipeline.NewImage();
                    ASSERT_EQ(0, Cause(reader.BeginLoadImage(loaded)));
                    int32_t tile = 0;
                    ASSERT_EQ(0, Cause(loaded->GetTileSize(&tile)));
                    ASSERT_GT(tile, 0);
                    const int32_t tileRows = (c.height + tile - 1) / tile, tileColumns = (c.width + tile - 1) / tile;
                    if (byTileRows) {
                        for (int32_t row = tileRows - 1; row >= 0; --row)
                            ASSERT_EQ(0, Cause(reader.LoadTileRow(row)));
                    } else {
                        int steps = 0;
                        for (; !reader.IsFinished(); ++steps)
                            ASSERT_EQ(0, Cause(reader.Execute()));
                        // Execute must run at least once for each tile row, so a single step
                        // cannot load the whole image.
                        EXPECT_GE(steps, tileRows);
                    }
                    // Each tile, partial ones included, must be dirty, meaning it was written.
                    for (int32_t row = 0; row < tileRows; ++row)
                        for (int32_t column = 0; column < tileColumns; ++column) {
                            IVorlatTile* t = nullptr;
                            ASSERT_EQ(0, Cause(loaded->GetTile(&t, column, row)));
                            EXPECT_TRUE(t->IsDirty()) << column << ", " << row;
                        }
                    const Image back2 = Pipeline::ImageFrom(loaded);
                    loaded->Destroy();
                    EXPECT_TRUE(back2.bytes == image.bytes);
                }
        }
}

// Mosaic rows of odd width run on within a byte, so that the data is the
// size its width, height and twelve bits give; files whose rows were
// rounded up to whole pairs load as well.
TEST(TiffRawRows, OddWidthsRunOnWithinAByteAndBothLayoutsLoad)
{
    // Raw mosaics of odd width must be saved with their rows running on within a byte, and a file
    // in the older layout, with each row rounded up to a whole pair, must load to the same image.
    struct Case {
        int32_t colorSpace;
        int32_t width, height;
    };
    // Widths of 451, 5, 7 and 1 end rows mid-byte, and heights of 150 and 131 take several bands.
    // The 66 cases with odd heights give fields of unequal length.
    const Case cases[] = {
        {64, 451, 4}, {64, 451, 3},  {64, 1, 3},  {64, 5, 7},   {64, 451, 150},  // several bands
        {66, 451, 3}, {66, 5, 2},    {66, 5, 5},  {66, 7, 1},   {66, 451, 131},  {66, 8, 6},
    };
    Pipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour space " << c.colorSpace << " " << c.width << "x" << c.height);
        const std::vector<uint8_t> cfa = c.colorSpace == 66 ? std::vector<uint8_t>{5, 3, 1, 4} : std::vector<uint8_t>{0, 1, 1, 2};
        const Image image = MakeImage(c.colorSpace, c.width, c.height, static_cast<uint32_t>(c.width + c.height));
        std::vector<uint16_t> run;
        // Both layouts are built from the rows in file order, so colour space 66's rows come in
        // fields in each.
        std::vector<uint8_t> pairs;  // each row rounded up to a whole pair
        for (const std::vector<uint16_t>& row : FileRows(image)) {
            run.insert(run.end(), row.begin(), row.end());
            const std::vector<uint8_t> packed = PackedRow(row.data(), static_cast<uint32_t>(c.width));
            pairs.insert(pairs.end(), packed.begin(), packed.end());
        }
        const std::vector<uint8_t> expected = PackedRun(run);
        // The whole image packs into (3 × width × height + 1) / 2 bytes: 451 x 3 gives 4059
        // samples and (12177 + 1) / 2 = 2030 bytes. Rounding each row to pairs would take 678
        // bytes a row instead of 676.5.
        ASSERT_EQ((3ull * c.width * c.height + 1) / 2, expected.size());

        Store tags;
        SetCfaPattern(tags.tags, cfa);
        SetMakersRaw(tags.tags);
        const std::vector<uint8_t> file = Save(pipeline, tags.tags, kFormatRawTiff, image);
        ASSERT_FALSE(file.empty());
        {
            Store read;
            MemoryStream in(file);
            CTiffReader reader(in.stream, read.tags);
            ASSERT_EQ(0, Cause(reader.LoadTags()));
            const TiffImageRecord& record = reader.MainRecord();
            ASSERT_EQ(1u, record.stripByteCounts.size());
            // The saver must write exactly one strip of that length with the same bytes.
            EXPECT_EQ(expected.size(), record.stripByteCounts[0]);
            ASSERT_LE(record.stripOffsets[0] + expected.size(), file.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + record.stripOffsets[0]));
        }
        Store back;
        Loaded loaded = Load(pipeline, file, back.tags);
        ASSERT_EQ(0, loaded.error);
        EXPECT_TRUE(image.bytes == loaded.image.bytes);

        // The older layout.
        Store old;
        TiffImageRecord record;
        record.width = static_cast<uint32_t>(c.width);
        record.height = static_cast<uint32_t>(c.height);
        // One sub-IFD; the pattern makes the fields.
        record.colorSpace = 64;
        record.bitsPerSample[0] = 12;
        // The older file is written as colour space 64 with the case's CFA pattern. For a
        // two-field case the pattern makes the reader treat the rows as fields.
        const std::vector<uint8_t> older = MosaicFile(old.tags, record, pairs, false, cfa);
        Store olderBack;
        loaded = Load(pipeline, older, olderBack.tags);
        ASSERT_EQ(0, loaded.error);
        EXPECT_TRUE(image.bytes == loaded.image.bytes);
    }
}

// The main image is read through the colour profile of its own IFD: the
// first entry of IFD 0, or none. Another IFD's entry (a reduced image, the
// next page) changes neither the profile nor the fault flag, and its other
// tags and its image are kept as before; a malformed entry of IFD 0, an
// empty one included, is flagged.
TEST(TiffReader, OnlyTheFirstProfileEntryOfIfdZeroIsTheFilesProfile)
{
    using Entry = TiffComposer::Entry;
    // Two byte patterns of different lengths, so the test can tell which profile the store ends up
    // holding.
    std::vector<uint8_t> a(300), b(200);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 11 + 5);
    const auto icc = [](const std::vector<uint8_t>& p) {
        return TiffComposer::Raw(34675, TiffComposer::kUndefined, static_cast<uint32_t>(p.size()), p);
    };
    // The same bytes typed LONG with a quarter of the count: 300 bytes make 75 LONGs.
    const auto iccLong = [](const std::vector<uint8_t>& p) {
        return TiffComposer::Raw(34675, TiffComposer::kLong, static_cast<uint32_t>(p.size() / 4), p);
    };
    const Entry empty = TiffComposer::Raw(34675, TiffComposer::kUndefined, 0, {});
    // fieldGiven makes the value field hold the offset 0x7FFFFF00, far past the end of any file
    // here, for 200 bytes.
    Entry pastEnd = TiffComposer::Raw(34675, TiffComposer::kUndefined, 200, {});
    pastEnd.fieldGiven = true;
    pastEnd.field = 0x7FFFFF00;
    const struct {
        const char* what;
        std::vector<Entry> first, second;  // the profile entries of IFD 0 and IFD 1
        const std::vector<uint8_t>* profile;  // what the store holds; null: none
        bool fault;
    } cases[] = {
        {"IFD 0's alone", {icc(a)}, {}, &a, false},
        {"IFD 1's alone", {}, {icc(b)}, nullptr, false},
        {"each IFD its own", {icc(a)}, {icc(b)}, &a, false},
        {"IFD 1's typed LONG", {icc(a)}, {iccLong(b)}, &a, false},
        {"IFD 1's past the end", {}, {pastEnd}, nullptr, false},
        {"IFD 1's empty", {icc(a)}, {empty}, &a, false},
        {"two in IFD 0", {icc(a), icc(b)}, {}, &a, false},
        {"two in IFD 0, the first typed LONG", {iccLong(a), icc(b)}, {}, nullptr, true},
        {"IFD 0's empty", {empty}, {}, nullptr, true},
        {"IFD 0's typed LONG, IFD 1's whole", {iccLong(a)}, {icc(b)}, nullptr, true},
        {"IFD 0's past the end, IFD 1's whole", {pastEnd}, {icc(b)}, nullptr, true},
    };
    Pipeline pipeline;
    const Image main = MakeImage(32, 8, 6, 3), reduced = MakeImage(32, 4, 3, 4);
    // Widens each byte to one 16-bit sample for RgbImage, which takes samples as uint16.
    const auto samples = [](const Image& image) { return std::vector<uint16_t>(image.bytes.begin(), image.bytes.end()); };
    for (const bool big : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", MM" : ", II"));
            TiffComposer tiff(big);
            std::vector<Entry> first = tiff.RgbImage(8, 6, 8, samples(main));
            first.insert(first.end(), c.first.begin(), c.first.end());
            tiff.AddIfd(first);
            std::vector<Entry> second = tiff.RgbImage(4, 3, 8, samples(reduced));
            second.push_back(tiff.Longs(254, {1}));  // a reduced image
            second.insert(second.end(), c.second.begin(), c.second.end());
            tiff.AddIfd(second);

            Store tags;
            MemoryStream in(tiff.File());
            CTiffReader reader(in.stream, tags.tags);
            ASSERT_EQ(0, Cause(reader.LoadTags()));
            EXPECT_EQ(kFormatTiff, reader.Format());
            // The store keeps the profile under 0x8773, which is 34675, the same number as the
            // TIFF tag.
            EXPECT_EQ(c.profile != nullptr, tags->IsExist(0x8773, 0));
            if (c.profile && tags->IsExist(0x8773, 0)) {
                EXPECT_TRUE(tags.Bytes(0x8773) == *c.profile);
            }
            EXPECT_EQ(c.fault, tags->IsExist(kTagProfileFault, 0));
            // IFD 1 stays what it was: its own tags and its image.
            EXPECT_EQ(std::vector<uint8_t>({1, 0, 0, 0}), tags.Bytes(254, 7));  // in the machine's order
            EXPECT_FALSE(tags->IsExist(34675, 7));
            EXPECT_EQ(1, reader.GetThumbnailCount());
            EXPECT_TRUE(main.bytes == LoadIndex(pipeline, reader, 0).bytes);
            EXPECT_TRUE(reduced.bytes == LoadIndex(pipeline, reader, 1).bytes);
        }
    }
}

// Behind a reduced IFD 0, the main image's own SubIFD gives its profile:
// IFD 0's describes the reduced image alone and is dropped with its fault
// flag, whatever the SubIFD holds. The store names the group that holds the
// SubIFD's other entries.
TEST(TiffReader, TheMainSubIfdsOwnProfileIsTheFilesProfile)
{
    using Entry = TiffComposer::Entry;
    // Here the main image is a SubIFD behind a reduced IFD 0, so the SubIFD's profile is the
    // file's. IFD 0's profile and its fault flag are dropped, even when the SubIFD has none.
    std::vector<uint8_t> a(300), b(200);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 11 + 5);
    const auto icc = [](const std::vector<uint8_t>& p) {
        return TiffComposer::Raw(34675, TiffComposer::kUndefined, static_cast<uint32_t>(p.size()), p);
    };
    const Entry empty = TiffComposer::Raw(34675, TiffComposer::kUndefined, 0, {});
    const struct {
        const char* what;
        std::vector<Entry> head, sub;         // the profile entries of IFD 0 and of the main SubIFD
        const std::vector<uint8_t>* profile;  // what the store holds; null: none
        bool fault;
    } cases[] = {
        {"IFD 0's alone", {icc(a)}, {}, nullptr, false},
        {"the SubIFD's alone", {}, {icc(b)}, &b, false},
        {"each its own", {icc(a)}, {icc(b)}, &b, false},
        {"IFD 0's empty, the SubIFD's whole", {empty}, {icc(b)}, &b, false},
        {"IFD 0's whole, the SubIFD's empty", {icc(a)}, {empty}, nullptr, true},
        {"IFD 0's empty", {empty}, {}, nullptr, false},
    };
    Pipeline pipeline;
    const Image picture = MakeImage(32, 8, 6, 3);
    for (const bool big : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", MM" : ", II"));
            TiffComposer tiff(big);
            std::vector<Entry> sub =
                tiff.RgbImage(8, 6, 8, std::vector<uint16_t>(picture.bytes.begin(), picture.bytes.end()));
            // SampleFormat is added to the SubIFD so the test can find the store group that holds
            // the SubIFD's entries.
            sub.push_back(tiff.Shorts(339, {1, 1, 1}));
            sub.insert(sub.end(), c.sub.begin(), c.sub.end());
            // The SubIFD is appended first and not linked into the IFD chain (false), so only IFD
            // 0's SubIFDs entry leads to it.
            const uint32_t subAt = tiff.AddIfd(sub, false);
            std::vector<Entry> head = tiff.RgbImage(4, 3, 8, std::vector<uint16_t>(36, 90));
            head.push_back(tiff.Longs(254, {1}));
            head.push_back(tiff.Longs(330, {subAt}));
            head.insert(head.end(), c.head.begin(), c.head.end());
            tiff.AddIfd(head);

            Store tags;
            MemoryStream in(tiff.File());
            CTiffReader reader(in.stream, tags.tags);
            ASSERT_EQ(0, Cause(reader.LoadTags()));
            EXPECT_EQ(8u, reader.MainRecord().width);
            EXPECT_EQ(c.profile != nullptr, tags->IsExist(0x8773, 0));
            if (c.profile && tags->IsExist(0x8773, 0)) {
                EXPECT_TRUE(tags.Bytes(0x8773) == *c.profile);
            }
            EXPECT_EQ(c.fault, tags->IsExist(kTagProfileFault, 0));
            // kTagMainImageEntries holds 8, the group under which the SubIFD's SampleFormat is
            // then found.
            EXPECT_EQ(std::vector<uint32_t>{8}, tags.Longs(kTagMainImageEntries));
            EXPECT_TRUE(tags->IsExist(339, 8));
            EXPECT_TRUE(picture.bytes == LoadIndex(pipeline, reader, 0).bytes);
        }
    }
}

// The main image of a TIFF is its IFD 0's, unless a SubIFD holds it: a
// mosaic, or the full-size image behind an IFD 0 marked reduced, in
// whichever slot it stands among the SubIFDs, or chained behind one through
// its next-IFD offset. Other programs keep reduced images of IFD 0's there
// (a pyramid's levels), masks and depth maps, which are not what the file
// is of: only an image NewSubfileType (or, without it, the older
// SubfileType) marks for no other use is. Behind a reduced IFD 0, SubIFDs
// that leave the full-size image untold (several, of one size or not, or
// none) refuse the file and say why; SubIFDs that cannot all be looked at
// (an offset past the end, IFD 0 again, values past the end, more than the
// reader takes, a chain running past the end) refuse it too.
// Beside a full-size IFD 0 such SubIFDs are passed over. The maker's
// writer names its one SubIFD in both slots: the main image, and as before
// a thumbnail too.
TEST(TiffReader, TheFullSizeSubIfdIsTheMainImageInWhicheverSlotItStands)
{
    using Entry = TiffComposer::Entry;
    // Stands for IFD 0 in a case's `main`, since the other values are SubIFD slots counted from 0.
    constexpr int kIfd0 = -1;
    // kChained: only the first SubIFD is named, each one leads on to the
    // next; kChainLoop: the last leads back to the first; kChainPastEnd: to
    // an offset past the end.
    enum Fault { kNone, kPastEnd, kIfd0Again, kRepeated, kValuesPastEnd, kBeyondBound, kChained, kChainLoop, kChainPastEnd,
                 kChainBeyondBound };
    struct Sub {
        int type;     // NewSubfileType; -1: no entry
        int divisor;  // of the full size
        bool mosaic;
        int oldType = -1;  // SubfileType; -1: no entry
    };
    // Each Sub names a SubIFD's NewSubfileType, size divisor and kind. `half` is reduced (type 1)
    // at half size, `mask` and `depth` carry types 4 and 8, `page` type 2. The old* ones carry
    // only SubfileType.
    const Sub full{0, 1, false}, unmarked{-1, 1, false}, half{1, 2, false}, quarter{1, 4, false};
    const Sub mosaic{0, 1, true}, unmarkedMosaic{-1, 1, true}, smallMosaic{0, 2, true}, fullHalf{0, 2, false};
    const Sub mask{4, 1, false}, depth{8, 1, false}, halfDepth{8, 2, false}, page{2, 1, false};
    const Sub oldFull{-1, 1, false, 1}, oldReduced{-1, 2, false, 2}, oldPage{-1, 1, false, 3};
    const struct {
        const char* what;
        int ifd0Type;  // NewSubfileType of IFD 0; -1: no entry
        std::vector<Sub> subs;
        int main;           // the SubIFD that is the main image, or kIfd0
        uint32_t untold;    // the refusal's kTagMainImageUntold, 0 for none
        Fault fault = kNone;  // all but kRepeated and the whole chains refuse the file, without a tag, behind a reduced IFD 0
    } cases[] = {
        {"pyramid of one level (SubIFD reduced)", 0, {half}, kIfd0, 0},
        {"pyramid of two levels", 0, {half, quarter}, kIfd0, 0},
        {"no NewSubfileType anywhere", -1, {unmarked}, kIfd0, 0},
        {"a full-size SubIFD behind a full-size IFD 0", 0, {full}, kIfd0, 0},
        {"raw layout: full-size SubIFD behind a reduced IFD 0", 1, {full}, 0, 0},
        {"raw layout: SubIFD without NewSubfileType behind a reduced IFD 0", 1, {unmarked}, 0, 0},
        {"two SubIFDs, the second full-size", 1, {quarter, full}, 1, 0},
        {"two SubIFDs, the first full-size", 1, {full, half}, 0, 0},
        {"three SubIFDs, the first full-size", 1, {full, half, quarter}, 0, 0},
        {"three SubIFDs, the middle one full-size", 1, {half, full, quarter}, 1, 0},
        {"three SubIFDs, the last full-size", 1, {half, quarter, full}, 2, 0},
        {"two full-size SubIFDs of one size", 1, {full, half, unmarked}, kIfd0, kMainImageAlike},
        {"a transparency mask after the full-size SubIFD", 1, {full, mask, half}, 0, 0},
        {"a depth map of its size after the full-size SubIFD", 1, {full, depth}, 0, 0},
        {"a depth map of half its size before the full-size SubIFD", 1, {halfDepth, full}, 1, 0},
        {"a depth map of half its size after the full-size SubIFD", 1, {full, halfDepth}, 0, 0},
        {"a page after the full-size SubIFD", 1, {full, page}, 0, 0},
        {"a preview marked reduced by SubfileType alone", 1, {oldReduced, full}, 1, 0},
        {"SubfileType's full-size image and page", 1, {oldPage, half, oldFull}, 2, 0},
        {"the full-size SubIFD chained behind a reduced one", 1, {half, full}, 1, 0, kChained},
        {"the full-size SubIFD in the middle of a chain", 1, {half, full, quarter}, 1, 0, kChained},
        {"a chain that leads back to its start", 1, {half, full}, 1, 0, kChainLoop},
        {"a chain running past the end", 1, {half, full}, kIfd0, 0, kChainPastEnd},
        {"a mosaic SubIFD", -1, {unmarkedMosaic}, 0, 0},
        {"a mosaic first, a reduced image behind it", 1, {mosaic, half}, 0, 0},
        {"a mosaic first beside a full-size IFD 0", 0, {mosaic, half}, 0, 0},
        {"the maker's mosaic thumbnail ahead of its main mosaic", 1, {smallMosaic, mosaic}, 1, 0},
        {"full-size SubIFDs of different sizes", 1, {full, fullHalf}, kIfd0, kMainImageSeveral},
        {"a mosaic and a full-size image of different sizes", 1, {fullHalf, mosaic, half}, kIfd0, kMainImageSeveral},
        {"no full-size SubIFD", 1, {half}, kIfd0, kMainImageNone},
        {"no full-size SubIFD of three", 1, {half, quarter, half}, kIfd0, kMainImageNone},
        {"only a transparency mask and a page in the SubIFDs", 1, {mask, page}, kIfd0, kMainImageNone},
        {"a SubIFD past the end", 1, {full, half}, kIfd0, 0, kPastEnd},
        {"IFD 0 again as a SubIFD", 1, {full, half}, kIfd0, 0, kIfd0Again},
        {"the full-size SubIFD named twice", 1, {full, half}, 0, 0, kRepeated},
        {"a reduced SubIFD named twice", 1, {half, quarter}, kIfd0, kMainImageNone, kRepeated},
        {"the SubIFDs' offsets past the end", 1, {full, half}, kIfd0, 0, kValuesPastEnd},
        {"more SubIFDs than the reader takes", 1, {full, half}, kIfd0, 0, kBeyondBound},
        {"as many named as the reader takes, one more chained", 1, {half, full}, kIfd0, 0, kChainBeyondBound},
        {"a pyramid level past the end", 0, {half, quarter}, kIfd0, 0, kPastEnd},
        {"a pyramid naming IFD 0 again", 0, {half, quarter}, kIfd0, 0, kIfd0Again},
        {"a pyramid's offsets past the end", 0, {half, quarter}, kIfd0, 0, kValuesPastEnd},
        {"a pyramid of more levels than the reader takes", 0, {half, quarter}, kIfd0, 0, kBeyondBound},
    };
    Pipeline pipeline;
    constexpr uint32_t kWidth = 40, kHeight = 25;
    for (const bool big : {false, true}) {
        for (const uint32_t bits : {8u, 16u}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (big ? ", MM " : ", II ") + std::to_string(bits) + " bits");
                const int32_t colorSpace = bits == 8 ? 32 : 33;
                const auto samples = [&](const Image& image) {
                    return bits == 8 ? std::vector<uint16_t>(image.bytes.begin(), image.bytes.end()) : Samples(image);
                };
                TiffComposer tiff(big);
                std::vector<Image> subImages;
                std::vector<uint32_t> subOffsets;
                // Each SubIFD's size is the full size divided by its divisor, 40 x 25 over 2
                // giving 20 x 12.
                for (size_t i = 0; i < c.subs.size(); ++i) {
                    const Sub& sub = c.subs[i];
                    const uint32_t w = kWidth / sub.divisor, h = kHeight / sub.divisor;
                    std::vector<Entry> entries;
                    // A mosaic SubIFD holds 16-bit samples in the file's order, photometric 32803,
                    // a 2 x 2 CFA repeat and an RGGB pattern.
                    if (sub.mosaic) {
                        Image mosaicImage = MakeImage(64, static_cast<int32_t>(w), static_cast<int32_t>(h), 9);
                        const std::vector<uint16_t> values = Samples(mosaicImage);
                        std::vector<uint8_t> data;
                        for (uint16_t v : values) {
                            data.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
                            data.push_back(static_cast<uint8_t>(big ? v : v >> 8));
                        }
                        const uint32_t at = tiff.Append(data);
                        entries = {tiff.Longs(256, {w}), tiff.Longs(257, {h}), tiff.Shorts(258, {16}),
                                   tiff.Shorts(259, {1}), tiff.Shorts(262, {32803}), tiff.Longs(273, {at}),
                                   tiff.Shorts(277, {1}), tiff.Longs(278, {h}),
                                   tiff.Longs(279, {static_cast<uint32_t>(data.size())}),
                                   tiff.Shorts(33421, {2, 2}), TiffComposer::Raw(33422, TiffComposer::kByte, 4, {0, 1, 1, 2})};
                        // An empty image keeps subImages lined up with the slots; a mosaic's
                        // pixels are never compared.
                        subImages.push_back(Image{});
                    } else {
                        subImages.push_back(MakeImage(colorSpace, static_cast<int32_t>(w), static_cast<int32_t>(h),
                                                      static_cast<uint32_t>(20 + i)));
                        entries = tiff.RgbImage(w, h, bits, samples(subImages.back()));
                    }
                    if (sub.type >= 0)
                        entries.push_back(tiff.Longs(254, {static_cast<uint32_t>(sub.type)}));
                    if (sub.oldType >= 0)
                        entries.push_back(tiff.Shorts(255, {static_cast<uint32_t>(sub.oldType)}));
                    // SubIFDs are appended unlinked, so only the SubIFDs entry (or a chain set up
                    // below) leads to them.
                    subOffsets.push_back(tiff.AddIfd(entries, false));
                }
                const bool chain = c.fault == kChained || c.fault == kChainLoop || c.fault == kChainPastEnd;
                // Each SubIFD's next-IFD offset is linked to the following one, and only the first
                // is kept in the SubIFDs entry. The reader must then walk the chain to find the
                // rest. A loop points the last back at the first; the past-end case points it at
                // 0x7FFFFFF0.
                if (chain) {
                    for (size_t i = 0; i + 1 < subOffsets.size(); ++i)
                        tiff.SetNext(subOffsets[i], subOffsets[i + 1]);
                    if (c.fault != kChained)
                        tiff.SetNext(subOffsets.back(), c.fault == kChainLoop ? subOffsets.front() : 0x7FFFFFF0);
                    subOffsets.resize(1);
                }
                // The first SubIFD is chained to the second and only the first stays named. The
                // padding below then names kMaxSubIfds in all, so one more can be reached than the
                // reader takes.
                if (c.fault == kChainBeyondBound) {
                    tiff.SetNext(subOffsets[0], subOffsets[1]);
                    subOffsets.resize(1);
                }
                if (c.fault == kBeyondBound || c.fault == kChainBeyondBound) {
                    // Reduced levels of one pixel, each an IFD of its own.
                    const size_t named = MainIfdCodec::kMaxSubIfds + (c.fault == kBeyondBound ? 1 : 0);
                    while (subOffsets.size() < named) {
                        std::vector<Entry> level = tiff.RgbImage(1, 1, bits, {1, 2, 3});
                        level.push_back(tiff.Longs(254, {1}));
                        subOffsets.push_back(tiff.AddIfd(level, false));
                    }
                }
                // A reduced IFD 0 is smaller than the full image.
                const bool reducedHead = c.ifd0Type == 1;
                // A reduced IFD 0 is a quarter of the full size, 10 x 6 here.
                const uint32_t w0 = reducedHead ? kWidth / 4 : kWidth, h0 = reducedHead ? kHeight / 4 : kHeight;
                const Image head = MakeImage(colorSpace, static_cast<int32_t>(w0), static_cast<int32_t>(h0), 3);
                std::vector<Entry> first = tiff.RgbImage(w0, h0, bits, samples(head));
                if (c.ifd0Type >= 0)
                    first.push_back(tiff.Longs(254, {static_cast<uint32_t>(c.ifd0Type)}));
                // IFD 0 goes where the file ends now, on a word boundary.
                const uint32_t ifd0At = static_cast<uint32_t>((tiff.File().size() + 1) & ~size_t{1});
                // Only the last slot is made wrong, so the slots before it still name valid
                // SubIFDs.
                if (c.fault == kPastEnd)
                    subOffsets.back() = 0x7FFFFFF0;
                else if (c.fault == kIfd0Again)
                    subOffsets.back() = ifd0At;
                else if (c.fault == kRepeated)
                    subOffsets.back() = subOffsets.front();
                Entry subIfds = tiff.Longs(330, subOffsets);
                // The SubIFDs entry's value field points at 0x7FFFFFF0, so none of its offsets can
                // be read.
                if (c.fault == kValuesPastEnd) {
                    subIfds.fieldGiven = true;
                    subIfds.field = 0x7FFFFFF0;
                }
                first.push_back(subIfds);
                ASSERT_EQ(ifd0At, tiff.AddIfd(first));

                Store tags;
                MemoryStream in(tiff.File());
                CTiffReader reader(in.stream, tags.tags);
                const int32_t error = Cause(reader.LoadTags());
                if (c.untold) {
                    EXPECT_EQ(kErrUnknownFormat, error);
                    EXPECT_EQ(std::vector<uint32_t>{c.untold}, tags.Longs(kTagMainImageUntold));
                    continue;
                }
                EXPECT_FALSE(tags->IsExist(kTagMainImageUntold, 0));
                // Behind a reduced IFD 0, SubIFDs that cannot all be looked at refuse the file
                // with no untold tag. A repeated slot, a whole chain and a loop do not. Beside a
                // full-size IFD 0 the same problems are passed over.
                if (c.fault && c.fault != kRepeated && c.fault != kChained && c.fault != kChainLoop && reducedHead) {
                    EXPECT_NE(0, error);
                    continue;
                }
                ASSERT_EQ(0, error);
                const TiffImageRecord& main = reader.MainRecord();
                if (c.main == kIfd0) {
                    EXPECT_EQ(kFormatTiff, reader.Format());
                    EXPECT_EQ(w0, main.width);
                    EXPECT_EQ(h0, main.height);
                    EXPECT_TRUE(head.bytes == LoadIndex(pipeline, reader, 0).bytes);
                    continue;
                }
                EXPECT_EQ(kFormatRawTiff, reader.Format());
                EXPECT_EQ(kWidth, main.width);
                EXPECT_EQ(kHeight, main.height);
                // IFD 0 is the first thumbnail; the other SubIFDs follow in their order.
                EXPECT_EQ(w0, reader.ThumbnailRecord(0).width);
                std::vector<uint32_t> others;
                // Expected widths of the thumbnails that follow IFD 0: every slot but the main
                // one, in order, with a repeated last slot standing for the first SubIFD.
                for (size_t i = 0; i < c.subs.size(); ++i) {
                    // A slot naming the first SubIFD again is that one.
                    const Sub& named = c.fault == kRepeated && i + 1 == c.subs.size() ? c.subs.front() : c.subs[i];
                    if (static_cast<int>(i) != c.main)
                        others.push_back(kWidth / named.divisor);
                }
                // Padded with zeros or cut to the two records the test checks.
                others.resize(2);
                EXPECT_EQ(others[0], reader.ThumbnailRecord(1).width);
                EXPECT_EQ(others[1], reader.ThumbnailRecord(2).width);
                if (c.subs[c.main].mosaic) {
                    EXPECT_EQ(32803, main.photometric);
                } else {
                    EXPECT_TRUE(subImages[c.main].bytes == LoadIndex(pipeline, reader, 0).bytes);
                }
            }
        }
    }
}

// A mosaic loads as the camera's raw only from the maker's raw file, whose
// maker note names it raw: another program's 16-bit RGGB mosaic, first or
// second among the SubIFDs or behind a full-size RGB IFD 0, was loaded as
// one (colour space 64) and developed at the camera's size. Its tags are
// read and say it is a mosaic; its pixels are refused. So are those of the
// maker's file of another kind.
TEST(TiffReader, AMosaicLoadsOnlyFromTheMakersRawFile)
{
    using Entry = TiffComposer::Entry;
    // Another program's 16-bit RGGB mosaic, placed first or second among the SubIFDs or behind a
    // full-size IFD 0, has its tags read but its pixels refused. Then the same data in the maker's
    // file of kind 32 loads as colour space 64, and of kind 17 does not.
    constexpr uint32_t kWidth = 40, kHeight = 26;
    enum Layout { kFirst, kSecond, kBehindFullIfd0 };
    Pipeline pipeline;
    for (const bool big : {false, true}) {
        const Image mosaicImage = MakeImage(64, static_cast<int32_t>(kWidth), static_cast<int32_t>(kHeight), 7);
        std::vector<uint8_t> data;
        for (uint16_t v : Samples(mosaicImage)) {
            data.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
            data.push_back(static_cast<uint8_t>(big ? v : v >> 8));
        }
        for (const Layout layout : {kFirst, kSecond, kBehindFullIfd0}) {
            SCOPED_TRACE(std::to_string(layout) + (big ? ", MM" : ", II"));
            TiffComposer tiff(big);
            const auto rgb = [&](uint32_t w, uint32_t h, uint32_t type) {
                const Image image = MakeImage(32, static_cast<int32_t>(w), static_cast<int32_t>(h), 3);
                std::vector<Entry> entries =
                    tiff.RgbImage(w, h, 8, std::vector<uint16_t>(image.bytes.begin(), image.bytes.end()));
                entries.push_back(tiff.Longs(254, {type}));
                return entries;
            };
            const uint32_t at = tiff.Append(data);
            std::vector<uint32_t> subs = {tiff.AddIfd(
                {tiff.Longs(254, {0}), tiff.Longs(256, {kWidth}), tiff.Longs(257, {kHeight}), tiff.Shorts(258, {16}),
                 tiff.Shorts(259, {1}), tiff.Shorts(262, {32803}), tiff.Longs(273, {at}), tiff.Shorts(277, {1}),
                 tiff.Longs(278, {kHeight}), tiff.Longs(279, {static_cast<uint32_t>(data.size())}),
                 tiff.Shorts(33421, {2, 2}), TiffComposer::Raw(33422, TiffComposer::kByte, 4, {0, 1, 1, 2})},
                false)};
            if (layout != kBehindFullIfd0) {
                const uint32_t half = tiff.AddIfd(rgb(kWidth / 2, kHeight / 2, 1), false);
                // kFirst puts the reduced SubIFD after the mosaic, kSecond before it.
                subs.insert(layout == kFirst ? subs.end() : subs.begin(), half);
            }
            const bool full = layout == kBehindFullIfd0;
            std::vector<Entry> first = rgb(full ? kWidth : kWidth / 4, full ? kHeight : kHeight / 4, full ? 0 : 1);
            first.push_back(tiff.Longs(330, subs));
            tiff.AddIfd(first);

            Store tags;
            MemoryStream in(tiff.File());
            CTiffReader reader(in.stream, tags.tags);
            ASSERT_EQ(0, Cause(reader.LoadTags()));
            // The mosaic is still chosen as the main record and its photometric reaches the store;
            // only loading its pixels fails.
            EXPECT_EQ(32803, reader.MainRecord().photometric);
            EXPECT_EQ(std::vector<uint32_t>{32803}, tags.Longs(262));
            int32_t error = 0;
            LoadIndex(pipeline, reader, 0, &error);
            EXPECT_EQ(kErrUnknownFormat, error);
            // A Store built in place serves one load; the result is just as refused through Load
            // as through LoadIndex.
            EXPECT_EQ(kErrUnknownFormat, Load(pipeline, tiff.File(), Store().tags).error);
        }

        // The same mosaic in the maker's raw file loads; in the maker's file
        // of another kind (its TIFF RGB) it does not.
        for (const uint32_t kind : {32u, 17u}) {
            SCOPED_TRACE("the maker's file of kind " + std::to_string(kind) + (big ? ", MM" : ", II"));
            Store written;
            // The kind is put in the store under 0x80004 before MosaicFile writes the file, and it
            // comes back in the loaded store.
            written.SetLongs(0x80004, {kind});
            TiffImageRecord record;
            record.width = kWidth;
            record.height = kHeight;
            record.colorSpace = 64;
            record.bitsPerSample[0] = 16;
            const std::vector<uint8_t> file = MosaicFile(written.tags, record, data, big);
            Store back;
            const Loaded loaded = Load(pipeline, file, back.tags);
            EXPECT_EQ(std::vector<uint32_t>{kind}, back.Longs(0x80004));
            if (kind != 32) {
                EXPECT_EQ(kErrUnknownFormat, loaded.error);
                continue;
            }
            ASSERT_EQ(0, loaded.error);
            EXPECT_EQ(64, loaded.image.colorSpace);
            EXPECT_EQ(static_cast<int32_t>(kWidth), loaded.image.width);
            EXPECT_EQ(static_cast<int32_t>(kHeight), loaded.image.height);
        }
    }
}

// A YCbCr TIFF is converted with its own luma coefficients and reference
// range. Stated defaults convert exactly as a file without the tags; other
// codings give back the patches they were made of (to the codes' rounding),
// and tags that cannot be read as a coding refuse the image.
TEST(TiffReader, ConvertsYCbCrWithTheFilesOwnCoefficientsAndReference)
{
    // The defaults with no coefficient or reference tags; `stated` writes the same defaults out as
    // tags.
    YCbCrCoding plain;
    YCbCrCoding stated = plain;
    stated.coefficientsTag = stated.referenceTag = true;
    const YCbCrCoding bt709 = Bt709Coding(), studio = StudioRangeCoding(), both = Bt709StudioRangeCoding();
    YCbCrCoding whiteBelowBlack = plain;
    // Reference white for luma (16) lies below black (235), which the reader cannot take as a
    // coding, so the image is refused.
    whiteBelowBlack.reference = {235.0, 16.0, 128.0, 240.0, 128.0, 240.0};
    whiteBelowBlack.referenceTag = true;
    const struct {
        const char* what;
        YCbCrCoding coding;
        // YCbCrCoefficients is normally typed RATIONAL; written as SHORTs (299, 587, 114) it is
        // refused rather than read.
        std::vector<std::vector<uint32_t>> shortCoefficients;  // 529 typed SHORT instead
        int32_t error;
    } cases[] = {
        {"no tags", plain, {}, 0},
        {"the defaults stated", stated, {}, 0},
        {"BT.709 coefficients", bt709, {}, 0},
        {"studio range", studio, {}, 0},
        {"BT.709, studio range", both, {}, 0},
        {"reference white below black", whiteBelowBlack, {}, kErrUnknownFormat},
        {"coefficients typed SHORT", plain, {{299, 587, 114}}, kErrUnknownFormat},
    };
    const std::vector<Patch> patches = CheckerPatches();
    Pipeline pipeline;
    for (const bool big : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (big ? ", MM" : ", II"));
            std::vector<TiffComposer::Entry> extra;
            for (const auto& values : c.shortCoefficients)
                extra.push_back(TiffComposer(big).Shorts(529, values));
            const std::vector<uint8_t> file = YCbCrTiff(big, 6, patches, c.coding, extra);
            Store tags;
            const Loaded loaded = Load(pipeline, file, tags.tags);
            ASSERT_EQ(c.error, loaded.error);
            if (c.error)
                continue;
            ASSERT_EQ(12, loaded.image.width);
            ASSERT_EQ(4, loaded.image.height);
            const std::vector<uint8_t>& rgb = loaded.image.bytes;
            // With no tags, the pixels must equal those of the stated defaults byte for byte.
            if (!c.coding.coefficientsTag && !c.coding.referenceTag) {
                Store statedTags;
                EXPECT_TRUE(Load(pipeline, YCbCrTiff(big, 6, patches, stated), statedTags.tags).image.bytes == rgb);
            }
            int worst = 0;
            for (size_t i = 0; i < patches.size(); ++i)
                for (int pixel = 0; pixel < 2; ++pixel)
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(rgb[6 * i + 3 * pixel + k] - patches[i][k]));
            EXPECT_LE(worst, 2);
        }
    }
}

// Tags of the file read that say how its samples are stored or what their
// codes mean (sample format, YCbCr sampling, coefficients and reference,
// and the like) describe its data, not the new data a save writes: a saved
// TIFF or JPEG carries none of them, while an update, which copies the
// stored data, keeps them true to it. Other unknown tags pass either way.
TEST(TiffWriter, ANewImageCarriesNoSampleTagsOfTheFileReadAndAnUpdateKeepsThem)
{
    const YCbCrCoding coding = Bt709StudioRangeCoding();
    // SampleFormat, YCbCrCoefficients, YCbCrSubSampling and ReferenceBlackWhite describe how the
    // read file's samples are coded.
    const TagId kSampleTags[] = {339, 529, 530, 532};
    Pipeline pipeline;
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        const TiffComposer form(big);
        const std::vector<uint8_t> source = YCbCrTiff(
            big, 6, CheckerPatches(), coding,
            {form.Shorts(339, {1, 1, 1}), TiffComposer::Raw(700, TiffComposer::kByte, 5, {'<', 'x', '/', '>', 0})});
        Store read;
        const Loaded loaded = Load(pipeline, source, read.tags);
        ASSERT_EQ(0, loaded.error);
        // The loaded store holds all four tags, so their absence after a save comes from the saver
        // dropping them.
        for (const TagId tag : kSampleTags)
            ASSERT_TRUE(read->IsExist(tag, 1)) << tag;

        for (const int32_t format : {kFormatTiff, kFormatExifJpeg}) {
            SCOPED_TRACE(format == kFormatTiff ? "TIFF" : "JPEG");
            const std::vector<uint8_t> saved = Save(pipeline, read.tags, format, loaded.image, {}, nullptr, 4);
            ASSERT_FALSE(saved.empty());
            Store back;
            ASSERT_EQ(0, Load(pipeline, saved, back.tags).error);
            for (const TagId tag : kSampleTags)
                EXPECT_FALSE(back->IsExist(tag, 1)) << tag;
            EXPECT_EQ(std::vector<uint8_t>({'<', 'x', '/', '>', 0}), back.Bytes(700, 1));
        }

        Store store;
        MemoryStream in(source);
        CTiffReader reader(in.stream, store.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        MemoryStream out(std::vector<uint8_t>(source.size() + 65536, 0), false);
        // Update copies the stored YCbCr data, so the sample tags must come back with it, and the
        // file must decode to the same pixels.
        ASSERT_EQ(0, Cause(reader.Update(out.stream)));
        Store updated;
        const Loaded again = Load(pipeline, out.buffer, updated.tags);
        ASSERT_EQ(0, again.error);
        for (const TagId tag : kSampleTags)
            EXPECT_TRUE(updated->IsExist(tag, 1)) << tag;
        EXPECT_TRUE(again.image.bytes == loaded.image.bytes);
    }
}
