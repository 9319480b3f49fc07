// Received files and camera transfers of the main frame: a file handed over
// for import is copied into the thumbnail folder under the next free
// numbered name and added to the camera image window; a camera's new picture
// is received into that folder by the application and added the same way.
#include <array>
#include <string>

#include "app/core/camera_images/image_numbers.h"
#include "app/core/engine/image_open.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/camera/receiving/receiving_texts.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/frame/main_frame_host.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/shell/received/received_names.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/resources.h"
#include "clx/view.h"

namespace {

constexpr shell::SettingId kThumbnailFolder = 1046;
constexpr shell::SettingId kNextImageFileNumber = 1104;
constexpr UINT kNotCameraOriginal = 16399;
constexpr UINT kLoadingImage = 10016;

void SendProgress(uint32_t command, LPARAM value)
{
    IMainFrameHost* host = GetMainFrameHost();
    if (HWND progress = host ? host->GetProgressWindow() : nullptr)
        ::SendMessageA(progress, shell::kProgressMessage, command, value);
}

void BeginProgress(uint16_t steps, uint16_t caption)
{
    SendProgress(shell::kProgressBegin, static_cast<LPARAM>(shell::MakeProgressBegin(steps, caption)));
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemCopy(const char* from, const char* to)
{
    return ::CopyFileA(from, to, FALSE) != FALSE;
}

CMainFrame::ReceivedFileCopy g_copyReceived = SystemCopy;

}  // namespace

void CMainFrame::SetReceivedFileCopy(ReceivedFileCopy copy)
{
    g_copyReceived = copy ? copy : SystemCopy;
}

CCameraImageDoc* CMainFrame::GetCameraImageDocument() const
{
    CView* view = GetCameraImageView();
    return view ? dynamic_cast<CCameraImageDoc*>(view->GetDocument()) : nullptr;
}

void CMainFrame::ReportReceivedNotAdded(const char* path, uint32_t jpegDamage)
{
    // The string table's words, the program's own where it holds none.
    std::array<std::string, 8> phrases = DefaultJpegDamagePhrases();
    for (size_t i = 0; i < phrases.size(); ++i)
        if (const CString text = clx::LoadStr(receiving_ids::kJpegDamageBadCode + static_cast<UINT>(i));
            !text.IsEmpty())
            phrases[i] = static_cast<const char*>(text);
    const std::string damage = JpegDamageDetail(phrases, jpegDamage);
    CString text;
    if (damage.empty())
        AfxFormatString1(text, IDS_CAMERA_IMAGE_NOT_ADDED, path);
    else
        AfxFormatString2(text, IDS_CAMERA_IMAGE_DAMAGED_NOT_ADDED, path, damage.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

int32_t CMainFrame::ImportReceivedFile(const char* path, bool notify)
{
    // A camera's picture whose data a card damaged is still its original:
    // taken in, and its damage named when the window cannot show it.
    const CameraFileFinding finding = CheckCameraFile(path, nullptr, 0);
    if (finding.file != CameraFile::kOriginal) {
        SendProgress(shell::kProgressStep, 0);
        SendProgress(shell::kProgressStep, 0);
        return kImportNotCameraOriginal;
    }
    CQzString folderSetting;
    shell::GetStringSetting(kThumbnailFolder, folderSetting);
    std::string folder = static_cast<const char*>(folderSetting);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    int32_t number = 1;
    shell::GetIntSetting(kNextImageFileNumber, &number);
    const camimg::NumberedName name =
        camimg::NextNumberedName(folder, number, shell::ReceivedFileExtension(path), camimg::ImageNumberInUse);
    shell::SetIntSetting(kNextImageFileNumber, name.next);

    if (!name.path.empty() && g_copyReceived(path, name.path.c_str())) {
        SendProgress(shell::kProgressStep, 0);
        CCameraImageDoc* doc = GetCameraImageDocument();
        if (doc && !doc->AddReceivedImage(nullptr, 0, name.path, notify)) {
            // The copy stays, named; not 0, so a hand-over never deletes its source for it.
            ReportReceivedNotAdded(name.path.c_str(), finding.jpegDamage);
            return kImportDiskError;
        }
        return 0;
    }
    DWORD error = name.path.empty() ? ERROR_DISK_FULL : ::GetLastError();
    // "Not implemented" is told by the folder: a missing one is a wrong
    // setting, an existing one is full.
    if (error == ERROR_CALL_NOT_IMPLEMENTED)
        error = IsFolder(folder) ? ERROR_DISK_FULL : ERROR_PATH_NOT_FOUND;
    switch (error) {
    case ERROR_PATH_NOT_FOUND:
        AfxMessageBox(IDS_CARD_FOLDER_ERROR, MB_OK | MB_ICONEXCLAMATION);
        return kImportFolderError;
    case ERROR_DISK_FULL:
        AfxMessageBox(IDS_CARD_DISK_FULL, MB_OK | MB_ICONEXCLAMATION);
        return kImportDiskFull;
    default:
        AfxMessageBox(IDS_CARD_DISK_ERROR, MB_OK | MB_ICONEXCLAMATION);
        return kImportDiskError;
    }
}

void CMainFrame::ImportHandedOverFile(const char* path, bool deleteSource)
{
    if (!GetCameraImageView())
        OpenCameraImageWindow();
    if (!GetCameraImageView()) {
        BeginProgress(0, 0);
        return;
    }
    BeginProgress(2, kLoadingImage);
    ImportFileAsReceived(path, deleteSource);
    BeginProgress(0, 0);
}

bool CMainFrame::ImportFileAsReceived(const char* path, bool deleteSource)
{
    const int32_t result = ImportReceivedFile(path, true);
    if (result == 0 && deleteSource) {
        ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path);
    } else if (result == kImportNotCameraOriginal) {
        CString text;
        AfxFormatString1(text, kNotCameraOriginal, path);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return result == 0;
}

// The application receives the picture from the camera (it holds the camera
// layer); the frame answers the message.
LRESULT CMainFrame::OnTransferRequest(WPARAM item, LPARAM)
{
    IMainFrameHost* host = GetMainFrameHost();
    return host ? host->TransferRequest(item) : 0;
}

void CMainFrame::ShowMessageId(UINT id)
{
    HWND active = ::GetActiveWindow();
    if (active && active != m_hWnd && ::SendMessageA(active, WM_SHOW_MESSAGE_ID, id, 0) != 0)
        return;
    AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
}

bool CMainFrame::OpenCameraImageWindowForImport()
{
    if (!GetCameraImageView())
        OpenCameraImageWindow();
    return GetCameraImageView() != nullptr;
}
