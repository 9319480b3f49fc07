// The Batch and Time Lapse Photography commands: their settings, the run in
// the receiving dialog, then the error log when the run logged anything not
// yet shown.
#include "app/core/procset/palette_settings_file.h"
#include "app/shell/batch/load_auto_save_settings.h"
#include "app/shell/dialogs/dlg_auto_save.h"
#include "app/shell/dialogs/dlg_error_log.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/frame/main_frame_host.h"
#include "app/camera/receiving/dlg_receiving.h"
#include "app/camera/receiving/dlg_timed_exposure.h"
#include "app/camera/receiving/receiving_host.h"

namespace {

// From this delay on the camera would fall asleep between shots.
constexpr int32_t kKeepAwakeDelay = 841;

}  // namespace

uint32_t CMainFrame::WriteCurrentAdjustments(const char* path)
{
    // The Image Adjustment file writer of the image enhancements palette is
    // the one writer of the palettes' settings; a run says what failed in its
    // own log.
    return path ? m_wndImageEnhancements.WriteCurrentSettings(path).id : kMsgCannotCreateFile;
}

void CMainFrame::OnBatch()
{
    CDlgAutoSave settings(this);
    IMainFrameHost* host = GetMainFrameHost();
    settings.SetCameraConnected(host && host->HasKavoSource(false));
    if (settings.DoModal() != IDOK)
        return;
    shell::AutoSaveSettings record;
    shell::LoadAutoSaveSettings(&record);
    RunReceiving(record);
}

void CMainFrame::RunReceiving(shell::AutoSaveSettings& record)
{
    {
        CDlgReceiving run(&record, this);
        run.DoModal();
    }
    if (!shell::IsErrorLogEmpty() && !shell::IsErrorSummaryShown()) {
        CDlgErrorLog log(this);
        log.DoModal();
    }
}

void CMainFrame::OnTimeLapse()
{
    CDlgTimedExposure settings(this);
    if (settings.DoModal() != IDOK)
        return;
    shell::AutoSaveSettings record;
    CDlgTimedExposure::FillTimedExposureSettings(&record);
    shell::IReceivingHost* host = shell::GetReceivingHost();
    const bool heldAwake = record.interval >= kKeepAwakeDelay && host && host->HoldCameraAwake();
    RunReceiving(record);
    if (heldAwake)
        host->ReleaseCameraAwake();
}
