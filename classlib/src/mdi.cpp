/*
 * Implements the MDI frame and its child frames on top of the system MDI client window. The frame
 * creates the client in OnCreateClient and sends it every arrange, activate, destroy and menu
 * request, while unhandled messages go to DefFrameProc and DefMDIChildProc. A child is created by
 * sending WM_MDICREATE to the client, and its creation context travels in MDICREATESTRUCT.lParam
 * until ContextFromCreate reads it back. Activating a child puts that child's shared menu on the
 * frame's menu bar, and idle processing corrects the bar when the active child changed unnoticed.
 * Commands go to the active child before the frame.
 */
#include "clx/mdi.h"

#include "clx/app.h"
#include "clx/document.h"
#include "clx/resources.h"
#include "clx/view.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_COMMAND_EX_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_WM_MDIACTIVATE()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- MDI frame

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

// DefFrameProc gets the client handle so the system can resize the client and handle the
// window-list commands.
LRESULT CMDIFrameWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  return ::DefFrameProcA(m_hWnd, m_hWndMDIClient, msg, w, l);
}

// Searches one level deep: the first top-level pop-up that holds an ID_WINDOW_CASCADE item wins. A
// null menu or no match gives null, and that null is what the client receives as its window menu.
HMENU CMDIFrameWnd::FindWindowMenu(HMENU menu) {
  if (!menu) return nullptr;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i)
    if (HMENU sub = ::GetSubMenu(menu, i))
      for (int j = 0, m = ::GetMenuItemCount(sub); j < m; ++j)
        if (::GetMenuItemID(sub, j) == ID_WINDOW_CASCADE) return sub;
  return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(CREATESTRUCT* cs, CCreateContext*) {
  CLIENTCREATESTRUCT ccs{};
  // The default menu is preferred; only without one is the menu currently on the window searched.
  ccs.hWindowMenu = FindWindowMenu(m_hMenuDefault ? m_hMenuDefault : ::GetMenu(m_hWnd));
  // The client numbers its window-list items from this id upward, one per child.
  ccs.idFirstChild = AFX_IDM_FIRST_MDICHILD;
  // The frame's scroll bars belong to the client area.
  DWORD scroll = static_cast<DWORD>(cs->style) & (WS_HSCROLL | WS_VSCROLL);
  // The bits move from the frame to the client, so only one set of bars shows. For example,
  // cs->style with WS_VSCROLL gives scroll == WS_VSCROLL, which the frame drops and the client
  // gets. SWP_FRAMECHANGED recomputes the frame's border without moving it.
  if (scroll) ModifyStyle(scroll, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // MDIS_ALLCHILDSTYLES: a child is made with the styles its frame asks for,
  // hidden among them, so that no empty window shows before its document
  // has loaded (InitialUpdateFrame shows it).
  m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | MDIS_ALLCHILDSTYLES |
                                          scroll,
                                      0, 0, 0, 0,
                                      m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                      AfxGetInstanceHandle(), &ccs);
  // A client that failed to appear makes the frame's creation fail.
  return m_hWndMDIClient != nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
  // WM_MDIGETACTIVE writes the flag through lParam only when it is sent, so it is cleared first
  // for the no-client case.
  if (maximized) *maximized = FALSE;
  if (!m_hWndMDIClient) return nullptr;
  HWND h = reinterpret_cast<HWND>(::SendMessageA(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
  // Null when no child is active or the active child is not attached to an object of this library.
  return dynamic_cast<CMDIChildWnd*>(FromHandlePermanent(h));
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

// For example, m_strTitle "Editor" with the document "Notes" gives "Editor - Notes". The
// comparison avoids a WM_SETTEXT and redraw when nothing changed.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  CDocument* doc = GetActiveDocument();
  CString text = m_strTitle;
  if (addToTitle && AddsToTitle() && doc) text += " - " + doc->GetTitle();
  if (GetWindowText() != text) SetWindowText(text);
}

HACCEL CMDIFrameWnd::GetDefaultAccelerator() {
  CMDIChildWnd* child = MDIGetActive();
  // The child's table wins; the frame's is used both without a child and when the child has none.
  HACCEL accel = child ? child->GetDefaultAccelerator() : nullptr;
  return accel ? accel : m_hAccelTable;
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
  // The children's keys (Ctrl+F4, Ctrl+F6) only for keys pressed inside the
  // client area: from a palette they would close or switch a document.
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && IsWindowEnabled() && m_hWndMDIClient &&
      (msg->hwnd == m_hWndMDIClient || ::IsChild(m_hWndMDIClient, msg->hwnd)) &&
      ::TranslateMDISysAccel(m_hWndMDIClient, msg))
    return TRUE;
  return CFrameWnd::PreTranslateMessage(msg);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The active child (its view, its document, itself) before the frame.
  if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, code, extra, handlerInfo)) return TRUE;
  return CFrameWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

// WM_MDISETMENU returns the previous bar menu but does not redraw, hence the DrawMenuBar.
HMENU CMDIFrameWnd::MDISetMenu(HMENU menu, HMENU windowMenu) {
  auto old = reinterpret_cast<HMENU>(::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                                                    reinterpret_cast<LPARAM>(windowMenu)));
  DrawMenuBar();
  return old;
}

void CMDIFrameWnd::OnUpdateFrameMenu(CMDIChildWnd* child) {
  // A null child or one without a shared menu falls back to the default menu; with neither menu
  // nor client nothing changes.
  HMENU menu = child && child->m_hMenuShared ? child->m_hMenuShared : m_hMenuDefault;
  if (menu && m_hWndMDIClient) MDISetMenu(menu, FindWindowMenu(menu));
}

LRESULT CMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM w, LPARAM l) {
  // The menu bar follows the active child, also when the last child went without telling.
  CMDIChildWnd* child = MDIGetActive();
  HMENU wanted = child && child->m_hMenuShared ? child->m_hMenuShared : m_hMenuDefault;
  // Compared with the current bar so the menu is replaced only when it differs, not on every idle
  // pass.
  if (wanted && ::GetMenu(m_hWnd) != wanted) OnUpdateFrameMenu(child);
  return CFrameWnd::OnIdleUpdateCmdUI(w, l);
}

bool CMDIFrameWnd::OnMDIWindowCmd(UINT id) {
  switch (id) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); break;
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    // Ids in the range without a case return false, so the command keeps routing.
    default: return false;
  }
  return true;
}

// The arrange commands are enabled only while some child exists.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }

// ---------------------------------------------------------------- MDI child

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) { return CFrameWnd::PreCreateWindow(cs); }

LRESULT CMDIChildWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) { return ::DefMDIChildProcA(m_hWnd, msg, w, l); }

CCreateContext* CMDIChildWnd::ContextFromCreate(CREATESTRUCT* cs) {
  auto* mcs = static_cast<MDICREATESTRUCTA*>(cs->lpCreateParams);
  // For an MDI child, lpCreateParams is the MDICREATESTRUCT built in CreateChild; its lParam holds
  // the context.
  return mcs ? reinterpret_cast<CCreateContext*>(mcs->lParam) : nullptr;
}

BOOL CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context) {
  m_nIDHelp = id;
  m_strTitle = PromptOf(id);
  HINSTANCE module = AfxGetResourceHandle();
  // Accelerators load only when none are set yet and a resource with this id exists.
  if (!m_hAccelTable && ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(9) /* RT_ACCELERATOR */))
    m_hAccelTable = ::LoadAcceleratorsA(module, MAKEINTRESOURCEA(id));
  auto* frame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
  if (!frame || !frame->m_hWndMDIClient) {
    // Without an MDI frame no window is made; PostNcDestroy gives the object the same end as after
    // a destroyed window.
    PostNcDestroy();
    return FALSE;
  }
  // CW_USEDEFAULT in left and top makes CreateChild pass CW_USEDEFAULT sizes, rather than 0 -
  // CW_USEDEFAULT.
  CRect rect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);
  if (!CreateChild(nullptr, m_strTitle, style, rect, frame, context)) return FALSE;
  // Only without a context is the initial update sent from here.
  if (!context) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, true);
  return TRUE;
}

BOOL CMDIChildWnd::CreateChild(const char* className, const char* title, DWORD style, const RECT& rect,
                               CMDIFrameWnd* parent, CCreateContext* context) {
  CREATESTRUCTA cs{};
  cs.lpszClass = className;
  cs.lpszName = title;
  cs.style = static_cast<LONG>(style | WS_CHILD | WS_CLIPSIBLINGS);
  cs.x = rect.left;
  cs.y = rect.top;
  // For example, rect (10, 20, 410, 320) gives cx 400 and cy 300.
  cs.cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  cs.cy = rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  cs.hwndParent = parent->m_hWndMDIClient;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = context;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  MDICREATESTRUCTA mcs{};
  mcs.szClass = cs.lpszClass;
  mcs.szTitle = cs.lpszName;
  mcs.hOwner = cs.hInstance;
  mcs.x = cs.x;
  mcs.y = cs.y;
  mcs.cx = cs.cx;
  mcs.cy = cs.cy;
  // WS_CHILD was added for PreCreateWindow's sake and is stripped from the styles handed to the
  // client.
  mcs.style = static_cast<DWORD>(cs.style) & ~static_cast<DWORD>(WS_CHILD);
  mcs.lParam = reinterpret_cast<LPARAM>(cs.lpCreateParams);
  HWND h;
  bool attached;
  {
    // While the scope lives, the window created by WM_MDICREATE is attached to this object;
    // Consumed tells whether that happened.
    clx::CreationScope scope(this);
    h = reinterpret_cast<HWND>(::SendMessageA(parent->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    attached = scope.Consumed();
  }
  // An object that never got its window is disposed here, since no WM_NCDESTROY will reach it.
  if (!attached) PostNcDestroy();
  return h != nullptr;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // A child's parent is the client, whose parent is the frame: two GetParent steps.
  HWND client = ::GetParent(m_hWnd);
  return client ? dynamic_cast<CMDIFrameWnd*>(FromHandlePermanent(::GetParent(client))) : nullptr;
}

void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIActivate(m_hWnd);
}

void CMDIChildWnd::MDIMaximize() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIMaximize(m_hWnd);
}

void CMDIChildWnd::MDIRestore() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIRestore(m_hWnd);
}

BOOL CMDIChildWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // Through the client, so that it activates the next child and updates its window list.
  CMDIFrameWnd* frame = GetMDIFrame();
  if (frame && frame->m_hWndMDIClient) {
    ::SendMessageA(frame->m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
    // TRUE as soon as the message is sent; only without a frame or client does the plain window
    // destruction run.
    return TRUE;
  }
  return CWnd::DestroyWindow();
}

void CMDIChildWnd::ActivateFrame(int showCmd) {
  // Read before showing, so the window list is refreshed only on the first show. With showCmd -1,
  // a visible child is just activated.
  const bool wasVisible = IsWindowVisible() != FALSE;
  if (showCmd != -1)
    ShowWindow(showCmd);
  else if (!wasVisible)
    ShowWindow(SW_SHOWNORMAL);
  MDIActivate();
  if (!wasVisible) RefreshWindowMenu();
}

void CMDIChildWnd::RefreshWindowMenu() {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame || !frame->m_hWndMDIClient) return;
  ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
  ::DrawMenuBar(frame->m_hWnd);
}

LRESULT CMDIChildWnd::OnSetText(WPARAM w, LPARAM l) {
  const LRESULT result = DefWindowProc(WM_SETTEXT, w, l);
  // The client lists the children by their titles but does not follow a new
  // one: whoever sets it (a frame may build its own title), the list is
  // made again here.
  RefreshWindowMenu();
  return result;
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWindow activated, CWindow) {
  // Default runs first so the system's activation handling precedes the menu swap.
  Default();
  CMDIFrameWnd* frame = GetMDIFrame();
  if (activate) {
    if (frame) frame->OnUpdateFrameMenu(this);
    if (m_pViewActive) m_pViewActive->OnActivateView(TRUE, m_pViewActive, m_pViewActive);
  } else {
    if (m_pViewActive) m_pViewActive->OnActivateView(FALSE, m_pViewActive, m_pViewActive);
    // A null activated window on deactivation means no child takes over, so the frame's default
    // menu returns.
    if (frame && !activated.m_hWnd) frame->OnUpdateFrameMenu(nullptr);  // the last child went
  }
  if (frame) frame->DelayUpdateFrameTitle();
}

LRESULT CMDIChildWnd::OnSetMessageString(WPARAM w, LPARAM l) {
  CMDIFrameWnd* frame = GetMDIFrame();
  // Forwarded to the MDI frame; 0 when there is none.
  return frame ? frame->SendMessage(WM_SETMESSAGESTRING, w, l) : 0;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
  CDocument* doc = GetActiveDocument();
  if (addToTitle && AddsToTitle() && doc) {
    CString text = doc->GetTitle();
    // For example, "Notes" with m_nWindow 2 gives "Notes:2"; 0 or less adds nothing.
    if (m_nWindow > 0) {
      CString number;
      number.Format(":%d", m_nWindow);
      text += number;
    }
    if (GetWindowText() != text) SetWindowText(text);
  }
  // The frame's title is refreshed too, even when the child's own title was left alone.
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(addToTitle);
}
