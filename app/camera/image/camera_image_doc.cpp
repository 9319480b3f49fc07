/*
 * Keeps the camera image window's thumbnails and their pictures in step with the "Image.lst" list
 * file and each picture's sidecar settings file, and saves selected pictures, developed or raw.
 * ReadImageList fills items_ when the document is made, AddReceivedImage appends a received
 * picture, and DeleteItem with WriteImageList takes pictures out. listWhole_ records whether the
 * list was read whole; while it was not, the entries removed meanwhile gather in removed_ so a
 * later rewrite can leave them out. Settings are read from the sidecar lazily, and a picture whose
 * sidecar cannot be read whole is kept out of showing, saving, turning and palette edits and is
 * reported through ReportSettingsNotRead. The list folder, the copy template and the next-settings
 * notice flag are file-scope state shared by every document of this class.
 */
#include "app/camera/image/camera_image_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/core/camera_images/copy_title.h"
#include "app/core/camera_images/image_list.h"
#include "app/core/camera_images/save_rules.h"
#include "app/core/camera_images/sidecar_file.h"
#include "app/core/camera_images/thumbnail_ids.h"
#include "app/core/curves/lut_channel.h"
#include "app/core/document/image_doc.h"
#include "app/core/document/image_doc_host.h"
#include "app/core/document/palette_target_kind.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/load/image_load.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/core/save/develop_save.h"
#include "app/core/save/save_failure.h"
#include "app/core/text/string_resource.h"
#include "app/core/view_model/document_titles.h"
#include "app/camera/image/camera_image_frame.h"
#include "app/camera/image/camera_image_host.h"
#include "app/camera/image/camera_image_view.h"
#include "app/camera/image/camera_image_texts.h"
#include "app/shell/batch/numbered_file_name.h"
#include "app/shell/program_folder.h"
#include "clx/app.h"
#include "clx/doctemplate.h"
#include "clx/mdi.h"
#include "clx/msgmap.h"
#include "clx/resources.h"
#include "clx/view.h"

// Made by the document template at run time; the map below sends Save and Save As alike to
// SaveSelectedImages, so both ask where to write.
IMPLEMENT_DYNCREATE(CCameraImageDoc, CDocument)

BEGIN_MESSAGE_MAP(CCameraImageDoc, CDocument)
    ON_COMMAND(kCmdSelectAllThumbnails, OnSelectAll)
    ON_UPDATE_COMMAND_UI(kCmdSelectAllThumbnails, OnUpdateSelectAll)
    ON_COMMAND(kCmdDeselectAllThumbnails, OnDeselectAll)
    ON_UPDATE_COMMAND_UI(kCmdDeselectAllThumbnails, OnUpdateDeselectAll)
    ON_COMMAND(kCmdRemoveSelectedThumbnails, OnRemoveSelected)
    ON_UPDATE_COMMAND_UI(kCmdRemoveSelectedThumbnails, OnUpdateRemoveSelected)
    ON_COMMAND(kCmdRemoveAllThumbnails, OnRemoveAll)
    ON_UPDATE_COMMAND_UI(kCmdRemoveAllThumbnails, OnUpdateRemoveAll)
    ON_COMMAND(kCmdCreateThumbnailCopy, OnCreateCopy)
    ON_UPDATE_COMMAND_UI(kCmdCreateThumbnailCopy, OnUpdateCreateCopy)
    ON_COMMAND(kCmdFileSave, SaveSelectedImages)
    ON_UPDATE_COMMAND_UI(kCmdFileSave, OnUpdateSave)
    ON_COMMAND(kCmdFileSaveAs, SaveSelectedImages)
    ON_UPDATE_COMMAND_UI(kCmdFileSaveAs, OnUpdateSave)
END_MESSAGE_MAP()

namespace {

// Message ids; each text is loaded through LoadTextOr, whose second argument is the English text
// used when the id cannot be loaded.
constexpr uint32_t kTitleId = qz::StringId(9536);
constexpr uint32_t kRemoveAllQuestionId = qz::StringId(9522);
constexpr uint32_t kCopyPrefixId = qz::StringId(9540);
constexpr uint32_t kCopySuffixId = qz::StringId(9541);
constexpr uint32_t kLoadFailedId = qz::StringId(9526);
constexpr uint32_t kSaveNameId = qz::StringId(16390);
constexpr uint32_t kSaveFailedId = qz::StringId(16393);
constexpr uint32_t kSaveDiskFullId = qz::StringId(16394);
constexpr uint32_t kSaveAbortedId = qz::StringId(16401);
constexpr uint32_t kSidecarsNotWrittenId = qz::StringId(9546);
constexpr uint32_t kSidecarsDiskFullId = qz::StringId(9547);
constexpr uint32_t kNextSettingsNotReadId = qz::StringId(9545);
constexpr uint32_t kListNotReadId = qz::StringId(9548);
constexpr uint32_t kSettingsNotReadId = qz::StringId(9560);
constexpr uint32_t kSeveralSettingsNotReadId = qz::StringId(9561);
constexpr uint32_t kListNotRewrittenId = qz::StringId(9563);
constexpr uint32_t kIdsUnknownId = qz::StringId(9565);
// File kinds in this inclusive range count as raw (IsRawKind).
constexpr int32_t kRawKindFirst = 32;
constexpr int32_t kRawKindLast = 33;
// Tag ids of the picture's width and height as read by TagValue.
constexpr TagId kTagWidth = 0x10000;
constexpr TagId kTagHeight = 0x10001;

// Empty means the program folder; GetImageListPath appends "Image.lst" with no separator, so a
// folder set here needs its trailing backslash.
std::string g_listFolder;
// The user was told that the next-image settings could not be read, and no
// read has succeeded since.
bool g_toldNextSettingsNotRead = false;
// Null makes CreateCopy do nothing.
CDocTemplate* g_copyTemplate = nullptr;

using camimg::LoadTextOr;

bool IsRawKind(int32_t kind)
{
    return kind >= kRawKindFirst && kind <= kRawKindLast;
}

// The tag's 4-byte value; 0 when it is absent.
int32_t TagValue(const IVorlatTagControl* tags, TagId tag)
{
    // Also 0 when there are no tags, and when the read fails, whatever it left in the value.
    int32_t value = 0;
    if (!tags || !ReadTagLong(tags, tag, &value))
        value = 0;
    return value;
}

// A raw mosaic's size is mapped to the size it develops to.
void DevelopedSize(int32_t* width, int32_t* height)
{
    // Any other size, 0 by 0 included, is left as it is; 2012 by 1324, for example, becomes 2000
    // by 1312.
    if (*width == 4028 && *height == 1324) {
        *width = 3008;
        *height = 1960;
    } else if (*width == 2012 && *height == 1324) {
        *width = 2000;
        *height = 1312;
    }
}

// Replaces the "%1" of a message.
std::string WithPath(std::string text, const std::string& path)
{
    // Only the first "%1" is replaced, and a text without one comes back unchanged.
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// A file of the window's own that could not be written, with the save's
// words; the file on the disk is as it was.
void ReportNotWritten(const std::string& path, int error)
{
    // ENOSPC picks the disk-full text; callers set errno to 0 before the write, so an older error
    // cannot pick it.
    const std::string text = error == ENOSPC
                                 ? LoadTextOr(kSaveDiskFullId, "A disk-full error occurred while saving %1.")
                                 : LoadTextOr(kSaveFailedId, "An error occurred while the saving %1.");
    GetImageDocHost().ShowMessage(WithPath(text, path), MB_OK | MB_ICONEXCLAMATION);
}

int32_t ColorSpaceOf(const CImageRecord& record)
{
    // 0 when the record has no image or the engine returns an error; the error object is destroyed
    // here.
    int32_t colorSpace = 0;
    if (record.imageData)
        if (IVorlatError* err = record.imageData->GetColorSpace(&colorSpace))
            err->Destroy();
    return colorSpace;
}

int32_t OutputMode(const SaveAsRequest& choice)
{
    // CMYK takes precedence over the sixteen-bit choice.
    return choice.cmyk ? kOutput8BitCmyk : choice.sixteenBit ? kOutputSourceDepth : kOutput8BitWorking;
}

CQzString WithoutTrailingBlanks(const CQzString& text)
{
    // Only spaces and tabs at the end are cut; SaveItem builds the caption from the result.
    std::string trimmed = static_cast<const char*>(text);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t'))
        trimmed.pop_back();
    return CQzString(trimmed.c_str());
}

// Takes the key messages waiting for the main window (the user may have
// typed ahead during the last image); true when one was Escape.
bool TakeEscapeKey()
{
    // Every key message for the main window is taken from the queue, not only Escape, so keys
    // typed ahead during a save are dropped; only a key-down of VK_ESCAPE counts.
    HWND main = GetImageViewHost().GetMainWindow();
    bool escape = false;
    MSG msg;
    while (::PeekMessageA(&msg, main, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            escape = true;
    return escape;
}

void ResetMasterLevels(CImageRecord& record)
{
    // Channel 0 keeps its curve colour and gets black 0 and white 255; a channel 0 that is not a
    // CQzLutChannel is left alone.
    if (auto* master = dynamic_cast<CQzLutChannel*>(record.curves.GetChannel(0)))
        master->SetColours(master->GetCurveColour(), LutColour{0, 0, 0}, LutColour{255, 255, 255});
}

// The item's settings as a sidecar's bytes give them, decoded for the full
// image's size when it is loaded: a new image's record is the one a later
// run reads back. Bytes that do not decode leave the record as it was.
void TakeSidecarSettings(CQzThumbnailListItem& item, const std::vector<uint8_t>& bytes)
{
    // Without a loaded image, or when its developed size is unknown, the sidecar is decoded for
    // size 0 by 0.
    CImageRecord& record = item.GetRecord();
    int32_t width = 0, height = 0;
    if (record.imageData && !GetDevelopedImageSize(record.imageData, &width, &height))
        width = height = 0;
    CQzRecordSettings read;
    const camimg::SidecarContents contents = camimg::DecodeSidecar(bytes.data(), bytes.size(), read, width, height);
    // A positive blob length marks bytes that decoded; the saved flag is taken from the decode
    // whether or not they did.
    if (contents.blobLength > 0)
        static_cast<CQzRecordSettings&>(record) = read;
    item.SetSaved(contents.saved);
    ResetMasterLevels(record);
}

}  // namespace

std::string CCameraImageDoc::GetImageListPath()
{
    // Falls back to the program folder when no folder was set.
    return (g_listFolder.empty() ? shell::GetProgramFolder() : g_listFolder) + "Image.lst";
}

void CCameraImageDoc::SetImageListFolder(const std::string& folder)
{
    g_listFolder = folder;
}

void CCameraImageDoc::SetCopyTemplate(CDocTemplate* tmpl)
{
    g_copyTemplate = tmpl;
}

CCameraImageDoc::~CCameraImageDoc()
{
    // The flag that a received picture was added is cleared with the document.
    GetCameraImageHost().SetCameraImageAdded(false);
}

CCameraImageFrame* CCameraImageDoc::GetFrame() const
{
    CCameraImageView* view = GetView();
    // Null while the document has no view or the view's frame is not a camera image frame.
    return view ? dynamic_cast<CCameraImageFrame*>(view->GetParentFrame()) : nullptr;
}

CCameraImageView* CCameraImageDoc::GetView() const
{
    // Only the first view is considered.
    POSITION pos = GetFirstViewPosition();
    return pos ? dynamic_cast<CCameraImageView*>(GetNextView(pos)) : nullptr;
}

CQzThumbnailListItem* CCameraImageDoc::GetItem(int index) const
{
    // Null for any index outside items_.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return items_[static_cast<size_t>(index)].Get();
}

BOOL CCameraImageDoc::OnNewDocument()
{
    // A startup failure is shown and the document is not made.
    const std::string failure = GetCameraImageHost().GetStartupFailure();
    if (!failure.empty()) {
        AfxMessageBox(failure.c_str(), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!CDocument::OnNewDocument())
        return FALSE;
    // The list is read only after the base has made the document.
    SetTitle(LoadTextOr(kTitleId, "Camera Image").c_str());
    ReadImageList();
    return TRUE;
}

void CCameraImageDoc::OnCloseDocument()
{
    // The palettes are sent target 0 before the base close, so they hold no record of this
    // document when it goes.
    GetCameraImageHost().SetCameraImageAdded(false);
    if (HWND main = GetImageViewHost().GetMainWindow())
        ::SendMessageA(main, kWmSetPaletteTarget, 0, 0);
    CDocument::OnCloseDocument();
}

void CCameraImageDoc::SetModifiedFlag(BOOL modified)
{
    // The frame's title is refreshed at every change of the flag.
    CDocument::SetModifiedFlag(modified);
    if (CCameraImageFrame* frame = GetFrame())
        frame->OnUpdateFrameTitle(TRUE);
}

// ---------------------------------------------------------------- "Image.lst"

void CCameraImageDoc::ReadImageList()
{
    // The list is read before any item is made; an absent file counts as whole and empty.
    CWaitCursor wait;
    IImageDocHost& host = GetImageDocHost();
    std::vector<camimg::ImageListEntry> entries;
    const port::WholeFileRead read = camimg::ReadImageListFile(GetImageListPath().c_str(), &entries);
    listWhole_ = read == port::WholeFileRead::kRead || read == port::WholeFileRead::kAbsent;
    // Nothing is added from a list not read whole, and listWhole_ stays false, so WriteImageList
    // rereads the file before any rewrite.
    if (!listWhole_) {
        // Part of the list would be the whole list at the next rewrite: none
        // of it is shown, and the file stays for a run that reads it whole.
        host.ShowMessage(WithPath(LoadTextOr(kListNotReadId,
                                             "The thumbnail list could not be read from %1.  Its thumbnails are not "
                                             "shown; they stay in the list and come back when it can be read."),
                                  GetImageListPath()),
                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (entries.empty())
        return;
    host.BeginProgress(static_cast<int32_t>(entries.size()), "Loading thumbnails");
    for (const camimg::ImageListEntry& entry : entries) {
        // An entry that is not an original camera file is skipped; the list read whole is
        // rewritten from items_ alone, so such entries drop out of the file at the next rewrite.
        if (!IsOriginalCameraFile(entry.path.c_str(), nullptr, 0)) {
            host.StepProgress();
            continue;
        }
        auto* item = new CQzThumbnailListItem;
        item->SetId(static_cast<uint32_t>(entry.id));
        item->SetPath(entry.path);
        CImageRecord& record = item->GetRecord();
        ProbeImageFile(&record.tags, entry.path.c_str());
        // The thumbnail is drawn from the embedded preview or, failing that, the main image; only
        // when neither opens is the full picture loaded, which reads the settings too.
        bool usable = OpenImage(&record.secondData, entry.path.c_str(), nullptr, 0) != 0 ||
                      OpenMainImage(&record.secondData, entry.path.c_str(), nullptr, 0) != 0;
        if (usable)
            ReadItemSettings(item);
        else
            usable = EnsureImageLoaded(item, false);
        // A picture that cannot be opened at all is dropped from the window.
        if (!usable) {
            delete item;
            continue;
        }
        items_.emplace_back(item);
        host.StepProgress();
    }
    // A count of 0 ends the progress display.
    host.BeginProgress(0, nullptr);
}

bool CCameraImageDoc::WriteImageList()
{
    std::vector<camimg::ImageListEntry> entries;
    // A list read whole is rewritten from items_ alone.
    if (!listWhole_) {
        // The list this window could not read starts the rewrite, less the
        // thumbnails removed since; without it whole there is no rewrite.
        const port::WholeFileRead read = camimg::ReadImageListFile(GetImageListPath().c_str(), &entries);
        // Still not readable whole: no rewrite, since writing items_ alone would drop the lines
        // not read.
        if (read != port::WholeFileRead::kRead && read != port::WholeFileRead::kAbsent) {
            // The removed pictures' files are gone; their lines are not.
            if (!removed_.empty())
                GetImageDocHost().ShowMessage(
                    WithPath(LoadTextOr(kListNotRewrittenId,
                                        "The thumbnail list could not be read from %1, so it was not rewritten.  The "
                                        "removed pictures and their settings files are deleted; their lines stay in "
                                        "the list and are left out when it can be read."),
                             GetImageListPath()),
                    MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        // An entry counts as removed only when both its id and its path match one in removed_.
        const auto removed = [this](const camimg::ImageListEntry& entry) {
            return std::any_of(removed_.begin(), removed_.end(), [&](const camimg::ImageListEntry& gone) {
                return gone.id == entry.id && gone.path == entry.path;
            });
        };
        entries.erase(std::remove_if(entries.begin(), entries.end(), removed), entries.end());
    }
    // Thumbnails whose appended line did not reach the list join it here.
    for (const CQzThumbnailListItemPtr& item : items_) {
        const camimg::ImageListEntry entry{static_cast<int32_t>(item->GetId()), item->GetPath()};
        // With the list read whole every item is written; otherwise only items whose line is not
        // in the file already, so none appears twice.
        if (listWhole_ || std::none_of(entries.begin(), entries.end(), [&](const camimg::ImageListEntry& listed) {
                return listed.id == entry.id && listed.path == entry.path;
            }))
            entries.push_back(entry);
    }
    // Cleared so that ReportNotWritten sees only this write's error.
    errno = 0;
    if (camimg::WriteImageListFile(GetImageListPath().c_str(), entries)) {
        // The list on disk no longer holds them.
        removed_.clear();
        return true;
    }
    // The old list stays, and with it the removed thumbnails at the next start.
    ReportNotWritten(GetImageListPath(), errno);
    return false;
}

// ---------------------------------------------------------------- adding and removing

bool CCameraImageDoc::AddReceivedImage(const void* data, uint32_t size, const std::string& path, bool notify)
{
    // Every id on show and the list file together decide the new id, so none already used is given
    // again.
    IImageDocHost& host = GetImageDocHost();
    ICameraImageHost& cameraHost = GetCameraImageHost();
    std::vector<uint32_t> shown;
    shown.reserve(items_.size());
    for (const CQzThumbnailListItemPtr& other : items_)
        shown.push_back(other->GetId());
    // The next id comes from the settings, 1 when never set.
    const uint32_t next = static_cast<uint32_t>(host.GetIntSetting(kSettingNextThumbnailId, 1));
    uint32_t id = 0;
    if (!camimg::ChooseThumbnailId(next, shown, GetImageListPath().c_str(), &id)) {
        // Ids never repeat in the list, and the lines not read hold ids too:
        // the picture's file stays where it is, not added. Said once while
        // the list stays unreadable.
        if (!toldIdsUnknown_)
            host.ShowMessage(WithPath(LoadTextOr(kIdsUnknownId,
                                                 "The thumbnail list could not be read from %1.  A new thumbnail "
                                                 "could take an id that the list already holds, so pictures are not "
                                                 "added to the Camera Image Window until it can be read."),
                                      GetImageListPath()),
                             MB_OK | MB_ICONEXCLAMATION);
        // Set after the first notice so that later pictures in the same state add nothing to say;
        // a successful choice clears it below.
        toldIdsUnknown_ = true;
        return false;
    }
    toldIdsUnknown_ = false;
    // The id is used up at once: a picture that then fails to open still moves the next id on.
    host.SetIntSetting(kSettingNextThumbnailId, static_cast<int32_t>(id + 1));
    auto* item = new CQzThumbnailListItem;
    item->SetId(id);
    item->SetPath(path);
    if (notify)
        cameraHost.SetCameraImageAdded(true);

    CImageRecord& record = item->GetRecord();
    int32_t width = 0, height = 0;
    {
        // With data in memory the picture is opened from it and no file name is given; without
        // data it is opened from the path.
        const char* file = data ? nullptr : path.c_str();
        // A camera JPEG may come without an embedded preview: its cell is
        // drawn from the picture itself.
        const bool opened = OpenImage(&record.secondData, file, data, size) != 0 ||
                            OpenMainImage(&record.secondData, file, data, size) != 0;
        if (!opened) {
            delete item;
            return false;
        }
        ProbeImageFile(&record.tags, path.c_str());
        if (IsRawKind(GetImageFileKind(record.tags)))
            item->SetCameraRaw(true);
        // Width and height come from the file's tags; DevelopedSize then turns a raw mosaic's size
        // into the size it develops to.
        width = TagValue(record.tags, kTagWidth);
        height = TagValue(record.tags, kTagHeight);
    }
    DevelopedSize(&width, &height);

    std::string settingsFile;
    bool settingsRead = false;
    bool namedFile = true;
    // Setting 0 reads the named next-image settings file; any other value writes the host's
    // current settings into a temporary file, reads that and deletes it.
    if (host.GetIntSetting(kSettingNextImageSettings, 0) == 0) {
        // An empty name is not a failure: namedFile goes false and no notice is given.
        settingsFile = host.GetStringSetting(kSettingNextImageSettingsFile);
        // An empty setting names no file: nothing is missing.
        namedFile = !settingsFile.empty();
        settingsRead = namedFile && LoadImageAdjustmentFile(settingsFile.c_str(), record, width, height);
    } else {
        std::string folder = host.GetStringSetting(kSettingTempFolder);
        if (!folder.empty() && folder.back() != '\\')
            folder += '\\';
        settingsFile = folder;
        // When no temporary file can be made, settingsFile stays the folder and the notice below
        // names the folder.
        char temporary[MAX_PATH + 16] = "";
        // A folder longer than the system takes (MAX_PATH - 14) is not handed
        // to it: Wine writes its name past the buffer.
        if (folder.size() <= MAX_PATH - 14 && ::GetTempFileNameA(folder.c_str(), "Qzt", 0, temporary)) {
            settingsFile = temporary;
            settingsRead = cameraHost.WriteCurrentSettings(temporary) &&
                           LoadImageAdjustmentFile(temporary, record, width, height);
            ::DeleteFileA(temporary);
        }
    }
    // Every failure sets neutral settings, but the notice is shown only while
    // g_toldNextSettingsNotRead is false.
    if (!settingsRead) {
        // Never half of a damaged file, nor what the record held before; the
        // user hears of it once, not at every picture of a run.
        SetNeutralImageAdjustments(record, width, height);
        if (namedFile && !g_toldNextSettingsNotRead) {
            host.ShowMessage(WithPath(LoadTextOr(kNextSettingsNotReadId,
                                                 "The next-image settings could not be read from %1.  Pictures "
                                                 "received are given neutral settings until they can be read."),
                                      settingsFile),
                             MB_OK | MB_ICONEXCLAMATION);
            g_toldNextSettingsNotRead = true;
        }
    } else {
        // A successful read re-arms the notice for the next failure.
        g_toldNextSettingsNotRead = false;
    }
    record.gridOn = cameraHost.GetDefaultViewOption();
    // Marked loaded so that ReadItemSettings never reads the sidecar over the settings just
    // chosen.
    item->SetSettingsLoaded(true);
    cameraHost.GetCurrentOrientation(&record.flip, &record.rotation);

    // A failed write of the sidecar or the list abandons that write only and
    // is said once for the picture (the sidecar's by the item).
    const std::vector<uint8_t> sidecar = camimg::EncodeSidecar(record, false);
    const bool sidecarWritten = item->WriteItemSettings();
    TakeSidecarSettings(*item, sidecar);
    errno = 0;
    // A list failure is reported only when the sidecar was written, since the item has already
    // told of its own failure.
    if (!camimg::AppendImageListLine(GetImageListPath().c_str(), {static_cast<int32_t>(id), path}) && sidecarWritten)
        ReportNotWritten(GetImageListPath(), errno);

    // The item joins items_ whether or not its list line was written; WriteImageList adds missing
    // lines later.
    items_.emplace_back(item);
    if (CCameraImageFrame* frame = GetFrame())
        frame->AddThumbnail(false);
    return true;
}

void CCameraImageDoc::DeleteItem(int index, bool rewrite)
{
    CQzThumbnailListItem* item = GetItem(index);
    if (!item)
        return;
    // A deleted selection leaves nothing selected, so selected_ never points at a freed item.
    if (selected_ == item) {
        selected_ = nullptr;
        selectionState_ = 0;
    }
    ::SetFileAttributesA(item->GetPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(item->GetPath().c_str());
    ::DeleteFileA(item->GetSettingsFilePath().c_str());
    // The item is taken out of the thumbnail list box that holds it, if any.
    if (item->m_owner) {
        const int at = item->m_owner->FindItem(item);
        if (at >= 0)
            item->m_owner->RemoveItem(at, TRUE, FALSE);
    }
    // Only while the list was not read whole is the removal kept for WriteImageList; a whole list
    // is rewritten from items_ anyway.
    if (!listWhole_)
        removed_.push_back({static_cast<int32_t>(item->GetId()), item->GetPath()});
    delete item;
    items_.erase(items_.begin() + index);
    // Callers deleting several items pass false and rewrite once at the end.
    if (rewrite)
        WriteImageList();
}

// ---------------------------------------------------------------- images and settings

bool CCameraImageDoc::EnsureImageLoaded(CQzThumbnailListItem* item, bool partOfRun)
{
    IImageDocHost& host = GetImageDocHost();
    CImageRecord& record = item->GetRecord();
    // A loaded image still has its settings tried, in case they were not read before.
    if (record.imageData) {
        ReadItemSettings(item);
        if (partOfRun)
            host.StepProgress();
        return true;
    }
    // Outside a run this call starts a progress of one step; the caller ends it.
    if (!partOfRun)
        host.BeginProgress(1, "Loading image");
    if (LoadImageFile(&record, item->GetPath().c_str(), false, 0) != 0 || !record.imageData) {
        // A failed load leaves the empty image it began with: nothing may
        // take that for the loaded one (a second call, a save).
        if (record.imageData) {
            CEngineLockHold hold;
            ReleaseImageData(record.imageData);
            record.imageData = nullptr;
        }
        return false;
    }
    ReadItemSettings(item);
    return true;
}

void CCameraImageDoc::ReadItemSettings(CQzThumbnailListItem* item)
{
    CImageRecord& record = item->GetRecord();
    // The raw flag is refreshed on every call, whether or not the settings are read.
    item->SetCameraRaw(IsRawKind(GetImageFileKind(record.tags)));
    // The sidecar is read at most once successfully; AddReceivedImage also marks items loaded.
    if (item->AreSettingsLoaded())
        return;
    std::vector<uint8_t> bytes;
    const port::WholeFileRead read = camimg::ReadSidecarFile(item->GetSettingsFilePath().c_str(), &bytes);
    // A sidecar there but not read whole is not the picture's settings: they
    // stay unloaded, to be read again when the image is next needed, and the
    // item does not write over the file meanwhile.
    if (read != port::WholeFileRead::kRead && read != port::WholeFileRead::kAbsent)
        return;
    item->SetSettingsLoaded(true);
    TakeSidecarSettings(*item, bytes);
    // Read late, the cell is drawn now, with the record's settings and turn.
    if (item->m_owner && !item->GetPreviewChain())
        item->BuildPreviewChain(GetImageViewHost().GetDrawingManager());
    else
        item->UpdateTransform();
}

bool CCameraImageDoc::HasItemSettings(CQzThumbnailListItem* item)
{
    // Reads the sidecar if not read yet, so the answer reflects a sidecar that has become
    // readable.
    ReadItemSettings(item);
    return item->AreSettingsLoaded();
}

void CCameraImageDoc::ReportSettingsNotRead(const std::vector<CQzThumbnailListItem*>& items)
{
    // Nothing is shown for an empty list, so callers may always pass their gathered items.
    if (items.empty())
        return;
    std::string text;
    if (items.size() == 1) {
        const std::string id = std::to_string(items.front()->GetId());
        const char* const args[] = {id.c_str(), items.front()->GetSettingsFilePath().c_str()};
        const std::string pattern = LoadTextOr(kSettingsNotReadId,
                                               "The settings of thumbnail %1 could not be read from %2.  The picture "
                                               "is not shown, saved or changed until they can be read; its settings "
                                               "file is kept as it is.");
        // %1 takes the id and %2 the sidecar's path.
        text = static_cast<const char*>(clx::FormatPlaceholders(pattern.c_str(), args, 2));
    } else {
        // Several items put one line each after a blank line in place of %1: ids 4 and 7 give
        // "\n\nThumbnail 4: ...\nThumbnail 7: ...".
        std::string named = "\n";
        for (const CQzThumbnailListItem* item : items)
            named += "\nThumbnail " + std::to_string(item->GetId()) + ": " + item->GetSettingsFilePath();
        text = WithPath(LoadTextOr(kSeveralSettingsNotReadId,
                                   "The settings of these thumbnails could not be read; their pictures were left "
                                   "out, not saved or changed, and their settings files are kept as they are:%1"),
                        named);
    }
    GetImageDocHost().ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------- selection

void CCameraImageDoc::ReleaseOneImage(int selected)
{
    std::vector<camimg::LoadedImageState> states;
    states.reserve(items_.size());
    for (const CQzThumbnailListItemPtr& item : items_) {
        IVorlatImage* image = item->GetRecord().imageData;
        // For each item: its id, whether an image is loaded, and whether this is the image's only
        // reference.
        states.push_back({item->GetId(), image != nullptr, image && GetImageDataRefCount(image) == 1});
    }
    // ChooseImageToRelease picks by the selected index and the touch history; a negative index
    // means nothing is released.
    const camimg::ImageRelease release = camimg::ChooseImageToRelease(states, static_cast<size_t>(selected), history_);
    if (release.index < 0)
        return;
    CImageRecord& record = items_[static_cast<size_t>(release.index)]->GetRecord();
    ReleaseImageData(record.imageData);
    record.imageData = nullptr;
    // The choice may also ask that the oldest history entry be dropped.
    if (release.dropOldest)
        history_.DropOldest();
}

void CCameraImageDoc::SetSelection(int count, int index)
{
    CCameraImageView* view = GetView();
    CImageRecord* target = nullptr;
    // One valid item: it is touched in the history, some other image may be released, then this
    // one is loaded.
    if (count == 1 && GetItem(index)) {
        CQzThumbnailListItem* item = GetItem(index);
        selectionState_ = 1;
        selected_ = item;
        history_.Touch(item->GetId());
        ReleaseOneImage(index);
        EnsureImageLoaded(item, false);
        // Ends the progress EnsureImageLoaded may have started.
        GetImageDocHost().BeginProgress(0, nullptr);
        char text[32];
        // The title suffix is " - " and the id, e.g. " - 12".
        std::snprintf(text, sizeof text, " - %lu", static_cast<unsigned long>(item->GetId()));
        titleText_ = text;
        if (item->AreSettingsLoaded()) {
            target = &item->GetRecord();
            if (view)
                view->ShowSelectedImage();
        } else {
            // Shown without its settings, the picture would not be the one
            // its sidecar holds; the palettes stand disabled for it.
            if (view)
                view->ShowSettingsNotRead();
            ReportSettingsNotRead({item});
        }
    } else if (count <= 0 || count == 1) {
        selectionState_ = 0;
        selected_ = nullptr;
        if (view)
            view->ShowNoImage();
    } else {
        selectionState_ = 2;
        selected_ = nullptr;
        // A sidecar that reads whole now gives the palettes its picture too.
        CQzThumbnailListItem* item = nullptr;
        // Each selected item gets its settings tried again.
        for (int n = 0; GetSelectedItem(n, &item, false); ++n)
            ReadItemSettings(item);
        if (view)
            view->ShowSeveralImages();
    }
    if (CCameraImageFrame* frame = GetFrame())
        frame->OnUpdateFrameTitle(TRUE);
    if (HWND main = GetImageViewHost().GetMainWindow()) {
        // The palettes get the record for one readable image, kTargetUnread for one without
        // settings, else the count: 0 for none, 3 for three selected.
        if (target)
            ::SendMessageA(main, kWmSetPaletteTarget, 1, reinterpret_cast<LPARAM>(target));
        else if (selectionState_ == 1)
            ::SendMessageA(main, kWmSetPaletteTarget, static_cast<WPARAM>(kTargetUnread), 0);
        else
            ::SendMessageA(main, kWmSetPaletteTarget, static_cast<WPARAM>(count <= 1 ? 0 : count), 0);
    }
}

int32_t CCameraImageDoc::GetSelection(CQzThumbnailListItem** item) const
{
    // An item is given only for a single selection; the return value is 0, 1 or 2 as set by
    // SetSelection.
    if (item)
        *item = selectionState_ == 1 ? selected_ : nullptr;
    return selectionState_;
}

bool CCameraImageDoc::GetSelectedItem(int n, CQzThumbnailListItem** item, bool allItems)
{
    *item = nullptr;
    // With allItems, n indexes items_ directly.
    if (allItems) {
        *item = GetItem(n);
        return *item != nullptr;
    }
    CCameraImageFrame* frame = GetFrame();
    if (!frame)
        return false;
    CQzThumbnailListBox& list = frame->GetThumbnailListBox();
    // Otherwise n counts the list box's selection; every call fetches the whole selection anew.
    const int selectedCount = list.GetSelectedCount();
    if (n < 0 || n >= selectedCount)
        return false;
    std::vector<int> indices(static_cast<size_t>(selectedCount));
    list.GetSelectedItems(selectedCount, indices.data());
    *item = list.GetThumbnailItem(indices[static_cast<size_t>(n)]);
    return *item != nullptr;
}

void CCameraImageDoc::GetPaletteTarget(PaletteTargetKind* kind, CImageRecord** record)
{
    const bool one = selectionState_ == 1 && selected_;
    *record = one && selected_->AreSettingsLoaded() ? &selected_->GetRecord() : nullptr;
    // Several selected: the palettes take the count.
    *kind = *record ? kTargetOne : one ? kTargetUnread : selectionState_ == 2 ? SelectedCount() : kTargetNone;
}

CQzThumbnailListItem* CCameraImageDoc::NthItemWithSettings(int n, bool allItems)
{
    CQzThumbnailListItem* item = nullptr;
    // Only items with loaded settings are counted: for a selection of A unread, B and C, n 1 gives
    // C.
    for (int i = 0, k = 0; GetSelectedItem(i, &item, allItems); ++i)
        if (item->AreSettingsLoaded() && k++ == n)
            return item;
    return nullptr;
}

std::vector<CQzThumbnailListItem*> CCameraImageDoc::SelectedItemsWithoutSettings()
{
    std::vector<CQzThumbnailListItem*> unread;
    CQzThumbnailListItem* item = nullptr;
    for (int i = 0; GetSelectedItem(i, &item, false); ++i)
        if (!item->AreSettingsLoaded())
            unread.push_back(item);
    return unread;
}

// Pictures whose settings could not be read are not the palettes' to change:
// the palettes see the others only.
bool CCameraImageDoc::GetSelectedImageSettings(int n, CImageRecord** record, bool byIndex)
{
    CQzThumbnailListItem* item = NthItemWithSettings(n, byIndex);
    *record = item ? &item->GetRecord() : nullptr;
    return *record != nullptr;
}

bool CCameraImageDoc::SaveSelectedImageSettings(int n)
{
    // The palettes write the selection from the first: said once for the command.
    if (n == 0)
        ReportSettingsNotRead(SelectedItemsWithoutSettings());
    CQzThumbnailListItem* item = NthItemWithSettings(n, false);
    if (!item)
        return false;
    // Marked unsaved before its sidecar is written with the changed settings.
    item->SetSaved(false);
    item->WriteItemSettings();
    return true;
}

void CCameraImageDoc::TurnSelectedImages(const std::function<void(CImageRecord&)>& turn)
{
    int turned = 0;
    int notWritten = 0;
    bool diskFull = false;
    std::vector<CQzThumbnailListItem*> unread;
    CQzThumbnailListItem* item = nullptr;
    for (int n = 0; GetSelectedItem(n, &item, false); ++n) {
        // Turned from what its sidecar holds, or not at all.
        if (!HasItemSettings(item)) {
            unread.push_back(item);
            continue;
        }
        turn(item->GetRecord());
        item->UpdateTransform();
        ++turned;
        // The new orientation is the image's until the next run too.
        item->SetSaved(false);
        // errno is read just after the failing write, so a disk-full error among several is
        // caught.
        if (!item->WriteItemSettings(false)) {
            ++notWritten;
            diskFull = diskFull || errno == ENOSPC;
        }
    }
    ReportSettingsNotRead(unread);
    if (notWritten == 0)
        return;
    // One message for the command, not one for each picture.
    const std::string pattern = LoadTextOr(
        diskFull ? kSidecarsDiskFullId : kSidecarsNotWrittenId,
        diskFull ? "A disk-full error occurred while saving the settings of the selected images: %1 of %2 "
                   "settings files were not changed."
                 : "An error occurred while saving the settings of the selected images: %1 of %2 settings files "
                   "were not changed.");
    // %1 is the count not written, %2 the count turned: 1 of 3, for instance.
    const std::string counts[] = {std::to_string(notWritten), std::to_string(turned)};
    const char* const args[] = {counts[0].c_str(), counts[1].c_str()};
    GetImageDocHost().ShowMessage(static_cast<const char*>(clx::FormatPlaceholders(pattern.c_str(), args, 2)),
                                  MB_OK | MB_ICONEXCLAMATION);
}

void CCameraImageDoc::SelectLastItem()
{
    CCameraImageFrame* frame = GetFrame();
    if (!frame || items_.empty())
        return;
    CQzThumbnailListBox& list = frame->GetThumbnailListBox();
    // Everything is deselected first, so only the last thumbnail ends up selected.
    list.SelectRange(FALSE, 0, list.GetItemCount() - 1);
    list.SetItemSelected(list.GetItemCount() - 1, TRUE);
}

int CCameraImageDoc::SelectedCount() const
{
    CCameraImageFrame* frame = GetFrame();
    // 0 without a frame.
    return frame ? frame->GetThumbnailListBox().GetSelectedCount() : 0;
}

void CCameraImageDoc::CreateCopy(int index)
{
    CQzThumbnailListItem* item = GetItem(index);
    if (!item)
        return;
    // A copy would not be the picture without its settings, so none is made.
    if (!HasItemSettings(item)) {
        ReportSettingsNotRead({item});
        return;
    }
    CDocTemplate* tmpl = g_copyTemplate;
    if (!tmpl)
        return;
    // The title names the item's id and is made free of any image window's title through
    // ImageWindowTitleTaken.
    const std::string title = camimg::MakeThumbnailCopyTitle(LoadTextOr(kCopyPrefixId, "Image"), item->GetId(),
                                                             LoadTextOr(kCopySuffixId, "Copy"), ImageWindowTitleTaken);
    // A null file name makes a new document from the copy template.
    auto* copy = dynamic_cast<CImageDoc*>(tmpl->OpenDocumentFile(nullptr));
    if (!copy)
        return;
    copy->CopyFrom(item->GetRecord());
    copy->SetTitle(title.c_str());
}

// ---------------------------------------------------------------- commands

void CCameraImageDoc::OnSelectAll()
{
    if (CCameraImageFrame* frame = GetFrame()) {
        CQzThumbnailListBox& list = frame->GetThumbnailListBox();
        list.SelectRange(TRUE, 0, list.GetItemCount() - 1);
    }
}

void CCameraImageDoc::OnUpdateSelectAll(CCmdUI* ui)
{
    ui->Enable(!items_.empty());
}

void CCameraImageDoc::OnDeselectAll()
{
    if (CCameraImageFrame* frame = GetFrame()) {
        CQzThumbnailListBox& list = frame->GetThumbnailListBox();
        list.SelectRange(FALSE, 0, list.GetItemCount() - 1);
    }
}

void CCameraImageDoc::OnUpdateDeselectAll(CCmdUI* ui)
{
    ui->Enable(SelectedCount() > 0);
}

void CCameraImageDoc::OnRemoveSelected()
{
    if (SelectedCount() > 0)
        if (CCameraImageFrame* frame = GetFrame())
            frame->DeleteSelectedThumbnails();
}

void CCameraImageDoc::OnUpdateRemoveSelected(CCmdUI* ui)
{
    CCameraImageFrame* frame = GetFrame();
    const int count = SelectedCount();
    // With the view section shown any selection can be removed; otherwise only a single one.
    ui->Enable(frame && (frame->IsViewSectionShown() ? count > 0 : count == 1));
}

void CCameraImageDoc::OnRemoveAll()
{
    const std::string question = LoadTextOr(kRemoveAllQuestionId, "Remove all thumbnails from the Camera Image window?");
    // Anything but Yes leaves the thumbnails.
    if (GetImageDocHost().ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    OnSelectAll();
    // Everything is selected first, since the frame deletes the selection.
    if (CCameraImageFrame* frame = GetFrame())
        frame->DeleteSelectedThumbnails();
}

void CCameraImageDoc::OnUpdateRemoveAll(CCmdUI* ui)
{
    ui->Enable(!items_.empty());
}

void CCameraImageDoc::OnCreateCopy()
{
    CCameraImageFrame* frame = GetFrame();
    if (!frame || SelectedCount() != 1)
        return;
    int index = -1;
    // The one selected index; a frame without selection leaves it at -1 and CreateCopy does
    // nothing.
    frame->GetThumbnailListBox().GetSelectedItems(1, &index);
    CreateCopy(index);
}

void CCameraImageDoc::OnUpdateCreateCopy(CCmdUI* ui)
{
    ui->Enable(SelectedCount() == 1);
}

void CCameraImageDoc::OnUpdateSave(CCmdUI* ui)
{
    ui->Enable(!items_.empty() && SelectedCount() > 0);
}

// ---------------------------------------------------------------- saving

void CCameraImageDoc::SaveSelectedImages()
{
    CCameraImageFrame* frame = GetFrame();
    if (!frame || items_.empty())
        return;
    CQzThumbnailListBox& list = frame->GetThumbnailListBox();
    std::vector<int> indices(static_cast<size_t>(std::max(0, list.GetSelectedCount())));
    if (indices.empty())
        return;
    list.GetSelectedItems(static_cast<int>(indices.size()), indices.data());
    // Sorted so that several images are saved in list order.
    std::sort(indices.begin(), indices.end());
    if (indices.size() == 1) {
        if (CQzThumbnailListItem* item = GetItem(indices.front()))
            SaveOneImage(item);
    } else {
        SaveSeveralImages(indices);
    }
    // Progress ends on every path, and the cursor is recomputed from its position and the modifier
    // keys now, after the dialogs and waiting.
    GetImageDocHost().BeginProgress(0, nullptr);
    if (CCameraImageView* view = GetView()) {
        POINT at{};
        ::GetCursorPos(&at);
        ::ScreenToClient(view->m_hWnd, &at);
        view->UpdateCursor(at, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0,
                           ::GetKeyState(VK_MENU) < 0);
    }
}

void CCameraImageDoc::SaveOneImage(CQzThumbnailListItem* item)
{
    IImageDocHost& host = GetImageDocHost();
    CImageRecord& record = item->GetRecord();
    // The selection loads the image; when that failed, nothing would be
    // developed from a missing image.
    if (!record.imageData && !EnsureImageLoaded(item, false)) {
        host.BeginProgress(0, nullptr);
        host.ShowMessage(LoadTextOr(kLoadFailedId, "One of the selected images failed to load."),
                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Developed without its settings, the file would not be the picture.
    if (!HasItemSettings(item)) {
        host.BeginProgress(0, nullptr);
        ReportSettingsNotRead({item});
        return;
    }
    SaveAsRequest choice;
    char name[64];
    // The proposed name is the name text followed by the id, e.g. "Image12".
    std::snprintf(name, sizeof name, "%s%lu", LoadTextOr(kSaveNameId, "Image").c_str(),
                  static_cast<unsigned long>(item->GetId()));
    choice.proposedName = name;
    choice.typeIndex = camimg::SaveDialogTypeIndex(host.GetIntSetting(kSettingDefaultFileSaveFormat, 1),
                                                   GetImageFileKind(record.tags), true);
    // Only raw data is saved as raw: a JPEG shot's dialog has no raw type.
    choice.sixteenBitCapable = qz::IsSixteenBitCapable(ColorSpaceOf(record));
    choice.rawOffered = choice.sixteenBitCapable;
    // The record's name is offered as the caption and replaced by what the dialog returns.
    choice.caption = static_cast<const char*>(record.name);
    if (!host.PromptSaveAs(choice))
        return;

    CWaitCursor wait;
    host.BeginProgress(1, "Saving image");
    record.name = choice.caption.c_str();
    const std::string path = choice.path;
    if (const int32_t result = SaveItem(item, choice, path); result != 0) {
        ShowSaveFailure(result, choice, path);
        return;
    }
    MarkSaved(item);
    // With auto-remove on, the selection, here this one thumbnail, is removed after the save.
    if (host.GetIntSetting(kSettingAutoRemoveThumbnail, 0) != 0)
        if (CCameraImageFrame* frame = GetFrame())
            frame->DeleteSelectedThumbnails();
    HandOffSavedFiles(choice, {path});
}

void CCameraImageDoc::SaveSeveralImages(const std::vector<int>& selected)
{
    IImageDocHost& host = GetImageDocHost();
    // The pictures whose settings cannot be read are left out, and named
    // before the dialog.
    std::vector<int> indices;
    std::vector<CQzThumbnailListItem*> leftOut;
    // Indices without an item are skipped; those whose settings cannot be read go to leftOut.
    for (int index : selected)
        if (CQzThumbnailListItem* item = GetItem(index)) {
            if (HasItemSettings(item))
                indices.push_back(index);
            else
                leftOut.push_back(item);
        }
    ReportSettingsNotRead(leftOut);
    if (indices.empty())
        return;
    SaveAsRequest choice;
    choice.severalImages = true;
    choice.typeIndex = camimg::SaveDialogTypeIndex(host.GetIntSetting(kSettingDefaultFileSaveFormat, 1), 0, false);
    // An image not loaded yet counts as sixteen-bit capable too, so one such image keeps the
    // option.
    for (int index : indices)
        if (CQzThumbnailListItem* item = GetItem(index))
            if (!item->GetRecord().imageData || qz::IsSixteenBitCapable(ColorSpaceOf(item->GetRecord())))
                choice.sixteenBitCapable = true;
    // An image not loaded yet may hold raw data: the raw type stays listed.
    choice.rawOffered = choice.sixteenBitCapable;
    if (!host.PromptSaveAs(choice))
        return;

    // The folder is the chosen path up to its last backslash; a path without one gives an empty
    // folder.
    const size_t slash = choice.path.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : choice.path.substr(0, slash + 1);
    CWaitCursor wait;
    // Two steps per image are set for the progress.
    host.BeginProgress(static_cast<int32_t>(2 * indices.size()), "Saving images (ESC=Cancel)");
    std::vector<std::string> saved;
    for (int index : indices) {
        // Escape is checked before each image; images saved before it stay saved but are not
        // handed to the catalogue or editor.
        if (TakeEscapeKey()) {
            host.BeginProgress(0, nullptr);
            host.ShowMessage(LoadTextOr(kSaveAbortedId, "The save operation has been aborted."),
                             MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CQzThumbnailListItem* item = GetItem(index);
        // EnsureImageLoaded in a run steps the progress for an image already loaded.
        if (!item || !EnsureImageLoaded(item, true)) {
            host.BeginProgress(0, nullptr);
            host.ShowMessage(LoadTextOr(kLoadFailedId, "One of the selected images failed to load."),
                             MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        item->GetRecord().name = choice.caption.c_str();
        // Each image gets the next free numbered name in the folder with the chosen extension.
        const std::string path = static_cast<const char*>(
            shell::MakeNumberedFileName(shell::kNamingSaveFinal, folder.c_str(), choice.extension.c_str()));
        // No free numbered name is a failure of this image like any other.
        const int32_t result = path.empty() ? kEngineWriteFailed : SaveItem(item, choice, path);
        // The first failure ends the run; the images saved before it keep their saved marks.
        if (result != 0) {
            host.BeginProgress(0, nullptr);
            ShowSaveFailure(result, choice, path);
            return;
        }
        host.StepProgress();
        MarkSaved(item);
        saved.push_back(path);
    }
    // The pictures left out are selected too: removing the selection would
    // delete them.
    if (leftOut.empty() && host.GetIntSetting(kSettingAutoRemoveThumbnail, 0) != 0)
        if (CCameraImageFrame* frame = GetFrame())
            frame->DeleteSelectedThumbnails();
    HandOffSavedFiles(choice, saved);
}

int32_t CCameraImageDoc::SaveItem(CQzThumbnailListItem* item, const SaveAsRequest& choice, const std::string& path)
{
    IImageDocHost& host = GetImageDocHost();
    CImageRecord& record = item->GetRecord();
    // Develop parameters are built from the record, the caption replaced by one made from the
    // trimmed name and, when the setting is on, the shooting data.
    CDevelopParams params(record);
    const CQzString caption = qz::MakeSaveCaption(
        WithoutTrailingBlanks(record.name), host.GetIntSetting(kSettingCopyShootingData, 0) != 0, record.shooting);
    params.caption = caption;
    // The raw format writes the image with its settings; every other format is developed with the
    // output mode, format and JPEG compression.
    if (choice.format == kSaveFormatRaw)
        return SaveImageWithSettings(&params, path.c_str(), static_cast<const char*>(caption));
    return SaveDevelopedImage(&params, path.c_str(), OutputMode(choice), static_cast<int32_t>(choice.format),
                              choice.jpegCompression);
}

// Told as the image window tells it: the profile, a full disk, or the file and why.
void CCameraImageDoc::ShowSaveFailure(int32_t result, const SaveAsRequest& choice, const std::string& path)
{
    // The icon is a stop sign for a profile fault, an exclamation mark otherwise.
    const SaveFailureNotice failure =
        DescribeSaveFailure(result, path, choice.format != kSaveFormatRaw, OutputMode(choice));
    GetImageDocHost().ShowMessage(failure.text, MB_OK | (failure.profileFault ? MB_ICONSTOP : MB_ICONEXCLAMATION));
}

void CCameraImageDoc::MarkSaved(CQzThumbnailListItem* item)
{
    item->SetSaved(true);
    // The saved notice keeps the image saved and rewrites its sidecar.
    if (CCameraImageView* view = GetView())
        view->UpdateAdjustments(kHintSaved, false, &item->GetRecord());
    else
        item->WriteItemSettings();
}

void CCameraImageDoc::HandOffSavedFiles(const SaveAsRequest& choice, const std::vector<std::string>& paths)
{
    IImageDocHost& host = GetImageDocHost();
    ICameraImageHost& camera = GetCameraImageHost();
    if (choice.addToCatalogue) {
        std::string text;
        // Answer -1 comes with its own text, any other nonzero answer is a string id, and 0 says
        // nothing.
        const int32_t answer = camera.AddToCatalogue(paths, text);
        if (answer == -1)
            host.ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        else if (answer != 0)
            host.ShowMessage(LoadTextOr(static_cast<uint32_t>(answer), ""), MB_OK | MB_ICONEXCLAMATION);
    }
    if (choice.openInEditor) {
        // EditorFilesThatFit is given the length of the editor's path; an empty result opens
        // nothing.
        const std::vector<std::string> quoted =
            camimg::EditorFilesThatFit(host.GetStringSetting(kSettingOpenExternalPath).size(), paths);
        if (!quoted.empty())
            camera.OpenInExternalEditor(quoted);
    }
}
