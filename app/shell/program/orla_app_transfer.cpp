// A new picture of the camera received into the camera image window: the
// item's image data is delivered into the thumbnail folder (a file, and a
// copy in memory), tested as an unedited camera file and added to the
// window's document.
#include <string>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/app/orla_kavo_image.h"
#include "app/camera/queue/queue_manager.h"
#include "app/core/engine/image_open.h"
#include "app/camera/image/camera_image_doc.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/frame_messages.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/camera_messages.h"
#include "app/shell/program/camera_source_setup.h"
#include "app/shell/program/orla_app.h"
#include "app/shell/program/orla_command_queue.h"
#include "app/shell/program/program_ids.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/shell/settings/settings.h"

namespace {

// Id of the string setting read for the folder that a received picture's file is written into.
constexpr shell::SettingId kThumbnailFolder = 1046;
// Id handed to CreateChild to get the item's image-data child.
constexpr uint32_t kImageDataId = 1;

// Codes not listed here, positive ones included, fall back to IDS_TRANSFER_FAILED; -237 is also
// what TransferCameraImage reports when the target folder cannot be set.
UINT TransferMessageFor(int32_t code)
{
    switch (code) {
    case -252: return IDS_TRANSFER_MEMORY;
    case -240: return IDS_TRANSFER_DISK_FULL;
    case -237: return IDS_TRANSFER_FOLDER_ERROR;
    case -236: return IDS_TRANSFER_DISK_ERROR;
    default: return IDS_TRANSFER_FAILED;
    }
}

}  // namespace

// itemParam carries a CKavoBase pointer. The return value is 0 on every path; the outcome reaches
// the requesting dialog as the lParam of WM_TRANSFER_REQUEST, 1 when the picture was added and 0
// otherwise.
LRESULT COrlaApp::TransferRequest(WPARAM itemParam)
{
    auto* item = reinterpret_cast<CKavoBase*>(itemParam);
    // During a registered run the request ends here, and no dialog is told of it.
    if (m_bReceiving && m_pBatchRecord) {
        // A registered run saves its pictures itself.
        if (IsLiveKavoObject(item))
            AcquireCapturedImage(item, m_pBatchRecord);
        return 0;
    }
    COrlaKavoSource* source = GetKavoSource(true);
    if (!source)
        return 0;
    CMainFrame* frame = CMainFrame::Get();
    // The window that asked for the picture: the receiving dialog, or the
    // time lapse's dialog that counts the pictures shown.
    CWnd* requesting = m_pReceivingDialog ? m_pReceivingDialog : m_pImportDialog;
    // No return comes between Enter and Leave, so the source is always released, whatever the
    // capability call or the window opening gives.
    source->Enter();
    CWaitCursor wait;
    uint32_t result = 0;
    // A nonzero answer is shown as a camera error and nothing is transferred, so result stays 0.
    const int32_t set = shell::SetSourceCapability810C(source, 1);
    if (set != 0) {
        shell::ShowCameraErrorMessage(set);
    } else if (frame && IsLiveKavoObject(item) && frame->OpenCameraImageWindowForImport()) {
        if (m_hProgressWnd)
            ::SendMessageA(m_hProgressWnd, shell::kProgressMessage, shell::kProgressBegin,
                           static_cast<LPARAM>(shell::MakeProgressBegin(1, IDS_TRANSFERRING_IMAGE)));
        // Notifying is asked for only when no dialog requested the picture; the flag goes on to
        // AddReceivedImage.
        result = TransferCameraImage(item, frame->GetCameraImageDocument(), requesting == nullptr, nullptr);
    }
    source->Leave();
    // The dialog is told even after a failure, then with result 0.
    if (requesting && requesting->m_hWnd)
        requesting->SendMessage(WM_TRANSFER_REQUEST, itemParam, result);
    return 0;
}

// Returns 1 only when the document took the picture. When code is given, it ends as the transfer
// error, as -237 for a folder that cannot be set, or as 0 in every other case, a refused or
// unopenable file included.
uint32_t COrlaApp::TransferCameraImage(CKavoBase* item, CCameraImageDoc* doc, bool notify, int32_t* code)
{
    if (code)
        *code = 0;
    if (!item || !doc || !item->IsUsable())
        return 0;
    CMainFrame* frame = CMainFrame::Get();
    CKavoBase* child = nullptr;
    // The child counts only when CreateChild returns 0 and the child is a COrlaKavoImage;
    // otherwise the error shows before anything is entered, and no cleanup is needed.
    auto* image = item->CreateChild(kImageDataId, &child) == 0 ? dynamic_cast<COrlaKavoImage*>(child) : nullptr;
    if (!image) {
        if (frame)
            frame->ShowMessageId(IDS_CAMERA_ERROR);
        return 0;
    }
    item->Enter();
    image->Enter();
    CQzString folder;
    shell::GetStringSetting(kThumbnailFolder, folder);
    uint32_t result = 0;
    UINT message = 0;
    // The picture goes both into memory and into a file in the folder; the memory copy is what
    // gets tested and added, and the file is what gets kept.
    if (!image->SetTarget(kReceiveToMemory | kReceiveToFile, static_cast<const char*>(folder))) {
        message = TransferMessageFor(-237);
        if (code)
            *code = -237;
    } else {
        COrlaCommandQueue queue;
        image->QueueAcquire(&queue, 1);
        queue.Submit();
        // Blocks the calling thread: the command queues are run and it sleeps 1 ms at a time until
        // this queue is idle.
        while (!queue.IsIdle()) {
            RunCommandQueues();
            ::Sleep(1);
        }
        if (m_hProgressWnd)
            ::SendMessageA(m_hProgressWnd, shell::kProgressMessage, shell::kProgressStep, 0);
        // The file is closed before its path is used for deleting, making read-only or naming.
        image->CloseFile();
        const std::string path = image->GetPath();
        // An error of the queue takes precedence over the image's own transfer result.
        const int32_t error = queue.HasError() ? queue.GetError() : image->GetTransferResult();
        if (error != 0) {
            if (code)
                *code = error;
            // A failed transfer leaves no file behind.
            message = TransferMessageFor(error);
            ::DeleteFileA(path.c_str());
        } else if (const CameraFileFinding finding =
                       CheckCameraFile(nullptr, image->GetBuffer(), image->GetTotalSize());
                   finding.file != CameraFile::kOriginal) {
            // Not a picture this program can take: kept where it is, and named.
            CString text;
            // The box names the file's path; result and code both stay 0 here.
            AfxFormatString1(text, IDS_NOT_A_CAMERA_FILE, path.c_str());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        } else {
            // The dialog hears of the path before the document adds it; the string pointer is
            // valid only while SendMessage runs.
            CWnd* requesting = m_pReceivingDialog ? m_pReceivingDialog : m_pImportDialog;
            if (requesting && requesting->m_hWnd)
                requesting->SendMessage(WM_TRANSFER_ITEM, reinterpret_cast<WPARAM>(path.c_str()), 0);
            if (doc->AddReceivedImage(image->GetBuffer(), image->GetTotalSize(), path, notify)) {
                ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
                result = 1;
            } else {
                // The picture could not be opened: the file stays, and the user learns where and why.
                CMainFrame::ReportReceivedNotAdded(path.c_str(), finding.jpegDamage);
            }
        }
    }
    // Every path from the Enter calls ends here: the buffer is freed, the locks are released in
    // reverse order, and the image and then the item are taken out of their parents.
    image->FreeBuffer();
    image->Leave();
    item->Leave();
    item->RemoveChild(image);
    if (CKavoBase* parent = item->GetParent())
        parent->RemoveChild(item);
    // Only folder and transfer errors set a message, and it shows after everything has been
    // released.
    if (message && frame)
        frame->ShowMessageId(message);
    return result;
}
