// The Information palette's read-outs: the pointer position and two colour
// triples, each with its weighted average; -1 is "no value".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace information {

// x, y, red, green, blue, second red, second green, second blue.
using Values = std::array<int32_t, 8>;
inline constexpr Values kNoValues = {-1, -1, -1, -1, -1, -1, -1, -1};

// Integer part of 0.299 r + 0.587 g + 0.114 b + 0.01.
int32_t WeightedAverage(int32_t red, int32_t green, int32_t blue);

// The ten read-outs, in the palette's order: x, y, red, green, blue,
// average, then second red, green, blue and average ("/%d"). Empty for a
// value of -1; an average is empty when its red is -1.
enum Readout { kX, kY, kRed, kGreen, kBlue, kAverage, kRed2, kGreen2, kBlue2, kAverage2, kReadoutCount };
std::array<std::string, kReadoutCount> FormatReadouts(const Values& values);

}  // namespace information
