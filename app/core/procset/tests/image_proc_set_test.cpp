/*
 * Drives CQzImageProcSet's writer (GetSize, GetData), its masked reader (SetDataMasked) and
 * NormaliseGroupShape over hand-built blobs and oddly shaped groups. The helpers build a version-2
 * container and version-1 records with one layout: a 16-byte id, a 16-bit version and a 32-bit
 * little-endian length at offset 18 that counts everything after offset 18, so each record takes
 * 18 bytes plus its length. Most tests fill a set from a CQzRecordSettings, so a read lands
 * directly in the record's objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/procset/image_proc_set.h"
#include "app/core/procset/record_settings.h"
#include "app/core/testing/blob_test_util.h"

using namespace core_test;

namespace {

// Each string is a 16-byte class id in hex, used as the first 16 bytes of a container or a record.
const std::string kContainer = "40a9867a1be9d211a90a00aa00b1c1b7";
const std::string kFlip = "0632a476a217d411a90a00aa00b1c1b7";
const std::string kRotation = "0732a476a217d411a90a00aa00b1c1b7";
const std::string kExposureOn = "0332a476a217d411a90a00aa00b1c1b7";
const std::string kWhiteBalanceOn = "0432a476a217d411a90a00aa00b1c1b7";
const std::string kCurvesOn = "0132a476a217d411a90a00aa00b1c1b7";

// GetData must report exactly the byte count GetSize promised.
std::vector<uint8_t> Write(const CQzImageProcSet& set)
{
    std::vector<uint8_t> blob(static_cast<size_t>(set.GetSize()));
    EXPECT_EQ(set.GetData(blob.data(), static_cast<int32_t>(blob.size())), static_cast<int32_t>(blob.size()));
    return blob;
}

// The 300 by 200 default is the image size the size and resolution settings are read against.
int32_t Read(CQzImageProcSet& set, const std::vector<uint8_t>& blob, int32_t width = 300, int32_t height = 200)
{
    return set.SetDataMasked(blob.data(), static_cast<int32_t>(blob.size()), width, height);
}

// The length counts the 4-byte length field plus the payload, so a one-byte flag record uses 5 and
// is 23 bytes in all.
std::vector<uint8_t> Record(const std::string& id, uint32_t length, const std::string& payloadHex)
{
    std::vector<uint8_t> record = FromHex(id + "0100" + "00000000" + payloadHex);
    PutU32(record, 18, length);
    return record;
}

// Same 22-byte header with version 2; its length, the blob size minus 18, covers every appended
// record.
std::vector<uint8_t> Container(const std::vector<std::vector<uint8_t>>& records)
{
    std::vector<uint8_t> blob = FromHex(kContainer + "0200" + "00000000");
    for (const auto& record : records)
        blob.insert(blob.end(), record.begin(), record.end());
    PutU32(blob, 18, static_cast<uint32_t>(blob.size() - 18));
    return blob;
}

TEST(ImageProcSet, EmptyContainerStillHoldsFlipRotationAndTheTwoOnRecords)
{
    CQzImageProcSet set;
    const std::vector<uint8_t> blob = Write(set);
    // A set with no objects still writes flip (23 bytes), rotation (24) and the exposure and white
    // balance on records (23 each): 22 + 23 + 24 + 23 + 23 = 115, and the length 0x61 = 97 = 115 -
    // 18.
    EXPECT_EQ(Hex(blob), kContainer + "0200" + "61000000" + kFlip + "0100" + "05000000" + "00" + kRotation + "0100" +
                             "06000000" + "0000" + kExposureOn + "0100" + "05000000" + "00" + kWhiteBalanceOn +
                             "0100" + "05000000" + "00");
    EXPECT_EQ(blob.size(), 115u);
    EXPECT_EQ(set.componentsDone, kProcFlip | kProcRotation);
    EXPECT_EQ(set.enablesDone, kProcExposure | kProcWhiteBalance);
}

TEST(ImageProcSet, MeasuresEverySelectedRecordAndWritesOnlyWhatFits)
{
    CQzRecordSettings record;
    CQzImageProcSet set;
    record.FillProcSet(set);
    // 22 for the header, three 23-byte on records for unsharp mask, curves and colour balance, 23
    // for flip, 24 for rotation, and 23 each for the exposure and white balance on records; no
    // noise reduction or name record is counted.
    const int32_t expected = 22 + 3 * 23 + record.usm.GetSize() + record.curves.GetSize() +
                             record.colourBalance.GetSize() + 23 + 24 + record.sizeRes.GetSize() + 23 +
                             record.exposure.GetSize() + 23 + record.whiteBalance.GetSize();
    EXPECT_EQ(set.GetData(nullptr, 0), expected);

    const std::vector<uint8_t> whole = Write(set);
    // 100 bytes: the unsharp mask records and the curves on record fit, the
    // curves group does not, and nothing after it is written.
    std::vector<uint8_t> part(110, 0xCD);
    // A short buffer still returns the full size; writing stops at the first record that does not
    // fit, the header length covers only what was written, and the bytes after it keep 0xCD.
    EXPECT_EQ(set.GetData(part.data(), 100), expected);
    const size_t fitted = 22 + 23 + static_cast<size_t>(record.usm.GetSize()) + 23;
    ASSERT_LE(fitted, 100u);
    ASSERT_GT(fitted + static_cast<size_t>(record.curves.GetSize()), 100u);
    EXPECT_EQ(Hex({part.begin(), part.begin() + 18}), Hex({whole.begin(), whole.begin() + 18}));
    EXPECT_EQ(U32At(part, 18), fitted - 18);
    EXPECT_EQ(part[fitted], 0xCD);
    EXPECT_EQ(set.componentsDone, kProcUsm);
    EXPECT_EQ(set.enablesDone, kProcUsm | kProcCurves);
}

TEST(ImageProcSet, FreshRecordRoundTrips)
{
    CQzRecordSettings written;
    written.sizeRes = CQzSizeRes(300, 200);
    written.sizeRes.SetPixelWidth(150);
    written.curvesOn = 1;
    written.rotation = 180;
    written.flip = 1;
    written.name = "Evening";
    written.whiteBalance.gain1 = 1.25;
    written.whiteBalance.mode = 1;
    CQzImageProcSet out;
    written.FillProcSet(out);
    const std::vector<uint8_t> blob = Write(out);

    CQzRecordSettings read;
    CQzImageProcSet in;
    read.FillProcSet(in);
    // Clearing the name shows that the name read back comes from the blob, not from the record the
    // set was filled from.
    in.name = "";
    EXPECT_EQ(Read(in, blob), static_cast<int32_t>(blob.size()));
    read.TakeFromProcSet(in);
    EXPECT_EQ(read.curvesOn, 1u);
    EXPECT_EQ(read.usmOn, 0u);
    EXPECT_EQ(read.rotation, 180);
    EXPECT_EQ(read.flip, 1);
    EXPECT_STREQ(read.name, "Evening");
    EXPECT_EQ(read.whiteBalance.gain1, 1.25);
    // Both groups keep four channels and curvesConverted stays 0, because a group already in shape
    // is not rebuilt.
    EXPECT_EQ(read.curves.GetChannelCount(), 4);
    EXPECT_EQ(read.colourBalance.GetChannelCount(), 4);
    EXPECT_EQ(in.curvesConverted, 0);
    EXPECT_EQ(read.sizeRes.GetCropRect(), written.sizeRes.GetCropRect());
    EXPECT_DOUBLE_EQ(read.sizeRes.GetPixelWidth(), 150.0);
    EXPECT_EQ(in.componentsDone, kProcUsm | kProcCurves | kProcColourBalance | kProcFlip | kProcRotation |
                                     kProcSizeRes | kProcExposure | kProcWhiteBalance | kProcName);
}

TEST(ImageProcSet, NameRecordAndTooLongNames)
{
    CQzImageProcSet set;
    set.componentMask = kProcName;
    set.enableMask = kProcExposure;
    set.name = "0123456789";
    const std::vector<uint8_t> blob = Write(set);
    // Header, the exposure on record, then the name.
    ASSERT_EQ(blob.size(), 22u + 23u + 33u);
    // 45 is the 22-byte header plus the 23-byte exposure on record; the name's length of 15 is the
    // 4-byte field plus ten characters and a terminator, which makes a 33-byte record.
    EXPECT_EQ(U32At(blob, 45 + 18), 15u);
    EXPECT_EQ(blob.back(), 0);

    // A name whose record would reach the 16-bit counted size is left out.
    set.name = std::string(CQzImageProcSet::kMaxRecordSize, 'n').c_str();
    EXPECT_EQ(set.GetSize(), 22 + 23);
    Write(set);
    EXPECT_EQ(set.componentsDone, 0u);
}

TEST(ImageProcSet, UnknownRecordsAreSkippedAndOnOffRecordsCount23Bytes)
{
    // The curves on record counts as 23 bytes whatever its length says; the unknown record is
    // skipped by its length of 12 (4 plus 8 payload bytes); the rotation bytes 5a 00 read as 90.
    const std::vector<uint8_t> blob = Container({
        Record(kCurvesOn, 99, "01"),  // its length field is ignored
        Record("00112233445566778899aabbccddeeff", 12, "0102030405060708"),
        Record(kRotation, 6, "5a00"),
        Record(kFlip, 5, "01"),
    });
    CQzRecordSettings record;
    CQzImageProcSet set;
    record.FillProcSet(set);
    EXPECT_EQ(Read(set, blob), static_cast<int32_t>(blob.size()));
    EXPECT_EQ(set.curvesOn, 1);
    EXPECT_EQ(set.rotation, 90);
    EXPECT_EQ(set.flip, 1);
    // Only the on records present in the blob set bits in enablesDone.
    EXPECT_EQ(set.enablesDone, kProcCurves);
}

TEST(ImageProcSet, RotationDecidesWhichWayTheImageSizeReachesTheSizeSettings)
{
    // A blank size blob takes the defaults of the size it is given.
    const std::vector<uint8_t> sizeBlob = Blob(CQzSizeRes());
    // The rotation record comes before the size blob, so it is already known when the size
    // settings take the image size. Given 300 by 200, the image width is 600 at 0 and 180 and 400
    // at 90, 270 and -90, since -90 % 180 is -90, not 0.
    for (const int16_t rotation : {0, 90, 180, 270, -90}) {
        const std::vector<uint8_t> blob = Container({
            Record(kRotation, 6, Hex({static_cast<uint8_t>(rotation), static_cast<uint8_t>(rotation >> 8)})),
            sizeBlob,
        });
        CQzSizeRes sizeRes;
        CQzImageProcSet set;
        set.sizeRes = &sizeRes;
        Read(set, blob, 300, 200);
        const bool swapped = rotation % 180 != 0;
        EXPECT_EQ(sizeRes.GetImageWidth(), swapped ? 400.0 : 600.0) << rotation;
        EXPECT_EQ(set.componentsDone & kProcSizeRes, kProcSizeRes);
    }
}

TEST(ImageProcSet, TwoChannelCurvesAreRebuiltAndUnsetGainsReset)
{
    CQzLutGroup twoChannels;
    twoChannels.SetKind(1);
    twoChannels.AddChannel(1, {255, 0, 0}, {}, {255, 0, 0});
    CQzWBAdjustment gains;
    gains.gain1 = 0.0;
    gains.gain2 = 1.5;
    gains.mode = 1;
    // Curves holding only a master and channel 1, plus gains whose gain1 is zero: the read
    // rebuilds curves to four channels and sets curvesConverted, and white balance comes back as
    // mode 2 with both gains 1.0, which drops gain2's 1.5.
    const std::vector<uint8_t> blob = Container({Blob(twoChannels), Blob(gains)});

    CQzRecordSettings record;
    CQzImageProcSet set;
    record.FillProcSet(set);
    Read(set, blob);
    EXPECT_EQ(set.curvesConverted, 1);
    ASSERT_EQ(record.curves.GetChannelCount(), 4);
    const auto* master = dynamic_cast<CQzLutChannel*>(record.curves.GetChannel(0));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetLightColour().green, 255u);
    EXPECT_EQ(dynamic_cast<CQzLutChannel*>(record.curves.GetChannel(2))->GetCurveColour().green, 255u);
    EXPECT_EQ(record.whiteBalance.mode, 2u);
    EXPECT_EQ(record.whiteBalance.gain1, 1.0);
    EXPECT_EQ(record.whiteBalance.gain2, 1.0);
}

TEST(ImageProcSet, VersionOneGainsTakeTheLegacyScales)
{
    // usm on, n 0; curves on, n 0; colour balance on, n 0; size n 0; flip; rotation; two gains.
    std::vector<uint8_t> blob = FromHex(kContainer + "0100" + "01" + "00000000" + "00" + "00000000" + "01" +
                                        "00000000" + "00000000" + "01" + "0000" + "0000000000000000" +
                                        "0000000000000000");
    // Version 1 has no length field and a fixed order of flags, counts and values, with the two
    // gains as doubles at the end. With scale 2.0, gain2's 0.8 reads as 1.6; with scale 0.0, gain1
    // comes back as 1.0.
    PutF64(blob, blob.size() - 16, 0.7);
    PutF64(blob, blob.size() - 8, 0.8);
    CQzWBAdjustment wb;
    CQzImageProcSet set;
    set.whiteBalance = &wb;
    set.legacyGainScale1 = 0.0;
    set.legacyGainScale2 = 2.0;
    EXPECT_EQ(Read(set, blob), static_cast<int32_t>(blob.size()));
    EXPECT_EQ(wb.mode, 1u);
    EXPECT_EQ(wb.gain1, 1.0);
    EXPECT_EQ(wb.gain2, 1.6);
    EXPECT_EQ(set.usmOn, 1);
    EXPECT_EQ(set.colourBalanceOn, 1);
    EXPECT_EQ(set.flip, 1);
    EXPECT_EQ(set.whiteBalanceOn, 1);
}

TEST(ImageProcSet, HostileContainersEndAndStayInsideTheBuffer)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
    } cases[] = {
        {"record counting 0 bytes", Container({Record("00112233445566778899aabbccddeeff", 65518, "")})},
        {"record shorter than its header", Container({Record("00112233445566778899aabbccddeeff", 2, "")})},
        {"length field past the buffer", [] {
             std::vector<uint8_t> b = Container({Record(kFlip, 5, "01")});
             PutU32(b, 18, 0xFFFFFFF0u);
             return b;
         }()},
        {"name without terminator", [] {
             // The name's four bytes are written with no terminator.
             std::vector<uint8_t> b = Container({Record("402946241ee7d411bff7000103208145", 8, "41424344")});
             return b;
         }()},
        {"record cut by the buffer", [] {
             std::vector<uint8_t> b = Container({Record(kRotation, 6, "5a00")});
             b.pop_back();
             return b;
         }()},
    };
    // For each case, the covered count must stay within the buffer; the exact-size copy puts any
    // overread just past the end of a heap block.
    for (const Case& c : cases) {
        CQzRecordSettings record;
        CQzImageProcSet set;
        record.FillProcSet(set);
        // An exactly sized heap block: the sanitizers see any read past it.
        std::vector<uint8_t> exact(c.blob);
        const int32_t covered = Read(set, exact);
        EXPECT_LE(covered, static_cast<int32_t>(exact.size())) << c.name;
    }
    // The unterminated name is still taken as its four bytes, a cut rotation record leaves
    // rotation as it was, and a container whose first id byte is changed is not recognised and
    // covers 0 bytes.
    CQzImageProcSet set;
    std::vector<uint8_t> named = Container({Record("402946241ee7d411bff7000103208145", 8, "41424344")});
    Read(set, named);
    EXPECT_STREQ(set.name, "ABCD");
    std::vector<uint8_t> cut = Container({Record(kRotation, 6, "5a00")});
    cut.pop_back();
    set.rotation = 0;
    Read(set, cut);
    EXPECT_EQ(set.rotation, 0);
    std::vector<uint8_t> foreign = Container({});
    foreign[0] ^= 1;
    EXPECT_EQ(Read(set, foreign), 0);
}

TEST(RecordSettings, GroupsOfAnotherShapeKeepTheirMasterOrAreRefused)
{
    // A master and a channel out of its place: the master is kept as it is,
    // the colour channels come fresh.
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        CQzLutGroup group;
        group.SetKind(kind);
        group.AddChannel(7, {}, {}, {});
        auto* master = static_cast<CQzLutChannel*>(group.GetChannel(0));
        master->EditWorkingSet().brightness = 0.5;
        master->EditWorkingSet().inputBlack = 0.2;
        ASSERT_TRUE(NormaliseGroupShape(group, kind));
        ASSERT_EQ(group.GetChannelCount(), 4);
        for (uint32_t id = 0; id < 4; ++id)
            EXPECT_EQ(group.GetChannel(static_cast<int32_t>(id))->GetChannelId(), id);
        EXPECT_EQ(static_cast<CQzLutChannel*>(group.GetChannel(0))->GetWorkingSet().inputBlack, 0.2);
        EXPECT_EQ(group.GetToneChannelById(1)->GetModifiedFlags(kLutInputBlack), 0u);
        EXPECT_EQ(static_cast<CQzLutChannel*>(group.GetChannel(0))->GetWorkingSet().brightness, 0.5);
    }
    // The first channel is no master: refused, nothing changed.
    CQzLutGroup group;
    // Channel 0 relabelled as id 2 fails the master check, so the group is refused and keeps its
    // two channels.
    group.GetChannel(0)->SetChannelId(2);
    group.AddChannel(1, {}, {}, {});
    EXPECT_FALSE(NormaliseGroupShape(group, 1));
    EXPECT_EQ(group.GetChannelCount(), 2);
    // Four channels in their places stay as they are.
    CQzRecordSettings record;
    // A gamma set on channel 3 of a new record's curves survives, since a group already in shape
    // is returned untouched.
    record.curves.GetToneChannelById(3)->SetGamma(2.0);
    EXPECT_TRUE(NormaliseGroupShape(record.curves, 1));
    EXPECT_EQ(record.curves.GetToneChannelById(3)->GetWorkingSet().gamma, 2.0);
}


}  // namespace
