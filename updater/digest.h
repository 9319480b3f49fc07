// A digest of a file's bytes taken a piece at a time, so that files of any
// size are compared in the memory of one piece: SHA-256, whose collisions
// no damage to a file or difference between two files comes near.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fixwell {

using Digest = std::array<uint8_t, 32>;

class ContentDigest {
public:
    ContentDigest();
    void Add(const void* bytes, size_t count);
    // The digest of everything added; the object is spent.
    Digest Finish();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pendingBytes_ = 0;
    uint64_t total_ = 0;
};

}  // namespace fixwell
