// The camera control palette over the simulated camera: it opens only with
// a camera, makes each page when its tab is first chosen and reopens on the
// last one, turns the user's changes into the camera's sets (the module's
// trace), routes the LCD's clicks, shoots, loads and saves camera control
// files, and stays usable when the camera cannot capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/lcd_model.h"
#include "app/camera/tests/tree_fixture.h"
#include "app/palettes/base/testing/palette_test_host.h"
#include "app/camera/control/tool_camera_control.h"
#include "app/shell/settings/settings.h"
#include "testing/gui_test.h"

namespace fs = std::filesystem;

namespace {

using camera_test::SimTree;
using camera_test::TraceCount;
using palettetest::CPaletteTestHost;

// Shell setting ids for the palette's stored page and for whether the first-shot warning has
// already been shown.
constexpr shell::SettingId kPageSetting = 1097;
constexpr shell::SettingId kShootWarningSetting = 1105;

class CameraControlPaletteTest : public GuiTest {
protected:
    // Each test starts on page 0 with the shoot warning marked as shown. Only tests that change
    // these settings see another page or the warning box.
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
        host.Start();
        shell::SetIntSetting(kPageSetting, 0);
        shell::SetIntSetting(kShootWarningSetting, 1);
    }
    // The palette is destroyed before the source pointer is cleared and the simulated camera is
    // freed, so the palette goes away while its camera still exists.
    void TearDown() override
    {
        if (palette.IsOpen())
            palette.DestroyWindow();
        host.cameraSource = nullptr;
        camera.reset();
        host.Stop();
        GuiTest::TearDown();
    }
    void Attach(const std::string& scenario = "")
    {
        // Each call replaces any earlier simulated camera with a fresh one for the scenario and
        // hands its source to the host.
        camera = std::make_unique<SimTree<COrlaKavoModule>>(scenario);
        host.cameraSource = dynamic_cast<COrlaKavoSource*>(camera->OpenSource());
        ASSERT_NE(nullptr, host.cameraSource);
    }
    void Open()
    {
        // After Create, the message loop runs until idle before the test reads the palette.
        ASSERT_TRUE(palette.Create(&host.Frame()));
        PumpUntilIdle();
    }
    // The user picks a tab: the tab control's selection and its notification.
    void ChooseTab(int index)
    {
        // Setting the selection directly sends no TCN_SELCHANGE, so the notification is sent by
        // hand to run the palette's page switch.
        palette.Tabs().SetCurSel(index);
        NMHDR header{palette.Tabs().m_hWnd, CToolCameraControl::kTabId, static_cast<UINT>(TCN_SELCHANGE)};
        palette.SendMessage(WM_NOTIFY, CToolCameraControl::kTabId, reinterpret_cast<LPARAM>(&header));
        PumpUntilIdle();
    }
    // A choice in a page's list, as the list reports it.
    static void Choose(CQzComboBox& list, int data)
    {
        // Selecting by data does not notify either. SelectByData must return nonzero, and
        // CBN_SELCHANGE then goes to the list's parent page as the list itself would send it.
        ASSERT_NE(0, list.SelectByData(data)) << data;
        ::SendMessageA(::GetParent(list.m_hWnd), WM_COMMAND,
                       MAKEWPARAM(::GetDlgCtrlID(list.m_hWnd), CBN_SELCHANGE), reinterpret_cast<LPARAM>(list.m_hWnd));
    }
    // Sends a button click to the parent as a BN_CLICKED command; the button control itself is not
    // touched.
    static void Click(HWND parent, UINT id)
    {
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(parent, static_cast<int>(id))));
    }
    // A slider moved to `pos` by the user (the scroll notification after it).
    static void Slide(CQzSlider& slider, int pos)
    {
        // SetPos alone sends no notification, so the parent is sent the WM_HSCROLL with
        // TB_THUMBPOSITION that a finished drag would produce.
        slider.SetPos(pos);
        ::SendMessageA(::GetParent(slider.m_hWnd), WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, pos),
                       reinterpret_cast<LPARAM>(slider.m_hWnd));
    }
    size_t Sets(const std::string& piece) const
    {
        // Counts the camera's trace entries for sets on src1 that match the given piece, which
        // here names a capability, its arguments and the result after "->".
        return TraceCount(camera->sim, {"call src1 set ", piece.c_str()});
    }
    std::string Text(HWND parent, UINT id) const
    {
        char text[128] = {};
        ::GetDlgItemTextA(parent, static_cast<int>(id), text, sizeof text);
        return text;
    }
    // Saves a capture of the window as a bitmap in the scratch folder so each page can be looked
    // at. A failed save fails the test.
    void Keep(HWND window, const std::string& name) const
    {
        const fs::path folder = fs::path(TESS_SCRATCH_DIR) / "camera_control";
        fs::create_directories(folder);
        EXPECT_TRUE(clx::test::CaptureWindow(window, true).SaveBmp((folder / (name + ".bmp")).string()));
    }

    std::unique_ptr<SimTree<COrlaKavoModule>> camera;
    CPaletteTestHost host;
    CToolCameraControl palette;
};

TEST_F(CameraControlPaletteTest, WithoutACameraItSaysSoAndMakesNoWindow)
{
    // With no source attached, Create must show exactly one "camera not found" box and leave no
    // window.
    MessageBoxScript boxes{{"The camera was not found", IDOK}};
    EXPECT_FALSE(palette.Create(&host.Frame()));
    EXPECT_FALSE(palette.IsOpen());
    EXPECT_EQ(1u, boxes.shown.size());
}

// Its right-click menu is the main window's settings submenu for it: load
// and save, with no reset.
TEST_F(CameraControlPaletteTest, RightClickMenuCopiesTheSettingsSubmenu)
{
    // The menu is built without any camera attached. Exactly two items are expected, compared by
    // command id and by text with its mnemonic.
    CMenu popup;
    ASSERT_TRUE(palette.BuildContextMenu(popup));
    std::vector<std::pair<UINT, std::string>> items;
    for (int i = 0; i < popup.GetMenuItemCount(); ++i)
        items.emplace_back(popup.GetMenuItemID(i),
                           static_cast<const char*>(popup.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION)));
    EXPECT_EQ((std::vector<std::pair<UINT, std::string>>{{32818, "&Load..."}, {32819, "&Save..."}}), items);
}

TEST_F(CameraControlPaletteTest, PagesAreMadeWhenFirstChosenAndThePaletteReopensOnTheLastOne)
{
    Attach();
    Open();
    ASSERT_TRUE(palette.IsOpen());
    // A new palette opens on the stored page 0, and only that page has a window. The other three
    // are created when their tabs are first chosen.
    EXPECT_EQ(0, palette.GetCurrentPage());
    EXPECT_NE(nullptr, palette.Page(0).m_hWnd);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(nullptr, palette.Page(i).m_hWnd) << i;
    Keep(palette.m_hWnd, "page_exposure1");
    const char* names[] = {"page_exposure1", "page_exposure2", "page_storage", "page_mechanical"};
    // Tabs are chosen out of order so the last one chosen, 2, differs from the highest, 3. Each
    // choice must create and show its page and hide page 0.
    for (int i : {1, 3, 2}) {
        ChooseTab(i);
        EXPECT_EQ(i, palette.GetCurrentPage());
        ASSERT_NE(nullptr, palette.Page(i).m_hWnd);
        EXPECT_TRUE(palette.Page(i).IsWindowVisible());
        EXPECT_FALSE(palette.Page(0).IsWindowVisible());
        Keep(palette.m_hWnd, names[i]);
    }
    // The pages sit inside the tab control's display area.
    const CRect tabs = palette.Tabs().GetWindowRect();
    for (int i = 0; i < 4; ++i) {
        const CRect page = palette.Page(i).GetWindowRect();
        EXPECT_TRUE(page.left >= tabs.left && page.right <= tabs.right && page.top >= tabs.top &&
                    page.bottom <= tabs.bottom)
            << i;
    }
    // Destroying the palette stores the current page and destroys every page window with it.
    palette.DestroyWindow();
    int32_t stored = -1;
    EXPECT_TRUE(shell::GetIntSetting(kPageSetting, &stored));
    EXPECT_EQ(2, stored);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nullptr, palette.Page(i).m_hWnd) << i;

    // Reopening starts on the stored page 2 and creates only that page, so page 0 stays without a
    // window.
    Open();
    EXPECT_EQ(2, palette.GetCurrentPage());
    EXPECT_NE(nullptr, palette.Page(2).m_hWnd);
    EXPECT_EQ(nullptr, palette.Page(0).m_hWnd);
}

TEST_F(CameraControlPaletteTest, SlidersAndListsSetTheCameraInItsNumbering)
{
    Attach();
    Open();
    auto& exposure1 = static_cast<CPageCameraExposure1&>(palette.Page(0));
    ASSERT_FALSE(palette.GetShutterSpeeds().empty());
    // The slider has one position per shutter name, running from 0 to size - 1.
    EXPECT_EQ(static_cast<int>(palette.GetShutterSpeeds().size()) - 1, exposure1.ShutterSlider().GetRangeMax());

    Slide(exposure1.ShutterSlider(), 3);
    // Position 3 sends exactly one shutter set, and the page's text must start with the name at
    // index 3.
    EXPECT_EQ(1u, Sets("0x8112 3 3 -> 0"));
    const std::string shutter = palette.GetShutterSpeeds()[3];
    EXPECT_EQ(Text(exposure1.m_hWnd, CPageCameraExposure1::kShutterTextId).rfind(shutter, 0), 0u) << shutter;
    // The LCD followed the slider.
    const std::string shown = palette.Lcd().GetValues().shutter.text;
    // The LCD keeps only part of a name, such as "250" of "1/250", so the check is that the name
    // contains the shown text.
    EXPECT_NE(std::string::npos, shutter.find(shown)) << shown;

    // Exposure compensation: the module's range step is the slider's
    // position less the middle.
    CQzSlider& compensation = exposure1.CompensationSlider();
    const int middle = compensation.GetRangeMax() / 2;
    ASSERT_GT(middle, 0);
    // The camera receives the position minus the middle, so two positions left of the middle is
    // -2, and the page's text then starts with a minus.
    Slide(compensation, middle - 2);
    EXPECT_EQ(-2, host.cameraSource->GetExposureCompensation());
    EXPECT_EQ(Text(exposure1.m_hWnd, CPageCameraExposure1::kCompensationTextId).front(), '-');

    ChooseTab(1);
    auto& exposure2 = static_cast<CPageCameraExposure2&>(palette.Page(1));
    // Choosing the item with data 6 must send exactly one white balance set and leave the camera
    // reading 6.
    Choose(exposure2.WhiteBalanceList(), 6);  // "Shade"
    EXPECT_EQ(1u, Sets("0x8118 3 5 -> 0"));
    EXPECT_EQ(6, host.cameraSource->GetWhiteBalance());

    ChooseTab(2);
    auto& storage = static_cast<CPageCameraStorage&>(palette.Page(2));
    // Picking this data format sets the camera to format 2 and refills the compression list with
    // exactly two items, which SelectByData must both find.
    Choose(storage.DataFormatList(), 9445);  // "RAW (12-bit)"
    EXPECT_EQ(2, host.cameraSource->GetDataFormat());
    // The compression list now offers what a raw file can have.
    ASSERT_EQ(2, storage.CompressionList().GetCount());
    EXPECT_NE(0, storage.CompressionList().SelectByData(9476));
    EXPECT_NE(0, storage.CompressionList().SelectByData(9477));
    // Going back to JPEG while a RAW compression is shown writes compression 3, and the list then
    // shows the item with data 9449.
    Choose(storage.DataFormatList(), 9442);  // "JPEG (8-bit)": Fine unless Basic or Normal was shown
    EXPECT_EQ(1, host.cameraSource->GetDataFormat());
    EXPECT_EQ(3, host.cameraSource->GetCompression());
    EXPECT_EQ(9449, storage.CompressionList().GetSelectedData());

    ChooseTab(3);
    auto& mechanical = static_cast<CPageCameraMechanical&>(palette.Page(3));
    // Choosing this mode on the mechanical page also switches the AF-area display on page 1, which
    // already exists because its tab was chosen earlier.
    Choose(mechanical.AFAreaModeList(), 1);  // "Dynamic Area AF"
    EXPECT_EQ(1, host.cameraSource->GetAFAreaMode());
    // The whole palette followed: the AF-area display shows the dynamic look.
    EXPECT_TRUE(exposure2.AFArea().IsDynamic());
}

TEST_F(CameraControlPaletteTest, ArrowsMoveTheFocusAreaAndWrapOnlyWhenTheCameraDoes)
{
    Attach();
    Open();
    ChooseTab(1);
    auto& exposure2 = static_cast<CPageCameraExposure2&>(palette.Page(1));
    // The same move is tried with the camera's wrap setting off and then on, each time starting
    // from the top area.
    for (const bool wrap : {false, true}) {
        camera->Act(wrap ? "dial 0x8129 1" : "dial 0x8129 0");
        ASSERT_EQ(wrap, host.cameraSource->GetCapability8129());
        ASSERT_EQ(0, host.cameraSource->SetFocusArea(2));  // top
        // The area was set on the camera directly, so the palette is told of the change itself,
        // and the display must then show the top area.
        palette.OnCapabilityChanged(0x8122, 1);
        EXPECT_EQ(CAFAreaDisplay::kTop, exposure2.AFArea().GetArea());
        Click(exposure2.m_hWnd, CPageCameraExposure2::kUpId);
        // Up from the top stays at 2 without wrap and goes to 3, the bottom, with it.
        EXPECT_EQ(wrap ? 3 : 2, host.cameraSource->GetFocusArea()) << "wrap " << wrap;
        EXPECT_EQ(wrap ? CAFAreaDisplay::kBottom : CAFAreaDisplay::kTop, exposure2.AFArea().GetArea());
    }
    // After the wrapped run the area is the bottom. Right from there gives 5, and Left from 5
    // gives 1, the centre.
    Click(exposure2.m_hWnd, CPageCameraExposure2::kRightId);
    EXPECT_EQ(5, host.cameraSource->GetFocusArea());
    Click(exposure2.m_hWnd, CPageCameraExposure2::kLeftId);
    EXPECT_EQ(1, host.cameraSource->GetFocusArea());
    EXPECT_EQ(CAFAreaDisplay::kCentre, exposure2.AFArea().GetArea());
}

TEST_F(CameraControlPaletteTest, FineTuneRunsTheWhiteBalanceDialog)
{
    Attach();
    Open();
    ChooseTab(1);
    auto& exposure2 = static_cast<CPageCameraExposure2&>(palette.Page(1));
    // The fine-tune button must open the host's white balance dialog exactly once.
    ClickButton(exposure2.m_hWnd, CPageCameraExposure2::kFineTuneId);
    EXPECT_EQ(1, host.whiteBalanceDialogs);
}

TEST_F(CameraControlPaletteTest, LcdClicksLeadToTheirPagesAndTheBatterySendsNothing)
{
    Attach();
    // Opening on page 3 lets the test show that a battery click leaves the page alone and that
    // page 0 is still not created.
    shell::SetIntSetting(kPageSetting, 3);
    Open();
    ASSERT_EQ(3, palette.GetCurrentPage());
    // Presses and releases the mouse at the centre of each element of the given kind, then runs
    // the message loop until idle.
    const auto click = [this](int32_t kind) {
        for (const camctl::LcdElement& element : camctl::LcdElements())
            if (element.kind == kind) {
                const int x = (element.rect.left + element.rect.right) / 2;
                const int y = (element.rect.top + element.rect.bottom) / 2;
                palette.Lcd().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                palette.Lcd().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            }
        PumpUntilIdle();
    };
    click(camctl::kLcdBattery);
    EXPECT_EQ(3, palette.GetCurrentPage());
    EXPECT_EQ(nullptr, palette.Page(0).m_hWnd);
    click(camctl::kLcdMetering);
    EXPECT_EQ(1, palette.GetCurrentPage());
    click(camctl::kLcdAperture);
    EXPECT_EQ(0, palette.GetCurrentPage());
    auto& exposure1 = static_cast<CPageCameraExposure1&>(palette.Page(0));
    // When the aperture slider is enabled, the click on the aperture must also move keyboard focus
    // to the slider or one of its children.
    if (exposure1.ApertureSlider().IsWindowEnabled()) {
        const HWND focus = ::GetFocus();
        EXPECT_TRUE(focus == exposure1.ApertureSlider().m_hWnd || ::IsChild(exposure1.ApertureSlider().m_hWnd, focus));
    }
    // Between the elements nothing happens.
    ChooseTab(2);
    // Point (1,1) lies outside every element, so this press must leave the palette on page 2.
    palette.Lcd().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    PumpUntilIdle();
    EXPECT_EQ(2, palette.GetCurrentPage());
}

TEST_F(CameraControlPaletteTest, ShootTakesAPictureAndTheFirstShotWarnsOnce)
{
    Attach();
    // With the warning setting at 0, the first shot must show the "Please note" box once. It must
    // also start one capture, deliver a new item to the source and store 1, so the next shot skips
    // the box.
    shell::SetIntSetting(kShootWarningSetting, 0);
    Open();
    {
        MessageBoxScript boxes{{"Please note", IDOK}};
        Click(palette.m_hWnd, CToolCameraControl::kShootId);
        EXPECT_EQ(1u, boxes.shown.size());
    }
    EXPECT_EQ(1u, TraceCount(camera->sim, {"call src1 start 0x11"}));
    EXPECT_FALSE(host.cameraSource->GetChildren().empty()) << "the picture's item arrived";
    int32_t warned = 0;
    EXPECT_TRUE(shell::GetIntSetting(kShootWarningSetting, &warned));
    EXPECT_EQ(1, warned);
    // Later shots say nothing; autofocus runs at once, before the capture.
    {
        // A script with no boxes expects that no box appears.
        MessageBoxScript none(std::initializer_list<MessageBoxScript::Box>{});
        Click(palette.m_hWnd, CToolCameraControl::kAutofocusShootId);
        EXPECT_TRUE(none.shown.empty());
    }
    // The autofocus start must appear in the trace, and the capture start is searched for only
    // after it, so the capture found here is the one that followed autofocus.
    const int focus = camera_test::TraceIndex(camera->sim, {"call src1 start 0x1e"});
    ASSERT_GE(focus, 0);
    EXPECT_GT(camera_test::TraceIndex(camera->sim, {"call src1 start 0x11"}, focus), focus);
    // Runs the simulated camera's pending idle work before teardown.
    camera->RunIdle();
}

TEST_F(CameraControlPaletteTest, ACameraThatCannotCaptureGetsAMessageNotAHang)
{
    Attach();
    Open();
    // The scenario removes capability 17 from the camera's list. Once the palette is told of it,
    // Shoot must be greyed out.
    camera->Act("caplist 17");
    palette.OnCapabilityChanged(17, 0);
    EXPECT_FALSE(host.cameraSource->HasCapability(17));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(palette.m_hWnd, CToolCameraControl::kShootId)));
    MessageBoxScript boxes{{"An error occurred while communicating with the camera", IDOK}};
    // Calling Shoot directly, which the disabled button cannot do, must show the error box once
    // and start no capture.
    palette.Shoot();
    EXPECT_EQ(1u, boxes.shown.size());
    EXPECT_EQ(0u, TraceCount(camera->sim, {"call src1 start 0x11"}));
}

// What `draw` puts into a 32-bit bitmap the size of `rect`, with `font` chosen.
template <typename Draw>
std::vector<uint32_t> DrawnPixels(HFONT font, const RECT& rect, Draw draw)
{
    BITMAPINFO info{};
    // The negative height makes the DIB top-down, so the vector's first row is the bitmap's top.
    // The rect is assumed to start at 0,0, because its right and bottom serve as the width and
    // height.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), rect.right, -rect.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    draw(dc);
    ::GdiFlush();
    // GdiFlush before this copy makes sure pending drawing has reached the bits. The old font and
    // bitmap are then selected back before the bitmap and DC are deleted.
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + rect.right * rect.bottom);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return pixels;
}

// An item drawn by the list into a bitmap of its own: its selection field
// (`field`) or a row of the open list.
std::vector<uint32_t> DrawnItem(CQzComboBox& list, int index, bool field, const RECT& rect)
{
    // The list's own font is selected and its DrawItem is called directly with a filled-in
    // owner-draw item, so the drawing lands in the private bitmap rather than on screen.
    return DrawnPixels(reinterpret_cast<HFONT>(list.SendMessage(WM_GETFONT)), rect, [&](HDC dc) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        // ODS_COMBOBOXEDIT asks for the selection field; without it, the item is drawn as a row of
        // the open list.
        item.itemState = field ? ODS_COMBOBOXEDIT : 0;
        item.hwndItem = list.m_hWnd;
        item.hDC = dc;
        item.rcItem = rect;
        item.itemData = list.GetItemData(index);
        list.DrawItem(&item);
    });
}

// The same text drawn plainly (or as a label with a mnemonic) where the list
// draws an item.
std::vector<uint32_t> DrawnText(HFONT font, const char* text, UINT prefix, bool field, const RECT& rect)
{
    return DrawnPixels(font, rect, [&](HDC dc) {
        ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_WINDOW));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        RECT r = rect;
        // The insets give where the list's text is expected to sit: 1 pixel in from each side in
        // the selection field and 2 in the open list.
        const int inset = field ? 1 : 2;
        r.left += inset;
        r.right -= inset;
        ::DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | prefix);
    });
}

TEST_F(CameraControlPaletteTest, TheImageTypeListShowsTheAmpersandOfBlackAndWhite)
{
    Attach();
    Open();
    ChooseTab(2);
    CQzComboBox& types = static_cast<CPageCameraStorage&>(palette.Page(2)).ImageTypeList();
    int index = -1;
    // Finds the item whose data is 1; if several items matched, the last one would win.
    for (int i = 0; i < types.GetCount(); ++i)
        if (types.GetItemData(i) == 1)
            index = i;
    ASSERT_GE(index, 0);
    const std::string text = static_cast<const char*>(types.GetLBText(index));
    ASSERT_EQ("Black & White", text);
    HFONT font = reinterpret_cast<HFONT>(types.SendMessage(WM_GETFONT));
    const RECT rect{0, 0, 160, types.m_itemHeight};
    // Drawn as a mnemonic, the "&" would be gone: the two drawings differ.
    ASSERT_NE(DrawnText(font, text.c_str(), DT_NOPREFIX, true, rect), DrawnText(font, text.c_str(), 0, true, rect));
    // In both places the list's drawing must match the DT_NOPREFIX text pixel for pixel, so the
    // "&" appears as itself rather than as a mnemonic underline.
    for (const bool field : {true, false}) {
        SCOPED_TRACE(field ? "selection field" : "open list");
        EXPECT_EQ(DrawnText(font, text.c_str(), DT_NOPREFIX, field, rect), DrawnItem(types, index, field, rect));
    }
}

TEST_F(CameraControlPaletteTest, ListsHoldWhatTheCameraOffersInItsOrder)
{
    // The camera lists three exposure modes, Manual not among them.
    Attach("malform listcount 0x8111 3\n");
    // The scenario makes the camera list three exposure modes. The high sensitivity of 2 set here
    // leaves a single entry in page 1's sensitivity list.
    ASSERT_EQ(0, host.cameraSource->SetHighSensitivity(2));
    Open();
    CQzComboBox& modes = static_cast<CPageCameraExposure1&>(palette.Page(0)).ModeList();
    // The list keeps the camera's order, 1, 3, 2, rather than sorting it.
    ASSERT_EQ(3, modes.GetCount());
    const int order[] = {1, 3, 2};  // Programmed Auto, Aperture Priority, Shutter Priority
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(order[i], static_cast<int>(modes.GetItemData(i))) << i;
    // An extended sensitivity stands alone in the sensitivity list.
    ChooseTab(1);
    CQzComboBox& sensitivity = static_cast<CPageCameraExposure2&>(palette.Page(1)).SensitivityList();
    ASSERT_EQ(1, sensitivity.GetCount());
    EXPECT_EQ(24755, sensitivity.GetSelectedData());  // "HI-1"
}

TEST_F(CameraControlPaletteTest, AFailedAutofocusStopsTheShotOnlyInSingleServo)
{
    const struct {
        const char* focusMode;  // the camera's raw focus mode
        bool shot;
    } cases[] = {{"dial 0x8120 0", true}, {"dial 0x8120 1", false}, {"dial 0x8120 2", true}};
    // Each focus mode gets a fresh camera whose autofocus start fails with busy. Only mode 1 shows
    // the failure box and stops the capture; modes 0 and 2 capture without any box.
    for (const auto& c : cases) {
        Attach("fail busy source start 0x1e\n");
        camera->Act(c.focusMode);
        Open();
        if (c.shot) {
            MessageBoxScript none(std::initializer_list<MessageBoxScript::Box>{});
            palette.AutofocusAndShoot();
        } else {
            MessageBoxScript boxes{{"The autofocus operation has failed", IDOK}};
            palette.AutofocusAndShoot();
            EXPECT_EQ(1u, boxes.shown.size());
        }
        // The count covers one iteration only, since each attached camera has its own trace.
        EXPECT_EQ(c.shot ? 1u : 0u, TraceCount(camera->sim, {"call src1 start 0x11"})) << c.focusMode;
        camera->RunIdle();
        // The palette is destroyed and the camera is freed before the next iteration attaches a
        // new one.
        palette.DestroyWindow();
        host.cameraSource = nullptr;
        camera.reset();
    }
}

TEST_F(CameraControlPaletteTest, ASavedFileLoadsBackOntoTheCamera)
{
    Attach();
    Open();
    const std::string path = fileio_test::ScratchPageFile("palette_settings") + ".qcc";
    ASSERT_EQ(0, host.cameraSource->SetWhiteBalance(7));
    palette.WriteSettingsFile(path.c_str());
    // A saved settings file is 54 bytes.
    EXPECT_EQ(54u, fs::file_size(path));
    ASSERT_EQ(0, host.cameraSource->SetWhiteBalance(2));
    // The baseline count lets the test show that applying the file sends exactly one more white
    // balance set, after which the camera reads 7 again.
    const size_t before = Sets("0x8118 3 6 -> 0");
    palette.ApplySettingsFile(path.c_str());
    EXPECT_EQ(7, host.cameraSource->GetWhiteBalance());
    EXPECT_EQ(before + 1, Sets("0x8118 3 6 -> 0"));

    // A file of something else is refused, and nothing is sent.
    const std::string other = fileio_test::ScratchPageFile("palette_other") + ".qcc";
    // The foreign file has the same 54-byte size, so it is refused for its contents, not its
    // length, and no set of any kind reaches the camera.
    std::ofstream(other, std::ios::binary) << std::string(54, 'x');
    const size_t sets = TraceCount(camera->sim, {"call src1 set "});
    MessageBoxScript boxes{{"not a valid Camera Control file", IDOK}};
    palette.ApplySettingsFile(other.c_str());
    EXPECT_EQ(1u, boxes.shown.size());
    EXPECT_EQ(sets, TraceCount(camera->sim, {"call src1 set "}));
}

TEST_F(CameraControlPaletteTest, SavingWhileTheCameraDoesNotAnswerKeepsTheOldFile)
{
    // Every read of 0x8118 fails with busy, so saving must show one box and leave the file's
    // earlier "old" contents in place.
    Attach("fail busy source get 0x8118\n");
    Open();
    const std::string path = fileio_test::ScratchPageFile("palette_kept") + ".qcc";
    std::ofstream(path, std::ios::binary) << "old";
    {
        MessageBoxScript boxes{{"", IDOK}};
        palette.WriteSettingsFile(path.c_str());
        EXPECT_EQ(1u, boxes.shown.size());
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

}  // namespace
