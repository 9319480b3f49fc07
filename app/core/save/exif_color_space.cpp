/*
 * Decides whether ICC profile bytes describe sRGB or Adobe RGB, then writes the Exif colour space
 * and the maker note's colour mode from that verdict. Profile reads big-endian values with every
 * read bounds-checked, and Find looks tags up in the profile's directory. EvaluateTone samples a
 * 'curv' or 'para' curve. IsProfileOf checks the header, each colorant's XYZ against the space's
 * D50 primaries, and each tone curve at 33 points against the space's decode. The two Store
 * functions add their tag when it is absent, then set it.
 */
#include "app/core/save/exif_color_space.h"

#include <algorithm>
#include <cmath>

#include "QRV/parametric_curve.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "fileio/VorlatTagControl.h"

namespace {

constexpr TagId kTagExifColorSpace = 0xA001;

// The piecewise sRGB decode: 0.04 gives 0.04 / 12.92 ≈ 0.0031, and 0.5 gives the power branch.
double SrgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
// 563/256 = 2.19921875, the same number a one-entry 'curv' stores for this gamma.
double AdobeRgbDecode(double v) { return std::pow(v, 563.0 / 256.0); }

struct RgbSpace {
    // Primaries over D50 (Bradford), columns red, green, blue of rows X, Y, Z.
    double colorants[3][3];
    double (*decode)(double);
};

constexpr RgbSpace kSrgb = {
    {{0.4360747, 0.3850649, 0.1430804}, {0.2225045, 0.7168786, 0.0606169}, {0.0139322, 0.0971045, 0.7141733}},
    SrgbDecode};
constexpr RgbSpace kAdobeRgb = {
    {{0.6097559, 0.2052401, 0.1492240}, {0.3111242, 0.6256560, 0.0632197}, {0.0194811, 0.0608902, 0.7448387}},
    AdobeRgbDecode};
// s15Fixed16 numbers and the rounding of the usual profiles stay well inside.
constexpr double kColorantTolerance = 0.003;
constexpr double kToneTolerance = 0.002;  // a pure power 2.2 is 0.004 off sRGB's

// A profile read without trusting it: every read is checked against the size.
class Profile {
public:
    // Null bytes give a size of 0, so every Fits fails and every read returns 0.
    Profile(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}

    // Comparing count with size_ - at, after at <= size_, cannot overflow. With size 100 and at
    // 98, count 4 fails.
    bool Fits(uint64_t at, uint64_t count) const { return at <= size_ && count <= size_ - at; }
    // An out-of-range read yields 0, which matches no signature the callers test.
    uint32_t U32(uint64_t at) const
    {
        return Fits(at, 4) ? uint32_t(bytes_[at]) << 24 | uint32_t(bytes_[at + 1]) << 16 |
                                 uint32_t(bytes_[at + 2]) << 8 | bytes_[at + 3]
                           : 0;
    }
    uint32_t U16(uint64_t at) const { return Fits(at, 2) ? uint32_t(bytes_[at]) << 8 | bytes_[at + 1] : 0; }
    // Signed 16.16: 0x0000E000 is 57344 / 65536 = 0.875.
    double S15Fixed16(uint64_t at) const { return int32_t(U32(at)) / 65536.0; }

    // The tag's offset and size, when the directory holds it inside the profile.
    bool Find(const char* signature, uint64_t* at, uint64_t* size) const
    {
        const uint32_t wanted = uint32_t(uint8_t(signature[0])) << 24 | uint32_t(uint8_t(signature[1])) << 16 |
                                uint32_t(uint8_t(signature[2])) << 8 | uint8_t(signature[3]);
        // The tag count is at 128, and 12-byte entries (signature, offset, size) follow from 132.
        // The count is widened to 64 bits, so count * 12 cannot wrap.
        const uint64_t count = U32(128);
        if (!Fits(132, count * 12))
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t entry = 132 + 12 * i;
            if (U32(entry) != wanted)
                continue;
            *at = U32(entry + 4);
            *size = U32(entry + 8);
            // The first entry with the signature decides. One that points outside the profile
            // fails, and later duplicates are not tried.
            return Fits(*at, *size);
        }
        return false;
    }

private:
    const uint8_t* bytes_;
    size_t size_;
};

constexpr uint32_t Sig(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

// The tone curve of a 'curv' or 'para' tag at x (0 to 1); NaN when it
// cannot be read.
double EvaluateTone(const Profile& p, uint64_t at, uint64_t size, double x)
{
    const double unreadable = std::nan("");
    if (size < 12)
        return unreadable;
    if (p.U32(at) == Sig("curv")) {
        const uint64_t count = p.U32(at + 8);
        // The table of 16-bit entries must fit inside the tag after its 12-byte header.
        if (size < 12 + 2 * count)
            return unreadable;
        if (count == 0)
            return x;
        // A single entry is a gamma in 8.8: 563 gives x^2.199.
        if (count == 1)
            return std::pow(x, p.U16(at + 12) / 256.0);
        const double position = x * double(count - 1);
        // i is clamped to count - 2, so x = 1 uses the last pair at full weight. With count 3 and
        // x = 0.75, position is 1.5, and the result lies halfway between entries 1 and 2.
        const uint64_t i = std::min<uint64_t>(uint64_t(position), count - 2);
        const double low = p.U16(at + 12 + 2 * i), high = p.U16(at + 14 + 2 * i);
        return (low + (high - low) * (position - double(i))) / 65535.0;
    }
    if (p.U32(at) == Sig("para")) {
        const uint32_t type = p.U16(at + 8);
        // The type is checked before it indexes the parameter-count table.
        if (type >= qrv::kParametricTypes || size < 12 + 4ull * qrv::kParametricParameters[type])
            return unreadable;
        double parameters[7] = {};
        for (uint32_t k = 0; k < qrv::kParametricParameters[type]; ++k)
            parameters[k] = p.S15Fixed16(at + 12 + 4 * k);
        return qrv::EvaluateParametricCurve(type, parameters, x);
    }
    return unreadable;
}

bool IsProfileOf(const RgbSpace& space, const uint8_t* bytes, size_t size)
{
    const Profile p(bytes, size);
    // The declared size at 0 may not exceed the buffer, the data space at 16 must be 'RGB ', and
    // the connection space at 20 must be 'XYZ '.
    if (!p.Fits(0, 132) || p.U32(0) > size || p.U32(16) != Sig("RGB ") || p.U32(20) != Sig("XYZ "))
        return false;
    const char* const colorants[3] = {"rXYZ", "gXYZ", "bXYZ"};
    const char* const tones[3] = {"rTRC", "gTRC", "bTRC"};
    for (int c = 0; c < 3; ++c) {
        uint64_t at = 0, tagSize = 0;
        if (!p.Find(colorants[c], &at, &tagSize) || tagSize < 20 || p.U32(at) != Sig("XYZ "))
            return false;
        for (int row = 0; row < 3; ++row)
            if (!(std::fabs(p.S15Fixed16(at + 8 + 4 * row) - space.colorants[row][c]) <= kColorantTolerance))
                return false;
        if (!p.Find(tones[c], &at, &tagSize))
            return false;
        // 1/32 is exact in binary, so x reaches 1.0 exactly: 33 samples.
        for (double x = 0.0; x <= 1.0; x += 1.0 / 32.0)
            if (!(std::fabs(EvaluateTone(p, at, tagSize, x) - space.decode(x)) <= kToneTolerance))
                return false;
    }
    return true;
}

}  // namespace

bool IsSrgbProfile(const uint8_t* bytes, size_t size) { return IsProfileOf(kSrgb, bytes, size); }

bool IsAdobeRgbProfile(const uint8_t* bytes, size_t size) { return IsProfileOf(kAdobeRgb, bytes, size); }

bool StoreExifColorSpace(IVorlatTagControl* tags, const uint8_t* profile, size_t size)
{
    if (!tags)
        return false;
    // Only an sRGB match gets 1. Null, empty and any other profile get 65535.
    const uint32_t value = IsSrgbProfile(profile, size) ? kExifColorSpaceSrgb : kExifColorSpaceUncalibrated;
    if (!tags->IsExist(kTagExifColorSpace, 0) && DropChain(tags->AddTag(kTagExifColorSpace)))
        return false;
    return !DropChain(tags->SetTagValue(kTagExifColorSpace, kTagTypeLongs, sizeof value, &value, 0));
}

bool StoreColorMode(IVorlatTagControl* tags, const uint8_t* profile, size_t size)
{
    if (!tags)
        return false;
    const uint32_t mode = IsSrgbProfile(profile, size)       ? kColorModeSrgb
                          : IsAdobeRgbProfile(profile, size) ? kColorModeAdobeRgb
                                                             : 0;
    // For no known space, an existing tag is removed, and an absent one counts as success.
    if (mode == 0)
        return !tags->IsExist(kTagColorSetting, 0) || !DropChain(tags->RemoveTag(kTagColorSetting, 0));
    if (!tags->IsExist(kTagColorSetting, 0) && DropChain(tags->AddTag(kTagColorSetting)))
        return false;
    return !DropChain(tags->SetTagValue(kTagColorSetting, kTagTypeLongs, sizeof mode, &mode, 0));
}
