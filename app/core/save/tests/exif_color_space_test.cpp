// Which profiles the saved Exif data may call sRGB: the published sRGB space
// however its tone response is stored, and nothing that only comes close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "QRV/tests/icc_builder.h"
#include "QRV/tools/rgb_space.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/tests/engine_test_util.h"
#include "app/core/save/exif_color_space.h"

namespace {

using qrvtool::RgbSpace;

constexpr RgbSpace kSrgb = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, qrvtool::kWhiteD65, 0.0};
constexpr RgbSpace kSrgbPower22 = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, qrvtool::kWhiteD65, 2.2};
constexpr RgbSpace kAdobe = {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, qrvtool::kWhiteD65, 563.0 / 256.0};

std::vector<uint8_t> Be32(int32_t v)
{
    return {uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 8), uint8_t(v)};
}

// sRGB's primaries with its tone response as a 'para' curve of function type
// 3, as version 4 profiles store it.
std::vector<uint8_t> ParametricSrgb()
{
    std::vector<uint8_t> para = {'p', 'a', 'r', 'a', 0, 0, 0, 0, 0, 3, 0, 0};
    for (double q : {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}) {
        const std::vector<uint8_t> bytes = Be32(int32_t(std::lround(q * 65536.0)));
        para.insert(para.end(), bytes.begin(), bytes.end());
    }
    const qrvtool::Matrix3 m = qrvtool::D50Colorants(kSrgb);
    qrvtool::IccBuilder b("RGB ", "XYZ ");
    b.XYZ("wtpt", 0.9642, 1.0, 0.8249)
        .XYZ("rXYZ", m[0], m[3], m[6])
        .XYZ("gXYZ", m[1], m[4], m[7])
        .XYZ("bXYZ", m[2], m[5], m[8])
        .Raw("rTRC", para)
        .Alias("gTRC", "rTRC")
        .Alias("bTRC", "rTRC");
    return b.Build();
}

}  // namespace

// The colour mode names the camera's two spaces, sRGB and Adobe RGB (1998),
// and no other: a profile of any other space removes what the source recorded.
TEST(ExifColorSpace, OnlyTheSrgbSpaceIsCalledSrgbAndOnlyTheCamerasSpacesHaveAColourMode)
{
    const std::vector<uint8_t> srgb = qrvtool::RgbSpaceProfile(kSrgb, "sRGB").Build();
    // The green tone response's entry pointing past the end.
    std::vector<uint8_t> outside = srgb;
    for (int i = 0; i < outside[131]; ++i)
        if (std::equal(&outside[size_t(132 + 12 * i)], &outside[size_t(136 + 12 * i)], "gTRC"))
            qrvtest::SetTagEntry(outside, i, uint32_t(outside.size()) - 8, 20);
    const struct {
        const char* name;
        std::vector<uint8_t> profile;
        int32_t mode;  // 1 sRGB, 2 Adobe RGB, 0 neither
    } cases[] = {
        {"sRGB, tone table", srgb, 1},
        {"sRGB, parametric tone", ParametricSrgb(), 1},
        {"sRGB primaries, power 2.2", qrvtool::RgbSpaceProfile(kSrgbPower22, "sRGB 2.2").Build(), 0},
        {"Adobe RGB (1998)", qrvtool::RgbSpaceProfile(kAdobe, "Adobe RGB (1998)").Build(), 2},
        {"Adobe RGB's primaries under sRGB's tone",
         qrvtool::RgbSpaceProfile({kAdobe.red, kAdobe.green, kAdobe.blue, kAdobe.white, 0.0}, "mixed").Build(), 0},
        {"Adobe RGB's primaries in the tests' matrix profile", qrvtest::RgbMatrixProfile(563).Build(), 2},
        {"wide gamut", qrvtest::WideRgbProfile().Build(), 0},
        {"CMYK", qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build(), 0},
        {"sRGB cut short", std::vector<uint8_t>(srgb.begin(), srgb.begin() + 300), 0},
        {"sRGB with a tag past its end", outside, 0},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mode == 1, IsSrgbProfile(c.profile.data(), c.profile.size()));
        EXPECT_EQ(c.mode == 2, IsAdobeRgbProfile(c.profile.data(), c.profile.size()));

        // Whatever the source declared is replaced.
        for (int32_t recorded : {0, 1, 2}) {
            engine_test::Tags tags;
            tags.SetLong(0xA001, c.mode == 1 ? 65535 : 1);
            if (recorded)
                tags.SetLong(kTagColorSetting, recorded);
            ASSERT_TRUE(StoreExifColorSpace(tags.tags, c.profile.data(), c.profile.size()));
            ASSERT_TRUE(StoreColorMode(tags.tags, c.profile.data(), c.profile.size()));
            int32_t value = 0;
            ASSERT_TRUE(ReadTagLong(tags.tags, 0xA001, &value));
            EXPECT_EQ(c.mode == 1 ? 1 : 65535, value);
            value = 0;
            EXPECT_EQ(c.mode != 0, ReadTagLong(tags.tags, kTagColorSetting, &value)) << recorded;
            EXPECT_EQ(c.mode, value) << recorded;
        }
    }
}
