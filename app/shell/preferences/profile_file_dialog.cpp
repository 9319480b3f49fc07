/*
 * Runs the standard open-file dialog with a custom template for choosing a colour profile of one
 * kind, monitor or CMYK. The kind chooses the dialog title and is the kind each chosen file is
 * checked against through CheckProfile: on every name change the refusal text goes to the
 * template's status line, and on OK a refusal is shown in a message box and keeps the dialog open.
 * Two template buttons submit a pattern for the system colour folder or for the maker's profile
 * folder, and help requests map three template controls to fixed help topics.
 */
#include "app/shell/preferences/profile_file_dialog.h"

#include "app/core/engine/profile_check.h"
#include "clx/app.h"
#include "clx/help.h"
#include "clx/resources.h"

namespace {

constexpr UINT kFilter = 16432;
constexpr UINT kDefaultExtension = 16433;
constexpr UINT kCmykTitle = 16434;
constexpr UINT kMonitorTitle = 16435;
constexpr DWORD kFlags = OFN_FILEMUSTEXIST | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;  // 0x1044

constexpr DWORD kStatusLineHelp = 0x80F503FA;
constexpr DWORD kMakerProfilesHelp = 0x80F50408;
constexpr DWORD kStandardProfilesHelp = 0x80F50409;

}  // namespace

namespace shell {

// For a system directory "C:\Windows\System32" this answers "C:\Windows\System32\Color"; when the
// call fails or needs more than MAX_PATH, the length used is 0 and the answer is "\Color".
std::string SystemColourFolder()
{
    char folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    std::string path(folder, length < MAX_PATH ? length : 0);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + "Color";
}

}  // namespace shell

BEGIN_MESSAGE_MAP(CProfileFileDialog, CFileDialog)
    ON_BN_CLICKED(CProfileFileDialog::kStandardProfilesId, OnStandardProfiles)
    ON_BN_CLICKED(CProfileFileDialog::kMakerProfilesId, OnMakerProfiles)
    ON_MESSAGE(WM_HELP, OnHelp)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CProfileFileDialog::CProfileFileDialog(shell::ProfileKind kind, const char* fileName, const std::string& profileFolder,
                                       CWnd* parent)
    : CFileDialog(TRUE, nullptr, fileName, kFlags, clx::LoadStr(kFilter), parent),
      m_kind(kind),
      m_profileFolder(profileFolder),
      m_defaultExtension(static_cast<const char*>(clx::LoadStr(kDefaultExtension))),
      m_title(static_cast<const char*>(clx::LoadStr(kind == shell::ProfileKind::kCmyk ? kCmykTitle : kMonitorTitle)))
{
    // The dialog structure points into these member strings, which are built in the initialiser
    // list before this body runs and live as long as the dialog.
    m_ofn.lpstrDefExt = m_defaultExtension.c_str();
    m_ofn.lpstrTitle = m_title.c_str();
    m_ofn.hInstance = AfxGetResourceHandle();
    // The template is found in the resource module, which OFN_ENABLETEMPLATE requires.
    m_ofn.lpTemplateName = MAKEINTRESOURCEA(kTemplateId);
}

std::string CProfileFileDialog::CheckProfile(const char* path, shell::ProfileKind kind)
{
    ProfileCheck found;
    const uint32_t message = shell::CheckProfileFile(path, kind, &found);
    // 0 means the file suits the kind: an empty string, no refusal.
    if (message == 0)
        return {};
    // These three refusals are resource strings used as they stand; every other fault is written
    // out with the file's path.
    if (message == shell::kProfileNotIcc || message == shell::kProfileNotCmyk || message == shell::kProfileNotMonitor)
        return static_cast<const char*>(clx::LoadStr(message));
    // The reason as the one read found it, naming the file: a second read
    // could find otherwise, and "no fault" would then let a refused file in.
    return ProfileFaultText(path, found);
}

bool CProfileFileDialog::OnFileNameOK()
{
    const std::string refusal = CheckProfile(GetPathName(), m_kind);
    // Returning false lets the dialog close with this file; true keeps it open after the message.
    if (refusal.empty())
        return false;
    AfxMessageBox(refusal.c_str(), MB_OK);
    return true;
}

void CProfileFileDialog::OnFileNameChange()
{
    // Without the template's status line there is nowhere to show the check, so nothing is
    // checked.
    HWND status = ::GetDlgItem(m_hWnd, kStatusLineId);
    if (!status)
        return;
    const std::string refusal = CheckProfile(GetFilePath(), m_kind);
    ::SetWindowTextA(status, refusal.c_str());
}

void CProfileFileDialog::OnStandardProfiles()
{
    // The system folder has no trailing backslash, so one is added here; the maker folder is used
    // as given and needs its own.
    SubmitPattern((shell::SystemColourFolder() + "\\*.icm").c_str());
}

void CProfileFileDialog::OnMakerProfiles()
{
    SubmitPattern((m_profileFolder + "*.icm").c_str());
}

LRESULT CProfileFileDialog::OnHelp(WPARAM, LPARAM info)
{
    const auto* help = reinterpret_cast<const HELPINFO*>(info);
    DWORD context = 0;
    // A null HELPINFO matches no control and asks for no help.
    switch (help ? help->iCtrlId : 0) {
    case kStatusLineId: context = kStatusLineHelp; break;
    case kMakerProfilesId: context = kMakerProfilesHelp; break;
    case kStandardProfilesId: context = kStandardProfilesHelp; break;
    default: break;
    }
    if (context)
        AfxGetApp()->WinHelp(context, HELP_CONTEXTPOPUP);
    // The message counts as handled even when no topic matched.
    return TRUE;
}

void CProfileFileDialog::OnContextMenu(CWindow window, CPoint)
{
    // Control and topic pairs ending in a zero pair, the array form HELP_CONTEXTMENU takes.
    static const DWORD pairs[] = {kStandardProfilesId, kStandardProfilesHelp, kMakerProfilesId, kMakerProfilesHelp,
                                  kStatusLineId,       kStatusLineHelp,       0,                 0};
    clx::CallWinHelp(window.m_hWnd, AfxGetApp()->m_pszHelpFilePath, HELP_CONTEXTMENU,
                     reinterpret_cast<DWORD_PTR>(pairs));
}
