/*
 * Formats exposure slider values as text and derives the stepped slider ranges. Positions are
 * offsets from the slider's middle. The step size (thirds, halves or whole) is inferred from the
 * range.
 */
#include "app/camera/control/exposure_texts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace camctl {

namespace {

bool StartsWithDigit(const std::string& text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]));
}

std::string Signed(int32_t value, const std::string& body)
{
    // Only positive values get a plus. Negatives keep the minus from formatting, and zero has no
    // sign.
    return value > 0 ? "+" + body : body;
}

std::string Format(const char* format, int32_t a, int32_t b = 0)
{
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(a), static_cast<int>(b));
    return text;
}

}  // namespace

int32_t StepsPerSide(uint16_t stepKind)
{
    return stepKind == 1 ? 15 : stepKind == 2 ? 10 : 5;
}

int32_t SteppedPageSize(int32_t stepsPerSide)
{
    // 2*15/5 = 6, 2*10/5 = 4 and 2*5/5 = 2. The mask clears the lowest bit, so an odd result drops
    // to the even number below.
    return (2 * stepsPerSide / 5) & ~1;
}

std::string ShutterSpeedText(const std::string& entry, const std::string& seconds)
{
    return StartsWithDigit(entry) ? entry + " " + seconds : entry;
}

std::string ApertureText(const std::string& entry)
{
    std::string text = entry;
    const size_t point = text.find('.');
    // The fraction is dropped only when every digit after the point is zero: "8.0" becomes "8" and
    // "5.6" stays. An entry not starting with a digit keeps its point.
    if (StartsWithDigit(text) && point != std::string::npos &&
        text.find_first_not_of('0', point + 1) == std::string::npos)
        text.erase(point);
    return "f/" + text;
}

std::string CompensationText(int32_t position, int32_t rangeMax, const std::string& ev)
{
    // v is the signed step count from the middle: rangeMax 30 and position 19 give v 4.
    const int32_t v = position - rangeMax / 2;
    std::string body;
    // For v 4 in thirds: 4 is not a multiple of 3 and lies outside -2..2. 4/3 = 1 and 4%3 = 1 give
    // "1 1/3", then a plus is added. For v -4, truncation gives -1 and abs(-1) gives "-1 1/3".
    if (rangeMax > 21) {  // thirds
        if (v % 3 == 0)
            body = Format("%d", v / 3);
        else if (v >= -2 && v <= 2)
            body = Format("%d/3", v);
        else
            body = Format("%d %d/3", v / 3, std::abs(v % 3));
    } else if (rangeMax < 12) {  // whole steps
        body = Format("%d", v);
    } else {  // halves
        if (v % 2 == 0)
            body = Format("%d", v / 2);
        else if (v == -1 || v == 1)
            body = Format("%d/2", v);
        else
            body = Format("%d %d/2", v / 2, std::abs(v % 2));
    }
    return Signed(v, body) + " " + ev;
}

std::string FlexibleProgramText(int32_t position, int32_t rangeMax, const std::string& steps)
{
    // The middle depends on the range: 22 and up gives 15, below 12 gives 5, and anything else
    // gives 10.
    const int32_t n = rangeMax >= 22 ? 15 : rangeMax < 12 ? 5 : 10;
    const int32_t v = position - n;
    return Signed(v, Format("%d", v)) + " " + steps;
}

}  // namespace camctl
