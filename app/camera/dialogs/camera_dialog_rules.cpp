/*
 * Helpers behind the camera dialogs that need no window. Text fields are cut into numbers by
 * position with NumberAt. Dates and times are checked against a calendar with leap years, then
 * become the camera clock record. Bank numbers map both ways onto a run of string ids, and the
 * white balance helpers look up a mode per row and a kelvin change per row and step for the value
 * text.
 */
#include "app/camera/dialogs/camera_dialog_rules.h"

#include <cstdio>

namespace camdlg {

namespace {

// The decimal number at the start of `count` characters from `pos`; what
// lies beyond the text reads as nothing, and nothing as 0.
int NumberAt(const std::string& text, size_t pos, size_t count)
{
    // A start past the end gives 0. substr clips a count that runs past the end, so "5" read for
    // two characters gives 5.
    if (pos >= text.size())
        return 0;
    const std::string piece = text.substr(pos, count);
    int value = 0;
    // Digits are taken up to the first non-digit: "9:" gives 9, and a leading separator gives 0.
    for (char c : piece) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

const int kKelvin[6][kWhiteBalanceSteps] = {
    {460, 300, 140, 0, -120, -260, -360},  // Direct sunlight
    {820, 520, 240, 0, -240, -460, -680},  // Shade
    {580, 360, 180, 0, -180, -360, -500},  // Cloudy
    {300, 200, 100, 0, -80, -160, -240},   // Incandescent
    {280, 180, 100, 0, -80, -160, -240},   // Fluorescent
    {600, 400, 200, 0, -200, -400, -600},  // Flash
};

const uint16_t kRowMode[kWhiteBalanceRows] = {4, 6, 7, 2, 3, 5, 1};

constexpr uint32_t kFirstBankName = 9938;
constexpr uint32_t kBanks = 10;

}  // namespace

CameraDate ParseCameraDate(const std::string& text, int order, size_t separatorLength)
{
    const size_t s = separatorLength;
    CameraDate date;
    // The fixed offsets assume two-digit day and month: order 0 with a one-character separator
    // reads "03/15/2001" as month at 0, day at 3 and year at 6.
    switch (order) {
    case 0:
        date.month = NumberAt(text, 0, 2);
        date.day = NumberAt(text, 2 + s, 2);
        date.year = NumberAt(text, 4 + 2 * s, 4);
        break;
    case 1:
        date.day = NumberAt(text, 0, 2);
        date.month = NumberAt(text, 2 + s, 2);
        date.year = NumberAt(text, 4 + 2 * s, 4);
        break;
    case 2:
        date.year = NumberAt(text, 0, 4);
        date.month = NumberAt(text, 4 + s, 2);
        date.day = NumberAt(text, 6 + 2 * s, 2);
        break;
    default:
        date.year = 2000;
        break;
    }
    // 1999 and the default 2000 stay as they are; 99 becomes 1999, 5 becomes 2005, and an empty
    // year (0) becomes 2000.
    if (date.year >= 80 && date.year <= 99)
        date.year += 1900;
    else if (date.year < 80)
        date.year += 2000;
    return date;
}

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

bool IsValidCameraDate(const CameraDate& date)
{
    return date.year >= 1998 && date.year < 2098 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= DaysInMonth(date.year, date.month);
}

bool ParseCameraTime(const std::string& text, CameraTime* time)
{
    if (text.size() < 4)
        return false;
    time->hour = NumberAt(text, 0, 2);
    // The minute is read from the end, so "9:30" gives hour 9 and minute 30, as does "0930".
    time->minute = NumberAt(text, text.size() - 2, 2);
    return time->hour >= 0 && time->hour < 24 && time->minute >= 0 && time->minute < 60;
}

KavoDateTime MakeCameraClock(const CameraDate& date, const CameraTime& time)
{
    KavoDateTime clock = {};
    clock.year = static_cast<uint16_t>(date.year);
    // The clock counts months from 0: March (3) is stored as 2.
    clock.month = static_cast<uint16_t>(date.month - 1);
    clock.day = static_cast<uint16_t>(date.day);
    clock.hour = static_cast<uint16_t>(time.hour);
    clock.minute = static_cast<uint16_t>(time.minute);
    return clock;
}

uint32_t BankNumberToStringId(uint32_t bank)
{
    // Bank 1 gives 9938 and bank 10 gives 9947; 0 or 11 gives 0.
    return bank >= 1 && bank <= kBanks ? kFirstBankName + bank - 1 : 0;
}

uint32_t StringIdToBankNumber(uint32_t stringId)
{
    return stringId >= kFirstBankName && stringId < kFirstBankName + kBanks ? stringId - kFirstBankName + 1 : 0;
}

uint16_t WhiteBalanceRowMode(int row)
{
    return row >= 0 && row < kWhiteBalanceRows ? kRowMode[row] : 0;
}

int WhiteBalanceKelvin(int row, int step)
{
    if (row < 0 || row >= 6 || step < -3 || step > 3)
        return 0;
    // Steps -3 to +3 index columns 0 to 6: row 0 at step 2 gives -260.
    return kKelvin[row][step + 3];
}

std::string WhiteBalanceValueText(int row, int position, bool showKelvin, const std::string& kelvinFormat,
                                  const std::string& notApplicable)
{
    // Position 5 on row 0 with kelvin on gives "+2 " followed by the format with "-260" in place
    // of "%1", while position 3 gives "0 " and "0". A position outside 0 to 6 on rows 0 to 5
    // prints the kelvin as "+0".
    const int step = position - 3;
    std::string part;
    if (showKelvin) {
        if (row == kWhiteBalanceRows - 1) {
            part = notApplicable;
        } else {
            char kelvin[16] = "0";
            if (step != 0)
                std::snprintf(kelvin, sizeof kelvin, "%+d", WhiteBalanceKelvin(row, step));
            part = kelvinFormat;
            // Only the first "%1" is replaced; a format without one is used as it is.
            const size_t at = part.find("%1");
            if (at != std::string::npos)
                part.replace(at, 2, kelvin);
        }
    }
    if (step == 0)
        return "0 " + part;
    char head[16];
    std::snprintf(head, sizeof head, "%+d ", step);
    return head + part;
}

}  // namespace camdlg
