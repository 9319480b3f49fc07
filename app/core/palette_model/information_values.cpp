/*
 * Turns the palette's eight raw values into ten display strings. Each value is printed with
 * snprintf, and -1 gives an empty string. Each colour triple gets a weighted average printed after
 * it, and the second triple's texts begin with a slash.
 */
#include "app/core/palette_model/information_values.h"

#include <cstdio>

namespace information {

// Example: 255, 255, 255 gives 255 x 1.0 + 0.01 = 255.01, which truncates to 255.
int32_t WeightedAverage(int32_t red, int32_t green, int32_t blue)
{
    // The 0.01 lifts values such as 76.99999 that the weights give for whole results.
    return static_cast<int32_t>(red * 0.299 + green * 0.587 + blue * 0.114 + 0.01);
}

namespace {

std::string Text(const char* format, int32_t value)
{
    if (value == -1)
        return {};
    // 24 bytes hold any int32_t plus the slash and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::array<std::string, kReadoutCount> FormatReadouts(const Values& v)
{
    std::array<std::string, kReadoutCount> out;
    out[kX] = Text("%d", v[0]);
    out[kY] = Text("%d", v[1]);
    out[kRed] = Text("%d", v[2]);
    out[kGreen] = Text("%d", v[3]);
    out[kBlue] = Text("%d", v[4]);
    // Only red decides whether the first average is shown.
    if (v[2] != -1)
        out[kAverage] = Text("%d", WeightedAverage(v[2], v[3], v[4]));
    out[kRed2] = Text("/%d", v[5]);
    out[kGreen2] = Text("/%d", v[6]);
    out[kBlue2] = Text("/%d", v[7]);
    if (v[5] != -1)
        out[kAverage2] = Text("/%d", WeightedAverage(v[5], v[6], v[7]));
    return out;
}

}  // namespace information
