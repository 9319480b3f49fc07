/*
 * Shows a modal question with Yes, No and Cancel buttons, plus Yes to All and No to All when the
 * mode is 0, and returns the answer pressed rather than the dialog's own end code. OnCreate builds
 * the label and the button row at run time, and OnInitDialog makes No the default and focused
 * button. Each button's handler stores its answer through Answer, which ends the dialog, and
 * DoModal then returns that stored answer.
 */
#include "app/shell/save/dlg_yes_no.h"

#include <algorithm>

#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/resources.h"

namespace {

constexpr UINT kAppTitle = 128;
constexpr uint32_t kYesText = 16531;
constexpr uint32_t kNoText = 16533;
constexpr uint32_t kCancelText = 16529;
constexpr uint32_t kYesToAllText = 16720;
constexpr uint32_t kNoToAllText = 16721;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgYesNo, CDlgBase)
    ON_WM_CREATE()
    ON_COMMAND(CDlgYesNo::kYesId, OnYes)
    ON_COMMAND(CDlgYesNo::kYesToAllId, OnYesToAll)
    ON_COMMAND(CDlgYesNo::kNoId, OnNo)
    ON_COMMAND(CDlgYesNo::kNoToAllId, OnNoToAll)
END_MESSAGE_MAP()

CDlgYesNo::CDlgYesNo(CWnd* parent) : CDlgBase(parent) {}

INT_PTR CDlgYesNo::DoModal()
{
    // A dialog that never came up answers Cancel, never "No" (which IDCANCEL's 2 would read as).
    m_answer = kCancel;
    CDlgBase::DoModal();
    return m_answer;
}

// The question over the row of buttons, every button as wide as the widest text.
int CDlgYesNo::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    // Only mode 0 adds the two to-all buttons; every other value gives three buttons.
    const bool toAll = m_mode == 0;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();

    const uint32_t threeTexts[] = {kYesText, kNoText, kCancelText, 0};
    const uint32_t fiveTexts[] = {kYesText, kYesToAllText, kNoText, kNoToAllText, kCancelText, 0};
    const int buttonWidth =
        shell::LayoutMinSize(GetMaxStringWidth(toAll ? fiveTexts : threeTexts) + 2 * shell::kLayoutMargin);
    const int buttonCount = toAll ? 5 : 3;
    // With 5 buttons 80 wide and a gap of 4, the row is 5 * 80 + 4 * 4 = 416.
    const int rowWidth = buttonCount * buttonWidth + (buttonCount - 1) * gap;

    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The question wraps at half the work area's width, or at the row's width when the row is
    // wider.
    const int wrapWidth = std::max(rowWidth, static_cast<int>((work.right - work.left) / 2));
    const SIZE text = MeasureText(m_text.c_str(), wrapWidth);
    const int width = std::max(rowWidth, static_cast<int>(text.cx)) + 2 * margin;

    AddControl("STATIC", m_text.c_str(), shell::kWrappedLabelStyle, margin, margin, static_cast<int>(text.cx),
               static_cast<int>(text.cy), 0xFFFF);
    const int y = margin + static_cast<int>(text.cy) + margin;
    // The row is centred, so x starts at half the space left beside it, and add moves x one button
    // and one gap to the right after each button.
    int x = (width - rowWidth) / 2;
    const auto add = [&](uint32_t textId, DWORD style, UINT id) {
        AddControl("BUTTON", textId, shell::kPushButtonStyle | style, x, y, buttonWidth, rowHeight, id);
        x += buttonWidth + gap;
    };
    // WS_GROUP on the first button starts the row's group; the buttons follow in the order Yes,
    // Yes to All, No, No to All, Cancel.
    add(kYesText, WS_GROUP, kYesId);
    if (toAll)
        add(kYesToAllText, 0, kYesToAllId);
    add(kNoText, BS_DEFPUSHBUTTON, kNoId);
    if (toAll)
        add(kNoToAllText, 0, kNoToAllId);
    add(kCancelText, 0, IDCANCEL);
    FitClientSize(width, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kAppTitle));
    return 0;
}

BOOL CDlgYesNo::OnInitDialog()
{
    CenterWindow();
    SendMessage(DM_SETDEFID, kNoId);
    GotoDlgCtrl(::GetDlgItem(m_hWnd, kNoId));
    // FALSE because the focus was already put on No; TRUE would have the system set the focus
    // itself.
    return FALSE;
}

void CDlgYesNo::Answer(int answer)
{
    m_answer = answer;
    // Only Cancel ends with IDCANCEL; the answer itself reaches the caller through DoModal, not
    // through this end code.
    EndDialog(answer == kCancel ? IDCANCEL : IDOK);
}

void CDlgYesNo::OnCancel()
{
    Answer(kCancel);
}
