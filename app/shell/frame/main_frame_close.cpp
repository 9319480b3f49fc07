// Closing the main frame: the palettes' held-back changes are applied, the
// palette layout is stored, the camera image list is cleared when the
// preference asks for it, and on destruction the palettes let go of their
// images, the frame's position is stored and the progress thread ended.
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/frame/frame_ids.h"
#include "app/core/camera_images/image_list.h"
#include "app/core/camera_images/sidecar_file.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/frame/main_frame_host.h"
#include "app/shell/program_folder.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/thread.h"
#include "port/port.h"

namespace {

constexpr shell::SettingId kPosMain = 1121;
constexpr shell::SettingId kClearThumbnailsOnExit = 1050;

void StoreVisible(shell::SettingId id, bool open)
{
    shell::SetIntSetting(id, open ? 1 : 0);
}

// The lines of the list; none when it is missing or cannot be read.
std::vector<std::string> ReadListLines(const std::string& listPath)
{
    std::vector<uint8_t> bytes;
    const port::WholeFileRead read = port::ReadWholeFile(listPath.c_str(), &bytes, camimg::kImageListMaxBytes);
    if (read == port::WholeFileRead::kRead)
        return camimg::SplitImageListLines(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A list not read whole clears nothing: the lines not read would lose
    // their images' list. The user learns that the window was not cleared.
    if (read != port::WholeFileRead::kAbsent) {
        CString text;
        AfxFormatString1(text, IDS_THUMBNAILS_NOT_CLEARED, listPath.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return {};
}

void DeleteListedImages(const std::vector<std::string>& lines, const std::string& listPath)
{
    for (const std::string& line : lines) {
        // Clearing takes a line without a tab as a path of its own.
        camimg::ImageListEntry entry;
        const std::string path = camimg::ParseImageListLine(line, &entry) ? entry.path : line;
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(path.c_str());
        ::DeleteFileA(camimg::SidecarPath(path).c_str());
    }
    ::DeleteFileA(listPath.c_str());
}

}  // namespace

void CMainFrame::OnClose()
{
    // Closing may ask to save an image: it is saved with what the user did last.
    FlushPendingApplies();
    StoreVisible(1131, m_wndCurves.IsOpen());
    StoreVisible(1132, m_wndUnsharpMask.IsOpen());
    StoreVisible(1133, m_wndColorAdjust.IsOpen());
    StoreVisible(1134, m_wndSizeRes.IsOpen());
    StoreVisible(1136, m_wndBirdsEye.IsOpen());
    StoreVisible(1135, m_wndInformation.IsOpen());
    StoreVisible(1137, m_wndCameraControl.IsOpen());
    StoreVisible(1130, GetCameraImageView() != nullptr);
    StoreVisible(1148, m_wndWBAdjust.IsOpen());
    StoreVisible(1147, m_wndExposureAdjust.IsOpen());
    StoreVisible(1146, m_wndNoiseReduction.IsOpen());
    StoreVisible(1149, m_wndImageEnhancements.IsOpen());

    std::vector<std::string> lines;
    const std::string listPath = shell::GetProgramFolder() + "Image.lst";
    int32_t clear = 0;
    if (shell::GetIntSetting(kClearThumbnailsOnExit, &clear) && clear != 0) {
        lines = ReadListLines(listPath);
        if (!lines.empty() && AfxMessageBox(IDS_CLEAR_THUMBNAILS_ON_EXIT, MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
            return;
    }

    // A frame that closes deletes itself: only locals from here on.
    const HWND self = m_hWnd;
    CMDIFrameWnd::OnClose();
    if (::IsWindow(self))
        return;
    if (!lines.empty())
        DeleteListedImages(lines, listPath);
}

void CMainFrame::OnDestroy()
{
    // The documents and their records go after the frame's window.
    BroadcastPaletteTarget(kTargetNone, nullptr);
    StopFolderWatch();
    KillTimer(kPaletteOrderTimerId);
    IMainFrameHost* host = GetMainFrameHost();
    if (host) {
        if (const UINT_PTR timer = host->GetCameraTimerId())
            KillTimer(timer);
        host->ForgetCameraTimer();
    }
    shell::SaveWindowPosition(kPosMain, this);
    if (host) {
        const HWND progress = host->GetProgressWindow();
        if (CWinThread* thread = host->TakeProgressThread()) {
            if (progress)
                ::SendMessageA(progress, WM_CLOSE, 0, 0);
            // The progress thread may be sending to this one meanwhile.
            if (thread->m_hThread)
                clx::WaitServicingSent(thread->m_hThread);
            delete thread;
        }
    }
    CMDIFrameWnd::OnDestroy();
}
