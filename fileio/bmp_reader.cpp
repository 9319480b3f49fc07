/*
 * Reads an uncompressed BMP through a stream. ReadHeaders decodes and checks the headers once, and
 * every other path uses them. LoadTags stores width, height, a colour-space code and the
 * resolution. BeginLoadImage checks depth and file length, reads the palette, sizes the buffers
 * and seeks to the pixel data. Each Execute call then reads one band, starting with the file's
 * first stored rows, which are the image's bottom ones, and turns it into top-down RGB rows for
 * the image. When the last band is in, Finish frees the buffers and IsFinished turns true. Update
 * writes the headers again and copies the rest of the source unchanged.
 */
#include "fileio/bmp_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr int32_t kSourceId = quarnite::kSrcBmpReader;
using namespace quarnite;

// Bytes moved per read and write in Update. For example, 250,000 bytes after the headers go as
// 102400, 102400 and 45200.
constexpr uint32_t kCopyChunk = 102400;
// Every computed offset is checked against this before it is cast to int32_t for Seek.
constexpr int64_t kMaxPosition = 0x7FFFFFFF;  // streams address 32-bit signed positions

// Adds the tag to group 0 and then sets its 4-byte value. If the set fails, the tag stays added
// without that value.
IVorlatError* StoreLong(IVorlatTagControl* tags, TagId id, uint32_t value)
{
    if (IVorlatError* err = tags->AddTag(id))
        return QZ_WRAP(err);
    return QZ_WRAP(tags->SetTagValue(id, kTagTypeLongs, 4, &value, 0));
}

IVorlatError* StoreDouble(IVorlatTagControl* tags, TagId id, double value)
{
    if (IVorlatError* err = tags->AddTag(id))
        return QZ_WRAP(err);
    return QZ_WRAP(tags->SetTagValue(id, kTagTypeDoubles, 8, &value, 0));
}

// Maps the file's bit count to the code stored under kTagColorSpace. Depths 1, 2, 4 and 8 get 0x10
// to 0x13, and every other depth, 24 included, gets 0x20.
uint32_t ColorSpaceOfDepth(uint32_t bits)
{
    switch (bits) {
    case 1: return 0x10;
    case 2: return 0x11;
    case 4: return 0x12;
    case 8: return 0x13;
    default: return 0x20;
    }
}
} // namespace

namespace quarnite {

// Sets *format only when the first two bytes are "BM". Other bytes, or a stream shorter than two
// bytes, leave *format as it was and return no error. A failed seek is returned.
IVorlatError* ProbeBmp(IVorlatStream* stream, int32_t* format)
{
    if (!stream || !format)
        return QZ_FAIL(kErrBadArgument);
    if (IVorlatError* err = stream->Seek(0, 0))
        return QZ_WRAP(err);
    uint8_t type[2];
    if (IVorlatError* err = stream->LoadToMemory(type, 2)) {
        err->Destroy();  // too short to be a bitmap
        return nullptr;
    }
    if (type[0] == 'B' && type[1] == 'M')
        *format = kFormatBmp;
    return nullptr;
}

IVorlatFormatReader* CreateBmpReader(IVorlatStream* stream, IVorlatTagControl* tags, int32_t)
{
    return new (std::nothrow) CBmpReader(stream, tags);
}

// headersRead_ is set only after every check passes, so a failed or refused read is repeated by
// the next call.
IVorlatError* CBmpReader::ReadHeaders()
{
    if (headersRead_)
        return nullptr;
    uint8_t bytes[kBmpHeadersSize];
    if (IVorlatError* err = stream_->Seek(0, 0))
        return QZ_WRAP(err);
    if (IVorlatError* err = stream_->LoadToMemory(bytes, kBmpHeadersSize))
        return QZ_WRAP(err);
    DecodeBmpHeaders(bytes, &file_, &info_);
    // Any compression value but 0 is refused as an unknown format.
    if (info_.compression != 0)
        return QZ_FAIL(kErrUnknownFormat);
    // The 12-byte core header has another layout; top-down files (negative
    // height) and empty ones are not read.
    if (info_.size < kBmpInfoHeaderSize || info_.width <= 0 || info_.height <= 0)
        return QZ_FAIL(kErrUnknownFormat);
    headersRead_ = true;
    return nullptr;
}

// With tags_ null, nothing is stored but the headers are still checked. If one store fails midway,
// earlier tags stay in the store and tagsLoaded_ stays false, so the next call stores them again.
IVorlatError* CBmpReader::LoadTags()
{
    if (tagsLoaded_)
        return nullptr;
    if (IVorlatError* err = ReadHeaders())
        return err;
    if (tags_) {
        IVorlatError* err = nullptr;
        if ((err = StoreLong(tags_, kTagImageWidth, static_cast<uint32_t>(info_.width))) ||
            (err = StoreLong(tags_, kTagImageHeight, static_cast<uint32_t>(info_.height))) ||
            (err = StoreLong(tags_, kTagColorSpace, ColorSpaceOfDepth(info_.bitCount))) ||
            (err = StoreDouble(tags_, kTagResolution, BmpDpiFromPelsPerMeter(info_.xPelsPerMeter))))
            return QZ_WRAP(err);
    }
    tagsLoaded_ = true;
    return nullptr;
}

// The palette follows the info header, whatever its length; the header's
// colour count says how many entries are stored (0: all), and an entry that
// is not stored stays black.
IVorlatError* CBmpReader::ReadPalette()
{
    // Only 4- and 8-bit files reach here, giving 16 or 256 entries. For example, colorsUsed 20 at
    // 4 bits reads 16 entries, and colorsUsed 0 at 8 bits reads 256.
    const uint32_t entries = 1u << info_.bitCount;
    const uint32_t stored = info_.colorsUsed == 0 ? entries : std::min(info_.colorsUsed, entries);
    // The sum is computed in 64 bits because info_.size comes from the file and may carry the
    // offset past the 32-bit seek range.
    const uint64_t at = static_cast<uint64_t>(kBmpFileHeaderSize) + info_.size;
    if (at > static_cast<uint64_t>(kMaxPosition))
        return QZ_FAIL(kErrReadPastEnd);
    if (!TryResize(palette_, 4ull * entries))
        return QZ_FAIL(kErrAllocation);
    // Zeroing first means that unstored entries, which pixel indices may still name, read as black
    // instead of old bytes.
    std::fill(palette_.begin(), palette_.end(), 0);
    if (IVorlatError* err = stream_->Seek(static_cast<int32_t>(at), 0))
        return QZ_WRAP(err);
    return QZ_WRAP(stream_->LoadToMemory(palette_.data(), 4 * stored));
}

// image_ is set only after every step succeeds, so a failed start leaves IsFinished true and
// Execute returning at once.
IVorlatError* CBmpReader::BeginLoadImage(IVorlatImage* image)
{
    if (!image)
        return QZ_FAIL(kErrBadArgument);
    if (IVorlatError* err = LoadTags())
        return QZ_WRAP(err);
    const uint32_t bits = info_.bitCount;
    // 1-bit files pass the header checks but are refused here.
    if (bits != 4 && bits != 8 && bits != 24)
        return QZ_FAIL(kErrBmpDepth);
    if (bits != 24)
        if (IVorlatError* err = ReadPalette())
            return err;
    stride_ = BmpRowStride(info_.width, bits);
    // All of the rows must be there before any is loaded.
    uint32_t size = 0;
    if (IVorlatError* err = stream_->GetSize(&size))
        return QZ_WRAP(err);
    // For example, a data offset of 54, a stride of 12 and a height of 10 give an end of 174, and
    // the file must hold at least that many bytes.
    const uint64_t end = file_.dataOffset + stride_ * static_cast<uint64_t>(info_.height);
    if (end > size || end > static_cast<uint64_t>(kMaxPosition))
        return QZ_FAIL(kErrReadPastEnd);
    // Output rows are 3 bytes per pixel with no padding. A width near 2^31 would need about 6.4e9
    // bytes, which the check refuses.
    const uint64_t rowBytes = static_cast<uint64_t>(info_.width) * 3;
    if (rowBytes > static_cast<uint64_t>(kMaxPosition))
        return QZ_FAIL(kErrAllocation);
    outRowBytes_ = static_cast<int32_t>(rowBytes);

    IVorlatError* err = nullptr;
    int32_t tileSize = 0;
    // The chain stops at the first failure. The image gets 72 dpi whatever the file says, and the
    // file's own resolution goes only to the tag.
    if ((err = image->SetColorSpace(32)) || (err = image->SetSize(info_.width, info_.height)) ||
        (err = image->SetResolution(72.0)) || (err = image->GetTileSize(&tileSize)))
        return QZ_WRAP(err);
    bandHeight_ = BandHeight(tileSize, rowBytes);
    if (!TryResize(band_, rowBytes * static_cast<uint64_t>(bandHeight_)) ||
        !TryResize(stored_, stride_ * static_cast<uint64_t>(bandHeight_)))
        return QZ_FAIL(kErrAllocation);
    // Execute reads band after band from this position, so the stream must not be moved between
    // calls.
    if ((err = stream_->Seek(static_cast<int32_t>(file_.dataOffset), 0)))
        return QZ_WRAP(err);
    image_ = image;
    // Counting down from the height, each band covers rows just above the rows already loaded.
    remaining_ = info_.height;
    return nullptr;
}

IVorlatError* CBmpReader::BeginLoadImage(IVorlatImage*, uint32_t) { return nullptr; }

IVorlatError* CBmpReader::LoadTileRow(int32_t) { return nullptr; }

void CBmpReader::ConvertRow(const uint8_t* src, uint8_t* dst) const
{
    const int32_t width = info_.width;
    switch (info_.bitCount) {
    case 4:
        for (int32_t x = 0; x < width; ++x, dst += 3) {
            // The high nibble is the left pixel. For example, byte 0x3A gives index 3 at even x
            // and index 10 at odd x.
            const uint32_t index = (x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4;
            const uint8_t* entry = &palette_[4 * index];
            // Palette entries are blue, green, red, so the bytes are reversed into RGB. The 24-bit
            // case below reverses stored pixels the same way.
            dst[0] = entry[2];
            dst[1] = entry[1];
            dst[2] = entry[0];
        }
        break;
    case 8:
        for (int32_t x = 0; x < width; ++x, dst += 3) {
            const uint8_t* entry = &palette_[4 * static_cast<uint32_t>(src[x])];
            dst[0] = entry[2];
            dst[1] = entry[1];
            dst[2] = entry[0];
        }
        break;
    default:
        for (int32_t x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        break;
    }
}

IVorlatError* CBmpReader::Execute()
{
    if (!image_)
        return nullptr;
    // For example, with a height of 100 and remaining_ at 100, a band of 32 rows gives first 68
    // and last 100.
    const int32_t rows = NextBandRows(info_.height, remaining_, bandHeight_);
    const int32_t last = remaining_;
    const int32_t first = last - rows;
    // Read from the file, not taken from a mapped view: a file cut short since
    // it was opened fails the read instead of faulting.
    if (IVorlatError* err = stream_->LoadToMemory(stored_.data(), static_cast<uint32_t>(stride_ * rows)))
        return QZ_WRAP(err);
    // The file's first row of the band is its bottom one; the buffer is top-down.
    for (int32_t k = 0; k < rows; ++k)
        ConvertRow(stored_.data() + stride_ * static_cast<uint64_t>(k),
                   band_.data() + static_cast<uint64_t>(rows - 1 - k) * static_cast<uint64_t>(outRowBytes_));
    // The rectangle spans all columns and rows first to last.
    const RECT rect{0, first, info_.width, last};
    if (IVorlatError* err = image_->SetData(band_.data(), outRowBytes_, rect))
        return QZ_WRAP(err);
    remaining_ = first;
    // The band that brings remaining_ to zero frees the buffers and clears image_, which ends the
    // load.
    if (remaining_ == 0)
        Finish();
    return nullptr;
}

void CBmpReader::Finish()
{
    // Swapping with empty vectors gives up their memory, which clear would keep.
    std::vector<uint8_t>().swap(palette_);
    std::vector<uint8_t>().swap(stored_);
    std::vector<uint8_t>().swap(band_);
    image_ = nullptr;
}

void CBmpReader::GetProgress(int32_t* done, int32_t* total)
{
    // Before BeginLoadImage and after the last band, both values are 0.
    const bool loading = image_ != nullptr;
    if (done)
        *done = loading ? info_.height - remaining_ : 0;
    if (total)
        *total = loading ? info_.height : 0;
}

// BMP holds no thumbnails, so each of these always fails.
IVorlatError* CBmpReader::GetThumbnailColorSpace(int32_t, int32_t*) { return QZ_FAIL(kErrNotSupported); }
IVorlatError* CBmpReader::GetThumbnailWidth(int32_t, int32_t*) { return QZ_FAIL(kErrNotSupported); }
IVorlatError* CBmpReader::GetThumbnailHeight(int32_t, int32_t*) { return QZ_FAIL(kErrNotSupported); }
IVorlatError* CBmpReader::LoadThumbnail(int32_t, IVorlatImage*) { return QZ_FAIL(kErrNotSupported); }

// The rewrite needs nothing but readable headers, so it is refused before the
// target is opened (and emptied) when they are not.
IVorlatError* CBmpReader::CheckUpdate() { return QZ_WRAP(LoadTags()); }

// A bitmap cannot take new pixels in place of its own; writing its tags again
// keeps the target a complete copy instead of leaving it empty.
IVorlatError* CBmpReader::Update(IVorlatStream* target, IVorlatDataSource**, uint32_t)
{
    return QZ_WRAP(Update(target));
}

// The target gets the new headers followed by every source byte after kBmpHeadersSize. Only the
// resolution can differ from the source.
IVorlatError* CBmpReader::Update(IVorlatStream* target)
{
    if (!target)
        return QZ_FAIL(kErrBadArgument);
    if (IVorlatError* err = LoadTags())
        return QZ_WRAP(err);
    if (!tags_)
        return nullptr;
    BmpInfoHeader info = info_;
    // Without a resolution in the store the file keeps its own.
    if (tags_->GetTagType(kTagResolution, 0) == kTagTypeDoubles && tags_->GetTagSize(kTagResolution, 0) == 8) {
        double dpi = 0;
        if (IVorlatError* err = tags_->GetTagValue(kTagResolution, kTagTypeDoubles, 8, &dpi, 0))
            return QZ_WRAP(err);
        info.xPelsPerMeter = info.yPelsPerMeter = BmpPelsPerMeterFromDpi(dpi);
    }
    uint8_t headers[kBmpHeadersSize];
    // file_ is kept as read, so sizes and the data offset in the copy match the bytes copied after
    // it.
    EncodeBmpHeaders(file_, info, headers);
    if (IVorlatError* err = target->SaveFromMemory(headers, kBmpHeadersSize))
        return QZ_WRAP(err);

    uint32_t size = 0;
    if (IVorlatError* err = stream_->GetSize(&size))
        return QZ_WRAP(err);
    if (IVorlatError* err = stream_->Seek(static_cast<int32_t>(kBmpHeadersSize), 0))
        return QZ_WRAP(err);
    std::vector<uint8_t> chunk;
    if (!TryResize(chunk, kCopyChunk))
        return QZ_FAIL(kErrAllocation);
    // A source no longer than the headers copies nothing more.
    for (uint32_t left = size > kBmpHeadersSize ? size - kBmpHeadersSize : 0; left > 0;) {
        const uint32_t bytes = std::min(left, kCopyChunk);
        if (IVorlatError* err = stream_->LoadToMemory(chunk.data(), bytes))
            return QZ_WRAP(err);
        if (IVorlatError* err = target->SaveFromMemory(chunk.data(), bytes))
            return QZ_WRAP(err);
        left -= bytes;
    }
    return nullptr;
}

} // namespace quarnite
