// Files the user hands over are taken whole or not at all: every kind of
// settings file, damaged in each way a file can be, is refused with its own
// message and leaves the target as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/core/procset/palette_settings_file.h"
#include "app/core/procset/record_settings.h"
#include "app/core/testing/blob_test_util.h"

using namespace core_test;

namespace {

// Non-finite values written over the good files' marker doubles.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A folder apart from the other test file's, so the two never share scratch files.
std::string Scratch(const std::string& name)
{
    const std::string folder = std::string(TESS_SCRATCH_DIR) + "/strict_settings_file";
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

// The file is truncated rather than removed, so an empty vector leaves an empty file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A plain linear search for the first match. When the pattern is absent, the test is marked failed
// and 0 is returned, so the damage that follows lands at the start of the file.
size_t Find(const std::vector<uint8_t>& bytes, const uint8_t* pattern, size_t size)
{
    for (size_t at = 0; at + size <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, pattern, size) == 0)
            return at;
    ADD_FAILURE() << "pattern not in the file";
    return 0;
}

size_t FindId(const std::vector<uint8_t>& bytes, const qz::ClassId& id)
{
    // The class id's bytes are the pattern, and its first occurrence in the file is taken.
    return Find(bytes, id.bytes, sizeof id.bytes);
}

// The first stored copy of `marker` (a value the good file was given on purpose) becomes `value`.
void ReplaceDouble(std::vector<uint8_t>& bytes, double marker, double value)
{
    // The pattern is the marker's in-memory bytes. PutF64 then writes the new value at the place
    // where they were found.
    uint8_t pattern[8];
    std::memcpy(pattern, &marker, 8);
    PutF64(bytes, Find(bytes, pattern, 8), value);
}

// The palette readers by kind, as the palettes call them.
SettingsFileRead ReadInto(SettingsFileKind kind, const std::string& path, IQzState& target)
{
    // The target is cast to the concrete type of its kind, so the caller must pass an object made
    // by NewSettingsObject for that same kind. The size/resolution reader is given 3008 and 1960.
    switch (kind) {
    case SettingsFileKind::Curves:
    case SettingsFileKind::ColourBalance: return ReadSettingsFile(kind, path.c_str(), static_cast<CQzLutGroup&>(target));
    case SettingsFileKind::Usm: return ReadSettingsFile(path.c_str(), static_cast<CQzUSMList&>(target));
    case SettingsFileKind::SizeRes: return ReadSettingsFile(path.c_str(), static_cast<CQzSizeRes&>(target), 3008, 1960);
    case SettingsFileKind::Exposure: return ReadSettingsFile(path.c_str(), static_cast<CQzExposureAdjustment&>(target));
    case SettingsFileKind::WhiteBalance: return ReadSettingsFile(path.c_str(), static_cast<CQzWBAdjustment&>(target));
    case SettingsFileKind::NoiseReduction: return ReadSettingsFile(path.c_str(), static_cast<CQzNoiseReduction&>(target));
    // No single palette reader handles Image Adjustment, so this kind falls through to an empty
    // result.
    case SettingsFileKind::ImageAdjustment: break;
    }
    return {};
}

// A good file of each kind, from settings that no new object holds, with the
// values that the damage below finds again.
constexpr double kGamma = 1.2345;
constexpr double kContrast = 0.375;
constexpr double kGain = 1.8125;
// 240 lies inside the 1 to 600 ppi edges tested below, so the good file loads.
constexpr double kResolution = 240.0;

std::vector<uint8_t> GoodFile(SettingsFileKind kind)
{
    // Every kind writes to the same path, "good", and the bytes are read back at once. A later
    // call overwrites the file.
    const std::string path = Scratch("good");
    CQzRecordSettings record;
    switch (kind) {
    case SettingsFileKind::Curves:
        record.curves.GetToneChannelById(0)->SetGamma(kGamma);
        WriteSettingsFile(kind, path.c_str(), record.curves, true);
        break;
    case SettingsFileKind::ColourBalance:
        record.colourBalance.SetContrast(kContrast);
        WriteSettingsFile(kind, path.c_str(), record.colourBalance, true);
        break;
    case SettingsFileKind::Usm: {
        CQzUSM entry;
        entry.colour = 2;
        entry.intensity = 50;
        entry.haloWidth = 10;
        record.usm.Insert(0, 1, entry);
        WriteSettingsFile(path.c_str(), record.usm, true);
        break;
    }
    case SettingsFileKind::SizeRes: {
        // Size/resolution is written from an object of its own, not from the record's.
        CQzSizeRes sizeRes(1203, 784);
        sizeRes.SetOutputResolution(QzMeasure{kResolution, 1});
        WriteSettingsFile(path.c_str(), sizeRes);
        break;
    }
    case SettingsFileKind::Exposure:
        record.exposure.exposureCompensation = -150;
        record.exposure.toneCompensation = 2;
        WriteSettingsFile(path.c_str(), record.exposure, true);
        break;
    case SettingsFileKind::WhiteBalance:
        record.whiteBalance.mode = 1;
        record.whiteBalance.gain1 = kGain;
        record.whiteBalance.gain2 = 1.40625;
        WriteSettingsFile(path.c_str(), record.whiteBalance, true);
        break;
    case SettingsFileKind::NoiseReduction:
        record.noiseReduction.lineNoiseReduction = 2;
        record.noiseReduction.colourNoiseReduction = 3;
        WriteSettingsFile(path.c_str(), record.noiseReduction);
        break;
    case SettingsFileKind::ImageAdjustment: break;
    }
    return ReadFile(path);
}

// Where the component's own blob starts in the file, and its class id.
const qz::ClassId& ComponentId(SettingsFileKind kind)
{
    switch (kind) {
    case SettingsFileKind::Curves:
    // Curves and colour balance both store a lut group, so they share one id. Every other kind
    // falls to the noise reduction id.
    case SettingsFileKind::ColourBalance: return qz::kLutGroupId;
    case SettingsFileKind::Usm: return qz::kUsmListId;
    case SettingsFileKind::SizeRes: return qz::kSizeResId;
    case SettingsFileKind::Exposure: return qz::kExposureAdjustmentId;
    case SettingsFileKind::WhiteBalance: return qz::kWBAdjustmentId;
    default: return qz::kNoiseReductionId;
    }
}

using Damage = std::function<void(std::vector<uint8_t>&, SettingsFileKind)>;

void SetContainerLength(std::vector<uint8_t>& bytes)
{
    // The same length rule as the hand-built containers: the byte count from offset 18 to the end.
    // It is fitted again after a resize, so only an inner record shows the damage.
    PutU32(bytes, 18, static_cast<uint32_t>(bytes.size() - 18));
}

// A version no reader of this program knows, in the component's own blob.
void UnknownComponentVersion(std::vector<uint8_t>& bytes, SettingsFileKind kind)
{
    // The version sits right after the 16-byte id. A lut group has a one-byte version at +17; the
    // others have a two-byte version at +16.
    const size_t at = FindId(bytes, ComponentId(kind));
    if (ComponentId(kind).Matches(qz::kLutGroupId.bytes))
        bytes[at + 17] = 9;  // after the group's version marker
    else
        PutU16(bytes, at + 16, 99);
}

// A value that is not finite where the kind has one, else one its control cannot show.
void NotFinite(std::vector<uint8_t>& bytes, SettingsFileKind kind)
{
    // Kinds with a double get a NaN or an infinity. The integer-only kinds get a value just past
    // their range instead, so every kind has a case here.
    const size_t at = FindId(bytes, ComponentId(kind));
    switch (kind) {
    case SettingsFileKind::Curves: ReplaceDouble(bytes, kGamma, kNaN); break;
    case SettingsFileKind::ColourBalance: ReplaceDouble(bytes, kContrast, kNaN); break;
    case SettingsFileKind::SizeRes: ReplaceDouble(bytes, kResolution, kNaN); break;
    case SettingsFileKind::WhiteBalance: ReplaceDouble(bytes, kGain, kInf); break;
    case SettingsFileKind::Usm: bytes[at + 23 + 18] = 7; break;        // the colour after "Cyan"
    case SettingsFileKind::Exposure: PutU16(bytes, at + 22, 300); break;  // +3.00 EV
    default: PutU16(bytes, at + 22, 4); break;                             // a level above "High"
    }
}

void OutOfRange(std::vector<uint8_t>& bytes, SettingsFileKind kind)
{
    // Finite values beyond each control's range. The kinds with no double fall back to NotFinite,
    // so for them this case repeats that damage.
    switch (kind) {
    case SettingsFileKind::Curves: ReplaceDouble(bytes, kGamma, 50.0); break;
    case SettingsFileKind::ColourBalance: ReplaceDouble(bytes, kContrast, -3.0); break;
    case SettingsFileKind::SizeRes: ReplaceDouble(bytes, kResolution, 0.0); break;
    case SettingsFileKind::WhiteBalance: ReplaceDouble(bytes, kGain, -1.0); break;
    default: NotFinite(bytes, kind); break;
    }
}

TEST(StrictSettingsFile, EveryKindRefusesADamagedFileWithItsMessageAndChangesNothing)
{
    const struct Case {
        const char* name;
        bool containerOnly;
        Damage damage;
    } damages[] = {
        {"header cut", false, [](auto& b, auto) { b.resize(20); }},
        {"blob cut by a byte", false, [](auto& b, auto) { b.pop_back(); }},
        {"last record cut, container length fitted", true,
         [](auto& b, auto) {
             b.resize(b.size() - 3);
             SetContainerLength(b);
         }},
        {"longer than declared", true, [](auto& b, auto) { b.push_back(0); }},
        {"container version unknown", true, [](auto& b, auto) { PutU16(b, 16, 3); }},
        {"component version unknown", false, UnknownComponentVersion},
        {"component length beyond the file", false,
         [](auto& b, SettingsFileKind kind) {
             // The component's own length grows by 40. The container length is fitted again so the
             // container alone still looks whole. Noise reduction has no container, so there is
             // nothing to fit.
             const size_t at = FindId(b, ComponentId(kind));
             PutU32(b, at + 18, U32At(b, at + 18) + 40);
             if (kind != SettingsFileKind::NoiseReduction)
                 SetContainerLength(b);
         }},
        {"value not finite", false, NotFinite},
        {"value beyond its control", false, OutOfRange},
    };
    const SettingsFileKind kinds[] = {SettingsFileKind::Curves,   SettingsFileKind::ColourBalance,
                                      SettingsFileKind::Usm,      SettingsFileKind::SizeRes,
                                      SettingsFileKind::Exposure, SettingsFileKind::WhiteBalance,
                                      SettingsFileKind::NoiseReduction};
    for (SettingsFileKind kind : kinds) {
        const std::vector<uint8_t> good = GoodFile(kind);
        const std::string path = Scratch(std::string("damaged") + SettingsFileInfo(kind).extension);
        // Noise reduction is the only kind stored without a container, so the container-only
        // damages skip it.
        const bool container = kind != SettingsFileKind::NoiseReduction;

        // The good file loads: the target takes it.
        WriteFile(path, good);
        // A new object's blob is kept so the good load can be shown to change it. Without that
        // difference the "unchanged" checks below could not catch a partial load.
        std::unique_ptr<IQzState> taken = NewSettingsObject(kind);
        const std::vector<uint8_t> fresh = Blob(*taken);
        ASSERT_EQ(ReadInto(kind, path, *taken).result, kSettingsFileOk) << SettingsFileInfo(kind).extension;
        ASSERT_NE(Hex(Blob(*taken)), Hex(fresh)) << SettingsFileInfo(kind).extension;

        for (const Case& c : damages) {
            if (c.containerOnly && !container)
                continue;
            SCOPED_TRACE(std::string(SettingsFileInfo(kind).extension) + ": " + c.name);
            std::vector<uint8_t> bytes = good;
            // Each damage starts from a fresh copy of the good bytes.
            c.damage(bytes, kind);
            WriteFile(path, bytes);
            std::unique_ptr<IQzState> target = NewSettingsObject(kind);
            const std::vector<uint8_t> before = Blob(*target);
            const SettingsFileRead read = ReadInto(kind, path, *target);
            // Every damage must give the invalid code, the kind's own notValid message and no
            // stored flag.
            EXPECT_EQ(read.result, kSettingsFileInvalid);
            EXPECT_EQ(read.message.id, SettingsFileInfo(kind).notValid);
            EXPECT_FALSE(read.flagStored);
            EXPECT_EQ(Hex(Blob(*target)), Hex(before));
        }
    }
}

// The edges of what the controls show: a file at an edge loads, one just
// beyond it is refused like any damaged file and changes nothing.
TEST(StrictSettingsFile, ValuesAtTheEdgesOfTheControlsLoadAndBeyondThemAreRefused)
{
    const struct Case {
        SettingsFileKind kind;
        const char* name;
        double value;  // replaces the good file's marker
        bool taken;
    } cases[] = {
        {SettingsFileKind::WhiteBalance, "multiplier unset", 0.0, true},  // read as the camera's white balance
        {SettingsFileKind::WhiteBalance, "lowest multiplier", 0.01, true},
        {SettingsFileKind::WhiteBalance, "highest multiplier", 100.0, true},
        {SettingsFileKind::WhiteBalance, "multiplier 1e300", 1e300, false},
        {SettingsFileKind::WhiteBalance, "multiplier 1e6", 1e6, false},
        {SettingsFileKind::WhiteBalance, "multiplier just above the highest", 100.000001, false},
        {SettingsFileKind::WhiteBalance, "multiplier just below the lowest", 0.0099, false},
        {SettingsFileKind::WhiteBalance, "multiplier 1e-12", 1e-12, false},
        {SettingsFileKind::WhiteBalance, "multiplier denormal", std::numeric_limits<double>::denorm_min(), false},
        {SettingsFileKind::SizeRes, "1 ppi", 1.0, true},
        {SettingsFileKind::SizeRes, "600 ppi", 600.0, true},
        {SettingsFileKind::SizeRes, "0.5 ppi", 0.5, false},
        {SettingsFileKind::SizeRes, "601 ppi", 601.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = GoodFile(c.kind);
        // The value replaces the size/resolution file's resolution marker, or the white balance
        // file's gain marker.
        ReplaceDouble(bytes, c.kind == SettingsFileKind::SizeRes ? kResolution : kGain, c.value);
        const std::string path = Scratch(std::string("edge") + SettingsFileInfo(c.kind).extension);
        WriteFile(path, bytes);
        std::unique_ptr<IQzState> target = NewSettingsObject(c.kind);
        const std::vector<uint8_t> before = Blob(*target);
        const SettingsFileRead read = ReadInto(c.kind, path, *target);
        if (c.taken) {
            EXPECT_EQ(read.result, kSettingsFileOk);
            // A value that loads is kept exactly, except an unset multiplier, which becomes 1.0.
            if (c.kind == SettingsFileKind::SizeRes)
                EXPECT_EQ(static_cast<CQzSizeRes&>(*target).GetOutputResolution().value, c.value);
            else
                EXPECT_EQ(static_cast<CQzWBAdjustment&>(*target).gain1, c.value == 0.0 ? 1.0 : c.value);
        } else {
            EXPECT_EQ(read.result, kSettingsFileInvalid);
            EXPECT_EQ(read.message.id, SettingsFileInfo(c.kind).notValid);
            EXPECT_EQ(Hex(Blob(*target)), Hex(before));
        }
    }

    // Inside an Image Adjustment file the same values are refused.
    for (const Case& c : cases) {
        if (c.taken)
            continue;
        SCOPED_TRACE(std::string("in a .set: ") + c.name);
        CQzRecordSettings adjusted;
        adjusted.whiteBalance.mode = 1;
        adjusted.whiteBalance.gain1 = kGain;
        adjusted.whiteBalance.gain2 = 1.40625;
        CQzSizeRes sizeRes(1203, 784);
        sizeRes.SetOutputResolution(QzMeasure{kResolution, 1});
        adjusted.sizeRes = sizeRes;
        std::vector<uint8_t> bytes = ImageAdjustmentBlob(adjusted);
        ReplaceDouble(bytes, c.kind == SettingsFileKind::SizeRes ? kResolution : kGain, c.value);
        const std::string path = Scratch("edge.set");
        WriteFile(path, bytes);
        CQzRecordSettings record;
        const std::vector<uint8_t> before = ImageAdjustmentBlob(record);
        // The whole load fails and the record keeps its blob, even though every other component in
        // the file is whole.
        EXPECT_FALSE(LoadImageAdjustmentFile(path.c_str(), record, 3008, 1960));
        EXPECT_EQ(Hex(ImageAdjustmentBlob(record)), Hex(before));
    }
}

// Every pair of levels the lists can store (None is 1, a new object's 0 is
// None too) is written and read back; a level above High is refused.
TEST(StrictSettingsFile, NoiseReductionTakesEveryPairOfLevelsAndNothingAboveHigh)
{
    const std::string path = Scratch("levels.qnr");
    // Every level from 0 to 4 is written for both lists, which makes 25 pairs.
    for (uint32_t line = 0; line <= 4; ++line) {
        for (uint32_t colour = 0; colour <= 4; ++colour) {
            SCOPED_TRACE(std::to_string(line) + " " + std::to_string(colour));
            CQzNoiseReduction written;
            written.lineNoiseReduction = line;
            written.colourNoiseReduction = colour;
            ASSERT_EQ(WriteSettingsFile(path.c_str(), written).id, 0u);
            CQzNoiseReduction read;
            // The target starts at 2 and 2, so a refused read shows as both levels left at 2.
            read.lineNoiseReduction = 2;
            read.colourNoiseReduction = 2;
            const bool offered = line <= 3 && colour <= 3;
            EXPECT_EQ(ReadSettingsFile(path.c_str(), read).result, offered ? kSettingsFileOk : kSettingsFileInvalid);
            EXPECT_EQ(read.lineNoiseReduction, offered ? line : 2u);
            EXPECT_EQ(read.colourNoiseReduction, offered ? colour : 2u);
        }
    }
}

// An Image Adjustment file that holds every component, from a record that
// differs from a new one everywhere the damage looks.
void Adjust(CQzRecordSettings& record)
{
    record.curves.GetToneChannelById(0)->SetGamma(kGamma);
    record.colourBalance.SetContrast(kContrast);
    CQzUSM entry;
    entry.colour = 2;
    entry.intensity = 50;
    entry.haloWidth = 10;
    record.usm.Insert(0, 1, entry);
    record.exposure.exposureCompensation = -150;
    record.whiteBalance.mode = 1;
    record.whiteBalance.gain1 = kGain;
    record.whiteBalance.gain2 = 1.40625;
    // Four flags are turned on, and colourBalanceOn is left as a new record has it.
    record.curvesOn = record.usmOn = record.exposureOn = record.whiteBalanceOn = 1;
}

TEST(StrictSettingsFile, ImageAdjustmentFileIsTakenWholeOrNotAtAll)
{
    CQzRecordSettings adjusted;
    Adjust(adjusted);
    const std::vector<uint8_t> good = ImageAdjustmentBlob(adjusted);
    const struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"header only", [](auto& b) { b.resize(18); }},
        {"header cut", [](auto& b) { b.resize(21); }},
        {"cut inside a record", [](auto& b) { b.resize(b.size() / 2); }},
        {"cut inside a record, container length fitted",
         [](auto& b) {
             b.resize(b.size() / 2);
             SetContainerLength(b);
         }},
        {"longer than declared", [](auto& b) { b.insert(b.end(), 30, 0); }},
        {"version unknown", [](auto& b) { PutU16(b, 16, 7); }},
        {"white balance of an unknown version",
         [](auto& b) { PutU16(b, FindId(b, qz::kWBAdjustmentId) + 16, 99); }},
        {"unsharp mask list of another version",
         [](auto& b) { PutU16(b, FindId(b, qz::kUsmListId) + 16, 3); }},
        {"curves gamma not a number", [](auto& b) { ReplaceDouble(b, kGamma, kNaN); }},
        {"colour balance contrast not a number", [](auto& b) { ReplaceDouble(b, kContrast, kNaN); }},
        {"multiplier infinite", [](auto& b) { ReplaceDouble(b, kGain, -kInf); }},
        {"unsharp mask colour after Cyan", [](auto& b) { b[FindId(b, qz::kUsmListId) + 23 + 18] = 9; }},
    };
    const std::string path = Scratch("damaged.set");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        WriteFile(path, bytes);

        // The next-image and batch settings: the record as it was, flags and all.
        CQzRecordSettings record;
        // The record starts with two flags on. A refused file must not clear them, because the
        // blob compared includes the flags.
        record.curvesOn = 1;
        record.colourBalanceOn = 1;
        const std::vector<uint8_t> before = ImageAdjustmentBlob(record);
        EXPECT_FALSE(LoadImageAdjustmentFile(path.c_str(), record, 3008, 1960));
        EXPECT_EQ(Hex(ImageAdjustmentBlob(record)), Hex(before));

        // Settings > Image Adjustments > Load: 10260 and -234.
        CQzRecordSettings temp;
        CQzImageProcSet set;
        temp.FillProcSet(set);
        set.componentMask = kImageAdjustmentComponents;
        set.enableMask = kImageAdjustmentEnables;
        const int32_t result = ReadImageAdjustmentFile(path.c_str(), set, 3008, 1960);
        // Every damage gives the invalid code, and its message is the Image Adjustment notValid,
        // 10260.
        EXPECT_EQ(result, kSettingsFileInvalid);
        EXPECT_EQ(ImageAdjustmentReadMessage(result, path.c_str()).id, 10260u);
    }

    // The whole file is taken, flags and all; so is the installed neutral
    // file, whose size and resolution never had an image.
    WriteFile(path, good);
    CQzRecordSettings record;
    ASSERT_TRUE(LoadImageAdjustmentFile(path.c_str(), record, 3008, 1960));
    EXPECT_EQ(record.whiteBalance.gain1, kGain);
    EXPECT_EQ(record.usm.GetCount(), 1);
    EXPECT_EQ(record.whiteBalanceOn, 1u);
    // The neutral blob loads into the same record and clears what the good file set, leaving an
    // empty unsharp-mask list and white balance off.
    WriteFile(path, NeutralImageAdjustmentBlob());
    EXPECT_TRUE(LoadImageAdjustmentFile(path.c_str(), record, 3008, 1960));
    EXPECT_EQ(record.usm.GetCount(), 0);
    EXPECT_EQ(record.whiteBalanceOn, 0u);

    // What a refused file gives way to is what the neutral file gives.
    CQzRecordSettings neutral;
    Adjust(neutral);
    // SetNeutralImageAdjustments on an adjusted record must give the same blob as loading the
    // neutral file.
    SetNeutralImageAdjustments(neutral, 3008, 1960);
    EXPECT_EQ(Hex(ImageAdjustmentBlob(neutral)), Hex(ImageAdjustmentBlob(record)));
}

// A component the palette needs, inside an Image Adjustment file, refused by
// its own reader: the file is not valid for that palette, though the
// container says the component is there.
TEST(StrictSettingsFile, AComponentRefusedInsideTheContainerIsNoSuccess)
{
    CQzRecordSettings adjusted;
    Adjust(adjusted);
    const std::vector<uint8_t> good = ImageAdjustmentBlob(adjusted);
    const struct Case {
        SettingsFileKind kind;
        const qz::ClassId& id;
        size_t versionAt;
        uint8_t version;
    } cases[] = {
        {SettingsFileKind::Usm, qz::kUsmListId, 16, 3},
        {SettingsFileKind::Exposure, qz::kExposureAdjustmentId, 16, 0},
        {SettingsFileKind::WhiteBalance, qz::kWBAdjustmentId, 16, 0},
        {SettingsFileKind::Curves, qz::kLutGroupId, 17, 9},
    };
    const std::string path = Scratch("refused component.set");
    for (const Case& c : cases) {
        SCOPED_TRACE(SettingsFileInfo(c.kind).extension);
        std::vector<uint8_t> bytes = good;
        bytes[FindId(bytes, c.id) + c.versionAt] = c.version;
        if (c.versionAt == 16)
            bytes[FindId(bytes, c.id) + 17] = 0;
        WriteFile(path, bytes);
        std::unique_ptr<IQzState> target = NewSettingsObject(c.kind);
        const std::vector<uint8_t> before = Blob(*target);
        // Each component's own reader must refuse the file as not valid for its palette and leave
        // its new target unchanged.
        const SettingsFileRead read = ReadInto(c.kind, path, *target);
        EXPECT_EQ(read.result, kSettingsFileInvalid);
        EXPECT_EQ(read.message.id, SettingsFileInfo(c.kind).notValid);
        EXPECT_EQ(Hex(Blob(*target)), Hex(before));
    }
    // Another palette's component may be damaged: Size/Resolution still loads.
    std::vector<uint8_t> bytes = good;
    // Only white balance is damaged. The size/resolution reader reads its own component and still
    // succeeds.
    PutU16(bytes, FindId(bytes, qz::kWBAdjustmentId) + 16, 99);
    WriteFile(path, bytes);
    CQzSizeRes sizeRes;
    EXPECT_EQ(ReadSettingsFile(path.c_str(), sizeRes, 3008, 1960).result, kSettingsFileOk);
}

// Curves with fewer than four channels: the master and the channels in their
// places stay as the file has them, the missing ones are neutral; through the
// palette's reader, the next-image reader and an image's own blob alike.
TEST(StrictSettingsFile, CurvesWithFewerChannelsKeepTheirMaster)
{
    CQzLutGroup twoChannels;
    twoChannels.SetKind(1);
    twoChannels.GetToneChannelById(0)->SetGamma(1.5);
    // The file's curves are a master with gamma 1.5 and a red channel with gamma 1.7. Green and
    // blue are absent.
    twoChannels.AddChannel(1, {255, 0, 0}, {}, {255, 0, 0})->SetGamma(1.7);
    const auto check = [](const CQzLutGroup& group) {
        ASSERT_EQ(group.GetChannelCount(), 4);
        EXPECT_EQ(group.GetToneChannelById(0)->GetWorkingSet().gamma, 1.5) << "the master is kept";
        EXPECT_EQ(group.GetToneChannelById(1)->GetWorkingSet().gamma, 1.7) << "red is in its place";
        for (uint32_t id : {2u, 3u}) {
            ASSERT_NE(group.GetToneChannelById(id), nullptr);
            // Checked with a mask of every bit, no flag on channels 2 and 3 is set, so they come
            // back neutral. The blue channel's curve colour must still be blue.
            EXPECT_EQ(group.GetToneChannelById(id)->GetModifiedFlags(~0u), 0u) << id;
        }
        EXPECT_EQ(group.GetToneChannelById(3)->GetCurveColour().blue, 255u);
    };

    const std::string qcv = Scratch("two channels.qcv");
    WriteSettingsFile(SettingsFileKind::Curves, qcv.c_str(), twoChannels, true);
    CQzLutGroup fromPalette;
    ASSERT_EQ(ReadSettingsFile(SettingsFileKind::Curves, qcv.c_str(), fromPalette).result, kSettingsFileOk);
    check(fromPalette);

    CQzRecordSettings record;
    // LoadImageAdjustmentFile takes a ".qcv" file as well, with sizes 0, 0, and fills the record's
    // curves.
    ASSERT_TRUE(LoadImageAdjustmentFile(qcv.c_str(), record, 0, 0));
    check(record.curves);

    const std::string bare = Scratch("two channels.grp");
    // The group's bare blob with no container, read by the curves reader.
    WriteFile(bare, Blob(twoChannels));
    CQzLutGroup fromBlob;
    ASSERT_EQ(ReadSettingsFile(SettingsFileKind::Curves, bare.c_str(), fromBlob).result, kSettingsFileOk);
    check(fromBlob);
}

// Inside an image file the reading stays tolerant, but a number that is not
// finite reaches neither a tone table nor a multiplier nor a read-out.
TEST(StrictSettingsFile, AnImagesOwnBlobTakesDefaultsForNumbersThatAreNotFinite)
{
    CQzRecordSettings adjusted;
    Adjust(adjusted);
    CQzSizeRes sizeRes(1203, 784);
    sizeRes.SetOutputResolution(QzMeasure{kResolution, 1});
    adjusted.sizeRes = sizeRes;
    // Every marker in the blob is replaced with a NaN or an infinity before it is read into a proc
    // set.
    std::vector<uint8_t> bytes = ImageAdjustmentBlob(adjusted);
    ReplaceDouble(bytes, kGamma, kNaN);
    ReplaceDouble(bytes, kContrast, kInf);
    ReplaceDouble(bytes, kGain, kNaN);
    ReplaceDouble(bytes, kResolution, kNaN);

    CQzRecordSettings record;
    CQzImageProcSet set;
    // The proc set is filled from the record, so SetDataMasked writes its results into the
    // record's own components.
    record.FillProcSet(set);
    // The tolerant reader reports success, where the palette readers would refuse these bytes.
    ASSERT_GT(set.SetDataMasked(bytes.data(), static_cast<int32_t>(bytes.size()), 1203, 784), 0);
    // The NaN gamma becomes 1.0 and the infinite contrast becomes 0.0.
    EXPECT_EQ(record.curves.GetToneChannelById(0)->GetWorkingSet().gamma, 1.0);
    EXPECT_EQ(record.colourBalance.GetContrast(), 0.0);
    // A NaN multiplier turns into mode 2 with a gain of 1.0.
    EXPECT_EQ(record.whiteBalance.mode, 2u) << "an unset multiplier: the camera's white balance";
    EXPECT_EQ(record.whiteBalance.gain1, 1.0);
    // The NaN resolution is replaced by a finite, positive value, and the pixel width stays
    // positive.
    EXPECT_TRUE(std::isfinite(record.sizeRes.GetOutputResolution().value));
    EXPECT_GT(record.sizeRes.GetOutputResolution().value, 0.0);
    EXPECT_GT(record.sizeRes.GetPixelWidth(), 0.0);
    EXPECT_EQ(record.usm.GetCount(), 1) << "what is whole is read";
}

}  // namespace
