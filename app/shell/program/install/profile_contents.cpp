#include "app/shell/program/install/profile_contents.h"

#include <algorithm>
#include <cmath>

#include "QRV/tools/icc_writer.h"
#include "QRV/tools/press_profile.h"
#include "QRV/tools/rgb_space.h"
#include "app/core/engine/camera_colorants.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/seams/lut_resources.h"
#include "app/core/engine/tone_tables.h"

namespace shell {

namespace {

using qrvtool::Chromaticity;
using qrvtool::RgbSpace;

constexpr Chromaticity kIlluminantC = {0.3101, 0.3162};
constexpr Chromaticity kIlluminantE = {1.0 / 3.0, 1.0 / 3.0};

struct WorkingSpace {
    const char* file;
    const char* caption;  // the colour management page's
    RgbSpace space;
};

constexpr RgbSpace kSrgb = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, qrvtool::kWhiteD65, 0.0};
constexpr RgbSpace kNtsc = {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, kIlluminantC, 2.2};
constexpr RgbSpace kAdobe = {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, qrvtool::kWhiteD65, 563.0 / 256.0};

const WorkingSpace kWorkingSpaces[] = {
    {"%_QZsRGB.icm", "sRGB", kSrgb},
    {"%_QZBruce.icm", "Bruce RGB", {{0.64, 0.33}, {0.28, 0.65}, {0.15, 0.06}, qrvtool::kWhiteD65, 2.2}},
    {"%_QZNTSC.icm", "NTSC (1953)", kNtsc},
    {"%_QZAdobe.icm", "Adobe RGB (1998)", kAdobe},
    {"%_QZCIE.icm", "CIE RGB", {{0.7347, 0.2653}, {0.2738, 0.7174}, {0.1666, 0.0089}, kIlluminantE, 2.2}},
    {"%_QZWide.icm", "Wide Gamut RGB", {{0.7347, 0.2653}, {0.1152, 0.8264}, {0.1566, 0.0177}, qrvtool::kWhiteD50, 2.2}},
    {"%_QZApple.icm", "Apple RGB", {{0.625, 0.34}, {0.28, 0.595}, {0.155, 0.07}, qrvtool::kWhiteD65, 1.8}},
    {"%_QZCMatch.icm", "Color Match RGB", {{0.63, 0.34}, {0.295, 0.605}, {0.15, 0.075}, qrvtool::kWhiteD50, 1.8}},
};

// The camera's own TIFF and JPEG files, by the colour mode they were shot
// in: without a setting, the M4 mode.
const WorkingSpace kCameraFileSpaces[] = {
    {"QZM4_TIFF.icm", "M4 Mode (NTSC)", kNtsc},
    {"QZM4_TIFFM1.icm", "Mode I (sRGB)", kSrgb},
    {"QZM4_TIFFM2.icm", "Mode II (Adobe RGB)", kAdobe},
};

constexpr char kXqvPrefix[] = "QZM4_XQV";

// Fractional index at which a rising table reaches v: 0 below its first
// value, its last index above its last one.
double IndexOf(const uint16_t* table, double v)
{
    const uint16_t* end = table + kToneTableEntries;
    const uint16_t* above = std::lower_bound(table, end, v, [](uint16_t e, double x) { return e < x; });
    if (above == table)
        return 0.0;
    if (above == end)
        return kToneTableEntries - 1;
    const double low = above[-1], high = *above;
    return (above - table - 1) + (v - low) / (high - low);
}

// Raw level (0 to 1) whose composed value is v: the inverse of the table.
std::vector<uint16_t> InverseOf(const uint16_t* table)
{
    std::vector<uint16_t> inverse(kToneTableEntries);
    for (int32_t k = 0; k < kToneTableEntries; ++k) {
        const double raw = IndexOf(table, k * 65535.0 / (kToneTableEntries - 1));
        inverse[static_cast<size_t>(k)] = static_cast<uint16_t>(std::lround(65535.0 * raw / (kToneTableEntries - 1)));
    }
    return inverse;
}

// The tone response of a raw camera profile. Under the normal tone it undoes
// what the develop composes, so that a neutral develop gives back the scene.
// The stored curves of a colour setting are not contrast steps from its
// normal curve (colour setting 2's normal curve lies below both of its
// contrast curves): under a contrast choice the profile takes each level to
// what the develop without a colour setting shows for it under the same
// choice, so that the choice looks the same in every colour mode.
std::vector<uint16_t> CameraToneResponse(int32_t number)
{
    const CameraProfileSettings settings = SettingsOfCameraProfile(number);
    uint16_t composed[kToneTableEntries];
    BuildRawToneResponse(settings.colour, settings.mode, composed);
    if (settings.colour == 0 || settings.mode == 2)
        return InverseOf(composed);
    uint16_t plain[kToneTableEntries], plainNormal[kToneTableEntries];
    BuildRawToneResponse(0, settings.mode, plain);
    BuildRawToneResponse(0, 2, plainNormal);
    std::vector<double> shown(kToneTableEntries);
    for (int32_t level = 0; level < kToneTableEntries; ++level)
        shown[static_cast<size_t>(level)] = IndexOf(plainNormal, plain[level]);
    std::vector<uint16_t> response(kToneTableEntries);
    for (int32_t k = 0; k < kToneTableEntries; ++k) {
        const double at = IndexOf(composed, k * 65535.0 / (kToneTableEntries - 1));
        const size_t i = static_cast<size_t>(at);
        const double level = i + 1 < shown.size() ? shown[i] + (shown[i + 1] - shown[i]) * (at - i) : shown[i];
        response[static_cast<size_t>(k)] =
            static_cast<uint16_t>(std::lround(65535.0 * level / (kToneTableEntries - 1)));
    }
    return response;
}

// The stored tone tables that a develop composes. Without them a response
// would undo the default table alone, and every raw would show darker than
// its camera's JPEG.
bool StoredToneTablesPresent()
{
    uint16_t table[kLutTableEntries];
    for (int32_t id : {kToneTableNormal, kToneTableLowContrast, kToneTableHighContrast, kToneTableHighContrastColour,
                       kToneTableLowContrastColour, kToneTableNormalMode1, kToneTableNormalMode2})
        if (!GetLutResources().Load(id, table))
            return false;
    return true;
}

// The tone response that an installer built without the stored tone tables
// wrote: every table it asked for was the identity.
std::vector<uint16_t> TablelessToneResponse(int32_t number)
{
    ILutResources& own = GetLutResources();
    CAbsentLutResources absent;
    SetLutResources(&absent);
    std::vector<uint16_t> response = CameraToneResponse(number);
    SetLutResources(&own);
    return response;
}

std::string Description(const std::string& name) { return name.substr(0, name.size() - 4); }

// The number of a raw camera profile's name (0 for the one without); -1 for
// any other name.
int32_t RawProfileNumber(const std::string& name)
{
    if (name.rfind(kXqvPrefix, 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".icm") != 0)
        return -1;
    const std::string digits = name.substr(sizeof kXqvPrefix - 1, name.size() - 4 - (sizeof kXqvPrefix - 1));
    if (digits.empty())
        return 0;
    if (digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(digits);
}

std::vector<uint8_t> CameraRawProfile(const std::vector<uint16_t>& tone, const std::string& name)
{
    return qrvtool::MatrixProfile(kCameraColorants, tone, Description(name).c_str()).Build();
}

// Building the press's tables takes a while: once per process.
const std::vector<uint8_t>& PressProfileBytes()
{
    static const std::vector<uint8_t> bytes = qrvtool::PressProfile("Coated press (Korva)").Build();
    return bytes;
}

uint64_t Digest(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

// One of the stand-ins that earlier installations wrote under any of the
// default names.
bool IsEarlierStandIn(const std::vector<uint8_t>& bytes)
{
    // Size and digest of the narrow and the wide linear RGB stand-ins, the
    // identity CMYK table, the Lab identity once written as the
    // lightness-chroma-hue space, and the press profile whose separation
    // lost the neutrals in the shadows.
    static const struct {
        size_t size;
        uint64_t digest;
    } kStandIns[] = {
        {332, 0x1b341c4a286cb34full},
        {332, 0x354ed0e56a431156ull},
        {1052, 0x50b55b68b3ad0b3dull},
        {980, 0x9a65a6b066759a3bull},
        {214892, 0xe200d3218e20c807ull},
    };
    for (const auto& s : kStandIns)
        if (bytes.size() == s.size && Digest(bytes) == s.digest)
            return true;
    return false;
}

}  // namespace

std::vector<uint8_t> DefaultProfileContent(const std::string& name)
{
    for (const WorkingSpace& w : kWorkingSpaces)
        if (name == w.file)
            return qrvtool::RgbSpaceProfile(w.space, w.caption).Build();
    for (const WorkingSpace& w : kCameraFileSpaces)
        if (name == w.file)
            return qrvtool::RgbSpaceProfile(w.space, w.caption).Build();
    if (name == "QZMonitor.icm")
        return qrvtool::RgbSpaceProfile(kSrgb, Description(name).c_str()).Build();
    if (name == "QZCMYK.icm")
        return PressProfileBytes();
    if (name == "QZLch2.icm")
        return qrvtool::LchProfile().Build();
    const int32_t number = RawProfileNumber(name);
    if (number >= 0 && number <= 36 && StoredToneTablesPresent())
        return CameraRawProfile(CameraToneResponse(number), name);
    return {};
}

bool IsEarlierDefault(const std::string& name, const std::vector<uint8_t>& bytes)
{
    if (IsEarlierStandIn(bytes))
        return true;
    // Earlier installations wrote the camera's TIFF and JPEG profiles as sRGB
    // under their file names.
    for (const WorkingSpace& w : kCameraFileSpaces)
        if (name == w.file)
            return bytes == qrvtool::RgbSpaceProfile(kSrgb, Description(name).c_str()).Build();
    const int32_t number = RawProfileNumber(name);
    if (number >= 0 && number <= 36 && bytes == CameraRawProfile(TablelessToneResponse(number), name))
        return true;
    // And raw profiles that undid the contrast choice with the whole table.
    if (number > 0 && number <= 36 && SettingsOfCameraProfile(number).mode != 2) {
        uint16_t composed[kToneTableEntries];
        BuildNeutralToneResponse(number, composed);
        return bytes == CameraRawProfile(InverseOf(composed), name);
    }
    return false;
}

}  // namespace shell
