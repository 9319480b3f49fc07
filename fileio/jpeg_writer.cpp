/*
 * Writes a JPEG file: BeginSave puts out the start-of-image marker, then the header segments, then
 * starts the encoder, and Execute is called until the encoder finishes. Each segment whose size is
 * known only after writing is built the same way: the header bytes are skipped, the body is
 * written, the end is measured, and the header is filled in by seeking back. WriteIccSegments and
 * WriteJfxxSegment stand alone, so the update path can call them. The order is JFIF and JFXX
 * (plain JPEG only), then Exif, ICC and Photoshop, then the coded image.
 */
#include "fileio/jpeg_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fileio/VorlatLoad.h"
#include "fileio/VorlatTagControl.h"
#include "fileio/jpeg_error.h"
#include "fileio/meta/iptc_codec.h"
#include "fileio/stream_impl.h"
#include "fileio/tiff/tiff_writer.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcJpegWriter;
constexpr TagId kTagIccProfile = 0x8773;
// Each chunk's length field counts the data plus 16 header bytes, so a full chunk gives 65533,
// which fits in 16 bits.
constexpr uint32_t kIccChunk = 65517;

IVorlatError* Tell(IVorlatStream* stream, uint32_t* at)
{
    int32_t position = 0;
    if (IVorlatError* err = stream->Tell(&position))
        return QZ_WRAP(err);
    *at = static_cast<uint32_t>(position);
    return nullptr;
}

// A buffer the profile is copied into whole, left as it comes (no clearing
// first): the profile may be large.
struct ProfileBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;

    bool Allocate(uint32_t count)
    {
        // A zero count still allocates one byte, so an empty profile has a non-null pointer with
        // size 0.
        bytes.reset(new (std::nothrow) uint8_t[count ? count : 1]);
        size = bytes ? count : 0;
        return bytes != nullptr;
    }
};

// The profile tag holds either the bytes themselves or a file path; for a path, the whole file is
// loaded. Any other tag type fails.
IVorlatError* ReadProfile(IVorlatTagControl* tags, ProfileBuffer* profile)
{
    const uint32_t type = tags->GetTagType(kTagIccProfile, 0);
    const uint32_t size = tags->GetTagSize(kTagIccProfile, 0);
    if (type == kTagTypeBytes) {
        if (!profile->Allocate(size))
            return QZ_FAIL(kErrAllocation);
        return QZ_WRAP(tags->GetTagValue(kTagIccProfile, type, size, profile->bytes.get(), 0));
    }
    if (type != kTagTypeProfilePath)
        return QZ_FAIL(kErrState);
    _VorlatFile file = {};
    if (IVorlatError* err = tags->GetTagValue(kTagIccProfile, type, size, file.path, 0))
        return QZ_WRAP(err);
    IVorlatFileStream* stream = nullptr;
    if (IVorlatError* err = IVorlatFileStream::CreateFileStream(&stream))
        return QZ_WRAP(err);
    uint32_t bytes = 0;
    IVorlatError* err = stream->SetFile(file);
    if (!err)
        err = stream->OpenStream(true);
    if (!err)
        err = stream->GetSize(&bytes);
    if (!err && !profile->Allocate(bytes))
        err = QZ_FAIL(kErrAllocation);
    if (!err)
        err = stream->LoadToMemory(profile->bytes.get(), bytes);
    // The file stream is closed and destroyed whether or not an earlier step failed, and that
    // earlier error is returned.
    stream->CloseStream();
    stream->Destroy();
    return QZ_WRAP(err);
}
} // namespace

IVorlatError* WriteIccSegments(IVorlatStream* out, IVorlatTagControl* tags)
{
    // If there are no tags or no profile, nothing is written and no error is returned.
    if (!tags || !tags->IsExist(kTagIccProfile, 0))
        return nullptr;
    ProfileBuffer profile;
    if (IVorlatError* err = ReadProfile(tags, &profile))
        return err;
    // This is ceiling division. A 140000-byte profile gives (140000 + 65516) / 65517 = 3 chunks of
    // 65517, 65517 and 8966 bytes. An empty profile gives 0 chunks.
    const size_t count = (size_t{profile.size} + kIccChunk - 1) / kIccChunk;
    // The sequence number and chunk count are one byte each, so a profile needing more than 255
    // chunks fails.
    if (count > 255)
        return QZ_FAIL(kErrJpegBlockTooLarge);
    for (size_t i = 0; i < count; ++i) {
        const size_t bytes = std::min<size_t>(kIccChunk, profile.size - i * kIccChunk);
        const size_t length = bytes + 16;
        uint8_t head[18] = {0xFF, 0xE2, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        std::memcpy(head + 4, "ICC_PROFILE", 12);
        // Sequence numbers count from 1 up to the chunk count.
        head[16] = static_cast<uint8_t>(i + 1);
        head[17] = static_cast<uint8_t>(count);
        if (IVorlatError* err = out->SaveFromMemory(head, sizeof head))
            return QZ_WRAP(err);
        if (IVorlatError* err = out->SaveFromMemory(profile.bytes.get() + i * kIccChunk, static_cast<uint32_t>(bytes)))
            return QZ_WRAP(err);
    }
    return nullptr;
}

// The thumbnail is encoded as a complete JPEG after a 10-byte header. That header ends with
// extension code 0x10, which JFXX uses for a JPEG-coded thumbnail.
IVorlatError* WriteJfxxSegment(IVorlatStream* out, IVorlatDataSource* source, int32_t level)
{
    uint32_t start = 0, end = 0;
    if (IVorlatError* err = Tell(out, &start))
        return err;
    if (IVorlatError* err = out->Seek(10, 1))
        return QZ_WRAP(err);
    CJpegEncoder* encoder = new (std::nothrow) CJpegEncoder(out);
    if (!encoder)
        return QZ_FAIL(kErrAllocation);
    IVorlatError* err = encoder->WriteStartOfImage();
    if (!err)
        err = encoder->Begin(source, level);
    while (!err && !encoder->IsFinished())
        err = encoder->Execute();
    delete encoder;
    if (err)
        return QZ_WRAP(err);
    if ((err = Tell(out, &end)))
        return err;
    // The length counts everything after the marker. A 5000-byte thumbnail gives end - start =
    // 5010 and length 5008. If it is too large, the stream is left after the thumbnail.
    if (end - start - 2 > 0xFFFF)
        return QZ_FAIL(kErrJpegBlockTooLarge);
    const uint32_t length = end - start - 2;
    const uint8_t head[10] = {0xFF, 0xE0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                              'J', 'F', 'X', 'X', 0, 0x10};
    if ((err = out->Seek(static_cast<int32_t>(start), 0)) || (err = out->SaveFromMemory(head, 10)) ||
        (err = out->Seek(static_cast<int32_t>(end), 0)))
        return QZ_WRAP(err);
    return nullptr;
}

IVorlatFormatWriter* CreateJpegWriter(IVorlatStream* stream, IVorlatTagControl* tags, int32_t format, int32_t option)
{
    return new (std::nothrow) CJpegWriter(stream, tags, format, option);
}

CJpegWriter::CJpegWriter(IVorlatStream* stream, IVorlatTagControl* tags, int32_t format, int32_t option)
    : stream_(stream), tags_(tags), format_(format), option_(option)
{
}

CJpegWriter::~CJpegWriter() { delete encoder_; }

// With no encoder (before BeginSave, or once Execute has finished), 0 of 0 is reported.
void CJpegWriter::GetProgress(int32_t* done, int32_t* total)
{
    if (encoder_) {
        encoder_->GetProgress(done, total);
        return;
    }
    if (done)
        *done = 0;
    if (total)
        *total = 0;
}

IVorlatError* CJpegWriter::Execute()
{
    if (!encoder_)
        return nullptr;
    if (IVorlatError* err = encoder_->Execute())
        return QZ_WRAP(err);
    // Once the encoder finishes it is deleted, so later Execute calls do nothing and return no
    // error.
    if (encoder_->IsFinished()) {
        delete encoder_;
        encoder_ = nullptr;
    }
    return nullptr;
}

IVorlatError* CJpegWriter::WriteJfifSegment(IVorlatDataSource* source)
{
    double resolution = 0;
    if (IVorlatError* err = source->GetResolution(&resolution))
        return QZ_WRAP(err);
    // Resolution 300.7 is truncated to 300, which is written as 0x01 0x2C for both densities.
    // Values of zero or less, or of 65536 and above, give density 0.
    const uint32_t density = resolution > 0 && resolution < 65536 ? static_cast<uint32_t>(resolution) : 0;
    // The JFIF segment has version 1.2 and units 1 (dots per inch), with no embedded thumbnail.
    const uint8_t segment[18] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 1,
                                 static_cast<uint8_t>(density >> 8), static_cast<uint8_t>(density),
                                 static_cast<uint8_t>(density >> 8), static_cast<uint8_t>(density), 0, 0};
    return QZ_WRAP(stream_->SaveFromMemory(segment, sizeof segment));
}

// The TIFF structure of the Exif block, written by the TIFF writer through a
// window whose offsets count from the byte after the segment's header.
IVorlatError* CJpegWriter::WriteExifSegment(IVorlatDataSource* source)
{
    uint32_t start = 0;
    if (IVorlatError* err = Tell(stream_, &start))
        return err;
    if (IVorlatError* err = stream_->Seek(static_cast<int32_t>(start + 10), 0))
        return QZ_WRAP(err);
    IVorlatTagControl* ownTags = nullptr;
    // Without a tag store, an empty one is made for the TIFF writer and destroyed afterwards.
    if (!tags_)
        if (IVorlatError* err = IVorlatTagControl::CreateTagControl(&ownTags))
            return QZ_WRAP(err);
    CVorlatWindowStream* window = new (std::nothrow) CVorlatWindowStream(stream_, start + 10);
    IVorlatError* err = window ? nullptr : QZ_FAIL(kErrAllocation);
    if (!err) {
        CTiffWriter writer(window, tags_ ? tags_ : ownTags, kFormatExifJpeg, option_);
        IVorlatDataSource* thumbnails[2] = {thumbnails_[0], thumbnails_[1]};
        // BeginSave fills thumbnails_ in order, so a second entry implies a first one.
        const uint32_t count = thumbnails[1] ? 2 : (thumbnails[0] ? 1 : 0);
        err = QZ_WRAP(writer.BeginSave(source, thumbnails, count));
        while (!err && !writer.IsFinished())
            err = QZ_WRAP(writer.Execute());
        window->Destroy();
    }
    if (ownTags)
        ownTags->Destroy();
    if (err)
        return err;
    uint32_t end = 0;
    if (IVorlatError* e = Tell(stream_, &end))
        return e;
    // The segment is accepted when end - start is at most 65536, which makes the length at most
    // 65534. On failure the stream is left after the body, and BeginSave rewinds it.
    if (end - start > 65536)
        return QZ_FAIL(kErrJpegBlockTooLarge);
    const uint32_t length = end - start - 2;
    const uint8_t head[10] = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                              'E', 'x', 'i', 'f', 0, 0};
    if (IVorlatError* e = stream_->Seek(static_cast<int32_t>(start), 0))
        return QZ_WRAP(e);
    if (IVorlatError* e = stream_->SaveFromMemory(head, sizeof head))
        return QZ_WRAP(e);
    return QZ_WRAP(stream_->Seek(static_cast<int32_t>(end), 0));
}

IVorlatError* CJpegWriter::BeginSave(IVorlatDataSource* source, IVorlatDataSource** sources, uint32_t n)
{
    if (!source)
        return QZ_FAIL(kErrBadArgument);
    if (IVorlatError* err = Tell(stream_, &start_))
        return err;
    uint32_t kept = 0;
    // Only the first two sources whose color space can be read and is not 66 are kept, in their
    // given order.
    for (uint32_t i = 0; sources && i < n && kept < 2; ++i) {
        int32_t space = 0;
        if (sources[i] && !sources[i]->GetColorSpace(&space) && space != 66)
            thumbnails_[kept++] = sources[i];
    }
    encoder_ = new (std::nothrow) CJpegEncoder(stream_);
    if (!encoder_)
        return QZ_FAIL(kErrAllocation);
    if (IVorlatError* err = encoder_->WriteStartOfImage())
        return QZ_WRAP(err);
    int32_t type = 0;
    if (IVorlatError* err = source->GetColorSpace(&type))
        return QZ_WRAP(err);
    if (format_ == kFormatJpeg) {
        // Plain JPEG accepts color space 2 or 32; Exif JPEG accepts only 32. The encoder has
        // already written the start-of-image marker before this check.
        if (type != 2 && type != 32)
            return QZ_FAIL(kErrBadArgument);
        if (IVorlatError* err = WriteJfifSegment(source))
            return err;
        // Only the low four bits of option_ are used as the thumbnail's level, while the main
        // image below gets the whole option_.
        if (thumbnails_[0])
            if (IVorlatError* err = WriteJfxxSegment(stream_, thumbnails_[0], option_ & 15))
                return QZ_WRAP(err);
    } else if (format_ == kFormatExifJpeg) {
        if (type != 32)
            return QZ_FAIL(kErrBadArgument);
    } else {
        return QZ_FAIL(kErrBadArgument);
    }
    // Both forms carry the Exif block; in a JFIF file it follows the APP0 segments.
    if (IVorlatError* err = WriteExifSegment(source)) {
        // Any failure other than a too-large block is returned as it is, and the stream stays
        // where the failure left it.
        if (err->GetDeepestValue() != kErrJpegBlockTooLarge)
            return err;
        // Too large for one segment: the stream goes back to where the file began.
        if (IVorlatError* seek = stream_->Seek(static_cast<int32_t>(start_), 0)) {
            seek->Destroy();
            err->Destroy();
            return QZ_FAIL(kErrSeek);
        }
        return err;
    }
    if (IVorlatError* err = WriteIccSegments(stream_, tags_))
        return QZ_WRAP(err);
    // The Photoshop segment is written only when a caller's tag store exists. WriteIccSegments
    // handles a missing store itself.
    if (tags_)
        if (IVorlatError* err = WritePhotoshopSegment(stream_, tags_))
            return QZ_WRAP(err);
    // The encoder is set up here, but the image data is coded only by later Execute calls.
    return QZ_WRAP(encoder_->Begin(source, option_));
}

} // namespace quarnite
