// The application's side of the image documents and views: what they ask of
// the program (settings, messages, the progress window, the palette target,
// idle work, the drawing tile manager) answered by COrlaApp and its main
// window, the engine's debug switches and the loaders' bar (CImageHooks
// installs them).
#pragma once

#include "app/core/docview/image_display_view.h"
#include "app/core/document/image_doc_host.h"
#include "app/core/engine/seams/debug_settings.h"
#include "app/core/engine/seams/progress_sink.h"
#include "app/core/load/load_context.h"
#include "app/camera/image/camera_image_host.h"

#include <windows.h>

class COrlaApp;

// The string id of the progress window's caption for the text with which a
// document begins a run; 0 for none or a text the string table does not hold.
uint16_t ProgressCaptionId(const char* text);

class CAppImageDocHost : public IImageDocHost {
public:
    explicit CAppImageDocHost(COrlaApp& app) : app_(app) {}
    virtual ~CAppImageDocHost() = default;

    int32_t GetIntSetting(uint32_t id, int32_t fallback) override;
    std::string GetStringSetting(uint32_t id) override;
    void SetIntSetting(uint32_t id, int32_t value) override;
    void SetStringSetting(uint32_t id, const std::string& text) override;
    // The program's save dialog; a camera original's own name is refused there.
    bool PromptSaveAs(SaveAsRequest& request) override;
    int32_t ShowMessage(const std::string& text, uint32_t type) override;
    void BeginProgress(int32_t steps, const char* text) override;
    void StepProgress() override;
    void SetPaletteTarget(PaletteTargetKind kind, CImageRecord* record) override;
    void OpenInExternalEditor(const std::string& quotedPath) override;
    int32_t AddToCatalogue(const std::string& path, std::string& text) override;

private:
    COrlaApp& app_;
};

// The navigator's frame, the unsharp mask's warning, the size fields, the
// information read-outs and the curves' histogram go to the main frame's
// palettes; what is not overridden here keeps the quiet host's answer, and
// nothing in the program suspends painting yet.
class CAppImageViewHost : public CQuietViewHost {
public:
    explicit CAppImageViewHost(COrlaApp& app) : app_(app) {}

    void DoIdleWork() override;
    int32_t GetSynchronousPainting() const override;
    void SetSynchronousPainting(int32_t mark) override;
    void RedrawMainWindowNow() override;
    HWND GetMainWindow() const override;
    bool GetAutoFitToWindow() const override;
    IVorlatManager* GetDrawingManager() const override;
    void AddIdleClient(CVorlatFilterHistogram* histogram) override;
    void RemoveIdleClient(CVorlatFilterHistogram* histogram) override;
    DisplayGridSettings GetGridSettings() const override;
    void ShowMessage(int32_t id) override;
    int32_t GetIntSetting(uint32_t id, int32_t fallback) const override;
    int32_t GetCursorMode() const override;
    // The Curves palette draws the finished histogram.
    void HistogramChanged() override;
    // The image menu's hand-offs.
    void SetIntSetting(uint32_t id, int32_t value) override;
    std::string GetStringSetting(uint32_t id) const override;
    bool IsOleInitialized() const override;
    int32_t ShowMessageBox(uint32_t id, uint32_t type) override;
    std::string GetProgramFolder() const override;
    void BeginProgress(int32_t steps, uint32_t captionId) override;
    // Copy Image Adjustments: the groups chosen in the copy settings dialog.
    std::optional<CopySettingsChoice> AskCopySettings() override;
    // The palettes that follow the view.
    void RefreshNavigatorFrame() override;
    void ShowSharpeningWarning(bool show) override;
    void RefreshSizeFields() override;
    bool IsSizePaletteOpen() const override;
    void ShowInformation(int32_t x, int32_t y, const int32_t values[6]) override;
    void ClearInformation() override;
    // After a paste: gray-point settings become the White Balance palette's gray point.
    void KeepGrayPointRatios() override;
    // After a paste: the palette's apply box and controls show the pasted record.
    void SetPaletteEnabled(AdjustmentPalette palette, bool on, CImageRecord& record) override;
    void RefreshPalette(AdjustmentPalette palette) override;
    // Several thumbnails of the camera image window: a paste hands each group
    // to its palette, which applies it to every selected record; a flip or
    // turn redraws each thumbnail; each sidecar is written again.
    void LoadPaletteSettings(AdjustmentPalette palette, const IQzState& settings, uint8_t on) override;
    void SaveSelectedThumbnailSettings() override;
    int32_t GetSelectedThumbnailCount() const override;
    void TurnSelectedThumbnails(const std::function<void(CImageRecord&)>& turn) override;

private:
    COrlaApp& app_;
};

// The camera image window's questions. The palettes are stand-ins: a new
// image's settings come from the next-image settings file only, and its
// orientation is the upright one.
class CAppCameraImageHost : public ICameraImageHost {
public:
    explicit CAppCameraImageHost(COrlaApp& app) : app_(app) {}
    virtual ~CAppCameraImageHost() = default;

    bool WriteCurrentSettings(const char* path) override;
    uint8_t GetDefaultViewOption() override;
    void GetCurrentOrientation(uint8_t* flip, int32_t* rotation) override;
    std::string GetStartupFailure() override;
    void SetCameraImageAdded(bool added) override;
    int32_t AddToCatalogue(const std::vector<std::string>& paths, std::string& text) override;
    void OpenInExternalEditor(const std::vector<std::string>& quotedPaths) override;

private:
    COrlaApp& app_;
};

// The engine's debug switches: values of the settings' "Debug" section.
class CAppEngineDebugSettings final : public IEngineDebugSettings {
public:
    int32_t GetInt(const char* name, int32_t defaultValue) const override;
};

// The loaders' and the engine's bars: WM_PROGRESS to the progress window.
class CAppLoadProgress final : public ILoadProgress {
public:
    explicit CAppLoadProgress(HWND window) : window_(window) {}
    void SetFraction(int32_t tenThousandths) override;
    void Step() override;

private:
    HWND window_;
};

