/*
 * COrlaApp is the application object. Its message map sends menu commands to handlers that flip
 * view state, such as auto-fit and the cursor mode, which the update handlers then show as check
 * marks. Several setters return the flag's old value so that a caller can put it back;
 * DoMessageBox uses this to mark the program modal while a box is up. ReceiveHandOver takes a file
 * from a second start of the program and opens or imports it. BroadcastPreferencesChanged sends
 * one message to the main window, its descendants and the frame's palettes.
 */
#include "app/shell/program/orla_app.h"

#include "app/camera/app/orla_kavo.h"
#include "app/core/document/doc_manager_new.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/handoff/outside_applications.h"
#include "app/shell/program/about_box.h"
#include "app/shell/program/hand_over.h"
#include "app/shell/program/image_hooks.h"
#include "app/shell/program/program_ids.h"
#include "app/shell/progress/progress_thread.h"
#include "app/shell/program_folder.h"
#include "clx/docmanager.h"
#include "clx/doctemplate.h"
#include "clx/resource.h"

// m_idle keeps a reference to this app and holds the modal and pagingSuspended flags that SetModal
// and SetPagingSuspended toggle.
COrlaApp::COrlaApp() : m_idle(*this) {}

COrlaApp::~COrlaApp() = default;

uint32_t COrlaApp::KavoPrompt::Ask(const char* text, uint32_t style)
{
    return static_cast<uint32_t>(AfxMessageBox(text, style));
}

// The three cursor commands share OnUpdateCursor, which tells them apart by command id; every id
// from ID_FILE_PREFERENCES through ID_PREFERENCES_PAGE_LAST goes to OnPreferences.
BEGIN_MESSAGE_MAP(COrlaApp, CWinApp)
    ON_COMMAND(ID_VIEW_AUTO_FIT, OnToggleAutoFit)
    ON_UPDATE_COMMAND_UI(ID_VIEW_AUTO_FIT, OnUpdateAutoFit)
    ON_COMMAND(ID_FILE_NEW, OnAppFileNew)
    ON_COMMAND(ID_VIEW_SELECTION_CURSOR, OnSelectionCursor)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SELECTION_CURSOR, OnUpdateCursor)
    ON_COMMAND(ID_VIEW_ZOOM_CURSOR, OnZoomCursor)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_CURSOR, OnUpdateCursor)
    ON_COMMAND(ID_VIEW_GRAB_CURSOR, OnGrabCursor)
    ON_UPDATE_COMMAND_UI(ID_VIEW_GRAB_CURSOR, OnUpdateCursor)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND_RANGE(ID_FILE_PREFERENCES, ID_PREFERENCES_PAGE_LAST, OnPreferences)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, CWinApp::OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, CWinApp::OnUpdateRecentFileMenu)
    ON_COMMAND(ID_APP_EXIT, CWinApp::OnAppExit)
END_MESSAGE_MAP()

const std::string& COrlaApp::GetProgramFolder()
{
    // The folder is cached on the first call; if the lookup gives an empty string, the next call
    // asks again.
    if (m_strProgramFolder.empty())
        m_strProgramFolder = shell::GetProgramFolder();
    return m_strProgramFolder;
}

void COrlaApp::SetReceiving(bool receiving, CWnd* dialog)
{
    m_bReceiving = receiving;
    // The dialog is kept only while receiving, so turning receiving off drops it even when a
    // dialog is passed.
    m_pReceivingDialog = receiving ? dialog : nullptr;
}

bool COrlaApp::OpenInExternalEditor(const char* path)
{
    // A null path still becomes a one-element list holding an empty string.
    return OpenFilesInExternalEditor({path ? path : ""});
}

void COrlaApp::SetBatchRegistration(shell::AutoSaveSettings* record, CWnd* notify)
{
    m_pBatchRecord = record;
    // A null record ends batch registration: receiving goes off and the dialog is dropped, yet
    // SetImportDialog still gets notify.
    SetReceiving(record != nullptr, notify);
    SetImportDialog(notify);
}

uint32_t COrlaApp::WriteCurrentAdjustments(const char* path)
{
    CMainFrame* frame = CMainFrame::Get();
    // With no main frame the call reports kMsgCannotCreateFile, as if the file could not be made.
    return frame ? frame->WriteCurrentAdjustments(path) : kMsgCannotCreateFile;
}

int32_t COrlaApp::AddToCatalogue(const std::vector<std::string>& paths, std::string& text)
{
    return AddToCumulusCatalog(paths, text);
}

bool COrlaApp::SetModal(bool modal)
{
    // Returning the old value lets callers nest: set, do the work, then restore what was there.
    const bool previous = m_idle.modal;
    m_idle.modal = modal;
    return previous;
}

bool COrlaApp::SetPagingSuspended(bool suspended)
{
    const bool previous = m_idle.pagingSuspended;
    m_idle.pagingSuspended = suspended;
    return previous;
}

bool COrlaApp::SetSynchronousPainting(bool on)
{
    // Any nonzero count reads as on; the new state is stored as exactly 0 or 1.
    const bool previous = m_nSynchronousPainting != 0;
    m_nSynchronousPainting = on ? 1 : 0;
    return previous;
}

CWinThread* COrlaApp::TakeProgressThread()
{
    // The caller gets the thread, and the app forgets both it and its window, so a second call
    // returns null.
    CWinThread* thread = m_pProgressThread;
    m_pProgressThread = nullptr;
    m_hProgressWnd = nullptr;
    return thread;
}

bool COrlaApp::GetCameraName(CQzString& name)
{
    COrlaKavoSource* source = GetKavoSource(false);
    // This is true only when a source exists, the query returns 0 and the name is not empty.
    return source && source->GetCap9String(&name) == 0 && name.GetLength() > 0;
}

int COrlaApp::DoMessageBox(const char* prompt, UINT type, UINT helpId)
{
    // A box that names no icon gets the exclamation mark, whatever its buttons.
    const UINT buttons = type & MB_TYPEMASK;
    // For example, MB_YESNO with no icon becomes MB_YESNO|MB_ICONEXCLAMATION, while MB_RETRYCANCEL
    // is left without one.
    if (!(type & MB_ICONMASK) &&
        (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_YESNO))
        type |= MB_ICONEXCLAMATION;
    // No camera command may go out while the box waits for the user.
    const bool previous = SetModal(true);
    // The splash goes by itself at any moment: the main window owns the box
    // instead. The box must never lie under the splash (under Wine it comes
    // directly above its owner, the hidden main window), so the splash
    // steps aside while the box is up and comes to the front again after it.
    HWND splash = CDlgAbout::GetSplashWindow();
    const bool splashUp = splash && ::IsWindowVisible(splash);
    // Activation moves to the main window only when the splash held it and a main window exists;
    // otherwise the splash is only hidden.
    const bool splashActive = splashUp && ::GetActiveWindow() == splash && HasMainWindow();
    if (splashActive)
        ::SetActiveWindow(m_pMainWnd->m_hWnd);
    if (splashUp)
        ::ShowWindow(splash, SW_HIDE);
    const int answer = CWinApp::DoMessageBox(prompt, type, helpId);
    // The splash comes back only if it is still the same window, since it may have closed during
    // the box; SWP_NOACTIVATE stops it from taking focus unless it had focus before.
    if (splashUp && CDlgAbout::GetSplashWindow() == splash) {
        ::SetWindowPos(splash, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        if (splashActive)
            ::SetActiveWindow(splash);
    }
    // Restoring the earlier value rather than false keeps an outer modal state when boxes nest.
    SetModal(previous);
    return answer;
}

void COrlaApp::AddDocTemplate(CDocTemplate* tmpl)
{
    // The manager is made before the first template is added, so the base class registers the
    // template with CDocManagerNew.
    if (!m_pDocManager)
        m_pDocManager = new CDocManagerNew;
    CWinApp::AddDocTemplate(tmpl);
}

// ---- commands

void COrlaApp::OnToggleAutoFit()
{
    m_bAutoFitToWindow = !m_bAutoFitToWindow;
}

void COrlaApp::OnUpdateAutoFit(CCmdUI* ui)
{
    ui->SetCheck(m_bAutoFitToWindow ? 1 : 0);
}

void COrlaApp::OnAppFileNew()
{
    // With no image template, File New does nothing.
    if (m_pImageTemplate)
        m_pImageTemplate->OpenDocumentFile(nullptr, TRUE);
}

void COrlaApp::ReceiveHandOver(ULONG_PTR id, const void* data, size_t size)
{
    // Other ids and records that fail to read are ignored without any reply.
    if (id != shell::kHandOverDataId)
        return;
    const auto record = shell::ReadHandOverRecord(data, size);
    if (!record)
        return;
    // The record is ours now: the second start may end (and release the
    // start-up semaphore) while the open asks its questions.
    if (::InSendMessage())
        ::ReplyMessage(FALSE);
    // An import value of 0 means open as a document; otherwise the main frame imports the file and
    // deletes the source when deleteSource is nonzero. With no frame, the file is dropped.
    if (record->import == 0) {
        OpenDocumentFile(record->path);
        return;
    }
    if (CMainFrame* frame = CMainFrame::Get())
        frame->ImportHandedOverFile(record->path, record->deleteSource != 0);
}

void COrlaApp::OnSelectionCursor() { m_nCursorMode = 2; }
void COrlaApp::OnZoomCursor() { m_nCursorMode = 1; }
void COrlaApp::OnGrabCursor() { m_nCursorMode = 3; }

void COrlaApp::OnUpdateCursor(CCmdUI* ui)
{
    // Any id that is neither selection nor zoom counts as grab, mode 3.
    const int32_t mode = ui->m_nID == ID_VIEW_SELECTION_CURSOR ? 2 : ui->m_nID == ID_VIEW_ZOOM_CURSOR ? 1 : 3;
    ui->SetCheck(m_nCursorMode == mode ? 1 : 0);
}

void COrlaApp::BroadcastPreferencesChanged()
{
    CWnd* main = m_pMainWnd;
    if (!main || !main->m_hWnd)
        return;
    // The same id goes to the main window, to all its descendants, and then straight to each
    // palette.
    constexpr UINT kPreferencesChanged = 0x8002;
    main->SendMessage(kPreferencesChanged, 0, 0);
    main->SendMessageToDescendants(kPreferencesChanged, 0, 0, true);
    if (CMainFrame* frame = CMainFrame::Get()) {
        CWnd* palettes[] = {&frame->m_wndUnsharpMask,  &frame->m_wndCurves,          &frame->m_wndColorAdjust,
                            &frame->m_wndSizeRes,      &frame->m_wndBirdsEye,        &frame->m_wndInformation,
                            &frame->m_wndImageEnhancements, &frame->m_wndExposureAdjust, &frame->m_wndWBAdjust,
                            &frame->m_wndNoiseReduction};
        // A palette whose window does not exist yet is skipped.
        for (CWnd* palette : palettes)
            if (palette->m_hWnd)
                ::SendMessageA(palette->m_hWnd, kPreferencesChanged, 0, 0);
    }
}
