// The battery level indicator's gauge: three segments filled by level.
#pragma once

#include <cstdint>

namespace camctl {

// The level a camera value shows: its low 8 bits, at most 100.
inline uint8_t BatteryLevelOf(uint32_t value)
{
    const uint32_t low = value & 0xFF;
    return static_cast<uint8_t>(low > 100 ? 100 : low);
}

struct BatteryFill {
    int32_t segments;  // filled from the left
    uint32_t colour;   // 0x00BBGGRR
};

// 67 and above: three green; 33 to 66: two yellow; below: one red.
inline BatteryFill BatteryFillOf(uint8_t level)
{
    if (level >= 67)
        return {3, 0x00FF00};
    if (level >= 33)
        return {2, 0x00FFFF};
    return {1, 0x0000FF};
}

}  // namespace camctl
