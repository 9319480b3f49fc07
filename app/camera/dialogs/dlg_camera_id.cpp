/*
 * Builds a one-field dialog at run time, fills the field with the ID the camera reports, and
 * writes the edited text back on OK. OnCreate lays out the field and the button row. OnInitDialog
 * reads the ID and closes the dialog if there is no camera or the read fails. OnOK closes only
 * after the camera accepts the new text.
 */
#include "app/camera/dialogs/dlg_camera_id.h"

#include <algorithm>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_dialog_rules.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "clx/resources.h"

namespace {

constexpr UINT kHelpId = 260;
constexpr UINT kCaption = 10290;
constexpr UINT kOk = 16528;
constexpr UINT kCancel = 16529;
constexpr UINT kHelp = 16530;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCameraID, CDlgBase)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CDlgCameraID::CDlgCameraID(CWnd* parent) : CDlgBase(parent)
{
    m_nIDHelp = kHelpId;
}

// The field as wide as its longest text, the buttons under it.
int CDlgCameraID::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const uint32_t buttons[] = {kOk, kCancel, kHelp, 0};
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttons) + 2 * shell::kLayoutMargin);
    const int buttonsWidth = 3 * buttonWidth + 2 * gap;
    // The dialog is at least two characters wider than the longest ID, and never narrower than the
    // three buttons with their gaps.
    const int width = std::max(buttonsWidth, (camdlg::kCameraIdMaxLength + 2) * shell::GetUiCharWidth());

    const RECT field = {margin, margin, margin + width, margin + rowHeight};
    if (!m_text.Create(shell::kChildWindowStyle | WS_TABSTOP | ES_AUTOHSCROLL, field, this, kTextId))
        return -1;
    m_text.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
    // Stops typing past the length the field was sized for.
    m_text.SendMessage(EM_LIMITTEXT, camdlg::kCameraIdMaxLength, 0);

    const int y = margin + rowHeight + margin;
    // The row is placed by the field's right edge, one margin below the field.
    AddButtonRow({{kOk, IDOK}, {kCancel, IDCANCEL}, {kHelp, kHelpButtonId}}, margin + width, y, buttonWidth, gap,
                 rowHeight);

    FitClientSize(width + 2 * margin, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));
    return 0;
}

BOOL CDlgCameraID::OnInitDialog()
{
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        EndDialog(IDCANCEL);
        return FALSE;
    }
    CQzString id;
    if (camdlg::ShowCameraError(source->GetCameraID(&id))) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    m_text.SetWindowText(id);
    GotoDlgCtrl(m_text.m_hWnd);
    // Returns FALSE because focus was already set to the field.
    return FALSE;
}

void CDlgCameraID::OnOK()
{
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        return;
    }
    const CString text = m_text.GetWindowText();
    // A refused ID leaves the dialog open with the text as typed, so it can be edited and tried
    // again.
    if (camdlg::ShowCameraError(source->SetCameraID(text)))
        return;
    EndDialog(IDOK);
}
