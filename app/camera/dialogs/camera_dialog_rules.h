// The camera dialogs' rules that need no window: reading the date and time
// fields in the locale's order, the clock record they make, the custom
// settings banks' names, and the white balance dialog's value texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/camera/kavo_records.h"

namespace camdlg {

// The camera ID's longest text.
constexpr int kCameraIdMaxLength = 38;

struct CameraDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
};

struct CameraTime {
    int hour = 0;
    int minute = 0;
};

// The date field's text in the locale's short-date order (0 month-day-year,
// 1 day-month-year, 2 year-month-day) with a separator of `separatorLength`
// characters: two digits each for day and month, four for the year. A
// two-digit year 80 to 99 is 19xx, below 80 20xx. Another order gives year
// 2000, month 0, day 0. Pieces beyond the text read as 0.
CameraDate ParseCameraDate(const std::string& text, int order, size_t separatorLength);
// Days of a month (1 to 12) in a Gregorian year; 0 for another month.
int DaysInMonth(int year, int month);
// 1998 <= year < 2098, a month of the year and a day of that month.
bool IsValidCameraDate(const CameraDate& date);
// The time field's text: the hour its first two characters, the minute its
// last two. False when the text is shorter than that or the time is no time
// of day.
bool ParseCameraTime(const std::string& text, CameraTime* time);
// The camera clock record: month from 0, seconds and the fraction 0.
KavoDateTime MakeCameraClock(const CameraDate& date, const CameraTime& time);

// Custom settings banks: number 1 to 10 is string 9938 ("Bank A") to 9947;
// anything else converts to 0.
uint32_t BankNumberToStringId(uint32_t bank);
uint32_t StringIdToBankNumber(uint32_t stringId);

// The white balance dialog's rows: 0 Direct sunlight .. 5 Flash, 6 Add to Auto.
constexpr int kWhiteBalanceRows = 7;
constexpr int kWhiteBalanceSteps = 7;  // slider positions 0 to 6, step = position - 3
// The row's white balance mode (1 to 7).
uint16_t WhiteBalanceRowMode(int row);
// The colour temperature change of a row's step (-3 to +3); rows 0 to 5 only.
int WhiteBalanceKelvin(int row, int step);
// The row's value text: "0 " or "%+d " of the step, then, with kelvin on,
// `kelvinFormat` (its "%1" the signed change, "0" for step 0) for rows 0 to
// 5 and `notApplicable` for row 6.
std::string WhiteBalanceValueText(int row, int position, bool showKelvin, const std::string& kelvinFormat,
                                  const std::string& notApplicable);

}  // namespace camdlg
