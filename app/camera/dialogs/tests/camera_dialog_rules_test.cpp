// The camera dialogs' pure rules: the date and time fields read in each
// locale order, the clock record, the banks' names and the white balance
// rows' value texts.
#include <gtest/gtest.h>

#include "app/camera/dialogs/camera_dialog_rules.h"

using namespace camdlg;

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
        const CameraDate date = ParseCameraDate(c.text, c.order, c.separator);
        EXPECT_EQ(c.year, date.year);
        EXPECT_EQ(c.month, date.month);
        EXPECT_EQ(c.day, date.day);
        EXPECT_EQ(c.valid, IsValidCameraDate(date));
    }
}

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
        EXPECT_EQ(c.valid, ParseCameraTime(c.text, &time));
        if (c.valid) {
            EXPECT_EQ(c.hour, time.hour);
            EXPECT_EQ(c.minute, time.minute);
        }
    }
}

TEST(CameraClockRecord, MonthCountsFromZeroAndSecondsAreCleared)
{
    const KavoDateTime clock = MakeCameraClock({2005, 1, 31}, {23, 59});
    EXPECT_EQ(2005, clock.year);
    EXPECT_EQ(0, clock.month);
    EXPECT_EQ(31, clock.day);
    EXPECT_EQ(23, clock.hour);
    EXPECT_EQ(59, clock.minute);
    EXPECT_EQ(0, clock.second);
    EXPECT_EQ(0u, clock.fraction);
}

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
    for (int row = 0; row < 6; ++row)
        for (int step = -3; step <= 3; ++step)
            EXPECT_EQ(expected[row][step + 3], WhiteBalanceKelvin(row, step)) << row << " " << step;
    const uint16_t modes[] = {4, 6, 7, 2, 3, 5, 1};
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
