// The JPEG writer through the saver, and the update that copies a file with new metadata.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "fileio/VorlatLoad.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/jpeg_error.h"
#include "fileio/jpeg_reader.h"
#include "fileio/jpeg_writer.h"
#include "fileio/tests/jpeg_scans_file.h"
#include "fileio/tests/jpeg_test_util.h"
#include "fileio/tests/test_files.h"

using namespace jpeg_test;
using namespace quarnite;

namespace {

using Bytes = std::vector<uint8_t>;

// Owns a tag control for one scope. Tests fill it before a save or an update, or read into it
// after a load.
struct Store {
    IVorlatTagControl* tags = nullptr;
    Store() { EXPECT_EQ(0, Cause(IVorlatTagControl::CreateTagControl(&tags))); }
    ~Store() { tags->Destroy(); }
    void SetProfile(size_t size)
    {
        Bytes profile(size);
        // The profile is the pattern i * 7 modulo 256. The tests check its size and where it
        // lands, not its content.
        for (size_t i = 0; i < size; ++i)
            profile[i] = static_cast<uint8_t>(i * 7);
        // ASSERT inside a void helper only returns from the helper, and the calling test goes on.
        ASSERT_EQ(0, Cause(tags->AddTag(0x8773)));
        ASSERT_EQ(0, Cause(tags->SetTagValue(0x8773, kTagTypeBytes, static_cast<uint32_t>(size), profile.data(), 0)));
    }
    void SetIptc(const Bytes& block)
    {
        ASSERT_EQ(0, Cause(tags->AddTag(0x83BB)));
        // The request names item 1 and points at the raw block. The same item, asked for with a
        // null buffer, is used later to learn the block's size.
        TagItemRequest request = {1, static_cast<uint32_t>(block.size()), const_cast<uint8_t*>(block.data())};
        ASSERT_EQ(0, Cause(tags->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    }
};

// The markers and lengths of a file's segments up to and including SOS.
std::vector<std::pair<uint32_t, uint32_t>> Markers(const Bytes& file)
{
    // Unlike Segments, only the marker and the length field (which counts its own two bytes) are
    // kept.
    std::vector<std::pair<uint32_t, uint32_t>> out;
    size_t at = 2;
    while (at + 4 <= file.size()) {
        const uint32_t marker = file[at] << 8 | file[at + 1];
        const uint32_t length = file[at + 2] << 8 | file[at + 3];
        out.push_back({marker, length});
        at += 2 + length;
        if (marker == 0xFFDA)
            break;
    }
    return out;
}

Bytes Save(Pipeline& pipeline, const Pixels& pixels, IVorlatTagControl* tags, int32_t format, int32_t level,
           int32_t* error, IVorlatImage* thumbnail = nullptr, double resolution = 72)
{
    // Room is four times the pixel bytes plus 1 << 18 = 262144 bytes.
    Memory out(Bytes(pixels.data.size() * 4 + (1 << 18), 0), false);
    CJpegWriter writer(out.get(), tags, format, level);
    IVorlatImage* image = pipeline.ImageOf(pixels);
    // The resolution is set on the image before BeginSave, and the JFIF test reads it back from
    // the APP0 density.
    EXPECT_EQ(0, Cause(image->SetResolution(resolution)));
    // The thumbnail goes in as the only data source. Without one, the count passed is 0 and the
    // slot holds a null pointer.
    IVorlatDataSource* sources[1] = {thumbnail};
    *error = Cause(writer.BeginSave(image, sources, thumbnail ? 1 : 0));
    while (!*error && !writer.IsFinished())
        *error = Cause(writer.Execute());
    image->Destroy();
    // error must point at a valid int. On failure the written bytes are dropped and an empty
    // vector is returned.
    return *error ? Bytes() : out.Written();
}

} // namespace

// JFIF: SOI, APP0 JFIF, APP0 JFXX, APP1 Exif, the ICC chunks and APP13, in
// that order; the Exif block follows the APP0 segments that must lead the file.
TEST(JpegWriter, WritesJfifWithThumbnailExifProfileAndIptcInOrder)
{
    Pipeline pipeline;
    Store store;
    // 65518 bytes take two APP2 chunks, each with a 14-byte head (the 12-byte identifier with its
    // zero, sequence and count). The first holds 65517 bytes, length 2 + 14 + 65517 = 65533. The
    // second holds the 1 byte left, length 2 + 14 + 1 = 17.
    store.SetProfile(65518);
    store.SetIptc({0x1C, 0x02, 0x78, 0x00, 0x03, 'a', 'b', 'c'});
    ASSERT_EQ(0, Cause(store.tags->AddTag(0x10F)));
    ASSERT_EQ(0, Cause(store.tags->SetTagValue(0x10F, kTagTypeText, 6, "Maker", 0)));
    IVorlatImage* thumbnail = pipeline.ImageOf(MakePhoto(16, 12, 3, 1));
    int32_t error = -1;
    const Pixels source = MakePhoto(40, 30, 3, 3);
    // The resolution of 299.9 is checked below to land as 299 in the JFIF density.
    const Bytes file = Save(pipeline, source, store.tags, kFormatJpeg, 3, &error, thumbnail, 299.9);
    thumbnail->Destroy();
    ASSERT_EQ(0, error);
    const auto markers = Markers(file);
    ASSERT_GE(markers.size(), 8u);
    EXPECT_EQ(0xFFE0u, markers[0].first);
    EXPECT_EQ(16u, markers[0].second);
    // Offset 6 is past SOI (2), the marker (2) and the length (2), where the identifier begins.
    EXPECT_EQ(0, std::memcmp(file.data() + 6, "JFIF\0", 5));
    // The X density sits 12 bytes into the APP0: marker 2, length 2, identifier 5, version 2,
    // units 1.
    EXPECT_EQ(299, file[2 + 12] << 8 | file[2 + 13]);  // density truncated
    EXPECT_EQ(0xFFE0u, markers[1].first);
    // The JFIF APP0 spans 2 + 16 = 18 bytes from offset 2, so the second segment starts at 20 and
    // its identifier 4 bytes later.
    EXPECT_EQ(0, std::memcmp(file.data() + 2 + 18 + 4, "JFXX\0", 5));
    EXPECT_EQ(0xFFE1u, markers[2].first);
    // The third segment starts after SOI, the 18-byte JFIF APP0, and the JFXX APP0 of 2 plus its
    // length bytes.
    const size_t exifAt = 2 + 18 + 2 + markers[1].second;
    EXPECT_EQ(0, std::memcmp(file.data() + exifAt + 4, "Exif\0\0", 6));
    EXPECT_EQ(0xFFE2u, markers[3].first);
    EXPECT_EQ(65533u, markers[3].second);
    EXPECT_EQ(0xFFE2u, markers[4].first);
    EXPECT_EQ(17u, markers[4].second);  // the one byte left
    EXPECT_EQ(0xFFEDu, markers[5].first);
    EXPECT_EQ(0xFFDBu, markers[6].first);

    // Read back: the thumbnail, the Exif tags, the profile and the pixels.
    Memory in(file);
    Store back;
    CJpegReader reader(in.get(), back.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    EXPECT_EQ(1, reader.GetThumbnailCount());
    // 6 is "Maker" with its terminating zero.
    EXPECT_EQ(6u, back.tags->GetTagSize(0x10F, 0));
    EXPECT_EQ(65518u, back.tags->GetTagSize(0x8773, 0));
    EXPECT_TRUE(back.tags->IsExist(0x83BB, 0));
    EXPECT_GE(Psnr(source, Decode(pipeline, file).pixels), 35.0);

    // A grey JFIF file and one without a tag store carry the block as well.
    for (int32_t channels : {1, 3}) {
        const Bytes plain = Save(pipeline, MakePhoto(9, 9, channels, 1), nullptr, kFormatJpeg, 5, &error);
        ASSERT_EQ(0, error);
        const auto segments = Markers(plain);
        ASSERT_GE(segments.size(), 3u);
        EXPECT_EQ(0xFFE0u, segments[0].first);
        EXPECT_EQ(0xFFE1u, segments[1].first);
        EXPECT_EQ(0xFFDBu, segments[2].first);
        const Decoded decoded = Decode(pipeline, plain);
        ASSERT_EQ(0, decoded.error);
        EXPECT_EQ(channels, decoded.pixels.channels);
    }
}

TEST(JpegWriter, RefusesWhatItCannotWrite)
{
    Pipeline pipeline;
    int32_t error = 0;
    Save(pipeline, MakePhoto(8, 8, 1, 1), nullptr, kFormatExifJpeg, 3, &error);
    EXPECT_EQ(kErrBadArgument, error);  // Exif JPEG is colour only
    Save(pipeline, MakePhoto(8, 8, 3, 1), nullptr, 0x40, 3, &error);
    EXPECT_EQ(kErrBadArgument, error);
    // Level 6 is refused, while levels 2 to 5 are used elsewhere in these tests.
    Save(pipeline, MakePhoto(8, 8, 3, 1), nullptr, kFormatJpeg, 6, &error);
    EXPECT_EQ(kErrBadArgument, error);
}

namespace {
// The size passed counts the terminating zero, so "Maker" is stored as 6 bytes.
void SetText(IVorlatTagControl* tags, TagId id, const std::string& text)
{
    EXPECT_EQ(0, Cause(tags->AddTag(id)));
    EXPECT_EQ(0, Cause(tags->SetTagValue(id, kTagTypeText, static_cast<uint32_t>(text.size() + 1), text.c_str(), 0)));
}
} // namespace

// Exif JPEG: SOI, the Exif block made by the TIFF writer, then the coded image;
// the block reads back through the reader with its tags and thumbnail.
TEST(JpegWriter, WritesExifJpegThatReadsBack)
{
    Pipeline pipeline;
    Store store;
    SetText(store.tags, 0x10F, "Maker");
    SetText(store.tags, 0x9003, "2024:01:02 03:04:05");
    IVorlatImage* thumbnail = pipeline.ImageOf(MakePhoto(32, 24, 3, 1));
    int32_t error = -1;
    const Pixels source = MakePhoto(40, 30, 3, 3);
    const Bytes file = Save(pipeline, source, store.tags, kFormatExifJpeg, 3, &error, thumbnail);
    thumbnail->Destroy();
    ASSERT_EQ(0, error);
    const auto markers = Markers(file);
    ASSERT_GE(markers.size(), 2u);
    EXPECT_EQ(0xFFE1u, markers[0].first);
    // There is no APP0 here, so the Exif identifier sits at offset 6, inside the first segment.
    EXPECT_EQ(0, std::memcmp(file.data() + 6, "Exif\0\0", 6));
    EXPECT_EQ(0xFFDBu, markers[1].first);

    Memory in(file);
    Store back;
    CJpegReader reader(in.get(), back.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    for (TagId id : {TagId{0x10F}, TagId{0x9003}})
        EXPECT_EQ(store.tags->GetTagSize(id, 0), back.tags->GetTagSize(id, 0)) << id;
    ASSERT_EQ(1, reader.GetThumbnailCount());
    int32_t width = 0;
    // The first thumbnail is asked for with index 1, while the count is 1.
    EXPECT_EQ(0, Cause(reader.GetThumbnailWidth(1, &width)));
    EXPECT_EQ(32, width);
    EXPECT_GE(Psnr(source, Decode(pipeline, file).pixels), 35.0);
}

// An Exif block that one segment cannot hold fails the save, and the stream
// goes back to where the file began.
TEST(JpegWriter, ExifBlockTooLargeFailsAtTheStart)
{
    Pipeline pipeline;
    Store store;
    // A 70000-character text cannot fit one segment, whose 16-bit length leaves at most 65533 body
    // bytes.
    SetText(store.tags, 0x10E, std::string(70000, 'x'));
    IVorlatImage* image = pipeline.ImageOf(MakePhoto(16, 16, 3, 3));
    for (int32_t format : {kFormatExifJpeg, kFormatJpeg}) {
        Memory out(Bytes(1 << 20, 0), false);
        const uint8_t lead[3] = {1, 2, 3};
        // Three bytes written first mark where the file begins inside the stream.
        ASSERT_EQ(0, Cause(out.get()->SaveFromMemory(lead, 3)));
        {
            // The writer lives in its own scope, so it is destroyed before the position is read.
            CJpegWriter writer(out.get(), store.tags, format, 3);
            EXPECT_EQ(kErrJpegBlockTooLarge, Cause(writer.BeginSave(image, nullptr, 0))) << format;
        }
        int32_t at = -1;
        EXPECT_EQ(0, Cause(out.get()->Tell(&at)));
        // Position 3 shows the stream was put back to where the file began, for both formats.
        EXPECT_EQ(3, at) << format;
    }
    image->Destroy();
}

TEST(JpegUpdate, CopiesTheScanAndPutsNewMetadataBeforeIt)
{
    Pipeline pipeline;
    // A freshly encoded file is loaded, given a profile and an IPTC block, and updated. Everything
    // from SOS on must be identical to the input.
    const Bytes original = Encode(pipeline, MakePhoto(33, 21, 3, 5), 2);
    Memory in(original);
    Store store;
    CJpegReader reader(in.get(), store.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    // 65517 profile bytes fit in one chunk: 2 + 14 + 65517 = 65533.
    store.SetProfile(65517);
    store.SetIptc({1, 2, 3, 4, 5, 6, 7});
    Memory out(Bytes(original.size() + (1 << 18), 0), false);
    ASSERT_EQ(0, Cause(reader.Update(out.get())));
    const Bytes updated = out.Written();
    const auto markers = Markers(updated);
    ASSERT_GE(markers.size(), 3u);
    const size_t sos = markers.size() - 1;
    EXPECT_EQ(0xFFDAu, markers[sos].first);
    EXPECT_EQ(0xFFEDu, markers[sos - 1].first);
    // 36 = 2 length bytes + 14 for the Photoshop identifier + a 12-byte resource header (signature
    // 4, id 2, empty name with pad 2, size 4) + 7 data bytes + 1 pad byte.
    EXPECT_EQ(36u, markers[sos - 1].second);  // 7 bytes of IPTC and a pad byte
    EXPECT_EQ(0xFFE2u, markers[sos - 2].first);
    EXPECT_EQ(65533u, markers[sos - 2].second);
    // From the scan header on, the bytes are those of the input.
    size_t sosAt = 2;
    // The last entry is SOS, so summing every other segment from offset 2 gives where the
    // original's SOS header begins.
    for (const auto& m : Markers(original))
        if (m.first != 0xFFDA)
            sosAt += 2 + m.second;
    // The tail compared covers the SOS header, the coded data and EOI.
    const size_t fromOriginal = original.size() - sosAt;
    EXPECT_TRUE(std::equal(original.end() - static_cast<std::ptrdiff_t>(fromOriginal), original.end(),
                           updated.end() - static_cast<std::ptrdiff_t>(fromOriginal)));

    // Updating the updated file with a new profile replaces the old one, once.
    Memory again(updated);
    Store second;
    CJpegReader reread(again.get(), second.tags);
    ASSERT_EQ(0, Cause(reread.LoadTags()));
    EXPECT_EQ(65517u, second.tags->GetTagSize(0x8773, 0));
    // A 100-byte profile needs one chunk, so finding exactly one APP2 means the old chunk was
    // dropped, not kept beside the new one.
    second.SetProfile(100);
    Memory out2(Bytes(updated.size() + 4096, 0), false);
    ASSERT_EQ(0, Cause(reread.Update(out2.get())));
    size_t chunks = 0;
    for (const auto& m : Markers(out2.Written()))
        chunks += m.first == 0xFFE2;
    EXPECT_EQ(1u, chunks);
    // Both files decoding to the same bytes shows the coded image went across untouched.
    EXPECT_EQ(0, MaxDifference(Decode(pipeline, original).pixels, Decode(pipeline, out2.Written()).pixels));
}

TEST(JpegUpdate, RefusesWithoutATagStoreOrAParsableFile)
{
    Pipeline pipeline;
    const Bytes original = Encode(pipeline, MakePhoto(16, 16, 1, 5), 2);
    Memory in(original);
    // A reader with no tag store cannot update, and it must write nothing.
    CJpegReader without(in.get(), nullptr);
    Memory out(Bytes(4096, 0), false);
    EXPECT_EQ(kErrState, Cause(without.Update(out.get())));
    EXPECT_TRUE(out.Written().empty());
    Bytes broken = original;
    broken[3] = 0xC2;  // the first segment becomes a progressive frame header
    Memory bad(broken);
    Store store;
    CJpegReader reader(bad.get(), store.tags);
    // CheckUpdate takes no output stream, so the refusal is found without writing anything.
    EXPECT_EQ(kErrJpegMarker, Cause(reader.CheckUpdate()));
}

TEST(JpegUpdate, RewritesTheIptcResourceAndKeepsTheOthers)
{
    Pipeline pipeline;
    const Bytes plain = Encode(pipeline, MakePhoto(16, 16, 1, 5), 4);
    // The layout is signature 8BIM, id, an empty name padded to two bytes, then a four-byte size
    // with only its low byte set, so data must stay under 256 bytes. The data follows, with a pad
    // byte when its size is odd.
    auto resource = [](uint16_t id, const Bytes& data) {
        Bytes out = {'8', 'B', 'I', 'M', static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0, 0, 0, 0, 0,
                     static_cast<uint8_t>(data.size())};
        out.insert(out.end(), data.begin(), data.end());
        if (data.size() % 2)
            out.push_back(0);
        return out;
    };
    Bytes body = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    const Bytes first = resource(0x0404, {9, 9, 9});
    const Bytes other = resource(0x03ED, {1, 2, 3, 4});
    body.insert(body.end(), first.begin(), first.end());
    body.insert(body.end(), other.begin(), other.end());
    // The file is SOI, the hand-made APP13, then the plain file without its own SOI.
    Bytes file = {0xFF, 0xD8, 0xFF, 0xED, static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>(body.size() + 2)};
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), plain.begin() + 2, plain.end());

    Memory in(file);
    Store store;
    CJpegReader reader(in.get(), store.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    // Only the IPTC block changes in the store. The 0x03ED resource is expected to come through as
    // it was.
    store.SetIptc({5, 6, 7, 8});
    Memory out(Bytes(file.size() + 1024, 0), false);
    ASSERT_EQ(0, Cause(reader.Update(out.get())));
    const Bytes updated = out.Written();
    Bytes expected = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    const Bytes replaced = resource(0x0404, {5, 6, 7, 8});
    expected.insert(expected.end(), replaced.begin(), replaced.end());
    expected.insert(expected.end(), other.begin(), other.end());
    // The APP13 stays first, right after SOI, so its body starts at offset 6.
    ASSERT_GT(updated.size(), 6 + expected.size());
    EXPECT_EQ(0xED, updated[3]);
    EXPECT_EQ(expected.size() + 2, static_cast<size_t>(updated[4] << 8 | updated[5]));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), updated.begin() + 6));
}

// The first Exif segment is written anew from the current tags by the Exif
// reader; an XMP APP1 and the scan are copied unchanged.
TEST(JpegUpdate, RewritesTheExifSegmentAndCopiesOtherApp1)
{
    Pipeline pipeline;
    Store store;
    SetText(store.tags, 0x10F, "Maker");
    IVorlatImage* thumbnail = pipeline.ImageOf(MakePhoto(32, 24, 3, 1));
    int32_t error = -1;
    Bytes file = Save(pipeline, MakePhoto(40, 30, 3, 3), store.tags, kFormatExifJpeg, 3, &error, thumbnail);
    thumbnail->Destroy();
    ASSERT_EQ(0, error);
    // The end of the Exif APP1 (the first segment) is SOI 2 + marker 2 + the length field's count.
    const size_t exifEnd = 4 + Markers(file)[0].second;
    const std::string xmpText = "http://ns.adobe.com/xap/1.0/";
    // The low length byte is 2 + 28 + 6 = 36: the 28-byte identifier, then a zero and a five-byte
    // packet.
    Bytes xmp = {0xFF, 0xE1, 0, static_cast<uint8_t>(2 + xmpText.size() + 6)};
    xmp.insert(xmp.end(), xmpText.begin(), xmpText.end());
    xmp.insert(xmp.end(), {0, '<', 'x', '/', '>', ' '});
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(exifEnd), xmp.begin(), xmp.end());

    Memory in(file);
    Store tags;
    CJpegReader reader(in.get(), tags.tags);
    ASSERT_EQ(0, Cause(reader.LoadTags()));
    // A longer maker changes the size of the Exif block, so everything after it in the output
    // moves.
    SetText(tags.tags, 0x10F, "A longer maker name");
    Memory out(Bytes(1 << 20, 0), false);
    ASSERT_EQ(0, Cause(reader.Update(out.get())));
    const Bytes updated = out.Written();

    // The XMP segment must appear intact somewhere in the output.
    EXPECT_NE(updated.end(), std::search(updated.begin(), updated.end(), xmp.begin(), xmp.end()));
    // The last 200 bytes are taken to lie inside the coded data, which is copied unchanged.
    const size_t scan = file.size() - 200;
    ASSERT_GT(updated.size(), 200u);
    EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(scan), file.end(), updated.end() - 200));
    const auto markers = Markers(updated);
    ASSERT_GE(markers.size(), 2u);
    EXPECT_EQ(0xFFE1u, markers[0].first);
    // The two leading segments are both APP1: the rebuilt Exif one, then the XMP one.
    EXPECT_EQ(0xFFE1u, markers[1].first);

    Memory again(updated);
    Store back;
    CJpegReader second(again.get(), back.tags);
    ASSERT_EQ(0, Cause(second.LoadTags()));
    EXPECT_EQ(tags.tags->GetTagSize(0x10F, 0), back.tags->GetTagSize(0x10F, 0));
    EXPECT_EQ(1, second.GetThumbnailCount());
}

namespace {
// A whole segment: marker, length and body.
Bytes Segment(uint32_t marker, const Bytes& body)
{
    // The length field counts its own two bytes, so it holds body size + 2.
    Bytes out = {static_cast<uint8_t>(marker >> 8), static_cast<uint8_t>(marker),
                 static_cast<uint8_t>((body.size() + 2) >> 8), static_cast<uint8_t>(body.size() + 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Copies exactly size bytes, embedded zeros included, where a copy of a C string would stop at the
// first zero.
Bytes Text(const char* text, size_t size) { return Bytes(text, text + size); }

// The file with the segments put right after its SOI.
Bytes WithSegments(const Bytes& file, std::initializer_list<Bytes> segments)
{
    // The new segments go right after SOI, ahead of everything the file had.
    Bytes out(file.begin(), file.begin() + 2);
    for (const Bytes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), file.begin() + 2, file.end());
    return out;
}

// The bodies of the segments before the scan, in order.
std::vector<std::pair<uint32_t, Bytes>> Bodies(const Bytes& file)
{
    std::vector<std::pair<uint32_t, Bytes>> out;
    size_t at = 2;
    for (const auto& [marker, length] : Markers(file)) {
        // A body runs from 4 bytes past its marker to the end its length field gives.
        out.push_back({marker, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                     file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length))});
        at += 2 + length;
    }
    return out;
}

// IFD 0 and the Exif IFD of the first Exif segment: tag to the first value of
// each SHORT or LONG entry.
struct ExifDirectories {
    bool found = false;
    std::map<uint16_t, uint32_t> ifd0, exif;
};

ExifDirectories ReadExifDirectories(const Bytes& file)
{
    ExifDirectories out;
    Bytes tiff;
    for (const auto& [marker, body] : Bodies(file))
        if (marker == 0xFFE1 && body.size() > 14 && std::memcmp(body.data(), "Exif\0\0", 6) == 0) {
            tiff.assign(body.begin() + 6, body.end());
            break;
        }
    if (tiff.empty())
        return out;
    // 'M' marks big-endian byte order, and anything else is read as little-endian.
    const bool big = tiff[0] == 'M';
    auto get = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(tiff.at(at + i)) << (8 * (big ? bytes - 1 - i : i));
        return v;
    };
    auto read = [&](uint32_t offset, std::map<uint16_t, uint32_t>* entries) {
        // An IFD is a 2-byte count followed by 12-byte entries: tag 2, type 2, count 4, value 4.
        // Only a value stored in the entry's own value field is read.
        for (uint32_t i = 0, n = get(offset, 2); i < n; ++i) {
            const size_t at = offset + 2 + 12 * i;
            const uint32_t type = get(at + 2, 2);
            // Type 3 (SHORT) reads 2 bytes of the value field and type 4 (LONG) reads all 4. Every
            // other type is skipped.
            if (type == 3 || type == 4)
                (*entries)[static_cast<uint16_t>(get(at, 2))] = get(at + 8, type == 3 ? 2 : 4);
        }
    };
    out.found = true;
    // The offset of IFD 0 is stored at byte 4 of the TIFF header.
    read(get(4, 4), &out.ifd0);
    // Tag 34665 holds the offset of the Exif IFD.
    if (out.ifd0.count(34665))
        read(out.ifd0[34665], &out.exif);
    return out;
}

void SetOrientation(IVorlatTagControl* tags, bool mirrored, double rotation)
{
    // The flip is stored as a 4-byte long and the rotation as an 8-byte double, the same shapes
    // the tests read back.
    const uint32_t flip = mirrored ? 1 : 0;
    ASSERT_EQ(0, Cause(tags->AddTag(kTagFlip)));
    ASSERT_EQ(0, Cause(tags->SetTagValue(kTagFlip, kTagTypeLongs, 4, &flip, 0)));
    ASSERT_EQ(0, Cause(tags->AddTag(kTagRotation)));
    ASSERT_EQ(0, Cause(tags->SetTagValue(kTagRotation, kTagTypeDoubles, 8, &rotation, 0)));
}

std::string TextOf(IVorlatTagControl* tags, TagId id)
{
    if (!tags->IsExist(id, 0))
        return "(none)";
    std::string text(tags->GetTagSize(id, 0), '\0');
    EXPECT_EQ(0, Cause(tags->GetTagValue(id, kTagTypeText, static_cast<uint32_t>(text.size()), text.data(), 0)));
    // c_str cuts the string at the stored terminator, so the returned text leaves the zero out.
    return text.c_str();
}

std::string Caption(IVorlatTagControl* tags)
{
    if (!tags->IsExist(0x83BB, 0))
        return "(none)";
    TagItemRequest request = {kTagIptcCaption, 0, nullptr};
    // The first call, with a null buffer, only learns the caption's size into request.size. The
    // second fills a buffer one byte larger, so a terminator stays.
    EXPECT_EQ(0, Cause(tags->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    std::vector<char> text(request.size + 1, '\0');
    request.data = text.data();
    EXPECT_EQ(0, Cause(tags->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    return text.data();
}

// The file read into a new store, updated after `change` edited the store.
template <typename Change>
Bytes Updated(const Bytes& file, Change change)
{
    Memory in(file);
    Store store;
    CJpegReader reader(in.get(), store.tags);
    EXPECT_EQ(0, Cause(reader.LoadTags()));
    // change runs between LoadTags and Update, so it edits the tags just read from the file.
    change(store.tags);
    // Room is the input size plus 1 << 17 = 131072 bytes.
    Memory out(Bytes(file.size() + (1 << 17), 0), false);
    EXPECT_EQ(0, Cause(reader.Update(out.get())));
    return out.Written();
}
} // namespace

// The orientation and the Exif image size stay in the Exif block of a saved
// file and of one updated with a changed tag: a metadata-only update must not
// turn the photograph back or lose its size.
TEST(JpegUpdate, KeepsTheOrientationAndTheExifImageSize)
{
    Pipeline pipeline;
    // Each case pairs a mirror flag and a rotation with the Exif orientation expected in IFD 0. 90
    // degrees gives 6, mirrored 270 gives 7, and 180 gives 3, here for a JFIF save.
    struct Case {
        int32_t format;
        bool mirrored;
        double rotation;
        uint32_t orientation;
    } cases[] = {
        {kFormatExifJpeg, false, 90, 6},
        {kFormatExifJpeg, true, 270, 7},
        {kFormatJpeg, false, 180, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", orientation " << c.orientation);
        Store store;
        SetText(store.tags, 0x10F, "Maker");
        SetOrientation(store.tags, c.mirrored, c.rotation);
        int32_t error = -1;
        const Bytes file = Save(pipeline, MakePhoto(40, 30, 3, 3), store.tags, c.format, 3, &error);
        ASSERT_EQ(0, error);
        // The saved file, and an update that only adds an artist, must both keep these entries.
        for (const Bytes& written : {file, Updated(file, [](IVorlatTagControl* tags) { SetText(tags, 0x13B, "Someone"); })}) {
            const ExifDirectories exif = ReadExifDirectories(written);
            ASSERT_TRUE(exif.found);
            // A missing entry reads as 0, which no case expects.
            EXPECT_EQ(c.orientation, exif.ifd0.count(274) ? exif.ifd0.at(274) : 0u);
            EXPECT_EQ(40u, exif.exif.count(0xA002) ? exif.exif.at(0xA002) : 0u);
            EXPECT_EQ(30u, exif.exif.count(0xA003) ? exif.exif.at(0xA003) : 0u);
        }
        // Read back, the orientation is the one saved.
        Memory in(Updated(file, [](IVorlatTagControl*) {}));
        Store back;
        CJpegReader reader(in.get(), back.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        uint32_t flip = 9;
        double rotation = -1;
        EXPECT_EQ(0, Cause(back.tags->GetTagValue(kTagFlip, kTagTypeLongs, 4, &flip, 0)));
        EXPECT_EQ(0, Cause(back.tags->GetTagValue(kTagRotation, kTagTypeDoubles, 8, &rotation, 0)));
        EXPECT_EQ(c.mirrored ? 1u : 0u, flip);
        EXPECT_EQ(c.rotation, rotation);
    }
}

// A file without an Exif segment gets one when the store holds tags for it,
// after SOI and the APP0 segments that must lead the file and before every
// other segment; a store without such tags adds none.
TEST(JpegUpdate, MakesTheExifSegmentOfAFileWithoutOne)
{
    Pipeline pipeline;
    const Bytes plain = Encode(pipeline, MakePhoto(24, 16, 3, 2), 3);
    const Bytes jfif = Segment(0xFFE0, {'J', 'F', 'I', 'F', 0, 1, 2, 1, 0, 72, 0, 72, 0, 0});
    const Bytes jfxx = Segment(0xFFE0, {'J', 'F', 'X', 'X', 0, 0x12, 1, 1, 10, 20, 30});
    const Bytes comment = Segment(0xFFFE, Text("note", 4));
    // markers lists the segments expected before the first DQT. The Exif APP1 follows only the
    // APP0 segments that lead the file, so with a comment first it lands right after SOI.
    struct Case {
        const char* name;
        Bytes file;
        bool artist;
        std::vector<uint32_t> markers;  // up to the quantisation tables
    } cases[] = {
        {"SOI only", plain, true, {0xFFE1}},
        {"JFIF, JFXX and a comment", WithSegments(plain, {jfif, jfxx, comment}), true, {0xFFE0, 0xFFE0, 0xFFE1, 0xFFFE}},
        {"comment first", WithSegments(plain, {comment, jfif}), true, {0xFFE1, 0xFFFE, 0xFFE0}},
        {"no tag for Exif", WithSegments(plain, {jfif, comment}), false, {0xFFE0, 0xFFFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes updated = Updated(c.file, [&](IVorlatTagControl* tags) {
            if (c.artist)
                SetText(tags, 0x13B, "Someone");
        });
        std::vector<uint32_t> markers;
        // Collection stops at the first DQT.
        for (const auto& m : Markers(updated))
            if (m.first != 0xFFDB)
                markers.push_back(m.first);
            else
                break;
        EXPECT_EQ(c.markers, markers);
        Memory in(updated);
        Store back;
        CJpegReader reader(in.get(), back.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        // TextOf gives "(none)" where no artist was stored.
        EXPECT_EQ(c.artist ? "Someone" : "(none)", TextOf(back.tags, 0x13B));
        if (c.artist) {
            const ExifDirectories exif = ReadExifDirectories(updated);
            // The new Exif block carries the image size, 24 by 16.
            EXPECT_EQ(24u, exif.exif.count(0xA002) ? exif.exif.at(0xA002) : 0u);
            EXPECT_EQ(16u, exif.exif.count(0xA003) ? exif.exif.at(0xA003) : 0u);
        }
        // The coded image must decode to the same pixels before and after the update.
        EXPECT_EQ(0, MaxDifference(Decode(pipeline, c.file).pixels, Decode(pipeline, updated).pixels));
    }
}

// The IPTC block is read from its resource wherever it stands in the
// Photoshop segment, and an update replaces that resource in place, name
// kept, while every other resource goes over byte for byte.
TEST(JpegUpdate, FindsAndReplacesTheIptcResourceWhereverItStands)
{
    Pipeline pipeline;
    const Bytes plain = Encode(pipeline, MakePhoto(16, 16, 1, 5), 4);
    // The name is a Pascal string (length byte, then text) padded to an even total: "" takes 2
    // bytes and "abc" takes 4. The size is four big-endian bytes.
    auto resource = [](uint16_t id, const std::string& name, const Bytes& data) {
        Bytes out = {'8', 'B', 'I', 'M', static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                     static_cast<uint8_t>(name.size())};
        out.insert(out.end(), name.begin(), name.end());
        if (name.size() % 2 == 0)
            out.push_back(0);
        for (int shift : {24, 16, 8, 0})
            out.push_back(static_cast<uint8_t>(data.size() >> shift));
        out.insert(out.end(), data.begin(), data.end());
        if (data.size() % 2)
            out.push_back(0);
        return out;
    };
    // A single dataset holding the 3-byte text Old, which Caption reads back below.
    const Bytes oldIptc = {0x1C, 0x02, 0x78, 0x00, 0x03, 'O', 'l', 'd'};
    const Bytes resolution = resource(0x03ED, "", {0, 72, 0, 0, 0, 1, 0, 1, 0, 72, 0, 0, 0, 1, 0, 1});
    const Bytes other = resource(0x0425, "digest", Bytes(16, 7));
    // 14 bytes: the 13-character text and its terminating zero.
    const Bytes head = Text("Photoshop 3.0", 14);
    struct Case {
        const char* name;
        std::vector<Bytes> before, after;  // the resources around the IPTC one
        std::string iptcName;
    } cases[] = {
        {"first", {}, {resolution}, ""},
        {"second", {resolution}, {}, ""},
        {"between two, named", {resolution}, {other}, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the APP13 body around any IPTC block, so one layout serves both the input file
        // and the expected output.
        auto segment = [&](const Bytes& iptc) {
            Bytes body = head;
            for (const Bytes& r : c.before)
                body.insert(body.end(), r.begin(), r.end());
            const Bytes own = resource(0x0404, c.iptcName, iptc);
            body.insert(body.end(), own.begin(), own.end());
            for (const Bytes& r : c.after)
                body.insert(body.end(), r.begin(), r.end());
            return body;
        };
        const Bytes file = WithSegments(plain, {Segment(0xFFED, segment(oldIptc))});
        Bytes newIptc;
        const Bytes updated = Updated(file, [&](IVorlatTagControl* tags) {
            EXPECT_EQ("Old", Caption(tags));
            const std::string text = "New caption";
            TagItemRequest request{kTagIptcCaption, static_cast<uint32_t>(text.size() + 1), const_cast<char*>(text.c_str())};
            ASSERT_EQ(0, Cause(tags->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
            // Item 1 is the whole IPTC block. A null buffer first learns its size, then a second
            // call copies it, so the expected body holds exactly what the store will write.
            TagItemRequest raw{1, 0, nullptr};
            ASSERT_EQ(0, Cause(tags->GetTagValue(0x83BB, kTagTypeIptc, sizeof raw, &raw, 0)));
            newIptc.resize(raw.size);
            raw.data = newIptc.data();
            ASSERT_EQ(0, Cause(tags->GetTagValue(0x83BB, kTagTypeIptc, sizeof raw, &raw, 0)));
        });
        const auto bodies = Bodies(updated);
        ASSERT_FALSE(bodies.empty());
        EXPECT_EQ(0xFFEDu, bodies[0].first);
        // The body must match byte for byte: the other resources and the IPTC resource's name
        // unchanged, only its data new.
        EXPECT_EQ(segment(newIptc), bodies[0].second);
        Memory in(updated);
        Store back;
        CJpegReader reader(in.get(), back.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        EXPECT_EQ("New caption", Caption(back.tags));
    }
}

// Only the ICC profile's own APP2 segments are replaced (by the current
// profile, where the first of them stood); every other APP2 goes over as it is.
TEST(JpegUpdate, ReplacesOnlyTheProfileAmongTheApp2Segments)
{
    Pipeline pipeline;
    const Bytes plain = Encode(pipeline, MakePhoto(16, 16, 3, 5), 4);
    const Bytes mpf = Segment(0xFFE2, {'M', 'P', 'F', 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x00, 0xB0, 7, 0, 4, 0,
                                       0, 0, '0', '1', '0', '0', 0, 0, 0, 0});
    const Bytes other = Segment(0xFFE2, Text("FPXR\0\0\1\2", 8));
    // An ICC chunk is the 12-byte identifier with its zero, a sequence number, a chunk count, then
    // three data bytes.
    auto chunk = [](uint8_t sequence, uint8_t count) {
        Bytes body = Text("ICC_PROFILE", 12);
        body.insert(body.end(), {sequence, count, 'o', 'l', 'd'});
        return Segment(0xFFE2, body);
    };
    // The new profile stands where the first old chunk stood. With no old profile, it follows the
    // other APP2 segments.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> app2;  // the identifiers of the APP2 segments written
    } cases[] = {
        {"profile between others", WithSegments(plain, {mpf, chunk(1, 2), chunk(2, 2), other}), {"MPF", "ICC_PROFILE", "FPXR"}},
        {"profile first", WithSegments(plain, {chunk(1, 1), mpf}), {"ICC_PROFILE", "MPF"}},
        {"no profile", WithSegments(plain, {mpf}), {"MPF", "ICC_PROFILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes updated = Updated(c.file, [](IVorlatTagControl* tags) {
            ASSERT_EQ(0, Cause(tags->AddTag(0x8773)));
            ASSERT_EQ(0, Cause(tags->SetTagValue(0x8773, kTagTypeBytes, 3, "new", 0)));
        });
        std::vector<std::string> app2;
        for (const auto& [marker, body] : Bodies(updated))
            if (marker == 0xFFE2)
                app2.push_back(reinterpret_cast<const char*>(body.data()));
        EXPECT_EQ(c.app2, app2);
        // Each non-profile APP2 is in the output, byte for byte, exactly when it was in the input.
        for (const Bytes& kept : {mpf, other})
            EXPECT_EQ(std::search(c.file.begin(), c.file.end(), kept.begin(), kept.end()) != c.file.end(),
                      std::search(updated.begin(), updated.end(), kept.begin(), kept.end()) != updated.end());
        Memory in(updated);
        Store back;
        CJpegReader reader(in.get(), back.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        // Four zero bytes leave a terminator after the three profile bytes, for STREQ.
        char profile[4] = {};
        ASSERT_EQ(3u, back.tags->GetTagSize(0x8773, 0));
        EXPECT_EQ(0, Cause(back.tags->GetTagValue(0x8773, kTagTypeBytes, 3, profile, 0)));
        EXPECT_STREQ("new", profile);
    }
}

// An Exif IFD 0 that names no image part (no YCbCrPositioning, as some
// programs write it) still gives the JPEG's orientation and resolution, and an
// update keeps them.
TEST(JpegUpdate, KeepsTheOrientationOfAnExifBlockWithoutImageEntries)
{
    Pipeline pipeline;
    const Bytes plain = Encode(pipeline, MakePhoto(24, 16, 3, 2), 3);
    // IFD 0: Orientation 6, XResolution 300/1, ResolutionUnit inch.
    Bytes exif = Text("Exif\0\0II*\0\x08\0\0\0", 14);
    // The IFD at offset 8 spans 2 + 3 * 12 + 4 = 42 bytes, so the XResolution rational follows at
    // offset 50: 300 over 1. The next-IFD offset is 0.
    const Bytes ifd = {3, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0x1A, 1, 5, 0, 1, 0, 0, 0, 50, 0, 0, 0,
                       0x28, 1, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x2C, 1, 0, 0, 1, 0, 0, 0};
    exif.insert(exif.end(), ifd.begin(), ifd.end());
    const Bytes file = WithSegments(plain, {Segment(0xFFE1, exif)});
    for (const Bytes& written : {file, Updated(file, [](IVorlatTagControl* tags) { SetText(tags, 0x13B, "Someone"); })}) {
        Memory in(written);
        Store back;
        CJpegReader reader(in.get(), back.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        double rotation = -1, resolution = -1;
        EXPECT_EQ(0, Cause(back.tags->GetTagValue(kTagRotation, kTagTypeDoubles, 8, &rotation, 0)));
        EXPECT_EQ(0, Cause(back.tags->GetTagValue(kTagResolution, kTagTypeDoubles, 8, &resolution, 0)));
        // Orientation 6 reads back as a rotation of 90.
        EXPECT_EQ(90.0, rotation);
        EXPECT_EQ(300.0, resolution);
    }
}

namespace {
// `file` with one to three fill bytes before every marker: those of the
// segments up to the first scan header and, in the rest, every 0xFF that
// starts a marker (the segments between scans of these files hold no 0xFF).
// `scanAt` is where the first scan header begins in the result.
Bytes WithFillBytes(const Bytes& file, size_t* scanAt)
{
    Bytes out(file.begin(), file.begin() + 2);
    size_t at = 2;
    int fill = 0;
    for (bool scan = false; !scan;) {
        // The runs of fill bytes cycle through 1, 2 and 3 bytes, with one counter shared by the
        // whole file.
        out.insert(out.end(), static_cast<size_t>(1 + fill++ % 3), 0xFF);
        // Once the segment reached is SOS, the loop copies it and then ends.
        scan = file[at + 1] == 0xDA;
        // scanAt points at the SOS marker itself, just after its fill bytes.
        if (scan)
            *scanAt = out.size();
        // A segment ends at at + 2 + its length field.
        const size_t end = at + 2 + (static_cast<size_t>(file[at + 2]) << 8 | file[at + 3]);
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    for (; at < file.size(); ++at) {
        // Past SOS, only a 0xFF followed by a non-zero byte starts a marker. 0xFF 0x00 is a
        // stuffed data byte and gets no fill.
        if (file[at] == 0xFF && at + 1 < file.size() && file[at + 1] != 0x00)
            out.insert(out.end(), static_cast<size_t>(1 + fill++ % 3), 0xFF);
        out.push_back(file[at]);
    }
    return out;
}

// `file` updated file to file through the library's loader, as a program
// stores changed tags: a new profile of 1000 bytes and an artist, for which
// a file without an Exif segment gets one.
int32_t UpdateThroughLoader(const Bytes& file, Bytes* updated)
{
    const std::string folder = fileio_test::ScratchFolder("jpeg_update_fill");
    const std::string source = folder + "/in.jpg", target = folder + "/out.jpg";
    {
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    IVorlatFileStream* in = nullptr;
    IVorlatFileStream* out = nullptr;
    IVorlatLoad* load = nullptr;
    Store store;
    _VorlatFile name{};
    // Each step runs only while no error is recorded, so error ends up holding the first failure's
    // cause.
    int32_t error = Cause(IVorlatFileStream::CreateFileStream(&in));
    if (!error)
        error = Cause(IVorlatFileStream::CreateFileStream(&out));
    if (!error) {
        std::strncpy(name.path, source.c_str(), sizeof name.path - 1);
        in->SetFile(name);
        std::strncpy(name.path, target.c_str(), sizeof name.path - 1);
        out->SetFile(name);
        error = Cause(IVorlatLoad::CreateLoad(&load));
    }
    if (!error)
        error = Cause(load->AttachStream(in, store.tags, 0, 0));
    if (!error)
        error = Cause(load->LoadTags());
    if (!error) {
        store.SetProfile(1000);
        SetText(store.tags, 0x13B, "Someone");
        error = Cause(load->Update(out));
    }
    // Cleanup runs whatever failed: the load detaches its stream and is destroyed, and then each
    // stream that was made is destroyed.
    if (load) {
        load->DetachStream();
        load->Destroy();
    }
    for (IVorlatFileStream* stream : {in, out})
        if (stream)
            stream->Destroy();
    *updated = fileio_test::ReadFile(target);
    return error;
}
} // namespace

// Fill bytes may stand before any marker. An update reads them as the decoder
// does: the segments before the scan are rewritten without them, the coded
// image from the first scan header on (fill bytes between scans, before
// restart markers and before EOI with it) is copied byte for byte, and the
// file decodes to the very pixels of its twin without fill bytes.
TEST(JpegUpdate, ReadsFillBytesBeforeMarkersAndKeepsThePicture)
{
    Pipeline pipeline;
    Store maker;
    SetText(maker.tags, 0x10F, "Maker");
    IVorlatImage* thumbnail = pipeline.ImageOf(MakePhoto(32, 24, 3, 1));
    int32_t error = -1;
    const Bytes exif = Save(pipeline, MakePhoto(40, 30, 3, 3), maker.tags, kFormatExifJpeg, 3, &error, thumbnail);
    thumbnail->Destroy();
    ASSERT_EQ(0, error);
    // Restarting after each MCU puts many markers into the coded data for fill bytes to stand
    // before.
    ScanFileOptions restarts;
    restarts.restartEachMcu = true;
    restarts.width = 24;
    restarts.height = 16;
    const Bytes dht = ScanFileTable(0, 0);
    const struct {
        const char* name;
        Bytes twin;
    } cases[] = {
        {"one scan, no Exif segment", Encode(pipeline, MakePhoto(33, 21, 3, 5), 2)},
        {"Exif JPEG with a thumbnail", exif},
        {"three scans, a restart marker after each MCU, a DHT between scans",
         ScanFileOf({{{1}, 0x00, {}, 0}, {{2}, 0x00, dht, 0}, {{3}, 0x00, {}, 0}}, restarts)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t scanAt = 0;
        // file is the twin with fill bytes added, and scanAt is where its first SOS begins.
        const Bytes file = WithFillBytes(c.twin, &scanAt);
        const Decoded twin = Decode(pipeline, c.twin);
        ASSERT_EQ(0, twin.error);
        Bytes updated;
        const int32_t updateError = UpdateThroughLoader(file, &updated);
        EXPECT_EQ(0, updateError);
        // With no updated file there is nothing more to check, so the next case runs.
        if (updateError)
            continue;
        const Decoded decoded = Decode(pipeline, updated);
        ASSERT_EQ(0, decoded.error);
        // The pixels must equal those of the twin that has no fill bytes.
        EXPECT_EQ(twin.pixels.data, decoded.pixels.data);

        const auto markers = Markers(updated);
        ASSERT_FALSE(markers.empty());
        ASSERT_EQ(0xFFDAu, markers.back().first);
        size_t updatedScanAt = 2;
        // The segments before SOS are written without fill bytes, so their lengths sum to the
        // offset of SOS.
        for (size_t i = 0; i + 1 < markers.size(); ++i)
            updatedScanAt += 2 + markers[i].second;
        // From the SOS marker on, the output equals the filled input, keeping the fill bytes
        // between scans, before restart markers and before EOI.
        EXPECT_TRUE(std::equal(file.begin() + static_cast<std::ptrdiff_t>(scanAt), file.end(),
                               updated.begin() + static_cast<std::ptrdiff_t>(updatedScanAt), updated.end()));

        Memory in(updated);
        Store back;
        CJpegReader reader(in.get(), back.tags);
        ASSERT_EQ(0, Cause(reader.LoadTags()));
        // The profile and the artist set in UpdateThroughLoader are found again.
        EXPECT_EQ(1000u, back.tags->GetTagSize(0x8773, 0));
        EXPECT_EQ("Someone", TextOf(back.tags, 0x13B));
    }
}
