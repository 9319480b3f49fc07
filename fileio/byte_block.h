// A value's bytes as a reader takes them from a file: held in memory that is
// not cleared first, since the read writes every byte, with a digest folded
// in piece by piece while each piece is still in the cache.
#pragma once

#include <cstdint>
#include <memory>

#include "Vorlat/VorlatError.h"
#include "fileio/VorlatStream.h"

namespace quarnite {

class ByteBlock {
public:
    ByteBlock() = default;
    ByteBlock(ByteBlock&&) noexcept = default;
    ByteBlock& operator=(ByteBlock&&) noexcept = default;

    // Room for `size` bytes, none of them valid yet; false when memory runs out.
    bool Allocate(uint32_t size);
    // Reads the next `bytes` of the block from the stream, in pieces that the
    // digest takes while they are still in the cache. A failed or short read
    // leaves the block unfinished: it is never whole, and no store takes it.
    IVorlatError* Read(IVorlatStream* stream, uint32_t bytes);
    // The next `bytes` of the block from memory.
    void Append(const void* bytes, uint32_t size);
    // Every byte allocated has been written.
    bool Whole() const { return data_ != nullptr && filled_ == size_; }

    const uint8_t* Data() const { return data_.get(); }
    uint32_t Size() const { return size_; }
    // 64 bits of the whole block's content and length; equal blocks have equal
    // digests, and a match is confirmed by comparing the bytes. Valid once whole.
    uint64_t Digest() const;

    void Clear();

private:
    void Fold(uint32_t upTo);

    std::unique_ptr<uint8_t[]> data_;
    uint32_t size_ = 0;
    uint32_t filled_ = 0;
    uint32_t folded_ = 0;  // bytes folded into the lanes, whole groups only
    uint32_t sum_[4] = {};
    uint32_t weighted_[4] = {};
};

}  // namespace quarnite
