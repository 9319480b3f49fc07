/*
 * Tests the size and resolution palette on a 3008 × 1960 target. It shows width and height in each
 * unit, enables the resolution fields only for units other than pixels, and reads out scale and
 * memory sizes. A typed width applies to the record at once, while the focused field keeps the
 * user's text. A value the palette refuses stays red until focus moves. Settings load from both
 * the bare blob and a container holding the size, a container without it is refused, and reset
 * reaches every selected image and writes their sidecars.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/procset/palette_settings_file.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tool_size_res.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;
using S = CToolSizeRes;
namespace fs = std::filesystem;

class SizeResPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        host.Register(PaletteKind::SizeRes, &sizeRes);
        folder = fs::temp_directory_path() / ("size_res_test_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        if (sizeRes.IsOpen())
            sizeRes.DestroyWindow();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        host.Stop();
        GuiTest::TearDown();
    }

    HWND Item(UINT id) const { return ::GetDlgItem(sizeRes.m_hWnd, static_cast<int>(id)); }
    // Reads a control's text; the 64-byte buffer cuts off anything longer.
    std::string Text(UINT id) const
    {
        char text[64] = {};
        ::GetWindowTextA(Item(id), text, sizeof text);
        return text;
    }
    // CB_SETCURSEL sends no notification, so the CBN_SELCHANGE a user's pick would produce is sent
    // by hand as WM_COMMAND.
    void ChooseUnit(UINT box, int index)
    {
        ::SendMessageA(Item(box), CB_SETCURSEL, index, 0);
        ::SendMessageA(sizeRes.m_hWnd, WM_COMMAND, MAKEWPARAM(box, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(box)));
    }
    // A record of the usual camera size with a logging view, shown in the palette.
    TestImage& OpenWithImage()
    {
        TestImage& image = host.AddImage();
        image.record.sizeRes = CQzSizeRes(3008, 1960);
        EXPECT_TRUE(sizeRes.Create(&host.Frame()));
        sizeRes.SetTarget(1, &image.record);
        return image;
    }
    std::string Path(const char* name) const { return (folder / name).string(); }

    CPaletteTestHost host;
    CToolSizeRes sizeRes;
    fs::path folder;
};

TEST_F(SizeResPaletteTest, FieldsAndReadOutsInEveryUnit)
{
    OpenWithImage();
    // Each row gives a unit index, the width and height the fields must show, and whether the
    // resolution fields are enabled. Unit 0 shows pixels. At the resolution of 300 checked below,
    // 3008 / 300 = 10.03 in unit 1, and the other units scale that same length, for example 10.03
    // × 25.4 = 254.68 in unit 2.
    const struct {
        int index;
        const char* width;
        const char* height;
        bool resolution;
    } cases[] = {
        {0, "3008", "1960", false}, {1, "10.03", "6.53", true},   {2, "254.68", "165.95", true},
        {3, "25.47", "16.59", true}, {4, "60.16", "39.2", true}, {5, "721.92", "470.4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ChooseUnit(S::kUnitId, c.index);
        EXPECT_EQ(Text(S::kWidthId), c.width);
        EXPECT_EQ(Text(S::kHeightId), c.height);
        EXPECT_EQ(::IsWindowEnabled(Item(S::kResolutionId)) != FALSE, c.resolution);
        EXPECT_EQ(::IsWindowEnabled(Item(S::kResolutionUnitId)) != FALSE, c.resolution);
    }
    // The palette as the user sees it, kept for review.
    {
        const std::filesystem::path scratch = std::filesystem::path(TESS_SCRATCH_DIR);
        std::filesystem::create_directories(scratch);
        EXPECT_TRUE(clx::test::CaptureWindow(sizeRes.m_hWnd, true).SaveBmp((scratch / "size_res_palette.bmp").string()));
    }
    EXPECT_EQ(Text(S::kResolutionId), "300");
    // Scale compares the record's width with the image's 3008 pixels, so the untouched size reads
    // 100.0%.
    EXPECT_EQ(std::string(sizeRes.GetReadout(S::kScaleReadout)), "100.0%");
    // At 3 bytes per pixel, 3008 × 1960 gives 17,687,040 bytes, which is 16.9 after dividing by
    // 1,048,576. Six bytes give 33.7 and four bytes give 22.5.
    EXPECT_EQ(std::string(sizeRes.GetReadout(S::kRgb8Readout)), "16.9MB");
    EXPECT_EQ(std::string(sizeRes.GetReadout(S::kRgb16Readout)), "33.7MB");
    EXPECT_EQ(std::string(sizeRes.GetReadout(S::kCmykReadout)), "22.5MB");
    EXPECT_TRUE(sizeRes.IsReadoutShown(S::kRgb16Readout));
    for (UINT field : {S::kWidthId, S::kHeightId, S::kResolutionId})
        EXPECT_EQ(::SendMessageA(Item(field), EM_GETLIMITTEXT, 0, 0), 7);
}

TEST_F(SizeResPaletteTest, TypedWidthAppliesAndLeavesTheFocusedFieldAlone)
{
    TestImage& image = OpenWithImage();
    ChooseUnit(S::kUnitId, 0);
    // Updates from opening and from the unit change are dropped, so only the typed width's own
    // redraw is counted.
    image.view->updates.clear();
    ::SetFocus(Item(S::kWidthId));
    ::SetWindowTextA(Item(S::kWidthId), "1504.0");
    EXPECT_EQ(Text(S::kWidthId), "1504.0") << "the field being typed in is not rewritten";
    // Height follows the width at the image's aspect ratio: 1504 / 3008 × 1960 = 980.
    EXPECT_EQ(Text(S::kHeightId), "980");
    EXPECT_TRUE(sizeRes.IsFieldValid(sizeres::Field::kWidth));
    EXPECT_EQ(std::string(sizeRes.GetReadout(S::kScaleReadout)), "50.0%");
    EXPECT_NEAR(image.record.sizeRes.GetPixelWidth(), 1504.0, 1e-9);
    ASSERT_FALSE(image.view->updates.empty()) << "applies at once";
    EXPECT_EQ(32u, image.view->updates.back().hints);

    // Not a number: red, and nothing changes.
    ::SetWindowTextA(Item(S::kWidthId), "abc");
    EXPECT_FALSE(sizeRes.IsFieldValid(sizeres::Field::kWidth));
    EXPECT_NEAR(image.record.sizeRes.GetPixelWidth(), 1504.0, 1e-9);
}

TEST_F(SizeResPaletteTest, RefusedWidthStaysRedUntilTheFieldIsLeft)
{
    TestImage& image = OpenWithImage();
    ChooseUnit(S::kUnitId, 0);
    ::SetFocus(Item(S::kWidthId));
    ::SetWindowTextA(Item(S::kWidthId), "999999");
    EXPECT_FALSE(sizeRes.IsFieldValid(sizeres::Field::kWidth));
    EXPECT_EQ(Text(S::kWidthId), "999999");
    // This is the width in force as an integer. The tiny addition keeps a value stored just under
    // a whole number from truncating one below it.
    const std::string inForce = std::to_string(static_cast<int64_t>(image.record.sizeRes.GetPixelWidth() + 1e-15));
    ::SetFocus(Item(S::kHeightId));
    // Leaving the field rewrites it with the width in force and clears its red state.
    EXPECT_EQ(Text(S::kWidthId), inForce);
    EXPECT_TRUE(sizeRes.IsFieldValid(sizeres::Field::kWidth));
}

TEST_F(SizeResPaletteTest, SettingsFilesOfBothFormsLoadAndOtherContainersAreRefused)
{
    TestImage& image = OpenWithImage();
    CQzSizeRes half(3008, 1960);
    half.SetPixelWidth(1504);

    // A bare blob.
    std::vector<uint8_t> blob(static_cast<size_t>(half.GetSize()));
    half.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    const std::string bare = Path("bare.qsr");
    // The temporary stream is closed, and its bytes flushed, at the end of this statement, before
    // the load reads the file.
    std::ofstream(bare, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), blob.size());
    EXPECT_TRUE(sizeRes.LoadSettings(bare.c_str(), nullptr, true));
    EXPECT_NEAR(image.record.sizeRes.GetPixelWidth(), 1504.0, 0.5);

    // A container with the size and resolution alone.
    const std::string container = Path("container.qsr");
    half.SetPixelWidth(752);
    // The writer's result must have id 0 for the test to go on.
    ASSERT_EQ(0u, WriteSettingsFile(container.c_str(), half).id);
    EXPECT_TRUE(sizeRes.LoadSettings(container.c_str(), nullptr, true));
    EXPECT_NEAR(image.record.sizeRes.GetPixelWidth(), 752.0, 0.5);
    // 752 of 3008 pixels is a quarter, shown as 25.0%.
    EXPECT_EQ(std::string(sizeRes.GetReadout(S::kScaleReadout)), "25.0%");

    // A container of the unsharp mask only.
    const std::string other = Path("other.qsr");
    CQzUSMList list;
    ASSERT_EQ(0u, WriteSettingsFile(other.c_str(), list, true).id);
    {
        MessageBoxScript boxes{{"not a valid Size/Resolution file", IDOK}};
        EXPECT_FALSE(sizeRes.LoadSettings(other.c_str(), nullptr, true));
        // Exactly one message box is raised for the refused file.
        EXPECT_EQ(1u, boxes.shown.size());
    }
    EXPECT_NEAR(image.record.sizeRes.GetPixelWidth(), 752.0, 0.5) << "kept as it was";
}

TEST_F(SizeResPaletteTest, ResetReachesEverySelectedImageAndItsSidecar)
{
    TestImage& a = host.AddImage();
    TestImage& b = host.AddImage();
    for (TestImage* image : {&a, &b}) {
        image->record.sizeRes = CQzSizeRes(3008, 1960);
        image->record.sizeRes.SetPixelWidth(1000);
    }
    host.Select({&a, &b});
    ASSERT_TRUE(sizeRes.Create(&host.Frame()));
    // Two images are selected and there is no single record, so the size fields are disabled;
    // reset still works through the host's selection.
    sizeRes.SetTarget(2, nullptr);
    EXPECT_FALSE(::IsWindowEnabled(Item(S::kWidthId)));
    sizeRes.ResetSettings();
    EXPECT_NEAR(a.record.sizeRes.GetPixelWidth(), 3008.0, 0.5);
    EXPECT_NEAR(b.record.sizeRes.GetPixelWidth(), 3008.0, 0.5);
    // Reset writes the sidecar of each selected image, index 0 then index 1.
    EXPECT_EQ(host.sidecarsWritten, (std::vector<int>{0, 1}));
}

}  // namespace
