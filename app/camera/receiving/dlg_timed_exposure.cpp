/*
 * Shows the setup dialog for a camera time lapse: three check boxes (process and save, autofocus
 * each shot, keep shooting), a shot count and a delay split into hours, minutes and seconds.
 * OnInitDialog fills the controls from the stored "TimedExposure" settings and runs the change
 * handlers so the shots field, the OK caption and its enabled state match them. OnOK stores the
 * entered values, optionally opens the auto-save settings dialog, then checks in turn for a
 * camera, disk room and the shutter against the delay before closing with IDOK.
 * FillTimedExposureSettings turns the stored values into an AutoSaveSettings record.
 */
#include "app/camera/receiving/dlg_timed_exposure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/procset/palette_settings_file.h"
#include "app/core/record/image_record.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/batch/load_auto_save_settings.h"
#include "app/shell/batch/shot_estimate.h"
#include "app/shell/dialogs/disk_free_space.h"
#include "app/shell/dialogs/dlg_auto_save.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/camera/receiving/receiving_host.h"
#include "app/camera/receiving/receiving_texts.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/file_names.h"
#include "clx/app.h"
#include "clx/resources.h"

namespace ids = receiving_ids;

namespace {

// The "TimedExposure" settings.
constexpr shell::SettingId kSetContinuous = 1201;
constexpr shell::SettingId kSetShots = 1202;
constexpr shell::SettingId kSetHours = 1203;
constexpr shell::SettingId kSetMinutes = 1204;
constexpr shell::SettingId kSetSeconds = 1205;
constexpr shell::SettingId kSetAutofocus = 1206;
constexpr shell::SettingId kSetAutoSave = 1207;
// Where the pictures go, and the profiles that TIFF and JPEG files carry.
constexpr shell::SettingId kSetThumbnailFolder = 1046;
constexpr shell::SettingId kSetDestinationPath = 1153;
constexpr shell::SettingId kSetRgbProfile = 1065;
constexpr shell::SettingId kSetCmykProfile = 1047;

constexpr uint32_t kCancelText = 16529;
constexpr uint32_t kHelpText = 16530;

// The value starts at 0, so a setting that GetIntSetting leaves unfilled reads as 0.
int32_t ReadInt(shell::SettingId id)
{
    int32_t value = 0;
    shell::GetIntSetting(id, &value);
    return value;
}

std::string ReadString(shell::SettingId id)
{
    CQzString text;
    shell::GetStringSetting(id, text);
    return static_cast<const char*>(text);
}

// Returns 0 for an empty path, a path whose attributes cannot be read, or a folder; otherwise it
// joins the two 32-bit halves, e.g. high 1 and low 16 give 4294967312.
uint64_t FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The root whose free space counts: a share's "\\server\share\", else the
// text up to the first backslash.
std::string RootOf(const std::string& folder)
{
    if (folder.size() >= 3 && folder[0] == '\\' && folder[1] == '\\')
        return shell::VolumeRoot(folder.c_str());
    // A drive path keeps its text through the first backslash, so "D:\Pictures\Run" gives "D:\";
    // with no backslash at all a backslash is appended, so "D:" gives "D:\".
    const size_t slash = folder.find('\\');
    return slash == std::string::npos ? folder + '\\' : folder.substr(0, slash + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgTimedExposure, CDlgBase)
    ON_WM_CREATE()
    ON_BN_CLICKED(CDlgTimedExposure::kContinuousId, OnContinuous)
    ON_BN_CLICKED(CDlgTimedExposure::kAutoSaveId, OnAutoSave)
    ON_EN_CHANGE(CDlgTimedExposure::kHoursId, OnDelayChange)
    ON_EN_CHANGE(CDlgTimedExposure::kMinutesId, OnDelayChange)
    ON_EN_CHANGE(CDlgTimedExposure::kSecondsId, OnDelayChange)
END_MESSAGE_MAP()

CDlgTimedExposure::CDlgTimedExposure(CWnd* parent) : CDlgBase(parent) {}

// Fills a run record from the stored settings rather than the dialog's controls, so it reflects
// the values OnOK last stored.
void CDlgTimedExposure::FillTimedExposureSettings(shell::AutoSaveSettings* record)
{
    // With saving on, the auto-save settings are loaded first and only the mode is then
    // overwritten; without saving, source is set to 0.
    if (ReadInt(kSetAutoSave) != 0) {
        shell::LoadAutoSaveSettings(record);
        record->leading = shell::kBatchModeTimeLapseSaving;
    } else {
        record->leading = shell::kBatchModeTimeLapse;
        record->source = 0;
    }
    record->autofocus = ReadInt(kSetAutofocus) != 0 ? 1 : 0;
    // A shot count of 0 stands for keep shooting; the stored shots value is used only when
    // continuous is off.
    record->shotCount = ReadInt(kSetContinuous) == 0 ? ReadInt(kSetShots) : 0;
    // The delay in seconds, e.g. 1 h 2 min 3 s gives 3600 + 120 + 3 = 3723.
    record->interval = ReadInt(kSetHours) * 3600 + ReadInt(kSetMinutes) * 60 + ReadInt(kSetSeconds);
}

// Three check boxes, the shots row, the delay row; the buttons at the bottom right.
int CDlgTimedExposure::OnCreate(CREATESTRUCT* cs)
{
    if (CDlgBase::OnCreate(cs) == -1)
        return -1;
    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    const int rowStep = shell::LayoutLineSpacing() + gap;
    const int pad = shell::kLayoutCheckPadding;

    const uint32_t checks[] = {ids::kProcessAndSave, ids::kAutofocusEachShot, ids::kKeepShooting, 0};
    const uint32_t labels[] = {ids::kShotsLabel, ids::kDelayLabel, 0};
    const uint32_t units[] = {ids::kHours, ids::kMinutes, ids::kSeconds, 0};
    // The Next caption is measured though no button is created with it, because OnAutoSave swaps
    // the Start button's text to Next and the button must fit either.
    const uint32_t buttons[] = {ids::kNext, ids::kStart, kCancelText, kHelpText, 0};
    const int labelWidth = GetMaxStringWidth(labels) + gap;
    const int unitWidth = GetMaxStringWidth(units) + gap;
    const int fieldWidth = 6 * shell::GetUiCharWidth();
    const int buttonWidth = shell::LayoutMinSize(GetMaxStringWidth(buttons) + 2 * shell::kLayoutMargin);
    // The delay row is the label, then three times a field, a gap and its unit text.
    const int delayWidth = labelWidth + 3 * (fieldWidth + gap + unitWidth);
    // The dialog is as wide as the widest of the check box texts plus padding, the delay row and
    // the three buttons with two gaps between them.
    const int width =
        2 * margin + std::max({GetMaxStringWidth(checks) + pad, delayWidth, 3 * buttonWidth + 2 * gap});

    int y = margin;
    const int checkWidth = width - 2 * margin;
    AddControl("BUTTON", ids::kProcessAndSave, shell::kCheckBoxStyle | WS_TABSTOP, margin, y, checkWidth, rowHeight,
               kAutoSaveId);
    y += rowStep;
    AddControl("BUTTON", ids::kAutofocusEachShot, shell::kCheckBoxStyle | WS_TABSTOP, margin, y, checkWidth,
               rowHeight, kAutofocusId);
    y += rowStep;
    AddControl("BUTTON", ids::kKeepShooting, shell::kCheckBoxStyle | WS_TABSTOP, margin, y, checkWidth, rowHeight,
               kContinuousId);
    y += rowStep;

    const DWORD fieldStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT;
    AddControl("STATIC", ids::kShotsLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, 0xFFFF);
    // x is not reset before the delay row, so the hours field lines up under the shots field.
    int x = margin + labelWidth;
    if (!m_shots.Create(fieldStyle, CRect(x, y, x + fieldWidth, y + rowHeight), this, kShotsId))
        return -1;
    y += rowStep;

    AddControl("STATIC", ids::kDelayLabel, shell::kLabelStyle, margin, y, labelWidth, rowHeight, 0xFFFF);
    CQzEdit* fields[] = {&m_hours, &m_minutes, &m_seconds};
    const UINT fieldIds[] = {kHoursId, kMinutesId, kSecondsId};
    const UINT unitIds[] = {ids::kHours, ids::kMinutes, ids::kSeconds};
    for (int i = 0; i < 3; ++i) {
        if (!fields[i]->Create(fieldStyle, CRect(x, y, x + fieldWidth, y + rowHeight), this, fieldIds[i]))
            return -1;
        x += fieldWidth + gap;
        AddControl("STATIC", unitIds[i], shell::kLabelStyle, x, y, unitWidth, rowHeight, 0xFFFF);
        x += unitWidth;
    }
    y += rowStep + margin;

    // The three buttons are right-aligned, with the last one ending one margin from the right
    // edge.
    x = width - margin - 3 * buttonWidth - 2 * gap;
    AddControl("BUTTON", ids::kStart, shell::kPushButtonStyle | BS_DEFPUSHBUTTON, x, y, buttonWidth, rowHeight, IDOK);
    x += buttonWidth + gap;
    AddControl("BUTTON", kCancelText, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, IDCANCEL);
    x += buttonWidth + gap;
    AddControl("BUTTON", kHelpText, shell::kPushButtonStyle, x, y, buttonWidth, rowHeight, kHelpButtonId);
    FitClientSize(width, y + rowHeight + margin);
    SetWindowText(clx::LoadStr(ids::kCaptionTimeLapse));
    return 0;
}

BOOL CDlgTimedExposure::OnInitDialog()
{
    // The shot count ranges from 2 to 9999, the hours from 0 to 99, and the minutes and seconds
    // from 0 to 59.
    m_shots.SetIntRange(2, 9999, false);
    m_hours.SetIntRange(0, 99, false);
    m_minutes.SetIntRange(0, 59, false);
    m_seconds.SetIntRange(0, 59, false);
    ::CheckDlgButton(m_hWnd, kAutoSaveId, ReadInt(kSetAutoSave) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kAutofocusId, ReadInt(kSetAutofocus) ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kContinuousId, ReadInt(kSetContinuous) ? BST_CHECKED : BST_UNCHECKED);
    const std::pair<UINT, shell::SettingId> numbers[] = {
        {kShotsId, kSetShots}, {kHoursId, kSetHours}, {kMinutesId, kSetMinutes}, {kSecondsId, kSetSeconds}};
    for (const auto& [id, setting] : numbers) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(ReadInt(setting)));
        ::SetDlgItemTextA(m_hWnd, static_cast<int>(id), text);
    }
    // The handlers run after the texts are set, so they read the stored values; a stored delay of
    // 0:0:0, for example, leaves Start disabled.
    OnContinuous();
    OnAutoSave();
    OnDelayChange();
    CenterWindow();
    return TRUE;
}

bool CDlgTimedExposure::IsChecked(UINT id) const
{
    return ::IsDlgButtonChecked(m_hWnd, static_cast<int>(id)) == BST_CHECKED;
}

// Reads at most 31 characters; empty or non-numeric text gives 0.
int32_t CDlgTimedExposure::FieldValue(UINT id) const
{
    char text[32] = {};
    ::GetDlgItemTextA(m_hWnd, static_cast<int>(id), text, sizeof text);
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

// Uses the same sum as FillTimedExposureSettings; 0 h 1 min 30 s gives 90.
int32_t CDlgTimedExposure::DelaySeconds() const
{
    return FieldValue(kHoursId) * 3600 + FieldValue(kMinutesId) * 60 + FieldValue(kSecondsId);
}

// In continuous mode the shot count is not used (shotCount becomes 0), so the field is disabled.
void CDlgTimedExposure::OnContinuous()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, kShotsId), !IsChecked(kContinuousId));
}

// With saving checked, OnOK first opens the auto-save dialog, so the button reads Next instead of
// Start.
void CDlgTimedExposure::OnAutoSave()
{
    ::SetDlgItemTextA(m_hWnd, IDOK, clx::LoadStr(IsChecked(kAutoSaveId) ? ids::kNext : ids::kStart));
}

// A delay below one second, including an empty set of fields, disables the OK button.
void CDlgTimedExposure::OnDelayChange()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), DelaySeconds() >= 1);
}

// Every value is stored before any check, so values entered before a cancelled auto-save dialog or
// a failed check are kept for the next opening.
void CDlgTimedExposure::OnOK()
{
    const bool autoSave = IsChecked(kAutoSaveId);
    const bool continuous = IsChecked(kContinuousId);
    shell::SetIntSetting(kSetAutoSave, autoSave ? 1 : 0);
    shell::SetIntSetting(kSetContinuous, continuous ? 1 : 0);
    shell::SetIntSetting(kSetAutofocus, IsChecked(kAutofocusId) ? 1 : 0);
    shell::SetIntSetting(kSetShots, FieldValue(kShotsId));
    shell::SetIntSetting(kSetHours, FieldValue(kHoursId));
    shell::SetIntSetting(kSetMinutes, FieldValue(kMinutesId));
    shell::SetIntSetting(kSetSeconds, FieldValue(kSecondsId));

    shell::IReceivingHost* host = shell::GetReceivingHost();
    if (autoSave) {
        CDlgAutoSave settings(this);
        settings.SetMode(1);
        settings.SetCameraConnected(host && host->GetCameraFacts().camera);
        // A cancelled auto-save dialog returns without closing, leaving this dialog open.
        if (settings.DoModal() != IDOK)
            return;
    }
    // The camera facts are read again after the auto-save dialog; the checks then run in order
    // (camera, room, shutter), and each failure returns with the dialog still open.
    const shell::CameraFacts camera = host ? host->GetCameraFacts() : shell::CameraFacts{};
    if (!camera.camera) {
        AfxMessageBox(ids::kCameraError, MB_OK);
        return;
    }
    if (!RoomForShots(autoSave, camera))
        return;
    if (!ShutterShorterThanDelay(camera.shutterSpeed))
        return;
    EndDialog(IDOK);
}

// Estimates the bytes per shot and compares them with the free space on the destination's volume.
// False means OnOK must stop, either because the user was told there is no room or because this
// method already ended the dialog.
bool CDlgTimedExposure::RoomForShots(bool autoSave, const shell::CameraFacts& camera)
{
    shell::IReceivingHost* host = shell::GetReceivingHost();
    shell::AutoSaveSettings run;
    // Without saving, run keeps its default-constructed values, and the estimate uses those.
    if (autoSave)
        shell::LoadAutoSaveSettings(&run);

    shell::ShotEstimateInput in;
    in.saveToDisk = autoSave;
    in.settingsMethod = run.settingsMethod;
    in.fileType = run.fileType;
    in.compression = run.jpegListPosition;
    in.bitDepth = run.bitDepth;
    in.cameraImageSize = camera.imageSize;
    in.cameraDataFormat = camera.dataFormat;
    in.cameraCompression = camera.compression;
    in.cameraEstimate = camera.estimate;
    // The scale factor comes from the host's palette for method 1 (1.0 with no host) or from the
    // settings file for method 2. For any other method, or a file that fails to load,
    // in.scaleFactor keeps its default.
    if (autoSave && run.settingsMethod == 1) {
        in.scaleFactor = host ? host->GetPaletteScaleFactor() : 1.0;
    } else if (autoSave && run.settingsMethod == 2) {
        CImageRecord settings;
        if (LoadImageAdjustmentFile(run.settingsFile, settings, 0, 0))
            in.scaleFactor = settings.sizeRes.GetScaleFactor();
    }
    // A profile path that is empty or not found adds 0 bytes.
    in.rgbProfileBytes = FileBytes(ReadString(kSetRgbProfile));
    in.cmykProfileBytes = FileBytes(ReadString(kSetCmykProfile));
    const uint64_t shotBytes = shell::EstimateShotBytes(in);

    // Continuous shooting only checks that one shot fits.
    const int32_t shots = IsChecked(kContinuousId) ? 1 : FieldValue(kShotsId);
    // Saved pictures go to the destination path; otherwise the thumbnail folder's volume is
    // checked.
    const std::string folder = ReadString(autoSave ? kSetDestinationPath : kSetThumbnailFolder);
    double free = 0;
    if (!shell::GetFreeDiskBytes(RootOf(folder).c_str(), &free))
        return true;  // a volume that cannot be asked is not known to be full
    // Clamps the double before converting it: a negative value or 0 gives 0, and values of 1.8e19
    // or more give UINT64_MAX, since a double above the uint64_t range cannot be converted.
    const uint64_t freeBytes = free <= 0 ? 0 : free >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(free);
    uint64_t fitting = 0;
    switch (shell::TestShotSpace(freeBytes, shotBytes, shots, &fitting)) {
    case shell::kShotsFit:
        return true;
    case shell::kNoRoomForOne:
        AfxMessageBox(ids::kNoRoom, MB_OK);
        return false;
    case shell::kRoomForOnlyOne:
        AfxMessageBox(ids::kRoomForOne, MB_OK);
        return false;
    // The count that fits is formatted into the message. A Yes ends the dialog here, which skips
    // the shutter check in OnOK; false is returned either way, so OnOK does nothing more.
    case shell::kRoomForFewer: {
        CString text;
        char count[32];
        std::snprintf(count, sizeof count, "%llu", static_cast<unsigned long long>(fitting));
        AfxFormatString1(text, ids::kRoomForFewer, count);
        if (AfxMessageBox(text, MB_YESNO) == IDYES)
            EndDialog(IDOK);  // started at once, whatever the shutter
        return false;
    }
    }
    // Any result not handled above is treated as room for all shots.
    return true;
}

// Asks only when the shutter speed may outlast the delay; a Yes lets the run start anyway.
bool CDlgTimedExposure::ShutterShorterThanDelay(const std::string& shutterSpeed)
{
    if (!shell::ShutterMayOutlastDelay(shutterSpeed, DelaySeconds()))
        return true;
    return AfxMessageBox(ids::kShutterWarning, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}
