// The Unsharp Mask palette: the editor of the record's list of unsharp-mask
// entries, at most one per colour. A colour's entry is made by raising its
// intensity above 0 and deleted by setting it back to 0.
#pragma once

#include <vector>

#include "app/core/palette_model/usm_entries.h"
#include "app/core/settings/usm.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_edit.h"
#include "app/shell/controls/qz_slider.h"
#include "clx/controls.h"

class CToolUnsharpMask : public CAdjustmentPalette {
public:
    static constexpr UINT kEntryListId = 1027;
    static constexpr UINT kColourListId = 1028;
    static constexpr UINT kIntensitySliderId = 1029;
    static constexpr UINT kHaloWidthSliderId = 1030;
    static constexpr UINT kThresholdSliderId = 1031;
    static constexpr UINT kIntensityEditId = 1033;
    static constexpr UINT kHaloWidthEditId = 1034;
    static constexpr UINT kThresholdEditId = 1035;
    static constexpr UINT kRemoveId = 1036;
    static constexpr UINT kMoveUpId = 1037;
    static constexpr UINT kMoveDownId = 1038;
    static constexpr UINT kWarningId = 1040;

    CToolUnsharpMask();
    BOOL Create(CWnd* parent) override;
    CQzUSMList& GetSettings() { return static_cast<CQzUSMList&>(GetSettingsObject()); }

    void SetTarget(int32_t count, CImageRecord* record) override;
    void UpdateControls() override;
    void ResetSettings() override;
    // The image view: whether its preview of the mask is exact at its zoom.
    void ShowSimulationWarning(bool show);
    bool IsSimulationWarningShown() const { return simulationWarning_; }

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    // An empty list changes nothing on screen, on or off.
    bool IsNeutral(const IQzState& settings) const override;
    void EnableControls(bool available) override;

    void OnHScroll(UINT code, UINT pos, CWindow bar);
    void OnApplyCheck();
    void OnColourChosen();
    void OnSelectionChanged();
    void OnIntensityTyped() { OnTyped(kIntensityEditId); }
    void OnHaloWidthTyped() { OnTyped(kHaloWidthEditId); }
    void OnThresholdTyped() { OnTyped(kThresholdEditId); }
    void OnRemove();
    void OnMoveUp() { Move(-1); }
    void OnMoveDown() { Move(+1); }
    void OnWarning();
    DECLARE_MESSAGE_MAP()

private:
    CQzUSMList* EditedList() const { return static_cast<CQzUSMList*>(GetEdited()); }
    usm::SliderValues SliderPositions() const;
    void SetSliders(const usm::SliderValues& values);
    void StoreEditedEntry();
    void OnTyped(UINT editId);
    void Move(int32_t direction);
    void FillEntryList();
    std::vector<int32_t> SelectedLines() const;
    void SelectLineAlone(int32_t index);
    void RefreshEdits();
    void KeepOwnCopy();

    CQzUSMList own_;
    CListBox entryList_;
    CQzComboBox colourList_;
    CQzSlider intensity_, haloWidth_, threshold_;
    CQzEdit intensityEdit_, haloWidthEdit_, thresholdEdit_;
    bool updating_ = false;
    bool simulationWarning_ = false;
};
