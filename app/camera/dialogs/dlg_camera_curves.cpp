/*
 * Runs the camera curves dialog: it builds its controls in code, reads the camera's curve into the
 * group when it opens, and lets the curve editor, the five number fields, Reset and the Curves
 * files change the group's master channel. Every change goes through CurveChanged, which redraws
 * the editor and gives the sample the master curve, and through RefillFields, which rewrites the
 * fields the change touched. m_updating keeps the dialog's own field writes from being read back
 * as typing, and m_inChange stops the editor's change callback from running inside itself. Only
 * OnOK writes to the camera, then may offer the camera capability change behind an optional
 * message box.
 */
#include "app/camera/dialogs/dlg_camera_curves.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/curve/camera_curve_block.h"
#include "app/camera/dialogs/camera_curves_file.h"
#include "app/camera/dialogs/camera_source.h"
#include "app/core/curves/lut_channel.h"
#include "app/core/curves/lut_viewer.h"
#include "app/core/palette_model/curves_values.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/palettes/base/settings_file_ui.h"
#include "app/shell/dialogs/dlg_optional_message_box.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/number_text.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/cmdtarget.h"
#include "clx/resources.h"

namespace {

constexpr UINT kCaption = 9600;
constexpr UINT kUseCurveNow = 9608;
constexpr UINT kDoNotShowAgain = 16539;
constexpr UINT kLoadFilter = 16449;
constexpr UINT kSaveFilter = 16450;
constexpr UINT kInputLabel = 24812;
constexpr UINT kOutputLabel = 24813;
constexpr UINT kSampleCaption = 24814;
constexpr UINT kLoadText = 24815;
constexpr UINT kSaveText = 24816;
constexpr UINT kOk = 16528;
constexpr UINT kCancel = 16529;
constexpr UINT kHelp = 16530;
constexpr UINT kUnlabelled = 0xFFFF;
constexpr shell::SettingId kHideCameraCurvesWarning = 1110;
constexpr int kEditorSide = 260;
// The five fields: output white, output black, input black, gamma, input white (their ids' order).
constexpr UINT kFieldIds[5] = {curves::kFieldOutputWhite, curves::kFieldOutputBlack, curves::kFieldInputBlack,
                               curves::kFieldGamma, curves::kFieldInputWhite};
// The bitmap buttons: the four tools, then Reset.
constexpr UINT kButtonIds[5] = {1008, 1009, 1012, 1010, CDlgCameraCurves::kResetId};
// Bitmap resources for the buttons in kButtonIds order; the last two tools share one bitmap.
constexpr UINT kButtonBitmaps[5] = {153, 209, 210, 210, 151};

// Maps a field's control id to its slot in m_fields and kFieldIds; -1 for any other id, which
// callers use to ignore it.
int FieldIndex(UINT id)
{
    for (int i = 0; i < 5; ++i)
        if (kFieldIds[i] == id)
            return i;
    return -1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCameraCurves, CDlgBase)
    ON_WM_CREATE()
    ON_WM_MOUSEMOVE()
    ON_BN_CLICKED(CDlgCameraCurves::kResetId, OnReset)
    ON_BN_CLICKED(CDlgCameraCurves::kLoadId, OnLoad)
    ON_BN_CLICKED(CDlgCameraCurves::kSaveId, OnSave)
    ON_CONTROL_RANGE(EN_UPDATE, curves::kFieldOutputWhite, curves::kFieldInputWhite, OnFieldUpdate)
    ON_CONTROL_RANGE(EN_KILLFOCUS, curves::kFieldOutputWhite, curves::kFieldInputWhite, OnFieldKillFocus)
END_MESSAGE_MAP()

CDlgCameraCurves::CDlgCameraCurves(CWnd* parent) : CDlgBase(parent)
{
    // Called before any channel is added, so the ranges it sets are in place for the group.
    curves::UseGammaFieldRange();
    // Three coloured channels with ids 1 to 3 are added; the master the dialog edits is found
    // later by id 0 (see Master).
    m_group.SetKind(1);
    m_group.AddChannel(1, {255, 0, 0}, {0, 0, 0}, {255, 0, 0});
    m_group.AddChannel(2, {0, 255, 0}, {0, 0, 0}, {0, 255, 0});
    m_group.AddChannel(3, {0, 0, 255}, {0, 0, 0}, {0, 0, 255});
    SetFixedChannelColours(m_group);
    // Selects the first channel; OnInitDialog selects it again after the camera curve is read in.
    m_group.SelectChannel(0);
}

// Returns a pointer into m_fields, valid for the dialog's life; null when FieldIndex finds no
// slot.
CQzEdit* CDlgCameraCurves::GetField(UINT id)
{
    const int index = FieldIndex(id);
    return index >= 0 ? &m_fields[index] : nullptr;
}

// Null when the group has no tone channel with id 0; every caller checks for that and then does
// nothing.
CQzLutChannel* CDlgCameraCurves::Master() const
{
    return m_group.GetToneChannelById(0);
}

// The curve editor with the output fields on its left and the input fields
// and gamma under it, the read-outs and the tool buttons below; the sample
// on the right with Load and Save; OK, Cancel and Help at the bottom.
int CDlgCameraCurves::OnCreate(CREATESTRUCT* cs)
{
    // When the base fails to create, the window is not built, and any failure below also returns
    // -1, so a dialog is never shown half built.
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing();
    const int charWidth = shell::GetUiCharWidth();
    // Fields hold six characters plus padding: with a character width of 8 and a small gap of 4, a
    // field is 56 wide.
    const int fieldWidth = 6 * charWidth + 2 * gap;
    const uint32_t buttonTexts[] = {kOk, kCancel, kHelp, kLoadText, kSaveText, 0};
    // One width for all five push buttons, from the widest of their texts plus margins.
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttonTexts) + 2 * shell::kLayoutMargin);
    const int preview = CCameraCurvesImage::kPreviewSide;

    // Left block: output fields, editor, input fields, read-outs, tools.
    const int editorX = margin + fieldWidth + gap;
    const int editorY = margin;
    const RECT editorRect = {editorX, editorY, editorX + kEditorSide, editorY + kEditorSide};
    if (!m_editor.Create(shell::kChildWindowStyle | WS_TABSTOP, editorRect, this, kEditorId))
        return -1;
    m_editor.SetLutContainer(this);
    m_editor.SetLutGroup(&m_group);
    m_editor.SetDisplayFlags(0);

    auto addField = [&](UINT id, int x, int y) {
        // Each id passed below is one of kFieldIds, so FieldIndex never returns -1 here.
        CQzEdit& field = m_fields[FieldIndex(id)];
        if (!field.Create(shell::kEditStyle, CRect(x, y, x + fieldWidth, y + rowHeight), this, id))
            return false;
        field.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(shell::GetUiFont()), FALSE);
        // Gamma takes two decimals between the gamma limits; every other field takes whole numbers
        // 0 to 255.
        if (id == curves::kFieldGamma)
            field.SetFloatRange(curves::kGammaMinimum, curves::kGammaMaximum, 2, true);
        else
            field.SetIntRange(0, 255, true);
        return true;
    };
    const int underEditor = editorY + kEditorSide + gap;
    // Output white sits at the editor's top left and output black ends at its bottom; input black,
    // gamma and input white sit under it at left, centre and right. With a field width of 56,
    // gamma starts at editorX + 102.
    if (!addField(curves::kFieldOutputWhite, margin, editorY) ||
        !addField(curves::kFieldOutputBlack, margin, editorY + kEditorSide - rowHeight) ||
        !addField(curves::kFieldInputBlack, editorX, underEditor) ||
        !addField(curves::kFieldGamma, editorX + (kEditorSide - fieldWidth) / 2, underEditor) ||
        !addField(curves::kFieldInputWhite, editorX + kEditorSide - fieldWidth, underEditor))
        return -1;

    int y = underEditor + rowStep;
    const uint32_t readoutLabels[] = {kInputLabel, kOutputLabel, 0};
    const int labelWidth = GetMaxStringWidth(readoutLabels);
    const int readoutWidth = 4 * charWidth;
    int x = editorX;
    // Each read-out sits right of its label; the Output pair starts two gaps after the Input
    // read-out ends.
    AddControl("STATIC", kInputLabel, shell::kLabelStyle, x, y, labelWidth, rowHeight, kUnlabelled);
    AddControl("STATIC", "", shell::kLabelStyle, x + labelWidth + gap, y, readoutWidth, rowHeight, kInputReadoutId);
    x += labelWidth + gap + readoutWidth + 2 * gap;
    AddControl("STATIC", kOutputLabel, shell::kLabelStyle, x, y, labelWidth, rowHeight, kUnlabelled);
    AddControl("STATIC", "", shell::kLabelStyle, x + labelWidth + gap, y, readoutWidth, rowHeight, kOutputReadoutId);

    y += rowStep;
    x = editorX;
    for (int i = 0; i < 5; ++i) {
        CQzButton& button = m_buttons[i];
        // Buttons are made 24 by 24 and then resized to their bitmap, so x advances by each
        // bitmap's real width.
        if (!button.Create(shell::kChildWindowStyle | WS_TABSTOP | BS_OWNERDRAW, CRect(x, y, x + 24, y + 24), this,
                           kButtonIds[i]) ||
            !button.LoadBitmaps(kButtonBitmaps[i], 1, 1, 0, false))
            return -1;
        const CSize size = button.GetBitmapSize();
        button.SetWindowPos(nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        x += size.cx + gap;
    }
    // The left block's bottom is taken as the tool row plus 24, whatever size the bitmaps gave the
    // buttons.
    const int leftBottom = y + 24;

    // Right block: the sample and its caption, Load and Save under it.
    const int previewX = editorX + kEditorSide + 2 * margin;
    AddControl("STATIC", kSampleCaption, shell::kLabelStyle, previewX, margin, preview, rowHeight, kUnlabelled);
    const int previewY = margin + rowStep;
    const RECT previewRect = {previewX, previewY, previewX + preview, previewY + preview};
    if (!m_preview.Create(previewRect, this, kPreviewId))
        return -1;
    y = previewY + preview + margin;
    AddControl("BUTTON", kLoadText, shell::kPushButtonStyle, previewX, y, buttonWidth, rowHeight, kLoadId);
    AddControl("BUTTON", kSaveText, shell::kPushButtonStyle, previewX + buttonWidth + gap, y, buttonWidth, rowHeight,
               kSaveId);

    // The dialog is as wide as the wider of the sample and the Load and Save pair, plus a margin.
    const int width = std::max(previewX + preview, previewX + 2 * buttonWidth + gap) + margin;
    // The bottom row goes under whichever block ends lower.
    y = std::max(leftBottom, y + rowHeight) + margin;
    // OK, Cancel and Help are right-aligned: the row starts three button widths and two gaps left
    // of the right margin.
    x = width - margin - 3 * buttonWidth - 2 * gap;
    AddControl("BUTTON", kOk, shell::kPushButtonStyle | BS_DEFPUSHBUTTON, x, y, buttonWidth, rowHeight, IDOK);
    x += buttonWidth + gap;
    AddControl("BUTTON", kCancel, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, IDCANCEL);
    x += buttonWidth + gap;
    AddControl("BUTTON", kHelp, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, kHelpButtonId);

    FitClientSize(width, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(kCaption));
    return 0;
}

BOOL CDlgCameraCurves::OnInitDialog()
{
    // The wait cursor lasts while the camera is found and its curve read.
    CWaitCursor wait;
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    // Without a camera the dialog closes as cancelled before it is shown.
    if (!source) {
        camdlg::ShowCameraNotFound();
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // A block the camera holds that is no curve leaves the group neutral.
    source->ReadCameraCurve(&m_group);
    // Selected again after the read, which may have changed the group.
    m_group.SelectChannel(0);
    CurveChanged();
    // All bits set, so all five fields are written from the curve read in.
    RefillFields(~0u);
    for (UINT id : kToolIds)
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), FALSE);
    // Focus goes to OK here, which is why FALSE is returned.
    GotoDlgCtrl(::GetDlgItem(m_hWnd, IDOK));
    return FALSE;
}

// The editor and the sample follow the curve.
void CDlgCameraCurves::CurveChanged()
{
    m_editor.Redraw(true);
    if (CQzLutChannel* master = Master())
        m_preview.SetCurve(*master);
}

// `changeBits` comes from the editor's change code or from FieldChangeBit; ~0u rewrites all five
// fields. Fields whose bit is clear keep their text.
void CDlgCameraCurves::RefillFields(uint32_t changeBits)
{
    CQzLutChannel* master = Master();
    if (!master)
        return;
    // The old flag is saved and restored, not cleared, so a call made while the flag is already
    // set leaves it set.
    const bool previous = m_updating;
    // While set, the EN_UPDATE that SetWindowText sends is ignored by OnFieldUpdate, so writing a
    // field never stores its text back into the curve.
    m_updating = true;
    for (int i = 0; i < 5; ++i) {
        const UINT id = kFieldIds[i];
        if (!(changeBits & curves::FieldChangeBit(id)))
            continue;
        const double value = curves::FieldValue(*master, id);
        CQzString text;
        if (id == curves::kFieldGamma) {
            // Gamma is shown with two decimals; the levels are shown as whole numbers, the white
            // ends passing 1.0 to ShownLevel and the black ends 0.0.
            shell::FormatNumber(text, curves::ShownGamma(value), 2, shell::kGroup);
        } else {
            const bool whiteEnd = id == curves::kFieldOutputWhite || id == curves::kFieldInputWhite;
            shell::FormatNumber(text, curves::ShownLevel(value, whiteEnd ? 1.0 : 0.0), 0, shell::kGroup);
        }
        m_fields[i].SetWindowText(static_cast<const char*>(text));
        // A rewritten field is marked valid again, clearing any mark from bad or clamped typing.
        m_fields[i].SetValid(true);
    }
    m_updating = previous;
}

// Runs on each keystroke in one of the five fields, so the curve follows the typing at once.
void CDlgCameraCurves::OnFieldUpdate(UINT id)
{
    CQzLutChannel* master = Master();
    const int index = FieldIndex(id);
    if (m_updating || !master || index < 0)
        return;
    CQzEdit& field = m_fields[index];
    int32_t ok = 0;
    // The last argument is true only for the gamma field.
    const double number = shell::ParseNumber(field.GetWindowText(), &ok, id == curves::kFieldGamma);
    // Text that does not parse is marked invalid and the curve stays as it was.
    if (!ok) {
        field.SetValid(false);
        return;
    }
    // A value that had to be clamped is still stored, but the field is marked invalid until it is
    // rewritten.
    const curves::FieldEdit edit = curves::StoreTypedField(*master, id, number);
    field.SetValid(!edit.clamped);
    CurveChanged();
}

// On leaving a field its text is replaced by the curve's value, so clamped or unparsed text does
// not stay.
void CDlgCameraCurves::OnFieldKillFocus(UINT id)
{
    RefillFields(curves::FieldChangeBit(id));
}

// Resets the master, then redraws and rewrites all fields from it.
void CDlgCameraCurves::OnReset()
{
    if (CQzLutChannel* master = Master())
        master->Reset(true);
    CurveChanged();
    RefillFields(~0u);
}

// ---------------------------------------------------------------- the editor's container

void CDlgCameraCurves::GetStyle(CQzLutEdit&, LutEditStyle& style)
{
    style.windowBackground = ::GetSysColor(COLOR_BTNFACE);
}

// Both coordinates start at -1, so without a master, or with no point being edited, both read-outs
// are blank.
void CDlgCameraCurves::ShowValue(CQzLutEdit&, uint32_t)
{
    double x = -1.0, y = -1.0;
    if (CQzLutChannel* master = Master())
        master->GetEditedValue(&x, &y);
    const int32_t input = curves::PointReadout(x);
    const int32_t output = curves::PointReadout(y);
    if (input < 0 || output < 0) {
        ShowReadouts("", "");
        return;
    }
    // Sixteen bytes hold any int32_t written by "%d" with its sign and terminator.
    char inputText[16], outputText[16];
    std::snprintf(inputText, sizeof inputText, "%d", input);
    std::snprintf(outputText, sizeof outputText, "%d", output);
    ShowReadouts(inputText, outputText);
}

void CDlgCameraCurves::ShowReadouts(const char* input, const char* output)
{
    ::SetDlgItemTextA(m_hWnd, kInputReadoutId, input);
    ::SetDlgItemTextA(m_hWnd, kOutputReadoutId, output);
}

// The change code doubles as the fields' change bits. A change reported while this one is being
// answered is ignored, so refilling and redrawing cannot start another round.
void CDlgCameraCurves::OnChanging(CQzLutEdit&, uint32_t code)
{
    if (m_inChange)
        return;
    m_inChange = true;
    RefillFields(code);
    CurveChanged();
    m_inChange = false;
}

// At the end of an edit only the sample is refreshed; the fields were already rewritten while
// changing.
void CDlgCameraCurves::OnChanged(CQzLutEdit&, uint32_t)
{
    if (CQzLutChannel* master = Master())
        m_preview.SetCurve(*master);
}

// Over the dialog, outside the editor, the read-outs are blank.
void CDlgCameraCurves::OnMouseMove(UINT, CPoint)
{
    ShowReadouts("", "");
}

// ---------------------------------------------------------------- files

// A Curves file keeps only its master curve here, and only one the camera
// can hold; after a message the curve is as it was.
void CDlgCameraCurves::OnLoad()
{
    CString path;
    if (!AskSettingsFilePath(this, true, kLoadFilter, &path))
        return;
    // The file is read into m_group directly; a non-zero message id means it was refused.
    const SettingsFileMessage message = camdlg::ReadCameraCurvesFile(path, m_group);
    if (message.id != 0) {
        ShowSettingsFileMessage(message);
        return;
    }
    CurveChanged();
    RefillFields(~0u);
}

// The whole group is saved, not only its master curve.
void CDlgCameraCurves::OnSave()
{
    CString path;
    if (!AskSettingsFilePath(this, false, kSaveFilter, &path))
        return;
    // A negative size is taken as 0, giving an empty blob.
    std::vector<uint8_t> blob(static_cast<size_t>(std::max(0, m_group.GetSize())));
    m_group.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    ShowSettingsFileMessage(WriteSettingsBlob(path, blob));
}

// ---------------------------------------------------------------- OK

void CDlgCameraCurves::OnOK()
{
    CWaitCursor wait;
    // The camera is looked up again at OK, since it may have gone since the dialog opened; then
    // the dialog closes as cancelled.
    COrlaKavoSource* source = camdlg::GetCameraSource(true);
    if (!source) {
        camdlg::ShowCameraNotFound();
        EndDialog(IDCANCEL);
        return;
    }
    // On a write error the message is shown and the dialog stays open, so the curve is not lost.
    if (camdlg::ShowCameraError(source->WriteCameraCurve(&m_group)))
        return;
    // `hide` starts at 0, so the question is asked unless the setting reads non-zero.
    int32_t hide = 0;
    shell::GetIntSetting(kHideCameraCurvesWarning, &hide);
    if (!source->IsCapability813CAt4() && hide == 0) {
        CDlgOptionalMessageBox box(this);
        box.SetStrings(kUseCurveNow, kDoNotShowAgain, 0);
        box.SetStyle(CDlgOptionalMessageBox::kYesNo);
        box.SetDoNotShowAgain(false);
        // The capability is changed only for an IDOK answer; an error from that change is shown
        // but the dialog still closes as OK, the curve having been written.
        if (box.DoModal() == IDOK)
            camdlg::ShowCameraError(source->SetCapability813CTo4());
        // The "do not show again" choice is kept whatever the answer.
        if (box.IsDoNotShowAgainChecked())
            shell::SetIntSetting(kHideCameraCurvesWarning, 1);
    }
    EndDialog(IDOK);
}
