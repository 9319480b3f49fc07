/*
 * Serializes an exposure adjustment into a tagged, versioned blob and reads it back. GetData
 * writes the id, version 3 and a zero length placeholder, then the fields in a fixed order, and
 * FinishLength patches the real length in at the end. SetData checks the id, skips 16 bytes and
 * reads the version. It reads only the fields that version carries into a fresh object, then
 * replaces *this. IsDefault counts hueLevel 3 with every other field zero as the default.
 */
#include "app/core/settings/exposure_adjustment.h"

#include "app/core/settings/blob_cursor.h"

using qz::BlobReader;
using qz::BlobWriter;

bool CQzExposureAdjustment::IsDefault() const
{
    return exposureCompensation == 0 && toneCompensation == 0 && colourMode == 0 && sharpening == 0 &&
           hueAdjustmentOn == 0 && hueLevel == 3;
}

int32_t CQzExposureAdjustment::GetData(uint8_t* buffer, int32_t length) const
{
    BlobWriter out(buffer, length);
    out.PutId(qz::kExposureAdjustmentId);
    out.Put<uint16_t>(3);
    // The offset is taken before the zero placeholder so FinishLength can later overwrite it with
    // the length of the fields that follow.
    const uint64_t lengthField = out.Position();
    out.Put<uint32_t>(0);
    out.Put(exposureCompensation);
    out.Put(static_cast<uint16_t>(toneCompensation));
    out.Put(static_cast<uint16_t>(colourMode));
    out.Put(hueAdjustmentOn);
    out.Put(hueLevel);
    out.Put(static_cast<uint16_t>(sharpening));
    out.FinishLength(lengthField);
    return out.Answer();
}

int32_t CQzExposureAdjustment::SetData(const uint8_t* buffer, int32_t length)
{
    if (!qz::StartsWith(buffer, length, qz::kExposureAdjustmentId))
        return 0;
    BlobReader in(buffer, length);
    in.Skip(16);
    uint16_t version = 0;
    in.Get(version);
    // Version 0 stands for the defaults and a later one is read as version 3:
    // neither is a file this program wrote.
    if (version == 0 || version > 3)
        qz::StrictReading::Note();
    // Version 0 reads no fields at all, so the result is the defaults; its 4 header bytes are
    // skipped without being read as a length.
    if (version == 0)
        in.Skip(4);
    else
        in.SkipLengthField();
    // Reading into a fresh object means a field the version lacks, or a failed Get, keeps its
    // default rather than the old value; a version 1 blob, for example, sets only exposure and
    // tone.
    CQzExposureAdjustment read;
    if (version >= 1) {
        uint16_t tone = 0;
        in.Get(read.exposureCompensation);
        // The 16-bit value is widened into the member only when Get succeeds.
        if (in.Get(tone))
            read.toneCompensation = tone;
    }
    if (version >= 2) {
        uint16_t mode = 0;
        if (in.Get(mode))
            read.colourMode = mode;
        in.Get(read.hueAdjustmentOn);
        in.Get(read.hueLevel);
    }
    if (version >= 3) {
        uint16_t sharp = 0;
        if (in.Get(sharp))
            read.sharpening = sharp;
    }
    *this = read;
    return static_cast<int32_t>(in.Position());
}
