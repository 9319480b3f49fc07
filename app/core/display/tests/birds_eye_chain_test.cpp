/*
 * Tests CBirdsEyeChain on a drawing manager, with images made on a separate saving manager and
 * colour profiles written into a scratch folder. Each test loads images into records and builds a
 * chain over them. The checks cover the filters and their order, the reported sizes, and which
 * notifications reach a destination that records every code. Together they cover a first build,
 * destroying and rebuilding, a failed colour engine, and switching the source image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QRV/tests/icc_builder.h"
#include "app/core/display/birds_eye_chain.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/input_profile.h"
#include "app/core/engine/tests/engine_test_util.h"
#include "app/core/record/image_record.h"

using namespace engine_test;

namespace {

// The navigator as the chain sees it: it counts what it hears.
struct CountingDestination : IVorlatDataDestination {
    // Records every code it hears and reports no error, so a test can check both whether and how
    // often the chain forwarded news.
    IVorlatError* VorlatNotify(const IVorlatDataSource*, int32_t code, void*) override
    {
        codes.push_back(code);
        return nullptr;
    }
    std::vector<int32_t> codes;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode writes the profile bytes unchanged.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Spells a four-character code high byte first; 0x41424344 becomes "ABCD".
std::string Code(int32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

class BirdsEyeChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Images live on the saving manager, with 65536-byte tiles; chains are built on the
        // drawing manager, with 16384-byte tiles.
        saving = MakeManager(65536);
        drawing = MakeManager(16384);
        CreateColorEnginePool();
        SetImageManager(saving);
        folder = ScratchPath("birds_eye");
        std::filesystem::create_directories(folder);
        const std::vector<uint8_t> wide = qrvtest::WideRgbProfile().Build();
        for (const char* name : {"QZM4_TIFF.icm", "QZM4_XQV.icm", kSrgbProfileName})
            WriteBytes(folder + "\\" + name, wide);
        SetEngineFolder(folder.c_str());
        working = folder + "/working.icm";
        monitor = folder + "/monitor.icm";
        WriteBytes(working, qrvtest::RgbMatrixProfile().Build());
        WriteBytes(folder + "/lch.icm", qrvtest::LabIdentityProfile().Build());
        WriteBytes(monitor, qrvtest::NarrowRgbProfile().Build());
        // The fourth path is the monitor profile; the engine-failure test replaces it with a
        // missing file.
        SetColorProfilePaths(working.c_str(), working.c_str(), (folder + "/lch.icm").c_str(), monitor.c_str());
    }
    void TearDown() override
    {
        DestroyColorEnginePool();
        SetImageManager(nullptr);
        drawing->Destroy();
        saving->Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        for (const char* name : {"QZM4_TIFF.icm", "QZM4_XQV.icm", kSrgbProfileName})
            std::filesystem::remove(folder + "\\" + name, ignored);
    }
    // MakeImage gets a different second argument for raw and plain records. Raw records also get a
    // tag control holding one long tag, and record.raw is set; AddRefImageData keeps a reference
    // to the image.
    void Load(CImageRecord& record, bool raw, int32_t width = 64, int32_t height = 48)
    {
        record.imageData = MakeImage(saving, raw ? 64 : 32, width, height);
        AddRefImageData(record.imageData);
        if (raw) {
            ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&record.tags)));
            const int32_t kind = 32;
            ASSERT_EQ(0, Deepest(record.tags->AddTag(0x80004)));
            ASSERT_EQ(0, Deepest(record.tags->SetTagValue(0x80004, kTagTypeLongs, 4, &kind, 0)));
            record.raw = 1;
        }
    }

    IVorlatManager* saving = nullptr;
    IVorlatManager* drawing = nullptr;
    std::string folder, working, monitor;
};

// Runs once with a plain record and once with a raw one.
TEST_F(BirdsEyeChain, FiveFiltersInOrderAndTheDemosaicOnlyForRawData)
{
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw);
        CImageRecord record;
        Load(record, raw, 96, 80);
        CountingDestination navigator;
        CBirdsEyeChain chain(navigator);
        bool engineMissing = true;
        ASSERT_TRUE(chain.Build(record, drawing, &engineMissing));
        EXPECT_FALSE(engineMissing);
        IVorlatFilterChain* built = chain.GetChain();
        ASSERT_NE(built, nullptr);
        ASSERT_EQ(built->GetFilterCount(), 5);
        const char* const codes[] = {"db1s", "scal", "qrv ", "xfrm", "BGRz"};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(Code(built->GetFilter(i)->GetFilterCode()), codes[i]);
        EXPECT_EQ(chain.IsDemosaicEnabled(), raw);
        EXPECT_EQ(chain.GetSource(), record.imageData);

        // Unscaled, the chain's output is the developed size it reports.
        int32_t width = 0, height = 0, outWidth = 0, outHeight = 0;
        ASSERT_TRUE(chain.GetDevelopedSize(&width, &height));
        ASSERT_EQ(0, Deepest(built->GetSize(&outWidth, &outHeight)));
        EXPECT_EQ(width, outWidth);
        EXPECT_EQ(height, outHeight);
        // Only the plain image must keep exactly 96 by 80; the raw image is checked only against
        // the chain's own output size.
        if (!raw) {
            EXPECT_EQ(width, 96);
            EXPECT_EQ(height, 80);
        }

        // A fifth of it, and the navigator hears of it.
        navigator.codes.clear();
        // 96 columns at 0.2 comes to about 19.2, so the output width must land within one pixel of
        // that.
        chain.SetScale(0.2);
        EXPECT_FALSE(navigator.codes.empty());
        ASSERT_EQ(0, Deepest(built->GetSize(&outWidth, &outHeight)));
        EXPECT_NEAR(outWidth, width * 0.2, 1.0);
    }
}

TEST_F(BirdsEyeChain, DestroyedChainLeavesTheFiltersAndHearsNothingMore)
{
    CImageRecord record;
    Load(record, false);
    CountingDestination navigator;
    CBirdsEyeChain chain(navigator);
    bool engineMissing = false;
    ASSERT_TRUE(chain.Build(record, drawing, &engineMissing));
    // The image's notification reaches the navigator only through the chain's connection to it.
    ASSERT_EQ(0, Deepest(VorlatSendDataNotification(record.imageData, kVorlatNotifyUpdateAll, nullptr)));
    EXPECT_FALSE(navigator.codes.empty()) << "the image's news reach the navigator through the chain";

    chain.DestroyChain();
    EXPECT_EQ(chain.GetChain(), nullptr);
    EXPECT_EQ(chain.GetSource(), nullptr);
    navigator.codes.clear();
    ASSERT_EQ(0, Deepest(VorlatSendDataNotification(record.imageData, kVorlatNotifyUpdateAll, nullptr)));
    // After DestroyChain the image is disconnected, so no code arrives.
    EXPECT_TRUE(navigator.codes.empty());

    // The same filters make the next chain; then all of it goes, chain first.
    ASSERT_TRUE(chain.Build(record, drawing, &engineMissing));
    EXPECT_EQ(chain.GetChain()->GetFilterCount(), 5);
    // Sending to the image after DestroyAll must still succeed, since nothing is connected to it
    // any more.
    chain.DestroyAll();
    EXPECT_EQ(chain.GetChain(), nullptr);
    ASSERT_EQ(0, Deepest(VorlatSendDataNotification(record.imageData, kVorlatNotifyUpdateAll, nullptr)));
}

TEST_F(BirdsEyeChain, WithoutAColourEngineNoChainIsLeft)
{
    CImageRecord record;
    Load(record, false);
    CountingDestination navigator;
    CBirdsEyeChain chain(navigator);
    // The monitor profile is missing.
    const std::string missing = folder + "/none.icm";
    // With the monitor profile path pointing at a missing file, Build must fail, set
    // engineMissing, and leave no chain connected to the image.
    SetColorProfilePaths(working.c_str(), working.c_str(), (folder + "/lch.icm").c_str(), missing.c_str());
    bool engineMissing = false;
    EXPECT_FALSE(chain.Build(record, drawing, &engineMissing));
    EXPECT_TRUE(engineMissing);
    EXPECT_EQ(chain.GetChain(), nullptr);
    ASSERT_EQ(0, Deepest(VorlatSendDataNotification(record.imageData, kVorlatNotifyUpdateAll, nullptr)));
    EXPECT_TRUE(navigator.codes.empty());

    // With the profile back, the kept filters make a chain.
    SetColorProfilePaths(working.c_str(), working.c_str(), (folder + "/lch.icm").c_str(), monitor.c_str());
    // Same manager as before, so MakeFilters reuses the filters kept from the failed build.
    EXPECT_TRUE(chain.Build(record, drawing, &engineMissing));
    EXPECT_FALSE(engineMissing);
}

TEST_F(BirdsEyeChain, TakesAnotherImageWithoutBeingBuiltAgain)
{
    CImageRecord first, second;
    Load(first, false, 64, 48);
    Load(second, false, 32, 96);
    CountingDestination navigator;
    CBirdsEyeChain chain(navigator);
    bool engineMissing = false;
    ASSERT_TRUE(chain.Build(first, drawing, &engineMissing));
    IVorlatFilterChain* built = chain.GetChain();
    // The chain object stays the same, and the developed size now follows the second image, 32 by
    // 96.
    ASSERT_TRUE(chain.UseSource(second.imageData));
    EXPECT_EQ(chain.GetChain(), built);
    EXPECT_EQ(chain.GetSource(), second.imageData);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(chain.GetDevelopedSize(&width, &height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 96);

    navigator.codes.clear();
    // The first image is no longer connected, so its news no longer reach the navigator.
    ASSERT_EQ(0, Deepest(VorlatSendDataNotification(first.imageData, kVorlatNotifyUpdateAll, nullptr)));
    EXPECT_TRUE(navigator.codes.empty()) << "the former image is no longer its source";
    ASSERT_EQ(0, Deepest(VorlatSendDataNotification(second.imageData, kVorlatNotifyUpdateAll, nullptr)));
    EXPECT_FALSE(navigator.codes.empty());
}

}  // namespace
