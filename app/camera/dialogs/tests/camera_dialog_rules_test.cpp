// The camera dialogs' pure rules: the date and time fields read in each
// locale order, the clock record, the banks' names and the white balance
// rows' value texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/camera/dialogs/camera_dialog_rules.h"
#include "app/camera/dialogs/custom_settings_items.h"

using namespace camdlg;

// Orders 0, 1 and 2 read month-day-year, day-month-year and year-month-day; valid years run from
// 1998 to 2097; a missing year piece reads as 0, which the two-digit rule turns into 2000.
TEST(CameraDateField, ReadsEachLocaleOrderAndChecksTheCalendar)
{
    struct Case {
        const char* text;
        int order;
        size_t separator;
        int year, month, day;
        bool valid;
    } cases[] = {
        // day-month-year with ".": leap days, month lengths, the year's window
        {"29.02.2000", 1, 1, 2000, 2, 29, true},
        {"29.02.2100", 1, 1, 2100, 2, 29, false},
        {"29.02.1999", 1, 1, 1999, 2, 29, false},
        {"29.02.2004", 1, 1, 2004, 2, 29, true},
        {"31.04.2001", 1, 1, 2001, 4, 31, false},
        {"30.04.2001", 1, 1, 2001, 4, 30, true},
        {"31.12.2097", 1, 1, 2097, 12, 31, true},
        {"01.01.2098", 1, 1, 2098, 1, 1, false},
        {"01.01.1998", 1, 1, 1998, 1, 1, true},
        {"31.12.1997", 1, 1, 1997, 12, 31, false},
        {"00.01.2001", 1, 1, 2001, 1, 0, false},
        {"15.13.2001", 1, 1, 2001, 13, 15, false},
        // two-digit years: 80 to 99 are 19xx, the rest 20xx
        {"01.06.99", 1, 1, 1999, 6, 1, true},
        {"01.06.05", 1, 1, 2005, 6, 1, true},
        {"01.06.98", 1, 1, 1998, 6, 1, true},
        {"01.06.97", 1, 1, 1997, 6, 1, false},
        {"01.06.80", 1, 1, 1980, 6, 1, false},
        {"01.06.79", 1, 1, 2079, 6, 1, true},
        // month-day-year and year-month-day
        {"02/29/2000", 0, 1, 2000, 2, 29, true},
        {"04/31/2000", 0, 1, 2000, 4, 31, false},
        {"2000-02-29", 2, 1, 2000, 2, 29, true},
        {"2001-02-29", 2, 1, 2001, 2, 29, false},
        // a separator of two characters moves every later piece
        {"29. 02. 2000", 1, 2, 2000, 2, 29, true},
        {"2000. 12. 31", 2, 2, 2000, 12, 31, true},
        {"12. 31. 2000", 0, 2, 2000, 12, 31, true},
        // an order the platform does not define
        {"29.02.2000", 3, 1, 2000, 0, 0, false},
        // a text cut short: the missing pieces are 0
        {"29.0", 1, 1, 2000, 0, 29, false},
        {"", 2, 1, 2000, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The separator length is skipped after each piece, so "29. 02. 2000" with 2 reads day 29,
        // month 2, year 2000.
        const CameraDate date = ParseCameraDate(c.text, c.order, c.separator);
        EXPECT_EQ(c.year, date.year);
        EXPECT_EQ(c.month, date.month);
        EXPECT_EQ(c.day, date.day);
        EXPECT_EQ(c.valid, IsValidCameraDate(date));
    }
}

// "07h 05" is valid because only the first two and last two characters are read; "9:5" is too
// short.
TEST(CameraTimeField, HourIsTheFirstTwoCharactersAndMinuteTheLastTwo)
{
    struct Case {
        const char* text;
        bool valid;
        int hour, minute;
    } cases[] = {
        {"23:59", true, 23, 59}, {"00:00", true, 0, 0}, {"24:00", false, 24, 0}, {"12:60", false, 12, 60},
        {"07h 05", true, 7, 5},  {"9:5", false, 0, 0},  {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CameraTime time;
        // Hour and minute are only compared for valid texts.
        EXPECT_EQ(c.valid, ParseCameraTime(c.text, &time));
        if (c.valid) {
            EXPECT_EQ(c.hour, time.hour);
            EXPECT_EQ(c.minute, time.minute);
        }
    }
}

TEST(CameraClockRecord, MonthCountsFromZeroAndSecondsAreCleared)
{
    // January is given as month 1 and stored as 0.
    const KavoDateTime clock = MakeCameraClock({2005, 1, 31}, {23, 59});
    EXPECT_EQ(2005, clock.year);
    EXPECT_EQ(0, clock.month);
    EXPECT_EQ(31, clock.day);
    EXPECT_EQ(23, clock.hour);
    EXPECT_EQ(59, clock.minute);
    EXPECT_EQ(0, clock.second);
    EXPECT_EQ(0u, clock.fraction);
}

// Banks 1 to 10 map to ids 9938 to 9947, 1 to 9938 and 10 to 9938 + 9 = 9947; anything outside
// gives 0 both ways, and 9938 as a bank number gives 0 too.
TEST(CustomSettingsBanks, NumbersAndNamesConvertOneToOne)
{
    const struct {
        uint32_t bank, id;
    } pairs[] = {{1, 9938}, {2, 9939}, {10, 9947}};
    for (const auto& p : pairs) {
        EXPECT_EQ(p.id, BankNumberToStringId(p.bank));
        EXPECT_EQ(p.bank, StringIdToBankNumber(p.id));
    }
    for (uint32_t bank : {0u, 11u, 9938u})
        EXPECT_EQ(0u, BankNumberToStringId(bank)) << bank;
    for (uint32_t id : {0u, 9937u, 9948u, 1u})
        EXPECT_EQ(0u, StringIdToBankNumber(id)) << id;
}

TEST(WhiteBalanceRows, KelvinTableAndModes)
{
    const int expected[6][7] = {
        {460, 300, 140, 0, -120, -260, -360}, {820, 520, 240, 0, -240, -460, -680},
        {580, 360, 180, 0, -180, -360, -500}, {300, 200, 100, 0, -80, -160, -240},
        {280, 180, 100, 0, -80, -160, -240},  {600, 400, 200, 0, -200, -400, -600},
    };
    // Steps −3 to +3 index columns 0 to 6; step 0 is 0 K in every row.
    for (int row = 0; row < 6; ++row)
        for (int step = -3; step <= 3; ++step)
            EXPECT_EQ(expected[row][step + 3], WhiteBalanceKelvin(row, step)) << row << " " << step;
    const uint16_t modes[] = {4, 6, 7, 2, 3, 5, 1};
    // Seven modes are checked, one row more than the Kelvin table holds; the last row shows N/A in
    // the value texts.
    for (int row = 0; row < kWhiteBalanceRows; ++row)
        EXPECT_EQ(modes[row], WhiteBalanceRowMode(row)) << row;
}

TEST(WhiteBalanceRows, ValueTexts)
{
    const std::string k = "(%1 K)";
    const std::string na = "(N/A)";
    struct Case {
        int row, position;
        bool kelvin;
        const char* text;
    } cases[] = {
        {0, 1, true, "-2 (+300 K)"}, {0, 3, true, "0 (0 K)"},    {0, 6, true, "+3 (-360 K)"},
        {1, 0, true, "-3 (+820 K)"}, {5, 5, true, "+2 (-400 K)"}, {3, 4, true, "+1 (-80 K)"},
        {6, 0, true, "-3 (N/A)"},    {6, 3, true, "0 (N/A)"},     {6, 6, true, "+3 (N/A)"},
        {0, 3, false, "0 "},         {0, 1, false, "-2 "},        {6, 6, false, "+3 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, WhiteBalanceValueText(c.row, c.position, c.kelvin, k, na))
            << c.row << " " << c.position << " " << c.kelvin;
}

// ---- The custom settings pages' items

namespace {

// The block words a camera kind sees on the three pages, each once.
std::vector<int> ShownWords(uint32_t kind)
{
    std::vector<int> words;
    // Group items carry no word and are skipped; sorting leaves duplicates in, so a word shown
    // twice fails the comparison.
    for (int page = 0; page < kCustomPages; ++page)
        for (const PageItem& item : CustomPageItems(page))
            if (item.kind != ItemKind::Group && ShownForKind(item.kinds, kind))
                words.push_back(item.word);
    std::sort(words.begin(), words.end());
    return words;
}

std::vector<uint32_t> ShownValues(int page, int word, uint32_t kind, bool grid)
{
    // Takes the first item with the word on that page; no item gives an empty list.
    for (const PageItem& item : CustomPageItems(page))
        if (item.word == word) {
            std::vector<uint32_t> values;
            for (const ItemEntry& entry : ShownEntries(item, kind, grid))
                values.push_back(entry.value);
            return values;
        }
    return {};
}

}  // namespace

TEST(CustomSettingsItems, EachKindSeesItsWordsOnce)
{
    const std::vector<int> common = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                     15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 27, 28};
    // Kind 1 adds word 18, kind 2 words 30 to 34, kind 3 those and 35; kind 0 sees only the common
    // words.
    std::vector<int> kind1 = common;
    kind1.push_back(18);
    std::vector<int> kind2 = common;
    kind2.insert(kind2.end(), {30, 31, 32, 33, 34});
    std::vector<int> kind3 = kind2;
    kind3.push_back(35);
    for (std::vector<int>* words : {&kind1, &kind2, &kind3})
        std::sort(words->begin(), words->end());
    // Word 26 is the slider's upper bound and word 29 stands for nothing.
    EXPECT_EQ(common, ShownWords(0));
    EXPECT_EQ(kind1, ShownWords(1));
    EXPECT_EQ(kind2, ShownWords(2));
    EXPECT_EQ(kind3, ShownWords(3));
}

TEST(CustomSettingsItems, ListsOfferTheKindsEntries)
{
    struct Case {
        int page, word;
        uint32_t kind;
        bool grid;
        std::vector<uint32_t> values;
    } cases[] = {
        {2, 24, 1, false, {2, 5, 4, 3, 1}},
        {2, 24, 2, false, {5, 4, 3, 6, 1}},
        {2, 24, 3, false, {5, 4, 3}},
        {2, 24, 0, false, {5, 4, 3}},
        {1, 16, 1, false, {1, 2, 3, 4}},
        {1, 16, 2, false, {5, 1, 2, 3, 4}},
        {1, 15, 1, false, {1, 2, 3}},
        {1, 15, 3, false, {1, 3}},
        {1, 17, 2, false, {1, 2, 3, 4}},
        {1, 17, 2, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {0, 3, 0, false, {0, 1}},
        {1, 27, 0, false, {1, 0}},
        {0, 6, 1, false, {3, 2, 1}},
    };
    // Order counts, so kind 2's word 24 must list 6 between 3 and 1.
    for (const Case& c : cases)
        EXPECT_EQ(c.values, ShownValues(c.page, c.word, c.kind, c.grid))
            << c.page << " " << c.word << " kind " << c.kind << " grid " << c.grid;
}

TEST(CustomSettingsItems, IsoBoostNamesTheKindsSensitivity)
{
    // %1 becomes 1600 for kinds 1 and 2 and 800 for kind 3; a text without %1 is returned as it
    // is.
    const ItemEntry step = {2, "1 Step Over %1"};
    EXPECT_EQ("1 Step Over 1600", EntryText(step, 1));
    EXPECT_EQ("1 Step Over 1600", EntryText(step, 2));
    EXPECT_EQ("1 Step Over 800", EntryText(step, 3));
    EXPECT_EQ("Off", EntryText({1, "Off"}, 3));
}

TEST(CustomSettingsItems, ApertureRingIsTheInvertedCheckAndToneCompensationHasTheEditButton)
{
    int inverted = 0, edit = 0;
    // Walks every page so the counts prove one item of each across all pages.
    for (int page = 0; page < kCustomPages; ++page)
        for (const PageItem& item : CustomPageItems(page)) {
            if (item.kind == ItemKind::InvertedCheck) {
                ++inverted;
                EXPECT_EQ(19, item.word);
            }
            if (item.editButton) {
                ++edit;
                EXPECT_EQ(23, item.word);
                EXPECT_EQ(kUserCurveValue, item.entries.back().value);
            }
        }
    EXPECT_EQ(1, inverted);
    EXPECT_EQ(1, edit);
}
