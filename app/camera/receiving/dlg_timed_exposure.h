// CDlgTimedExposure ("Time Lapse Photography"): the delay between shots,
// the number of shots or shooting until cancelled, autofocus before each
// shot, and whether each picture is saved at once (with the batch settings)
// or shown in the camera image window. OK stores the choices, then checks
// that the target disk holds the shots and that the camera's shutter speed
// is shorter than the delay; the caller reads the run back with
// FillTimedExposureSettings.
#pragma once

#include <cstdint>

#include "app/shell/batch/auto_save_settings.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/dialogs/dlg_base.h"
#include "app/camera/receiving/receiving_host.h"

class CDlgTimedExposure : public CDlgBase {
public:
    explicit CDlgTimedExposure(CWnd* parent);

    enum : UINT {
        kContinuousId = 1068,
        kHoursId = 1070,
        kMinutesId = 1071,
        kSecondsId = 1072,
        kAutoSaveId = 1073,
        kAutofocusId = 12432,
        kShotsId = 12433,
    };

    // The stored choices as a run's record: mode 2 with the batch settings
    // when pictures are saved, else mode 1 from the camera.
    static void FillTimedExposureSettings(shell::AutoSaveSettings* record);

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnContinuous();
    void OnAutoSave();
    void OnDelayChange();
    DECLARE_MESSAGE_MAP()

private:
    bool IsChecked(UINT id) const;
    int32_t FieldValue(UINT id) const;
    int32_t DelaySeconds() const;
    // False when a test refused the start (the dialog stays open).
    bool RoomForShots(bool autoSave, const shell::CameraFacts& camera);
    bool ShutterShorterThanDelay(const std::string& shutterSpeed);

    CQzEdit m_shots;
    CQzEdit m_hours;
    CQzEdit m_minutes;
    CQzEdit m_seconds;
};
