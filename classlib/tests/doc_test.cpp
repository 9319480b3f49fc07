// Documents, views and templates: the open/new/close life cycle, window
// numbers, the recent-file list and its menu, File Open through the real
// dialog, dropped files, scroll views, and the whole MDI program drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clx/recentfiles.h"
#include "clx/scrollview.h"
#include "tests/frame_support.h"

#include <shlobj.h>  // DROPFILES

namespace {

using frametest::App;
using frametest::DocumentsScope;
using frametest::EventLog;
using frametest::LogChild;
using frametest::LogView;
using frametest::MainFrame;
using frametest::MainWindowScope;
using frametest::RouteLog;
using frametest::StubDoc;

// Returns null when LoadFrame fails, and each caller turns that into an ASSERT_NE failure. On
// success the frame is shown at the top left at 760 by 560, so its children have room and the
// drawn-program test has a known size to capture.
MainFrame* NewMainFrame() {
  auto* main = new MainFrame;
  if (!main->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW)) return nullptr;
  main->SetWindowPos(nullptr, 0, 0, 760, 560, SWP_NOZORDER | SWP_SHOWWINDOW);
  return main;
}

// The cast is unchecked: callers pass only documents whose templates give them LogView views. Null
// when the document has no view at all.
LogView* FirstView(CDocument* doc) {
  POSITION pos = doc->GetFirstViewPosition();
  return pos ? static_cast<LogView*>(doc->GetNextView(pos)) : nullptr;
}

// Null for a document without a view; most callers use the result directly, so they rely on the
// document having one.
CFrameWnd* FrameOf(CDocument* doc) {
  LogView* view = FirstView(doc);
  return view ? view->GetParentFrame() : nullptr;
}

// Ends the test's main frame: WM_CLOSE asks nothing when no document is modified.
void CloseMain(MainFrame* main) {
  // Sent rather than posted, so the close has run when SendMessage returns. The pump then lets the
  // queued work of the closing finish, and TakeQuit takes the quit message the closed main frame
  // leaves, whose code is not checked here.
  main->SendMessage(WM_CLOSE);
  GuiTest::PumpUntilIdle();
  GuiTest::TakeQuit();
}

TEST_F(GuiTest, NewAndOpenPickTheTemplateAndAnOpenFileIsOnlyActivated) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);

  // Two File New commands with no path: the test expects both to use the picture template and the
  // second to be numbered 2, so the title's number counts the template's new documents.
  main->SendMessage(WM_COMMAND, ID_FILE_NEW);
  main->SendMessage(WM_COMMAND, ID_FILE_NEW);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(App().GetOpenDocumentCount(), 2);
  auto* second = static_cast<StubDoc*>(main->GetActiveDocument());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTitle(), "Picture2");  // document name + number
  EXPECT_EQ(second->GetDocTemplate(), documents.picture);
  EXPECT_EQ(FrameOf(second)->GetWindowText(), "Picture2");
  // The new view's initial update ran exactly once.
  EXPECT_EQ(FirstView(second)->initialUpdates, 1);

  // Each case is a path, the template expected to open it, and the title expected. The second case
  // is the first in other letter case, so it must find the already open document, whose title
  // keeps the first spelling.
  struct Case {
    const char* path;
    CDocTemplate* tmpl;
    const char* title;
  } cases[] = {
      {"c:\\notes\\a.note", documents.note, "a.note"},           // by extension
      {"C:\\NOTES\\A.NOTE", documents.note, "a.note"},           // already open: the same document
      {"c:\\notes\\b.txt", documents.picture, "b.txt"},          // nobody's: the first template
  };
  // Holds the first case's document, so the reopen below can be compared by pointer.
  CDocument* first = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto* doc = static_cast<StubDoc*>(App().OpenDocumentFile(c.path));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocTemplate(), c.tmpl);
    EXPECT_EQ(doc->GetTitle(), c.title);
    EXPECT_EQ(main->GetActiveDocument(), doc);
    if (!first) first = doc;
  }
  // Two new documents plus a.note and b.txt make 4; the differently cased reopen returns the same
  // pointer and adds none.
  EXPECT_EQ(App().OpenDocumentFile("C:\\NOTES\\A.NOTE"), first);
  EXPECT_EQ(App().GetOpenDocumentCount(), 4);
  // The path recorded is still the first open's spelling, which shows the later opens did not read
  // the file again.
  EXPECT_EQ(static_cast<StubDoc*>(first)->openedPath, "c:\\notes\\a.note");

  // A document that cannot be read leaves neither a document nor a frame behind.
  int live = StubDoc::live;
  // The stub's next open fails; the checks below expect the document and frame made for it to be
  // gone.
  StubDoc::opensToFail = 1;
  EXPECT_EQ(App().OpenDocumentFile("c:\\broken.pic"), nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  // The live count matches the count from before the failed open, so the document made for it was
  // deleted, and the open document count is still 4.
  EXPECT_EQ(StubDoc::live, live);
  EXPECT_EQ(App().GetOpenDocumentCount(), 4);

  // Views hear of changes, except the one that made them.
  LogView* view = FirstView(second);
  // UpdateAllViews(nullptr) reaches every view of `second`; UpdateAllViews(view) skips the view
  // passed. With one view the count rises by exactly 1.
  int updates = view->updates;
  second->UpdateAllViews(nullptr);
  second->UpdateAllViews(view);
  EXPECT_EQ(view->updates, updates + 1);

  // File Close on the active document.
  main->SendMessage(WM_COMMAND, ID_FILE_CLOSE);
  // The active document is the last opened, b.txt, so the count goes from 4 to 3.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(App().GetOpenDocumentCount(), 3);
  CloseMain(main);
  // Closing the main frame deletes all three remaining documents.
  EXPECT_EQ(StubDoc::live, 0);
}

// The order checked: CanCloseFrame on the active document (two.pic, opened last), then
// SaveModified on every document in the order they were opened, then OnCloseDocument on each, then
// the frame's destruction.
TEST_F(GuiTest, ClosingTheMainFrameAsksTheActiveDocumentThenSavesAllThenClosesThenDestroys) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  App().OpenDocumentFile("c:\\one.pic");
  CDocument* two = App().OpenDocumentFile("c:\\two.pic");
  ASSERT_NE(two, nullptr);
  two->SetModifiedFlag();
  // The raw handle is kept because, once the frame is destroyed, IsWindow on the handle is what
  // the test checks rather than `main`.
  HWND h = main->m_hWnd;
  EventLog().clear();
  {
    // Answers the save question for the modified document with Cancel; the braces end the script
    // before the checks run.
    MessageBoxScript boxes{{"Save changes to c:\\two.pic?", IDCANCEL}};
    main->SendMessage(WM_CLOSE);
  }
  EXPECT_TRUE(::IsWindow(h));  // cancelled: nothing closed
  // SaveModified was asked of one.pic too, though it is unmodified. The cancel on two.pic stops
  // the close before any OnCloseDocument.
  EXPECT_EQ(EventLog(), (std::vector<std::string>{"CanCloseFrame two.pic", "SaveModified one.pic", "SaveModified two.pic"}));
  EventLog().clear();
  {
    MessageBoxScript boxes{{"Save changes to c:\\two.pic?", IDNO}};
    main->SendMessage(WM_CLOSE);
  }
  // With No given, the close goes on; the pump lets the destruction and the quit message arrive.
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(TakeQuit(), 0);
  EXPECT_EQ(EventLog(), (std::vector<std::string>{"CanCloseFrame two.pic", "SaveModified one.pic",
                                                  "SaveModified two.pic", "OnCloseDocument one.pic",
                                                  "OnCloseDocument two.pic", "main frame destroyed"}));
  EXPECT_EQ(StubDoc::live, 0);
}

// The second frame is made by the template with the first as its model. The test expects the two
// to be numbered ":1" and ":2" while both show the document, and the number to be dropped once one
// frame remains.
TEST_F(GuiTest, ASecondFrameOnADocumentNumbersBothAndClosesWithoutAsking) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  CDocument* doc = App().OpenDocumentFile("c:\\shared.pic");
  ASSERT_NE(doc, nullptr);
  CFrameWnd* first = FrameOf(doc);
  CFrameWnd* second = documents.picture->CreateNewFrame(doc, first);
  ASSERT_NE(second, nullptr);
  documents.picture->InitialUpdateFrame(second, doc);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(first->GetWindowText(), "shared.pic:1");
  EXPECT_EQ(second->GetWindowText(), "shared.pic:2");
  EXPECT_TRUE(first->AddsToTitle());
  EXPECT_FALSE(first->GetStyle() & FWS_ADDTOTITLE);  // the frame's bit, never Win32's

  // A click into the other frame's view activates that frame and view.
  auto* firstView = static_cast<LogView*>(first->GetActiveView());
  ASSERT_NE(firstView, nullptr);
  // The second frame was made last, so it is active before the click.
  ASSERT_EQ(main->MDIGetActive(), second);
  // A mouse activation as a left click in the client area would send it, with the MDI main frame's
  // handle as the top-level window.
  firstView->SendMessage(WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(main->m_hWnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(main->MDIGetActive(), first);
  EXPECT_EQ(main->GetActiveFrame()->GetActiveView(), firstView);

  doc->SetModifiedFlag();
  second->SendMessage(WM_CLOSE);  // the other frame still shows it: no question
  ASSERT_TRUE(PumpUntilIdle());
  // One frame is left, so its title loses the ":1".
  EXPECT_EQ(first->GetWindowText(), "shared.pic");
  // SetTitle reaches the frame's text at once, with no pump in between.
  doc->SetTitle("renamed");
  EXPECT_EQ(first->GetWindowText(), "renamed");
  // Cleared so that CloseMain's WM_CLOSE puts no save question.
  doc->SetModifiedFlag(FALSE);
  CloseMain(main);
}

// ---------------------------------------------------------------- recent files

TEST(RecentFileListTest, AddsToTheTopWithoutDuplicatesAndShortensForDisplay) {
  // Arguments: first index 0, profile section, entry name format, 4 entries, names shortened to at
  // most 30 characters for display.
  CRecentFileList list(0, "Recent File List", "File%d", 4, 30);
  // The fourth Add differs from the first only in letter case: it moves that entry to the top in
  // its new spelling, so three entries are filled and [3] stays empty.
  for (const char* path : {"c:\\a.pic", "c:\\b.pic", "c:\\c.pic", "C:\\A.PIC"}) list.Add(path);
  EXPECT_EQ(list[0], "C:\\A.PIC");
  EXPECT_EQ(list[1], "c:\\c.pic");
  EXPECT_EQ(list[2], "c:\\b.pic");
  EXPECT_TRUE(list[3].IsEmpty());
  // Trace: A, c, b, empty; adding d gives d, A, c, b; adding e gives e, d, A, c, so b drops off
  // and c is last.
  list.Add("c:\\d.pic");
  list.Add("c:\\e.pic");  // the oldest falls off
  EXPECT_EQ(list[3], "c:\\c.pic");
  // Removes d: e, A, c and an empty slot.
  list.Remove(1);
  EXPECT_EQ(list[1], "C:\\A.PIC");
  EXPECT_TRUE(list[3].IsEmpty());

  // Shortened to 30: "C:\...\2026\holiday.xqv" is 23 characters, and adding "Pictures\" would make
  // 32. The server and share stay whole for a network path (27 characters). In the last case
  // "C:\...\" plus the 26-character name is 33, so only the name is shown.
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"C:\\a.pic", "C:\\a.pic"},
      {"C:\\Program Files\\Korva\\Pictures\\2026\\holiday.xqv", "C:\\...\\2026\\holiday.xqv"},
      {"\\\\server\\share\\alpha\\beta\\gamma\\name.pic", "\\\\server\\share\\...\\name.pic"},
      {"C:\\a-very-long-folder-name-here\\another-long-file-name.pic", "another-long-file-name.pic"},
  };
  for (const Case& c : cases) {
    // A one-entry list, so the path added is always entry 0.
    CRecentFileList one(0, "s", "File%d", 1, 30);
    one.Add(c.path);
    CString shown;
    EXPECT_TRUE(one.GetDisplayName(shown, 0));
    EXPECT_EQ(shown, c.shown) << c.path;
  }
}

TEST_F(GuiTest, RecentFileListKeepsItsFilesInTheApplicationProfile) {
  CWinApp& app = App();
  // The profile goes to the registry under this key, not to an INI file.
  app.SetRegistryKey("Tessaline Tests");
  {
    CRecentFileList written(0, "Recent File List", "File%d", 4);
    written.Add("c:\\first.pic");
    written.Add("c:\\second.note");
    written.WriteList();
  }
  // Entries are numbered from 1, the most recent first.
  EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "c:\\second.note");
  CRecentFileList read(0, "Recent File List", "File%d", 4);
  read.ReadList();
  EXPECT_EQ(read[0], "c:\\second.note");
  EXPECT_EQ(read[1], "c:\\first.pic");
  EXPECT_TRUE(read[2].IsEmpty());
  // A shorter list written over it leaves no stale entry behind.
  read.Remove(0);
  read.Remove(0);
  read.WriteList();
  // The default "none" comes back only when File1 is gone from the profile.
  EXPECT_EQ(app.GetProfileString("Recent File List", "File1", "none"), "none");
  // A null entry removes the whole section, so no later run reads these entries.
  app.WriteProfileString("Recent File List", nullptr, nullptr);
}

// The buffer starts empty, so an item with no text (a separator) gives an empty string and indexes
// stay aligned with menu positions.
std::vector<std::string> MenuTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
    char text[128] = "";
    ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    texts.emplace_back(text);
  }
  return texts;
}

TEST_F(GuiTest, RecentFilesExpandInTheMenuAndAFileThatNoLongerOpensLeavesTheList) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  HMENU file = ::GetSubMenu(main->GetMenu(), 0);
  // The placeholder item stands in for the list while it is empty and is replaced by one item per
  // entry once it is not.
  const int placeholder = 8;  // position of "Recent File"
  // Sends what Windows sends as the File popup opens, which makes the frame update the menu's
  // items.
  auto openMenu = [&] { main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE)); };

  openMenu();  // empty list: the placeholder, greyed
  EXPECT_EQ(MenuTexts(file)[placeholder], "Recent File");
  EXPECT_TRUE(::GetMenuState(file, placeholder, MF_BYPOSITION) & MF_GRAYED);

  // Each document is opened and closed at once: the path stays in the recent list, and two.note,
  // opened last, comes first.
  for (const char* path : {"c:\\one.pic", "c:\\two.note"}) {
    CDocument* doc = App().OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
  }
  int count = ::GetMenuItemCount(file);
  openMenu();
  openMenu();  // opening it again replaces the items, it does not add to them
  std::vector<std::string> texts = MenuTexts(file);
  // Two entries replace the one placeholder: one item more than before.
  ASSERT_EQ(static_cast<int>(texts.size()), count + 1);
  EXPECT_EQ(texts[placeholder], "&1 c:\\two.note");
  EXPECT_EQ(texts[placeholder + 1], "&2 c:\\one.pic");
  // Exit moves from two past the placeholder to three past it, one step down.
  EXPECT_EQ(texts[placeholder + 3], "E&xit");  // the items after it keep their order
  EXPECT_FALSE(::GetMenuState(file, placeholder + 1, MF_BYPOSITION) & MF_GRAYED);
  // Entry n gets the command ID_FILE_MRU_FILE1 + n, counted from 0.
  EXPECT_EQ(::GetMenuItemID(file, placeholder + 1), static_cast<UINT>(ID_FILE_MRU_FILE1 + 1));

  // Picking an entry opens it; one that fails is removed.
  main->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
  ASSERT_NE(main->GetActiveDocument(), nullptr);
  EXPECT_EQ(main->GetActiveDocument()->GetPathName(), "c:\\one.pic");
  EXPECT_EQ((*App().m_pRecentFileList)[0], "c:\\one.pic");  // opened: back on top
  // The list is now one.pic, two.note, so entry 2 is two.note; that open fails and removes it,
  // leaving [1] empty.
  StubDoc::opensToFail = 1;
  main->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
  EXPECT_EQ((*App().m_pRecentFileList)[0], "c:\\one.pic");
  EXPECT_TRUE((*App().m_pRecentFileList)[1].IsEmpty());
  openMenu();
  // One entry replaces the placeholder, so the count is back to the one before any files were
  // added.
  EXPECT_EQ(static_cast<int>(MenuTexts(file).size()), count);
  CloseMain(main);
}

// ---------------------------------------------------------------- File Open, dropped files

// Answers the next file dialog with `path` typed into its file-name box; any
// other dialog that comes up (an error box) is cancelled and fails the test.
class FileDialogScript {
public:
  // Both hooks watch only this thread's windows; hook procedures carry no user data, so they find
  // this script through the static pointer, and only one script may exist at a time.
  explicit FileDialogScript(std::string path) : m_path(std::move(path)) {
    s_script = this;
    m_hook = ::SetWindowsHookExA(WH_CBT, &Proc, nullptr, ::GetCurrentThreadId());
    m_readHook = ::SetWindowsHookExA(WH_GETMESSAGE, &ReadTypes, nullptr, ::GetCurrentThreadId());
  }
  // Exactly one dialog must have been answered: a dialog that never came, or an extra one, fails
  // the test.
  ~FileDialogScript() {
    ::UnhookWindowsHookEx(m_readHook);
    ::UnhookWindowsHookEx(m_hook);
    s_script = nullptr;
    EXPECT_EQ(answered, 1);
  }
  // Counts distinct dialog activations, the one typed into and any unexpected one.
  int answered = 0;
  std::vector<std::string> types;  // the dialog's file types, in order
  int typeShown = -1;              // the one it showed first

private:
  // The CBT hook sees each window's activation before it is drawn; "#32770" is the dialog class.
  static LRESULT CALLBACK Proc(int code, WPARAM w, LPARAM l) {
    FileDialogScript* self = s_script;
    // The desktop may activate the dialog again: it is answered once.
    if (code == HCBT_ACTIVATE && self && CWindow(reinterpret_cast<HWND>(w)).GetClassName() == "#32770" &&
        reinterpret_cast<HWND>(w) != self->m_seen) {
      HWND dialog = reinterpret_cast<HWND>(w);
      self->m_seen = dialog;
      // Only the first dialog, and only one with a file-name box, is answered. IDOK is posted so
      // it runs in the dialog's own modal loop after its activation.
      if (self->answered++ == 0 && ::GetDlgItem(dialog, clx::FileNameControlId(dialog))) {
        self->m_dialog = dialog;
        ::SetDlgItemTextA(dialog, clx::FileNameControlId(dialog), self->m_path.c_str());
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      } else {
        // An unexpected dialog, such as an error box over the file dialog, is cancelled together
        // with its owner so the modal loops end and the test does not hang.
        ADD_FAILURE() << "unexpected dialog: " << CWindow(dialog).GetWindowText().str();
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        if (HWND owner = ::GetWindow(dialog, GW_OWNER)) ::PostMessageA(owner, WM_COMMAND, IDCANCEL, 0);
      }
    }
    // With no script the hook is passed on with a null handle, which the call accepts.
    return ::CallNextHookEx(self ? self->m_hook : nullptr, code, w, l);
  }
  // The type list is read as the answer arrives: the dialog fills it after
  // it is first activated and empties it before it goes.
  static LRESULT CALLBACK ReadTypes(int code, WPARAM w, LPARAM l) {
    FileDialogScript* self = s_script;
    const auto* msg = reinterpret_cast<const MSG*>(l);
    if (code == HC_ACTION && self && self->m_dialog && msg->hwnd == self->m_dialog && msg->message == WM_COMMAND &&
        LOWORD(msg->wParam) == IDOK) {
      const int typeList = 1136;  // cmb1
      HWND dialog = self->m_dialog;
      // Text of 256 characters or more is recorded as empty, so the buffer is never overrun and
      // the order of types is kept.
      for (int i = 0, n = static_cast<int>(::SendDlgItemMessageA(dialog, typeList, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        char text[256] = "";
        if (::SendDlgItemMessageA(dialog, typeList, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 256)
          ::SendDlgItemMessageA(dialog, typeList, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        self->types.emplace_back(text);
      }
      self->typeShown = static_cast<int>(::SendDlgItemMessageA(dialog, typeList, CB_GETCURSEL, 0, 0));
      // Cleared so the types are read once, even if another IDOK came.
      self->m_dialog = nullptr;
    }
    return ::CallNextHookEx(self ? self->m_readHook : nullptr, code, w, l);
  }
  // A static inline member, so the class needs no separate definition.
  static inline FileDialogScript* s_script = nullptr;
  std::string m_path;
  HHOOK m_hook = nullptr;
  HHOOK m_readHook = nullptr;
  HWND m_dialog = nullptr;
  HWND m_seen = nullptr;
};

// A real file is written first, so the name typed into the dialog names one that exists.
TEST_F(GuiTest, FileOpenTakesTheNameFromTheFileDialog) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  char folder[MAX_PATH] = "";
  ::GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "clx_open_test.note";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("note", f);
  std::fclose(f);
  {
    FileDialogScript dialog(path);
    // SendMessage returns only after the dialog ends, so the recorded types are complete when
    // checked.
    main->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    // Every template's type, then all files; the first is shown.
    EXPECT_EQ(dialog.types,
              (std::vector<std::string>{"Picture Files (*.pic)", "Note Files (*.note)", "All Files (*.*)"}));
    EXPECT_EQ(dialog.typeShown, 0);
  }
  ASSERT_TRUE(PumpUntilIdle());
  auto* doc = static_cast<StubDoc*>(main->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  // The comparison ignores letter case.
  EXPECT_EQ(CString(doc->openedPath.c_str()).CompareNoCase(path.c_str()), 0);
  // The .note extension picks the note template, though the picture type was the one shown.
  EXPECT_EQ(doc->GetDocTemplate(), documents.note);
  std::remove(path.c_str());
  CloseMain(main);
}

TEST_F(GuiTest, SaveAsTakesTheNewNameFromTheFileDialog) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  // A null path makes a new, untitled note.
  auto* doc = static_cast<StubDoc*>(documents.note->OpenDocumentFile(nullptr));  // a new note
  ASSERT_NE(doc, nullptr);
  doc->SetModifiedFlag();
  char folder[MAX_PATH] = "";
  ::GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "clx_saved.note";
  {
    FileDialogScript dialog(path);
    main->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    // Index 1 is the note type in the list of template types, after the picture type.
    EXPECT_EQ(dialog.typeShown, 1);  // the document's own type
  }
  ASSERT_TRUE(PumpUntilIdle());
  // One save was made, and it clears the modified flag and renames the document, its frame and the
  // top recent entry.
  EXPECT_EQ(doc->saves, 1);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetPathName().CompareNoCase(path.c_str()), 0);
  EXPECT_EQ(doc->GetTitle(), "clx_saved.note");
  EXPECT_EQ(FrameOf(doc)->GetWindowText(), "clx_saved.note");
  EXPECT_EQ((*App().m_pRecentFileList)[0].CompareNoCase(path.c_str()), 0);
  CloseMain(main);
}

// A shell drop as the shell builds it: DROPFILES, then the paths, each ended by a zero, then one more zero.
HDROP MakeDrop(const std::vector<std::string>& paths) {
  // The header, each path with its zero, and one closing zero. For the two paths used below, 14
  // and 15 characters, that is the header plus 32 bytes. GMEM_ZEROINIT writes the final zero and
  // leaves the wide-character flag zero, so the paths are read as ANSI.
  size_t bytes = sizeof(DROPFILES) + 1;
  for (const std::string& p : paths) bytes += p.size() + 1;
  HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(mem));
  // pFiles is the offset of the first path from the start of the block.
  drop->pFiles = sizeof(DROPFILES);
  char* out = reinterpret_cast<char*>(drop + 1);
  for (const std::string& p : paths) {
    std::memcpy(out, p.c_str(), p.size() + 1);
    out += p.size() + 1;
  }
  ::GlobalUnlock(mem);
  return static_cast<HDROP>(mem);
}

TEST_F(GuiTest, DroppedFilesOpenAsDocuments) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  // DragAcceptFiles sets the extended style that lets the shell drop files on the window.
  main->DragAcceptFiles();
  EXPECT_TRUE(main->GetExStyle() & WS_EX_ACCEPTFILES);
  // Posted, so the drop is handled by the pump below.
  main->PostMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({"c:\\dropped.pic", "c:\\dropped.note"})));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(App().GetOpenDocumentCount(), 2);
  auto* active = static_cast<StubDoc*>(main->GetActiveDocument());
  ASSERT_NE(active, nullptr);
  // The paths open in order, so the last is the active document and the recent list's first entry;
  // the first path is the second entry.
  EXPECT_EQ(active->openedPath, "c:\\dropped.note");  // the last one opened is in front
  EXPECT_EQ((*App().m_pRecentFileList)[1], "c:\\dropped.pic");
  CloseMain(main);
}

// ---------------------------------------------------------------- scroll view

class WideView : public CScrollView {
  DECLARE_DYNCREATE(WideView)
public:
  void OnDraw(CDC*) override {}
  // A width of 200000 goes past what a 16-bit scroll position can hold.
  void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(200000, 40)); }
  using CScrollView::m_lineDev;
  using CScrollView::m_pageDev;
};
IMPLEMENT_DYNCREATE(WideView, CScrollView)

TEST_F(GuiTest, ScrollViewPositionsGoBeyondSixteenBits) {
  // No template: the frame builds its view from this context and shows this document in it.
  auto* doc = new StubDoc;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(WideView);
  context.m_pCurrentDoc = doc;
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(IDR_TEST_FRAME, WS_OVERLAPPEDWINDOW, nullptr, &context));
  // 400 pixels wide and 300 high: narrower than 200000, taller than 40, so only a horizontal bar
  // is expected.
  frame->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER);
  frame->InitialUpdateFrame(doc, TRUE);
  ASSERT_TRUE(PumpUntilIdle());
  auto* view = static_cast<WideView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetTotalSize(), CSize(200000, 40));
  // 200000 / 10 = 20000 and 40 / 10 = 4; the line is a tenth of that: 2000, and 4 / 10 = 0.
  EXPECT_EQ(view->m_pageDev, CSize(20000, 4));  // a tenth of the total
  EXPECT_EQ(view->m_lineDev, CSize(2000, 0));   // a tenth of the page
  EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);
  EXPECT_FALSE(view->GetStyle() & WS_VSCROLL);
  int width = view->GetClientRect().Width();
  // The largest position: the total less the visible width.
  const int end = 200000 - width;

  struct Case {
    UINT code;
    int expected;
  } cases[] = {
      {SB_BOTTOM, end},
      {SB_LINEUP, end - 2000},
      {SB_PAGEUP, end - 22000},
      {SB_THUMBTRACK, end - 22000},  // the message's 16-bit position is not taken
      {SB_PAGEDOWN, end - 2000},
      {SB_PAGEDOWN, end},  // clamped at the end
      {SB_TOP, 0},
      {SB_LINEUP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The message carries the expected position cut to 16 bits, as Windows would pass it; the
    // checks show the view takes its position from elsewhere.
    int16_t truncated = static_cast<int16_t>(c.expected);
    // Traced from the cases: end, then one line back, a further page (22000 in all), then a page
    // forward to end - 2000. A second page forward would go past the end, so it stops at end; top
    // gives 0 and a line up stays at 0.
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, static_cast<WORD>(truncated)));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(c.expected, 0));
    CClientDC dc(view->m_hWnd);
    // The view's DC is expected to have its viewport origin at minus the scroll position, so
    // drawing follows the scroll.
    view->OnPrepareDC(&dc);
    POINT origin;
    ::GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, -c.expected);
  }
  view->ScrollToPosition(CPoint(70000, 0));
  EXPECT_EQ(view->GetDeviceScrollPosition().x, 70000);
  // A window wider than the total needs no bar and starts at 0.
  view->SetScrollSizes(MM_TEXT, CSize(100, 20));
  EXPECT_FALSE(view->GetStyle() & WS_HSCROLL);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
  // The bar comes back with the total; the same total again keeps bar,
  // range and position.
  view->SetScrollSizes(MM_TEXT, CSize(200000, 40));
  EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);
  view->ScrollToPosition(CPoint(70000, 0));
  // The same total again must keep the position 70000 set just before.
  view->SetScrollSizes(MM_TEXT, CSize(200000, 40));
  EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);
  EXPECT_FALSE(view->GetStyle() & WS_VSCROLL);
  EXPECT_EQ(view->GetDeviceScrollPosition().x, 70000);
  SCROLLINFO range{};
  range.cbSize = sizeof range;
  range.fMask = SIF_RANGE | SIF_PAGE;
  ASSERT_TRUE(::GetScrollInfo(view->m_hWnd, SB_HORZ, &range));
  // The range runs from 0 to the total less one; the page is the visible width.
  EXPECT_EQ(range.nMax, 199999);
  EXPECT_EQ(range.nPage, static_cast<UINT>(width));
  // Destroying the frame also deletes the document it showed.
  frame->DestroyWindow();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(StubDoc::live, 0);
}

// ---------------------------------------------------------------- the whole program

// Taken while the current folder is still the repo root: the file dialogs of
// the tests before move it.
const std::string kShotPath = [] {
  // Resolved once, at static initialisation before any test runs, against the current folder at
  // that moment.
  char full[MAX_PATH] = "";
  ::GetFullPathNameA(TESS_SCRATCH_DIR "/mdi_program.bmp", MAX_PATH, full, nullptr);
  return std::string(full);
}();

// Three documents opened with different colours; tiled so each child's view is visible in the
// picture.
TEST_F(GuiTest, MdiProgramWithBarsTemplatesAndThreeDocumentsIsRoutedUpdatedAndDrawn) {
  DocumentsScope documents;
  MainFrame* main = NewMainFrame();
  ASSERT_NE(main, nullptr);
  MainWindowScope scope(main);
  const COLORREF colours[] = {RGB(200, 30, 30), RGB(30, 160, 60), RGB(40, 60, 200)};
  const char* paths[] = {"c:\\red.pic", "c:\\green.note", "c:\\blue.pic"};
  CDocument* docs[3] = {};
  for (int i = 0; i < 3; ++i) {
    docs[i] = App().OpenDocumentFile(paths[i]);
    ASSERT_NE(docs[i], nullptr);
    FirstView(docs[i])->colour = colours[i];
  }
  EXPECT_EQ(docs[0]->GetDocTemplate(), documents.picture);
  EXPECT_EQ(docs[1]->GetDocTemplate(), documents.note);
  main->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
  ASSERT_TRUE(PumpUntilIdle());

  // Routing: the active (last opened) document's view first, the application last.
  RouteLog().clear();
  main->SendMessage(WM_COMMAND, ID_TEST_ROUTED);
  // The command is routed from the active document's view, through its document, its child frame
  // and the main frame, to the application.
  EXPECT_EQ(RouteLog(), (std::vector<std::string>{"view", "document", "child", "frame", "application"}));

  // Menus: the picture menu is up; commands without a handler are greyed.
  HMENU bar = main->GetMenu();
  // The active document, blue.pic, is a picture, so the picture template's menu is the one up.
  EXPECT_EQ(bar, documents.picture->m_hMenuShared);
  HMENU file = ::GetSubMenu(bar, 0);
  main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
  EXPECT_TRUE(::GetMenuState(file, ID_FILE_SAVE, MF_BYCOMMAND) & MF_GRAYED);  // not modified
  EXPECT_FALSE(::GetMenuState(file, ID_FILE_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  std::vector<std::string> texts = MenuTexts(file);
  ASSERT_GE(texts.size(), 5u);
  // Most recent first: blue, green, red, in the opposite order of opening.
  EXPECT_EQ(texts[2], "&1 c:\\blue.pic");
  EXPECT_EQ(texts[3], "&2 c:\\green.note");
  EXPECT_EQ(texts[4], "&3 c:\\red.pic");
  // The toolbar is expected to follow the same update rules as the menu: Save is disabled while
  // nothing is modified.
  EXPECT_FALSE(main->tool.GetToolBarCtrl().IsButtonEnabled(ID_FILE_SAVE));
  EXPECT_TRUE(main->tool.GetToolBarCtrl().IsButtonEnabled(ID_FILE_OPEN));
  EXPECT_EQ(main->status.GetPaneText(main->status.CommandToIndex(0)), "");

  // The picture through the frame's own DC: caption, bars, and each child's view.
  clx::test::Image shot = clx::test::CaptureWindow(*main, true);
  // Kept in the build tree for people to look at.
  EXPECT_TRUE(shot.SaveBmp(kShotPath)) << kShotPath;
  CRect window = main->GetWindowRect();
  // A child's client point goes to screen coordinates, then to the shot's coordinates relative to
  // the main window's top left.
  auto pixelAt = [&](HWND child, CPoint clientPoint) {
    CWindow(child).ClientToScreen(&clientPoint);
    return shot.PixelAt(clientPoint.x - window.left, clientPoint.y - window.top);
  };
  COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  CRect toolItem;
  main->tool.GetItemRect(2, &toolItem);  // the separator: plain bar
  EXPECT_EQ(pixelAt(main->tool, toolItem.CenterPoint()), face);
  CRect message;
  main->status.GetItemRect(main->status.CommandToIndex(0), &message);
  EXPECT_EQ(pixelAt(main->status, message.CenterPoint()), face);
  for (int i = 0; i < 3; ++i) {
    LogView* view = FirstView(docs[i]);
    // The centre of each tiled view shows that view's colour.
    EXPECT_EQ(pixelAt(*view, view->GetClientRect().CenterPoint()), colours[i]) << paths[i];
  }
  // Half across and half-way down the caption, below the sizing border: expected to differ from
  // the button face.
  CPoint caption(window.Width() / 2, ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2);
  EXPECT_NE(shot.PixelAt(caption.x, caption.y), face) << "caption drawn";
  CloseMain(main);
  EXPECT_EQ(StubDoc::live, 0);
}

}  // namespace
