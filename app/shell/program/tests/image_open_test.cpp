// Images in the program: files given on the command line open through the
// image template into image windows whose views draw them, Save As runs
// through the command path into the document's save, and an engine that
// could not start refuses the files with its message. The application runs
// in this process, with the default profiles installed as an installation
// would put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <utility>

#include "app/core/camera_images/sidecar_file.h"
#include "app/core/clipboard/adjustment_block.h"
#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/view_model/mouse_tools.h"
#include "app/core/document/image_doc.h"
#include "app/core/document/tests/open_dialog_script.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/save/tests/save_test_util.h"
#include "app/core/load/image_load.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/testing/blob_test_util.h"
#include "app/core/testing/record_settings_test_util.h"
#include "app/shell/batch/auto_save_settings.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/dialogs/dlg_copy_settings.h"
#include "app/shell/errorlog/error_log.h"
#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/lcd_model.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_view.h"
#include "app/camera/receiving/dlg_receiving.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/preferences/dlg_preferences.h"
#include "app/shell/program/hand_over.h"
#include "app/shell/program_folder.h"
#include "app/shell/program/image_hosts.h"
#include "app/shell/program/install/default_profiles.h"
#include "app/shell/program/startup_win.h"
#include "app/shell/program/tests/camera_files_fixture.h"
#include "app/shell/program/tests/full_disk.h"
#include "app/shell/program/tests/palettes_picture.h"
#include "app/shell/program/tests/program_fixture.h"
#include "app/shell/program/tests/save_dialog_script.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "app/shell/settings/testing/stored_settings.h"
#include "fileio/tests/jpeg_damage_layouts.h"
#include "clx/recentfiles.h"
#include "port/tests/short_reads.h"
#include "clx/resource.h"
#include "clx/view.h"
#include "testing/gui_test.h"
#include "testing/watchdog.h"

namespace fs = std::filesystem;
using namespace save_test;
using namespace program_test;

namespace {

constexpr UINT kFileSaveAs = 57604;
constexpr UINT kFileSave = 57603;

const MessageBoxScript::Box kNoProfiles{"check the CMS Profiles", IDOK};

// Clicks the menu bar's entry whose menu holds `id`, then, once that menu
// is shown, the item, as real clicks (the menus' loops run while the caller
// pumps). A loaded desktop may hand the foreground over late and take a
// click for itself: a click that started no menu loop is made again, up to
// ten times; a second click on an open entry would close it. What the thread
// got (the buttons, the menu loop's messages) is kept for a failure's message.
enum class MenuClickStep { kUntilMenu, kUntilDialog, kDone };
struct MenuClickState {
    HWND main = nullptr;
    HMENU bar = nullptr;
    int entry = 0;
    HMENU menu = nullptr;
    int item = 0;
    MenuClickStep step = MenuClickStep::kUntilMenu;
    clx::test::FairClock since{};  // since the last click
    int clicks = 0;
    HHOOK mouseHook = nullptr;
    HHOOK callHook = nullptr;
};

class MenuClicks {
public:
    static void Click(HWND main, UINT id)
    {
        HMENU bar = ::GetMenu(main);
        for (int i = 0, n = ::GetMenuItemCount(bar); i < n; ++i) {
            HMENU menu = ::GetSubMenu(bar, i);
            for (int j = 0, m = menu ? ::GetMenuItemCount(menu) : 0; j < m; ++j) {
                if (::GetMenuItemID(menu, j) != id)
                    continue;
                g_state = {main, bar, i, menu, j};
                seen.clear();
                const DWORD thread = ::GetCurrentThreadId();
                g_state.mouseHook = ::SetWindowsHookExA(WH_MOUSE, &Mouse, nullptr, thread);
                g_state.callHook = ::SetWindowsHookExA(WH_CALLWNDPROC, &Call, nullptr, thread);
                ClickBar();
                ::SetTimer(nullptr, 0, 50, &Tick);
                return;
            }
        }
        ADD_FAILURE() << "no menu holds " << id;
    }
    static inline std::string seen;

private:
    using Step = MenuClickStep;
    static void Stop(UINT_PTR timer)
    {
        ::KillTimer(nullptr, timer);
        for (HHOOK* hook : {&g_state.mouseHook, &g_state.callHook})
            if (*hook)
                ::UnhookWindowsHookEx(std::exchange(*hook, nullptr));
    }
    static LRESULT CALLBACK Mouse(int code, WPARAM message, LPARAM l)
    {
        if (code == HC_ACTION && g_state.step == Step::kUntilMenu) {
            const auto* m = reinterpret_cast<const MOUSEHOOKSTRUCT*>(l);
            const char* name = message == WM_NCLBUTTONDOWN ? "NC down"
                               : message == WM_NCLBUTTONUP ? "NC up"
                               : message == WM_LBUTTONDOWN ? "down"
                               : message == WM_LBUTTONUP   ? "up"
                                                           : nullptr;
            if (name)
                seen += std::string(name) + " (hit " + std::to_string(m->wHitTestCode) + ", " +
                        std::to_string(m->pt.x) + "," + std::to_string(m->pt.y) + "); ";
        }
        return ::CallNextHookEx(nullptr, code, message, l);
    }
    static LRESULT CALLBACK Call(int code, WPARAM w, LPARAM l)
    {
        if (code == HC_ACTION && g_state.step == Step::kUntilMenu) {
            const UINT message = reinterpret_cast<const CWPSTRUCT*>(l)->message;
            const char* name = message == WM_ENTERMENULOOP  ? "menu loop"
                               : message == WM_INITMENUPOPUP ? "menu filled"
                               : message == WM_EXITMENULOOP  ? "menu loop ended"
                               : message == WM_CANCELMODE    ? "cancel mode"
                               : message == WM_ACTIVATE      ? "activation"
                                                             : nullptr;
            if (name)
                seen += std::string(name) + "; ";
        }
        return ::CallNextHookEx(nullptr, code, w, l);
    }
    static void ClickAt(const RECT& r, const char* what)
    {
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // What lies under the point, when it is neither the program's window
        // nor its menu: a click that never opens the menu says why.
        if (HWND under = ::WindowFromPoint(at); under && ::GetAncestor(under, GA_ROOT) != g_state.main) {
            char name[64] = "", text[64] = "";
            ::GetClassNameA(under, name, sizeof name);
            ::GetWindowTextA(under, text, sizeof text);
            if (std::string(name) != "#32768")
                seen += std::string("over it lies ") + name + " \"" + text + "\"; ";
        }
        if (::GetForegroundWindow() != g_state.main)
            seen += "not in the foreground; ";
        GuiTest::SendClick(at);
        g_state.since = clx::test::FairClock();
        ++g_state.clicks;
        seen += std::string(what) + " clicked at " + std::to_string(at.x) + "," + std::to_string(at.y) + "; ";
    }
    static void ClickBar()
    {
        // A click that went astray (on a border, say) may have left the
        // program behind another window: a user brings it back first.
        if (g_state.clicks > 0 && ::GetForegroundWindow() != g_state.main && ::SetForegroundWindow(g_state.main))
            seen += "brought to the foreground; ";
        RECT entry{};
        if (::GetMenuItemRect(g_state.main, g_state.bar, static_cast<UINT>(g_state.entry), &entry))
            ClickAt(entry, "the menu bar");
        g_state.step = Step::kUntilMenu;
    }
    static bool InMenuLoop()
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
    }
    static BOOL CALLBACK FindDialog(HWND window, LPARAM found)
    {
        char name[16] = "";
        ::GetClassNameA(window, name, sizeof name);
        if (std::string(name) != "#32770" || !::IsWindowVisible(window))
            return TRUE;
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD)
    {
        if (g_state.step == Step::kDone || g_state.clicks > 10) {
            Stop(timer);
            return;
        }
        const bool menuShown = GuiTest::ShownMenu(g_state.menu) != nullptr;
        // A click not answered after a quiet machine's ten seconds is clicked
        // again; on a loaded one the menu gets as long as that work takes.
        const double waited = g_state.since.Seconds();
        RECT item{};
        if (g_state.step == Step::kUntilMenu) {
            if (menuShown && ::GetMenuItemRect(g_state.main, g_state.menu, static_cast<UINT>(g_state.item), &item)) {
                ClickAt(item, "the item");
                g_state.step = Step::kUntilDialog;
            } else if (waited > 10 && !InMenuLoop()) {
                ClickBar();
            }
            return;
        }
        bool dialog = false;
        ::EnumThreadWindows(::GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog) {
            seen += "a dialog came; ";
            g_state.step = Step::kDone;
        } else if (waited > 10) {
            if (menuShown && ::GetMenuItemRect(g_state.main, g_state.menu, static_cast<UINT>(g_state.item), &item))
                ClickAt(item, "the item again");
            else if (!InMenuLoop())
                ClickBar();
        }
    }
    static inline MenuClickState g_state;
};

// The committed view background: 8-pixel squares of two greys.
bool IsBackground(COLORREF colour)
{
    return colour == RGB(0xCC, 0xCC, 0xCC) || colour == RGB(0x99, 0x99, 0x99);
}

// The save dialog answered: TIFF under the given path.
class CScriptedSaveHost final : public CAppImageDocHost {
public:
    using CAppImageDocHost::CAppImageDocHost;
    bool PromptSaveAs(SaveAsRequest& request) override
    {
        ++prompts;
        request.path = path;
        request.format = kFormatTiff;
        return true;
    }
    std::string path;
    int prompts = 0;
};

class ImageOpenTest : public CameraFilesTest {
protected:
    ImageOpenTest() : CameraFilesTest("images_") {}
    void Finish()
    {
        SetImageDocHost(nullptr);
        CameraFilesTest::Finish();
    }

    static std::vector<CImageFrame*> ImageFrames()
    {
        std::vector<CImageFrame*> frames;
        HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
        for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (auto* frame = dynamic_cast<CImageFrame*>(CWnd::FromHandlePermanent(child)))
                frames.push_back(frame);
        return frames;
    }
    // The image window whose title (the path, long ones shortened from the front) names the file.
    static CImageFrame* FrameOf(const std::string& path)
    {
        const std::string name = fs::path(path).filename().string();
        for (CImageFrame* frame : ImageFrames())
            if (std::string(static_cast<const char*>(frame->GetWindowText())).find("\\" + name) != std::string::npos)
                return frame;
        return nullptr;
    }
    // Paints until no part of the view waits for a tile.
    static bool PaintFully(CImageView* view)
    {
        for (int round = 0; round < 100; ++round) {
            if (!::GetUpdateRect(view->m_hWnd, nullptr, FALSE))
                return true;
            PumpUntilIdle();
        }
        return !::GetUpdateRect(view->m_hWnd, nullptr, FALSE);
    }

    // The main frame's menu as the user opens it: the submenu that holds
    // `id` (a submenu of a submenu too), brought up to date as
    // WM_INITMENUPOPUP does.
    static HMENU OpenMenuHolding(UINT id, HMENU menu = nullptr)
    {
        HWND main = TestApp().m_pMainWnd->m_hWnd;
        if (!menu)
            menu = ::GetMenu(main);
        for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
            HMENU sub = ::GetSubMenu(menu, i);
            if (!sub)
                continue;
            ::SendMessageA(main, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
            for (int j = 0, m = ::GetMenuItemCount(sub); j < m; ++j)
                if (::GetMenuItemID(sub, j) == id)
                    return sub;
            if (HMENU deeper = OpenMenuHolding(id, sub))
                return deeper;
        }
        return nullptr;
    }
    static std::string MenuText(HMENU menu, UINT id)
    {
        char text[512] = "";
        ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
        return text;
    }
    // The program started on a raw and a JPEG, the save dialog on the
    // document's own type: their image windows, raw first (null when missing).
    std::pair<CImageFrame*, CImageFrame*> StartOnRawAndJpeg(const std::string& raw, const std::string& jpeg)
    {
        shell::SetIntSetting(1071, 0);
        TestApp().words = {raw, jpeg};
        Start({kNoCameraModule, kNoCameraModule});
        return {FrameOf(raw), FrameOf(jpeg)};
    }
    static void Activate(CImageFrame* frame)
    {
        ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
        PumpUntilIdle();
    }
    static void HandOver(ULONG_PTR id, const void* record, DWORD size)
    {
        COPYDATASTRUCT data{id, size, const_cast<void*>(record)};
        ::SendMessageA(TestApp().m_pMainWnd->m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(::GetDesktopWindow()),
                       reinterpret_cast<LPARAM>(&data));
        PumpUntilIdle();
    }
    // A picture handed over opens the camera image window, which shows it
    // selected: that item, or null.
    static CQzThumbnailListItem* ImportAndSelect(const std::string& source)
    {
        const auto import = shell::MakeHandOverRecord(source, true, false);
        if (!import)
            return nullptr;
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
        CCameraImageDoc* camera = CMainFrame::Get()->GetCameraImageDocument();
        CQzThumbnailListItem* selected = nullptr;
        return camera && camera->GetSelection(&selected) == 1 ? selected : nullptr;
    }
    // The running program as it looks, kept for review.
    static void KeepScreenshot(const char* name)
    {
        const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
        fs::create_directories(artefacts);
        EXPECT_TRUE(clx::test::CaptureWindow(TestApp().m_pMainWnd->m_hWnd, true)
                        .SaveBmp((artefacts / name).string()));
    }

    // A new thumbnail folder in the scratch folder, and no "Image.lst".
    fs::path FreshThumbnailFolder()
    {
        fs::remove(shell::GetProgramFolder() + "Image.lst");
        const fs::path thumbs = scratch / "Thumb";
        fs::create_directories(thumbs);
        shell::SetStringSetting(1046, Absolute(thumbs).c_str());
        return thumbs;
    }
    // The program started with the simulated camera, whose picture is
    // `picture` of `kind` ("raw", "jpeg"); "shutter" written into the inbox
    // answered takes it.
    fs::path StartWithShutterCamera(const std::string& kind, const std::string& picture)
    {
        const fs::path inbox = scratch / "camera.inbox";
        std::ofstream(inbox) << "";
        InstallCameraModule("inbox " + Absolute(inbox) + "\npicture " + kind + " " + picture +
                            "\npoll-interval 100\n");
        Start({});
        return inbox;
    }
    // The camera and its pictures come through the module's messages:
    // pumps until `done`, for a quiet machine's `seconds` of work at most.
    static bool WaitForCamera(const std::function<bool()>& done, double seconds = 20)
    {
        return PumpFor(done, seconds);
    }

    // A camera's shot that the camera image window cannot open, delivered by
    // the simulated camera and then handed over for import: each time named
    // in a message holding `named`, kept, and answered as failed.
    void ExpectAShotNotAddedIsNamedAndKept(const std::string& picture, const std::string& named);

    // A working or monitor profile of version 4 tables ('mAB ', 'mBA '),
    // which the colour engine cannot read.
    std::string WriteVersion4Profile()
    {
        const std::string path = Absolute(scratch / "Display v4.icc");
        const std::vector<uint8_t> bytes = qrvtest::Version4TableProfile().Build();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

};

TEST_F(ImageOpenTest, FilesOfTheCommandLineOpenInImageWindowsThatDrawThem)
{
    // One written with forward slashes, which the system takes as separators too.
    std::string slashed = jpegPath;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    TestApp().words = {rawPath, slashed};
    Start({kNoCameraModule, kNoCameraModule});
    ASSERT_EQ(0u, TestApp().GetStartupError());
    EXPECT_EQ(2, TestApp().GetOpenDocumentCount());

    for (const std::string& path : {rawPath, jpegPath}) {
        SCOPED_TRACE(path);
        CImageFrame* frame = FrameOf(path);
        ASSERT_NE(nullptr, frame) << "no image window titled with the file's name";
        auto* view = dynamic_cast<CImageView*>(frame->GetActiveView());
        ASSERT_NE(nullptr, view);
        auto* doc = dynamic_cast<CImageDoc*>(view->GetDocument());
        ASSERT_NE(nullptr, doc);
        EXPECT_TRUE(doc->IsOpened());
        EXPECT_EQ(path == rawPath, doc->IsRawImage());
        // The image menu's hand-offs: to the outside editor once OLE runs, as
        // the camera curves sample for a raw file only.
        clx::StateCmdUI editor(CImageDisplayView::kCmdOpenInEditor);
        clx::StateCmdUI sample(CImageDisplayView::kCmdUseForCameraCurvesSample);
        view->OnCmdMsg(editor.m_nID, CN_UPDATE_COMMAND_UI, &editor, nullptr);
        view->OnCmdMsg(sample.m_nID, CN_UPDATE_COMMAND_UI, &sample, nullptr);
        EXPECT_TRUE(editor.m_bEnabled);
        EXPECT_EQ(path == rawPath, sample.m_bEnabled);
        ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
        ASSERT_TRUE(PaintFully(view));

        // The image's part of the window is drawn, not left to the background.
        const CSize total = view->GetTotalSize();
        const CRect client = view->GetClientRect();
        ASSERT_GT(total.cx, 8);
        ASSERT_GT(total.cy, 8);
        const clx::test::Image shot = clx::test::CaptureWindow(view->m_hWnd, false);
        const int width = std::min<int>(total.cx, client.Width());
        const int height = std::min<int>(total.cy, client.Height());
        std::vector<COLORREF> seen;
        for (int y = height / 8; y < height; y += height / 4)
            for (int x = width / 8; x < width; x += width / 4)
                seen.push_back(shot.PixelAt(x, y));
        for (COLORREF colour : seen)
            EXPECT_FALSE(IsBackground(colour)) << std::hex << colour;
        EXPECT_NE(std::count(seen.begin(), seen.end(), seen.front()), static_cast<std::ptrdiff_t>(seen.size()))
            << "one colour everywhere";
        if (path == jpegPath) {
            // Small enough to be shown at 1:1.
            ASSERT_EQ(CSize(96, 64), total);
            const COLORREF bright = shot.PixelAt(8, 8), dark = shot.PixelAt(90, 32);
            EXPECT_GT(GetRValue(bright) + GetGValue(bright) + GetBValue(bright), 3 * 200) << std::hex << bright;
            EXPECT_LT(GetRValue(dark) + GetGValue(dark) + GetBValue(dark), 3 * 60) << std::hex << dark;
        }
    }

    // The running program as it looks, kept for review.
    const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
    fs::create_directories(artefacts);
    EXPECT_TRUE(clx::test::CaptureWindow(TestApp().m_pMainWnd->m_hWnd, true)
                    .SaveBmp((artefacts / "tessaline_main_window.bmp").string()));
    Finish();
}

// File > Open in the system's own dialog, twenty long names typed into its
// File name box (twice what its answer once held; sixty and more are the
// document manager's tests, without windows): every image opens in a window
// of its own, and nothing is said.
TEST_F(ImageOpenTest, FileOpenOfManyLongNamesTypedIntoTheDialogOpensEveryImage)
{
    Start({kNoCameraModule, kNoCameraModule});
    const fs::path folder = scratch / "many";
    fs::create_directories(folder);
    const std::string words = "Evening light over the harbour wall, the second roll of the day, frame ";
    const size_t length = std::min<size_t>(120, MAX_PATH - 12 - Absolute(folder).size());
    std::vector<std::string> names;
    for (int n = 1; n <= 20; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d.jpg", n);
        std::string name = words.substr(0, std::min(words.size(), length - 8));
        name.append(length - 8 - name.size(), 'x');
        names.push_back(name + number);
        fs::copy_file(jpegPath, folder / names.back());
    }
    shell::SetStringSetting(1093, Absolute(folder).c_str());
    {
        MessageBoxScript boxes({});
        open_test::OpenDialogScript dialogs(
            {{open_test::OpenDialogScript::Step::kType, open_test::OpenDialogScript::Quoted(names)}});
        ::SendMessageA(TestApp().m_pMainWnd->m_hWnd, WM_COMMAND, ID_FILE_OPEN, 0);
        PumpUntilIdle();
    }
    EXPECT_EQ(20, TestApp().GetOpenDocumentCount());
    std::vector<std::string> shown;
    for (CImageFrame* frame : ImageFrames())
        if (CDocument* doc = frame->GetActiveDocument())
            shown.push_back(fs::path(static_cast<const char*>(doc->GetPathName())).filename().string());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(names, shown);
    Finish();
}

TEST_F(ImageOpenTest, SaveAsThroughTheCommandWritesTheChosenTiff)
{
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
    PumpUntilIdle();

    CScriptedSaveHost scripted(TestApp());
    scripted.path = Absolute(scratch / "saved.tif");
    SetImageDocHost(&scripted);
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
    PumpUntilIdle();
    EXPECT_EQ(1, scripted.prompts);
    ASSERT_TRUE(fs::exists(scripted.path));

    IVorlatManager* manager = MakeManager(65536);
    const Reread tiff = ReadBack(manager, scripted.path);
    manager->Destroy();
    EXPECT_EQ(0, tiff.error);
    EXPECT_EQ(static_cast<int32_t>(kFormatTiff), tiff.format);
    EXPECT_EQ(96, tiff.width);
    EXPECT_EQ(64, tiff.height);
    // The window now stands for the saved file.
    EXPECT_STREQ(scripted.path.c_str(), static_cast<const char*>(frame->GetActiveDocument()->GetPathName()));
    Finish();
}

// A camera JPEG shot in Mode II (Adobe RGB), saved as a TIFF in the sRGB
// working space, then developed again as a TIFF by a folder batch (where the
// program opens files that are not the camera's own; an image window refuses
// them): the batch's TIFF holds the colours of the save. The save says sRGB
// in its colour mode and Exif colour space and carries its profile, which
// the batch reads it through, not the camera's Adobe RGB.
TEST_F(ImageOpenTest, ADevelopedSaveDevelopedAgainKeepsTheColoursItWasSavedIn)
{
    const fs::path in = scratch / "in", out = scratch / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    const std::string modeTwo = Absolute(scratch / "DSC_0003.jpg");
    {
        IVorlatManager* manager = MakeManager(65536);
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        tags.SetLong(kTagFileKind, 2);
        tags.SetLong(kTagColorSetting, 2);
        IVorlatImage* image = MakeImage(manager, 32, 96, 64, MarkedPixels(96, 64, false));
        ASSERT_EQ(0, WriteWithLibrary(modeTwo, image, tags.tags, kFormatExifJpeg, 5));
        image->Destroy();
        manager->Destroy();
    }
    TestApp().words = {modeTwo};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* camera = FrameOf(modeTwo);
    ASSERT_NE(nullptr, camera);
    Activate(camera);
    CScriptedSaveHost scripted(TestApp());
    scripted.path = Absolute(in / "saved.tif");
    SetImageDocHost(&scripted);
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
    PumpUntilIdle();
    SetImageDocHost(nullptr);
    ASSERT_EQ(1, scripted.prompts);

    shell::AutoSaveSettings run;
    run.leading = shell::kBatchModeBatch;
    run.source = 1;
    std::snprintf(run.sourceFolder, sizeof run.sourceFolder, "%s", Absolute(in).c_str());
    std::snprintf(run.destinationFolder, sizeof run.destinationFolder, "%s", Absolute(out).c_str());
    run.fileType = shell::kSaveTiffRgb;
    run.useSourceFileName = 1;
    bool finished = false;
    {
        ModalScript modal([&](CDlgReceiving& dlg) {
            finished = WaitForCamera([&] { return dlg.IsFinished(); }, 120);
            EXPECT_EQ(1, dlg.GetFilesSaved());
            for (int i = 0; i < 2 && dlg.IsInModalLoop(); ++i)
                ClickButton(dlg.m_hWnd, IDOK);
        });
        CMainFrame::Get()->RunReceiving(run);
        PumpUntilIdle();
    }
    EXPECT_TRUE(finished);

    IVorlatManager* manager = MakeManager(65536);
    IVorlatTagControl* tags = nullptr;
    ASSERT_EQ(0, Deepest(IVorlatTagControl::CreateTagControl(&tags)));
    const Reread saved = ReadBack(manager, scripted.path, tags);
    const Reread again = ReadBack(manager, Absolute(out / "saved.tif"));
    manager->Destroy();
    int32_t mode = 0, exif = 0;
    EXPECT_TRUE(ReadTagLong(tags, kTagColorSetting, &mode));
    EXPECT_TRUE(ReadTagLong(tags, 0xA001, &exif));
    EXPECT_TRUE(tags->IsExist(0x8773, 0));
    tags->Destroy();
    EXPECT_EQ(1, mode);
    EXPECT_EQ(1, exif);
    ASSERT_EQ(0, saved.error);
    ASSERT_EQ(0, again.error);
    ASSERT_EQ(saved.pixels.size(), again.pixels.size());
    ASSERT_FALSE(saved.pixels.empty());
    int worst = 0;
    double sum = 0.0;
    for (size_t i = 0; i < saved.pixels.size(); ++i) {
        const int difference = std::abs(int(saved.pixels[i]) - int(again.pixels[i]));
        worst = std::max(worst, difference);
        sum += difference;
    }
    EXPECT_LE(worst, 3);
    EXPECT_LE(sum / saved.pixels.size(), 0.5);
    std::printf("developed again: mean difference %.3f levels, largest %d\n", sum / saved.pixels.size(), worst);
    Finish();
}

TEST_F(ImageOpenTest, SaveAsThroughTheDialogWritesEveryTypeAndTheNextOneStartsWhereTheLastEnded)
{
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    shell::SetStringSetting(1185, (Absolute(out) + "\\").c_str());
    shell::SetIntSetting(1191, 0);
    // The save dialog starts with the document's type: the one it was saved as last.
    shell::SetIntSetting(1071, 0);
    shell::SetIntSetting(1045, 0);
    shell::SetIntSetting(1069, 0);
    TestApp().words = {rawPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(rawPath);
    ASSERT_NE(nullptr, frame);
    Activate(frame);
    auto* doc = dynamic_cast<CImageDoc*>(frame->GetActiveDocument());
    ASSERT_NE(nullptr, doc);
    doc->GetRecord().name = "Harbour";

    const struct {
        int type;
        const char* name;
        int32_t format;
    } saves[] = {
        // The raw data reads back as the TIFF it is stored in; its mosaic and
        // settings are checked below.
        {1, "developed.xqv", kFormatTiff},    {2, "developed.bmp", kFormatBmp},
        {3, "exif.jpg", kFormatExifJpeg},     {4, "jfif.jpg", kFormatJpeg},
        {5, "rgb.tif", kFormatTiff},          {6, "cmyk.tif", kFormatTiff},
    };
    std::vector<SaveDialogScript::Seen> seen;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        const std::string path = Absolute(out / save.name);
        SaveDialogScript dialogs({{save.type, path}});
        if (save.type == 3)
            dialogs.screenshot = Absolute(fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts" / "save_dialog_exif_jpeg.bmp");
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
        ASSERT_EQ(1u, dialogs.seen.size());
        seen.push_back(dialogs.seen[0]);
        ASSERT_TRUE(fs::exists(path));
        EXPECT_STREQ(path.c_str(), static_cast<const char*>(doc->GetPathName()));
        // The type and folder chosen are where the next save starts.
        int32_t stored = -1;
        shell::GetIntSetting(1191, &stored);
        EXPECT_EQ(save.type - 1, stored);
    }
    // Each save started in the folder of the last, with the last type chosen.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(saves[i - 1].type, seen[i].type) << i;
        EXPECT_EQ(0, CString(seen[i].folder.c_str()).CompareNoCase(Absolute(out).c_str())) << seen[i].folder;
    }

    IVorlatManager* manager = MakeManager(65536);
    std::vector<int32_t> colorSpaces;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        const Reread back = ReadBack(manager, Absolute(out / save.name));
        EXPECT_EQ(0, back.error);
        EXPECT_EQ(save.format, back.format);
        colorSpaces.push_back(back.colorSpace);
        // The small sensor's 2012 x 1324 mosaic develops to 2000 x 1312.
        if (save.type != 1) {
            EXPECT_EQ(2000, back.width);
            EXPECT_EQ(1312, back.height);
        }
    }
    manager->Destroy();
    // The raw data stays a mosaic; the CMYK TIFF is not the RGB one.
    EXPECT_EQ(64, colorSpaces[0]);
    EXPECT_NE(colorSpaces[4], colorSpaces[5]);
    // The XQV opens again as a camera original with its settings.
    CImageRecord again;
    ASSERT_EQ(0, LoadImageFile(&again, Absolute(out / "developed.xqv").c_str(), true, 0));
    EXPECT_STREQ("Harbour", static_cast<const char*>(again.name));
    KeepScreenshot("tessaline_save_as_every_type.bmp");
    // Kept for the peer tools' check beside the screenshots.
    const fs::path artefacts = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts" / "save_as";
    fs::create_directories(artefacts);
    for (const auto& save : saves) {
        // Removed first: the run time's copy refuses to overwrite under Wine.
        fs::remove(artefacts / save.name);
        fs::copy_file(out / save.name, artefacts / save.name);
    }
    Finish();
}

TEST_F(ImageOpenTest, SaveNeverReplacesACameraJpegAndRewritesARawInPlaceWithItsMosaic)
{
    const auto [rawFrame, jpegFrame] = StartOnRawAndJpeg(rawPath, jpegPath);
    ASSERT_NE(nullptr, jpegFrame);
    ASSERT_NE(nullptr, rawFrame);
    HWND main = TestApp().m_pMainWnd->m_hWnd;

    // A crop drawn on the camera JPEG, then Ctrl+S: the original stays as the camera wrote it.
    Activate(jpegFrame);
    auto* jpeg = dynamic_cast<CImageDoc*>(jpegFrame->GetActiveDocument());
    ASSERT_NE(nullptr, jpeg);
    jpeg->GetRecord().sizeRes.SetCropRect(QzDblRect{20, 20, 120, 100});
    jpeg->SetModifiedFlag(TRUE);
    const std::vector<uint8_t> original = ReadAll(jpegPath);
    {
        // Save asks for a new name in the save dialog, as an Exif JPEG; cancelled here.
        SaveDialogScript dialogs({{0, ""}});
        PressKey(main, 'S', kCtrl);
        PumpUntilIdle();
        ASSERT_EQ(1u, dialogs.seen.size());
        // The second of the five types a JPEG may be saved as (no raw type).
        EXPECT_EQ(2, dialogs.seen[0].type);
        EXPECT_EQ(5u, dialogs.seen[0].types.size());
        EXPECT_EQ("DSC_0002.jpg", fs::path(dialogs.seen[0].name).filename().string());
        KeepScreenshot("tessaline_save_camera_jpeg.bmp");
    }
    EXPECT_EQ(original, ReadAll(jpegPath));
    EXPECT_TRUE(jpeg->IsModified());
    const std::vector<fs::path> expected = {rawPath, jpegPath};
    for (const auto& entry : fs::directory_iterator(scratch)) {
        if (entry.is_regular_file()) {
            EXPECT_NE(expected.end(), std::find(expected.begin(), expected.end(), entry.path()))
                << "written: " << entry.path();
        }
    }

    // The raw file is written again in place, with its settings, and opens as a camera original.
    Activate(rawFrame);
    auto* raw = dynamic_cast<CImageDoc*>(rawFrame->GetActiveDocument());
    ASSERT_NE(nullptr, raw);
    raw->GetRecord().name = "Evening";
    raw->SetModifiedFlag(TRUE);
    const std::vector<uint8_t> rawBefore = ReadAll(rawPath);
    PressKey(main, 'S', kCtrl);
    PumpUntilIdle();
    EXPECT_FALSE(raw->IsModified());
    EXPECT_NE(rawBefore, ReadAll(rawPath));
    CImageRecord again;
    ASSERT_EQ(0, LoadImageFile(&again, rawPath.c_str(), true, 0));
    int32_t colorSpace = 0;
    ASSERT_NE(nullptr, again.imageData);
    if (IVorlatError* err = again.imageData->GetColorSpace(&colorSpace))
        err->Destroy();
    EXPECT_EQ(64, colorSpace) << "the mosaic is kept";
    EXPECT_STREQ("Evening", static_cast<const char*>(again.name));
    jpeg->SetModifiedFlag(FALSE);
    Finish();
}

// A camera original is refused by what it is, before any question to
// replace it: under a drive letter or a linked folder that leads to the
// image's own file, and as another unedited camera picture of the folder,
// whole or with its coded data damaged (a restart marker in it, which the
// load refuses). Only the raw's own file saved as raw again may be replaced,
// also under another name. Drive P: and "camera_originals_link" lead to the
// folder "camera_originals" (made by the test's set-up).
TEST_F(ImageOpenTest, SaveAsRefusesACameraOriginalUnderAnyNameThatLeadsToIt)
{
    const fs::path photos = fs::path(TESS_SCRATCH_DIR) / "camera_originals";
    fs::remove_all(photos);
    fs::create_directories(photos);
    const std::string jpeg = Absolute(photos / "DSC_0002.jpg");
    const std::string raw = Absolute(photos / "DSC_0001.xqv");
    const std::string other = Absolute(photos / "CHELSEA2.JPG");
    fs::copy_file(jpegPath, jpeg);
    fs::copy_file(rawPath, raw);
    fs::copy_file(jpegPath, other);
    const std::string damaged = Absolute(photos / "DSC_0003.jpg");
    {
        const std::vector<uint8_t> bytes =
            jpeg_test::Damaged(ReadAll(jpegPath), jpeg_test::Damage::RestartWithoutInterval);
        std::ofstream(damaged, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string linked = Absolute(fs::path(TESS_SCRATCH_DIR) / "camera_originals_link");
    for (const std::string& name : {std::string("P:\\DSC_0002.jpg"), linked + "\\DSC_0002.jpg"})
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(name.c_str())) << name << ": made by the test's set-up";
    const auto [rawFrame, jpegFrame] = StartOnRawAndJpeg(raw, jpeg);
    ASSERT_NE(nullptr, jpegFrame);
    ASSERT_NE(nullptr, rawFrame);

    const std::string refused = " is a camera original, which is not replaced.  Please choose another name.";
    const struct {
        const char* what;
        CImageFrame* frame;
        int type;  // the list's entry, 1-based; 0 as shown
        std::string typed;
        MessageBoxScript::Box box;
    } cases[] = {
        {"the JPEG's own file on drive P:", jpegFrame, 0, "P:\\DSC_0002.jpg", {"P:\\DSC_0002.jpg" + refused, IDOK}},
        {"the JPEG's own file in the linked folder", jpegFrame, 0, linked + "\\DSC_0002.jpg",
         {linked + "\\DSC_0002.jpg" + refused, IDOK}},
        {"the raw developed onto another camera JPEG", rawFrame, 3, other, {other + refused, IDOK}},
        {"the raw developed onto its own file on drive P:", rawFrame, 5, "P:\\DSC_0001.xqv",
         {"P:\\DSC_0001.xqv" + refused, IDOK}},
        {"the raw as raw onto another camera JPEG", rawFrame, 1, other, {other + refused, IDOK}},
        {"the JPEG developed onto a damaged camera JPEG", jpegFrame, 0, damaged, {damaged + refused, IDOK}},
        {"the raw as raw onto a damaged camera JPEG", rawFrame, 1, damaged, {damaged + refused, IDOK}},
        // Its own raw data with new settings: the replace question, answered No here.
        {"the raw as raw onto its own file on drive P:", rawFrame, 1, "P:\\DSC_0001.xqv",
         {"P:\\DSC_0001.xqv already exists.", IDNO}},
    };
    std::vector<std::vector<uint8_t>> before;
    for (const std::string& path : {jpeg, raw, other, damaged})
        before.push_back(ReadAll(path));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Activate(c.frame);
        c.frame->GetActiveDocument()->SetModifiedFlag(TRUE);
        SaveDialogScript dialogs({{c.type, c.typed, true}});
        MessageBoxScript boxes{c.box};
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
        EXPECT_EQ(1u, boxes.shown.size());
        EXPECT_TRUE(c.frame->GetActiveDocument()->IsModified());
    }
    // Byte for byte as the camera wrote them, and nothing new beside them.
    const std::vector<std::string> originals = {jpeg, raw, other, damaged};
    for (size_t i = 0; i < originals.size(); ++i)
        EXPECT_EQ(before[i], ReadAll(originals[i])) << originals[i];
    EXPECT_EQ(4, std::distance(fs::directory_iterator(photos), fs::directory_iterator()));
    Finish();
    fs::remove_all(photos);
}

// Save As into a folder whose disk has no byte free: the dialog's write test
// names the full disk, in the save's own words, and nothing is written. A
// folder without write access keeps its own message (the dialog's tests).
TEST_F(ImageOpenTest, SaveAsIntoAFolderOnAFullDiskSaysTheDiskIsFull)
{
    const fs::path disk = FullDiskFolder();
    ASSERT_FALSE(disk.empty()) << "run through port/tests/full_disk_run.sh";
    const fs::path folder = disk / "Saved";
    const fs::path filler = disk / "filler";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove(filler, ignored);
    fs::create_directories(folder);
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    Activate(frame);
    FillDisk(filler);
    const std::string path = Absolute(folder / "developed.jpg");
    {
        SaveDialogScript dialogs({{0, path, true}});
        MessageBoxScript boxes{{"A disk-full error occurred while saving " + path + ".", IDOK}};
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
        EXPECT_EQ(1u, boxes.shown.size());
    }
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove(filler);
    Finish();
}

// A settings file longer than the C library's buffer, through the one
// writer of every palette's settings file, on a disk with room for only part
// of it: the write is cut short, and the message is the full disk's (16500),
// not that of a file that cannot be created (16499).
TEST_F(ImageOpenTest, ASettingsFileThatANearlyFullDiskCutsShortSaysTheDiskIsFull)
{
    const fs::path disk = FullDiskFolder();
    ASSERT_FALSE(disk.empty()) << "run through port/tests/full_disk_run.sh";
    const fs::path filler = disk / "filler";
    const std::string look = Absolute(disk / "Look.qcv");
    std::error_code ignored;
    fs::remove(filler, ignored);
    const std::vector<uint8_t> kept(1000, 0x11);
    ASSERT_EQ(0u, WriteSettingsBlob(look.c_str(), kept).id);
    FillDisk(filler);
    fs::resize_file(filler, fs::file_size(filler) - 4096);
    EXPECT_EQ(kMsgDiskFull, WriteSettingsBlob(look.c_str(), std::vector<uint8_t>(20000, 0x22)).id);
    EXPECT_EQ(kept, ReadAll(look));
    fs::remove(filler);
    fs::remove(look);
}

TEST_F(ImageOpenTest, SaveOfACameraJpegOrTiffListsNoRawTypeAndStartsOnItsOwnType)
{
    // The stored default type is the raw one, which only raw data can be saved as.
    shell::SetIntSetting(1071, 1);
    std::string tiffPath;
    {
        IVorlatManager* manager = MakeManager(65536);
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        tags.SetLong(kTagFileKind, 17);  // the camera's TIFF
        tiffPath = Absolute(scratch / "DSC_0003.tif");
        IVorlatImage* image = MakeImage(manager, 32, 96, 64, MarkedPixels(96, 64, false));
        ASSERT_EQ(0, WriteWithLibrary(tiffPath, image, tags.tags, kFormatTiff, 0));
        image->Destroy();
        manager->Destroy();
    }
    TestApp().words = {rawPath, jpegPath, tiffPath};
    Start({kNoCameraModule, kNoCameraModule});
    const std::vector<std::string> allTypes = {"XQV (Korva Electronic Image Format)", "BMP Format",
                                               "JPEG Format (Exif compliant)",        "JPEG Format (JFIF compliant)",
                                               "TIFF Format (RGB)",                   "TIFF Format (CMYK)"};
    const struct {
        const std::string* path;
        UINT command;
        bool rawListed;
        std::string started;  // the type shown first
        const char* extension;
    } cases[] = {
        {&jpegPath, kFileSaveAs, false, "JPEG Format (Exif compliant)", ".jpg"},
        {&jpegPath, kFileSave, false, "JPEG Format (Exif compliant)", ".jpg"},
        {&tiffPath, kFileSaveAs, false, "TIFF Format (RGB)", ".tif"},
        {&tiffPath, kFileSave, false, "TIFF Format (RGB)", ".tif"},
        {&rawPath, kFileSaveAs, true, "XQV (Korva Electronic Image Format)", ".xqv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.path + (c.command == kFileSave ? " Save" : " Save As"));
        CImageFrame* frame = FrameOf(*c.path);
        ASSERT_NE(nullptr, frame);
        Activate(frame);
        frame->GetActiveDocument()->SetModifiedFlag(TRUE);
        SaveDialogScript dialogs({{0, ""}});
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, c.command, 0);
        PumpUntilIdle();
        ASSERT_EQ(1u, dialogs.seen.size());
        const SaveDialogScript::Seen& seen = dialogs.seen[0];
        EXPECT_EQ(c.rawListed ? allTypes : std::vector<std::string>(allTypes.begin() + 1, allTypes.end()),
                  seen.types);
        ASSERT_GE(seen.type, 1);
        ASSERT_LE(static_cast<size_t>(seen.type), seen.types.size());
        EXPECT_EQ(c.started, seen.types[static_cast<size_t>(seen.type) - 1]);
        EXPECT_EQ(c.extension, fs::path(seen.name).extension().string());
    }
    Finish();
}

// A camera TIFF of 16 bits lists XQV. Saved so with a name typed, the XQV
// holds its 16-bit pixels and opens again in an image window as the
// camera's file.
TEST_F(ImageOpenTest, SaveAsOfASixteenBitCameraTiffWritesAnXqvThatOpensAgain)
{
    constexpr int32_t kWidth = 96, kHeight = 64;
    const std::string tiffPath = Absolute(scratch / "DSC_0016.tif");
    {
        IVorlatManager* manager = MakeManager(65536);
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", false);
        tags.SetLong(kTagFileKind, 17);  // the camera's TIFF
        IVorlatImage* image = MakeImage(manager, 33, kWidth, kHeight, MarkedPixels(kWidth, kHeight, true));
        ASSERT_EQ(0, WriteWithLibrary(tiffPath, image, tags.tags, kFormatTiff, 0));
        image->Destroy();
        manager->Destroy();
    }
    shell::SetIntSetting(1071, 0);
    TestApp().words = {tiffPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(tiffPath);
    ASSERT_NE(nullptr, frame);
    Activate(frame);
    const std::string saved = Absolute(scratch / "gui_rgb16.xqv");
    {
        MessageBoxScript boxes({});
        SaveDialogScript dialogs({{1, saved}});
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
        ASSERT_EQ(1u, dialogs.seen.size());
        ASSERT_FALSE(dialogs.seen[0].types.empty());
        EXPECT_EQ("XQV (Korva Electronic Image Format)", dialogs.seen[0].types[0]);
    }
    ASSERT_TRUE(fs::exists(saved));
    IVorlatManager* manager = MakeManager(65536);
    const Reread back = ReadBack(manager, saved);
    manager->Destroy();
    EXPECT_EQ(0, back.error);
    EXPECT_EQ(33, back.colorSpace);
    EXPECT_TRUE(MarkedPixels(kWidth, kHeight, true) == back.pixels);

    frame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    {
        MessageBoxScript boxes({});
        ASSERT_NE(nullptr, TestApp().OpenDocumentFile(saved.c_str()));
    }
    EXPECT_NE(nullptr, FrameOf(saved));
    Finish();
}

// Save As as the user opens it, each way: the keyboard focus is in the
// file name from the start and after a type is chosen, so that a name typed
// and Return, real keys all, save the file. Typed the moment the dialog is
// up, the name replaces the one proposed (never joined to it): the file
// written is the one typed and no other.
enum class SaveAsOpening { kCtrlSOnACameraJpeg, kFileMenuByKeys, kFileMenuByMouse, kCameraImageWindowCtrlS };
struct SaveAsTyping {
    const char* what;
    SaveAsOpening opening;
    KeyedSaveDialog::Typing typing;
    bool raw;            // the image window on the raw, else on the camera JPEG
    const char* name;    // typed
    int type;            // the list's entry chosen, 1-based; 0 as shown
    bool fullPath;       // the name typed with the folder "out" before it
};

void PrintTo(const SaveAsTyping& c, std::ostream* out)
{
    *out << c.what;
}

class SaveAsTypedTest : public ImageOpenTest, public ::testing::WithParamInterface<SaveAsTyping> {};

TEST_P(SaveAsTypedTest, TakesANameTypedAndReturn)
{
    const SaveAsTyping& c = GetParam();
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    shell::SetStringSetting(1185, (Absolute(out) + "\\").c_str());
    shell::SetIntSetting(1071, 0);
    shell::SetIntSetting(kSettingAutoRemoveThumbnail, 0);
    shell::SetIntSetting(1045, 0);
    shell::SetIntSetting(1069, 0);
    const std::string& picture = c.raw ? rawPath : jpegPath;
    TestApp().words = {picture};
    Start({kNoCameraModule, kNoCameraModule});
    FreshThumbnailFolder();
    HWND main = TestApp().m_pMainWnd->m_hWnd;
    CImageFrame* frame = FrameOf(picture);
    ASSERT_NE(nullptr, frame);
    const std::string name = c.fullPath ? Absolute(out / c.name) : c.name;
    std::function<void()> open;
    switch (c.opening) {
    case SaveAsOpening::kCtrlSOnACameraJpeg:
        // The camera's own JPEG is never replaced: Save asks for a name.
        frame->GetActiveDocument()->SetModifiedFlag(TRUE);
        open = [] { SendKeyStroke('S', kCtrl); };
        break;
    case SaveAsOpening::kFileMenuByKeys:
        open = [] {
            SendKeyStroke('F', kAlt);
            SendKeyStroke('A');
        };
        break;
    case SaveAsOpening::kFileMenuByMouse:
        open = [main] { MenuClicks::Click(main, kFileSaveAs); };
        break;
    case SaveAsOpening::kCameraImageWindowCtrlS: {
        ASSERT_NE(nullptr, ImportAndSelect(picture));
        CFrameWnd* window = CMainFrame::Get()->GetCameraImageView()->GetParentFrame();
        ::SendMessageA(::GetParent(window->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->m_hWnd), 0);
        PumpUntilIdle();
        open = [] { SendKeyStroke('S', kCtrl); };
        break;
    }
    }
    // The keys and clicks go to the program's window as to a user's.
    ASSERT_NE(0, GuiTest::Activate(main));
    {
        KeyedSaveDialog dialog(name, c.type, c.typing);
        open();
        // However long a busy machine takes to bring the dialog up: a quiet one's two minutes of work.
        for (clx::test::FairClock waited; !dialog.shown && waited.Seconds() < 120;) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            PumpUntilIdle();
        }
        ASSERT_TRUE(dialog.shown) << "no save dialog came; " << MenuClicks::seen;
        if (c.opening == SaveAsOpening::kFileMenuByMouse)
            std::printf("the menu by mouse: %s\n", MenuClicks::seen.c_str());
        PumpUntilIdle();
        EXPECT_TRUE(dialog.focusOnNameAtOpening) << dialog.focusElsewhere;
        if (c.type > 0) {
            EXPECT_TRUE(dialog.focusOnNameAfterType) << dialog.focusElsewhere;
        }
        const fs::path saved = c.fullPath ? fs::path(name) : fs::path(dialog.folder) / name;
        EXPECT_TRUE(fs::exists(saved)) << saved;
        EXPECT_GT(fs::exists(saved) ? fs::file_size(saved) : 0, 100u) << saved;
        // Nothing else was written where it went.
        std::vector<std::string> made;
        const fs::path into = saved.parent_path();
        const std::vector<std::string>& before =
            into == fs::path(dialog.folder) ? dialog.filesBefore : std::vector<std::string>{};
        for (const auto& entry : fs::directory_iterator(into))
            if (std::find(before.begin(), before.end(), entry.path().filename().string()) == before.end())
                made.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{saved.filename().string()}, made);
    }
    if (CView* camera = CMainFrame::Get()->GetCameraImageView())
        camera->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(shell::GetProgramFolder() + "Image.lst");
    fs::remove_all(out);
    Finish();
}

std::string TypingName(const ::testing::TestParamInfo<SaveAsTyping>& info)
{
    return info.param.what;
}

using Typing = KeyedSaveDialog::Typing;
INSTANTIATE_TEST_SUITE_P(
    EveryWayItOpens, SaveAsTypedTest,
    ::testing::Values(
        SaveAsTyping{"CtrlSOnACameraJpeg", SaveAsOpening::kCtrlSOnACameraJpeg, Typing::kSelectFirst, false,
                     "typed.jpg", 0, false},
        SaveAsTyping{"FileMenuByKeys", SaveAsOpening::kFileMenuByKeys, Typing::kSelectFirst, false, "typed.tif", 4,
                     false},
        SaveAsTyping{"FileMenuByMouse", SaveAsOpening::kFileMenuByMouse, Typing::kSelectFirst, false, "typed.bmp",
                     1, false},
        SaveAsTyping{"CameraImageWindowCtrlS", SaveAsOpening::kCameraImageWindowCtrlS, Typing::kSelectFirst, false,
                     "typed.jpg", 0, false},
        SaveAsTyping{"RawByFileMenuKeysTypedAtOnce", SaveAsOpening::kFileMenuByKeys, Typing::kAtOnce, true,
                     "holiday.xqv", 0, false},
        SaveAsTyping{"RawByMouseAsBmpTypedAtOnce", SaveAsOpening::kFileMenuByMouse, Typing::kAtOnce, true,
                     "holiday.bmp", 2, false},
        SaveAsTyping{"CtrlSOnACameraJpegTypedAtOnce", SaveAsOpening::kCtrlSOnACameraJpeg, Typing::kAtOnce, false,
                     "typed.jpg", 0, false},
        SaveAsTyping{"CameraImageWindowFullPathTypedAtOnce", SaveAsOpening::kCameraImageWindowCtrlS,
                     Typing::kAtOnce, false, "cam1.jpg", 0, true}),
    TypingName);

// The Window menu names each image window by its title as it is now: after
// Save As under one name and then another, and with two windows open, each
// entry by its own window, all of it typed as a user types it.
class WindowMenuSaveAsTypedTest : public ImageOpenTest {
protected:
    // The keys `open` bring up a file dialog (the same keys answer an open
    // dialog as a save dialog); `name` is typed into it and Return pressed.
    // The dialog's folder, or nothing when no dialog came.
    static std::optional<fs::path> AnswerTyped(const std::function<void()>& open, const std::string& name,
                                               Typing typing)
    {
        KeyedSaveDialog dialog(name, 0, typing);
        open();
        // However long a busy machine takes to bring the dialog up: a quiet one's two minutes of work.
        for (clx::test::FairClock waited; !dialog.shown && waited.Seconds() < 120;) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            PumpUntilIdle();
        }
        if (!dialog.shown)
            return std::nullopt;
        PumpUntilIdle();
        return fs::path(dialog.folder);
    }
    // The MDI client's list of windows in the Window menu, opened as the user
    // opens it: each entry's text by the id of the window it stands for.
    static std::map<UINT, std::string> WindowList()
    {
        std::map<UINT, std::string> list;
        HMENU menu = OpenMenuHolding(ID_WINDOW_CASCADE);
        for (int i = 0, n = menu ? ::GetMenuItemCount(menu) : 0; i < n; ++i) {
            const UINT id = ::GetMenuItemID(menu, i);
            if (id >= AFX_IDM_FIRST_MDICHILD && id != 0xFFFFFFFFu)
                list[id] = MenuText(menu, id);
        }
        return list;
    }
    // Every window is listed, as "&N " and its title, and nothing else is.
    static void ExpectWindowListShowsTitles(const char* when)
    {
        SCOPED_TRACE(when);
        const std::map<UINT, std::string> list = WindowList();
        std::string shown;
        for (const auto& [id, text] : list)
            shown += std::to_string(id) + " \"" + text + "\"; ";
        HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
        size_t windows = 0;
        for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(child))
                continue;
            ++windows;
            char title[512] = "";
            ::GetWindowTextA(child, title, sizeof title);
            const UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
            const auto entry = list.find(id);
            ASSERT_NE(list.end(), entry) << "no entry for \"" << title << "\"; the list: " << shown;
            const std::string number = "&" + std::to_string(id - AFX_IDM_FIRST_MDICHILD + 1) + " ";
            EXPECT_EQ(number + title, entry->second) << "the list: " << shown;
        }
        EXPECT_EQ(windows, list.size()) << "the list: " << shown;
    }
    static std::string Title(CWnd* frame) { return static_cast<const char*>(frame->GetWindowText()); }
};

TEST_F(WindowMenuSaveAsTypedTest, ListsEachWindowByItsTitleAfterSaveAs)
{
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    shell::SetStringSetting(1185, (Absolute(out) + "\\").c_str());
    shell::SetIntSetting(1071, 0);
    shell::SetIntSetting(1045, 0);
    shell::SetIntSetting(1069, 0);
    TestApp().words = {};
    Start({kNoCameraModule, kNoCameraModule});
    HWND main = TestApp().m_pMainWnd->m_hWnd;
    // The keys go to the program's window as to a user's.
    ASSERT_NE(0, GuiTest::Activate(main));
    const auto openFile = [] { SendKeyStroke('O', kCtrl); };
    const auto saveAs = [] {
        SendKeyStroke('F', kAlt);
        SendKeyStroke('A');
    };
    const auto saveAsTyped = [&](CImageFrame* frame, const std::string& name) {
        const std::optional<fs::path> folder = AnswerTyped(saveAs, name, Typing::kSelectFirst);
        ASSERT_TRUE(folder) << "no save dialog came for " << name;
        EXPECT_TRUE(fs::exists(*folder / name)) << *folder / name;
        EXPECT_NE(std::string::npos, Title(frame).find("\\" + name)) << Title(frame);
    };

    ASSERT_TRUE(AnswerTyped(openFile, rawPath, Typing::kAtOnce)) << "no open dialog came";
    CImageFrame* raw = FrameOf(rawPath);
    ASSERT_NE(nullptr, raw);
    ExpectWindowListShowsTitles("opened");
    for (const char* name : {"n4a.xqv", "n4b.xqv"}) {
        saveAsTyped(raw, name);
        ASSERT_FALSE(HasFatalFailure());
        ExpectWindowListShowsTitles(name);
    }

    // A second window, saved under a new name while the first keeps its own.
    ASSERT_TRUE(AnswerTyped(openFile, jpegPath, Typing::kAtOnce)) << "no open dialog came";
    CImageFrame* jpeg = FrameOf(jpegPath);
    ASSERT_NE(nullptr, jpeg);
    saveAsTyped(jpeg, "n4c.jpg");
    ASSERT_FALSE(HasFatalFailure());
    ExpectWindowListShowsTitles("the second window saved");
    // Back to the first window by Ctrl+F6, saved again: the entry that is not the newest window's.
    SendKeyStroke(VK_F6, kCtrl);
    PumpUntilIdle();
    for (clx::test::FairClock waited; CMainFrame::Get()->MDIGetActive() != raw && waited.Seconds() < 20;) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        PumpUntilIdle();
    }
    ASSERT_EQ(raw, CMainFrame::Get()->MDIGetActive()) << "Ctrl+F6 did not reach the first window";
    saveAsTyped(raw, "n4d.xqv");
    ASSERT_FALSE(HasFatalFailure());
    ExpectWindowListShowsTitles("the first window saved again");
    EXPECT_NE(std::string::npos, Title(jpeg).find("\\n4c.jpg")) << Title(jpeg);

    fs::remove_all(out);
    Finish();
}

// Several thumbnails saved at once: the dialog names the files itself, and
// Return, pressed the moment it is up, saves them as its Save button does.
TEST_F(ImageOpenTest, ReturnSavesSeveralCameraPicturesByTheSeriesNames)
{
    const fs::path out = scratch / "series";
    fs::create_directories(out);
    shell::SetStringSetting(1185, (Absolute(out) + "\\").c_str());
    shell::SetStringSetting(1186, "Shot");
    shell::SetStringSetting(1187, "");
    shell::SetIntSetting(1188, 3);
    shell::SetIntSetting(1189, 7);
    shell::SetIntSetting(kSettingAutoRemoveThumbnail, 0);
    shell::SetIntSetting(1045, 0);
    shell::SetIntSetting(1069, 0);
    Start({kNoCameraModule, kNoCameraModule});
    FreshThumbnailFolder();
    for (int i = 0; i < 2; ++i) {
        const auto import = shell::MakeHandOverRecord(jpegPath, true, false);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
    }
    CMainFrame* mainFrame = CMainFrame::Get();
    ASSERT_NE(nullptr, mainFrame->GetCameraImageDocument());
    CFrameWnd* window = mainFrame->GetCameraImageView()->GetParentFrame();
    ::SendMessageA(::GetParent(window->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->m_hWnd), 0);
    PumpUntilIdle();
    window->SendMessage(WM_COMMAND, kCmdSelectAllThumbnails, 0);
    PumpUntilIdle();
    ASSERT_EQ(2, mainFrame->GetCameraImageDocument()->GetSelection(nullptr));
    HWND main = TestApp().m_pMainWnd->m_hWnd;
    ASSERT_NE(0, GuiTest::Activate(main));
    {
        KeyedSaveDialog dialog("", 0, KeyedSaveDialog::Typing::kAtOnce);
        SendKeyStroke('S', kCtrl);
        for (clx::test::FairClock waited; !dialog.shown && waited.Seconds() < 120;) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            PumpUntilIdle();
        }
        ASSERT_TRUE(dialog.shown) << "no save dialog came";
        PumpUntilIdle();
    }
    std::vector<std::string> stems;
    for (const auto& entry : fs::directory_iterator(out)) {
        stems.push_back(entry.path().stem().string());
        EXPECT_GT(fs::file_size(entry.path()), 100u) << entry.path();
    }
    std::sort(stems.begin(), stems.end());
    EXPECT_EQ((std::vector<std::string>{"Shot007", "Shot008"}), stems);
    window->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(shell::GetProgramFolder() + "Image.lst");
    fs::remove_all(out);
    Finish();
}

TEST_F(ImageOpenTest, AFailedSaveNamesTheFileAndWhy)
{
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    Activate(frame);
    CScriptedSaveHost scripted(TestApp());
    // A folder that is not there: the file cannot be made.
    scripted.path = Absolute(scratch / "gone" / "developed.tif");
    SetImageDocHost(&scripted);
    {
        MessageBoxScript boxes{{"developed.tif", IDOK}};
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
        ASSERT_EQ(1u, boxes.shown.size());
        const std::string& text = boxes.shown[0];
        // The file, then the cause the save returned.
        const size_t at = text.find(scripted.path + ".");
        ASSERT_NE(std::string::npos, at) << text;
        EXPECT_NE(std::string::npos, text.find("could not be created", at)) << text;
    }
    EXPECT_EQ(1, scripted.prompts);
    EXPECT_FALSE(fs::exists(scripted.path));
    Finish();
}

TEST_F(ImageOpenTest, FileExitIsEnabledAndEndsTheProgramThroughTheSavePrompts)
{
    // The frame's own close stores which windows are open: the next tests start as before.
    const shell::SettingId stored[] = {1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1146, 1147, 1148, 1149};
    std::vector<int32_t> before;
    for (shell::SettingId id : stored) {
        int32_t value = 0;
        shell::GetIntSetting(id, &value);
        before.push_back(value);
    }
    struct Restore {
        const shell::SettingId* ids;
        const std::vector<int32_t>& values;
        ~Restore()
        {
            for (size_t i = 0; i < values.size(); ++i)
                shell::SetIntSetting(ids[i], values[i]);
        }
    } restore{stored, before};

    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    HMENU file = OpenMenuHolding(ID_APP_EXIT);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0u, ::GetMenuState(file, ID_APP_EXIT, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    dynamic_cast<CImageDoc*>(frame->GetActiveDocument())->SetModifiedFlag(TRUE);
    HWND main = TestApp().m_pMainWnd->m_hWnd;

    // Cancel at the save question: the program goes on.
    {
        MessageBoxScript boxes{{"Save changes", IDCANCEL}};
        ::SendMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
        PumpUntilIdle();
    }
    ASSERT_TRUE(::IsWindow(main));
    EXPECT_EQ(1, TestApp().GetOpenDocumentCount());

    {
        MessageBoxScript boxes{{"Save changes", IDNO}};
        ::SendMessageA(main, WM_COMMAND, ID_APP_EXIT, 0);
        PumpUntilIdle();
    }
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(0, TestApp().GetOpenDocumentCount());
    EXPECT_EQ(0, TakeQuit()) << "the message loop ends";
    SetImageDocHost(nullptr);
    TestApp().ExitInstance();
}

TEST_F(ImageOpenTest, AFileHandedOverOpensAsADocumentAndOtherRecordsAreRefusedOrIgnored)
{
    Start({kNoCameraModule, kNoCameraModule});
    const auto record = shell::MakeHandOverRecord(jpegPath, false, false);
    ASSERT_TRUE(record);

    // Malformed records: another id, a short or long record, a path without its end.
    HandOver(0x800A, &*record, sizeof *record);
    HandOver(shell::kHandOverDataId, &*record, sizeof *record - 1);
    std::vector<char> longer(sizeof *record + 4, '\0');
    std::memcpy(longer.data(), &*record, sizeof *record);
    HandOver(shell::kHandOverDataId, longer.data(), static_cast<DWORD>(longer.size()));
    shell::HandOverRecord unterminated = *record;
    std::memset(unterminated.path, 'a', sizeof unterminated.path);
    HandOver(shell::kHandOverDataId, &unterminated, sizeof unterminated);
    HandOver(shell::kHandOverDataId, nullptr, 0);
    EXPECT_EQ(0, TestApp().GetOpenDocumentCount());

    // While a modal dialog holds the frame disabled the file is dropped.
    TestApp().m_pMainWnd->EnableWindow(FALSE);
    HandOver(shell::kHandOverDataId, &*record, sizeof *record);
    TestApp().m_pMainWnd->EnableWindow(TRUE);
    EXPECT_EQ(0, TestApp().GetOpenDocumentCount());

    // An import of a file that is not an unedited camera file is refused by
    // name and deletes nothing.
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    fs::remove(listPath);
    const fs::path thumbs = scratch / "Thumb";
    fs::create_directories(thumbs);
    shell::SetStringSetting(1046, Absolute(thumbs).c_str());
    const std::string notCamera = Absolute(scratch / "edited.jpg");
    std::ofstream(notCamera, std::ios::binary) << "not a camera file";
    {
        const auto import = shell::MakeHandOverRecord(notCamera, true, true);
        ASSERT_TRUE(import);
        MessageBoxScript boxes{{"was not created by the Korva", IDOK}};
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
        EXPECT_NE(std::string::npos, boxes.shown.at(0).find(notCamera));
    }
    EXPECT_TRUE(fs::exists(notCamera)) << "a refused import deletes nothing";

    // A camera file goes into the camera image window under a numbered name
    // in the thumbnail folder, and the source goes as the record asks.
    {
        const auto import = shell::MakeHandOverRecord(rawPath, true, true);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
    }
    CCameraImageDoc* camera = CMainFrame::Get() ? CMainFrame::Get()->GetCameraImageDocument() : nullptr;
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(1, camera->GetItemCount());
    const std::string copied = camera->GetItem(0)->GetPath();
    EXPECT_EQ(Absolute(thumbs), fs::path(copied).parent_path().string());
    EXPECT_EQ(".xqv", fs::path(copied).extension().string());
    EXPECT_TRUE(fs::exists(copied));
    EXPECT_TRUE(fs::exists(fs::path(copied).replace_extension(".ipi")));
    EXPECT_FALSE(fs::exists(rawPath)) << "the record asked for the source to go";
    {
        std::ifstream in(listPath, std::ios::binary);
        const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(std::string::npos, list.find("\t" + copied + "\n")) << list;
    }
    CMainFrame::Get()->GetCameraImageView()->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    EXPECT_EQ(0, TestApp().GetOpenDocumentCount());
    fs::remove(listPath);

    HandOver(shell::kHandOverDataId, &*record, sizeof *record);
    EXPECT_EQ(1, TestApp().GetOpenDocumentCount());
    EXPECT_NE(nullptr, FrameOf(jpegPath));
    KeepScreenshot("tessaline_handed_over.bmp");
    Finish();
}

TEST_F(ImageOpenTest, OpenedFilesGoIntoTheRecentFilesAndSavesDoNot)
{
    Start({kNoCameraModule, kNoCameraModule});
    CRecentFileList& recent = *TestApp().m_pRecentFileList;
    while (!recent[0].IsEmpty())
        recent.Remove(0);

    ASSERT_NE(nullptr, TestApp().OpenDocumentFile(rawPath.c_str()));
    const auto record = shell::MakeHandOverRecord(jpegPath, false, false);
    HandOver(shell::kHandOverDataId, &*record, sizeof *record);
    EXPECT_EQ(0, recent[0].CompareNoCase(jpegPath.c_str())) << static_cast<const char*>(recent[0]);
    EXPECT_EQ(0, recent[1].CompareNoCase(rawPath.c_str())) << static_cast<const char*>(recent[1]);

    // The File menu lists them, newest first, and each entry opens its file.
    HMENU file = OpenMenuHolding(ID_FILE_MRU_FILE1);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0u, ::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    EXPECT_NE(std::string::npos, MenuText(file, ID_FILE_MRU_FILE1).find("DSC_0002.jpg"))
        << MenuText(file, ID_FILE_MRU_FILE1);
    EXPECT_NE(std::string::npos, MenuText(file, ID_FILE_MRU_FILE1 + 1).find("DSC_0001.xqv"))
        << MenuText(file, ID_FILE_MRU_FILE1 + 1);
    KeepScreenshot("tessaline_recent_files.bmp");
    CImageFrame* rawFrame = FrameOf(rawPath);
    ASSERT_NE(nullptr, rawFrame);
    rawFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    ASSERT_EQ(1, TestApp().GetOpenDocumentCount());
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1, 0);
    PumpUntilIdle();
    EXPECT_EQ(2, TestApp().GetOpenDocumentCount());
    EXPECT_EQ(0, recent[0].CompareNoCase(rawPath.c_str()));

    // A save under a new name leaves the list alone.
    CImageFrame* jpegFrame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, jpegFrame);
    Activate(jpegFrame);
    CScriptedSaveHost scripted(TestApp());
    scripted.path = Absolute(scratch / "saved.tif");
    SetImageDocHost(&scripted);
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
    PumpUntilIdle();
    ASSERT_TRUE(fs::exists(scripted.path));
    EXPECT_EQ(0, recent[0].CompareNoCase(rawPath.c_str()));
    EXPECT_EQ(0, recent[1].CompareNoCase(jpegPath.c_str()));
    EXPECT_TRUE(recent[2].IsEmpty());
    Finish();
}

TEST_F(ImageOpenTest, TheWindowMenuNamesANewImageWindowAtOnce)
{
    Start({kNoCameraModule, kNoCameraModule});
    ASSERT_NE(nullptr, TestApp().OpenDocumentFile(jpegPath.c_str()));
    // No idle pass in between: the user may open the menu right away.
    HMENU window = OpenMenuHolding(ID_WINDOW_CASCADE);
    ASSERT_NE(nullptr, window);
    const std::string entry = MenuText(window, AFX_IDM_FIRST_MDICHILD);
    EXPECT_NE(std::string::npos, entry.find("DSC_0002.jpg")) << "\"" << entry << "\"";
    Finish();
}

// A busy volume: the folder watch's check arrives while every idle pass
// brings the windows' command states up to date, as on a slow machine.
HWND g_busyFrame = nullptr;
int g_idleUpdates = 0;
int g_checksLeft = 0;

LRESULT CALLBACK PostCheckDuringIdleUpdate(int code, WPARAM w, LPARAM l)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && call->hwnd == g_busyFrame && call->message == WM_IDLEUPDATECMDUI) {
        ++g_idleUpdates;
        if (g_checksLeft > 0) {
            --g_checksLeft;
            ::PostMessageA(g_busyFrame, WM_CHECK_DISK_SPACE, 0, 0);
        }
    }
    return ::CallNextHookEx(nullptr, code, w, l);
}

TEST_F(ImageOpenTest, TheChecksOfABusyDiskDoNotKeepTheProgramFromGoingIdle)
{
    Start({kNoCameraModule, kNoCameraModule});
    g_busyFrame = CMainFrame::Get()->m_hWnd;
    g_idleUpdates = 0;
    g_checksLeft = 40;
    HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, PostCheckDuringIdleUpdate, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    ::PostMessageA(g_busyFrame, WM_CHECK_DISK_SPACE, 0, 0);
    const bool idle = PumpUntilIdle();
    ::UnhookWindowsHookEx(hook);
    EXPECT_TRUE(idle);
    EXPECT_GE(g_idleUpdates, 1);
    EXPECT_LT(g_idleUpdates, 5) << "each check brought every window's command state up to date again";
    Finish();
}

TEST_F(ImageOpenTest, NoImageWindowShowsBehindTheMessageOfAFileThatCouldNotBeOpened)
{
    const std::string broken = Absolute(scratch / "broken.jpg");
    std::ofstream(broken, std::ios::binary) << "not an image at all";
    Start({kNoCameraModule, kNoCameraModule});
    HWND client = ::FindWindowExA(TestApp().m_pMainWnd->m_hWnd, nullptr, "MDIClient", nullptr);
    std::vector<std::string> shown;
    int visibleChildren = 0;
    clx::SetMessageBoxHandler([&](HWND, const char* text, const char*, UINT) {
        shown.emplace_back(text);
        for (HWND child = ::GetWindow(client, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (::IsWindowVisible(child))
                ++visibleChildren;
        return IDOK;
    });
    EXPECT_EQ(nullptr, TestApp().OpenDocumentFile(broken.c_str()));
    { MessageBoxScript none{}; }
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].find("broken.jpg")) << shown[0];
    EXPECT_EQ(0, visibleChildren) << "an image window stood behind the message";
    EXPECT_EQ(nullptr, ::GetWindow(client, GW_CHILD));

    // A file that opens still shows its window.
    ASSERT_NE(nullptr, TestApp().OpenDocumentFile(jpegPath.c_str()));
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    Finish();
}

TEST_F(ImageOpenTest, CopyImageAdjustmentsCopiesOnlyTheGroupsTickedInItsDialog)
{
    const std::string secondRaw = Absolute(scratch / "DSC_0003.xqv");
    fs::copy_file(rawPath, secondRaw);
    TestApp().words = {rawPath, secondRaw};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* sourceFrame = FrameOf(rawPath);
    CImageFrame* targetFrame = FrameOf(secondRaw);
    ASSERT_TRUE(sourceFrame && targetFrame);
    auto* source = dynamic_cast<CImageView*>(sourceFrame->GetActiveView());
    auto* target = dynamic_cast<CImageView*>(targetFrame->GetActiveView());
    ASSERT_TRUE(source && target && source->GetRecord() && target->GetRecord());
    CImageRecord& from = *source->GetRecord();
    CImageRecord& to = *target->GetRecord();
    core_test::EditEverySetting(from);
    auto blobs = [](const CQzRecordSettings& record) {
        return std::vector<std::vector<uint8_t>>{
            core_test::Blob(record.curves),   core_test::Blob(record.colourBalance), core_test::Blob(record.sizeRes),
            core_test::Blob(record.usm),      core_test::Blob(record.exposure),      core_test::Blob(record.whiteBalance),
            core_test::Blob(record.noiseReduction)};
    };
    auto flags = [](const CQzRecordSettings& record) {
        return std::vector<uint32_t>{record.colourBalanceOn, record.usmOn, record.exposureOn, record.whiteBalanceOn,
                                     record.noiseReductionOn};
    };
    const std::vector<std::vector<uint8_t>> before = blobs(to);
    const std::vector<uint32_t> flagsBefore = flags(to);
    ASSERT_NE(core_test::Blob(from.curves), before[0]);

    // The command opens the dialog; only Curves stays ticked.
    {
        ModalScript script([&](CDlgCopySettings& dialog) {
            for (UINT id = 1222; id <= 1227; ++id) {
                HWND box = ::GetDlgItem(dialog.m_hWnd, static_cast<int>(id));
                const bool checked = ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
                if (checked != (id == 1222))
                    ::SendMessageA(box, BM_CLICK, 0, 0);
            }
            ClickButton(dialog.m_hWnd, IDOK);
        });
        source->SendMessage(WM_COMMAND, kCmdCopyImageAdjustments);
        PumpUntilIdle();
    }
    target->SendMessage(WM_COMMAND, kCmdPaste);
    PumpUntilIdle();

    const std::vector<std::vector<uint8_t>> after = blobs(to);
    EXPECT_EQ(core_test::Hex(after[0]), core_test::Hex(core_test::Blob(from.curves)));
    EXPECT_EQ(to.curvesOn, 1u);
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(core_test::Hex(after[i]), core_test::Hex(before[i])) << "group " << i;
    EXPECT_EQ(flags(to), flagsBefore);
    Finish();
}

TEST_F(ImageOpenTest, PalettesFollowTheActiveImageWindowHideWithTabAndLetGoOfTheLastImage)
{
    TestApp().words = {rawPath, jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CMainFrame* main = CMainFrame::Get();
    ASSERT_NE(nullptr, main);
    CImageFrame* rawFrame = FrameOf(rawPath);
    CImageFrame* jpegFrame = FrameOf(jpegPath);
    ASSERT_TRUE(rawFrame && jpegFrame);
    auto* rawView = dynamic_cast<CImageView*>(rawFrame->GetActiveView());
    auto* jpegView = dynamic_cast<CImageView*>(jpegFrame->GetActiveView());
    ASSERT_TRUE(rawView && jpegView && rawView->GetRecord() && jpegView->GetRecord());
    CImageRecord* raw = rawView->GetRecord();
    CImageRecord* jpeg = jpegView->GetRecord();
    // The first run's palettes are shown.
    ASSERT_TRUE(main->m_wndCurves.IsOpen());
    ASSERT_TRUE(main->m_wndWBAdjust.IsOpen());
    ASSERT_TRUE(main->m_wndImageEnhancements.IsOpen());

    struct Step {
        CImageFrame* window;
        CImageRecord* record;
        bool rawEditable;
    };
    for (const Step& step : {Step{rawFrame, raw, true}, Step{jpegFrame, jpeg, false}, Step{rawFrame, raw, true}}) {
        Activate(step.window);
        EXPECT_EQ(step.record, main->m_wndCurves.GetTargetRecord());
        EXPECT_EQ(&step.record->curves, &main->m_wndCurves.GetSettings());
        EXPECT_EQ(step.record, main->m_wndSizeRes.GetTargetRecord());
        EXPECT_EQ(step.record, main->m_wndImageEnhancements.GetTargetRecord());
        EXPECT_EQ(step.record, main->m_wndBirdsEye.GetTargetRecord());
        // White balance edits raw images only.
        EXPECT_EQ(step.rawEditable, main->m_wndWBAdjust.CanEdit());
        EXPECT_EQ(step.rawEditable ? step.record : nullptr, main->m_wndWBAdjust.GetTargetRecord());
    }

    // The program as it looks, kept for review.
    EXPECT_TRUE(program_test::MainWindowWithPalettes(*main).SaveBmp(
        (fs::path(TESS_SCRATCH_DIR) / "palettes_follow_images.bmp").string()));

    // Tab hides the palettes and the next Tab shows them with the active image.
    PressKey(main->m_hWnd, VK_TAB);
    EXPECT_FALSE(main->m_wndCurves.IsOpen());
    EXPECT_FALSE(main->m_wndImageEnhancements.IsOpen());
    Activate(jpegFrame);
    PressKey(main->m_hWnd, VK_TAB);
    ASSERT_TRUE(main->m_wndCurves.IsOpen());
    EXPECT_EQ(jpeg, main->m_wndCurves.GetTargetRecord());

    // The active image closes: the other one becomes the palettes' target.
    for (CImageFrame* frame : {jpegFrame, rawFrame})
        dynamic_cast<CImageDoc*>(frame->GetActiveDocument())->SetModifiedFlag(FALSE);
    jpegFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    EXPECT_EQ(raw, main->m_wndCurves.GetTargetRecord());
    EXPECT_EQ(raw, main->m_wndWBAdjust.GetTargetRecord());

    // The last one closes: no palette keeps an image.
    rawFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    EXPECT_EQ(0, main->GetTargetKind());
    for (const CAdjustmentPalette* palette :
         std::initializer_list<const CAdjustmentPalette*>{&main->m_wndCurves, &main->m_wndColorAdjust,
          &main->m_wndUnsharpMask, &main->m_wndSizeRes, &main->m_wndWBAdjust, &main->m_wndExposureAdjust,
          &main->m_wndNoiseReduction}) {
        EXPECT_EQ(nullptr, palette->GetTargetRecord()) << palette->GetPositionSettingId();
        EXPECT_EQ(0, palette->GetTargetCount()) << palette->GetPositionSettingId();
    }
    EXPECT_EQ(nullptr, main->m_wndBirdsEye.GetTargetRecord());
    EXPECT_EQ(nullptr, main->m_wndImageEnhancements.GetTargetRecord());
    Finish();
}

TEST_F(ImageOpenTest, TheEngineReadsItsDebugSwitchesFromTheSettingsWhileTheProgramRuns)
{
    shell::GetRegistryStore().SetInt(shell::kScopeUser, "Debug", "AppOption8", 1);
    Start({kNoCameraModule, kNoCameraModule});
    EXPECT_EQ(1, GetEngineDebugSettings().GetInt("AppOption8", 0));
    EXPECT_EQ(0, GetEngineDebugSettings().GetInt("AppOption3", 0));
    // A switch that is not there answers the caller's default.
    EXPECT_EQ(5, GetEngineDebugSettings().GetInt("AppOption6", 5));
    Finish();
    EXPECT_EQ(0, GetEngineDebugSettings().GetInt("AppOption8", 0));
    shell::GetRegistryStore().SetInt(shell::kScopeUser, "Debug", "AppOption8", 0);
}

// Whatever keeps the engine from starting (a profile missing, one it cannot
// read, one not read whole) is named at start-up with the Preferences that
// put it right, once: the file of the command line is not opened, and not
// refused with the same words again. The program stays up so that the
// Preferences can be reached.
TEST_F(ImageOpenTest, AProfileTheEngineCannotUseRefusesTheFileOfTheCommandLineAndTheProgramStaysUp)
{
    CQzString monitorSetting;
    ASSERT_TRUE(shell::GetStringSetting(kMonitorProfile, monitorSetting));
    const std::string monitor = static_cast<const char*>(monitorSetting);
    const std::string monitorName = fs::path(monitor).filename().string();
    ASSERT_FALSE(monitorName.empty());
    // The same path at every write: the scratch folder goes with each start.
    const std::string version4 = WriteVersion4Profile();
    const std::string missing = Absolute(scratch / "missing.icm");
    // The engine's message as it stands, then the missing profile as the CMS page names it.
    const std::string engine = "may require that Tessaline be reinstalled.\n\n";
    const struct Case {
        const char* name;
        shell::SettingId setting;
        std::string path;  // the profile named; empty: the monitor profile as installed
        uint64_t readEnd;  // the monitor profile's reads end here (UINT64_MAX: whole)
        std::string said;  // the start-up's one message
    } cases[] = {
        {"working profile missing", kRGBProfile, missing, UINT64_MAX, engine + "Working RGB color space: " + missing},
        {"monitor profile missing", kMonitorProfile, missing, UINT64_MAX, engine + "Monitor profile: " + missing},
        {"working profile of version 4", kRGBProfile, version4, UINT64_MAX,
         version4 + " cannot be used: it is a version 4 ICC profile"},
        {"monitor profile of version 4", kMonitorProfile, version4, UINT64_MAX,
         version4 + " cannot be used: it is a version 4 ICC profile"},
        {"monitor profile not read whole", kMonitorProfile, "", 100,
         "The color profile " + monitor + " could not be read.  Please check the CMS Profiles"},
        {"monitor profile not read at all", kMonitorProfile, "", 0,
         "The color profile " + monitor + " could not be read.  Please check the CMS Profiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == version4)
            ASSERT_EQ(version4, WriteVersion4Profile());
        if (!c.path.empty())
            shell::SetStringSetting(c.setting, c.path.c_str());
        TestApp().words = {jpegPath};
        {
            const port_test::ShortReads reads(monitorName, c.readEnd);
            // The start-up's message, then the missing camera module's two.
            MessageBoxScript script{{c.said, IDOK}, kNoCameraModule, kNoCameraModule};
            EXPECT_TRUE(TestApp().InitInstance());
            PumpUntilIdle();
            EXPECT_EQ(3u, script.shown.size()) << ::testing::PrintToString(script.shown);
        }
        EXPECT_EQ(6146u, TestApp().GetStartupError());
        EXPECT_EQ(0, TestApp().GetOpenDocumentCount());
        const bool up = TestApp().m_pMainWnd != nullptr;
        EXPECT_TRUE(up) << "the program stays up";
        if (up) {
            EXPECT_TRUE(::IsWindowVisible(TestApp().m_pMainWnd->m_hWnd));
            ModalScript preferences([&](CDlgPreferences& d) {
                EXPECT_TRUE(::IsWindowVisible(d.m_hWnd));
                ClickButton(d.m_hWnd, IDCANCEL);
            });
            TestApp().m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PREFERENCES, 0);
            PumpUntilIdle();
            EXPECT_EQ(1, preferences.runs) << "the Preferences the messages name are reached";
        }
        Finish();
        SetUp();
    }
}

// A profile that the engine cannot read by the time an image is developed
// (here the working profile, named anew while the program runs) fails the
// save with a message that names it and says why, never a bare failure.
TEST_F(ImageOpenTest, ADevelopWithAProfileTheEngineCannotReadSaysWhichAndWhy)
{
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    ::SendMessageA(::GetParent(frame->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
    PumpUntilIdle();

    std::string paths[4];
    for (int n = 0; n < 4; ++n)
        paths[n] = GetColorProfilePath(n);
    const std::string version4 = WriteVersion4Profile();
    ASSERT_EQ(1, SetColorProfilePaths(version4.c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str()));

    CScriptedSaveHost scripted(TestApp());
    scripted.path = Absolute(scratch / "developed.tif");
    SetImageDocHost(&scripted);
    {
        MessageBoxScript boxes{{version4 + " cannot be used: it is a version 4 ICC profile", IDOK}};
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
    }
    EXPECT_EQ(1, scripted.prompts);
    EXPECT_FALSE(fs::exists(scripted.path));
    SetColorProfilePaths(paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str());
    Finish();
}

// The red of the grid colour list, as the view draws it.
bool IsGridRed(COLORREF colour)
{
    return colour == RGB(0xFF, 0, 0);
}

// The columns of the image's part of `shot` that carry a vertical grid
// line: red for at least a third of the height (lines off the centre are
// dashed).
std::vector<int> RedColumns(const clx::test::Image& shot, int width, int height)
{
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        int red = 0;
        for (int y = 0; y < height; ++y)
            red += IsGridRed(shot.PixelAt(x, y)) ? 1 : 0;
        if (3 * red >= height)
            columns.push_back(x);
    }
    return columns;
}

// The grid of an open image follows the Grid Lines page as soon as the
// dialog closes with OK: colour, spacing in pixels and subdivisions.
TEST_F(ImageOpenTest, AGridChangedInThePreferencesRedrawsTheOpenImage)
{
    shell::SetIntSetting(1060, 0);  // black
    shell::SetIntSetting(1061, 40);
    shell::SetIntSetting(1062, 0);  // pixels
    shell::SetIntSetting(1063, 1);
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    CImageFrame* frame = FrameOf(jpegPath);
    ASSERT_NE(nullptr, frame);
    auto* view = dynamic_cast<CImageView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, view);
    Activate(frame);
    view->SendMessage(WM_COMMAND, CImageDisplayView::kCmdToggleGridLines, 0);
    EXPECT_TRUE(PaintFully(view));
    EXPECT_EQ(CSize(96, 64), view->GetTotalSize());
    const clx::test::Image before = clx::test::CaptureWindow(view->m_hWnd, false);
    EXPECT_TRUE(RedColumns(before, 96, 64).empty());

    {
        ModalScript script([&](CDlgPreferences& d) {
            HWND page = d.GetPage(4)->m_hWnd;
            ::SendMessageA(::GetDlgItem(page, CPrefPageGrid::kColourId), CB_SETCURSEL, 4, 0);  // "Red"
            ::SetWindowTextA(::GetDlgItem(page, CPrefPageGrid::kSpacingId), "16");
            ::SetWindowTextA(::GetDlgItem(page, CPrefPageGrid::kDivisionsId), "1");
            ClickButton(d.m_hWnd, IDOK);
        });
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, 32935, 0);
    }
    EXPECT_EQ(0xFF, shell::testing::Int(1060));
    EXPECT_EQ(16, shell::testing::Int(1061));
    EXPECT_TRUE(PaintFully(view));
    const clx::test::Image after = clx::test::CaptureWindow(view->m_hWnd, false);
    KeepScreenshot("tessaline_grid_preferences.bmp");
    // Lines 16 pixels apart through the image's centre.
    EXPECT_EQ(RedColumns(after, 96, 64), (std::vector<int>{0, 16, 32, 48, 64, 80}));
    Finish();
}

// Each page of the Preferences dialog as the program shows it, opened by
// its own command, kept for review.
TEST_F(ImageOpenTest, EveryPreferencesPageShowsInTheProgram)
{
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    const fs::path pictures = fs::path(TESS_SCRATCH_DIR) / "preferences_pages";
    fs::create_directories(pictures);
    for (UINT id = 32931; id <= 32936; ++id) {
        const int index = static_cast<int>(id - 32931);
        ModalScript script([&](CDlgPreferences& d) {
            EXPECT_EQ(index, d.GetShownPage()) << id;
            HWND page = d.GetPage(index)->m_hWnd;
            ASSERT_NE(nullptr, page);
            EXPECT_TRUE(::IsWindowVisible(page));
            EXPECT_NE(nullptr, ::GetWindow(page, GW_CHILD)) << "a page without controls";
            PumpUntilIdle();
            const std::string name = "page_" + std::to_string(index) + ".bmp";
            EXPECT_TRUE(clx::test::CaptureWindow(d.m_hWnd, true).SaveBmp((pictures / name).string()));
            ClickButton(d.m_hWnd, IDCANCEL);
        });
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
        PumpUntilIdle();
        EXPECT_EQ(1, script.runs) << id;
    }
    Finish();
}

// A working space chosen on the colour management page is stored at once,
// but the engine reads its profiles at start-up, as the page's note says:
// images develop in the old space until the next start, then in the new one.
TEST_F(ImageOpenTest, AWorkingSpaceChosenInThePreferencesDevelopsFromTheNextStart)
{
    const std::string profiles = shell::GetProfileFolder();
    const std::string wide = profiles + "%_QZWide.icm";
    ASSERT_TRUE(fs::exists(wide)) << "the installation leaves every working space of the list";
    const auto develop = [this](const char* name) {
        CScriptedSaveHost scripted(TestApp());
        scripted.path = Absolute(scratch / name);
        SetImageDocHost(&scripted);
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, kFileSaveAs, 0);
        PumpUntilIdle();
        SetImageDocHost(nullptr);
        IVorlatManager* manager = MakeManager(65536);
        const Reread read = ReadBack(manager, scripted.path);
        manager->Destroy();
        EXPECT_EQ(0, read.error) << name;
        return read.pixels;
    };
    const auto activate = [this] {
        CImageFrame* frame = FrameOf(jpegPath);
        ASSERT_NE(nullptr, frame);
        Activate(frame);
    };

    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    activate();
    const std::string atStart = GetColorProfilePath(0);
    const std::vector<uint8_t> before = develop("before.tif");
    ASSERT_FALSE(before.empty());
    {
        MessageBoxScript note{{"take effect the next time you start", IDOK}};
        ModalScript script([&](CDlgPreferences& d) {
            HWND page = d.GetPage(5)->m_hWnd;
            HWND list = ::GetDlgItem(page, CPrefPageCMS::kWorkingSpaceId);
            ::SendMessageA(list, CB_SETCURSEL, 5, 0);  // "Wide Gamut RGB"
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(CPrefPageCMS::kWorkingSpaceId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(list));
            ClickButton(d.m_hWnd, IDOK);
        });
        TestApp().m_pMainWnd->SendMessage(WM_COMMAND, 32936, 0);
        PumpUntilIdle();
        EXPECT_EQ(1u, note.shown.size());
    }
    EXPECT_EQ(wide, shell::testing::Str(kRGBProfile));
    EXPECT_EQ(atStart, GetColorProfilePath(0));
    EXPECT_EQ(before, develop("same_run.tif")) << "the running engine changed its working space";
    Finish();

    // The next start: the fixture's fresh folders, the choice kept.
    SetUp();
    shell::SetStringSetting(kRGBProfile, wide.c_str());
    TestApp().words = {jpegPath};
    Start({kNoCameraModule, kNoCameraModule});
    activate();
    EXPECT_EQ(wide, GetColorProfilePath(0));
    const std::vector<uint8_t> after = develop("next_start.tif");
    ASSERT_EQ(before.size(), after.size());
    EXPECT_NE(before, after) << "developed in the old working space after a restart";
    Finish();
}

// ---------------------------------------------------------------- the camera image window in the program

// The copy of a received file into a thumbnail folder that cannot take it.
DWORD g_copyError = 0;
bool FailingCopy(const char*, const char*)
{
    ::SetLastError(g_copyError);
    return false;
}

// Free bytes of the volumes the storage watch asks about: the thumbnail
// folder's is nearly full.
bool NearlyFullThumbnailDisk(const char* root, double* bytes)
{
    *bytes = std::string(root).rfind("C:", 0) == 0 ? 1048576.0 : 5e11;
    return true;
}

TEST_F(ImageOpenTest, ThreeFilesHandedOverForImportBecomeThumbnailsThatComeBackWhenTheWindowOpensAgain)
{
    Start({kNoCameraModule, kNoCameraModule});
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    fs::remove(listPath);
    const fs::path thumbs = scratch / "Thumb";
    fs::create_directories(thumbs);
    shell::SetStringSetting(1046, Absolute(thumbs).c_str());
    std::vector<std::string> sources;
    for (const char* name : {"a.xqv", "b.xqv", "c.xqv"}) {
        sources.push_back(Absolute(scratch / name));
        fs::copy_file(rawPath, sources.back());
        const auto import = shell::MakeHandOverRecord(sources.back(), true, false);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
    }
    CCameraImageDoc* camera = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(3, camera->GetItemCount());
    std::vector<std::pair<uint32_t, std::string>> items;
    std::string expectedList;
    for (int i = 0; i < 3; ++i) {
        const CQzThumbnailListItem* item = camera->GetItem(i);
        items.emplace_back(item->GetId(), item->GetPath());
        EXPECT_EQ(Absolute(thumbs), fs::path(item->GetPath()).parent_path().string());
        EXPECT_TRUE(fs::exists(fs::path(item->GetPath()).replace_extension(".ipi"))) << item->GetPath();
        EXPECT_TRUE(fs::exists(sources[static_cast<size_t>(i)])) << "the records did not ask for the sources to go";
        expectedList += std::to_string(item->GetId()) + "\t" + item->GetPath() + "\n";
    }
    {
        std::ifstream in(listPath, std::ios::binary);
        EXPECT_EQ(expectedList, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    auto* frame = dynamic_cast<CCameraImageFrame*>(CMainFrame::Get()->GetCameraImageView()->GetParentFrame());
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(3, frame->GetThumbnailListBox().GetItemCount());

    // The window closes and opens again through its command: the list brings the same images back.
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, 32791, 0);
    PumpUntilIdle();
    ASSERT_EQ(nullptr, CMainFrame::Get()->GetCameraImageView());
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, 32791, 0);
    PumpUntilIdle();
    camera = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(3, camera->GetItemCount());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[static_cast<size_t>(i)].first, camera->GetItem(i)->GetId());
        EXPECT_EQ(items[static_cast<size_t>(i)].second, camera->GetItem(i)->GetPath());
    }
    CMainFrame::Get()->GetCameraImageView()->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

TEST_F(ImageOpenTest, AThumbnailFolderThatCannotTakeTheFileRefusesTheImportByItsErrorAndTheDiskPaneShowsAFullDisk)
{
    Start({kNoCameraModule, kNoCameraModule});
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    fs::remove(listPath);
    const fs::path thumbs = scratch / "Thumb";
    fs::create_directories(thumbs);
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    struct Case {
        DWORD error;
        bool folderExists;
        const char* message;
        int32_t result;
    };
    const Case cases[] = {
        {ERROR_DISK_FULL, true, "A disk-full error occurred while transferring data from the CF card.", -240},
        // "Not implemented" is told by the folder.
        {ERROR_CALL_NOT_IMPLEMENTED, true, "A disk-full error occurred while transferring data from the CF card.",
         -240},
        {ERROR_CALL_NOT_IMPLEMENTED, false, "make sure that the \"Folder for Camera Thumbnails\" is set correctly", -237},
        {ERROR_PATH_NOT_FOUND, true, "make sure that the \"Folder for Camera Thumbnails\" is set correctly", -237},
        {ERROR_ACCESS_DENIED, true, "A disk or file error occurred while transferring data from the CF card.", -238},
    };
    CMainFrame::SetReceivedFileCopy(FailingCopy);
    for (const Case& c : cases) {
        shell::SetStringSetting(1046, Absolute(c.folderExists ? thumbs : scratch / "missing").c_str());
        g_copyError = c.error;
        MessageBoxScript boxes{{c.message, IDOK}};
        EXPECT_EQ(c.result, frame->ImportReceivedFile(rawPath.c_str(), true)) << c.error;
    }
    // Handed over: the message, nothing added, the source kept although the record asked for it to go.
    shell::SetStringSetting(1046, Absolute(thumbs).c_str());
    g_copyError = ERROR_DISK_FULL;
    {
        MessageBoxScript boxes{{"A disk-full error occurred while transferring data from the CF card.", IDOK}};
        const auto import = shell::MakeHandOverRecord(rawPath, true, true);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
        EXPECT_EQ(1u, boxes.shown.size());
    }
    CMainFrame::SetReceivedFileCopy(nullptr);
    ASSERT_NE(nullptr, frame->GetCameraImageDocument());
    EXPECT_EQ(0, frame->GetCameraImageDocument()->GetItemCount());
    EXPECT_TRUE(fs::exists(rawPath));
    EXPECT_TRUE(fs::is_empty(thumbs));
    EXPECT_FALSE(fs::exists(listPath));

    // The thumbnail folder's volume nearly full: the DISK pane's state 0.
    shell::SetStringSetting(1046, "C:\\Thumb\\");
    CMainFrame::SetDiskFreeQuery(NearlyFullThumbnailDisk);
    frame->SendMessage(WM_PREFERENCES_CHANGED, 0, 0);
    frame->SendMessage(WM_CHECK_DISK_SPACE, 0, 0);
    EXPECT_EQ(0, frame->GetDiskState());
    CMainFrame::SetDiskFreeQuery(nullptr);
    frame->GetCameraImageView()->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    Finish();
}

TEST_F(ImageOpenTest, AShotOfTheCameraBecomesANewThumbnailWithItsSidecarAndIsShown)
{
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    const fs::path thumbs = FreshThumbnailFolder();
    const fs::path inbox = StartWithShutterCamera("raw", rawPath);
    ASSERT_TRUE(WaitForCamera([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    std::ofstream(inbox) << "shutter\n";
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_TRUE(WaitForCamera([frame] {
        CCameraImageDoc* doc = frame->GetCameraImageDocument();
        return doc && doc->GetItemCount() == 1 && doc->GetSelection(nullptr) == 1;
    })) << "the shot never showed in the camera image window";

    CCameraImageDoc* doc = frame->GetCameraImageDocument();
    CQzThumbnailListItem* item = doc->GetItem(0);
    EXPECT_EQ(Absolute(thumbs), fs::path(item->GetPath()).parent_path().string());
    EXPECT_NE(0u, ::GetFileAttributesA(item->GetPath().c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(fs::exists(item->GetSettingsFilePath()));
    EXPECT_TRUE(item->GetPreviewChain()) << "the raw-only shot's cell shows its picture, not the X";
    {
        std::ifstream in(listPath, std::ios::binary);
        const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::to_string(item->GetId()) + "\t" + item->GetPath() + "\n", list);
    }
    auto* view = dynamic_cast<CCameraImageView*>(frame->GetCameraImageView());
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(CCameraImageView::kOneSelected, view->GetDisplayMode());
    // Large enough to see the strip and the image, for review.
    auto* cameraFrame = dynamic_cast<CCameraImageFrame*>(view->GetParentFrame());
    ASSERT_NE(nullptr, cameraFrame);
    cameraFrame->ShowViewSection(true);
    cameraFrame->SetWindowPos(nullptr, 0, 0, 720, 440, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntilIdle();
    // The image fitted into the larger view, as View Entire Image does without resizing the window.
    doc->UpdateAllViews(nullptr, 1);
    PumpUntilIdle();
    for (int round = 0; round < 100 && ::GetUpdateRect(view->m_hWnd, nullptr, FALSE); ++round)
        PumpUntilIdle();
    EXPECT_TRUE(clx::test::CaptureWindow(TestApp().m_pMainWnd->m_hWnd, true)
                    .SaveBmp(std::string(TESS_SCRATCH_DIR) + "/tessaline_camera_shot.bmp"));

    ::SetFileAttributesA(item->GetPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

// The mean of the three channels over the view's part that shows the image.
double MeanBrightness(CImageDisplayView* view)
{
    const clx::test::Image shot = clx::test::CaptureWindow(view->m_hWnd);
    const CSize total = view->GetTotalSize();
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = 0; y < std::min<int32_t>(shot.height, total.cy); ++y)
        for (int32_t x = 0; x < std::min<int32_t>(shot.width, total.cx); ++x) {
            const uint32_t pixel = shot.pixels[static_cast<size_t>(y) * shot.width + x];
            sum += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
            count += 3;
        }
    return count ? sum / static_cast<double>(count) : 0.0;
}

// The settings of the item as a new run has them once it shows the image:
// its sidecar read when the list is read, then the image loaded.
std::vector<uint8_t> SettingsReadBack(CCameraImageDoc& doc, const CQzThumbnailListItem& item)
{
    CQzThumbnailListItem fresh;
    fresh.SetPath(item.GetPath());
    doc.ReadItemSettings(&fresh);
    doc.EnsureImageLoaded(&fresh, false);
    return camimg::EncodeSidecar(fresh.GetRecord(), fresh.IsSaved());
}

// The camera as installed shoots a picture of its own making (a JPEG, as
// its data format starts): it arrives selected and drawn in its cell.
TEST_F(ImageOpenTest, TheCameraAsInstalledShootsItsOwnPictureIntoADrawnCell)
{
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    FreshThumbnailFolder();
    const fs::path inbox = scratch / "camera.inbox";
    std::ofstream(inbox) << "";
    // No picture named: the module's own.
    InstallCameraModule("inbox " + Absolute(inbox) + "\nblock 1048576\npoll-interval 100\n");
    Start({});
    ASSERT_TRUE(WaitForCamera([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    CMainFrame* frame = CMainFrame::Get();
    std::ofstream(inbox) << "shutter\n";
    // The camera makes a picture of its full size: slow where the program is emulated.
    ASSERT_TRUE(WaitForCamera(
        [frame] {
            CCameraImageDoc* doc = frame->GetCameraImageDocument();
            return doc && doc->GetItemCount() == 1 && doc->GetSelection(nullptr) == 1;
        },
        180))
        << "the shot never showed selected";
    CCameraImageDoc* doc = frame->GetCameraImageDocument();
    CQzThumbnailListItem* item = doc->GetItem(0);
    EXPECT_EQ(".jpg", fs::path(item->GetPath()).extension().string());
    EXPECT_TRUE(item->GetPreviewChain()) << "the cell shows its picture, not the X";
    EXPECT_EQ(80, item->GetPreviewSize().cx);

    ::SetFileAttributesA(item->GetPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    frame->GetCameraImageView()->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

// A JPEG received after a raw was shown: it becomes the selected thumbnail
// (select last), shows as bright as it is, and its record holds the settings
// a new run reads back; both cells show their pictures.
TEST_F(ImageOpenTest, AJpegReceivedAfterARawShowsSelectedBrightAndWithTheSettingsReadBack)
{
    Start({kNoCameraModule, kNoCameraModule});
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    FreshThumbnailFolder();
    for (const std::string& source : {rawPath, jpegPath}) {
        const auto import = shell::MakeHandOverRecord(source, true, false);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
    }
    CMainFrame* frame = CMainFrame::Get();
    CCameraImageDoc* doc = frame->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(2, doc->GetItemCount());
    CQzThumbnailListItem* selected = nullptr;
    EXPECT_EQ(1, doc->GetSelection(&selected));
    EXPECT_EQ(doc->GetItem(1), selected) << "the new thumbnail is selected";
    auto* view = dynamic_cast<CCameraImageView*>(frame->GetCameraImageView());
    ASSERT_NE(nullptr, view);
    auto* cameraFrame = dynamic_cast<CCameraImageFrame*>(view->GetParentFrame());
    ASSERT_NE(nullptr, cameraFrame);
    cameraFrame->ShowViewSection(true);
    cameraFrame->SetWindowPos(nullptr, 0, 0, 720, 460, SWP_NOZORDER | SWP_NOACTIVATE);
    doc->UpdateAllViews(nullptr, 1);
    PumpUntilIdle();
    for (int round = 0; round < 200 && ::GetUpdateRect(view->m_hWnd, nullptr, FALSE); ++round)
        PumpUntilIdle();

    CQzThumbnailListBox& strip = cameraFrame->GetThumbnailListBox();
    const clx::test::Image cells = clx::test::CaptureWindow(strip.m_hWnd);
    for (int i = 0; i < 2; ++i) {
        CQzThumbnailListItem* item = doc->GetItem(i);
        EXPECT_EQ(i == 0, item->IsCameraRaw()) << i;
        EXPECT_TRUE(item->GetPreviewChain()) << i << ": the cell shows the X";
        RECT cell{};
        strip.GetItemRect(i, &cell);
        int32_t pictured = 0;
        for (int32_t y = 34; y < 50; y += 4)
            for (int32_t x = 10; x < 78; x += 4)
                pictured += cells.PixelAt(cell.left + 4 + x, cell.top + 4 + y) != ::GetSysColor(COLOR_BTNSHADOW);
        EXPECT_GT(pictured, 40) << i;
        EXPECT_EQ(camimg::EncodeSidecar(item->GetRecord(), item->IsSaved()), SettingsReadBack(*doc, *item)) << i;
    }
    // The picture's mean is a middle grey; drawn nearly black it would be far below.
    EXPECT_GT(MeanBrightness(view), 70.0);
    {
        const fs::path review = fs::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
        fs::create_directories(review);
        EXPECT_TRUE(clx::test::CaptureWindow(TestApp().m_pMainWnd->m_hWnd, true)
                        .SaveBmp((review / "camera_image_window_received.bmp").string()));
    }
    cameraFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

// A raw file with its mosaic only (no thumbnail in it), of the camera's own
// geometry: its cell shows the picture developed to 80 pixels, and nothing
// reaches the error log.
TEST_F(ImageOpenTest, ARawOfTheCamerasGeometryWithoutAThumbnailIsDrawnInItsCell)
{
    Start({kNoCameraModule, kNoCameraModule});
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    FreshThumbnailFolder();
    const std::string log = Absolute(scratch / "ErrorLog.txt");
    shell::SetErrorLogPath(log);
    shell::SetErrorLogging(true);
    const std::string mosaic = Absolute(scratch / "DSC_0003.xqv");
    {
        IVorlatManager* manager = MakeManager(65536);
        Tags tags;
        SetSourceTags(tags, "KORVA M4X", true);
        IVorlatImage* image = MakeImage(manager, 64, 4028, 1324, RawSamples(4028, 1324));
        ASSERT_EQ(0, WriteWithLibrary(mosaic, image, tags.tags, kFormatRawTiff, 0));
        image->Destroy();
        manager->Destroy();
    }
    // The window open, the picture added as a received one without selecting
    // it: the full image is never developed, only its cell.
    TestApp().m_pMainWnd->SendMessage(WM_COMMAND, 32791, 0);
    PumpUntilIdle();
    CCameraImageDoc* doc = CMainFrame::Get()->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_TRUE(doc->AddReceivedImage(nullptr, 0, mosaic, false));
    PumpUntilIdle();
    ASSERT_EQ(1, doc->GetItemCount());
    CQzThumbnailListItem* item = doc->GetItem(0);
    EXPECT_TRUE(item->IsCameraRaw());
    EXPECT_TRUE(item->GetPreviewChain()) << "the cell shows its picture, not the X";
    EXPECT_EQ(80, item->GetPreviewSize().cx);
    const std::vector<std::string> lines = shell::ReadErrorLogLines(log);
    EXPECT_TRUE(lines.empty()) << lines.front();
    shell::SetErrorLogging(false);
    shell::SetErrorLogPath("");
    CMainFrame::Get()->GetCameraImageView()->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

// Several thumbnails edited at once: with all of them selected, Paste and
// the turns are offered, each image takes the pasted adjustments and the
// turn, and every sidecar keeps them for the next run.
TEST_F(ImageOpenTest, APasteAndATurnReachEverySelectedThumbnailAndItsSidecar)
{
    Start({kNoCameraModule, kNoCameraModule});
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    FreshThumbnailFolder();
    for (const std::string& source : {rawPath, jpegPath, rawPath}) {
        const auto import = shell::MakeHandOverRecord(source, true, false);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
    }
    CMainFrame* frame = CMainFrame::Get();
    CCameraImageDoc* doc = frame->GetCameraImageDocument();
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(3, doc->GetItemCount());
    auto* cameraFrame = dynamic_cast<CCameraImageFrame*>(frame->GetCameraImageView()->GetParentFrame());
    ASSERT_NE(nullptr, cameraFrame);
    ::SendMessageA(::GetParent(cameraFrame->m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(cameraFrame->m_hWnd), 0);
    PumpUntilIdle();

    // Distinct sharpening and curves on the clipboard, as Copy Image Adjustments puts them there.
    CQzRecordSettings copied;
    core_test::EditEverySetting(copied);
    copied.usmOn = 1;
    copied.curvesOn = 1;
    const uint32_t mask = qz::kAdjustUsm | qz::kAdjustCurves;
    const int64_t size = qz::MeasureAdjustmentBlock(copied, mask);
    ASSERT_GT(size, 0);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
    ASSERT_TRUE(qz::WriteAdjustmentBlock(copied, mask, static_cast<uint8_t*>(::GlobalLock(block)), size));
    ::GlobalUnlock(block);
    ASSERT_TRUE(::OpenClipboard(TestApp().m_pMainWnd->m_hWnd));
    ::EmptyClipboard();
    ASSERT_NE(nullptr, ::SetClipboardData(qz::kAdjustmentClipboardFormat, block));
    ::CloseClipboard();

    cameraFrame->SendMessage(WM_COMMAND, kCmdSelectAllThumbnails, 0);
    PumpUntilIdle();
    ASSERT_EQ(2, doc->GetSelection(nullptr));
    for (UINT id : {kCmdPaste, qz::kCmdRotate90Cw, qz::kCmdFlipHorizontal}) {
        HMENU menu = OpenMenuHolding(id);
        ASSERT_NE(nullptr, menu) << id;
        EXPECT_EQ(0u, ::GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) << id << " is greyed";
    }
    cameraFrame->SendMessage(WM_COMMAND, kCmdPaste, 0);
    PumpUntilIdle();
    cameraFrame->SendMessage(WM_COMMAND, qz::kCmdRotate90Cw, 0);
    PumpUntilIdle();

    std::vector<uint8_t> usm(static_cast<size_t>(copied.usm.GetSize()));
    copied.usm.GetData(usm.data(), static_cast<int32_t>(usm.size()));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CQzThumbnailListItem* item = doc->GetItem(i);
        EXPECT_EQ(90, item->GetRecord().rotation);
        EXPECT_FALSE(item->IsSaved());
        // What the next run reads: the sidecar.
        std::vector<uint8_t> bytes;
        ASSERT_EQ(port::WholeFileRead::kRead, camimg::ReadSidecarFile(item->GetSettingsFilePath().c_str(), &bytes));
        CImageRecord back;
        const camimg::SidecarContents contents = camimg::DecodeSidecar(bytes.data(), bytes.size(), back, 0, 0);
        ASSERT_GT(contents.blobLength, 0);
        EXPECT_FALSE(contents.saved);
        EXPECT_EQ(90, back.rotation);
        EXPECT_EQ(1u, back.usmOn);
        EXPECT_EQ(1u, back.curvesOn);
        std::vector<uint8_t> backUsm(static_cast<size_t>(back.usm.GetSize()));
        back.usm.GetData(backUsm.data(), static_cast<int32_t>(backUsm.size()));
        EXPECT_EQ(usm, backUsm);
        // The cell follows the turn: a 3:2 preview now stands upright.
        EXPECT_LT(item->GetPreviewSize().cx, item->GetPreviewSize().cy);
    }
    cameraFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

// Answers of the application's transfers, as the window that asked for them receives them.
class CShotTransferAnswers : public CWnd {
public:
    std::vector<LPARAM> results;

protected:
    LRESULT OnTransferAnswer(WPARAM, LPARAM result)
    {
        results.push_back(result);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CShotTransferAnswers, CWnd)
    ON_MESSAGE(WM_TRANSFER_REQUEST, OnTransferAnswer)
END_MESSAGE_MAP()

void ImageOpenTest::ExpectAShotNotAddedIsNamedAndKept(const std::string& picture, const std::string& named)
{
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    const fs::path thumbs = FreshThumbnailFolder();
    const fs::path inbox = StartWithShutterCamera("jpeg", picture);
    ASSERT_TRUE(WaitForCamera([] { return TestApp().GetKavoSource(false) != nullptr; })) << "no camera";
    // A camera's file by its tags, but no picture to open.
    ASSERT_EQ(1, IsOriginalCameraFile(picture.c_str(), nullptr, 0));
    IVorlatImage* image = nullptr;
    ASSERT_EQ(0, OpenImage(&image, picture.c_str(), nullptr, 0));
    ASSERT_EQ(0, OpenMainImage(&image, picture.c_str(), nullptr, 0));

    CShotTransferAnswers answers;
    ASSERT_TRUE(answers.CreateEx(0, AfxRegisterWndClass(0), "Answers", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    TestApp().SetImportDialog(&answers);
    {
        MessageBoxScript boxes{{named, IDOK}};
        std::ofstream(inbox) << "shutter\n";
        EXPECT_TRUE(WaitForCamera([&answers] { return !answers.results.empty(); })) << "no answer to the transfer";
        TestApp().SetImportDialog(nullptr);
        EXPECT_EQ(std::vector<LPARAM>{0}, answers.results) << "the transfer failed";
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(thumbs))
            files.push_back(Absolute(entry.path()));
        ASSERT_EQ(1u, files.size()) << "the received file stays";
        ASSERT_EQ(1u, boxes.shown.size());
        EXPECT_NE(std::string::npos, boxes.shown[0].find(files[0])) << boxes.shown[0];
        EXPECT_EQ(0u, ::GetFileAttributesA(files[0].c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    // The same picture handed over with its source to go: named the same way,
    // its copy kept, and the source kept too since nothing took it.
    {
        MessageBoxScript boxes{{named, IDOK}};
        const auto import = shell::MakeHandOverRecord(picture, true, true);
        ASSERT_TRUE(import);
        HandOver(shell::kHandOverDataId, &*import, sizeof *import);
        EXPECT_EQ(1u, boxes.shown.size());
        EXPECT_TRUE(fs::exists(picture));
        EXPECT_EQ(2, std::distance(fs::directory_iterator(thumbs), fs::directory_iterator{}));
    }
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame->GetCameraImageDocument());
    EXPECT_EQ(0, frame->GetCameraImageDocument()->GetItemCount());
    EXPECT_FALSE(fs::exists(listPath));
    frame->GetCameraImageView()->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
}

// The camera JPEG cut short: its headers are whole, its coded picture ends a
// few bytes after the start of scan.
TEST_F(ImageOpenTest, AShotTheCameraImageWindowCannotOpenIsNamedKeptAndAnsweredAsFailed)
{
    const std::string cut = Absolute(scratch / "cut.jpg");
    {
        std::ifstream in(jpegPath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t scan = bytes.find("\xFF\xDA");
        ASSERT_NE(std::string::npos, scan);
        ASSERT_LT(scan + 4, bytes.size());
        const size_t header = (static_cast<uint8_t>(bytes[scan + 2]) << 8) | static_cast<uint8_t>(bytes[scan + 3]);
        ASSERT_LT(scan + 2 + header + 16, bytes.size());
        bytes.resize(scan + 2 + header + 16);
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    ExpectAShotNotAddedIsNamedAndKept(cut, "could not be added to the Camera Image Window.  The file has been kept.");
    Finish();
}

// The camera JPEG with a restart marker put into its coded data, which the
// load refuses at its begin: still the camera's picture, and its damage is
// named where the cut one is only named.
TEST_F(ImageOpenTest, ADamagedShotIsTheCamerasPictureNamedWithItsDamageAndKept)
{
    const std::string damaged = Absolute(scratch / "damaged.jpg");
    const std::vector<uint8_t> bytes =
        jpeg_test::Damaged(ReadAll(jpegPath), jpeg_test::Damage::RestartWithoutInterval);
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ExpectAShotNotAddedIsNamedAndKept(damaged, "could not be added to the Camera Image Window: its JPEG data is "
                                               "damaged (restart markers in scan 1 where its restart interval "
                                               "calls for none).  The file has been kept.");
    Finish();
}

// A camera JPEG has no raw data: its save dialog in the camera image window
// lists no raw type, and each type listed saves as itself; a raw shot's lists all six.
TEST_F(ImageOpenTest, TheCameraImageWindowsSaveDialogListsTheRawTypeOnlyForARawShot)
{
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    shell::SetStringSetting(1185, (Absolute(out) + "\\").c_str());
    shell::SetIntSetting(1071, 1);  // the dialog starts on the raw type
    shell::SetIntSetting(kSettingAutoRemoveThumbnail, 0);
    shell::SetIntSetting(1045, 0);
    shell::SetIntSetting(1069, 0);
    Start({kNoCameraModule, kNoCameraModule});
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    FreshThumbnailFolder();
    const std::vector<std::string> allTypes = {"XQV (Korva Electronic Image Format)", "BMP Format",
                                               "JPEG Format (Exif compliant)",        "JPEG Format (JFIF compliant)",
                                               "TIFF Format (RGB)",                   "TIFF Format (CMYK)"};
    CQzThumbnailListItem* shot = ImportAndSelect(jpegPath);
    ASSERT_TRUE(shot);
    ASSERT_EQ(".jpg", fs::path(shot->GetPath()).extension().string());
    auto* cameraFrame = dynamic_cast<CCameraImageFrame*>(CMainFrame::Get()->GetCameraImageView()->GetParentFrame());
    ASSERT_NE(nullptr, cameraFrame);
    const std::string saved = Absolute(out / "shot.tif");
    {
        SaveDialogScript dialogs({{4, saved}});  // the fourth listed: TIFF RGB
        cameraFrame->SendMessage(WM_COMMAND, kFileSave, 0);
        PumpUntilIdle();
        ASSERT_EQ(1u, dialogs.seen.size());
        EXPECT_EQ(std::vector<std::string>(allTypes.begin() + 1, allTypes.end()), dialogs.seen[0].types);
        EXPECT_EQ(2, dialogs.seen[0].type) << "Exif JPEG in place of the raw type";
        EXPECT_EQ(".jpg", fs::path(dialogs.seen[0].name).extension().string());
    }
    IVorlatManager* manager = MakeManager(65536);
    const Reread back = ReadBack(manager, saved);
    manager->Destroy();
    EXPECT_EQ(0, back.error);
    EXPECT_EQ(kFormatTiff, back.format);
    int32_t stored = -1;
    shell::GetIntSetting(1191, &stored);
    EXPECT_EQ(4, stored) << "TIFF RGB of the six types";
    EXPECT_TRUE(shot->IsSaved());
    cameraFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);

    shot = ImportAndSelect(rawPath);
    ASSERT_TRUE(shot);
    ASSERT_EQ(".xqv", fs::path(shot->GetPath()).extension().string());
    cameraFrame = dynamic_cast<CCameraImageFrame*>(CMainFrame::Get()->GetCameraImageView()->GetParentFrame());
    ASSERT_NE(nullptr, cameraFrame);
    {
        SaveDialogScript dialogs({{0, ""}});
        cameraFrame->SendMessage(WM_COMMAND, kFileSave, 0);
        PumpUntilIdle();
        ASSERT_EQ(1u, dialogs.seen.size());
        EXPECT_EQ(allTypes, dialogs.seen[0].types);
        EXPECT_EQ(1, dialogs.seen[0].type);
    }
    cameraFrame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    fs::remove(listPath);
    Finish();
}

// The tethered camera driven from its palette: a setting changed on a page
// reaches the camera, and Shoot brings the picture into the camera image
// window.
TEST_F(ImageOpenTest, TheCameraControlPaletteSetsTheCameraAndShootsIntoTheCameraImageWindow)
{
    shell::SetIntSetting(1105, 1);  // the first-shot note was read before
    shell::SetIntSetting(1097, 2);  // "Storage"
    InstallCameraModule("picture raw " + rawPath + "\n");
    Start({});
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(nullptr, frame);
    COrlaKavoSource* source = TestApp().GetKavoSource(false);
    CToolCameraControl& palette = frame->m_wndCameraControl;
    if (!source || !palette.IsOpen() || palette.GetCurrentPage() != 2) {
        ADD_FAILURE() << "no camera, or its palette is not open on the Storage page";
        Finish();
        return;
    }

    auto& storage = static_cast<CPageCameraStorage&>(palette.Page(2));
    CQzComboBox& type = storage.ImageTypeList();
    // "Image Type:" holds both types and shows the camera's own, colour.
    ASSERT_EQ(2, type.GetCount());
    const auto entry = [&type](int index) {
        char text[64] = "";
        ::SendMessageA(type.m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    EXPECT_EQ("Color", entry(0));
    EXPECT_EQ("Black & White", entry(1));
    EXPECT_EQ(2, source->GetImageType());
    EXPECT_EQ(0, type.GetCurSel()) << "the camera's value is shown";
    EXPECT_NE(0, type.SelectByData(1));  // "Black & White"
    storage.SendMessage(WM_COMMAND, MAKEWPARAM(CPageCameraStorage::kImageTypeId, CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(type.m_hWnd));
    EXPECT_EQ(1, source->GetImageType());
    // A value changed on the camera reaches the open palette through the
    // application: the LCD panel shows the new shutter speed.
    EXPECT_GT(palette.GetShutterSpeeds().size(), 4u);
    EXPECT_EQ(0, source->SetShutterSpeed(4));
    source->OnCapabilityChanged(0x8112, 1);
    EXPECT_EQ(camctl::LcdShutterOf(palette.GetShutterSpeeds(), 4).text, palette.Lcd().GetValues().shutter.text);
    {
        const fs::path pictures = fs::path(TESS_SCRATCH_DIR) / "camera_control";
        fs::create_directories(pictures);
        EXPECT_TRUE(clx::test::CaptureWindow(palette.m_hWnd, true)
                        .SaveBmp((pictures / "tessaline_camera_control.bmp").string()));
    }

    palette.SendMessage(WM_COMMAND, MAKEWPARAM(CToolCameraControl::kShootId, BN_CLICKED),
                        reinterpret_cast<LPARAM>(::GetDlgItem(palette.m_hWnd, CToolCameraControl::kShootId)));
    // The picture comes through the module's messages and the idle work.
    CCameraImageDoc* camera = nullptr;
    for (clx::test::FairClock waited; waited.Seconds() < 10;) {
        PumpUntilIdle();
        camera = frame->GetCameraImageDocument();
        if (camera && camera->GetItemCount() == 1)
            break;
        ::Sleep(20);
    }
    const bool received = camera && camera->GetItemCount() == 1;
    EXPECT_TRUE(received);
    if (received) {
        EXPECT_TRUE(fs::exists(camera->GetItem(0)->GetPath()));
    }
    KeepScreenshot("camera_control_shoot.bmp");
    if (CView* view = frame->GetCameraImageView())
        view->GetParentFrame()->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    Finish();
}

}  // namespace
