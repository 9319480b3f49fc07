// The Noise Reduction palette: the line and colour noise reduction levels
// of the selected raw image (kinds 32 and 33), or of its own copy with no
// image. Every change reaches the image at once; its ".qnr" file is the
// bare settings blob, without the on/off flag.
#pragma once

#include "app/core/settings/noise_reduction.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_combo_box.h"

class CToolNoiseReduction : public CAdjustmentPalette {
public:
    static constexpr UINT kLineListId = 1249;
    static constexpr UINT kColourListId = 1250;

    CToolNoiseReduction();
    BOOL Create(CWnd* parent) override;
    CQzNoiseReduction& GetSettings() { return static_cast<CQzNoiseReduction&>(GetSettingsObject()); }
    // The two lists from the levels; a level no item carries shows no selection.
    void UpdateControls() override;
    // With one image or none the on/off flag stays as it is: the file holds none.
    BOOL LoadSettings(const char* path, const IQzState* source, bool enable) override;

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    bool IsNeutral(const IQzState& settings) const override;
    void EnableControls(bool on) override;

    void OnApplyClicked();
    void OnLineChosen();
    void OnColourChosen();
    DECLARE_MESSAGE_MAP()

private:
    void LevelChosen(const CQzComboBox& list, uint32_t CQzNoiseReduction::*level);

    CQzNoiseReduction own_;
    CQzComboBox lineList_;
    CQzComboBox colourList_;
};
