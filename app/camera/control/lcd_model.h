// What the camera palette's LCD panel shows, apart from its drawing: the
// elements and their rectangles, the digit font's glyphs, the texts made
// from the camera's values, the exposure scale, and the page a click on an
// element leads to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camctl {

// Element kinds of the panel.
enum LcdKind : int32_t {
    kLcdMetering = 0,
    kLcdBattery = 1,
    kLcdBatteryWarning = 2,
    kLcdShutter = 3,
    kLcdShutterMark = 4,
    kLcdAperture = 5,
    kLcdExposureMode = 6,
    kLcdCompensationSign = 7,
    kLcdCompensation = 8,
    kLcdScale = 9,
    kLcdFlash = 10,
};

struct LcdRect {
    int32_t left, top, right, bottom;
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct LcdElement {
    int32_t kind;
    LcdRect rect;
};

inline constexpr int32_t kLcdGlyphWidth = 20;
inline constexpr int32_t kLcdGlyphHeight = 17;
inline constexpr int32_t kLcdGlyphCount = 19;
inline constexpr int32_t kLcdHeight = kLcdGlyphHeight + 4;

// The eleven elements in panel coordinates, as the bitmaps' sizes place them.
const std::vector<LcdElement>& LcdElements();
// The kind of the first element that holds the point; -1 between elements.
int32_t LcdElementAt(int32_t x, int32_t y);

// The digit font's glyph of a character; -1 for one it has none of.
int32_t LcdGlyph(char c);

// The shutter speed as the panel keeps it: the denominator of "1/250"
// ("250", denominator set), other entries as they are, "E" for an index
// outside the palette's list.
struct LcdShutter {
    std::string text;
    bool denominator = false;
};
LcdShutter LcdShutterOf(const std::vector<std::string>& list, int32_t index);
// The characters drawn for it: zeros as "o", seconds followed by the
// double quote.
std::string LcdShutterGlyphs(const LcdShutter& shutter);
// "8" from "8.0", "11" from "11.0", "5.6" as it is; "E" outside the list.
std::string LcdApertureOf(const std::vector<std::string>& list, int32_t index);

// Exposure compensation in tenths of an EV, halves away from zero.
int16_t CompensationTenths(double ev);
// The absolute compensation drawn in digits ("0.7"); empty at 0.
std::string LcdCompensationText(int16_t tenths);

// The exposure scale: visible unless capability 0x810b's attribute flags
// hold 0x20; steps of a third when 0x8100 reads 2, else of a half.
struct LcdScale {
    bool visible = false;
    bool thirds = false;  // the step flag 0
    int16_t count = 0;
};
LcdScale LcdScaleOf(uint32_t attributeFlags, uint16_t capability8100, int16_t value);
// Segments drawn (at most 6) and whether the over-range mark shows.
int32_t LcdScaleSegments(int16_t count);
bool LcdScaleOverRange(int16_t count);

// The palette page a click on an element selects: 0 Exposure 1, 1
// Exposure 2, -1 none.
int32_t PageOfLcdElement(int32_t kind);

}  // namespace camctl
