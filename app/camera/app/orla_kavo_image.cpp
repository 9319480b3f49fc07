/*
 * Takes one picture from the camera block by block into a memory block, a new hidden numbered
 * file, or both, and passes the data object's notifications along the listener chain. SetTarget
 * starts a transfer and clears its state. Each OnData block goes through Receive, which checks
 * that blocks arrive in order within the total the first block announced, and opens the file at
 * offset 0. Any error goes through Fail, which keeps the first error, deletes the partial file and
 * frees the block. GetTransferResult then reports the outcome, and CloseFile makes a finished file
 * visible.
 */
#include "app/camera/app/orla_kavo_image.h"

#include <cstring>
#include <new>

#include "app/camera/app/kavo_listener_walk.h"
#include "app/core/camera_images/image_numbers.h"
#include "app/core/text/string_resource.h"

namespace {

// Result codes of a transfer.
constexpr int32_t kWriteError = -236;
constexpr int32_t kFileNotCreated = -237;
constexpr int32_t kDiskFull = -240;

// String-table ids of the extensions.
constexpr uint32_t kStringJpg = 16480;
constexpr uint32_t kStringTif = 16481;
constexpr uint32_t kStringXqv = 16482;

// Format 0 maps to string id 0 for any format not listed, which leaves the extension empty in
// OpenNumberedFile.
uint32_t ExtensionStringId(uint32_t format)
{
    switch (format) {
    case kKavoFormatJpeg:
        return kStringJpg;
    case kKavoFormatTiff:
        return kStringTif;
    case kKavoFormatRaw:
        return kStringXqv;
    default:
        return 0;
    }
}

// A function-local static shared by the whole process. An image takes its value only when
// constructed, so the settings must be set before images are made.
IKavoReceiveSettings*& ProcessReceiveSettings()
{
    static IKavoReceiveSettings* settings = nullptr;
    return settings;
}

}  // namespace

void SetKavoReceiveSettings(IKavoReceiveSettings* settings)
{
    ProcessReceiveSettings() = settings;
}

IKavoReceiveSettings* KavoReceiveSettings()
{
    return ProcessReceiveSettings();
}

COrlaKavoImage::COrlaKavoImage()
    : CKavoImageData(kKavoDataKindImage),
#if defined(_WIN32)
      files_(KavoWin32FileSink()),
#else
      files_(nullptr),
#endif
      settings_(KavoReceiveSettings())
{
}

COrlaKavoImage::~COrlaKavoImage()
{
    ReleaseBlock();
    // The caller closes the file after a transfer; one left open is only let go.
    if (file_ != kKavoNoFile && files_)
        files_->Close(file_);
}

void COrlaKavoImage::SetServices(IKavoFileSink* files, IKavoReceiveSettings* settings)
{
    files_ = files;
    settings_ = settings;
}

// ---- Listeners ---------------------------------------------------------------------------

IQzKavoUser* COrlaKavoImage::GetNextListener(IQzKavoUser* previous)
{
    return NextKavoListener(listener_, GetParent(), previous);
}

void COrlaKavoImage::OnProgress(uint32_t command, uint32_t param, uint32_t done, uint32_t total)
{
    Enter();
    CKavoImageData::OnProgress(command, param, done, total);
    AskKavoListeners(this, [&](IQzKavoUser* l) {
        return l->OnKavoProgress(kKavoLevelData, this, command, param, done, total);
    });
    Leave();
}

void COrlaKavoImage::OnCapabilityChanged(uint32_t cap, uint32_t kind)
{
    Enter();
    CKavoImageData::OnCapabilityChanged(cap, kind);
    AskKavoListeners(this, [&](IQzKavoUser* l) { return l->OnKavoCapabilityChanged(kKavoLevelData, this, cap, kind); });
    Leave();
}

void COrlaKavoImage::OnRemoved()
{
    AskKavoListeners(this, [&](IQzKavoUser* l) { return l->OnKavoRemoved(kKavoLevelData, this); });
    CKavoImageData::OnRemoved();
}

// ---- Target, file and memory block -------------------------------------------------------

bool COrlaKavoImage::SetTarget(uint32_t flags, const char* folder)
{
    // Resetting here keeps a failed or unfinished transfer from passing its error to the next one.
    // Without kReceiveToFile, the folder and path are left as they were.
    flags_ = flags;
    failure_ = 0;
    expected_ = 0;
    transferTotal_ = 0;
    started_ = false;
    if (!(flags & kReceiveToFile))
        return true;
    folder_ = folder ? folder : "";
    // For example, "C:\pics" becomes "C:\pics\", and a null or empty folder becomes "\".
    if (folder_.empty() || folder_.back() != '\\')
        folder_ += '\\';
    path_ = folder_;
    if (!files_)
        return false;
    if (files_->FolderExists(folder_.c_str()))
        return true;
    return files_->CreateFolder(folder_.c_str());
}

intptr_t COrlaKavoImage::CloseFile()
{
    if (file_ == kKavoNoFile)
        return kKavoNoFile;
    files_->Close(file_);
    file_ = kKavoNoFile;
    return files_->MakeVisible(path_.c_str()) ? 1 : 0;
}

void COrlaKavoImage::FreeBuffer()
{
    // Only a block owned by a memory transfer is freed. Otherwise the pointer and size are just
    // cleared.
    if (flags_ & kReceiveToMemory)
        ReleaseBlock();
    buffer_ = nullptr;
    total_ = 0;
}

void COrlaKavoImage::ReleaseBlock()
{
    if (buffer_) {
        // The block is freed by whoever allocated it: the sink recorded at allocation, or delete[]
        // to match the new[] in Receive.
        if (blockSource_)
            blockSource_->FreeBlock(buffer_);
        else
            delete[] buffer_;
    }
    buffer_ = nullptr;
    total_ = 0;
}

void COrlaKavoImage::DiscardFile()
{
    if (file_ == kKavoNoFile)
        return;
    files_->Close(file_);
    file_ = kKavoNoFile;
    files_->RemoveFile(path_.c_str());
}

int32_t COrlaKavoImage::Fail(int32_t result)
{
    // Later failures still discard and release, but they return the first error.
    if (!failure_)
        failure_ = result;
    DiscardFile();
    ReleaseBlock();
    return failure_;
}

int32_t COrlaKavoImage::GetTransferResult() const
{
    if (failure_)
        return failure_;
    // Example: a total of 1000 announced with blocks ending at 600 leaves expected_ at 600, giving
    // -236. With no block at all, started_ is false and the result is also -236.
    return started_ && expected_ == transferTotal_ ? kKavoOk : kWriteError;
}

// ---- Blocks ------------------------------------------------------------------------------

int32_t COrlaKavoImage::OnData(KavoDataInfo* info, void* data)
{
    if (!info)
        return kWriteError;
    // The format is recorded even for blocks that are ignored or come after a failure.
    format_ = info->fileFormat;
    // Once a transfer has failed, every later block answers the same error and touches neither the
    // file nor the memory.
    if (failure_)
        return failure_;
    if (info->ignore)
        return kKavoOk;
    return Receive(*info, static_cast<const uint8_t*>(data));
}

int32_t COrlaKavoImage::Receive(const KavoDataInfo& info, const uint8_t* data)
{
    const uint32_t offset = info.offset;
    const uint32_t length = info.length;
    if (offset == 0) {
        // A picture that starts again replaces the part already received.
        DiscardFile();
        ReleaseBlock();
        path_ = folder_;
        started_ = true;
        transferTotal_ = info.total;
        expected_ = 0;
    }
    // The file takes the blocks in arrival order, so each must follow the
    // last and stay within the total that the first announced.
    if (!started_ || info.total != transferTotal_ || info.total == 0 || offset != expected_ ||
        length > info.total - offset || (length && !data))
        return Fail(kWriteError);
    // Since offset equals expected_, which never exceeds the total, the subtraction above cannot
    // wrap. Example: a total of 1000 and a first block of 400 set expected_ to 400; a block at
    // 500, or one of 700 at 400, then fails.
    expected_ = offset + length;

    if (flags_ & kReceiveToMemory) {
        total_ = info.total;
        if (offset == 0) {
            // The allocating sink is kept so that ReleaseBlock frees the block the same way even
            // if SetServices changes files_ later.
            blockSource_ = files_;
            buffer_ = files_ ? files_->AllocateBlock(info.total) : new (std::nothrow) uint8_t[info.total];
            if (!buffer_)
                return Fail(kKavoOutOfMemory);
        }
        if (length)
            std::memmove(buffer_ + offset, data, length);
    }
    if (!(flags_ & kReceiveToFile))
        return kKavoOk;
    // The file opens only on the first block; every later block writes to that handle.
    if (offset == 0) {
        const int32_t opened = OpenNumberedFile(info.fileFormat);
        if (opened != kKavoOk)
            return Fail(opened);
    }
    if (!length)
        return kKavoOk;
    const uint32_t error = files_->Write(file_, data, length);
    if (error)
        return Fail(error == kKavoDiskFullError ? kDiskFull : kWriteError);
    return kKavoOk;
}

int32_t COrlaKavoImage::OpenNumberedFile(uint32_t format)
{
    if (!files_)
        return kFileNotCreated;
    CQzString extension;
    // Without settings the text comes from the string resource, and it is cut to 31 characters by
    // the buffer.
    if (const uint32_t id = ExtensionStringId(format)) {
        if (settings_) {
            extension = settings_->LoadText(id);
        } else {
            char text[32] = {};
            qz::LoadStringResource(nullptr, id, text, sizeof text);
            extension = text;
        }
    }
    // Without settings, numbering starts from 1 and the next number is not stored.
    const int32_t stored = settings_ ? settings_->ReadNextImageNumber() : 1;
    const camimg::NumberedName name = camimg::NextNumberedName(
        folder_, stored, static_cast<const char*>(extension),
        [this](const std::string& stem) { return files_->NumberInUse(stem); });
    // An empty path means no free numbered name was found, and no file is made.
    if (name.path.empty())
        return kFileNotCreated;
    if (settings_)
        settings_->WriteNextImageNumber(name.next);
    path_ = name.path;
    // The file is created hidden; CloseFile makes it visible.
    file_ = files_->CreateHiddenFile(path_.c_str());
    return file_ == kKavoNoFile ? kFileNotCreated : kKavoOk;
}
