/*
 * Tests of the adjustment palettes against the fake host. Each test makes palettes over test
 * images and drives them through SetTarget, RequestApply, SetEnabled, load and reset, and the
 * settings files. It then checks the views' logged updates, the records, the process-wide apply
 * flags and the sidecars the host was asked to write. The fixture registers every palette with the
 * host, turns off the global flags the tests move, and gives each process its own temporary
 * folder. File dialogs are answered by a thread hook and message boxes by a script, so no test
 * waits for a user.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/settings/class_ids.h"
#include "app/palettes/base/apply_flags.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/palettes/tests/raw_palette_test_util.h"
#include "app/palettes/tool_color_adjust.h"
#include "app/palettes/tool_curves.h"
#include "app/palettes/tool_exposure_adjust.h"
#include "app/palettes/tool_image_enhancements.h"
#include "app/palettes/tool_noise_reduction.h"
#include "app/palettes/tool_size_res.h"
#include "app/palettes/tool_unsharp_mask.h"
#include "app/palettes/tool_wb_adjust.h"
#include "testing/gui_test.h"

namespace {

using palettetest::CPaletteTestHost;
using palettetest::TestImage;

namespace fs = std::filesystem;

// The output resolution in a size and resolution blob: after its header
// (30 bytes), the heuristic's header (22), its three rectangles and four
// sizes (doubles).
constexpr size_t kResolutionAt = 30 + 22 + 3 * 32 + 4 * 8;

// Copies the eight bytes of the double into the file image in host byte order; `at` must leave at
// least eight bytes before the end.
void PutDouble(std::string& bytes, size_t at, double value)
{
    std::memcpy(&bytes[at], &value, 8);
}

// Makes channel 1 of a curve group differ from neutral.
void Bend(CQzLutGroup& group)
{
    // A gamma of 1.7 on channel 1 makes the group differ from neutral, which the tests then see
    // through GetModifiedFlags.
    group.GetToneChannelById(1)->SetGamma(1.7);
}

class AdjustmentPaletteTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        // The apply flags are global to the process, so each test starts with these turned off
        // whatever the test before left behind.
        for (PaletteKind kind : {PaletteKind::Curves, PaletteKind::ColourBalance, PaletteKind::UnsharpMask,
                                 PaletteKind::AdvancedRaw, PaletteKind::WhiteBalance, PaletteKind::NoiseReduction})
            *GlobalApplyFlag(kind) = false;
        host.Register(PaletteKind::Curves, &curves);
        host.Register(PaletteKind::ColourBalance, &colour);
        host.Register(PaletteKind::UnsharpMask, &usm);
        host.Register(PaletteKind::SizeRes, &sizeRes);
        host.Register(PaletteKind::AdvancedRaw, &exposure);
        host.Register(PaletteKind::WhiteBalance, &wb);
        host.Register(PaletteKind::NoiseReduction, &nr);
        // The folder is named after the process id, so test processes running side by side do not
        // share files.
        folder = fs::temp_directory_path() / ("palette_test_" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // Palettes are closed before the host stops, because closing flushes a pending apply into
        // views owned by the host's images.
        for (CToolBase* palette : std::initializer_list<CToolBase*>{&curves, &colour, &usm, &sizeRes, &exposure,
                                                                     &wb, &nr, &panel})
            if (palette->IsOpen())
                palette->DestroyWindow();
        std::error_code ignored;
        // The owner's permissions are put back first, so that remove_all can also delete a
        // read-only file a failed test may have left.
        fs::permissions(folder / "locked.qcv", fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
        host.Stop();
        GuiTest::TearDown();
    }
    std::string Path(const char* name) const { return (folder / name).string(); }

    CPaletteTestHost host;
    CToolCurves curves;
    CToolColorAdjust colour;
    CToolUnsharpMask usm;
    CToolSizeRes sizeRes;
    CToolExposureAdjust exposure;
    CToolWBAdjust wb;
    CToolNoiseReduction nr;
    CToolImageEnhancements panel;
    fs::path folder;
};

// Ten edits 30 ms apart keep restarting the quiet time, so nothing applies while they go on. The
// timer is then stepped one period at a time until exactly one update arrives, no sooner than the
// quiet time after the last edit and within a period (plus a step) of it.
TEST_F(AdjustmentPaletteTest, EditsInQuickSuccessionApplyOnceAfterTheQuietTime)
{
    struct Case {
        CAdjustmentPalette* palette;
        uint32_t hint, period, quiet;
    } cases[] = {{&curves, 1, 100, 333}, {&colour, 2, 250, 500}, {&wb, 256, 250, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        TestImage& image = host.AddImage(32);
        ASSERT_TRUE(c.palette->Create(&host.Frame()));
        c.palette->SetTarget(1, &image.record);
        // Starting at 0xFFFFFF00, the ten steps of 30 ms take `now` past 2^32: it ends at 44.
        host.now = 0xFFFFFF00;  // the tick count wraps while the user edits
        for (int edit = 0; edit < 10; ++edit) {
            c.palette->RequestApply(true);
            host.now += 30;
            // This sends a timer message roughly once per period: each 30 ms step whose time falls
            // within the first 30 ms of a period.
            if (host.now % c.period < 30)
                c.palette->SendMessage(WM_TIMER, kPaletteApplyTimerId, 0);
        }
        // `now` moved on after the last request, so the last edit was 30 ms earlier; in the
        // example above, 14.
        const uint32_t lastEdit = host.now - 30;
        EXPECT_TRUE(image.view->updates.empty()) << "nothing while the user keeps editing";
        EXPECT_TRUE(c.palette->ApplyPending());
        for (int tick = 0; tick < 20 && image.view->updates.empty(); ++tick) {
            host.now += c.period;
            c.palette->SendMessage(WM_TIMER, kPaletteApplyTimerId, 0);
        }
        ASSERT_EQ(1u, image.view->updates.size());
        EXPECT_EQ(c.hint, image.view->updates[0].hints);
        // The unsigned difference is taken modulo 2^32, so it stays correct across the wrap: an
        // update at 544 minus 14 gives 530.
        EXPECT_GE(image.view->updates[0].at - lastEdit, c.quiet);
        EXPECT_LT(image.view->updates[0].at - lastEdit, c.quiet + c.period + 30);
        EXPECT_FALSE(c.palette->ApplyPending());
        // Each case closes its palette and adds its own image, so the cases share no timer or log.
        c.palette->DestroyWindow();
    }
}

TEST_F(AdjustmentPaletteTest, WithoutItsWindowAPaletteAppliesAtOnce)
{
    TestImage& image = host.AddImage();
    curves.SetTarget(1, &image.record);
    // Without a window there is no timer, so the request reaches the view during the call.
    curves.RequestApply(true);
    ASSERT_EQ(1u, image.view->updates.size());
    EXPECT_EQ(1u, image.view->updates[0].hints);

    // Noise Reduction and Size/Resolution never wait.
    ASSERT_TRUE(nr.Create(&host.Frame()));
    ASSERT_TRUE(sizeRes.Create(&host.Frame()));
    nr.SetTarget(1, &image.record);
    sizeRes.SetTarget(1, &image.record);
    // Even with their windows open, Noise Reduction and Size/Resolution update at once, each with
    // its own hint.
    nr.RequestApply(true);
    sizeRes.RequestApply(true);
    ASSERT_EQ(3u, image.view->updates.size());
    EXPECT_EQ(1024u, image.view->updates[1].hints);
    EXPECT_EQ(32u, image.view->updates[2].hints);

    // No record, or a record without a view: nothing.
    TestImage& hidden = host.AddImage(32, false);
    // Neither a view-less record nor a null target reaches any view, so the count stays at 3.
    curves.SetTarget(1, &hidden.record);
    curves.RequestApply(false);
    curves.SetTarget(0, nullptr);
    curves.RequestApply(false);
    EXPECT_EQ(3u, image.view->updates.size());
}

TEST_F(AdjustmentPaletteTest, PendingApplyReachesItsImageBeforeTheWindowGoesOrTheTargetChanges)
{
    TestImage& first = host.AddImage();
    TestImage& second = host.AddImage();
    ASSERT_TRUE(curves.Create(&host.Frame()));
    curves.SetTarget(1, &first.record);
    curves.RequestApply(true);
    // Changing the target first delivers the pending apply to the image it was meant for.
    curves.SetTarget(1, &second.record);
    ASSERT_EQ(1u, first.view->updates.size()) << "flushed to the old target";
    EXPECT_TRUE(second.view->updates.empty());

    curves.RequestApply(true);
    EXPECT_TRUE(second.view->updates.empty());
    curves.DestroyWindow();
    EXPECT_EQ(1u, second.view->updates.size()) << "flushed when the palette closes";

    // A view that went meanwhile gets nothing.
    ASSERT_TRUE(curves.Create(&host.Frame()));
    curves.RequestApply(true);
    // The record loses its view before the flush, so the old view must log nothing more.
    second.record.view = nullptr;
    curves.SetTarget(0, nullptr);
    EXPECT_EQ(1u, second.view->updates.size());
}

// Each row gives what SetTarget makes of a count and an image kind for one palette. Several images
// leave Curves without a single target. The raw-only palettes refuse kind 16 for editing; kind 33
// is taken by Noise Reduction but not by Advanced RAW. The apply flag follows the record's On
// field (set to 1 here) only when the palette keeps the record.
TEST_F(AdjustmentPaletteTest, TargetStatesFollowCountAndImageKind)
{
    struct Case {
        const char* what;
        CAdjustmentPalette* palette;
        int32_t count;
        int32_t imageKind;
        bool hasTarget, canEdit, keepsRecord, flagAfter;
    } cases[] = {
        {"curves, no image", &curves, 0, 32, true, true, false, false},
        {"curves, one image", &curves, 1, 16, true, true, true, true},
        {"curves, several", &curves, 2, 32, false, true, false, false},
        {"white balance, raw", &wb, 1, 32, true, true, true, true},
        {"white balance, not raw", &wb, 1, 16, true, false, false, false},
        {"advanced raw, kind 33", &exposure, 1, 33, true, false, false, false},
        {"noise reduction, kind 33", &nr, 1, 33, true, true, true, true},
        {"noise reduction, not raw", &nr, 1, 16, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestImage& image = host.AddImage(c.imageKind);
        image.record.curvesOn = 1;
        image.record.whiteBalanceOn = 1;
        image.record.exposureOn = 1;
        image.record.noiseReductionOn = 1;
        image.record.whiteBalance.mode = 3;
        image.record.whiteBalance.gain1 = 2.5;
        image.record.exposure.exposureCompensation = 150;
        image.record.noiseReduction.lineNoiseReduction = 4;
        *GlobalApplyFlag(c.palette->GetKind()) = false;
        c.palette->SetTarget(c.count, c.count ? &image.record : nullptr);
        EXPECT_EQ(c.hasTarget, c.palette->HasTarget());
        EXPECT_EQ(c.canEdit, c.palette->CanEdit());
        EXPECT_EQ(c.keepsRecord ? &image.record : nullptr, c.palette->GetTargetRecord());
        EXPECT_EQ(c.flagAfter, c.palette->GetApplyFlag());
        EXPECT_EQ(c.count, c.palette->GetTargetCount());
    }
    // The refused non-raw images: White Balance and Advanced RAW show the
    // record's settings reset to neutral, Noise Reduction leaves them alone.
    TestImage& notRaw = host.AddImage(16);
    notRaw.record.whiteBalance.mode = 3;
    notRaw.record.whiteBalance.gain1 = 2.5;
    notRaw.record.exposure.exposureCompensation = 150;
    notRaw.record.noiseReduction.lineNoiseReduction = 4;
    wb.SetTarget(1, &notRaw.record);
    exposure.SetTarget(1, &notRaw.record);
    nr.SetTarget(1, &notRaw.record);
    // A refused White Balance gets mode 2 with both gains at 1.0, and the palette's settings are
    // the record's own object, which the address check shows.
    EXPECT_EQ(2u, notRaw.record.whiteBalance.mode);
    EXPECT_EQ(1.0, notRaw.record.whiteBalance.gain1);
    EXPECT_EQ(1.0, notRaw.record.whiteBalance.gain2);
    EXPECT_EQ(&notRaw.record.whiteBalance, &wb.GetSettings());
    EXPECT_TRUE(notRaw.record.exposure.IsDefault());
    EXPECT_EQ(4u, notRaw.record.noiseReduction.lineNoiseReduction);
    // Turning White Balance on for a refused image updates no view.
    wb.SetEnabled(true, nullptr);
    EXPECT_TRUE(notRaw.view->updates.empty()) << "a refused image is never applied";
}

TEST_F(AdjustmentPaletteTest, TurningCurvesOnTurnsColorBalanceOffAndRedrawsOnce)
{
    TestImage& image = host.AddImage();
    Bend(image.record.curves);
    image.record.colourBalanceOn = 1;
    curves.SetTarget(1, &image.record);
    colour.SetTarget(1, &image.record);
    ASSERT_TRUE(ColorBalanceApplyFlag);
    // Curves and Color Balance exclude each other: turning one on clears the other's global flag
    // and the record's field, with a single redraw carrying the curves hint.
    curves.SetEnabled(true, nullptr);
    EXPECT_TRUE(CurvesApplyFlag);
    EXPECT_EQ(1u, image.record.curvesOn);
    EXPECT_FALSE(ColorBalanceApplyFlag);
    EXPECT_EQ(0u, image.record.colourBalanceOn);
    ASSERT_EQ(1u, image.view->updates.size());
    EXPECT_EQ(1u, image.view->updates[0].hints);
    EXPECT_GE(host.refreshes, 1) << "the Image Adjustments panel shows the flags";

    // With a record only the record's flags move, and nothing is applied.
    TestImage& other = host.AddImage();
    other.record.curvesOn = 1;
    // Given an explicit record, SetEnabled moves only that record's fields, leaves the global
    // flags as they were and applies nothing.
    colour.SetEnabled(true, &other.record);
    EXPECT_EQ(1u, other.record.colourBalanceOn);
    EXPECT_EQ(0u, other.record.curvesOn);
    EXPECT_TRUE(CurvesApplyFlag);
    EXPECT_TRUE(other.view->updates.empty());
}

TEST_F(AdjustmentPaletteTest, ToggleRedrawsOnlyWhenTheCurveIsNotNeutral)
{
    TestImage& image = host.AddImage();
    curves.SetTarget(1, &image.record);
    // On and off again with a neutral curve change nothing on screen, so no update is logged.
    curves.SetEnabled(true, nullptr);
    curves.SetEnabled(false, nullptr);
    EXPECT_TRUE(image.view->updates.empty()) << "a neutral curve changes nothing on screen";
    curves.SetEnabled(false, nullptr);
    EXPECT_TRUE(image.view->updates.empty()) << "off and unchanged";
    Bend(image.record.curves);
    // Once the curve is bent, each enable applies, even when Curves was already on.
    curves.SetEnabled(true, nullptr);
    EXPECT_EQ(1u, image.view->updates.size());
    curves.SetEnabled(true, nullptr);
    EXPECT_EQ(2u, image.view->updates.size()) << "on and unchanged applies again";
}

TEST_F(AdjustmentPaletteTest, LoadAndResetReachEverySelectedImage)
{
    TestImage& a = host.AddImage(32);
    TestImage& b = host.AddImage(16);
    a.record.colourBalanceOn = 1;
    b.record.colourBalanceOn = 1;
    // Two selected thumbnails of kinds 32 and 16. A count of 2 with no record sends load and reset
    // to every selected record, reached through the host's index loop.
    host.Select({&a, &b});
    curves.SetTarget(2, nullptr);
    CQzLutGroup source;
    source = a.record.curves;
    Bend(source);
    ASSERT_TRUE(curves.LoadSettings(nullptr, &source, true));
    for (TestImage* image : {&a, &b}) {
        EXPECT_NE(0u, image->record.curves.GetModifiedFlags(0xFFFFFFFF));
        EXPECT_EQ(1u, image->record.curvesOn);
        EXPECT_EQ(0u, image->record.colourBalanceOn) << "Curves on turns the record's Color Balance off";
    }
    EXPECT_NE(0u, curves.GetSettings().GetModifiedFlags(0xFFFFFFFF)) << "the own copy takes the first image's";
    EXPECT_TRUE(a.view->updates.empty()) << "no view is updated for the selection";

    curves.ResetSettings();
    EXPECT_EQ(0u, a.record.curves.GetModifiedFlags(0xFFFFFFFF));
    EXPECT_EQ(0u, b.record.curves.GetModifiedFlags(0xFFFFFFFF));
    // Reset makes the host write the sidecars of indices 0 and 1, in that order.
    EXPECT_EQ((std::vector<int>{0, 1}), host.sidecarsWritten) << "reset rewrites the sidecars";

    // Raw-only palettes load only into raw images, but reset every one; the
    // White Balance reset keeps each image's multipliers.
    b.record.whiteBalance.mode = 3;
    b.record.whiteBalance.gain1 = 2.0;
    wb.SetTarget(2, nullptr);
    CQzWBAdjustment daylight;
    daylight.mode = 3;
    daylight.gain1 = 1.5;
    // Image b is kind 16, so the load skips it and b keeps its gain of 2.0.
    wb.LoadSettings(nullptr, &daylight, true);
    EXPECT_EQ(1.5, a.record.whiteBalance.gain1);
    EXPECT_EQ(2.0, b.record.whiteBalance.gain1);
    // The reset sets mode 2 in both images but leaves each image's gains as they were.
    wb.ResetSettings();
    EXPECT_EQ(2u, a.record.whiteBalance.mode);
    EXPECT_EQ(2u, b.record.whiteBalance.mode);
    EXPECT_EQ(1.5, a.record.whiteBalance.gain1);
    EXPECT_EQ(2.0, b.record.whiteBalance.gain1);

    // Noise Reduction rewrites no sidecar.
    host.sidecarsWritten.clear();
    nr.SetTarget(2, nullptr);
    nr.ResetSettings();
    EXPECT_TRUE(host.sidecarsWritten.empty());
}

// Answers the next file dialog with a path, as the user types it and
// presses Open.
struct TypeIntoFileDialog {
    // A thread hook answers the next file dialog. path and shown are static because the static
    // hook procedure has no instance to reach, so only one of these may exist at a time.
    explicit TypeIntoFileDialog(std::string chosen)
    {
        path = std::move(chosen);
        shown = 0;
        ::GetCurrentDirectoryA(MAX_PATH, folder);
        // A CBT hook on this thread only, so it sees the activation of each window the test opens.
        hook = ::SetWindowsHookExA(WH_CBT, &Proc, nullptr, ::GetCurrentThreadId());
    }
    // The dialog may leave the current folder in the file's.
    ~TypeIntoFileDialog()
    {
        ::UnhookWindowsHookEx(hook);
        ::SetCurrentDirectoryA(folder);
    }
    static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l)
    {
        const auto dialog = reinterpret_cast<HWND>(w);
        // 16 bytes hold the dialog class name "#32770"; longer class names are cut short and then
        // fail the comparison.
        char name[16] = "";
        // Every activated window of that class is counted, its file-name box is filled, and IDOK
        // is posted so the dialog closes as if Open were pressed.
        if (code == HCBT_ACTIVATE && ::GetClassNameA(dialog, name, sizeof name) && std::string(name) == "#32770") {
            ++shown;
            // The file name box: the combo box of the explorer-style dialog, or the older edit.
            for (int id : {0x47C, 0x480})
                ::SetDlgItemTextA(dialog, id, path.c_str());
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
        return ::CallNextHookEx(nullptr, code, w, l);
    }
    HHOOK hook = nullptr;
    char folder[MAX_PATH] = "";
    static inline std::string path;
    static inline int shown = 0;
};

TEST_F(AdjustmentPaletteTest, AnImageAdjustmentFileLoadedIntoSeveralThumbnailsIsKeptInTheirSidecars)
{
    TestImage& a = host.AddImage();
    TestImage& b = host.AddImage();
    Bend(a.record.curves);
    for (CToolBase* palette : std::initializer_list<CToolBase*>{&curves, &colour, &usm, &sizeRes, &exposure, &wb})
        palette->SetTarget(1, &a.record);
    panel.SetTarget(1, &a.record);
    curves.SetEnabled(true, nullptr);
    const std::string file = Path("several.set");
    ASSERT_TRUE(panel.SaveImageAdjustmentFile(file.c_str()));
    // a's curves are reset after saving, so it is the later load that must bend them again.
    a.record.curves.Reset(true);

    host.Select({&a, &b});
    for (CToolBase* palette : std::initializer_list<CToolBase*>{&curves, &colour, &usm, &sizeRes, &exposure, &wb})
        palette->SetTarget(2, nullptr);
    panel.SetTarget(2, nullptr);
    {
        TypeIntoFileDialog dialog(file);
        // The load goes through the panel's menu path, and the hook supplies the file name;
        // `shown` confirms that exactly one dialog appeared.
        panel.LoadSettingsFile();
        ASSERT_EQ(1, TypeIntoFileDialog::shown);
    }
    EXPECT_NE(0u, a.record.curves.GetModifiedFlags(0xFFFFFFFF));
    EXPECT_NE(0u, b.record.curves.GetModifiedFlags(0xFFFFFFFF));
    EXPECT_EQ(1u, a.record.curvesOn);
    EXPECT_EQ(1u, b.record.curvesOn);
    // Each selected thumbnail's sidecar is written once, in selection order.
    EXPECT_EQ((std::vector<int>{0, 1}), host.sidecarsWritten) << "each selected thumbnail's once";

    // A file that is not one changes nothing and rewrites nothing.
    host.sidecarsWritten.clear();
    const std::string bad = Path("bad.set");
    std::ofstream(bad, std::ios::binary) << std::string(64, 'x');
    {
        TypeIntoFileDialog dialog(bad);
        MessageBoxScript boxes{{"not a valid Image Adjustment file", IDOK}};
        panel.LoadSettingsFile();
    }
    // The bad file is refused before anything is written.
    EXPECT_TRUE(host.sidecarsWritten.empty());
}

TEST_F(AdjustmentPaletteTest, SettingsFilesRoundTripAndReportTheirFailures)
{
    TestImage& image = host.AddImage();
    Bend(image.record.curves);
    image.record.curvesOn = 1;
    curves.SetTarget(1, &image.record);
    const std::string saved = Path("bent.qcv");
    // The file is saved while Curves is on, so the on state is stored with the bent curve.
    ASSERT_TRUE(curves.WriteSettingsFile(saved.c_str()));

    curves.ResetSettings();
    ASSERT_EQ(0u, image.record.curves.GetModifiedFlags(0xFFFFFFFF));
    curves.SetEnabled(false, nullptr);
    // Loading the file restores both the curve and the flag stored with it, although Curves was
    // turned off just before.
    ASSERT_TRUE(curves.LoadSettings(saved.c_str(), nullptr, true));
    EXPECT_NE(0u, image.record.curves.GetModifiedFlags(0xFFFFFFFF));
    EXPECT_TRUE(CurvesApplyFlag) << "the stored flag";

    // The file of another palette, a missing file, a truncated file.
    const std::string colourFile = Path("colour.qca");
    colour.SetTarget(0, nullptr);
    ASSERT_TRUE(colour.WriteSettingsFile(colourFile.c_str()));
    const std::string missing = Path("missing.qcv");
    const std::string truncated = Path("short.qcv");
    {
        std::ifstream in(saved, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Only the first 17 bytes of the good file are kept.
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), 17);
    }
    {
        // The boxes are scripted in the order of the three reads that follow.
        MessageBoxScript boxes{{"not a valid Curves file", IDOK},
                               {("Cannot open file " + missing).c_str(), IDOK},
                               {"not a valid Curves file", IDOK}};
        bool stored = false;
        bool flag = false;
        // Another palette's file and a missing file each give their own negative code from
        // ReadSettingsFile.
        EXPECT_EQ(-234, curves.ReadSettingsFile(colourFile.c_str(), image.record.curves, &stored, &flag));
        EXPECT_EQ(-239, curves.ReadSettingsFile(missing.c_str(), image.record.curves, &stored, &flag));
        EXPECT_FALSE(curves.LoadSettings(truncated.c_str(), nullptr, true));
    }
    // None of the three failed reads touched the record's bent curve.
    EXPECT_NE(0u, image.record.curves.GetModifiedFlags(0xFFFFFFFF)) << "failed reads leave the settings alone";
}

TEST_F(AdjustmentPaletteTest, AReadOnlySettingsFileIsRefusedAndKeptAsItWas)
{
    const std::string locked = Path("locked.qcv");
    std::ofstream(locked, std::ios::binary) << "the user's old file";
    ASSERT_TRUE(::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    TestImage& image = host.AddImage();
    Bend(image.record.curves);
    curves.SetTarget(1, &image.record);
    {
        MessageBoxScript boxes{{"cannot be created or opened for writing", IDOK}};
        // Writing to the read-only file fails with the message above, and the file is left as it
        // was.
        EXPECT_FALSE(curves.WriteSettingsFile(locked.c_str()));
    }
    ::SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ifstream in(locked, std::ios::binary);
    EXPECT_EQ("the user's old file", std::string((std::istreambuf_iterator<char>(in)), {}));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    // The folder must hold only the original file, so the failed write left no temporary or
    // partial file behind.
    EXPECT_EQ(1, files) << "no partial file beside it";
}

TEST_F(AdjustmentPaletteTest, ImageAdjustmentFileReachesEveryPaletteAndRedrawsAll)
{
    TestImage& image = host.AddImage();
    Bend(image.record.curves);
    image.record.usm.Insert(0, 1, CQzUSM());
    for (CToolBase* palette : std::initializer_list<CToolBase*>{&curves, &colour, &usm, &sizeRes, &exposure, &wb, &nr})
        palette->SetTarget(1, &image.record);
    panel.SetTarget(1, &image.record);
    curves.SetEnabled(true, nullptr);
    usm.SetEnabled(true, nullptr);
    wb.SetEnabled(true, nullptr);
    const std::string file = Path("all.set");
    ASSERT_TRUE(panel.SaveImageAdjustmentFile(file.c_str()));

    curves.ResetSettings();
    usm.ResetSettings();
    curves.SetEnabled(false, nullptr);
    usm.SetEnabled(false, nullptr);
    wb.SetEnabled(false, nullptr);
    image.view->updates.clear();
    // One Image Adjustment file brings back the settings and flags of every palette at once; the
    // last update then carries a single combined hint.
    ASSERT_TRUE(panel.LoadImageAdjustmentFile(file.c_str(), nullptr, 0, 0));
    EXPECT_NE(0u, image.record.curves.GetModifiedFlags(0xFFFFFFFF));
    EXPECT_EQ(1, image.record.usm.GetCount());
    EXPECT_TRUE(CurvesApplyFlag);
    EXPECT_TRUE(UnsharpMaskApplyFlag);
    EXPECT_TRUE(WhiteBalanceApplyFlag);
    // Color Balance stays off, as it was when the file was saved.
    EXPECT_FALSE(ColorBalanceApplyFlag);
    ASSERT_FALSE(image.view->updates.empty());
    EXPECT_EQ(32767u, image.view->updates.back().hints);

    // A file that is not one: its message, and nothing changed.
    const std::string bad = Path("bad.set");
    std::ofstream(bad, std::ios::binary) << std::string(64, 'x');
    {
        MessageBoxScript boxes{{"not a valid Image Adjustment file", IDOK}};
        // The refused file leaves the flags the good file set.
        EXPECT_FALSE(panel.LoadImageAdjustmentFile(bad.c_str(), nullptr, 0, 0));
    }
    EXPECT_TRUE(CurvesApplyFlag);

    // Saving from the menu with several thumbnails selected asks nothing: a
    // save dialog would stop the test here.
    panel.SetTarget(2, nullptr);
    panel.SaveSettingsFile();
}

// A damaged settings file loaded from a palette's menu: the palette's own
// message, and its settings, its apply flag and the image record as they were.
// Every pair of levels the Noise Reduction palette can hold (its items None,
// Low and High, and a new object's 0) goes out through its Save and comes
// back through its Load (their file dialogs aside, which other tests drive).
TEST_F(AdjustmentPaletteTest, EveryPairOfNoiseReductionLevelsSavesAndLoadsThroughThePalette)
{
    using N = CToolNoiseReduction;
    TestImage& image = host.AddImage();
    CQzNoiseReduction& levels = image.record.noiseReduction;
    ASSERT_TRUE(nr.Create(&host.Frame()));
    for (uint32_t line = 0; line <= 3; ++line) {
        for (uint32_t colour = 0; colour <= 3; ++colour) {
            SCOPED_TRACE(std::to_string(line) + " " + std::to_string(colour));
            levels.Reset();
            // The levels start from Reset before each pair; a level of 0 chooses no item, and
            // level n chooses list item n - 1.
            nr.SetTarget(1, &image.record);
            // As the user picks them; 0 is no item.
            for (auto [id, level] : {std::pair{N::kLineListId, line}, std::pair{N::kColourListId, colour}})
                if (level > 0)
                    rawpaltest::Choose(nr, id, static_cast<int>(level) - 1);
            ASSERT_EQ(line, levels.lineNoiseReduction);
            ASSERT_EQ(colour, levels.colourNoiseReduction);
            const std::string file = Path("levels.qnr");
            ASSERT_TRUE(nr.WriteSettingsFile(file.c_str()));

            // The values are moved off the saved ones before loading: 3 becomes 2, anything else
            // becomes 3. The load then has to change both levels.
            levels.lineNoiseReduction = line == 3 ? 2 : 3;
            levels.colourNoiseReduction = colour == 3 ? 2 : 3;
            nr.SetTarget(1, &image.record);
            // A refusal's message box would fail the test.
            EXPECT_TRUE(nr.LoadSettings(file.c_str(), nullptr, true));
            EXPECT_EQ(line, levels.lineNoiseReduction);
            EXPECT_EQ(colour, levels.colourNoiseReduction);
            // The lists show the loaded levels again: item n - 1, or -1 (no item) for level 0.
            EXPECT_EQ(static_cast<int>(line) - 1, rawpaltest::Selection(nr, N::kLineListId));
            EXPECT_EQ(static_cast<int>(colour) - 1, rawpaltest::Selection(nr, N::kColourListId));
        }
    }
}

TEST_F(AdjustmentPaletteTest, ADamagedSettingsFileIsRefusedWithThePalettesMessageAndChangesNothing)
{
    TestImage& image = host.AddImage();
    CImageRecord& record = image.record;
    Bend(record.curves);
    record.colourBalance.SetContrast(0.5);
    CQzUSM entry;
    entry.intensity = 40;
    record.usm.Insert(0, 1, entry);
    record.exposure.exposureCompensation = -150;
    record.whiteBalance.mode = 1;
    record.whiteBalance.gain1 = 1.8125;
    record.whiteBalance.gain2 = 1.25;
    record.noiseReduction.lineNoiseReduction = 2;
    record.sizeRes = CQzSizeRes(1203, 784);
    record.curvesOn = record.usmOn = record.exposureOn = record.whiteBalanceOn = 1;
    for (CToolBase* palette : std::initializer_list<CToolBase*>{&curves, &colour, &usm, &sizeRes, &exposure, &wb, &nr})
        palette->SetTarget(1, &record);
    panel.SetTarget(1, &record);
    // Returns where the 16-byte class id appears in the file, so each damage can be placed
    // relative to that palette's own block.
    const auto at = [](const std::string& bytes, const qz::ClassId& id) {
        return bytes.find(std::string(reinterpret_cast<const char*>(id.bytes), 16));
    };
    using Bytes = std::string;
    const struct Case {
        const char* fileName;
        std::function<bool(const char*)> save;
        std::function<void()> load;
        std::function<void(Bytes&)> damage;
        const char* message;
        // Cases that load through the menu use the dialog hook; the others call LoadSettings
        // directly, with no dialog.
        bool throughDialog = true;  // else `load` reads the file without its dialog
    } cases[] = {
        {"cut.qcv", [&](const char* p) { return curves.WriteSettingsFile(p); }, [&] { curves.LoadSettingsFile(); },
         [](Bytes& b) { b.pop_back(); }, "not a valid Curves file"},
        {"version.qca", [&](const char* p) { return colour.WriteSettingsFile(p); }, [&] { colour.LoadSettingsFile(); },
         [](Bytes& b) { b[16] = 3; }, "not a valid Color Balance file"},
        {"list version.qum", [&](const char* p) { return usm.WriteSettingsFile(p); }, [&] { usm.LoadSettingsFile(); },
         [&](Bytes& b) { b[at(b, qz::kUsmListId) + 16] = 3; }, "not a valid Unsharp Mask file"},
        {"header.qsr", [&](const char* p) { return sizeRes.WriteSettingsFile(p); },
         [&] { sizeRes.LoadSettingsFile(); }, [](Bytes& b) { b.resize(20); }, "not a valid Size/Resolution file"},
        {"longer.qar", [&](const char* p) { return exposure.WriteSettingsFile(p); },
         [&] { exposure.LoadSettingsFile(); }, [](Bytes& b) { b.push_back('\0'); }, "not a valid Advanced RAW file"},
        {"nan.qwb", [&](const char* p) { return wb.WriteSettingsFile(p); }, [&] { wb.LoadSettingsFile(); },
         [&](Bytes& b) {
             const double nan = std::nan("");
             std::memcpy(&b[at(b, qz::kWBAdjustmentId) + 22], &nan, 8);
         },
         "not a valid White Balance file"},
        {"level.qnr", [&](const char* p) { return nr.WriteSettingsFile(p); }, [&] { nr.LoadSettingsFile(); },
         [](Bytes& b) { b[22] = 4; }, "not a valid Noise Reduction file"},
        // Values just beyond what the controls show, read by the palettes' Load without its dialog.
        {"1e300.qwb", [&](const char* p) { return wb.WriteSettingsFile(p); },
         [&] { wb.LoadSettings(Path("1e300.qwb").c_str(), nullptr, true); },
         [&](Bytes& b) { PutDouble(b, at(b, qz::kWBAdjustmentId) + 22, 1e300); }, "not a valid White Balance file", false},
        {"1e-12.qwb", [&](const char* p) { return wb.WriteSettingsFile(p); },
         [&] { wb.LoadSettings(Path("1e-12.qwb").c_str(), nullptr, true); },
         [&](Bytes& b) { PutDouble(b, at(b, qz::kWBAdjustmentId) + 30, 1e-12); }, "not a valid White Balance file", false},
        {"0.5 ppi.qsr", [&](const char* p) { return sizeRes.WriteSettingsFile(p); },
         [&] { sizeRes.LoadSettings(Path("0.5 ppi.qsr").c_str(), nullptr, true); },
         [&](Bytes& b) { PutDouble(b, at(b, qz::kSizeResId) + kResolutionAt, 0.5); }, "not a valid Size/Resolution file",
         false},
        {"601 ppi.qsr", [&](const char* p) { return sizeRes.WriteSettingsFile(p); },
         [&] { sizeRes.LoadSettings(Path("601 ppi.qsr").c_str(), nullptr, true); },
         [&](Bytes& b) { PutDouble(b, at(b, qz::kSizeResId) + kResolutionAt, 601); }, "not a valid Size/Resolution file",
         false},
        {"level 4.qnr", [&](const char* p) { return nr.WriteSettingsFile(p); },
         [&] { nr.LoadSettings(Path("level 4.qnr").c_str(), nullptr, true); }, [](Bytes& b) { b[24] = 4; },
         "not a valid Noise Reduction file", false},
        {"header only.set", [&](const char* p) { return panel.SaveImageAdjustmentFile(p); },
         [&] { panel.LoadSettingsFile(); }, [](Bytes& b) { b.resize(18); }, "not a valid Image Adjustment file"},
    };
    // Packs the record's adjustment settings and On fields, the two noise levels and five global
    // flags into one vector. A single comparison then covers everything a load could change.
    const auto snapshot = [&] {
        CQzRecordSettings settings;
        settings.curves = record.curves;
        settings.colourBalance = record.colourBalance;
        settings.usm = record.usm;
        settings.sizeRes = record.sizeRes;
        settings.exposure = record.exposure;
        settings.whiteBalance = record.whiteBalance;
        settings.curvesOn = record.curvesOn;
        settings.colourBalanceOn = record.colourBalanceOn;
        settings.usmOn = record.usmOn;
        settings.exposureOn = record.exposureOn;
        settings.whiteBalanceOn = record.whiteBalanceOn;
        std::vector<uint8_t> blob = ImageAdjustmentBlob(settings);
        for (uint32_t level : {record.noiseReduction.lineNoiseReduction, record.noiseReduction.colourNoiseReduction})
            blob.push_back(static_cast<uint8_t>(level));
        for (PaletteKind kind : {PaletteKind::Curves, PaletteKind::ColourBalance, PaletteKind::UnsharpMask,
                                 PaletteKind::AdvancedRaw, PaletteKind::WhiteBalance})
            blob.push_back(*GlobalApplyFlag(kind) ? 1 : 0);
        return blob;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string damaged = Path(c.fileName);
        // Each case saves a good file, reads its bytes, damages them in one way and writes the
        // whole file back.
        ASSERT_TRUE(c.save(damaged.c_str()));
        std::ifstream in(damaged, std::ios::binary);
        Bytes bytes((std::istreambuf_iterator<char>(in)), {});
        in.close();
        c.damage(bytes);
        std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The snapshot is taken after the damaged file is written and before the load, so only the
        // load can change it.
        const std::vector<uint8_t> before = snapshot();
        host.sidecarsWritten.clear();
        if (c.throughDialog) {
            TypeIntoFileDialog dialog(damaged);
            MessageBoxScript boxes{{c.message, IDOK}};
            c.load();
            // A damaged file loaded from the menu must still come through exactly one file dialog.
            EXPECT_EQ(1, TypeIntoFileDialog::shown);
        } else {
            MessageBoxScript boxes{{c.message, IDOK}};
            c.load();
        }
        // Every refused load leaves the record, the noise levels and the flags as they were, and
        // writes no sidecar.
        EXPECT_EQ(before, snapshot()) << "settings and flags as they were";
        EXPECT_TRUE(host.sidecarsWritten.empty());
    }
}

}  // namespace
