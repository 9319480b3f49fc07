// The palettes at work in the program: the user drags a curve, moves a
// colour balance slider, adds a sharpening entry, types an output size,
// drags the navigator's frame and points at the image, and the open image
// window follows each one as it would on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/curve_edit/lut_edit_layout.h"
#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/load/image_load.h"
#include "app/core/document/image_doc.h"
#include "app/core/record/image_record.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/core/testing/blob_test_util.h"
#include "app/palettes/base/apply_flags.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/image_hosts.h"
#include "app/shell/program/tests/camera_files_fixture.h"
#include "app/shell/program/tests/palettes_picture.h"
#include "app/shell/program/tests/program_fixture.h"
#include "app/shell/program/tests/save_dialog_script.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"
#include "testing/watchdog.h"

namespace fs = std::filesystem;
using namespace save_test;
using namespace program_test;

namespace {

constexpr UINT kFileSaveAs = 57604;

// The curve editor of the Curves palette.
constexpr int kCurveEditorId = 1007;

using Pixels = std::vector<uint32_t>;

// Pumps, letting timers come, until `done` holds or `seconds` have passed
// on a fair clock (a loaded machine gives the program less of them).
bool WaitFor(const std::function<bool()>& done, double seconds)
{
    clx::test::FairClock clock;
    while (!done()) {
        if (clock.Seconds() > seconds)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        GuiTest::PumpUntilIdle();
    }
    return true;
}

// Sum of one colour component (0 red, 1 green, 2 blue) over the pixels.
uint64_t Total(const Pixels& pixels, int component)
{
    uint64_t sum = 0;
    for (uint32_t p : pixels)
        sum += (p >> (16 - 8 * component)) & 0xFF;
    return sum;
}

// The track bar between a palette slider's two step buttons.
HWND Track(HWND slider)
{
    return ::FindWindowExA(slider, nullptr, TRACKBAR_CLASSA, nullptr);
}

// The user drags a palette's slider to `pos`.
void MoveSlider(HWND palette, HWND slider, int pos)
{
    ::SendMessageA(Track(slider), TBM_SETPOS, TRUE, pos);
    ::SendMessageA(palette, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider));
}

std::string Text(HWND window, int id)
{
    char text[64] = "";
    ::GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

class PaletteEditTest : public CameraFilesTest {
protected:
    PaletteEditTest() : CameraFilesTest("palettes_") {}
    // The only image window, made active, and its view painted in full.
    CImageView* OpenOne(const std::string& path)
    {
        TestApp().words = {path};
        Start({kNoCameraModule, kNoCameraModule});
        if (HasFatalFailure())
            return nullptr;
        HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
        auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(::GetWindow(client, GW_CHILD)));
        if (!frame)
            return nullptr;
        ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
        PumpUntilIdle();
        auto* view = dynamic_cast<CImageView*>(frame->GetActiveView());
        if (view) {
            EXPECT_TRUE(PaintFully(view));
        }
        return view;
    }

    // Paints until no part of the view waits for a tile.
    static bool PaintFully(CImageView* view)
    {
        for (int round = 0; round < 200; ++round) {
            if (!::GetUpdateRect(view->m_hWnd, nullptr, FALSE))
                return true;
            PumpUntilIdle();
        }
        return !::GetUpdateRect(view->m_hWnd, nullptr, FALSE);
    }

    // The image's part of the view as the screen shows it.
    static Pixels Shown(CImageView* view)
    {
        const clx::test::Image shot = clx::test::CaptureWindow(view->m_hWnd, false);
        const CSize total = view->GetTotalSize();
        const int width = std::min<int>(total.cx, shot.width), height = std::min<int>(total.cy, shot.height);
        Pixels pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(shot.pixels[static_cast<size_t>(y) * static_cast<size_t>(shot.width) +
                                             static_cast<size_t>(x)]);
        return pixels;
    }

    // Opens a palette through its View menu command when it is closed.
    static void Open(UINT command, const CToolBase& palette)
    {
        if (!palette.IsOpen())
            CMainFrame::Get()->SendMessage(WM_COMMAND, command);
        PumpUntilIdle();
    }

    // Ticks the palette's apply box when it is not ticked.
    static void TurnOn(CToolBase& palette)
    {
        HWND box = ::GetDlgItem(palette.m_hWnd, kApplyCheckId);
        if (::SendMessageA(box, BM_GETCHECK, 0, 0) != BST_CHECKED)
            ::SendMessageA(box, BM_CLICK, 0, 0);
        PumpUntilIdle();
    }

    // The user's last edit: when on the clock, and a fair clock from then.
    struct Edit {
        DWORD tick = ::GetTickCount();
        clx::test::FairClock fair;
    };

    // The deferred apply of a palette after the user's last edit: the
    // milliseconds on the clock from then to the apply (the palette's timers
    // count those), or -1 when it never came; and the seconds of a fair share
    // of the processors in between.
    struct Delay {
        int64_t ms = -1;
        double fairSeconds = 0;
    };
    static Delay ApplyDelay(const CAdjustmentPalette& palette, Edit& edit)
    {
        Delay delay;
        if (WaitFor([&] { return !palette.ApplyPending(); }, 10))
            delay.ms = static_cast<int64_t>(::GetTickCount() - edit.tick);
        delay.fairSeconds = edit.fair.Seconds();
        return delay;
    }

    // The program with its palettes, kept for review.
    static void KeepScreenshot(const char* name)
    {
        EXPECT_TRUE(MainWindowWithPalettes(*CMainFrame::Get()).SavePng((fs::path(TESS_SCRATCH_DIR) / name).string()));
    }
};

}  // namespace

TEST_F(PaletteEditTest, ADraggedCurveAndAMovedBalanceSliderRedrawTheImageOnceTheUserPauses)
{
    CImageView* view = OpenOne(rawPath);
    ASSERT_NE(nullptr, view);
    CImageRecord* record = view->GetRecord();
    ASSERT_NE(nullptr, record);
    CMainFrame& main = *CMainFrame::Get();
    CToolCurves& curves = main.m_wndCurves;
    Open(ID_VIEW_CURVES, curves);
    ASSERT_EQ(record, curves.GetTargetRecord());
    TurnOn(curves);
    ASSERT_TRUE(PaintFully(view));
    const Pixels original = Shown(view);
    ASSERT_FALSE(original.empty());

    // The master curve is pulled up from its middle, the button held: each
    // move waits for the user's pause.
    HWND editor = ::GetDlgItem(curves.m_hWnd, kCurveEditorId);
    ASSERT_NE(nullptr, editor);
    RECT client;
    ::GetClientRect(editor, &client);
    const qz::LutEditLayout layout = qz::LayOutLutEdit(client.right, client.bottom, qz::GetLutEditMetrics());
    ASSERT_GT(layout.side, 16);
    const auto plotPoint = [&](double u, double v) {
        return MAKELPARAM(layout.plot.left + static_cast<int>(u * (layout.side - 1) + 0.5),
                          layout.plot.bottom - 1 - static_cast<int>(v * (layout.side - 1) + 0.5));
    };
    ::SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, plotPoint(0.5, 0.5));
    Edit lastEdit;
    for (double v : {0.55, 0.6, 0.65, 0.7, 0.75}) {
        lastEdit = Edit();
        ::SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, plotPoint(0.5, v));
    }
    EXPECT_TRUE(curves.ApplyPending());
    EXPECT_NE(0u, record->curves.GetModifiedFlags(~0u));
    if (::GetTickCount() - lastEdit.tick < 250) {
        PumpUntilIdle();
        if (::GetTickCount() - lastEdit.tick < 300) {
            EXPECT_EQ(original, Shown(view)) << "redrawn before the user's pause";
        }
    }
    const Delay curveDelay = ApplyDelay(curves, lastEdit);
    EXPECT_GE(curveDelay.ms, 333);
    // A 100 ms timer after a quiet third of a second. A loaded machine adds
    // to it on the clock (3.1 s seen with every core busy, 10 s at 25
    // runnable threads a processor), so the bound counts a fair share: it only
    // says the apply came by itself, with the button still held.
    EXPECT_LT(curveDelay.fairSeconds, 8.0);
    ASSERT_TRUE(PaintFully(view));
    const Pixels curved = Shown(view);
    EXPECT_GT(Total(curved, 1), Total(original, 1)) << "a curve pulled up brightens the image";
    ::SendMessageA(editor, WM_LBUTTONUP, 0, plotPoint(0.5, 0.75));
    PumpUntilIdle();
    EXPECT_FALSE(curves.ApplyPending()) << "the release applies at once";

    // Color Balance takes over from Curves; its red slider moved to the right.
    CToolColorAdjust& balance = main.m_wndColorAdjust;
    Open(ID_VIEW_COLOR_BALANCE, balance);
    ASSERT_EQ(record, balance.GetTargetRecord());
    TurnOn(balance);
    EXPECT_FALSE(CurvesApplyFlag) << "one of the two at a time";
    EXPECT_EQ(0u, record->curvesOn);
    ASSERT_TRUE(PaintFully(view));
    const Pixels plain = Shown(view);
    EXPECT_LT(Total(plain, 1), Total(curved, 1)) << "the curve no longer applies";
    // Row 3: the red channel's balance.
    HWND redSlider = balance.Slider(2).m_hWnd;
    for (int pos : {60, 70, 80, 90}) {
        lastEdit = Edit();
        MoveSlider(balance.m_hWnd, redSlider, pos);
    }
    EXPECT_EQ("+40", Text(balance.m_hWnd, 1021));
    EXPECT_TRUE(balance.ApplyPending());
    const Delay balanceDelay = ApplyDelay(balance, lastEdit);
    EXPECT_GE(balanceDelay.ms, 500);
    EXPECT_LT(balanceDelay.fairSeconds, 8.0);
    ASSERT_TRUE(PaintFully(view));
    const Pixels balanced = Shown(view);
    EXPECT_GT(Total(balanced, 0) * Total(plain, 2), Total(plain, 0) * Total(balanced, 2))
        << "more red against blue than before";
    KeepScreenshot("palettes_curves_and_balance.png");

    // Copied, moved back, pasted: the palette shows what the image now has,
    // so the next move starts from the pasted values, not from stale ones.
    view->SendMessage(WM_COMMAND, kCmdCopyAllAdjustments);
    MoveSlider(balance.m_hWnd, redSlider, 50);
    EXPECT_EQ("0", Text(balance.m_hWnd, 1021));
    Edit moved;
    ApplyDelay(balance, moved);
    EXPECT_TRUE(::IsClipboardFormatAvailable(qz::kAdjustmentClipboardFormat)) << "the copy is still on the clipboard";
    view->SendMessage(WM_COMMAND, kCmdPaste);
    PumpUntilIdle();
    EXPECT_EQ("+40", Text(balance.m_hWnd, 1021));
    EXPECT_EQ(90, ::SendMessageA(Track(redSlider), TBM_GETPOS, 0, 0));
    Finish();
}

TEST_F(PaletteEditTest, SharpeningSizeNavigatorAndInformationFollowTheOpenImage)
{
    CImageView* view = OpenOne(jpegPath);
    ASSERT_NE(nullptr, view);
    CImageRecord* record = view->GetRecord();
    ASSERT_NE(nullptr, record);
    CMainFrame& main = *CMainFrame::Get();
    // Small enough to be shown whole at 1:1.
    ASSERT_EQ(CSize(96, 64), view->GetTotalSize());
    ASSERT_EQ(CPoint(0, 0), view->GetScrollPosition());
    const Pixels original = Shown(view);
    const auto at = [](const Pixels& pixels, int x, int y) { return pixels[static_cast<size_t>(y * 96 + x)]; };

    // The pointer over the bright block, then over the dark bar: the
    // position and the colour under it.
    CToolInformation& information = main.m_wndInformation;
    Open(ID_VIEW_INFORMATION, information);
    const auto readouts = [&] {
        std::vector<std::string> texts;
        for (int i = 0; i < information::kReadoutCount; ++i)
            texts.push_back(Text(information.m_hWnd, static_cast<int>(CToolInformation::kFirstReadoutId) + i));
        return texts;
    };
    const struct {
        int x, y;
        int low, high;  // of each of R, G, B
    } pointed[] = {{8, 8, 225, 245}, {90, 32, 10, 30}, {50, 40, 0, 255}};
    for (const auto& p : pointed) {
        ::SendMessageA(view->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        const std::vector<std::string> texts = readouts();
        EXPECT_EQ(std::to_string(p.x), texts[information::kX]);
        EXPECT_EQ(std::to_string(p.y), texts[information::kY]);
        for (int k : {information::kRed, information::kGreen, information::kBlue}) {
            ASSERT_FALSE(texts[k].empty()) << p.x << "," << p.y;
            const int value = std::stoi(texts[k]);
            EXPECT_GE(value, p.low) << p.x << "," << p.y << " read-out " << k;
            EXPECT_LE(value, p.high) << p.x << "," << p.y << " read-out " << k;
        }
        EXPECT_FALSE(texts[information::kAverage].empty());
        // No curve applies: no second triple.
        EXPECT_EQ("", texts[information::kRed2]);
    }
    // Off the image the read-out is blank.
    ::SendMessageA(view->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(120, 70));
    EXPECT_EQ("", readouts()[information::kX]);

    // Sharpening: an entry for every colour at full intensity. The edges of
    // the block and the bar gain contrast; flat parts keep their colour.
    CToolUnsharpMask& usm = main.m_wndUnsharpMask;
    Open(ID_VIEW_UNSHARP_MASK, usm);
    ASSERT_EQ(record, usm.GetTargetRecord());
    TurnOn(usm);
    HWND colours = ::GetDlgItem(usm.m_hWnd, static_cast<int>(CToolUnsharpMask::kColourListId));
    ::SendMessageA(colours, CB_SETCURSEL, 0, 0);
    ::SendMessageA(usm.m_hWnd, WM_COMMAND, MAKEWPARAM(CToolUnsharpMask::kColourListId, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(colours));
    Edit lastEdit;
    MoveSlider(usm.m_hWnd, ::GetDlgItem(usm.m_hWnd, static_cast<int>(CToolUnsharpMask::kIntensitySliderId)), 500);
    ASSERT_EQ(1, record->usm.GetCount());
    EXPECT_GE(ApplyDelay(usm, lastEdit).ms, 500);
    ASSERT_TRUE(PaintFully(view));
    const Pixels sharpened = Shown(view);
    for (const POINT flat : {POINT{6, 6}, POINT{90, 10}, POINT{90, 50}}) {
        const uint32_t before = at(original, flat.x, flat.y), after = at(sharpened, flat.x, flat.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((before >> shift) & 0xFF), static_cast<int>((after >> shift) & 0xFF), 3)
                << "flat at " << flat.x << "," << flat.y << ": " << std::hex << before << " -> " << after;
    }
    // Across the block's edge and the bar's the steps grow.
    const auto steps = [&](const Pixels& pixels) {
        int sum = 0;
        for (int x = 1; x < 96; ++x)
            sum += std::abs(static_cast<int>(at(pixels, x, 6) & 0xFF) - static_cast<int>(at(pixels, x - 1, 6) & 0xFF));
        return sum;
    };
    EXPECT_GT(steps(sharpened), steps(original) + 20);

    // Size/Resolution in pixels: holding the output size, a smaller height
    // makes the crop follow, and the view draws it at once.
    CToolSizeRes& size = main.m_wndSizeRes;
    Open(ID_VIEW_SIZE_RES, size);
    ASSERT_EQ(record, size.GetTargetRecord());
    HWND unit = ::GetDlgItem(size.m_hWnd, static_cast<int>(CToolSizeRes::kUnitId));
    for (int i = 0, n = static_cast<int>(::SendMessageA(unit, CB_GETCOUNT, 0, 0)); i < n; ++i)
        if (::SendMessageA(unit, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == sizeres::kPixels) {
            ::SendMessageA(unit, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            ::SendMessageA(size.m_hWnd, WM_COMMAND, MAKEWPARAM(CToolSizeRes::kUnitId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(unit));
        }
    EXPECT_EQ("96", Text(size.m_hWnd, CToolSizeRes::kWidthId));
    EXPECT_EQ("64", Text(size.m_hWnd, CToolSizeRes::kHeightId));
    const auto type = [&](UINT field, const char* text) {
        HWND edit = ::GetDlgItem(size.m_hWnd, static_cast<int>(field));
        ::SetFocus(edit);
        ::SetWindowTextA(edit, text);
        // Leaving the field shows the value in force.
        ::SetFocus(::GetDlgItem(size.m_hWnd, static_cast<int>(CToolSizeRes::kUnitId)));
        PumpUntilIdle();
    };
    ::SendMessageA(::GetDlgItem(size.m_hWnd, static_cast<int>(CToolSizeRes::kKeepSizeId)), BM_CLICK, 0, 0);
    type(CToolSizeRes::kHeightId, "48");
    const QzDblRect image = record->sizeRes.GetImageRect(), crop = record->sizeRes.GetCropRect();
    EXPECT_EQ(image.right, crop.right);
    EXPECT_DOUBLE_EQ(image.bottom * 0.75, crop.bottom) << "the crop takes the new proportions";
    const Pixels framed = Shown(view);
    // The frame's dashed sides run down to the crop's bottom row; below it
    // the image is untouched.
    int marked = 0;
    for (int y = 1; y < 46; ++y)
        marked += (at(sharpened, 0, y) != at(framed, 0, y)) + (at(sharpened, 95, y) != at(framed, 95, y));
    EXPECT_GT(marked, 30) << "of 90 pixels of the two sides";
    for (int y = 49; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(at(sharpened, x, y), at(framed, x, y)) << x << "," << y;

    // Holding the crop, half the width halves the output: 48 x 24 pixels.
    ::SendMessageA(::GetDlgItem(size.m_hWnd, static_cast<int>(CToolSizeRes::kKeepCropId)), BM_CLICK, 0, 0);
    type(CToolSizeRes::kWidthId, "48");
    EXPECT_EQ("48", Text(size.m_hWnd, CToolSizeRes::kWidthId));
    EXPECT_EQ("24", Text(size.m_hWnd, CToolSizeRes::kHeightId));
    EXPECT_EQ(crop.bottom, record->sizeRes.GetCropRect().bottom);

    // The navigator: zoomed in, the view shows a part of the image, and
    // dragging the red frame to the right and down scrolls the view there.
    for (int i = 0; i < 3; ++i)
        view->SendMessage(WM_COMMAND, kCmdZoomIn);
    PumpUntilIdle();
    // The window grew with the zoom; the user makes it small again.
    HWND imageWindow = ::GetParent(view->m_hWnd);
    ::MoveWindow(imageWindow, 0, 0, 200, 160, TRUE);
    PumpUntilIdle();
    ASSERT_LT(view->GetClientRect().Width(), view->GetTotalSize().cx);
    ASSERT_LT(view->GetClientRect().Height(), view->GetTotalSize().cy);
    CToolBirdsEye& birdsEye = main.m_wndBirdsEye;
    Open(ID_VIEW_BIRDS_EYE, birdsEye);
    ASSERT_EQ(record, birdsEye.GetTargetRecord());
    ASSERT_TRUE(birdsEye.HasChain());
    const CPoint scrolled = view->GetScrollPosition();
    const RECT frame = birdsEye.GetViewFrame();
    const POINT offset = birdsEye.GetImageOffset();
    const SIZE fitted = {static_cast<LONG>(96 * birdsEye.GetScale()), static_cast<LONG>(64 * birdsEye.GetScale())};
    ASSERT_LT(frame.right - frame.left, fitted.cx) << "the view shows only a part";
    const POINT grab = {offset.x + (frame.left + frame.right) / 2, offset.y + (frame.top + frame.bottom) / 2};
    Drag(birdsEye.m_hWnd, grab, POINT{grab.x + fitted.cx / 4, grab.y + fitted.cy / 4});
    PumpUntilIdle();
    EXPECT_GT(view->GetScrollPosition().x, scrolled.x);
    EXPECT_GT(view->GetScrollPosition().y, scrolled.y);
    EXPECT_GT(birdsEye.GetViewFrame().left, frame.left) << "the frame follows the view";
    ASSERT_TRUE(PaintFully(view));
    // Apart, as a user would place them, for the picture.
    ::SetWindowPos(size.m_hWnd, nullptr, 340, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(information.m_hWnd, nullptr, 560, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(birdsEye.m_hWnd, nullptr, 560, 260, 180, 150, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageA(view->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    PumpUntilIdle();
    KeepScreenshot("palettes_size_navigator_information.png");

    // Saved as an RGB TIFF, the image has the size asked for.
    const std::string saved = Absolute(scratch / "sized.tif");
    {
        SaveDialogScript dialogs({{4, saved}});  // the fourth of a JPEG's types: TIFF RGB
        main.SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
    }
    ASSERT_TRUE(fs::exists(saved));
    IVorlatManager* manager = MakeManager(65536);
    const Reread back = ReadBack(manager, saved);
    manager->Destroy();
    EXPECT_EQ(0, back.error);
    EXPECT_EQ(static_cast<int32_t>(kFormatTiff), back.format);
    EXPECT_EQ(48, back.width);
    EXPECT_EQ(24, back.height);
    // The save sharpens through the lightness space too: the bright block
    // stays a bright grey.
    ASSERT_EQ(static_cast<size_t>(48 * 24 * 3), back.pixels.size());
    const uint8_t* block = &back.pixels[(2 * 48 + 2) * 3];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(235, block[k], 12) << "component " << k;
    Finish();
}

TEST_F(PaletteEditTest, ARawSavedAsXqvOpensAgainWithEverySettingItWasSavedWith)
{
    CImageView* view = OpenOne(rawPath);
    ASSERT_NE(nullptr, view);
    CImageRecord& record = *view->GetRecord();
    CMainFrame& main = *CMainFrame::Get();
    // The fixture is the small sensor's 2012 x 1324 mosaic, which opens
    // with the size it develops to, 2000 x 1312.
    EXPECT_EQ(2000.0, record.sizeRes.GetPixelWidth());
    EXPECT_EQ(1312.0, record.sizeRes.GetPixelHeight());
    const QzDblRect full = record.sizeRes.GetImageRect();
    ASSERT_GT(full.right, 0.0);

    // Every group away from a new record's, each one's flag set, a crop and an output size.
    record.name = "Harbour";
    record.curvesOn = 1;
    static_cast<CQzLutChannel*>(record.curves.GetChannel(2))->AddPoint(0.5, 0.7);
    record.curves.SetContrast(0.25);
    static_cast<CQzLutChannel*>(record.colourBalance.GetChannel(1))->SetGamma(1.4);
    record.usmOn = 1;
    CQzUSM entry;
    entry.colour = 0;
    entry.intensity = 80;
    record.usm.Insert(0, 1, entry);
    record.exposureOn = 1;
    record.exposure.exposureCompensation = -150;
    record.whiteBalanceOn = 1;
    record.whiteBalance.gain1 = 1.75;
    record.noiseReductionOn = 1;
    record.noiseReduction.lineNoiseReduction = 3;
    record.sizeRes.SetCropRect(full.right / 8, full.bottom / 4, full.right * 7 / 8, full.bottom * 3 / 4);
    record.sizeRes.SetPixelWidth(600);
    record.sizeRes.SetOutputResolution(QzMeasure{240.0, 1});
    // Image files carry every group but the noise reduction, which stays the
    // palette's and the sidecars' own.
    const auto groups = [](const CQzRecordSettings& r) {
        return std::vector<std::string>{core_test::Hex(core_test::Blob(r.curves)),
                                        core_test::Hex(core_test::Blob(r.colourBalance)),
                                        core_test::Hex(core_test::Blob(r.usm)),
                                        core_test::Hex(core_test::Blob(r.exposure)),
                                        core_test::Hex(core_test::Blob(r.whiteBalance))};
    };
    const auto flags = [](const CQzRecordSettings& r) {
        return std::vector<uint32_t>{r.curvesOn, r.colourBalanceOn, r.usmOn, r.exposureOn, r.whiteBalanceOn};
    };
    // What the size palette shows and the save uses.
    const auto sizes = [](const CQzSizeRes& s) {
        const QzDblRect crop = s.GetCropRect();
        return std::vector<double>{crop.left, crop.top, crop.right, crop.bottom, s.GetPixelWidth(),
                                   s.GetPixelHeight(), s.GetOutputResolution().value,
                                   static_cast<double>(s.GetOutputResolution().unit),
                                   static_cast<double>(s.GetHeuristicType())};
    };
    const std::vector<std::string> set = groups(record);

    const std::string xqv = Absolute(scratch / "settings.xqv");
    {
        SaveDialogScript dialogs({{1, xqv}});
        main.SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
    }
    ASSERT_TRUE(fs::exists(xqv));
    CImageRecord again;
    ASSERT_EQ(0, LoadImageFile(&again, xqv.c_str(), true, 0));
    EXPECT_STREQ("Harbour", static_cast<const char*>(again.name));
    const std::vector<std::string> read = groups(again);
    const char* names[] = {"curves", "colour balance", "unsharp mask", "exposure", "white balance"};
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(set[i], read[i]) << names[i];
    EXPECT_EQ(flags(record), flags(again));
    EXPECT_EQ(sizes(record.sizeRes), sizes(again.sizeRes));
    EXPECT_EQ(0u, again.noiseReductionOn);
    Finish();
}
