/*
 * Supplies what every tab page shares: creating the page from an in-memory empty dialog template,
 * showing it in place of the previous page, measuring its size once, and making controls in the
 * user-interface font. A host calls AddPageTabs once to get the display area, then ShowInPlaceOf
 * on each tab change. The first show creates, centres, enables and loads the page, and later shows
 * only swap visibility, so edits survive tab changes. The camera page base adds help lookups keyed
 * on the page's help identifier and the control under the pointer or asked about.
 */
#include "app/shell/preferences/tab_page_base.h"

#include <new>
#include <string_view>

#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/app.h"
#include "clx/controls.h"
#include "clx/geometry.h"
#include "clx/messages.h"
#include "clx/resources.h"

namespace {

// A standard template header and its empty menu, class and title words.
constexpr size_t kTemplateWords = 12;
// The page starts disabled; ShowInPlaceOf enables it once it has been placed and loaded.
constexpr DWORD kPageStyle = WS_CHILD | WS_DISABLED | WS_CLIPCHILDREN;  // 0x4A000000

}  // namespace

bool CTabPageBase::ShowInPlaceOf(CTabPageBase* shown, CWnd* host, const RECT& area)
{
    // The outgoing page is told first and then hidden.
    if (shown) {
        shown->OnActivatePage(FALSE);
        shown->ShowWindow(SW_HIDE);
    }
    // Only the first show creates, places and loads the page; later shows skip all of this, so
    // values typed earlier stay.
    if (!m_hWnd && CreatePage(host)) {
        const SIZE size = GetLayoutSize(nullptr);
        // Centred: in an area 400 wide, a page 300 wide starts 50 in; a page wider than the area
        // starts left of it.
        const int left = area.left + (area.right - area.left - size.cx) / 2;
        const int top = area.top + (area.bottom - area.top - size.cy) / 2;
        SetWindowPos(nullptr, left, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        EnableWindow(TRUE);
        LoadFromSettings();
    }
    // When creation failed the previous page stays hidden and nothing is shown.
    if (!m_hWnd)
        return false;
    OnActivatePage(TRUE);
    ShowWindow(SW_SHOW);
    return true;
}

RECT CTabPageBase::AddPageTabs(CTabCtrl& tab, CTabPageBase* const* pages, int count, HWND host)
{
    tab.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
    for (int i = 0; i < count; ++i)
        tab.InsertItem(i, clx::LoadStr(pages[i]->GetTitleId()));
    CRect display = tab.GetWindowRect();
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&display), 2);
    // FALSE turns the window rectangle into the display area inside it.
    tab.AdjustRect(FALSE, &display);
    return display;
}

BOOL CTabPageBase::CreatePage(CWnd* parent)
{
    // Allocated as DWORDs so the template has the DWORD alignment it needs: six DWORDs hold the
    // twelve WORDs.
    auto* memory = new (std::nothrow) DWORD[kTemplateWords / 2];
    if (!memory)
        return FALSE;
    auto* words = reinterpret_cast<WORD*>(memory);
    for (size_t i = 0; i < kTemplateWords; ++i)
        words[i] = 0;
    auto* header = reinterpret_cast<DLGTEMPLATE*>(memory);
    header->style = kPageStyle;
    // A nominal size; ShowInPlaceOf sets the measured size in pixels.
    header->cx = 50;
    header->cy = 50;
    const BOOL created = CreateIndirect(header, parent);
    // The template is needed only during creation, so it is freed once CreateIndirect returns.
    delete[] memory;
    return created;
}

void CTabPageBase::ForwardToParent()
{
    // The message is posted, so the host handles it after the current handler returns.
    const MSG* message = GetCurrentMessage();
    HWND parent = ::GetParent(m_hWnd);
    if (message && parent)
        ::PostMessageA(parent, message->message, message->wParam, message->lParam);
}

SIZE CTabPageBase::GetLayoutSize(HDC dc)
{
    // A width of 0 means not yet measured; a MeasureLayout answering width 0 is measured again on
    // each call.
    if (m_layoutWidth == 0) {
        HDC own = nullptr;
        HGDIOBJ previous = nullptr;
        if (!dc) {
            own = ::GetDC(m_hWnd);
            // Measuring in the font the controls use keeps the widths true to what is drawn; the
            // old font goes back before the context is released.
            previous = ::SelectObject(own, shell::GetUiFont());
            dc = own;
        }
        const SIZE size = MeasureLayout(dc);
        if (own) {
            ::SelectObject(own, previous);
            ::ReleaseDC(m_hWnd, own);
        }
        m_layoutWidth = size.cx;
        m_layoutHeight = size.cy;
    }
    return SIZE{m_layoutWidth, m_layoutHeight};
}

HWND CTabPageBase::AddControl(const char* className, const char* text, DWORD style, int x, int y, int width,
                              int height, UINT id, DWORD exStyle)
{
    // A child's identifier travels in the menu argument.
    HWND control = ::CreateWindowExA(exStyle, className, text, style, x, y, width, height, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(),
                                     nullptr);
    UseUiFont(control);
    return control;
}

HWND CTabPageBase::AddControl(const char* className, UINT textId, DWORD style, int x, int y, int width, int height,
                              UINT id, DWORD exStyle)
{
    return AddControl(className, clx::LoadStr(textId), style, x, y, width, height, id, exStyle);
}

void CTabPageBase::UseUiFont(HWND control) const
{
    if (control)
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
}

bool CTabPageBase::AddDropList(CQzComboBox& combo, int x, int y, int width, int lines, UINT id)
{
    // The closed list is as high as a field; its items fit the font.
    combo.m_itemHeight = shell::LayoutEditHeight() - 6;
    const int height = shell::LayoutEditHeight() + lines * combo.m_itemHeight + 2;
    if (!combo.Create(shell::kDropListStyle | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CRect(x, y, x + width, y + height),
                      this, id))
        return false;
    UseUiFont(combo.m_hWnd);
    return true;
}

bool CTabPageBase::AddNumberField(CQzEdit& edit, int x, int y, int width, UINT id)
{
    if (!edit.Create(shell::kEditStyle, CRect(x, y, x + width, y + shell::LayoutEditHeight()), this, id))
        return false;
    UseUiFont(edit.m_hWnd);
    return true;
}

int CTabPageBase::TextWidth(HDC dc, const char* text)
{
    SIZE size{};
    // A null text measures as empty, width 0.
    const std::string_view view(text ? text : "");
    ::GetTextExtentPoint32A(dc, view.data(), static_cast<int>(view.size()), &size);
    return size.cx;
}

int CTabPageBase::TextWidth(HDC dc, UINT textId)
{
    return TextWidth(dc, clx::LoadStr(textId));
}

BEGIN_MESSAGE_MAP(CCameraTabPageBase, CTabPageBase)
    ON_MESSAGE(WM_HELP, OnHelp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

LRESULT CCameraTabPageBase::OnHelp(WPARAM, LPARAM info)
{
    const auto* help = reinterpret_cast<const HELPINFO*>(info);
    // No control named asks for the page's own topic.
    const UINT control = help ? static_cast<UINT>(help->iCtrlId) : 0;
    const DWORD_PTR topic =
        control ? shell::ControlHelpTopic(m_nIDHelp, control) : shell::DialogHelpTopic(m_nIDHelp);
    AfxGetApp()->WinHelp(topic, HELP_CONTEXT);
    return TRUE;
}

LRESULT CCameraTabPageBase::OnHelpHitTest(WPARAM, LPARAM point)
{
    // Answering 0 tells the caller there is no help for this page.
    if (m_nIDHelp == 0)
        return 0;
    // The point is split into signed halves so negative coordinates keep their sign.
    const POINT at{static_cast<short>(LOWORD(point)), static_cast<short>(HIWORD(point))};
    HWND child = ::ChildWindowFromPointEx(m_hWnd, at, CWP_SKIPINVISIBLE);
    // The page itself or no child gives 0; a control with the default identifier 0xFFFF counts as
    // none, so both get the page's topic.
    const int id = child && child != m_hWnd ? ::GetDlgCtrlID(child) : 0;
    if (id == 0 || id == 0xFFFF)
        return shell::DialogHelpTopic(m_nIDHelp);
    return shell::ControlHelpTopic(m_nIDHelp, static_cast<UINT>(id));
}
