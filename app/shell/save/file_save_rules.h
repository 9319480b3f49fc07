// The rules of the save dialog and of the file-name series that need no
// window: the file types with their format codes, the extension table of the
// filter string, the extension replacement, the controls' states by file
// type, the sample names and the checks of a series name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace shell {

// Format codes the save dialog reports (the file library's save formats).
inline constexpr uint32_t kSaveCodeRaw = 0x100000;
inline constexpr uint32_t kSaveCodeBmp = 0x100;
inline constexpr uint32_t kSaveCodeExifJpeg = 0x20;
inline constexpr uint32_t kSaveCodeJfifJpeg = 0x10;
inline constexpr uint32_t kSaveCodeTiff = 1;
inline constexpr uint32_t kSaveCodeNone = 0x800000;

// Filter indexes of the save dialog (1-based, the order of the filter string).
inline constexpr int32_t kSaveTypeRaw = 1;
inline constexpr int32_t kSaveTypeBmp = 2;
inline constexpr int32_t kSaveTypeExifJpeg = 3;
inline constexpr int32_t kSaveTypeJfifJpeg = 4;
inline constexpr int32_t kSaveTypeTiffRgb = 5;
inline constexpr int32_t kSaveTypeTiffCmyk = 6;

// Longest path the dialog's file name box holds, its terminator included.
inline constexpr size_t kSavePathBuffer = 260;

uint32_t SaveFormatCode(int32_t filterIndex);

// "Desc|*.ext|Desc|*.ext||": the pattern of the n-th pair without its first
// character, under n (0-based).
std::map<int32_t, std::string> SaveExtensionTable(const char* filter);

// The types the system dialog lists: all six, or all but the raw type for
// an image without raw data. The dialog's own index of a type (1-based in
// the list shown) and the type it stands for (the filter indexes above).
// A start on the raw type where it is not listed starts on Exif JPEG.
std::string OfferedSaveFilter(const std::string& filter, bool rawOffered);
int32_t SaveTypeOfListed(int32_t listedIndex, bool rawOffered);
int32_t ListedIndexOfSaveType(int32_t saveType, bool rawOffered);

// Scanned from the end: a backslash or colon ends the scan; at the first '.'
// everything from it on is replaced; with no '.' the extension is appended.
std::string ReplaceExtension(const std::string& name, const std::string& extension);

// The file type's control states in the dialog's own section.
enum class BitSelection { kEight, kSixteen, kKeep };
struct SaveTypeControls {
    bool compressionChecked = false;  // "Use Compression" (never enabled)
    bool levelEnabled = false;        // the JPEG level list
    bool openInEnabled = false;
    bool eightEnabled = true;
    bool sixteenEnabled = false;
    BitSelection selection = BitSelection::kEight;
    bool captionEnabled = true;
};
SaveTypeControls SaveTypeControlStates(int32_t filterIndex, bool sixteenBitCapable, bool editorConfigured);

// "<word> <prefix><number padded to length><suffix><extension>"; a stored
// length below 0 counts as 0, one past the path buffer as that length.
std::string SeriesSampleText(const std::string& word, const std::string& prefix, uint32_t number, int32_t length,
                             const std::string& suffix, const std::string& extension);

// The series checks of the save dialog's naming mode: 0 when the name is
// accepted, else the message id (9730, 9731 or 9732), with the forbidden
// characters each followed by a blank in `listed` for 9730 and 9732.
// `forbidden` is the volume's set (strings 9739 for short names, 9738 for
// long ones); on a short-name volume the blank is forbidden too.
uint32_t CheckSeriesName(const std::string& prefix, const std::string& suffix, int32_t length, bool longNames,
                         std::string forbidden, std::string* listed);

// The file-name series dialog's length slider.
inline constexpr int32_t kSeriesLengthMin = 2;
inline constexpr int32_t kSeriesLengthMax = 8;

// The starting number's field after the length moved to `length`: only its
// rightmost `length` digits are kept when it has more.
std::string KeepRightmostDigits(const std::string& digits, int32_t length);
// The slider's position for the field's text: its digit count when that is
// more than `length` (never past the slider's end), else `length`.
int32_t LengthForNumber(const std::string& digits, int32_t length);
// The field read as an unsigned 32-bit number (at most 8 digits: it never wraps).
uint32_t SeriesNumberValue(const std::string& digits);

// The sample as drawn in a control `width` wide: when wider, "..." is
// appended and the character before it removed until it fits or nothing
// more can be removed (the caller then draws it clipped).
std::string FitWithEllipsis(const std::string& text, int32_t width,
                            const std::function<int32_t(const std::string&)>& measure);

}  // namespace shell
