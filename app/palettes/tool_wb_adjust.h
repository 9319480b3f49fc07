// The White Balance palette: the white balance of the selected raw image,
// or of its own copy with no image. Two methods: the gray point (red and
// blue multipliers by slider, by typed value or by sampling the image with
// the dropper) and the colour temperature (the camera's recorded value, or
// a light source whose temperature can be fine-tuned). The multipliers are
// shown relative to the camera's recorded ones; the recorded value (mode 2)
// is the neutral white balance.
#pragma once

#include <cstdint>
#include <vector>

#include "app/core/palette_model/wb_values.h"
#include "app/core/settings/wb_adjustment.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_button.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/controls/qz_slider.h"
#include "clx/gdi.h"

class CImageDisplayView;

class CToolWBAdjust : public CAdjustmentPalette {
public:
    static constexpr UINT kMethodListId = 1243;
    static constexpr UINT kSinglePointId = 1186;
    static constexpr UINT kAveragePointsId = 1187;
    static constexpr UINT kStartId = 1188;
    static constexpr UINT kRecordedGrayId = 1013;
    static constexpr UINT kRedSliderId = 1020;
    static constexpr UINT kRedEditId = 1021;
    static constexpr UINT kBlueSliderId = 1024;
    static constexpr UINT kBlueEditId = 1025;
    static constexpr UINT kLightSourceListId = 1182;
    static constexpr UINT kPresetListId = 1183;
    static constexpr UINT kTemperatureSliderId = 1079;
    static constexpr UINT kTemperatureEditId = 1174;
    // Sent after the preferences changed: "ShowKelvin" is read again.
    static constexpr UINT kPreferencesChanged = 0x8002;
    // The dropper.
    static constexpr UINT kDropperCursor = 218;
    static constexpr int32_t kSamplingCursorMode = 5;

    CToolWBAdjust();
    BOOL Create(CWnd* parent) override;
    CQzWBAdjustment& GetSettings() { return static_cast<CQzWBAdjustment&>(GetSettingsObject()); }
    void AddContextMenuItems(CMenu& menu) override;

    void SetTarget(int32_t count, CImageRecord* record) override;
    BOOL LoadSettings(const char* path, const IQzState* source, bool enable) override;
    void ResetSettings() override;
    void UpdateControls() override;
    // The image view's read-out while sampling; 0xFFFFFFFF blanks a value.
    void ShowSampleValues(uint32_t red, uint32_t green, uint32_t blue);
    // Gray-point settings (mode 1) keep their multipliers as the palette's
    // gray point, after a paste or a load.
    void KeepGrayPointRatios(const CQzWBAdjustment& settings);

    bool IsSampling() const { return sampledView_ != nullptr; }
    // The diagram's picture, 80 x 80.
    HBITMAP GetDiagram() const { return static_cast<HBITMAP>(diagram_.GetSafeHandle()); }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    void ResetSelected(IQzState& settings) override;
    void ResetRefusedImage(IQzState& settings) override;
    bool IsNeutral(const IQzState& settings) const override;
    void EnableControls(bool on) override;

    void OnDestroy();
    void OnHScroll(UINT code, UINT pos, CWindow bar);
    void OnApplyClicked();
    void OnRecordedGray();
    void OnSinglePoint();
    void OnAveragePoints();
    void OnStart();
    void OnRedTyped();
    void OnBlueTyped();
    void OnTemperatureTyped();
    void OnMethodChosen();
    void OnLightSourceListChosen();
    void OnPresetListChosen();
    LRESULT OnPreferencesChanged(WPARAM, LPARAM);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnCaptureChanged(CWindow newCapture);
    BOOL OnSetCursor(CWindow wnd, UINT hitTest, UINT message);
    UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

private:
    // The layout of both methods' controls, made at creation.
    bool BuildControls();
    // The reference multipliers: the target record's recorded ones, else the palette's own.
    double ReferenceRed() const;
    double ReferenceBlue() const;
    void Apply(bool deferred);
    void KeepOwnCopy();
    void RecomputeEnableState();
    // Shows one method's controls: the gray point (0) or the colour temperature (1).
    void ShowMethod(int method);
    // "Camera WB:": the white balance the camera recorded for the target.
    void ShowRecordedValue();
    void ShowMultipliers();
    void DrawDiagram();
    // The light source at that list position, its preset item list and what it sets.
    void ChooseLightSource(int index);
    void LightSourceChosen();
    void PresetChosen();
    void SetTemperatureRange(int32_t kelvin);
    void ShowTemperature(int32_t kelvin);
    void MultiplierMoved(bool red);
    void MultiplierTyped(bool red);
    // False, and nothing changed, when the view gives no colour there.
    bool TakeSample(CPoint screen);
    void EndSampling();
    void BlankReadOuts();

    CQzWBAdjustment own_;

    // While sliders and edits are set: their notifications are the palette's own.
    bool sliderGuard_ = false;
    // While the controls are filled: a multiplier change keeps the light source.
    bool fillGuard_ = false;
    // While UpdateControls shows the edited settings: nothing is applied or changed.
    bool showing_ = false;
    bool applyEnabled_ = true;
    bool singlePoint_ = true;
    bool applyOnLightSource_ = true;
    bool controlsOn_ = false;
    uint32_t remembered_[wbpal::kLightSourceCount];
    int lightSource_ = -1;  // list position, -1 none
    uint32_t preset_ = 0;   // preset item's string id, 0 none
    int method_ = -1;       // 0 gray point, 1 colour temperature, -1 none chosen
    int32_t fluorescentKelvin_[5] = {};
    wbpal::MiredRange range_{};
    double keptRed_ = 1.0, keptBlue_ = 1.0;
    double referenceRed_ = 1.0, referenceBlue_ = 1.0;
    int32_t savedCursorMode_ = 0;
    CImageDisplayView* sampledView_ = nullptr;
    std::vector<double> redSamples_, blueSamples_;

    CBitmap diagram_;
    CQzComboBox methodList_;
    HWND diagramStatic_ = nullptr;
    HWND groupBox_ = nullptr;
    HWND singleRadio_ = nullptr;
    HWND averageRadio_ = nullptr;
    HWND startButton_ = nullptr;
    CQzButton recordedGray_;
    CQzSlider redSlider_, blueSlider_;
    CQzEdit redEdit_, blueEdit_;
    CQzComboBox lightSourceList_;
    CQzComboBox presetList_;
    HWND fineCaption_[2] = {};
    CQzSlider temperatureSlider_;
    CQzEdit temperatureEdit_;
};
