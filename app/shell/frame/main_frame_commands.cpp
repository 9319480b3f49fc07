// The commands that the main frame executes: palette toggles, the camera
// image window, camera commands, settings files forwarded to the palettes,
// curve channels, shooting, tiling and the status bar.
#include "app/camera/dialogs/dlg_camera_curves.h"
#include "app/camera/dialogs/dlg_camera_date.h"
#include "app/camera/dialogs/dlg_camera_id.h"
#include "app/camera/dialogs/dlg_custom_settings.h"
#include "app/camera/dialogs/dlg_measure_wb.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/frame/main_frame_host.h"
#include "clx/app.h"
#include "clx/doctemplate.h"
#include "clx/document.h"
#include "clx/resource.h"
#include "clx/view.h"

namespace {

// Asks the host with `open` false, so refreshing menus never opens the camera module; without a
// host interface there is never a camera.
bool HasCamera()
{
    IMainFrameHost* host = GetMainFrameHost();
    return host && host->HasKavoSource(false);
}

}  // namespace

// ---------------------------------------------------------------- palette toggles

void CMainFrame::OpenPalette(CToolBase& palette, bool withTarget)
{
    // An open palette is left as it is, so it is neither recreated nor given a new target; a
    // failed Create also stops here, before a window that does not exist gets a target.
    if (palette.IsOpen() || !palette.Create(this))
        return;
    RaisePalettes();
    if (withTarget) {
        PaletteTargetKind kind = kTargetNone;
        CImageRecord* record = nullptr;
        // Kind and record start as none and null, so a call that fills neither leaves the palette
        // with no target.
        GetPaletteTarget(&kind, &record);
        palette.SetTarget(kind, record);
    }
    palette.UpdateWindow();
    SetFocus();
}

// An open palette is closed by destroying its window; a closed one is created and, for all but
// Information and Camera Control, given the current target.
void CMainFrame::TogglePalette(CToolBase& palette, bool withTarget)
{
    if (palette.IsOpen())
        palette.DestroyWindow();
    else
        OpenPalette(palette, withTarget);
}

void CMainFrame::OnToggleUnsharpMask() { TogglePalette(m_wndUnsharpMask, true); }
void CMainFrame::OnToggleCurves() { TogglePalette(m_wndCurves, true); }
void CMainFrame::OnToggleColorAdjust() { TogglePalette(m_wndColorAdjust, true); }
void CMainFrame::OnToggleSizeRes() { TogglePalette(m_wndSizeRes, true); }
void CMainFrame::OnToggleBirdsEye() { TogglePalette(m_wndBirdsEye, true); }
void CMainFrame::OnToggleInformation() { TogglePalette(m_wndInformation, false); }
void CMainFrame::OnToggleCameraControl() { TogglePalette(m_wndCameraControl, false); }
void CMainFrame::OnToggleImageEnhancements() { TogglePalette(m_wndImageEnhancements, true); }
void CMainFrame::OnToggleWBAdjust() { TogglePalette(m_wndWBAdjust, true); }
void CMainFrame::OnToggleExposureAdjust() { TogglePalette(m_wndExposureAdjust, true); }
void CMainFrame::OnToggleNoiseReduction() { TogglePalette(m_wndNoiseReduction, true); }

// Only the ten palettes listed here get a check mark from this handler; any other id returns
// without touching the UI. Camera Control has its own handler, which also disables it.
void CMainFrame::OnUpdateToggle(CCmdUI* ui)
{
    const CToolBase* palette = nullptr;
    switch (ui->m_nID) {
    case ID_VIEW_UNSHARP_MASK: palette = &m_wndUnsharpMask; break;
    case ID_VIEW_CURVES: palette = &m_wndCurves; break;
    case ID_VIEW_COLOR_BALANCE: palette = &m_wndColorAdjust; break;
    case ID_VIEW_SIZE_RES: palette = &m_wndSizeRes; break;
    case ID_VIEW_BIRDS_EYE: palette = &m_wndBirdsEye; break;
    case ID_VIEW_INFORMATION: palette = &m_wndInformation; break;
    case ID_VIEW_IMAGE_ENHANCEMENTS: palette = &m_wndImageEnhancements; break;
    case ID_VIEW_WHITE_BALANCE: palette = &m_wndWBAdjust; break;
    case ID_VIEW_ADVANCED_RAW: palette = &m_wndExposureAdjust; break;
    case ID_VIEW_NOISE_REDUCTION: palette = &m_wndNoiseReduction; break;
    default: return;
    }
    ui->SetCheck(palette->IsOpen() ? 1 : 0);
}

void CMainFrame::OnUpdateCameraControl(CCmdUI* ui)
{
    // Disabled without a camera, but the check still shows whether the palette window is open.
    ui->Enable(HasCamera());
    ui->SetCheck(m_wndCameraControl.IsOpen() ? 1 : 0);
}

// ---------------------------------------------------------------- camera image window

void CMainFrame::OnToggleCameraImage()
{
    // An open camera image window is closed through WM_CLOSE to its frame, so the frame's usual
    // close path runs; a view with no parent frame returns here, neither closed nor reopened.
    if (CView* view = GetCameraImageView()) {
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->SendMessage(WM_CLOSE);
        return;
    }
    OpenCameraImageWindow();
}

void CMainFrame::OpenCameraImageWindow()
{
    CWinApp* app = AfxGetApp();
    CDocTemplate* cameraTemplate = nullptr;
    // The loop stops at the first template with the camera image resource id; null entries are
    // skipped.
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos && !cameraTemplate;) {
        CDocTemplate* candidate = app->GetNextDocTemplate(pos);
        if (candidate && candidate->GetResourceId() == IDR_CAMERA_IMAGE_DOC)
            cameraTemplate = candidate;
    }
    // The application registers the template at start-up; a program without
    // it fails as any window that cannot open does.
    if (!cameraTemplate) {
        AfxMessageBox(IDS_CLX_FAILED_TO_OPEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A null document returns without a message of its own and without storing a view.
    CDocument* doc = cameraTemplate->OpenDocumentFile(nullptr);
    if (!doc)
        return;
    POSITION pos = doc->GetFirstViewPosition();
    // The document's first view is stored, or null when it has none; GetCameraImageView then
    // drives the toggle and its check mark.
    SetCameraImageView(pos ? doc->GetNextView(pos) : nullptr);
}

void CMainFrame::OnUpdateCameraImage(CCmdUI* ui)
{
    ui->SetCheck(GetCameraImageView() ? 1 : 0);
}

// ---------------------------------------------------------------- camera commands

void CMainFrame::OnUpdateCameraCommand(CCmdUI* ui)
{
    // The five dialog handlers below check nothing themselves, so this enabling is their only
    // camera test.
    ui->Enable(HasCamera());
}

void CMainFrame::OnCustomSettings() { CDlgCustomSettings(this).DoModal(); }
void CMainFrame::OnEditCameraCurves() { CDlgCameraCurves(this).DoModal(); }
void CMainFrame::OnSetDateTime() { CDlgCameraDate(this).DoModal(); }
void CMainFrame::OnMeasureWhiteBalance() { CDlgMeasureWB(this).DoModal(); }
void CMainFrame::OnEditCameraId() { CDlgCameraID(this).DoModal(); }

void CMainFrame::OnShoot()
{
    // Checked again because a command can be sent while its menu item is disabled. The shot goes
    // through the palette object even when its window is closed.
    if (HasCamera())
        m_wndCameraControl.Shoot();
}

void CMainFrame::OnAutofocusShoot()
{
    if (HasCamera())
        m_wndCameraControl.AutofocusAndShoot();
}

// The channel index is ID_CURVES_CHANNEL_RGB minus the id: the RGB id gives 0, and id 32764 gives
// 32766 - 32764 = 2. The command is ignored while Curves is closed.
void CMainFrame::OnCurveChannel(UINT id)
{
    // 32766 RGB down to 32763 blue.
    if (m_wndCurves.IsOpen())
        m_wndCurves.SelectChannel(static_cast<int>(ID_CURVES_CHANNEL_RGB - id));
}

// ---------------------------------------------------------------- windows and bars

void CMainFrame::OnWindowTile()
{
    // Every descendant, not only direct children, gets the section reset with wParam 3 before the
    // windows are tiled horizontally.
    CWaitCursor wait;
    SendMessageToDescendants(WM_RESET_VIEW_SECTIONS, 3, 0, true);
    MDITile(MDITILE_HORIZONTAL);
}

bool CMainFrame::OnStatusBarToggle(UINT id)
{
    // The progress window is laid out after the bar is toggled, so it sees the new layout; true
    // reports the command as handled.
    OnBarCheck(id);
    LayoutProgressWindow();
    return true;
}

// ---------------------------------------------------------------- settings files

bool CMainFrame::OnSettingsFile(UINT id)
{
    // Each command goes to the palette object whether or not its window is open. Camera Control
    // and Image Enhancements have no reset here; any id not listed returns false, leaving the
    // command unhandled.
    switch (id) {
    case ID_SETTINGS_USM_LOAD: m_wndUnsharpMask.LoadSettingsFile(); break;
    case ID_SETTINGS_USM_SAVE: m_wndUnsharpMask.SaveSettingsFile(); break;
    case ID_SETTINGS_USM_RESET: m_wndUnsharpMask.ResetSettings(); break;
    case ID_SETTINGS_CURVES_LOAD: m_wndCurves.LoadSettingsFile(); break;
    case ID_SETTINGS_CURVES_SAVE: m_wndCurves.SaveSettingsFile(); break;
    case ID_SETTINGS_CURVES_RESET: m_wndCurves.ResetSettings(); break;
    case ID_SETTINGS_COLOR_LOAD: m_wndColorAdjust.LoadSettingsFile(); break;
    case ID_SETTINGS_COLOR_SAVE: m_wndColorAdjust.SaveSettingsFile(); break;
    case ID_SETTINGS_COLOR_RESET: m_wndColorAdjust.ResetSettings(); break;
    case ID_SETTINGS_SIZE_LOAD: m_wndSizeRes.LoadSettingsFile(); break;
    case ID_SETTINGS_SIZE_SAVE: m_wndSizeRes.SaveSettingsFile(); break;
    case ID_SETTINGS_SIZE_RESET: m_wndSizeRes.ResetSettings(); break;
    case ID_SETTINGS_WB_LOAD: m_wndWBAdjust.LoadSettingsFile(); break;
    case ID_SETTINGS_WB_SAVE: m_wndWBAdjust.SaveSettingsFile(); break;
    case ID_SETTINGS_WB_RESET: m_wndWBAdjust.ResetSettings(); break;
    case ID_SETTINGS_RAW_LOAD: m_wndExposureAdjust.LoadSettingsFile(); break;
    case ID_SETTINGS_RAW_SAVE: m_wndExposureAdjust.SaveSettingsFile(); break;
    case ID_SETTINGS_RAW_RESET: m_wndExposureAdjust.ResetSettings(); break;
    case ID_SETTINGS_NR_LOAD: m_wndNoiseReduction.LoadSettingsFile(); break;
    case ID_SETTINGS_NR_SAVE: m_wndNoiseReduction.SaveSettingsFile(); break;
    case ID_SETTINGS_NR_RESET: m_wndNoiseReduction.ResetSettings(); break;
    case ID_SETTINGS_CAMERA_LOAD: m_wndCameraControl.LoadSettingsFile(); break;
    case ID_SETTINGS_CAMERA_SAVE: m_wndCameraControl.SaveSettingsFile(); break;
    case ID_SETTINGS_ENHANCE_LOAD: m_wndImageEnhancements.LoadSettingsFile(); break;
    case ID_SETTINGS_ENHANCE_SAVE: m_wndImageEnhancements.SaveSettingsFile(); break;
    default: return false;
    }
    return true;
}

void CMainFrame::OnUpdateSettingsFile(CCmdUI* ui)
{
    // m_targetKind is the kind of the last target the frame was given; every kind from
    // kTargetSeveral up counts as several.
    const PaletteTargetKind k = m_targetKind;
    const bool several = k >= kTargetSeveral;
    const bool camera = ui->m_nID == ID_SETTINGS_CAMERA_LOAD || ui->m_nID == ID_SETTINGS_CAMERA_SAVE;
    // A picture whose settings could not be read takes no settings and gives none.
    if (k == kTargetUnread && !camera) {
        ui->Enable(false);
        return;
    }
    // Commands not named in the switch stay enabled: the USM, Curves, Color, Size and Enhancements
    // loads, and the Size reset.
    bool enable = true;
    switch (ui->m_nID) {
    // A save writes one set of settings, so it is disabled whenever the target is several
    // pictures.
    case ID_SETTINGS_USM_SAVE: enable = !several && m_wndUnsharpMask.HasTarget(); break;
    // With several pictures a reset is always offered; with one or none it is offered only when
    // the settings differ from neutral: at least one mask, or any modified flag for Curves and
    // Color (mask ~0u takes all flags).
    case ID_SETTINGS_USM_RESET: enable = several || m_wndUnsharpMask.GetSettings().GetCount() >= 1; break;
    case ID_SETTINGS_CURVES_SAVE: enable = !several && m_wndCurves.HasTarget(); break;
    case ID_SETTINGS_CURVES_RESET: enable = several || m_wndCurves.GetSettings().GetModifiedFlags(~0u) != 0; break;
    case ID_SETTINGS_COLOR_SAVE: enable = !several && m_wndColorAdjust.HasTarget(); break;
    case ID_SETTINGS_COLOR_RESET:
        enable = several || m_wndColorAdjust.GetSettings().GetModifiedFlags(~0u) != 0;
        break;
    case ID_SETTINGS_SIZE_SAVE: enable = !several && m_wndSizeRes.HasTarget(); break;
    case ID_SETTINGS_WB_LOAD: enable = m_wndWBAdjust.CanEdit(); break;
    case ID_SETTINGS_WB_SAVE: enable = !several && m_wndWBAdjust.CanEdit(); break;
    case ID_SETTINGS_WB_RESET:
        // White Balance commands need a palette that can edit; a reset is also offered only when
        // the mode is not 2, the value this palette treats as nothing to reset from.
        enable = several || (m_wndWBAdjust.CanEdit() && m_wndWBAdjust.GetSettings().mode != 2);
        break;
    case ID_SETTINGS_RAW_LOAD: enable = m_wndExposureAdjust.CanEdit(); break;
    case ID_SETTINGS_RAW_SAVE: enable = !several && m_wndExposureAdjust.CanEdit(); break;
    case ID_SETTINGS_RAW_RESET:
        enable = several || (m_wndExposureAdjust.CanEdit() && !m_wndExposureAdjust.GetSettings().IsDefault());
        break;
    case ID_SETTINGS_NR_LOAD: enable = several || m_wndNoiseReduction.HasTarget(); break;
    // Unlike the other saves, this is enabled for every kind up to kTargetOne, and for several
    // pictures only when the palette has a target.
    case ID_SETTINGS_NR_SAVE: enable = k <= kTargetOne || m_wndNoiseReduction.HasTarget(); break;
    case ID_SETTINGS_NR_RESET: {
        const CQzNoiseReduction& nr = m_wndNoiseReduction.GetSettings();
        enable = several ||
                 (m_wndNoiseReduction.HasTarget() && (nr.lineNoiseReduction != 0 || nr.colourNoiseReduction != 0));
        break;
    }
    case ID_SETTINGS_CAMERA_LOAD:
    case ID_SETTINGS_CAMERA_SAVE: enable = HasCamera(); break;
    // The Enhancements save follows the kind alone, not the palette: it is disabled only for
    // several pictures or kinds above them.
    case ID_SETTINGS_ENHANCE_SAVE: enable = k <= kTargetOne; break;
    default: break;
    }
    ui->Enable(enable);
}
