#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "QRV/tools/rgb_space.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/input_profile.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/tests/engine_test_util.h"

using namespace engine_test;

namespace {

constexpr TagId kTagIccProfile = 0x8773;

constexpr qrvtool::RgbSpace kAdobe = {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, qrvtool::kWhiteD65, 563.0 / 256.0};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class InputProfileTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        folder = std::filesystem::absolute(ScratchPath("input_profile")).string();
        std::filesystem::create_directories(folder);
        working = folder + "/working.icm";
        WriteFile(working, qrvtest::NarrowRgbProfile().Build());
        SetColorProfilePaths(working.c_str(), working.c_str(), working.c_str(), working.c_str());
        ASSERT_TRUE(SetEngineFolder("C:\\Engine"));
    }
    void TearDown() override
    {
        SetEngineFolder("");
        EngineFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder, working;
};

}  // namespace

// The camera's own files keep the camera's profile of their kind and colour
// mode whatever they carry; a developed save (its model marked as edited)
// and any other file are read through the profile they carry when the colour
// engine reads it into the working space, else as sRGB.
TEST_F(InputProfileTest, OnlyTheCamerasOwnFilesGoThroughTheCameraProfile)
{
    const std::vector<uint8_t> adobe = qrvtool::RgbSpaceProfile(kAdobe, "Adobe RGB (1998)").Build();
    // An input profile: tables towards the connection space only.
    const std::vector<uint8_t> inputOnly = qrvtest::LutProfile("RGB ", "Lab ", 3, 5, "A2B0", nullptr).Build();
    const std::vector<uint8_t> cmyk = qrvtest::LutProfile("CMYK", "Lab ", 4, 3, "A2B0", "B2A0").Build();
    const std::vector<uint8_t> version4 = qrvtest::ParametricRgbProfile(0x04300000).Build();
    const std::vector<uint8_t> version4Tables = qrvtest::Version4TableProfile().Build();
    const std::vector<uint8_t> cut(adobe.begin(), adobe.begin() + 200);
    // Readable, but beyond the limit: refused by its size alone.
    std::vector<uint8_t> large = adobe;
    large.resize(kCarriedProfileLimit + 1, 0);
    const std::vector<uint8_t> none;
    const std::string srgb = std::string("C:\\Engine\\") + kSrgbProfileName;
    const struct {
        const char* name;
        const char* model;  // null: no model tag
        int32_t kind;       // -1: no file-kind tag
        int32_t colour;     // 0: no colour mode tag
        const std::vector<uint8_t>& carried;
        const char* path;  // null: read through the carried profile
        bool refused = false;
    } cases[] = {
        {"camera TIFF, mode II", "KORVA M4X", 0x11, 2, adobe, "C:\\Engine\\QZM4_TIFFM2.icm"},
        {"camera JPEG, mode I", "korva m4h", 2, 1, none, "C:\\Engine\\QZM4_TIFFM1.icm"},
        {"camera JPEG, no mode", "KORVA M4 ", 1, 0, none, "C:\\Engine\\QZM4_TIFF.icm"},
        {"camera raw", "KORVA M4X", 32, 2, adobe, "C:\\Engine\\QZM4_XQV22.icm"},
        {"raw data of no camera", nullptr, 32, 0, none, "C:\\Engine\\QZM4_XQV.icm"},
        {"developed save with its profile", "Mod KORVA M4X", 0x11, 2, adobe, nullptr},
        {"developed save without a profile", "Mod KORVA M4X", 0x11, 2, none, srgb.c_str()},
        {"plain file with its profile", nullptr, -1, 0, adobe, nullptr},
        {"plain file with an input profile", nullptr, -1, 0, inputOnly, nullptr},
        {"plain file without a profile", nullptr, -1, 0, none, srgb.c_str()},
        {"another model", "KORVA M4", 0, 1, none, srgb.c_str()},
        {"a CMYK profile on RGB pixels", nullptr, -1, 0, cmyk, srgb.c_str(), true},
        {"a version 4 profile with parametric curves", nullptr, -1, 0, version4, nullptr},
        {"a version 4 profile of tables the engine does not read", nullptr, -1, 0, version4Tables, srgb.c_str(),
         true},
        {"a profile cut short", nullptr, -1, 0, cut, srgb.c_str(), true},
        {"a profile larger than the limit", nullptr, -1, 0, large, srgb.c_str(), true},
        {"a camera file with a profile larger than the limit", "KORVA M4X", 0x11, 2, large,
         "C:\\Engine\\QZM4_TIFFM2.icm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tags tags;
        if (c.model)
            tags.SetText(kTagModel, c.model);
        if (c.kind >= 0)
            tags.SetLong(kTagFileKind, c.kind);
        if (c.colour)
            tags.SetLong(kTagColorSetting, c.colour);
        if (!c.carried.empty())
            tags.Set(kTagIccProfile, kTagTypeBytes, c.carried.data(), static_cast<uint32_t>(c.carried.size()));
        CDevelopParams params;
        params.tags = tags.tags;
        InputProfile profile;
        ASSERT_TRUE(GetInputProfile(profile, params));
        if (c.path) {
            EXPECT_EQ(c.path, profile.path);
            EXPECT_FALSE(profile.bytes);
        } else {
            EXPECT_EQ("", profile.path);
            ASSERT_TRUE(profile.bytes);
            EXPECT_EQ(c.carried, *profile.bytes);
        }
        EXPECT_EQ(c.refused, profile.carriedRefused);
    }
    // A JPEG whose profile chunks were not one whole set: read as sRGB, and said.
    Tags chunks;
    chunks.SetLong(kTagProfileFault, 1);
    CDevelopParams faulty;
    faulty.tags = chunks.tags;
    InputProfile profile;
    ASSERT_TRUE(GetInputProfile(profile, faulty));
    EXPECT_EQ(srgb, profile.path);
    EXPECT_TRUE(profile.carriedRefused);
    // No tags at all: a file of no camera, carrying nothing.
    CDevelopParams bare;
    ASSERT_TRUE(GetInputProfile(profile, bare));
    EXPECT_EQ(srgb, profile.path);
    // A folder that leaves no room for the sRGB profile's name is refused, not cut.
    ASSERT_TRUE(SetEngineFolder(std::string(250, 'f').c_str()));
    EXPECT_FALSE(GetInputProfile(profile, bare));
    EXPECT_EQ("", profile.path);
}

// A file's own profile reaches the colour engine as its bytes: files that
// carry the same profile share one engine, which converts through it.
TEST_F(InputProfileTest, TheCarriedProfileIsTheEnginesInputAndFilesThatCarryItShareTheEngine)
{
    const std::vector<uint8_t> adobe = qrvtool::RgbSpaceProfile(kAdobe, "Adobe RGB (1998)").Build();
    const std::vector<uint8_t> other = qrvtest::WideRgbProfile().Build();
    Tags first, second, third;
    for (Tags* tags : {&first, &second})
        tags->Set(kTagIccProfile, kTagTypeBytes, adobe.data(), static_cast<uint32_t>(adobe.size()));
    third.Set(kTagIccProfile, kTagTypeBytes, other.data(), static_cast<uint32_t>(other.size()));
    IVorlatImage* source = MakeImage(manager, 32, 4, 4);
    CDevelopParams params[3];
    Tags* stores[3] = {&first, &second, &third};
    CVorlatFilterQRVEngine::Pointer holders[3];
    for (int i = 0; i < 3; ++i) {
        params[i].tags = stores[i]->tags;
        params[i].source = source;
        ASSERT_EQ(1, CreateColorEngine(holders[i], &params[i], 0, 8)) << i;
    }
    EXPECT_EQ(holders[0].Get(), holders[1].Get());
    EXPECT_NE(holders[0].Get(), holders[2].Get());
    EXPECT_EQ(adobe, holders[0]->GetInputProfileBytes());
    // Judged once: the second file's bytes are the first's, which the engine holds.
    InputProfile again;
    ASSERT_TRUE(GetInputProfile(again, params[1]));
    ASSERT_TRUE(again.bytes);
    EXPECT_EQ(&*again.bytes, &holders[0]->GetInputProfileBytes());
    _VorlatFile input{}, output{};
    ENGINE_OK(holders[0]->GetProfiles(&input, &output, nullptr));
    EXPECT_STREQ("", input.path);
    EXPECT_STREQ(working.c_str(), output.path);
    char signature[4] = {};
    int32_t channels = 0;
    ENGINE_OK(holders[0]->GetProfileInfo(false, signature, &channels));
    EXPECT_EQ(std::string("RGB "), std::string(signature, 4));
    EXPECT_EQ(3, channels);
    for (auto& holder : holders)
        holder.Set(nullptr);
    source->Destroy();
}

// Profiles met before are found by the tag store's digest and confirmed byte
// for byte: two profiles of one length, alike up to a private tag whose bytes
// differ in a way the digest does not see, are each read through their own.
TEST_F(InputProfileTest, ProfilesWithOneDigestAreToldApartByTheirBytes)
{
    std::vector<uint8_t> pad = {'d', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 1};
    pad.resize(pad.size() + 4096, 0);
    const std::vector<uint8_t> first =
        qrvtool::RgbSpaceProfile(kAdobe, "Adobe RGB (1998)").Raw("tspd", pad).Build();
    // Three words of the padding, 16 bytes apart, changed by +1, -2 and +1:
    // each sum of the digest's lanes, and each sum of those sums, stays.
    std::vector<uint8_t> second = first;
    const size_t padAt = size_t(std::search(second.begin(), second.end(), pad.begin(), pad.begin() + 12) -
                                second.begin());
    const size_t at = (padAt + 12 + 15) / 16 * 16 + 64;
    ASSERT_LE(at + 36, padAt + pad.size());
    for (const auto& [offset, word] : {std::pair<size_t, uint32_t>{0, 1}, {16, 0xFFFFFFFEu}, {32, 1}})
        for (int i = 0; i < 4; ++i)
            second[at + offset + i] = uint8_t(word >> (8 * i));
    ASSERT_NE(first, second);

    Tags stores[2];
    stores[0].Set(kTagIccProfile, kTagTypeBytes, first.data(), static_cast<uint32_t>(first.size()));
    stores[1].Set(kTagIccProfile, kTagTypeBytes, second.data(), static_cast<uint32_t>(second.size()));
    uint32_t sizes[2] = {};
    uint64_t digests[2] = {};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(stores[i].tags->ViewProfile(kTagIccProfile, &sizes[i], &digests[i]));
    ASSERT_EQ(sizes[0], sizes[1]);
    ASSERT_EQ(digests[0], digests[1]) << "the two profiles no longer share a digest: the test shows nothing";

    const uint32_t checks = GetCarriedProfileChecks();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(round * 2 + i);
            CDevelopParams params;
            params.tags = stores[i].tags;
            InputProfile profile;
            ASSERT_TRUE(GetInputProfile(profile, params));
            ASSERT_TRUE(profile.bytes);
            EXPECT_EQ(i == 0 ? first : second, *profile.bytes);
            EXPECT_FALSE(profile.carriedRefused);
        }
    }
    // Each judged once, then met again.
    EXPECT_EQ(checks + 2, GetCarriedProfileChecks());
}
