// What the SSE2 and AVX2 forward transforms share.
#pragma once

#include <cstdint>

#include "fileio/jpeg_tables.h"

namespace quarnite {

// bits[j][b]: byte b of a natural-order mask at natural positions 8j to 8j + 7, as zigzag-order bits.
struct ZigzagBits {
    uint64_t bits[8][256];
    constexpr ZigzagBits() : bits()
    {
        int zigzagOf[64] = {};
        for (int k = 0; k < 64; ++k)
            zigzagOf[NaturalOrderTable[k]] = k;
        for (int j = 0; j < 8; ++j)
            for (int b = 0; b < 256; ++b)
                for (int i = 0; i < 8; ++i)
                    if (b >> i & 1)
                        bits[j][b] |= uint64_t{1} << zigzagOf[8 * j + i];
    }
};
inline constexpr ZigzagBits kZigzagBits{};

// The zigzag-order mask of the coefficients that are not 0, from the natural-order mask of those that are.
inline uint64_t ZigzagNonzero(uint64_t isZero)
{
    const uint64_t nonzero = ~isZero;
    uint64_t zigzag = 0;
    for (int j = 0; j < 8; ++j)
        zigzag |= kZigzagBits.bits[j][(nonzero >> (8 * j)) & 255];
    return zigzag;
}

} // namespace quarnite
