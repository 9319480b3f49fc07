/*
 * Replaces the document manager's open prompting with a COpenFilesDialog whose answer can come
 * back cut short when the names overflow its buffer. PromptForFiles runs the dialog, starting in
 * the folder and file type last kept in host settings. DoPromptFileName serves only open dialogs
 * and refuses a cut answer, while OnFileOpen splits a multiple selection into folder and names,
 * remembers the folder, opens each whole name and then reports where a cut list ended.
 */
#include "app/core/document/doc_manager_new.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/document/image_doc_host.h"
#include "app/core/document/open_files_dialog.h"
#include "app/core/view_model/open_dialog.h"
#include "clx/app.h"
#include "clx/resources.h"
#include "clx/wnd.h"
#include "app/core/text/string_resource.h"

#include <cderr.h>

// Registers runtime class information so the framework's type checks see CDocManagerNew as a
// CDocManager.
IMPLEMENT_DYNAMIC(CDocManagerNew, CDocManager)

namespace {

// String 16384: the open dialog's file types.
constexpr const char* kOpenFilters =
    "XQV, JPEG, TIFF Files|*.xqv;*.jpg;*.tif|Korva Electronic Image Format (*.xqv)|*.xqv|JPEG Images (*.jpg)|*.jpg|"
    "TIFF Images (*.tif)|*.tif|All Files (*.*)|*.*||";
constexpr UINT kOpenTitleId = qz::StringId(61440);
constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;

// Gives an empty string when the call fails or the path does not fit, since GetCurrentDirectoryA
// then returns 0 or the size it needs.
std::string CurrentFolder()
{
    char folder[MAX_PATH] = "";
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, folder);
    return length && length < MAX_PATH ? std::string(folder, length) : std::string();
}

// A path that does not exist counts as not a folder.
bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The low byte of GetVersion's low word is the major version number.
uint32_t PlatformMajorVersion()
{
    return LOBYTE(LOWORD(::GetVersion()));
}

// The message for a choice the system returned cut: where the names it
// returned whole end.
std::string CutListText(const std::vector<std::string>& taken)
{
    if (taken.empty())
        return "The system could not return the names of the files chosen, and none was opened.  Please choose "
               "fewer files at a time.";
    // For taken {"a.jpg", "b.jpg"} the text says the first 2 files, up to b.jpg, were returned.
    return "The system returned the names of only the first " + std::to_string(taken.size()) +
           " files chosen, up to " + taken.back() + ": the files after it were not opened.  Please choose them again.";
}

}  // namespace

CDocManagerNew::CDocManagerNew()
    : openFirstChars_(COpenFilesDialog::kFirstChars), openLimitChars_(COpenFilesDialog::kLimitChars)
{
}

bool CDocManagerNew::PromptForFiles(std::string& result, bool& cut, UINT titleId, DWORD flags)
{
    IImageDocHost& host = GetImageDocHost();
    const CString title = clx::LoadStr(titleId);
    const std::string folder = qz::GetOpenStartFolder(host.GetStringSetting(kSettingLastOpenFolder), CurrentFolder());
    // The process's current directory is moved to the start folder so the dialog opens there, and
    // is left there afterwards.
    if (!folder.empty())
        ::SetCurrentDirectoryA(folder.c_str());

    COpenFilesDialog dialog(flags | OFN_ENABLESIZING, kOpenFilters, AfxGetMainWnd(), openFirstChars_, openLimitChars_);
    // The file type last used is offered again, 1 by default, and saved only after OK.
    dialog.m_ofn.nFilterIndex = static_cast<DWORD>(host.GetIntSetting(kSettingLastOpenFormat, 1));
    // A missing title string leaves the title null, so the system's default title shows.
    dialog.m_ofn.lpstrTitle = title.IsEmpty() ? nullptr : static_cast<const char*>(title);
    if (dialog.DoModal() != IDOK) {
        // Where the system gives up on a choice too long for the buffer, the
        // choice is gone; asking again would show an empty dialog.
        if (dialog.GetError() == FNERR_BUFFERTOOSMALL)
            host.ShowMessage("The files chosen have too many names to be opened at once.  Please choose fewer "
                             "files at a time.",
                             MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    host.SetIntSetting(kSettingLastOpenFormat, static_cast<int32_t>(dialog.m_ofn.nFilterIndex));
    result = dialog.GetAnswer();
    cut = dialog.IsCut();
    return true;
}

// Save dialogs are not handled here and report FALSE; a cut answer is refused with the none-opened
// message, so a partial name never reaches the caller.
BOOL CDocManagerNew::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                      CDocTemplate*)
{
    if (!openFileDialog)
        return FALSE;
    std::string result;
    bool cut = false;
    if (!PromptForFiles(result, cut, titleId, flags))
        return FALSE;
    if (cut) {
        GetImageDocHost().ShowMessage(CutListText({}), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    fileName = result.c_str();
    return TRUE;
}

void CDocManagerNew::OnFileOpen()
{
    std::string result;
    bool cut = false;
    if (!PromptForFiles(result, cut, kOpenTitleId, kOpenFlags | OFN_ALLOWMULTISELECT))
        return;
    // The platform major version and IsFolder are handed to SplitOpenResult to read the dialog's
    // answer.
    const qz::OpenSelection selection = qz::SplitOpenResult(result, PlatformMajorVersion(), IsFolder);
    // The folder is saved before any file opens.
    GetImageDocHost().SetStringSetting(kSettingLastOpenFolder, selection.folder);
    for (const std::string& name : selection.names)
        OpenDocumentFile((selection.folder + name).c_str());
    // Only names that arrived whole were opened: the user hears where the list ends.
    if (cut)
        GetImageDocHost().ShowMessage(CutListText(selection.names), MB_OK | MB_ICONEXCLAMATION);
}
