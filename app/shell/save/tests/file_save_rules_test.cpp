/*
 * Table-driven checks of the save rules against a six-type filter and the two forbidden-character
 * sets. They cover extension replacement, the extension table and format codes, and the type list
 * with and without the raw type. They also cover the section controls by type, sample names,
 * series-name messages, the slider and number helpers, and the ellipsis fit.
 */
#include "app/shell/save/file_save_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace shell;

// Six description and pattern pairs closed by "||", raw first, in the order of the filter indexes.
constexpr const char* kFilter =
    "XQV (Korva Electronic Image Format)|*.xqv|BMP Format|*.bmp|JPEG Format (Exif compliant)|*.jpg|"
    "JPEG Format (JFIF compliant)|*.jpg|TIFF Format (RGB)|*.tif|TIFF Format (CMYK)|*.tif||";
// The sets of strings 9739 (short names) and 9738 (long names).
constexpr const char* kShortForbidden = "\\/:,;*?\"<>|";
// The long-name set lacks the comma and semicolon of the short-name set.
constexpr const char* kLongForbidden = "\\/:*?\"<>|";

TEST(FileSaveRules, ReplacesTheExtensionAfterTheLastDotOfTheNameOnly)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"C:\\Photos\\DSC_0001.xqv", "C:\\Photos\\DSC_0001.tif"},
        {"C:\\Photos\\DSC_0001", "C:\\Photos\\DSC_0001.tif"},
        {"C:\\My.Photos\\DSC_0001", "C:\\My.Photos\\DSC_0001.tif"},  // a dot of the folder is not the name's
        {"D:name", "D:name.tif"},
        {"D:.hidden", "D:.tif"},
        {"a.b.c", "a.b.tif"},
        {"trailing.", "trailing.tif"},
        {"", ".tif"},
        {"\\", "\\.tif"},
    };
    // "D:.hidden" gives "D:.tif" because the dot is met before the colon, and "\" gives "\.tif"
    // because the scan stops at once and appends.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ReplaceExtension(c.name, ".tif")) << c.name;
}

TEST(FileSaveRules, TheFilterGivesSixExtensionsAndEachTypeItsFormatCode)
{
    const std::map<int32_t, std::string> table = SaveExtensionTable(kFilter);
    const std::map<int32_t, std::string> expected = {{0, ".xqv"}, {1, ".bmp"}, {2, ".jpg"},
                                                     {3, ".jpg"}, {4, ".tif"}, {5, ".tif"}};
    EXPECT_EQ(expected, table);

    const struct {
        int32_t index;
        uint32_t code;
    } codes[] = {{1, 0x100000}, {2, 0x100}, {3, 0x20},     {4, 0x10},     {5, 1},
                 {6, 1},        {0, 0x800000}, {7, 0x800000}, {-1, 0x800000}};
    // 0, 7 and -1 fall outside the six types and expect kSaveCodeNone's value.
    for (const auto& c : codes)
        EXPECT_EQ(c.code, SaveFormatCode(c.index)) << c.index;
}

TEST(FileSaveRules, WithoutRawDataTheRawTypeIsNotListedAndTheOthersKeepTheirTypes)
{
    EXPECT_EQ(kFilter, OfferedSaveFilter(kFilter, true));
    const std::string listed = OfferedSaveFilter(kFilter, false);
    // Without raw the filter starts at the BMP pair, its first two parts gone.
    EXPECT_EQ(std::string(kFilter).substr(std::string(kFilter).find("BMP Format")), listed);
    // The extensions of the list shown, by its own index, are those of the
    // five types after the raw one.
    const std::map<int32_t, std::string> shown = SaveExtensionTable(listed.c_str());
    ASSERT_EQ(5u, shown.size());
    for (int32_t listedIndex = 1; listedIndex <= 5; ++listedIndex) {
        const int32_t type = SaveTypeOfListed(listedIndex, false);
        EXPECT_EQ(listedIndex + 1, type);
        // The table is 0-based while types and listed indexes are 1-based, hence the two minus
        // ones.
        EXPECT_EQ(SaveExtensionTable(kFilter).at(type - 1), shown.at(listedIndex - 1)) << listedIndex;
        EXPECT_EQ(listedIndex, ListedIndexOfSaveType(type, false));
        // With raw offered, both mappings return their input unchanged.
        EXPECT_EQ(listedIndex, SaveTypeOfListed(listedIndex, true));
        EXPECT_EQ(listedIndex, ListedIndexOfSaveType(listedIndex, true));
    }
    // A start on the raw type: raw where it is listed, else Exif JPEG.
    EXPECT_EQ(kSaveTypeRaw, ListedIndexOfSaveType(kSaveTypeRaw, true));
    // Raw not listed maps to entry 2, which reads back as type 3.
    EXPECT_EQ(kSaveTypeExifJpeg, SaveTypeOfListed(ListedIndexOfSaveType(kSaveTypeRaw, false), false));
    // A filter without the pairs' separators is left as it is.
    EXPECT_EQ("no pairs", OfferedSaveFilter("no pairs", false));
}

TEST(FileSaveRules, EachFileTypeSetsTheSectionsControls)
{
    using B = BitSelection;
    const struct {
        int32_t index;
        bool capable, editor;
        SaveTypeControls expected;
    } cases[] = {
        // index, capable, editor: {compression, level, open in, 8 on, 16 on, selection, caption}
        {1, true, true, {false, false, false, false, true, B::kSixteen, true}},
        {1, false, true, {false, false, false, true, false, B::kEight, true}},
        {2, true, true, {false, false, true, true, false, B::kEight, false}},
        {2, false, false, {false, false, false, true, false, B::kEight, false}},
        {3, true, true, {true, true, true, true, false, B::kEight, true}},
        {4, false, false, {true, true, false, true, false, B::kEight, true}},
        {5, true, true, {false, false, true, true, true, B::kKeep, true}},
        {5, false, true, {false, false, true, true, false, B::kEight, true}},
        {6, true, false, {false, false, false, true, false, B::kEight, true}},
    };
    // Each field is compared on its own so a failure names the control, and the trace names the
    // row.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.index << " capable " << c.capable << " editor " << c.editor);
        const SaveTypeControls s = SaveTypeControlStates(c.index, c.capable, c.editor);
        EXPECT_EQ(c.expected.compressionChecked, s.compressionChecked);
        EXPECT_EQ(c.expected.levelEnabled, s.levelEnabled);
        EXPECT_EQ(c.expected.openInEnabled, s.openInEnabled);
        EXPECT_EQ(c.expected.eightEnabled, s.eightEnabled);
        EXPECT_EQ(c.expected.sixteenEnabled, s.sixteenEnabled);
        EXPECT_EQ(c.expected.selection, s.selection);
        EXPECT_EQ(c.expected.captionEnabled, s.captionEnabled);
    }
}

TEST(FileSaveRules, SampleNamesPadTheNumberToTheLength)
{
    const struct {
        const char* word;
        const char* prefix;
        uint32_t number;
        int32_t length;
        const char* suffix;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"Next:", "Img", 12, 4, "", ".tif", "Next: Img0012.tif"},
        {"Sample:", "Img", 12, 5, "", ".jpg", "Sample: Img00012.jpg"},
        {"Sample:", "", 99999999, 8, "_b", ".bmp", "Sample: 99999999_b.bmp"},
        {"Sample:", "A", 4294967295u, 8, "", ".tif", "Sample: A4294967295.tif"},  // wider than its length
        {"Next:", "x", 7, -3, "", ".tif", "Next: x7.tif"},                         // a negative length pads nothing
    };
    // 4294967295 shows a number wider than its length printed whole, and -3 pads as 0 does.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SeriesSampleText(c.word, c.prefix, c.number, c.length, c.suffix, c.extension));
}

TEST(FileSaveRules, SeriesNamesOnShortAndLongNameVolumes)
{
    const struct {
        const char* prefix;
        const char* suffix;
        int32_t length;
        bool longNames;
        uint32_t message;
    } cases[] = {
        {"Img", "", 5, false, 0},         // 8 characters fit
        {"Img12", "", 4, false, 9731},    // 5 + 0 + 4 > 8
        {"Im", "ab", 5, false, 9731},
        {"Im g", "", 2, false, 9730},     // a blank on a short-name volume
        {"Im,g", "", 2, false, 9730},
        {"Img", "?", 2, false, 9730},
        {"Long Name", "", 8, true, 0},    // blanks and length are free on long names
        {"a,b;c", "", 8, true, 0},
        {"Img", "<1>", 3, true, 9732},
        {"Im/g", "", 3, true, 9732},
    };
    // Each case passes the set of its volume type. 9731 comes from the length alone, as "Img12"
    // with four digits makes 9 characters.
    for (const auto& c : cases) {
        std::string listed;
        EXPECT_EQ(c.message, CheckSeriesName(c.prefix, c.suffix, c.length, c.longNames,
                                             c.longNames ? kLongForbidden : kShortForbidden, &listed))
            << c.prefix << "|" << c.suffix;
    }
    std::string listed;
    // The list ends with the blank added for short names followed by its own blank, so three
    // blanks follow '|'.
    ASSERT_EQ(9730u, CheckSeriesName("a b", "", 2, false, kShortForbidden, &listed));
    EXPECT_EQ("\\ / : , ; * ? \" < > |   ", listed);
    // The same string is reused; the call clears it first, so only the long set remains.
    ASSERT_EQ(9732u, CheckSeriesName("a|b", "", 2, true, kLongForbidden, &listed));
    EXPECT_EQ("\\ / : * ? \" < > | ", listed);
}

TEST(FileSaveRules, TheLengthSliderAndTheStartingNumberFollowEachOther)
{
    EXPECT_EQ("45", KeepRightmostDigits("12345", 2));
    EXPECT_EQ("12345", KeepRightmostDigits("12345", 5));
    EXPECT_EQ("12", KeepRightmostDigits("12", 8));
    EXPECT_EQ("87654321", KeepRightmostDigits("87654321", 8));

    // Seven digits beat length 5, while three digits keep 5.
    EXPECT_EQ(7, LengthForNumber("1234567", 5));
    EXPECT_EQ(5, LengthForNumber("123", 5));
    EXPECT_EQ(8, LengthForNumber("123456789", 5));  // never past the slider's end

    EXPECT_EQ(99999999u, SeriesNumberValue("99999999"));
    EXPECT_EQ(12u, SeriesNumberValue("0012"));
    EXPECT_EQ(0u, SeriesNumberValue(""));
    // The first 8 digits give 12345678.
    EXPECT_EQ(12345678u, SeriesNumberValue("1234567890"));  // what the field cannot hold is not read
}

TEST(FileSaveRules, AWideSampleEndsInAnEllipsisAndStopsWhenNothingIsLeftToRemove)
{
    // Each character measures 10, so a width w fits w / 10 characters, rounded down.
    const auto perChar = [](const std::string& text) { return static_cast<int32_t>(text.size()) * 10; };
    EXPECT_EQ("Sample: Img12.jpg", FitWithEllipsis("Sample: Img12.jpg", 170, perChar));
    EXPECT_EQ("Sample: Im...", FitWithEllipsis("Sample: Img12.jpg", 130, perChar));
    // 139 gives the same result as 130, since 14 characters measure 140.
    EXPECT_EQ("Sample: Im...", FitWithEllipsis("Sample: Img12.jpg", 139, perChar));
    // Narrower than the ellipsis itself: everything before it goes and the loop ends.
    EXPECT_EQ("...", FitWithEllipsis("Sample: Img12.jpg", 5, perChar));
    // "ab" at width 0 measures 20, so both letters go and "..." (30) is returned still too wide.
    EXPECT_EQ("...", FitWithEllipsis("ab", 0, perChar));
}

}  // namespace
