// The received-image step of a camera batch or time lapse with saving: a
// picture that the camera reports while such a run is registered is fetched
// into memory and saved at once under a numbered name, as delivered or
// developed with the run's settings, and the run's dialog is told. These
// pictures never pass through the camera image window.
#include <string>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/app/orla_kavo_image.h"
#include "app/camera/queue/queue_manager.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/load/image_load.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/save/develop_save.h"
#include "app/shell/batch/batch_job.h"
#include "app/shell/batch/folder_batch.h"
#include "app/shell/batch/numbered_file_name.h"
#include "app/shell/batch/numbered_name.h"
#include "app/shell/errorlog/error_log.h"
#include "app/shell/frame/frame_ids.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/camera_messages.h"
#include "app/shell/program/camera_shot.h"
#include "app/shell/program/camera_source_setup.h"
#include "app/shell/program/orla_app.h"
#include "app/shell/program/orla_command_queue.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/camera/receiving/dlg_receiving.h"
#include "app/camera/receiving/receiving_host.h"
#include "app/camera/receiving/receiving_texts.h"
#include "app/shell/settings/settings.h"
#include "clx/resources.h"
#include "port/port.h"

namespace ids = receiving_ids;

namespace {

constexpr uint32_t kImageDataId = 1;
constexpr int32_t kNoCamera = -243;
constexpr DWORD kDiskFullError = 112;
constexpr int32_t kDiskFullResult = -240;
constexpr shell::SettingId kSettingCopyShootingData = 1067;
constexpr shell::SettingId kSettingCameraAwakeTime = 1066;
// The keep-awake choice that never lets the camera sleep.
constexpr uint16_t kCameraStaysAwake = 2;

std::string Text(UINT id)
{
    return static_cast<const char*>(clx::LoadStr(id));
}

std::string Fill(const std::string& pattern, const std::string& value)
{
    std::string text = pattern;
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

HWND DialogWindow(const shell::AutoSaveSettings* run)
{
    HWND window = run && run->dialog ? run->dialog->m_hWnd : nullptr;
    return window && ::IsWindow(window) ? window : nullptr;
}

// A logged failure: the dialog shows its error button and counts the shot,
// unless the picture was `kept` all the same.
void LogShotFailed(HWND dialog, const std::string& text, bool kept = false)
{
    shell::WriteErrorLog(text.c_str());
    if (dialog)
        ::PostMessageA(dialog, WM_BATCH_SHOT_FAILED, 0, kept ? kShotKept : 0);
}

void StopDiskFull(HWND dialog)
{
    if (dialog)
        ::PostMessageA(dialog, WM_BATCH_STOP, ids::kDiskFull, 0);
}

void Progress(HWND progress, uint32_t command, uint32_t value)
{
    if (progress)
        ::SendMessageA(progress, shell::kProgressMessage, command, value);
}

// The save type that the camera's delivery stands for with file type 0.
int32_t TypeOfDelivery(uint32_t format)
{
    switch (format) {
    case kKavoFormatJpeg: return shell::kSaveExifJpeg;
    case kKavoFormatTiff: return shell::kSaveTiffRgb;
    case kKavoFormatRaw: return shell::kSaveRaw;
    default: return shell::kSaveSourceType;
    }
}

// The run's name with the extension of the type the camera delivered: a raw
// kept undeveloped is no TIFF. Another number when that name is taken; "" when none is free.
std::string DeliveredName(const std::string& name, int32_t delivered)
{
    char extension[16] = {};
    const size_t dot = name.rfind('.');
    if (!shell::LoadFileTypeExtension(extension, sizeof extension, delivered) || dot == std::string::npos ||
        ::lstrcmpiA(name.c_str() + dot, extension) == 0)
        return name;
    const std::string renamed = name.substr(0, dot) + extension;
    if (!shell::PathExists(renamed.c_str()))
        return renamed;
    const size_t slash = name.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    return static_cast<const char*>(shell::MakeNumberedFileName(shell::kNamingAutoSave, folder.c_str(), extension));
}

bool IsDiskFull(DWORD error)
{
    return error == kDiskFullError || error == ERROR_HANDLE_DISK_FULL;
}

// Writes the delivered bytes as they are: 0 once every byte reached the
// file, else the system's error or ERROR_WRITE_FAULT. A write that failed on
// a volume without room for the rest is a full disk: Wine answers a write
// that the disk cut short with success, fewer bytes and no error. Nothing is
// left behind on failure.
DWORD WriteDelivered(const std::string& path, const uint8_t* data, uint32_t size)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD written = 0;
    DWORD error = 0;
    LARGE_INTEGER held{};
    if (!::WriteFile(file, data, size, &written, nullptr) || !::FlushFileBuffers(file)) {
        error = ::GetLastError();
        if (error == 0)
            error = ERROR_WRITE_FAULT;
    } else if (written != size || !::GetFileSizeEx(file, &held) || held.QuadPart != size)
        error = ERROR_WRITE_FAULT;
    // Asked while the partial file still holds what the disk took.
    if (error != 0 && !IsDiskFull(error) && port::WriteFailureCause(path.c_str(), size - written, EIO) == ENOSPC)
        error = ERROR_DISK_FULL;
    ::CloseHandle(file);
    if (error != 0)
        ::DeleteFileA(path.c_str());
    return error;
}

// Hands ReceiveCapturedImage the queue's outcome once the transfer is over.
class CCaptureReceiver : public IOrlaQueueOwner {
public:
    CCaptureReceiver(COrlaApp& app, COrlaKavoImage* image, shell::AutoSaveSettings* run)
        : app_(app), image_(image), run_(run)
    {
    }
    void OnOwnedQueueDone(COrlaCommandQueue*, int32_t error) override
    {
        if (done_)
            return;
        done_ = true;
        const int32_t failure = error != 0 ? error : image_->GetTransferResult();
        saved_ = app_.ReceiveCapturedImage(image_, run_, failure);
    }
    bool IsDone() const { return done_; }
    bool IsSaved() const { return saved_; }
    // A queue that ended without telling its owner still ends the picture.
    void Finish(int32_t failure)
    {
        if (!done_)
            OnOwnedQueueDone(nullptr, failure != 0 ? failure : kKavoNoResponse);
    }

private:
    COrlaApp& app_;
    COrlaKavoImage* image_;
    shell::AutoSaveSettings* run_;
    bool done_ = false;
    bool saved_ = false;
};

}  // namespace

shell::ShotOutcome COrlaApp::TakeCameraShot(bool autofocus)
{
    shell::ShotOutcome outcome;
    COrlaKavoSource* source = GetKavoSource(true);
    if (!source)
        return outcome;
    outcome.camera = true;
    const shell::CameraShot shot = shell::ShootPicture(source, autofocus);
    outcome.result = shot.result;
    outcome.autofocusFailedShotTried = shot.autofocusFailedShotTried;
    if (shot.result != 0 && shot.result != shell::kShotAutofocusError)
        outcome.messageId = shell::GetShotErrorMessageId(shot.result);
    return outcome;
}

shell::CameraFacts COrlaApp::GetCameraFacts()
{
    shell::CameraFacts facts;
    COrlaKavoSource* source = GetKavoSource(true);
    if (!source)
        return facts;
    facts.camera = true;
    facts.imageSize = source->GetImageSize();
    facts.dataFormat = source->GetDataFormat();
    facts.compression = source->GetCompression();
    facts.estimate = source->GetCapabilityE();
    std::vector<CQzString> speeds;
    const uint16_t index = source->GetShutterSpeed(&speeds);
    if (index < speeds.size())
        facts.shutterSpeed = static_cast<const char*>(speeds[index]);
    return facts;
}

double COrlaApp::GetPaletteScaleFactor()
{
    CMainFrame* frame = CMainFrame::Get();
    return frame ? frame->m_wndSizeRes.GetSettings().GetScaleFactor() : 1.0;
}

bool COrlaApp::HoldCameraAwake()
{
    COrlaKavoSource* source = GetKavoSource(true);
    if (!source || source->GetKeepAwake() == kCameraStaysAwake)
        return false;
    return shell::SetSourceKeepAwake(source, kCameraStaysAwake) == 0;
}

void COrlaApp::ReleaseCameraAwake()
{
    COrlaKavoSource* source = GetKavoSource(false);
    if (!source)
        return;
    int32_t awake = 0;
    shell::GetIntSetting(kSettingCameraAwakeTime, &awake);
    shell::SetSourceKeepAwake(source, awake == 0 ? 1 : kCameraStaysAwake);
}

int32_t COrlaApp::AcquireCapturedImage(CKavoBase* item, shell::AutoSaveSettings* run)
{
    HWND dialog = DialogWindow(run);
    COrlaKavoSource* source = GetKavoSource(true);
    if (!source) {
        LogShotFailed(dialog, Text(ids::kCameraError));
        return kNoCamera;
    }
    CWaitCursor wait;
    const int32_t set = shell::SetSourceCapability810C(source, 1);
    if (set != 0) {
        LogShotFailed(dialog, Text(ids::kCameraError));
        return set;
    }
    CKavoBase* child = nullptr;
    const int32_t created = item->CreateChild(kImageDataId, &child);
    auto* image = created == 0 ? dynamic_cast<COrlaKavoImage*>(child) : nullptr;
    if (!image) {
        LogShotFailed(dialog, Text(ids::kMemoryError));
        return created != 0 ? created : kKavoNoResponse;
    }

    Progress(m_hProgressWnd, shell::kProgressBegin, shell::MakeProgressBegin(3, IDS_TRANSFERRING_IMAGE));
    item->Enter();
    image->Enter();
    CCaptureReceiver receiver(*this, image, run);
    {
        COrlaCommandQueue queue;
        queue.SetOwner(&receiver);
        image->SetTarget(kReceiveToMemory, nullptr);
        image->QueueAcquire(&queue, 1);
        const int32_t waited = WaitForCommandQueue(&queue);
        receiver.Finish(queue.HasError() ? queue.GetError() : waited);
    }
    // The module's own call has returned by now: the picture and its item
    // may go.
    image->FreeBuffer();
    image->Leave();
    item->Leave();
    item->RemoveChild(image);
    if (CKavoBase* parent = item->GetParent())
        parent->RemoveChild(item);
    Progress(m_hProgressWnd, shell::kProgressBegin, 0);
    return 0;
}

bool COrlaApp::ReceiveCapturedImage(COrlaKavoImage* image, shell::AutoSaveSettings* run, int32_t failure)
{
    HWND dialog = DialogWindow(run);
    Progress(m_hProgressWnd, shell::kProgressStep, 0);
    bool saved = false;
    std::string name;
    const uint8_t* data = image->GetBuffer();
    const uint32_t size = image->GetTotalSize();
    if (failure != 0 || !data || size == 0) {
        LogShotFailed(dialog, Text(ids::kCameraError));
    } else {
        const int32_t delivered = TypeOfDelivery(image->GetReceivedFileFormat());
        char extension[16] = {};
        shell::LoadFileTypeExtension(extension, sizeof extension,
                                     run->fileType == shell::kSaveSourceType ? delivered : run->fileType);
        std::string folder = run->destinationFolder;
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
        name = static_cast<const char*>(shell::MakeNumberedFileName(shell::kNamingAutoSave, folder.c_str(), extension));

        if (name.empty()) {
            LogShotFailed(dialog, Fill(Text(ids::kWriteError), folder));
        } else if (run->settingsMethod == 0) {
            Progress(m_hProgressWnd, shell::kProgressStep, 0);
            const DWORD error = WriteDelivered(name, data, size);
            if (IsDiskFull(error)) {
                StopDiskFull(dialog);
            } else if (error != 0) {
                LogShotFailed(dialog, Fill(Text(ids::kWriteError), name));
            } else {
                saved = true;
                shell::CountImageSaved();
            }
            Progress(m_hProgressWnd, shell::kProgressStep, 0);
        } else {
            saved = DevelopAndSave(image, run, name, delivered);
        }
    }

    if (saved && dialog) {
        ::SendMessageA(dialog, WM_BATCH_FILE_SAVED, reinterpret_cast<WPARAM>(name.c_str()), 0);
        if (::SendMessageA(dialog, WM_BATCH_PREVIEW, reinterpret_cast<WPARAM>(name.c_str()), 0) == 0)
            ::SendMessageA(dialog, WM_BATCH_PREVIEW, reinterpret_cast<WPARAM>(data), static_cast<LPARAM>(size));
    }
    if (saved && run->addToCatalogue) {
        std::string text;
        const int32_t answer = AddToCatalogue({name}, text);
        if (answer != 0)
            LogShotFailed(dialog, Fill(Text(ids::kCatalogueError), answer == -1 ? text : Text(static_cast<UINT>(answer))));
    }
    if (m_pImportDialog && m_pImportDialog->m_hWnd)
        m_pImportDialog->SendMessage(WM_BATCH_IMAGE_RECEIVED, reinterpret_cast<WPARAM>(image), saved ? 1 : 0);
    return saved;
}

bool COrlaApp::KeepUndeveloped(COrlaKavoImage* image, shell::AutoSaveSettings* run, std::string& name,
                               int32_t delivered, UINT keptText, const std::string& detail, const std::string& lostText,
                               bool diskFull)
{
    HWND dialog = DialogWindow(run);
    const std::string kept = DeliveredName(name, delivered);
    const DWORD error = kept.empty() ? ERROR_FILE_EXISTS : WriteDelivered(kept, image->GetBuffer(), image->GetTotalSize());
    Progress(m_hProgressWnd, shell::kProgressStep, 0);
    if (error != 0) {
        if (diskFull || IsDiskFull(error)) {
            // The stop alone reports the lost shot to the dialog: a failed
            // shot before it would end a counted run on its last shot, and
            // the stop, coming after the end, would say nothing of the disk.
            if (!lostText.empty())
                shell::WriteErrorLog(lostText.c_str());
            StopDiskFull(dialog);
        } else {
            LogShotFailed(dialog, lostText);
        }
        return false;
    }
    name = kept;
    shell::CountImageSaved();
    LogShotFailed(dialog, shell::Fill(Text(keptText), kept, detail), true);
    // The kept shot's line says that the run stops: no second line.
    if (diskFull && dialog)
        ::PostMessageA(dialog, WM_BATCH_STOP, 0, 0);
    return true;
}

bool COrlaApp::DevelopAndSave(COrlaKavoImage* image, shell::AutoSaveSettings* run, std::string& name,
                              int32_t delivered)
{
    CImageRecord record;
    if (LoadImageFromMemory(&record, image->GetBuffer(), image->GetTotalSize(), 0) != 0) {
        // Damaged data is named; the shot is kept as delivered all the same.
        if (const uint32_t damage = GetJpegDamage(record.tags)) {
            std::array<std::string, 8> phrases;
            for (size_t i = 0; i < phrases.size(); ++i)
                phrases[i] = Text(ids::kJpegDamageBadCode + static_cast<UINT>(i));
            return KeepUndeveloped(image, run, name, delivered, ids::kJpegDamagedKept,
                                   JpegDamageDetail(phrases, damage),
                                   Fill(Text(ids::kWriteError), name));
        }
        return KeepUndeveloped(image, run, name, delivered, ids::kNotDevelopedKept, {},
                               Fill(Text(ids::kWriteError), name));
    }
    const int32_t format = run->fileType == shell::kSaveSourceType ? shell::FileTypeToFormatCode(delivered)
                                                                    : run->GetFormatCode();

    std::string settingsFile = run->settingsMethod == 2 ? std::string(run->settingsFile) : std::string();
    std::string temporary;
    if (run->settingsMethod == 1) {
        const shell::RunSettingsFile written = shell::WriteRunSettingsFile();
        if (written.message != 0) {
            // Developed without them, the picture would pass for one with the
            // current settings; it exists nowhere else, so it is kept as
            // delivered. Logged, never shown: a box would hold the run's timer.
            if (!written.path.empty())
                ::DeleteFileA(written.path.c_str());
            if (written.message == kMsgDiskFull)
                return KeepUndeveloped(image, run, name, delivered, ids::kSettingsDiskFullKept, written.folder, {},
                                       true);
            const std::string where = written.path.empty() ? written.folder : written.path;
            return KeepUndeveloped(image, run, name, delivered, ids::kSettingsNotWrittenKept, where,
                                   Fill(Text(ids::kSettingsNotWritten), where));
        }
        temporary = settingsFile = written.path;
    }
    bool settingsRead = true;
    if (!settingsFile.empty()) {
        int32_t width = 0;
        int32_t height = 0;
        GetDevelopedImageSize(record.imageData, &width, &height);
        settingsRead = LoadImageAdjustmentFile(settingsFile.c_str(), record, width, height);
    }
    if (!temporary.empty())
        ::DeleteFileA(temporary.c_str());
    if (!settingsRead) {
        // Developed with other settings, the picture would pass for one made
        // with the run's; it exists nowhere else, so it is kept as delivered.
        return KeepUndeveloped(image, run, name, delivered, ids::kSettingsNotReadKept, settingsFile,
                               shell::Fill(Text(ids::kSettingsNotRead), name, settingsFile));
    }
    shell::ResetRawOnlyAdjustments(record);

    CDevelopParams params(record);
    CQzString caption;
    int32_t copyShootingData = 0;
    shell::GetIntSetting(kSettingCopyShootingData, &copyShootingData);
    if (copyShootingData) {
        record.shooting.FormatAsText(caption);
        params.caption = caption;
    }
    int32_t result = 0;
    if (format == shell::kFormatRaw) {
        result = SaveImageWithSettings(&params, name.c_str(), record.name);
    } else {
        // A picture saved as its own kind keeps 8 bits.
        const int32_t mode = run->fileType == shell::kSaveSourceType ? kOutput8BitWorking
                                                                      : shell::BatchOutputMode(run->fileType, run->bitDepth);
        const int32_t quality =
            run->fileType == shell::kSaveSourceType && format == shell::kFormatExifJpeg ? 5 : run->GetJpegQuality();
        result = SaveDevelopedImage(&params, name.c_str(), mode, format, quality);
    }
    Progress(m_hProgressWnd, shell::kProgressStep, 0);
    if (result == 0) {
        shell::CountImageSaved();
        return true;
    }
    // A partial output never stays under a numbered name.
    ::DeleteFileA(name.c_str());
    // The shot exists nowhere else: before the run stops, kept as delivered
    // when that fits.
    if (result == kDiskFullResult)
        return KeepUndeveloped(image, run, name, delivered, ids::kDiskFullKept, {}, {}, true);
    return KeepUndeveloped(image, run, name, delivered, ids::kNotDevelopedKept, {}, Fill(Text(ids::kWriteError), name));
}
