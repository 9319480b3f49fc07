/*
 * Tests the Image Adjustments panel (CToolImageEnhancements), whose check-box rows switch the
 * other palettes' adjustments on and off for the targeted image. The fixture registers six
 * palettes with a CPaletteTestHost, clears five global apply flags, then creates the panel
 * targeted at a kind-32 image. Tests click rows through Click, which mimics a user click with
 * WM_COMMAND/BN_CLICKED. They then check the global flag, the record's flag, the enabled and
 * checked states of the boxes, the view's recorded updates and hints, and the palettes the host is
 * asked to show. Link clicks arrive as kHyperLinkClickMessage carrying a link id.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/palette_model/adjustments_panel.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tool_color_adjust.h"
#include "app/palettes/tool_curves.h"
#include "app/palettes/tool_exposure_adjust.h"
#include "app/palettes/tool_image_enhancements.h"
#include "app/palettes/tool_size_res.h"
#include "app/palettes/tool_unsharp_mask.h"
#include "app/palettes/tool_wb_adjust.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;

namespace fs = std::filesystem;

class ImageAdjustmentsPanelTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // SizeRes is registered but has no global flag reset here; its box stays checked and
        // disabled throughout.
        for (PaletteKind kind : {PaletteKind::Curves, PaletteKind::ColourBalance, PaletteKind::UnsharpMask,
                                 PaletteKind::AdvancedRaw, PaletteKind::WhiteBalance})
            *GlobalApplyFlag(kind) = false;
        host.Register(PaletteKind::Curves, &curves);
        host.Register(PaletteKind::ColourBalance, &colour);
        host.Register(PaletteKind::UnsharpMask, &usm);
        host.Register(PaletteKind::SizeRes, &sizeRes);
        host.Register(PaletteKind::AdvancedRaw, &exposure);
        host.Register(PaletteKind::WhiteBalance, &wb);
        image = &host.AddImage(32);
        ASSERT_TRUE(panel.Create(&host.Frame()));
        panel.SetTarget(1, &image->record);
    }
    void TearDown() override
    {
        // Every palette the tests may open is destroyed while the host still runs, with the panel
        // last.
        for (CToolBase* palette :
             std::initializer_list<CToolBase*>{&curves, &colour, &usm, &sizeRes, &exposure, &wb, &panel})
            if (palette->IsOpen())
                palette->DestroyWindow();
        host.Stop();
        GuiTest::TearDown();
    }

    bool Checked(int row) { return panel.CheckBox(row).GetCheck() == BST_CHECKED; }
    bool Enabled(int row) { return panel.CheckBox(row).IsWindowEnabled() != FALSE; }
    // The user clicks the row's box, which then shows `checked`.
    void Click(int row, bool checked)
    {
        // The box state is set before the notification, in the order a real click would produce.
        panel.CheckBox(row).SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
        panel.SendMessage(WM_COMMAND, MAKEWPARAM(panel::RowOf(row).checkId, BN_CLICKED),
                          reinterpret_cast<LPARAM>(panel.CheckBox(row).m_hWnd));
    }

    CPaletteTestHost host;
    CToolCurves curves;
    CToolColorAdjust colour;
    CToolUnsharpMask usm;
    CToolSizeRes sizeRes;
    CToolExposureAdjust exposure;
    CToolWBAdjust wb;
    CToolImageEnhancements panel;
    TestImage* image = nullptr;
};

// Curves and colour balance exclude each other: checking curves must clear colour balance in the
// global flag, the record, the panel's box and the open colour palette's own apply box.
TEST_F(ImageAdjustmentsPanelTest, CheckingCurvesTurnsColourBalanceOffEverywhereAndRedrawsOnce)
{
    ASSERT_TRUE(colour.Create(&host.Frame()));
    image->record.colourBalanceOn = 1;
    colour.SetTarget(1, &image->record);
    panel.UpdateControls();
    ASSERT_TRUE(Checked(panel::kColourBalance));
    Click(panel::kCurves, true);
    EXPECT_TRUE(CurvesApplyFlag);
    EXPECT_EQ(1u, image->record.curvesOn);
    EXPECT_FALSE(ColorBalanceApplyFlag);
    EXPECT_EQ(0u, image->record.colourBalanceOn);
    EXPECT_FALSE(Checked(panel::kColourBalance));
    EXPECT_EQ(BST_UNCHECKED, ::SendMessageA(::GetDlgItem(colour.m_hWnd, kApplyCheckId), BM_GETCHECK, 0, 0));
    // The curve is still neutral, yet the exclusion turns colour balance off, so one redraw with
    // hint 1 is expected.
    ASSERT_EQ(1u, image->view->updates.size()) << "the neutral curve redraws for the exclusion";
    EXPECT_EQ(1u, image->view->updates[0].hints);
}

TEST_F(ImageAdjustmentsPanelTest, RedrawsOnlyWhenTheSwitchShowsOnTheImage)
{
    // Each case states the global flag before the click, the box state clicked, an optional change
    // to the record, and the expected number of updates and hint.
    struct Case {
        const char* what;
        int row;
        bool flagBefore, checked;
        void (*adjust)(CImageRecord&);
        size_t updates;
        uint32_t hint;
    } cases[] = {
        {"unsharp mask, empty list", panel::kUnsharpMask, false, true, nullptr, 0, 4},
        {"unsharp mask with an entry", panel::kUnsharpMask, false, true,
         [](CImageRecord& r) { r.usm.Insert(0, 1, CQzUSM()); }, 1, 4},
        {"neutral curves off", panel::kCurves, true, false, nullptr, 0, 1},
        {"bent curves on", panel::kCurves, false, true,
         [](CImageRecord& r) { r.curves.GetToneChannelById(1)->SetGamma(1.5); }, 1, 1},
        {"a re-click while on", panel::kColourBalance, true, true, nullptr, 1, 2},
        {"off and staying off", panel::kColourBalance, false, false,
         [](CImageRecord& r) { r.colourBalance.SetContrast(0.4); }, 0, 2},
        {"white balance in its recorded value", panel::kWhiteBalance, false, true, nullptr, 0, 256},
        {"white balance from a preset", panel::kWhiteBalance, false, true,
         [](CImageRecord& r) { r.whiteBalance.mode = 3; }, 1, 256},
        {"advanced raw at its defaults", panel::kAdvancedRaw, true, false, nullptr, 0, 512},
        {"advanced raw with exposure", panel::kAdvancedRaw, true, false,
         [](CImageRecord& r) { r.exposure.exposureCompensation = 50; }, 1, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh image per case keeps update counts from adding up across cases.
        TestImage& each = host.AddImage(32);
        if (c.adjust)
            c.adjust(each.record);
        panel.SetTarget(1, &each.record);
        // The array is indexed by row number, so its order must follow the panel's row numbering.
        const PaletteKind kinds[] = {PaletteKind::WhiteBalance, PaletteKind::AdvancedRaw, PaletteKind::Curves,
                                     PaletteKind::ColourBalance, PaletteKind::UnsharpMask};
        *GlobalApplyFlag(kinds[c.row]) = c.flagBefore;
        Click(c.row, c.checked);
        EXPECT_EQ(c.checked, *GlobalApplyFlag(kinds[c.row]));
        EXPECT_EQ(c.checked ? 1u : 0u, *RecordApplyFlag(kinds[c.row], each.record));
        ASSERT_EQ(c.updates, each.view->updates.size());
        if (c.updates) {
            EXPECT_EQ(c.hint, each.view->updates[0].hints);
        }
        *GlobalApplyFlag(kinds[c.row]) = false;
    }
}

TEST_F(ImageAdjustmentsPanelTest, BoxesFollowTheTargetAndTheImageKind)
{
    struct Case {
        const char* what;
        int count;
        int32_t kind;
        bool raw, others;  // White Balance and Advanced RAW; the other three
    } cases[] = {
        {"a raw image", 1, 32, true, true},
        {"the other raw kind", 1, 33, true, true},
        {"a JPEG image", 1, 16, false, true},
        {"no image", 0, 0, true, true},
        {"several thumbnails", 2, 32, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage& each = host.AddImage(c.kind);
        panel.SetTarget(c.count, c.count == 1 ? &each.record : nullptr);
        EXPECT_EQ(c.raw, Enabled(panel::kWhiteBalance));
        EXPECT_EQ(c.raw, Enabled(panel::kAdvancedRaw));
        for (int row : {panel::kCurves, panel::kColourBalance, panel::kUnsharpMask})
            EXPECT_EQ(c.others, Enabled(row)) << row;
        EXPECT_TRUE(Checked(panel::kSizeRes));
        EXPECT_FALSE(Enabled(panel::kSizeRes));
    }
    // Every box shows its flag.
    UnsharpMaskApplyFlag = true;
    WhiteBalanceApplyFlag = true;
    panel.UpdateControls();
    EXPECT_TRUE(Checked(panel::kUnsharpMask));
    EXPECT_TRUE(Checked(panel::kWhiteBalance));
    EXPECT_FALSE(Checked(panel::kCurves));
}

TEST_F(ImageAdjustmentsPanelTest, LinksBringAnOpenPaletteForwardOrAskForIt)
{
    ASSERT_TRUE(sizeRes.Create(&host.Frame()));
    RECT before{};
    ::GetWindowRect(sizeRes.m_hWnd, &before);
    ASSERT_TRUE(curves.Create(&host.Frame()));
    // With SizeRes and Curves open, this link must bring SizeRes above Curves without asking the
    // host to show anything and without moving or resizing it.
    panel.SendMessage(kHyperLinkClickMessage, 1205, 0);
    EXPECT_TRUE(host.shown.empty()) << "an open palette only comes forward";
    bool curvesBelow = false;
    for (HWND next = ::GetWindow(sizeRes.m_hWnd, GW_HWNDNEXT); next; next = ::GetWindow(next, GW_HWNDNEXT))
        curvesBelow = curvesBelow || next == curves.m_hWnd;
    EXPECT_TRUE(curvesBelow) << "above the palette opened after it";
    RECT after{};
    ::GetWindowRect(sizeRes.m_hWnd, &after);
    EXPECT_TRUE(::EqualRect(&before, &after)) << "neither moved nor sized";

    // Of these four links, only two ask the host for a palette, first ColourBalance then
    // WhiteBalance; the other two cause no request.
    panel.SendMessage(kHyperLinkClickMessage, 1203, 0);
    panel.SendMessage(kHyperLinkClickMessage, 1200, 0);
    panel.SendMessage(kHyperLinkClickMessage, 1199, 0);
    panel.SendMessage(kHyperLinkClickMessage, 1206, 0);
    ASSERT_EQ(2u, host.shown.size());
    EXPECT_EQ(PaletteKind::ColourBalance, host.shown[0]);
    EXPECT_EQ(PaletteKind::WhiteBalance, host.shown[1]);
}

TEST_F(ImageAdjustmentsPanelTest, FocusedBoxMarksItsRow)
{
    // -1 means no row has focus; BN_SETFOCUS marks the row and BN_KILLFOCUS clears it.
    EXPECT_EQ(-1, panel.GetFocusedRow());
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(panel::RowOf(panel::kCurves).checkId, BN_SETFOCUS),
                      reinterpret_cast<LPARAM>(panel.CheckBox(panel::kCurves).m_hWnd));
    EXPECT_EQ(panel::kCurves, panel.GetFocusedRow());
    // Pending paint messages are handled first so the saved capture shows the focused row as
    // drawn.
    PumpUntilIdle();
    const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "palettes";
    fs::create_directories(folder);
    clx::test::CaptureWindow(panel.m_hWnd, true).SaveBmp((folder / "image_adjustments.bmp").string());
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(panel::RowOf(panel::kCurves).checkId, BN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(panel.CheckBox(panel::kCurves).m_hWnd));
    EXPECT_EQ(-1, panel.GetFocusedRow());
}

}  // namespace
