// The Curves palette: the tone curves of the image (the record's Curves
// group) in the curve editor with the image's histogram behind them, the
// levels and gamma of the current channel as five fields, the black, gray
// and white point droppers, automatic levels and the two resets. The
// palette is the container the curve editor reports its edits to.
#pragma once

#include <cstdint>

#include "app/core/curve_edit/win/lut_edit.h"
#include "app/core/curves/lut_group.h"
#include "app/core/palette_model/curves_layout.h"
#include "app/palettes/base/adjustment_palette.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_edit.h"
#include "clx/controls.h"

class CImageDisplayView;

class CToolCurves : public CAdjustmentPalette, public IQzLutContainer {
public:
    // Control ids besides the apply check box and the five fields.
    static constexpr UINT kChannelList = 1001;
    static constexpr UINT kEditor = 1007;
    static constexpr UINT kHistogramMode = 1008;
    static constexpr UINT kAutoLevels = 1009;
    static constexpr UINT kBlackDropper = 1010;
    static constexpr UINT kGrayDropper = 1011;
    static constexpr UINT kWhiteDropper = 1012;
    static constexpr UINT kResetChannel = 1013;
    static constexpr UINT kResetAll = 1067;

    CToolCurves();
    ~CToolCurves() override;

    BOOL Create(CWnd* parent) override;
    CQzLutGroup& GetSettings() { return static_cast<CQzLutGroup&>(GetSettingsObject()); }

    // Also hands the editor its group; without a single image the
    // histograms are emptied, there being no image to measure.
    void SetTarget(int32_t count, CImageRecord* record) override;
    void UpdateControls() override;
    void ResetSettings() override;
    BOOL LoadSettings(const char* path, const IQzState* source, bool enable) override;

    // Channel 0 RGB, 1 red, 2 green, 3 blue; other values are ignored.
    void SelectChannel(int channel);
    // The active view finished its histogram: the editor draws it.
    void OnHistogramChanged();
    void AddContextMenuItems(CMenu& menu) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // The dropper in use (its button id), 0 when none.
    UINT GetActiveDropper() const { return dropperView_ ? dropperButton_ : 0; }
    SIZE GetMinTrackSize() const { return minTrack_; }
    CQzLutEdit& Editor() { return editor_; }
    // A field by its id (1002..1006).
    CQzEdit& Field(UINT id) { return fields_[id - 1002]; }

    // IQzLutContainer
    void GetStyle(CQzLutEdit& editor, LutEditStyle& style) override;
    void ShowValue(CQzLutEdit& editor, uint32_t code) override;
    void OnChanging(CQzLutEdit& editor, uint32_t code) override;
    void OnChanged(CQzLutEdit& editor, uint32_t code) override;

protected:
    IQzState& RecordMember(CImageRecord& record) override;
    void CopySettings(IQzState& to, const IQzState& from) override;
    void ResetToNeutral(IQzState& settings) override;
    bool IsNeutral(const IQzState& settings) const override;
    void EnableControls(bool on) override;

    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnSizing(UINT edge, RECT* rect);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnNcHitTest(CPoint screen);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnCaptureChanged(CWindow other);
    BOOL OnSetCursor(CWindow wnd, UINT hitTest, UINT message);
    UINT OnGetDlgCode();

    void OnApplyClicked();
    void OnChannelChange();
    void OnFieldChange(UINT id);
    void OnFieldKillFocus(UINT id);
    void OnHistogramModeClicked();
    void OnAutoLevelsClicked();
    void OnDropperClicked(UINT id);
    void OnResetChannelClicked();
    void OnResetAllClicked();
    DECLARE_MESSAGE_MAP()

private:
    // New channels take the gamma field's range: set before own_ is built.
    struct GammaRangeFirst {
        GammaRangeFirst();
    };

    CQzLutGroup* Edited() const { return static_cast<CQzLutGroup*>(GetEdited()); }
    CQzLutChannel* CurrentChannel() const;
    // Once the window is there: its controls, its size and layout.
    bool BuildControls();
    curves::LayoutMetrics MeasureLayout();
    void LayOut();
    // The fields named by the editor's change bits, from the stored values.
    void RefillFields(uint32_t changeBits);
    void ShowReadouts(const char* input, const char* output);
    void ChannelChanged();
    void OwnFollows();
    void EndDropper();
    void ApplyDropperAt(CPoint screen);
    HCURSOR DropperCursor() const;

    GammaRangeFirst gammaRangeFirst_;
    CQzLutGroup own_;

    CButton applyCheck_;
    CQzComboBox channelList_;
    CQzLutEdit editor_;
    CQzEdit fields_[5];   // 1002..1006
    CButton buttons_[7];  // in the order of curves::kButtonColumn
    CStatic inputLabel_, inputReadout_, outputLabel_, outputReadout_;
    CScrollBar grip_;
    curves::LayoutMetrics metrics_;
    SIZE minTrack_{0, 0};

    bool updatingControls_ = false;
    CImageDisplayView* dropperView_ = nullptr;
    UINT dropperButton_ = 0;
    int32_t savedCursorMode_ = 0;
    bool dropperOneChannel_ = false;
};
