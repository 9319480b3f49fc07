/*
 * Writes one TIFF image file directory: the main image when index is 0, otherwise the thumbnail.
 * The flag bits chosen from the output format and the record decide which entries go in. Each
 * entry is queued in an IfdPlan as a tag with a deferred writer, tags from the store group are
 * merged in, and then the count, the entries and a zero next-IFD link are written. Strip, Exif,
 * GPS and SubIFD values are written as zeros, and their file positions are kept in the record or
 * codec so later writes can patch them. Each call also patches the previous directory's link with
 * its own start.
 */
#include <cstring>

#include "fileio/meta/gps_ifd.h"
#include "fileio/meta/iptc_codec.h"
#include "fileio/quarnite_error.h"
#include "fileio/stream_impl.h"
#include "fileio/tiff/ifd_plan.h"
#include "fileio/tiff/main_ifd.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcExifIfd;

// Layout bits chosen at the top of WriteIfd; every later plan.Add is gated on them and on index.
enum Flags : uint32_t { kStrips = 1, kYCbCr = 2, kJpeg = 4, kRaw = 8, kJpegThumbnail = 16 };

// The profile file named by a path value, read whole.
IVorlatError* ReadProfileFile(const IVorlatTagControl* tags, std::vector<uint8_t>* bytes)
{
    _VorlatFile file{};
    // The size is taken first so that GetTagValue is asked for exactly the bytes the store holds
    // for the path.
    uint32_t size = tags->GetTagSize(0x8773, 0);
    if (IVorlatError* err = tags->GetTagValue(0x8773, kTagTypeProfilePath, size, file.path, 0))
        return QZ_WRAP(err);
    IVorlatFileStream* stream = nullptr;
    if (IVorlatError* err = IVorlatFileStream::CreateFileStream(&stream))
        return QZ_WRAP(err);
    // Once the stream exists, errors are carried forward instead of returned, so CloseStream and
    // Destroy run on every path.
    IVorlatError* err = stream->SetFile(file);
    if (!err)
        err = stream->OpenStream(true);
    uint32_t length = 0;
    if (!err)
        err = stream->GetSize(&length);
    if (!err && !TryResize(*bytes, length))
        err = QZ_FAIL(kErrAllocation);
    if (!err)
        err = stream->LoadToMemory(bytes->data(), length);
    stream->CloseStream();
    stream->Destroy();
    return QZ_WRAP(err);
}

// Tags of the file read that describe how its samples were stored or what
// their codes mean: true of data copied as stored, false of data written anew
// in this IFD's own layout (RGB or grey of unsigned integers, uncompressed
// strips, the colours of the file's profile).
bool DescribesStoredSamples(uint32_t tag)
{
    switch (tag) {
    case 266:                        // FillOrder
    case 280: case 281:              // Min/MaxSampleValue
    case 290: case 291:              // GrayResponseUnit, GrayResponseCurve
    case 292: case 293:              // T4/T6Options
    case 301:                        // TransferFunction
    case 318: case 319:              // WhitePoint, PrimaryChromaticities
    case 320:                        // ColorMap
    case 322: case 323: case 324: case 325:  // tiles
    case 332: case 333: case 334:    // InkSet, InkNames, NumberOfInks
    case 336:                        // DotRange
    case 338: case 339:              // ExtraSamples, SampleFormat
    case 340: case 341: case 342:    // SMin/SMaxSampleValue, TransferRange
    case 347:                        // JPEGTables
    case 512: case 515: case 517: case 518: case 519: case 520: case 521:  // old-style JPEG
    case 529: case 530: case 532:    // YCbCrCoefficients, YCbCrSubSampling, ReferenceBlackWhite
        return true;
    default:
        return false;
    }
}
} // namespace

IVorlatError* MainIfdCodec::WriteIfd(int index, uint32_t group, TiffImageRecord* record)
{
    uint32_t flags = 0;
    if (index == 0) {
        if (format == 0x1)
            flags = record->photometric == 6 ? (kStrips | kYCbCr) : kStrips;
        else if (format == 0x10 || format == 0x20)
            flags = kYCbCr | kJpeg;
        else if (format == 0x100000)
            flags = kStrips | kRaw;
        else
            return QZ_FAIL(kErrUnknownFormat);
    } else {
        // A raw file gets no second directory: nothing is written and linkPosition is left alone,
        // so the main IFD keeps its zero link.
        if (format == 0x100000)
            return nullptr;
        // Compression 6 marks a JPEG thumbnail, which is located by the 513/514 placeholders
        // instead of strips.
        flags = record->compression == 6 ? kJpegThumbnail : kStrips;
    }

    // A pointer of an earlier write must not be taken for one of this IFD.
    if (index == 0)
        exifPointerPosition = gpsPointerPosition = 0;

    if (IVorlatError* err = cursor.Sync())
        return QZ_WRAP(err);
    const uint32_t start = cursor.position;
    // A nonzero linkPosition is the previous directory's next-IFD field; it gets this directory's
    // start, and the cursor returns to start before the count is written.
    if (linkPosition) {
        if (IVorlatError* err = cursor.Seek(linkPosition, false))
            return QZ_WRAP(err);
        if (IVorlatError* err = cursor.WriteU32(start))
            return QZ_WRAP(err);
        if (IVorlatError* err = cursor.Seek(start, false))
            return QZ_WRAP(err);
    }

    IVorlatTagControl* tags = tags_;
    // With no tag store, every optional store tag counts as absent.
    auto present = [tags](TagId tag) { return tags && tags->IsExist(tag, 0); };
    const bool strips = flags & kStrips;
    // Value fields of placeholders lie 8 bytes into their entry.
    auto placeholder = [this](uint16_t tag, uint32_t* position) {
        // The inner lambda runs only during plan.WriteAll, so cursor.position there is this
        // entry's own start: tag, type and count take 8 bytes before the value field.
        return [this, tag, position]() -> IVorlatError* {
            *position = cursor.position + 8;
            uint32_t zero = 0;
            return WriteEntry(tag, kTiffLong, 1, &zero);
        };
    };
    auto longValue = [this](uint16_t tag, uint16_t type, uint32_t value) {
        return [this, tag, type, value]() -> IVorlatError* { return WriteEntry(tag, type, 1, &value); };
    };
    auto text = [this](uint16_t tag) { return [this, tag]() { return WriteTagEntry(tag, kTiffAscii); }; };
    auto resolution = [this, record](uint16_t tag) {
        return [this, record, tag]() -> IVorlatError* {
            uint32_t pair[2];
            DoublesToRationals(&record->resolution, pair, 1, false);
            return WriteEntry(tag, kTiffRational, 1, pair);
        };
    };

    IfdPlan plan;
    // Reduced resolution: the preview in front of a raw image, or a stripped
    // thumbnail. The main image of a plain TIFF is a full-resolution image.
    if ((flags & kRaw) || (index == 1 && strips))
        plan.Add(254, longValue(254, kTiffLong, 1));
    if (strips) {
        plan.Add(256, longValue(256, kTiffLong, record->width));
        plan.Add(257, longValue(257, kTiffLong, record->height));
        plan.Add(258, [this, record]() {
            // bitsPerSample holds four slots, so the count is capped at 4 even for more samples.
            uint32_t n = record->samplesPerPixel > 4 ? 4 : record->samplesPerPixel;
            return WriteEntry(258, kTiffShort, n, record->bitsPerSample);
        });
    }
    if (strips || index == 1)
        plan.Add(259, longValue(259, kTiffShort, record->compression));
    if (strips)
        plan.Add(262, longValue(262, kTiffShort, static_cast<uint32_t>(record->photometric)));
    if (index == 0) {
        if (present(270)) plan.Add(270, text(270));
        if (present(271)) plan.Add(271, text(271));
        if (present(272)) plan.Add(272, text(272));
    }
    if (strips)
        plan.Add(273, placeholder(273, &record->stripOffsetPosition));
    // A JPEG's coded image stays as stored: its Exif IFD 0 is where the orientation lives.
    if (strips || (index == 0 && (flags & kJpeg)))
        plan.Add(274, longValue(274, kTiffShort, static_cast<uint32_t>(OrientationFromAngle(record->mirrored, record->rotation))));
    if (strips) {
        plan.Add(277, longValue(277, kTiffShort, record->samplesPerPixel));
        // RowsPerStrip equals the height, so the image is one strip, matching the single offset
        // and byte-count placeholders.
        plan.Add(278, longValue(278, kTiffLong, record->height));
        plan.Add(279, placeholder(279, &record->stripByteCountPosition));
    }
    plan.Add(282, resolution(282));
    plan.Add(283, resolution(283));
    if (strips)
        plan.Add(284, longValue(284, kTiffShort, 1));
    // Unit 2 is inches, which matches record->resolution in pixels per inch; both axes get the
    // same value.
    plan.Add(296, longValue(296, kTiffShort, 2));
    if (index == 0) {
        if (present(305)) plan.Add(305, text(305));
        if (present(306)) plan.Add(306, text(306));
        if (present(315)) plan.Add(315, text(315));
    }
    if (flags & kRaw) {
        plan.Add(330, [this, record]() -> IVorlatError* {
            uint32_t zeros[2] = {};
            if (record->colorSpace == 66) {
                // Two LONGs need 8 bytes, more than the 4-byte value field, so their positions are
                // taken at nextDataOffset and 4 bytes past it instead of inside the entry. A
                // single pointer lies 8 bytes into its entry, as with placeholders.
                subIfdPositions[0] = nextDataOffset;
                subIfdPositions[1] = nextDataOffset + 4;
                return WriteEntry(330, kTiffLong, 2, zeros);
            }
            subIfdPositions[0] = cursor.position + 8;
            subIfdPositions[1] = 0;
            return WriteEntry(330, kTiffLong, 1, zeros);
        });
    }
    if (flags & kJpegThumbnail) {
        plan.Add(513, placeholder(513, &record->stripOffsetPosition));
        plan.Add(514, placeholder(514, &record->stripByteCountPosition));
    }
    if (index == 0 && (flags & kYCbCr) && !(flags & kJpeg)) {
        plan.Add(530, [this]() {
            // Strips of YCbCr are declared with chroma halved horizontally only.
            uint32_t sampling[2] = {2, 1};
            return WriteEntry(530, kTiffShort, 2, sampling);
        });
    }
    if (index == 0 && (flags & kYCbCr))
        plan.Add(531, longValue(531, kTiffShort, (flags & kJpeg) ? 1 : 2));
    if (index == 0) {
        if (present(532)) plan.Add(532, [this]() { return WriteTagEntry(532, kTiffLong); });
        if (present(33432)) plan.Add(33432, text(33432));
        if (!(flags & kJpeg) && present(kTagIptc)) plan.Add(kTagIptc, [this]() { return WriteIptcEntry(*this); });
        // The Exif pointer is written whenever a tag store exists; the Exif writer later fills
        // exifPointerPosition.
        if (tags) plan.Add(34665, placeholder(34665, &exifPointerPosition));
        if (!(flags & kJpeg) && present(0x8773)) {
            plan.Add(0x8773, [this, tags]() -> IVorlatError* {
                // A profile stored as bytes is copied directly. A path value is replaced by the
                // contents of the file it names, and a failed read fails the whole directory.
                if (tags->GetTagType(0x8773, 0) != kTagTypeProfilePath)
                    return WriteTagEntry(0x8773, kTiffUndefined);
                std::vector<uint8_t> profile;
                if (IVorlatError* err = ReadProfileFile(tags, &profile))
                    return QZ_WRAP(err);
                return WriteEntry(0x8773, kTiffUndefined, static_cast<uint32_t>(profile.size()), profile.data());
            });
        }
        if (HasGpsEntries(tags)) plan.Add(34853, placeholder(34853, &gpsPointerPosition));
    }
    if (flags & kRaw) {
        plan.Add(37398, [this]() {
            const uint8_t id[4] = {1, 0, 0, 0};
            return WriteEntry(37398, kTiffByte, 4, id);
        });
    }
    const bool asStored = index == 0 ? mainDataAsStored : thumbnailDataAsStored;
    // When the samples are written anew, DescribesStoredSamples is handed to the merge, so tags
    // describing the file's old sample coding are not carried over. Data copied as stored keeps
    // them all.
    if (IVorlatError* err = plan.MergeUnknown(*this, group, asStored ? nullptr : DescribesStoredSamples))
        return QZ_WRAP(err);
    // The entry count is written as 16 bits.
    if (plan.Count() > 0xFFFF)
        return QZ_FAIL(kErrBadArgument);

    const uint32_t entries = static_cast<uint32_t>(plan.Count());
    if (IVorlatError* err = cursor.WriteU16(static_cast<uint16_t>(entries)))
        return QZ_WRAP(err);
    // Out-of-line values start just past the count (2), the 12-byte entries and the 4-byte link.
    // For example, start 8 with 10 entries gives 8 + 2 + 120 + 4 = 134.
    nextDataOffset = start + 2 + 12 * entries + 4;
    if (IVorlatError* err = plan.WriteAll())
        return QZ_WRAP(err);
    // Remembered so that the next call can patch this link with its own start.
    linkPosition = cursor.position;
    if (IVorlatError* err = cursor.WriteU32(0))
        return QZ_WRAP(err);
    return QZ_WRAP(FlushData());
}

} // namespace quarnite
