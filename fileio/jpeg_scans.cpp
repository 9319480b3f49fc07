// A frame whose components come in several scans (one a component, or any
// grouping): each scan is decoded into the store of coefficients in turn,
// with the tables and restart interval defined before it, and the image is
// whole only once every component of the frame has had its scan.
#include <algorithm>

#include "fileio/jpeg_decoder.h"
#include "fileio/jpeg_error.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcJpegReader;
} // namespace

IVorlatError* CJpegDecoder::BeginStoredScans()
{
    // The components, their order and their sampling are the frame's; the
    // samplings are those that one scan of all three would take.
    if (frameComponents_.size() != 3)
        return QZ_FAIL(kErrJpegScan);
    uint32_t code = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        code = code * 256 + frameComponents_[i].sampling;
        scan_[i] = {nullptr, nullptr, nullptr, frameComponents_[i].id, 0};
    }
    scanCount_ = 3;
    stored_ = true;
    if (IVorlatError* err = SetUpMcus(code))
        return err;
    const uint64_t columns = static_cast<uint64_t>((width_ + mcuWidth_ - 1) / mcuWidth_);
    const uint64_t rows = static_cast<uint64_t>((height_ + mcuHeight_ - 1) / mcuHeight_);
    uint64_t offset = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t h = frameComponents_[i].sampling >> 4, v = frameComponents_[i].sampling & 15;
        storeOffset_[i] = offset;
        storeColumns_[i] = static_cast<int32_t>(columns * h);
        offset += columns * h * rows * v * 64;
    }
    storeSize_ = offset;
    return nullptr;
}

IVorlatError* CJpegDecoder::DecodeScans()
{
    if (!stored_ || scansDecoded_)
        return nullptr;
    // Every block takes two bits at the least (a DC code and an end of
    // block), and the store holds at most four blocks for one coded (the
    // padding to whole MCUs): a frame larger than its data could hold is
    // refused before the store is made.
    uint32_t size = 0;
    if (IVorlatError* err = stream_->GetSize(&size))
        return QZ_WRAP(err);
    if (size <= entropyOffset_ || storeSize_ / 64 > 16ull * (size - entropyOffset_))
        return QZ_FAIL(kErrReadPastEnd);
    store_.clear();
    if (!TryResize(store_, storeSize_))
        return QZ_FAIL(kErrAllocation);

    bits_.Attach(stream_);
    uint32_t offset = entropyOffset_;
    uint32_t scanned = 0;
    for (;;) {
        for (uint32_t i = 0; i < scanPartCount_; ++i) {
            const uint32_t c = scanFrame_[i];
            if (scanned & (1u << c))
                return QZ_FAIL(kErrJpegScanRepeated);
            scanned |= 1u << c;
            // A component keeps the table its scan began with.
            storedQuant_[c] = *scanParts_[i].quant;
            scan_[c].quant = &storedQuant_[c];
        }
        bits_.Restart(offset, 0, 0);
        if (IVorlatError* err = DecodeScanBlocks())
            return err;
        // What follows a scan begins after the last byte whose bits it used.
        if (IVorlatError* err = stream_->Seek(static_cast<int32_t>(bits_.Offset()), 0))
            return QZ_WRAP(err);
        bool more = false;
        if (IVorlatError* err = ReadSegmentsToScan(scanned == 7, &more))
            return err;
        if (!more)
            break;
        int32_t at = 0;
        if (IVorlatError* err = stream_->Tell(&at))
            return QZ_WRAP(err);
        offset = static_cast<uint32_t>(at);
    }
    scansDecoded_ = true;
    return nullptr;
}

IVorlatError* CJpegDecoder::ReadSegmentsToScan(bool allScanned, bool* scanFollows)
{
    *scanFollows = false;
    for (;;) {
        // A file may end without EOI once its last scan is whole.
        if (allScanned) {
            int32_t at = 0;
            uint32_t size = 0;
            if (IVorlatError* err = stream_->Tell(&at))
                return QZ_WRAP(err);
            if (IVorlatError* err = stream_->GetSize(&size))
                return QZ_WRAP(err);
            if (static_cast<uint32_t>(at) >= size)
                return nullptr;
        }
        uint32_t marker = 0;
        if (IVorlatError* err = ReadU16(&marker))
            return err;
        IVorlatError* err = nullptr;
        switch (marker) {
        case 0xFFC4: err = ReadHuffmanTables(true); break;
        case 0xFFDB: err = ReadQuantTables(true); break;
        case 0xFFDD: err = ReadRestartInterval(); break;
        case 0xFFD9: return allScanned ? nullptr : QZ_FAIL(kErrJpegScanMissing);
        case 0xFFDA:
            *scanFollows = true;
            return ReadScanComponents();
        case 0xFFFE: err = SkipSegment(kErrJpegComment); break;
        default:
            // Application segments between scans say nothing of the image.
            err = marker >= 0xFFE0 && marker <= 0xFFEF ? SkipSegment() : QZ_FAIL(kErrJpegMarker);
            break;
        }
        if (err)
            return err;
    }
}

} // namespace quarnite
