/*
 * Runs code-built dialogs modally: DoModal fills a heap buffer with a dialog template that has no
 * controls and hands it to the framework. OnCreate then gives the dialog the user-interface font,
 * so the measuring helpers and AddControl give derived OnCreate handlers text sizes and controls
 * in that same font. The message map sends the Help button, F1 requests and help hit tests to
 * topics derived from m_nIDHelp. The template buffer lives as long as the object and is refilled
 * on every DoModal call.
 */
#include "app/shell/dialogs/dlg_base.h"

#include <new>

#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/util/text_measure.h"
#include "clx/app.h"
#include "clx/messages.h"
#include "clx/resources.h"

namespace {

// Header (18 bytes) and the words for no menu, the default class and an empty title.
constexpr size_t kTemplateWords = 12;
// Twelve words are six DWORDs, so the buffer allocated with this count holds every word
// FillTemplate writes.
constexpr size_t kTemplateDwords = kTemplateWords / 2;

// Zeroes every word first so that the three trailing words read as empty, then writes the header;
// cdit stays 0 because derived dialogs create their controls in OnCreate.
void FillTemplate(DWORD* memory)
{
    auto* words = reinterpret_cast<WORD*>(memory);
    for (size_t i = 0; i < kTemplateWords; ++i)
        words[i] = 0;
    auto* header = reinterpret_cast<DLGTEMPLATE*>(memory);
    header->style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    header->dwExtendedStyle = 0;
    header->cdit = 0;
    header->x = 0;
    header->y = 0;
    // This initial size is replaced once a derived OnCreate calls FitClientSize.
    header->cx = 50;
    header->cy = 50;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgBase, CDialog)
    ON_WM_CREATE()
    ON_COMMAND(CDlgBase::kHelpButtonId, OnHelpButton)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

CDlgBase::CDlgBase(CWnd* parent)
    : m_pTemplate(new (std::nothrow) DWORD[kTemplateDwords]), m_pParent(parent)
{
}

CDlgBase::~CDlgBase()
{
    delete[] m_pTemplate;
}

INT_PTR CDlgBase::DoModal()
{
    // The nothrow allocation in the constructor leaves the pointer null on failure, and the dialog
    // then reports Cancel without appearing.
    if (!m_pTemplate)
        return IDCANCEL;
    FillTemplate(m_pTemplate);
    if (!InitModalIndirect(reinterpret_cast<const DLGTEMPLATE*>(m_pTemplate), m_pParent))
        return IDCANCEL;
    const INT_PTR result = CDialog::DoModal();
    // CDialog::DoModal returns -1 when the window cannot be created; folding that into IDCANCEL
    // gives callers a single failure code.
    return result == -1 ? IDCANCEL : result;
}

int CDlgBase::OnCreate(CREATESTRUCT*)
{
    // Default runs the standard creation first; the font is set afterwards so that measurements in
    // a derived OnCreate use it, and FALSE skips a redraw of a window not yet shown.
    if (Default() == -1)
        return -1;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
    return 0;
}

HWND CDlgBase::AddControl(const char* className, const char* text, DWORD style, int x, int y, int width,
                          int height, UINT id, DWORD exStyle)
{
    // The control id travels in the HMENU argument, as child windows require, and each control is
    // sent the UI font explicitly rather than relying on the dialog's.
    HWND control = ::CreateWindowExA(exStyle, className, text, style, x, y, width, height, m_hWnd,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(),
                                     nullptr);
    if (control)
        ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
    return control;
}

HWND CDlgBase::AddControl(const char* className, UINT textId, DWORD style, int x, int y, int width, int height,
                          UINT id, DWORD exStyle)
{
    return AddControl(className, clx::LoadStr(textId), style, x, y, width, height, id, exStyle);
}

void CDlgBase::AddButtonRow(std::initializer_list<RowButton> buttons, int right, int y, int width, int gap,
                            int height)
{
    const int count = static_cast<int>(buttons.size());
    // Left edge of the first button, chosen so the last one ends at right: 3 buttons 80 wide and 6
    // apart with right 300 start at 300 - 240 - 12 = 48.
    int x = right - count * width - (count - 1) * gap;
    DWORD style = shell::kPushButtonStyle | BS_DEFPUSHBUTTON;
    for (const RowButton& button : buttons) {
        AddControl("BUTTON", button.textId, style, x, y, width, height, button.id);
        // Only the first button keeps BS_DEFPUSHBUTTON.
        style = shell::kPushButtonStyle;
        x += width + gap;
    }
}

int CDlgBase::GetMaxStringWidth(const uint32_t* ids) const
{
    // The UI font is selected into the window DC only for the measurement, and the previous object
    // is restored before the DC is released.
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    const int width = shell::GetMaxStringWidth(dc, ids);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    return width;
}

SIZE CDlgBase::MeasureText(const char* text, int width) const
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ previous = ::SelectObject(dc, shell::GetUiFont());
    // A width of zero or less means a single line: the rectangle starts 0 wide and DT_CALCRECT
    // widens it. A positive width makes DrawText wrap and report the height needed. Null text is
    // measured as empty.
    RECT bounds{0, 0, width > 0 ? width : 0, 0};
    const UINT format = DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    ::DrawTextA(dc, text ? text : "", -1, &bounds, format);
    ::SelectObject(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    return SIZE{bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void CDlgBase::FitClientSize(int width, int height)
{
    const CRect client = GetClientRect();
    const CRect window = GetWindowRect();
    // Adds the frame (window minus client) to the wanted client size: a 216x140 window with a
    // 200x100 client, asked for 300x150, becomes 316x190.
    SetWindowPos(nullptr, 0, 0, window.Width() + width - client.Width(), window.Height() + height - client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgBase::OnHelpButton()
{
    AfxGetApp()->WinHelp(shell::DialogHelpTopic(m_nIDHelp), HELP_CONTEXT);
}

// F1: the request's own topic, else the focused control's, else the dialog's.
LRESULT CDlgBase::OnCommandHelp(WPARAM, LPARAM helpId)
{
    DWORD_PTR topic = static_cast<DWORD_PTR>(helpId);
    // A nonzero lParam already names a topic and is used as it is.
    if (topic == 0) {
        if (m_nIDHelp == 0)
            return FALSE;
        topic = shell::DialogHelpTopic(m_nIDHelp);
        // The dialog's own child, also when the focus is inside it (a combo box's edit).
        HWND control = ::GetFocus();
        // Climbs from the focused window to this dialog's direct child; the result is null when
        // the focus lies outside the dialog.
        while (control && ::GetParent(control) != m_hWnd)
            control = ::GetParent(control);
        if (control) {
            const UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
            // The Help button and controls with id 0xFFFF keep the dialog's own topic.
            if (id != kHelpButtonId && id != 0xFFFF)
                topic = shell::ControlHelpTopic(m_nIDHelp, id);
        }
    }
    AfxGetApp()->WinHelp(topic, HELP_CONTEXT);
    return TRUE;
}

LRESULT CDlgBase::OnHelpHitTest(WPARAM, LPARAM)
{
    // Returns zero when the dialog has no help id.
    return m_nIDHelp ? shell::DialogHelpTopic(m_nIDHelp) : 0;
}
