#include "app/core/document/doc_manager_new.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/core/document/image_doc_host.h"
#include "app/core/view_model/open_dialog.h"
#include "clx/app.h"
#include "clx/resources.h"
#include "clx/wnd.h"
#include "app/core/text/string_resource.h"

#include <cderr.h>

IMPLEMENT_DYNAMIC(CDocManagerNew, CDocManager)

namespace {

// String 16384: the open dialog's file types.
constexpr const char* kOpenFilters =
    "XQV, JPEG, TIFF Files|*.xqv;*.jpg;*.tif|Korva Electronic Image Format (*.xqv)|*.xqv|JPEG Images (*.jpg)|*.jpg|"
    "TIFF Images (*.tif)|*.tif|All Files (*.*)|*.*||";
// The answer of a multiple selection: a folder and up to a screenful of
// names to start with; a selection that does not fit grows the buffer.
constexpr size_t kFileBufferChars = 1040;
// The buffer never grows past this (the dialog's answer for several
// thousand files), so a dialog that keeps asking for more ends as Cancel.
constexpr size_t kFileBufferLimit = 1u << 22;
constexpr UINT kOpenTitleId = qz::StringId(61440);
constexpr DWORD kOpenFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;

std::string SystemFilter(const char* filter)
{
    std::string out(filter);
    for (char& c : out)
        if (c == '|')
            c = '\0';
    return out;
}

std::string CurrentFolder()
{
    char folder[MAX_PATH] = "";
    const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, folder);
    return length && length < MAX_PATH ? std::string(folder, length) : std::string();
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

uint32_t PlatformMajorVersion()
{
    return LOBYTE(LOWORD(::GetVersion()));
}

}  // namespace

BOOL CDocManagerNew::RunOpenDialog(OPENFILENAMEA& ofn, DWORD& error)
{
    const BOOL chosen = ::GetOpenFileNameA(&ofn);
    error = chosen ? 0 : ::CommDlgExtendedError();
    return chosen;
}

bool CDocManagerNew::PromptForFiles(std::string& result, UINT titleId, DWORD flags)
{
    IImageDocHost& host = GetImageDocHost();
    const CString title = clx::LoadStr(titleId);
    const std::string folder = qz::GetOpenStartFolder(host.GetStringSetting(kSettingLastOpenFolder), CurrentFolder());
    if (!folder.empty())
        ::SetCurrentDirectoryA(folder.c_str());

    const std::string filter = SystemFilter(kOpenFilters);
    std::vector<char> buffer(kFileBufferChars + 1, '\0');
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    CWnd* main = AfxGetMainWnd();
    ofn.hwndOwner = main ? main->m_hWnd : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(host.GetIntSetting(kSettingLastOpenFormat, 1));
    ofn.lpstrTitle = title.IsEmpty() ? nullptr : static_cast<const char*>(title);
    ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    for (;;) {
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size() - 1);
        DWORD error = 0;
        if (RunOpenDialog(ofn, error))
            break;
        // A selection too long for the buffer is not a Cancel: the dialog
        // leaves the size it needs in the buffer's first two bytes (a
        // 16-bit count, which may fall short), and is asked again with room for it.
        if (error != FNERR_BUFFERTOOSMALL || buffer.size() > kFileBufferLimit)
            return false;
        const size_t needed = static_cast<size_t>(static_cast<uint8_t>(buffer[0])) |
                              static_cast<size_t>(static_cast<uint8_t>(buffer[1])) << 8;
        buffer.assign(std::max(needed + 2, 2 * buffer.size()), '\0');
    }
    host.SetIntSetting(kSettingLastOpenFormat, static_cast<int32_t>(ofn.nFilterIndex));
    // Parts end in a NUL and an empty part ends the list; the buffer's own last NUL stops a full one.
    const size_t chars = buffer.size() - 1;
    size_t end = 0;
    while (end < chars && (buffer[end] || (end + 1 < chars && buffer[end + 1])))
        ++end;
    result.assign(buffer.data(), end);
    return true;
}

BOOL CDocManagerNew::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                      CDocTemplate*)
{
    if (!openFileDialog)
        return FALSE;
    std::string result;
    if (!PromptForFiles(result, titleId, flags))
        return FALSE;
    fileName = result.c_str();
    return TRUE;
}

void CDocManagerNew::OnFileOpen()
{
    std::string result;
    if (!PromptForFiles(result, kOpenTitleId, kOpenFlags | OFN_ALLOWMULTISELECT))
        return;
    const qz::OpenSelection selection = qz::SplitOpenResult(result, PlatformMajorVersion(), IsFolder);
    GetImageDocHost().SetStringSetting(kSettingLastOpenFolder, selection.folder);
    for (const std::string& name : selection.names)
        OpenDocumentFile((selection.folder + name).c_str());
}
