#include "app/shell/frame/main_frame.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/camera/dialogs/dlg_white_balance.h"
#include "app/core/docview/image_view.h"
#include "app/core/engine/image_open.h"
#include "app/core/record/image_record.h"
#include "app/shell/dialogs/dlg_disk_status.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame_host.h"
#include "app/shell/program_folder.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "app/shell/util/file_names.h"
#include "clx/app.h"
#include "clx/document.h"
#include "clx/messages.h"
#include "clx/view.h"

namespace {

CMainFrame* g_frame = nullptr;

// Bits of the palettes that Tab hid, for the next Tab.
uint16_t g_hiddenPalettes = 0;

constexpr UINT kIndicators[] = {ID_INDICATOR_CAM, ID_INDICATOR_DISK, ID_INDICATOR_PROGRESS, 0};
constexpr int kSeparatorPane = 3;

constexpr shell::SettingId kPosMain = 1121;
constexpr shell::SettingId kNextImageSettings = 1044;
constexpr shell::SettingId kNextImageSettingsFile = 1053;
constexpr shell::SettingId kImageEnhancementsVisible = 1149;
constexpr shell::SettingId kFirstTimeInitialized = 1106;
constexpr shell::SettingId kThumbnailFolder = 1046;
constexpr shell::SettingId kTempFolder = 1051;
constexpr shell::SettingId kCameraImageVisible = 1130;

// Posted to the frame itself after it comes back from minimised: the raise
// must follow the activation that the restore ends with.
constexpr UINT kRaisePalettesMessage = WM_USER + 1;

constexpr UINT kPaletteOrderInterval = 1000;
constexpr UINT kPaletteOrderSoon = 100;

// The idle run of one timer tick yields to input long before this.
constexpr long kMaxIdleSteps = 10000;

bool IntSetting(shell::SettingId id)
{
    int32_t value = 0;
    return shell::GetIntSetting(id, &value) && value != 0;
}

}  // namespace

IMainFrameHost* GetMainFrameHost()
{
    return dynamic_cast<IMainFrameHost*>(AfxGetApp());
}

#define ON_SETTINGS_FILE(id) \
    ON_COMMAND_EX(id, OnSettingsFile) \
    ON_UPDATE_COMMAND_UI(id, OnUpdateSettingsFile)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_ACTIVATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_ENTERIDLE()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_SIZE()
    ON_WM_DRAWITEM()
    ON_WM_COPYDATA()
    ON_MESSAGE(WM_DEFERRED_STARTUP, OnDeferredStartup)
    ON_MESSAGE(WM_PREFERENCES_CHANGED, OnPreferencesChanged)
    ON_MESSAGE(WM_SET_PALETTE_TARGET, OnSetPaletteTarget)
    ON_MESSAGE(WM_GET_ADJUSTMENT_PANEL, OnGetAdjustmentPanel)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_TRANSFER_REQUEST, OnTransferRequest)
    ON_MESSAGE(WM_CHECK_DISK_SPACE, OnCheckDiskSpace)
    ON_MESSAGE(WM_SHOW_DISK_STATUS, OnShowDiskStatus)
    ON_MESSAGE(WM_TEMP_DISK_FULL, OnTempDiskFull)
    ON_MESSAGE(kRaisePalettesMessage, OnRaisePalettes)
    // Palettes
    ON_COMMAND(ID_VIEW_UNSHARP_MASK, OnToggleUnsharpMask)
    ON_COMMAND(ID_VIEW_CURVES, OnToggleCurves)
    ON_COMMAND(ID_VIEW_COLOR_BALANCE, OnToggleColorAdjust)
    ON_COMMAND(ID_VIEW_SIZE_RES, OnToggleSizeRes)
    ON_COMMAND(ID_VIEW_BIRDS_EYE, OnToggleBirdsEye)
    ON_COMMAND(ID_VIEW_INFORMATION, OnToggleInformation)
    ON_COMMAND(ID_VIEW_CAMERA_CONTROL, OnToggleCameraControl)
    ON_COMMAND(ID_VIEW_IMAGE_ENHANCEMENTS, OnToggleImageEnhancements)
    ON_COMMAND(ID_VIEW_WHITE_BALANCE, OnToggleWBAdjust)
    ON_COMMAND(ID_VIEW_ADVANCED_RAW, OnToggleExposureAdjust)
    ON_COMMAND(ID_VIEW_NOISE_REDUCTION, OnToggleNoiseReduction)
    ON_UPDATE_COMMAND_UI(ID_VIEW_UNSHARP_MASK, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CURVES, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_COLOR_BALANCE, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SIZE_RES, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_BIRDS_EYE, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_INFORMATION, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CAMERA_CONTROL, OnUpdateCameraControl)
    ON_UPDATE_COMMAND_UI(ID_VIEW_IMAGE_ENHANCEMENTS, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_WHITE_BALANCE, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ADVANCED_RAW, OnUpdateToggle)
    ON_UPDATE_COMMAND_UI(ID_VIEW_NOISE_REDUCTION, OnUpdateToggle)
    // Camera image window and camera
    ON_COMMAND(ID_VIEW_CAMERA_IMAGE, OnToggleCameraImage)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CAMERA_IMAGE, OnUpdateCameraImage)
    ON_COMMAND(ID_CAMERA_CUSTOM_SETTINGS, OnCustomSettings)
    ON_COMMAND(ID_CAMERA_CURVES, OnEditCameraCurves)
    ON_COMMAND(ID_CAMERA_DATE_TIME, OnSetDateTime)
    ON_COMMAND(ID_CAMERA_MEASURE_WB, OnMeasureWhiteBalance)
    ON_COMMAND(ID_CAMERA_EDIT_ID, OnEditCameraId)
    ON_COMMAND(ID_CAMERA_TIME_LAPSE, OnTimeLapse)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_CUSTOM_SETTINGS, OnUpdateCameraCommand)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_CURVES, OnUpdateCameraCommand)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_DATE_TIME, OnUpdateCameraCommand)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_MEASURE_WB, OnUpdateCameraCommand)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_EDIT_ID, OnUpdateCameraCommand)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_TIME_LAPSE, OnUpdateCameraCommand)
    ON_COMMAND(ID_FILE_BATCH, OnBatch)
    ON_COMMAND_RANGE(ID_CURVES_CHANNEL_BLUE, ID_CURVES_CHANNEL_RGB, OnCurveChannel)
    ON_COMMAND(ID_CAMERA_SHOOT, OnShoot)
    ON_COMMAND(ID_CAMERA_AF_SHOOT, OnAutofocusShoot)
    // Windows and bars
    ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateAlwaysEnabled)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnStatusBarToggle)
    ON_COMMAND(ID_SHOW_THUMBNAIL, OnShowThumbnail)
    // Help Topics and the default help open the help file's start page.
    ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
    ON_COMMAND(ID_DEFAULT_HELP, OnHelpFinder)
    // Settings files of the palettes
    ON_SETTINGS_FILE(ID_SETTINGS_USM_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_USM_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_USM_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_CURVES_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_CURVES_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_CURVES_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_COLOR_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_COLOR_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_COLOR_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_SIZE_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_SIZE_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_SIZE_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_WB_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_WB_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_WB_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_RAW_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_RAW_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_RAW_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_NR_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_NR_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_NR_RESET)
    ON_SETTINGS_FILE(ID_SETTINGS_CAMERA_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_CAMERA_SAVE)
    ON_SETTINGS_FILE(ID_SETTINGS_ENHANCE_LOAD)
    ON_SETTINGS_FILE(ID_SETTINGS_ENHANCE_SAVE)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    g_frame = this;
    SetPaletteHost(this);
}

CMainFrame::~CMainFrame()
{
    if (g_frame == this)
        g_frame = nullptr;
    // The palettes outlive this body as members: they fall back to the quiet host.
    if (&GetPaletteHost() == static_cast<IPaletteHost*>(this))
        SetPaletteHost(nullptr);
}

CMainFrame* CMainFrame::Get()
{
    return g_frame;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    IMainFrameHost* host = GetMainFrameHost();
    const char* className = host ? host->GetMainWindowClassName() : nullptr;
    if (className && *className)
        cs.lpszClass = className;
    cs.style &= ~static_cast<LONG>(FWS_ADDTOTITLE);
    // The class library hands these to the MDI client.
    cs.style |= WS_HSCROLL | WS_VSCROLL;
    return CMDIFrameWnd::PreCreateWindow(cs);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // F1 on the empty client area has no help of its own.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1 && m_hWndMDIClient && msg->hwnd == m_hWndMDIClient)
        return TRUE;
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CMDIFrameWnd::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // What nobody else took goes to the open palettes, in this order; the
    // bird's eye and information palettes take no commands.
    CToolBase* const offered[] = {&m_wndCurves,        &m_wndUnsharpMask, &m_wndColorAdjust,
                                  &m_wndSizeRes,       &m_wndCameraControl, &m_wndWBAdjust,
                                  &m_wndExposureAdjust, &m_wndNoiseReduction, &m_wndImageEnhancements};
    for (CToolBase* palette : offered)
        if (palette->IsOpen() && palette->CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    return FALSE;
}

int CMainFrame::OnCreate(CREATESTRUCT* cs)
{
    if (CMDIFrameWnd::OnCreate(cs) == -1)
        return -1;
    if (!m_wndMDIClient.SubclassWindow(m_hWndMDIClient))
        return -1;

    CWinApp* app = AfxGetApp();
    shell::WindowPositionRecord position{};
    position.showCommand = app ? app->m_nCmdShow : SW_SHOWNORMAL;
    if (shell::LoadWindowPosition(kPosMain, &position, false)) {
        // Never start minimised.
        if (position.showCommand == SW_SHOWMINIMIZED)
            position.showCommand = SW_SHOWNORMAL;
        if (app)
            app->m_nCmdShow = position.showCommand;
        SetWindowPos(nullptr, position.left, position.top, position.width, position.height,
                     SWP_NOACTIVATE | SWP_NOZORDER);
    }

    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;

    if (!m_bmpCam.LoadBitmap(IDB_CAM_STATES) || !m_bmpDisk.LoadBitmap(IDB_DISK_STATES))
        return -1;
    const CSize cam = m_bmpCam.GetSize();
    const CSize disk = m_bmpDisk.GetSize();
    m_sizeCam = CSize(cam.cx, cam.cy / 3);
    m_sizeDisk = CSize(disk.cx, disk.cy / 3);

    m_wndStatusBar.SetPaneInfo(kSeparatorPane, 0, SBPS_NOBORDERS | SBPS_STRETCH, 0);
    const int progress = m_wndStatusBar.CommandToIndex(ID_INDICATOR_PROGRESS);
    m_wndStatusBar.SetPaneInfo(progress, ID_INDICATOR_PROGRESS, SBPS_OWNERDRAW | SBPS_DISABLED, 0);
    const int camPane = m_wndStatusBar.CommandToIndex(ID_INDICATOR_CAM);
    m_wndStatusBar.SetPaneInfo(camPane, ID_INDICATOR_CAM, SBPS_OWNERDRAW | SBPS_DISABLED, m_sizeCam.cx);
    const int diskPane = m_wndStatusBar.CommandToIndex(ID_INDICATOR_DISK);
    m_wndStatusBar.SetPaneInfo(diskPane, ID_INDICATOR_DISK, SBPS_OWNERDRAW | SBPS_DISABLED, m_sizeDisk.cx);

    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar, CBRS_ALIGN_TOP);
    return 0;
}

// ---------------------------------------------------------------- start-up

LRESULT CMainFrame::OnDeferredStartup(WPARAM full, LPARAM)
{
    if (!full) {
        if (IntSetting(kCameraImageVisible) && !GetCameraImageView())
            OnToggleCameraImage();
        return 0;
    }

    if (IntSetting(kImageEnhancementsVisible))
        OpenPalette(m_wndImageEnhancements, true);

    const bool firstRun = !IntSetting(kFirstTimeInitialized);
    if (firstRun) {
        WriteFirstRunLayout();
        shell::SetIntSetting(kFirstTimeInitialized, 1);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        m_wndToolBar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }

    struct Remembered {
        shell::SettingId visible;
        CToolBase* palette;
        bool withTarget;
    };
    const Remembered remembered[] = {
        {1131, &m_wndCurves, true},
        {1132, &m_wndUnsharpMask, true},
        {1133, &m_wndColorAdjust, true},
        {1134, &m_wndSizeRes, true},
        {1137, &m_wndCameraControl, false},
        {1148, &m_wndWBAdjust, true},
        {1147, &m_wndExposureAdjust, true},
        {1136, &m_wndBirdsEye, true},
        {1135, &m_wndInformation, false},
    };
    IMainFrameHost* host = GetMainFrameHost();
    for (const Remembered& r : remembered) {
        if (!IntSetting(r.visible))
            continue;
        // The camera control palette opens only with a camera, and asking
        // for one opens the camera module first.
        if (r.palette == &m_wndCameraControl && !(host && host->HasKavoSource(true)))
            continue;
        OpenPalette(*r.palette, r.withTarget);
    }

    if (firstRun)
        PlaceFirstRunPalettes();

    if (!IntSetting(kNextImageSettings)) {
        CQzString file;
        shell::GetStringSetting(kNextImageSettingsFile, file);
        // An empty setting names no file: nothing is missing.
        if (!file.IsEmpty() && ::GetFileAttributesA(static_cast<const char*>(file)) == INVALID_FILE_ATTRIBUTES)
            AfxMessageBox(IDS_NEXT_SETTINGS_MISSING, MB_OK);
    }
    StartFolderWatch();
    SetTimer(kPaletteOrderTimerId, kPaletteOrderInterval, nullptr);
    return 0;
}

namespace {

RECT WorkArea()
{
    RECT area{};
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
        area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return area;
}

// Writes one record unless the section's key cannot be opened.
void WritePosition(shell::SettingId id, const shell::WindowPositionRecord& record)
{
    const char* name = shell::WindowPositionName(id);
    HKEY key = nullptr;
    if (!name || !shell::GetRegistryStore().OpenKey(HKEY_CURRENT_USER,
                                                    shell::SectionName(shell::kSectionWindowPositions), &key))
        return;
    uint8_t bytes[shell::kWindowPositionBytes];
    shell::PackWindowPosition(record, bytes);
    ::RegSetValueExA(key, name, 0, REG_BINARY, bytes, sizeof bytes);
    ::RegCloseKey(key);
}

}  // namespace

void CMainFrame::WriteFirstRunLayout()
{
    const RECT work = WorkArea();
    const int caption = ::GetSystemMetrics(SM_CYCAPTION);
    const int step = ::GetSystemMetrics(SM_CYSMCAPTION) + 2;

    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_wndImageEnhancements.IsOpen()) {
        const CRect r = m_wndImageEnhancements.GetWindowRect();
        m_wndImageEnhancements.SetWindowPos(nullptr, work.right - r.Width(), caption, 0, 0,
                                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_wndImageEnhancements.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }

    // Noise Reduction last: without a place of its own it would open at the
    // screen's corner, over the frame's menus.
    const shell::SettingId cascade[] = {1124, 1125, 1126, 1128, 1127, 1141};
    const int32_t cascadeTop = work.top + (work.bottom - work.top) / 3;
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(cascade)); ++k)
        WritePosition(cascade[k], {k * step, cascadeTop + k * step, 1, 1, SW_SHOWNORMAL});

    WritePosition(1129, {(work.right - work.left - 300) / 2, (work.bottom - work.top - 300) / 2, 1, 1,
                         SW_SHOWNORMAL});

    const CRect client = GetClientRect();
    const int32_t bars = m_wndStatusBar.GetWindowRect().Height() + m_wndToolBar.GetWindowRect().Height();
    WritePosition(1122, {0, 0, client.Width() * 80 / 100, client.Height() * 90 / 100 - bars, SW_SHOWNORMAL});
}

void CMainFrame::PlaceFirstRunPalettes()
{
    const RECT work = WorkArea();
    const UINT keep = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    CPoint corner(0, 0);
    if (m_wndWBAdjust.IsOpen()) {
        const CRect r = m_wndWBAdjust.GetWindowRect();
        corner = CPoint(work.right - r.Width(), work.bottom - r.Height());
        m_wndWBAdjust.SetWindowPos(nullptr, corner.x, corner.y, 0, 0, keep);
    }
    if (m_wndCurves.IsOpen()) {
        const CRect r = m_wndCurves.GetWindowRect();
        const int x = std::max<int>(work.right - r.Width(), work.left);
        const int y = std::max<int>(corner.y - r.Height(), work.top);
        m_wndCurves.SetWindowPos(nullptr, x, y, 0, 0, keep);
    }
    if (m_wndExposureAdjust.IsOpen()) {
        const CRect r = m_wndExposureAdjust.GetWindowRect();
        const int x = std::max<int>(corner.x - r.Width(), work.left);
        const int y = std::max<int>(work.bottom - r.Height(), work.top);
        m_wndExposureAdjust.SetWindowPos(nullptr, x, y, 0, 0, keep);
    }
}

LRESULT CMainFrame::OnPreferencesChanged(WPARAM, LPARAM)
{
    // The thumbnail or the temporary folder may have moved to another volume.
    StopFolderWatch();
    StartFolderWatch();
    return 0;
}

// ---------------------------------------------------------------- palettes

LRESULT CMainFrame::OnSetPaletteTarget(WPARAM kind, LPARAM lParam)
{
    auto* record = reinterpret_cast<CImageRecord*>(lParam);
    m_targetKind = static_cast<PaletteTargetKind>(kind);
    if (!record || ImageRecordHasMainImage(record)) {
        CWaitCursor wait;
        BroadcastPaletteTarget(m_targetKind, record);
    }
    if (m_targetKind == kTargetOne && record)
        if (IMainFrameHost* host = GetMainFrameHost())
            host->SetDefaultGridLines(ImageRecordGridLines(record));
    return 0;
}

void CMainFrame::BroadcastPaletteTarget(PaletteTargetKind kind, CImageRecord* record)
{
    // Each palette first applies what it still holds back to its old image.
    m_wndUnsharpMask.SetTarget(kind, record);
    m_wndCurves.SetTarget(kind, record);
    m_wndColorAdjust.SetTarget(kind, record);
    m_wndSizeRes.SetTarget(kind, record);
    m_wndBirdsEye.SetTarget(kind, record);
    m_wndInformation.ClearValues();
    m_wndWBAdjust.SetTarget(kind, record);
    m_wndExposureAdjust.SetTarget(kind, record);
    m_wndNoiseReduction.SetTarget(kind, record);
    m_wndImageEnhancements.SetTarget(kind, record);
}

void CMainFrame::FlushPendingApplies()
{
    CAdjustmentPalette* const adjusting[] = {&m_wndUnsharpMask, &m_wndCurves,         &m_wndColorAdjust,
                                             &m_wndSizeRes,     &m_wndWBAdjust,       &m_wndExposureAdjust,
                                             &m_wndNoiseReduction};
    for (CAdjustmentPalette* palette : adjusting)
        if (palette->ApplyPending())
            palette->RequestApply(false);
}

LRESULT CMainFrame::OnGetAdjustmentPanel(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(&m_wndImageEnhancements);
}

void CMainFrame::GetPaletteTarget(PaletteTargetKind* kind, CImageRecord** record)
{
    *kind = kTargetNone;
    *record = nullptr;
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (auto* source = dynamic_cast<IPaletteTargetSource*>(doc)) {
        source->GetPaletteTarget(kind, record);
    } else if (auto* image = dynamic_cast<IImageViewDocument*>(doc)) {
        *kind = kTargetOne;
        *record = &image->GetImageRecord();
    }
}

namespace {

IPaletteTargetSource* CameraImageSource(CView* view)
{
    return view ? dynamic_cast<IPaletteTargetSource*>(view->GetDocument()) : nullptr;
}

}  // namespace

bool CMainFrame::GetSelectedImageSettings(int n, CImageRecord** record, bool byIndex)
{
    *record = nullptr;
    IPaletteTargetSource* source = CameraImageSource(GetCameraImageView());
    if (!source || !source->GetSelectedImageSettings(n, record, byIndex)) {
        *record = nullptr;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- what the palettes ask

bool CMainFrame::GetSelectedImageSettings(int n, CImageRecord** record)
{
    return GetSelectedImageSettings(n, record, false);
}

bool CMainFrame::SaveSelectedImageSettings(int n)
{
    IPaletteTargetSource* source = CameraImageSource(GetCameraImageView());
    return source && source->SaveSelectedImageSettings(n);
}

CAdjustmentPalette* CMainFrame::GetAdjustmentPalette(PaletteKind kind)
{
    switch (kind) {
    case PaletteKind::Curves: return &m_wndCurves;
    case PaletteKind::ColourBalance: return &m_wndColorAdjust;
    case PaletteKind::UnsharpMask: return &m_wndUnsharpMask;
    case PaletteKind::SizeRes: return &m_wndSizeRes;
    case PaletteKind::WhiteBalance: return &m_wndWBAdjust;
    case PaletteKind::AdvancedRaw: return &m_wndExposureAdjust;
    case PaletteKind::NoiseReduction: return &m_wndNoiseReduction;
    }
    return nullptr;
}

void CMainFrame::RefreshImageAdjustments()
{
    // The panel's target hand-over refills its check boxes from the apply flags.
    m_wndImageEnhancements.SetTarget(m_wndImageEnhancements.GetTargetCount(),
                                     m_wndImageEnhancements.GetTargetRecord());
}

int32_t CMainFrame::GetImageKind(const CImageRecord& record)
{
    return GetImageFileKind(record.tags);
}

uint32_t CMainFrame::GetTickCount()
{
    return ::GetTickCount();
}

COrlaKavoSource* CMainFrame::GetCameraSource(bool open)
{
    IMainFrameHost* host = GetMainFrameHost();
    return host ? host->GetKavoSource(open) : nullptr;
}

void CMainFrame::RunWhiteBalanceDialog(CWnd* parent)
{
    CDlgWhiteBalance(parent).DoModal();
}

std::string CMainFrame::GetProgramFolder()
{
    return shell::GetProgramFolder();
}

CImageDisplayView* CMainFrame::GetActiveImageView()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? dynamic_cast<CImageDisplayView*>(child->GetActiveView()) : nullptr;
}

int32_t CMainFrame::GetCursorMode()
{
    IMainFrameHost* host = GetMainFrameHost();
    return host ? host->GetCursorMode() : 0;
}

void CMainFrame::SetCursorMode(int32_t mode)
{
    if (IMainFrameHost* host = GetMainFrameHost())
        host->SetCursorMode(mode);
}

void CMainFrame::ShowPalette(PaletteKind kind)
{
    if (CAdjustmentPalette* palette = GetAdjustmentPalette(kind))
        OpenPalette(*palette, true);
}

void CMainFrame::HistogramChanged()
{
    m_wndCurves.OnHistogramChanged();
}

void CMainFrame::ShowHidePalettes(bool show)
{
    struct Bit {
        uint16_t bit;
        CToolBase* palette;
        bool withTarget;
    };
    const Bit bits[] = {
        {0x1, &m_wndCameraControl, false},
        {0x2, &m_wndUnsharpMask, true},
        {0x4, &m_wndCurves, true},
        {0x8, &m_wndColorAdjust, true},
        {0x10, &m_wndSizeRes, true},
        {0x20, &m_wndBirdsEye, true},
        {0x40, &m_wndInformation, false},
        {0x80, &m_wndImageEnhancements, true},
        {0x100, &m_wndExposureAdjust, true},
        {0x200, &m_wndWBAdjust, true},
        {0x400, &m_wndNoiseReduction, true},
    };
    if (!show) {
        g_hiddenPalettes = 0;
        for (const Bit& b : bits) {
            if (!b.palette->IsOpen())
                continue;
            g_hiddenPalettes |= b.bit;
            b.palette->DestroyWindow();
        }
        return;
    }
    IMainFrameHost* host = GetMainFrameHost();
    for (const Bit& b : bits) {
        if (!(g_hiddenPalettes & b.bit) || b.palette->IsOpen())
            continue;
        if (b.palette == &m_wndCameraControl && !(host && host->HasKavoSource(true)))
            continue;
        OpenPalette(*b.palette, b.withTarget);
    }
}

// ---------------------------------------------------------------- camera and idle work

void CMainFrame::SetCameraState(int32_t state)
{
    m_cameraState = state;
    if (m_wndStatusBar.m_hWnd)
        RedrawPane(ID_INDICATOR_CAM);
}

void CMainFrame::SetDiskState(int32_t state)
{
    if (!m_wndStatusBar.m_hWnd || state == m_diskState)
        return;
    m_diskState = state;
    RedrawPane(ID_INDICATOR_DISK);
}

CView* CMainFrame::GetCameraImageView() const
{
    // The view deletes itself with its window; a pointer whose window went is no view.
    if (!m_hCameraImageView || FromHandlePermanent(m_hCameraImageView) != m_pCameraImageView)
        return nullptr;
    return m_pCameraImageView;
}

void CMainFrame::SetCameraImageView(CView* view)
{
    m_pCameraImageView = view;
    m_hCameraImageView = view ? view->m_hWnd : nullptr;
}

void RedrawWindowNow(CWnd* window)
{
    if (!window || !window->m_hWnd)
        return;
    IMainFrameHost* host = GetMainFrameHost();
    const bool previous = host ? host->SetSynchronousPainting(true) : false;
    window->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (host)
        host->SetSynchronousPainting(previous);
}

void CMainFrame::RunIdleWork(bool mergeCameraTimer)
{
    IMainFrameHost* host = GetMainFrameHost();
    if (!host)
        return;
    for (long count = 0; count < kMaxIdleSteps; ++count) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            const bool merged = msg.message == WM_TIMER &&
                                (msg.wParam == kMergedTimerId || (mergeCameraTimer && msg.wParam == kCameraTimerId));
            if (!merged)
                break;
            // Merged into this run rather than queued as more work.
            ::PeekMessageA(&msg, msg.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE);
        }
        if (!host->DoIdleWork(count, false))
            break;
    }
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id == kPaletteOrderTimerId) {
        // Raises without activating: nothing here brings another message.
        if (!IsIconic() && PalettesOutOfOrder())
            RaisePalettes();
        else
            SetTimer(kPaletteOrderTimerId, kPaletteOrderInterval, nullptr);
        return;
    }
    if (id == kCameraTimerId) {
        if (IMainFrameHost* host = GetMainFrameHost())
            host->CameraPollDue();
        RunIdleWork(true);
    }
    Default();
}

void CMainFrame::OnEnterIdle(UINT reason, CWindow who)
{
    CMDIFrameWnd::OnEnterIdle(reason, who);
    RunIdleWork(false);
}

void CMainFrame::OnActivateApp(BOOL active, DWORD threadId)
{
    CMDIFrameWnd::OnActivateApp(active, threadId);
    IMainFrameHost* host = GetMainFrameHost();
    if (!host || !host->GetCameraTimerId() || !host->GetCameraTimerInterval())
        return;
    // The poll slows down while the program is in the background.
    const UINT interval = host->GetCameraTimerInterval();
    SetTimer(kCameraTimerId, active ? interval : 4 * interval, nullptr);
}

void CMainFrame::OnActivate(UINT state, CWindow other, BOOL minimized)
{
    CMDIFrameWnd::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE || minimized)
        return;
    // The activation brings the frame to the top, and under Wine without its
    // owned windows: a palette that was just opened, or was above the frame
    // when a dialog closed, would stay under it. Raised once the activation
    // is over, and only then: a raise may bring another activation.
    if (!m_raisePending && PalettesOutOfOrder()) {
        m_raisePending = true;
        PostMessage(kRaisePalettesMessage);
    }
    const UINT now = RDW_INVALIDATE | RDW_UPDATENOW;
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.RedrawWindow(nullptr, nullptr, now);
    if (m_wndStatusBar.m_hWnd)
        m_wndStatusBar.RedrawWindow(nullptr, nullptr, now);
}

void CMainFrame::OnWindowPosChanged(WINDOWPOS* pos)
{
    CMDIFrameWnd::OnWindowPosChanged(pos);
    if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        LayoutProgressWindow();
    if (!(pos->flags & SWP_NOZORDER))
        RaisePalettes();
}

void CMainFrame::OnSize(UINT type, int cx, int cy)
{
    CMDIFrameWnd::OnSize(type, cx, cy);
    // Not every window manager hides owned windows with their owner.
    if (type == SIZE_MINIMIZED && !m_palettesHidden) {
        m_palettesHidden = true;
        ::ShowOwnedPopups(m_hWnd, FALSE);
    } else if (type != SIZE_MINIMIZED && m_palettesHidden) {
        m_palettesHidden = false;
        ::ShowOwnedPopups(m_hWnd, TRUE);
        // Some systems put the frame back on top of its owned windows once the
        // restore has activated it, after every z-order message the frame
        // sees: raised only then, the palettes stay above it.
        PostMessage(kRaisePalettesMessage);
    }
}

LRESULT CMainFrame::OnRaisePalettes(WPARAM, LPARAM)
{
    m_raisePending = false;
    if (!IsIconic())
        RaisePalettes();
    return 0;
}

namespace {

bool IsTopmost(HWND window)
{
    return (::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

}  // namespace

bool CMainFrame::IsOpenPalette(HWND window) const
{
    const CToolBase* const palettes[] = {&m_wndCameraControl, &m_wndUnsharpMask,       &m_wndCurves,
                                         &m_wndColorAdjust,   &m_wndSizeRes,           &m_wndBirdsEye,
                                         &m_wndInformation,   &m_wndImageEnhancements, &m_wndExposureAdjust,
                                         &m_wndWBAdjust,      &m_wndNoiseReduction};
    return std::any_of(std::begin(palettes), std::end(palettes),
                       [window](const CToolBase* p) { return p->IsOpen() && p->m_hWnd == window; });
}

HWND CMainFrame::GetModalDialog() const
{
    if (::IsWindowEnabled(m_hWnd))
        return nullptr;
    const HWND popup = ::GetLastActivePopup(m_hWnd);
    if (!popup || popup == m_hWnd || !::IsWindowVisible(popup) || !::IsWindowEnabled(popup) || IsOpenPalette(popup))
        return nullptr;
    DWORD process = 0;
    ::GetWindowThreadProcessId(popup, &process);
    if (process != ::GetCurrentProcessId())
        return nullptr;
    for (HWND owner = ::GetWindow(popup, GW_OWNER); owner; owner = ::GetWindow(owner, GW_OWNER))
        if (owner == m_hWnd)
            return popup;
    return nullptr;
}

HWND CMainFrame::GetHighestOver(HWND dialog) const
{
    HWND highest = nullptr;
    for (HWND window = ::GetWindow(dialog, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV))
        if (window == m_hWnd || IsOpenPalette(window))
            highest = window;
    return highest;
}

void CMainFrame::RaisePalettes()
{
    // Owned windows stay above their owner; some window managers do not keep
    // to it when the owner comes to the top, so the frame puts them back.
    // Wine's X11 driver restacks a window on the screen only when it comes to
    // the very top: one put just above the frame, under another window, is
    // above it in the system's order and still under it on the screen. So
    // the palettes under the frame come to the top one by one, and then each
    // window that was above the frame, lowest first: the screen and the
    // system end in one order, the windows above the frame still above.
    std::vector<HWND> under, above;  // lowest first
    bool oursAbove = true;
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDLAST); window && window != m_hWnd;
         window = ::GetWindow(window, GW_HWNDPREV))
        if (IsOpenPalette(window))
            under.push_back(window);
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDPREV); window; window = ::GetWindow(window, GW_HWNDPREV)) {
        if (!::IsWindowVisible(window) || IsTopmost(window))
            continue;
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        oursAbove = oursAbove && process == ::GetCurrentProcessId();
        above.push_back(window);
    }
    // A modal dialog takes the keys and belongs above the frame and the
    // palettes; on an X server without a window manager an expose brings the
    // frame over it, and a palette raised after it stays over it.
    const HWND modal = GetModalDialog();
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (!oursAbove) {
        // Another program's window stays above ours: the palettes go just
        // above the frame, and a modal dialog just above the highest of
        // them, as far as the system's order goes.
        auto justAbove = [](HWND window) {
            HWND after = ::GetWindow(window, GW_HWNDPREV);
            // Behind a topmost window would make the palette topmost too.
            return !after || IsTopmost(after) ? HWND_TOP : after;
        };
        for (HWND palette : under)
            ::SetWindowPos(palette, justAbove(m_hWnd), 0, 0, 0, 0, keep);
        if (modal)
            if (const HWND highest = GetHighestOver(modal))
                ::SetWindowPos(modal, justAbove(highest), 0, 0, 0, 0, keep);
        return;
    }
    std::erase(above, modal);
    under.insert(under.end(), above.begin(), above.end());
    if (modal)
        under.push_back(modal);
    for (HWND window : under)
        ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, keep);
    // Each raise exposes a part of a window on the X server, and Wine moves
    // an exposed window above those over that part in the system's order, a
    // moment later and with no message: the frame, exposed before the raise,
    // can come back over the palettes. The order is looked at again soon.
    if (!under.empty())
        SetTimer(kPaletteOrderTimerId, kPaletteOrderSoon, nullptr);
}

bool CMainFrame::PalettesOutOfOrder() const
{
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDNEXT); window; window = ::GetWindow(window, GW_HWNDNEXT))
        if (IsOpenPalette(window))
            return true;
    const HWND modal = GetModalDialog();
    return modal && GetHighestOver(modal);
}

void CMainFrame::LayoutProgressWindow()
{
    IMainFrameHost* host = GetMainFrameHost();
    const HWND progress = host ? host->GetProgressWindow() : nullptr;
    if (!progress || !m_wndStatusBar.m_hWnd)
        return;
    if (!m_wndStatusBar.IsWindowVisible()) {
        ::SendMessageA(progress, WM_PROGRESS, kProgressPlace, 0);
        return;
    }
    CRect pane;
    m_wndStatusBar.GetItemRect(m_wndStatusBar.CommandToIndex(ID_INDICATOR_PROGRESS), &pane);
    pane.right = m_wndStatusBar.GetClientRect().right;
    ::MapWindowPoints(m_wndStatusBar.m_hWnd, m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
    ::SendMessageA(progress, WM_PROGRESS, kProgressPlace, reinterpret_cast<LPARAM>(&pane));
}

// ---------------------------------------------------------------- status panes

void CMainFrame::OnDrawItem(int id, DRAWITEMSTRUCT* item)
{
    if (id != AFX_IDW_STATUS_BAR)
        return;
    DrawPane(item->hDC, item->rcItem, ID_INDICATOR_CAM, m_bmpCam, m_sizeCam, m_cameraState);
    DrawPane(item->hDC, item->rcItem, ID_INDICATOR_DISK, m_bmpDisk, m_sizeDisk, m_diskState);
}

void CMainFrame::DrawPane(HDC dc, const RECT& item, UINT paneId, const CBitmap& strip, CSize picture, int32_t state)
{
    CRect pane;
    m_wndStatusBar.GetItemRect(m_wndStatusBar.CommandToIndex(paneId), &pane);
    RECT overlap;
    if (!::IntersectRect(&overlap, &pane, &item))
        return;
    ::FillRect(dc, &pane, ::GetSysColorBrush(COLOR_3DFACE));
    // State 2 is the top picture, state 0 the bottom one.
    if (state < 0 || state > 2 || !strip.m_hObject)
        return;
    const int sourceY = (2 - state) * picture.cy;
    const int x = pane.left + (pane.right - picture.cx - pane.left) / 2;
    const int y = pane.top + (pane.bottom - picture.cy - pane.top) / 2;
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, strip.m_hObject);
    ::BitBlt(dc, x, y, picture.cx, picture.cy, memory, 0, sourceY, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

void CMainFrame::RedrawPane(UINT paneId)
{
    CRect pane;
    m_wndStatusBar.GetItemRect(m_wndStatusBar.CommandToIndex(paneId), &pane);
    m_wndStatusBar.RedrawWindow(&pane, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// ---------------------------------------------------------------- received files, transfers, storage watch

// A file handed over by a second start. A modal dialog disables the frame:
// what arrives meanwhile is dropped, never opened behind the dialog.
BOOL CMainFrame::OnCopyData(CWindow, COPYDATASTRUCT* data)
{
    if (data && IsWindowEnabled())
        if (IMainFrameHost* host = GetMainFrameHost())
            host->ReceiveHandOver(data->dwData, data->lpData, data->cbData);
    return static_cast<BOOL>(Default());
}

// The volumes of the thumbnail and the temporary folders, as the folder watch sees them.
LRESULT CMainFrame::OnShowDiskStatus(WPARAM, LPARAM)
{
    std::string roots[2];
    const shell::SettingId folders[2] = {kThumbnailFolder, kTempFolder};
    for (int i = 0; i < 2; ++i) {
        CQzString folder;
        shell::GetStringSetting(folders[i], folder);
        roots[i] = shell::VolumeRoot(folder);
        // A folder that names no volume is asked as it stands.
        if (roots[i].empty())
            roots[i] = static_cast<const char*>(folder);
    }
    CDlgDiskStatus dialog(this);
    dialog.SetPaths(roots[0].c_str(), roots[1].c_str());
    dialog.DoModal();
    return 0;
}
