// The source's setting accessors: each turns one capability of the camera
// into the small number its callers work with, and back. Everything the
// module answers is checked against the list or range it belongs to.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/caps/kavo_list_decode.h"
#include "app/camera/queue/command_queue.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

// Packs a 32-bit number into the pointer argument of CallModule; set calls with the Value data
// types (kKavoDataUintValue, kKavoDataBoolValue) pass their number this way instead of a pointer
// to it.
void* AsValue(uint32_t value)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

constexpr uint32_t kCapAutofocus = 0x1e;
constexpr uint32_t kCapMeasureWhiteBalance = 0x8104;
constexpr uint32_t kCapWhiteBalancePreset = 0x8151;
// Tune mode m, from 1 to kWhiteBalanceTuneModes, uses capability kCapFirstWhiteBalanceTune + m -
// 1, so modes 1 to 7 cover 0x8119 to 0x811f.
constexpr uint32_t kCapFirstWhiteBalanceTune = 0x8119;
constexpr uint32_t kWhiteBalanceTuneModes = 7;
// A tune's reported value is its range index minus this, so index 0 reads as -3, index 3 as 0 and
// index 6 as 3.
constexpr int32_t kWhiteBalanceTuneMiddle = 3;
// MeasureWhiteBalance accepts presets 8 to 12 and writes preset - 8 as the index, so preset 8
// selects index 0 and preset 12 selects index 4.
constexpr uint16_t kFirstMeasuredPreset = 8;
constexpr uint16_t kLastMeasuredPreset = 12;
constexpr int32_t kBadPreset = -125;
constexpr int32_t kNoImageSize = -129;
// GetStringIndex returns this on failure, so it can never report an index of 0xffff or above.
constexpr uint16_t kReadFailed = 0xffff;

// The range's positions run from lower to upper in step count steps, both
// ends included; fewer than two, or no distance, is no range to step in.
bool IsSteppedRange(const KavoRangeRecord& range)
{
    // The distance is later used as a divisor in GetRangeStepKind and SetRangeStep; upper > lower
    // keeps it positive and isfinite keeps it finite. A record zeroed after a failed read has a
    // stepCount of 0 and is rejected here.
    return range.stepCount >= 2 && range.upper > range.lower && std::isfinite(range.upper - range.lower);
}

// The time now in UTC, the month counted from 0 and milliseconds as the fraction.
KavoDateTime SystemTimeNow()
{
    // Zeroed so every field is defined on either platform branch.
    KavoDateTime now = {};
#if defined(_WIN32)
    SYSTEMTIME time;
    GetSystemTime(&time);
    // wMonth counts from 1, so 1 is subtracted to match the 0-based tm_mon of the other branch.
    now = {time.wYear, static_cast<uint16_t>(time.wMonth - 1), time.wDay, time.wHour, time.wMinute, time.wSecond,
           time.wMilliseconds};
#else
    timespec spec = {};
    clock_gettime(CLOCK_REALTIME, &spec);
    tm parts = {};
    // gmtime_r splits the seconds into UTC parts. tm_year counts from 1900, and dividing the
    // nanoseconds by 1,000,000 gives the milliseconds.
    gmtime_r(&spec.tv_sec, &parts);
    now = {static_cast<uint16_t>(parts.tm_year + 1900), static_cast<uint16_t>(parts.tm_mon),
           static_cast<uint16_t>(parts.tm_mday), static_cast<uint16_t>(parts.tm_hour),
           static_cast<uint16_t>(parts.tm_min), static_cast<uint16_t>(parts.tm_sec),
           static_cast<uint32_t>(spec.tv_nsec / 1000000)};
#endif
    return now;
}

// The kind of a continuous-speed entry: "CH" 1, "CL" 2, then by its first
// character '3' 3, '2' 4, '1' 5, '4' 6; else 0.
uint16_t ContinuousSpeedKind(const char* entry)
{
    // Only the first two characters are compared, so any suffix after "CH" or "CL" still matches.
    // These checks run before the digit switch; entry must be a non-null terminated string.
    if (std::strncmp(entry, "CH", 2) == 0)
        return 1;
    if (std::strncmp(entry, "CL", 2) == 0)
        return 2;
    // For example, an entry that starts with '2' gives 4; an entry with any other first character
    // gives 0.
    switch (entry[0]) {
    case '3':
        return 3;
    case '2':
        return 4;
    case '1':
        return 5;
    case '4':
        return 6;
    default:
        return 0;
    }
}

// 1 for "2.7", 2 for "5.4" or "6.0", else 0.
uint16_t ImageSizeKind(const CQzString& entry)
{
    // "2.7" is tested first, so an entry that contains both "2.7" and "5.4" gives 1.
    if (entry.Find("2.7") >= 0)
        return 1;
    if (entry.Find("5.4") >= 0 || entry.Find("6.0") >= 0)
        return 2;
    return 0;
}

}  // namespace

// ---- Helpers -----------------------------------------------------------------------------

int32_t COrlaKavoSource::GetCurrentIndex(uint32_t cap, uint32_t* index, bool defaultIndex)
{
    *index = 0;
    // Only the list header is read here: no data pointer is set, so the entries themselves are not
    // fetched.
    KavoListRecord list = {};
    const int32_t result = CallModule(this, kKavoGet, cap, kKavoDataList, &list, nullptr, nullptr);
    // On failure *index stays 0 while the error is returned, so callers must check the result
    // rather than the index.
    if (result == kKavoOk)
        *index = defaultIndex ? list.defaultIndex : list.currentIndex;
    return result;
}

// Returns 0 both when the read fails and when the current index is at or beyond count. With count
// 2, index 0 gives 1, index 1 gives 2, and index 2 gives 0.
uint16_t COrlaKavoSource::GetIndexPlusOne(uint32_t cap, uint32_t count)
{
    uint32_t index = 0;
    if (GetCurrentIndex(cap, &index) != kKavoOk || index >= count)
        return 0;
    return static_cast<uint16_t>(index + 1);
}

// Values 1 to count map to indexes 0 to count - 1; 0 or anything above count is refused without
// calling the module. With count 3, value 3 writes index 2.
int32_t COrlaKavoSource::SetIndexPlusOne(uint32_t cap, uint32_t count, uint16_t value)
{
    if (value < 1 || value > count)
        return kKavoValueNotOffered;
    return CallModule(this, kKavoSet, cap, kKavoDataUintValue, AsValue(value - 1u), nullptr, nullptr);
}

// Same numbering as GetIndexPlusOne, but the capability is read as a plain unsigned number through
// GetUlong rather than as a list position.
uint16_t COrlaKavoSource::GetNumberPlusOne(uint32_t cap, uint32_t count)
{
    uint32_t value = 0;
    if (GetUlong(cap, &value) != kKavoOk || value >= count)
        return 0;
    return static_cast<uint16_t>(value + 1);
}

// False both when the read fails and when the byte is 0; the caller cannot tell these two cases
// apart.
bool COrlaKavoSource::GetBoolByte(uint32_t cap)
{
    uint8_t value = 0;
    return CallModule(this, kKavoGet, cap, kKavoDataBool, &value, nullptr, nullptr) == kKavoOk && value != 0;
}

int32_t COrlaKavoSource::SetBool(uint32_t cap, bool on)
{
    return CallModule(this, kKavoSet, cap, kKavoDataBoolValue, AsValue(on ? 1 : 0), nullptr, nullptr);
}

// The record is zeroed before the call and again after a failure, so a caller never sees a partly
// filled record.
int32_t COrlaKavoSource::GetRange(uint32_t cap, KavoRangeRecord* range)
{
    *range = KavoRangeRecord{};
    const int32_t result = CallModule(this, kKavoGet, cap, kKavoDataRange, range, nullptr, nullptr);
    if (result != kKavoOk)
        *range = KavoRangeRecord{};
    return result;
}

// ---- Enumerations numbered by index + 1 --------------------------------------------------

uint16_t COrlaKavoSource::GetKeepAwake() { return GetIndexPlusOne(0x8107, 2); }
// Each accessor in this group pairs a capability with its number of choices. A read of index i
// gives i + 1 and a write of v sets index v - 1. Entries beyond that number read as 0, and writes
// to them are refused.
int32_t COrlaKavoSource::SetKeepAwake(uint16_t value) { return SetIndexPlusOne(0x8107, 2, value); }
int32_t COrlaKavoSource::SetCapability810C(uint16_t value) { return SetIndexPlusOne(0x810c, 2, value); }
uint16_t COrlaKavoSource::GetDataFormat() { return GetIndexPlusOne(0x810f, 3); }
int32_t COrlaKavoSource::SetDataFormat(uint16_t value) { return SetIndexPlusOne(0x810f, 3, value); }
uint16_t COrlaKavoSource::GetCompression() { return GetIndexPlusOne(0x8110, 7); }
int32_t COrlaKavoSource::SetCompression(uint16_t value) { return SetIndexPlusOne(0x8110, 7, value); }
uint16_t COrlaKavoSource::GetWhiteBalance() { return GetIndexPlusOne(0x8118, 12); }
int32_t COrlaKavoSource::SetWhiteBalance(uint16_t value) { return SetIndexPlusOne(0x8118, 12, value); }
uint16_t COrlaKavoSource::GetAFAreaMode() { return GetIndexPlusOne(0x8121, 2); }
int32_t COrlaKavoSource::SetAFAreaMode(uint16_t value) { return SetIndexPlusOne(0x8121, 2, value); }
uint16_t COrlaKavoSource::GetFocusArea() { return GetIndexPlusOne(0x8122, 5); }
int32_t COrlaKavoSource::SetFocusArea(uint16_t value) { return SetIndexPlusOne(0x8122, 5, value); }
uint16_t COrlaKavoSource::GetCustomBank() { return GetIndexPlusOne(0x8125, 10); }
int32_t COrlaKavoSource::SetCustomBank(uint16_t value) { return SetIndexPlusOne(0x8125, 10, value); }
uint16_t COrlaKavoSource::GetHighSensitivity() { return GetIndexPlusOne(0x814f, 3); }
int32_t COrlaKavoSource::SetHighSensitivity(uint16_t value) { return SetIndexPlusOne(0x814f, 3, value); }
uint16_t COrlaKavoSource::GetCapability8156() { return GetIndexPlusOne(0x8156, 2); }
// These three read a plain number rather than a list position, still shifted up by one and limited
// by the count.
uint16_t COrlaKavoSource::GetCapability810A() { return GetNumberPlusOne(0x810a, 4); }
uint16_t COrlaKavoSource::GetMeteringMode() { return GetNumberPlusOne(0x8116, 3); }
uint16_t COrlaKavoSource::GetCapability8120() { return GetNumberPlusOne(0x8120, 3); }

// ---- Enumerations with their own numbering -----------------------------------------------

uint16_t COrlaKavoSource::GetImageType()
{
    // The list's entry values are read; the current index picks one, and that value is cut to 16
    // bits.
    std::vector<uint32_t> values;
    KavoListRecord list = {};
    if (GetListValues(values, 0x26, &list) != kKavoOk || list.currentIndex >= values.size())
        return 0;
    return static_cast<uint16_t>(values[list.currentIndex]);
}

// SetListValue looks for an entry equal to value and writes that entry's position, so a value the
// camera does not list gives kKavoValueNotOffered.
int32_t COrlaKavoSource::SetImageType(uint16_t value)
{
    return SetListValue(0x26, value);
}

// Entry values 0 to 5 become 1 to 6, and any other value becomes 0. *out gets the mapped list even
// when the read fails, in which case the list is empty because GetListValues clears it.
uint16_t COrlaKavoSource::GetFlashSyncMode(std::vector<uint16_t>* out)
{
    std::vector<uint32_t> values;
    KavoListRecord list = {};
    const int32_t result = GetListValues(values, 0x35, &list);
    std::vector<uint16_t> mapped;
    for (uint32_t value : values)
        mapped.push_back(value <= 5 ? static_cast<uint16_t>(value + 1) : 0);
    if (out)
        *out = mapped;
    return result == kKavoOk && list.currentIndex < mapped.size() ? mapped[list.currentIndex] : 0;
}

int32_t COrlaKavoSource::SetFlashSyncMode(uint16_t value)
{
    if (value < 1 || value > 6)
        return kKavoValueNotOffered;
    // Maps 1 to 6 back to entry values 0 to 5 before the list is searched.
    return SetListValue(0x35, value - 1u);
}

uint16_t COrlaKavoSource::GetExposureMode(std::vector<uint16_t>* out)
{
    // Maps entry value v to kPageOfElement[v]: 0 gives 1, 1 gives 3, 2 gives 2, and 3 gives 4.
    // kElementOfPage in SetExposureMode is its inverse.
    static const uint16_t kPageOfElement[] = {1, 3, 2, 4};
    std::vector<uint32_t> values;
    KavoListRecord list = {};
    const int32_t result = GetListValues(values, 0x8111, &list);
    std::vector<uint16_t> mapped;
    for (uint32_t value : values)
        mapped.push_back(value < 4 ? kPageOfElement[value] : 0);
    if (out)
        *out = mapped;
    return result == kKavoOk && list.currentIndex < mapped.size() ? mapped[list.currentIndex] : 0;
}

int32_t COrlaKavoSource::SetExposureMode(uint16_t value)
{
    static const uint32_t kElementOfPage[] = {0, 2, 1, 3};
    if (value < 1 || value > 4)
        return kKavoValueNotOffered;
    // For example, value 3 writes element 1, which GetExposureMode reads back as 3.
    return SetListValue(0x8111, kElementOfPage[value - 1]);
}

uint16_t COrlaKavoSource::GetCapability8100()
{
    uint32_t index = 0;
    if (GetCurrentIndex(0x8100, &index) != kKavoOk)
        return 0;
    // Index 1 reads as 2, index 2 as 1, and every other index, 0 included, as 3; only a failed
    // read gives 0.
    return index == 1 ? 2 : index == 2 ? 1 : 3;
}

bool COrlaKavoSource::GetCapability8129()
{
    uint32_t index = 0;
    return GetCurrentIndex(0x8129, &index) == kKavoOk && index == 1;
}

int32_t COrlaKavoSource::SetCapability813CTo4()
{
    // Writes the number 4 directly without consulting the list; IsCapability813CAt4 compares the
    // list's current index against the same number.
    return CallModule(this, kKavoSet, 0x813c, kKavoDataUintValue, AsValue(4), nullptr, nullptr);
}

bool COrlaKavoSource::IsCapability813CAt4()
{
    uint32_t index = 0;
    return GetCurrentIndex(0x813c, &index) == kKavoOk && index == 4;
}

// With out, the strings and the current index come from one read; without out, only the header is
// read. Indexes count from 0, so kReadFailed stands for failure.
uint16_t COrlaKavoSource::GetStringIndex(uint32_t cap, std::vector<CQzString>* out)
{
    uint32_t index = 0;
    int32_t result;
    if (out) {
        KavoListRecord list = {};
        result = GetListStrings(*out, cap, &list);
        index = list.currentIndex;
    } else {
        result = GetCurrentIndex(cap, &index);
    }
    if (result != kKavoOk || index >= kReadFailed)
        return kReadFailed;
    return static_cast<uint16_t>(index);
}

uint16_t COrlaKavoSource::GetShutterSpeed(std::vector<CQzString>* list) { return GetStringIndex(0x8112, list); }
uint16_t COrlaKavoSource::GetAperture(std::vector<CQzString>* list) { return GetStringIndex(0x8113, list); }

// The entries are counted first, so an index at or past the count is refused without attempting
// the write.
int32_t COrlaKavoSource::SetStringIndex(uint32_t cap, uint16_t index)
{
    uint32_t count = 0;
    const int32_t result = GetListStringCount(&count, cap);
    if (result != kKavoOk)
        return result;
    if (index >= count)
        return kKavoValueNotOffered;
    return CallModule(this, kKavoSet, cap, kKavoDataUintValue, AsValue(index), nullptr, nullptr);
}

int32_t COrlaKavoSource::SetShutterSpeed(uint16_t index) { return SetStringIndex(0x8112, index); }
int32_t COrlaKavoSource::SetAperture(uint16_t index) { return SetStringIndex(0x8113, index); }

// *out stays empty unless the read succeeds and the chosen index lies inside the entries. An index
// outside them turns a successful read into kKavoValueNotOffered.
int32_t COrlaKavoSource::GetCurrentString(uint32_t cap, CQzString* out, bool defaultEntry)
{
    *out = "";
    std::vector<CQzString> entries;
    KavoListRecord list = {};
    int32_t result = GetListStrings(entries, cap, &list);
    const uint32_t index = defaultEntry ? list.defaultIndex : list.currentIndex;
    if (result == kKavoOk && index >= entries.size())
        result = kKavoValueNotOffered;
    if (result == kKavoOk)
        *out = entries[index];
    return result;
}

// Each entry is parsed with atoi, which reads its leading digits: "400" gives 400, and an entry
// with no leading number gives 0. Returns 0 on failure or when the current index is out of range.
int32_t COrlaKavoSource::GetSensitivity(std::vector<int32_t>* out)
{
    std::vector<CQzString> entries;
    KavoListRecord list = {};
    const int32_t result = GetListStrings(entries, 0x8117, &list);
    if (out) {
        out->clear();
        for (const CQzString& entry : entries)
            out->push_back(std::atoi(entry));
    }
    if (result != kKavoOk || list.currentIndex >= entries.size())
        return 0;
    return std::atoi(entries[list.currentIndex]);
}

int32_t COrlaKavoSource::SetSensitivity(int32_t value)
{
    // The list read and the write by position both run between Enter and Leave. The first entry
    // whose parsed number equals value is the one written.
    Enter();
    std::vector<CQzString> entries;
    int32_t result = GetListStrings(entries, 0x8117);
    if (result == kKavoOk) {
        result = kKavoValueNotOffered;
        for (size_t i = 0; i < entries.size(); ++i)
            if (std::atoi(entries[i]) == value) {
                result = CallModule(this, kKavoSet, 0x8117, kKavoDataUintValue, AsValue(static_cast<uint32_t>(i)),
                                    nullptr, nullptr);
                break;
            }
    }
    Leave();
    return result;
}

// Returns 0 when the capability is absent, when the read fails, or when the entry contains none of
// the known texts.
uint16_t COrlaKavoSource::GetImageSize()
{
    if (!HasCapability(0x8157))
        return 0;
    CQzString entry;
    return GetCurrentString(0x8157, &entry) == kKavoOk ? ImageSizeKind(entry) : 0;
}

int32_t COrlaKavoSource::SetImageSize(uint16_t value)
{
    // An absent capability gets its own code, kNoImageSize, which is distinct from
    // kKavoValueNotOffered.
    if (!HasCapability(0x8157))
        return kNoImageSize;
    if (value != 1 && value != 2)
        return kKavoValueNotOffered;
    std::vector<CQzString> entries;
    const int32_t result = GetListStrings(entries, 0x8157);
    if (result != kKavoOk)
        return result;
    // Size 2 is "5.4" where the camera has it, else "6.0".
    const char* const wanted[] = {value == 1 ? "2.7" : "5.4", value == 1 ? nullptr : "6.0"};
    for (const char* text : wanted)
        for (size_t i = 0; text && i < entries.size(); ++i)
            if (entries[i].Find(text) >= 0)
                return CallModule(this, kKavoSet, 0x8157, kKavoDataUintValue, AsValue(static_cast<uint32_t>(i)),
                                  nullptr, nullptr);
    return kKavoValueNotOffered;
}

// *result, when given, receives the read status, so a caller can tell a failed read from an entry
// that merely gives kind 0.
uint16_t COrlaKavoSource::GetContinuousSpeed(bool defaultEntry, int32_t* result)
{
    CQzString entry;
    const int32_t read = GetCurrentString(0x813d, &entry, defaultEntry);
    if (result)
        *result = read;
    return read == kKavoOk ? ContinuousSpeedKind(entry) : 0;
}

int32_t COrlaKavoSource::SetContinuousSpeed(uint16_t value)
{
    if (value < 1 || value > 6)
        return kKavoValueNotOffered;
    std::vector<CQzString> entries;
    const int32_t result = GetListStrings(entries, 0x813d);
    if (result != kKavoOk)
        return result;
    // The first entry whose kind equals value is written; for example, value 1 picks the first
    // entry that starts with "CH".
    for (size_t i = 0; i < entries.size(); ++i)
        if (ContinuousSpeedKind(entries[i]) == value)
            return CallModule(this, kKavoSet, 0x813d, kKavoDataUintValue, AsValue(static_cast<uint32_t>(i)), nullptr,
                              nullptr);
    return kKavoValueNotOffered;
}

// True only when the list has more than four entries.
bool COrlaKavoSource::HasGridDisplayModes()
{
    uint32_t count = 0;
    return GetListStringCount(&count, 0x8147) == kKavoOk && count > 4;
}

uint32_t COrlaKavoSource::GetCustomBankCount()
{
    uint32_t count = 0;
    return GetListStringCount(&count, 0x8125) == kKavoOk ? count : 0;
}

// Returns 1 when the capability is absent and 0 when it is present but cannot be counted.
uint32_t COrlaKavoSource::GetCapability8151Count()
{
    if (!HasCapability(kCapWhiteBalancePreset))
        return 1;
    uint32_t count = 0;
    return GetListStringCount(&count, kCapWhiteBalancePreset) == kKavoOk ? count : 0;
}

// ---- Ranges ------------------------------------------------------------------------------

int16_t COrlaKavoSource::GetRangeStep(uint32_t cap)
{
    // Gives the position relative to the middle index, (stepCount - 1) / 2. With 19 steps the
    // middle is 9, so valueIndex 12 gives 3; with 4 steps the middle is 1.
    KavoRangeRecord range;
    if (GetRange(cap, &range) != kKavoOk || !IsSteppedRange(range) || range.valueIndex >= range.stepCount)
        return 0;
    return static_cast<int16_t>(static_cast<int64_t>(range.valueIndex) - (range.stepCount - 1) / 2);
}

uint16_t COrlaKavoSource::GetRangeStepKind(uint32_t cap)
{
    KavoRangeRecord range;
    if (GetRange(cap, &range) != kKavoOk || !IsSteppedRange(range))
        return 0;
    // Positions per unit: 3 a third, 2 a half, 1 a whole.
    const double perUnit = std::trunc(range.stepCount / (range.upper - range.lower));
    return perUnit == 3 ? 1 : perUnit == 2 ? 2 : perUnit == 1 ? 3 : 0;
}

int32_t COrlaKavoSource::SetRangeStep(uint32_t cap, int16_t step)
{
    Enter();
    KavoRangeRecord range;
    int32_t result = GetRange(cap, &range);
    if (result == kKavoOk) {
        // Counts gaps rather than positions: with 19 steps over -3 to 3, 18 / 6 gives 3 per unit.
        // A range that is not stepped gives 0 and is refused below.
        const double perUnit =
            IsSteppedRange(range) ? std::trunc((range.stepCount - 1) / (range.upper - range.lower)) : 0;
        // Continuing that example, step 2 gives index 9 + 2 = 11 and value 2 / 3. Steps that would
        // land outside 0 to stepCount - 1 are refused.
        const int64_t index = static_cast<int64_t>((range.stepCount - 1) / 2) + step;
        if (perUnit < 1 || index < 0 || index >= range.stepCount) {
            result = kKavoValueNotOffered;
        } else {
            // Only the value and the index change, and both are set together so they agree. Every
            // other field is written back as it was read.
            range.value = step / perUnit;
            range.valueIndex = static_cast<uint32_t>(index);
            result = CallModule(this, kKavoSet, cap, kKavoDataRange, &range, nullptr, nullptr);
        }
    }
    Leave();
    return result;
}

int16_t COrlaKavoSource::GetFlexibleProgram() { return GetRangeStep(0x8114); }
uint16_t COrlaKavoSource::GetFlexibleProgramStep() { return GetRangeStepKind(0x8114); }
int32_t COrlaKavoSource::SetFlexibleProgram(int16_t step) { return SetRangeStep(0x8114, step); }
int16_t COrlaKavoSource::GetExposureCompensation() { return GetRangeStep(0x8115); }
uint16_t COrlaKavoSource::GetExposureCompensationStep() { return GetRangeStepKind(0x8115); }
int32_t COrlaKavoSource::SetExposureCompensation(int16_t step) { return SetRangeStep(0x8115, step); }

double COrlaKavoSource::GetExposureCompensationValue()
{
    KavoRangeRecord range;
    if (GetRange(0x8115, &range) != kKavoOk || !IsSteppedRange(range))
        return 0.0;
    // The value at the current index: with -3 to 3, 19 steps and index 12, this is -3 + 12 * 6 /
    // 18 = 1.0.
    return range.lower + range.valueIndex * (range.upper - range.lower) / (range.stepCount - 1);
}

// The range is not checked for being stepped here, so any valueIndex read is shifted by 3.
int16_t COrlaKavoSource::GetWhiteBalanceTune(uint16_t mode)
{
    KavoRangeRecord range;
    if (mode < 1 || mode > kWhiteBalanceTuneModes || GetRange(kCapFirstWhiteBalanceTune + mode - 1, &range) != kKavoOk)
        return 0;
    return static_cast<int16_t>(static_cast<int64_t>(range.valueIndex) - kWhiteBalanceTuneMiddle);
}

int16_t COrlaKavoSource::GetWhiteBalanceTuneDefault(uint16_t mode)
{
    KavoRangeRecord range;
    if (mode < 1 || mode > kWhiteBalanceTuneModes || GetRange(kCapFirstWhiteBalanceTune + mode - 1, &range) != kKavoOk)
        return 0;
    return static_cast<int16_t>(static_cast<int64_t>(range.defaultIndex) - kWhiteBalanceTuneMiddle);
}

int32_t COrlaKavoSource::SetWhiteBalanceTune(uint16_t mode, int16_t tune)
{
    // tune -3 gives index 0. The upper bound is checked against stepCount after the read: with 7
    // steps, tune 4 gives index 7 and is refused.
    const int32_t index = tune + kWhiteBalanceTuneMiddle;
    if (mode < 1 || mode > kWhiteBalanceTuneModes || index < 0)
        return kKavoValueNotOffered;
    KavoRangeRecord range;
    const int32_t result = GetRange(kCapFirstWhiteBalanceTune + mode - 1, &range);
    if (result != kKavoOk)
        return result;
    if (static_cast<uint32_t>(index) >= range.stepCount)
        return kKavoValueNotOffered;
    return CallModule(this, kKavoSet, kCapFirstWhiteBalanceTune + mode - 1, kKavoDataUintValue,
                      AsValue(static_cast<uint32_t>(index)), nullptr, nullptr);
}

// ---- Booleans and plain values -----------------------------------------------------------

bool COrlaKavoSource::GetContinuousShooting() { return GetBoolByte(0x814d); }
int32_t COrlaKavoSource::SetContinuousShooting(bool on) { return SetBool(0x814d, on); }
bool COrlaKavoSource::GetRawCompression() { return GetBoolByte(0x8158); }
int32_t COrlaKavoSource::SetRawCompression(bool on) { return SetBool(0x8158, on); }
bool COrlaKavoSource::GetCapability8106() { return GetBoolByte(0x8106); }
bool COrlaKavoSource::GetCapability8142() { return GetBoolByte(0x8142); }
bool COrlaKavoSource::GetCapability8143() { return GetBoolByte(0x8143); }
int32_t COrlaKavoSource::SetCapability8146(bool on) { return SetBool(0x8146, on); }
int32_t COrlaKavoSource::SetCustomSettingsMode(bool on) { return SetBool(0x8141, on); }

// Keeps only the low 16 bits, so -1 reads as 0xffff; a failed read gives 0.
uint16_t COrlaKavoSource::GetCapability8109()
{
    int32_t value = 0;
    if (CallModule(this, kKavoGet, 0x8109, kKavoDataInt, &value, nullptr, nullptr) != kKavoOk)
        return 0;
    return static_cast<uint16_t>(value & 0xffff);
}

int16_t COrlaKavoSource::GetCapability810B()
{
    double x = 0.0;
    if (CallModule(this, kKavoGet, 0x810b, kKavoDataDouble, &x, nullptr, nullptr) != kKavoOk || !std::isfinite(x))
        return 0;
    // Counts in sixths, clamped to the int16 range, and rounds away from zero when within 0.05 of
    // the next sixth. For example, 0.3333 gives 1.9998, then 2.0498, which truncates to 2.
    const double sixths = std::clamp(6.0 * x, -32768.0, 32767.0);
    if (sixths > 0)
        return static_cast<int16_t>(std::trunc(sixths + 0.05));
    if (sixths < 0)
        return static_cast<int16_t>(std::trunc(sixths - 0.05));
    return 0;
}

uint32_t COrlaKavoSource::GetCapabilityE()
{
    uint32_t value = 0;
    return GetUlong(0xe, &value) == kKavoOk ? value : 0;
}

// *out is assigned whatever the zeroed buffer holds, even when the call fails. Only the text
// before the first slash is kept, so "AB/CD" gives "AB".
int32_t COrlaKavoSource::GetCapability8144Left(CQzString* out)
{
    char text[256] = {};
    const int32_t result = CallModule(this, kKavoGet, 0x8144, kKavoDataString, text, nullptr, nullptr);
    *out = KavoText(text);
    const int32_t slash = out->Find("/");
    if (slash >= 0)
        *out = CQzString(static_cast<const char*>(*out), slash);
    return result;
}

int32_t COrlaKavoSource::GetCapability8144Right(CQzString* out)
{
    char text[256] = {};
    const int32_t result = CallModule(this, kKavoGet, 0x8144, kKavoDataString, text, nullptr, nullptr);
    *out = KavoText(text);
    // "AB/ CD" gives "CD". When the slash is the last character, slash + 2 passes the length and
    // the result is empty.
    const int32_t slash = out->Find("/");
    // The part that starts two characters after the slash, when there is one.
    if (slash >= 0)
        *out = slash + 2 <= out->GetLength() ? CQzString(static_cast<const char*>(*out) + slash + 2) : CQzString("");
    return result;
}

int32_t COrlaKavoSource::GetCameraID(CQzString* out)
{
    char text[256] = {};
    const int32_t result = CallModule(this, kKavoGet, 0x8148, kKavoDataString, text, nullptr, nullptr);
    *out = KavoText(text);
    return result;
}

int32_t COrlaKavoSource::SetCameraID(const char* value)
{
    char text[256] = {};
    // At most 255 characters are copied, so the last byte of the zeroed buffer always ends the
    // text. A null value is sent as an empty text.
    std::strncpy(text, value ? value : "", sizeof(text) - 1);
    return CallModule(this, kKavoSet, 0x8148, kKavoDataString, text, nullptr, nullptr);
}

int32_t COrlaKavoSource::GetCameraClock(KavoDateTime* out)
{
    KavoDateTime clock = {};
    const int32_t result = CallModule(this, kKavoGet, 0x8124, kKavoDataDateTime, &clock, nullptr, nullptr);
    *out = result == kKavoOk ? clock : KavoDateTime{};
    return result;
}

int32_t COrlaKavoSource::SetCameraClock(const KavoDateTime* given)
{
    // A null given sends the current UTC time, with the month counted from 0.
    KavoDateTime clock = given ? *given : SystemTimeNow();
    return CallModule(this, kKavoSet, 0x8124, kKavoDataDateTime, &clock, nullptr, nullptr);
}

// ---- Actions -----------------------------------------------------------------------------

int32_t COrlaKavoSource::StartAutofocus(CCommandQueue* queue)
{
    // With a queue, the command is only queued and kKavoOk is returned at once; the outcome of the
    // start is not known here.
    if (queue) {
        queue->AddCommand(this, kKavoStart, kCapAutofocus, kKavoDataNone, nullptr);
        return kKavoOk;
    }
    return CallModule(this, kKavoStart, kCapAutofocus, kKavoDataNone, nullptr, nullptr, nullptr);
}

int32_t COrlaKavoSource::MeasureWhiteBalance(uint16_t preset)
{
    if (preset < kFirstMeasuredPreset || preset > kLastMeasuredPreset)
        return kBadPreset;
    // Where the preset capability exists, the preset is selected first, and a failed selection
    // stops before any measurement starts. Without it, only the measurement is started.
    if (HasCapability(kCapWhiteBalancePreset)) {
        const int32_t result = CallModule(this, kKavoSet, kCapWhiteBalancePreset, kKavoDataUintValue,
                                          AsValue(preset - kFirstMeasuredPreset), nullptr, nullptr);
        if (result != kKavoOk)
            return result;
    }
    return CallModule(this, kKavoStart, kCapMeasureWhiteBalance, kKavoDataNone, nullptr, nullptr, nullptr);
}
