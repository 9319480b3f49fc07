// The Advanced RAW palette: exposure compensation, tone compensation,
// colour mode, sharpening and hue adjustment of the selected raw image, or
// of its own copy with no image. Raw images only.
#pragma once

#include "app/core/settings/exposure_adjustment.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/controls/qz_slider.h"

class CToolExposureAdjust : public CAdjustmentPalette {
public:
    static constexpr UINT kToneListId = 1152;
    static constexpr UINT kColourModeListId = 1250;
    static constexpr UINT kSharpeningListId = 1113;
    static constexpr UINT kExposureSliderId = 1219;
    static constexpr UINT kExposureEditId = 1220;
    static constexpr UINT kHueCheckId = 1255;
    static constexpr UINT kHueSliderId = 1254;
    static constexpr UINT kHueEditId = 1253;

    CToolExposureAdjust();
    BOOL Create(CWnd* parent) override;
    CQzExposureAdjustment& GetSettings() { return static_cast<CQzExposureAdjustment&>(GetSettingsObject()); }
    void UpdateControls() override;

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    void ResetRefusedImage(IQzState& settings) override;
    // The hue level alone changes nothing: it only counts with its switch on.
    bool IsNeutral(const IQzState& settings) const override;
    void EnableControls(bool on) override;

    void OnHScroll(UINT code, UINT pos, CWindow bar);
    void OnApplyClicked();
    void OnHueClicked();
    void OnExposureTyped();
    void OnHueTyped();
    void OnToneChosen();
    void OnColourModeChosen();
    void OnSharpeningChosen();
    DECLARE_MESSAGE_MAP()

private:
    void ListChosen(const CQzComboBox& list, uint32_t CQzExposureAdjustment::*field);
    void ShowExposure(int32_t sliderPos);
    void ShowHue(uint32_t level);
    void EnableHue();
    void KeepOwnCopy();

    CQzExposureAdjustment own_;
    CQzSlider exposureSlider_;
    CQzEdit exposureEdit_;
    CQzComboBox toneList_;
    CQzComboBox colourModeList_;
    CQzComboBox sharpeningList_;
    CQzSlider hueSlider_;
    CQzEdit hueEdit_;
    // Set while the palette writes its own edits.
    bool updating_ = false;
    bool controlsOn_ = false;
};
