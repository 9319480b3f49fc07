// A host for palette tests: a fake main frame (the main window, with a
// "&Settings" menu of the palettes' submenus and an accelerator table) that
// answers the palettes as the real one does, image records whose views log
// every UpdateAdjustments with the hint and the time, and a clock the test
// sets.
//
// Make one CPaletteTestHost per test and Start it in the fixture's SetUp: it
// makes its frame, installs itself as the palettes' host and the frame as the
// application's main window; Stop (in TearDown, or when it goes) takes both
// back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/docview/image_display_view.h"
#include "app/core/record/image_record.h"
#include "app/palettes/base/palette_host.h"
#include "clx/frame.h"

namespace palettetest {

// An image view that only logs what the palettes ask of it.
class CLoggingView : public CImageDisplayView {
public:
    struct Update {
        uint32_t hints;
        uint32_t at;  // the host's clock
    };
    explicit CLoggingView(const uint32_t& clock) : clock_(clock) {}
    void UpdateAdjustments(uint32_t hints, bool unadjusted = false, CImageRecord* item = nullptr) override;
    // Answers `sample` (none: the point is off the image) and logs the point.
    bool SampleDevelopedColor(POINT client, int32_t stage, VorlatPixel* result) override;
    std::vector<Update> updates;
    std::optional<VorlatPixel> sample;
    std::vector<POINT> sampledAt;

protected:
    // The test's image owns the view.
    void PostNcDestroy() override {}

private:
    const uint32_t& clock_;
};

// The image of a test: its record, and its view unless made without one.
struct TestImage {
    CImageRecord record;
    std::unique_ptr<CLoggingView> view;
    int32_t kind = 0;  // the image file kind (32, 33 raw)
};

// Commands of the fake frame's "&Settings" submenus, as the program's.
struct SettingsSubmenu {
    const char* title;
    std::vector<std::pair<uint32_t, const char*>> items;
};
const std::vector<SettingsSubmenu>& TestSettingsSubmenus();

class CFakeMainFrame : public CFrameWnd {
public:
    // Every help request of the palettes, as (data, command).
    std::vector<std::pair<DWORD_PTR, UINT>> help;
    void WinHelp(DWORD_PTR data, UINT cmd) override { help.emplace_back(data, cmd); }

protected:
    void PostNcDestroy() override {}
};

class CPaletteTestHost : public IPaletteHost {
public:
    CPaletteTestHost() = default;
    ~CPaletteTestHost() override { Stop(); }
    void Start();
    void Stop();

    CFakeMainFrame& Frame() { return frame_; }
    // A new image; with a view that logs, unless `withView` is false.
    TestImage& AddImage(int32_t kind = 32, bool withView = true);
    // Gives the image's view a window: a child of the frame at `rect`.
    void ShowView(TestImage& image, const RECT& rect);
    // The selection of the camera image window, by images of this host.
    void Select(std::vector<TestImage*> images) { selected_ = std::move(images); }
    void Register(PaletteKind kind, CAdjustmentPalette* palette) { palettes_[kind] = palette; }

    uint32_t now = 0;
    // The active image window's view, the application's mouse tool and
    // the palettes the main frame was asked to show.
    CImageDisplayView* activeView = nullptr;
    int32_t cursorMode = 1;
    std::vector<PaletteKind> shown;
    // The selected thumbnails whose sidecars were written, by index.
    std::vector<int> sidecarsWritten;
    int refreshes = 0;

    bool GetSelectedImageSettings(int n, CImageRecord** record) override;
    bool SaveSelectedImageSettings(int n) override;
    CAdjustmentPalette* GetAdjustmentPalette(PaletteKind kind) override;
    void RefreshImageAdjustments() override { ++refreshes; }
    int32_t GetImageKind(const CImageRecord& record) override;
    uint32_t GetTickCount() override { return now; }
    std::string GetProgramFolder() override { return {}; }
    CImageDisplayView* GetActiveImageView() override { return activeView; }
    int32_t GetCursorMode() override { return cursorMode; }
    void SetCursorMode(int32_t mode) override { cursorMode = mode; }
    void ShowPalette(PaletteKind kind) override { shown.push_back(kind); }
    COrlaKavoSource* GetCameraSource(bool) override { return cameraSource; }
    void RunWhiteBalanceDialog(CWnd*) override { ++whiteBalanceDialogs; }
    // The camera the palettes see; null: none.
    COrlaKavoSource* cameraSource = nullptr;
    int whiteBalanceDialogs = 0;

private:
    CFakeMainFrame frame_;
    std::vector<std::unique_ptr<TestImage>> images_;
    std::vector<TestImage*> selected_;
    std::map<PaletteKind, CAdjustmentPalette*> palettes_;
    CWnd* previousMain_ = nullptr;
    bool started_ = false;
};

}  // namespace palettetest
