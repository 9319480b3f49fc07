// The Size/Resolution palette: the output size and resolution of the
// record's size settings, in pixels or a physical unit, which of crop or
// output size is held, and the scale and memory sizes that follow. Every
// change applies at once; the view's crop frame follows the fields.
#pragma once

#include "app/core/heuristics/size_res.h"
#include "app/core/palette_model/size_res_fields.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_edit.h"

class CToolSizeRes : public CAdjustmentPalette {
public:
    static constexpr UINT kKeepCropId = 1190;
    static constexpr UINT kKeepSizeId = 1191;
    static constexpr UINT kWidthId = 1192;
    static constexpr UINT kHeightId = 1193;
    static constexpr UINT kUnitId = 1194;
    static constexpr UINT kResolutionId = 1195;
    static constexpr UINT kResolutionUnitId = 1196;
    // The windowless read-outs.
    enum Readout : UINT { kScaleReadout = 1, kRgb8Readout = 2, kRgb16Readout = 3, kCmykReadout = 4 };
    static constexpr UINT kRgb16LabelId = 24645;

    CToolSizeRes();
    BOOL Create(CWnd* parent) override;
    CQzSizeRes& GetSettings() { return static_cast<CQzSizeRes&>(GetSettingsObject()); }

    void SetTarget(int32_t count, CImageRecord* record) override;
    BOOL LoadSettings(const char* path, const IQzState* source, bool enable) override;
    void ResetSettings() override;
    // Every field, without an apply (the view moved the crop itself).
    void UpdateControls() override;

    // A read-out's text (tests and the room estimate read them).
    CString GetReadout(UINT id) const;
    // A field is drawn in red while what it holds is refused or not a number.
    bool IsFieldValid(sizeres::Field field) { return FieldEdit(field).IsValid(); }
    bool IsReadoutShown(UINT id) const { return (GetLabelStyle(id) & 0x10000000) != 0; }

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    void GetSourceSize(int32_t* width, int32_t* height) const override;
    void EnableControls(bool available) override;

    void OnDestroy();
    void OnWidthChanged() { OnTyped(sizeres::Field::kWidth); }
    void OnHeightChanged() { OnTyped(sizeres::Field::kHeight); }
    void OnResolutionChanged() { OnTyped(sizeres::Field::kResolution); }
    void OnWidthLeft() { RewriteField(sizeres::Field::kWidth); }
    void OnHeightLeft() { RewriteField(sizeres::Field::kHeight); }
    void OnResolutionLeft() { RewriteField(sizeres::Field::kResolution); }
    void OnUnitChanged();
    void OnResolutionUnitChanged();
    void OnKeepCrop();
    void OnKeepSize();
    DECLARE_MESSAGE_MAP()

private:
    CQzSizeRes* EditedSizeRes() const { return static_cast<CQzSizeRes*>(GetEdited()); }
    int32_t Unit() const;
    int32_t ResolutionUnit() const;
    CQzEdit& FieldEdit(sizeres::Field field);
    void OnTyped(sizeres::Field field);
    void WriteField(sizeres::Field field);
    void RewriteField(sizeres::Field field);
    // all: every field, else those the settings report as changed and that
    // do not hold the focus; apply: the view takes what was rewritten.
    void RefreshFields(bool all, bool apply);
    void RefreshCropFrame();
    void KeepOwnCopy();

    CQzSizeRes own_{3008, 1960};
    CQzEdit width_, height_, resolution_;
    CQzComboBox unit_, resolutionUnit_;
    bool updating_ = false;
};
