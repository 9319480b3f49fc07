/*
 * Reads IFDs of a TIFF structure. ReadIfd fills a TiffImageRecord from image-structure entries,
 * sends descriptive and unknown tags to the tag store through the base codec, and records the
 * Exif, GPS, SubIFD and next-IFD offsets. PeekIfd reads only the few tags that classify an image.
 * Both first check through ReadEntryCount that the whole entry table and next-IFD field lie in the
 * stream, and then seek to each 12-byte entry by its index. An integer value read through ReadInts
 * that lies outside the stream counts as absent, while a strip table outside the stream fails the
 * IFD.
 */
#include <cstring>

#include "fileio/meta/iptc_codec.h"
#include "fileio/quarnite_error.h"
#include "fileio/tiff/main_ifd.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcExifIfd;
constexpr TagId kTagCfaPatternExif = 0xA302;

// The entry's integers (SHORT or LONG); nothing for another type or a value
// that is not inside the stream.
IVorlatError* ReadInts(IfdCodec& codec, const IfdEntry& entry, uint32_t capacity, uint32_t* values, uint32_t* count)
{
    *count = 0;
    // Any other field type yields no values and no error, so the caller's count stays 0 and its
    // field keeps its default.
    if (entry.type != kTiffShort && entry.type != kTiffLong)
        return nullptr;
    uint32_t n = entry.count < capacity ? entry.count : capacity;
    std::vector<uint8_t> bytes;
    // An inline value of 4 bytes or less is read whole; an out-of-line one is read only as far as
    // the first n values. Example: 10 SHORTs with capacity 1 read 2 bytes at the translated
    // offset, while 2 inline SHORTs read all 4 field bytes and use the first.
    if (IVorlatError* err = codec.ReadValueBytes(entry, entry.ByteSize() <= 4 ? entry.ByteSize() : uint64_t(n) * TiffTypeSize(entry.type), true, &bytes)) {
        // A value past the stream's end is not an error: it is dropped, and the stream is put
        // behind the entry, as every entry reader must leave it.
        if (!ChainHas(err, kErrReadPastEnd))
            return err;
        err->Destroy();
        return QZ_WRAP(codec.cursor.Seek(entry.end, false));
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (entry.type == kTiffShort) {
            uint16_t v;
            std::memcpy(&v, &bytes[2 * i], 2);
            values[i] = codec.cursor.Order16(v);
        } else {
            uint32_t v;
            std::memcpy(&v, &bytes[4 * i], 4);
            values[i] = codec.cursor.Order32(v);
        }
    }
    *count = n;
    return nullptr;
}

// The entry count of the IFD at `offset`, once the whole IFD is known to be
// in the file.
IVorlatError* ReadEntryCount(IfdCursor& cursor, uint32_t offset, uint16_t* entries)
{
    if (IVorlatError* err = cursor.Seek(offset, false))
        return QZ_WRAP(err);
    if (IVorlatError* err = cursor.ReadU16(entries))
        return QZ_WRAP(err);
    // An IFD without entries is refused. After that, the table of 12-byte entries and the 4-byte
    // link must fit: 10 entries need 124 bytes from offset + 2.
    if (*entries == 0)
        return QZ_FAIL(kErrEmptyIfd);
    if (!cursor.Fits(offset + 2ull, 12ull * *entries + 4))
        return QZ_FAIL(kErrReadPastEnd);
    return nullptr;
}
} // namespace

IVorlatError* MainIfdCodec::ReadStripTable(const IfdEntry& entry, std::vector<uint32_t>* table, uint32_t* count)
{
    if (entry.type != kTiffShort && entry.type != kTiffLong)
        return QZ_FAIL(kErrWrongEntryType);
    // The table is structure: one that does not lie inside the file fails the IFD.
    const uint64_t size = entry.ByteSize();
    // Only an out-of-line table is checked, at the field's offset as read.
    if (size > 4 && !cursor.Fits(FieldU32(entry), size))
        return QZ_FAIL(kErrReadPastEnd);
    // The table is sized to the declared count before any read, so a huge count fails as an
    // allocation error.
    if (!TryResize(*table, entry.count))
        return QZ_FAIL(kErrAllocation);
    uint32_t n = 0;
    if (IVorlatError* err = ReadInts(*this, entry, entry.count, table->data(), &n))
        return err;
    *count = n;
    return nullptr;
}

IVorlatError* MainIfdCodec::ReadCfaPattern(const IfdEntry& entry, TiffImageRecord* record)
{
    std::vector<uint8_t> pattern;
    // The pattern is read as one byte per counted value, whatever the field type. A pattern past
    // the stream's end is dropped without an error.
    if (IVorlatError* err = ReadValueBytes(entry, entry.count, true, &pattern)) {
        if (!ChainHas(err, kErrReadPastEnd))
            return err;
        err->Destroy();
        return QZ_WRAP(cursor.Seek(entry.end, false));
    }
    // The record keeps at most the first four pattern bytes.
    if (!pattern.empty())
        std::memcpy(record->cfaPattern, pattern.data(), pattern.size() < 4 ? pattern.size() : 4);

    const uint32_t count = entry.count;
    if (tags_->IsExist(kTagCfaPatternExif, 0)) {
        const uint32_t type = tags_->GetTagType(kTagCfaPatternExif, 0);
        const uint32_t size = tags_->GetTagSize(kTagCfaPatternExif, 0);
        // A stored Exif CFAPattern holds a 4-byte header before the pattern bytes, so its size
        // must be count + 4; any other size fails.
        if (size < 4 || size - 4 != count)
            return QZ_FAIL(kErrCountMismatch);
        std::vector<uint8_t> stored;
        if (!TryResize(stored, size))
            return QZ_FAIL(kErrAllocation);
        if (IVorlatError* err = tags_->GetTagValue(kTagCfaPatternExif, type, size, stored.data(), 0))
            return QZ_WRAP(err);
        // An equal pattern leaves the store untouched. A different one replaces only the pattern
        // bytes, keeping the stored header and type.
        if (count && std::memcmp(stored.data() + 4, pattern.data(), count) == 0)
            return nullptr;
        if (count)
            std::memcpy(stored.data() + 4, pattern.data(), count);
        return QZ_WRAP(tags_->SetTagValue(kTagCfaPatternExif, type, size, stored.data(), 0));
    }
    if (IVorlatError* err = tags_->AddTag(kTagCfaPatternExif))
        return QZ_WRAP(err);
    std::vector<uint8_t> value;
    // Example: the pattern 0,1,1,2 is stored as 0,2,0,2,0,1,1,2. A pattern of any other length is
    // stored without a header.
    if (count == 4) {
        // Exif's form: the repeat dimensions 2 and 2, most significant byte first.
        value = {0, 2, 0, 2};
        value.insert(value.end(), pattern.begin(), pattern.end());
    } else {
        value.swap(pattern);
    }
    return QZ_WRAP(tags_->SetTagValue(kTagCfaPatternExif, kTagTypeBytes, static_cast<uint32_t>(value.size()), value.data(), 0));
}

IVorlatError* MainIfdCodec::ReadIfd(uint32_t offset, TiffImageRecord* record, uint32_t group, Role role)
{
    // Offset 0 returns at once, leaving the record and the offsets of an earlier read unchanged.
    if (offset == 0)
        return nullptr;
    record->Reset();
    exifOffset = gpsOffset = nextIfdOffset = 0;
    subIfdOffsets.clear();
    subIfdsDeclared = 0;
    uint16_t entries = 0;
    if (IVorlatError* err = ReadEntryCount(cursor, offset, &entries))
        return QZ_WRAP(err);

    // Only the first profile entry of the main image's IFD is read: a second
    // one cannot take the place of the profile the pixels were written in.
    record->entryGroup = group;
    // For Role::kOther the flag starts set, so no profile entry of that IFD reaches the store.
    bool profileRead = role != Role::kMain;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t entryStart = offset + 2 + 12 * i;
        // Each entry is reached by its index, so a case that reads nothing (a skipped profile,
        // YResolution) or leaves the stream elsewhere does not shift the next entry.
        if (IVorlatError* err = cursor.Seek(entryStart, false))
            return QZ_WRAP(err);
        uint16_t tag = 0;
        if (IVorlatError* err = cursor.ReadU16(&tag))
            return QZ_WRAP(err);
        IVorlatError* err = nullptr;
        switch (tag) {
        case 270: case 271: case 272: case 305: case 306: case 315: case 33432:
            err = ReadEntryToStore(tag, kTagTypeText);
            break;
        case 34675:
            if (!profileRead) {
                profileRead = true;
                err = ReadEntryToStore(tag, kTagTypeBytes);
            }
            break;
        case 37398:
            err = ReadEntryToStore(tag, kTagTypeBytes);
            break;
        default: {
            IfdEntry entry;
            if ((err = ReadEntry(tag, &entry)))
                break;
            uint32_t v[4] = {};
            uint32_t n = 0;
            auto ints = [&](uint32_t capacity) { return ReadInts(*this, entry, capacity, v, &n); };
            switch (tag) {
            // For each single-integer tag, the record field is set only when a value was read, so
            // an absent or out-of-stream value keeps the default from Reset.
            case 256: if (!(err = ints(1)) && n) record->width = v[0]; break;
            case 257: if (!(err = ints(1)) && n) record->height = v[0]; break;
            // BitsPerSample takes up to four values, one per sample.
            case 258:
                if (!(err = ints(4)))
                    for (uint32_t k = 0; k < n; ++k)
                        record->bitsPerSample[k] = v[k];
                break;
            case 259: if (!(err = ints(1)) && n) record->compression = v[0]; break;
            case 262: if (!(err = ints(1)) && n) record->photometric = static_cast<int32_t>(v[0]); break;
            // StripOffsets and StripByteCounts both set stripCount, so whichever entry comes later
            // decides it.
            case 273: err = ReadStripTable(entry, &record->stripOffsets, &record->stripCount); break;
            case 279: err = ReadStripTable(entry, &record->stripByteCounts, &record->stripCount); break;
            case 274: if (!(err = ints(1)) && n) AngleFromOrientation(v[0], &record->mirrored, &record->rotation); break;
            case 277: if (!(err = ints(1)) && n) record->samplesPerPixel = v[0]; break;
            case 278: if (!(err = ints(1)) && n) record->rowsPerStrip = v[0]; break;
            case 282: {
                // An XResolution of another type or of count 0 is passed over. Only the first
                // rational is read, and a zero denominator leaves the resolution as it was.
                if (entry.type != kTiffRational || entry.count < 1)
                    break;
                std::vector<uint8_t> bytes;
                if ((err = ReadValueBytes(entry, 8, true, &bytes))) {
                    if (ChainHas(err, kErrReadPastEnd)) {
                        err->Destroy();
                        err = cursor.Seek(entry.end, false);
                    }
                    break;
                }
                uint32_t num, den;
                std::memcpy(&num, &bytes[0], 4);
                std::memcpy(&den, &bytes[4], 4);
                if (cursor.Order32(den) != 0)
                    record->resolution = static_cast<double>(cursor.Order32(num)) / cursor.Order32(den);
                break;
            }
            // YResolution is not read; the record keeps a single resolution.
            case 283: break;
            case 284: if (!(err = ints(1)) && n) record->planarConfiguration = static_cast<uint16_t>(v[0]); break;
            case 296: if (!(err = ints(1)) && n) record->resolutionUnit = v[0]; break;
            case 317: if (!(err = ints(1)) && n) record->predictor = static_cast<uint16_t>(v[0]); break;
            case 339:
                // Read for the loader, and kept in the store with the other entries.
                if ((err = ints(4)))
                    break;
                // While the record's format is still 1, each value replaces it, so the first value
                // other than 1 is the one kept.
                for (uint32_t k = 0; k < n && record->sampleFormat == 1; ++k)
                    record->sampleFormat = v[k];
                // SampleFormat is then also stored in the group, like an unknown tag.
                if (!(err = cursor.Seek(entryStart + 2, false)))
                    err = ReadUnknownEntryToStore(tag, group);
                break;
            case 330: {
                if (entry.type == 0) {
                    err = QZ_FAIL(kErrState);
                    break;
                }
                // Offsets of 32 bits, whatever type (LONG or IFD) the writer chose.
                IfdEntry longs = entry;
                // Setting LONG lets ReadInts accept the IFD field type and read four bytes per
                // offset.
                longs.type = kTiffLong;
                subIfdsDeclared = entry.count;
                // Example: a declared count of 100 reads 64 offsets and leaves subIfdsDeclared at
                // 100. Values past the stream's end leave subIfdOffsets empty.
                const uint32_t wanted = entry.count < kMaxSubIfds ? entry.count : kMaxSubIfds;
                if (wanted == 0)
                    break;
                if (!TryResize(subIfdOffsets, wanted)) {
                    err = QZ_FAIL(kErrAllocation);
                    break;
                }
                uint32_t k = 0;
                if (!(err = ReadInts(*this, longs, wanted, subIfdOffsets.data(), &k)))
                    subIfdOffsets.resize(k);
                break;
            }
            case 513: if (!(err = ints(1)) && n) record->jpegOffset = v[0]; break;
            case 514: if (!(err = ints(1)) && n) record->jpegLength = v[0]; break;
            case 531: if (!(err = ints(1)) && n) record->ycbcrPositioning = v[0]; break;
            case 33421:
                // CFARepeatPatternDim is kept only when both dimensions were read.
                if (!(err = ints(2)) && n == 2) {
                    record->cfaRepeat[0] = static_cast<uint16_t>(v[0]);
                    record->cfaRepeat[1] = static_cast<uint16_t>(v[1]);
                }
                break;
            case 33422: err = ReadCfaPattern(entry, record); break;
            // The IPTC entry goes to ReadIptcEntry, which gets the entry already read.
            case 33723: err = ReadIptcEntry(*this, entry); break;
            // The Exif and GPS pointers are only recorded; nothing here reads those directories.
            case 34665: if (!(err = ints(1)) && n) exifOffset = v[0]; break;
            case 34853: if (!(err = ints(1)) && n) gpsOffset = v[0]; break;
            default:
                // Back to the type field: the unknown-tag reader takes the whole entry.
                if (!(err = cursor.Seek(entryStart + 2, false)))
                    err = ReadUnknownEntryToStore(tag, group);
                break;
            }
        }
        }
        if (err)
            return QZ_WRAP(err);
    }
    // The link is read from its place behind the table, wherever the last entry left the stream.
    if (IVorlatError* err = cursor.Seek(offset + 2 + 12ull * entries, false))
        return QZ_WRAP(err);
    if (IVorlatError* err = cursor.ReadU32(&nextIfdOffset))
        return QZ_WRAP(err);

    // An image needs either a full strip layout with a size, or a JPEG offset and length. A
    // YCbCrPositioning entry alone also counts as an image.
    const bool strips = record->width && record->height && record->stripCount && !record->stripOffsets.empty() &&
                        !record->stripByteCounts.empty();
    const bool jpeg = record->jpegOffset && record->jpegLength;
    // With ResolutionUnit 3 (centimetres), the resolution is converted by a fixed linear formula
    // before it is kept.
    if (record->resolutionUnit == 3)
        record->resolution = (record->resolution * 100000.0 + 19680.0) * 2.540585859099108e-5;
    if (!strips && !jpeg && !record->ycbcrPositioning) {
        // The IFD describes no image; its orientation and resolution still
        // belong to the image, as in the IFD 0 of a JPEG's Exif block.
        TiffImageRecord kept;
        kept.mirrored = record->mirrored;
        kept.rotation = record->rotation;
        kept.resolution = record->resolution;
        kept.entryGroup = group;
        *record = std::move(kept);
        return nullptr;
    }
    // Without RowsPerStrip the image is one strip.
    if (record->rowsPerStrip == 0)
        record->rowsPerStrip = record->height;
    // DerivePixelType runs only for an IFD that describes an image, and its failure fails ReadIfd.
    return QZ_WRAP(DerivePixelType(record));
}

IVorlatError* MainIfdCodec::PeekIfd(uint32_t offset, ImageKind* kind)
{
    *kind = ImageKind();
    uint16_t entries = 0;
    if (IVorlatError* err = ReadEntryCount(cursor, offset, &entries))
        return QZ_WRAP(err);
    // NewSubfileType wins whenever it is present, even with the value 0. Without it, an old
    // SubfileType 3 (a page) becomes 2 and an unlisted value becomes 0.
    uint32_t newType = 0, oldType = 0;
    bool newTypeGiven = false;
    for (uint32_t i = 0; i < entries; ++i) {
        if (IVorlatError* err = cursor.Seek(offset + 2 + 12 * i, false))
            return QZ_WRAP(err);
        uint16_t tag = 0;
        if (IVorlatError* err = cursor.ReadU16(&tag))
            return QZ_WRAP(err);
        // Only NewSubfileType, SubfileType, width, height and photometric are looked at; every
        // other entry is skipped unread.
        if (tag != 254 && tag != 255 && tag != 256 && tag != 257 && tag != 262)
            continue;
        IfdEntry entry;
        if (IVorlatError* err = ReadEntry(tag, &entry))
            return QZ_WRAP(err);
        uint32_t value = 0, n = 0;
        if (IVorlatError* err = ReadInts(*this, entry, 1, &value, &n))
            return QZ_WRAP(err);
        // A tag whose value was not read, because of a wrong type or a value outside the stream,
        // counts as absent.
        if (n == 0)
            continue;
        switch (tag) {
        case 254: newType = value; newTypeGiven = true; break;
        case 255: oldType = value; break;
        case 256: kind->width = value; break;
        case 257: kind->height = value; break;
        default: kind->photometric = static_cast<int32_t>(value); break;
        }
    }
    // SubfileType: 1 a full-size image, 2 a reduced one, 3 a page.
    kind->subfileType = newTypeGiven ? newType : oldType == 2 ? 1 : oldType == 3 ? 2 : 0;
    if (IVorlatError* err = cursor.Seek(offset + 2 + 12ull * entries, false))
        return QZ_WRAP(err);
    return QZ_WRAP(cursor.ReadU32(&kind->next));
}

IVorlatError* DerivePixelType(TiffImageRecord* record)
{
    // Only the first BitsPerSample value is looked at.
    const uint32_t bits = record->bitsPerSample[0];
    const int32_t photometric = record->photometric;
    int32_t type = 0;
    switch (record->samplesPerPixel) {
    case 1:
        // Photometric 32803 (CFA) chooses between two codes by the first pattern byte.
        if (photometric == 32803)
            type = record->cfaPattern[0] == 5 ? 66 : 64;
        else if (bits == 8)
            type = 2;
        else if (bits == 16)
            type = 3;
        else
            type = static_cast<int32_t>((bits + 7) / 8) | 0x10000;
        break;
    case 3:
        // With three samples, the RGB (2) and YCbCr (6) photometrics choose by depth. Any other
        // photometric is accepted only when its depth is not 8 bits.
        if (photometric == 2 || photometric == 6)
            type = bits == 8 ? 32 : 33;
        else if (bits != 8)
            type = 36;
        else
            return QZ_FAIL(kErrUnknownFormat);
        break;
    case 4:
        if (bits != 8)
            return QZ_FAIL(kErrNoSuchItem);
        type = 34;
        break;
    // Any other sample count leaves the code 0 without an error.
    default:
        break;
    }
    // The code is stored before the compression check, so a PackBits (32773) record fails with its
    // code already set.
    record->colorSpace = type;
    if (record->compression == 32773)
        return QZ_FAIL(kErrUnknownFormat);
    return nullptr;
}

} // namespace quarnite
