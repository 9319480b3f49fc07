// The Huffman decoding tree of the baseline decoder: internal nodes numbered
// from 256, a child below 256 is the symbol itself. A lookup table over the
// first bits of a code, made by walking the same tree, saves the bit-by-bit
// walk for short codes without changing what any bit string decodes to.
#pragma once

#include <cstdint>
#include <vector>

namespace quarnite {

class JpegHuffmanTree {
public:
    static constexpr uint32_t kRoot = 256;
    static constexpr int kLookupBits = 10;
    static constexpr uint32_t kLeaf = 0x80000000u;
    // A bit string that no code uses: a leaf of symbol 1 in Lookup, the
    // child kFiller in the tree.
    static constexpr uint32_t kInvalid = 0x40000000u;
    static constexpr uint32_t kFiller = 0xFFFFFFFFu;

    // Codes are given out in canonical order, branch 0 before branch 1; a bit
    // string that no code uses ends where it leaves every code, in kFiller
    // (decoded as symbol 1 and marked bad); in a table without codes every
    // bit string does, at its first bit. False when memory runs out.
    bool Build(const uint8_t counts[16], const uint8_t* symbols, uint32_t symbolCount);

    uint32_t Child(uint32_t node, uint32_t bit) const { return bit ? one_[node - kRoot] : zero_[node - kRoot]; }

    // Entry for the next kLookupBits bits: kLeaf | bits used << 16 | symbol
    // (with kInvalid for a bit string no code uses), or (kLookupBits << 16 |
    // node) when the code is longer.
    uint32_t Lookup(uint32_t bits) const { return lookup_[bits]; }

    // A code and its value bits that both lie within the next kLookupBits
    // bits (never a bit string that no code uses), in one word: the bits taken by both (kFastLength; 0 when they do
    // not fit), then the step along the zigzag order (run + 1; 64 for the end
    // of block), then from bit 16 the value, already sign-extended. A DC
    // table's symbol is the value's size alone, so only its length and value count.
    static constexpr uint32_t kFastLength = 0xFF;
    static int32_t FastValue(uint32_t entry) { return static_cast<int32_t>(entry) >> 16; }
    static uint32_t FastStep(uint32_t entry) { return (entry >> 8) & 0xFF; }
    uint32_t LookupFast(uint32_t bits) const { return fast_[bits]; }

private:
    std::vector<uint32_t> zero_;
    std::vector<uint32_t> one_;
    uint32_t lookup_[1u << kLookupBits] = {};
    uint32_t fast_[1u << kLookupBits] = {};
};

} // namespace quarnite
