// What the palettes ask of the main frame: the selected thumbnails of the
// camera image window and their sidecars, the other palettes, the image
// kind of a record, the clock of the deferred apply and the folder of the
// file dialogs. The main frame implements it; tests give a fake.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/palette_protocol/apply_scheduler.h"

class CAdjustmentPalette;
class CImageDisplayView;
class CImageRecord;
class COrlaKavoSource;
class CWnd;

class IPaletteHost {
public:
    virtual ~IPaletteHost() = default;
    // The record of the n-th (from 0) selected thumbnail; false when there
    // is none.
    virtual bool GetSelectedImageSettings(int n, CImageRecord** record) = 0;
    // Rewrites the settings sidecar of the n-th selected thumbnail; false
    // when there is none.
    virtual bool SaveSelectedImageSettings(int n) = 0;
    // The palette object of an adjustment, window or not; null when the
    // host has none.
    virtual CAdjustmentPalette* GetAdjustmentPalette(PaletteKind kind) = 0;
    // The apply flags changed: the Image Adjustments panel shows them again.
    virtual void RefreshImageAdjustments() = 0;
    // The file kind of the record's image (32 and 33 camera raw; 0 none).
    virtual int32_t GetImageKind(const CImageRecord& record) = 0;
    // Milliseconds, wrapping at 2^32.
    virtual uint32_t GetTickCount() = 0;
    // Where the settings file dialogs open, with a trailing backslash.
    virtual std::string GetProgramFolder() = 0;
    // The image view of the active image window; null when there is none.
    virtual CImageDisplayView* GetActiveImageView() = 0;
    // The application's mouse tool of image windows (4 to 6: the droppers).
    virtual int32_t GetCursorMode() = 0;
    virtual void SetCursorMode(int32_t mode) = 0;
    // Shows the palette of an adjustment through the main frame's command
    // that shows it.
    virtual void ShowPalette(PaletteKind kind) = 0;
    // The current camera source; with `open` the camera module is loaded
    // first when there is none. Null without a camera.
    virtual COrlaKavoSource* GetCameraSource(bool open) = 0;
    // Runs the camera's white balance dialog over `parent` (the camera
    // control palette's "Fine Tune...").
    virtual void RunWhiteBalanceDialog(CWnd* parent) = 0;
};

// The host when none is installed: no selection, no other palettes, no
// camera, the system clock. Tests derive from it for what they answer.
class CQuietPaletteHost : public IPaletteHost {
public:
    bool GetSelectedImageSettings(int, CImageRecord** record) override;
    bool SaveSelectedImageSettings(int) override { return false; }
    CAdjustmentPalette* GetAdjustmentPalette(PaletteKind) override { return nullptr; }
    void RefreshImageAdjustments() override {}
    int32_t GetImageKind(const CImageRecord& record) override;
    uint32_t GetTickCount() override;
    std::string GetProgramFolder() override;
    CImageDisplayView* GetActiveImageView() override { return nullptr; }
    int32_t GetCursorMode() override { return cursorMode_; }
    void SetCursorMode(int32_t mode) override { cursorMode_ = mode; }
    void ShowPalette(PaletteKind) override {}
    COrlaKavoSource* GetCameraSource(bool) override { return nullptr; }
    void RunWhiteBalanceDialog(CWnd*) override {}

private:
    int32_t cursorMode_ = 1;  // the zoom tool, the program's first
};

// The host of the palettes, not owned; null puts back the quiet host (no
// selection, no other palettes, the system clock).
void SetPaletteHost(IPaletteHost* host);
IPaletteHost& GetPaletteHost();
