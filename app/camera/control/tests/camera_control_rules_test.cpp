// The camera palette's texts and rules as tables: the slider texts in
// thirds, halves and whole steps, the LCD's transforms of the camera's
// texts, the exposure scale, the focus-area arrows and the lists' entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/camera/control/battery_gauge.h"
#include "app/camera/control/exposure_texts.h"
#include "app/camera/control/focus_area.h"
#include "app/camera/control/lcd_model.h"
#include "app/camera/control/page_rules.h"

using namespace camctl;

namespace {

// Each row gives a slider position and the top of its range. The text counts the distance from the
// range's middle in the step that range implies: 30 means thirds, 20 means halves and 10 means
// whole steps. For example, 11 of 30 is four thirds below 15, shown as "-1 1/3 EV", and 13 of 20
// is three halves above 10, shown as "+1 1/2 EV". Zero carries no sign, and both ends reach five
// whole steps.
TEST(ExposureTexts, CompensationInThirdsHalvesAndWholeSteps)
{
    const struct {
        int32_t position, rangeMax;
        const char* text;
    } cases[] = {
        // Thirds: 0..30, zero at 15.
        {11, 30, "-1 1/3 EV"}, {16, 30, "+1/3 EV"}, {15, 30, "0 EV"}, {13, 30, "-2/3 EV"},
        {19, 30, "+1 1/3 EV"}, {18, 30, "+1 EV"}, {0, 30, "-5 EV"}, {30, 30, "+5 EV"}, {5, 30, "-3 1/3 EV"},
        {26, 30, "+3 2/3 EV"},
        // Halves: 0..20, zero at 10.
        {9, 20, "-1/2 EV"}, {11, 20, "+1/2 EV"}, {12, 20, "+1 EV"}, {13, 20, "+1 1/2 EV"}, {7, 20, "-1 1/2 EV"},
        {10, 20, "0 EV"}, {0, 20, "-5 EV"},
        // Whole steps: 0..10, zero at 5.
        {5, 10, "0 EV"}, {7, 10, "+2 EV"}, {0, 10, "-5 EV"},
    };
    // The failing row is reported by its position and range, because several rows share the same
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(CompensationText(c.position, c.rangeMax, "EV"), c.text) << c.position << " of " << c.rangeMax;
}

// The count is a plain number of positions from the middle with the given unit appended, not a
// fraction of an EV. So 17 of 30 is "+2 Step(s)" and 4 of 20 is "-6 Step(s)". The row with 22 of
// 22 giving "+7" shows that the middle is not always half of the range's top.
TEST(ExposureTexts, FlexibleProgramStepsAroundTheRangeMiddle)
{
    const struct {
        int32_t position, rangeMax;
        const char* text;
    } cases[] = {
        {15, 30, "0 Step(s)"}, {17, 30, "+2 Step(s)"}, {0, 30, "-15 Step(s)"}, {10, 20, "0 Step(s)"},
        {4, 20, "-6 Step(s)"}, {5, 10, "0 Step(s)"}, {10, 10, "+5 Step(s)"}, {22, 22, "+7 Step(s)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlexibleProgramText(c.position, c.rangeMax, "Step(s)"), c.text) << c.position;
}

// Kind 1 gives fifteen steps a side and kind 2 gives ten. Every other kind tested, including 0, 3
// and 0xFFFF, falls back to five. The page size follows from the steps a side alone: 15 gives 6,
// 10 gives 4 and 5 gives 2.
TEST(ExposureTexts, StepRangesByStepKind)
{
    const struct {
        uint16_t kind;
        int32_t perSide, page;
    } cases[] = {{1, 15, 6}, {2, 10, 4}, {0, 5, 2}, {3, 5, 2}, {0xFFFF, 5, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(StepsPerSide(c.kind), c.perSide) << c.kind;
        EXPECT_EQ(SteppedPageSize(StepsPerSide(c.kind)), c.page) << c.kind;
    }
}

// A shutter entry gets the unit after a space, unless it is "Bulb" or empty; those come back
// unchanged.
TEST(ExposureTexts, ShutterAndApertureTexts)
{
    EXPECT_EQ(ShutterSpeedText("1/250", "sec"), "1/250 sec");
    EXPECT_EQ(ShutterSpeedText("30", "sec"), "30 sec");
    EXPECT_EQ(ShutterSpeedText("Bulb", "sec"), "Bulb");
    EXPECT_EQ(ShutterSpeedText("", "sec"), "");
    // Apertures get an "f/" prefix. Trailing zeros after the point are dropped together with the
    // point, so "8.0" becomes "f/8" and "11.00" becomes "f/11". "1.05" keeps its digits, and
    // entries that are not plain numbers, even ".0" and "", are only prefixed.
    const struct {
        const char* entry;
        const char* text;
    } apertures[] = {{"8.0", "f/8"}, {"5.6", "f/5.6"}, {"22", "f/22"}, {"11.00", "f/11"}, {"1.05", "f/1.05"},
                     {"--", "f/--"}, {".0", "f/.0"}, {"", "f/"}};
    for (const auto& a : apertures)
        EXPECT_EQ(ApertureText(a.entry), a.text) << a.entry;
}

TEST(LcdModel, ShutterTextsAsThePanelDrawsThem)
{
    // The list stands in for the camera's shutter names, and each row picks from it by index.
    const std::vector<std::string> list = {"30", "2", "1/250", "1/1000", "1/8000"};
    // A name of the form "1/n" keeps only n and is flagged as a denominator. Any other name is
    // kept whole and gets a trailing double quote in its glyph text. In both cases each zero is
    // drawn as the lowercase "o" glyph, so "1/1000" gives "1ooo" and "30" gives "3o\"". An index
    // past either end gives "E", drawn with the quote as a non-denominator.
    const struct {
        int32_t index;
        const char* kept;
        bool denominator;
        const char* glyphs;
    } cases[] = {
        {2, "250", true, "25o"},    {1, "2", false, "2\""},  {3, "1000", true, "1ooo"}, {0, "30", false, "3o\""},
        {5, "E", false, "E\""},     {-1, "E", false, "E\""},
    };
    for (const auto& c : cases) {
        const LcdShutter shutter = LcdShutterOf(list, c.index);
        EXPECT_EQ(shutter.text, c.kept) << c.index;
        EXPECT_EQ(shutter.denominator, c.denominator) << c.index;
        EXPECT_EQ(LcdShutterGlyphs(shutter), c.glyphs) << c.index;
    }
}

TEST(LcdModel, ApertureTextsAsThePanelKeepsThem)
{
    // A trailing ".0" is dropped, so "8.0" shows "8" and "11.0" shows "11". An index outside the
    // list, or any index into an empty list, gives "E".
    const std::vector<std::string> list = {"8.0", "5.6", "11.0", "22", "1.4", "16"};
    const struct {
        int32_t index;
        const char* text;
    } cases[] = {{0, "8"}, {1, "5.6"}, {2, "11"}, {3, "22"}, {4, "1.4"}, {5, "16"}, {6, "E"}, {-3, "E"}};
    for (const auto& c : cases)
        EXPECT_EQ(LcdApertureOf(list, c.index), c.text) << c.index;
    EXPECT_EQ(LcdApertureOf({}, 0), "E");
}

// Compensation is kept in signed tenths of an EV, rounded half away from zero. -2/3 is -0.666...
// and becomes -7, 0.25 becomes 3 and -0.25 becomes -3, while 0.04 falls to 0.
TEST(LcdModel, CompensationRoundsToTenthsAwayFromZero)
{
    const struct {
        double ev;
        int16_t tenths;
        const char* text;
    } cases[] = {
        {-0.7, -7, "0.7"}, {0.7, 7, "0.7"},     {0.0, 0, ""},       {1.0 / 3, 3, "0.3"}, {-2.0 / 3, -7, "0.7"},
        {0.25, 3, "0.3"},  {-0.25, -3, "0.3"},  {-5.0, -50, "5.0"}, {0.04, 0, ""},       {1.5, 15, "1.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompensationTenths(c.ev), c.tenths) << c.ev;
        // The text holds the magnitude only, with one decimal, so -0.7 and 0.7 both read "0.7".
        // Zero tenths give an empty text.
        EXPECT_EQ(LcdCompensationText(CompensationTenths(c.ev)), c.text) << c.ev;
    }
}

TEST(LcdModel, GlyphMapOfTheDigitFont)
{
    const struct {
        char c;
        int32_t glyph;
    } cases[] = {{'0', 0}, {'9', 9}, {'O', 10}, {'o', 10}, {'-', 11}, {'B', 12}, {'b', 12}, {'U', 13}, {'u', 13},
                 {'L', 14}, {'l', 14}, {'H', 15}, {'h', 15}, {'I', 16}, {'i', 16}, {'"', 17}, {'E', 18}, {'e', 18},
                 {'.', -1}, {' ', -1}, {'A', -1}, {'/', -1}, {'\0', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(LcdGlyph(c.c), c.glyph) << c.c;
    // Both ends of the map, 0 and 18, must fall below the font's glyph count.
    for (int32_t g : {0, 18})
        EXPECT_LT(g, kLcdGlyphCount);
}

// Each row clicks one point and expects the element found there and the page it leads to, with -1
// meaning none.
TEST(LcdModel, ClicksFindTheirElementAndItsPage)
{
    const struct {
        int32_t x, y, kind, page;
    } cases[] = {
        {20, 4, kLcdMetering, 1},        {51, 16, kLcdMetering, 1},     {52, 10, -1, -1},  // right edge is outside
        {60, 15, kLcdBattery, -1},       {70, 5, kLcdBatteryWarning, -1}, {100, 10, kLcdShutter, 0},
        {190, 10, kLcdShutterMark, -1},  {220, 10, kLcdAperture, 0},      {300, 5, kLcdExposureMode, 0},
        {300, 15, kLcdScale, -1},        {255, 5, kLcdScale, -1},         {400, 10, kLcdCompensationSign, 0},
        {440, 10, kLcdCompensation, -1}, {480, 10, kLcdFlash, -1},        {10, 10, -1, -1},
        {177, 10, -1, -1},               {250, 10, -1, -1},               {300, 20, -1, -1},
    };
    // Rectangles exclude their right edge: (51,16) still hits metering, but (52,10) hits nothing.
    // Only metering (page 1) and shutter, aperture, exposure mode and compensation sign (page 0)
    // lead to a page. Every other element, and every miss, gives -1.
    for (const auto& c : cases) {
        const int32_t kind = LcdElementAt(c.x, c.y);
        EXPECT_EQ(kind, c.kind) << c.x << "," << c.y;
        EXPECT_EQ(PageOfLcdElement(kind), c.page) << c.x << "," << c.y;
    }
    // A kind one past the last of the eleven elements also has no page.
    EXPECT_EQ(PageOfLcdElement(11), -1);
    EXPECT_EQ(LcdElements().size(), 11u);
    // Every element's rectangle must end within the panel's height.
    for (const LcdElement& element : LcdElements())
        EXPECT_LE(element.rect.bottom, kLcdHeight) << element.kind;
}

TEST(LcdModel, ExposureScaleCountAndMarks)
{
    // Each row gives flags, a capability value and a meter value. When the flags have bit 0x20
    // set, the scale is hidden and its count is 0. Otherwise a capability value of 2 selects
    // thirds and divides the value by 3, while 1 or 0 divide it by 2, both truncating toward zero.
    // So 6 gives 2 or 3, -7 in thirds gives -2 and -5 in halves gives -2. Segments are the count's
    // magnitude capped at six, and only a magnitude above six is over range. So 7 and -10 show six
    // segments with the mark, and 12 in halves gives exactly 6 without it.
    const struct {
        uint32_t flags;
        uint16_t cap8100;
        int16_t value;
        bool visible, thirds;
        int16_t count;
        int32_t segments;
        bool overRange;
    } cases[] = {
        {0, 2, 6, true, true, 2, 2, false},      {0, 1, 6, true, false, 3, 3, false},
        {0, 2, -7, true, true, -2, 2, false},    {0, 0, -5, true, false, -2, 2, false},
        {0, 2, 21, true, true, 7, 6, true},      {0, 2, -30, true, true, -10, 6, true},
        {0, 1, 12, true, false, 6, 6, false},    {0x20, 2, 9, false, false, 0, 0, false},
        {0x21, 1, -9, false, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        const LcdScale scale = LcdScaleOf(c.flags, c.cap8100, c.value);
        EXPECT_EQ(scale.visible, c.visible) << c.value;
        EXPECT_EQ(scale.thirds, c.thirds) << c.value;
        EXPECT_EQ(scale.count, c.count) << c.value;
        EXPECT_EQ(LcdScaleSegments(scale.count), c.segments) << c.value;
        EXPECT_EQ(LcdScaleOverRange(scale.count), c.overRange) << c.value;
    }
}

TEST(FocusArea, ArrowsMoveAndWrapOnlyWhenTheCameraDoes)
{
    // The area codes run consecutively from kAreaCentre to kAreaRight, which the loop and the
    // [from - 1] index rely on. Without wrap, an arrow leads to its side's area from anywhere
    // except that area itself, which stays put, and the opposite side, which moves to the centre.
    // With wrap, only the stay-put case changes: it jumps to the opposite side, so Up from top
    // gives bottom.
    constexpr uint16_t C = kAreaCentre, T = kAreaTop, B = kAreaBottom, L = kAreaLeft, R = kAreaRight;
    // From centre, top, bottom, left, right: without wrap, then with it.
    const struct {
        Arrow arrow;
        uint16_t plain[5];
        uint16_t wrapped[5];
    } cases[] = {
        {Arrow::Up, {T, T, C, T, T}, {T, B, C, T, T}},
        {Arrow::Down, {B, C, B, B, B}, {B, C, T, B, B}},
        {Arrow::Left, {L, L, L, L, C}, {L, L, L, R, C}},
        {Arrow::Right, {R, R, R, C, R}, {R, R, R, C, L}},
    };
    for (const auto& c : cases) {
        for (uint16_t from = C; from <= R; ++from) {
            EXPECT_EQ(FocusAreaAfterArrow(from, c.arrow, false), c.plain[from - 1]) << from;
            EXPECT_EQ(FocusAreaAfterArrow(from, c.arrow, true), c.wrapped[from - 1]) << from;
        }
        // Codes outside the five areas (0, 6 and 0xFFFF) give 0 for every arrow, even with wrap.
        for (uint16_t none : {0, 6, 0xFFFF})
            EXPECT_EQ(FocusAreaAfterArrow(none, c.arrow, true), 0) << none;
    }
}

// The display numbers areas its own way: top is 1, left 2, bottom 3, right 4 and centre 5. Any
// value outside the camera's five areas gives 0.
TEST(FocusArea, TheDisplayMarksAreasByItsOwnCodes)
{
    const struct {
        uint16_t area;
        int32_t code;
    } cases[] = {{kAreaCentre, 5}, {kAreaTop, 1}, {kAreaBottom, 3}, {kAreaLeft, 2}, {kAreaRight, 4}, {0, 0}, {6, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayAreaOf(c.area), c.code) << c.area;
}

// Colours are in the 0x00BBGGRR form, so 0x0000FF is red, 0x00FFFF is yellow and 0x00FF00 is
// green. Only the raw value's low byte counts, and it is then capped at 100. For example, 0x140 is
// 320, whose low byte is 64, and 0x1FF keeps 255, which is capped to 100. Levels of 67 and up fill
// three green segments, 33 to 66 fill two yellow ones, and 32 or below fill one red one, even at
// 0.
TEST(BatteryGauge, LevelsAndSegments)
{
    const struct {
        uint32_t value;
        uint8_t level;
        int32_t segments;
        uint32_t colour;
    } cases[] = {
        {66, 66, 2, 0x00FFFF}, {67, 67, 3, 0x00FF00}, {32, 32, 1, 0x0000FF}, {33, 33, 2, 0x00FFFF},
        {100, 100, 3, 0x00FF00}, {101, 100, 3, 0x00FF00}, {255, 100, 3, 0x00FF00}, {0x140, 64, 2, 0x00FFFF},
        {0x1FF, 100, 3, 0x00FF00}, {0, 0, 1, 0x0000FF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatteryLevelOf(c.value), c.level) << c.value;
        EXPECT_EQ(BatteryFillOf(BatteryLevelOf(c.value)).segments, c.segments) << c.value;
        EXPECT_EQ(BatteryFillOf(BatteryLevelOf(c.value)).colour, c.colour) << c.value;
    }
}

TEST(PageRules, ListsKeepTheirOrderAndOfferOnlyWhatTheCameraLists)
{
    // The camera's order of exposure modes is kept; one without Manual shows three.
    EXPECT_EQ(ExposureModeEntries({3, 1, 2}), (std::vector<uint16_t>{3, 1, 2}));
    EXPECT_EQ(ExposureModeEntries({1, 2, 3, 4}), (std::vector<uint16_t>{1, 2, 3, 4}));
    // Entries outside 1 to 4 are dropped, and so are repeats, so {0, 5, 4, 4} leaves only 4.
    EXPECT_EQ(ExposureModeEntries({0, 5, 4, 4}), (std::vector<uint16_t>{4}));
    // Flash sync in the fixed order whatever the camera's.
    EXPECT_EQ(FlashSyncEntries({5, 4, 3, 2, 1, 6}), (std::vector<uint16_t>{1, 2, 6, 3, 4, 5}));
    // Unknown values such as 9 are dropped, and an empty camera list gives an empty list.
    EXPECT_EQ(FlashSyncEntries({3, 1, 9}), (std::vector<uint16_t>{1, 3}));
    EXPECT_TRUE(FlashSyncEntries({}).empty());
    // The rows show flash sync disabled whenever the flags have bit 0x20 set (0x20 and 0x60) or
    // the capability value is 3. 0x1F lacks that bit and stays enabled with 2.
    const struct {
        uint32_t flags;
        uint16_t cap810A;
        bool enabled;
    } flash[] = {{0, 0, true}, {0x20, 0, false}, {0, 3, false}, {0x1F, 2, true}, {0x60, 1, false}};
    for (const auto& f : flash)
        EXPECT_EQ(FlashSyncEnabled(f.flags, f.cap810A), f.enabled) << f.flags << " " << f.cap810A;
    // White balance by the number of presets.
    const std::vector<uint16_t> lights = {4, 6, 7, 2, 3, 5};
    // The six light sources always follow the head in this fixed order, so each expectation only
    // spells out the head.
    const auto with = [&lights](std::vector<uint16_t> head) {
        head.insert(head.end(), lights.begin(), lights.end());
        return head;
    };
    // Entry 1 always comes first, followed by one entry from 8 upward for each preset, capped at
    // five presets. So 3 presets add 8, 9 and 10, and 40 adds only 8 through 12.
    EXPECT_EQ(WhiteBalanceEntries(0), with({1}));
    EXPECT_EQ(WhiteBalanceEntries(1), with({1, 8}));
    EXPECT_EQ(WhiteBalanceEntries(3), with({1, 8, 9, 10}));
    EXPECT_EQ(WhiteBalanceEntries(5), with({1, 8, 9, 10, 11, 12}));
    EXPECT_EQ(WhiteBalanceEntries(40), with({1, 8, 9, 10, 11, 12}));
}

TEST(PageRules, StorageListsStandForDataFormatAndCompression)
{
    using F = DataFormatEntry;
    using K = CompressionEntry;
    // Format 1 with compression 1, 2 or 3 shows JPEG Basic, Normal or Fine with the list enabled.
    // Compression 4 and 5 show TIFF RGB and YCbCr with None and the list disabled. Format 2 shows
    // RAW, with Lossless only when the camera has it and it is on, and a nonzero compression
    // alongside format 2 disables the list. The lossless flags do not affect JPEG or TIFF.
    const struct {
        uint16_t format, compression;
        bool hasLossless, lossless;
        F shown;
        K shownCompression;
        bool enabled;
    } cases[] = {
        {1, 1, false, false, F::Jpeg, K::Basic, true},      {1, 2, false, false, F::Jpeg, K::Normal, true},
        {1, 3, true, true, F::Jpeg, K::Fine, true},         {1, 4, false, false, F::TiffRgb, K::None, false},
        {1, 5, true, true, F::TiffYCbCr, K::None, false},   {2, 0, true, true, F::Raw, K::Lossless, true},
        {2, 0, true, false, F::Raw, K::None, true},         {2, 3, false, true, F::Raw, K::None, false},
    };
    for (const auto& c : cases) {
        const StorageView view = StorageViewOf(c.format, c.compression, c.hasLossless, c.lossless);
        EXPECT_EQ(view.format, c.shown) << c.format << "/" << c.compression;
        EXPECT_EQ(view.compression, c.shownCompression) << c.format << "/" << c.compression;
        EXPECT_EQ(view.compressionEnabled, c.enabled) << c.format << "/" << c.compression;
    }
    // Choosing RAW refills the compression list with None and Lossless.
    EXPECT_EQ(CompressionEntriesFor(F::Raw), (std::vector<K>{K::None, K::Lossless}));
    // JPEG's list runs from Fine down to Basic.
    EXPECT_EQ(CompressionEntriesFor(F::Jpeg), (std::vector<K>{K::Fine, K::Normal, K::Basic}));

    // Writing maps the shown choice back. JPEG with None writes compression 3, the value that
    // reads back as Fine. The TIFF formats write 4 or 5 whatever compression is shown. RAW writes
    // format 2 with compression 0, even when Fine is shown.
    const struct {
        F format;
        K shown;
        uint16_t dataFormat, compression;
    } writes[] = {
        {F::Jpeg, K::Basic, 1, 1}, {F::Jpeg, K::Normal, 1, 2}, {F::Jpeg, K::Fine, 1, 3}, {F::Jpeg, K::None, 1, 3},
        {F::TiffRgb, K::None, 1, 4}, {F::TiffYCbCr, K::Lossless, 1, 5}, {F::Raw, K::Fine, 2, 0},
    };
    for (const auto& w : writes) {
        const StorageWrite write = StorageWriteFor(w.format, w.shown);
        EXPECT_EQ(write.dataFormat, w.dataFormat);
        EXPECT_EQ(write.compression, w.compression);
    }
}

}  // namespace
