/*
 * Tests for the settings-file writers and readers. They cover the table of facts each kind
 * carries, the exact bytes of bare and container files, round trips for every kind, reads that end
 * early, files refused without touching the target, and writes that fail without leaving anything
 * behind. Expected bytes are built by hand from hex with FromHex and compared as hex strings with
 * what the writers produce. Every test writes its scratch files first and reads them back
 * afterwards, all in one folder under TESS_SCRATCH_DIR. A port_test::ShortReads object cuts short
 * the reads of files with its extension for as long as it lives.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/procset/palette_settings_file.h"
#include "app/core/procset/record_settings.h"
#include "app/core/testing/blob_test_util.h"
#include "port/tests/short_reads.h"

using namespace core_test;

namespace {

// These ids are spliced into the hand-built fixtures below. Each is 32 hex characters, that is 16
// bytes, and the container id must open every container file, as the check at the end of the
// round-trip test shows.
const std::string kContainer = "40a9867a1be9d211a90a00aa00b1c1b7";
const std::string kCurvesOn = "0132a476a217d411a90a00aa00b1c1b7";
const std::string kWhiteBalanceOn = "0432a476a217d411a90a00aa00b1c1b7";
const std::string kNoiseReduction = "e0136f9219acd411bff7000103208145";

// The folder is created on every call, so any single test can run alone. The file itself is not
// created here.
std::string Scratch(const std::string& name)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/palette_settings_file";
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

// The old file is removed first, so every write starts a new file. An empty vector leaves an empty
// file, which the "empty" refusal case depends on.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::remove(path.c_str());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A missing or unreadable file gives an empty vector, because the stream fails and the iterator
// starts at its end.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A one-byte on/off record: id, version 1, counted size 5, the value.
std::string OnOff(const std::string& id, int value)
{
    // The value byte is 01 for any nonzero value and 00 for zero. The version and size are
    // little-endian, so 1 is 0100 and 5 is 05000000.
    return id + "0100" + "05000000" + (value ? "01" : "00");
}

std::vector<uint8_t> Container(const std::string& recordsHex)
{
    // The header is the 16-byte id, then version 2 as "0200", then a four-byte length at offset 18
    // that starts as a placeholder. PutU32 then sets that length to the count of bytes from offset
    // 18 to the end, which includes the length field itself. With no records the blob is 22 bytes
    // long and the length is 4.
    std::vector<uint8_t> blob = FromHex(kContainer + "0200" + "00000000" + recordsHex);
    PutU32(blob, 18, static_cast<uint32_t>(blob.size() - 18));
    return blob;
}

TEST(PaletteSettingsFile, KindsCarryTheirExtensionsStringsAndBits)
{
    // The expected facts of each kind. The first two kinds alone expect a nonzero componentMissing
    // and groupKind. The Image Adjustment bit, 0xE7 (231), is the OR of the other bits: 1 | 2 | 4
    // | 32 | 64 | 128.
    struct Case {
        SettingsFileKind kind;
        const char* extension;
        uint32_t load, save, notValid, missing, bit;
        int32_t group;
    } cases[] = {
        {SettingsFileKind::Curves, ".qcv", 16449, 16450, 9223, 9230, 2, 1},
        {SettingsFileKind::ColourBalance, ".qca", 16453, 16454, 9265, 9267, 4, 2},
        {SettingsFileKind::Usm, ".qum", 16455, 16456, 9251, 0, 1, 0},
        {SettingsFileKind::SizeRes, ".qsr", 16457, 16458, 9298, 0, 32, 0},
        {SettingsFileKind::Exposure, ".qar", 16460, 16461, 10210, 0, 64, 0},
        {SettingsFileKind::WhiteBalance, ".qwb", 16462, 16463, 10228, 0, 128, 0},
        {SettingsFileKind::NoiseReduction, ".qnr", 16464, 16465, 10193, 0, 0, 0},
        {SettingsFileKind::ImageAdjustment, ".set", 16466, 16467, 10260, 0, 0xE7, 0},
    };
    // Each kind's SettingsFileInfo entry must match its row field by field.
    for (const Case& c : cases) {
        const SettingsFileKindInfo& info = SettingsFileInfo(c.kind);
        EXPECT_STREQ(info.extension, c.extension);
        EXPECT_EQ(info.loadFilter, c.load);
        EXPECT_EQ(info.saveFilter, c.save);
        EXPECT_EQ(info.notValid, c.notValid);
        EXPECT_EQ(info.componentMissing, c.missing);
        EXPECT_EQ(info.componentBit, c.bit);
        EXPECT_EQ(info.groupKind, c.group);
    }
}

TEST(PaletteSettingsFile, NoiseReductionFileIsTheBareBlobByteForByte)
{
    // id, version 1, counted size, line level 2, colour level 3.
    const std::vector<uint8_t> fixture = FromHex(kNoiseReduction + "0100" + "08000000" + "0200" + "0300");
    // This is a noise reduction file, whose fixture has no container header. The writer's output
    // must therefore equal the bare blob exactly.
    const std::string path = Scratch("levels.qnr");
    CQzNoiseReduction levels;
    levels.lineNoiseReduction = 2;
    levels.colourNoiseReduction = 3;
    // Every write in these tests expects a message id of 0 on success.
    EXPECT_EQ(WriteSettingsFile(path.c_str(), levels).id, 0u);
    EXPECT_EQ(Hex(ReadFile(path)), Hex(fixture));

    // The hand-built fixture is written back, not the writer's output. The reader is thus checked
    // against known bytes on its own, not just against the writer.
    WriteFile(path, fixture);
    CQzNoiseReduction read;
    const SettingsFileRead result = ReadSettingsFile(path.c_str(), read);
    EXPECT_EQ(result.result, kSettingsFileOk);
    // A bare blob carries no on/off record, so the reader reports that no flag was stored.
    EXPECT_FALSE(result.flagStored);
    EXPECT_EQ(read.lineNoiseReduction, 2u);
    EXPECT_EQ(read.colourNoiseReduction, 3u);
}

TEST(PaletteSettingsFile, ComponentFilesAreOneContainerWithTheComponentAndItsFlag)
{
    const std::string path = Scratch("balance.qwb");
    CQzRecordSettings record;
    const CQzWBAdjustment& whiteBalance = record.whiteBalance;
    // The default white balance is written with the flag true. The file matches the fixture only
    // if the writer puts the on/off record before the component's own blob.
    ASSERT_EQ(WriteSettingsFile(path.c_str(), whiteBalance, true).id, 0u);
    // Built by hand: the container header, the white balance on record, then
    // the object's own blob.
    const std::vector<uint8_t> fixture = Container(OnOff(kWhiteBalanceOn, 1) + Hex(Blob(whiteBalance)));
    EXPECT_EQ(Hex(ReadFile(path)), Hex(fixture));

    CQzWBAdjustment read;
    const SettingsFileRead result = ReadSettingsFile(path.c_str(), read);
    EXPECT_EQ(result.result, kSettingsFileOk);
    // The stored flag comes back in the result, apart from the object. The object itself is
    // compared by its blob.
    EXPECT_TRUE(result.flagStored);
    EXPECT_EQ(result.flag, 1);
    EXPECT_EQ(Hex(Blob(read)), Hex(Blob(whiteBalance)));
}

TEST(PaletteSettingsFile, EveryKindRoundTripsThroughItsOwnFile)
{
    CQzRecordSettings record;
    // One entry is inserted so that the unsharp-mask round trip compares a list that is not empty.
    record.usm.Insert(0, 1, CQzUSM());
    const std::string base = Scratch("round");

    ASSERT_EQ(WriteSettingsFile(SettingsFileKind::Curves, (base + ".qcv").c_str(), record.curves, true).id, 0u);
    CQzLutGroup curves;
    // A result of 0 counts as success in these round trips. Only the channel count is compared for
    // curves.
    EXPECT_EQ(ReadSettingsFile(SettingsFileKind::Curves, (base + ".qcv").c_str(), curves).result, 0);
    EXPECT_EQ(curves.GetChannelCount(), record.curves.GetChannelCount());

    // Colour balance is written with the flag false. The read then reports flagStored with flag 0,
    // which shows a false flag is stored rather than left out.
    ASSERT_EQ(WriteSettingsFile(SettingsFileKind::ColourBalance, (base + ".qca").c_str(), record.colourBalance, false)
                  .id,
              0u);
    CQzLutGroup balance;
    const SettingsFileRead balanceRead =
        ReadSettingsFile(SettingsFileKind::ColourBalance, (base + ".qca").c_str(), balance);
    EXPECT_EQ(balanceRead.result, 0);
    EXPECT_TRUE(balanceRead.flagStored);
    EXPECT_EQ(balanceRead.flag, 0);

    ASSERT_EQ(WriteSettingsFile((base + ".qum").c_str(), record.usm, true).id, 0u);
    CQzUSMList usm;
    EXPECT_EQ(ReadSettingsFile((base + ".qum").c_str(), usm).result, 0);
    EXPECT_EQ(Hex(Blob(usm)), Hex(Blob(record.usm)));

    ASSERT_EQ(WriteSettingsFile((base + ".qar").c_str(), record.exposure, true).id, 0u);
    CQzExposureAdjustment exposure;
    EXPECT_EQ(ReadSettingsFile((base + ".qar").c_str(), exposure).result, 0);
    EXPECT_EQ(Hex(Blob(exposure)), Hex(Blob(record.exposure)));

    // Size/resolution is written with no flag argument. Its reader also takes two numbers, here
    // 300 and 200, and reports that no flag was stored.
    ASSERT_EQ(WriteSettingsFile((base + ".qsr").c_str(), record.sizeRes).id, 0u);
    CQzSizeRes sizeRes;
    const SettingsFileRead sizeRead = ReadSettingsFile((base + ".qsr").c_str(), sizeRes, 300, 200);
    EXPECT_EQ(sizeRead.result, 0);
    EXPECT_FALSE(sizeRead.flagStored);

    // Each file is the container the ".set" reader takes as well.
    const std::vector<uint8_t> bytes = ReadFile(base + ".qar");
    // The first 16 bytes of the exposure file must be the container id, proving the component
    // files share the ".set" layout.
    EXPECT_EQ(Hex(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16)), kContainer);
}

// A file of every kind whose reads fail or end early (a network or
// user-space file system) could not be read: said so with its path, never
// "not a valid ... file", which judges bytes read whole.
TEST(PaletteSettingsFile, AFileNotReadWholeCouldNotBeReadAndIsNotJudged)
{
    CQzRecordSettings record;
    record.usm.Insert(0, 1, CQzUSM());
    const std::string base = Scratch("unread");
    struct Case {
        const char* extension;
        // Each case pairs one kind's writer with its reader. Every reader call builds a new
        // target, and the group readers set group kind 1 or 2, as the kind table gives for curves
        // and colour balance.
        std::function<SettingsFileMessage(const char*)> write;
        std::function<SettingsFileRead(const char*)> read;
    } cases[] = {
        {".qcv", [&](const char* p) { return WriteSettingsFile(SettingsFileKind::Curves, p, record.curves, true); },
         [](const char* p) {
             CQzLutGroup g;
             g.SetKind(1);
             return ReadSettingsFile(SettingsFileKind::Curves, p, g);
         }},
        {".qca",
         [&](const char* p) { return WriteSettingsFile(SettingsFileKind::ColourBalance, p, record.colourBalance, true); },
         [](const char* p) {
             CQzLutGroup g;
             g.SetKind(2);
             return ReadSettingsFile(SettingsFileKind::ColourBalance, p, g);
         }},
        {".qum", [&](const char* p) { return WriteSettingsFile(p, record.usm, true); },
         [](const char* p) {
             CQzUSMList o;
             return ReadSettingsFile(p, o);
         }},
        {".qsr", [&](const char* p) { return WriteSettingsFile(p, record.sizeRes); },
         [](const char* p) {
             CQzSizeRes o;
             return ReadSettingsFile(p, o, 300, 200);
         }},
        {".qar", [&](const char* p) { return WriteSettingsFile(p, record.exposure, true); },
         [](const char* p) {
             CQzExposureAdjustment o;
             return ReadSettingsFile(p, o);
         }},
        {".qwb", [&](const char* p) { return WriteSettingsFile(p, record.whiteBalance, true); },
         [](const char* p) {
             CQzWBAdjustment o;
             return ReadSettingsFile(p, o);
         }},
        {".qnr", [&](const char* p) { return WriteSettingsFile(p, record.noiseReduction); },
         [](const char* p) {
             CQzNoiseReduction o;
             return ReadSettingsFile(p, o);
         }},
    };
    for (const Case& c : cases) {
        const std::string path = base + c.extension;
        // Writing happens before any ShortReads object exists, so the file on disk is whole.
        ASSERT_EQ(c.write(path.c_str()).id, 0u) << c.extension;
        // The real size gives the last cut point, one byte short of the whole file.
        const uint64_t size = ReadFile(path).size();
        // The cut points are no bytes at all, 8 bytes (inside the 16-byte id), and all but the
        // last byte. Each must report "not read" with the file's path, never "not valid".
        for (const uint64_t end : {uint64_t{0}, uint64_t{8}, size - 1}) {
            SCOPED_TRACE(std::string(c.extension) + " read ends at " + std::to_string(end));
            // The short-read object lives for one iteration only. Once the inner loop ends, reads
            // are whole again.
            const port_test::ShortReads reads(c.extension, end);
            const SettingsFileRead read = c.read(path.c_str());
            EXPECT_EQ(read.result, kSettingsFileNotRead);
            EXPECT_EQ(read.message.id, kMsgCannotReadFile);
            EXPECT_EQ(read.message.path, path);
        }
        // With reads whole again the same file must load. This proves the failures came only from
        // the cut-short reads.
        EXPECT_EQ(c.read(path.c_str()).result, kSettingsFileOk) << c.extension;
    }
    // The Image Adjustment file says the same through its own message.
    const std::string set = base + ".set";
    ASSERT_EQ(WriteImageAdjustmentFile(set.c_str(), record).id, 0u);
    // Reads of ".set" files now stop after 100 bytes.
    const port_test::ShortReads reads(".set", 100);
    CQzRecordSettings file;
    CQzImageProcSet procSet;
    // The proc set is first filled from a new record, then its masks are widened to every Image
    // Adjustment component and enable before the read.
    file.FillProcSet(procSet);
    procSet.componentMask = kImageAdjustmentComponents;
    procSet.enableMask = kImageAdjustmentEnables;
    const int32_t result = ReadImageAdjustmentFile(set.c_str(), procSet, 300, 200);
    EXPECT_EQ(result, kSettingsFileNotRead);
    // ReadImageAdjustmentFile returns only a code. ImageAdjustmentReadMessage turns that code and
    // the path into the message shown to the user.
    const SettingsFileMessage message = ImageAdjustmentReadMessage(result, set.c_str());
    EXPECT_EQ(message.id, kMsgCannotReadFile);
    EXPECT_EQ(message.path, set);
}

TEST(PaletteSettingsFile, RefusesWhatIsNotItsOwnFileAndLeavesTheTargetAlone)
{
    CQzRecordSettings record;
    const std::string balanceFile = Scratch("refused.qca");
    // A good colour balance file that is later offered to the curves reader, which must refuse it.
    ASSERT_EQ(WriteSettingsFile(SettingsFileKind::ColourBalance, balanceFile.c_str(), record.colourBalance, true).id,
              0u);
    CQzRecordSettings noCurves;
    const std::string setWithoutCurves = Scratch("nocurves.set");
    {
        // A ".set" blob whose component mask holds only the unsharp mask. Read as curves, it must
        // give the curves "component missing" message, 9230 in the kind table.
        CQzImageProcSet set;
        noCurves.FillProcSet(set);
        set.componentMask = kProcUsm;
        set.enableMask = kProcUsm;
        std::vector<uint8_t> blob(static_cast<size_t>(set.GetSize()));
        set.GetData(blob.data(), static_cast<int32_t>(blob.size()));
        WriteFile(setWithoutCurves, blob);
    }
    const std::vector<uint8_t> good = ReadFile(balanceFile);
    const std::string truncatedFile = Scratch("truncated.qca");
    // The good file with its last 7 bytes dropped.
    WriteFile(truncatedFile, std::vector<uint8_t>(good.begin(), good.end() - 7));
    // One byte over kSettingsFileMaxSize, with a good file at the front and zeros after it. The
    // size cap alone must refuse it.
    std::vector<uint8_t> huge(kSettingsFileMaxSize + 1, 0);
    std::copy(good.begin(), good.end(), huge.begin());
    const std::string hugeFile = Scratch("huge.qca");
    WriteFile(hugeFile, huge);

    struct Case {
        const char* name;
        std::string path;
        std::vector<uint8_t> bytes;  // written first unless empty and path given
        SettingsFileKind kind;
        int32_t result;
        uint32_t message;
    } cases[] = {
        {"missing file", Scratch("absent.qcv"), {}, SettingsFileKind::Curves, -239, 16496},
        {"colour balance into curves", balanceFile, {}, SettingsFileKind::Curves, -234, 9223},
        {"set without curves", setWithoutCurves, {}, SettingsFileKind::Curves, -234, 9230},
        {"empty", Scratch("0.qcv"), std::vector<uint8_t>{}, SettingsFileKind::Curves, -234, 9223},
        {"15 bytes", Scratch("15.qca"), std::vector<uint8_t>(good.begin(), good.begin() + 15),
         SettingsFileKind::ColourBalance, -234, 9265},
        {"17 bytes", Scratch("17.qca"), std::vector<uint8_t>(good.begin(), good.begin() + 17),
         SettingsFileKind::ColourBalance, -234, 9265},
        {"truncated", truncatedFile, {}, SettingsFileKind::ColourBalance, -234, 9265},
        {"above the cap", hugeFile, {}, SettingsFileKind::ColourBalance, -234, 9265},
    };
    // The absent file is removed so it is truly missing. The empty file is written here because
    // the loop writes only cases whose bytes are not empty.
    std::remove(Scratch("absent.qcv").c_str());
    WriteFile(Scratch("0.qcv"), {});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with no bytes read a file made beforehand: the refused, truncated, huge and empty
        // ones.
        if (!c.bytes.empty())
            WriteFile(c.path, c.bytes);
        CQzLutGroup target;
        target.SetKind(SettingsFileInfo(c.kind).groupKind);
        // The contrast makes the target differ from a new group, so any partial change to it shows
        // up in the comparison.
        target.SetContrast(0.75);
        const std::vector<uint8_t> before = Blob(target);
        const SettingsFileRead read = ReadSettingsFile(c.kind, c.path.c_str(), target);
        EXPECT_EQ(read.result, c.result);
        EXPECT_EQ(read.message.id, c.message);
        // Only the missing-file message carries a path. Every refusal of bytes carries an empty
        // one.
        EXPECT_EQ(read.message.path, c.message == 16496 ? c.path : std::string());
        // Every refused read must leave the target's blob exactly as it was.
        EXPECT_EQ(Hex(Blob(target)), Hex(before));
    }
}

TEST(PaletteSettingsFile, BareGroupBlobTakesTheShapeOfTheRecordsGroups)
{
    // A master alone, as a bare blob: it comes back with the three colour
    // channels and its bent master kept only where the kind allows.
    struct Case {
        const char* name;
        SettingsFileKind kind;
        int32_t channels;        // in the file
        bool masterFirst;
        int32_t result;
        uint32_t message;
    } cases[] = {
        {"curves, master only", SettingsFileKind::Curves, 1, true, 0, 0},
        {"curves, master and red", SettingsFileKind::Curves, 2, true, 0, 0},
        {"balance, master only", SettingsFileKind::ColourBalance, 1, true, 0, 0},
        {"curves, no master", SettingsFileKind::Curves, 2, false, -234, 9223},
        {"balance, no master", SettingsFileKind::ColourBalance, 2, false, -234, 9265},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQzLutGroup stored;
        stored.SetKind(SettingsFileInfo(c.kind).groupKind);
        // The group starts with its master alone. The loop adds channels 1 to channels − 1, so 2
        // channels adds red (id 1) and 1 channel adds nothing.
        for (uint32_t id = 1; id < static_cast<uint32_t>(c.channels); ++id)
            stored.AddChannel(id, {255, 0, 0}, {0, 0, 0}, {255, 0, 0});
        stored.SetContrast(0.5);
        // Changing the first channel's id to 7 leaves the blob with no master, which both kinds
        // must refuse.
        if (!c.masterFirst)
            stored.GetChannel(0)->SetChannelId(7);
        const std::string path = Scratch("bare.grp");
        // The group's blob is written bare, with no container or flag.
        WriteFile(path, Blob(stored));

        CQzRecordSettings record;
        // The target is one of the record's own groups, so the shape it must take is the one the
        // record builds.
        CQzLutGroup& target = c.kind == SettingsFileKind::Curves ? record.curves : record.colourBalance;
        const std::vector<uint8_t> before = Blob(target);
        const SettingsFileRead read = ReadSettingsFile(c.kind, path.c_str(), target);
        EXPECT_EQ(read.result, c.result);
        EXPECT_EQ(read.message.id, c.message);
        if (c.result != 0) {
            // A refused bare blob leaves the record's group untouched.
            EXPECT_EQ(Hex(Blob(target)), Hex(before));
            continue;
        }
        // Whether the file held one channel or two, the result has four channels, with ids 0 to 3
        // in order and the file's contrast kept.
        ASSERT_EQ(target.GetChannelCount(), 4);
        for (uint32_t id = 0; id < 4; ++id) {
            ASSERT_NE(target.GetToneChannelById(id), nullptr) << id;
            EXPECT_EQ(target.GetChannel(static_cast<int32_t>(id))->GetChannelId(), id);
        }
        EXPECT_EQ(target.GetContrast(), 0.5);
    }
}

TEST(PaletteSettingsFile, ImageAdjustmentFileCarriesEveryComponentAndFlag)
{
    CQzRecordSettings source;
    source.curvesOn = 1;
    source.usmOn = 1;
    source.whiteBalanceOn = 0;
    const std::string path = Scratch("all.set");
    ASSERT_EQ(WriteImageAdjustmentFile(path.c_str(), source).id, 0u);
    // The ".set" file must be byte for byte the record's Image Adjustment blob.
    EXPECT_EQ(Hex(ReadFile(path)), Hex(ImageAdjustmentBlob(source)));

    CQzRecordSettings record;
    // White balance is turned on before the load. The file's 0 must replace it, so flags are taken
    // from the file, not merged with the record's.
    record.whiteBalanceOn = 1;
    ASSERT_TRUE(LoadImageAdjustmentFile(path.c_str(), record, 300, 200));
    EXPECT_EQ(record.curvesOn, 1u);
    EXPECT_EQ(record.usmOn, 1u);
    EXPECT_EQ(record.whiteBalanceOn, 0u);

    // A ".set" file is read by the component readers through the container.
    CQzLutGroup curves;
    // The curves reader finds its component inside the ".set" container, and the flag comes from
    // the file's curvesOn.
    const SettingsFileRead read = ReadSettingsFile(SettingsFileKind::Curves, path.c_str(), curves);
    EXPECT_EQ(read.result, 0);
    EXPECT_TRUE(read.flagStored);
    EXPECT_EQ(read.flag, 1);
}

TEST(PaletteSettingsFile, RefusedImageAdjustmentFileLeavesTheRecordUnchanged)
{
    CQzRecordSettings record;
    record.curvesOn = 1;
    record.usmOn = 1;
    record.exposureOn = 1;
    // The blob before the loads, compared after each refused load. The next line takes the same
    // bytes as the source to cut.
    const std::vector<uint8_t> before = ImageAdjustmentBlob(record);
    const std::vector<uint8_t> full = ImageAdjustmentBlob(record);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        uint32_t message;
    } cases[] = {
        {"empty", {}, -234, 10260},
        {"17 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 17), -234, 10260},
        {"not a container", FromHex(kNoiseReduction + "0100" + "08000000" + "0200" + "0300"), -234, 10260},
    };
    const std::string path = Scratch("bad.set");
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        // The load reports failure with a bool, and the record's blob must not change.
        EXPECT_FALSE(LoadImageAdjustmentFile(path.c_str(), record, 300, 200));
        EXPECT_EQ(Hex(ImageAdjustmentBlob(record)), Hex(before));
        CQzImageProcSet set;
        CQzRecordSettings temp;
        temp.FillProcSet(set);
        // The same bytes go through the proc-set reader, whose code is then turned into a message.
        const int32_t result = ReadImageAdjustmentFile(path.c_str(), set, 300, 200);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ImageAdjustmentReadMessage(result, path.c_str()).id, c.message);
    }
    std::remove(path.c_str());
    CQzImageProcSet set;
    // A missing ".set" gives -239 even with sizes 0, 0. Its message, 16496 with the path, matches
    // the component readers' missing-file case.
    EXPECT_EQ(ReadImageAdjustmentFile(path.c_str(), set, 0, 0), -239);
    const SettingsFileMessage missing = ImageAdjustmentReadMessage(-239, path.c_str());
    EXPECT_EQ(missing.id, 16496u);
    EXPECT_EQ(missing.path, path);
}

TEST(PaletteSettingsFile, FailedWriteKeepsTheOldFileAndLeavesNoPartialFile)
{
    // A folder of its own, so the count of leftover files at the end sees only this test's files.
    const std::string folder = Scratch("locked");
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/kept.qnr";
    CQzNoiseReduction levels;
    levels.lineNoiseReduction = 3;
    ASSERT_EQ(WriteSettingsFile(path.c_str(), levels).id, 0u);
    const std::vector<uint8_t> kept = ReadFile(path);

    // A read-only file is refused before anything is written.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    levels.lineNoiseReduction = 2;
    // The write is refused with kMsgCannotCreateFile, and the earlier bytes, with level 3, stay on
    // disk.
    EXPECT_EQ(WriteSettingsFile(path.c_str(), levels).id, kMsgCannotCreateFile);
    EXPECT_EQ(ReadFile(path), kept);
    // Owner write is given back so a later run can overwrite the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    // A path in a folder that does not exist must fail the same way.
    EXPECT_EQ(WriteSettingsBlob((folder + "/no such folder/x.qnr").c_str(), kept).id, kMsgCannotCreateFile);
    int temps = 0;
    // Every entry other than kept.qnr counts as a leftover. Neither failed write may leave a
    // temporary file in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        temps += entry.path().filename().string() != "kept.qnr";
    EXPECT_EQ(temps, 0);
}

}  // namespace
