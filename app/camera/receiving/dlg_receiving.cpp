/*
 * Runs a camera shooting, time-lapse or folder batch run in a dialog that shows one value row per
 * step, a preview, a saved-file count and an error button. A folder batch goes one file at a time:
 * OnNextFile takes a queued file, a worker thread loads it and posts WM_BATCH_FILE_LOADED,
 * OnFileLoaded starts a save thread, and OnFileWritten counts the result and calls OnNextFile
 * again. A watched folder adds a thread that posts WM_BATCH_FOLDER_CHANGED and a rescan timer,
 * both handled by OnFolderChanged. Camera runs take shots from a timer and learn of pictures from
 * host messages. CheckFinished ends every run, and the file-scope globals give the host and other
 * code the open dialog.
 */
#include "app/camera/receiving/dlg_receiving.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/load/image_load.h"
#include "app/core/load/load_context.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/save/develop_save.h"
#include "filters/BGRizeFilter.h"
#include "filters/VorlatFilterScale.h"
#include "app/shell/batch/batch_run_rules.h"
#include "app/shell/batch/folder_scan.h"
#include "app/shell/batch/numbered_file_name.h"
#include "app/shell/dialogs/dlg_error_log.h"
#include "app/shell/dialogs/layout_metrics.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/camera/receiving/receiving_host.h"
#include "app/camera/receiving/receiving_texts.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/path_ellipsis.h"
#include "clx/app.h"
#include "clx/resources.h"
#include "clx/thread.h"

namespace ids = receiving_ids;

namespace {

// Set through SetReceivingHost. Every use checks for null, so without a host no shots are taken,
// nothing is registered and no progress window is driven.
shell::IReceivingHost* g_host = nullptr;
// The most recently constructed dialog. It is cleared in OnDestroy or the destructor only while it
// still points at that object, so a newer dialog's entry survives an older one closing.
CDlgReceiving* g_openDialog = nullptr;
// Set and cleared together with g_openDialog.
shell::AutoSaveSettings* g_openRecord = nullptr;

// The side of the square preview bitmap, in pixels. It also sets the layout and the scale target
// in OnPreview.
constexpr int kPreviewSide = 160;
// TakeShot's result when the host reports no camera. The next code selects the autofocus message
// in TakeShot.
constexpr int32_t kShotNoCamera = -243;
constexpr int32_t kShotAutofocusError = -232;
// Setting ids read by WriteRunSettingsFile and StartSaver.
constexpr shell::SettingId kSettingTempFolder = 1051;
constexpr shell::SettingId kSettingCopyShootingData = 1067;

bool FileExists(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // True only for a path that exists and is not a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // Joins the two 32-bit halves. For example, high 1 and low 0 give 4294967296. A missing path
    // or a directory gives -1.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// What a worker thread needs: it never touches the dialog itself.
struct WorkerStart {
    HWND dialog;
    shell::BatchJob* job;
    // Held by value, so the worker reads the run's settings from its own copy taken at start while
    // the dialog's record may change.
    shell::AutoSaveSettings run;
    bool copyShootingData;
};

void BeginBusy()
{
    if (g_host)
        g_host->BeginWorkerBusy();
}

void EndBusy()
{
    if (g_host)
        g_host->EndWorkerBusy();
}

UINT LoadBatchFileThread(void* param)
{
    // The thread owns its start block and frees it on return. The job is not freed here: it goes
    // back in LPARAM, and OnFileLoaded takes ownership.
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(param));
    int32_t result = kEngineCancelled;
    // A run cancelled before the thread got going reports kEngineCancelled without loading. The
    // message is posted in every case, so the dialog's chain of files always goes on.
    if (!shell::IsBatchCancelled()) {
        BeginBusy();
        result = shell::LoadBatchJob(*start->job);
        EndBusy();
    }
    ::PostMessageA(start->dialog, WM_BATCH_FILE_LOADED, static_cast<WPARAM>(result),
                   reinterpret_cast<LPARAM>(start->job));
    return 0;
}

UINT SaveBatchFileThread(void* param)
{
    // Same contract as the load thread: one post per job, with the job handed back for
    // OnFileWritten to free.
    std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(param));
    int32_t result = kEngineCancelled;
    if (!shell::IsBatchCancelled()) {
        BeginBusy();
        result = shell::SaveBatchJob(*start->job, start->run, start->copyShootingData);
        EndBusy();
    }
    ::PostMessageA(start->dialog, WM_BATCH_FILE_WRITTEN, static_cast<WPARAM>(result),
                   reinterpret_cast<LPARAM>(start->job));
    return 0;
}

struct WatchStart {
    // The stop handle belongs to the dialog. StopFolderWatch closes it only after this thread has
    // ended.
    HWND dialog;
    std::string folder;
    HANDLE stop;
};

UINT FolderWatchThread(void* param)
{
    std::unique_ptr<WatchStart> start(static_cast<WatchStart*>(param));
    // Watches only the folder itself (FALSE), for file-name and size changes.
    HANDLE change = ::FindFirstChangeNotificationA(start->folder.c_str(), FALSE,
                                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
    if (change == INVALID_HANDLE_VALUE)
        change = nullptr;
    for (;;) {
        DWORD waited = 0;
        if (change) {
            // The stop event first: a folder that keeps changing (the batch writes into it) must not
            // starve it, or StopFolderWatch would wait for ever.
            HANDLE handles[2] = {start->stop, change};
            waited = ::WaitForMultipleObjects(2, handles, FALSE, 10000);
        } else {
            // Without notifications the folder is still looked at every 10 s.
            waited = ::WaitForSingleObject(start->stop, 10000);
        }
        // Anything other than a change or a timeout ends the thread: the stop event
        // (WAIT_OBJECT_0) or a failed wait.
        if (waited != WAIT_OBJECT_0 + 1 && waited != WAIT_TIMEOUT)
            break;
        if (waited == WAIT_OBJECT_0 + 1) {
            // A copy raises a burst of changes: one scan after it settles takes the whole burst, and
            // the thread posts at most four times a second however busy the folder.
            if (::WaitForSingleObject(start->stop, 250) != WAIT_TIMEOUT)
                break;
            ::FindNextChangeNotification(change);
        }
        ::PostMessageA(start->dialog, WM_BATCH_FOLDER_CHANGED, 0, 0);
    }
    // Only this thread uses the notification handle, so it is closed here.
    if (change)
        ::FindCloseChangeNotification(change);
    return 0;
}

}  // namespace

namespace shell {

void SetReceivingHost(IReceivingHost* host)
{
    // A null host is accepted and leaves the dialog running without one.
    g_host = host;
}

IReceivingHost* GetReceivingHost()
{
    return g_host;
}

RunSettingsFile WriteRunSettingsFile()
{
    // Creates a new temporary file in the configured temp folder and has the host write the
    // current adjustments into it. message 0 stands for success. Once GetTempFileNameA has created
    // the file, path is set even when the host's write fails or there is no host, so the caller
    // can delete it.
    RunSettingsFile file;
    CQzString folder;
    GetStringSetting(kSettingTempFolder, folder);
    file.folder = static_cast<const char*>(folder);
    // The separator is added only to a non-empty folder, so an unset temp folder stays empty.
    if (!file.folder.empty() && file.folder.back() != '\\')
        file.folder += '\\';
    // No longer folder than the system takes (see CanCreateFilesIn).
    if (file.folder.size() > MAX_PATH - 14) {
        file.message = kMsgCannotCreateFile;
        return file;
    }
    // uUnique 0 makes the call pick a free name and create the empty file itself. The folder
    // length check keeps the name inside the buffer.
    char path[MAX_PATH + 16] = {};
    if (!::GetTempFileNameA(file.folder.c_str(), "Qzt", 0, path)) {
        // A disk too full for even the empty file says so already here.
        const DWORD error = ::GetLastError();
        file.message = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? kMsgDiskFull
                                                                                   : kMsgCannotCreateFile;
        return file;
    }
    file.path = path;
    file.message = g_host ? g_host->WriteCurrentAdjustments(path) : kMsgCannotCreateFile;
    return file;
}

}  // namespace shell

// Worker threads, the watch thread, the host and the dialog itself all post to this window. Every
// handler therefore runs on the dialog's thread, and the handlers share the members below without
// locks.
BEGIN_MESSAGE_MAP(CDlgReceiving, CDlgBase)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_BN_CLICKED(kErrorButtonId, OnErrorButton)
    ON_MESSAGE(WM_BATCH_IMAGE_RECEIVED, OnImageReceived)
    ON_MESSAGE(WM_BATCH_FILE_SAVED, OnFileSaved)
    ON_MESSAGE(WM_BATCH_STOP, OnStopMessage)
    ON_MESSAGE(WM_BATCH_FOLDER_CHANGED, OnFolderChanged)
    ON_MESSAGE(WM_BATCH_PREVIEW, OnPreview)
    ON_MESSAGE(WM_BATCH_START, OnStart)
    ON_MESSAGE(WM_BATCH_SHOT_FAILED, OnShotFailed)
    ON_MESSAGE(WM_BATCH_FILE_LOADED, OnFileLoaded)
    ON_MESSAGE(WM_BATCH_FILE_WRITTEN, OnFileWritten)
    ON_MESSAGE(WM_BATCH_NEXT_FILE, OnNextFile)
END_MESSAGE_MAP()

CDlgReceiving::CDlgReceiving(shell::AutoSaveSettings* record, CWnd* parent) : CDlgBase(parent), m_pRecord(record)
{
    // Registers before the window exists. IsBatchDialogOpen still answers false until the window
    // has been created.
    g_openDialog = this;
    g_openRecord = record;
}

CDlgReceiving::~CDlgReceiving()
{
    // Joins any watch thread still running, so it cannot post to a freed object.
    StopFolderWatch();
    if (g_openDialog == this) {
        g_openDialog = nullptr;
        g_openRecord = nullptr;
    }
}

CDlgReceiving* CDlgReceiving::GetOpenDialog()
{
    return g_openDialog;
}

std::string CDlgReceiving::LoadText(UINT id) const
{
    // Copies the resource string into a std::string.
    return static_cast<const char*>(clx::LoadStr(id));
}

bool CDlgReceiving::IsFolderBatch() const
{
    // Batch mode with source 1 reads pictures from a folder. Source 0 takes them from the camera,
    // as OnInitDialog shows.
    return m_pRecord && m_pRecord->leading == shell::kBatchModeBatch && m_pRecord->source == 1;
}

int32_t CDlgReceiving::GetFilesSaved() const
{
    return m_filesSaved;
}

int32_t CDlgReceiving::GetFailedShots() const
{
    return m_failedShots;
}

// Searches only the rows OnCreate made for this mode. The -1 lets SetValue skip labels the mode
// has no row for, such as kLabelLoaded in a camera batch.
int CDlgReceiving::RowOf(UINT labelId) const
{
    for (int i = 0; i < m_rowCount; ++i) {
        if (m_rowLabels[i] == labelId)
            return i;
    }
    return -1;
}

std::string CDlgReceiving::FinishedText() const
{
    // Without a record, or in batch mode, the batch text is used. The time-lapse modes get the
    // shooting text.
    return LoadText(m_pRecord && m_pRecord->leading != shell::kBatchModeBatch ? ids::kShootingComplete
                                                                             : ids::kBatchComplete);
}

int CDlgReceiving::OnCreate(CREATESTRUCT* cs)
{
    // Creation fails without a record, since every handler reads it without checking.
    if (!m_pRecord || CDlgBase::OnCreate(cs) == -1)
        return -1;
    const int mode = m_pRecord->leading;
    UINT caption = ids::kCaptionBatch;
    UINT explanation = ids::kExplainBatch;
    UINT stop = ids::kStopBatch;
    // Rows per mode: a folder batch gets Source, Enhancements, Loaded, Saved and Files saved (5).
    // A camera batch gets the same without Loaded. Time-lapse gets Next shot, Shots and Files
    // saved (3), and time-lapse saving adds Enhancements and Saved (5).
    if (mode == shell::kBatchModeBatch) {
        m_rowLabels[m_rowCount++] = ids::kLabelSource;
        m_rowLabels[m_rowCount++] = ids::kLabelEnhancements;
        if (m_pRecord->source == 1)
            m_rowLabels[m_rowCount++] = ids::kLabelLoaded;
        m_rowLabels[m_rowCount++] = ids::kLabelSaved;
        m_rowLabels[m_rowCount++] = ids::kLabelFilesSaved;
    } else {
        caption = ids::kCaptionTimeLapse;
        stop = ids::kStopShooting;
        m_rowLabels[m_rowCount++] = ids::kLabelNextShot;
        if (mode == shell::kBatchModeTimeLapse) {
            explanation = ids::kExplainTimeLapse;
        } else {
            explanation = ids::kExplainTimeLapseBatch;
            m_rowLabels[m_rowCount++] = ids::kLabelEnhancements;
            m_rowLabels[m_rowCount++] = ids::kLabelSaved;
        }
        m_rowLabels[m_rowCount++] = ids::kLabelShots;
        m_rowLabels[m_rowCount++] = ids::kLabelFilesSaved;
    }

    // The preview: light grey inside a black outline until the first picture.
    HDC dc = ::GetDC(m_hWnd);
    // The preview starts as a grey square in a black outline.
    m_preview.CreateCompatibleBitmap(dc, kPreviewSide, kPreviewSide);
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, m_preview);
    HGDIOBJ oldBrush = ::SelectObject(memory, ::GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ oldPen = ::SelectObject(memory, ::GetStockObject(BLACK_PEN));
    ::Rectangle(memory, 0, 0, kPreviewSide, kPreviewSide);
    ::SelectObject(memory, oldPen);
    ::SelectObject(memory, oldBrush);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(m_hWnd, dc);

    char separator[8] = {};
    // GetLocaleInfoA counts the NUL, so more than 1 means a non-empty separator. Otherwise
    // m_timeSeparator keeps its initial value.
    if (::GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, sizeof separator) > 1)
        m_timeSeparator = separator;

    const int margin = shell::LayoutGapLarge();
    const int gap = shell::LayoutGapSmall();
    const int rowHeight = shell::LayoutEditHeight();
    // Wide enough for 48 average characters of the UI font.
    const int valueWidth = 48 * shell::GetUiCharWidth();
    // Zero-filled: the modes fill at most five of its six slots.
    uint32_t labels[6] = {};
    for (int i = 0; i < m_rowCount; ++i)
        labels[i] = m_rowLabels[i];
    const int labelWidth = GetMaxStringWidth(labels) + gap;
    // The explanation wraps to this width, and the stop button is centred in it.
    const int textWidth = kPreviewSide + margin + labelWidth + valueWidth;

    const std::string explain = LoadText(explanation);
    const int explainHeight = MeasureText(explain.c_str(), textWidth).cy;
    AddControl("STATIC", explain.c_str(), shell::kWrappedLabelStyle, margin, margin, textWidth, explainHeight,
               kExplanationId);
    const int top = margin + explainHeight + margin;
    HWND preview = AddControl("STATIC", "", shell::kChildWindowStyle | SS_BITMAP | SS_SUNKEN, margin, top,
                              kPreviewSide, kPreviewSide, kPreviewId);
    if (preview)
        ::SendMessageA(preview, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(HBITMAP(m_preview)));
    const int left = margin + kPreviewSide + margin;
    for (int i = 0; i < m_rowCount; ++i) {
        // For example, with rowHeight 20 and gap 4, row 2 sits 48 pixels below top.
        const int y = top + i * (rowHeight + gap);
        AddControl("STATIC", m_rowLabels[i], shell::kLabelStyle, left, y, labelWidth, rowHeight,
                   kFirstLabelId + static_cast<UINT>(i));
        AddControl("STATIC", "", shell::kLabelStyle | SS_PATHELLIPSIS, left + labelWidth, y, valueWidth, rowHeight,
                   kFirstValueId + static_cast<UINT>(i));
    }

    // Buttons go below the taller of the preview and the rows. Five rows of 24 pixels make 120,
    // which is less than 160, so there the preview decides.
    const int buttonsTop = top + std::max(kPreviewSide, m_rowCount * (rowHeight + gap)) + margin;
    const std::string stopText = LoadText(stop);
    const std::string finished = FinishedText();
    // The button is sized for the longer of the stop text and the finished text. CheckFinished
    // later swaps the caption without any new layout.
    const int buttonWidth =
        shell::LayoutMinSize(std::max(MeasureText(stopText.c_str()).cx, MeasureText(finished.c_str()).cx) +
                             2 * shell::kLayoutMargin);
    const int buttonLeft = margin + (textWidth - buttonWidth) / 2;
    AddControl("BUTTON", stopText.c_str(), shell::kPushButtonStyle | BS_DEFPUSHBUTTON, buttonLeft, buttonsTop,
               buttonWidth, rowHeight, IDOK);
    // The error button sits right of the stop button, 24 pixels square until resized to its
    // bitmap. It is created without WS_VISIBLE and stays hidden until ShowErrorButton.
    const RECT errorRect = {buttonLeft + buttonWidth + margin, buttonsTop - 4, buttonLeft + buttonWidth + margin + 24,
                            buttonsTop + 20};
    if (!m_errorButton.Create(WS_CHILD | WS_TABSTOP, errorRect, this, kErrorButtonId))
        return -1;
    m_errorButton.LoadBitmaps(kErrorBitmapId, 1, 1, 0, false);
    const CSize picture = m_errorButton.GetBitmapSize();
    if (picture.cx > 0)
        m_errorButton.SetWindowPos(nullptr, 0, 0, picture.cx, picture.cy, SWP_NOMOVE | SWP_NOZORDER);

    // The client area covers the text column plus a margin on each side, down to below the
    // buttons.
    FitClientSize(textWidth + 2 * margin, buttonsTop + rowHeight + margin);
    SetWindowText(clx::LoadStr(caption));
    return 0;
}

void CDlgReceiving::SetValue(UINT labelId, const std::string& text)
{
    const int row = RowOf(labelId);
    // Value controls have ids kFirstValueId + row, matching the layout loop in OnCreate.
    if (row >= 0)
        ::SetDlgItemTextA(m_hWnd, static_cast<int>(kFirstValueId + static_cast<UINT>(row)), text.c_str());
}

BOOL CDlgReceiving::OnInitDialog()
{
    m_startTick = ::GetTickCount();
    // The run's failures go to the log file and nowhere else: on from here until the dialog closes.
    shell::ClearErrorLog();
    shell::SetErrorLogging(true);
    const int mode = m_pRecord->leading;
    // Every time-lapse mode and a batch from the camera use the camera.
    const bool camera = mode != shell::kBatchModeBatch || m_pRecord->source == 0;
    if (shell::IReceivingHost* host = shell::GetReceivingHost()) {
        // The host is given the record to save with only in time-lapse saving and camera batches.
        // These are the modes whose pictures the host saves.
        shell::AutoSaveSettings* batch =
            mode == shell::kBatchModeTimeLapseSaving || (mode == shell::kBatchModeBatch && m_pRecord->source == 0)
                ? m_pRecord
                : nullptr;
        if (batch || camera) {
            // The registration is undone by CheckFinished or OnDestroy, whichever comes first,
            // guarded by m_bRegistered.
            host->SetBatchRegistration(batch, camera ? this : nullptr);
            m_bRegistered = true;
        }
    }
    // Cleared again in OnDestroy.
    if (camera)
        m_pRecord->dialog = this;

    if (mode == shell::kBatchModeBatch) {
        SetValue(ids::kLabelSource, m_pRecord->source == 0 ? LoadText(ids::kSourceCamera) : m_pRecord->sourceFolder);
    }
    // settingsMethod 0 saves unmodified, 1 applies the current adjustments, and any other value
    // uses the settings file named in the record.
    const std::string enhancements = m_pRecord->settingsMethod == 0   ? LoadText(ids::kSaveUnmodified)
                                     : m_pRecord->settingsMethod == 1 ? LoadText(ids::kApplyCurrent)
                                                                       : std::string(m_pRecord->settingsFile);
    SetValue(ids::kLabelEnhancements, enhancements);
    if (mode != shell::kBatchModeBatch)
        m_expectedTotal = m_pRecord->shotCount > 0 ? m_pRecord->shotCount : 0;
    ShowFilesSaved();

    CenterWindow();
    ShowWindow(SW_SHOW);
    UpdateWindow();
    // The run starts through a posted message, so the dialog is shown and painted before the first
    // shot or scan.
    PostMessage(WM_BATCH_START, static_cast<WPARAM>(mode), 0);
    return TRUE;
}

bool CDlgReceiving::IsBatchDialogOpen()
{
    // True only while the registered dialog also has a window.
    return g_openDialog != nullptr && g_openDialog->m_hWnd != nullptr;
}

void CDlgReceiving::ShowFilesSaved()
{
    SetValue(ids::kLabelFilesSaved, shell::FormatCountOf(m_filesSaved, m_expectedTotal, LoadText(ids::kCountOf)));
}

void CDlgReceiving::ShowErrorButton()
{
    if (m_errorButton.m_hWnd)
        m_errorButton.ShowWindow(SW_SHOW);
}

void CDlgReceiving::LogError(const std::string& text)
{
    shell::WriteErrorLog(text.c_str());
    // Every logged failure also reveals the error button.
    ShowErrorButton();
}

void CDlgReceiving::CountFailedShot()
{
    ++m_failedShots;
}

void CDlgReceiving::CountFileSaved()
{
    ++m_filesSaved;
    ShowFilesSaved();
    // The end is checked after each saved file, so a counted run ends as soon as its count is
    // reached.
    CheckFinished(false);
}

void CDlgReceiving::CheckFinished(bool force)
{
    // RunShouldEnd decides from the mode, force, the shot count and both counters. The function
    // may be called many times before it returns true.
    if (!shell::RunShouldEnd(m_pRecord->leading, force, m_pRecord->shotCount, m_failedShots, m_filesSaved))
        return;
    if (m_bRegistered) {
        // Unregistering stops the host sending further pictures. The flag keeps this to one call.
        if (shell::IReceivingHost* host = shell::GetReceivingHost())
            host->SetBatchRegistration(nullptr, nullptr);
        m_bRegistered = false;
    }
    ::SetDlgItemTextA(m_hWnd, IDOK, FinishedText().c_str());
    // From here a click on the stop button closes the dialog, in OnOK.
    m_bFinished = true;
}

LRESULT CDlgReceiving::OnStart(WPARAM, LPARAM)
{
    // Clears a cancel flag that an earlier run may have left set.
    shell::SetBatchCancel(false);
    if (m_pRecord->leading != shell::kBatchModeBatch) {
        // The first shot at once; the timer then counts down to the next.
        uint32_t messageId = 0;
        // The first shot is taken at once. The timer is started only if more shots remain, where a
        // shot count below 1 means no limit. With a shot count of 1, m_shotsAttempted is 1 after
        // this shot, so no timer is started.
        const int32_t result = TakeShot(&messageId);
        UINT failure = 0;
        if (result != 0) {
            failure = messageId ? messageId : ids::kShotFailed;
        } else if (m_pRecord->shotCount < 1 || m_shotsAttempted < m_pRecord->shotCount) {
            m_timer = SetTimer(kShotTimerId, kShotTimerMs, nullptr);
            if (!m_timer)
                failure = ids::kNoResources;
        }
        // A failed first shot, or no timer, shows the message and closes the dialog.
        if (failure) {
            AfxMessageBox(failure, MB_OK);
            StopBatch(0);
            EndDialog(IDCANCEL);
        }
        return 0;
    }
    if (!IsFolderBatch())
        return 0;  // the camera's pictures come by message

    ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    shell::FolderBatchEnvironment environment;
    // Callbacks that let FolderBatch log, name, measure and delete files through this dialog and
    // the shell.
    environment.log = [this](const std::string& text) { LogError(text); };
    // Asks for a new numbered output name in the folder, with the given extension.
    environment.numbered = [](const std::string& folder, const std::string& extension) {
        return std::string(static_cast<const char*>(
            shell::MakeNumberedFileName(shell::kNamingAutoSave, folder.c_str(), extension.c_str())));
    };
    environment.fileSize = FileSize;
    environment.removeFile = [](const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; };
    environment.extension = [](int32_t type) {
        char extension[16] = {};
        shell::LoadFileTypeExtension(extension, sizeof extension, type);
        return std::string(extension);
    };
    shell::FolderBatchTexts texts;
    // All texts are loaded once here, so FolderBatch never reads resources itself.
    texts.loadError = LoadText(ids::kLoadError);
    texts.notCameraFile = LoadText(ids::kNotCameraFile);
    texts.notCameraXqv = LoadText(ids::kNotCameraXqv);
    texts.cancelled = LoadText(ids::kCancelled);
    texts.diskFull = LoadText(ids::kDiskFull);
    texts.writeError = LoadText(ids::kWriteError);
    texts.wouldReplaceSource = LoadText(ids::kWouldReplaceSource);
    texts.alreadyWritten = LoadText(ids::kAlreadyWritten);
    texts.noOutputName = LoadText(ids::kNoOutputName);
    texts.notDeleted = LoadText(ids::kNotDeleted);
    texts.deleteFailed = LoadText(ids::kDeleteFailed);
    texts.settingsNotRead = LoadText(ids::kSettingsNotRead);
    texts.profileNotUsed = LoadText(ids::kProfileNotUsed);
    texts.cmykNotDeveloped = LoadText(ids::kCmykNotDeveloped);
    texts.grayNotDeveloped = LoadText(ids::kGrayNotDeveloped);
    texts.paletteNotDeveloped = LoadText(ids::kPaletteNotDeveloped);
    texts.alphaNotDeveloped = LoadText(ids::kAlphaNotDeveloped);
    texts.colorsNotDeveloped = LoadText(ids::kColorsNotDeveloped);
    texts.floatNotDeveloped = LoadText(ids::kFloatNotDeveloped);
    texts.signedNotDeveloped = LoadText(ids::kSignedNotDeveloped);
    texts.samplesNotDeveloped = LoadText(ids::kSamplesNotDeveloped);
    texts.severalFullSize = LoadText(ids::kSeveralFullSize);
    texts.noFullSize = LoadText(ids::kNoFullSize);
    texts.severalAlike = LoadText(ids::kSeveralAlike);
    texts.mosaicNotDeveloped = LoadText(ids::kMosaicNotDeveloped);
    texts.jpegDamaged = LoadText(ids::kJpegDamaged);
    // The damage texts come from consecutive resource ids starting at kJpegDamageBadCode, one for
    // each slot of the array.
    for (size_t i = 0; i < texts.jpegDamage.size(); ++i)
        texts.jpegDamage[i] = LoadText(ids::kJpegDamageBadCode + static_cast<unsigned>(i));
    m_batch = std::make_unique<shell::FolderBatch>(*m_pRecord, std::move(environment), std::move(texts));

    shell::FileList scan;
    // The folder is scanned once, with or without subfolders, and the list is handed to the batch,
    // which decides the expected total.
    shell::ScanImageFolder(m_pRecord->sourceFolder, m_pRecord->includeSubfolders != 0, scan);
    m_batch->Begin(std::move(scan));
    m_expectedTotal = m_batch->ExpectedTotal();
    ShowFilesSaved();

    // Under "apply current settings" the adjustments are written to a temporary file once per run.
    // Its path is kept even after a failed write, so OnDestroy deletes it.
    if (m_pRecord->settingsMethod == 1) {
        const shell::RunSettingsFile settings = shell::WriteRunSettingsFile();
        m_temporarySettingsFile = settings.path;
        if (settings.message != 0) {
            // Unadjusted images saved under "apply current settings" would pass for adjusted ones.
            const UINT text = settings.message == kMsgDiskFull ? ids::kSettingsDiskFull : ids::kSettingsNotWritten;
            // The message names the file if one was created, and the folder otherwise.
            LogError(shell::Fill(LoadText(text), settings.path.empty() ? settings.folder : settings.path));
            // The queue is emptied and the run stopped. The WM_BATCH_NEXT_FILE posted below then
            // sees m_bStopped and finishes.
            m_batch->ClearQueue();
            StopBatch(0);
        }
    }
    PostMessage(WM_BATCH_NEXT_FILE);
    return 0;
}

LRESULT CDlgReceiving::OnNextFile(WPARAM, LPARAM)
{
    // Reached after each load or save completes, or straight from OnStart, so no worker is running
    // at this point.
    m_bLoaderBusy = false;
    if (!m_batch)
        return 0;
    // A stopped run is finished here, once no worker is left. If OK was pressed while a file was
    // in progress, the close that OnOK put off happens now.
    if (m_bStopped) {
        ::SetDlgItemTextA(m_hWnd, IDOK, FinishedText().c_str());
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), TRUE);
        m_batch->ClearQueue();
        m_bFinished = true;
        shell::SetBatchCancel(false);
        if (m_bCloseWhenLoaderEnds)
            PostMessage(WM_COMMAND, IDOK, 0);
        return 0;
    }
    CFileNameAndTime next("", 0, 0, 0);
    if (m_batch->TakeNext(&next)) {
        // Only one file is ever in flight. The job is created on the heap and handed to the worker
        // threads, and OnFileLoaded or OnFileWritten frees it.
        m_bLoaderBusy = true;
        shell::CountImageAttempted();
        if (shell::IReceivingHost* host = shell::GetReceivingHost()) {
            // A two-step progress begins: one step after loading (in OnFileLoaded), and
            // EndProgress after saving.
            if (HWND progress = static_cast<HWND>(host->GetRunProgressWindow()))
                ::SendMessageA(progress, shell::kProgressMessage, shell::kProgressBegin,
                               shell::MakeProgressBegin(2, static_cast<uint16_t>(ids::kProcessingImage)));
        }
        auto* job = new shell::BatchJob;
        job->sourcePath = static_cast<const char*>(next.GetPath());
        job->sourceKind = next.GetType();
        StartLoader(job);
        return 0;
    }

    // The end of a pass.
    if (shell::GetRegistryStore().GetInt(1, "Debug", "AppOption7", 0) != 0) {
        char text[128];
        std::snprintf(text, sizeof text, LoadText(ids::kElapsed).c_str(),
                      static_cast<double>(::GetTickCount() - m_startTick) / 1000.0);
        AfxMessageBox(text, MB_OK);
    }
    // Paths saved since the last pass are added to the catalogue. The host answers 0 for success,
    // -1 when it has filled in the text itself, or else a string id.
    const std::vector<std::string> saved = m_batch->TakeSavedPaths();
    if (m_pRecord->addToCatalogue && !saved.empty()) {
        std::string text;
        shell::IReceivingHost* host = shell::GetReceivingHost();
        const int32_t answer = host ? host->AddToCatalogue(saved, text) : 0;
        if (answer != 0) {
            if (answer != -1)
                text = LoadText(static_cast<UINT>(answer));
            LogError(shell::Fill(LoadText(ids::kCatalogueError), text));
        }
    }
    // Without watching, the pass ends the run. With watching, it starts once: m_bWatchRan keeps a
    // stopped watch from starting again. The total is set to 0 because the count is now
    // open-ended.
    if (!m_pRecord->scanForNewFiles) {
        m_batch->ClearQueue();
        CheckFinished(true);
    } else if (!m_pWatchThread && !m_bWatchRan) {
        m_batch->StartWatching();
        m_expectedTotal = 0;
        ShowFilesSaved();
        StartFolderWatch();
    }
    return 0;
}

int32_t CDlgReceiving::TakeShot(uint32_t* messageId)
{
    // This flag keeps OnTimer from starting a second shot while this one runs.
    m_bTakingShot = true;
    // The attempt is counted before the shot, so the Shots row already shows the shot in progress.
    ++m_shotsAttempted;
    SetValue(ids::kLabelShots, shell::FormatCountOf(m_shotsAttempted, m_pRecord->shotCount, LoadText(ids::kCountOf)));
    shell::CountImageAttempted();
    m_shotStartTick = ::GetTickCount();

    int32_t result = 0;
    shell::IReceivingHost* host = shell::GetReceivingHost();
    shell::ShotOutcome shot;
    {
        CWaitCursor wait;
        if (host)
            shot = host->TakeCameraShot(m_pRecord->autofocus != 0);
    }
    if (!shot.camera) {
        result = kShotNoCamera;
        LogError(LoadText(ids::kCameraError));
        CountFailedShot();
    } else {
        if (shot.autofocusFailedShotTried)
            LogError(LoadText(ids::kAutofocusWarning));
        result = shot.result;
        if (result != 0) {
            // An autofocus error code wins, then the host's message id, then the generic failure
            // text.
            LogError(LoadText(result == kShotAutofocusError ? ids::kAutofocusError
                                                            : shot.messageId ? shot.messageId : ids::kShotFailed));
            CountFailedShot();
        }
    }
    if (messageId)
        *messageId = shot.messageId;

    // The timer is killed once the last counted shot has been attempted. Any later tick then
    // returns because m_timer is 0.
    if (m_pRecord->shotCount > 0 && m_shotsAttempted >= m_pRecord->shotCount && m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    m_secondsLeft = m_pRecord->interval;
    m_bTakingShot = false;
    // Only failures are checked here. A successful shot's picture arrives later by message, and is
    // counted there.
    if (result != 0)
        CheckFinished(false);
    return result;
}

void CDlgReceiving::OnTimer(UINT_PTR id)
{
    // The rescan timer acts once: it is killed before the scan, and OnFolderChanged sets it again
    // if files are still waiting.
    if (id == kRescanTimerId) {
        KillTimer(kRescanTimerId);
        m_rescanTimer = 0;
        OnFolderChanged(0, 0);
        return;
    }
    if (id != kShotTimerId || m_bTakingShot || !m_timer)
        return;
    // The countdown is worked out from the time since the shot began, not decreased per tick, so
    // late or missed ticks do not make it drift.
    m_secondsLeft = shell::SecondsToNextShot(m_pRecord->interval, ::GetTickCount() - m_shotStartTick);
    SetValue(ids::kLabelNextShot, shell::FormatCountdown(m_secondsLeft, m_timeSeparator));
    if (m_secondsLeft < 1)
        TakeShot(nullptr);
}

void CDlgReceiving::StartLoader(shell::BatchJob* job)
{
    // Loading does not copy shooting data. If the thread cannot start, the result is posted as if
    // from the thread, so the job is still freed and the chain goes on.
    auto* start = new WorkerStart{m_hWnd, job, *m_pRecord, false};
    CWinThread* thread = AfxBeginThread(LoadBatchFileThread, start, THREAD_PRIORITY_NORMAL);
    if (!thread) {
        delete start;
        PostMessage(WM_BATCH_FILE_LOADED, static_cast<WPARAM>(kEngineNoObject), reinterpret_cast<LPARAM>(job));
    }
}

void CDlgReceiving::StartSaver(shell::BatchJob* job)
{
    // The copy setting is read at each save, so a change made during the run takes effect at the
    // next file.
    int32_t copy = 0;
    shell::GetIntSetting(kSettingCopyShootingData, &copy);
    auto* start = new WorkerStart{m_hWnd, job, *m_pRecord, copy != 0};
    CWinThread* thread = AfxBeginThread(SaveBatchFileThread, start, THREAD_PRIORITY_NORMAL);
    if (!thread) {
        delete start;
        PostMessage(WM_BATCH_FILE_WRITTEN, static_cast<WPARAM>(kEngineNoObject), reinterpret_cast<LPARAM>(job));
    }
}

void CDlgReceiving::EndProgress()
{
    if (shell::IReceivingHost* host = shell::GetReceivingHost()) {
        if (HWND progress = static_cast<HWND>(host->GetRunProgressWindow()))
            ::SendMessageA(progress, shell::kProgressMessage, 0, 0);
    }
}

LRESULT CDlgReceiving::OnFileLoaded(WPARAM resultParam, LPARAM jobParam)
{
    // Takes back ownership of the job the load thread posted.
    std::unique_ptr<shell::BatchJob> job(reinterpret_cast<shell::BatchJob*>(jobParam));
    const int32_t result = static_cast<int32_t>(resultParam);
    SetValue(ids::kLabelLoaded, job->sourcePath);
    const CFileNameAndTime source(job->sourcePath.c_str(), 0, 0, job->sourceKind);
    std::string output;
    // The failed-file count is taken before and after, to learn whether this file became a
    // failure. A watched run may only set a file aside to try again.
    const int32_t failedBefore = m_batch ? m_batch->FailedFiles() : 0;
    const std::string settingsFile = shell::BatchSettingsFile(*m_pRecord, m_temporarySettingsFile);
    bool ready = false;
    if (m_batch) {
        // Settings are prepared only when loading succeeded. A preparation failure is reported as
        // settings not read, and the file is not saved.
        if (result == 0 && !shell::PrepareBatchJob(*job, *m_pRecord, settingsFile))
            m_batch->SettingsNotRead(source, settingsFile);
        else
            ready = m_batch->Loaded(result, source, &output, job->sourceColors, job->jpegDamage);
    }
    if (!ready) {
        // A watched run tries a file again once it changes: it fails only if the run ends so.
        if (!m_batch || m_batch->FailedFiles() > failedBefore)
            CountFailedShot();
        EndProgress();
        job.reset();
        OnNextFile(0, 0);
        return 0;
    }
    job->outputPath = output;
    // Whether the output already existed is recorded before the save, so Written can tell a
    // replaced file from a new one.
    m_bOutputExisted = FileExists(output);
    if (shell::IReceivingHost* host = shell::GetReceivingHost()) {
        if (HWND progress = static_cast<HWND>(host->GetRunProgressWindow()))
            ::SendMessageA(progress, shell::kProgressMessage, shell::kProgressStep, 0);
    }
    // Ownership passes to the save thread and comes back with WM_BATCH_FILE_WRITTEN.
    StartSaver(job.release());
    return 0;
}

LRESULT CDlgReceiving::OnFileWritten(WPARAM resultParam, LPARAM jobParam)
{
    // Takes back ownership of the job the save thread posted.
    std::unique_ptr<shell::BatchJob> job(reinterpret_cast<shell::BatchJob*>(jobParam));
    const int32_t result = static_cast<int32_t>(resultParam);
    const CFileNameAndTime source(job->sourcePath.c_str(), 0, 0, job->sourceKind);
    const int32_t failedBefore = m_batch ? m_batch->FailedFiles() : 0;
    if (m_batch && job->carriedProfileRefused)
        m_batch->CarriedProfileNotUsed(source);
    const shell::FolderBatchAfterWrite after =
        m_batch ? m_batch->Written(result, source, job->outputPath, m_bOutputExisted, job->sourceColors) : shell::kGoOn;
    if (result == 0) {
        job->record.mark = 1;
        shell::CountImageSaved();
        SetValue(ids::kLabelSaved, job->outputPath);
        // The preview loads from the output path: length 0 selects the file branch. The job, and
        // so the string, lives until job.reset() below.
        OnPreview(reinterpret_cast<WPARAM>(job->outputPath.c_str()), 0);
        CountFileSaved();
    } else {
        // As after loading: a watched run may try the file again.
        if (!m_batch || m_batch->FailedFiles() > failedBefore)
            CountFailedShot();
        // A full disk stops the whole run, not just this file.
        if (after == shell::kStopDiskFull)
            StopBatch(0);
    }
    EndProgress();
    job.reset();
    OnNextFile(0, 0);
    return 0;
}

LRESULT CDlgReceiving::OnPreview(WPARAM source, LPARAM length)
{
    // source is either a file path (length 0) or a memory block of length bytes.
    if (!source || !m_preview.m_hObject)
        return 0;
    CImageRecord image;
    const int32_t loaded =
        length ? LoadImageFromMemory(&image, reinterpret_cast<const void*>(source), static_cast<uint32_t>(length), 0)
               : LoadImageFile(&image, reinterpret_cast<const char*>(source), false, 0);
    IVorlatManager* manager = GetLoadImageManager();
    if (loaded != 0 || !image.imageData || !manager)
        return 0;

    bool drawn = false;
    HDC screen = ::GetDC(m_hWnd);
    HDC memory = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(memory, m_preview);
    {
        // The image's data is passed through a scale filter and then a BGR filter. The result is
        // drawn tile by tile, centred in the preview bitmap, while the engine lock is held.
        CEngineLockHold hold;
        CVorlatFilterScale scale(manager, 2);
        CBGRizeFilter bgr(manager);
        int32_t width = 0;
        int32_t height = 0;
        bool ok = !DropChain(image.imageData->GetSize(&width, &height)) && width > 0 && height > 0;
        const int32_t larger = std::max(width, height);
        ok = ok && !DropChain(VorlatDataConnect(image.imageData, &scale));
        // A picture hundreds of times as long as it is wide keeps a row of one pixel.
        if (ok && larger != kPreviewSide) {
            // For example, 640x480 gives a factor of 0.25, so 160x120. left is then 0 and top is
            // 20.
            const double factor = static_cast<double>(kPreviewSide) / larger;
            ok = !DropChain(
                scale.SetScale(FactorKeepingOnePixel(width, factor), FactorKeepingOnePixel(height, factor), false));
        }
        ok = ok && !DropChain(VorlatDataConnect(&scale, &bgr));
        int32_t tile = 0;
        ok = ok && !DropChain(bgr.GetSize(&width, &height)) && !DropChain(bgr.GetTileSize(&tile)) && tile > 0;
        if (ok) {
            RECT all = {0, 0, kPreviewSide, kPreviewSide};
            ::FillRect(memory, &all, ::GetSysColorBrush(COLOR_BTNFACE));
            const int left = (kPreviewSide - width) / 2;
            const int top = (kPreviewSide - height) / 2;
            // The last row and column of tiles reach past the image: only the image is drawn.
            ::IntersectClipRect(memory, left, top, left + width, top + height);
            drawn = true;
            // Drawing stops at the first tile that cannot be locked, and drawn reports false.
            for (int32_t row = 0; row * tile < height && drawn; ++row) {
                for (int32_t column = 0; column * tile < width; ++column) {
                    void* pixels = nullptr;
                    BITMAPINFOHEADER* header = nullptr;
                    if (DropChain(bgr.LockTile(&pixels, column, row, &header)) || !header) {
                        drawn = false;
                        break;
                    }
                    // A negative biHeight marks a top-down bitmap. The row count is its absolute
                    // value.
                    const int tileHeight = header->biHeight < 0 ? -header->biHeight : header->biHeight;
                    ::SetDIBitsToDevice(memory, left + column * tile, top + row * tile,
                                        static_cast<DWORD>(header->biWidth), static_cast<DWORD>(tileHeight), 0, 0, 0,
                                        static_cast<UINT>(tileHeight), pixels,
                                        reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
                    DropChain(bgr.UnlockTile(column, row));
                }
            }
        }
        // The chain is taken down in reverse order whether or not drawing worked.
        DropChain(VorlatDataDisconnect(&scale, &bgr));
        DropChain(VorlatDataDisconnect(image.imageData, &scale));
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::ReleaseDC(m_hWnd, screen);
    if (HWND preview = ::GetDlgItem(m_hWnd, kPreviewId)) {
        ::InvalidateRect(preview, nullptr, TRUE);
        ::UpdateWindow(preview);
    }
    // Stays true once any picture has been drawn.
    m_bPreviewDrawn = m_bPreviewDrawn || drawn;
    return drawn ? 1 : 0;
}

LRESULT CDlgReceiving::OnFolderChanged(WPARAM, LPARAM)
{
    // A folder being written to raises a change per write: one scan answers all that are queued, or
    // the queue outgrows the scans and the dialog stops answering.
    MSG queued;
    // Removes all queued change notices, so one scan answers them all.
    while (::PeekMessageA(&queued, m_hWnd, WM_BATCH_FOLDER_CHANGED, WM_BATCH_FOLDER_CHANGED, PM_REMOVE)) {
    }
    if (!m_batch || m_bStopped)
        return 0;
    const int32_t added = m_batch->Rescan(shell::ScanWatchedFolder(m_pRecord->sourceFolder));
    // A new file is started here only when no worker is running. Otherwise OnNextFile takes it
    // when the current file is done.
    if (added > 0 && !m_bLoaderBusy && !m_batch->IsQueueEmpty())
        PostMessage(WM_BATCH_NEXT_FILE);
    // A new file is taken once a scan finds it unchanged: that scan comes soon, whether the folder
    // changes again or not.
    if (m_batch->HasWaitingFiles() && !m_rescanTimer)
        m_rescanTimer = SetTimer(kRescanTimerId, kRescanTimerMs, nullptr);
    return 0;
}

void CDlgReceiving::StartFolderWatch()
{
    if (m_pWatchThread)
        return;
    // The event is auto-reset. It is signalled once, by StopFolderWatch.
    m_hWatchStop = ::CreateEventA(nullptr, FALSE, FALSE, "AutoImportWatchTerminate");
    if (!m_hWatchStop)
        return;
    // The folder is copied into the start block, so the thread never reads the record.
    std::string folder = m_pRecord->sourceFolder;
    auto* start = new WatchStart{m_hWnd, folder, m_hWatchStop};
    // Created suspended so m_bAutoDelete can be turned off before the thread can run and end. The
    // object then still exists for StopFolderWatch to wait on and delete.
    m_pWatchThread = AfxBeginThread(FolderWatchThread, start, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
    if (!m_pWatchThread) {
        delete start;
        ::CloseHandle(m_hWatchStop);
        m_hWatchStop = nullptr;
        return;
    }
    m_pWatchThread->m_bAutoDelete = false;
    m_pWatchThread->ResumeThread();
    m_bWatchRan = true;
}

void CDlgReceiving::StopFolderWatch()
{
    if (!m_pWatchThread)
        return;
    ::SetEvent(m_hWatchStop);
    ::WaitForSingleObject(m_pWatchThread->m_hThread, INFINITE);
    delete m_pWatchThread;
    m_pWatchThread = nullptr;
    ::CloseHandle(m_hWatchStop);
    m_hWatchStop = nullptr;
}

void CDlgReceiving::FinishWatch()
{
    // Killing the rescan timer keeps a late tick from scanning after the run.
    if (m_rescanTimer) {
        KillTimer(kRescanTimerId);
        m_rescanTimer = 0;
    }
    if (!m_batch)
        return;
    // Files the batch gives up on now each count as a failed shot. For example, 2 failures before
    // and 4 after count 2. A second call counts only failures that are new since the first.
    const int32_t failedBefore = m_batch->FailedFiles();
    m_batch->FinishWatch();
    for (int32_t i = failedBefore; i < m_batch->FailedFiles(); ++i)
        CountFailedShot();
}

int CDlgReceiving::StopBatch(UINT messageId)
{
    // m_bStopped is set even for a finished run, so the file chain ends in OnNextFile.
    m_bStopped = true;
    FinishWatch();
    // Returns 0 when the run was already finished, and 1 when this call stops it.
    if (m_bFinished)
        return 0;
    if (m_batch)
        m_batch->ClearQueue();
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    // A message id logs that text and counts one more failure.
    if (messageId) {
        LogError(LoadText(messageId));
        CountFailedShot();
    }
    CheckFinished(true);
    return 1;
}

LRESULT CDlgReceiving::OnStopMessage(WPARAM messageId, LPARAM)
{
    return StopBatch(static_cast<UINT>(messageId));
}

void CDlgReceiving::OnOK()
{
    // A watched folder's thread is stopped before anything else, so no new changes are posted.
    const bool watchedFolder = IsFolderBatch() && m_pRecord->scanForNewFiles;
    if (watchedFolder && m_pWatchThread)
        StopFolderWatch();
    // The files that still fail are the run's to report.
    FinishWatch();
    // A finished run closes only when no worker is running. A click while a worker runs is
    // ignored.
    if (m_bFinished) {
        if (!m_bLoaderBusy)
            EndDialog(IDOK);
        return;
    }
    ::SetDlgItemTextA(m_hWnd, IDOK, FinishedText().c_str());
    // While a file is in progress, the button is disabled and the cancel flag is set. A worker
    // that has not yet started its work then skips it. The dialog closes from OnNextFile once the
    // worker reports.
    if (m_bLoaderBusy) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
        shell::SetBatchCancel(true);
        StopBatch(0);
        m_bCloseWhenLoaderEnds = true;
        return;
    }
    // A watched folder whose watch has run is closed without StopBatch, since FinishWatch above
    // has already counted its failures.
    if (!(watchedFolder && m_bWatchRan))
        StopBatch(0);
    EndDialog(IDOK);
}

void CDlgReceiving::OnCancel()
{
    // Escape and the close box act as the stop button: a worker is never left running.
    OnOK();
}

void CDlgReceiving::OnErrorButton()
{
    // After the run the log is shown, if logging is on. During the run only a message naming the
    // stop button's caption appears.
    if (m_bFinished) {
        if (shell::IsErrorLogging()) {
            CDlgErrorLog log(this);
            log.DoModal();
        }
        return;
    }
    char stop[128] = {};
    ::GetDlgItemTextA(m_hWnd, IDOK, stop, sizeof stop);
    AfxMessageBox(shell::Fill(LoadText(ids::kErrorsOccurred), stop).c_str(), MB_OK);
}

LRESULT CDlgReceiving::OnImageReceived(WPARAM, LPARAM saved)
{
    // In a camera batch only the attempt is counted here. The saved file is reported through
    // OnFileSaved.
    if (m_pRecord->leading == shell::kBatchModeBatch) {
        shell::CountImageAttempted();
    } else if (m_pRecord->leading == shell::kBatchModeTimeLapse) {
        if (saved) {
            shell::CountImageSaved();
            CountFileSaved();
        } else {
            // A picture that did not arrive is a failed shot: a counted run must still end.
            CountFailedShot();
        }
    }
    CheckFinished(false);
    return 0;
}

LRESULT CDlgReceiving::OnFileSaved(WPARAM path, LPARAM)
{
    // The path is read only during this call and is not kept.
    if (path)
        SetValue(ids::kLabelSaved, reinterpret_cast<const char*>(path));
    CountFileSaved();
    return 0;
}

LRESULT CDlgReceiving::OnShotFailed(WPARAM, LPARAM kept)
{
    ShowErrorButton();
    // A kept shot is counted as saved already: counted twice it would end a counted run early.
    if (kept == kShotKept)
        return 0;
    CountFailedShot();
    CheckFinished(false);
    return 0;
}

void CDlgReceiving::OnDestroy()
{
    // The watch thread is stopped while the window still exists.
    if (IsFolderBatch() && m_pRecord->scanForNewFiles)
        StopFolderWatch();
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    if (m_rescanTimer) {
        KillTimer(kRescanTimerId);
        m_rescanTimer = 0;
    }
    // The temporary settings file is deleted here, after the last save that could read it.
    if (!m_temporarySettingsFile.empty()) {
        ::DeleteFileA(m_temporarySettingsFile.c_str());
        m_temporarySettingsFile.clear();
    }
    if (m_bRegistered) {
        if (shell::IReceivingHost* host = shell::GetReceivingHost())
            host->SetBatchRegistration(nullptr, nullptr);
        m_bRegistered = false;
    }
    if (m_pRecord)
        m_pRecord->dialog = nullptr;
    if (g_openDialog == this) {
        g_openDialog = nullptr;
        g_openRecord = nullptr;
    }
    // Ends the error logging that OnInitDialog turned on for the run.
    shell::SetErrorLogging(false);
    CDlgBase::OnDestroy();
}
