/*
 * Implements the application-side hosts that the image documents, views, camera image window,
 * engine and loaders call back into. They cover settings reads and writes, the save and
 * copy-settings dialogs, progress messages, idle work and palette refreshes in the main frame.
 * Each host forwards to a COrlaApp reference or to the frame found through CMainFrame::Get, and
 * every call through that frame does nothing when it returns null. CImageHooks creates the hosts
 * and registers them with the global setters. Its destructor clears them in reverse order before
 * the unique_ptr members free the objects.
 */
#include "app/shell/program/image_hosts.h"

#include <cstring>

#include "app/camera/image/camera_image_doc.h"
#include "app/core/engine/image_open.h"
#include "app/shell/dialogs/dlg_copy_settings.h"
#include "app/shell/handoff/outside_applications.h"
#include "app/shell/program/camera_check.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/program/image_hooks.h"
#include "app/shell/program/orla_app.h"
#include "app/shell/program/program_ids.h"
#include "app/shell/save/dlg_file_save.h"
#include "app/shell/progress/progress_protocol.h"
#include "app/shell/settings/registry_store.h"
#include "app/shell/settings/settings.h"
#include "clx/app.h"
#include "clx/resources.h"

namespace {

// Settings of the display chain's grid.
constexpr shell::SettingId kGridColor = 1060;
constexpr shell::SettingId kGridSpacing = 1061;
constexpr shell::SettingId kGridUnits = 1062;
constexpr shell::SettingId kGridDivisions = 1063;

// The fallback is returned whenever shell::GetIntSetting reports failure, whatever it left in
// value.
int32_t IntSetting(uint32_t id, int32_t fallback)
{
    int32_t value = fallback;
    return shell::GetIntSetting(id, &value) ? value : fallback;
}

// Progress messages are sent synchronously and are dropped when there is no progress window.
void SendProgress(HWND window, uint32_t command, LPARAM value)
{
    if (window)
        ::SendMessageA(window, shell::kProgressMessage, command, value);
}

bool IsImageView(HWND window)
{
    // FromHandlePermanent finds only windows already attached to an MFC object. Plain Win32
    // children therefore yield null and count as not image views.
    return dynamic_cast<CImageDisplayView*>(CWnd::FromHandlePermanent(window)) != nullptr;
}

BOOL CALLBACK RedrawUnlessImageView(HWND window, LPARAM)
{
    // RDW_NOCHILDREN limits each repaint to the one window, because EnumChildWindows already
    // visits every descendant.
    if (!IsImageView(window))
        ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    return TRUE;
}

}  // namespace

// Maps a caption text to its string resource by exact, case-sensitive comparison. Null or unlisted
// text gives 0.
uint16_t ProgressCaptionId(const char* text)
{
    static const struct {
        const char* text;
        uint16_t id;
    } captions[] = {{"Loading image", IDS_LOADING_IMAGE},
                    {"Saving image", IDS_SAVING_IMAGE},
                    {"Processing image", IDS_PROCESSING_IMAGE},
                    {"Loading thumbnails", IDS_LOADING_THUMBNAILS},
                    {"Saving images (ESC=Cancel)", IDS_SAVING_IMAGES}};
    if (!text)
        return 0;
    for (const auto& caption : captions)
        if (std::strcmp(caption.text, text) == 0)
            return caption.id;
    return 0;
}

// ---------------------------------------------------------------- documents

int32_t CAppImageDocHost::GetIntSetting(uint32_t id, int32_t fallback)
{
    return IntSetting(id, fallback);
}

std::string CAppImageDocHost::GetStringSetting(uint32_t id)
{
    CQzString text;
    // A setting that cannot be read comes back as an empty string.
    if (!shell::GetStringSetting(id, text))
        return {};
    return static_cast<const char*>(text);
}

void CAppImageDocHost::SetIntSetting(uint32_t id, int32_t value)
{
    shell::SetIntSetting(id, value);
}

void CAppImageDocHost::SetStringSetting(uint32_t id, const std::string& text)
{
    shell::SetStringSetting(id, text.c_str());
}

bool CAppImageDocHost::PromptSaveAs(SaveAsRequest& request)
{
    // An empty proposed name is passed as null, and a request for several images chooses the
    // series flags instead of the one-file flags.
    CDlgFileSave dialog(request.proposedName.empty() ? nullptr : request.proposedName.c_str(), request.typeIndex,
                        request.sixteenBitCapable,
                        request.severalImages ? CDlgFileSave::kFlagsSeries : CDlgFileSave::kFlagsOneFile, nullptr,
                        request.rawOffered);
    dialog.m_strCaption = request.caption;
    // A camera original is never replaced by a developed image: the dialog says so at its name.
    dialog.SetCameraOriginal(request.ownFile, request.ownFileIsRaw);
    // The dialog tests chosen paths with IsOriginalCameraFile, so any nonzero return marks a
    // camera file.
    dialog.SetCameraFileTest([](const char* path) { return IsOriginalCameraFile(path, nullptr, 0) != 0; });
    if (dialog.DoModal() != IDOK)
        return false;
    // The request is filled only on OK. On cancel it keeps its inputs and false is returned. The
    // caption is written back too, since the dialog may change it.
    request.path = static_cast<const char*>(dialog.GetPathName());
    request.format = dialog.GetFormatCode();
    request.jpegCompression = dialog.GetCompression();
    request.cmyk = dialog.IsCmykTiff();
    request.sixteenBit = dialog.GetBitDepthOption();
    request.addToCatalogue = dialog.m_bAddToCatalogue;
    request.openInEditor = dialog.m_bOpenInEditor;
    request.caption = dialog.m_strCaption;
    request.extension = dialog.GetExtension();
    return true;
}

int32_t CAppImageDocHost::ShowMessage(const std::string& text, uint32_t type)
{
    // The question may come while another program is in front (an open handed over).
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        ::SetForegroundWindow(main->m_hWnd);
    return AfxMessageBox(text.c_str(), type);
}

void CAppImageDocHost::BeginProgress(int32_t steps, const char* text)
{
    // The step count is clamped to the 16-bit field of the begin word: -5 gives 0, 70000 gives
    // 65535, and 300 stays 300.
    const auto count = static_cast<uint16_t>(steps < 0 ? 0 : steps > 0xFFFF ? 0xFFFF : steps);
    SendProgress(app_.GetProgressWindow(), shell::kProgressBegin,
                 static_cast<LPARAM>(shell::MakeProgressBegin(count, ProgressCaptionId(text))));
}

void CAppImageDocHost::StepProgress()
{
    SendProgress(app_.GetProgressWindow(), shell::kProgressStep, 0);
}

void CAppImageDocHost::SetPaletteTarget(PaletteTargetKind kind, CImageRecord* record)
{
    // SendMessage is synchronous, so the record pointer only has to stay valid until the main
    // window has handled the message.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd)
        main->SendMessage(kWmSetPaletteTarget, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(record));
}

void CAppImageDocHost::OpenInExternalEditor(const std::string& quotedPath)
{
    app_.OpenInExternalEditor(quotedPath.c_str());
}

int32_t CAppImageDocHost::AddToCatalogue(const std::string& path, std::string& text)
{
    // The single path is wrapped into a one-element list for the shared catalogue call.
    return AddToCumulusCatalog({path}, text);
}

// ---------------------------------------------------------------- views

std::optional<CopySettingsChoice> CAppImageViewHost::AskCopySettings()
{
    CDlgCopySettings dialog(AfxGetMainWnd());
    // Cancel yields nullopt. OK copies each of the six checkbox choices into the result.
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    CopySettingsChoice choice;
    choice.curves = dialog.GetCopyCurves();
    choice.colourAdjustment = dialog.GetCopyColorAdjustment();
    choice.unsharpMask = dialog.GetCopyUnsharpMask();
    choice.sizeResolution = dialog.GetCopySizeResolution();
    choice.exposure = dialog.GetCopyExposureAdjustment();
    choice.whiteBalance = dialog.GetCopyWBAdjustment();
    return choice;
}

void CAppImageViewHost::DoIdleWork()
{
    // A paint serves the camera only: a histogram slice (up to 100 ms) or
    // paging inside every WM_PAINT would hold the message loop up for as
    // long; the application's own idle time completes those.
    app_.DoIdleWork(0, true);
}

int32_t CAppImageViewHost::GetSynchronousPainting() const
{
    return app_.GetSynchronousPaintingMark();
}

void CAppImageViewHost::SetSynchronousPainting(int32_t mark)
{
    app_.SetSynchronousPaintingMark(mark);
}

// Everything of the main window that waits to be painted is painted now,
// except the image views: they draw one tile per WM_PAINT so that the loop
// keeps running, and painted from here they would draw their whole region.
void CAppImageViewHost::RedrawMainWindowNow()
{
    CWnd* main = AfxGetMainWnd();
    // The mark also guards against reentry. A call made while it is nonzero, for example from a
    // paint this redraw triggers, returns at once.
    if (app_.GetSynchronousPaintingMark() != 0 || !main || !main->m_hWnd)
        return;
    // The mark stays 1 during both redraws and is reset to 0 afterward, so later calls run again.
    app_.SetSynchronousPaintingMark(1);
    ::RedrawWindow(main->m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    ::EnumChildWindows(main->m_hWnd, RedrawUnlessImageView, 0);
    app_.SetSynchronousPaintingMark(0);
}

HWND CAppImageViewHost::GetMainWindow() const
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

bool CAppImageViewHost::GetAutoFitToWindow() const
{
    return app_.GetAutoFitToWindow();
}

IVorlatManager* CAppImageViewHost::GetDrawingManager() const
{
    return app_.GetDrawingManager();
}

void CAppImageViewHost::AddIdleClient(CVorlatFilterHistogram* histogram)
{
    app_.AddIdleClient(histogram);
}

void CAppImageViewHost::RemoveIdleClient(CVorlatFilterHistogram* histogram)
{
    app_.RemoveIdleClient(histogram);
}

DisplayGridSettings CAppImageViewHost::GetGridSettings() const
{
    DisplayGridSettings grid;
    grid.color = static_cast<uint32_t>(IntSetting(kGridColor, 0));
    // Unset grid settings default to color 0, spacing 100, units 1 and four divisions.
    grid.spacing = IntSetting(kGridSpacing, 100);
    grid.units = IntSetting(kGridUnits, 1);
    grid.divisions = IntSetting(kGridDivisions, 4);
    return grid;
}

void CAppImageViewHost::ShowMessage(int32_t id)
{
    AfxMessageBox(static_cast<UINT>(id), MB_OK);
}

int32_t CAppImageViewHost::GetIntSetting(uint32_t id, int32_t fallback) const
{
    return IntSetting(id, fallback);
}

void CAppImageViewHost::SetIntSetting(uint32_t id, int32_t value)
{
    shell::SetIntSetting(id, value);
}

std::string CAppImageViewHost::GetStringSetting(uint32_t id) const
{
    CQzString text;
    if (!shell::GetStringSetting(id, text))
        return {};
    return static_cast<const char*>(text);
}

bool CAppImageViewHost::IsOleInitialized() const
{
    return app_.IsOleInitialized();
}

int32_t CAppImageViewHost::ShowMessageBox(uint32_t id, uint32_t type)
{
    return AfxMessageBox(static_cast<UINT>(id), type);
}

std::string CAppImageViewHost::GetProgramFolder() const
{
    return app_.GetProgramFolder();
}

void CAppImageViewHost::BeginProgress(int32_t steps, uint32_t captionId)
{
    // Same clamp as the document host, but here the caller supplies the caption id directly.
    const auto count = static_cast<uint16_t>(steps < 0 ? 0 : steps > 0xFFFF ? 0xFFFF : steps);
    SendProgress(app_.GetProgressWindow(), shell::kProgressBegin,
                 static_cast<LPARAM>(shell::MakeProgressBegin(count, static_cast<uint16_t>(captionId))));
}

void CAppImageViewHost::HistogramChanged()
{
    if (CMainFrame* frame = CMainFrame::Get())
        frame->HistogramChanged();
}

int32_t CAppImageViewHost::GetCursorMode() const
{
    return app_.GetCursorMode();
}

// ---------------------------------------------------------------- engine

int32_t CAppEngineDebugSettings::GetInt(const char* name, int32_t defaultValue) const
{
    return shell::GetRegistryStore().GetInt(shell::kScopeUser, "Debug", name, defaultValue);
}

// ---------------------------------------------------------------- progress

void CAppLoadProgress::SetFraction(int32_t tenThousandths)
{
    // The value goes to the progress window unchanged as the LPARAM of the set-fraction command.
    if (window_)
        ::SendMessageA(window_, shell::kProgressMessage, shell::kProgressSetFraction, tenThousandths);
}

void CAppLoadProgress::Step()
{
    if (window_)
        ::SendMessageA(window_, shell::kProgressMessage, shell::kProgressStep, 0);
}

// ---------------------------------------------------------------- the camera image window

bool CAppCameraImageHost::WriteCurrentSettings(const char*)
{
    return false;
}

uint8_t CAppCameraImageHost::GetDefaultViewOption()
{
    // Grid lines on map to view option 1, and off maps to 0.
    return app_.GetDefaultGridLines() ? 1 : 0;
}

void CAppCameraImageHost::GetCurrentOrientation(uint8_t* flip, int32_t* rotation)
{
    *flip = 0;
    *rotation = 0;
}

std::string CAppCameraImageHost::GetStartupFailure()
{
    // An id of 0 means there was no startup error and gives an empty string. Any other id loads
    // its resource text.
    const UINT id = app_.GetStartupError();
    if (!id)
        return {};
    const CString text = clx::LoadStr(id);
    return static_cast<const char*>(text);
}

void CAppCameraImageHost::SetCameraImageAdded(bool added)
{
    // This sets the module flag that the idle pass later turns into a camera timer expiry and an
    // idle-done notice.
    shell::SetCameraCheckPending(added);
}

int32_t CAppCameraImageHost::AddToCatalogue(const std::vector<std::string>& paths, std::string& text)
{
    return AddToCumulusCatalog(paths, text);
}

void CAppCameraImageHost::OpenInExternalEditor(const std::vector<std::string>& quotedPaths)
{
    OpenFilesInExternalEditor(quotedPaths);
}

// ---------------------------------------------------------------- hooks

CImageHooks::CImageHooks(COrlaApp& app)
    : docHost_(std::make_unique<CAppImageDocHost>(app)),
      viewHost_(std::make_unique<CAppImageViewHost>(app)),
      cameraHost_(std::make_unique<CAppCameraImageHost>(app)),
      debugSettings_(std::make_unique<CAppEngineDebugSettings>())
{
    // The raw pointers handed out here stay valid while this object lives, because the unique_ptr
    // members own them.
    SetImageDocHost(docHost_.get());
    SetImageViewHost(viewHost_.get());
    SetCameraImageHost(cameraHost_.get());
    SetEngineDebugSettings(debugSettings_.get());
    SetLoadImageManager(app.GetDrawingManager());
    // Both progress sinks are created only when a progress window exists. Otherwise the load and
    // engine progress hooks stay unset.
    if (HWND progress = app.GetProgressWindow()) {
        loadProgress_ = std::make_unique<CAppLoadProgress>(progress);
        engineProgress_ = std::make_unique<CProgressWindowSink>(progress);
        SetLoadProgress(loadProgress_.get());
        SetEngineProgress(engineProgress_.get());
    }
}

CImageHooks::~CImageHooks()
{
    // Clearing runs in the reverse order of registration. The progress hooks are cleared even when
    // the constructor never set them.
    SetEngineProgress(nullptr);
    SetLoadProgress(nullptr);
    SetLoadImageManager(nullptr);
    SetEngineDebugSettings(nullptr);
    SetCameraImageHost(nullptr);
    SetImageViewHost(nullptr);
    SetImageDocHost(nullptr);
}

// ---- the palettes that follow the view

void CAppImageViewHost::RefreshNavigatorFrame()
{
    if (CMainFrame* frame = CMainFrame::Get())
        frame->m_wndBirdsEye.UpdateViewFrame();
}

void CAppImageViewHost::ShowSharpeningWarning(bool show)
{
    if (CMainFrame* frame = CMainFrame::Get())
        frame->m_wndUnsharpMask.ShowSimulationWarning(show);
}

void CAppImageViewHost::RefreshSizeFields()
{
    if (CMainFrame* frame = CMainFrame::Get())
        frame->m_wndSizeRes.UpdateControls();
}

bool CAppImageViewHost::IsSizePaletteOpen() const
{
    const CMainFrame* frame = CMainFrame::Get();
    // A missing frame reads as a closed size palette.
    return frame && frame->m_wndSizeRes.IsOpen();
}

void CAppImageViewHost::ShowInformation(int32_t x, int32_t y, const int32_t values[6])
{
    // values must hold at least six entries, passed in order after the coordinates.
    if (CMainFrame* frame = CMainFrame::Get())
        frame->m_wndInformation.SetValues(x, y, values[0], values[1], values[2], values[3], values[4], values[5]);
}

void CAppImageViewHost::ClearInformation()
{
    if (CMainFrame* frame = CMainFrame::Get())
        frame->m_wndInformation.ClearValues();
}

namespace {

// The palette that edits a pasted group; the Image Adjustments panel edits none.
CAdjustmentPalette* PaletteOf(CMainFrame& frame, AdjustmentPalette palette)
{
    // Each pasted group maps to one frame palette. Exposure, for example, is edited by the
    // advanced raw palette.
    switch (palette) {
    case AdjustmentPalette::kCurves:
        return frame.GetAdjustmentPalette(PaletteKind::Curves);
    case AdjustmentPalette::kColourAdjust:
        return frame.GetAdjustmentPalette(PaletteKind::ColourBalance);
    case AdjustmentPalette::kSizeRes:
        return frame.GetAdjustmentPalette(PaletteKind::SizeRes);
    case AdjustmentPalette::kUnsharpMask:
        return frame.GetAdjustmentPalette(PaletteKind::UnsharpMask);
    case AdjustmentPalette::kExposure:
        return frame.GetAdjustmentPalette(PaletteKind::AdvancedRaw);
    case AdjustmentPalette::kWhiteBalance:
        return frame.GetAdjustmentPalette(PaletteKind::WhiteBalance);
    // Image enhancements have no adjustment palette, so callers get null and skip them.
    // RefreshPalette handles them separately.
    case AdjustmentPalette::kImageEnhancements:
        break;
    }
    return nullptr;
}

}  // namespace

void CAppImageViewHost::SetPaletteEnabled(AdjustmentPalette palette, bool on, CImageRecord& record)
{
    if (CMainFrame* frame = CMainFrame::Get())
        if (CAdjustmentPalette* edited = PaletteOf(*frame, palette))
            edited->SetEnabled(on, &record);
}

void CAppImageViewHost::RefreshPalette(AdjustmentPalette palette)
{
    CMainFrame* frame = CMainFrame::Get();
    if (!frame)
        return;
    if (palette == AdjustmentPalette::kImageEnhancements) {
        frame->RefreshImageAdjustments();
        return;
    }
    // A palette with one image edits that record itself: its controls only have to read it again.
    CAdjustmentPalette* edited = PaletteOf(*frame, palette);
    // Palettes that are closed or have no target are left alone, since there is nothing on screen
    // to reread.
    if (edited && edited->IsOpen() && edited->HasTarget()) {
        edited->UpdateEnableCheck();
        edited->UpdateControls();
    }
}

namespace {

// The camera image window's document; null while the window is closed.
CCameraImageDoc* CameraImages()
{
    CMainFrame* frame = CMainFrame::Get();
    return frame ? frame->GetCameraImageDocument() : nullptr;
}

}  // namespace

void CAppImageViewHost::LoadPaletteSettings(AdjustmentPalette palette, const IQzState& settings, uint8_t on)
{
    if (CMainFrame* frame = CMainFrame::Get())
        if (CAdjustmentPalette* edited = PaletteOf(*frame, palette))
            edited->LoadSettings(nullptr, &settings, on != 0);
}

void CAppImageViewHost::SaveSelectedThumbnailSettings()
{
    CCameraImageDoc* doc = CameraImages();
    // Selected images 0, 1, 2 and so on are saved until the document reports no more. With no
    // camera image window, nothing is saved.
    for (int n = 0; doc && doc->SaveSelectedImageSettings(n);)
        ++n;
}

int32_t CAppImageViewHost::GetSelectedThumbnailCount() const
{
    int32_t count = 0;
    // The count doubles as the index: item n is asked for until none is returned. With no camera
    // image window the count stays 0.
    if (CCameraImageDoc* doc = CameraImages())
        for (CQzThumbnailListItem* item = nullptr; doc->GetSelectedItem(count, &item, false);)
            ++count;
    return count;
}

void CAppImageViewHost::TurnSelectedThumbnails(const std::function<void(CImageRecord&)>& turn)
{
    // The callback is applied by the document to each selected image. Nothing happens while the
    // window is closed.
    if (CCameraImageDoc* doc = CameraImages())
        doc->TurnSelectedImages(turn);
}

void CAppImageViewHost::KeepGrayPointRatios()
{
    // The white balance palette's own current settings are passed back to it, so the gray point
    // ratios follow whatever it holds now.
    if (CMainFrame* frame = CMainFrame::Get())
        frame->m_wndWBAdjust.KeepGrayPointRatios(frame->m_wndWBAdjust.GetSettings());
}
