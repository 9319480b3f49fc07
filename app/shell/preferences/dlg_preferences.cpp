/*
 * Builds the Preferences dialog: a tab control that holds the pages, with OK, Cancel and Help
 * buttons below it. OnCreate selects the UI font into a window DC so that all measuring uses it.
 * It creates the controls at sizes that fit the largest page and the widest button caption, then
 * shows the start page. Each tab change goes through ShowSelectedPage, which puts the chosen page
 * in place of the shown one. On OK every page is validated before any page stores its values, so
 * one refusal leaves every setting as it was.
 */
#include "app/shell/preferences/dlg_preferences.h"

#include <algorithm>

#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/util/text_measure.h"
#include "clx/resources.h"

namespace {

constexpr UINT kHelpId = 256;
constexpr UINT kTitle = 8192;
constexpr uint32_t kOkText = 16528;
constexpr uint32_t kCancelText = 16529;
constexpr uint32_t kHelpText = 16530;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPreferences, CDlgBase)
    ON_WM_CREATE()
    ON_NOTIFY(TCN_SELCHANGE, CDlgPreferences::kTabId, OnSelChangeTab)
END_MESSAGE_MAP()

CDlgPreferences::CDlgPreferences(CWnd* parent, const PreferencesHost& host)
    : CDlgBase(parent),
      m_pageGeneral(host.setCameraKeepAwake),
      m_pageCms(host.profileFolder),
      m_pages{&m_pageGeneral, &m_pageFiles, &m_pageThumb, &m_pageCurves, &m_pageGrid, &m_pageCms}
{
    m_nIDHelp = kHelpId;
}

// Only an index inside the page range is kept; any other value leaves the current start page. The
// value matters only if it is set before OnCreate, which reads it once to pick the first tab.
void CDlgPreferences::SetStartPage(int index)
{
    if (index >= 0 && index < kPageCount)
        m_startPage = index;
}

int CDlgPreferences::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    // A failed GetDC fails window creation by returning -1. The earlier font is selected back
    // before the DC is released.
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return -1;
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    const bool made = CreateControls(dc);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    if (!made)
        return -1;
    m_tab.SetCurSel(m_startPage);
    ShowSelectedPage();
    return 0;
}

bool CDlgPreferences::CreateControls(HDC dc)
{
    // The page area is the largest width and the largest height over all the pages, taken
    // separately, so the widest page and the tallest page may be two different pages.
    int pageWidth = 0;
    int pageHeight = 0;
    for (CTabPageBase* page : m_pages) {
        const SIZE size = page->GetLayoutSize(dc);
        pageWidth = std::max<int>(pageWidth, size.cx);
        pageHeight = std::max<int>(pageHeight, size.cy);
    }
    const uint32_t captions[] = {kOkText, kCancelText, kHelpText, 0};
    const int buttonWidth = shell::GetMaxStringWidth(dc, captions) + shell::kLayoutCheckPadding;
    const int charWidth = shell::GetUiCharWidth();
    const int lineSpacing = shell::LayoutLineSpacing();
    const int gapLarge = shell::LayoutGapLarge();

    // The client area is wide enough for three buttons with their gaps, and for the page area plus
    // 12. Example: gapLarge 10, buttonWidth 80, charWidth 7 and pageWidth 300 give max(274, 312) =
    // 312, and the tab is then max(308, 308) = 308 wide.
    const int clientWidth = std::max(2 * gapLarge + 3 * buttonWidth + 2 * charWidth, pageWidth + 12);
    const int tabWidth = std::max(pageWidth + 8, clientWidth - 4);
    const int tabHeight = pageHeight + lineSpacing + 5;
    const int clientHeight = lineSpacing + gapLarge + tabHeight + 2 * shell::LayoutGapSmall() + 1;
    const CRect client = GetClientRect();
    // The window is resized only when the current client size differs from the computed one.
    if (client.Width() != clientWidth || client.Height() != clientHeight)
        FitClientSize(clientWidth, clientHeight);
    SetWindowText(clx::LoadStr(kTitle));

    if (!m_tab.Create(shell::kChildWindowStyle | TCS_RAGGEDRIGHT, CRect(2, 1, 2 + tabWidth, 1 + tabHeight), this,
                      kTabId))
        return false;
    // m_pageRect is the area that each page is shown in. ShowSelectedPage uses it every time the
    // tab changes.
    m_pageRect = CTabPageBase::AddPageTabs(m_tab, m_pages, kPageCount, m_hWnd);

    // The buttons sit right-aligned on one row. x starts where the three buttons and the two
    // charWidth gaps between them end gapLarge from the right edge.
    const int buttonTop = clientHeight - gapLarge - lineSpacing;
    int x = clientWidth - 2 * charWidth - 3 * buttonWidth - gapLarge;
    const std::pair<uint32_t, UINT> buttons[] = {{kOkText, IDOK}, {kCancelText, IDCANCEL}, {kHelpText, kHelpButtonId}};
    for (const auto& [text, id] : buttons) {
        // Only OK gets the default-button style, so Enter activates OK.
        const DWORD style = shell::kPushButtonStyle | (id == IDOK ? BS_DEFPUSHBUTTON : 0);
        if (!AddControl("BUTTON", text, style, x, buttonTop, buttonWidth, lineSpacing, id))
            return false;
        x += buttonWidth + charWidth;
    }
    return true;
}

void CDlgPreferences::OnSelChangeTab(NMHDR*, LRESULT* result)
{
    ShowSelectedPage();
    *result = 0;
}

void CDlgPreferences::ShowSelectedPage()
{
    const int selected = m_tab.GetCurSel();
    if (selected < 0 || selected >= kPageCount)
        return;
    // m_shownPage moves only when the switch succeeds. If it fails, the page that is still shown
    // stays recorded and gets replaced the next time.
    if (m_pages[selected]->ShowInPlaceOf(GetPage(m_shownPage), this, m_pageRect))
        m_shownPage = selected;
}

void CDlgPreferences::OnOK()
{
    // A refusing page has said why; the dialog stays on the page it shows.
    for (CTabPageBase* page : m_pages)
        if (!page->Validate())
            return;
    // Storing starts only after every page has passed Validate, so a refusal never leaves the
    // settings half written.
    for (CTabPageBase* page : m_pages)
        page->StoreToSettings();
    CDlgBase::OnOK();
}
