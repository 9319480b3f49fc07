#include "fileio/byte_block.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fileio/quarnite_error.h"

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcValues;
// A piece is folded while it is still in the processor's cache. Each piece
// read from a file costs a seek and a read of the file, system calls that a
// virtual machine makes dear, so a piece is as large as a large profile.
constexpr uint32_t kPieceBytes = 1 << 20;
constexpr uint32_t kGroupBytes = 16;

uint64_t MixDigest(uint64_t v)
{
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdull;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ull;
    v ^= v >> 33;
    return v;
}
}  // namespace

bool ByteBlock::Allocate(uint32_t size)
{
    Clear();
    // Left as it comes: every byte is written before the block can be whole.
    data_.reset(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!data_)
        return false;
    size_ = size;
    return true;
}

void ByteBlock::Clear()
{
    data_.reset();
    size_ = filled_ = folded_ = 0;
    std::fill(std::begin(sum_), std::end(sum_), 0u);
    std::fill(std::begin(weighted_), std::end(weighted_), 0u);
}

IVorlatError* ByteBlock::Read(IVorlatStream* stream, uint32_t bytes)
{
    if (!data_ || bytes > size_ - filled_)
        return QZ_FAIL(kErrBadArgument);
    while (bytes) {
        const uint32_t piece = std::min(bytes, kPieceBytes);
        if (IVorlatError* err = stream->LoadToMemory(data_.get() + filled_, piece))
            return err;
        filled_ += piece;
        bytes -= piece;
        Fold(filled_);
    }
    return nullptr;
}

void ByteBlock::Append(const void* bytes, uint32_t size)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (size) {
        const uint32_t piece = std::min({size, kPieceBytes, size_ - filled_});
        if (!piece)
            return;
        std::memcpy(data_.get() + filled_, from, piece);
        filled_ += piece;
        from += piece;
        size -= piece;
        Fold(filled_);
    }
}

// Four lanes of 32-bit words, each with its running sum and the sum of those
// sums, so that a byte's place counts as well as its value.
void ByteBlock::Fold(uint32_t upTo)
{
    uint32_t sum[4], weighted[4];
    std::memcpy(sum, sum_, sizeof sum);
    std::memcpy(weighted, weighted_, sizeof weighted);
    const uint8_t* p = data_.get();
    uint32_t at = folded_;
    for (; upTo - at >= kGroupBytes; at += kGroupBytes) {
        uint32_t w[4];
        std::memcpy(w, p + at, sizeof w);
        for (int i = 0; i < 4; ++i) {
            sum[i] += w[i];
            weighted[i] += sum[i];
        }
    }
    folded_ = at;
    std::memcpy(sum_, sum, sizeof sum);
    std::memcpy(weighted_, weighted, sizeof weighted);
}

uint64_t ByteBlock::Digest() const
{
    uint32_t sum[4], weighted[4];
    std::memcpy(sum, sum_, sizeof sum);
    std::memcpy(weighted, weighted_, sizeof weighted);
    // The last, partial group, as if padded with zeros; the length tells a
    // block from the same block with zeros after it.
    if (filled_ > folded_) {
        uint32_t w[4] = {};
        std::memcpy(w, data_.get() + folded_, filled_ - folded_);
        for (int i = 0; i < 4; ++i) {
            sum[i] += w[i];
            weighted[i] += sum[i];
        }
    }
    uint64_t digest = MixDigest(size_);
    for (int i = 0; i < 4; ++i) {
        digest = MixDigest(digest ^ (uint64_t{sum[i]} << 32 | weighted[i]));
    }
    return digest;
}

}  // namespace quarnite
