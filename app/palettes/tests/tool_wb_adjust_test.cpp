/*
 * Tests the white balance palette on raw and non-raw targets. For a raw target, the red and blue
 * multipliers are shown relative to the ones the camera recorded, on sliders whose positions 0,
 * 1000 and 2000 stand for a tenth, one and ten times that value. The palette offers a gray point,
 * a light source with a colour temperature, or the recorded value, each kept in the record's mode.
 * The tests cover hand-over of a new target, presets and their mired ranges, the on flag's
 * redraws, preference changes, the drawn diagram, dropper sampling from the view, and settings
 * files. They also check that a retargeted palette draws exactly as a freshly made one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/core/engine/white_balance.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tests/raw_palette_test_util.h"
#include "app/palettes/tool_wb_adjust.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;
using namespace rawpaltest;
using W = CToolWBAdjust;
namespace fs = std::filesystem;

// This is the setting id the palette reads to decide whether the kelvin field shows. TearDown puts
// it back to 1, so a test that turns it off leaves nothing behind.
constexpr uint32_t kShowKelvin = 1072;
// The label after "Camera WB:".
constexpr UINT kRecordedValueLabel = 4;

// Builds a sampled pixel with 16-bit red, green and blue words, tagged with colour space 33.
VorlatPixel Colour16(uint16_t red, uint16_t green, uint16_t blue)
{
    VorlatPixel pixel{};
    pixel.colorSpace = 33;
    pixel.words[0] = red;
    pixel.words[1] = green;
    pixel.words[2] = blue;
    return pixel;
}

class WhiteBalancePaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // The global apply flag starts off; tests that need it on set it themselves.
        WhiteBalanceApplyFlag = false;
        host.Register(PaletteKind::WhiteBalance, &wb);
        folder = fs::temp_directory_path() / ("wb_palette_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        if (wb.IsOpen())
            wb.DestroyWindow();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        shell::SetIntSetting(kShowKelvin, 1);
        host.Stop();
        GuiTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder / name).string(); }

    // A raw image whose camera recorded red 2.0 and blue 1.5, shown at the recorded value.
    TestImage& RawImage()
    {
        // level1 and level2 hold the recorded multipliers the palette measures against. Mode 2
        // with gains equal to them is how the record stores the recorded value.
        TestImage& image = host.AddImage(32);
        image.record.level1 = 2.0;
        image.record.level2 = 1.5;
        image.record.whiteBalance.mode = 2;
        image.record.whiteBalance.gain1 = 2.0;
        image.record.whiteBalance.gain2 = 1.5;
        return image;
    }
    std::string ReadOut(UINT id) { return std::string(wb.GetLabelText(id)); }

    CPaletteTestHost host;
    CToolWBAdjust wb;
    fs::path folder;
};

TEST_F(WhiteBalancePaletteTest, AJpegOrTiffAloneShowsTheRecordedValueAndDisablesEverything)
{
    // Kinds 16 and 1 are tried in turn on one window, which is opened on the first pass.
    for (int32_t kind : {16, 1}) {
        SCOPED_TRACE(kind);
        TestImage& image = host.AddImage(kind);
        image.record.whiteBalanceOn = 1;
        image.record.whiteBalance.mode = 3;
        image.record.whiteBalance.lightSource = 770;
        image.record.whiteBalance.gain1 = 2.5;
        WhiteBalanceApplyFlag = true;
        if (!wb.IsOpen())
            ASSERT_TRUE(wb.Create(&host.Frame()));
        wb.SetTarget(1, &image.record);

        // Taking a non-raw target rewrites the record to mode 2 with both gains at 1.0 and turns
        // the global flag off, so nothing is adjusted.
        EXPECT_FALSE(WhiteBalanceApplyFlag);
        EXPECT_EQ(2u, image.record.whiteBalance.mode);
        EXPECT_EQ(1.0, image.record.whiteBalance.gain1);
        EXPECT_EQ(1.0, image.record.whiteBalance.gain2);
        EXPECT_EQ(1, Selection(wb, W::kMethodListId)) << "Set Color Temperature";
        EXPECT_EQ(1, Selection(wb, W::kLightSourceListId)) << "Recorded Value";
        EXPECT_EQ("1.00", Text(wb, W::kRedEditId));
        EXPECT_FALSE(Checked(wb, kApplyCheckId));
        for (UINT id : {static_cast<UINT>(kApplyCheckId), W::kLightSourceListId, W::kPresetListId,
                        W::kTemperatureSliderId, W::kTemperatureEditId, W::kRedSliderId, W::kRedEditId,
                        W::kBlueSliderId, W::kBlueEditId, W::kStartId, W::kSinglePointId, W::kAveragePointsId,
                        W::kRecordedGrayId})
            EXPECT_FALSE(Enabled(wb, id)) << id;
        EXPECT_FALSE(wb.CanEdit());
        // Enabling the palette afterwards still sends the view nothing.
        wb.SetEnabled(true, nullptr);
        EXPECT_TRUE(image.view->updates.empty()) << "nothing is applied to it";
    }
}

TEST_F(WhiteBalancePaletteTest, MultipliersShowRelativeToTheRecordedOnesAndRoundTripThroughTheSlider)
{
    TestImage& image = RawImage();
    image.record.whiteBalance.mode = 1;
    image.record.whiteBalance.gain1 = 1.0;  // half the recorded red
    image.record.whiteBalance.gain2 = 1.5;
    image.record.whiteBalanceOn = 1;
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    EXPECT_EQ(0, Selection(wb, W::kMethodListId)) << "Set Gray Point";
    // Mode 1 shows the multiplier sliders and hides the light-source list.
    EXPECT_TRUE(Visible(wb, W::kRedSliderId));
    EXPECT_FALSE(Visible(wb, W::kLightSourceListId));
    // A red of 1.0 against a recorded 2.0 is a ratio of 0.5, which is position 699 and text 0.50.
    EXPECT_EQ(699, SliderPos(wb, W::kRedSliderId));
    EXPECT_EQ("0.50", Text(wb, W::kRedEditId));
    EXPECT_EQ(1000, SliderPos(wb, W::kBlueSliderId));
    EXPECT_EQ("1.00", Text(wb, W::kBlueEditId));
    EXPECT_TRUE(image.view->updates.empty()) << "taking the target applies nothing";

    // The slider's ends are a tenth and ten times the recorded value; its
    // position comes back from the multiplier it gave.
    const struct {
        int position;
        double red;
        const char* text;
    } moves[] = {{0, 0.2, "0.10"}, {2000, 20.0, "10.00"}, {1000, 2.0, "1.00"}, {1301, 4.0, "2.00"}};
    // Position 0 gives 0.1 × 2.0 = 0.2, position 2000 gives 20.0, position 1000 gives the recorded
    // 2.0, and position 1301 gives twice it, 4.0. The text shows the ratio, not the gain.
    for (const auto& m : moves) {
        SCOPED_TRACE(m.position);
        MoveSlider(wb, W::kRedSliderId, m.position);
        EXPECT_NEAR(m.red, image.record.whiteBalance.gain1, m.red * 1e-3);
        EXPECT_EQ(m.text, Text(wb, W::kRedEditId));
        EXPECT_EQ(1u, image.record.whiteBalance.mode);
        // UpdateControls recomputes the slider from the record, so the position must come back
        // unchanged.
        wb.UpdateControls();
        EXPECT_EQ(m.position, SliderPos(wb, W::kRedSliderId));
    }
    // A typed value: the slider follows, the record takes it times the reference.
    Type(wb, W::kBlueEditId, "2");
    // A typed 2 against the recorded blue of 1.5 stores 3.0, and the slider lands where red's
    // ratio of 2 did, at 1301.
    EXPECT_NEAR(3.0, image.record.whiteBalance.gain2, 1e-12);
    EXPECT_EQ(1301, SliderPos(wb, W::kBlueSliderId));
    Type(wb, W::kBlueEditId, "1.019");
    EXPECT_NEAR(1.01 * 1.5, image.record.whiteBalance.gain2, 1e-12) << "two decimals, truncated";
    EXPECT_EQ(image.record.whiteBalance.gain2, wb.GetSettings().gain2) << "the own copy follows";
    EXPECT_TRUE(wb.ApplyPending());
}

TEST_F(WhiteBalancePaletteTest, HandOverHoldsMultipliersNearTheRecordedOnes)
{
    struct Case {
        const char* what;
        double level1, gain1, held;
        int slider;
    } cases[] = {
        {"20 times the recorded red", 2.0, 40.0, 20.0, 2000},
        {"a twentieth of it", 2.0, 0.1, 0.2, 0},
        {"within the range", 2.0, 3.0, 3.0, 1176},
        {"a recorded red of 0 and none stored", 0.0, 0.0, 1.0, 1000},
        {"a recorded red of 0, a stored 5", 0.0, 5.0, 5.0, 1698},
        {"an infinite red", 2.0, std::numeric_limits<double>::infinity(), 20.0, 2000},
    };
    ASSERT_TRUE(wb.Create(&host.Frame()));
    // Each case gets a fresh raw image. Hand-over clamps the red ratio to between 0.1 and 10 of
    // the recorded red. For example, 40 / 2 = 20 is held at 10 × 2 = 20, and 0.1 / 2 = 0.05 is
    // raised to 0.2. A red of 3.0 passes through as a ratio of 1.5, at position 1176.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage& image = RawImage();
        // A recorded red of 0 gives no reference. A stored 0 then becomes 1.0 at the middle
        // position, while a stored 5 is kept.
        image.record.level1 = c.level1;
        image.record.whiteBalance.mode = 1;
        image.record.whiteBalance.gain1 = c.gain1;
        image.record.whiteBalanceOn = 1;
        wb.SetTarget(1, &image.record);
        EXPECT_DOUBLE_EQ(c.held, image.record.whiteBalance.gain1);
        EXPECT_EQ(c.slider, SliderPos(wb, W::kRedSliderId));
    }
    // A red that is not a number shows as the recorded value and stays as stored.
    {
        TestImage& odd = RawImage();
        odd.record.whiteBalance.mode = 1;
        odd.record.whiteBalance.gain1 = std::numeric_limits<double>::quiet_NaN();
        wb.SetTarget(1, &odd.record);
        EXPECT_TRUE(std::isnan(odd.record.whiteBalance.gain1));
        EXPECT_EQ(1000, SliderPos(wb, W::kRedSliderId));
        EXPECT_EQ("1.00", Text(wb, W::kRedEditId));
    }
    // What is saved is what the palette holds.
    TestImage& image = RawImage();
    image.record.whiteBalance.mode = 1;
    image.record.whiteBalance.gain1 = 40.0;
    wb.SetTarget(1, &image.record);
    const std::string file = Path("held.qwb");
    ASSERT_TRUE(wb.WriteSettingsFile(file.c_str()));
    CQzWBAdjustment read;
    bool stored = false, flag = false;
    ASSERT_EQ(0, wb.ReadSettingsFile(file.c_str(), read, &stored, &flag));
    // The 40 against the recorded 2.0 was clamped to 20 when the target was taken, and 20 is what
    // was written.
    EXPECT_DOUBLE_EQ(20.0, read.gain1);
}

TEST_F(WhiteBalancePaletteTest, StandardFluorescentSelectsCoolWhiteAndItsMiredRange)
{
    TestImage& image = RawImage();
    image.record.whiteBalanceOn = 1;
    WhiteBalanceApplyFlag = true;
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    // Mode 2, the recorded value, has no temperature to adjust.
    EXPECT_FALSE(Enabled(wb, W::kTemperatureSliderId)) << "mode 2";
    Choose(wb, W::kLightSourceListId, 4);  // "Standard Fluorescent"

    const CQzWBAdjustment& settings = image.record.whiteBalance;
    // The choice stores mode 3, light source 770 and its 4100 K default, and it selects preset
    // item 10251.
    EXPECT_EQ(3u, settings.mode);
    EXPECT_EQ(770u, settings.lightSource);
    EXPECT_EQ(4100u, settings.colourTemperature);
    EXPECT_EQ(10251u, SelectedData(wb, W::kPresetListId));
    int low = 0, high = 0;
    // The slider counts in mireds, a million over kelvin, so 193 and 293 stand for about 5181 K
    // and 3412 K. That is the same kelvin range the edit accepts.
    SliderRange(wb, W::kTemperatureSliderId, &low, &high);
    EXPECT_EQ(193, low);
    EXPECT_EQ(293, high);
    // The temperature edit is a CQzEdit, found through MFC's permanent handle map, and its integer
    // range is read back from it.
    CQzEdit* edit = static_cast<CQzEdit*>(CWnd::FromHandlePermanent(Item(wb, W::kTemperatureEditId)));
    ASSERT_NE(nullptr, edit);
    int kelvinLow = 0, kelvinHigh = 0;
    edit->GetIntRange(&kelvinLow, &kelvinHigh);
    EXPECT_EQ(3412, kelvinLow);
    EXPECT_EQ(5181, kelvinHigh);
    EXPECT_EQ("4100", Text(wb, W::kTemperatureEditId));
    double red = 0, blue = 0;
    // The gains must be exactly the ones the engine gives for this source and temperature.
    GetWBModeGains(770, 4100, &red, &blue);
    EXPECT_DOUBLE_EQ(red, settings.gain1);
    EXPECT_DOUBLE_EQ(blue, settings.gain2);
    // With a light source chosen, the temperature slider and the preset list become enabled.
    EXPECT_TRUE(Enabled(wb, W::kTemperatureSliderId));
    EXPECT_TRUE(Enabled(wb, W::kPresetListId));
    ASSERT_EQ(1u, image.view->updates.size()) << "a preset applies at once";
    // The redraw is sent at once, with hint value 256.
    EXPECT_EQ(256u, image.view->updates[0].hints);

    // The fine adjustment: the slider's left end is the range's lowest kelvin.
    MoveSlider(wb, W::kTemperatureSliderId, 193);
    // Position 193 gives 3412 K, not the 5181 K its mired value would suggest, because the slider
    // runs reversed so that kelvin rises to the right.
    EXPECT_EQ(3412u, settings.colourTemperature);
    GetWBModeGains(770, 3412, &red, &blue);
    EXPECT_DOUBLE_EQ(red, settings.gain1);
    EXPECT_TRUE(wb.ApplyPending()) << "deferred";
    // A typed kelvin beyond the range is held at its end.
    Type(wb, W::kTemperatureEditId, "9000");
    // 9000 is above 5181, so the record takes 5181 and the slider goes to its right end, 293.
    EXPECT_EQ(5181u, settings.colourTemperature);
    EXPECT_EQ(293, SliderPos(wb, W::kTemperatureSliderId));

    // Flash has no preset items: the list is disabled.
    Choose(wb, W::kLightSourceListId, 6);
    EXPECT_EQ(1280u, settings.lightSource);
    EXPECT_FALSE(Enabled(wb, W::kPresetListId));
    // Back on a fluorescent source, the item the user had is remembered.
    Choose(wb, W::kLightSourceListId, 5);
    Choose(wb, W::kPresetListId, 0);
    EXPECT_EQ(1024u, settings.lightSource);
    Choose(wb, W::kLightSourceListId, 3);
    EXPECT_EQ(512u, settings.lightSource) << "Daylight remembers Direct sunlight";
    Choose(wb, W::kLightSourceListId, 5);
    EXPECT_EQ(1024u, settings.lightSource);
    // Returning to source 5 restores the chosen item's 1024 and 3000 K instead of the source's
    // default.
    EXPECT_EQ(3000u, settings.colourTemperature);
}

TEST_F(WhiteBalancePaletteTest, ShowingStoredSettingsKeepsThemAsStored)
{
    TestImage& image = RawImage();
    image.record.whiteBalance.mode = 3;
    image.record.whiteBalance.lightSource = 770;
    image.record.whiteBalance.colourTemperature = 4300;
    image.record.whiteBalance.gain1 = 1.9;
    image.record.whiteBalance.gain2 = 1.7;
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    // Mode-3 settings read on hand-over are not recomputed from the preset, so 4300 K and the
    // gains 1.9 and 1.7 stay.
    EXPECT_EQ(4300u, image.record.whiteBalance.colourTemperature);
    EXPECT_EQ(1.9, image.record.whiteBalance.gain1);
    EXPECT_EQ(1.7, image.record.whiteBalance.gain2);
    EXPECT_EQ("4300", Text(wb, W::kTemperatureEditId));
    EXPECT_EQ(10251u, SelectedData(wb, W::kPresetListId));

    // Settings the palette cannot show become a gray point.
    TestImage& odd = RawImage();
    odd.record.whiteBalance.mode = 3;
    odd.record.whiteBalance.lightSource = 999;
    wb.SetTarget(1, &odd.record);
    // The palette knows no light source 999, so the record is switched to mode 1 and the gray
    // point method shows.
    EXPECT_EQ(1u, odd.record.whiteBalance.mode);
    EXPECT_EQ(0, Selection(wb, W::kMethodListId));
}

TEST_F(WhiteBalancePaletteTest, TurningItOnOrOffRedrawsOnlyWhenNotTheRecordedValue)
{
    TestImage& image = RawImage();
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    ClickCheck(wb, kApplyCheckId, true);
    EXPECT_TRUE(WhiteBalanceApplyFlag);
    EXPECT_EQ(1u, image.record.whiteBalanceOn);
    ClickCheck(wb, kApplyCheckId, false);
    EXPECT_TRUE(image.view->updates.empty()) << "mode 2 looks the same either way";
    image.record.whiteBalance.mode = 1;
    ClickCheck(wb, kApplyCheckId, true);
    // Mode 1 is not the recorded value, so each switch of the check redraws once.
    EXPECT_EQ(1u, image.view->updates.size());
    ClickCheck(wb, kApplyCheckId, false);
    EXPECT_EQ(2u, image.view->updates.size());
}

TEST_F(WhiteBalancePaletteTest, RecordedGrayPointAndResetGoBackToTheCamera)
{
    TestImage& image = RawImage();
    image.record.whiteBalance.mode = 3;
    image.record.whiteBalance.lightSource = 256;
    image.record.whiteBalance.gain1 = 1.2;
    image.record.whiteBalanceOn = 1;
    WhiteBalanceApplyFlag = true;
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    // The button sets the gray point to the recorded gains, 2.0 and 1.5, which is the slider's
    // middle, and it applies once.
    Command(wb, W::kRecordedGrayId, BN_CLICKED);
    EXPECT_EQ(1u, image.record.whiteBalance.mode);
    EXPECT_EQ(2.0, image.record.whiteBalance.gain1);
    EXPECT_EQ(1.5, image.record.whiteBalance.gain2);
    EXPECT_EQ(1000, SliderPos(wb, W::kRedSliderId));
    ASSERT_EQ(1u, image.view->updates.size());

    image.record.whiteBalance.gain1 = 3.0;
    wb.ResetSettings();
    // Reset goes back to mode 2 with the recorded red, even though gain1 had been changed to 3.0.
    EXPECT_EQ(2u, image.record.whiteBalance.mode);
    EXPECT_EQ(2.0, image.record.whiteBalance.gain1);
    EXPECT_EQ(1, Selection(wb, W::kLightSourceListId));
    EXPECT_EQ(2u, image.view->updates.size()) << "reset applies at once";
}

TEST_F(WhiteBalancePaletteTest, PreferencesMessageRereadsShowKelvin)
{
    TestImage& image = RawImage();
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    EXPECT_TRUE(Visible(wb, W::kTemperatureEditId));
    shell::SetIntSetting(kShowKelvin, 0);
    EXPECT_TRUE(Visible(wb, W::kTemperatureEditId)) << "until the preferences are closed";
    // The palette rereads the setting only when it gets this message, and its handler returns 0.
    EXPECT_EQ(0, wb.SendMessage(W::kPreferencesChanged, 0, 0));
    EXPECT_FALSE(Visible(wb, W::kTemperatureEditId));
    EXPECT_TRUE(Visible(wb, W::kLightSourceListId));
    shell::SetIntSetting(kShowKelvin, 1);
    wb.SendMessage(W::kPreferencesChanged, 0, 0);
    EXPECT_TRUE(Visible(wb, W::kTemperatureEditId));
}

TEST_F(WhiteBalancePaletteTest, DiagramDrawsBothLinesFromTheBottomLeftCorner)
{
    TestImage& image = RawImage();
    image.record.whiteBalance.mode = 1;
    image.record.whiteBalance.gain1 = 1.0;  // red 0.5: to (80, 40)
    image.record.whiteBalance.gain2 = 3.0;  // blue 2.0: to (40, 0)
    image.record.whiteBalanceOn = 1;
    WhiteBalanceApplyFlag = true;
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    // GetDiagram returns the bitmap the palette drew. The test selects it into a memory DC only to
    // read pixels, then puts it back before deleting the DC.
    HBITMAP diagram = wb.GetDiagram();
    ASSERT_NE(nullptr, diagram);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, diagram);
    EXPECT_EQ(RGB(255, 255, 255), ::GetPixel(dc, 10, 10));
    EXPECT_EQ(RGB(0, 0, 0), ::GetPixel(dc, 0, 30)) << "the frame";
    EXPECT_EQ(RGB(255, 0, 0), ::GetPixel(dc, 60, 50)) << "red halfway up at the right";
    EXPECT_EQ(RGB(0, 0, 255), ::GetPixel(dc, 20, 40)) << "blue reaching the top at 40";
    ::SelectObject(dc, old);
    ::DeleteDC(dc);

    // The palette as the user sees it, kept for review.
    const fs::path scratch = fs::path(TESS_SCRATCH_DIR);
    fs::create_directories(scratch);
    EXPECT_TRUE(clx::test::CaptureWindow(wb.m_hWnd, true).SaveBmp((scratch / "white_balance_palette.bmp").string()));
}

TEST_F(WhiteBalancePaletteTest, GrayPointSamplingAveragesAndEndsAsTheModeSays)
{
    TestImage& image = RawImage();
    image.record.whiteBalanceOn = 1;
    WhiteBalanceApplyFlag = true;
    // The frame on the left with the image; the palette well right of it.
    host.Frame().SetWindowPos(nullptr, 0, 0, 420, 360, SWP_NOZORDER | SWP_NOACTIVATE);
    host.ShowView(image, RECT{10, 10, 310, 250});
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetWindowPos(nullptr, 500, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Pending messages are processed so the windows are in place before the hit test below.
    PumpUntilIdle();
    wb.SetTarget(1, &image.record);

    // No active view: nothing starts.
    Command(wb, W::kStartId, BN_CLICKED);
    EXPECT_FALSE(wb.IsSampling());

    // Sampling needs the host's active view to be this image's view.
    host.activeView = image.view.get();
    // A point on the view, in the palette's client coordinates.
    POINT onView{150, 150};
    ::ClientToScreen(image.view->m_hWnd, &onView);
    ::ScreenToClient(wb.m_hWnd, &onView);
    // The palette takes mouse positions in its own client coordinates, so the point on the view is
    // mapped there through screen coordinates.
    const LPARAM at = MAKELPARAM(onView.x, onView.y);
    POINT screen{150, 150};
    ::ClientToScreen(image.view->m_hWnd, &screen);
    ASSERT_EQ(image.view->m_hWnd, ::WindowFromPoint(screen)) << "nothing covers the view";

    ClickCheck(wb, W::kAveragePointsId, true);
    Command(wb, W::kStartId, BN_CLICKED);
    ASSERT_TRUE(wb.IsSampling());
    // Sampling switches the host to cursor mode 5, and it goes back to 1 when sampling ends.
    EXPECT_EQ(5, host.cursorMode);
    EXPECT_EQ("Stop", Text(wb, W::kStartId));
    EXPECT_EQ(1u, image.record.whiteBalance.mode) << "the gray point method";
    EXPECT_FALSE(Enabled(wb, W::kLightSourceListId));
    // Moving over the image shows its colour on the 0..255 scale.
    image.view->sample = Colour16(32768, 65535, 256);
    wb.SendMessage(WM_MOUSEMOVE, 0, at);
    // The 16-bit words 32768, 65535 and 256 read out as 128, 255 and 1.
    EXPECT_EQ("128", ReadOut(1));
    EXPECT_EQ("255", ReadOut(2));
    EXPECT_EQ("1", ReadOut(3));

    // Greens over reds of 1.004, 1.006, 1.008; blues of 2.0 each: the means
    // truncated to two decimals.
    const VorlatPixel samples[] = {Colour16(10000, 10040, 5020), Colour16(10000, 10060, 5030),
                                   Colour16(10000, 10080, 5040)};
    image.view->sampledAt.clear();
    for (const VorlatPixel& sample : samples) {
        image.view->sample = sample;
        wb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    }
    EXPECT_TRUE(wb.IsSampling()) << "averaging goes on";
    // The green-over-red ratios average to (1.004 + 1.006 + 1.008) / 3 = 1.006, which truncates to
    // 1.00.
    EXPECT_DOUBLE_EQ(1.00, image.record.whiteBalance.gain1);
    EXPECT_DOUBLE_EQ(2.00, image.record.whiteBalance.gain2);
    ASSERT_EQ(3u, image.view->sampledAt.size());
    // Samples are taken where each press landed, mapped back to the view's own point (150, 150).
    EXPECT_EQ(150, image.view->sampledAt[0].x);
    EXPECT_EQ(150, image.view->sampledAt[0].y);
    EXPECT_TRUE(wb.ApplyPending()) << "averaging applies once the user pauses";
    // A press that gives no colour changes nothing and ends the dropper.
    image.view->sample.reset();
    wb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_FALSE(wb.IsSampling());
    EXPECT_DOUBLE_EQ(1.00, image.record.whiteBalance.gain1);
    EXPECT_EQ(1, host.cursorMode) << "the mouse tool comes back";
    EXPECT_EQ("Start", Text(wb, W::kStartId));

    // One sample per Start in single-point mode, applied at once; a zero red gives 10.
    ClickCheck(wb, W::kSinglePointId, true);
    Command(wb, W::kStartId, BN_CLICKED);
    ASSERT_TRUE(wb.IsSampling());
    image.view->updates.clear();
    image.view->sample = Colour16(0, 8000, 4000);
    wb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_FALSE(wb.IsSampling());
    EXPECT_DOUBLE_EQ(10.0, image.record.whiteBalance.gain1);
    EXPECT_DOUBLE_EQ(2.0, image.record.whiteBalance.gain2);
    ASSERT_FALSE(image.view->updates.empty());
    // Single point applies at once, with hint value 256, while green over blue gives 8000 / 4000 =
    // 2.0.
    EXPECT_EQ(256u, image.view->updates.back().hints);

    // A press anywhere else ends single-point sampling without a sample.
    Command(wb, W::kStartId, BN_CLICKED);
    ASSERT_TRUE(wb.IsSampling());
    image.view->sampledAt.clear();
    // The point (2, 2) in the palette's client area is off the view.
    wb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_FALSE(wb.IsSampling());
    EXPECT_TRUE(image.view->sampledAt.empty());

    // Escape ends sampling too.
    Command(wb, W::kStartId, BN_CLICKED);
    ASSERT_TRUE(wb.IsSampling());
    MSG escape{};
    escape.hwnd = wb.m_hWnd;
    escape.message = WM_KEYDOWN;
    escape.wParam = VK_ESCAPE;
    // Escape reaches the palette through PreTranslateMessage, which consumes it and restores
    // cursor mode 1.
    EXPECT_TRUE(wb.PreTranslateMessage(&escape));
    EXPECT_FALSE(wb.IsSampling());
    EXPECT_EQ(1, host.cursorMode);
}

TEST_F(WhiteBalancePaletteTest, SampleReadOutsShowAndBlank)
{
    ASSERT_TRUE(wb.Create(&host.Frame()));
    // The value 0xFFFFFFFF leaves the third readout blank.
    wb.ShowSampleValues(12, 200, 0xFFFFFFFFu);
    EXPECT_EQ("12", ReadOut(1));
    EXPECT_EQ("200", ReadOut(2));
    EXPECT_EQ("", ReadOut(3));
    wb.DestroyWindow();
    wb.ShowSampleValues(1, 2, 3);  // no window: nothing happens
}

TEST_F(WhiteBalancePaletteTest, FilesRoundTripAndAForeignFileIsRefused)
{
    TestImage& image = RawImage();
    image.record.whiteBalance.mode = 3;
    image.record.whiteBalance.lightSource = 513;
    image.record.whiteBalance.colourTemperature = 7600;
    image.record.whiteBalance.gain1 = 2.4;
    image.record.whiteBalance.gain2 = 1.1;
    image.record.whiteBalanceOn = 1;
    ASSERT_TRUE(wb.Create(&host.Frame()));
    wb.SetTarget(1, &image.record);
    const std::string file = Path("shade.qwb");
    ASSERT_TRUE(wb.WriteSettingsFile(file.c_str()));

    TestImage& second = RawImage();
    wb.SetTarget(1, &second.record);
    // Loading onto a second raw image replaces its mode, source, temperature and gains, and the
    // controls show them.
    ASSERT_TRUE(wb.LoadSettings(file.c_str(), nullptr, false));
    EXPECT_EQ(3u, second.record.whiteBalance.mode);
    EXPECT_EQ(513u, second.record.whiteBalance.lightSource);
    EXPECT_EQ(7600u, second.record.whiteBalance.colourTemperature);
    EXPECT_EQ(2.4, second.record.whiteBalance.gain1);
    EXPECT_EQ(1u, second.record.whiteBalanceOn) << "the flag the file stored";
    EXPECT_EQ("7600", Text(wb, W::kTemperatureEditId));
    EXPECT_EQ(9423u, SelectedData(wb, W::kPresetListId)) << "Shade";

    // Noise reduction levels are no white balance.
    const std::string other = Path("levels.qnr");
    {
        CQzNoiseReduction levels;
        // A default noise reduction blob is written bare, the same form as that palette's own
        // files.
        std::vector<uint8_t> bytes(static_cast<size_t>(levels.GetSize()));
        levels.GetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        FILE* out = std::fopen(other.c_str(), "wb");
        ASSERT_NE(nullptr, out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    {
        MessageBoxScript boxes{{"not a valid White Balance file", IDOK}};
        EXPECT_FALSE(wb.LoadSettings(other.c_str(), nullptr, true));
    }
    // The refused load left the second image's light source as the first file had set it.
    EXPECT_EQ(513u, second.record.whiteBalance.lightSource);
}

TEST_F(WhiteBalancePaletteTest, AfterItsTargetChangesThePaletteLooksAsOneMadeForThatTarget)
{
    // A gray-point image and one at the recorded value: each switch of the
    // target switches the method, and the labels and controls of the two
    // methods share one place.
    TestImage& grayPoint = RawImage();
    grayPoint.record.whiteBalance.mode = 1;
    grayPoint.record.whiteBalanceOn = 1;
    TestImage& recorded = RawImage();
    recorded.record.whiteBalanceOn = 1;
    // The recorded-value label shows shooting field 1019, which is "Cloudy" for the recorded
    // image.
    grayPoint.record.shooting.AddField("Auto", 1019);
    recorded.record.shooting.AddField("Cloudy", 1019);
    WhiteBalanceApplyFlag = true;
    const auto picture = [this] { return clx::test::CaptureWindow(wb.m_hWnd, false); };
    // As the palette draws itself when it is made for the target.
    const auto fresh = [&](TestImage& image) {
        // Destroying the window first means it is made with the target already set, so its first
        // paint becomes the reference.
        if (wb.IsOpen())
            wb.DestroyWindow();
        wb.SetTarget(1, &image.record);
        EXPECT_TRUE(wb.Create(&host.Frame()));
        PumpUntilIdle();
        return picture();
    };
    const clx::test::Image freshGray = fresh(grayPoint);
    // This leaves the window open on the recorded image, so the loop's first step switches method.
    const clx::test::Image freshRecorded = fresh(recorded);
    EXPECT_EQ("Cloudy", ReadOut(kRecordedValueLabel)) << "the palette opened for an image shows what the camera recorded";

    const fs::path scratch = fs::path(TESS_SCRATCH_DIR);
    fs::create_directories(scratch);
    int step = 0;
    // The targets alternate so that every step switches from one method to the other.
    for (TestImage* image : {&grayPoint, &recorded, &grayPoint, &recorded}) {
        SCOPED_TRACE(step);
        wb.SetTarget(1, &image->record);
        PumpUntilIdle();
        const clx::test::Image now = picture();
        const clx::test::Image& expected = image == &grayPoint ? freshGray : freshRecorded;
        ASSERT_EQ(expected.width, now.width);
        ASSERT_EQ(expected.height, now.height);
        // Counts the pixels that differ from the fresh picture; only a picture that differs is
        // saved, named by its step number.
        size_t differing = 0;
        for (size_t i = 0; i < now.pixels.size(); ++i)
            differing += now.pixels[i] != expected.pixels[i] ? 1 : 0;
        EXPECT_EQ(0u, differing) << "pixels left over from the other method or a label not drawn";
        if (differing)
            now.SaveBmp((scratch / ("white_balance_after_target_" + std::to_string(step) + ".bmp")).string());
        ++step;
    }
    EXPECT_TRUE(clx::test::CaptureWindow(wb.m_hWnd, true).SaveBmp((scratch / "white_balance_recorded.bmp").string()));
    // The palette switches back to the gray point before the second capture, so there is a picture
    // of each method.
    wb.SetTarget(1, &grayPoint.record);
    EXPECT_TRUE(clx::test::CaptureWindow(wb.m_hWnd, true).SaveBmp((scratch / "white_balance_gray_point.bmp").string()));
}

}  // namespace
