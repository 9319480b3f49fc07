// The frame and the palettes it owns: they stay above it, also when it is
// maximised, go and come back with it, answer the palettes' questions
// through it, and apply a held-back change before anything closes.
#include <initializer_list>
#include <vector>

#include "app/core/record/image_record.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/tests/frame_test_support.h"

using frametest::FrameTest;

namespace {

// True when `above` comes before `below` in the z-order of top-level windows.
bool IsAbove(HWND above, HWND below)
{
    for (HWND w = ::GetWindow(above, GW_HWNDNEXT); w; w = ::GetWindow(w, GW_HWNDNEXT))
        if (w == below)
            return true;
    return false;
}

// Pumps until every palette is above the frame, for up to three (fair) seconds:
// Wine may put the frame back over windows an expose uncovered a moment after
// the messages are handled, and the frame's order check (once a second)
// raises them again.
bool SettleAbove(HWND frame, std::initializer_list<const CToolBase*> palettes)
{
    const auto allAbove = [&] {
        for (const CToolBase* palette : palettes)
            if (!IsAbove(palette->m_hWnd, frame))
                return false;
        return true;
    };
    return GuiTest::PumpFor(allAbove, 3);
}

}  // namespace

TEST_F(FrameTest, PalettesStayAboveTheMaximisedFrameAndGoAndComeWithIt)
{
    MakeFrame();
    frame->SendMessage(WM_COMMAND, ID_VIEW_CURVES);
    frame->SendMessage(WM_COMMAND, ID_VIEW_INFORMATION);
    PumpUntilIdle();
    ASSERT_TRUE(frame->m_wndCurves.IsOpen());
    EXPECT_EQ(frame->m_hWnd, ::GetWindow(frame->m_wndCurves.m_hWnd, GW_OWNER));

    frame->ShowWindow(SW_SHOWMAXIMIZED);
    ::SetForegroundWindow(frame->m_hWnd);
    PumpUntilIdle();
    ASSERT_TRUE(frame->IsZoomed());
    SettleAbove(frame->m_hWnd, {&frame->m_wndCurves, &frame->m_wndInformation});
    for (const CToolBase* palette :
         std::initializer_list<const CToolBase*>{&frame->m_wndCurves, &frame->m_wndInformation}) {
        EXPECT_TRUE(palette->IsWindowVisible()) << palette->GetPositionSettingId();
        EXPECT_TRUE(IsAbove(palette->m_hWnd, frame->m_hWnd)) << palette->GetPositionSettingId();
    }

    frame->ShowWindow(SW_MINIMIZE);
    PumpUntilIdle();
    EXPECT_FALSE(frame->m_wndCurves.IsWindowVisible());
    EXPECT_TRUE(frame->m_wndCurves.IsOpen()) << "hidden with the frame, not closed";
    // Restored as the task bar does it: the frame ends on top and active.
    frame->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    PumpUntilIdle();
    SettleAbove(frame->m_hWnd, {&frame->m_wndCurves, &frame->m_wndInformation});
    for (const CToolBase* palette :
         std::initializer_list<const CToolBase*>{&frame->m_wndCurves, &frame->m_wndInformation}) {
        EXPECT_TRUE(palette->IsWindowVisible()) << palette->GetPositionSettingId();
        EXPECT_TRUE(IsAbove(palette->m_hWnd, frame->m_hWnd)) << palette->GetPositionSettingId();
    }
}

TEST_F(FrameTest, TheFrameAnswersThePalettesAsTheirHost)
{
    MakeFrame();
    IPaletteHost& host = GetPaletteHost();
    ASSERT_EQ(static_cast<IPaletteHost*>(frame), &host);
    struct Case {
        PaletteKind kind;
        CAdjustmentPalette* palette;
    };
    const Case cases[] = {
        {PaletteKind::Curves, &frame->m_wndCurves},
        {PaletteKind::ColourBalance, &frame->m_wndColorAdjust},
        {PaletteKind::UnsharpMask, &frame->m_wndUnsharpMask},
        {PaletteKind::SizeRes, &frame->m_wndSizeRes},
        {PaletteKind::WhiteBalance, &frame->m_wndWBAdjust},
        {PaletteKind::AdvancedRaw, &frame->m_wndExposureAdjust},
        {PaletteKind::NoiseReduction, &frame->m_wndNoiseReduction},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.palette, host.GetAdjustmentPalette(c.kind)) << static_cast<int>(c.kind);

    CImageRecord raw;
    frametest::SetFileKind(raw, 32);
    EXPECT_EQ(32, host.GetImageKind(raw));
    EXPECT_EQ(0, host.GetImageKind(CImageRecord())) << "no tags, no kind";
    // No camera image window: no selected thumbnail and no sidecar.
    CImageRecord* record = &raw;
    EXPECT_FALSE(host.GetSelectedImageSettings(0, &record));
    EXPECT_EQ(nullptr, record);
    EXPECT_FALSE(host.SaveSelectedImageSettings(0));
}

TEST_F(FrameTest, ClosingTheFrameAppliesAHeldBackChangeBeforeTheImageGoes)
{
    MakeFrame();
    uint32_t clock = 0;
    CImageRecord image;
    // Only whether an image is there counts; the engine holds no reference
    // to this one, so the record leaves it alone when it goes.
    image.imageData = reinterpret_cast<IVorlatImage*>(&image);
    frametest::SetFileKind(image, 32);
    palettetest::CLoggingView view(clock);
    image.view = &view;
    frame->SendMessage(WM_COMMAND, ID_VIEW_CURVES);
    frame->SendMessage(WM_COMMAND, ID_VIEW_COLOR_BALANCE);
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetOne, reinterpret_cast<LPARAM>(&image));
    ASSERT_EQ(&image, frame->m_wndCurves.GetTargetRecord());

    // A change held back for the user's pause goes to its image when
    // another image takes its place...
    frame->m_wndCurves.RequestApply(true);
    ASSERT_TRUE(frame->m_wndCurves.ApplyPending());
    ASSERT_TRUE(view.updates.empty());
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetNone, 0);
    ASSERT_EQ(1u, view.updates.size());
    EXPECT_EQ(1u, view.updates[0].hints);
    EXPECT_EQ(nullptr, frame->m_wndCurves.GetTargetRecord());

    // ...and when the program closes.
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetOne, reinterpret_cast<LPARAM>(&image));
    frame->m_wndColorAdjust.RequestApply(true);
    ASSERT_TRUE(frame->m_wndColorAdjust.ApplyPending());
    frame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    EXPECT_EQ(nullptr, CMainFrame::Get());
    frame = nullptr;
    TakeQuit();
    AfxGetApp()->m_pMainWnd = nullptr;
    ASSERT_EQ(2u, view.updates.size());
    EXPECT_EQ(2u, view.updates[1].hints);
    image.view = nullptr;
}
