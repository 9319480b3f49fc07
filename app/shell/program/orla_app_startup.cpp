// Start-up and exit of the application object.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <float.h>

#include "Vorlat/VorlatManager.h"
#include "app/camera/app/kavo_file_sink.h"
#include "app/camera/app/orla_kavo.h"
#include "app/camera/curve/camera_curve_block.h"
#include "app/camera/kavo_library.h"
#include "app/camera/queue/queue_manager.h"
#include "app/core/docview/image_frame.h"
#include "app/core/docview/image_view.h"
#include "app/core/document/image_doc.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/profile_check.h"
#include "app/shell/prefs/profile_file_check.h"
#include "app/core/text/string_resource.h"
#include "app/shell/controls/qz_button.h"
#include "app/shell/dialogs/ui_font.h"
#include "app/shell/format/byte_size.h"
#include "app/shell/format/date_time.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/about_box.h"
#include "app/shell/program/hand_over.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_view.h"
#include "app/shell/program/image_doc_template.h"
#include "app/shell/program/image_hooks.h"
#include "app/shell/program/orla_app.h"
#include "app/shell/program/program_ids.h"
#include "app/shell/program/startup_win.h"
#include "app/shell/program/tile_budget.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/shell/progress/progress_thread.h"
#include "app/shell/settings/recent_file_list.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "clx/dc.h"
#include "clx/doctemplate.h"
#include "clx/mdi.h"
#include "clx/ole.h"
#include "clx/view.h"

namespace {

// The main window class name; HandToRunningInstance looks for an earlier instance by this name,
// and ExitInstance unregisters it.
constexpr char kMainWindowClass[] = "Tessaline1";
// Name of the start-up semaphore that every instance of the program opens.
constexpr char kStartupSemaphore[] = "TessalineMainWindow";
// Page files of the two tile managers; CreateTileManagers appends each name to the temporary
// folder setting.
constexpr char kDrawingPageFile[] = "Tessali1.tmp";
constexpr char kSavingPageFile[] = "Tessali2.tmp";
// Tile sizes in bytes, handed to the drawing and the saving manager.
constexpr int32_t kDrawingTileBytes = 16384;
constexpr int32_t kSavingTileBytes = 0x10000;
constexpr UINT kCameraPollMs = 2000;
// ShowMainWindow sends this once with wParam 0, and posts it with wParam 1 when no splash is
// shown.
constexpr UINT kDeferredStartup = 0x8001;
// Timer id on the main window for the camera poll, shared by StartCameraTimer and KillCameraTimer.
constexpr UINT_PTR kCameraTimer = 1004;

// Settings read here.
constexpr shell::SettingId kAutoFitToWindow = 1095;
constexpr shell::SettingId kCursorMode = 1101;
constexpr shell::SettingId kTempFolder = 1051;
constexpr shell::SettingId kRGBProfile = 1065;
constexpr shell::SettingId kCMYKProfile = 1047;
constexpr shell::SettingId kMonitorProfile = 1064;
constexpr shell::SettingId kSavingPercent = 1233;
constexpr shell::SettingId kDrawingPercent = 1234;
constexpr shell::SettingId kDrawingMinimum = 1235;
constexpr shell::SettingId kDrawingMaximum = 1236;
constexpr shell::SettingId kSavingMinimum = 1237;
constexpr shell::SettingId kSavingMaximum = 1238;
constexpr shell::SettingId kNextImageFileNumber = 1104;

// The camera's pictures number on from the stored series, as imports do.
class CProgramReceiveSettings : public IKavoReceiveSettings {
public:
    // Starts at 1, so the series begins with 1 unless GetIntSetting writes a stored number.
    int32_t ReadNextImageNumber() override
    {
        int32_t next = 1;
        shell::GetIntSetting(kNextImageFileNumber, &next);
        return next;
    }
    // Stores the number that the next received picture will take.
    void WriteNextImageNumber(int32_t number) override { shell::SetIntSetting(kNextImageFileNumber, number); }
    CQzString LoadText(uint32_t stringId) override
    {
        char text[32] = {};
        qz::LoadStringResource(nullptr, stringId, text, sizeof text);
        return text;
    }
};

// One object for the whole process; InitInstance hands its address to SetKavoReceiveSettings, and
// ExitInstance takes it back with nullptr.
CProgramReceiveSettings g_receiveSettings;

// The SIGFPE handler that was in place before OnFloatingPointSignal; null until InitInstance
// installs the handler.
void (*g_previousFpeHandler)(int) = nullptr;

void OnFloatingPointSignal(int signal)
{
    // The signal is passed on only to a real function: SIG_DFL and SIG_IGN are markers and cannot
    // be called.
    if (g_previousFpeHandler && g_previousFpeHandler != SIG_DFL && g_previousFpeHandler != SIG_IGN)
        g_previousFpeHandler(signal);
    // Installed again because standard C lets the run time reset the handler to the default before
    // calling it; what signal returns becomes the handler to pass on next time.
    g_previousFpeHandler = std::signal(SIGFPE, OnFloatingPointSignal);
    _control87(0x8001F, 0x8001F);
}

CString TableText(UINT id)
{
    return clx::LoadStr(id);
}

// Starts at 0, so a setting that GetIntSetting does not write reads as 0.
int32_t IntSetting(shell::SettingId id)
{
    int32_t value = 0;
    shell::GetIntSetting(id, &value);
    return value;
}

// Copies the setting's text out of the CQzString into a std::string that the caller owns.
std::string StringSetting(shell::SettingId id)
{
    CQzString text;
    shell::GetStringSetting(id, text);
    return static_cast<const char*>(text);
}

// The named semaphore of start-up, held until every way out of InitInstance.
class CStartupSemaphore {
public:
    // Initial and maximum count 1, so only one process at a time gets past Wait; a failed creation
    // leaves handle_ null, and Wait then fails.
    CStartupSemaphore() : handle_(CreateSemaphoreA(nullptr, 1, 1, kStartupSemaphore)) {}
    ~CStartupSemaphore()
    {
        // Released only after a successful Wait, so an instance that never got the semaphore
        // cannot raise its count for another.
        if (held_)
            ReleaseSemaphore(handle_, 1, nullptr);
        if (handle_)
            CloseHandle(handle_);
    }
    bool Wait()
    {
        // Waits without a time limit until the instance ahead of this one leaves InitInstance and
        // its CStartupSemaphore goes out of scope.
        held_ = handle_ && WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0;
        return held_;
    }

private:
    HANDLE handle_;
    bool held_ = false;
};

bool PathExists(const std::string& path)
{
    // True for folders as well as files, since any readable attributes count.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ToVorlatFile(const std::string& path, _VorlatFile* file)
{
    // The path must be strictly shorter than the buffer so that a terminating zero fits; a path
    // exactly as long as the buffer is refused.
    if (path.size() >= sizeof file->path)
        return false;
    // Zeroed first because memcpy copies only the characters; the rest of the buffer, terminator
    // included, stays zero.
    std::memset(file->path, 0, sizeof file->path);
    std::memcpy(file->path, path.c_str(), path.size());
    return true;
}

}  // namespace

// As the C run time split them.
std::vector<std::string> COrlaApp::GetCommandLineWords()
{
    std::vector<std::string> words;
    // Starts at 1 to skip the program's own name in __argv[0].
    for (int i = 1; i < __argc; ++i)
        words.emplace_back(__argv[i]);
    return words;
}

BOOL COrlaApp::InitInstance()
{
    // Installed before anything else, so every later step of start-up already runs under the
    // SIGFPE handler.
    g_previousFpeHandler = std::signal(SIGFPE, OnFloatingPointSignal);

    // Set back to start values because the same application object can run InitInstance more than
    // once.
    m_nSynchronousPainting = 0;
    m_nStartupError = 0;
    m_options = {};
    m_bWindowsNT4 = false;

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // True for the NT platform from major version 4 on: 4.0 gives true, 3.51 gives false; if
    // GetVersionExA fails it stays false.
    if (GetVersionExA(&version))
        m_bWindowsNT4 = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 3;

    // The command queues, receive settings, button messages and receiving host are wired up before
    // any window exists.
    m_idle.SetCommandQueues(&CCommandQueueManager::GetInstance());
    SetKavoReceiveSettings(&g_receiveSettings);
    CQzButton::SetStateMessages(kButtonPressMessage, kButtonReleaseMessage);
    shell::SetReceivingHost(this);

    // Without the class, m_strMainClass is empty, and ExitInstance skips its whole block of
    // saving, closing and unregistering.
    if (!RegisterMainWindowClass()) {
        return FALSE;
    }
    Enable3dControls();

    // The registry store's names come from the string table and are set ahead of the settings read
    // below.
    shell::GetRegistryStore().SetNames(TableText(IDS_REG_COMPANY), TableText(IDS_REG_APPLICATION),
                                       TableText(IDS_REG_VERSION));

    m_options = shell::ParseStartOptions(GetCommandLineWords());
    // Removes the keys under both the current user and the machine root, innermost first, then
    // ends start-up; ExitInstance leaves the two settings unwritten because unregister is set.
    if (m_options.unregister) {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            shell::DeleteRegistryTree(root, "Software\\Korva\\Tessaline\\2.0", false);
            shell::DeleteRegistryTree(root, "Software\\Korva\\Tessaline", true);
            shell::DeleteRegistryTree(root, "Software\\Korva", true);
        }
        return FALSE;
    }

    // Made once; when InitInstance runs again, the existing list is kept.
    if (!m_pRecentFileList) {
        m_pRecentFileList = new shell::CRecentFileListReg(0, shell::kRecentFileSectionId,
                                                          shell::kRecentFileEntryFormatId, shell::kRecentFileCount,
                                                          shell::kRecentFileDisplayLength);
        m_pRecentFileList->ReadList();
    }
    SetDialogBkColor(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOWTEXT));
    // Both values are stored again by ExitInstance unless the program is unregistering.
    m_bAutoFitToWindow = IntSetting(kAutoFitToWindow) != 0;
    m_nCursorMode = IntSetting(kCursorMode);
    CreateUIFont();
    CreateDocumentTemplates();

    // Held until InitInstance returns by any path, the successful one included, so an instance
    // started meanwhile waits until this one has finished, by which point a successful start has
    // its main frame for HandToRunningInstance to find.
    CStartupSemaphore semaphore;
    if (!semaphore.Wait()) {
        m_options.files.clear();
        return FALSE;
    }
    // Clearing m_strMainClass below is what turns off ExitInstance's block, which runs only while
    // the class name is set.
    if (HandToRunningInstance()) {
        // Nothing of this instance's exit may run: no settings saved, the
        // other programs' values stay, the class stays registered.
        m_strMainClass.clear();
        m_options.files.clear();
        return FALSE;
    }

    // m_bColorEnginePool records that the pool exists, so ExitInstance destroys it only when this
    // point was reached.
    CreateColorEnginePool();
    m_bColorEnginePool = true;
    // Images carry the camera's tone curve in its own block format.
    InstallCameraCurveConverter();
    // Written as "1" here and set back to "0" by ExitInstance.
    SetOtherProgramsValues("1");

    // A failed frame leaves m_pMainWnd null, and InitInstance stops before anything uses it.
    if (!CreateMainFrame()) {
        return FALSE;
    }
    // The progress thread needs the main frame's window handle and the UI font, so it starts only
    // after both exist.
    if (!StartProgressThread()) {
        return FALSE;
    }
    m_pMainWnd->DragAcceptFiles();
    EnableShellOpen();
    LoadLocaleNotation();
    m_bSplashShown = ShowSplashScreen();

    // A failed OLE start is only reported and start-up goes on; ExitInstance calls AfxOleTerm only
    // when this succeeded.
    m_bOleInitialized = AfxOleInit() != FALSE;
    if (!m_bOleInitialized)
        AfxMessageBox(IDS_OLE_INIT_FAILED);

    // This, or SetColorProfiles which it calls, may set m_nStartupError, and both
    // OpenFileArguments and the test below depend on it.
    CreateTileManagers();
    m_pImageHooks = std::make_unique<CImageHooks>(*this);
    // A start-up error has named the Preferences that put the engine right,
    // and no file could be opened for it: the program stays up to reach them.
    if (!OpenFileArguments() && m_nStartupError == 0) {
        // Reached when files were named, none opened and start-up found no error: for two
        // unreadable files OpenFileArguments returns false, the frame is destroyed and
        // InitInstance returns FALSE.
        m_pMainWnd->DestroyWindow();
        m_options.files.clear();
        return FALSE;
    }
    if (!m_pKavoModule)
        OpenCameraModule();
    // Shown whatever the camera module did: a module that fails has already shown its message or
    // started the poll timer.
    ShowMainWindow();
    m_options.files.clear();
    return TRUE;
}

bool COrlaApp::RegisterMainWindowClass()
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = m_hInstance;
    wc.hIcon = LoadIconA(m_hInstance, MAKEINTRESOURCEA(IDI_MAINFRAME));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    wc.lpszClassName = kMainWindowClass;
    // On failure the name stays empty so that ExitInstance neither saves nor unregisters; on
    // success m_strMainClass holds the name UnregisterClassA needs.
    if (!RegisterClassA(&wc)) {
        m_strMainClass.clear();
        return false;
    }
    m_strMainClass = kMainWindowClass;
    return true;
}

void COrlaApp::CreateUIFont()
{
    LOGFONTA base{};
    // GetObjectA returns the bytes it wrote, so only a full LOGFONTA counts; the default GUI font
    // is tried first, then the system font.
    const bool found = GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base) == sizeof base ||
                       GetObjectA(GetStockObject(SYSTEM_FONT), sizeof base, &base) == sizeof base;
    if (!found) {
        // Last fallback when neither stock font can be read: a "System" face of height 10 in the
        // ANSI character set.
        base = LOGFONTA{};
        std::strcpy(base.lfFaceName, "System");
        base.lfHeight = 10;
        base.lfCharSet = ANSI_CHARSET;
    }
    // Only height, character set and face are taken over; the weight is set to normal and every
    // other field stays zero.
    LOGFONTA font{};
    font.lfHeight = base.lfHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = base.lfCharSet;
    std::memcpy(font.lfFaceName, base.lfFaceName, sizeof font.lfFaceName);
    // The dialogs never measure with a font that is gone.
    shell::SetUiFont(nullptr);
    m_fontUI.DeleteObject();
    // If creation fails, the UI font stays unset and the text metrics keep their earlier values.
    if (!m_fontUI.CreateFontIndirect(&font))
        return;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    // Measured on the desktop's screen DC; the old font is selected back before the DC is
    // released.
    HGDIOBJ previous = SelectObject(dc, m_fontUI.m_hObject);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(desktop, dc);
    // Stored before SetUiFont hands out the new font, so callers see metrics that match it.
    m_nTextHeight = metrics.tmHeight;
    m_nAverageCharWidth = metrics.tmAveCharWidth;
    shell::SetUiFont(GetUIFont());
}

void COrlaApp::CreateDocumentTemplates()
{
    // Once per process: the document manager keeps them (the tests start the
    // same application object again).
    if (m_pImageTemplate)
        return;
    m_pImageTemplate = new COrlaDocTemplate(IDR_IMAGE_DOC, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame),
                                            RUNTIME_CLASS(CImageView));
    AddDocTemplate(m_pImageTemplate);
    // Both document classes are given the ordinary image template for their copies.
    CImageDoc::SetCopyTemplate(m_pImageTemplate);
    m_pCameraImageTemplate = new COrlaDocTemplate(IDR_CAMERA_IMAGE_DOC, RUNTIME_CLASS(CCameraImageDoc),
                                                  RUNTIME_CLASS(CCameraImageFrame), RUNTIME_CLASS(CCameraImageView));
    AddDocTemplate(m_pCameraImageTemplate);
    CCameraImageDoc::SetCopyTemplate(m_pImageTemplate);
}

bool COrlaApp::HandToRunningInstance()
{
    // Searched by the main window class name; none found means this instance carries on by itself.
    HWND running = shell::FindRunningInstance(kMainWindowClass);
    if (!running)
        return false;
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
    // The last active popup is brought forward, so a dialog the running instance has open comes up
    // rather than its frame behind it.
    SetForegroundWindow(GetLastActivePopup(running));
    for (const std::string& word : m_options.files) {
        // Made absolute here: the running instance has a current folder of its own.
        const std::string path = shell::AbsoluteLongPath(word);
        // A word that cannot be made absolute, or for which no record can be built, is skipped;
        // each other file goes in a message of its own.
        const auto record = path.empty() ? std::nullopt
                                         : shell::MakeHandOverRecord(path, m_options.import, m_options.deleteSource);
        if (!record)
            continue;
        COPYDATASTRUCT data{};
        data.dwData = shell::kHandOverDataId;
        data.cbData = sizeof *record;
        data.lpData = const_cast<shell::HandOverRecord*>(&*record);
        // SendMessageA waits until the running instance has handled the copy, so the record on
        // this stack stays valid throughout; the desktop window is given as the sender.
        SendMessageA(running, WM_COPYDATA, reinterpret_cast<WPARAM>(GetDesktopWindow()),
                     reinterpret_cast<LPARAM>(&data));
    }
    // True whenever another instance was found, even if no file reached it.
    return true;
}

void COrlaApp::SetOtherProgramsValues(const char* value)
{
    // Pairs of string-table ids: the key path under HKEY_LOCAL_MACHINE and the name of the value
    // written in it.
    const UINT entries[][2] = {{IDS_OTHER_KEY_1, IDS_OTHER_VALUE_1}, {IDS_OTHER_KEY_2, IDS_OTHER_VALUE_2}};
    for (const auto& entry : entries) {
        HKEY key = nullptr;
        // A key that cannot be opened for writing is skipped without a message.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, TableText(entry[0]), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            continue;
        // The size 2 covers one character and its terminating zero, so value must be a
        // one-character string such as "1" or "0".
        RegSetValueExA(key, TableText(entry[1]), 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 2);
        RegCloseKey(key);
    }
}

bool COrlaApp::CreateMainFrame()
{
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // A frame that failed has deleted itself.
        return false;
    }
    m_pMainWnd = frame;
    return true;
}

bool COrlaApp::StartProgressThread()
{
    m_pProgressThread = shell::StartProgressThread(m_pMainWnd->m_hWnd, GetUIFont());
    if (!m_pProgressThread)
        return false;
    // OnKavoProgress and OpenFileArguments send progress messages to this window whenever it is
    // set.
    m_hProgressWnd = m_pProgressThread->GetProgressWindow();
    return true;
}

void COrlaApp::LoadLocaleNotation()
{
    shell::LoadByteSizeNotation();
    // The pointer handed over here is taken back by ExitInstance with nullptr.
    SetShootingDateTimeText(&shell::GetLocaleShootingDateTimeText());
}

void COrlaApp::CreateTileManagers()
{
    // An empty setting becomes "\" and "C:\Temp" becomes "C:\Temp\", so the page file names can be
    // appended directly.
    std::string folder = StringSetting(kTempFolder);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    // If the memory query fails, TileManagerBudget is given 0 as the physical memory.
    const uint64_t physical = GlobalMemoryStatusEx(&memory) ? memory.ullTotalPhys : 0;
    const int32_t drawingBudget =
        shell::TileManagerBudget(physical, static_cast<uint32_t>(IntSetting(kDrawingPercent)),
                                 static_cast<uint32_t>(IntSetting(kDrawingMinimum)),
                                 static_cast<uint32_t>(IntSetting(kDrawingMaximum)));
    const int32_t savingBudget =
        shell::TileManagerBudget(physical, static_cast<uint32_t>(IntSetting(kSavingPercent)),
                                 static_cast<uint32_t>(IntSetting(kSavingMinimum)),
                                 static_cast<uint32_t>(IntSetting(kSavingMaximum)));

    // Makes one manager; on any failure it sets m_nStartupError, shows the temporary-folder
    // message and returns false, leaving out as it was.
    auto create = [&](const char* name, int32_t budget, int32_t tileBytes, IVorlatManager** out) {
        _VorlatFile pageFile;
        IVorlatManager* manager = nullptr;
        IVorlatError* chain = nullptr;
        // A page-file path too long for _VorlatFile skips creation, and the failure path runs with
        // neither a manager nor an error chain.
        if (ToVorlatFile(folder + name, &pageFile))
            chain = IVorlatManager::CreateManager(&manager, pageFile, budget, tileBytes, 0);
        // Success needs a manager and no error chain, since CreateManager can hand back both.
        if (manager && !chain) {
            *out = manager;
            return true;
        }
        if (chain)
            chain->Destroy();
        // A manager whose page file failed is made all the same: it goes.
        if (manager)
            manager->Destroy();
        m_nStartupError = kStartupErrorTempFolder;
        AfxMessageBox(kStartupErrorTempFolder, MB_OK | MB_ICONSTOP);
        return false;
    };
    // The drawing manager comes first; if it fails, the saving manager is not made and
    // SetColorProfiles is not reached.
    if (!create(kDrawingPageFile, drawingBudget, kDrawingTileBytes, &m_pDrawingManager))
        return;
    if (!create(kSavingPageFile, savingBudget, kSavingTileBytes, &m_pSavingManager))
        return;
    // Handed to the idle work and the image code only once both managers exist.
    m_idle.SetTileManagers(m_pDrawingManager, m_pSavingManager);
    SetImageManager(m_pSavingManager);
    SetColorProfiles();
}

static_assert(IDS_PROFILE_UNREADABLE == kMessageProfileUnreadable && IDS_PROFILE_VERSION == kMessageProfileVersion &&
              IDS_PROFILE_UNUSABLE == kMessageProfileUnusable,
              "the profile messages of the colour engine's check are the program's strings");
static_assert(IDS_PROFILE_NOT_ICC == shell::kProfileNotIcc && IDS_PROFILE_NOT_CMYK == shell::kProfileNotCmyk &&
              IDS_PROFILE_NOT_MONITOR == shell::kProfileNotMonitor,
              "the messages of the profile settings' check are the program's strings");

// The CMS page's captions of the profiles the user chooses; the lightness
// profile is the program's own and goes by its path alone.
constexpr UINT kProfileCaptions[4] = {8322, 8323, 0, 8321};

void COrlaApp::SetColorProfiles()
{
    const std::string engineFolder = shell::GetProfileFolder();
    SetEngineFolder(engineFolder.c_str());
    // Order RGB, CMYK, the program's lightness profile from the engine folder, monitor; the index
    // n below, kProfileCaptions and GetColorProfilePath all follow it.
    const std::string paths[4] = {StringSetting(kRGBProfile), StringSetting(kCMYKProfile),
                                  engineFolder + static_cast<const char*>(TableText(IDS_LCH_PROFILE)),
                                  StringSetting(kMonitorProfile)};
    if (!SetColorProfilePaths(paths[0].c_str(), paths[1].c_str(), paths[2].c_str(), paths[3].c_str())) {
        // The engine's message, and under it each profile that is not there
        // as the Preferences name it.
        std::string text = static_cast<const char*>(TableText(kStartupErrorProfiles));
        text += "\n";
        // Each profile whose engine path is empty or whose file is missing gets a line: a CMYK
        // setting naming a deleted file adds a line break, the CMYK caption, a space and that
        // path, while index 2 has caption 0 and shows its path alone.
        for (int n = 0; n < 4; ++n) {
            const DWORD attributes = ::GetFileAttributesA(paths[n].c_str());
            if (*GetColorProfilePath(n) && attributes != INVALID_FILE_ATTRIBUTES)
                continue;
            text += "\n";
            if (kProfileCaptions[n])
                text += std::string(static_cast<const char*>(TableText(kProfileCaptions[n]))) + " ";
            text += paths[n];
        }
        // After this message the unusable-profile check below does not run.
        m_nStartupError = kStartupErrorProfiles;
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONSTOP);
        return;
    }
    // A profile the colour engine cannot read would fail every develop
    // later without a word: it counts as a missing one, and is named.
    ProfileCheck check;
    // A negative result means every profile passed; otherwise it is the index of the unusable one,
    // and check holds what the message needs.
    const int32_t unusable = FindUnusableEngineProfile(0xF, &check);
    if (unusable >= 0) {
        m_nStartupError = kStartupErrorProfiles;
        AfxMessageBox(ProfileFaultText(GetColorProfilePath(unusable), check).c_str(), MB_OK | MB_ICONSTOP);
    }
}

bool COrlaApp::OpenFileArguments()
{
    // Only a document of this start: one of an earlier start is gone.
    m_pLastOpened = nullptr;
    // A reference, because RejoinSplitFileNames below rewrites the stored list in place.
    std::vector<std::string>& files = m_options.files;
    // No files counts as success, so a plain start never closes the window.
    if (files.empty())
        return true;
    // Start-up has just said why no image can be opened: each file would
    // only say it again.
    if (m_nStartupError)
        return false;
    // The word list is rewritten in place before use, with PathExists given as its test.
    shell::RejoinSplitFileNames(files, PathExists);

    // The camera image window is where imported files go, as a running
    // program's hand-over takes them; without it they open as documents.
    auto* frame = CMainFrame::Get();
    // Sent, not posted, so the view exists, if it could be made, before the loop asks for it.
    if (m_options.import && frame && !frame->GetCameraImageView())
        frame->SendMessage(WM_COMMAND, ID_VIEW_CAMERA_IMAGE, 0);
    if (m_options.import && m_hProgressWnd) {
        // Two steps per file, capped at the 16-bit range: 3 files give 6 steps, 40000 files give
        // 65535.
        const uint16_t steps = static_cast<uint16_t>(std::min<size_t>(files.size() * 2, 0xFFFF));
        SendMessageA(m_hProgressWnd, shell::kProgressMessage, shell::kProgressBegin,
                     static_cast<LPARAM>(shell::MakeProgressBegin(steps, IDS_LOADING_IMAGE)));
    }
    bool opened = false;
    for (const std::string& file : files) {
        if (m_options.import && frame && frame->GetCameraImageView()) {
            // The import stands before || so it runs for every file, even after an earlier one
            // succeeded.
            opened = frame->ImportFileAsReceived(file.c_str(), m_options.deleteSource) || opened;
        } else if (CDocument* doc = OpenDocumentFile(shell::ToLongPathName(file).c_str())) {
            // Only the last document opened is kept, for ShowMainWindow to bring forward.
            m_pLastOpened = doc;
            opened = true;
        }
    }
    // Sent after the loop whether or not the import began a progress, with a zero parameter.
    if (m_hProgressWnd)
        SendMessageA(m_hProgressWnd, shell::kProgressMessage, shell::kProgressBegin, 0);
    // False only when files were given and none of them opened or imported.
    return opened;
}

void COrlaApp::ShowMainWindow()
{
    auto* frame = static_cast<CMainFrame*>(m_pMainWnd);
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    frame->LayoutProgressWindow();
    frame->SendMessage(kDeferredStartup, 0, 0);
    // The splash posts the full deferred start-up when it goes; without one
    // it follows at once.
    if (!m_bSplashShown)
        frame->PostMessage(kDeferredStartup, 1, 0);

    if (m_pLastOpened && frame->GetCameraImageView()) {
        // The camera image frame goes to the bottom without moving, sizing or activating, and the
        // last opened document's frame is activated, so that document ends on top.
        if (CFrameWnd* cameraFrame = frame->GetCameraImageView()->GetParentFrame())
            cameraFrame->SetWindowPos(CWindow(HWND_BOTTOM), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        POSITION pos = m_pLastOpened->GetFirstViewPosition();
        if (CView* view = pos ? m_pLastOpened->GetNextView(pos) : nullptr)
            if (CFrameWnd* viewFrame = view->GetParentFrame())
                frame->MDIActivate(viewFrame->m_hWnd);
    }
    // Closed later, the document would leave the pointer dangling.
    m_pLastOpened = nullptr;
}

COrlaKavoModule* COrlaApp::OpenCameraModule()
{
    // Repeated calls return the module already open.
    if (m_pKavoModule)
        return m_pKavoModule;
    // The wait cursor is taken back on both returns below.
    DoWaitCursor(1);
    const std::string path = JoinKavoModulePath(shell::GetCommonFilesFolder(),
                                                static_cast<const char*>(TableText(IDS_KAVO_FOLDER)),
                                                static_cast<const char*>(TableText(IDS_KAVO_MODULE_FILE)));
    // Shows a string-table message with its first "%1" replaced by the module's path; a message
    // without "%1" is shown as it stands.
    auto tell = [&path](UINT message) {
        std::string shown = static_cast<const char*>(TableText(message));
        const size_t at = shown.find("%1");
        if (at != std::string::npos)
            shown.replace(at, 2, path);
        AfxMessageBox(shown.c_str(), MB_OK | MB_ICONSTOP);
    };
    // The listener is in place before Open runs.
    m_pKavoModule = new COrlaKavoModule(&m_kavoPrompt);
    m_pKavoModule->SetListener(this);
    const int32_t result = m_pKavoModule->Open(path.c_str());
    if (result != kKavoOk) {
        // A module that loaded but did not open is of no use half open: it
        // goes as one that did not load does.
        delete m_pKavoModule;
        m_pKavoModule = nullptr;
        if (auto* frame = CMainFrame::Get())
            frame->SetCameraState(kCameraNone);
        // These three results end the attempts: no retry, no poll timer, and one message naming
        // the cause.
        if (result == kKavoLoadFailed || result == kKavoNoEntryPoint || result == kKavoOutOfMemory) {
            m_bKavoRetry = false;
            KillCameraTimer();
            tell(result == kKavoLoadFailed    ? IDS_KAVO_LOAD_FAILED
                 : result == kKavoNoEntryPoint ? IDS_KAVO_INIT_FAILED
                                               : IDS_KAVO_NO_MEMORY);
        } else {
            // It may answer later: the camera poll opens it again, and the
            // user hears of it once, not at every poll.
            if (!m_bKavoRetry)
                tell(result == kKavoNoResponse ? IDS_KAVO_NO_ANSWER : IDS_KAVO_INIT_FAILED);
            // Set after the message test, so the message appears on the first failure only;
            // CameraPollDue opens the module again while this stays true.
            m_bKavoRetry = true;
            StartCameraTimer(kCameraPollMs);
        }
        DoWaitCursor(-1);
        return nullptr;
    }
    m_bKavoRetry = false;
    // The enumeration is waited for before the children are read, so the cameras it opened are in
    // GetChildren.
    CCommandQueue queue(0);
    if (m_pKavoModule->QueueChildEnumeration(&queue) == kKavoOk)
        WaitForCommandQueue(&queue);
    // The cameras that the enumeration opened are announced as they would
    // be by the module's own event.
    for (const CKavoBasePtrWrapper& holder : m_pKavoModule->GetChildren()) {
        // OnKavoChildAdded takes the first child that is a COrlaKavoSource; the loop stops once
        // one is held.
        if (m_pKavoSource)
            break;
        OnKavoChildAdded(kKavoLevelSource, holder.Get());
    }
    // With no camera, the poll timer runs every kCameraPollMs, here 2000 ms, and CameraPollDue
    // handles its ticks.
    if (!m_pKavoSource) {
        if (auto* frame = CMainFrame::Get())
            frame->SetCameraState(kCameraNone);
        StartCameraTimer(kCameraPollMs);
    }
    DoWaitCursor(-1);
    return m_pKavoModule;
}

// Opens the module again only when an earlier attempt asked for a retry and no module is open.
void COrlaApp::CameraPollDue()
{
    // Never from inside a message box's loop: the module's own questions
    // would come on top of it.
    if (!m_pKavoModule && m_bKavoRetry && !IsModal())
        OpenCameraModule();
}

COrlaKavoSource* COrlaApp::GetKavoSource(bool open)
{
    // Opens the module only when none is open; with a module open but no camera it returns null
    // without a new attempt.
    if (!m_pKavoSource && open && !m_pKavoModule)
        OpenCameraModule();
    return m_pKavoSource;
}

void COrlaApp::StartCameraTimer(UINT interval)
{
    // Without a main window nothing is started and m_nCameraInterval keeps its old value.
    if (!m_pMainWnd || !m_pMainWnd->m_hWnd)
        return;
    // SetTimer with the same id on the same window replaces a running timer instead of adding a
    // second one.
    m_nCameraTimer = m_pMainWnd->SetTimer(kCameraTimer, interval);
    m_nCameraInterval = interval;
}

void COrlaApp::KillCameraTimer()
{
    if (m_nCameraTimer && m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->KillTimer(m_nCameraTimer);
    // Zeroed in every case, so a second call does nothing.
    m_nCameraTimer = 0;
}

void COrlaApp::DestroyTileManagers()
{
    // The idle work and the image code let go of the managers before they are destroyed; the
    // pointers end null, so a second call does nothing.
    m_idle.SetTileManagers(nullptr, nullptr);
    SetImageManager(nullptr);
    if (m_pDrawingManager)
        m_pDrawingManager->Destroy();
    m_pDrawingManager = nullptr;
    if (m_pSavingManager)
        m_pSavingManager->Destroy();
    m_pSavingManager = nullptr;
}

void COrlaApp::CloseCameraModule()
{
    if (!m_pKavoModule)
        return;
    // What the queues still hold gets two seconds, then the module closes
    // whatever is left.
    const DWORD start = GetTickCount();
    // Idle work repeats while it reports more to do, for at most 2000 ms by tick count; the
    // unsigned subtraction stays right when the count wraps.
    while (DoIdleWork(0, false) && GetTickCount() - start < 2000) {
    }
    // The source pointer is dropped before the module closes and is deleted.
    m_pKavoSource = nullptr;
    m_pKavoModule->Close();
    delete m_pKavoModule;
    m_pKavoModule = nullptr;
}

int COrlaApp::ExitInstance()
{
    // The documents are gone with the main window; nothing loads or draws from here on.
    m_pImageHooks.reset();
    // The hosts and callbacks handed out by InitInstance are taken back before anything else
    // closes.
    shell::SetReceivingHost(nullptr);
    SetKavoReceiveSettings(nullptr);
    CDlgAbout::CloseSplash();
    SetShootingDateTimeText(nullptr);
    // Runs only when this instance registered the main class and did not hand its files to a
    // running instance.
    if (!m_strMainClass.empty()) {
        if (!m_options.unregister) {
            shell::SetIntSetting(kAutoFitToWindow, m_bAutoFitToWindow ? 1 : 0);
            shell::SetIntSetting(kCursorMode, m_nCursorMode);
        }
        // The tile managers go first, so the camera module's final idle work runs with none set.
        DestroyTileManagers();
        CloseCameraModule();
        // Sets the two values back from the "1" written at start-up.
        SetOtherProgramsValues("0");
        UnregisterClassA(m_strMainClass.c_str(), m_hInstance);
        m_strMainClass.clear();
    }
    // Separate from the class block, so the pool goes on every path that created it.
    if (m_bColorEnginePool) {
        DestroyColorEnginePool();
        m_bColorEnginePool = false;
    }
    if (m_bOleInitialized) {
        AfxOleTerm();
        m_bOleInitialized = false;
    }
    return CWinApp::ExitInstance();
}
