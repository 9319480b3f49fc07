/*
 * Opens, saves and copies one image document, reaching the rest of the program only through the
 * image-document host. OnOpenDocument resets the save options, loads the file into the record,
 * demosaics a raw mosaic and remembers the format and the original path; a failed load is reported
 * according to its result. DoFileSave and SaveImageAs both end in SaveImage. SaveImage asks the
 * host's Save As dialog when it has no path, then writes either raw data with its settings or a
 * developed image. On success it takes the new path and clears the modified flag. OnCreateCopy
 * opens a new document through the copy template and hands it this record and a title no window
 * uses yet.
 */
#include "app/core/document/image_doc.h"

#include <cctype>

#include "app/core/curves/lut_channel.h"
#include "app/core/document/image_doc_host.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/develop_setup.h"
#include "app/core/engine/image_open.h"
#include "app/core/load/image_load.h"
#include "app/core/save/develop_save.h"
#include "app/core/save/save_failure.h"
#include "app/core/view_model/document_titles.h"
#include "clx/app.h"
#include "clx/doctemplate.h"
#include "clx/mdi.h"
#include "clx/view.h"

// Dynamic creation lets a document template build CImageDoc objects from the runtime class, as the
// frameless and multi-document templates of the tests do.
IMPLEMENT_DYNCREATE(CImageDoc, CDocument)

BEGIN_MESSAGE_MAP(CImageDoc, CDocument)
    ON_COMMAND(kCmdFileSave, OnFileSave)
    ON_COMMAND(kCmdCreateCopy, OnCreateCopy)
    ON_COMMAND(kCmdFileSaveAs, OnFileSaveAs)
END_MESSAGE_MAP()

namespace {

// The save dialog's filters (string 16385); a copy's title drops these extensions.
constexpr const char* kSaveFilters =
    "XQV (Korva Electronic Image Format)|*.xqv|BMP Format|*.bmp|JPEG Format (Exif compliant)|*.jpg|"
    "JPEG Format (JFIF compliant)|*.jpg|TIFF Format (RGB)|*.tif|TIFF Format (CMYK)|*.tif||";
// Appended to the title once the filter extensions are dropped: "DSC_0001.xqv" gives
// "DSC_0001Copy", and "DSC_0001Copy1" while a window title already begins with "DSC_0001Copy".
constexpr const char* kCopyWord = "Copy";
// The colour space DemosaicRawImage treats as an undemosaiced mosaic; an image in any other colour
// space is left as it is.
constexpr int32_t kColorSpaceRawMosaic = 64;
constexpr int32_t kFileKindRawTiff = 33;

// Shared by every document and null until SetCopyTemplate sets it; while it is null, OnCreateCopy
// uses the document's own template.
CDocTemplate* copyTemplate = nullptr;

// Plain concatenation, used both for messages and for quoting a path for the external editor:
// ("\"", "C:\\a.tif", "\"") gives "\"C:\\a.tif\"".
std::string WithPath(const char* before, const char* path, const char* after)
{
    return std::string(before) + path + after;
}

// Replaces "%1" and "%2" of a message.
std::string Fill(std::string text, const std::string& first, const std::string& second = {})
{
    // Only the first occurrence of each mark is replaced, and a missing mark leaves the text
    // unchanged, so a one-argument call needs no "%2". Example: "%1 in %2?" with "a.tif" and
    // "Painter" gives "a.tif in Painter?".
    for (const auto& [mark, value] : {std::pair<const char*, const std::string*>{"%1", &first}, {"%2", &second}}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos)
            text.replace(at, 2, *value);
    }
    return text;
}

// A record without tags answers 0, so GetImageFileKind is never called with a null tag set.
int32_t FileKindOf(const CImageRecord& record)
{
    return record.tags ? GetImageFileKind(record.tags) : 0;
}

// Restores the arrow however the save or open ends.
struct WaitCursor {
    // SetCursor returns the cursor it replaces, and the destructor puts that cursor back, so every
    // exit from the scope restores it, including early returns.
    WaitCursor() : previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(previous); }
    HCURSOR previous;
};

}  // namespace

void CImageDoc::SetCopyTemplate(CDocTemplate* tmpl)
{
    copyTemplate = tmpl;
}

// The change is measured before the base call overwrites m_bModified. Only a real change in a
// document that has views refreshes the frame titles, so repeating the same value, or a document
// without views, skips UpdateFrameCounts.
void CImageDoc::SetModifiedFlag(BOOL modified)
{
    const bool changed = (modified != FALSE) != m_bModified;
    CDocument::SetModifiedFlag(modified);
    if (changed && !m_viewList.empty())
        UpdateFrameCounts();
}

// A new document has an empty title and starts modified, so closing it goes through the save
// prompt. It counts as opened, so closing it also resets the palette target.
BOOL CImageDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle("");
    SetModifiedFlag(TRUE);
    opened_ = true;
    return TRUE;
}

BOOL CImageDoc::OnOpenDocument(const char* path)
{
    IImageDocHost& host = GetImageDocHost();
    // Cleared first so that a failed load leaves IsOpened false; OnCloseDocument then sends no
    // palette reset for this document.
    opened_ = false;
    {
        WaitCursor wait;
        // The save options go back to their defaults before each load, so a reused document object
        // does not carry over the previous file's JPEG quality, CMYK choice or bit depth.
        jpegCompression_ = 5;
        cmyk_ = false;
        sixteenBit_ = false;
        saveFormat_ = kSaveFormatUnknown;
        host.BeginProgress(1, "Loading image");
        const int32_t result = LoadImageFile(&record_, path, true, 0);
        if (result == 0) {
            // A successful open tells the palettes there is no image target; the opening test
            // expects exactly this one target.
            host.SetPaletteTarget(kTargetNone, nullptr);
            opened_ = true;
            DemosaicRawImage();
            // When channel 0 is a LUT channel, it keeps its curve colour and gets black and white
            // as its two end colours.
            if (auto* master = dynamic_cast<CQzLutChannel*>(record_.curves.GetChannelById(0))) {
                master->SetColours(master->GetCurveColour(), LutColour{0, 0, 0}, LutColour{255, 255, 255});
            }
            saveFormat_ = qz::GetSaveFormatFromPath(path);
            rawImage_ = qz::IsRawFileKind(FileKindOf(record_));
            originalPath_ = path;
            // Taken from saveFormat_ now, before any Save As changes it, so it keeps describing
            // the file on disk that the document was opened from.
            originalIsRaw_ = saveFormat_ == kSaveFormatRaw;
        } else {
            ReportOpenFailure(path, result);
        }
    }
    // Runs after either outcome, once the wait cursor is back: the document starts unmodified
    // whether or not the load succeeded.
    SetModifiedFlag(FALSE);
    return opened_ ? TRUE : FALSE;
}

void CImageDoc::DemosaicRawImage()
{
    // There is nothing to do without image data. An error from the colour-space query is destroyed
    // and the image is left undemosaiced.
    if (!record_.imageData)
        return;
    int32_t colorSpace = 0;
    IVorlatError* err = record_.imageData->GetColorSpace(&colorSpace);
    if (err) {
        err->Destroy();
        return;
    }
    if (colorSpace != kColorSpaceRawMosaic)
        return;
    IImageDocHost& host = GetImageDocHost();
    host.BeginProgress(1, "Processing image");
    CDevelopParams params(record_);
    // On failure the record keeps its mosaic and the progress still gets its step. On success the
    // record takes the developed image and the raw image, and releases the old third data object
    // first.
    if (DemosaicImage(params)) {
        // The demosaiced image comes counted once for the record; the raw
        // image keeps the record's reference as its third data object.
        if (record_.thirdData)
            ReleaseImageData(record_.thirdData);
        record_.thirdData = params.raw;
        record_.imageData = params.source;
    }
    // The single step of the one-step run started above.
    host.StepProgress();
}

void CImageDoc::ReportOpenFailure(const char* path, int32_t result)
{
    IImageDocHost& host = GetImageDocHost();
    // This result code gets the message that the camera did not make the file. With the
    // external-editor setting on, the user is asked, and Yes hands the quoted path to that editor.
    // Otherwise the file is simply refused.
    if (result == -231) {
        const char* notCamera =
            "%1 was not created by the Korva M4/M4H/M4X or has been edited and was not saved in XQV format.  ";
        if (host.GetIntSetting(kSettingOpenExternal, 0)) {
            const std::string editor = host.GetStringSetting(kSettingOpenExternalName);
            const std::string text =
                Fill(std::string(notCamera) + "Would you like to open this file in %2?", path, editor);
            if (host.ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES)
                host.OpenInExternalEditor(WithPath("\"", path, "\""));
        } else {
            host.ShowMessage(Fill(std::string(notCamera) + "It cannot be opened by this application.", path),
                             MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    // A camera file whose coded data is damaged says where, as the batch's log does.
    if (const uint32_t damage = GetJpegDamage(record_.tags)) {
        const std::string detail = " could not be opened: its JPEG data is damaged (" +
                                   JpegDamageDetail(DefaultJpegDamagePhrases(), damage) + ").";
        host.ShowMessage(WithPath("", path, detail.c_str()), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Any other failure names only the path.
    host.ShowMessage(WithPath("", path, " could not be opened."), MB_OK | MB_ICONEXCLAMATION);
}

void CImageDoc::OnCloseDocument()
{
    // A document that never opened sent no palette target, so it sends no reset either.
    if (opened_)
        GetImageDocHost().SetPaletteTarget(kTargetNone, nullptr);
    CDocument::OnCloseDocument();
}

BOOL CImageDoc::SaveModified()
{
    // An unmodified document closes without the base class's save prompt.
    if (!IsModified())
        return TRUE;
    return CDocument::SaveModified();
}

BOOL CImageDoc::DoFileSave()
{
    // A document without a path, or a file whose attributes cannot be read, counts as not
    // read-only; only an existing read-only file forces Save As.
    const DWORD attributes = m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(m_strPathName);
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // A document with no path yet, or a read-only file, goes to Save As with the dialog.
    if (m_strPathName.IsEmpty() || readOnly)
        return SaveImageAs(nullptr) ? TRUE : FALSE;
    // Every file the program opens is a camera original (edited files are
    // refused): only raw data is written back in place, with its settings
    // and its mosaic; a JPEG or TIFF is saved under a new name instead.
    if (saveFormat_ != kSaveFormatRaw)
        return SaveImage(nullptr, static_cast<const char*>(m_strPathName)) ? TRUE : FALSE;
    // Raw data is rewritten in place with no dialog. If the write fails, the file stays as it was
    // and the document stays modified.
    return SaveImageAs(m_strPathName) ? TRUE : FALSE;
}

void CImageDoc::OnFileSave()
{
    DoFileSave();
}

void CImageDoc::OnFileSaveAs()
{
    SaveImageAs(nullptr);
}

bool CImageDoc::SaveImageAs(const char* givenPath)
{
    // An empty keptOriginal tells the dialog that this is a plain Save As, not a File Save that
    // left the original alone.
    return SaveImage(givenPath, {});
}

bool CImageDoc::SaveImage(const char* givenPath, const std::string& keptOriginal)
{
    IImageDocHost& host = GetImageDocHost();
    std::string path = givenPath ? givenPath : "";
    bool addToCatalogue = false;
    bool openInEditor = false;
    if (!givenPath) {
        SaveAsRequest request;
        request.proposedName = qz::GetProposedSaveName(static_cast<const char*>(GetTitle()));
        int32_t colorSpace = 0;
        // colorSpace stays 0 when there is no image data or the query fails, and
        // IsSixteenBitCapable decides from whatever value results.
        if (record_.imageData) {
            if (IVorlatError* err = record_.imageData->GetColorSpace(&colorSpace))
                err->Destroy();
        }
        request.sixteenBitCapable = qz::IsSixteenBitCapable(colorSpace);
        // Only raw data is saved as raw, as in the camera image window: a
        // JPEG's or TIFF's dialog lists no raw type and starts on its own type.
        request.rawOffered = request.sixteenBitCapable;
        // The starting type comes from the default-format setting, the current format and the CMYK
        // choice. It is then adjusted for whether raw is listed and for the file kind. With
        // setting 0, a raw document starts on type 0.
        const qz::SaveTypeChoice choice =
            qz::GetSaveTypeChoice(host.GetIntSetting(kSettingDefaultFileSaveFormat, 0), saveFormat_, cmyk_);
        request.typeIndex = qz::OfferedSaveTypeIndex(choice.typeIndex, request.rawOffered, FileKindOf(record_));
        request.keptOriginal = keptOriginal;
        request.ownFile = originalPath_;
        request.ownFileIsRaw = originalIsRaw_;
        // On Cancel nothing is written or changed. After OK, the chosen options stay in the
        // document even if the write below fails, so the next dialog starts from them.
        if (!host.PromptSaveAs(request))
            return false;
        path = request.path;
        saveFormat_ = request.format;
        jpegCompression_ = request.jpegCompression;
        cmyk_ = request.cmyk;
        sixteenBit_ = request.sixteenBit;
        addToCatalogue = request.addToCatalogue;
        openInEditor = request.openInEditor;
    }

    bool saved = false;
    {
        WaitCursor wait;
        host.BeginProgress(1, "Saving image");
        CDevelopParams params(record_);
        const CQzString caption =
            qz::MakeSaveCaption(record_.name, host.GetIntSetting(kSettingCopyShootingData, 0) != 0, record_.shooting);
        params.caption = caption;
        int32_t result = 0;
        // CMYK takes precedence over 16 bits: when cmyk_ and sixteenBit_ are both set, the output
        // is 8-bit CMYK.
        const int32_t mode = cmyk_ ? kOutput8BitCmyk : sixteenBit_ ? kOutputSourceDepth : kOutput8BitWorking;
        if (saveFormat_ == kSaveFormatRaw)
            result = SaveImageWithSettings(&params, path.c_str(), record_.name);
        else
            result = SaveDevelopedImage(&params, path.c_str(), mode, static_cast<int32_t>(saveFormat_),
                                        jpegCompression_);
        if (result == 0) {
            // The new path is set without adding it to the recent-file list. The document is then
            // unmodified and retitled, and its record mark becomes 1; CopyFrom resets the mark to
            // 0.
            SetPathName(path.c_str(), FALSE);
            SetModifiedFlag(FALSE);
            SetShortTitle();
            saved = true;
            record_.mark = 1;
            if (addToCatalogue) {
                std::string text;
                // An answer of 0 shows nothing, -1 shows the text the host returned, and any other
                // value is treated as a string id whose text is shown.
                const int32_t answer = host.AddToCatalogue(path, text);
                if (answer == -1)
                    host.ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
                else if (answer != 0)
                    host.ShowMessage(static_cast<const char*>(clx::LoadStr(static_cast<UINT>(answer))),
                                     MB_OK | MB_ICONEXCLAMATION);
            }
            if (openInEditor)
                host.OpenInExternalEditor("\"" + path + "\"");
        } else {
            // The notice takes whether a developed image was written and the output mode; a
            // profile fault gets a stop icon instead of an exclamation.
            const SaveFailureNotice failure =
                DescribeSaveFailure(result, path, saveFormat_ != kSaveFormatRaw, mode);
            host.ShowMessage(failure.text, MB_OK | (failure.profileFault ? MB_ICONSTOP : MB_ICONEXCLAMATION));
        }
        // Zero steps and no text end the progress run after either outcome.
        host.BeginProgress(0, nullptr);
    }
    return saved;
}

void CImageDoc::SetShortTitle()
{
    SetTitle(qz::GetShortTitle(static_cast<const char*>(GetPathName())).c_str());
}

void CImageDoc::CopyFrom(const CImageRecord& source)
{
    record_.CopyFrom(source);
    record_.mark = 0;
    // The save options are reset as on open. originalPath_ stays empty, so a copy's Save As names
    // no file of its own.
    jpegCompression_ = 5;
    cmyk_ = false;
    sixteenBit_ = false;
    rawImage_ = qz::IsRawFileKind(FileKindOf(record_));
    POSITION pos = GetFirstViewPosition();
    // Only the first view, and only when it is a display view, is tied to the record and rebuilt.
    // The copy then becomes the palettes' one-image target whether or not such a view exists.
    if (auto* view = dynamic_cast<CImageDisplayView*>(pos ? GetNextView(pos) : nullptr)) {
        record_.view = view;
        view->BuildPipeline(kHintBuildAll, 0.0);
        UpdateAllViews(nullptr);
    }
    GetImageDocHost().SetPaletteTarget(kTargetOne, &record_);
}

std::string CImageDoc::MakeCopyTitleFor() const
{
    // The extensions come from the save filters, so a title ending in any savable type's extension
    // loses it before "Copy" is added.
    const std::vector<std::string> extensions = qz::GetFilterExtensions(kSaveFilters);
    return qz::MakeCopyTitle(static_cast<const char*>(GetTitle()), extensions, kCopyWord, ImageWindowTitleTaken);
}

bool ImageWindowTitleTaken(const std::string& candidate)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Without an MDI main frame and its client, no title counts as taken.
    if (!main || !main->m_hWndMDIClient)
        return false;
    for (HWND child = ::GetWindow(main->m_hWndMDIClient, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char text[512] = "";
        ::GetWindowTextA(child, text, static_cast<int>(sizeof text));
        // A prefix match is enough because frame titles carry suffixes such as ":2", " @ 50%" and
        // " *". A title longer than 511 characters is cut before the comparison.
        if (qz::TitleBeginsWith(text, candidate))
            return true;
    }
    return false;
}

void CImageDoc::OnCreateCopy()
{
    CDocTemplate* tmpl = copyTemplate ? copyTemplate : GetDocTemplate();
    if (!tmpl)
        return;
    // The title is chosen before the new document opens, so the copy's own new window is not among
    // the titles searched. If opening fails, nothing is copied.
    const std::string title = MakeCopyTitleFor();
    auto* copy = dynamic_cast<CImageDoc*>(tmpl->OpenDocumentFile(nullptr));
    if (!copy)
        return;
    copy->CopyFrom(record_);
    copy->SetTitle(title.c_str());
}
