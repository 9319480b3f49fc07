/*
 * Implements the floating palette base. It creates the window at its stored position, keeps
 * windowless labels in three maps keyed by id and draws them in OnPaint, and routes messages on to
 * the main window. PreTranslateMessage forwards Shift and Ctrl to the window under the cursor and
 * menu keys to the main window, then runs the main frame's accelerators before dialog navigation.
 * The right-click menu copies the palette's submenu of the main menu's Settings menu and is
 * tracked with the main window as owner. Help requests map a control or menu item to a topic
 * through the palette-help functions.
 */
#include "app/palettes/base/tool_base.h"

#include "app/palettes/base/label_format.h"
#include "app/palettes/base/palette_help.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/base/palette_table.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/messages.h"
#include "clx/resources.h"

IMPLEMENT_DYNCREATE(CToolBase, CMiniFrameWnd)

BEGIN_MESSAGE_MAP(CToolBase, CMiniFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SYSCOMMAND()
    ON_WM_ACTIVATEAPP()
    ON_WM_CONTEXTMENU()
    ON_WM_HELPINFO()
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

namespace {

HWND MainWindow()
{
    // Null when the application has no main window; every caller then skips what it would have
    // sent there.
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

// The "&Settings" menu of the menu bar: its first entry is a submenu whose
// first command is the camera control's Load.
HMENU FindSettingsMenu(HMENU bar)
{
    // A null bar gives a count of 0, so the loop does not run and the result is null.
    const int count = bar ? ::GetMenuItemCount(bar) : 0;
    for (int i = 0; i < count; ++i) {
        HMENU menu = ::GetSubMenu(bar, i);
        HMENU first = menu ? ::GetSubMenu(menu, 0) : nullptr;
        // Only a submenu whose first item is that command counts; it is compared with
        // kSettingsMenuFirstCommand.
        if (first && ::GetMenuItemID(first, 0) == kSettingsMenuFirstCommand)
            return menu;
    }
    return nullptr;
}

HMENU FindSubmenuStartingWith(HMENU menu, UINT command)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (sub && ::GetMenuItemID(sub, 0) == command)
            return sub;
    }
    return nullptr;
}

}  // namespace

CToolBase::CToolBase(uint32_t positionSettingId_, uint32_t loadCommandId_, uint32_t helpId)
    : positionSettingId(positionSettingId_), loadCommandId(loadCommandId_)
{
    // The help id feeds OnHelpInfo and OnHelpHitTest; 0 makes the hit test answer no topic.
    m_nIDHelp = helpId;
}

CWnd* CToolBase::GetDialogOwner() const
{
    // Not the palette: a dialog disables only its owner, and the main window
    // left usable could close the image whose settings the dialog works on.
    CWnd* owner = IsOpen() ? CWnd::FromHandlePermanent(::GetWindow(m_hWnd, GW_OWNER)) : nullptr;
    return owner ? owner : AfxGetMainWnd();
}

CToolBase::~CToolBase()
{
    // The labels go first, then the window if it is still open.
    ClearLabels();
    // Because PostNcDestroy does nothing, destroying the window from the destructor never deletes
    // the object a second time; OnDestroy still stores the position.
    if (IsOpen())
        DestroyWindow();
}

BOOL CToolBase::CreatePalette(UINT titleStringId, BOOL resizable, CWnd* parent, DWORD style)
{
    const CString title = clx::LoadStr(titleStringId);
    // These defaults stand unless positionSettingId is non-zero, in which case LoadWindowPosition
    // is asked to fill them.
    shell::WindowPositionRecord position{0, 0, 50, 50, 0};
    if (positionSettingId != 0)
        shell::LoadWindowPosition(positionSettingId, &position, false);
    // The stored width and height are turned into edges; for example left 10 with width 50 gives
    // right 60.
    const RECT rect{position.left, position.top, position.left + position.width, position.top + position.height};
    // Resizable palettes get a thick frame and start hidden; the others are visible from creation.
    if (resizable)
        style |= MFS_THICKFRAME;
    else
        style |= WS_VISIBLE;
    return CreateEx(0, nullptr, title, style, rect, parent, 0);
}

BOOL CToolBase::Create(CWnd* parent)
{
    return CreatePalette(0, FALSE, parent, kPaletteStyle);
}

void CToolBase::AddContextMenuItems(CMenu&) {}

void CToolBase::SaveSelectedImageSettings()
{
    IPaletteHost& host = GetPaletteHost();
    // The body is empty: n counts up from 0 until the host reports no such thumbnail, so no
    // selection ends the loop at the first call, and the quiet host always does.
    for (int n = 0; host.SaveSelectedImageSettings(n); ++n) {
    }
}

void CToolBase::SetTarget(int32_t, CImageRecord*) {}

// ---------------------------------------------------------------- labels

void CToolBase::ClearLabels()
{
    labelTexts.clear();
    labelRects.clear();
    labelStyles.clear();
}

void CToolBase::AddLabel(UINT stringId, const RECT& rect, DWORD style)
{
    AddLabelText(stringId, clx::LoadStr(stringId), rect, style);
}

void CToolBase::AddLabelText(UINT id, const char* text, const RECT& rect, DWORD style)
{
    // A null text is stored as empty. Reusing an id replaces all three parts of that label.
    labelTexts[id] = text ? text : "";
    labelRects[id] = rect;
    labelStyles[id] = style;
    // Only an open window is invalidated; otherwise the label is simply stored for later painting.
    if (IsOpen())
        InvalidateRect(&rect, TRUE);
}

void CToolBase::UpdateLabel(UINT id, const char* text, const RECT* rect, DWORD style)
{
    // Unknown ids are ignored, so an update never makes a label whose text has no rectangle.
    if (!HasLabel(id))
        return;
    if (text)
        labelTexts[id] = text;
    if (rect)
        labelRects[id] = *rect;
    if (style != 0)
        labelStyles[id] = style;
    if (IsOpen())
        InvalidateRect(&labelRects[id], TRUE);
}

void CToolBase::ShowLabel(UINT id, bool show)
{
    if (!HasLabel(id))
        return;
    // Visibility is one bit of the style; a hidden label keeps its text and rectangle.
    if (show)
        labelStyles[id] |= kLabelVisible;
    else
        labelStyles[id] &= ~kLabelVisible;
    if (IsOpen())
        InvalidateRect(&labelRects[id], TRUE);
}

CString CToolBase::GetLabelText(UINT id) const
{
    const auto it = labelTexts.find(id);
    return it == labelTexts.end() ? CString() : it->second;
}

DWORD CToolBase::GetLabelStyle(UINT id) const
{
    const auto it = labelStyles.find(id);
    return it == labelStyles.end() ? 0 : it->second;
}

void CToolBase::OnPaint()
{
    // An empty update region returns before BeginPaint, so nothing is drawn.
    if (!::GetUpdateRect(m_hWnd, nullptr, FALSE))
        return;
    CPaintDC dc(m_hWnd);
    // Erasing is done here by filling the paint rectangle with the button-face colour.
    if (dc.m_ps.fErase)
        ::FillRect(dc.m_hDC, &dc.m_ps.rcPaint, ::GetSysColorBrush(COLOR_BTNFACE));
    // Without labels, the font and colours are never selected.
    if (labelTexts.empty())
        return;
    // Font, background mode and text colour are each restored after the loop, in reverse order.
    HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, shell::GetUiFont());
    const int oldMode = ::SetBkMode(dc.m_hDC, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
    for (const auto& [id, text] : labelTexts) {
        // A copy of the rectangle, because DrawTextA takes a writable rectangle; labelStyles[id]
        // reads a style that AddLabelText always set with the text.
        RECT rect = labelRects[id];
        const uint32_t style = labelStyles[id];
        RECT meet;
        // A label is skipped when it is hidden or does not meet the rectangle being repainted.
        if (!(style & kLabelVisible) || !::IntersectRect(&meet, &rect, &dc.m_ps.rcPaint))
            continue;
        ::DrawTextA(dc.m_hDC, text, -1, &rect, LabelDrawFormat(style));
    }
    ::SetTextColor(dc.m_hDC, oldColour);
    ::SetBkMode(dc.m_hDC, oldMode);
    ::SelectObject(dc.m_hDC, oldFont);
}

// ---------------------------------------------------------------- window

int CToolBase::OnCreate(CREATESTRUCT* cs)
{
    // The labels are cleared on creation, so labels added before the window is made are dropped;
    // palettes must add theirs after the window exists.
    ClearLabels();
    if (CMiniFrameWnd::OnCreate(cs) == -1)
        return -1;
    // The sizing entries are greyed here, and OnSysCommand also drops those commands when they
    // arrive another way, such as from the keyboard.
    if (HMENU system = GetSystemMenu(FALSE)) {
        ::EnableMenuItem(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
        ::EnableMenuItem(system, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
        ::EnableMenuItem(system, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
    }
    return 0;
}

void CToolBase::OnDestroy()
{
    // The position is saved before the base OnDestroy runs, while the window still has its
    // rectangle.
    if (positionSettingId != 0)
        shell::SaveWindowPosition(positionSettingId, this);
    CMiniFrameWnd::OnDestroy();
}

void CToolBase::OnSysCommand(UINT command, LPARAM)
{
    // The low four bits of a system command are used by the system itself, so they are masked off
    // before comparing.
    switch (command & 0xFFF0) {
    case SC_MAXIMIZE:
    case SC_MINIMIZE:
    case SC_RESTORE: return;
    default: Default();
    }
}

void CToolBase::OnActivateApp(BOOL active, DWORD)
{
    // After the default handling, the main window is told it was activated by a click, so it
    // behaves as the active window when the application is entered through a palette.
    Default();
    if (active)
        if (HWND main = MainWindow())
            ::PostMessageA(main, WM_ACTIVATE, WA_CLICKACTIVE, 0);
}

// ---------------------------------------------------------------- keys

BOOL CToolBase::PreTranslateMessage(MSG* msg)
{
    const HWND main = MainWindow();
    // The image view changes its cursor on Shift and Ctrl even while a
    // palette has the focus: the key goes to the window under the cursor.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_SHIFT || msg->wParam == VK_CONTROL)) {
        // The message's own cursor point picks the target; the palette and its children are
        // skipped, so its own controls do not get the key twice.
        const HWND under = ::WindowFromPoint(msg->pt);
        if (under && under != m_hWnd && !::IsChild(m_hWnd, under))
            ::PostMessageA(under, msg->message, msg->wParam, msg->lParam);
    }
    // Alt and menu keys belong to the main window's menu bar.
    if (msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP || msg->message == WM_SYSCHAR) {
        if (main) {
            ::SetFocus(main);
            if (::PostMessageA(main, msg->message, msg->wParam, msg->lParam))
                return TRUE;
        }
    }
    if (main) {
        // Only when the main window has a frame object with a default accelerator table are its
        // accelerators tried; they are translated against the main window, so the command goes
        // there.
        CWnd* frame = CWnd::FromHandlePermanent(main);
        CFrameWnd* mainFrame = frame ? frame->AsFrameWnd() : nullptr;
        HACCEL accelerators = mainFrame ? mainFrame->GetDefaultAccelerator() : nullptr;
        if (accelerators && ::TranslateAcceleratorA(main, accelerators, msg))
            return TRUE;
    }
    // Dialog navigation comes after the accelerators, so Tab and the arrow keys move among the
    // palette's own controls.
    if (::IsDialogMessageA(m_hWnd, msg))
        return TRUE;
    return CMiniFrameWnd::PreTranslateMessage(msg);
}

// ---------------------------------------------------------------- right-click menu

bool CToolBase::BuildContextMenu(CMenu& popup)
{
    if (!popup.CreatePopupMenu())
        return false;
    // With loadCommandId 0 there is no submenu to copy, and only the palette's own items are used.
    if (loadCommandId != 0) {
        const HWND main = MainWindow();
        HMENU settings = FindSettingsMenu(main ? ::GetMenu(main) : nullptr);
        HMENU submenu = settings ? FindSubmenuStartingWith(settings, loadCommandId) : nullptr;
        // A missing Settings menu or submenu gives false even when the palette has items of its
        // own.
        if (!submenu)
            return false;
        CMenu source;
        source.Lend(submenu);
        const int count = source.GetMenuItemCount();
        for (int i = 0; i < count; ++i) {
            // Each item is copied by position as its text and command id, so the popup sends the
            // same commands as the main menu.
            const CString text = source.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION);
            popup.AppendMenu(MF_STRING, source.GetMenuItemID(i), text);
        }
    }
    AddContextMenuItems(popup);
    // An empty menu counts as nothing to show.
    return popup.GetMenuItemCount() > 0;
}

void CToolBase::OnContextMenu(CWindow, CPoint point)
{
    // `point` is in screen coordinates, as WM_NCHITTEST expects; right-clicks outside the client
    // area, such as on the caption, get the default handling.
    const LRESULT hit = ::SendMessageA(m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    if (hit != HTCLIENT) {
        Default();
        return;
    }
    CMenu popup;
    if (!BuildContextMenu(popup)) {
        // A palette without a submenu whose menu would be empty gets the default handling; one
        // whose submenu could not be found gets nothing.
        if (loadCommandId == 0)
            Default();
        return;
    }
    // The main window owns the menu: the chosen command reaches the main
    // frame as the menu command does.
    popup.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, MainWindow());
}

// ---------------------------------------------------------------- help

BOOL CToolBase::OnHelpInfo(HELPINFO* info)
{
    uint32_t topic = 0;
    // Controls are looked up by the low 16 bits of their id, and menu items by m_nIDTracking, the
    // last menu id tracked.
    if (info->iContextType == HELPINFO_WINDOW)
        topic = PaletteHelpTopic(m_nIDHelp, static_cast<uint32_t>(info->iCtrlId) & 0xFFFF);
    else if (info->iContextType == HELPINFO_MENUITEM)
        topic = PaletteMenuHelpTopic(m_nIDTracking);
    // TRUE marks the request handled, so it goes no further.
    AfxGetApp()->WinHelp(topic, HELP_CONTEXT);
    return TRUE;
}

LRESULT CToolBase::OnHelpHitTest(WPARAM, LPARAM point)
{
    // A palette with no help id answers 0, meaning no topic.
    if (m_nIDHelp == 0)
        return 0;
    // The halves are read as signed shorts, so negative coordinates keep their sign.
    const POINT client{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    // Invisible children are skipped. When no child is hit, the window itself is returned, and
    // overChild is then false.
    const HWND child = ::ChildWindowFromPointEx(m_hWnd, client, CWP_SKIPINVISIBLE);
    const bool overChild = child && child != m_hWnd;
    const uint32_t id = overChild ? static_cast<uint32_t>(::GetDlgCtrlID(child)) & 0xFFFF : 0;
    return static_cast<LRESULT>(PaletteHitTestTopic(m_nIDHelp, overChild, id));
}

LRESULT CToolBase::OnCommandHelp(WPARAM, LPARAM)
{
    // The command-help request is reported as handled, with no other action.
    return TRUE;
}
