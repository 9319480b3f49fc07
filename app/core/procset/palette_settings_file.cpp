/*
 * Reads and writes each palette's settings files and the whole image-adjustment file. A component
 * read fetches the bytes through ReadSettingsFileBytes and reads them strictly into a temporary
 * object: first as the object's own blob, else as a container masked to the one component. The
 * caller's object is assigned only when every check passes. Component writes wrap the object in a
 * CQzImageProcSet masked to its bit, while noise reduction writes its own blob. WriteSettingsBlob
 * writes through a replacing file and abandons it on failure. Image-adjustment loads make a trial
 * read into a fresh record before reading into the real one.
 */
#include "app/core/procset/palette_settings_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "app/core/curves/lut_group.h"
#include "app/core/heuristics/size_res.h"
#include "app/core/procset/record_settings.h"
#include "app/core/procset/usable_values.h"
#include "app/core/settings/blob_cursor.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/noise_reduction.h"
#include "app/core/settings/usm.h"
#include "app/core/settings/wb_adjustment.h"
#include "port/port.h"

namespace {

// Indexed by the SettingsFileKind value in SettingsFileInfo, so the rows must follow the enum's
// order.
constexpr SettingsFileKindInfo kKinds[] = {
    {".qcv", 16449, 16450, 9223, 9230, kProcCurves, 1},
    {".qca", 16453, 16454, 9265, 9267, kProcColourBalance, 2},
    {".qum", 16455, 16456, 9251, 0, kProcUsm, 0},
    {".qsr", 16457, 16458, 9298, 0, kProcSizeRes, 0},
    {".qar", 16460, 16461, 10210, 0, kProcExposure, 0},
    {".qwb", 16462, 16463, 10228, 0, kProcWhiteBalance, 0},
    {".qnr", 16464, 16465, 10193, 0, 0, 0},
    {".set", 16466, 16467, 10260, 0, kImageAdjustmentComponents, 0},
};

constexpr uint32_t kMsgImageAdjustmentNotValid = 10260;

// The blob as GetSize measures and GetData fills it.
std::vector<uint8_t> BlobOf(const IQzState& state)
{
    // A non-positive size gives an empty blob, and GetData is then not called.
    const int32_t size = state.GetSize();
    std::vector<uint8_t> blob(size > 0 ? static_cast<size_t>(size) : 0);
    if (!blob.empty())
        state.GetData(blob.data(), size);
    return blob;
}

SettingsFileRead Failed(int32_t result, uint32_t message, const char* path)
{
    SettingsFileRead read;
    read.result = result;
    read.message.id = message;
    // Only the open and read messages name the file.
    if (message == kMsgCannotOpenFile || message == kMsgCannotReadFile)
        read.message.path = path;
    return read;
}

// The message of a failed whole-file read: only bytes read whole are judged
// "not valid".
uint32_t ReadFailureMessage(int32_t result, uint32_t notValid)
{
    return result == kSettingsFileOpenFailed ? kMsgCannotOpenFile
           : result == kSettingsFileNotRead  ? kMsgCannotReadFile
                                             : notValid;
}

// Points the container at the one component of the kind.
void Point(CQzImageProcSet& set, SettingsFileKind kind, IQzState& object)
{
    // The casts trust the caller to pass an object of the kind's type; NoiseReduction and
    // ImageAdjustment leave the container unpointed.
    switch (kind) {
    case SettingsFileKind::Curves: set.curves = static_cast<CQzLutGroup*>(&object); break;
    case SettingsFileKind::ColourBalance: set.colourBalance = static_cast<CQzLutGroup*>(&object); break;
    case SettingsFileKind::Usm: set.usm = static_cast<CQzUSMList*>(&object); break;
    case SettingsFileKind::SizeRes: set.sizeRes = static_cast<CQzSizeRes*>(&object); break;
    case SettingsFileKind::Exposure: set.exposure = static_cast<CQzExposureAdjustment*>(&object); break;
    case SettingsFileKind::WhiteBalance: set.whiteBalance = static_cast<CQzWBAdjustment*>(&object); break;
    default: break;
    }
}

uint8_t StoredFlag(const CQzImageProcSet& set, SettingsFileKind kind)
{
    switch (kind) {
    case SettingsFileKind::Curves: return set.curvesOn;
    case SettingsFileKind::ColourBalance: return set.colourBalanceOn;
    case SettingsFileKind::Usm: return set.usmOn;
    case SettingsFileKind::Exposure: return set.exposureOn;
    case SettingsFileKind::WhiteBalance: return set.whiteBalanceOn;
    default: return 0;
    }
}

void SetFlag(CQzImageProcSet& set, SettingsFileKind kind, bool flag)
{
    const uint8_t value = flag ? 1 : 0;
    switch (kind) {
    case SettingsFileKind::Curves: set.curvesOn = value; break;
    case SettingsFileKind::ColourBalance: set.colourBalanceOn = value; break;
    case SettingsFileKind::Usm: set.usmOn = value; break;
    case SettingsFileKind::Exposure: set.exposureOn = value; break;
    case SettingsFileKind::WhiteBalance: set.whiteBalanceOn = value; break;
    default: break;
    }
}

// Size and resolution: its reader notes a record of no use to the image.
bool HoldsUsableValues(const CQzSizeRes&)
{
    return true;
}

// Steps shared by every kind but noise reduction: the object's own blob, else
// the container's record of the component, into `temp`. The reading is
// strict: a file that does not hold everything it declares, or holds a
// value its palette cannot show, is not valid.
template <class Object, class OwnRead>
SettingsFileRead ReadComponent(SettingsFileKind kind, const char* path, Object& temp, OwnRead ownRead, int32_t width,
                               int32_t height)
{
    // Every way of failing to get the bytes returns before any object is touched.
    const SettingsFileKindInfo& info = SettingsFileInfo(kind);
    std::vector<uint8_t> bytes;
    const int32_t result = ReadSettingsFileBytes(path, bytes);
    if (result != kSettingsFileOk)
        return Failed(result, ReadFailureMessage(result, info.notValid), path);

    const int32_t length = static_cast<int32_t>(bytes.size());
    // One strict scope covers both the object's own read and the container read, so damage from
    // either is seen.
    const qz::StrictReading strict;
    SettingsFileRead read;
    // The object's own blob comes first; only when it is refused is the file taken as a container.
    if (ownRead(temp, bytes.data(), length) <= 0) {
        CQzImageProcSet set;
        // Both masks are set to the one bit, so only this component and its on/off flag are read,
        // and nothing else is pointed at.
        set.componentMask = info.componentBit;
        set.enableMask = info.componentBit;
        Point(set, kind, temp);
        const bool containerRead = set.SetDataMasked(bytes.data(), length, width, height) > 0;
        if (strict.Damaged())
            return Failed(kSettingsFileInvalid, info.notValid, path);
        bool present = (set.componentsDone & info.componentBit) != 0;
        if (containerRead && !present && info.groupKind != 0) {
            // The container tells the two curve groups apart by their kind: a
            // file of the other group is the wrong kind of file, not one
            // without the component.
            const SettingsFileKind other =
                kind == SettingsFileKind::Curves ? SettingsFileKind::ColourBalance : SettingsFileKind::Curves;
            const uint32_t otherBit = SettingsFileInfo(other).componentBit;
            CQzImageProcSet otherSet;
            otherSet.componentMask = otherBit;
            otherSet.enableMask = otherBit;
            Point(otherSet, other, temp);
            if (otherSet.SetDataMasked(bytes.data(), length, width, height) > 0 && (otherSet.componentsDone & otherBit))
                return Failed(kSettingsFileInvalid, info.notValid, path);
        }
        // For a curve group, a valid container that lacks the group gets its own "component
        // missing" message.
        if (info.groupKind != 0 && containerRead && !present)
            return Failed(kSettingsFileInvalid, info.componentMissing, path);
        if (!containerRead || !present)
            return Failed(kSettingsFileInvalid, info.notValid, path);
        // The flag is reported only if the file held an on/off record for the component.
        if (set.enablesDone & info.componentBit) {
            read.flagStored = true;
            read.flag = StoredFlag(set, kind);
        }
    }
    // Checked again so the object's own read path is held to the same strictness.
    if (strict.Damaged() || !HoldsUsableValues(temp))
        return Failed(kSettingsFileInvalid, info.notValid, path);
    return read;
}

SettingsFileMessage WriteContainer(SettingsFileKind kind, const char* path, IQzState& object, bool flag)
{
    const uint32_t bit = SettingsFileInfo(kind).componentBit;
    CQzImageProcSet set;
    set.componentMask = bit;
    // Both masks are one bit, so the container holds just this component and its flag.
    set.enableMask = bit;  // size and resolution has no on/off record
    Point(set, kind, object);
    // The flag goes into the container's field for the kind; for size and resolution SetFlag
    // changes nothing.
    SetFlag(set, kind, flag);
    return WriteSettingsBlob(path, BlobOf(set));
}

}  // namespace

const SettingsFileKindInfo& SettingsFileInfo(SettingsFileKind kind)
{
    // The enum value indexes kKinds directly.
    return kKinds[static_cast<int>(kind)];
}

int32_t ReadSettingsFileBytes(const char* path, std::vector<uint8_t>& bytes)
{
    // A file that changes under the read is a short read and refused. One
    // larger than any settings file is known by its size to be none.
    switch (port::ReadWholeFile(path, &bytes, kSettingsFileMaxSize)) {
    case port::WholeFileRead::kAbsent:
    case port::WholeFileRead::kNotOpened: return kSettingsFileOpenFailed;
    case port::WholeFileRead::kShort: return kSettingsFileNotRead;
    case port::WholeFileRead::kRead:
        if (bytes.size() >= kSettingsFileMinSize)
            return kSettingsFileOk;
        break;
    case port::WholeFileRead::kTooLarge: break;
    }
    // A file too small or too large to be a settings file leaves no bytes behind and is invalid.
    bytes.clear();
    return kSettingsFileInvalid;
}

void SetFixedChannelColours(CQzLutGroup& group)
{
    // One light colour per channel, in order: white for the master, then red, green and blue.
    static constexpr LutColour kLight[] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int32_t index = 0; index < 4; ++index) {
        auto* channel = dynamic_cast<CQzLutChannel*>(group.GetChannel(index));
        // Each channel keeps its curve colour and gets black as the dark end; a channel that is
        // not a CQzLutChannel is skipped.
        if (channel)
            channel->SetColours(channel->GetCurveColour(), {0, 0, 0}, kLight[index]);
    }
}

std::unique_ptr<IQzState> NewSettingsObject(SettingsFileKind kind)
{
    switch (kind) {
    case SettingsFileKind::Curves:
    case SettingsFileKind::ColourBalance: {
        auto group = std::make_unique<CQzLutGroup>();
        // The new group carries the kind of its file, the kind the container reads groups by.
        group->SetKind(SettingsFileInfo(kind).groupKind);
        return group;
    }
    case SettingsFileKind::Usm: return std::make_unique<CQzUSMList>();
    case SettingsFileKind::SizeRes: return std::make_unique<CQzSizeRes>();
    case SettingsFileKind::Exposure: return std::make_unique<CQzExposureAdjustment>();
    case SettingsFileKind::WhiteBalance: return std::make_unique<CQzWBAdjustment>();
    case SettingsFileKind::NoiseReduction: return std::make_unique<CQzNoiseReduction>();
    case SettingsFileKind::ImageAdjustment: break;
    }
    // The image-adjustment kind has no single object, so it gets null.
    return nullptr;
}

SettingsFileRead ReadSettingsFile(SettingsFileKind kind, const char* path, CQzLutGroup& target)
{
    CQzLutGroup temp;
    SettingsFileRead read = ReadComponent(
        kind, path, temp, [](CQzLutGroup& g, const uint8_t* b, int32_t n) { return g.SetData(b, n); }, 0, 0);
    if (read.result != kSettingsFileOk)
        return read;
    // A Color Balance group is no Curves group, and the other way round.
    if (temp.GetKind() != SettingsFileInfo(kind).groupKind)
        return Failed(kSettingsFileInvalid, SettingsFileInfo(kind).notValid, path);
    // A bare group blob may carry any number of channels; the palettes work
    // on a master and three colour channels, as the container gives them.
    if (!NormaliseGroupShape(temp, temp.GetKind()))
        return Failed(kSettingsFileInvalid, SettingsFileInfo(kind).notValid, path);
    // Assigning temp would bring over the file's group kind, so the target's own kind is put back
    // afterwards.
    const int32_t kindKept = target.GetKind();
    target = temp;
    target.SetKind(kindKept);
    if (kind == SettingsFileKind::Curves)
        SetFixedChannelColours(target);
    return read;
}

SettingsFileRead ReadSettingsFile(const char* path, CQzUSMList& target)
{
    CQzUSMList temp;
    SettingsFileRead read = ReadComponent(
        SettingsFileKind::Usm, path, temp, [](CQzUSMList& o, const uint8_t* b, int32_t n) { return o.SetData(b, n); },
        0, 0);
    if (read.result == kSettingsFileOk)
        target = temp;
    return read;
}

SettingsFileRead ReadSettingsFile(const char* path, CQzSizeRes& target, int32_t width, int32_t height)
{
    CQzSizeRes temp;
    SettingsFileRead read = ReadComponent(
        SettingsFileKind::SizeRes, path, temp,
        [width, height](CQzSizeRes& o, const uint8_t* b, int32_t n) { return o.SetDataForImage(b, n, width, height); },
        width, height);
    if (read.result == kSettingsFileOk)
        target = temp;
    // Size and resolution has no on/off record, so no flag is ever reported for it.
    read.flagStored = false;
    return read;
}

SettingsFileRead ReadSettingsFile(const char* path, CQzExposureAdjustment& target)
{
    CQzExposureAdjustment temp;
    SettingsFileRead read = ReadComponent(
        SettingsFileKind::Exposure, path, temp,
        [](CQzExposureAdjustment& o, const uint8_t* b, int32_t n) { return o.SetData(b, n); }, 0, 0);
    if (read.result == kSettingsFileOk)
        target = temp;
    return read;
}

SettingsFileRead ReadSettingsFile(const char* path, CQzWBAdjustment& target)
{
    CQzWBAdjustment temp;
    SettingsFileRead read = ReadComponent(
        SettingsFileKind::WhiteBalance, path, temp,
        [](CQzWBAdjustment& o, const uint8_t* b, int32_t n) { return o.SetData(b, n); }, 0, 0);
    if (read.result == kSettingsFileOk)
        target = temp;
    return read;
}

SettingsFileRead ReadSettingsFile(const char* path, CQzNoiseReduction& target)
{
    const uint32_t notValid = SettingsFileInfo(SettingsFileKind::NoiseReduction).notValid;
    std::vector<uint8_t> bytes;
    const int32_t result = ReadSettingsFileBytes(path, bytes);
    if (result != kSettingsFileOk)
        return Failed(result, ReadFailureMessage(result, notValid), path);
    // The object reads straight from the file: it must not keep half of a refused blob.
    CQzNoiseReduction temp = target;
    const qz::StrictReading strict;
    if (temp.SetData(bytes.data(), static_cast<int32_t>(bytes.size())) <= 0 || strict.Damaged() ||
        !HoldsUsableValues(temp))
        return Failed(kSettingsFileInvalid, notValid, path);
    target = temp;
    return {};
}

SettingsFileMessage WriteSettingsBlob(const char* path, const std::vector<uint8_t>& blob)
{
    SettingsFileMessage message;
    port::ReplacingFile file;
    // errno is cleared before each step, so an ENOSPC left by an earlier call is not taken for
    // this failure.
    errno = 0;
    if (!file.Open(path)) {
        message.id = errno == ENOSPC ? kMsgDiskFull : kMsgCannotCreateFile;
        return message;
    }
    errno = 0;
    if (!file.Write(blob.data(), blob.size()) || !file.Commit()) {
        // Saved before Abandon, whose own calls could change errno.
        const int error = errno;
        file.Abandon();
        message.id = error == ENOSPC ? kMsgDiskFull : kMsgCannotCreateFile;
    }
    return message;
}

SettingsFileMessage WriteSettingsFile(SettingsFileKind kind, const char* path, CQzLutGroup& group, bool flag)
{
    // The caller's group is stamped with the file's kind, so the container writes and later reads
    // it as that kind.
    group.SetKind(SettingsFileInfo(kind).groupKind);
    return WriteContainer(kind, path, group, flag);
}

SettingsFileMessage WriteSettingsFile(const char* path, const CQzUSMList& usm, bool flag)
{
    // Point stores non-const pointers, so the const object is cast; the write path here only reads
    // its data.
    return WriteContainer(SettingsFileKind::Usm, path, const_cast<CQzUSMList&>(usm), flag);
}

SettingsFileMessage WriteSettingsFile(const char* path, const CQzSizeRes& sizeRes)
{
    return WriteContainer(SettingsFileKind::SizeRes, path, const_cast<CQzSizeRes&>(sizeRes), false);
}

SettingsFileMessage WriteSettingsFile(const char* path, const CQzExposureAdjustment& exposure, bool flag)
{
    return WriteContainer(SettingsFileKind::Exposure, path, const_cast<CQzExposureAdjustment&>(exposure), flag);
}

SettingsFileMessage WriteSettingsFile(const char* path, const CQzWBAdjustment& whiteBalance, bool flag)
{
    return WriteContainer(SettingsFileKind::WhiteBalance, path, const_cast<CQzWBAdjustment&>(whiteBalance), flag);
}

SettingsFileMessage WriteSettingsFile(const char* path, const CQzNoiseReduction& noiseReduction)
{
    return WriteSettingsBlob(path, BlobOf(noiseReduction));
}

std::vector<uint8_t> ImageAdjustmentBlob(CQzRecordSettings& settings)
{
    // FillProcSet points the set at the record's objects, then the masks choose what the
    // image-adjustment file holds.
    CQzImageProcSet set;
    settings.FillProcSet(set);
    set.componentMask = kImageAdjustmentComponents;
    set.enableMask = kImageAdjustmentEnables;
    return BlobOf(set);
}

SettingsFileMessage WriteImageAdjustmentFile(const char* path, CQzRecordSettings& settings)
{
    return WriteSettingsBlob(path, ImageAdjustmentBlob(settings));
}

std::vector<uint8_t> NeutralImageAdjustmentBlob()
{
    // The blob of a default-built record: what SetNeutralImageAdjustments loads.
    CQzRecordSettings neutral;
    return ImageAdjustmentBlob(neutral);
}

int32_t ReadImageAdjustmentFile(const char* path, CQzImageProcSet& set, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes;
    const int32_t result = ReadSettingsFileBytes(path, bytes);
    if (result != kSettingsFileOk)
        return result;
    const qz::StrictReading strict;
    const int32_t covered = set.SetDataMasked(bytes.data(), static_cast<int32_t>(bytes.size()), width, height);
    // Negative results pass through as they are; 0 (another class id) counts as invalid.
    if (covered < 0)
        return covered;
    return covered == 0 || strict.Damaged() || !HoldsUsableValues(set) ? kSettingsFileInvalid : kSettingsFileOk;
}

namespace {

bool TakeImageAdjustments(const std::vector<uint8_t>& bytes, CQzRecordSettings& record, int32_t width,
                          int32_t height)
{
    const int32_t length = static_cast<int32_t>(bytes.size());
    // A trial read first: a file refused halfway through must not leave the
    // record with some adjustments of the file and some of its own.
    auto trial = std::make_unique<CQzRecordSettings>();
    CQzImageProcSet probe;
    trial->FillProcSet(probe);
    probe.componentMask = kImageAdjustmentComponents;
    probe.enableMask = kImageAdjustmentEnables;
    {
        const qz::StrictReading strict;
        if (probe.SetDataMasked(bytes.data(), length, width, height) <= 0 || strict.Damaged() ||
            !HoldsUsableValues(probe))
            return false;
    }
    CQzImageProcSet set;
    record.FillProcSet(set);
    set.componentMask = kImageAdjustmentComponents;
    set.enableMask = kImageAdjustmentEnables;
    // The trial read has already passed, so this read is not held to strictness again.
    if (set.SetDataMasked(bytes.data(), length, width, height) <= 0)
        return false;
    // Only now does the record take the values, after both reads were accepted.
    record.TakeFromProcSet(set);
    return true;
}

}  // namespace

bool LoadImageAdjustmentFile(const char* path, CQzRecordSettings& record, int32_t width, int32_t height)
{
    std::vector<uint8_t> bytes;
    // The bytes are read only once; a failed read leaves the record untouched.
    return ReadSettingsFileBytes(path, bytes) == kSettingsFileOk && TakeImageAdjustments(bytes, record, width, height);
}

void SetNeutralImageAdjustments(CQzRecordSettings& record, int32_t width, int32_t height)
{
    // The success result is not checked: the neutral blob comes from this code's own writer.
    TakeImageAdjustments(NeutralImageAdjustmentBlob(), record, width, height);
}

SettingsFileMessage ImageAdjustmentReadMessage(int32_t result, const char* path)
{
    SettingsFileMessage message;
    if (result == kSettingsFileOpenFailed || result == kSettingsFileNotRead) {
        message.id = result == kSettingsFileOpenFailed ? kMsgCannotOpenFile : kMsgCannotReadFile;
        message.path = path;
    } else if (result == kSettingsFileInvalid || result == kSettingsFileContainerError) {
        message.id = kMsgImageAdjustmentNotValid;
    }
    return message;
}
