// The Color Balance palette: five rows of a slider and a field set the
// balance of the master, red, green and blue channels and the contrast of
// the image's second curve group (the record's Color Balance group).
#pragma once

#include <cstdint>

#include "app/core/curves/lut_group.h"
#include "app/core/palette_model/colour_balance_values.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/controls/qz_slider.h"
#include "clx/controls.h"
#include "clx/gdi.h"

class CToolColorAdjust : public CAdjustmentPalette {
public:
    CToolColorAdjust();
    ~CToolColorAdjust() override;

    BOOL Create(CWnd* parent) override;
    CQzLutGroup& GetSettings() { return static_cast<CQzLutGroup&>(GetSettingsObject()); }
    void UpdateControls() override;

    CQzSlider& Slider(int row) { return sliders_[row]; }
    CQzEdit& Field(int row) { return fields_[row]; }

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    bool IsNeutral(const IQzState& settings) const override;
    void EnableControls(bool on) override;

    int OnCreate(CREATESTRUCT* cs);
    void OnHScroll(UINT code, UINT pos, CWindow bar);
    void OnApplyClicked();
    void OnFieldChange(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    CQzLutGroup* Edited() const { return static_cast<CQzLutGroup*>(GetEdited()); }
    // The row's slider and field for a field value, marked valid.
    void ShowRow(int row, int32_t field);
    bool LoadPictures();

    CQzLutGroup own_;
    // The pictures beside the sliders: darker and lighter, less and more
    // contrast (bitmap 162), then the red, green and blue scales (168).
    static constexpr int kPictureCount = 7;
    CBitmap pictures_[kPictureCount];
    SIZE pictureSize_[kPictureCount] = {};

    CButton applyCheck_;
    CStatic captions_[balance::kRowCount];
    CStatic pictureViews_[kPictureCount];
    CQzSlider sliders_[balance::kRowCount];
    CQzEdit fields_[balance::kRowCount];
    bool updatingControls_ = false;
};
