/*
 * Runs the camera clock dialog: it builds a date field and a time field from the user's locale,
 * fills them from the camera's clock when it opens or from the formatters when "Use Current" is
 * pressed, and on Set parses both, checks the date and writes the clock. A failed parse or a
 * camera error keeps the dialog open; only a camera missing when it opens, or a failed clock read,
 * closes it as cancelled.
 */
#include "app/camera/dialogs/dlg_camera_date.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/camera_dialog_rules.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/date_time.h"
#include "clx/app.h"
#include "clx/resources.h"

namespace {

constexpr UINT kHelpId = 259;
constexpr UINT kCaption = 9664;
constexpr UINT kDateLabel = 9665;
constexpr UINT kTimeLabel = 9666;
constexpr UINT kUseCurrent = 9667;
constexpr UINT kSet = 9668;
constexpr UINT kDateInvalid = 9669;
constexpr UINT kTimeInvalid = 9670;
constexpr UINT kCancel = 16529;
constexpr UINT kHelp = 16530;
constexpr UINT kUnlabelled = 0xFFFF;

// The buffer holds 16 characters; when the locale query fails the text is empty rather than
// undefined.
std::string LocaleText(LCTYPE type)
{
    char text[16] = "";
    if (!::GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text))
        text[0] = '\0';
    return text;
}

// A picture literal: '%' stands for itself only doubled.
std::string PictureLiteral(const std::string& text)
{
    std::string literal;
    for (char c : text) {
        literal += c;
        if (c == '%')
            literal += '%';
    }
    return literal;
}

// Both fields are written from the same `when`, so date and time always come from one moment.
void ShowDateTime(CEditPic& date, CEditPic& time, const shell::QzDateTime* when)
{
    CQzString text;
    shell::FormatDate(text, true, when);
    date.SetText(text, true, false);
    shell::FormatTime(text, true, when);
    time.SetText(text, true, false);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCameraDate, CDlgBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CDlgCameraDate::kUseCurrentId, OnUseCurrent)
END_MESSAGE_MAP()

CDlgCameraDate::CDlgCameraDate(CWnd* parent) : CDlgBase(parent)
{
    // Help for this dialog uses this id.
    m_nIDHelp = kHelpId;
}

// Two rows of label and field, the "Use Current" button under them, then
// Set, Cancel and Help.
int CDlgCameraDate::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing();

    const uint32_t labels[] = {kDateLabel, kTimeLabel, 0};
    const int labelWidth = GetMaxStringWidth(labels);
    // Room for the widest date the locale writes, and some.
    CQzString sample;
    // The sample date is formatted only to measure its width; six more character widths are added
    // for room.
    const shell::QzDateTime wide = {2088, 11, 28, 23, 58, 0, 0};
    shell::FormatDate(sample, true, &wide);
    const int fieldWidth = MeasureText(sample).cx + 6 * shell::GetUiCharWidth();
    const uint32_t buttons[] = {kSet, kCancel, kHelp, 0};
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttons) + 2 * shell::kLayoutMargin);
    const int buttonsWidth = 3 * buttonWidth + 2 * gap;
    const uint32_t useCurrent[] = {kUseCurrent, 0};
    const int useCurrentWidth = GetMaxStringWidth(useCurrent) + 2 * shell::kLayoutMargin;
    // Every row is as wide as the widest of the label and field row, the button row and the "Use
    // Current" button.
    const int width = std::max({labelWidth + gap + fieldWidth, buttonsWidth, useCurrentWidth});

    // The fields stretch from the label's end to the right margin, so both share the width found
    // above.
    const RECT dateRect = {margin + labelWidth + gap, margin, margin + width, margin + rowHeight};
    AddControl("STATIC", kDateLabel, shell::kLabelStyle, margin, margin, labelWidth, rowHeight, kUnlabelled);
    if (!m_date.Create(shell::kChildWindowStyle | WS_TABSTOP, dateRect, this, kDateId) || !m_date.SetDatePicture())
        return -1;
    int y = margin + rowStep;
    const RECT timeRect = {margin + labelWidth + gap, y, margin + width, y + rowHeight};
    AddControl("STATIC", kTimeLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, kUnlabelled);
    // Two "%0" codes on each side of the locale's time separator, the separator made literal; with
    // ":" the picture is "%0%0:%0%0".
    const std::string timePicture = "%0%0" + PictureLiteral(LocaleText(LOCALE_STIME)) + "%0%0";
    if (!m_time.Create(shell::kChildWindowStyle | WS_TABSTOP, timeRect, this, kTimeId) ||
        !m_time.SetPicture(timePicture.c_str()))
        return -1;
    y += rowStep;
    // "Use Current" is right-aligned under the fields.
    AddControl("BUTTON", kUseCurrent, shell::kPushButtonStyle, margin + width - useCurrentWidth, y, useCurrentWidth,
               rowHeight, kUseCurrentId);
    y += rowStep + margin;
    // The button row ends at the right margin, one margin below "Use Current".
    AddButtonRow({{kSet, IDOK}, {kCancel, IDCANCEL}, {kHelp, kHelpButtonId}}, margin + width, y, buttonWidth, gap,
                 rowHeight);

    FitClientSize(width + 2 * margin, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));
    return 0;
}

BOOL CDlgCameraDate::OnInitDialog()
{
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // A failed clock read is shown and the dialog closes as cancelled.
    KavoDateTime clock = {};
    if (camdlg::ShowCameraError(source->GetCameraClock(&clock))) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // The camera's clock gives no seconds here, so they are 0.
    const shell::QzDateTime when = {clock.year, clock.month, clock.day, clock.hour, clock.minute, 0, 0};
    ShowDateTime(m_date, m_time, &when);
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    return FALSE;
}

void CDlgCameraDate::OnUseCurrent()
{
    // No time is passed, so both fields take whatever the formatters give for no argument.
    ShowDateTime(m_date, m_time, nullptr);
}

void CDlgCameraDate::OnOK()
{
    CString text;
    m_date.GetText(text, true);
    const std::string order = LocaleText(LOCALE_IDATE);
    // Only a one-digit locale value becomes the order number, e.g. "1" gives 1; an empty or longer
    // value gives -1.
    const int orderNumber = order.size() == 1 && order[0] >= '0' && order[0] <= '9' ? order[0] - '0' : -1;
    const camdlg::CameraDate date =
        camdlg::ParseCameraDate(static_cast<const char*>(text), orderNumber, LocaleText(LOCALE_SDATE).size());
    // Bad dates and times leave the dialog open for correction, and the camera is looked up only
    // after both parse.
    if (!camdlg::IsValidCameraDate(date)) {
        AfxMessageBox(kDateInvalid, MB_OK);
        return;
    }
    m_time.GetText(text, true);
    camdlg::CameraTime time;
    if (!camdlg::ParseCameraTime(static_cast<const char*>(text), &time)) {
        AfxMessageBox(kTimeInvalid, MB_OK);
        return;
    }
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    // Unlike at opening, a missing camera here keeps the dialog open.
    if (!source) {
        camdlg::ShowCameraNotFound();
        return;
    }
    // On a clock write error the message is shown and the dialog stays open.
    const KavoDateTime clock = camdlg::MakeCameraClock(date, time);
    if (camdlg::ShowCameraError(source->SetCameraClock(&clock)))
        return;
    EndDialog(IDOK);
}
