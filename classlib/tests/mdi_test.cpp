// The MDI frame with its children: command routing, accelerators of the
// active child, menu switching, window commands and the close protocol.
#include <gtest/gtest.h>

#include "clx/menu.h"
#include "tests/frame_support.h"

namespace {

using frametest::LogChild;
using frametest::LogView;
using frametest::MainFrame;
using frametest::MainWindowScope;
using frametest::OpenStub;
using frametest::RouteLog;
using frametest::StubDoc;

MainFrame* NewMainFrame() {
  auto* main = new MainFrame;
  if (!main->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW)) return nullptr;
  main->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_SHOWWINDOW);
  return main;
}

bool Enabled(CCmdTarget* target, UINT id) {
  clx::StateCmdUI state(id);
  state.DoUpdate(target, true);
  return state.m_bEnabled;
}

TEST_F(GuiTest, CommandsRouteThroughViewDocumentChildFrameAndApplication) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  StubDoc* doc = OpenStub(main, "Routed");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(PumpUntilIdle());

  // Clear the shared log so only this command's route is compared; each handler along the route
  // appends its name, so the vector's order is the routing order.
  RouteLog().clear();
  main->SendMessage(WM_COMMAND, ID_TEST_ROUTED);
  EXPECT_EQ(RouteLog(), (std::vector<std::string>{"view", "document", "child", "frame", "application"}));

  // With no child, the frame and the application remain.
  LogChild* child = static_cast<LogChild*>(main->MDIGetActive());
  ASSERT_NE(child, nullptr);
  // Destroying the only child also ends its document, which shows once the queued messages are
  // pumped and StubDoc::live falls to zero.
  child->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(StubDoc::live, 0);
  RouteLog().clear();
  main->SendMessage(WM_COMMAND, ID_TEST_ROUTED);
  EXPECT_EQ(RouteLog(), (std::vector<std::string>{"frame", "application"}));
  // The main frame's own destruction is what makes TakeQuit see a quit with code zero below.
  main->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TakeQuit(), 0);  // the main window going ends the loop
}

TEST_F(GuiTest, ActiveChildsAcceleratorsApplyAndADisabledCommandIsDropped) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  StubDoc* doc = OpenStub(main, "Keys");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  // After the first idle pass the unmodified document's update handler has left Save disabled on
  // the toolbar.
  EXPECT_FALSE(main->tool.GetToolBarCtrl().IsButtonEnabled(ID_FILE_SAVE));

  // The key goes through the frame, so the active child's accelerator table is what turns it into
  // a command.
  PressKey(*main, 'S', kCtrl);  // not modified: the update handler disables Save
  PressKey(*main, 'P', kCtrl);  // only in the picture child's own table
  // Ctrl+S was dropped because its command was disabled, while Ctrl+P reached the picture command
  // once.
  EXPECT_EQ(doc->saves, 0);
  EXPECT_EQ(doc->pictureCommands, 1);

  // Marking the document modified changes nothing until the idle pass, which re-runs the update
  // handlers and enables the button.
  doc->SetModifiedFlag();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(main->tool.GetToolBarCtrl().IsButtonEnabled(ID_FILE_SAVE));
  // Save has no file yet: the stub's save is reached through Save As.
  doc->SetPathName("c:\\keys.pic", FALSE);
  // With a path set, Ctrl+S now reaches the document's save directly.
  PressKey(*main, 'S', kCtrl);
  EXPECT_EQ(doc->saves, 1);
  main->DestroyWindow();
  TakeQuit();
}

TEST_F(GuiTest, ChildWindowKeysActOnlyOnKeysPressedInTheClientArea) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  LogChild* child = nullptr;
  OpenStub(main, "Kept", nullptr, &child);
  ASSERT_NE(child, nullptr);
  // An owned pop-up of the main frame, outside the MDI client, for sending the same keys from a
  // window that is not a child's.
  CWnd palette;
  ASSERT_TRUE(palette.CreateEx(0, nullptr, "palette", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, main->m_hWnd, nullptr));
  ASSERT_TRUE(PumpUntilIdle());
  // Keep the raw handle, because after the child is destroyed only ::IsWindow can be asked about
  // it.
  HWND h = child->m_hWnd;
  PressKey(palette, VK_F4, kCtrl);  // reaches the frame through the owner, but is not the client's
  EXPECT_TRUE(::IsWindow(h));
  // The same Ctrl+F4 pressed in the child's view closes the child, and with it its document.
  PressKey(*child->GetActiveView(), VK_F4, kCtrl);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(StubDoc::live, 0);
  palette.DestroyWindow();
  main->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  TakeQuit();
}

TEST_F(GuiTest, MenuBarFollowsTheActiveChildsSharedMenu) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  // Remember the frame's own menu so each switch back to it can be compared.
  HMENU frameMenu = main->GetMenu();
  CMenu picture;
  ASSERT_TRUE(picture.LoadMenu(IDR_TEST_PICTURE));
  LogChild *a = nullptr, *b = nullptr;
  // Child A is opened with the picture menu as its shared menu.
  OpenStub(main, "A", picture, &a);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(main->GetMenu(), picture.m_hMenu);
  OpenStub(main, "B", nullptr, &b);  // no menu of its own: the frame's
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(main->GetMenu(), frameMenu);
  // Reactivating A brings its shared menu back to the menu bar.
  a->MDIActivate();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(main->GetMenu(), picture.m_hMenu);
  // The window list lives in the shared menu's Window pop-up.
  HMENU window = CMDIFrameWnd::FindWindowMenu(picture);
  ASSERT_NE(window, nullptr);
  // The pop-up found is the picture menu's Window menu, whose first item is Cascade.
  EXPECT_EQ(::GetMenuItemID(window, 0), static_cast<UINT>(ID_WINDOW_CASCADE));
  a->DestroyWindow();
  b->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  // With no child left, the frame's own menu is shown again.
  EXPECT_EQ(main->GetMenu(), frameMenu);
  main->DestroyWindow();
  TakeQuit();
  EXPECT_TRUE(::IsMenu(picture));  // the shared menu outlives the frame that showed it
}

TEST_F(GuiTest, FrameTitleNamesTheActiveDocumentFromTheNextIdlePass) {
  auto* main = new MainFrame;
  ASSERT_TRUE(main->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  main->SetWindowPos(nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_SHOWWINDOW);
  MainWindowScope scope(main);
  // With no child open, the frame's title is its bare name.
  EXPECT_EQ(main->GetWindowText(), "Frame Test");
  // The frame takes FWS_ADDTOTITLE as its own setting and does not leave the bit on the window.
  EXPECT_FALSE(main->GetStyle() & FWS_ADDTOTITLE);
  LogChild *a = nullptr, *b = nullptr;
  StubDoc* alpha = OpenStub(main, "alpha", nullptr, &a);
  OpenStub(main, "beta", nullptr, &b);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  // The child opened last is active, so after the idle pass the title names beta.
  EXPECT_EQ(main->GetWindowText(), "Frame Test - beta");
  // A child's own title is just its document's title.
  EXPECT_EQ(a->GetWindowText(), "alpha");

  a->MDIActivate();
  EXPECT_EQ(main->GetWindowText(), "Frame Test - beta");  // not before the next idle pass
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(main->GetWindowText(), "Frame Test - alpha");
  alpha->SetTitle("renamed");  // a new document title shows at once
  EXPECT_EQ(a->GetWindowText(), "renamed");
  EXPECT_EQ(main->GetWindowText(), "Frame Test - renamed");

  a->DestroyWindow();
  b->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  // With every child gone, the title falls back to the bare name.
  EXPECT_EQ(main->GetWindowText(), "Frame Test");
  EXPECT_EQ(StubDoc::live, 0);
  main->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  TakeQuit();
}

// The Window menu's entry of `child`: the client numbers it by the child's id.
std::string WindowListEntry(MainFrame* main, CWnd* child) {
  // Look for the Window pop-up in whichever menu the frame shows now.
  HMENU menu = CMDIFrameWnd::FindWindowMenu(main->GetMenu());
  char text[256] = "";
  // The entry is looked up by the child's control id; a missing entry gives "(none)", so a failed
  // lookup differs from an empty title.
  if (!::GetMenuStringA(menu, static_cast<UINT>(child->GetDlgCtrlID()), text, sizeof text, MF_BYCOMMAND))
    return "(none)";
  return text;
}

TEST_F(GuiTest, WindowListShowsEachChildByTheTitleItShowsNow) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  LogChild *a = nullptr, *b = nullptr;
  StubDoc* alpha = OpenStub(main, "alpha", nullptr, &a);
  OpenStub(main, "beta", nullptr, &b);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  // Entries are numbered in the order the children were opened.
  EXPECT_EQ(WindowListEntry(main, a), "&1 alpha");
  EXPECT_EQ(WindowListEntry(main, b), "&2 beta");

  alpha->SetTitle("renamed");  // through the document
  b->SetWindowText("beta, its own title");  // as a frame that makes its own title sets it
  // Both entries follow the new titles at once, without an idle pass.
  EXPECT_EQ(WindowListEntry(main, a), "&1 renamed");
  EXPECT_EQ(WindowListEntry(main, b), "&2 beta, its own title");

  main->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  TakeQuit();
}

// A main frame that asks for both scroll bars in its creation style, so the test can see where
// they end up.
class ScrollingMainFrame : public MainFrame {
public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return MainFrame::PreCreateWindow(cs);
  }
};

TEST_F(GuiTest, TheFramesScrollBarsGoToTheClientAreaAndAMaximisedChildIsReported) {
  auto* main = new ScrollingMainFrame;
  ASSERT_TRUE(main->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW));
  main->SetWindowPos(nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
  MainWindowScope scope(main);
  // The frame itself is created without either scroll bar.
  EXPECT_FALSE(main->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
  EXPECT_EQ(CWindow(main->m_hWndMDIClient).GetStyle() & (WS_HSCROLL | WS_VSCROLL),
            static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL));
  // The MDI client has the first pane's id.
  EXPECT_EQ(CWindow(main->m_hWndMDIClient).GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  LogChild* child = nullptr;
  OpenStub(main, "Big", nullptr, &child);
  ASSERT_NE(child, nullptr);
  // Start from TRUE so the check below proves MDIGetActive writes FALSE.
  BOOL maximized = TRUE;
  EXPECT_EQ(main->MDIGetActive(&maximized), child);
  EXPECT_FALSE(maximized);
  child->MDIMaximize();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(main->MDIGetActive(&maximized), child);
  EXPECT_TRUE(maximized);
  main->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  TakeQuit();
}

TEST_F(GuiTest, WindowCommandsTileTheChildrenAndAreOffWithoutChildren) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  // Without children the tile command is disabled.
  EXPECT_FALSE(Enabled(main, ID_WINDOW_TILE_HORZ));
  LogChild* children[3] = {};
  // Each OpenStub call fills one array slot through the reference.
  for (LogChild*& child : children) OpenStub(main, "Tile", nullptr, &child);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(Enabled(main, ID_WINDOW_TILE_HORZ));
  // SendMessage runs the command at once, so the new positions can be read without pumping.
  main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
  CRect client = CWindow(main->m_hWndMDIClient).GetClientRect();
  CRect rects[3];
  for (int i = 0; i < 3; ++i) {
    rects[i] = children[i]->GetWindowRect();
    // Bring each child's screen rectangle into the MDI client's coordinates so it compares with
    // the client rectangle.
    CWindow(main->m_hWndMDIClient).ScreenToClient(&rects[i]);
    // A rectangle equal to its intersection with the client lies wholly inside it.
    EXPECT_EQ(rects[i] & client, rects[i]) << "child " << i << " inside the client";
    EXPECT_EQ(rects[i].Width(), client.Width()) << "horizontal tiles span the width";
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) EXPECT_TRUE((rects[i] & rects[j]).IsRectEmpty()) << i << " and " << j;
  main->DestroyWindow();
  TakeQuit();
  // Destroying the frame ended all three documents.
  EXPECT_EQ(StubDoc::live, 0);
}

TEST_F(GuiTest, ToolBarButtonsShowTheirPromptWhenHoveredAndTheirTipOnRequest) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  ASSERT_TRUE(PumpUntilIdle());
  CRect save, open;
  main->tool.GetItemRect(main->tool.CommandToIndex(ID_FILE_SAVE), &save);
  main->tool.GetItemRect(main->tool.CommandToIndex(ID_FILE_OPEN), &open);
  // The status bar pane with id 0 is where the prompts appear.
  int message = main->status.CommandToIndex(0);
  struct Case {
    CPoint at;
    UINT id;
    const char* prompt;
  } cases[] = {
      {save.CenterPoint(), ID_FILE_SAVE, "Save the active document"},  // disabled buttons explain themselves too
      {open.CenterPoint(), ID_FILE_OPEN, "Open an existing document"},
      {CPoint(main->tool.GetClientRect().right - 2, 2), IDS_CLX_READY, "Ready"},  // off the buttons
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    // The move is posted and then pumped, so the toolbar handles it as ordinary queued mouse
    // input.
    main->tool.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.at.x, c.at.y));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(main->status.GetPaneText(message), c.prompt);
    // The frame also records which string it showed, here IDS_CLX_READY when the cursor is off the
    // buttons.
    EXPECT_EQ(main->m_nIDLastMessage, c.id);
  }

  // The tip is the part of the command's string after the '\n'.
  NMTTDISPINFOA tip{};
  tip.hdr.hwndFrom = main->tool.GetToolBarCtrl().GetToolTips();
  tip.hdr.idFrom = ID_FILE_SAVE;
  tip.hdr.code = TTN_GETDISPINFOA;
  // The notification is sent to the frame as if from the toolbar's tooltip control, and the frame
  // fills lpszText.
  main->SendMessage(WM_NOTIFY, ID_FILE_SAVE, reinterpret_cast<LPARAM>(&tip));
  EXPECT_STREQ(tip.lpszText, "Save");
  main->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  TakeQuit();
}

TEST_F(GuiTest, ClosingAChildAsksToSaveAndCancelKeepsIt) {
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  LogChild* child = nullptr;
  StubDoc* doc = OpenStub(main, "Draft", nullptr, &child);
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag();
  HWND h = child->m_hWnd;
  {
    // The script answers the expected question with Cancel; it only lasts for this block.
    MessageBoxScript boxes{{"Save changes to Draft?", IDCANCEL}};
    child->SendMessage(WM_CLOSE);
  }
  // Cancel keeps both the window and its document.
  EXPECT_TRUE(::IsWindow(h));
  EXPECT_EQ(StubDoc::live, 1);
  {
    // No closes the child without saving.
    MessageBoxScript boxes{{"Save changes to Draft?", IDNO}};
    child->SendMessage(WM_CLOSE);
  }
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(StubDoc::live, 0);

  // The main window closes without asking an unmodified document, and its going ends the loop.
  OpenStub(main, "Clean");
  main->SendMessage(WM_CLOSE);
  ASSERT_TRUE(PumpUntilIdle());
  // The quit code is zero once the main window has gone.
  EXPECT_EQ(TakeQuit(), 0);
  EXPECT_EQ(StubDoc::live, 0);
}

}  // namespace
