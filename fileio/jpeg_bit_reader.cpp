#include "fileio/jpeg_bit_reader.h"

#include <cstring>

#include "fileio/jpeg_error.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcJpegReader;
constexpr uint32_t kChunk = 1u << 16;
} // namespace

JpegBitReader::~JpegBitReader()
{
    if (endError_)
        endError_->Destroy();
}

void JpegBitReader::Attach(IVorlatStream* stream)
{
    stream_ = stream;
    streamSize_ = 0;
    limit_ = UINT32_MAX;
    if (IVorlatError* err = stream->GetSize(&streamSize_)) {
        err->Destroy();
        streamSize_ = UINT32_MAX;
    }
    Restart(0, 0, 0);
}

void JpegBitReader::Restart(uint32_t offset, uint32_t bitsLeft, uint32_t currentByte)
{
    // Keep the bytes already read when the offset lies among them.
    const uint8_t* base = buffer_.data();
    const uint32_t held = static_cast<uint32_t>(end_ - base);
    if (base && offset >= bufferOffset_ && offset - bufferOffset_ <= held) {
        next_ = base + (offset - bufferOffset_);
    } else {
        bufferOffset_ = offset;
        next_ = end_ = base;
    }
    ended_ = false;
    bitsLeft &= 7;
    accumulator_ = bitsLeft ? static_cast<uint64_t>(currentByte & ((1u << bitsLeft) - 1)) << (64 - bitsLeft) : 0;
    bits_ = static_cast<int>(bitsLeft);
    padBits_ = 0;
    taken_ = 0;
    badCode_ = false;
}

uint32_t JpegBitReader::Offset() const
{
    // Whole bytes in the accumulator were read ahead; give them back, each
    // with the stream bytes read after it (FF 00, fill bytes).
    const int whole = bits_ >> 3;
    const int pad = padBits_ >> 3;
    uint32_t unread = 0;
    if (whole > pad) {
        const int real = whole - pad;  // at most 8
        const uint32_t taken = static_cast<uint32_t>(static_cast<uint64_t>(taken_) >> (4 * pad));
        unread = static_cast<uint32_t>(real);
        for (int i = 0; i < real; ++i)
            unread += (taken >> (4 * i)) & 15;
    }
    return bufferOffset_ + static_cast<uint32_t>(next_ - buffer_.data()) - unread;
}

void JpegBitReader::SetEnd(uint32_t end)
{
    limit_ = end;
    // Bytes already held past the end are let go.
    const uint32_t held = static_cast<uint32_t>(end_ - buffer_.data());
    if (bufferOffset_ + held > end) {
        bufferOffset_ = 0;
        next_ = end_ = buffer_.data();
    }
}

JpegExtent JpegBitReader::FindMarker()
{
    auto at = [this](const uint8_t* p) { return bufferOffset_ + static_cast<uint32_t>(p - buffer_.data()); };
    JpegExtent extent;
    bool found = false;
    while (!found) {
        if (next_ == end_ && !More()) {
            extent.end = at(next_);
            break;
        }
        const void* ff = std::memchr(next_, 0xFF, static_cast<size_t>(end_ - next_));
        if (!ff) {
            next_ = end_;
            continue;
        }
        next_ = static_cast<const uint8_t*>(ff);
        const uint32_t marker = at(next_);
        // Any number of fill bytes may stand before a marker.
        uint8_t second = 0xFF;
        while (second == 0xFF) {
            ++next_;
            if (next_ == end_ && !More())
                break;
            second = *next_;
        }
        if (second == 0xFF) {
            extent.end = marker;  // a last byte 0xFF ends the data as a marker would
            break;
        }
        if (second >= 0xD0 && second <= 0xD7) {
            extent.inOrder = extent.inOrder && second == 0xD0 + extent.restarts % 8;
            ++extent.restarts;
            extent.lastRestart = marker;
            extent.lastRestartEnd = at(next_) + 1;
        } else if (second != 0x00) {
            extent.end = marker;
            extent.marker = second;
            found = true;
        }
        ++next_;
    }
    if (found) {
        Restart(extent.end, 0, 0);
    } else if (endError_) {
        // The end of the data: what ended it is no error of the scan.
        endError_->Destroy();
        endError_ = nullptr;
    }
    extent.dataEnd = extent.end;
    return extent;
}

bool JpegBitReader::More()
{
    if (ended_)
        return false;
    const uint32_t at = bufferOffset_ + static_cast<uint32_t>(end_ - buffer_.data());
    if (at >= limit_) {
        ended_ = true;
        return false;
    }
    if (buffer_.size() < kChunk && !TryResize(buffer_, kChunk)) {
        ended_ = true;
        endError_ = endError_ ? endError_ : QZ_FAIL(kErrAllocation);
        return false;
    }
    // The buffer is empty at `at` until a read succeeds, so that a failed
    // read leaves next_ and end_ on the buffer for Offset and Restart.
    bufferOffset_ = at;
    next_ = end_ = buffer_.data();
    uint32_t want = kChunk;
    if (streamSize_ > at && streamSize_ - at < want)
        want = streamSize_ - at;
    if (limit_ - at < want)
        want = limit_ - at;
    if (IVorlatError* err = stream_->Seek(static_cast<int32_t>(at), 0)) {
        ended_ = true;
        if (endError_)
            endError_->Destroy();
        endError_ = err;
        return false;
    }
    // A window stream reports the size of the stream beneath it, so the end
    // is found by asking for less until a read succeeds.
    for (;;) {
        IVorlatError* err = stream_->LoadToMemory(buffer_.data(), want);
        if (!err)
            break;
        if (want <= 1) {
            ended_ = true;
            if (endError_)
                endError_->Destroy();
            endError_ = err;
            return false;
        }
        err->Destroy();
        want /= 2;
    }
    end_ = next_ + want;
    return true;
}

__attribute__((noinline)) uint32_t JpegBitReader::TakeFill()
{
    uint32_t after = 0;
    while (next_ != end_ || More()) {
        const bool fill = *next_++ == 0xFF;
        if (++after == kMostAfter || !fill)
            break;
    }
    return after;
}

uint32_t JpegBitReader::BytesBefore(uint32_t end, uint32_t most)
{
    DropBits();
    const uint32_t from = Offset();
    const bool bad = badCode_;
    uint32_t count = 0;
    while (count < most && Offset() < end) {
        GetBits(8);
        ++count;
    }
    Restart(from, 0, 0);
    badCode_ = bad;
    return count;
}

IVorlatError* JpegBitReader::ReadBytes(uint8_t* out, uint32_t count)
{
    DropBits();
    for (uint32_t i = 0; i < count; ++i) {
        if (next_ == end_ && !More())
            return QZ_WRAP(TakeEndError());
        out[i] = *next_++;
    }
    return nullptr;
}

IVorlatError* JpegBitReader::ReadMarker(uint32_t* code)
{
    DropBits();
    *code = 0;
    uint8_t byte = 0;
    for (uint32_t i = 0;; ++i) {
        if (next_ == end_ && !More())
            return QZ_WRAP(TakeEndError());
        byte = *next_++;
        if (i == 0 && byte != 0xFF)
            return nullptr;
        if (i > 0 && byte != 0xFF)
            break;
    }
    *code = byte;
    return nullptr;
}

IVorlatError* JpegBitReader::TakeEndError()
{
    IVorlatError* err = endError_;
    endError_ = nullptr;
    return err ? err : QZ_FAIL(kErrReadPastEnd);
}

} // namespace quarnite
