/*
 * Writes and reads the container blob of one image's adjustments. GetData writes a 22-byte header
 * (class id, version 2, length) and then the records in a fixed order. RecordWriter keeps counting
 * sizes after the buffer is full, so GetSize, which calls GetData with no buffer, gets the full
 * size. SetDataMasked checks the id and version and passes the blob to ReadVersion1, which has a
 * fixed sequential layout, or ReadVersion2, which walks tagged records by their length. Both
 * readers honour componentMask and enableMask through Selected and Enabled, and fill
 * componentsDone and enablesDone. They note damage through qz::StrictReading::Note and answer the
 * bytes they covered.
 */
#include "app/core/procset/image_proc_set.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/core/curves/lut_group.h"
#include "app/core/heuristics/size_res.h"
#include "app/core/procset/record_settings.h"
#include "app/core/settings/blob_cursor.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/usm.h"
#include "app/core/settings/wb_adjustment.h"

namespace {

using qz::ClassId;

// The id that opens every container; SetDataMasked answers 0 for a blob that starts with anything
// else.
constexpr ClassId kContainerId = {
    {0x40, 0xa9, 0x86, 0x7a, 0x1b, 0xe9, 0xd2, 0x11, 0xa9, 0x0a, 0x00, 0xaa, 0x00, 0xb1, 0xc1, 0xb7}};
// The on/off, flip and rotation ids share all bytes but the first.
constexpr ClassId OnOffId(uint8_t first)
{
    return {{first, 0x32, 0xa4, 0x76, 0xa2, 0x17, 0xd4, 0x11, 0xa9, 0x0a, 0x00, 0xaa, 0x00, 0xb1, 0xc1, 0xb7}};
}
constexpr ClassId kUsmOnId = OnOffId(0x00);
constexpr ClassId kCurvesOnId = OnOffId(0x01);
constexpr ClassId kColourBalanceOnId = OnOffId(0x02);
constexpr ClassId kExposureOnId = OnOffId(0x03);
constexpr ClassId kWhiteBalanceOnId = OnOffId(0x04);
constexpr ClassId kFlipId = OnOffId(0x06);
constexpr ClassId kRotationId = OnOffId(0x07);
constexpr ClassId kThirdCurvesOnId = {
    {0x5e, 0xe8, 0x8a, 0x00, 0x36, 0x18, 0x11, 0xd4, 0xb6, 0x6d, 0x00, 0x50, 0xda, 0x5a, 0x1d, 0x0d}};
constexpr ClassId kNameId = {
    {0x40, 0x29, 0x46, 0x24, 0x1e, 0xe7, 0xd4, 0x11, 0xbf, 0xf7, 0x00, 0x01, 0x03, 0x20, 0x81, 0x45}};

// Every record and the container start with a 16-byte id, a 2-byte field and a 4-byte length that
// counts from byte 18. An on/off record stores a length of 5 (4 + 1 flag byte), giving 18 + 5 = 23
// bytes in all. Rotation stores 6, giving 24.
constexpr int64_t kHeader = 22;
constexpr int64_t kOnOffSize = 23;
constexpr int64_t kRotationSize = 24;

// Little-endian store of the low `bytes` bytes of value.
void PutLE(uint8_t* at, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Little-endian load of `bytes` bytes; GetLE(buffer + 18, 4) reads back what PutLE(buffer + 18, v,
// 4) stored.
uint64_t GetLE(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

// Appends records while they fit: the first record that does not fit ends
// the writing, while the size keeps counting every record offered.
class RecordWriter {
public:
    // A null buffer or a non-positive length gives a capacity of 0: nothing is written, but Size
    // still counts, which is how GetSize measures.
    RecordWriter(uint8_t* buffer, int32_t length)
        : buffer_(buffer), length_(buffer && length > 0 ? length : 0)
    {
    }

    // Room for a record of `size` bytes, or null when it is not written.
    uint8_t* Next(int64_t size)
    {
        uint8_t* target = nullptr;
        // Once one record has not fitted, later smaller records are refused too, so the written
        // bytes stay a prefix that holds whole records.
        if (!stopped_ && size_ + size <= length_) {
            target = buffer_ + size_;
            // Written marks the end of the last record that was really placed in the buffer.
            written_ = size_ + size;
        } else {
            stopped_ = true;
        }
        size_ += size;
        return target;
    }

    // A record whose payload is a little-endian value of fieldSize bytes: 22 + 1 = 23 bytes for a
    // flag, 22 + 2 = 24 for rotation.
    bool Small(const ClassId& id, uint16_t fieldSize, uint64_t value)
    {
        uint8_t* target = Next(22 + fieldSize);
        if (!target)
            return false;
        std::memcpy(target, id.bytes, 16);
        PutLE(target + 16, 1, 2);
        PutLE(target + 18, 4u + fieldSize, 4);
        PutLE(target + 22, value, fieldSize);
        return true;
    }

    bool Component(const IQzState& state)
    {
        const int64_t size = state.GetSize();
        // A component of no size, or one whose size would wrap the 16-bit counted size, is skipped
        // before Next, so it adds nothing to the reported size either.
        if (size <= 0 || size >= CQzImageProcSet::kMaxRecordSize)
            return false;
        uint8_t* target = Next(size);
        if (!target)
            return false;
        state.GetData(target, static_cast<int32_t>(size));
        return true;
    }

    int64_t Size() const { return size_; }
    int64_t Written() const { return written_; }
    int64_t Length() const { return length_; }
    // The header counts toward the size. Written is capped at the capacity, so a buffer shorter
    // than the header claims no header bytes.
    void Start(int64_t header) { size_ = header; written_ = std::min<int64_t>(header, length_); }

private:
    uint8_t* buffer_;
    int64_t length_;
    int64_t size_ = 0;
    int64_t written_ = 0;
    bool stopped_ = false;
};

}  // namespace

int32_t CQzImageProcSet::GetData(uint8_t* buffer, int32_t length) const
{
    RecordWriter out(buffer, length);
    // The id and version go in only if the buffer has room for them; measuring (capacity 0) writes
    // nothing.
    const int64_t capacity = out.Length();
    if (capacity >= 16)
        std::memcpy(buffer, kContainerId.bytes, 16);
    if (capacity >= 18)
        PutLE(buffer + 16, 2, 2);
    out.Start(kHeader);

    uint32_t components = 0;
    uint32_t enables = 0;
    // The enable bit is set only if the flag record was really written, so enablesDone tells a
    // caller what a truncated buffer holds.
    const auto onOff = [&](const ClassId& id, uint32_t bit, uint8_t flag) {
        if (out.Small(id, 1, flag))
            enables |= bit;
    };
    const auto component = [&](const IQzState* state, uint32_t bit) {
        if (state && Selected(bit) && out.Component(*state))
            components |= bit;
    };
    // An on/off record goes with an attached object unless the enable mask names it.
    const auto wanted = [&](uint32_t bit, const void* object) {
        return enableMask ? (enableMask & bit) != 0 : object != nullptr;
    };

    if (wanted(kProcUsm, usm))
        onOff(kUsmOnId, kProcUsm, usmOn);
    component(usm, kProcUsm);
    if (wanted(kProcCurves, curves))
        onOff(kCurvesOnId, kProcCurves, curvesOn);
    if (curves && Selected(kProcCurves)) {
        // ReadVersion2 routes a group record by its kind (1 is curves, 2 is colour balance), so
        // the kind is stamped before writing. GetData is const, but the pointed-to group is not.
        curves->SetKind(1);
        component(curves, kProcCurves);
    }
    if (wanted(kProcColourBalance, colourBalance))
        onOff(kColourBalanceOnId, kProcColourBalance, colourBalanceOn);
    if (colourBalance && Selected(kProcColourBalance)) {
        colourBalance->SetKind(2);
        component(colourBalance, kProcColourBalance);
    }
    // Flip and rotation have no on/off record; only the component mask selects them.
    if (Selected(kProcFlip) && out.Small(kFlipId, 1, flip))
        components |= kProcFlip;
    // Rotation goes out as its 16-bit pattern and is read back as int16, so -90 goes out as 0xFFA6
    // and returns as -90.
    if (Selected(kProcRotation) && out.Small(kRotationId, 2, static_cast<uint16_t>(rotation)))
        components |= kProcRotation;
    component(sizeRes, kProcSizeRes);
    if (Enabled(kProcExposure))
        onOff(kExposureOnId, kProcExposure, exposureOn);
    component(exposure, kProcExposure);
    if (Enabled(kProcWhiteBalance))
        onOff(kWhiteBalanceOnId, kProcWhiteBalance, whiteBalanceOn);
    component(whiteBalance, kProcWhiteBalance);

    const int64_t nameLength = name.IsEmpty() ? 0 : name.GetLength();
    // 23 bytes are the 22-byte header plus the terminating zero; the stored length is nameLength +
    // 5, i.e. 4 length bytes, the text and the zero.
    if (nameLength > 0 && Selected(kProcName) && 23 + nameLength < kMaxRecordSize) {
        if (uint8_t* target = out.Next(23 + nameLength)) {
            std::memcpy(target, kNameId.bytes, 16);
            PutLE(target + 16, 1, 2);
            PutLE(target + 18, static_cast<uint64_t>(nameLength + 5), 4);
            std::memcpy(target + 22, static_cast<const char*>(name), static_cast<size_t>(nameLength));
            target[22 + nameLength] = 0;
            components |= kProcName;
        }
    }

    // The container length counts from byte 18 to the end of the last record written. With the
    // header and one on/off record, Written is 45, so the field holds 27.
    if (capacity >= kHeader && out.Written() > kHeader)
        PutLE(buffer + 18, static_cast<uint64_t>(out.Written() - 18), 4);
    // The done masks are mutable so this const method can report what it wrote.
    componentsDone = components;
    enablesDone = enables;
    // The full size of every record offered, fitted or not, so a caller can size a buffer from it.
    return static_cast<int32_t>(out.Size());
}

int32_t CQzImageProcSet::SetDataMasked(const uint8_t* buffer, int32_t length, int32_t width, int32_t height)
{
    // Cleared first, so a blob refused for its id or version reports nothing done.
    componentsDone = 0;
    enablesDone = 0;
    if (!qz::StartsWith(buffer, length, kContainerId))
        return 0;
    // Only the id is present; the 16 bytes are counted as covered and the blob is marked damaged.
    if (length < 18) {
        qz::StrictReading::Note();
        return 16;
    }
    const uint16_t version = static_cast<uint16_t>(GetLE(buffer + 16, 2));
    int32_t covered = 0;
    if (version == 1) {
        covered = ReadVersion1(buffer, length, width, height);
    } else if (version == 2) {
        covered = ReadVersion2(buffer, length, width, height);
    } else {
        qz::StrictReading::Note();
        // An unknown version still reports its header as covered: all 22 bytes for a newer version
        // whose header is whole, otherwise only the id and the version.
        return version > 2 && length >= kHeader ? static_cast<int32_t>(kHeader) : 18;
    }
    // A gain of 0.0 is no white balance: the camera's own stands.
    if (whiteBalance && Selected(kProcWhiteBalance) && (whiteBalance->gain1 == 0.0 || whiteBalance->gain2 == 0.0)) {
        whiteBalance->mode = 2;
        whiteBalance->gain1 = 1.0;
        whiteBalance->gain2 = 1.0;
    }
    return covered;
}

void CQzImageProcSet::ReadComponent(IQzState& state, uint32_t bit, const uint8_t* blob, int32_t size)
{
    // The record is the component's: one its object refuses is damage, though
    // the component counts as read.
    if (state.SetData(blob, size) <= 0)
        qz::StrictReading::Note();
    // The bit is set even when the object refuses the record, so a caller tells "absent" from
    // "damaged" by the strict reading, not by componentsDone.
    componentsDone |= bit;
}

void CQzImageProcSet::ApplySizeRes(const uint8_t* blob, int32_t size, int32_t width, int32_t height)
{
    if (!blob || !sizeRes || !Selected(kProcSizeRes))
        return;
    // A quarter turn swaps the image sides for the size reader: rotation 90 (or -90) with width
    // 4000 and height 3000 passes 3000 x 4000. Both readers therefore set rotation before calling
    // this.
    const bool turned = rotation % 180 != 0;
    if (sizeRes->SetDataForImage(blob, size, turned ? height : width, turned ? width : height) <= 0)
        qz::StrictReading::Note();
    componentsDone |= kProcSizeRes;
}

// Fixed layout after the 18 bytes of id and version: three sections of flag byte, length and blob;
// then the size blob; a flip byte; an int16 rotation; and optionally two doubles.
int32_t CQzImageProcSet::ReadVersion1(const uint8_t* buffer, int32_t length, int32_t width, int32_t height)
{
    qz::BlobReader in(buffer, length);
    in.Skip(18);
    const auto section = [&](uint8_t& on, uint32_t bit, IQzState* state) {
        uint8_t flag = 0;
        if (in.Get(flag) && Enabled(bit)) {
            on = flag;
            enablesDone |= bit;
        }
        uint32_t n = 0;
        in.Get(n);
        // Only the low 16 bits of the stored length count as the section size.
        n &= 0xFFFF;
        const uint8_t* blob = in.Take(n);
        if (blob && state && Selected(bit))
            ReadComponent(*state, bit, blob, static_cast<int32_t>(n));
    };
    section(usmOn, kProcUsm, usm);
    section(curvesOn, kProcCurves, curves);
    section(colourBalanceOn, kProcColourBalance, colourBalance);
    uint32_t n = 0;
    in.Get(n);
    n &= 0xFFFF;
    // Taken now but applied last, after the rotation that follows it in the blob is known.
    const uint8_t* sizeBlob = in.Take(n);
    uint8_t storedFlip = 0;
    if (in.Get(storedFlip) && Selected(kProcFlip)) {
        flip = storedFlip;
        componentsDone |= kProcFlip;
    }
    int16_t storedRotation = 0;
    if (in.Get(storedRotation) && Selected(kProcRotation)) {
        rotation = storedRotation;
        componentsDone |= kProcRotation;
    }
    ApplySizeRes(sizeBlob, static_cast<int32_t>(n), width, height);

    const bool wbSelected = whiteBalance && Selected(kProcWhiteBalance);
    if (in.Covers(0) && wbSelected) {
        whiteBalance->mode = 2;
        whiteBalance->gain1 = 1.0;
        whiteBalance->gain2 = 1.0;
    }
    // The version 1 gains are relative to the camera's recorded ones; older
    // blobs end before them.
    double gains[2] = {0.0, 0.0};
    bool read[2] = {false, false};
    if (in.Remaining() > 0) {
        read[0] = in.Get(gains[0]);
        read[1] = in.Get(gains[1]);
    }
    const double scales[2] = {legacyGainScale1, legacyGainScale2};
    // Each gain is taken on its own. A stored 1.1 with a scale of 2.0 gives 2.2. A zero scale or a
    // missing double leaves that gain as it was, while taking either gain switches the mode to 1
    // and marks white balance read.
    for (int i = 0; i < 2; ++i) {
        if (!read[i] || scales[i] == 0.0 || !wbSelected)
            continue;
        whiteBalance->mode = 1;
        (i == 0 ? whiteBalance->gain1 : whiteBalance->gain2) = gains[i] * scales[i];
        componentsDone |= kProcWhiteBalance;
        if (Enabled(kProcWhiteBalance)) {
            whiteBalanceOn = 1;
            enablesDone |= kProcWhiteBalance;
        }
    }
    // Covered is how far the reader got, never past the blob's length.
    return static_cast<int32_t>(std::min<uint64_t>(in.Position(), static_cast<uint64_t>(length)));
}

int32_t CQzImageProcSet::ReadVersion2(const uint8_t* buffer, int32_t length, int32_t width, int32_t height)
{
    // Selected groups are reset first, so a blob without their records leaves them reset rather
    // than holding older values.
    for (CQzLutGroup* group : {Selected(kProcCurves) ? curves : nullptr,
                               Selected(kProcColourBalance) ? colourBalance : nullptr}) {
        if (group)
            group->Reset(true);
    }
    if (length < kHeader) {
        qz::StrictReading::Note();
        return 18;
    }
    // The container length counts from byte 18, so the records should end at declared + 18. A
    // mismatch with the blob's length is damage, and the loop below stops at whichever end comes
    // first.
    const int64_t declared = static_cast<int64_t>(GetLE(buffer + 18, 4));
    const int64_t end = declared + 18;
    const int64_t available = length;
    if (end != available)
        qz::StrictReading::Note();
    const uint8_t* sizeBlob = nullptr;
    int32_t sizeBlobLength = 0;
    bool readCurves = false;
    bool readColourBalance = false;

    // The on/off records that version 2 knows, each with the mask bit that enables it and the flag
    // it fills.
    const struct {
        const ClassId& id;
        uint32_t bit;
        uint8_t* flag;
    } onOffs[] = {
        {kUsmOnId, kProcUsm, &usmOn},
        {kCurvesOnId, kProcCurves, &curvesOn},
        {kColourBalanceOnId, kProcColourBalance, &colourBalanceOn},
        {kThirdCurvesOnId, kProcThirdCurves, &thirdCurvesOn},
        {kExposureOnId, kProcExposure, &exposureOn},
        {kWhiteBalanceOnId, kProcWhiteBalance, &whiteBalanceOn},
    };

    int64_t position = kHeader;
    // Each record needs its id and length; one that counts fewer bytes than
    // that could never move the reading on.
    while (position + kHeader <= end && position + kHeader <= available) {
        const uint8_t* record = buffer + position;
        const uint64_t declaredLength = GetLE(record + 18, 4);
        // A record's size is its stored length plus 18, kept to 16 bits: a stored length of 5
        // gives 23.
        int64_t counted = static_cast<int64_t>((declaredLength + 18) & 0xFFFF);
        bool onOff = false;
        for (const auto& entry : onOffs)
            onOff |= entry.id.Matches(record);
        // On/off, flip and rotation records are stepped over by their fixed size, whatever length
        // they declare.
        if (onOff || kFlipId.Matches(record))
            counted = kOnOffSize;
        else if (kRotationId.Matches(record))
            counted = kRotationSize;
        if (counted < kHeader)
            break;
        // A record running past the blob is damage and is not read, but the position still moves
        // past it, which ends the loop.
        const bool whole = position + counted <= available;
        if (!whole)
            qz::StrictReading::Note();
        if (whole) {
            const int32_t size = static_cast<int32_t>(counted);
            for (const auto& entry : onOffs) {
                if (entry.id.Matches(record) && Enabled(entry.bit)) {
                    *entry.flag = record[22];
                    enablesDone |= entry.bit;
                }
            }
            if (kFlipId.Matches(record) && Selected(kProcFlip)) {
                flip = record[22];
                componentsDone |= kProcFlip;
            } else if (kRotationId.Matches(record) && Selected(kProcRotation)) {
                rotation = static_cast<int16_t>(GetLE(record + 22, 2));
                componentsDone |= kProcRotation;
            } else if (qz::kUsmListId.Matches(record) || qz::kExposureAdjustmentId.Matches(record) ||
                       qz::kWBAdjustmentId.Matches(record)) {
                IQzState* state = nullptr;
                uint32_t bit = 0;
                if (qz::kUsmListId.Matches(record)) {
                    state = usm;
                    bit = kProcUsm;
                } else if (qz::kExposureAdjustmentId.Matches(record)) {
                    state = exposure;
                    bit = kProcExposure;
                } else {
                    state = whiteBalance;
                    bit = kProcWhiteBalance;
                }
                if (state && Selected(bit))
                    ReadComponent(*state, bit, record, size);
            } else if (qz::kLutGroupId.Matches(record)) {
                // The group is first read into a scratch object just to learn its kind; the record
                // is read a second time into the chosen group.
                const auto probe = std::make_unique<CQzLutGroup>();
                bool probed = false;
                {
                    // What a group nobody asked for holds is not this reading's concern.
                    const qz::StrictReading probing;
                    probed = probe->SetData(record, size) > 0;
                }
                const bool groupWanted =
                    (curves && Selected(kProcCurves)) || (colourBalance && Selected(kProcColourBalance));
                // A refused group is damage only when this reading wants a curve group at all.
                if (!probed && groupWanted)
                    qz::StrictReading::Note();
                if (probed) {
                    CQzLutGroup* target = nullptr;
                    uint32_t bit = 0;
                    if (probe->GetKind() == 1) {
                        target = curves;
                        bit = kProcCurves;
                    } else if (probe->GetKind() == 2) {
                        target = colourBalance;
                        bit = kProcColourBalance;
                    } else if (probe->GetKind() == 3) {
                        target = thirdCurves;
                        bit = kProcThirdCurves;
                    }
                    // A group of kind 3, or of a kind whose group is absent or not selected, is
                    // stepped over.
                    if (target && Selected(bit)) {
                        ReadComponent(*target, bit, record, size);
                        readCurves |= bit == kProcCurves;
                        readColourBalance |= bit == kProcColourBalance;
                    }
                }
            } else if (qz::kSizeResId.Matches(record)) {
                // Kept and applied after the loop, once any rotation record has been read.
                sizeBlob = record;
                sizeBlobLength = size;
            } else if (kNameId.Matches(record) && Enabled(kProcName)) {
                // Terminated within the record, whatever the record holds.
                const char* text = reinterpret_cast<const char*>(record + 22);
                // The search stops at the record's end, so the name never reads past it.
                const void* zero = std::memchr(text, 0, static_cast<size_t>(size - 22));
                const int32_t count = zero ? static_cast<int32_t>(static_cast<const char*>(zero) - text) : size - 22;
                name = CQzString(text, count);
                componentsDone |= kProcName;
            }
        }
        position += counted;
    }

    // The last record stepped past the declared end, or the loop stopped early on a short record
    // or the blob's end.
    if (position != end)
        qz::StrictReading::Note();
    ApplySizeRes(sizeBlob, sizeBlobLength, width, height);

    curvesConverted = 0;
    const struct {
        CQzLutGroup* group;
        bool read;
        int32_t kind;
        uint32_t bit;
    } groups[] = {{curves, readCurves, 1, kProcCurves}, {colourBalance, readColourBalance, 2, kProcColourBalance}};
    for (const auto& g : groups) {
        // Groups that already have four channels are left alone; others are reshaped, and
        // curvesConverted reports it only when the group came from this blob.
        if (!g.group || !Selected(g.bit) || g.group->GetChannelCount() == 4)
            continue;
        if (g.read)
            curvesConverted = 1;
        if (!NormaliseGroupShape(*g.group, g.kind)) {
            // No master to keep: the group of a new record.
            qz::StrictReading::Note();
            // The fresh group is shaped for the same kind, so the palette always gets a group it
            // can show.
            CQzLutGroup fresh;
            NormaliseGroupShape(fresh, g.kind);
            *g.group = fresh;
        }
    }
    // Covered is the reading position, capped at the blob's length when the records declared more.
    return static_cast<int32_t>(std::min<int64_t>(position, available));
}
