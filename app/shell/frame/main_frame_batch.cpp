// The Batch command: the batch settings, the run in the receiving dialog,
// then the error log when the run logged anything not yet shown.
#include "app/core/procset/palette_settings_file.h"
#include "app/shell/batch/load_auto_save_settings.h"
#include "app/shell/dialogs/dlg_auto_save.h"
#include "app/shell/dialogs/dlg_error_log.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/frame/main_frame_host.h"
#include "app/shell/frame/not_available.h"
#include "app/shell/receiving/dlg_receiving.h"

bool CMainFrame::WriteCurrentAdjustments(const char* path)
{
    // What the palettes hold now. The curves, colour balance and size
    // palettes keep no settings of their own yet, and none of the palettes
    // has an apply switch: their settings go into the file switched off,
    // which is the adjustment the user can have made.
    CQzRecordSettings settings;
    settings.usm = m_wndUnsharpMask.GetSettings();
    settings.exposure = m_wndExposureAdjust.GetSettings();
    settings.whiteBalance = m_wndWBAdjust.GetSettings();
    return path && WriteImageAdjustmentFile(path, settings).id == 0;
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
    if (record.source == 0) {
        // The pictures of a camera batch come through the received-image step, which is not built yet.
        ReportNotAvailable("Batch from the camera");
        return;
    }
    {
        CDlgReceiving run(&record, this);
        run.DoModal();
    }
    if (!shell::IsErrorLogEmpty() && !shell::IsErrorSummaryShown()) {
        CDlgErrorLog log(this);
        log.DoModal();
    }
}
