// The frame's commands: palette toggles and their check marks, the
// settings-file commands' enabling by target kind, the camera commands
// without and with a camera, curve channels, shooting, tiling, and clearing the
// camera image list on exit.
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/tests/tree_fixture.h"
#include "app/core/record/image_record.h"
#include "app/shell/dialogs/dlg_auto_save.h"
#include "app/camera/receiving/dlg_timed_exposure.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/tests/frame_test_support.h"
#include "app/shell/program_folder.h"
#include "app/shell/settings/settings.h"
#include "port/tests/short_reads.h"

using frametest::FrameTest;
using frametest::Host;

namespace {

struct UiState {
    bool enabled;
    int check;
};

UiState Update(CMainFrame* frame, UINT id)
{
    clx::StateCmdUI ui(id);
    ui.DoUpdate(frame, true);
    return {ui.m_bEnabled, ui.m_nCheck};
}

// Cancels every file dialog as soon as it shows, keeping its title, its
// owner and whether its owner and the owner's other windows were usable
// meanwhile. The dialogs may leave the current folder in theirs: the tests'
// scratch folder is relative, so it is put back.
struct CancelFileDialogs {
    struct Shown {
        HWND owner;
        bool ownerEnabled;
        int othersEnabled;  // the owner's other windows that take input
    };
    CancelFileDialogs()
    {
        titles.clear();
        shown.clear();
        ::GetCurrentDirectoryA(MAX_PATH, folder);
        hook = ::SetWindowsHookExA(WH_CBT, &Proc, nullptr, ::GetCurrentThreadId());
    }
    ~CancelFileDialogs()
    {
        ::UnhookWindowsHookEx(hook);
        ::SetCurrentDirectoryA(folder);
    }
    static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l)
    {
        if (code == HCBT_ACTIVATE) {
            char name[16] = "";
            ::GetClassNameA(reinterpret_cast<HWND>(w), name, sizeof name);
            if (std::string(name) == "#32770") {
                char title[64] = "";
                ::GetWindowTextA(reinterpret_cast<HWND>(w), title, sizeof title);
                titles.emplace_back(title);
                const HWND dialog = reinterpret_cast<HWND>(w);
                Shown seen{::GetWindow(dialog, GW_OWNER), false, 0};
                seen.ownerEnabled = seen.owner && ::IsWindowEnabled(seen.owner);
                const std::pair<HWND, Shown*> look{dialog, &seen};
                ::EnumThreadWindows(::GetCurrentThreadId(), &CountEnabled, reinterpret_cast<LPARAM>(&look));
                shown.push_back(seen);
                ::PostMessageA(reinterpret_cast<HWND>(w), WM_COMMAND, IDCANCEL, 0);
            }
        }
        return ::CallNextHookEx(nullptr, code, w, l);
    }
    static BOOL CALLBACK CountEnabled(HWND window, LPARAM l)
    {
        const auto* look = reinterpret_cast<const std::pair<HWND, Shown*>*>(l);
        if (window != look->first && ::GetWindow(window, GW_OWNER) == look->second->owner &&
            ::IsWindowVisible(window) && ::IsWindowEnabled(window))
            ++look->second->othersEnabled;
        return TRUE;
    }
    HHOOK hook = nullptr;
    char folder[MAX_PATH] = "";
    static std::vector<std::string> titles;
    static std::vector<Shown> shown;
};
std::vector<std::string> CancelFileDialogs::titles;
std::vector<CancelFileDialogs::Shown> CancelFileDialogs::shown;

}  // namespace

TEST_F(FrameTest, TogglingAPaletteTwiceLeavesItClosedAndUnchecked)
{
    MakeFrame();
    // The last broadcast named several thumbnails; the window's own target is none.
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetSeveral, 0);
    const UINT toggles[] = {ID_VIEW_UNSHARP_MASK,       ID_VIEW_CURVES,        ID_VIEW_COLOR_BALANCE,
                            ID_VIEW_SIZE_RES,           ID_VIEW_BIRDS_EYE,     ID_VIEW_INFORMATION,
                            ID_VIEW_IMAGE_ENHANCEMENTS, ID_VIEW_WHITE_BALANCE, ID_VIEW_ADVANCED_RAW,
                            ID_VIEW_NOISE_REDUCTION};
    for (UINT id : toggles) {
        frame->SendMessage(WM_COMMAND, id);
        PumpUntilIdle();
        EXPECT_EQ(1, Update(frame, id).check) << id;
        frame->SendMessage(WM_COMMAND, id);
        PumpUntilIdle();
        EXPECT_EQ(0, Update(frame, id).check) << id;
    }
    // An opened palette takes the current target: none without an image
    // window, so it edits its own copy.
    for (const CAdjustmentPalette* palette :
         std::initializer_list<const CAdjustmentPalette*>{&frame->m_wndCurves, &frame->m_wndUnsharpMask,
          &frame->m_wndColorAdjust, &frame->m_wndSizeRes, &frame->m_wndWBAdjust, &frame->m_wndExposureAdjust,
          &frame->m_wndNoiseReduction}) {
        EXPECT_EQ(kTargetNone, palette->GetTargetCount()) << palette->GetPositionSettingId();
        EXPECT_TRUE(palette->HasTarget()) << palette->GetPositionSettingId();
    }
    EXPECT_EQ(kTargetNone, frame->m_wndBirdsEye.GetTargetCount());
    EXPECT_EQ(kTargetNone, frame->m_wndImageEnhancements.GetTargetCount());
}

TEST_F(FrameTest, SettingsFileCommandsFollowTheTargetKind)
{
    MakeFrame();
    struct Case {
        UINT id;
        bool none;     // kind 0: palettes edit their own copies, neutral ones
        bool several;  // kind 2: palettes edit nothing
    };
    const Case cases[] = {
        {ID_SETTINGS_USM_LOAD, true, true},     {ID_SETTINGS_USM_SAVE, true, false},
        {ID_SETTINGS_USM_RESET, false, true},   {ID_SETTINGS_CURVES_LOAD, true, true},
        {ID_SETTINGS_CURVES_SAVE, true, false}, {ID_SETTINGS_CURVES_RESET, false, true},
        {ID_SETTINGS_COLOR_LOAD, true, true},   {ID_SETTINGS_COLOR_SAVE, true, false},
        {ID_SETTINGS_COLOR_RESET, false, true}, {ID_SETTINGS_SIZE_LOAD, true, true},
        {ID_SETTINGS_SIZE_SAVE, true, false},   {ID_SETTINGS_SIZE_RESET, true, true},
        {ID_SETTINGS_WB_LOAD, true, true},      {ID_SETTINGS_WB_SAVE, true, false},
        {ID_SETTINGS_WB_RESET, false, true},    {ID_SETTINGS_RAW_LOAD, true, true},
        {ID_SETTINGS_RAW_SAVE, true, false},    {ID_SETTINGS_RAW_RESET, false, true},
        {ID_SETTINGS_NR_LOAD, true, true},      {ID_SETTINGS_NR_SAVE, true, false},
        {ID_SETTINGS_NR_RESET, false, true},    {ID_SETTINGS_CAMERA_LOAD, false, false},
        {ID_SETTINGS_CAMERA_SAVE, false, false}, {ID_SETTINGS_ENHANCE_LOAD, true, true},
        {ID_SETTINGS_ENHANCE_SAVE, true, false},
    };
    // A fresh White Balance palette's own copy is the recorded value (mode 2),
    // which there is nothing to reset from.
    ASSERT_EQ(2u, frame->m_wndWBAdjust.GetSettings().mode);
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetNone, 0);
    for (const Case& c : cases)
        EXPECT_EQ(c.none, Update(frame, c.id).enabled) << "kind 0, command " << c.id;
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetSeveral, 0);
    for (const Case& c : cases)
        EXPECT_EQ(c.several, Update(frame, c.id).enabled) << "kind 2, command " << c.id;
    // One picture whose settings could not be read: nothing to load into,
    // reset or save from, and no own copy to take it.
    frame->SendMessage(WM_SET_PALETTE_TARGET, static_cast<WPARAM>(kTargetUnread), 0);
    for (const Case& c : cases)
        EXPECT_FALSE(Update(frame, c.id).enabled) << "a picture not read, command " << c.id;
}

TEST_F(FrameTest, SettingsCommandsOfOneImageDependOnThePalettesSettings)
{
    MakeFrame();
    CImageRecord record;
    // Only whether an image is there counts; the engine holds no reference
    // to this one, so the record leaves it alone when it goes.
    record.imageData = reinterpret_cast<IVorlatImage*>(&record);
    frametest::SetFileKind(record, 32);
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetOne, reinterpret_cast<LPARAM>(&record));
    for (UINT save : {ID_SETTINGS_USM_SAVE, ID_SETTINGS_CURVES_SAVE, ID_SETTINGS_COLOR_SAVE, ID_SETTINGS_SIZE_SAVE,
                      ID_SETTINGS_NR_LOAD, ID_SETTINGS_NR_SAVE})
        EXPECT_TRUE(Update(frame, save).enabled) << save;

    // Resets follow the settings: neutral ones have nothing to reset.
    for (UINT reset : {ID_SETTINGS_USM_RESET, ID_SETTINGS_CURVES_RESET, ID_SETTINGS_COLOR_RESET,
                       ID_SETTINGS_RAW_RESET, ID_SETTINGS_NR_RESET})
        EXPECT_FALSE(Update(frame, reset).enabled) << reset;
    // The palettes edit the record's own settings.
    record.usm.Insert(0, 1, CQzUSM());
    ASSERT_EQ(&record.curves, &frame->m_wndCurves.GetSettings());
    record.curves.GetToneChannelById(1)->SetGamma(2.0);
    record.colourBalance.GetToneChannelById(2)->SetGamma(0.5);
    record.exposure.exposureCompensation = 50;
    record.noiseReduction.colourNoiseReduction = 2;
    for (UINT reset : {ID_SETTINGS_USM_RESET, ID_SETTINGS_CURVES_RESET, ID_SETTINGS_COLOR_RESET,
                       ID_SETTINGS_RAW_RESET, ID_SETTINGS_NR_RESET})
        EXPECT_TRUE(Update(frame, reset).enabled) << reset;

    // A white balance at the recorded value has nothing to reset; a palette
    // that cannot edit (one image, not raw) offers none of its commands.
    record.whiteBalance.mode = 2;
    EXPECT_FALSE(Update(frame, ID_SETTINGS_WB_RESET).enabled);
    CImageRecord jpeg;
    jpeg.imageData = reinterpret_cast<IVorlatImage*>(&jpeg);
    frametest::SetFileKind(jpeg, 3);
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetOne, reinterpret_cast<LPARAM>(&jpeg));
    EXPECT_FALSE(frame->m_wndWBAdjust.CanEdit());
    for (UINT id : {ID_SETTINGS_WB_LOAD, ID_SETTINGS_WB_SAVE, ID_SETTINGS_WB_RESET, ID_SETTINGS_RAW_LOAD,
                    ID_SETTINGS_RAW_SAVE, ID_SETTINGS_RAW_RESET, ID_SETTINGS_NR_LOAD, ID_SETTINGS_NR_RESET})
        EXPECT_FALSE(Update(frame, id).enabled) << id;
    // The records go before the frame: the palettes let go of them first.
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetNone, 0);
}

TEST_F(FrameTest, SettingsFilesGoToThePalettesWhetherOpenOrNot)
{
    MakeFrame();
    // Without an image the palettes edit their own copies.
    frame->m_wndCurves.GetSettings().GetToneChannelById(1)->SetGamma(2.0);
    ASSERT_TRUE(Update(frame, ID_SETTINGS_CURVES_RESET).enabled);
    frame->SendMessage(WM_COMMAND, ID_SETTINGS_CURVES_RESET);
    EXPECT_EQ(0u, frame->m_wndCurves.GetSettings().GetModifiedFlags(~0u));
    {
        CancelFileDialogs dialogs;
        frame->SendMessage(WM_COMMAND, ID_SETTINGS_CURVES_LOAD);
        frame->SendMessage(WM_COMMAND, ID_SETTINGS_NR_SAVE);
        frame->SendMessage(WM_COMMAND, ID_SETTINGS_ENHANCE_LOAD);
        // Disabled commands are dropped: a neutral mask list has nothing to reset.
        frame->SendMessage(WM_COMMAND, ID_SETTINGS_USM_RESET);
        EXPECT_EQ(3u, CancelFileDialogs::titles.size());
    }
    for (const CToolBase* palette : std::initializer_list<const CToolBase*>{&frame->m_wndCurves,
                                     &frame->m_wndNoiseReduction, &frame->m_wndImageEnhancements})
        EXPECT_FALSE(palette->IsOpen());
}

// A palette's settings-file dialog belongs to the main window, as every
// file dialog does: the frame and the palettes take no input while it is up,
// so no image can be closed under it, whether the palette is open or not.
TEST_F(FrameTest, SettingsFileDialogsDisableTheMainWindowAndThePalettes)
{
    MakeFrame();
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetNone, 0);
    camera_test::SimTree<COrlaKavoModule> camera("");
    Host().source = dynamic_cast<COrlaKavoSource*>(camera.OpenSource());
    ASSERT_NE(nullptr, Host().source);
    Host().camera = true;
    const UINT commands[] = {ID_SETTINGS_USM_LOAD,    ID_SETTINGS_USM_SAVE,    ID_SETTINGS_CURVES_LOAD,
                             ID_SETTINGS_CURVES_SAVE, ID_SETTINGS_COLOR_LOAD,  ID_SETTINGS_COLOR_SAVE,
                             ID_SETTINGS_SIZE_LOAD,   ID_SETTINGS_SIZE_SAVE,   ID_SETTINGS_WB_LOAD,
                             ID_SETTINGS_WB_SAVE,     ID_SETTINGS_RAW_LOAD,    ID_SETTINGS_RAW_SAVE,
                             ID_SETTINGS_NR_LOAD,     ID_SETTINGS_NR_SAVE,     ID_SETTINGS_CAMERA_LOAD,
                             ID_SETTINGS_CAMERA_SAVE, ID_SETTINGS_ENHANCE_LOAD, ID_SETTINGS_ENHANCE_SAVE};
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "palettes open" : "palettes closed");
        if (open) {
            for (UINT id : {ID_VIEW_UNSHARP_MASK, ID_VIEW_CURVES, ID_VIEW_COLOR_BALANCE, ID_VIEW_SIZE_RES,
                            ID_VIEW_IMAGE_ENHANCEMENTS, ID_VIEW_WHITE_BALANCE, ID_VIEW_ADVANCED_RAW,
                            ID_VIEW_NOISE_REDUCTION, ID_VIEW_CAMERA_CONTROL})
                frame->SendMessage(WM_COMMAND, id);
            PumpUntilIdle();
            ASSERT_TRUE(frame->m_wndNoiseReduction.IsOpen());
            ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());
        }
        for (UINT id : commands) {
            CancelFileDialogs dialogs;
            // Sent as the menu's command is, whether the menu offers it now or not.
            frame->SendMessage(WM_COMMAND, id);
            ASSERT_EQ(1u, CancelFileDialogs::shown.size()) << id;
            const CancelFileDialogs::Shown& shown = CancelFileDialogs::shown[0];
            EXPECT_EQ(frame->m_hWnd, shown.owner) << id;
            EXPECT_FALSE(shown.ownerEnabled) << id;
            EXPECT_EQ(0, shown.othersEnabled) << id << ": a palette took input under the dialog";
            EXPECT_TRUE(frame->IsWindowEnabled()) << id << ": enabled again after it";
        }
    }
    frame->SendMessage(WM_COMMAND, ID_VIEW_CAMERA_CONTROL);
    camera.RunIdle();
    Host().camera = false;
    Host().source = nullptr;
}

TEST_F(FrameTest, CameraCommandsAreDisabledWithoutACameraAndShootWithOne)
{
    MakeFrame();
    for (UINT id : {ID_CAMERA_CUSTOM_SETTINGS, ID_CAMERA_CURVES, ID_CAMERA_DATE_TIME, ID_CAMERA_MEASURE_WB,
                    ID_CAMERA_EDIT_ID, ID_CAMERA_TIME_LAPSE, ID_VIEW_CAMERA_CONTROL, ID_SETTINGS_CAMERA_LOAD,
                    ID_SETTINGS_CAMERA_SAVE})
        EXPECT_FALSE(Update(frame, id).enabled) << id;
    EXPECT_TRUE(Update(frame, ID_FILE_BATCH).enabled);
    {
        // The camera control palette is never asked: it would say so.
        MessageBoxScript none{};
        frame->SendMessage(WM_COMMAND, ID_CAMERA_SHOOT);
        frame->SendMessage(WM_COMMAND, ID_CAMERA_AF_SHOOT);
    }

    camera_test::SimTree<COrlaKavoModule> camera("");
    Host().source = dynamic_cast<COrlaKavoSource*>(camera.OpenSource());
    ASSERT_NE(nullptr, Host().source);
    Host().camera = true;
    for (UINT id : {ID_CAMERA_CUSTOM_SETTINGS, ID_CAMERA_TIME_LAPSE, ID_VIEW_CAMERA_CONTROL, ID_SETTINGS_CAMERA_SAVE})
        EXPECT_TRUE(Update(frame, id).enabled) << id;
    // Each command takes one picture through the palette, which need not be open.
    SetInt(1105, 1);  // the first-shot note was read before
    frame->SendMessage(WM_COMMAND, ID_CAMERA_SHOOT);
    EXPECT_EQ(1u, camera_test::TraceCount(camera.sim, {"call src1 start 0x11"}));
    EXPECT_EQ(0u, camera_test::TraceCount(camera.sim, {"call src1 start 0x1e"}));
    frame->SendMessage(WM_COMMAND, ID_CAMERA_AF_SHOOT);
    EXPECT_EQ(2u, camera_test::TraceCount(camera.sim, {"call src1 start 0x11"}));
    EXPECT_EQ(1u, camera_test::TraceCount(camera.sim, {"call src1 start 0x1e"}));
    EXPECT_FALSE(frame->m_wndCameraControl.IsOpen());
    EXPECT_EQ(0, Host().cameraOpens) << "the commands never connect";
    camera.RunIdle();
    Host().camera = false;
    Host().source = nullptr;
}

TEST_F(FrameTest, CurveChannelKeysSelectTheChannelOnlyWhileCurvesIsOpen)
{
    MakeFrame();
    const CQzLutGroup& curves = frame->m_wndCurves.GetSettings();
    ASSERT_EQ(0, curves.GetCurrentChannelId());
    PressKey(frame->m_hWnd, '2', kCtrl);
    EXPECT_EQ(0, curves.GetCurrentChannelId());
    frame->SendMessage(WM_COMMAND, ID_VIEW_CURVES);
    PumpUntilIdle();
    struct Key {
        UINT vk;
        int channel;
    };
    for (const Key& k : {Key{'1', 1}, Key{'2', 2}, Key{'3', 3}, Key{VK_NUMPAD2, 2}}) {
        PressKey(frame->m_hWnd, k.vk, kCtrl);
        EXPECT_EQ(k.channel, curves.GetCurrentChannelId()) << k.vk;
    }
    frame->SendMessage(WM_COMMAND, ID_CURVES_CHANNEL_RGB);
    EXPECT_EQ(0, curves.GetCurrentChannelId());
}

TEST_F(FrameTest, CameraDialogCommandsOpenTheirDialogsWhichAskForTheCamera)
{
    // The frame's tests install no camera for the dialogs: each dialog says
    // so and does not open.
    MakeFrame();
    Host().camera = true;
    MessageBoxScript boxes{{"The camera was not found.", IDOK},
                           {"The camera was not found.", IDOK},
                           {"The camera was not found.", IDOK},
                           {"The camera was not found.", IDOK}};
    frame->SendMessage(WM_COMMAND, ID_CAMERA_DATE_TIME);
    frame->SendMessage(WM_COMMAND, ID_CAMERA_EDIT_ID);
    frame->SendMessage(WM_COMMAND, ID_CAMERA_MEASURE_WB);
    frame->SendMessage(WM_COMMAND, ID_CAMERA_CUSTOM_SETTINGS);
    PumpUntilIdle();
}

TEST_F(FrameTest, TimeLapseOpensItsSettingsAndCancelRunsNothing)
{
    MakeFrame();
    Host().camera = true;
    int settingsShown = 0;
    {
        // Any other modal window (the run, the error log) fails the test.
        ModalScript script([&](CDlgTimedExposure& dialog) {
            ++settingsShown;
            ClickButton(dialog.m_hWnd, IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, ID_CAMERA_TIME_LAPSE);
        PumpUntilIdle();
    }
    EXPECT_EQ(settingsShown, 1);
}

TEST_F(FrameTest, BatchOpensItsSettingsAndCancelRunsNothing)
{
    MakeFrame();
    int settingsShown = 0;
    {
        // Any other modal window (the run, the error log) fails the test.
        ModalScript script([&](CDlgAutoSave& dialog) {
            ++settingsShown;
            ClickButton(dialog.m_hWnd, IDCANCEL);
        });
        frame->SendMessage(WM_COMMAND, ID_FILE_BATCH);
        PumpUntilIdle();
    }
    EXPECT_EQ(settingsShown, 1);
}

namespace {

// A child window that counts the section resets it is sent.
class SectionsChild : public CWnd {
public:
    int resets = 0;

protected:
    LRESULT OnReset(WPARAM which, LPARAM)
    {
        if (which == 3)
            ++resets;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SectionsChild, CWnd)
    ON_MESSAGE(WM_RESET_VIEW_SECTIONS, OnReset)
END_MESSAGE_MAP()

}  // namespace

TEST_F(FrameTest, TileResetsTheViewSectionsOfEveryDescendantFirst)
{
    MakeFrame();
    EXPECT_TRUE(Update(frame, ID_WINDOW_TILE_HORZ).enabled) << "also without windows";
    SectionsChild child;
    ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD, CRect(0, 0, 5, 5),
                               &frame->GetMDIClient(), 0x4000));
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    EXPECT_EQ(1, child.resets);
    child.DestroyWindow();
}

// ---------------------------------------------------------------- clearing the camera image list on exit

namespace {

std::string Scratch(const char* name)
{
    char full[MAX_PATH] = "";
    ::CreateDirectoryA(TESS_SCRATCH_DIR, nullptr);
    ::GetFullPathNameA((std::string(TESS_SCRATCH_DIR) + "\\" + name).c_str(), MAX_PATH, full, nullptr);
    return full;
}

void Touch(const std::string& path)
{
    std::ofstream(path, std::ios::binary) << "x";
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

TEST_F(FrameTest, ClearingThumbnailsOnExitAsksAndCancelKeepsEverything)
{
    const std::string list = shell::GetProgramFolder() + "Image.lst";
    const std::string first = Scratch("frame_clear_a.xqv");
    const std::string second = Scratch("frame_clear_b.jpg");
    for (const std::string& path : {first, second})
        Touch(path);
    Touch(Scratch("frame_clear_a.ipi"));
    // The second image is read-only: clearing makes it deletable.
    ::SetFileAttributesA(second.c_str(), FILE_ATTRIBUTE_READONLY);
    std::ofstream(list, std::ios::binary) << "1\t" << first << "\r\n\r\n" << second << "\n";
    SetInt(1050, 1);
    MakeFrame();

    {
        MessageBoxScript boxes{{"All thumbnails will now be removed.", IDCANCEL}};
        frame->SendMessage(WM_CLOSE);
        PumpUntilIdle();
    }
    ASSERT_EQ(frame, CMainFrame::Get()) << "Cancel keeps the program running";
    EXPECT_TRUE(Exists(first));
    EXPECT_TRUE(Exists(second));
    EXPECT_TRUE(Exists(list));

    {
        MessageBoxScript boxes{{"All thumbnails will now be removed.", IDOK}};
        frame->SendMessage(WM_CLOSE);
        PumpUntilIdle();
    }
    EXPECT_EQ(nullptr, CMainFrame::Get());
    frame = nullptr;
    TakeQuit();
    AfxGetApp()->m_pMainWnd = nullptr;
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(Scratch("frame_clear_a.ipi")));
    EXPECT_FALSE(Exists(second));
    EXPECT_FALSE(Exists(list));
}

TEST_F(FrameTest, ClearingThumbnailsWithAMissingListAsksNothing)
{
    ::DeleteFileA((shell::GetProgramFolder() + "Image.lst").c_str());
    SetInt(1050, 1);
    MakeFrame();
    frame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    EXPECT_EQ(nullptr, CMainFrame::Get());
    frame = nullptr;
    TakeQuit();
    AfxGetApp()->m_pMainWnd = nullptr;
}

// A list whose reads end early or fail clears nothing (the lines not read
// would lose their pictures), and the user is told so as the program exits.
TEST_F(FrameTest, ClearingThumbnailsWithAListThatCannotBeReadSaysSoAndKeepsEverything)
{
    const std::string list = shell::GetProgramFolder() + "Image.lst";
    const std::string image = Scratch("frame_unread_a.xqv");
    const std::string sidecar = Scratch("frame_unread_a.ipi");
    Touch(image);
    Touch(sidecar);
    const std::string text = "1\t" + image + "\r\n";
    for (const uint64_t readEnd : {uint64_t{0}, uint64_t{text.size() / 2}}) {
        SCOPED_TRACE("reads end at " + std::to_string(readEnd));
        std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
        SetInt(1050, 1);
        MakeFrame();
        {
            const port_test::ShortReads reads("Image.lst", readEnd);
            MessageBoxScript boxes{{"The thumbnail list could not be read from " + list +
                                        ", so the Camera Image Window was not cleared on exit.  Its pictures and "
                                        "their settings files are kept.",
                                    IDOK}};
            frame->SendMessage(WM_CLOSE);
            PumpUntilIdle();
        }
        EXPECT_EQ(nullptr, CMainFrame::Get()) << "the program exits";
        frame = nullptr;
        TakeQuit();
        AfxGetApp()->m_pMainWnd = nullptr;
        EXPECT_TRUE(Exists(image));
        EXPECT_TRUE(Exists(sidecar));
        EXPECT_EQ(text, [&] {
            std::ifstream in(list, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    }
    ::DeleteFileA(list.c_str());
    ::DeleteFileA(image.c_str());
    ::DeleteFileA(sidecar.c_str());
}
