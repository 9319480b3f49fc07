/*
 * Tests the noise reduction palette against a host holding test images. Choosing a line or colour
 * level writes it into the target record and redraws the view at once, but turning the apply check
 * on or off redraws only when a level is not 0. A lone JPEG target (kind 16) disables every
 * control and clears the global apply flag without touching its levels. Settings files hold only
 * the bare level blob. Loading one replaces the levels and keeps the on flag, while a file from
 * another palette or a cut-off file is refused with a message and changes nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tests/raw_palette_test_util.h"
#include "app/palettes/tool_exposure_adjust.h"
#include "app/palettes/tool_noise_reduction.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;
using namespace rawpaltest;
using N = CToolNoiseReduction;
namespace fs = std::filesystem;

// A ".qnr" file as it stands on disk: the settings' class identifier,
// version 1 (16 bits), the length from the length field on (32 bits), then the line
// and colour levels (16 bits each), little-endian, nothing else.
const unsigned char kLowLineHighColour[26] = {0xe0, 0x13, 0x6f, 0x92, 0x19, 0xac, 0xd4, 0x11, 0xbf,
                                              0xf7, 0x00, 0x01, 0x03, 0x20, 0x81, 0x45, 1,    0,
                                              8,    0,    0,    0,    2,    0,    3,    0};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, which the
// size check below then rejects.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NoiseReductionPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // The apply flag is a global that the palette reads and writes, so each test starts it
        // from a known value.
        NoiseReductionApplyFlag = false;
        host.Register(PaletteKind::NoiseReduction, &nr);
        // The process id keeps scratch folders of test runs in separate processes apart.
        folder = fs::temp_directory_path() / ("nr_palette_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        if (nr.IsOpen())
            nr.DestroyWindow();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        host.Stop();
        GuiTest::TearDown();
    }

    CPaletteTestHost host;
    CToolNoiseReduction nr;
    fs::path folder;
};

TEST_F(NoiseReductionPaletteTest, LevelsApplyAtOnceAndOnlyWhenTheyShow)
{
    TestImage& image = host.AddImage(32);
    ASSERT_TRUE(nr.Create(&host.Frame()));
    // The palette's levels start at 0 and no list item carries 0, so neither list has a selection.
    EXPECT_EQ(-1, Selection(nr, N::kLineListId)) << "level 0 matches no item";
    EXPECT_EQ(-1, Selection(nr, N::kColourListId));
    nr.SetTarget(1, &image.record);
    ClickCheck(nr, kApplyCheckId, true);
    EXPECT_TRUE(NoiseReductionApplyFlag);
    ClickCheck(nr, kApplyCheckId, false);
    EXPECT_TRUE(image.view->updates.empty()) << "levels 0 look the same either way";
    ClickCheck(nr, kApplyCheckId, true);
    EXPECT_TRUE(Enabled(nr, N::kLineListId));
    Choose(nr, N::kLineListId, 1);  // "Low"
    // List index 1 stores level 2, because the items carry their own level data rather than their
    // position.
    EXPECT_EQ(2u, image.record.noiseReduction.lineNoiseReduction);
    ASSERT_EQ(1u, image.view->updates.size());
    // There is exactly one redraw, sent at once, carrying the hint value 1024.
    EXPECT_EQ(1024u, image.view->updates[0].hints);
    EXPECT_FALSE(nr.ApplyPending()) << "no timer";
    Choose(nr, N::kColourListId, 2);  // "High"
    EXPECT_EQ(3u, image.record.noiseReduction.colourNoiseReduction);
    EXPECT_EQ(2u, image.view->updates.size());
    EXPECT_EQ(3u, nr.GetSettings().colourNoiseReduction);
    ClickCheck(nr, kApplyCheckId, false);
    EXPECT_EQ(3u, image.view->updates.size()) << "off with a level redraws";
    EXPECT_FALSE(Enabled(nr, N::kLineListId));

    // Kind 33 is raw to this palette too.
    TestImage& other = host.AddImage(33);
    other.record.noiseReduction.colourNoiseReduction = 3;
    // Retargeting rereads the new record: colour level 3 is selected, and line level 0 leaves its
    // list unselected.
    nr.SetTarget(1, &other.record);
    EXPECT_TRUE(Enabled(nr, kApplyCheckId));
    EXPECT_EQ(3u, SelectedData(nr, N::kColourListId));
    EXPECT_EQ(-1, Selection(nr, N::kLineListId));
}

TEST_F(NoiseReductionPaletteTest, AJpegAloneIsLeftAloneWithEverythingDisabled)
{
    TestImage& jpeg = host.AddImage(16);
    jpeg.record.noiseReductionOn = 1;
    jpeg.record.noiseReduction.lineNoiseReduction = 3;
    NoiseReductionApplyFlag = true;
    ASSERT_TRUE(nr.Create(&host.Frame()));
    nr.SetTarget(1, &jpeg.record);
    // A non-raw single target turns the global flag off but leaves its stored levels as they were.
    EXPECT_FALSE(NoiseReductionApplyFlag);
    EXPECT_FALSE(nr.HasTarget());
    EXPECT_EQ(3u, jpeg.record.noiseReduction.lineNoiseReduction) << "its levels stay";
    for (UINT id : {static_cast<UINT>(kApplyCheckId), N::kLineListId, N::kColourListId})
        EXPECT_FALSE(Enabled(nr, id)) << id;
    EXPECT_FALSE(Checked(nr, kApplyCheckId));
}

TEST_F(NoiseReductionPaletteTest, FileIsTheBareBlobAndLoadingKeepsTheFlag)
{
    TestImage& image = host.AddImage(32);
    image.record.noiseReduction.lineNoiseReduction = 2;
    image.record.noiseReduction.colourNoiseReduction = 3;
    image.record.noiseReductionOn = 1;
    ASSERT_TRUE(nr.Create(&host.Frame()));
    nr.SetTarget(1, &image.record);
    const fs::path file = folder / "levels.qnr";
    ASSERT_TRUE(nr.WriteSettingsFile(file.string().c_str()));
    const std::string bytes = ReadAll(file);
    // The written file must match the 26-byte table exactly, byte for byte.
    ASSERT_EQ(sizeof kLowLineHighColour, bytes.size());
    EXPECT_EQ(0, std::memcmp(kLowLineHighColour, bytes.data(), bytes.size()));

    // Loading with one image selected replaces the levels, not the flag.
    image.record.noiseReduction.Reset();
    // Unchecking first turns the flags off, so the checks after the load show that the load left
    // them off.
    ClickCheck(nr, kApplyCheckId, false);
    ASSERT_FALSE(NoiseReductionApplyFlag);
    ASSERT_TRUE(nr.LoadSettings(file.string().c_str(), nullptr, true));
    EXPECT_EQ(2u, image.record.noiseReduction.lineNoiseReduction);
    EXPECT_EQ(3u, image.record.noiseReduction.colourNoiseReduction);
    EXPECT_FALSE(NoiseReductionApplyFlag);
    EXPECT_EQ(0u, image.record.noiseReductionOn);
    EXPECT_FALSE(Checked(nr, kApplyCheckId));
    EXPECT_EQ(2u, SelectedData(nr, N::kLineListId));
    EXPECT_EQ(3u, SelectedData(nr, N::kColourListId));

    // Another palette's file, and a cut-off one, are refused and change nothing.
    CToolExposureAdjust raw;
    const fs::path other = folder / "other.qar";
    // The exposure palette writes its own settings file, which is a well-formed file of the wrong
    // kind.
    ASSERT_TRUE(raw.WriteSettingsFile(other.string().c_str()));
    const fs::path cut = folder / "cut.qnr";
    {
        std::ofstream out(cut, std::ios::binary);
        // Only the first 16 of the 26 bytes are written, so the file is shorter than the format
        // needs.
        out.write(reinterpret_cast<const char*>(kLowLineHighColour), 16);
    }
    for (const fs::path& bad : {other, cut}) {
        SCOPED_TRACE(bad.string());
        // This is a level the files do not hold, so any change made by a refused load would show.
        image.record.noiseReduction.lineNoiseReduction = 1;
        // The palette reports each refused file in a message box; the script expects that text and
        // answers it with OK.
        MessageBoxScript boxes{{"not a valid Noise Reduction file", IDOK}};
        EXPECT_FALSE(nr.LoadSettings(bad.string().c_str(), nullptr, true));
        EXPECT_EQ(1u, image.record.noiseReduction.lineNoiseReduction);
    }
}

}  // namespace
