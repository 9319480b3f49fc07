/*
 * Helpers behind the LCD panel that never touch a window or the camera. They hold a fixed table of
 * element rectangles with hit-testing and a character-to-glyph map for the segment font. They also
 * turn the palette's value lists and the camera's raw numbers into the short texts and scale
 * counts the panel draws. ReadLcdValues passes camera reads through these conversions and stores
 * what they return.
 */
#include "app/camera/control/lcd_model.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace camctl {

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

const std::vector<LcdElement>& LcdElements()
{
    // Each element a fixed gap after the one before, sized by its bitmap
    // or by glyph cells; the scale holds the exposure-mode symbols.
    static const std::vector<LcdElement> elements = {
        {kLcdMetering, {20, 4, 52, 17}},         {kLcdBattery, {54, 11, 76, 19}},
        {kLcdBatteryWarning, {60, 2, 76, 10}},   {kLcdShutter, {78, 2, 176, 19}},
        {kLcdShutterMark, {180, 2, 196, 19}},    {kLcdAperture, {199, 2, 244, 19}},
        {kLcdExposureMode, {260, 2, 378, 11}},   {kLcdCompensationSign, {392, 4, 418, 17}},
        {kLcdCompensation, {420, 2, 464, 19}},   {kLcdScale, {251, 2, 387, 20}},
        {kLcdFlash, {474, 2, 494, 19}},
    };
    return elements;
}

int32_t LcdElementAt(int32_t x, int32_t y)
{
    // The first match wins. The table lists kLcdExposureMode before kLcdScale, whose rectangle
    // encloses it, so (300, 5) answers the mode and (255, 15) the scale. Rectangles exclude their
    // right and bottom edges.
    for (const LcdElement& element : LcdElements())
        if (element.rect.Contains(x, y))
            return element.kind;
    return -1;
}

int32_t LcdGlyph(char c)
{
    // Digits give glyphs 0 to 9. Letters are lowered first, so 'E' and 'e' both give 18, and the
    // nine other cases fill glyphs 10 to 18 of the kLcdGlyphCount.
    if (IsDigit(c))
        return c - '0';
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'o': return 10;
    case '-': return 11;
    case 'b': return 12;
    case 'u': return 13;
    case 'l': return 14;
    case 'h': return 15;
    case 'i': return 16;
    case '"': return 17;
    case 'e': return 18;
    default: return -1;
    }
}

LcdShutter LcdShutterOf(const std::vector<std::string>& list, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return {"E", false};
    const std::string& entry = list[static_cast<size_t>(index)];
    // Only the text after the first "1/" is kept: "1/250" gives "250" with denominator set, while
    // "2" stays "2" as whole seconds.
    const size_t fraction = entry.find("1/");
    if (fraction != std::string::npos)
        return {entry.substr(fraction + 2), true};
    return {entry, false};
}

std::string LcdShutterGlyphs(const LcdShutter& shutter)
{
    std::string glyphs = shutter.text;
    // Zeros become 'o', glyph 10, and seconds get glyph 17 appended. A denominator "250" draws as
    // "25o", and whole-second "30" as "3o" followed by the quote.
    for (char& c : glyphs)
        if (c == '0')
            c = 'o';
    if (!shutter.denominator)
        glyphs += '"';
    return glyphs;
}

std::string LcdApertureOf(const std::vector<std::string>& list, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return "E";
    std::string text = list[static_cast<size_t>(index)];
    // Only entries longer than two characters are trimmed. "11.0" keeps its two leading digits,
    // "8.0" loses ".0", and "5.6" and "22" pass through.
    if (text.size() > 2) {
        if (IsDigit(text[0]) && IsDigit(text[1]))
            text.resize(2);
        else if (IsDigit(text[0]) && text[1] == '.' && text[2] == '0')
            text.resize(1);
    }
    return text;
}

int16_t CompensationTenths(double ev)
{
    // The half step is added away from zero before the cast truncates toward zero: 0.66 becomes
    // 7.1 and so 7, and -0.33 becomes -3.8 and so -3.
    if (ev > 0)
        ev += 0.05;
    else if (ev < 0)
        ev -= 0.05;
    return static_cast<int16_t>(ev * 10);
}

std::string LcdCompensationText(int16_t tenths)
{
    if (tenths == 0)
        return {};
    char text[16];
    // The sign is dropped because it has its own element: 7 prints "0.7" and -13 prints "1.3".
    std::snprintf(text, sizeof text, "%1.1f", std::abs(tenths) * 0.1);
    return text;
}

LcdScale LcdScaleOf(uint32_t attributeFlags, uint16_t capability8100, int16_t value)
{
    LcdScale scale;
    scale.visible = (attributeFlags & 0x20) == 0;
    if (!scale.visible)
        return scale;
    scale.thirds = capability8100 == 2;
    // Integer division truncates toward zero: a value of 7 in thirds gives 2, and -5 in halves
    // gives -2.
    scale.count = static_cast<int16_t>(value / (scale.thirds ? 3 : 2));
    return scale;
}

int32_t LcdScaleSegments(int16_t count)
{
    const int32_t magnitude = std::abs(static_cast<int32_t>(count));
    // The bar stops at six segments. A count of -8 draws 6, and LcdScaleOverRange is true for it,
    // as for any magnitude above 6.
    return magnitude < 6 ? magnitude : 6;
}

bool LcdScaleOverRange(int16_t count)
{
    return std::abs(static_cast<int32_t>(count)) > 6;
}

int32_t PageOfLcdElement(int32_t kind)
{
    // Only these four kinds lead to a page; kLcdCompensation, the battery, flash and scale give
    // -1.
    switch (kind) {
    case kLcdMetering: return 1;
    case kLcdShutter:
    case kLcdAperture:
    case kLcdExposureMode:
    case kLcdCompensationSign: return 0;
    default: return -1;
    }
}

}  // namespace camctl
