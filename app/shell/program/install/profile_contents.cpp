#include "app/shell/program/install/profile_contents.h"

#include <algorithm>
#include <cmath>

#include "QRV/tools/icc_writer.h"
#include "QRV/tools/press_profile.h"
#include "QRV/tools/rgb_space.h"
#include "app/core/engine/camera_colorants.h"
#include "app/core/engine/develop_engine.h"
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

const WorkingSpace kWorkingSpaces[] = {
    {"%_QZsRGB.icm", "sRGB", kSrgb},
    {"%_QZBruce.icm", "Bruce RGB", {{0.64, 0.33}, {0.28, 0.65}, {0.15, 0.06}, qrvtool::kWhiteD65, 2.2}},
    {"%_QZNTSC.icm", "NTSC (1953)", {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, kIlluminantC, 2.2}},
    {"%_QZAdobe.icm", "Adobe RGB (1998)", {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, qrvtool::kWhiteD65, 563.0 / 256.0}},
    {"%_QZCIE.icm", "CIE RGB", {{0.7347, 0.2653}, {0.2738, 0.7174}, {0.1666, 0.0089}, kIlluminantE, 2.2}},
    {"%_QZWide.icm", "Wide Gamut RGB", {{0.7347, 0.2653}, {0.1152, 0.8264}, {0.1566, 0.0177}, qrvtool::kWhiteD50, 2.2}},
    {"%_QZApple.icm", "Apple RGB", {{0.625, 0.34}, {0.28, 0.595}, {0.155, 0.07}, qrvtool::kWhiteD65, 1.8}},
    {"%_QZCMatch.icm", "Color Match RGB", {{0.63, 0.34}, {0.295, 0.605}, {0.15, 0.075}, qrvtool::kWhiteD50, 1.8}},
};

constexpr char kXqvPrefix[] = "QZM4_XQV";

// Raw level (0 to 1) whose composed value is v: the inverse of the table,
// read between its entries; above its last value the top.
std::vector<uint16_t> InverseOf(const uint16_t* table)
{
    std::vector<uint16_t> inverse(kToneTableEntries);
    const uint16_t* end = table + kToneTableEntries;
    for (int32_t k = 0; k < kToneTableEntries; ++k) {
        const double v = k * 65535.0 / (kToneTableEntries - 1);
        const uint16_t* above = std::lower_bound(table, end, v, [](uint16_t e, double x) { return e < x; });
        double raw = kToneTableEntries - 1;
        if (above == table) {
            raw = 0.0;
        } else if (above != end) {
            const double low = above[-1], high = *above;
            raw = (above - table - 1) + (v - low) / (high - low);
        }
        inverse[static_cast<size_t>(k)] =
            static_cast<uint16_t>(std::lround(65535.0 * raw / (kToneTableEntries - 1)));
    }
    return inverse;
}

std::vector<uint8_t> CameraRawProfile(int32_t number, const std::string& name)
{
    uint16_t composed[kToneTableEntries];
    BuildNeutralToneResponse(number, composed);
    const std::string description = name.substr(0, name.size() - 4);
    return qrvtool::MatrixProfile(kCameraColorants, InverseOf(composed), description.c_str()).Build();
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

}  // namespace

std::vector<uint8_t> DefaultProfileContent(const std::string& name)
{
    for (const WorkingSpace& w : kWorkingSpaces)
        if (name == w.file)
            return qrvtool::RgbSpaceProfile(w.space, w.caption).Build();
    // The monitor and the camera's own TIFF and JPEG files: sRGB.
    if (name == "QZMonitor.icm" || name.rfind("QZM4_TIFF", 0) == 0)
        return qrvtool::RgbSpaceProfile(kSrgb, name.substr(0, name.size() - 4).c_str()).Build();
    if (name == "QZCMYK.icm")
        return PressProfileBytes();
    if (name == "QZLch2.icm")
        return qrvtool::LchProfile().Build();
    if (name.rfind(kXqvPrefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".icm") == 0) {
        const std::string digits = name.substr(sizeof kXqvPrefix - 1, name.size() - 4 - (sizeof kXqvPrefix - 1));
        if (digits.empty())
            return CameraRawProfile(0, name);
        if (digits.size() <= 2 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return CameraRawProfile(std::stoi(digits), name);
    }
    return {};
}

bool IsEarlierStandIn(const std::vector<uint8_t>& bytes)
{
    // Size and digest of the narrow and the wide linear RGB stand-ins, the
    // identity CMYK table and the Lab identity once written as the
    // lightness-chroma-hue space.
    static const struct {
        size_t size;
        uint64_t digest;
    } kStandIns[] = {
        {332, 0x1b341c4a286cb34full},
        {332, 0x354ed0e56a431156ull},
        {1052, 0x50b55b68b3ad0b3dull},
        {980, 0x9a65a6b066759a3bull},
    };
    for (const auto& s : kStandIns)
        if (bytes.size() == s.size && Digest(bytes) == s.digest)
            return true;
    return false;
}

}  // namespace shell
