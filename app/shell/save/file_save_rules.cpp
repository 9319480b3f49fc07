/*
 * Helpers for the save dialog and its file-name series that need no window. They map the dialog's
 * 1-based file types to format codes and list positions, build the per-type extension table from a
 * '|'-separated filter, replace a name's extension and decide which section controls are on. They
 * also format, check and trim series names and numbers; the measuring used for the ellipsis fit is
 * passed in by the caller.
 */
#include "app/shell/save/file_save_rules.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace shell {

uint32_t SaveFormatCode(int32_t filterIndex)
{
    // Both TIFF types share one code; any index outside 1 to 6, such as 0 or 7, gives
    // kSaveCodeNone.
    switch (filterIndex) {
    case kSaveTypeRaw:
        return kSaveCodeRaw;
    case kSaveTypeBmp:
        return kSaveCodeBmp;
    case kSaveTypeExifJpeg:
        return kSaveCodeExifJpeg;
    case kSaveTypeJfifJpeg:
        return kSaveCodeJfifJpeg;
    case kSaveTypeTiffRgb:
    case kSaveTypeTiffCmyk:
        return kSaveCodeTiff;
    default:
        return kSaveCodeNone;
    }
}

std::map<int32_t, std::string> SaveExtensionTable(const char* filter)
{
    std::map<int32_t, std::string> table;
    if (!filter)
        return table;
    std::vector<std::string> parts;
    std::string part;
    // A part is kept only when a '|' ends it, so any text after the last '|' is dropped.
    for (const char* c = filter; *c; ++c) {
        if (*c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *c;
        }
    }
    int32_t index = 0;
    // Parts pair up as description and pattern, and an empty pair (the filter's closing "||") ends
    // the table. substr(1) drops the pattern's first character, so "*.bmp" gives ".bmp", and an
    // empty pattern gives an empty extension.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& pattern = parts[i + 1];
        if (parts[i].empty() && pattern.empty())
            break;
        table[index++] = pattern.empty() ? std::string() : pattern.substr(1);
    }
    return table;
}

std::string OfferedSaveFilter(const std::string& filter, bool rawOffered)
{
    if (rawOffered)
        return filter;
    // The raw type's description and pattern are the first two parts.
    const size_t first = filter.find('|');
    // With fewer than two '|' the filter is returned unchanged.
    const size_t second = first == std::string::npos ? first : filter.find('|', first + 1);
    return second == std::string::npos ? filter : filter.substr(second + 1);
}

int32_t SaveTypeOfListed(int32_t listedIndex, bool rawOffered)
{
    return rawOffered ? listedIndex : listedIndex + 1;
}

int32_t ListedIndexOfSaveType(int32_t saveType, bool rawOffered)
{
    if (rawOffered)
        return saveType;
    // Without raw every type moves up one entry. A raw start gives entry 2, which SaveTypeOfListed
    // turns back into 3, Exif JPEG.
    return saveType == kSaveTypeRaw ? kSaveTypeExifJpeg - 1 : saveType - 1;
}

std::string ReplaceExtension(const std::string& name, const std::string& extension)
{
    // A backslash or colon met before any dot ends the scan, so "C:\My.Photos\x" keeps its
    // folder's dot and gets the extension appended, while "a.b.c" becomes "a.b" plus the
    // extension.
    for (size_t i = name.size(); i > 0; --i) {
        const char c = name[i - 1];
        if (c == '\\' || c == ':')
            break;
        if (c == '.')
            return name.substr(0, i - 1) + extension;
    }
    return name + extension;
}

SaveTypeControls SaveTypeControlStates(int32_t filterIndex, bool sixteenBitCapable, bool editorConfigured)
{
    SaveTypeControls state;
    // Open in follows whether an editor is configured, for every type but raw.
    state.openInEnabled = editorConfigured;
    switch (filterIndex) {
    case kSaveTypeRaw:
        // The raw data keeps every bit the camera gave: 16 when the source has them.
        state.openInEnabled = false;
        state.eightEnabled = !sixteenBitCapable;
        state.sixteenEnabled = sixteenBitCapable;
        state.selection = sixteenBitCapable ? BitSelection::kSixteen : BitSelection::kEight;
        break;
    case kSaveTypeBmp:
        state.captionEnabled = false;
        break;
    case kSaveTypeExifJpeg:
    case kSaveTypeJfifJpeg:
        state.compressionChecked = true;
        state.levelEnabled = true;
        break;
    case kSaveTypeTiffRgb:
        // A capable source also enables 16 bits here, 8 bits staying enabled, with kKeep as the
        // selection instead of a fixed depth.
        if (sixteenBitCapable) {
            state.sixteenEnabled = true;
            state.selection = BitSelection::kKeep;
        }
        break;
    default:
        break;
    }
    return state;
}

std::string SeriesSampleText(const std::string& word, const std::string& prefix, uint32_t number, int32_t length,
                             const std::string& suffix, const std::string& extension)
{
    const int32_t digits = std::clamp<int32_t>(length, 0, static_cast<int32_t>(kSavePathBuffer));
    char format[32];
    // With length 4 the format is "%s %s%04" PRIu32 "%s%s"; a number with more digits than the
    // width is printed whole.
    std::snprintf(format, sizeof format, "%%s %%s%%0%d" PRIu32 "%%s%%s", static_cast<int>(digits));
    // The first call only counts the characters. The buffer gets one more byte for the terminator,
    // which the resize then drops, and a negative count gives an empty string.
    const int needed = std::snprintf(nullptr, 0, format, word.c_str(), prefix.c_str(), number, suffix.c_str(),
                                     extension.c_str());
    if (needed < 0)
        return {};
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, word.c_str(), prefix.c_str(), number, suffix.c_str(),
                  extension.c_str());
    text.resize(static_cast<size_t>(needed));
    return text;
}

uint32_t CheckSeriesName(const std::string& prefix, const std::string& suffix, int32_t length, bool longNames,
                         std::string forbidden, std::string* listed)
{
    if (!longNames) {
        forbidden += ' ';
        // On short names the length check comes before the character check, and the 64-bit sum
        // keeps a huge length from wrapping. For example, "Img12" with length 4 is 5 + 0 + 4 = 9 >
        // 8.
        if (static_cast<int64_t>(prefix.size()) + static_cast<int64_t>(suffix.size()) + length > 8)
            return 9731;
    }
    const std::string name = prefix + suffix;
    if (name.find_first_of(forbidden) == std::string::npos)
        return 0;
    if (listed) {
        listed->clear();
        // Every forbidden character is listed, not only those found, including the blank added for
        // short names.
        for (char c : forbidden) {
            *listed += c;
            *listed += ' ';
        }
    }
    return longNames ? 9732 : 9730;
}

std::string KeepRightmostDigits(const std::string& digits, int32_t length)
{
    const size_t keep = static_cast<size_t>(std::max<int32_t>(length, 0));
    // A negative length keeps nothing, and "12345" with length 2 keeps "45".
    return digits.size() > keep ? digits.substr(digits.size() - keep) : digits;
}

int32_t LengthForNumber(const std::string& digits, int32_t length)
{
    // The digit count is capped at kSeriesLengthMax, so nine digits still give 8.
    const auto count = static_cast<int32_t>(std::min<size_t>(digits.size(), kSeriesLengthMax));
    return count > length ? count : length;
}

uint32_t SeriesNumberValue(const std::string& digits)
{
    uint32_t value = 0;
    int32_t taken = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            break;
        // The field holds at most 8 digits; more are never read, so the value cannot wrap.
        if (++taken > kSeriesLengthMax)
            break;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

std::string FitWithEllipsis(const std::string& text, int32_t width,
                            const std::function<int32_t(const std::string&)>& measure)
{
    if (measure(text) <= width)
        return text;
    std::string fitted = text + "...";
    size_t before = text.size();
    // before is the position where the ellipsis starts, and each pass removes the character just
    // before it. At 10 per character and width 130, the 17-character text loses 7 characters and
    // gives "Sample: Im...". Once before reaches 0, only "..." is left, and it is returned even
    // when still too wide.
    while (before > 0 && measure(fitted) > width) {
        fitted.erase(before - 1, 1);
        --before;
    }
    return fitted;
}

}  // namespace shell
