/*
 * Tests of the curves palette on a test host, with an image view inside the frame and the palette
 * moved well to its right, so a click can land on either. Helpers look controls up by dialog id,
 * type into fields and send the kill-focus and click notifications a real control would. They also
 * turn screen points into palette client points, since an active dropper has captured the mouse.
 * Tests cover field limits, channel choice, the three droppers and the keys that end them, and
 * proportional sizing. Others cover apply timing while dragging, resets and automatic levels,
 * which controls are enabled, and a curve saved from one image and loaded onto another.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/core/palette_model/curves_layout.h"
#include "app/core/palette_model/curves_values.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tool_color_adjust.h"
#include "app/palettes/tool_curves.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;

namespace fs = std::filesystem;

constexpr UINT kOutputWhite = curves::kFieldOutputWhite;
constexpr UINT kOutputBlack = curves::kFieldOutputBlack;
constexpr UINT kInputBlack = curves::kFieldInputBlack;
constexpr UINT kGamma = curves::kFieldGamma;
constexpr UINT kInputWhite = curves::kFieldInputWhite;

// Builds the pixel the view returns when sampled: colour space 32, with red, green and blue in
// bytes 0 to 2 and everything else zero.
VorlatPixel Rgb8(uint8_t red, uint8_t green, uint8_t blue)
{
    VorlatPixel pixel{};
    pixel.colorSpace = 32;
    pixel.bytes[0] = red;
    pixel.bytes[1] = green;
    pixel.bytes[2] = blue;
    return pixel;
}

// Holds Shift (or nothing) in this thread's key state while it lives.
class HeldShift {
public:
    // The whole key state is saved first so the destructor puts it back exactly. Control is
    // cleared as well, so only Shift differs between cases.
    explicit HeldShift(bool down)
    {
        ::GetKeyboardState(saved_);
        BYTE keys[256];
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
    }
    ~HeldShift() { ::SetKeyboardState(saved_); }

private:
    // This thread's key state from before construction, restored on destruction.
    BYTE saved_[256];
};

class CurvesPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        CurvesApplyFlag = false;
        ColorBalanceApplyFlag = false;
        host.Register(PaletteKind::Curves, &curves);
        host.Register(PaletteKind::ColourBalance, &colour);
        // The frame on the left with the image; the palette well right of it.
        host.Frame().SetWindowPos(nullptr, 0, 0, 420, 360, SWP_NOZORDER | SWP_NOACTIVATE);
        image = &host.AddImage(32);
        image->record.curvesOn = 1;
        host.ShowView(*image, {10, 10, 310, 250});
        host.activeView = image->view.get();
        // Mode 2 is the starting mouse tool, and the dropper tests expect it back once a dropper
        // ends.
        host.cursorMode = 2;
        ASSERT_TRUE(curves.Create(&host.Frame()));
        curves.SetWindowPos(nullptr, 500, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        curves.SetTarget(1, &image->record);
        PumpUntilIdle();
    }
    void TearDown() override
    {
        // Either palette may be open, and each is destroyed before the host stops.
        if (curves.IsOpen())
            curves.DestroyWindow();
        if (colour.IsOpen())
            colour.DestroyWindow();
        host.Stop();
        GuiTest::TearDown();
    }

    HWND Control(UINT id) const { return ::GetDlgItem(curves.m_hWnd, static_cast<int>(id)); }
    std::string Text(UINT id) const
    {
        char text[64] = {};
        ::GetWindowTextA(Control(id), text, sizeof text);
        return text;
    }
    // The field's own validity mark, which the cases below show turning false when typed text was
    // limited or rejected.
    bool Valid(UINT id) { return curves.Field(id).IsValid(); }
    void Type(UINT id, const char* text) { ::SetWindowTextA(Control(id), text); }
    // Sends the EN_KILLFOCUS an edit control sends on losing focus, which makes the palette
    // rewrite the field from the stored value.
    void Leave(UINT id) { curves.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(Control(id))); }
    void Press(UINT id) { curves.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(Control(id))); }
    // The working parameter set of one channel: id 0 is the master and ids 1 to 3 are red, green
    // and blue, the order the dropper cases index by.
    const LutParameterSet& Channel(uint32_t id) { return image->record.curves.GetToneChannelById(id)->GetWorkingSet(); }
    // A left click at a screen point, as the captured palette receives it.
    void ClickAt(POINT screen)
    {
        // An active dropper has captured the mouse, so the palette receives a click anywhere on
        // screen in its own client coordinates, even points outside its window.
        POINT client = screen;
        ::ScreenToClient(curves.m_hWnd, &client);
        curves.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    }
    POINT ViewCentre() const
    {
        RECT rect{};
        ::GetWindowRect(image->view->m_hWnd, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    CPaletteTestHost host;
    CToolCurves curves;
    CToolColorAdjust colour;
    TestImage* image = nullptr;
};

TEST_F(CurvesPaletteTest, TypedFieldsAreLimitedKeptApartAndShownAsStoredWhenLeft)
{
    // The cases run in order on shared state, and values are stored as fractions of 255. The third
    // case types 200 into input black while channel 0's input white is already 200, so it stores
    // 200/255 - 0.01 = 0.7743, which shows as 197 (0.7743 x 255 = 197.45). Output black 255
    // against white 1.0 stores 0.99, which shows as 252. The first case clamps to 1.0, the value
    // already held, so nothing is applied.
    struct Case {
        const char* what;
        int channel;
        UINT field;
        const char* typed;
        double stored;  // the field's value afterwards
        bool valid;
        const char* shownAfterLeaving;
        bool applied;
    } cases[] = {
        {"input white beyond 255", 0, kInputWhite, "300", 1.0, false, "255", false},
        {"input white within", 0, kInputWhite, "200", 200 / 255.0, true, "200", true},
        {"input black on input white", 0, kInputBlack, "200", 200 / 255.0 - 0.01, false, "197", true},
        {"output black on output white", 2, kOutputBlack, "255", 1.0 - 0.01, false, "252", true},
        {"output white", 1, kOutputWhite, "128", 128 / 255.0, true, "128", true},
        {"gamma with two decimals", 3, kGamma, "0.29", 0.29, true, "0.29", true},
        {"gamma beyond its range", 3, kGamma, "9", 6.0, false, "6.00", true},
        {"not a number", 1, kInputBlack, "abc", 0.0, false, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        curves.SelectChannel(c.channel);
        // The update count before typing, so each case checks only its own apply.
        const size_t updates = image->view->updates.size();
        Type(c.field, c.typed);
        const CQzLutChannel& channel = *image->record.curves.GetToneChannelById(static_cast<uint32_t>(c.channel));
        EXPECT_NEAR(curves::FieldValue(channel, c.field), c.stored, 1e-12);
        EXPECT_EQ(Valid(c.field), c.valid);
        EXPECT_EQ(image->view->updates.size(), updates + (c.applied ? 1 : 0)) << "applied at once when it changed";
        Leave(c.field);
        EXPECT_EQ(Text(c.field), c.shownAfterLeaving);
        // Leaving always marks the field valid again, because it now shows the stored value.
        EXPECT_TRUE(Valid(c.field));
    }
    // The palette's own copy followed the image: it shows the same without one.
    curves.SetTarget(0, nullptr);
    curves.SelectChannel(3);
    EXPECT_EQ("6.00", Text(kGamma));
    curves.SelectChannel(2);
    EXPECT_EQ("252", Text(kOutputBlack));
}

TEST_F(CurvesPaletteTest, ChannelChoiceShowsThatChannelsValuesAndIgnoresOthers)
{
    // Channel 2's input white is changed on the record directly, and UpdateControls re-reads it
    // before the channel is chosen.
    image->record.curves.GetToneChannelById(2)->EditWorkingSet().inputWhite = 100 / 255.0;
    curves.UpdateControls();
    curves.SelectChannel(2);
    EXPECT_EQ(2, image->record.curves.GetCurrentChannelId());
    EXPECT_EQ(2, ::SendMessageA(Control(CToolCurves::kChannelList), CB_GETCURSEL, 0, 0));
    EXPECT_EQ("100", Text(kInputWhite));
    EXPECT_EQ(0u, curves.Editor().GetDisplayFlags() & kLutShowOtherCurves) << "a colour channel alone";
    // 4 and -1 lie outside the ids 0 to 3 and are ignored: the current channel and field stay as
    // they were.
    curves.SelectChannel(4);
    curves.SelectChannel(-1);
    EXPECT_EQ(2, image->record.curves.GetCurrentChannelId());
    EXPECT_EQ("100", Text(kInputWhite));
    curves.SelectChannel(0);
    EXPECT_EQ("255", Text(kInputWhite));
    EXPECT_NE(0u, curves.Editor().GetDisplayFlags() & kLutShowOtherCurves) << "the master shows the others";
}

TEST_F(CurvesPaletteTest, DroppersSetTheLevelsFromTheSampledColour)
{
    // Every sample the view takes returns this pixel. The white cases expect an output white of
    // 240/255 for the setting of 0xF0F0F0.
    image->view->sample = Rgb8(200, 150, 100);
    shell::SetIntSetting(1055, 0x0A141E);  // black target: red 30, green 20, blue 10
    shell::SetIntSetting(1057, 0xF0F0F0);
    struct Expect {
        double inputWhite, outputWhite, inputBlack, outputBlack;
    };
    const Expect neutral{1.0, 1.0, 0.0, 0.0};
    struct Case {
        const char* what;
        UINT dropper;
        bool shift;
        int channel;
        // Without Shift, a dropper sets red, green and blue each from its own sample channel and
        // leaves the master neutral. With Shift, it sets only the current channel. On the master,
        // Shift takes 150/255, the sample's green value.
        Expect master, red, green, blue;
    } cases[] = {
        {"white point, all channels", CToolCurves::kWhiteDropper, false, 2, neutral,
         {200 / 255.0, 240 / 255.0, 0, 0}, {150 / 255.0, 240 / 255.0, 0, 0}, {100 / 255.0, 240 / 255.0, 0, 0}},
        {"white point with Shift on Red", CToolCurves::kWhiteDropper, true, 1, neutral,
         {200 / 255.0, 240 / 255.0, 0, 0}, neutral, neutral},
        {"white point with Shift on the master", CToolCurves::kWhiteDropper, true, 0,
         {150 / 255.0, 240 / 255.0, 0, 0}, neutral, neutral, neutral},
        {"black point, all channels", CToolCurves::kBlackDropper, false, 0, neutral, {1, 1, 200 / 255.0, 30 / 255.0},
         {1, 1, 150 / 255.0, 20 / 255.0}, {1, 1, 100 / 255.0, 10 / 255.0}},
        {"black point with Shift on Blue", CToolCurves::kBlackDropper, true, 3, neutral, neutral, neutral,
         {1, 1, 100 / 255.0, 10 / 255.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the curves and clearing both view logs makes each case start from neutral
        // curves with no updates and no samples.
        image->record.curves.Reset(true);
        curves.SelectChannel(c.channel);
        image->view->updates.clear();
        image->view->sampledAt.clear();
        {
            // Shift counts at the press only: HeldShift restores the key state before ClickAt
            // runs.
            HeldShift shift(c.shift);
            Press(c.dropper);
        }
        EXPECT_EQ(c.dropper, curves.GetActiveDropper());
        EXPECT_EQ(curves.m_hWnd, ::GetCapture());
        EXPECT_EQ(c.dropper == CToolCurves::kWhiteDropper ? 4 : 6, host.cursorMode);
        EXPECT_EQ(BST_CHECKED, ::SendMessageA(Control(c.dropper), BM_GETCHECK, 0, 0));
        // The click arrives in screen coordinates at the view's centre, and the view is asked for
        // a sample in its own client coordinates.
        ClickAt(ViewCentre());
        ASSERT_EQ(1u, image->view->sampledAt.size());
        RECT client{};
        ::GetClientRect(image->view->m_hWnd, &client);
        EXPECT_NEAR(client.right / 2, image->view->sampledAt[0].x, 1) << "in the view's own coordinates";
        EXPECT_NEAR(client.bottom / 2, image->view->sampledAt[0].y, 1);
        const Expect expected[4] = {c.master, c.red, c.green, c.blue};
        for (uint32_t id = 0; id < 4; ++id) {
            SCOPED_TRACE(id);
            EXPECT_NEAR(Channel(id).inputWhite, expected[id].inputWhite, 1e-9);
            EXPECT_NEAR(Channel(id).outputWhite, expected[id].outputWhite, 1e-9);
            EXPECT_NEAR(Channel(id).inputBlack, expected[id].inputBlack, 1e-9);
            EXPECT_NEAR(Channel(id).outputBlack, expected[id].outputBlack, 1e-9);
        }
        EXPECT_EQ(c.shift ? c.channel : 0, image->record.curves.GetCurrentChannelId())
            << "all channels end on the master";
        // One update per use, after which the dropper, the capture, the cursor mode and the button
        // all go back.
        ASSERT_EQ(1u, image->view->updates.size());
        EXPECT_EQ(1u, image->view->updates[0].hints);
        EXPECT_EQ(0u, curves.GetActiveDropper());
        EXPECT_EQ(nullptr, ::GetCapture());
        EXPECT_EQ(2, host.cursorMode) << "the mouse tool comes back";
        EXPECT_EQ(BST_UNCHECKED, ::SendMessageA(Control(c.dropper), BM_GETCHECK, 0, 0));
    }
}

TEST_F(CurvesPaletteTest, GrayPointMakesTheSampleNeutralThroughTheColourGammas)
{
    // The sample's red and blue differ, so making it neutral needs different gammas on those
    // channels, while the master's gamma stays at 1.0.
    image->view->sample = Rgb8(160, 128, 96);
    Press(CToolCurves::kGrayDropper);
    EXPECT_EQ(5, host.cursorMode);
    ClickAt(ViewCentre());
    EXPECT_EQ(1.0, Channel(0).gamma) << "the master stays";
    EXPECT_NE(Channel(1).gamma, Channel(3).gamma);
    EXPECT_EQ(1u, image->view->updates.size());
    EXPECT_EQ(2, host.cursorMode);
}

TEST_F(CurvesPaletteTest, DropperThatCannotSampleChangesNothingAndEnds)
{
    struct Case {
        const char* what;
        bool sample;
        bool overView;
    } cases[] = {
        {"off the image", false, true},
        {"a click elsewhere", true, false},
    };
    // The curves serialized to bytes before any dropper is used, held in a string so each case can
    // compare the whole state at once.
    const std::string before = [&] {
        std::vector<uint8_t> blob(static_cast<size_t>(image->record.curves.GetSize()));
        image->record.curves.GetData(blob.data(), static_cast<int32_t>(blob.size()));
        return std::string(blob.begin(), blob.end());
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case has no sample at the view's centre. In the second a sample exists, but
        // the click lands inside the palette near its bottom-left corner.
        image->view->sample.reset();
        if (c.sample)
            image->view->sample = Rgb8(10, 10, 10);
        Press(CToolCurves::kBlackDropper);
        ASSERT_EQ(CToolCurves::kBlackDropper, curves.GetActiveDropper());
        RECT palette{};
        ::GetWindowRect(curves.m_hWnd, &palette);
        ClickAt(c.overView ? ViewCentre() : POINT{palette.left + 5, palette.bottom - 5});
        std::vector<uint8_t> blob(static_cast<size_t>(image->record.curves.GetSize()));
        image->record.curves.GetData(blob.data(), static_cast<int32_t>(blob.size()));
        EXPECT_EQ(before, std::string(blob.begin(), blob.end()));
        EXPECT_TRUE(image->view->updates.empty());
        EXPECT_EQ(0u, curves.GetActiveDropper());
        EXPECT_EQ(2, host.cursorMode);
    }
    // Without an active image window no dropper starts.
    host.activeView = nullptr;
    Press(CToolCurves::kWhiteDropper);
    EXPECT_EQ(0u, curves.GetActiveDropper());
    EXPECT_EQ(2, host.cursorMode);
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageA(Control(CToolCurves::kWhiteDropper), BM_GETCHECK, 0, 0));
}

TEST_F(CurvesPaletteTest, KeysThatEndADropperGiveTheMouseToolBack)
{
    struct Case {
        const char* what;
        UINT key;
        bool consumed;
    } cases[] = {
        {"Esc", VK_ESCAPE, true},
        {"Space", VK_SPACE, true},
        {"Ctrl+Break", VK_CANCEL, true},
        {"Tab", VK_TAB, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press(CToolCurves::kGrayDropper);
        ASSERT_EQ(curves.m_hWnd, ::GetCapture());
        // A key-down addressed to the gamma field, which PreTranslateMessage sees before the field
        // does. Tab also ends the dropper, but its return value is not checked.
        MSG msg{Control(kGamma), WM_KEYDOWN, c.key, 1, 0, {}};
        const BOOL handled = curves.PreTranslateMessage(&msg);
        if (c.consumed) {
            EXPECT_TRUE(handled);
        }
        EXPECT_EQ(nullptr, ::GetCapture());
        EXPECT_EQ(0u, curves.GetActiveDropper());
        EXPECT_EQ(2, host.cursorMode);
        EXPECT_EQ(BST_UNCHECKED, ::SendMessageA(Control(CToolCurves::kGrayDropper), BM_GETCHECK, 0, 0));
    }
    // DLGC_WANTALLKEYS lets the palette receive keys such as Esc and Tab that dialog navigation
    // would otherwise take.
    EXPECT_EQ(DLGC_WANTALLKEYS, curves.SendMessage(WM_GETDLGCODE) & DLGC_WANTALLKEYS);
}

TEST_F(CurvesPaletteTest, SizingKeepsTheProportionsWithinTheLimits)
{
    const SIZE minimum = curves.GetMinTrackSize();
    RECT window{};
    ::GetWindowRect(curves.m_hWnd, &window);
    EXPECT_GE(window.right - window.left, minimum.cx);
    EXPECT_GE(window.bottom - window.top, minimum.cy);
    // The minimum size's width-to-height ratio is the proportion every sizing must keep.
    const double ratio = static_cast<double>(minimum.cx) / minimum.cy;
    struct Case {
        const char* what;
        UINT edge;
        int width, height;  // asked for
    } cases[] = {
        {"right, wider", WMSZ_RIGHT, minimum.cx + 60, minimum.cy},
        {"bottom, taller", WMSZ_BOTTOM, minimum.cx, minimum.cy + 50},
        {"bottom-right, huge", WMSZ_BOTTOMRIGHT, 2000, 2000},
        {"left, narrower than the minimum", WMSZ_LEFT, minimum.cx - 40, minimum.cy},
        {"top-left, taller", WMSZ_TOPLEFT, minimum.cx, minimum.cy + 30},
        {"top-right, wider", WMSZ_TOPRIGHT, minimum.cx + 30, minimum.cy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each WM_SIZING gets a fresh rect at 1000,1000 of the asked size, and the handler changes
        // that rect in place.
        RECT rect{1000, 1000, 1000 + c.width, 1000 + c.height};
        curves.SendMessage(WM_SIZING, c.edge, reinterpret_cast<LPARAM>(&rect));
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        EXPECT_GE(width, minimum.cx);
        EXPECT_GE(height, minimum.cy);
        // The largest size is 500 on each side unless the minimum is larger.
        EXPECT_LE(width, std::max<int>(500, minimum.cx));
        EXPECT_LE(height, std::max<int>(500, minimum.cy));
        EXPECT_NEAR(static_cast<double>(width) / height, ratio, 0.02);
        // The edge opposite the dragged one stays.
        const bool left = c.edge == WMSZ_LEFT || c.edge == WMSZ_TOPLEFT || c.edge == WMSZ_BOTTOMLEFT;
        const bool top = c.edge == WMSZ_TOP || c.edge == WMSZ_TOPLEFT || c.edge == WMSZ_TOPRIGHT;
        // When the left or top edge is dragged, the right or bottom stays at 1000 plus the asked
        // size. Otherwise the left or top stays at 1000.
        EXPECT_EQ(left ? 1000 + c.width : 1000, left ? rect.right : rect.left);
        EXPECT_EQ(top ? 1000 + c.height : 1000, top ? rect.bottom : rect.top);
    }
    MINMAXINFO info{};
    // WM_GETMINMAXINFO reports the same minimum and maximum that WM_SIZING enforced.
    curves.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(minimum.cx, info.ptMinTrackSize.x);
    EXPECT_EQ(std::max<int>(500, minimum.cx), info.ptMaxTrackSize.x);

    // A real resize lays the editor out as a square that grows with the window.
    RECT before{};
    ::GetWindowRect(curves.Editor().m_hWnd, &before);
    // A real resize 40 past the minimum each way must give an editor that is square and larger
    // than before.
    curves.SetWindowPos(nullptr, 0, 0, minimum.cx + 40, minimum.cy + 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT after{};
    ::GetWindowRect(curves.Editor().m_hWnd, &after);
    EXPECT_EQ(after.right - after.left, after.bottom - after.top);
    EXPECT_GT(after.right - after.left, before.right - before.left);
}

TEST_F(CurvesPaletteTest, DraggingTheCurveAppliesOnceTheUserPausesAndAgainWhenDone)
{
    curves.SelectChannel(0);
    HWND editor = curves.Editor().m_hWnd;
    const LutRect plot = curves.Editor().GetGeometry().plot;
    const int x = plot.left + plot.Width() / 2;
    // The point is the plot's horizontal middle, at half its height counted up from the bottom
    // row.
    const int y = plot.bottom - 1 - (plot.Height() - 1) / 2;
    // Five moves 40 apart, each 6 pixels higher, are each followed by a tick that comes too soon
    // to apply.
    host.now = 1000;
    ::SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int step = 1; step <= 5; ++step) {
        host.now += 40;
        ::SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 6 * step));
        curves.SendMessage(WM_TIMER, kPaletteApplyTimerId, 0);
    }
    EXPECT_TRUE(image->view->updates.empty()) << "nothing while the user drags";
    EXPECT_NE(0u, image->record.curves.GetModifiedFlags(~0u));
    // With no movement for 400 since the last move, the next tick counts as a pause and applies.
    host.now += 400;
    curves.SendMessage(WM_TIMER, kPaletteApplyTimerId, 0);
    ASSERT_EQ(1u, image->view->updates.size()) << "once the user pauses";
    ::SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(x, y - 30));
    EXPECT_EQ(2u, image->view->updates.size()) << "again at once when the drag ends";
    curves.SetTarget(0, nullptr);
    EXPECT_NE(0u, curves.GetSettings().GetModifiedFlags(~0u)) << "the own copy follows the image";
}

TEST_F(CurvesPaletteTest, ResetsAndAutomaticLevelsApplyAtOnce)
{
    // A histogram from 64 to 191: automatic levels pull the ends in.
    std::vector<uint32_t> counts(256, 0);
    // 128 bins from 64 to 191 with 100 each, on all four channels. Levels that trim to these ends
    // would put input black near 64/255 = 0.25 and input white near 191/255 = 0.75.
    for (int i = 64; i < 192; ++i)
        counts[static_cast<size_t>(i)] = 100;
    for (uint32_t id = 0; id < 4; ++id)
        image->record.curves.GetToneChannelById(id)->SetHistogram(counts.data(), 256);
    curves.SelectChannel(2);
    // Pressed while channel 2 is current, automatic levels still sets all three colour channels
    // and ends on the master.
    Press(CToolCurves::kAutoLevels);
    for (uint32_t id = 1; id <= 3; ++id) {
        EXPECT_GT(Channel(id).inputBlack, 0.2) << id;
        EXPECT_LT(Channel(id).inputWhite, 0.8) << id;
    }
    EXPECT_EQ(0.0, Channel(0).inputBlack) << "the master's operation sets the colour channels";
    EXPECT_EQ(0, image->record.curves.GetCurrentChannelId());
    EXPECT_EQ(1u, image->view->updates.size());

    curves.SelectChannel(1);
    // A typed gamma applies at once, giving the second update.
    Type(kGamma, "2");
    EXPECT_EQ(2u, image->view->updates.size());
    // Resetting the channel puts channel 1's gamma back to 1.00 and applies. Channel 2 keeps the
    // input black that automatic levels set.
    Press(CToolCurves::kResetChannel);
    EXPECT_EQ(1.0, Channel(1).gamma);
    EXPECT_EQ("1.00", Text(kGamma));
    EXPECT_NE(0.0, Channel(2).inputBlack) << "only the current channel";
    EXPECT_EQ(3u, image->view->updates.size());

    // Reset all clears every modified flag and returns to channel 0. A second press finds nothing
    // to change and sends no update.
    Press(CToolCurves::kResetAll);
    EXPECT_EQ(0u, image->record.curves.GetModifiedFlags(~0u));
    EXPECT_EQ(0, image->record.curves.GetCurrentChannelId());
    EXPECT_EQ(4u, image->view->updates.size());
    Press(CToolCurves::kResetAll);
    EXPECT_EQ(4u, image->view->updates.size()) << "a neutral group is not applied again";
}

TEST_F(CurvesPaletteTest, ControlsFollowTheTargetAndTheApplyFlag)
{
    const auto enabled = [&](UINT id) { return ::IsWindowEnabled(Control(id)) != FALSE; };
    struct Case {
        const char* what;
        int count;
        bool flag;
        bool check, fields, imageButtons, resets;
    } cases[] = {
        {"one image, on", 1, true, true, true, true, true},
        {"one image, off", 1, false, true, false, false, false},
        {"no image, on", 0, true, true, true, false, true},
        {"several", 2, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image->record.curvesOn = c.flag ? 1 : 0;
        CurvesApplyFlag = c.flag;
        curves.SetTarget(c.count, c.count ? &image->record : nullptr);
        EXPECT_EQ(c.check, enabled(kApplyCheckId));
        EXPECT_EQ(c.fields, enabled(kInputWhite));
        EXPECT_EQ(c.fields, enabled(CToolCurves::kChannelList));
        EXPECT_EQ(c.fields, enabled(CToolCurves::kEditor));
        EXPECT_EQ(c.imageButtons, enabled(CToolCurves::kWhiteDropper));
        EXPECT_EQ(c.imageButtons, enabled(CToolCurves::kAutoLevels));
        EXPECT_EQ(c.imageButtons, enabled(CToolCurves::kHistogramMode));
        EXPECT_EQ(c.resets, enabled(CToolCurves::kResetAll));
        // In every case the check box mirrors the flag.
        EXPECT_EQ(c.flag ? BST_CHECKED : BST_UNCHECKED, ::SendMessageA(Control(kApplyCheckId), BM_GETCHECK, 0, 0));
    }
    // The check box turns Curves on, and Color Balance off.
    curves.SetTarget(1, &image->record);
    ColorBalanceApplyFlag = true;
    image->record.colourBalanceOn = 1;
    ::SendMessageA(Control(kApplyCheckId), BM_SETCHECK, BST_CHECKED, 0);
    image->view->updates.clear();
    // The box is checked first and then BN_CLICKED is sent, as a real click would leave it. Curves
    // turns on, and colour balance is cleared in both the global flag and the record, with one
    // update.
    Press(kApplyCheckId);
    EXPECT_TRUE(CurvesApplyFlag);
    EXPECT_FALSE(ColorBalanceApplyFlag);
    EXPECT_EQ(0u, image->record.colourBalanceOn);
    EXPECT_EQ(1u, image->view->updates.size());
}

TEST_F(CurvesPaletteTest, CurveSavedFromOneImageLoadsOntoAnotherAndIsShown)
{
    curves.SelectChannel(2);
    // Gamma 1.7 and output black 40 are set on channel 2 of the first image and then written to a
    // file in the scratch folder.
    Type(kGamma, "1.7");
    Type(kOutputBlack, "40");
    const fs::path file = fs::path(TESS_SCRATCH_DIR) / "palettes" / "green.qcv";
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(curves.WriteSettingsFile(file.string().c_str()));

    // A second image of colour space 16 with its own view. Its channel 2 starts neutral, so its
    // gamma shows 1.00.
    TestImage& second = host.AddImage(16);
    host.ShowView(second, {10, 260, 110, 340});
    curves.SetTarget(1, &second.record);
    curves.SelectChannel(2);
    EXPECT_EQ("1.00", Text(kGamma));
    // Loading sets the second image's channel 2 to gamma 1.7 and output black 40/255, moves the
    // list back to channel 0 and takes curvesOn from the file.
    ASSERT_TRUE(curves.LoadSettings(file.string().c_str(), nullptr, true));
    const LutParameterSet& green = second.record.curves.GetToneChannelById(2)->GetWorkingSet();
    EXPECT_NEAR(1.7, green.gamma, 1e-12);
    EXPECT_NEAR(40 / 255.0, green.outputBlack, 1e-12);
    EXPECT_EQ(0, second.record.curves.GetCurrentChannelId()) << "the list goes back to the first channel";
    EXPECT_EQ(0, ::SendMessageA(Control(CToolCurves::kChannelList), CB_GETCURSEL, 0, 0));
    curves.SelectChannel(2);
    EXPECT_EQ("40", Text(kOutputBlack));
    EXPECT_EQ(1u, second.record.curvesOn) << "the file's flag";
}

TEST_F(CurvesPaletteTest, WindowIsDrawnWithItsControls)
{
    curves.SelectChannel(0);
    // A non-default input black, so the plot has a curve to draw before the capture.
    Type(kInputBlack, "20");
    PumpUntilIdle();
    const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "palettes";
    fs::create_directories(folder);
    const clx::test::Image shot = clx::test::CaptureWindow(curves.m_hWnd, true);
    shot.SaveBmp((folder / "curves.bmp").string());
    EXPECT_GT(shot.width, 100);
    // The editor paints its plot: not all of it is the face colour.
    RECT editor{};
    ::GetWindowRect(curves.Editor().m_hWnd, &editor);
    RECT palette{};
    ::GetWindowRect(curves.m_hWnd, &palette);
    // The editor's centre in screen coordinates, shifted by the palette window's origin to index
    // into the capture.
    const int x = (editor.left + editor.right) / 2 - palette.left;
    const int y = (editor.top + editor.bottom) / 2 - palette.top;
    EXPECT_NE(::GetSysColor(COLOR_BTNFACE), shot.PixelAt(x, y));
}

}  // namespace
