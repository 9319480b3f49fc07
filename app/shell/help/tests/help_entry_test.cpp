// The main frame's help entry under Wine, with HTML Help and WinHelp replaced
// by recorders: the address each request opens, the pop-ups, the quit
// request, help mode and the message when help cannot start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/help/help_entry.h"
#include "app/shell/help/help_topics.h"
#include "app/shell/program_folder.h"
#include "clx/app.h"
#include "clx/frame.h"
#include "clx/help.h"
#include "testing/gui_test.h"

namespace {

struct HtmlRequest {
  // Each recorder keeps what it was asked, so the tests can check the owner, the address or file,
  // the command and the data.
  HWND owner;
  std::string topic;
};
struct PopupRequest {
  HWND owner;
  std::string file;
  UINT command;
  DWORD_PTR data;
};
// Globals, because the handlers are plain function pointers with no context; SetUp clears them
// before each test.
std::vector<HtmlRequest> g_html;
std::vector<PopupRequest> g_popups;
// When false, both recorders report failure: the HTML recorder returns a null window and the
// WinHelp recorder returns false.
bool g_helpStarts = true;

HWND RecordHtmlHelp(HWND owner, const char* topic) {
  g_html.push_back({owner, topic});
  // Returns a non-null window when help is meant to start, and null otherwise.
  return g_helpStarts ? ::GetDesktopWindow() : nullptr;
}

bool RecordWinHelp(HWND owner, const char* file, UINT command, DWORD_PTR data) {
  g_popups.push_back({owner, file, command, data});
  return g_helpStarts;
}

// Records the cancel-mode message that ends menus and drags.
class ModeWindow : public CWnd {
public:
  int cancels = 0;

protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Each WM_CANCELMODE the window receives is counted, then passed on.
    if (msg == WM_CANCELMODE) ++cancels;
    return CWnd::WindowProc(msg, w, l);
  }
};

class HelpEntryTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;  // no window can be made (GuiTest::SetUp)
    g_html.clear();
    g_popups.clear();
    g_helpStarts = true;
    // The recorders are installed before the frame exists, so no request can reach real help.
    clx::SetHelpHandlers(&RecordHtmlHelp, &RecordWinHelp);
    frame = new CFrameWnd;  // deletes itself when destroyed
    ASSERT_TRUE(frame->CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr));
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    // Clearing the handlers stops later tests from reaching these recorders.
    clx::SetHelpHandlers(nullptr, nullptr);
    GuiTest::TearDown();
  }
  // The expected address is built from the program folder and a topic, so each case states only
  // its topic.
  static std::string Address(const char* topic) { return shell::HelpAddress(shell::GetProgramFolder(), topic); }

  CFrameWnd* frame = nullptr;
};

TEST_F(HelpEntryTest, ContextRequestOpensTheTopicAddressOwnedByTheDesktop) {
  struct Case {
    DWORD_PTR id;
    UINT command;
    const char* topic;
  } cases[] = {
      {shell::kHelpWindowBase + 513, HELP_CONTEXT, "curves.html"},
      {shell::ControlHelpId(513, 4242), HELP_CONTEXT, "curves.html"},  // unknown control
      {shell::ControlHelpId(516, 1194), HELP_CONTEXT, "sizeres.html#SizeUnits"},
      {shell::kHelpToolBase + 32885, HELP_CONTEXT, "toolbar.html#View_ImageAdjustment"},
      {0, HELP_FINDER, "index.html"},  // Help Topics
      {0x00040002, HELP_CONTEXT, "index.html"},
  };
  // With an empty program folder, every expected address would lose its folder part.
  ASSERT_FALSE(shell::GetProgramFolder().empty());
  for (const Case& c : cases) {
    // The list is cleared for each case, so exactly one request must be recorded per ShowHelp
    // call.
    g_html.clear();
    shell::ShowHelp(*frame, c.id, c.command);
    ASSERT_EQ(g_html.size(), 1u) << c.topic;
    EXPECT_EQ(g_html[0].owner, ::GetDesktopWindow());
    EXPECT_EQ(g_html[0].topic, Address(c.topic));
  }
  EXPECT_TRUE(g_popups.empty());
}

TEST_F(HelpEntryTest, QuitOpensNothingAndSaysNothing) {
  MessageBoxScript none{};
  // HELP_QUIT must record no request and show no message box.
  shell::ShowHelp(*frame, shell::kHelpWindowBase + 129, HELP_QUIT);
  EXPECT_TRUE(g_html.empty());
  EXPECT_TRUE(g_popups.empty());
  EXPECT_TRUE(none.shown.empty());
}

TEST_F(HelpEntryTest, ContextPopupGoesToWinHelpWithTheApplicationsHelpFile) {
  shell::ShowHelp(*frame, 0x00040007, HELP_CONTEXTPOPUP);
  ASSERT_EQ(g_popups.size(), 1u);
  // Pop-ups are owned by the frame itself, unlike HTML requests, which are owned by the desktop.
  EXPECT_EQ(g_popups[0].owner, frame->m_hWnd);
  EXPECT_EQ(g_popups[0].file, AfxGetApp()->m_pszHelpFilePath ? AfxGetApp()->m_pszHelpFilePath : "");
  EXPECT_EQ(g_popups[0].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(g_popups[0].data, 0x40000007u) << "a non-client id is moved before the pop-up too";
  EXPECT_TRUE(g_html.empty());
}

TEST_F(HelpEntryTest, HelpThatCannotStartSaysSoForEachRequest) {
  g_helpStarts = false;
  // Two boxes are scripted: a failed HTML request and a failed pop-up each show "Unable to start
  // help".
  MessageBoxScript boxes{{"Unable to start help", IDOK}, {"Unable to start help", IDOK}};
  shell::ShowHelp(*frame, shell::kHelpWindowBase + 129, HELP_CONTEXT);
  shell::ShowHelp(*frame, shell::kHelpWindowBase + 129, HELP_CONTEXTPOPUP);
  EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(HelpEntryTest, RequestLeavesHelpModeAndCancelsModesOfTheFrameAndTheCapture) {
  ModeWindow child, holder;
  // child is a child of the frame. holder is a separate pop-up that takes the mouse capture.
  ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, frame->m_hWnd, nullptr));
  ASSERT_TRUE(holder.CreateEx(0, nullptr, "holder", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr));
  frame->m_bHelpMode = true;
  holder.SetCapture();
  // The request must turn off the frame's help mode and send WM_CANCELMODE to the frame's child
  // exactly once and to the capture holder at least once.
  shell::ShowHelp(*frame, shell::kHelpWindowBase + 129, HELP_CONTEXT);
  EXPECT_FALSE(frame->m_bHelpMode);
  EXPECT_EQ(child.cancels, 1);
  EXPECT_GE(holder.cancels, 1);
  ASSERT_EQ(g_html.size(), 1u);
  EXPECT_EQ(g_html[0].topic, Address("image.html"));
  ::ReleaseCapture();
  holder.DestroyWindow();
}

}  // namespace
