// The program's main window: the MDI frame with the tool bar, the status
// bar, the MDI client and the floating palettes. It finishes start-up once
// the splash window has gone, hands the current image to the palettes and
// answers what they ask of it (selected thumbnails, the other palettes),
// keeps the camera polled by running the idle work on its timer, and on
// closing stores the palette layout.
//
// Made by the application with `new` and loaded from resource 128
// (LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)); it deletes itself
// after WM_NCDESTROY.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/mdi_client_wnd.h"
#include "app/shell/frame/my_status_bar.h"
#include "app/shell/frame/my_tool_bar.h"
#include "app/palettes/base/palette_host.h"
#include "app/palettes/tool_birds_eye.h"
#include "app/camera/control/tool_camera_control.h"
#include "app/palettes/tool_color_adjust.h"
#include "app/palettes/tool_curves.h"
#include "app/palettes/tool_exposure_adjust.h"
#include "app/palettes/tool_image_enhancements.h"
#include "app/palettes/tool_information.h"
#include "app/palettes/tool_noise_reduction.h"
#include "app/palettes/tool_size_res.h"
#include "app/palettes/tool_unsharp_mask.h"
#include "app/palettes/tool_wb_adjust.h"
#include "app/shell/frame/palette_target.h"
#include "clx/gdi.h"
#include "clx/mdi.h"

class CCameraImageDoc;
namespace shell {
struct AutoSaveSettings;
}
class CView;

// Camera states of the CAM pane.
constexpr int32_t kCameraNone = 0;
constexpr int32_t kCameraUnknown = 1;
constexpr int32_t kCameraConnected = 2;

// Makes `window` and all its descendants paint at once whatever of them is
// already invalid (nothing new is invalidated), with the application's
// synchronous-painting mark set meanwhile.
void RedrawWindowNow(CWnd* window);

// The frame is the palettes' host from its construction to its destruction.
class CMainFrame : public CMDIFrameWnd, public IPaletteHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    // The frame of this process, null when there is none.
    static CMainFrame* Get();

    // ---- the palettes, embedded; a palette is open when its window exists
    CToolCameraControl m_wndCameraControl;
    CToolUnsharpMask m_wndUnsharpMask;
    CToolCurves m_wndCurves;
    CToolColorAdjust m_wndColorAdjust;
    CToolSizeRes m_wndSizeRes;
    CToolBirdsEye m_wndBirdsEye;
    CToolInformation m_wndInformation;
    CToolImageEnhancements m_wndImageEnhancements;
    CToolExposureAdjust m_wndExposureAdjust;
    CToolWBAdjust m_wndWBAdjust;
    CToolNoiseReduction m_wndNoiseReduction;

    // ---- operations for the rest of the program
    PaletteTargetKind GetTargetKind() const { return m_targetKind; }
    // The active MDI child's target: kind and, for one image, its record.
    void GetPaletteTarget(PaletteTargetKind* kind, CImageRecord** record);
    // The n-th selected thumbnail's record (byIndex false) or item n's
    // (byIndex true) of the camera image window; false when there is none.
    bool GetSelectedImageSettings(int n, CImageRecord** record, bool byIndex);
    int32_t GetCameraState() const { return m_cameraState; }
    void SetCameraState(int32_t state);
    int32_t GetDiskState() const { return m_diskState; }
    void SetDiskState(int32_t state);
    // Tab: false hides the open palettes and remembers them, true shows
    // the remembered ones again.
    void ShowHidePalettes(bool show);
    // Hands every palette that follows the image the target (kind, record);
    // the information palette blanks its read-outs.
    void BroadcastPaletteTarget(PaletteTargetKind kind, CImageRecord* record);

    // ---- what the palettes ask of the frame (IPaletteHost)
    bool GetSelectedImageSettings(int n, CImageRecord** record) override;
    bool SaveSelectedImageSettings(int n) override;
    CAdjustmentPalette* GetAdjustmentPalette(PaletteKind kind) override;
    void RefreshImageAdjustments() override;
    int32_t GetImageKind(const CImageRecord& record) override;
    uint32_t GetTickCount() override;
    std::string GetProgramFolder() override;
    CImageDisplayView* GetActiveImageView() override;
    int32_t GetCursorMode() override;
    void SetCursorMode(int32_t mode) override;
    void ShowPalette(PaletteKind kind) override;
    COrlaKavoSource* GetCameraSource(bool open) override;
    void RunWhiteBalanceDialog(CWnd* parent) override;
    // The active view finished its histogram: the Curves palette draws it.
    void HistogramChanged();
    // Places the progress window over the PROGRESS pane (or hides it with
    // the status bar).
    void LayoutProgressWindow();
    // The camera image window's view, null while that window is closed.
    CView* GetCameraImageView() const;
    // Called by the camera image view when it is made and when it goes.
    void SetCameraImageView(CView* view);
    CCameraImageDoc* GetCameraImageDocument() const;
    // Opens the camera image window when it is closed; false when it
    // still is not open.
    bool OpenCameraImageWindowForImport();

    // Results of an import.
    static constexpr int32_t kImportNotCameraOriginal = -231;
    static constexpr int32_t kImportFolderError = -237;
    static constexpr int32_t kImportDiskError = -238;
    static constexpr int32_t kImportDiskFull = -240;
    // Copies an unedited camera file into the thumbnail folder under the
    // next free numbered name and adds it to the camera image window; the
    // failures' messages are shown here. 0 or one of the results above.
    int32_t ImportReceivedFile(const char* path, bool notify);
    // The copy of a received file into the thumbnail folder (CopyFileA,
    // overwriting; false with the system error set). Tests give their own
    // (a full disk); null puts back the system's.
    using ReceivedFileCopy = bool (*)(const char* from, const char* to);
    static void SetReceivedFileCopy(ReceivedFileCopy copy);
    // A file handed over for import (WM_COPYDATA): into an opened camera
    // image window, the source deleted after a successful import when asked.
    void ImportHandedOverFile(const char* path, bool deleteSource);
    // One import into the open camera image window, as a hand-over or a start
    // with "/t" makes it: the source deleted after a success when asked, a
    // file that is no camera original named. True when it was imported.
    bool ImportFileAsReceived(const char* path, bool deleteSource);
    // A received picture the camera image window could not take, named with
    // the damage its JPEG data was refused for (0: none); the file stays.
    static void ReportReceivedNotAdded(const char* path, uint32_t jpegDamage);
    // A message for the active window to show (WM_SHOW_MESSAGE_ID), or
    // shown here when no window takes it.
    void ShowMessageId(UINT id);

    // The folder watch: a thread that asks for a disk-space check whenever
    // the thumbnail or the temporary folder's volume changes, and every 30 s.
    void StartFolderWatch();
    void StopFolderWatch();
    bool IsFolderWatchRunning() const { return m_hFolderWatch != nullptr; }
    // The free bytes of a volume root; false when they cannot be read. Tests
    // give their own; null puts back the system's.
    using DiskFreeQuery = bool (*)(const char* root, double* freeBytes);
    static void SetDiskFreeQuery(DiskFreeQuery query);
    // The tick count that spaces the temporary-disk-full warnings; null
    // puts back the system's.
    using TickSource = uint32_t (*)();
    static void SetTickSource(TickSource source);
    // What the watch thread reads (main_frame_storage.cpp).
    struct FolderWatch;

    CMyStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CMyToolBar& GetToolBar() { return m_wndToolBar; }
    CMDIClientWnd& GetMDIClient() { return m_wndMDIClient; }

    // The palettes' current image adjustments into an Image Adjustment file
    // (a batch that applies the current settings reads it), without a word:
    // 0 or the id of the settings-file message that says why not.
    uint32_t WriteCurrentAdjustments(const char* path);
    // Runs the receiving dialog modally over the record, then shows the
    // error log when the run logged anything not yet seen.
    void RunReceiving(shell::AutoSaveSettings& record);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Every help request of the class library ends here.
    void WinHelp(DWORD_PTR data, UINT cmd = HELP_CONTEXT) override;

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnClose();
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnActivate(UINT state, CWindow other, BOOL minimized);
    void OnActivateApp(BOOL active, DWORD threadId);
    void OnEnterIdle(UINT reason, CWindow who);
    void OnWindowPosChanged(WINDOWPOS* pos);
    void OnSize(UINT type, int cx, int cy);
    void OnDrawItem(int id, DRAWITEMSTRUCT* item);
    BOOL OnCopyData(CWindow from, COPYDATASTRUCT* data);
    LRESULT OnDeferredStartup(WPARAM full, LPARAM);
    LRESULT OnPreferencesChanged(WPARAM, LPARAM);
    LRESULT OnSetPaletteTarget(WPARAM kind, LPARAM record);
    LRESULT OnGetAdjustmentPanel(WPARAM, LPARAM);
    LRESULT OnCommandHelp(WPARAM, LPARAM helpId);
    void OnHelpFinder();
    LRESULT OnHelpHitTest(WPARAM, LPARAM point);
    // The handlers of the received files, transfers and storage watch.
    LRESULT OnTransferRequest(WPARAM item, LPARAM);
    LRESULT OnCheckDiskSpace(WPARAM, LPARAM);
    LRESULT OnShowDiskStatus(WPARAM, LPARAM);
    LRESULT OnTempDiskFull(WPARAM, LPARAM);
    LRESULT OnRaisePalettes(WPARAM, LPARAM);

    // ---- commands (main_frame_commands.cpp)
    void OnToggleUnsharpMask();
    void OnToggleCurves();
    void OnToggleColorAdjust();
    void OnToggleSizeRes();
    void OnToggleBirdsEye();
    void OnToggleInformation();
    void OnToggleCameraControl();
    void OnToggleImageEnhancements();
    void OnToggleWBAdjust();
    void OnToggleExposureAdjust();
    void OnToggleNoiseReduction();
    void OnUpdateToggle(CCmdUI* ui);
    void OnUpdateCameraControl(CCmdUI* ui);
    void OnToggleCameraImage();
    void OnUpdateCameraImage(CCmdUI* ui);
    void OnCustomSettings();
    void OnEditCameraCurves();
    void OnSetDateTime();
    void OnMeasureWhiteBalance();
    void OnEditCameraId();
    void OnUpdateCameraCommand(CCmdUI* ui);
    void OnBatch();
    void OnTimeLapse();
    void OnCurveChannel(UINT id);
    void OnShoot();
    void OnAutofocusShoot();
    void OnWindowTile();
    void OnUpdateAlwaysEnabled(CCmdUI* ui) { ui->Enable(TRUE); }
    bool OnStatusBarToggle(UINT id);
    // Show Thumbnail reaches the frame only when no camera image window took it.
    void OnShowThumbnail() {}
    bool OnSettingsFile(UINT id);
    void OnUpdateSettingsFile(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    // Opens or closes one palette; one that follows the image gets the
    // current target.
    void TogglePalette(CToolBase& palette, bool withTarget);
    void OpenPalette(CToolBase& palette, bool withTarget);
    // A change the user made last reaches its image before anything closes.
    void FlushPendingApplies();
    // Puts the open palettes right above the frame in the z-order, and a
    // modal dialog of the program above them.
    void RaisePalettes();
    // True when an open palette lies under the frame, or the frame or a
    // palette over a modal dialog.
    bool PalettesOutOfOrder() const;
    bool IsOpenPalette(HWND window) const;
    // The frame's last active popup while it is disabled by it: an enabled,
    // visible window of the program the frame owns, not a palette.
    HWND GetModalDialog() const;
    // The highest of the frame and the open palettes over `dialog`, or null.
    HWND GetHighestOver(HWND dialog) const;
    void OpenCameraImageWindow();
    // The idle-work loop of the camera timer and of WM_ENTERIDLE.
    void RunIdleWork(bool stopOnTimer1004);
    // Step 2 of the deferred start-up: the first run's window positions.
    void WriteFirstRunLayout();
    void PlaceFirstRunPalettes();
    // Draws one pane's state picture when the pane meets the item rectangle.
    void DrawPane(HDC dc, const RECT& item, UINT paneId, const CBitmap& strip, CSize picture, int32_t state);
    void RedrawPane(UINT paneId);

    // The folder watch's thread and what it shares with it (owned).
    HANDLE m_hFolderWatch = nullptr;
    FolderWatch* m_pFolderWatch = nullptr;
    // The temporary-disk-full warning.
    bool m_tempWarningEnabled = true;
    bool m_tempWarningBusy = false;
    uint32_t m_lastTempWarning = 0;

    CView* m_pCameraImageView = nullptr;
    HWND m_hCameraImageView = nullptr;
    int32_t m_cameraState = kCameraUnknown;
    int32_t m_diskState = 2;
    CMDIClientWnd m_wndMDIClient;
    CMyStatusBar m_wndStatusBar;
    CMyToolBar m_wndToolBar;
    CBitmap m_bmpCam;
    CSize m_sizeCam;
    CBitmap m_bmpDisk;
    CSize m_sizeDisk;
    PaletteTargetKind m_targetKind = kTargetNone;
    // The palettes went with the minimised frame and come back with it.
    bool m_palettesHidden = false;
    bool m_raisePending = false;
};
