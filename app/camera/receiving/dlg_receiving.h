// CDlgReceiving: the modal progress dialog of an unattended run - a batch
// (the files of a folder, or the pictures that the camera delivers, each
// developed and saved), a time lapse, or a time lapse with batch saving.
// A folder batch loads and saves its files on two worker threads, one file
// at a time, and may then watch the folder for new files on a third.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/shell/batch/auto_save_settings.h"
#include "app/shell/batch/batch_job.h"
#include "app/shell/batch/folder_batch.h"
#include "app/shell/controls/qz_button.h"
#include "app/shell/dialogs/dlg_base.h"
#include "clx/gdi.h"

class CWinThread;

// The dialog's private messages.
constexpr UINT WM_BATCH_IMAGE_RECEIVED = 0x8007;
constexpr UINT WM_BATCH_FILE_SAVED = 0x8009;
constexpr UINT WM_BATCH_STOP = 0x800C;
constexpr UINT WM_BATCH_FOLDER_CHANGED = 0x800F;
constexpr UINT WM_BATCH_PREVIEW = 0x8010;
constexpr UINT WM_BATCH_START = 0x8011;
constexpr UINT WM_BATCH_SHOT_FAILED = 0x8012;
// WM_BATCH_SHOT_FAILED's lParam for a logged shot that was saved all the same.
constexpr LPARAM kShotKept = 1;
constexpr UINT WM_BATCH_FILE_LOADED = 0x8013;
constexpr UINT WM_BATCH_FILE_WRITTEN = 0x8014;
constexpr UINT WM_BATCH_NEXT_FILE = 0x8015;

class CDlgReceiving : public CDlgBase {
public:
    CDlgReceiving(shell::AutoSaveSettings* record, CWnd* parent);
    ~CDlgReceiving() override;

    static constexpr UINT kErrorButtonId = 1040;
    static constexpr UINT kErrorBitmapId = 279;
    static constexpr UINT kExplanationId = 1100;
    static constexpr UINT kPreviewId = 1101;
    static constexpr UINT kFirstLabelId = 1110;
    static constexpr UINT kFirstValueId = 1120;
    // The time lapse's countdown, every 200 ms.
    static constexpr UINT_PTR kShotTimerId = 1001;
    static constexpr UINT kShotTimerMs = 200;
    // The rescan of a watched folder while new files wait to hold still.
    static constexpr UINT_PTR kRescanTimerId = 1002;
    static constexpr UINT kRescanTimerMs = 1000;

    // The value row of a label text id, or -1 when the mode has none.
    int RowOf(UINT labelId) const;
    bool IsFinished() const { return m_bFinished; }
    bool IsStopped() const { return m_bStopped; }
    bool IsLoaderBusy() const { return m_bLoaderBusy; }
    // Whether a picture was drawn into the preview.
    bool HasPreview() const { return m_bPreviewDrawn; }
    bool IsWatching() const { return m_pWatchThread != nullptr; }
    int32_t GetFilesSaved() const;
    int32_t GetFailedShots() const;
    int32_t GetShotsAttempted() const { return m_shotsAttempted; }
    bool IsShotTimerRunning() const { return m_timer != 0; }

    // The dialog of the run that is open, or null.
    static CDlgReceiving* GetOpenDialog();
    static bool IsBatchDialogOpen();

    // Stops the run; a string id names what is logged. 1 when the run was
    // still going, 0 when it had already finished.
    int StopBatch(UINT messageId);

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy();
    void OnErrorButton();
    LRESULT OnImageReceived(WPARAM image, LPARAM saved);
    LRESULT OnFileSaved(WPARAM path, LPARAM);
    LRESULT OnStopMessage(WPARAM messageId, LPARAM);
    LRESULT OnFolderChanged(WPARAM, LPARAM);
    // wParam a path and lParam 0, or the address and length of a file held in memory.
    LRESULT OnPreview(WPARAM source, LPARAM length);
    LRESULT OnStart(WPARAM mode, LPARAM);
    LRESULT OnShotFailed(WPARAM, LPARAM);
    LRESULT OnFileLoaded(WPARAM result, LPARAM job);
    LRESULT OnFileWritten(WPARAM result, LPARAM job);
    LRESULT OnNextFile(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    bool IsFolderBatch() const;
    void SetValue(UINT labelId, const std::string& text);
    void ShowErrorButton();
    void LogError(const std::string& text);
    void CountFailedShot();
    void CountFileSaved();
    void ShowFilesSaved();
    void CheckFinished(bool force);
    void Finish();
    void StartFolderWatch();
    void StopFolderWatch();
    // Logs and counts the files of a watched run that still fail to load.
    void FinishWatch();
    void StartLoader(shell::BatchJob* job);
    void StartSaver(shell::BatchJob* job);
    void EndProgress();
    // One time-lapse shot: 0, -243 without a camera, or the shot's failure.
    int32_t TakeShot(uint32_t* messageId);
    std::string FinishedText() const;
    std::string LoadText(UINT id) const;

    shell::AutoSaveSettings* m_pRecord;
    std::unique_ptr<shell::FolderBatch> m_batch;
    DWORD m_startTick = 0;
    int32_t m_filesSaved = 0;
    int32_t m_shotsAttempted = 0;
    int32_t m_failedShots = 0;
    int32_t m_expectedTotal = 0;
    int m_rowCount = 0;
    UINT m_rowLabels[5] = {};
    bool m_bFinished = false;
    bool m_bStopped = false;
    bool m_bLoaderBusy = false;
    bool m_bCloseWhenLoaderEnds = false;
    bool m_bWatchRan = false;
    bool m_bRegistered = false;
    // The output's name was taken before the saver wrote it.
    bool m_bOutputExisted = false;
    bool m_bPreviewDrawn = false;
    bool m_bTakingShot = false;
    DWORD m_shotStartTick = 0;
    int32_t m_secondsLeft = 0;
    UINT_PTR m_timer = 0;
    UINT_PTR m_rescanTimer = 0;
    std::string m_temporarySettingsFile;
    std::string m_timeSeparator = ":";
    CBitmap m_preview;
    CQzButton m_errorButton;
    CWinThread* m_pWatchThread = nullptr;
    HANDLE m_hWatchStop = nullptr;
};
