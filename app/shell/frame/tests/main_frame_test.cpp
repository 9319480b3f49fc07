// The main window: its class, menus, accelerators, tool bar, status bar and
// pane pictures, the palettes' Tab toggle, the palette target, the deferred
// start-up with the first run's layout, the idle work on the camera timer,
// closing and the progress window's place.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/tests/tree_fixture.h"
#include "app/core/record/image_record.h"
#include "app/shell/dialogs/dlg_disk_status.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/tests/frame_test_support.h"
#include "app/shell/settings/settings.h"

#include <shlwapi.h>

#include "clx/help.h"
#include "clx/messages.h"
#include "clx/thread.h"

using frametest::FrameTest;
using frametest::Host;

// MakeFrame builds and shows the frame the way the application does. The class name has to equal
// the host's GetMainWindowClassName, and the title has to be the bare program name. The frame
// starts with camera state kCameraUnknown and disk state 2, the state that StateColour below draws
// green.
TEST_F(FrameTest, MainWindowIsOfTheProgramsClassWithBarsAndClient)
{
    MakeFrame();
    // The buffer starts empty, so a failed GetClassNameA makes the comparison fail instead of
    // reading uninitialised bytes.
    char className[64] = "";
    ::GetClassNameA(frame->m_hWnd, className, sizeof className);
    EXPECT_STREQ("Tessaline1", className);
    char title[64] = "";
    frame->GetWindowTextA(title, sizeof title);
    EXPECT_STREQ("Tessaline", title);
    EXPECT_FALSE(frame->AddsToTitle());
    EXPECT_TRUE(frame->GetToolBar().IsWindowVisible());
    EXPECT_TRUE(frame->GetStatusBar().IsWindowVisible());
    // The MDI client handle that MFC keeps must be the same window that the frame's own accessor
    // returns.
    EXPECT_EQ(frame->m_hWndMDIClient, frame->GetMDIClient().m_hWnd);
    EXPECT_EQ(kCameraUnknown, frame->GetCameraState());
    EXPECT_EQ(2, frame->GetDiskState());
}

namespace {

// One menu item as the tests compare it: the text without its mnemonic
// mark and accelerator, the command (0 for a pop-up or a separator), and
// the items of a pop-up.
struct Item {
    // The text after Plain has removed its marks, or "-" for a separator.
    std::string text;
    // The command id; Dump stores 0 for pop-ups and separators, so Describe prints no number for
    // them.
    UINT id;
    // Empty for anything that is not a pop-up.
    std::vector<Item> sub;
};

// Copies characters up to the first tab or the end and drops every '&'. For example,
// "&Open...\tCtrl+O" becomes "Open...". A doubled "&&" is dropped as well, so a literal ampersand
// in a menu text would not survive.
std::string Plain(const char* text)
{
    std::string plain;
    for (const char* p = text; *p && *p != '\t'; ++p)
        if (*p != '&')
            plain.push_back(*p);
    return plain;
}

// Walks a menu by position and recurses into each pop-up, so the whole tree comes back as nested
// Items. Texts longer than the 128-byte buffer are cut to fit.
std::vector<Item> Dump(HMENU menu)
{
    std::vector<Item> items;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        char text[128] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        // These four masks make GetMenuItemInfoA fill in the type, the id, the submenu handle and
        // the text. cch gives the buffer size in characters.
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        ::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        // The separator check comes first because a separator has no text of its own. A pop-up is
        // recognised by its submenu handle, and its id is recorded as 0.
        if (info.fType & MFT_SEPARATOR)
            items.push_back({"-", 0, {}});
        else if (info.hSubMenu)
            items.push_back({Plain(text), 0, Dump(info.hSubMenu)});
        else
            items.push_back({Plain(text), info.wID, {}});
    }
    return items;
}

// Flattens the tree to text: two spaces of indent per depth, the id after the text when it is
// non-zero, and one line per item followed by that item's sub-items. Comparing two such strings
// gives a readable diff on failure. For example, Popup("Flip", {{"Horizontal", 32799, {}}}) at
// depth 1 gives "  Flip\n    Horizontal 32799\n".
std::string Describe(const std::vector<Item>& items, int depth = 0)
{
    std::string out;
    for (const Item& item : items) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + item.text;
        if (item.id)
            out += " " + std::to_string(item.id);
        out += "\n" + Describe(item.sub, depth + 1);
    }
    return out;
}

// Builds a pop-up the way Dump records one, with id 0.
Item Popup(const char* text, std::vector<Item> sub)
{
    return {text, 0, std::move(sub)};
}

// Has the same shape that Dump gives a separator, so the two compare equal.
const Item kSep{"-", 0, {}};

// The expected menu bar. With documents set, File gains Close, Save, Save As and Create Copy, and
// the Image and Window menus are added. The frame's own bar uses false, and both document
// templates use true.
std::vector<Item> SharedMenus(bool documents)
{
    std::vector<Item> bar;
    if (documents) {
        bar.push_back(Popup("File", {{"Open...", 57601, {}}, {"Close", 57602, {}}, kSep, {"Save", 57603, {}},
                                     {"Save As...", 57604, {}}, {"Create Copy", 32779, {}}, kSep,
                                     {"Batch...", 32918, {}}, kSep, {"Preferences...", 32930, {}}, kSep,
                                     {"Recent File", 57616, {}}, kSep, {"Exit", 57665, {}}}));
    } else {
        bar.push_back(Popup("File", {{"Open...", 57601, {}}, kSep, {"Batch...", 32918, {}}, kSep,
                                     {"Preferences...", 32930, {}}, kSep, {"Recent File", 57616, {}}, kSep,
                                     {"Exit", 57665, {}}}));
    }
    bar.push_back(Popup("Edit", {{"Undo", 57643, {}}, kSep, {"Cut", 57635, {}}, {"Copy", 57634, {}},
                                 {"Copy Image Adjustments...", 32780, {}},
                                 {"Copy All Image Adjustments", 32856, {}}, {"Paste", 57637, {}},
                                 {"Clear", 57632, {}}}));
    bar.push_back(Popup(
        "View", {{"View Entire Image", 32781, {}}, {"Fit Window to Image", 32782, {}},
                 {"Auto Fit Window to Image", 32783, {}}, kSep, {"Selection Cursor", 32784, {}},
                 {"Zoom Cursor", 32785, {}}, {"Grab Cursor", 32786, {}}, kSep, {"Zoom In", 32787, {}},
                 {"Zoom Out", 32788, {}}, kSep, {"Camera Image", 32791, {}}, {"Shooting Data Section", 32789, {}},
                 {"Thumbnails Section", 32790, {}}, kSep, {"Camera Control", 32843, {}},
                 {"Image Adjustment Control Panel", 32885, {}}, kSep, {"White Balance", 32886, {}},
                 {"Advanced RAW", 32887, {}}, {"Curves", 32793, {}}, {"Color Balance", 32794, {}},
                 {"Unsharp Mask", 32775, {}}, {"Size / Resolution", 32795, {}}, {"Noise Reduction", 32919, {}}, kSep,
                 {"Bird's Eye", 32796, {}},
                 {"Information", 32797, {}}, {"Toolbar", 59392, {}}, {"Status Bar", 59393, {}}}));
    if (documents)
        bar.push_back(Popup(
            "Image", {{"Open in Photoshop", 32892, {}}, kSep, {"Select Entire Image", 32798, {}}, kSep,
                      Popup("Flip", {{"Horizontal", 32799, {}}, {"Vertical", 32800, {}}}),
                      Popup("Rotate", {{"180 degrees", 32801, {}}, {"90 degrees CW", 32802, {}},
                                       {"90 degrees CCW", 32803, {}}}),
                      kSep, {"Show Grid Lines", 32853, {}}, {"Use for Camera Curves Sample", 32810, {}}, kSep,
                      {"Select All Thumbnails", 32841, {}}, {"Deselect All Thumbnails", 32920, {}},
                      {"Remove Selected Thumbnails", 32808, {}}, {"Remove All Thumbnails", 32809, {}}}));
    bar.push_back(Popup("Camera", {{"Custom Settings...", 32839, {}}, {"Set Date and Time...", 32812, {}},
                                   {"Edit Camera Curves...", 32813, {}}, {"Time Lapse Photography...", 32815, {}},
                                   {"Measure White Balance...", 32855, {}}, {"Edit Camera ID...", 32858, {}}}));
    // A submenu holding only Load and Save; Camera Control and Image Adjustments are built this
    // way and have no reset item.
    auto loadSave = [](const char* title, UINT load, UINT save) {
        return Popup(title, {{"Load...", load, {}}, {"Save...", save, {}}});
    };
    // A Load and Save submenu with a third reset item, whose text and id vary from palette to
    // palette.
    auto withReset = [](const char* title, UINT load, UINT save, const char* reset, UINT resetId) {
        return Popup(title, {{"Load...", load, {}}, {"Save...", save, {}}, {reset, resetId, {}}});
    };
    bar.push_back(Popup("Settings", {loadSave("Camera Control", 32818, 32819),
                                     loadSave("Image Adjustments", 32922, 32923),
                                     withReset("White Balance", 32861, 32862, "Reset to Recorded Value", 32865),
                                     withReset("Advanced RAW", 32867, 32868, "Reset to Neutral", 32871),
                                     withReset("Curves", 32821, 32822, "Reset to Neutral", 32845),
                                     withReset("Color Balance", 32849, 32826, "Reset to Neutral", 32846),
                                     withReset("Unsharp Mask", 32829, 32830, "Reset to Neutral", 32847),
                                     withReset("Size / Resolution", 32833, 32834, "Reset to 100%", 32848),
                                     withReset("Noise Reduction", 32924, 32925, "Reset to Neutral", 32926)}));
    if (documents)
        bar.push_back(Popup("Window", {{"Cascade", 57650, {}}, {"Tile", 57651, {}}, {"Arrange Icons", 57649, {}}}));
    bar.push_back(Popup("Help", {{"Help Topics", 57667, {}}, kSep, {"About Tessaline...", 57664, {}}}));
    return bar;
}

}  // namespace

// The frame's own bar is compared with the list for no document. Then each document template's
// menu, loaded from the program's resources, must match the list for documents.
TEST_F(FrameTest, MenusOfTheFrameAndBothDocumentTemplatesHoldTheCommandLists)
{
    MakeFrame();
    EXPECT_EQ(Describe(SharedMenus(false)), Describe(Dump(::GetMenu(frame->m_hWnd))));
    for (UINT id : {IDR_IMAGE_DOC, IDR_CAMERA_IMAGE_DOC}) {
        // A menu loaded this way belongs to no window, so the loop destroys it once it has been
        // compared.
        HMENU menu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
        ASSERT_NE(nullptr, menu) << id;
        EXPECT_EQ(Describe(SharedMenus(true)), Describe(Dump(menu))) << id;
        ::DestroyMenu(menu);
    }
}

namespace {

// The submenu of the menu bar titled `title` (without its mnemonic mark).
HMENU BarMenu(HWND frame, const char* title)
{
    // Titles are compared after Plain, so a mnemonic mark in the bar text does not matter. The
    // result is nullptr when no title matches.
    HMENU bar = ::GetMenu(frame);
    for (int i = 0, n = ::GetMenuItemCount(bar); i < n; ++i) {
        char text[64] = "";
        ::GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (Plain(text) == title)
            return ::GetSubMenu(bar, i);
    }
    return nullptr;
}

// A menu as the user pulls it down, pictured: `keys` are pressed in the
// menu once it shows, then every open menu window is captured into one
// picture at its place on the screen.
class MenuPicture {
public:
    // The whole menu loop runs inside the constructor. The hook goes onto this thread before
    // TrackPopupMenuEx, and that call blocks until Take ends the menu. TPM_RETURNCMD returns any
    // chosen item instead of sending WM_COMMAND to the owner. s_self is static, so only one
    // MenuPicture can be in its constructor at a time.
    MenuPicture(HWND owner, HMENU menu, std::vector<UINT> keys) : keys_(std::move(keys))
    {
        // Set before the hook is installed, so the first WM_ENTERIDLE already reaches this object.
        s_self = this;
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &Sent, nullptr, ::GetCurrentThreadId());
        // The menu opens 40 pixels right of and 60 below the owner's top-left corner in screen
        // coordinates.
        RECT frame;
        ::GetWindowRect(owner, &frame);
        ::TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, frame.left + 40, frame.top + 60, owner,
                           nullptr);
        ::UnhookWindowsHookEx(hook_);
        s_self = nullptr;
    }
    // Filled by Capture. It stays empty (zero size) if the timer never fired, which the test's
    // size checks catch.
    clx::test::Image picture;

private:
    // Keeps the visible windows of the system menu class "#32768" and returns TRUE so the
    // enumeration goes on to every window of the thread.
    static BOOL CALLBACK Collect(HWND wnd, LPARAM list)
    {
        char name[16] = "";
        ::GetClassNameA(wnd, name, sizeof name);
        if (std::string(name) == "#32768" && ::IsWindowVisible(wnd))
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(wnd);
        return TRUE;
    }
    // The menu loop tells its owner once that it waits: the keys go in
    // then, and the picture is taken a moment later, by then painted.
    void Idle()
    {
        // The menu loop sends WM_ENTERIDLE again every time it runs out of messages. The flag
        // makes sure the keys are posted and the timer is set only once.
        if (started_)
            return;
        started_ = true;
        // The keys are posted to the shown menu window. For example, {VK_UP, VK_RIGHT} moves the
        // selection to the last item of the menu and opens its submenu.
        HWND menuWnd = GuiTest::ShownMenu();
        for (UINT key : keys_)
            ::PostMessageA(menuWnd, WM_KEYDOWN, key, 0);
        ::SetTimer(nullptr, 0, 300, &Take);
    }
    // Kills its own thread timer so it fires once. It captures only while a MenuPicture is still
    // running, then ends the menu so TrackPopupMenuEx returns.
    static void CALLBACK Take(HWND, UINT, UINT_PTR id, DWORD)
    {
        ::KillTimer(nullptr, id);
        if (s_self)
            s_self->Capture();
        ::EndMenu();
    }
    // Unites the screen rectangles of all open menu windows into one white canvas and copies each
    // window's capture at its offset. For example, a menu at (100,100)-(300,400) and a submenu at
    // (300,350)-(450,450) give a 350x350 picture with the submenu starting at x 200, y 250. With
    // no menus the size is 0x0 and nothing is copied.
    void Capture()
    {
        std::vector<HWND> menus;
        ::EnumThreadWindows(::GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&menus));
        RECT all{};
        for (HWND wnd : menus) {
            RECT r;
            ::GetWindowRect(wnd, &r);
            ::UnionRect(&all, &all, &r);
        }
        picture.width = all.right - all.left;
        picture.height = all.bottom - all.top;
        // std::max keeps the pixel count from going negative if the union were inverted. Every
        // pixel starts white, so gaps between the windows stay white.
        picture.pixels.assign(static_cast<size_t>(std::max(0, picture.width * picture.height)), 0xFFFFFF);
        for (HWND wnd : menus) {
            RECT r;
            ::GetWindowRect(wnd, &r);
            const clx::test::Image one = clx::test::CaptureWindow(wnd, true);
            for (int y = 0; y < one.height; ++y)
                for (int x = 0; x < one.width; ++x)
                    picture.pixels[static_cast<size_t>((r.top - all.top + y) * picture.width + r.left - all.left + x)] =
                        one.pixels[static_cast<size_t>(y * one.width + x)];
        }
    }
    // A WH_CALLWNDPROC hook sees messages sent to this thread's windows. The owner gets
    // WM_ENTERIDLE with MSGF_MENU once the menu is up and idle. The call is always passed on to
    // the next hook.
    static LRESULT CALLBACK Sent(int code, WPARAM w, LPARAM l)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(l);
        if (code == HC_ACTION && s_self && sent->message == WM_ENTERIDLE && sent->wParam == MSGF_MENU)
            s_self->Idle();
        return ::CallNextHookEx(nullptr, code, w, l);
    }
    static inline MenuPicture* s_self = nullptr;
    // The virtual keys posted in order by Idle.
    std::vector<UINT> keys_;
    bool started_ = false;
    // Installed and removed within the constructor.
    HHOOK hook_ = nullptr;
};

// Two pictures side by side, on white, top-aligned.
clx::test::Image SideBySide(const clx::test::Image& left, const clx::test::Image& right, int gap)
{
    // The width is both widths plus the gap, the height is the taller one, and the ground is
    // white. Each image is copied row by row at its x offset, starting at y 0. For example,
    // 200x300 and 150x400 with a gap of 16 give 366x400, and the right image starts at x 216.
    clx::test::Image both;
    both.width = left.width + gap + right.width;
    both.height = std::max(left.height, right.height);
    both.pixels.assign(static_cast<size_t>(both.width * both.height), 0xFFFFFF);
    for (const auto& [image, x0] : {std::pair{&left, 0}, std::pair{&right, left.width + gap}})
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                both.pixels[static_cast<size_t>(y * both.width + x0 + x)] =
                    image->pixels[static_cast<size_t>(y * image->width + x)];
    return both;
}

}  // namespace

// Checks that View > Noise Reduction toggles the palette and its check mark, and that the
// palette's context menu holds the Settings submenu's three commands. It also saves pictures of
// both menus as pulled down.
TEST_F(FrameTest, TheNoiseReductionPaletteIsReachedFromTheViewAndSettingsMenus)
{
    MakeFrame();
    HMENU view = BarMenu(frame->m_hWnd, "View");
    HMENU settings = BarMenu(frame->m_hWnd, "Settings");
    ASSERT_TRUE(view && settings);

    // View > Noise Reduction opens the palette, and the item is checked while it is open.
    const auto checked = [&] {
        // WM_INITMENUPOPUP lets the frame's update handlers set the check state before it is read;
        // without it the mark would be stale. Position 2 is View's place after File and Edit, and
        // FALSE marks it as not the system menu.
        frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), MAKELPARAM(2, FALSE));
        return (::GetMenuState(view, ID_VIEW_NOISE_REDUCTION, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    EXPECT_FALSE(checked());
    frame->SendMessage(WM_COMMAND, ID_VIEW_NOISE_REDUCTION);
    // Pumping lets the palette finish opening before IsOpen is asked.
    PumpUntilIdle();
    EXPECT_TRUE(frame->m_wndNoiseReduction.IsOpen());
    EXPECT_TRUE(checked());

    // The palette's right-click menu is its Settings submenu.
    CMenu popup;
    // The context menu's three positions must be Load, Save and Reset, in that order. The menu is
    // destroyed here because the test owns it.
    ASSERT_TRUE(frame->m_wndNoiseReduction.BuildContextMenu(popup));
    EXPECT_EQ(ID_SETTINGS_NR_LOAD, popup.GetMenuItemID(0));
    EXPECT_EQ(ID_SETTINGS_NR_SAVE, popup.GetMenuItemID(1));
    EXPECT_EQ(ID_SETTINGS_NR_RESET, popup.GetMenuItemID(2));
    popup.DestroyMenu();

    // Both menus as the user pulls them down, the Settings one with its
    // last submenu open, kept for review.
    const MenuPicture viewPicture(frame->m_hWnd, view, {});
    // VK_UP then VK_RIGHT opens the last Settings submenu, Noise Reduction, so it appears in the
    // picture.
    const MenuPicture settingsPicture(frame->m_hWnd, settings, {VK_UP, VK_RIGHT});
    EXPECT_GT(viewPicture.picture.height, 0);
    EXPECT_GT(settingsPicture.picture.width, 0);
    // The picture goes into an artefacts folder beside the scratch directory, which is created if
    // absent.
    const std::filesystem::path artefacts = std::filesystem::path(TESS_SCRATCH_DIR) / ".." / "artefacts";
    std::filesystem::create_directories(artefacts);
    EXPECT_TRUE(SideBySide(viewPicture.picture, settingsPicture.picture, 16)
                    .SavePng((artefacts / "menus_noise_reduction.png").string()));
    // The second command closes the palette again.
    frame->SendMessage(WM_COMMAND, ID_VIEW_NOISE_REDUCTION);
    PumpUntilIdle();
}

// Every entry of the frame's accelerator table is turned into a "flags key command" string. Both
// lists are sorted, so table order is ignored but duplicates and missing entries still fail.
TEST_F(FrameTest, AcceleratorsAreTheListedKeys)
{
    MakeFrame();
    ASSERT_NE(nullptr, frame->m_hAccelTable);
    // Calling with a null buffer returns the number of entries, which sizes the vector for the
    // second call.
    const int count = ::CopyAcceleratorTableA(frame->m_hAccelTable, nullptr, 0);
    std::vector<ACCEL> table(static_cast<size_t>(count));
    ::CopyAcceleratorTableA(frame->m_hAccelTable, table.data(), count);
    std::vector<std::string> got;
    for (const ACCEL& a : table)
        got.push_back(std::to_string(a.fVirt) + " " + std::to_string(a.key) + " " + std::to_string(a.cmd));

    // Ctrl, Alt, Shift and plain key flags. Every entry is a virtual-key entry, and Ctrl+Shift+C
    // is built by OR-ing in FSHIFT.
    const BYTE c = FVIRTKEY | FCONTROL;
    const BYTE a = FVIRTKEY | FALT;
    const BYTE s = FVIRTKEY | FSHIFT;
    const BYTE v = FVIRTKEY;
    const ACCEL expected[] = {
        {c, '0', 32786},         {c, '1', 32765},        {c, '2', 32764},        {c, '3', 32763},
        {c, VK_NUMPAD1, 32765},  {c, VK_NUMPAD2, 32764}, {c, VK_NUMPAD3, 32763}, {a, '1', 32843},
        {a, '2', 32885},         {a, '3', 32886},        {a, '4', 32887},        {a, '5', 32793},
        {a, '6', 32794},         {a, '7', 32775},        {a, '8', 32795},        {c, '8', 32784},
        {c, '9', 32785},         {c, VK_OEM_PLUS, 32787}, {c, VK_ADD, 32787},    {c, VK_OEM_MINUS, 32788},
        {c, VK_SUBTRACT, 32788}, {c, 'A', 32841},        {c, 'B', 32796},        {c, 'C', 57634},
        {static_cast<BYTE>(c | FSHIFT), 'C', 32856},     {c, 'D', 32920},        {c, 'F', 32916},
        {c, 'G', 32853},         {c, 'I', 32797},        {c, 'K', 32930},        {c, 'L', 32909},
        {c, 'M', 32910},         {c, 'O', 57601},        {c, 'R', 32617},        {c, 'S', 57603},
        {c, 'V', 57637},         {c, 'X', 57635},        {c, 'Z', 57643},        {a, VK_BACK, 57643},
        {c, VK_DELETE, 32808},   {s, VK_DELETE, 57635},  {c, VK_INSERT, 57634},  {s, VK_INSERT, 57637},
        {v, VK_F1, 57670},       {s, VK_F1, 57669},      {v, VK_F6, 57680},      {s, VK_F6, 57681},
    };
    std::vector<std::string> want;
    for (const ACCEL& e : expected)
        want.push_back(std::to_string(e.fVirt) + " " + std::to_string(e.key) + " " + std::to_string(e.cmd));
    // Sorting both lists makes the comparison independent of the order in the resource.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, got);
}

// The tool bar has 23 slots, and 0 marks a separator. The index members must point at their slots:
// 8 holds 32785 and 9 holds 32786, the ids that the View menu lists as Zoom Cursor and Grab
// Cursor. Slot 21 holds 32859.
TEST_F(FrameTest, ToolBarHoldsTheTwentyThreeSlotsInOrder)
{
    MakeFrame();
    const UINT expected[] = {57601, 57603, 32892, 0,     32780, 57637, 0,     32784, 32785, 32786, 0,    32843,
                             32885, 32791, 0,     32802, 32803, 0,     32918, 32839, 0,     32859, 57669};
    CMyToolBar& bar = frame->GetToolBar();
    ASSERT_EQ(23, bar.GetCount());
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(expected[i], bar.GetItemID(i)) << "slot " << i;
    EXPECT_EQ(21, bar.m_nShowOriginalIndex);
    EXPECT_EQ(8, bar.m_nZoomCursorIndex);
    EXPECT_EQ(9, bar.m_nGrabCursorIndex);
}

namespace {

// The centre colours of the pane pictures (res/make_bitmaps.py), by state.
COLORREF StateColour(int32_t state)
{
    // State 2 is green and 1 is yellow. Any other value, for example 0, expects red.
    switch (state) {
    case 2: return RGB(0, 160, 0);
    case 1: return RGB(224, 192, 0);
    default: return RGB(192, 0, 0);
    }
}

// CommandToIndex turns the pane's id into its index; the rectangle is in the bar's client
// coordinates.
CRect PaneRect(CMyStatusBar& bar, UINT id)
{
    CRect pane;
    bar.GetItemRect(bar.CommandToIndex(id), &pane);
    return pane;
}

// Captures the whole bar and reads the pixel at the pane's centre, with integer halves. For
// example, a pane spanning x 2 to 26 is read at x 14.
COLORREF PaneCentre(CMyStatusBar& bar, UINT id)
{
    const CRect pane = PaneRect(bar, id);
    const clx::test::Image shot = clx::test::CaptureWindow(bar.m_hWnd);
    return shot.PixelAt((pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2);
}

}  // namespace

// The bar has four panes in the order CAM, DISK, progress and message, the last with id 0. CAM and
// DISK are 24 wide; CAM is owner-drawn and disabled. The progress pane has width 0 and is
// owner-drawn, and the message pane stretches.
TEST_F(FrameTest, StatusBarPanesAreCamDiskProgressAndTheMessagePane)
{
    MakeFrame();
    CMyStatusBar& bar = frame->GetStatusBar();
    ASSERT_EQ(4, bar.GetCount());
    const UINT ids[] = {ID_INDICATOR_CAM, ID_INDICATOR_DISK, ID_INDICATOR_PROGRESS, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ids[i], bar.GetItemID(i));
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    bar.GetPaneInfo(0, id, style, width);
    EXPECT_EQ(24, width);  // the CAM picture's width
    EXPECT_EQ(static_cast<UINT>(SBPS_OWNERDRAW | SBPS_DISABLED), style & (SBPS_OWNERDRAW | SBPS_DISABLED));
    bar.GetPaneInfo(1, id, style, width);
    EXPECT_EQ(24, width);
    bar.GetPaneInfo(2, id, style, width);
    EXPECT_EQ(0, width);
    EXPECT_TRUE(style & SBPS_OWNERDRAW);
    bar.GetPaneInfo(3, id, style, width);
    EXPECT_TRUE(style & SBPS_STRETCH);
}

TEST_F(FrameTest, CamAndDiskPanesShowThePictureOfTheirState)
{
    MakeFrame();
    CMyStatusBar& bar = frame->GetStatusBar();
    // Start-up: the camera is not known yet, the disks have room.
    EXPECT_EQ(StateColour(1), PaneCentre(bar, ID_INDICATOR_CAM));
    EXPECT_EQ(StateColour(2), PaneCentre(bar, ID_INDICATOR_DISK));
    // Each step of the order 0, 2, 1 changes the colour from the previous one, so a pane that
    // failed to repaint is caught. The loop ends on state 1.
    for (int32_t state : {0, 2, 1}) {
        frame->SetCameraState(state);
        frame->SetDiskState(state);
        EXPECT_EQ(StateColour(state), PaneCentre(bar, ID_INDICATOR_CAM)) << "camera state " << state;
        EXPECT_EQ(StateColour(state), PaneCentre(bar, ID_INDICATOR_DISK)) << "disk state " << state;
    }
    // The pane around the picture is the face colour.
    const CRect cam = PaneRect(bar, ID_INDICATOR_CAM);
    const clx::test::Image shot = clx::test::CaptureWindow(bar.m_hWnd);
    // One pixel inside the CAM pane's left edge lies outside the centred picture, so it shows the
    // 3D face colour.
    EXPECT_EQ(::GetSysColor(COLOR_3DFACE), shot.PixelAt(cam.left + 1, (cam.top + cam.bottom) / 2));
}

// Clicking CAM with no camera must show one box. With a camera and a name the box names it, and
// with the name cleared it falls back to a generic text. Clicking DISK opens the disk status
// dialog.
TEST_F(FrameTest, CamPaneClickReportsTheCameraAndDiskPaneClickAsksForTheDiskStatus)
{
    MakeFrame();
    CMyStatusBar& bar = frame->GetStatusBar();
    const CRect cam = PaneRect(bar, ID_INDICATOR_CAM);
    {
        MessageBoxScript boxes{{"The camera was not found.", IDOK}};
        // Real boxes are shown so the click goes through the whole path, and the script answers
        // each box.
        boxes.UseRealBoxes();
        Click(bar.m_hWnd, cam.CenterPoint());
        PumpUntilIdle();
        EXPECT_EQ(1u, boxes.shown.size());
    }
    Host().camera = true;
    Host().cameraName = "M4X";
    frame->SetCameraState(kCameraConnected);
    {
        MessageBoxScript boxes{{"The M4X is connected.", IDOK}};
        boxes.UseRealBoxes();
        Click(bar.m_hWnd, cam.CenterPoint());
        PumpUntilIdle();
    }
    Host().cameraName.clear();
    {
        MessageBoxScript boxes{{"The camera is connected.", IDOK}};
        boxes.UseRealBoxes();
        Click(bar.m_hWnd, cam.CenterPoint());
        PumpUntilIdle();
    }

    // The disk status of the two folders' volumes: the temporary folder's
    // drive does not exist.
    CQzString thumbnails, temp;
    // The two folder settings are saved, set to a drive that exists and one that does not, and
    // restored at the end.
    shell::GetStringSetting(1046, thumbnails);
    shell::GetStringSetting(1051, temp);
    shell::SetStringSetting(1046, "C:\\Thumbnails");
    shell::SetStringSetting(1051, "Q:\\Temp");
    {
        // The dialog is checked while it is modal: the thumbnails value must be a real reading,
        // and the temporary folder on Q: must read "Not Available".
        ModalScript script([&](CDlgDiskStatus& dialog) {
            char text[64] = {};
            ::GetDlgItemTextA(dialog.m_hWnd, CDlgDiskStatus::kThumbnailValueId, text, sizeof text);
            EXPECT_STRNE(text, "Not Available");
            EXPECT_NE(text[0], '\0');
            ::GetDlgItemTextA(dialog.m_hWnd, CDlgDiskStatus::kTempValueId, text, sizeof text);
            EXPECT_STREQ(text, "Not Available");
            dialog.EndDialog(IDOK);
        });
        Click(bar.m_hWnd, PaneRect(bar, ID_INDICATOR_DISK).CenterPoint());
        PumpUntilIdle();
    }
    shell::SetStringSetting(1046, thumbnails);
    shell::SetStringSetting(1051, temp);
}

// WM_HELPHITTEST values are compared exactly as the bars return them for each point. The tool bar
// button value is 0x80000000 plus the command, the same form passed to WinHelp in the help test
// below.
TEST_F(FrameTest, HelpHitTestsOfTheBarsNameTheirPanesAndButtons)
{
    MakeFrame();
    CMyStatusBar& status = frame->GetStatusBar();
    auto statusAt = [&](CPoint p) { return static_cast<uint32_t>(status.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(p.x, p.y))); };
    EXPECT_EQ(0x2000E707u, statusAt(PaneRect(status, ID_INDICATOR_CAM).CenterPoint()));
    EXPECT_EQ(0x2000E708u, statusAt(PaneRect(status, ID_INDICATOR_DISK).CenterPoint()));
    // A point 40 pixels from the bar's right end, away from the CAM and DISK panes.
    EXPECT_EQ(0x20000301u, statusAt(CPoint(status.GetClientRect().right - 40, 5)));

    CMyToolBar& tool = frame->GetToolBar();
    auto toolAt = [&](CPoint p) { return static_cast<uint32_t>(tool.SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(p.x, p.y))); };
    CRect button;
    tool.GetItemRect(tool.m_nShowOriginalIndex, &button);
    EXPECT_EQ(0x80000000u + ID_SHOW_ORIGINAL, toolAt(button.CenterPoint()));
    // A point near the tool bar's right edge, past its buttons.
    EXPECT_EQ(0x20000300u, toolAt(CPoint(tool.GetClientRect().right - 2, 2)));
}

// Opens three palettes, hides them all, then shows them again after the camera has gone. Only
// those still allowed reopen, and a palette that was never opened stays closed.
TEST_F(FrameTest, TabTwiceHidesAndShowsTheOpenPalettes)
{
    MakeFrame();
    frame->SendMessage(WM_COMMAND, ID_VIEW_CURVES);
    frame->SendMessage(WM_COMMAND, ID_VIEW_INFORMATION);
    // A simulated camera module supplies the source the host hands out, which the camera control
    // palette needs in order to open.
    camera_test::SimTree<COrlaKavoModule> camera("");
    Host().source = dynamic_cast<COrlaKavoSource*>(camera.OpenSource());
    ASSERT_NE(nullptr, Host().source);
    Host().camera = true;
    frame->SendMessage(WM_COMMAND, ID_VIEW_CAMERA_CONTROL);
    PumpUntilIdle();
    ASSERT_TRUE(frame->m_wndCurves.IsOpen());
    ASSERT_TRUE(frame->m_wndInformation.IsOpen());
    ASSERT_TRUE(frame->m_wndCameraControl.IsOpen());
    char title[64] = "";
    ::GetWindowTextA(frame->m_wndCurves.m_hWnd, title, sizeof title);
    EXPECT_STREQ("Curves", title);

    // false closes every open palette but remembers which were open; true reopens only those.
    frame->ShowHidePalettes(false);
    EXPECT_FALSE(frame->m_wndCurves.IsOpen());
    EXPECT_FALSE(frame->m_wndInformation.IsOpen());
    EXPECT_FALSE(frame->m_wndCameraControl.IsOpen());

    // The camera went meanwhile: its palette stays closed.
    Host().camera = false;
    frame->ShowHidePalettes(true);
    PumpUntilIdle();
    EXPECT_TRUE(frame->m_wndCurves.IsOpen());
    EXPECT_TRUE(frame->m_wndInformation.IsOpen());
    EXPECT_FALSE(frame->m_wndCameraControl.IsOpen());
    EXPECT_FALSE(frame->m_wndUnsharpMask.IsOpen()) << "a palette that was closed stays closed";
}

// Sends each kind of WM_SET_PALETTE_TARGET and reads back the count and record held by every
// palette that follows the image. It also checks when the host is given the grid-lines default.
TEST_F(FrameTest, PaletteTargetGoesToTheTargetedPalettesAndSetsTheKind)
{
    MakeFrame();
    CImageRecord image;
    // Only whether an image is there counts; the engine holds no reference
    // to this one, so the record leaves it alone when it goes.
    image.imageData = reinterpret_cast<IVorlatImage*>(&image);
    image.gridOn = 1;
    // Kind 32 marks the record's image as camera raw.
    frametest::SetFileKind(image, 32);
    CImageRecord* record = &image;
    // The seven adjustment palettes; together with Bird's Eye and the image enhancements panel
    // they make the nine pairs that targets returns.
    CAdjustmentPalette* const adjusting[] = {&frame->m_wndUnsharpMask, &frame->m_wndCurves,
                                             &frame->m_wndColorAdjust,  &frame->m_wndSizeRes,
                                             &frame->m_wndWBAdjust,     &frame->m_wndExposureAdjust,
                                             &frame->m_wndNoiseReduction};
    // Every palette that follows the image, as (count, record) it holds.
    const auto targets = [&] {
        std::vector<std::pair<int32_t, CImageRecord*>> held;
        for (CAdjustmentPalette* palette : adjusting)
            held.emplace_back(palette->GetTargetCount(), palette->GetTargetRecord());
        held.emplace_back(frame->m_wndBirdsEye.GetTargetCount(), frame->m_wndBirdsEye.GetTargetRecord());
        held.emplace_back(frame->m_wndImageEnhancements.GetTargetCount(),
                          frame->m_wndImageEnhancements.GetTargetRecord());
        return held;
    };
    using Held = std::vector<std::pair<int32_t, CImageRecord*>>;
    // Kind 3 with no record: every palette holds count 3 and no record, none has a target, and the
    // grid-lines default is not touched.
    frame->SendMessage(WM_SET_PALETTE_TARGET, 3, 0);
    EXPECT_EQ(3, frame->GetTargetKind());
    EXPECT_EQ(Held(9, {3, nullptr}), targets());
    for (CAdjustmentPalette* palette : adjusting)
        EXPECT_FALSE(palette->HasTarget()) << palette->GetPositionSettingId();
    EXPECT_EQ(0, Host().gridLinesCalls) << "only one image gives the grid-lines default";

    // One record with an image: all nine palettes hold (1, record), and the host receives the
    // record's gridOn of 1 as the grid-lines default.
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetOne, reinterpret_cast<LPARAM>(record));
    EXPECT_EQ(kTargetOne, frame->GetTargetKind());
    EXPECT_EQ(Held(9, {1, record}), targets());
    for (CAdjustmentPalette* palette : adjusting)
        EXPECT_TRUE(palette->HasTarget()) << palette->GetPositionSettingId();
    EXPECT_EQ(1, Host().gridLinesCalls);
    EXPECT_TRUE(Host().gridLines);

    // A record whose image is not there yet goes to no palette; its grid
    // lines still become the default.
    CImageRecord loading;
    // This record has no image, so the palettes keep the previous record. The host is still
    // called, this time with false.
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetOne, reinterpret_cast<LPARAM>(&loading));
    EXPECT_EQ(Held(9, {1, record}), targets());
    EXPECT_EQ(2, Host().gridLinesCalls);
    EXPECT_FALSE(Host().gridLines);

    // The image goes: no palette keeps it.
    frame->SendMessage(WM_SET_PALETTE_TARGET, kTargetNone, 0);
    EXPECT_EQ(Held(9, {0, nullptr}), targets());

    // The panel request returns the image enhancements palette's address as the result.
    EXPECT_EQ(reinterpret_cast<LRESULT>(&frame->m_wndImageEnhancements),
              frame->SendMessage(WM_GET_ADJUSTMENT_PANEL, 0, 0));
}

// With the host reporting work for 25 passes, two camera timer ticks fired before any pumping must
// give one run of 25 passes. A message waiting must stop a run before its first pass, and a timer
// with another id must run no idle work.
TEST_F(FrameTest, CameraTimerRunsIdlePassesWhileTheyReportWorkAndMergesWaitingTicks)
{
    MakeFrame();
    // Any message waiting ends a run early: let the desktop's late activation
    // and paint of the new frame arrive first.
    ASSERT_NE(0, Activate(frame->m_hWnd));
    ::UpdateWindow(frame->m_hWnd);
    PumpUntilIdle();
    // DoIdleWork reports more work while this budget lasts, and idleRuns counts every pass.
    Host().idleBudget = 25;
    FireTimer(frame->m_hWnd, kCameraTimerId);
    FireTimer(frame->m_hWnd, kCameraTimerId);
    PumpUntilIdle();
    // One run of 25 passes; the second tick was merged into it.
    EXPECT_EQ(25, Host().idleRuns);

    // Input waiting stops the run before its first pass.
    Host().idleRuns = 0;
    FireTimer(frame->m_hWnd, kCameraTimerId);
    // Posted right after the tick, so it is already waiting when the run starts.
    frame->PostMessage(WM_NULL, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(0, Host().idleRuns);

    // Another timer does not run the idle work.
    FireTimer(frame->m_hWnd, 77);
    PumpUntilIdle();
    EXPECT_EQ(0, Host().idleRuns);
}

// F1 sent to the MDI client must be swallowed by PreTranslateMessage, while an ordinary key sent
// to the frame must not be. A mouse move over the empty client area must then blank every readout
// of the Information palette.
TEST_F(FrameTest, F1OnTheEmptyClientAreaIsSwallowedAndTheMouseThereBlanksTheInformation)
{
    MakeFrame();
    MSG msg{frame->m_hWndMDIClient, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    EXPECT_TRUE(frame->PreTranslateMessage(&msg));
    msg.hwnd = frame->m_hWnd;
    msg.wParam = 'Q';
    EXPECT_FALSE(frame->PreTranslateMessage(&msg));

    // The pointer left an image for the empty client area: no colour is under it.
    frame->SendMessage(WM_COMMAND, ID_VIEW_INFORMATION);
    PumpUntilIdle();
    ASSERT_TRUE(frame->m_wndInformation.IsOpen());
    // Gives the palette values, so the later blanking is visible; the first readout must show 10.
    frame->m_wndInformation.SetValues(10, 20, 255, 0, 0, 1, 2, 3);
    const auto readout = [&](int index) {
        // Starts as "?" so a failed read is not taken for the empty text the test expects.
        char text[16] = "?";
        ::GetDlgItemTextA(frame->m_wndInformation.m_hWnd, CToolInformation::kFirstReadoutId + index, text,
                          sizeof text);
        return std::string(text);
    };
    ASSERT_EQ("10", readout(0));
    ::SendMessageA(frame->m_hWndMDIClient, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    for (int i = 0; i < information::kReadoutCount; ++i)
        EXPECT_EQ("", readout(i)) << i;
    EXPECT_EQ(information::kNoValues, frame->m_wndInformation.GetValues());
}

namespace {

// Stands in for the progress window: keeps the last placement it was sent.
class FakeProgress : public CWnd {
public:
    int places = 0;
    bool hidden = false;
    CRect pane;

protected:
    // Acts only on kProgressPlace and counts each one. A null rect means hide; any other rect is
    // copied as the new place. Other codes return 0 and change nothing.
    LRESULT OnProgress(WPARAM code, LPARAM rect)
    {
        if (code != kProgressPlace)
            return 0;
        ++places;
        hidden = rect == 0;
        if (rect)
            pane = *reinterpret_cast<const RECT*>(rect);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FakeProgress, CWnd)
    ON_MESSAGE(WM_PROGRESS, OnProgress)
END_MESSAGE_MAP()

}  // namespace

// The frame must place the progress window over the progress pane stretched to the bar's right
// end, in frame client coordinates. It must hide the window while the status bar is hidden and
// place nothing when the frame is only shown.
TEST_F(FrameTest, ProgressWindowCoversTheProgressPaneToTheBarsEndAndHidesWithTheBar)
{
    MakeFrame();
    FakeProgress progress;
    ASSERT_TRUE(progress.CreateEx(0, AfxRegisterWndClass(0), "Progress", WS_CHILD, CRect(0, 0, 10, 10), frame, 0xFFFF));
    // The frame finds the progress window through the host's GetProgressWindow.
    Host().progress = progress.m_hWnd;

    frame->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntilIdle();
    ASSERT_GE(progress.places, 1);
    CMyStatusBar& bar = frame->GetStatusBar();
    // The expected place: the progress pane widened to the bar's client right edge.
    // MapWindowPoints on its two corners then converts it from bar coordinates to frame
    // coordinates.
    CRect pane = PaneRect(bar, ID_INDICATOR_PROGRESS);
    pane.right = bar.GetClientRect().right;
    ::MapWindowPoints(bar.m_hWnd, frame->m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
    EXPECT_EQ(pane, progress.pane);
    EXPECT_FALSE(progress.hidden);

    frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    PumpUntilIdle();
    EXPECT_TRUE(progress.hidden);
    frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    PumpUntilIdle();
    EXPECT_FALSE(progress.hidden);

    // Showing the frame again, neither moved nor sized, places nothing.
    const int places = progress.places;
    frame->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    EXPECT_EQ(places, progress.places);
    // Cleared before the window goes, so the host no longer hands the frame a destroyed handle.
    Host().progress = nullptr;
    progress.DestroyWindow();
}

namespace {

constexpr uint32_t kFirstTimeInitialized = 1106;
constexpr uint32_t kNextImageSettings = 1044;
constexpr uint32_t kNextImageSettingsFile = 1053;

// The primary work area in screen coordinates, or an all-zero rectangle if the call fails.
RECT WorkArea()
{
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

}  // namespace

// The first deferred start-up must set the first-time flag and write a position record for each
// palette. It also shows the default palettes in their corners, and a later start-up must write
// nothing.
TEST_F(FrameTest, FirstRunWritesTheLayoutRecordsAndPlacesThePalettes)
{
    MakeFrame();
    // A settings file that is not there (an installation puts the default one in place).
    shell::SetStringSetting(kNextImageSettingsFile, "C:\\no such folder\\Neutral.set");
    {
        MessageBoxScript boxes{{"The settings file specified on the General page", IDOK}};
        // wParam 1 is the splash case. The 0 case in a later test leaves the layout undone.
        frame->SendMessage(WM_DEFERRED_STARTUP, 1, 0);
        PumpUntilIdle();
    }
    EXPECT_EQ(1, GetInt(kFirstTimeInitialized));

    const RECT work = WorkArea();
    // Six palettes cascade down and to the right by a small caption height plus 2, starting a
    // third of the way down the work area. For example, with a caption of 15 the step is 17, and
    // the third record is at x 34, y work.top + height/3 + 34.
    const int step = ::GetSystemMetrics(SM_CYSMCAPTION) + 2;
    const char* cascade[] = {"UnsharpMask", "ColorAdjustment", "SizeResolution", "BirdsEye", "Info", "NoiseReduction"};
    for (int k = 0; k < 6; ++k) {
        int32_t record[5] = {};
        ASSERT_TRUE(ReadPosition(cascade[k], record)) << cascade[k];
        EXPECT_EQ(k * step, record[0]) << cascade[k];
        EXPECT_EQ(work.top + (work.bottom - work.top) / 3 + k * step, record[1]) << cascade[k];
        EXPECT_EQ(1, record[2]);
        EXPECT_EQ(1, record[3]);
        EXPECT_EQ(1, record[4]);
    }
    int32_t camera[5] = {};
    ASSERT_TRUE(ReadPosition("CameraControl", camera));
    // The camera control record is centred for a 300x300 window. For example, a work area 1920
    // wide gives x 810.
    EXPECT_EQ((work.right - work.left - 300) / 2, camera[0]);
    EXPECT_EQ((work.bottom - work.top - 300) / 2, camera[1]);
    int32_t image[5] = {};
    ASSERT_TRUE(ReadPosition("CameraImage", image));
    const CRect client = frame->GetClientRect();
    const int bars = frame->GetStatusBar().GetWindowRect().Height() + frame->GetToolBar().GetWindowRect().Height();
    EXPECT_EQ(0, image[0]);
    EXPECT_EQ(0, image[1]);
    // The camera image record starts at 0,0 and covers 80% of the client width and 90% of the
    // client height minus both bars. For example, a 1000x700 client with bars 60 high in total
    // gives 800 by 570.
    EXPECT_EQ(client.Width() * 80 / 100, image[2]);
    EXPECT_EQ(client.Height() * 90 / 100 - bars, image[3]);
    EXPECT_EQ(1, image[4]);

    // The palettes shown by default: image enhancements at the top right,
    // white balance in the bottom-right corner, curves above it, advanced
    // raw to its left; no camera, so no camera control.
    EXPECT_TRUE(frame->m_wndImageEnhancements.IsOpen());
    EXPECT_FALSE(frame->m_wndCameraControl.IsOpen());
    // Opening the camera control palette without a camera asks the host once to open the camera.
    EXPECT_EQ(1, Host().cameraOpens) << "the camera module is asked to open for the camera control palette";
    const CRect enhance = frame->m_wndImageEnhancements.GetWindowRect();
    EXPECT_EQ(work.right, enhance.right);
    EXPECT_EQ(::GetSystemMetrics(SM_CYCAPTION), enhance.top);
    ASSERT_TRUE(frame->m_wndWBAdjust.IsOpen());
    ASSERT_TRUE(frame->m_wndCurves.IsOpen());
    ASSERT_TRUE(frame->m_wndExposureAdjust.IsOpen());
    const CRect wb = frame->m_wndWBAdjust.GetWindowRect();
    EXPECT_EQ(work.right, wb.right);
    EXPECT_EQ(work.bottom, wb.bottom);
    const CRect curves = frame->m_wndCurves.GetWindowRect();
    EXPECT_EQ(work.right, curves.right);
    EXPECT_EQ(wb.top, curves.bottom);
    const CRect raw = frame->m_wndExposureAdjust.GetWindowRect();
    EXPECT_EQ(wb.left, raw.right);
    EXPECT_EQ(work.bottom, raw.bottom);

    // A later start is no first run: nothing more is written.
    ::SHDeleteKeyA(HKEY_CURRENT_USER, (std::string(frametest::kTestsKey) + "\\2.0\\WindowPositions").c_str());
    SetInt(kNextImageSettings, 1);
    frame->SendMessage(WM_DEFERRED_STARTUP, 1, 0);
    int32_t none[5] = {};
    EXPECT_FALSE(ReadPosition("UnsharpMask", none));
}

// With every listed palette setting at 0, the first run must still write the records and open no
// palette. It must also move the frame from 40,30 to the screen's top-left corner.
TEST_F(FrameTest, FirstRunWithNoPalettesWritesTheRecordsAndMovesNothing)
{
    for (uint32_t visible : {1131u, 1132u, 1133u, 1134u, 1135u, 1136u, 1137u, 1147u, 1148u, 1149u})
        SetInt(visible, 0);
    SetInt(kNextImageSettings, 1);
    MakeFrame();
    frame->SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->SendMessage(WM_DEFERRED_STARTUP, 1, 0);
    PumpUntilIdle();
    int32_t record[5] = {};
    EXPECT_TRUE(ReadPosition("Info", record));
    EXPECT_TRUE(ReadPosition("CameraImage", record));
    const CToolBase* palettes[] = {&frame->m_wndCameraControl, &frame->m_wndUnsharpMask, &frame->m_wndCurves,
                                   &frame->m_wndColorAdjust,   &frame->m_wndSizeRes,     &frame->m_wndBirdsEye,
                                   &frame->m_wndInformation,   &frame->m_wndImageEnhancements,
                                   &frame->m_wndExposureAdjust, &frame->m_wndWBAdjust, &frame->m_wndNoiseReduction};
    for (const CToolBase* palette : palettes)
        EXPECT_FALSE(palette->IsOpen()) << palette->GetPositionSettingId();
    // The frame itself goes to the top-left corner.
    EXPECT_EQ(CPoint(0, 0), frame->GetWindowRect().TopLeft());
}

TEST_F(FrameTest, DeferredStartupWithoutSplashOnlyOpensTheCameraImageWindow)
{
    // With this setting at 1 and wParam 0, start-up only tries to open the camera image window,
    // which fails with a message box.
    SetInt(1130, 1);
    SetInt(kNextImageSettings, 1);
    MakeFrame();
    // No camera image template in this program: the window cannot open, and says so.
    MessageBoxScript boxes{{"Failed to open document.", IDOK}};
    frame->SendMessage(WM_DEFERRED_STARTUP, 0, 0);
    PumpUntilIdle();
    // With wParam 0 the first-run layout is not done, so the flag stays 0 and no palette opens.
    EXPECT_EQ(0, GetInt(kFirstTimeInitialized)) << "the layout waits for the splash window";
    EXPECT_FALSE(frame->m_wndCurves.IsOpen());
}

TEST_F(FrameTest, StoredMainPositionIsUsedAndAMinimisedOneStartsNormal)
{
    {
        // Stored as left, top, width and height, then the show command. The frame must start at
        // 50,60 with size 500x400, which gives the rectangle (50,60)-(550,460).
        shell::WindowPositionRecord stored{50, 60, 500, 400, SW_SHOWMINIMIZED};
        HKEY key = nullptr;
        const std::string path = std::string(frametest::kTestsKey) + "\\2.0\\WindowPositions";
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                                   nullptr, &key, nullptr));
        ::RegSetValueExA(key, "Main", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&stored), sizeof stored);
        ::RegCloseKey(key);
    }
    // The requested maximised show and the stored minimised one must both turn into SW_SHOWNORMAL.
    // The value is reset afterwards for the following tests.
    AfxGetApp()->m_nCmdShow = SW_SHOWMAXIMIZED;
    MakeFrame();
    EXPECT_EQ(SW_SHOWNORMAL, AfxGetApp()->m_nCmdShow);
    AfxGetApp()->m_nCmdShow = SW_SHOWNORMAL;
    EXPECT_EQ(CRect(50, 60, 550, 460), frame->GetWindowRect());
}

// Closing must store a visibility setting for each palette, with 1 only for the two opened here,
// and store the frame's position.
TEST_F(FrameTest, ClosingStoresWhichPalettesAreOpenAndThePosition)
{
    MakeFrame();
    frame->SendMessage(WM_COMMAND, ID_VIEW_UNSHARP_MASK);
    frame->SendMessage(WM_COMMAND, ID_VIEW_NOISE_REDUCTION);
    frame->SetWindowPos(nullptr, 20, 10, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntilIdle();
    frame->SendMessage(WM_CLOSE);
    PumpUntilIdle();
    // After WM_CLOSE the frame is gone, so the pointer is cleared and the quit message it posted
    // is taken with exit code 0.
    EXPECT_EQ(nullptr, CMainFrame::Get());
    frame = nullptr;
    EXPECT_EQ(0, TakeQuit());
    AfxGetApp()->m_pMainWnd = nullptr;

    EXPECT_EQ(1, GetInt(1132));
    EXPECT_EQ(1, GetInt(1146));
    for (uint32_t closed : {1130u, 1131u, 1133u, 1134u, 1135u, 1136u, 1137u, 1147u, 1148u, 1149u})
        EXPECT_EQ(0, GetInt(closed)) << closed;
    int32_t main[5] = {};
    ASSERT_TRUE(ReadPosition("Main", main));
    EXPECT_EQ(20, main[0]);
    EXPECT_EQ(10, main[1]);
    EXPECT_EQ(600, main[2]);
    EXPECT_EQ(450, main[3]);
}

namespace {

std::vector<std::string> g_helpTopics;

// Records the topic and returns the desktop window as a non-null handle, so the caller sees help
// as opened.
HWND RecordHtmlHelp(HWND, const char* topic)
{
    g_helpTopics.push_back(topic);
    return ::GetDesktopWindow();
}

bool RecordWinHelp(HWND, const char*, UINT, DWORD_PTR)
{
    return true;
}

}  // namespace

// Both help requests are captured through the recording handlers instead of opening a viewer. The
// handlers are removed before the asserts, so a failure cannot leave them installed.
TEST_F(FrameTest, HelpRequestsOpenTheirTopicAndTheFrameNamesWhatIsUnderThePointer)
{
    MakeFrame();
    clx::SetHelpHandlers(&RecordHtmlHelp, &RecordWinHelp);
    g_helpTopics.clear();
    // Help Topics opens the start page; F1 on a tool bar button its anchor.
    frame->SendMessage(WM_COMMAND, ID_HELP_FINDER);
    frame->WinHelp(0x80000000u + ID_VIEW_CAMERA_IMAGE, HELP_CONTEXT);
    clx::SetHelpHandlers(nullptr, nullptr);
    ASSERT_EQ(2u, g_helpTopics.size());
    EXPECT_NE(std::string::npos, g_helpTopics[0].find("Tessaline.chm::/index.html>mainwin")) << g_helpTopics[0];
    EXPECT_NE(std::string::npos, g_helpTopics[1].find("::/toolbar.html#View_CameraImage>mainwin"))
        << g_helpTopics[1];

    // Help mode over the client area: the MDI client inside the last prompt.
    frame->m_nIDLastMessage = ID_VIEW_CURVES;
    const CRect client = frame->GetMDIClient().GetWindowRect();
    CPoint inside = client.CenterPoint();
    frame->ScreenToClient(&inside);
    EXPECT_EQ(((ID_VIEW_CURVES + 0x3000u) << 16) + AFX_IDW_PANE_FIRST,
              static_cast<uint32_t>(frame->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(inside.x, inside.y))));
    frame->m_nIDLastMessage = 0;
    EXPECT_EQ(0u, static_cast<uint32_t>(frame->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(inside.x, inside.y))));
}

namespace {

// The progress thread's window: closing it ends the thread's loop.
LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    // Destroying the window posts quit, which ends the thread's GetMessage loop and with it the
    // thread.
    if (msg == WM_DESTROY)
        ::PostQuitMessage(0);
    return ::DefWindowProcA(hwnd, msg, w, l);
}

// Shared with the thread. The test fills in ready and parent; the thread fills in window and then
// signals ready.
struct ProgressStart {
    HANDLE ready = nullptr;
    HWND parent = nullptr;
    HWND window = nullptr;
};

// Registers the class and creates the window on its own thread, as a child of the frame. It
// signals once the window exists, then pumps messages until quit.
UINT ProgressThread(void* param)
{
    auto* start = static_cast<ProgressStart*>(param);
    WNDCLASSA cls{};
    cls.lpfnWndProc = ProgressProc;
    cls.hInstance = ::GetModuleHandleA(nullptr);
    cls.lpszClassName = "FrameTestProgress";
    ::RegisterClassA(&cls);
    start->window = ::CreateWindowExA(0, "FrameTestProgress", "Progress", WS_CHILD, 0, 0, 10, 10, start->parent,
                                      nullptr, cls.hInstance, nullptr);
    ::SetEvent(start->ready);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageA(&msg);
    return 0;
}

}  // namespace

// The frame's destruction must delete the progress thread it takes from the host, end that
// thread's window, and forget the camera timer.
TEST_F(FrameTest, DestroyingTheFrameEndsTheProgressThreadAndForgetsTheCameraTimer)
{
    MakeFrame();
    ProgressStart start;
    start.ready = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    start.parent = frame->m_hWnd;
    // Started suspended, so m_bAutoDelete can be cleared before the thread could finish and delete
    // its own object.
    CWinThread* thread = AfxBeginThread(&ProgressThread, &start, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, thread);
    thread->m_bAutoDelete = false;
    thread->ResumeThread();
    // Creating a child of the frame sends messages to this thread, so the wait must service sent
    // messages or both threads would block.
    ASSERT_EQ(WAIT_OBJECT_0, clx::WaitServicingSent(start.ready, 10000));
    ::CloseHandle(start.ready);
    ASSERT_NE(nullptr, start.window);
    Host().progress = start.window;
    Host().progressThread = thread;
    Host().timerId = kCameraTimerId;
    Host().timerInterval = 2000;
    frame->SetTimer(kCameraTimerId, 2000, nullptr);

    DestroyFrame();
    EXPECT_EQ(nullptr, Host().progressThread) << "the frame took the thread and deleted it";
    EXPECT_FALSE(::IsWindow(start.window));
    EXPECT_EQ(0u, Host().timerId);
}

// RedrawWindowNow must set the synchronous-painting mark to true while painting and then restore
// its prior value. A mark that was already true stays true.
TEST_F(FrameTest, RedrawWindowNowPaintsWithTheSynchronousMarkAndRestoresIt)
{
    MakeFrame();
    Host().synchronousPainting = false;
    RedrawWindowNow(frame);
    EXPECT_EQ(std::vector<bool>({true, false}), Host().paintingMarks);
    Host().synchronousPainting = true;
    Host().paintingMarks.clear();
    RedrawWindowNow(frame);
    EXPECT_EQ(std::vector<bool>({true, true}), Host().paintingMarks) << "a mark already set stays set";
}

// A WM_COPYDATA record reaches the host with its id while the frame is enabled. The same record is
// dropped while the frame is disabled.
TEST_F(FrameTest, HandedOverDataReachesTheApplicationOnlyWhileTheFrameIsEnabled)
{
    MakeFrame();
    char record[268] = {};
    // A zero-filled 268-byte record sent with id 0x800B.
    COPYDATASTRUCT data{0x800B, sizeof record, record};
    auto send = [&] {
        ::SendMessageA(frame->m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(::GetDesktopWindow()),
                       reinterpret_cast<LPARAM>(&data));
    };
    send();
    EXPECT_EQ(std::vector<ULONG_PTR>({0x800B}), Host().handOvers);

    // A modal dialog disables the frame: the file is dropped.
    frame->EnableWindow(FALSE);
    send();
    frame->EnableWindow(TRUE);
    EXPECT_EQ(1u, Host().handOvers.size());
}
