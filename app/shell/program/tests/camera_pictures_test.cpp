// The camera's pictures as a photographer sees them: a raw and a JPEG of the
// simulated camera's own chart show the same colours in the camera image
// window's view and in their cells, and in image windows of an installed
// program; a turned thumbnail stands upright in its cell at once and after a
// restart; the palettes take no edit for a picture whose settings could not
// be read.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_view.h"
#include "app/camera/image/thumbnail_list.h"
#include "app/camera/kavo_records.h"
#include "app/camera/simulated/sim_pictures.h"
#include "app/core/docview/image_display_view.h"
#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/document/image_doc.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/hand_over.h"
#include "app/shell/program/startup_win.h"
#include "app/shell/program/tests/camera_files_fixture.h"
#include "app/shell/program/tests/installer_run.h"
#include "app/shell/program_folder.h"
#include "app/shell/settings/settings.h"
#include "port/tests/short_reads.h"
#include "testing/gui_test.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;

constexpr UINT kCmdCameraImageWindow = 32791;
// The curve editor of the Curves palette.
constexpr int kCurvesEditorControl = 1007;
constexpr shell::SettingId kCurvesVisible = 1131;
constexpr shell::SettingId kCameraControlVisible = 1137;
constexpr shell::SettingId kExposureAdjustVisible = 1147;
constexpr shell::SettingId kWBAdjustVisible = 1148;
constexpr shell::SettingId kImageEnhancementsVisible = 1149;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Rgb = std::array<double, 3>;
using Cells = std::vector<Rgb>;

// Mean red, green and blue of each of 8 x 5 equal cells of the area.
Cells CellMeans(const clx::test::Image& shot, RECT area)
{
    constexpr int kAcross = 8, kDown = 5;
    Cells cells;
    const int width = area.right - area.left, height = area.bottom - area.top;
    for (int row = 0; row < kDown; ++row)
        for (int column = 0; column < kAcross; ++column) {
            Rgb sum{};
            int count = 0;
            for (int y = area.top + row * height / kDown; y < area.top + (row + 1) * height / kDown; ++y)
                for (int x = area.left + column * width / kAcross; x < area.left + (column + 1) * width / kAcross;
                     ++x) {
                    const COLORREF pixel = shot.PixelAt(x, y);
                    sum[0] += GetRValue(pixel);
                    sum[1] += GetGValue(pixel);
                    sum[2] += GetBValue(pixel);
                    ++count;
                }
            for (double& v : sum)
                v /= count > 0 ? count : 1;
            cells.push_back(sum);
        }
    return cells;
}

// Each cell's channels within `levels` of the other picture's.
void ExpectSameCells(const Cells& raw, const Cells& jpeg, double levels, const char* where)
{
    ASSERT_EQ(raw.size(), jpeg.size());
    const char* channels[3] = {"red", "green", "blue"};
    for (size_t i = 0; i < raw.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(jpeg[i][c], raw[i][c], levels)
                << where << ": cell " << i % 8 << "," << i / 8 << " " << channels[c] << " (JPEG " << jpeg[i][0]
                << "," << jpeg[i][1] << "," << jpeg[i][2] << ", raw " << raw[i][0] << "," << raw[i][1] << ","
                << raw[i][2] << ")";
}

// Settings of a test's own, put back as they were when it ends: the program's
// tests that follow in the same process read them at their starts.
class SettingsForTheTest {
public:
    explicit SettingsForTheTest(std::initializer_list<std::pair<shell::SettingId, int32_t>> values)
    {
        for (const auto& [id, value] : values) {
            int32_t before = 0;
            shell::GetIntSetting(id, &before);
            saved_.emplace_back(id, before);
            shell::SetIntSetting(id, value);
        }
    }
    ~SettingsForTheTest()
    {
        for (const auto& [id, value] : saved_)
            shell::SetIntSetting(id, value);
    }

private:
    std::vector<std::pair<shell::SettingId, int32_t>> saved_;
};

class CameraPicturesTest : public ThumbnailFolderTest {
protected:
    CameraPicturesTest() : ThumbnailFolderTest("campics_") {}

    // Pumps until `done`, for `seconds` at most: the camera's pictures and
    // the view's tiles come through messages.
    static bool WaitFor(const std::function<bool()>& done, double seconds = 20) { return PumpFor(done, seconds); }
    static CCameraImageDoc* Doc() { return CMainFrame::Get()->GetCameraImageDocument(); }
    static CCameraImageFrame* Frame()
    {
        CView* view = CMainFrame::Get()->GetCameraImageView();
        return view ? dynamic_cast<CCameraImageFrame*>(view->GetParentFrame()) : nullptr;
    }
    static CCameraImageView* View() { return dynamic_cast<CCameraImageView*>(CMainFrame::Get()->GetCameraImageView()); }
    // The window as large as a review needs, its strip shown.
    static void ShowLarge()
    {
        CCameraImageFrame* frame = Frame();
        ASSERT_NE(nullptr, frame);
        frame->ShowViewSection(true);
        frame->SetWindowPos(nullptr, 0, 0, 720, 460, SWP_NOZORDER | SWP_NOACTIVATE);
        PumpUntilIdle();
    }
    // Only the index'th thumbnail selected, as a click selects it, and its
    // picture drawn whole in the view.
    static void SelectOnly(int index)
    {
        Frame()->GetThumbnailListBox().SelectByUser(index, FALSE, FALSE, FALSE);
        PumpUntilIdle();
        // Fitted into the view as it is now, as View Entire Image does.
        Doc()->UpdateAllViews(nullptr, 1);
        PumpUntilIdle();
        WaitUntilDrawn();
    }
    static void WaitUntilDrawn()
    {
        EXPECT_TRUE(WaitFor([] { return !::GetUpdateRect(View()->m_hWnd, nullptr, FALSE); }, 240))
            << "the view never finished drawing";
    }
    // The 80-pixel square of the index'th cell, as the strip shows it.
    static clx::test::Image CellSquare(int index, RECT* square)
    {
        CQzThumbnailListBox& strip = Frame()->GetThumbnailListBox();
        RECT cell{};
        strip.GetItemRect(index, &cell);
        const int left = cell.left + (GetThumbnailCellSize().cx - kThumbnailSide) / 2;
        *square = {left, cell.top + 4, left + kThumbnailSide, cell.top + 4 + kThumbnailSide};
        return clx::test::CaptureWindow(strip.m_hWnd);
    }
    void CloseCameraImageWindow()
    {
        if (CCameraImageFrame* frame = Frame())
            frame->SendMessage(WM_CLOSE);
        PumpUntilIdle();
    }
    // The files handed over for import, as a second start hands them over.
    static void Import(const std::vector<std::string>& sources)
    {
        for (const std::string& source : sources) {
            const auto import = shell::MakeHandOverRecord(source, true, false);
            ASSERT_TRUE(import);
            COPYDATASTRUCT data{shell::kHandOverDataId, sizeof *import,
                                const_cast<void*>(static_cast<const void*>(&*import))};
            ::SendMessageA(TestApp().m_pMainWnd->m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(::GetDesktopWindow()),
                           reinterpret_cast<LPARAM>(&data));
            PumpUntilIdle();
        }
    }

};

// The camera set to JPEG, shot, then set to raw and shot again, each picture
// a chart with the same number on it: the raw as it arrives, developed with
// the received picture's neutral settings, shows the JPEG's colours in the
// camera image window's view and in its cell.
TEST_F(CameraPicturesTest, ARawAndAJpegOfTheCamerasChartShowTheSameColoursInTheViewAndInTheirCells)
{
    const fs::path inbox = scratch / "camera.inbox";
    // No palette opens at the start: what is looked at is the camera image
    // window, and each palette's controls are made at a start (slow where the
    // program is emulated, the more on a busy machine).
    const SettingsForTheTest noPalettes({{kFirstTimeInitialized, 1},
                                         {kCurvesVisible, 0},
                                         {kCameraControlVisible, 0},
                                         {kExposureAdjustVisible, 0},
                                         {kWBAdjustVisible, 0},
                                         {kImageEnhancementsVisible, 0}});
    std::ofstream(inbox) << "";
    // No picture named: the module's own, both of one chart.
    InstallCameraModule("inbox " + Absolute(inbox) + "\ntrace " + Absolute(scratch / "camera.trace") +
                        "\nblock 1048576\npoll-interval 100\nchart-number 1\n");
    Start({});
    ASSERT_TRUE(WaitFor([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    // The camera's data format, by index: 0 JPEG, 1 raw. The JPEG first: the
    // window it opens is made as large as a review needs before the raw
    // arrives, so that the raw is developed once, as shown on arrival.
    for (const char* format : {"0", "1"}) {
        SCOPED_TRACE(format);
        std::ofstream(inbox) << "dial 0x810f " << format << "\nshutter\n";
        // The camera makes a picture of its full size: slow where the program
        // is emulated.
        const int count = *format == '0' ? 1 : 2;
        ASSERT_TRUE(WaitFor([count] { return Doc() && Doc()->GetItemCount() == count; }, 240))
            << "the shot never reached the camera image window; the camera's trace:\n"
            << [this] {
                   std::ifstream in(scratch / "camera.trace");
                   return std::string(std::istreambuf_iterator<char>(in), {});
               }();
        if (count == 1)
            ShowLarge();
    }
    const int rawIndex = Doc()->GetItem(0)->IsCameraRaw() ? 0 : 1;
    ASSERT_TRUE(Doc()->GetItem(rawIndex)->IsCameraRaw());
    ASSERT_EQ(".jpg", fs::path(Doc()->GetItem(1 - rawIndex)->GetPath()).extension().string());
    // The picture that arrived last is the one shown.
    CQzThumbnailListItem* shownItem = nullptr;
    Doc()->GetSelection(&shownItem);
    ASSERT_EQ(Doc()->GetItem(rawIndex), shownItem);

    // [0] the raw, [1] the JPEG.
    Cells shown[2], cells[2];
    for (int picture = 0; picture < 2; ++picture) {
        const int i = picture == 0 ? rawIndex : 1 - rawIndex;
        if (picture == 0)
            WaitUntilDrawn();
        else
            SelectOnly(i);
        CCameraImageView* view = View();
        ASSERT_NE(nullptr, view);
        ASSERT_EQ(CCameraImageView::kOneSelected, view->GetDisplayMode());
        const CSize total = view->GetTotalSize();
        const CRect client = view->GetClientRect();
        ASSERT_LE(total.cx, client.Width()) << "the picture is fitted into the view";
        ASSERT_LE(total.cy, client.Height());
        ASSERT_GT(total.cx, 100);
        const clx::test::Image viewShot = clx::test::CaptureWindow(view->m_hWnd);
        shown[picture] = CellMeans(viewShot, RECT{0, 0, total.cx, total.cy});
        const fs::path review = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
        fs::create_directories(review);
        const char* name = picture == 0 ? "camera_chart_raw.bmp" : "camera_chart_jpeg.bmp";
        EXPECT_TRUE(clx::test::CaptureWindow(TestApp().m_pMainWnd->m_hWnd, true).SaveBmp((review / name).string()));

        CQzThumbnailListItem* item = Doc()->GetItem(i);
        ASSERT_TRUE(item->GetPreviewChain()) << i << ": the cell shows the X";
        const SIZE preview = item->GetPreviewSize();
        RECT square{};
        const clx::test::Image strip = CellSquare(i, &square);
        const int left = square.left + (kThumbnailSide - preview.cx) / 2;
        const int top = square.top + (kThumbnailSide - preview.cy) / 2;
        cells[picture] = CellMeans(strip, RECT{left, top, left + preview.cx, top + preview.cy});
    }
    ExpectSameCells(shown[0], shown[1], 8.0, "view");
    ExpectSameCells(cells[0], cells[1], 8.0, "thumbnail");
    CloseCameraImageWindow();
    Finish();
}

// The camera's raw and its JPEG of the same chart, opened in image windows of
// a program whose profiles the installer wrote: the raw, developed with its
// recorded settings, shows the JPEG's colours.
TEST_F(CameraPicturesTest, TheCamerasRawAndJpegOpenedInImageWindowsShowTheSameColours)
{
    // A new installation: the fixture's profiles are the test program's.
    fs::remove_all(shell::GetProfileFolder());
    const fs::path installed = scratch / "Tessaline";
    fs::create_directories(installed);
    ASSERT_EQ(0u, RunInstaller(installed));
    const std::string raw = Absolute(scratch / "00000001.xqv"), jpeg = Absolute(scratch / "00000001.jpg");
    for (const auto& [path, format] : {std::pair{raw, kKavoFormatRaw}, std::pair{jpeg, kKavoFormatJpeg}}) {
        const kavosim::MadePicture made = kavosim::MakePicture(format, 1, "M4");
        ASSERT_FALSE(made.bytes.empty());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(made.bytes.data()), static_cast<std::streamsize>(made.bytes.size()));
    }
    TestApp().words = {raw, jpeg};
    Start({kNoCameraModule, kNoCameraModule});
    ASSERT_EQ(2, TestApp().GetOpenDocumentCount());

    HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
    // Taken first: activating a window brings it to the top of the list.
    std::vector<CImageFrame*> frames;
    for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(child)))
            frames.push_back(frame);
    ASSERT_EQ(2u, frames.size());
    Cells shown[2];
    for (CImageFrame* frame : frames) {
        auto* view = dynamic_cast<CImageView*>(frame->GetActiveView());
        ASSERT_NE(nullptr, view);
        const bool isRaw = dynamic_cast<CImageDoc*>(view->GetDocument())->IsRawImage();
        SCOPED_TRACE(isRaw ? "raw" : "JPEG");
        ::SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
        frame->SetWindowPos(nullptr, 0, 0, 720, 520, SWP_NOZORDER);
        PumpUntilIdle();
        view->SendMessage(WM_COMMAND, kCmdViewEntireImage);
        PumpUntilIdle();
        // The raw develops in full first: slow where the program is emulated.
        ASSERT_TRUE(WaitFor([view] { return !::GetUpdateRect(view->m_hWnd, nullptr, FALSE); }, 240))
            << "the view never finished drawing";
        const CSize total = view->GetTotalSize();
        const CRect area = view->GetClientRect();
        ASSERT_LE(total.cx, area.Width()) << "the picture is fitted into the view";
        ASSERT_LE(total.cy, area.Height());
        ASSERT_GT(total.cx, 100);
        shown[isRaw ? 0 : 1] = CellMeans(clx::test::CaptureWindow(view->m_hWnd), RECT{0, 0, total.cx, total.cy});
        if (isRaw) {
            const fs::path review = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
            fs::create_directories(review);
            EXPECT_TRUE(clx::test::CaptureWindow(TestApp().m_pMainWnd->m_hWnd, true)
                            .SaveBmp((review / "image_window_chart_raw.bmp").string()));
        }
    }
    ASSERT_FALSE(shown[0].empty());
    ASSERT_FALSE(shown[1].empty());
    ExpectSameCells(shown[0], shown[1], 8.0, "image window");
    Finish();
}

// Thumbnails turned by a quarter (the camera's JPEG clockwise and counter-
// clockwise, its raw clockwise) stand upright in their cells at once, and
// after a restart, when the cells are made from the sidecars.
TEST_F(CameraPicturesTest, ThumbnailsTurnedAQuarterAreDrawnUprightAtOnceAndAfterARestart)
{
    Start({kNoCameraModule, kNoCameraModule});
    // The JPEG: a bright block top left and a dark bar on the right.
    Import({jpegPath, jpegPath, rawPath});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(nullptr, Doc());
    ASSERT_EQ(3, Doc()->GetItemCount());
    ShowLarge();

    struct Turn {
        UINT command;
        int32_t rotation;
        bool marked;   // the JPEG, whose marks show the way it turned
        POINT bright;  // where its bright block lands in the upright 53 x 80 picture
        POINT dark;    // and a point of its dark bar
    } turns[] = {
        {qz::kCmdRotate90Cw, 90, true, {46, 6}, {26, 76}},
        {qz::kCmdRotate90Ccw, 270, true, {6, 73}, {26, 3}},
        {qz::kCmdRotate90Cw, 90, false, {}, {}},
    };
    const auto expectUpright = [&](const char* when) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << when << ", thumbnail " << i);
            CQzThumbnailListItem* item = Doc()->GetItem(i);
            EXPECT_EQ(turns[i].rotation, item->GetRecord().rotation);
            ASSERT_TRUE(item->GetPreviewChain()) << "the cell shows the X";
            const SIZE preview = item->GetPreviewSize();
            EXPECT_LT(preview.cx, preview.cy);
            RECT square{};
            const clx::test::Image strip = CellSquare(i, &square);
            const COLORREF empty = ::GetSysColor(COLOR_BTNSHADOW);
            const int left = square.left + (kThumbnailSide - preview.cx) / 2;
            // Beside an upright picture the square stays empty; the picture
            // fills it from top to bottom.
            int pictured = 0, samples = 0, beside = 0;
            for (int y = 2; y < kThumbnailSide - 2; y += 4) {
                for (int x = 4; x < preview.cx - 4; x += 4, ++samples)
                    pictured += strip.PixelAt(left + x, square.top + y) != empty;
                beside += strip.PixelAt(square.left + 2, square.top + y) != empty;
                beside += strip.PixelAt(square.right - 3, square.top + y) != empty;
            }
            EXPECT_GT(pictured, samples * 9 / 10) << "the cell is blank";
            EXPECT_EQ(0, beside);
            if (turns[i].marked) {
                const COLORREF bright = strip.PixelAt(left + turns[i].bright.x, square.top + turns[i].bright.y);
                const COLORREF dark = strip.PixelAt(left + turns[i].dark.x, square.top + turns[i].dark.y);
                EXPECT_GT(GetGValue(bright), 200) << "the bright block is not where the turn puts it";
                EXPECT_LT(GetGValue(dark), 50) << "the dark bar is not where the turn puts it";
            }
        }
    };

    for (int i = 0; i < 3; ++i) {
        SelectOnly(i);
        Frame()->SendMessage(WM_COMMAND, turns[i].command, 0);
        PumpUntilIdle();
    }
    expectUpright("at once");
    CloseCameraImageWindow();
    Finish();

    Start({kNoCameraModule, kNoCameraModule});
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kCmdCameraImageWindow, 0);
    PumpUntilIdle();
    ASSERT_NE(nullptr, Doc());
    ASSERT_EQ(3, Doc()->GetItemCount());
    ShowLarge();
    expectUpright("after a restart");
    CloseCameraImageWindow();
    Finish();
}

// A raw picture whose settings file reads short, selected alone after one
// with White Balance and Curves applied: both palettes stand disabled, their
// check boxes clear, and the Image Adjustments panel shows nothing applied
// and takes no click. The picture before keeps its adjustments; once its
// settings read whole, the palettes take it.
TEST_F(CameraPicturesTest, ThePalettesStandDisabledForAPictureWhoseSettingsCannotBeRead)
{
    Start({kNoCameraModule, kNoCameraModule});
    Import({rawPath, rawPath});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(nullptr, Doc());
    ASSERT_EQ(2, Doc()->GetItemCount());
    const std::string sidecar = Doc()->GetItem(0)->GetSettingsFilePath();
    CloseCameraImageWindow();
    Finish();
    const std::string sidecarBytes = FileBytes(sidecar);

    std::optional<port_test::ShortReads> reads(std::in_place, fs::path(sidecar).filename().string(), 0);
    Start({kNoCameraModule, kNoCameraModule});
    CMainFrame* main = CMainFrame::Get();
    main->SendMessage(WM_COMMAND, kCmdCameraImageWindow, 0);
    PumpUntilIdle();
    ASSERT_NE(nullptr, Doc());
    ASSERT_EQ(2, Doc()->GetItemCount());
    ShowLarge();
    CToolWBAdjust& wb = main->m_wndWBAdjust;
    CToolCurves& curves = main->m_wndCurves;
    CToolImageEnhancements& panel = main->m_wndImageEnhancements;
    const std::pair<CToolBase*, UINT> shows[] = {
        {&wb, ID_VIEW_WHITE_BALANCE}, {&curves, ID_VIEW_CURVES}, {&panel, ID_VIEW_IMAGE_ENHANCEMENTS}};
    for (const auto& [palette, command] : shows)
        if (!palette->IsOpen())
            main->SendMessage(WM_COMMAND, command, 0);
    PumpUntilIdle();
    for (const auto& [palette, command] : shows)
        ASSERT_TRUE(palette->IsOpen()) << command;
    const auto applyBox = [](CWnd& palette) { return ::GetDlgItem(palette.m_hWnd, kApplyCheckId); };
    const auto tick = [&](CWnd& palette) {
        ::SendMessageA(applyBox(palette), BM_SETCHECK, BST_CHECKED, 0);
        palette.SendMessage(WM_COMMAND, MAKEWPARAM(kApplyCheckId, BN_CLICKED),
                            reinterpret_cast<LPARAM>(applyBox(palette)));
        PumpUntilIdle();
    };
    const auto ticked = [&](CWnd& palette) {
        return ::SendMessageA(applyBox(palette), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };

    // The picture read whole: both adjustments applied to it.
    SelectOnly(1);
    tick(wb);
    tick(curves);
    CImageRecord& before = Doc()->GetItem(1)->GetRecord();
    ASSERT_EQ(1u, before.whiteBalanceOn);
    ASSERT_EQ(1u, before.curvesOn);
    ASSERT_EQ(BST_CHECKED, panel.CheckBox(panel::kWhiteBalance).GetCheck());

    {
        MessageBoxScript script({{"could not be read from", IDOK}});
        Frame()->GetThumbnailListBox().SelectByUser(0, FALSE, FALSE, FALSE);
        PumpUntilIdle();
    }
    ASSERT_FALSE(Doc()->GetItem(0)->AreSettingsLoaded());
    for (CToolBase* palette : std::initializer_list<CToolBase*>{&wb, &curves}) {
        SCOPED_TRACE(palette == &wb ? "White Balance" : "Curves");
        EXPECT_FALSE(::IsWindowEnabled(applyBox(*palette)));
        EXPECT_FALSE(ticked(*palette));
    }
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(wb.m_hWnd, CToolWBAdjust::kLightSourceListId)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(curves.m_hWnd, kCurvesEditorControl)));
    for (int row = 0; row < panel::kRowCount; ++row) {
        SCOPED_TRACE(testing::Message() << "panel row " << row);
        EXPECT_EQ(BST_UNCHECKED, panel.CheckBox(row).GetCheck()) << "shown as applied";
        EXPECT_FALSE(::IsWindowEnabled(panel.CheckBox(row).m_hWnd));
    }
    // A click that reaches the panel anyway changes nothing.
    CButton& curvesRow = panel.CheckBox(panel::kCurves);
    curvesRow.SetCheck(BST_CHECKED);
    panel.SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(curvesRow.m_hWnd), BN_CLICKED),
                      reinterpret_cast<LPARAM>(curvesRow.m_hWnd));
    PumpUntilIdle();
    EXPECT_EQ(0u, Doc()->GetItem(0)->GetRecord().curvesOn);
    EXPECT_EQ(0u, Doc()->GetItem(0)->GetRecord().whiteBalanceOn);
    EXPECT_TRUE(sidecarBytes == FileBytes(sidecar)) << "its settings file is kept as it is";

    // Back on the other picture: its adjustments as they were.
    SelectOnly(1);
    EXPECT_EQ(1u, before.whiteBalanceOn);
    EXPECT_EQ(1u, before.curvesOn);
    EXPECT_TRUE(::IsWindowEnabled(applyBox(wb)));
    EXPECT_TRUE(ticked(wb));
    EXPECT_TRUE(ticked(curves));
    EXPECT_EQ(BST_CHECKED, panel.CheckBox(panel::kWhiteBalance).GetCheck());

    // Read whole again: the palettes take the picture, with its own settings.
    reads.reset();
    SelectOnly(0);
    EXPECT_TRUE(Doc()->GetItem(0)->AreSettingsLoaded());
    EXPECT_TRUE(::IsWindowEnabled(applyBox(wb)));
    EXPECT_FALSE(ticked(wb));
    EXPECT_EQ(&Doc()->GetItem(0)->GetRecord().curves, &curves.GetSettings());
    CloseCameraImageWindow();
    Finish();
}

}  // namespace
