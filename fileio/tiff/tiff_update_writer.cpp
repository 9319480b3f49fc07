/*
 * Rewrites a TIFF-structured file that was read before: the header and all IFDs are written anew,
 * while the main image's stored bytes are copied unchanged from the source stream. Thumbnails are
 * either copied the same way from the read records or, after SetThumbnailSources, encoded again
 * from new data sources. BeginUpdate writes the header, tags and thumbnail data, then BeginCopy
 * turns the main record's strips or JPEG stream into a list of pieces. Execute then copies at most
 * one 1 MiB chunk per call until finished_. Each copy patches the reserved strip offset and byte
 * count entries to the spot where its bytes land.
 */
#include <algorithm>
#include <cstring>

#include "fileio/quarnite_error.h"
#include "fileio/tiff/mosaic_rows.h"
#include "fileio/tiff/tiff_writer.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcTiffWriter;
// Largest number of bytes one Execute call reads and writes; the copy buffer is this size.
constexpr uint32_t kCopyChunk = 1048576;
// Sizes of 2^31 bytes or more are refused, so the uint32_t casts of totals and lengths below keep
// their values.
constexpr uint64_t kSizeLimit = 0x80000000ull;
} // namespace

CTiffUpdateWriter::CTiffUpdateWriter(IVorlatStream* source, IVorlatStream* target, IVorlatTagControl* tags,
                                     int32_t format, bool swap)
    : CTiffWriterBase(target, tags, format, 0, swap), from_(source)
{
    // fromSize_ bounds every piece BeginCopy accepts; a failing GetSize is dropped here, not
    // reported.
    if (IVorlatError* err = from_->GetSize(&fromSize_))
        err->Destroy();
    // Empty slots are skipped by PreviewCount and WriteThumbnailData until SetThumbnailSources or
    // BeginUpdate fills them.
    for (TiffImageRecord*& r : thumbnails_)
        r = nullptr;
}

IVorlatError* CTiffUpdateWriter::BeginSave(IVorlatDataSource*, IVorlatDataSource**, uint32_t)
{
    return QZ_FAIL(kErrNotSupported);  // an update writes what was read, not a source
}

// Must come before BeginUpdate, which then no longer takes the read thumbnails. Each slot is
// pointed at this writer's own record, reset and filled by PrepareRecord when a source is given. A
// slot without a source keeps only the reset record.
IVorlatError* CTiffUpdateWriter::SetThumbnailSources(IVorlatDataSource** sources, uint32_t n)
{
    newSources_ = true;
    for (uint32_t i = 0; i < 3; ++i) {
        thumbnailSources_[i] = sources && i < n ? sources[i] : nullptr;
        ownNew_[i].Reset();
        // TIFF compression 6 (JPEG) for the JPEG formats, 1 (none) for the others.
        ownNew_[i].compression = format_ == kFormatJpeg || format_ == kFormatExifJpeg ? 6 : 1;
        thumbnails_[i] = &ownNew_[i];
        if (thumbnailSources_[i])
            if (IVorlatError* err = PrepareRecord(thumbnailSources_[i], &ownNew_[i]))
                return QZ_WRAP(err);
    }
    return nullptr;
}

IVorlatError* CTiffUpdateWriter::BeginUpdate(TiffImageRecord* main, TiffImageRecord* thumbnails, uint32_t count)
{
    if (!main || !stream_ || !from_)
        return QZ_FAIL(kErrBadArgument);
    main_ = main;
    uint32_t taken = 0;
    // Raw TIFF keeps up to three read thumbnails as they are. Other formats keep at most two whose
    // colour space is neither 0 nor 66, the same test PreviewCount uses. Example: a TIFF with
    // thumbnails of colour spaces 32, 66 and 32 takes the first and the third.
    if (!newSources_) {
        for (uint32_t i = 0; thumbnails && i < count && i < 3; ++i) {
            TiffImageRecord* r = &thumbnails[i];
            if (format_ == kFormatRawTiff)
                thumbnails_[taken++] = r;
            else if (taken < 2 && r->colorSpace != 0 && r->colorSpace != 66)
                thumbnails_[taken++] = r;
        }
        // Positions of an earlier write must not be patched again.
        for (TiffImageRecord* r : thumbnails_)
            if (r)
                r->stripOffsetPosition = r->stripByteCountPosition = 0;
    }
    // Cleared so that BeginCopy returns early unless WriteTags gives the main image new entries to
    // patch.
    main_->stripOffsetPosition = main_->stripByteCountPosition = 0;
    // The main image is copied as stored, the thumbnails unless new ones are given.
    mainIfd_.mainDataAsStored = true;
    // With new sources, the thumbnail entries describe data written afresh rather than copied.
    mainIfd_.thumbnailDataAsStored = !newSources_;
    if (IVorlatError* err = WriteHeader())
        return QZ_WRAP(err);
    if (IVorlatError* err = WriteTags())
        return QZ_WRAP(err);
    // WriteNewThumbnailData stops at its first null source, so with no new sources and nothing
    // taken it writes nothing.
    IVorlatError* err = !newSources_ && taken > 0 ? WriteThumbnailData() : WriteNewThumbnailData();
    if (err)
        return QZ_WRAP(err);
    // In the JPEG formats the block carries no main image data, so the update ends here.
    if (format_ == kFormatJpeg || format_ == kFormatExifJpeg) {
        finished_ = true;
        return nullptr;
    }
    // height_ is the total GetProgress reports.
    height_ = main_->height;
    return QZ_WRAP(BeginCopy(main_));
}

// Each non-empty strip becomes one piece. Execute writes the pieces back to back, so the new file
// holds them as one strip whose length is their sum. The same plan serves CopyAll for thumbnails,
// which is why BeginUpdate plans the main image last.
IVorlatError* CTiffUpdateWriter::BeginCopy(TiffImageRecord* record)
{
    // Set first, so that every early return leaves nothing for Execute to copy.
    finished_ = true;
    pieces_.clear();
    piece_ = 0;
    pieceDone_ = 0;
    rowsDone_ = 0;
    if (!record->stripOffsetPosition || !record->stripByteCountPosition)
        return nullptr;  // no IFD describes it
    uint64_t total = 0;
    try {
        if (!record->stripOffsets.empty()) {
            // Only offsets that have a byte count beside them are used.
            const size_t strips = std::min(record->stripOffsets.size(), record->stripByteCounts.size());
            for (size_t i = 0; i < strips; ++i) {
                const uint64_t offset = record->stripOffsets[i], length = record->stripByteCounts[i];
                // The sum is taken in 64 bits, so a large offset cannot wrap around past the
                // check.
                if (offset + length > fromSize_)
                    return QZ_FAIL(kErrReadPastEnd);
                if (length)
                    pieces_.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(length)});
                total += length;
            }
            // No byte counts: the strip runs from its offset to the file's end.
            if (total == 0 && record->stripOffsets[0] < fromSize_) {
                total = fromSize_ - record->stripOffsets[0];
                pieces_.push_back({record->stripOffsets[0], static_cast<uint32_t>(total)});
            }
        } else if (record->jpegOffset && record->jpegLength) {
            if (static_cast<uint64_t>(record->jpegOffset) + record->jpegLength > fromSize_)
                return QZ_FAIL(kErrReadPastEnd);
            pieces_.push_back({record->jpegOffset, record->jpegLength});
            total = record->jpegLength;
        }
    } catch (const std::bad_alloc&) {
        return QZ_FAIL(kErrAllocation);
    }
    if (total >= kSizeLimit)
        return QZ_FAIL(kErrBadArgument);
    // Sync brings the cursor to the stream's real position, where Execute's first bytes will land.
    if (IVorlatError* err = mainIfd_.cursor.Sync())
        return QZ_WRAP(err);
    const uint32_t at = mainIfd_.cursor.position;
    // Patch returns the cursor to `at`, so the copied data starts exactly where the entries now
    // point.
    if (IVorlatError* err = PatchStrip(record, at, static_cast<uint32_t>(total)))
        return QZ_WRAP(err);
    if (!TryResize(copyBuffer_, kCopyChunk))
        return QZ_FAIL(kErrAllocation);
    // A record without pieces finishes at once, with its entries patched to a length of 0.
    finished_ = pieces_.empty();
    return nullptr;
}

// Copies one chunk of the current piece: seek in the source, read, then append to the target.
// Example: a piece of 2.5 MiB takes three calls, of 1 MiB, 1 MiB and 0.5 MiB.
IVorlatError* CTiffUpdateWriter::Execute()
{
    if (finished_)
        return nullptr;
    const Piece& piece = pieces_[piece_];
    const uint32_t n = std::min(kCopyChunk, piece.length - pieceDone_);
    IVorlatError* err = from_->Seek(static_cast<int32_t>(piece.offset + pieceDone_), 0);
    if (!err)
        err = from_->LoadToMemory(copyBuffer_.data(), n);
    if (!err)
        err = stream_->SaveFromMemory(copyBuffer_.data(), n);
    // On any error the copy stops, and later calls return without writing.
    if (err) {
        finished_ = true;
        return QZ_WRAP(err);
    }
    pieceDone_ += n;
    if (pieceDone_ == piece.length) {
        ++piece_;
        pieceDone_ = 0;
    }
    finished_ = piece_ >= pieces_.size();
    return nullptr;
}

// Runs a whole copy at once. It reuses the shared piece state, so it cannot run while another copy
// is in progress.
IVorlatError* CTiffUpdateWriter::CopyAll(TiffImageRecord* record)
{
    if (IVorlatError* err = BeginCopy(record))
        return err;
    while (!finished_)
        if (IVorlatError* err = Execute())
            return err;
    return nullptr;
}

IVorlatError* CTiffUpdateWriter::WriteThumbnailData()
{
    for (TiffImageRecord* r : thumbnails_) {
        // The thumbnails fill the slots from the first on, so the first empty one ends the list.
        if (!r || r->width == 0)
            break;
        if (IVorlatError* err = CopyAll(r))
            return QZ_WRAP(err);
    }
    return nullptr;
}

// Colour space 32 takes three bytes per pixel here, and any other colour space goes to the mosaic
// path. In the TIFF formats the first such thumbnail is written as plain pixels. A later one, or
// any one in the JPEG formats, is encoded as JPEG. A JPEG thumbnail written as the first has
// offset base 0; a later one uses its record's base.
IVorlatError* CTiffUpdateWriter::WriteNewThumbnailData()
{
    bool firstRgb = true;
    for (uint32_t i = 0; i < 3; ++i) {
        IVorlatDataSource* source = thumbnailSources_[i];
        if (!source)
            break;
        TiffImageRecord* record = thumbnails_[i];
        if (record->colorSpace != 32) {
            if (IVorlatError* err = WriteMosaicThumbnail(source, record))
                return QZ_WRAP(err);
            continue;
        }
        const bool jpegBlock = format_ == kFormatJpeg || format_ == kFormatExifJpeg;
        if (!firstRgb || jpegBlock) {
            const uint32_t base = firstRgb ? 0 : record->offsetBase;
            firstRgb = false;
            if (record->stripOffsetPosition)
                if (IVorlatError* err = WriteJpegThumbnail(source, record, base))
                    return QZ_WRAP(err);
            continue;
        }
        firstRgb = false;
        // The other formats write no uncompressed first thumbnail.
        if (format_ != kFormatTiff && format_ != kFormatTiffSave && format_ != kFormatRawTiff)
            continue;
        if (!record->stripOffsetPosition)
            continue;
        // The whole small image in one piece.
        const uint64_t size = 3ull * record->width * record->height;
        std::vector<uint8_t> pixels;
        if (size >= kSizeLimit || !TryResize(pixels, size))
            return QZ_FAIL(kErrAllocation);
        if (IVorlatError* err = FetchRect(source, 32, pixels.data(), 0, 0, static_cast<int32_t>(record->width),
                                          static_cast<int32_t>(record->height)))
            return QZ_WRAP(err);
        if (IVorlatError* err = mainIfd_.cursor.Sync())
            return QZ_WRAP(err);
        const uint32_t at = mainIfd_.cursor.position;
        // The offset is stored relative to the record's offsetBase.
        if (IVorlatError* err = Patch(record->stripOffsetPosition, at - record->offsetBase))
            return QZ_WRAP(err);
        if (IVorlatError* err = Patch(record->stripByteCountPosition, static_cast<uint32_t>(size)))
            return QZ_WRAP(err);
        if (IVorlatError* err = stream_->SaveFromMemory(pixels.data(), static_cast<uint32_t>(size)))
            return QZ_WRAP(err);
    }
    return nullptr;
}

// Packs a mosaic thumbnail to 12-bit samples as two fields: even rows first, then odd rows. Even
// rows go straight to the stream. Odd rows are kept in memory and appended once the even field is
// closed.
IVorlatError* CTiffUpdateWriter::WriteMosaicThumbnail(IVorlatDataSource* source, TiffImageRecord* record)
{
    if (!source)
        return nullptr;
    if (record->colorSpace != 66)
        return QZ_FAIL(kErrState);
    if (!record->stripOffsetPosition || !record->stripByteCountPosition)
        return nullptr;  // no sub-IFD describes it
    const uint32_t w = record->width, h = record->height;
    const uint64_t packed = PackedRowBytes(w);
    const uint64_t size = PackedRunBytes(static_cast<uint64_t>(w) * h);
    if (packed * h >= kSizeLimit)
        return QZ_FAIL(kErrBadArgument);
    if (IVorlatError* err = mainIfd_.cursor.Sync())
        return QZ_WRAP(err);
    const uint32_t at = mainIfd_.cursor.position;
    if (IVorlatError* err = Patch(record->stripOffsetPosition, at - record->offsetBase))
        return QZ_WRAP(err);
    if (IVorlatError* err = Patch(record->stripByteCountPosition, static_cast<uint32_t>(size)))
        return QZ_WRAP(err);
    // The kept odd rows, packed, then one fetched row and its packed bytes.
    // Each field is one run of samples; when the first ends half-way in a
    // byte, the second field's first sample completes it.
    std::vector<uint8_t> buffer;
    // Buffer layout: the kept odd rows (at most h / 2 packed rows plus 4 bytes), then one fetched
    // row of 16-bit samples, then one packed even row.
    const uint64_t keptRoom = packed * (h / 2) + 4;
    if (!TryResize(buffer, keptRoom + 2ull * w + packed + 4))
        return QZ_FAIL(kErrAllocation);
    uint8_t* row = buffer.data() + keptRoom;
    uint8_t* out = row + 2ull * w;
    MosaicRunPacker evenRun, oddRun;
    // The even field holds w × ceil(h / 2) samples. When that count is odd and there is an odd
    // field, its first sample is held back to finish the even field's last byte. Example: w = 5
    // and h = 5 give 15 samples, so the sample is held.
    if ((static_cast<uint64_t>(w) * ((h + 1ull) / 2) & 1) && h > 1)
        oddRun.HoldFirst();
    uint32_t kept = 0;
    for (uint32_t r = 0; r < h; ++r) {
        if (IVorlatError* err = FetchRect(source, 66, row, 0, static_cast<int32_t>(r), static_cast<int32_t>(w),
                                          static_cast<int32_t>(r + 1)))
            return QZ_WRAP(err);
        const auto* samples = reinterpret_cast<const uint16_t*>(row);
        if (r & 1) {
            kept += oddRun.Pack(samples, w, buffer.data() + kept);
        } else {
            const uint32_t bytes = evenRun.Pack(samples, w, out);
            if (IVorlatError* err = stream_->SaveFromMemory(out, bytes))
                return QZ_WRAP(err);
        }
    }
    uint16_t next = 0;
    // Closes the even field, completed by the held odd sample when there is one, before the odd
    // field follows.
    const uint32_t closing = evenRun.Finish(out, oddRun.TakeFirst(&next) ? &next : nullptr);
    if (closing)
        if (IVorlatError* err = stream_->SaveFromMemory(out, closing))
            return QZ_WRAP(err);
    kept += oddRun.Finish(buffer.data() + kept);
    return QZ_WRAP(stream_->SaveFromMemory(buffer.data(), kept));
}

} // namespace quarnite
