// The JPEG reader through the loader and directly: probing, the marker
// parser's refusals, the application segments and thumbnails, band and
// on-demand decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "fileio/VorlatLoad.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/jpeg_error.h"
#include "fileio/jpeg_reader.h"
#include "fileio/tests/jpeg_test_util.h"

using namespace jpeg_test;
using namespace quarnite;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies exactly `size` bytes from `text`, so NULs inside the literal are kept. `std::strlen` or a
// `std::string` built from the pointer would stop at the first of them.
Bytes Text(const char* text, size_t size) { return Bytes(text, text + size); }

// Appends the parts in the order given. An empty list gives an empty vector.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Encodes a generated photo of the given size and channel count at the given level. With no
// arguments it is a 24 x 16 photo of three channels at level 4, which most refusal and metadata
// tests edit segment by segment.
Bytes SmallFile(Pipeline& pipeline, int32_t channels = 3, int32_t level = 4, int32_t width = 24, int32_t height = 16)
{
    return Encode(pipeline, MakePhoto(width, height, channels, 2), level);
}

// What one `LoadTags` pass over a file reports. `error` holds the `Cause` of `LoadTags`; the other
// fields are read from the same reader afterwards, whatever the error was.
struct Parsed {
    int32_t error = 0;
    int32_t thumbnails = 0;
    CJpegReader::Thumbnail thumbnail;
    double resolution = 0;
};

// Builds a reader over an in-memory copy of `file` and runs `LoadTags` once. It then reads the
// thumbnail count, the thumbnail record and the resolution from that same reader. With `tags` null
// the reader is given no store.
Parsed Parse(const Bytes& file, IVorlatTagControl* tags = nullptr)
{
    Memory in(file);
    CJpegReader reader(in.get(), tags);
    Parsed parsed;
    parsed.error = Cause(reader.LoadTags());
    parsed.thumbnails = reader.GetThumbnailCount();
    parsed.thumbnail = reader.GetThumbnail();
    parsed.resolution = reader.Resolution();
    return parsed;
}

// Owns a tag store for one test scope: it is created on construction and destroyed with the
// object.
struct Store {
    IVorlatTagControl* tags = nullptr;
    Store() { EXPECT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags))); }
    ~Store() { tags->Destroy(); }
};

// The profile the store holds (tag 0x8773), empty without one.
std::string StoredProfile(IVorlatTagControl* tags)
{
    // A size of 0 means the store holds no profile, and then no value is read. The function
    // returns an empty string, which the ICC cases use as "no tag".
    const uint32_t size = tags->GetTagSize(0x8773, 0);
    std::string got(size, '\0');
    if (size) {
        EXPECT_EQ(0, Cause(tags->GetTagValue(0x8773, kTagTypeBytes, size, got.data(), 0)));
    }
    return got;
}

} // namespace

// A file is probed by its leading segments. A file that starts with tables and then a scan probes
// as plain JPEG. An APP1 first makes it the Exif kind even when the APP1 is XMP, while an APP0
// first keeps it plain JPEG.
TEST(JpegReader, ProbesByTheFirstDecidingMarker)
{
    Pipeline pipeline;
    const Bytes plain = SmallFile(pipeline);
    Segments app1(plain);
    app1.Insert(0, 0xFFE1, Text("http://ns.adobe.com/xap/1.0/", 29));  // not Exif, still decides
    Segments app0(plain);
    app0.Insert(0, 0xFFE0, Text("JFIF\0\1\2\0\0\1\0\1\0\0", 14));
    // Each case pairs bytes with the format that probing must report. The last two are not JPEG at
    // all: a TIFF-like header and a lone 0xFF byte.
    const struct {
        const char* name;
        Bytes file;
        int32_t format;
    } cases[] = {
        {"tables then scan", plain, kFormatJpeg},
        {"APP1 first", app1.Build(), kFormatExifJpeg},
        {"APP0 first", app0.Build(), kFormatJpeg},
        {"SOI and EOI", {0xFF, 0xD8, 0xFF, 0xD9}, kFormatJpeg},
        {"not a JPEG", {'I', 'I', 42, 0, 8, 0, 0, 0}, kFormatUnknown},
        {"one byte", {0xFF}, kFormatUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory in(c.file);
        int32_t format = kFormatUnknown;
        // Probing succeeds even for bytes that are not JPEG. The verdict is carried only in
        // `format`, which stays `kFormatUnknown` for them.
        EXPECT_EQ(0, Cause(ProbeJpeg(in.get(), &format)));
        EXPECT_EQ(c.format, format);
    }
}

// The loader path: attach, ask the format, load tags into a caller's store, then decode by steps
// and compare with a direct decode of the same bytes.
TEST(JpegReader, LoadsThroughTheLoaderWithTheFrameTags)
{
    Pipeline pipeline;
    const Pixels source = MakePhoto(70, 45, 3, 4);
    const Bytes file = Encode(pipeline, source, 3);
    Memory in(file);
    Store store;
    IVorlatLoad* load = nullptr;
    ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
    // The store handed to `AttachStream` is the one `LoadTags` fills. The two zeros are passed
    // through unchanged.
    ASSERT_EQ(0, Cause(load->AttachStream(in.get(), store.tags, 0, 0)));
    int32_t format = 0;
    EXPECT_EQ(0, Cause(load->GetFormats(&format)));
    EXPECT_EQ(kFormatJpeg, format);
    // The width, height, colour space and resolution read below come from this call, with the
    // frame header supplying 70 x 45.
    EXPECT_EQ(0, Cause(load->LoadTags()));
    uint32_t value = 0;
    double resolution = 0;
    EXPECT_EQ(0, Cause(store.tags->GetTagValue(kTagImageWidth, kTagTypeLongs, 4, &value, 0)));
    EXPECT_EQ(70u, value);
    EXPECT_EQ(0, Cause(store.tags->GetTagValue(kTagImageHeight, kTagTypeLongs, 4, &value, 0)));
    EXPECT_EQ(45u, value);
    EXPECT_EQ(0, Cause(store.tags->GetTagValue(kTagColorSpace, kTagTypeLongs, 4, &value, 0)));
    EXPECT_EQ(32u, value);
    EXPECT_EQ(0, Cause(store.tags->GetTagValue(kTagResolution, kTagTypeDoubles, 8, &resolution, 0)));
    // The file as encoded here makes the resolution tag read 72.
    EXPECT_EQ(72.0, resolution);

    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(load->BeginLoadImage(image)));
    int32_t steps = 0;
    // The step count is capped at 1000, so a loader that never reports finished ends the loop
    // instead of hanging. The comparison below then fails.
    while (!load->IsFinished() && steps++ < 1000)
        ASSERT_EQ(0, Cause(load->Execute()));
    // The loader's result must match the direct decode exactly (maximum difference 0), not merely
    // come close.
    const Decoded direct = Decode(pipeline, file);
    EXPECT_EQ(0, MaxDifference(direct.pixels, Pipeline::PixelsOf(image)));
    image->Destroy();
    load->DetachStream();
    load->Destroy();
}

// Each case edits one field of a valid grey or colour file. That field alone must be turned down
// with the given error, and the same error must come back when `LoadTags` is called a second time.
TEST(JpegReader, RefusesWhatABaselineReaderCannotRead)
{
    Pipeline pipeline;
    const Bytes grey = SmallFile(pipeline, 1);
    const Bytes color = SmallFile(pipeline, 3);
    struct Case {
        const char* name;
        Bytes file;
        int32_t error;
    };
    std::vector<Case> cases;
    // Copies `base` into an editable segment list, applies `change`, and stores the rebuilt bytes
    // with the expected error.
    auto edit = [&](const char* name, const Bytes& base, int32_t error, auto change) {
        Segments s(base);
        change(s);
        cases.push_back({name, s.Build(), error});
    };
    // 0xFFC0 is the baseline frame marker of T.81. Rewriting it to 0xFFC2 (progressive) or 0xFFC9
    // (arithmetic) keeps the body but asks for a process the reader does not decode.
    edit("progressive", color, kErrJpegMarker, [](Segments& s) { s.list[s.Index(0xFFC0)].first = 0xFFC2; });
    edit("arithmetic", color, kErrJpegMarker, [](Segments& s) { s.list[s.Index(0xFFC0)].first = 0xFFC9; });
    // Byte 0 of the frame body is the sample precision. Byte 5 is the component count, and each
    // component then takes three bytes: identifier, sampling factors, quantiser table.
    edit("12-bit samples", color, kErrJpegPrecision, [](Segments& s) { s.Body(0xFFC0)[0] = 12; });
    edit("four components", color, kErrJpegComponents, [](Segments& s) {
        Bytes& sof = s.Body(0xFFC0);
        sof[5] = 4;
        // The added component gets identifier 4, sampling 0x11 and quantiser table 1, so the body
        // agrees with its new count of 4.
        sof.insert(sof.end(), {4, 0x11, 1});
    });
    // Of three components, a scan of two is the first of several.
    edit("two components", color, kErrJpegScan, [](Segments& s) {
        Bytes& sof = s.Body(0xFFC0);
        sof[5] = 2;
        // Resizing to the 6 fixed bytes plus two 3-byte entries drops the third component, leaving
        // a frame of two.
        sof.resize(6 + 2 * 3);
        // The scan body is its component count, a selector and table byte per component, then
        // spectral start 0, end 63 and approximation 0.
        s.Body(0xFFDA) = {2, 1, 0x00, 2, 0x11, 0, 63, 0};
    });
    edit("one scan of two components", color, kErrJpegScan, [](Segments& s) {
        Bytes& sof = s.Body(0xFFC0);
        sof[5] = 2;
        sof.resize(6 + 2 * 3);
        // Here the two-component frame is covered by a scan naming only component 1, which is
        // refused with the same scan error.
        s.Body(0xFFDA) = {1, 1, 0x00, 0, 63, 0};
    });
    // Byte 7 is the first component's sampling byte. A lone grey component sampled 2 x 2 is
    // refused at the scan.
    edit("grey sampled 2x2", grey, kErrJpegScan, [](Segments& s) { s.Body(0xFFC0)[7] = 0x22; });
    edit("second frame header", grey, kErrJpegFrameHeader, [](Segments& s) {
        // Inserts a copy of the frame header just ahead of the original, so the reader meets two
        // of them.
        s.Insert(s.Index(0xFFC0), 0xFFC0, s.Body(0xFFC0));
    });
    // Bytes 3 and 4 of the frame body hold the width, big-endian. Zeroing both gives width 0.
    edit("width 0", grey, kErrJpegFrameHeader, [](Segments& s) { s.Body(0xFFC0)[3] = s.Body(0xFFC0)[4] = 0; });
    // A table of no codes is a table; the one after it is short of the
    // symbols its counts announce.
    edit("Huffman table without symbols, then one short of its symbols", grey, kErrJpegHuffmanSegment,
         [](Segments& s) {
             // The first table is its class and identifier byte 0 followed by sixteen zero counts,
             // so it is table 0 with no codes. The second, identifier 1, announces two codes of
             // length 1 but carries one symbol byte.
             Bytes tables(17, 0);
             Bytes shortOne(17, 0);
             shortOne[0] = 0x01;
             shortOne[1] = 2;  // two codes of length 1, one symbol
             shortOne.push_back(0);
             tables.insert(tables.end(), shortOne.begin(), shortOne.end());
             s.Insert(s.Index(0xFFC4), 0xFFC4, tables);
         });
    edit("DC size above 15", grey, kErrJpegHuffmanSegment, [](Segments& s) {
        // A DC table with one code whose symbol is 16, above the largest DC size of 15, is refused
        // as a bad table segment.
        Bytes table(17, 0);
        table[1] = 1;  // one code of length 1
        table.push_back(16);
        s.Insert(s.Index(0xFFC4), 0xFFC4, table);
    });
    edit("end of image before a scan", grey, kErrJpegNoScan, [](Segments& s) {
        // An end-of-image marker placed ahead of the scan ends the file before any scan.
        s.Insert(s.Index(0xFFDA), 0xFFD9, {});
        // The end-of-image entry is made to carry no body bytes.
        s.list[s.Index(0xFFD9)].second.clear();
    });
    edit("scan before the tables", grey, kErrJpegScanOrder, [](Segments& s) {
        // A copy of the scan entry is put first in the list, before every table it needs.
        const auto sos = s.list[s.Index(0xFFDA)];
        s.list.insert(s.list.begin(), sos);
    });
    // The high nibble of the quantiser table's first byte is its precision. 0x10 asks for 16-bit
    // entries, which the reader refuses.
    edit("16-bit quantiser table", grey, kErrJpegQuantPrecision, [](Segments& s) { s.Body(0xFFDB)[0] = 0x10; });
    // Four tables of each kind by identifier, as T.81 allows: a definition of
    // another identifier has no place.
    edit("quantiser table 4", grey, kErrJpegQuantCount, [](Segments& s) {
        Bytes table = s.Body(0xFFDB);
        // The table byte becomes precision 0 with identifier 4, one past the four identifiers 0 to
        // 3.
        table[0] = 4;
        s.Insert(0, 0xFFDB, table);
    });
    edit("Huffman table 4", grey, kErrJpegHuffmanCount, [](Segments& s) {
        // Takes the first 29 bytes of the file's own table segment and rewrites its class and
        // identifier byte: 0x14 is class 1 with identifier 4, and 0x20 below is class 2 with
        // identifier 0.
        Bytes table(s.Body(0xFFC4).begin(), s.Body(0xFFC4).begin() + 29);
        table[0] = 0x14;
        s.Insert(0, 0xFFC4, table);
    });
    edit("Huffman table of class 2", grey, kErrJpegHuffmanCount, [](Segments& s) {
        Bytes table(s.Body(0xFFC4).begin(), s.Body(0xFFC4).begin() + 29);
        table[0] = 0x20;
        s.Insert(0, 0xFFC4, table);
    });
    edit("scan header longer than its fields", grey, kErrJpegScanHeader, [](Segments& s) {
        // One extra byte after the scan header's fields makes its length disagree with its
        // component count.
        s.Body(0xFFDA).push_back(0);
    });
    // The restart-interval segment gets one body byte where its interval field takes two.
    edit("short restart interval", grey, kErrJpegRestartSegment, [](Segments& s) { s.Insert(0, 0xFFDD, {0}); });
    // An APP0 whose identifier the reader does not know is refused outright. Comments and other
    // unknown segments are passed over, as a later test shows.
    edit("unknown APP0", grey, kErrJpegSegment, [](Segments& s) { s.Insert(0, 0xFFE0, Text("AVI1\0\0\0", 7)); });
    // Scan byte 1 is the first component's selector. Identifier 9 matches no component of the
    // frame.
    edit("scan component not in the frame", grey, kErrJpegScanComponent, [](Segments& s) { s.Body(0xFFDA)[1] = 9; });
    // Table byte 0x03 selects DC table 0 and AC table 3, and the file defines no AC table 3.
    edit("missing AC table", grey, kErrJpegNoHuffmanTable, [](Segments& s) { s.Body(0xFFDA)[2] = 0x03; });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Memory in(c.file);
        // No store is given, so only the parse itself is under test.
        CJpegReader reader(in.get(), nullptr);
        EXPECT_EQ(c.error, Cause(reader.LoadTags()));
        // After a refusal the parse flags are back to 0, so the second `LoadTags` parses the file
        // anew rather than reusing the failed state. It must then reach the same error.
        EXPECT_EQ(0u, reader.ParseFlags());  // the next call parses again
        EXPECT_EQ(c.error, Cause(reader.LoadTags()));
    }
}

// A frame of four components (CMYK, or YCCK) is refused, yet the store
// says what the file holds, for a caller that must tell the user why it was
// not read; a count no reader gives a meaning to says nothing.
TEST(JpegReader, ARefusedFrameOfFourComponentsLeavesTheCmykColourSpace)
{
    // An Adobe segment is added and the frame grows to 4 or 5 components. Both are refused, but
    // only the 4-component file leaves a colour-space tag.
    Pipeline pipeline;
    const Bytes color = SmallFile(pipeline, 3);
    const struct {
        uint8_t components;
        bool cmyk;
    } cases[] = {{4, true}, {5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components);
        Segments s(color);
        // Inserted first, so the reader meets this segment before the frame header.
        s.Insert(0, 0xFFEE, Text("Adobe\0\x64\0\0\0\0\0", 12));
        Bytes& sof = s.Body(0xFFC0);
        sof[5] = c.components;
        // Components 4 up to the new count are appended with sampling 0x11 and quantiser table 1,
        // so the frame body matches byte 5.
        for (uint8_t id = 4; id <= c.components; ++id)
            sof.insert(sof.end(), {id, 0x11, 1});
        Memory in(s.Build());
        Store store;
        CJpegReader reader(in.get(), store.tags);
        EXPECT_EQ(kErrJpegComponents, Cause(reader.LoadTags()));
        uint32_t value = 0;
        // The colour-space tag is written even though `LoadTags` fails: it reads 34 for four
        // components, and it is absent for five.
        EXPECT_EQ(c.cmyk, store.tags->IsExist(kTagColorSpace, 0));
        if (c.cmyk) {
            EXPECT_EQ(0, Cause(store.tags->GetTagValue(kTagColorSpace, kTagTypeLongs, 4, &value, 0)));
            EXPECT_EQ(34u, value);
        }
    }
}

// A quantisation table defined again after the file's own replaces it, as
// its identifier says; one defined before the file's own is replaced by it.
TEST(JpegReader, CommentsAndUnknownSegmentsArePassedOverAndALaterTableReplaces)
{
    // A comment and an Adobe segment lead every variant below, so both decodes also show them
    // passed over. `coarse` is a copy of the file's quantiser table with every entry set to 255
    // and its table byte kept.
    Pipeline pipeline;
    const Bytes file = SmallFile(pipeline, 1);
    Segments s(file);
    s.Insert(0, 0xFFFE, Text("a comment", 9));
    s.Insert(0, 0xFFEE, Text("Adobe\0\0\0\0\0\0\0", 12));
    Bytes coarse = s.Body(0xFFDB);
    std::fill(coarse.begin() + 1, coarse.end(), 255);
    // The copy is taken after the comment and the Adobe segment are inserted, so both variants
    // carry them.
    Segments before = s;
    // In `before` the coarse table comes ahead of the file's own table, which then replaces it.
    before.Insert(before.Index(0xFFDB), 0xFFDB, coarse);
    // In `s` the coarse table comes just after the file's own and replaces it for the scan.
    s.Insert(s.Index(0xFFDB) + 1, 0xFFDB, coarse);
    const Decoded a = Decode(pipeline, file);
    const Decoded b = Decode(pipeline, s.Build());
    const Decoded c = Decode(pipeline, before.Build());
    ASSERT_EQ(0, b.error);
    ASSERT_EQ(0, c.error);
    // Only the file whose coarse table came last decodes differently from the plain one. The other
    // decodes identically.
    EXPECT_NE(0, MaxDifference(a.pixels, b.pixels));
    EXPECT_EQ(0, MaxDifference(a.pixels, c.pixels));
}

TEST(JpegReader, JfifSegments)
{
    Pipeline pipeline;
    const Bytes file = SmallFile(pipeline, 3);
    // Builds an APP0 JFIF body: identifier and version bytes, then `units`, then `density` written
    // twice as big-endian 16 bits, then thumbnail width `tw` and height `th`. After that come
    // `pixelBytes` bytes, byte i holding i*20 modulo 256.
    auto jfif = [&](uint8_t units, uint16_t density, uint8_t tw, uint8_t th, size_t pixelBytes) {
        Bytes body = Text("JFIF\0\1\2", 7);
        body.push_back(units);
        body.insert(body.end(), {static_cast<uint8_t>(density >> 8), static_cast<uint8_t>(density),
                                 static_cast<uint8_t>(density >> 8), static_cast<uint8_t>(density), tw, th});
        for (size_t i = 0; i < pixelBytes; ++i)
            body.push_back(static_cast<uint8_t>(i * 20));
        Segments s(file);
        s.Insert(0, 0xFFE0, body);
        return s.Build();
    };
    // Units 2 with density 100 gives 254, that is 100 x 2.54, so the density is converted from per
    // centimetre to per inch. A 0 x 0 thumbnail counts as none.
    Parsed p = Parse(jfif(2, 100, 0, 0, 0));
    EXPECT_EQ(0, p.error);
    EXPECT_EQ(254.0, p.thumbnail.resolution);
    EXPECT_EQ(0, p.thumbnails);
    // Units 0 leave the resolution at its starting value of 72.
    p = Parse(jfif(0, 300, 0, 0, 0));
    EXPECT_EQ(72.0, p.thumbnail.resolution);  // untouched
    // Width 0 with height 10 and no pixel bytes is refused. So is 2 x 2 with 11 bytes, where 2 x 2
    // x 3 = 12 bytes are needed.
    EXPECT_EQ(kErrJpegSegment, Parse(jfif(1, 300, 0, 10, 0)).error);
    EXPECT_EQ(kErrJpegSegment, Parse(jfif(1, 300, 2, 2, 11)).error);
    // A size whose bytes would wrap 16 bits is not taken for the bytes left.
    EXPECT_EQ(kErrJpegSegment, Parse(jfif(1, 300, 255, 255, 63)).error);
    // Density with a 0 x 0 thumbnail and bytes behind it: the segment is still left at its end.
    EXPECT_EQ(0, Parse(jfif(1, 300, 0, 0, 5)).error);

    // 2 x 2 with exactly 12 pixel bytes is accepted and counts as one RGB thumbnail.
    const Bytes withThumbnail = jfif(1, 300, 2, 2, 12);
    p = Parse(withThumbnail);
    ASSERT_EQ(0, p.error);
    EXPECT_EQ(1, p.thumbnails);
    EXPECT_EQ(kThumbnailRgb, p.thumbnail.kind);
    // The 16 bytes are the length 2, the identifier with its NUL 5, the version 2, the units 1,
    // the densities 4 and the thumbnail size 2.
    EXPECT_EQ(2u + 2 + 16, p.thumbnail.offset);  // SOI, the marker, then 16 bytes from the length on
    Memory in(withThumbnail);
    CJpegReader reader(in.get(), nullptr);
    IVorlatImage* image = pipeline.NewImage();
    // Thumbnail indices start at 1.
    ASSERT_EQ(0, Cause(reader.LoadThumbnail(1, image)));
    const Pixels thumb = Pipeline::PixelsOf(image);
    ASSERT_EQ(2, thumb.width);
    // Pixel (1,0) channel 0 is byte 3, holding 3 x 20 = 60. Pixel (1,1) channel 2 is byte (1 x 2 +
    // 1) x 3 + 2 = 11, holding 220.
    EXPECT_EQ(60, thumb.At(1, 0, 0));
    EXPECT_EQ(220, thumb.At(1, 1, 2));
    image->Destroy();
}

TEST(JpegReader, JfxxThumbnailsDecode)
{
    Pipeline pipeline;
    const Bytes main = SmallFile(pipeline, 3, 4, 40, 24);
    const Pixels small = MakePhoto(12, 9, 3, 8);
    const Bytes coded = Encode(pipeline, small, 5);
    Segments s(main);
    // The JFXX body carries its extension code and then a whole JPEG stream of the 12 x 9 photo as
    // the thumbnail.
    s.Insert(0, 0xFFE0, Concat({Text("JFXX\0\x10", 6), coded}));
    // The palette variant describes a 2 x 1 thumbnail. It holds 768 palette bytes, and since byte
    // i is i/3, entry e is (e, e, e). Two pixel indices, 7 and 200, follow.
    Bytes palette = Text("JFXX\0\x11\2\1", 8);
    for (int i = 0; i < 768; ++i)
        palette.push_back(static_cast<uint8_t>(i / 3));
    palette.insert(palette.end(), {7, 200});
    Segments p(main);
    p.Insert(0, 0xFFE0, palette);

    Memory in(s.Build());
    CJpegReader reader(in.get(), nullptr);
    // The thumbnail count and sizes come from the segments alone: no `LoadTags` call is made
    // first.
    ASSERT_EQ(1, reader.GetThumbnailCount());
    int32_t width = 0, height = 0, space = 0;
    EXPECT_EQ(0, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(0, Cause(reader.GetThumbnailHeight(1, &height)));
    EXPECT_EQ(0, Cause(reader.GetThumbnailColorSpace(1, &space)));
    EXPECT_EQ(12, width);
    EXPECT_EQ(9, height);
    EXPECT_EQ(32, space);
    // Index 0 is refused as a bad argument. A missing thumbnail is refused as not supported
    // instead, as the reader without one shows below.
    EXPECT_EQ(kErrBadArgument, Cause(reader.GetThumbnailWidth(0, &width)));
    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.LoadThumbnail(1, image)));
    EXPECT_GE(Psnr(small, Pipeline::PixelsOf(image)), 40.0);
    // The main image still decodes after the thumbnail moved the stream.
    IVorlatImage* full = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.BeginLoadImage(full)));
    while (!reader.IsFinished())
        ASSERT_EQ(0, Cause(reader.Execute()));
    // After the thumbnail decode the main image must still match a direct decode of the file
    // without any JFXX segment exactly.
    EXPECT_EQ(0, MaxDifference(Decode(pipeline, main).pixels, Pipeline::PixelsOf(full)));

    Memory in2(p.Build());
    CJpegReader indexed(in2.get(), nullptr);
    // The same image object is reused for the indexed thumbnail.
    ASSERT_EQ(0, Cause(indexed.LoadThumbnail(1, image)));
    const Pixels two = Pipeline::PixelsOf(image);
    ASSERT_EQ(2, two.width);
    // Pixel 0 takes entry 7 and pixel 1 entry 200, so every channel of each holds that entry
    // number.
    EXPECT_EQ(7, two.At(0, 0, 1));
    EXPECT_EQ(200, two.At(1, 0, 2));
    image->Destroy();
    full->Destroy();

    Memory none(main);
    CJpegReader without(none.get(), nullptr);
    EXPECT_EQ(0, without.GetThumbnailCount());
    EXPECT_EQ(kErrNotSupported, Cause(without.GetThumbnailWidth(1, &width)));
}

// Chunks join by their numbers wherever they stand; a set with a number
// missing, repeated, or a count that disagrees gives no profile and says so.
TEST(JpegReader, IccChunksJoinByTheirNumbersAndOnlyAsAWholeSet)
{
    Pipeline pipeline;
    const Bytes file = SmallFile(pipeline, 1);
    // An APP2 chunk body is the NUL-ended identifier, then its sequence number and the total chunk
    // count, then the data bytes, the last counted by `strlen`.
    auto chunk = [](uint8_t sequence, uint8_t count, const char* data) {
        return Concat({Text("ICC_PROFILE\0", 12), Bytes{sequence, count}, Text(data, std::strlen(data))});
    };
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, Bytes>> segments;
        std::string profile;  // empty: no tag
        bool fault;
    } cases[] = {
        {"three in a row", {{0xFFE2, chunk(1, 3, "ab")}, {0xFFE2, chunk(2, 3, "cd")}, {0xFFE2, chunk(3, 3, "e")}},
         "abcde", false},
        {"reversed", {{0xFFE2, chunk(3, 3, "e")}, {0xFFE2, chunk(2, 3, "cd")}, {0xFFE2, chunk(1, 3, "ab")}}, "abcde",
         false},
        {"first two swapped", {{0xFFE2, chunk(2, 3, "cd")}, {0xFFE2, chunk(1, 3, "ab")}, {0xFFE2, chunk(3, 3, "e")}},
         "abcde", false},
        {"apart, with a comment between",
         {{0xFFE2, chunk(1, 2, "ab")}, {0xFFFE, Text("x", 1)}, {0xFFE2, chunk(2, 2, "cd")}}, "abcd", false},
        {"one of two, then a comment", {{0xFFE2, chunk(1, 2, "ab")}, {0xFFFE, Text("x", 1)}}, "", true},
        {"second alone", {{0xFFE2, chunk(2, 2, "ab")}}, "", true},
        {"a number twice", {{0xFFE2, chunk(1, 2, "ab")}, {0xFFE2, chunk(1, 2, "cd")}}, "", true},
        {"counts that disagree", {{0xFFE2, chunk(1, 2, "ab")}, {0xFFE2, chunk(2, 3, "cd")}}, "", true},
        {"number 0", {{0xFFE2, chunk(0, 1, "ab")}}, "", true},
        {"shorter than its header", {{0xFFE2, Text("ICC_PRO", 7)}}, "", false},
        {"another kind of APP2", {{0xFFE2, Text("FPXR\0\0\0\0", 8)}}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segments s(file);
        // Inserting segment i at index i keeps the listed order, with all of them ahead of the
        // file's own segments.
        for (size_t i = 0; i < c.segments.size(); ++i)
            s.Insert(i, c.segments[i].first, c.segments[i].second);
        Store store;
        // A faulty profile set never makes the parse fail. It only leaves a fault tag and no
        // profile.
        ASSERT_EQ(0, Parse(s.Build(), store.tags).error);
        const std::string got = StoredProfile(store.tags);
        const uint32_t size = static_cast<uint32_t>(got.size());
        EXPECT_EQ(c.profile, got);
        // A set that is incomplete, repeats a number, has disagreeing counts or starts at number 0
        // leaves the fault tag. A chunk too short for its header, or an APP2 of another kind,
        // leaves neither a profile nor the fault tag.
        EXPECT_EQ(c.fault, store.tags->IsExist(kTagProfileFault, 0));
        if (size) {
            // Read in pieces, digested as the same bytes set whole.
            Store set;
            // A second store gets the joined bytes in one `SetTagValue`. Its digest must equal the
            // digest of the profile that was assembled from chunks.
            ASSERT_EQ(0, Cause(set.tags->AddTag(0x8773)));
            ASSERT_EQ(0, Cause(set.tags->SetTagValue(0x8773, kTagTypeBytes, size, got.data(), 0)));
            uint32_t held[2] = {};
            uint64_t digest[2] = {};
            // `ViewProfile` reports through its return value whether the tag can be viewed, and
            // fills the held size and the digest. Only the digests are compared.
            ASSERT_TRUE(store.tags->ViewProfile(0x8773, &held[0], &digest[0]));
            ASSERT_TRUE(set.tags->ViewProfile(0x8773, &held[1], &digest[1]));
            EXPECT_EQ(digest[1], digest[0]);
        }
    }
}

TEST(JpegReader, PhotoshopSegmentGivesTheIptcBlockWhereverItStands)
{
    Pipeline pipeline;
    const Bytes file = SmallFile(pipeline, 1);
    const Bytes iptc = {0x1C, 0x02, 0x78, 0x00, 0x03, 'a', 'b', 'c'};
    // A resource is "8BIM", a big-endian 16-bit identifier and a name length byte. Then come
    // padding bytes so the length byte and the name together are even: one for length 0, three for
    // length 3. A big-endian 32-bit size follows, then always the same 8 IPTC bytes, whatever size
    // was declared.
    auto resource = [&](uint16_t id, uint8_t nameLength, uint32_t size) {
        Bytes out = Concat({Text("8BIM", 4), Bytes{static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)}});
        out.push_back(nameLength);
        for (int i = 0; i < nameLength + (nameLength % 2 == 0 ? 1 : 0); ++i)
            out.push_back('n');
        out.insert(out.end(), {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                               static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
        out.insert(out.end(), iptc.begin(), iptc.end());
        return out;
    };
    const Bytes head = Text("Photoshop 3.0\0", 14);
    struct Case {
        const char* name;
        Bytes body;
        bool tag;
    } cases[] = {
        {"IPTC first", Concat({head, resource(0x0404, 0, 8)}), true},
        {"IPTC with an odd name", Concat({head, resource(0x0404, 3, 8)}), true},
        {"another resource first", Concat({head, resource(0x03ED, 0, 8), resource(0x0404, 0, 8)}), true},
        {"size beyond the segment", Concat({head, resource(0x0404, 0, 9000)}), false},
        {"name beyond the segment", Concat({head, Text("8BIM\4\4\xff", 7), Bytes(20, 0)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segments s(file);
        s.Insert(0, 0xFFED, c.body);
        Store store;
        ASSERT_EQ(0, Parse(s.Build(), store.tags).error);
        // Every case parses without error. The cases differ only in whether tag 0x83BB appears.
        EXPECT_EQ(c.tag, store.tags->IsExist(0x83BB, 0));
    }
}

TEST(JpegReader, XmpIsPassedOverAndTheOtherMetadataKept)
{
    Pipeline pipeline;
    Segments s(SmallFile(pipeline, 1));
    // The XMP APP1 comes first, with the one-chunk ICC APP2 (sequence 1 of 1) right after it.
    s.Insert(0, 0xFFE1, Text("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
    s.Insert(1, 0xFFE2, Concat({Text("ICC_PROFILE\0\1\1", 14), Text("icc", 3)}));
    Store store;
    ASSERT_EQ(0, Parse(s.Build(), store.tags).error);
    // The ICC chunk's 3 data bytes become the profile, so the XMP segment in front did not stop
    // the parse.
    EXPECT_EQ(3u, store.tags->GetTagSize(0x8773, 0));
}

TEST(JpegReader, ExecuteFinishesForEveryHeightAndSampling)
{
    Pipeline pipeline;
    for (int32_t level : {1, 2, 4})
        for (int32_t channels : {1, 3})
            for (int32_t height : {1, 7, 8, 9, 15, 17, 33, 300}) {
                SCOPED_TRACE(testing::Message() << "level " << level << " channels " << channels << " height " << height);
                const Pixels source = MakePhoto(19, height, channels, 6);
                const Bytes file = Encode(pipeline, source, level);
                // Every file decodes at full size and at 1/2, 1/4 and 1/8. Each must finish in
                // fewer than 1000 steps.
                for (int32_t scale : {1, 2, 4, 8}) {
                    const Decoded d = Decode(pipeline, file, scale);
                    ASSERT_EQ(0, d.error);
                    EXPECT_LT(d.steps, 1000);
                    // Sizes scale by floor division, with height kept at least 1. Height 7 at 1/8
                    // gives max(1, 0) = 1, and width 19 at 1/8 gives 2.
                    EXPECT_EQ(std::max(1, height / scale), d.pixels.height);
                    EXPECT_EQ(19 / scale, d.pixels.width);
                    if (scale == 1) {
                        // Quality is checked only at full size, at 28 dB or better.
                        EXPECT_GE(Psnr(source, d.pixels), 28.0);
                    }
                }
            }
}

TEST(JpegReader, LoadTileRowDecodesAllFirstAndThenOnlyTheRowsAskedFor)
{
    Pipeline pipeline;
    const Pixels source = MakePhoto(300, 700, 1, 9);
    const Bytes file = Encode(pipeline, source, 2);
    const Decoded whole = Decode(pipeline, file);
    Memory in(file);
    CJpegReader reader(in.get(), nullptr);
    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.BeginLoadImage(image)));
    int32_t tile = 0;
    ASSERT_EQ(0, Cause(image->GetTileSize(&tile)));
    // The tile must be smaller than the height, so the image spans several tile rows.
    ASSERT_LT(tile, 700);
    ASSERT_EQ(0, Cause(reader.LoadTileRow(1)));  // the first pass writes every row
    EXPECT_EQ(0, MaxDifference(whole.pixels, Pipeline::PixelsOf(image)));

    // Rounding up counts a partial last tile row. For example, 700 rows in tiles of 256 give (700
    // + 255) / 256 = 3 rows.
    const int32_t rows = (700 + tile - 1) / tile;
    // The last row, the first and the second are asked for after the first full pass, each after
    // the image is reset to a fill of 1.
    for (int32_t n : {rows - 1, 0, 1}) {
        SCOPED_TRACE(n);
        Pixels blank{300, 700, 1, std::vector<uint8_t>(300 * 700, 1)};
        const RECT all = {0, 0, 300, 700};
        ASSERT_EQ(0, Cause(image->SetData(blank.data.data(), 300, all)));
        ASSERT_EQ(0, Cause(reader.LoadTileRow(n)));
        const Pixels now = Pipeline::PixelsOf(image);
        for (int32_t y = 0; y < 700; y += 7) {
            // Every seventh row of column 5 is checked. Only rows inside tile row n may change
            // from the fill of 1, and they must match the whole decode.
            const bool asked = y >= n * tile && y < (n + 1) * tile;
            EXPECT_EQ(asked ? whole.pixels.At(5, y) : 1, now.At(5, y)) << "row " << y;
        }
    }
    // Asking for row `rows`, one past the last, succeeds and writes nothing.
    EXPECT_EQ(0, Cause(reader.LoadTileRow(rows)));  // past the last row: nothing
    image->Destroy();
}

// Drawing a cut file tile by tile: a tile whose rows lie past the end of the
// data never shows invented pixels, however often it is locked again.
TEST(JpegReader, EveryTileLockPastTheEndOfTheDataFails)
{
    // Each file is cut inside its scan data and then drawn tile by tile twice. A tile that cannot
    // be read must fail each time with the data-short error and null bits.
    struct Case {
        int32_t width, height, channels;
        int32_t keptPercent;  // of the entropy-coded data
    } cases[] = {
        {1024, 1024, 3, 0},  // more rows than one read of the stream holds
        {64, 48, 1, 0},
        {1024, 1024, 3, 50},
        {64, 48, 3, 60},
    };
    Pipeline pipeline;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " kept " << c.keptPercent << "%");
        const Bytes whole = Encode(pipeline, MakePhoto(c.width, c.height, c.channels, 3), 3);
        const Pixels intact = Decode(pipeline, whole).pixels;
        // `entropy` is the file size minus the scan data's size. The cut keeps those bytes plus
        // `keptPercent` of the rest, so 0 keeps no scan data at all.
        const size_t entropy = whole.size() - Segments(whole).scan.size();
        const Bytes cut(whole.begin(), whole.begin() + entropy + (whole.size() - entropy) * c.keptPercent / 100);

        Memory in(cut);
        IVorlatLoad* load = nullptr;
        ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
        ASSERT_EQ(0, Cause(load->AttachStream(in.get(), nullptr, 0, 0)));
        // `PrepareToLoad` with the pipeline's manager makes tiles available through the loader's
        // data-source interface.
        ASSERT_EQ(0, Cause(load->PrepareToLoad(pipeline.Manager())));
        auto* source = dynamic_cast<IVorlatDataSource*>(load);
        int32_t tile = 0, rowBytes = 0;
        ASSERT_EQ(0, Cause(source->GetTileSize(&tile)));
        ASSERT_EQ(0, Cause(source->GetRowBytes(&rowBytes)));
        ASSERT_GT(tile, 0);
        const int32_t columns = (c.width + tile - 1) / tile, rows = (c.height + tile - 1) / tile;
        // The second round locks every tile again after each was unlocked, so a failure must
        // repeat and a success must give the same pixels.
        for (int32_t round = 0; round < 2; ++round)
            for (int32_t row = 0; row < rows; ++row)
                for (int32_t column = 0; column < columns; ++column) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " tile " << column << "," << row);
                    void* bits = nullptr;
                    const int32_t error = Cause(source->LockTile(&bits, column, row, nullptr));
                    // With no scan data kept, every tile fails. With half or more kept, the last
                    // tile row still lies past the cut and fails.
                    if (c.keptPercent == 0 || row == rows - 1) {
                        EXPECT_EQ(kErrJpegDataShort, error);
                    } else if (round == 1 && row == 0) {
                        EXPECT_EQ(0, error);  // the rows before the cut stay readable
                    }
                    if (error) {
                        EXPECT_EQ(kErrJpegDataShort, error);
                        EXPECT_EQ(nullptr, bits);
                        continue;
                    }
                    const auto* pixels = static_cast<const uint8_t*>(bits);
                    int32_t wrong = 0;
                    for (int32_t y = row * tile; y < std::min(c.height, (row + 1) * tile); ++y)
                        for (int32_t x = column * tile; x < std::min(c.width, (column + 1) * tile); ++x)
                            for (int32_t k = 0; k < c.channels; ++k)
                                wrong += pixels[(y - row * tile) * rowBytes + (x - column * tile) * c.channels + k] !=
                                         intact.At(x, y, k);
                    // Pixels of a readable tile must equal the intact file's decode exactly.
                    EXPECT_EQ(0, wrong);
                    EXPECT_EQ(0, Cause(source->UnlockTile(column, row)));
                }
        load->DetachStream();
        load->Destroy();
    }
}

namespace {

// A tile manager of its own size, so that tiles and bands fall as a test needs
// and a small budget takes tile buffers back while a view draws.
struct OwnManager {
    // The scratch path is copied with at most `sizeof(file.path) - 1` bytes, so the
    // zero-initialised last byte keeps the path terminated.
    IVorlatManager* manager = nullptr;
    OwnManager(int32_t memoryBytes, int32_t tileBytes)
    {
        _VorlatFile file = {};
        const std::string path = fileio_test::ScratchPageFile("jpeg_own_pages");
        std::strncpy(file.path, path.c_str(), sizeof(file.path) - 1);
        // `memoryBytes` is the budget for tile buffers and `tileBytes` the size of one tile
        // buffer.
        EXPECT_EQ(0, Cause(IVorlatManager::CreateManager(&manager, file, memoryBytes, tileBytes, 0)));
    }
    ~OwnManager() { manager->Destroy(); }
};

// The rows that a decode in row order delivers from a cut file before it
// fails, to the MCU row: one-MCU-row tiles make every MCU row a band.
int32_t RowsBeforeTheCut(const Bytes& cut)
{
    // Tiles of 16 x 16 x 3 bytes make each band one MCU row high, so `done` moves in single MCU
    // rows.
    OwnManager small(1 << 20, 16 * 16 * 3);
    IVorlatImage* image = nullptr;
    EXPECT_EQ(0, Cause(small.manager->CreateImage(&image, 0)));
    Memory in(cut);
    CJpegDecoder decoder(in.get());
    // The decode is at scale 1, straight into an image of this small manager.
    int32_t error = Cause(decoder.BeginDecode(image, 1));
    int32_t done = 0;
    while (!error && !decoder.IsFinished()) {
        // Progress is read before each step, so after the failing step `done` still holds the rows
        // finished before it.
        decoder.GetProgress(&done, nullptr);
        error = Cause(decoder.Execute());
    }
    // A cut file must end in the data-short error, never in success.
    EXPECT_EQ(kErrJpegDataShort, error);
    image->Destroy();
    return done;
}

} // namespace

// A cut file drawn as the view draws it: tiles locked on demand in any order,
// again after the manager took their buffers back, one tile kept locked
// throughout. Tiles before the cut always read whole and right; tiles past it
// fail with the data-ends error every time.
TEST(JpegReader, CutFileReadsTheSameInAnyTileOrder)
{
    Pipeline pipeline;
    const Bytes whole = Encode(pipeline, MakePhoto(1000, 700, 3, 5), 3);
    const Pixels intact = Decode(pipeline, whole).pixels;
    // Keeping 30% of the bytes must leave between 70 and 350 good rows, so some tile rows read and
    // some fail.
    const Bytes cut(whole.begin(), whole.begin() + whole.size() * 30 / 100);
    const int32_t goodRows = RowsBeforeTheCut(cut);
    ASSERT_GT(goodRows, 700 / 10);
    ASSERT_LT(goodRows, 700 / 2);

    struct Case {
        int32_t tileBytes;  // 65536: 147-row tiles over bands of 144 rows; 16384: 73-row tiles
        int32_t budgetTiles;
    } cases[] = {{65536, 1000}, {65536, 12}, {16384, 24}};
    for (const Case& c : cases) {
        OwnManager own(c.budgetTiles * c.tileBytes, c.tileBytes);
        int32_t tile = 0;
        {
            // A throwaway image in the same colour space gives the tile size the loader will use,
            // which the loader's own answer must then match.
            IVorlatImage* probe = nullptr;
            ASSERT_EQ(0, Cause(own.manager->CreateImage(&probe, 0)));
            ASSERT_EQ(0, Cause(probe->SetColorSpace(32)));
            ASSERT_EQ(0, Cause(probe->GetTileSize(&tile)));
            probe->Destroy();
        }
        const int32_t columns = (1000 + tile - 1) / tile, rows = (700 + tile - 1) / tile;
        // At least one whole tile row lies before the cut, so a tile can be kept locked.
        ASSERT_GE(goodRows / tile, 1);

        std::vector<std::pair<int32_t, int32_t>> rowOrder;
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t column = 0; column < columns; ++column)
                rowOrder.push_back({column, row});
        // The four orders are row order, its reverse, and two shuffles from the fixed seed 7, so
        // failures repeat from run to run.
        std::vector<std::vector<std::pair<int32_t, int32_t>>> orders = {rowOrder, {rowOrder.rbegin(), rowOrder.rend()}};
        std::mt19937 random(7);
        for (int32_t i = 0; i < 2; ++i) {
            orders.push_back(rowOrder);
            std::shuffle(orders.back().begin(), orders.back().end(), random);
        }

        for (size_t o = 0; o < orders.size(); ++o) {
            SCOPED_TRACE(testing::Message() << "tile bytes " << c.tileBytes << " budget " << c.budgetTiles
                                            << " order " << o);
            Memory in(cut);
            IVorlatLoad* load = nullptr;
            ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
            ASSERT_EQ(0, Cause(load->AttachStream(in.get(), nullptr, 0, 0)));
            ASSERT_EQ(0, Cause(load->PrepareToLoad(own.manager)));
            auto* source = dynamic_cast<IVorlatDataSource*>(load);
            int32_t tileSize = 0, rowBytes = 0;
            ASSERT_EQ(0, Cause(source->GetTileSize(&tileSize)));
            ASSERT_EQ(tile, tileSize);
            ASSERT_EQ(0, Cause(source->GetRowBytes(&rowBytes)));

            // The rows of a locked tile that differ from the intact file.
            auto wrongIn = [&](const void* bits, int32_t column, int32_t row) {
                const auto* pixels = static_cast<const uint8_t*>(bits);
                const int32_t left = column * tile, bytes = (std::min(1000, left + tile) - left) * 3;
                int32_t wrong = 0;
                for (int32_t y = row * tile; y < std::min(700, (row + 1) * tile); ++y)
                    wrong += std::memcmp(pixels + (y - row * tile) * rowBytes, intact.data.data() + (y * 1000 + left) * 3, bytes) != 0;
                return wrong;
            };
            void* kept = nullptr;
            std::pair<int32_t, int32_t> keptTile;
            for (int32_t round = 0; round < 2; ++round)
                for (const auto& [column, row] : orders[o]) {
                    SCOPED_TRACE(testing::Message() << "round " << round << " tile " << column << "," << row);
                    // A tile counts as before the cut only if all its rows end by `goodRows`. A
                    // tile straddling the cut must fail like one wholly past it.
                    const bool beforeTheCut = (row + 1) * tile <= goodRows;
                    void* bits = nullptr;
                    const int32_t error = Cause(source->LockTile(&bits, column, row, nullptr));
                    if (!beforeTheCut) {
                        EXPECT_EQ(kErrJpegDataShort, error);
                        EXPECT_EQ(nullptr, bits);
                        continue;
                    }
                    ASSERT_EQ(0, error);
                    EXPECT_EQ(0, wrongIn(bits, column, row));
                    // The first tile that reads is kept locked for both rounds. When it comes
                    // round again it is locked once more and unlocked once, so one lock stays held
                    // until the end.
                    if (!kept) {
                        kept = bits;
                        keptTile = {column, row};
                    } else {
                        EXPECT_EQ(0, Cause(source->UnlockTile(column, row)));
                    }
                }
            ASSERT_NE(nullptr, kept);
            // The kept buffer must still hold right pixels after every other tile was locked,
            // unlocked and possibly reclaimed.
            EXPECT_EQ(0, wrongIn(kept, keptTile.first, keptTile.second));
            EXPECT_EQ(0, Cause(source->UnlockTile(keptTile.first, keptTile.second)));
            load->DetachStream();
            load->Destroy();
        }
    }
}

TEST(JpegReader, ComponentsNamedRgbAreStoredWithoutConversion)
{
    Pipeline pipeline;
    const Bytes file = SmallFile(pipeline, 3, 5);
    Segments s(file);
    Bytes& sof = s.Body(0xFFC0);
    Bytes& sos = s.Body(0xFFDA);
    for (int i = 0; i < 3; ++i)
        sof[6 + 3 * i] = sos[1 + 2 * i] = static_cast<uint8_t>(72 + i);
    const Pixels converted = Decode(pipeline, file).pixels;
    const Decoded raw = Decode(pipeline, s.Build());
    ASSERT_EQ(0, raw.error);
    for (int32_t y = 0; y < converted.height; y += 3)
        for (int32_t x = 0; x < converted.width; x += 3) {
            // The converted pixel's luma from the BT.601 weights lies within 3 of the raw first
            // channel. So the raw file keeps the coded luma component as it is rather than
            // converting it to RGB.
            const double luma = 0.299 * converted.At(x, y, 0) + 0.587 * converted.At(x, y, 1) + 0.114 * converted.At(x, y, 2);
            EXPECT_NEAR(luma, raw.pixels.At(x, y, 0), 3.0);
        }
}

namespace {

// An Exif body whose IFD 0 holds one entry, a profile (0x8773) of the given
// type, count and value offset; `profile` follows the IFD, at offset 26.
Bytes ExifWithProfileEntry(bool big, uint16_t type, uint32_t count, uint32_t offset, const std::string& profile)
{
    // The header is followed by IFD 0 at offset 8: a count of 1, one 12-byte entry and a next-IFD
    // offset of 0. That is 8 + 2 + 12 + 4 = 26 bytes, where the profile bytes go. `put` writes in
    // the chosen byte order.
    Bytes b = big ? Text("MM\0*", 4) : Text("II*\0", 4);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * (big ? bytes - 1 - i : i))));
    };
    put(8, 4);
    put(1, 2);
    put(0x8773, 2), put(type, 2), put(count, 4), put(offset, 4);
    put(0, 4);
    b.insert(b.end(), profile.begin(), profile.end());
    return b;
}

} // namespace

// A JPEG's profile is the one its APP2 segments carry. The profile entry of
// its Exif block's IFD 0 stands in only where APP2 carries none, and an
// entry that cannot be taken (LONG of no values, or bytes past the block's
// end) says nothing of the JPEG's profile: no fault. Both byte orders.
TEST(JpegReader, TheProfileIsTheApp2OneAndAnExifEntryNeverFaultsIt)
{
    Pipeline pipeline;
    const Bytes file = SmallFile(pipeline, 3);
    const std::string app2 = "the APP2 profile", exif = "the Exif profile";
    auto chunk = [](uint8_t sequence, uint8_t count, const std::string& data) {
        return Concat({Text("ICC_PROFILE\0", 12), Bytes{sequence, count}, Bytes(data.begin(), data.end())});
    };
    enum Entry { kLongOfNone, kPastTheEnd, kGood };
    enum App2 { kNone, kWhole, kOneOfTwo };
    const struct {
        const char* name;
        Entry entry;
        App2 app2;
        std::string profile;  // empty: no tag
        bool fault;
    } cases[] = {
        {"LONG of no values, APP2 whole", kLongOfNone, kWhole, app2, false},
        {"bytes past the end, APP2 whole", kPastTheEnd, kWhole, app2, false},
        {"LONG of no values, no APP2", kLongOfNone, kNone, "", false},
        {"bytes past the end, no APP2", kPastTheEnd, kNone, "", false},
        {"good entry, APP2 whole", kGood, kWhole, app2, false},
        {"good entry, APP2 one chunk of two", kGood, kOneOfTwo, "", true},
        {"good entry, no APP2", kGood, kNone, exif, false},
    };
    for (const bool big : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (big ? ", big-endian" : ", little-endian"));
            Bytes body = Text("Exif\0\0", 6);
            // One case gives a LONG entry of no values with a large offset. Another claims 400
            // undefined bytes at 26 while only 16 follow. The good one claims exactly the 16 bytes
            // of "the Exif profile".
            const Bytes tiff = c.entry == kLongOfNone  ? ExifWithProfileEntry(big, 4, 0, 0x7FFFFFF0u, "")
                               : c.entry == kPastTheEnd ? ExifWithProfileEntry(big, 7, 400, 26, exif)
                                                        : ExifWithProfileEntry(big, 7, 16, 26, exif);
            body.insert(body.end(), tiff.begin(), tiff.end());
            Segments s(file);
            s.Insert(0, 0xFFE1, body);
            // The APP2 chunk follows the Exif segment. As one chunk of two it is an incomplete set
            // that faults, even though the Exif entry could be taken.
            if (c.app2 == kWhole)
                s.Insert(1, 0xFFE2, chunk(1, 1, app2));
            if (c.app2 == kOneOfTwo)
                s.Insert(1, 0xFFE2, chunk(1, 2, app2));
            Store store;
            ASSERT_EQ(0, Parse(s.Build(), store.tags).error);
            EXPECT_EQ(c.profile, StoredProfile(store.tags));
            EXPECT_EQ(c.fault, store.tags->IsExist(kTagProfileFault, 0));
        }
}

namespace {

// A little-endian Exif body: IFD 0 with Make, the Exif IFD with the time of
// shooting, the GPS IFD with the latitude reference, and IFD 1 with a JPEG thumbnail.
Bytes ExifBody(const char* make, const Bytes& thumbnail)
{
    // All values are little-endian. IFD 0 at 8 holds three entries, so 2 + 36 + 4 = 42 bytes,
    // ending at 50 where the 6 Make bytes go. The Exif IFD is at 56 and takes 18 bytes, so the
    // date goes at 74 and ends at 94. The GPS IFD is at 94 and ends at 112. IFD 1 is at 112, takes
    // 42 bytes, and is followed by the thumbnail at 154.
    Bytes b;
    auto u16 = [&](uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        u16(tag), u16(type), u32(count), u32(value);
    };
    b = Text("II*\0\x08\0\0\0", 8);
    u16(3), entry(0x10F, 2, 6, 50), entry(0x8769, 4, 1, 56), entry(0x8825, 4, 1, 94), u32(112);
    b.insert(b.end(), make, make + 6);
    u16(1), entry(0x9003, 2, 20, 74), u32(0);
    const Bytes date = Text("2024:01:02 03:04:05", 20);
    b.insert(b.end(), date.begin(), date.end());
    // The latitude reference, count 2, fits in the value field itself, so no offset is needed.
    u16(1), entry(0x0001, 2, 2, 'N'), u32(0);
    // IFD 1 gives the thumbnail's offset 154 and its length. The next-IFD offset of 0 ends the
    // chain.
    u16(3), entry(0x103, 3, 1, 6), entry(0x201, 4, 1, 154), entry(0x202, 4, 1, uint32_t(thumbnail.size())), u32(0);
    b.insert(b.end(), thumbnail.begin(), thumbnail.end());
    return Concat({Text("Exif\0\0", 6), b});
}

std::string TagText(IVorlatTagControl* tags, TagId id)
{
    if (!tags->IsExist(id, 0))
        return "(none)";
    // The buffer is the tag's full size. Returning via `c_str()` cuts the string at its first NUL,
    // so the terminator is not part of the result.
    std::string text(tags->GetTagSize(id, 0), '\0');
    EXPECT_EQ(0, Cause(tags->GetTagValue(id, kTagTypeText, static_cast<uint32_t>(text.size()), text.data(), 0)));
    return text.c_str();
}

uint32_t TagLong(IVorlatTagControl* tags, TagId id)
{
    uint32_t value = 0;
    EXPECT_EQ(0, Cause(tags->GetTagValue(id, kTagTypeLongs, 4, &value, 0)));
    return value;
}

} // namespace

// The Exif segment is read by the TIFF reader: its tags reach the store and
// its thumbnail answers the thumbnail calls. Only the first Exif segment counts.
TEST(JpegReader, ExifSegmentGivesItsTagsAndThumbnail)
{
    Pipeline pipeline;
    const Bytes main = SmallFile(pipeline, 3, 4, 40, 24);
    const Pixels small = MakePhoto(16, 12, 3, 5);
    Segments s(main);
    // Two Exif segments differ in their Make. Only the first is read, so "Maker" must come back
    // and "Other" never.
    s.Insert(0, 0xFFE1, ExifBody("Maker", Encode(pipeline, small, 5)));
    s.Insert(1, 0xFFE1, ExifBody("Other", Encode(pipeline, small, 5)));

    Store store;
    Memory in(s.Build());
    CJpegReader reader(in.get(), store.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    EXPECT_EQ("Maker", TagText(store.tags, 0x10F));
    EXPECT_EQ("2024:01:02 03:04:05", TagText(store.tags, 0x9003));
    EXPECT_TRUE(store.tags->IsExist(0x30001, 0));  // the GPS directory's latitude reference
    // These three tags come from the frame header, 40 x 24, even with an Exif block present.
    EXPECT_EQ(40u, TagLong(store.tags, 0x10000));
    EXPECT_EQ(24u, TagLong(store.tags, 0x10001));
    EXPECT_EQ(32u, TagLong(store.tags, 0x10002));  // the frame's pixels, not the Exif directory's

    ASSERT_EQ(1, reader.GetThumbnailCount());
    int32_t width = 0, height = 0, space = 0;
    EXPECT_EQ(0, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(0, Cause(reader.GetThumbnailHeight(1, &height)));
    EXPECT_EQ(0, Cause(reader.GetThumbnailColorSpace(1, &space)));
    EXPECT_EQ(16, width);
    EXPECT_EQ(12, height);
    EXPECT_EQ(32, space);
    // The second Exif segment's thumbnail does not count, so index 2 is not supported.
    EXPECT_EQ(kErrNotSupported, Cause(reader.GetThumbnailWidth(2, &width)));
    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.LoadThumbnail(1, image)));
    EXPECT_GE(Psnr(small, Pipeline::PixelsOf(image)), 40.0);
    IVorlatImage* full = pipeline.NewImage();
    ASSERT_EQ(0, Cause(reader.BeginLoadImage(full)));
    while (!reader.IsFinished())
        ASSERT_EQ(0, Cause(reader.Execute()));
    EXPECT_EQ(0, MaxDifference(Decode(pipeline, main).pixels, Pipeline::PixelsOf(full)));
    image->Destroy();
    full->Destroy();
}

// A broken Exif block costs its tags and thumbnail, never the image.
TEST(JpegReader, BrokenExifBlockLeavesTheImageReadable)
{
    Pipeline pipeline;
    const Bytes main = SmallFile(pipeline, 3, 4, 40, 24);
    const Bytes good = ExifBody("Maker", Encode(pipeline, MakePhoto(16, 12, 3, 5), 5));
    // Byte 10 of the body is TIFF byte 4, the low byte of the first IFD's offset, which is
    // little-endian. One copy sets it to 0xF0 and another to 0.
    Bytes firstIfdPastEnd = good;
    firstIfdPastEnd[10] = 0xF0;
    Bytes firstIfdZero = good;
    firstIfdZero[10] = 0;
    Bytes cut = good;
    // The 20 TIFF bytes are the 8-byte header, the entry count, and 10 of the first 12-byte entry.
    cut.resize(6 + 20);  // IFD 0 runs past the segment
    struct Case {
        const char* what;
        Bytes body;
    } const cases[] = {
        {"no TIFF header", Text("Exif\0\0", 6)},
        {"bad magic", Concat({Text("Exif\0\0II\x2B\0\x08\0\0\0", 14)})},
        {"first IFD at 0", firstIfdZero},
        {"first IFD past the segment", firstIfdPastEnd},
        {"IFD cut by the segment's end", cut},
    };
    for (const Case& c : cases) {
        Segments s(main);
        s.Insert(0, 0xFFE1, c.body);
        Store store;
        Memory in(s.Build());
        CJpegReader reader(in.get(), store.tags);
        // Each broken block still lets `LoadTags` succeed, leaving no thumbnail but the frame's
        // tags. The image then decodes the same as the file without Exif.
        ASSERT_EQ(0, Cause(reader.LoadTags())) << c.what;
        EXPECT_EQ(0, reader.GetThumbnailCount()) << c.what;
        EXPECT_EQ(40u, TagLong(store.tags, 0x10000)) << c.what;
        EXPECT_EQ(32u, TagLong(store.tags, 0x10002)) << c.what;
        IVorlatImage* full = pipeline.NewImage();
        ASSERT_EQ(0, Cause(reader.BeginLoadImage(full))) << c.what;
        while (!reader.IsFinished())
            ASSERT_EQ(0, Cause(reader.Execute())) << c.what;
        EXPECT_EQ(0, MaxDifference(Decode(pipeline, main).pixels, Pipeline::PixelsOf(full))) << c.what;
        full->Destroy();
    }
}

#include "fileio/tests/jpeg_scans_file.h"

// Through the loader, as its interface allows: a file of several scans whose
// second scan, after two tables defined between scans, names tables no
// segment defined is refused when the loader prepares the image and at every
// begin after, with the same error.
TEST(JpegReader, SeveralScansRefusedAtPreparingAreRefusedAlikeAtEveryBeginAfter)
{
    Pipeline pipeline;
    // The two tables are joined into one run of bytes that the second scan carries between scans.
    Bytes between = ScanFileTable(0, 1);
    const Bytes ac = ScanFileTable(1, 1);
    between.insert(between.end(), ac.begin(), ac.end());
    ScanFileOptions options;
    options.width = 64;
    options.height = 48;
    // The file has three scans, and the second one carries the joined tables.
    const Bytes file = ScanFileOf({{{1}, 0x00, {}, 0}, {{2}, 0x22, between, 0}, {{3}, 0x11, {}, 0}}, options);

    Memory in(file);
    IVorlatLoad* load = nullptr;
    ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
    ASSERT_EQ(0, Cause(load->AttachStream(in.get(), nullptr, 0, 0)));
    // The refusal comes already at `PrepareToLoad`, with the Huffman-table error.
    EXPECT_EQ(kErrJpegNoHuffmanTable, Cause(load->PrepareToLoad(pipeline.Manager())));
    // Two rounds of both begin calls, with and without a scale of 2, must each return the same
    // error as preparing did.
    for (int round = 0; round < 2; ++round) {
        IVorlatImage* image = pipeline.NewImage();
        EXPECT_EQ(kErrJpegNoHuffmanTable, Cause(load->BeginLoadImage(image)));
        EXPECT_EQ(kErrJpegNoHuffmanTable, Cause(load->BeginLoadImage(image, 2)));
        image->Destroy();
    }
    load->DetachStream();
    load->Destroy();
}

// Through the loader: a load begun without a scale is a full-size load, also
// after one at a reduced scale, both as bands into an image of the caller's
// and as tiles of the prepared loader.
TEST(JpegReader, ALoadBegunWithoutAScaleIsFullSizeAfterOneAtAReducedScale)
{
    Pipeline pipeline;
    constexpr int32_t kWidth = 300, kHeight = 200;
    const Bytes file = Encode(pipeline, MakePhoto(kWidth, kHeight, 3, 4), 2);
    const Pixels intact = Decode(pipeline, file).pixels;
    for (uint32_t n : {2u, 4u, 8u}) {
        SCOPED_TRACE(testing::Message() << "first at 1/" << n);
        Memory in(file);
        IVorlatLoad* load = nullptr;
        ASSERT_EQ(0, Cause(IVorlatLoad::CreateLoad(&load)));
        ASSERT_EQ(0, Cause(load->AttachStream(in.get(), nullptr, 0, 0)));
        // A scale of 0 calls the overload that takes no scale. The steps run until the loader
        // finishes or an error comes back.
        const auto loadInto = [&](IVorlatImage* image, uint32_t scale) {
            int32_t error = Cause(scale ? load->BeginLoadImage(image, scale) : load->BeginLoadImage(image));
            while (!error && !load->IsFinished())
                error = Cause(load->Execute());
            return error;
        };
        IVorlatImage* reduced = pipeline.NewImage();
        ASSERT_EQ(0, loadInto(reduced, n));
        // The reduced load equals the direct decode at that scale byte for byte.
        EXPECT_EQ(Decode(pipeline, file, static_cast<int32_t>(n)).pixels.data, Pipeline::PixelsOf(reduced).data);
        reduced->Destroy();

        IVorlatImage* full = pipeline.NewImage();
        // Begun without a scale after a reduced load, the load must be full size again.
        ASSERT_EQ(0, loadInto(full, 0));
        EXPECT_EQ(0, MaxDifference(intact, Pipeline::PixelsOf(full)));
        full->Destroy();

        IVorlatImage* again = pipeline.NewImage();  // the last begin before the prepare at 1/n
        ASSERT_EQ(0, loadInto(again, n));
        again->Destroy();
        // Preparing after a reduced begin must still give a full 300 x 200 source.
        ASSERT_EQ(0, Cause(load->PrepareToLoad(pipeline.Manager())));
        auto* source = dynamic_cast<IVorlatDataSource*>(load);
        int32_t width = 0, height = 0, tile = 0, rowBytes = 0;
        ASSERT_EQ(0, Cause(source->GetSize(&width, &height)));
        EXPECT_EQ(kWidth, width);
        EXPECT_EQ(kHeight, height);
        ASSERT_EQ(0, Cause(source->GetTileSize(&tile)));
        ASSERT_EQ(0, Cause(source->GetRowBytes(&rowBytes)));
        ASSERT_GT(tile, 0);
        int32_t refused = 0, wrong = 0;
        // Every tile of the prepared loader must lock and equal the intact full-size decode. Any
        // refusal or differing byte is counted and must stay 0.
        for (int32_t row = 0; row * tile < height; ++row)
            for (int32_t column = 0; column * tile < width; ++column) {
                void* bits = nullptr;
                if (Cause(source->LockTile(&bits, column, row, nullptr))) {
                    ++refused;
                    continue;
                }
                const auto* pixels = static_cast<const uint8_t*>(bits);
                for (int32_t y = row * tile; y < std::min(height, (row + 1) * tile); ++y)
                    for (int32_t x = column * tile; x < std::min(width, (column + 1) * tile); ++x)
                        for (int32_t k = 0; k < 3; ++k)
                            wrong += pixels[(y - row * tile) * rowBytes + (x - column * tile) * 3 + k] != intact.At(x, y, k);
                EXPECT_EQ(0, Cause(source->UnlockTile(column, row)));
            }
        EXPECT_EQ(0, refused);
        EXPECT_EQ(0, wrong);
        load->DetachStream();
        load->Destroy();
    }
}
