// The camera's raw space: the primaries of its sensor's linear values over
// D50 (rows X, Y, Z; columns red, green, blue). Its raw profiles state them,
// and a raw made for the camera holds linear light in this space.
#pragma once

#include <array>

inline constexpr std::array<double, 9> kCameraColorants = {0.7977, 0.1352, 0.0313, 0.2880, 0.7119,
                                                           0.0001, 0.0,    0.0,    0.8249};
