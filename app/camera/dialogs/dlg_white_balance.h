// CDlgWhiteBalance: the camera's fine-tuning step (-3 to +3) of each of
// seven white balance modes, one row each, with its colour temperature
// change in kelvin when the preferences ask for it.
#pragma once

#include "app/camera/dialogs/camera_dialog_rules.h"
#include "app/shell/controls/qz_slider.h"
#include "app/shell/dialogs/dlg_base.h"

class CDlgWhiteBalance : public CDlgBase {
public:
    explicit CDlgWhiteBalance(CWnd* parent);

    static constexpr UINT kResetId = 1013;
    // Row r: its name, slider and value text are kFirstRowId + 3r, + 1, + 2.
    static constexpr UINT kFirstRowId = 24851;
    static UINT SliderId(int row) { return kFirstRowId + 3 * row + 1; }
    static UINT ValueId(int row) { return kFirstRowId + 3 * row + 2; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnReset();
    void OnHScroll(UINT code, UINT pos, CWindow bar);
    DECLARE_MESSAGE_MAP()

private:
    void ShowValue(int row);

    CQzSlider m_sliders[camdlg::kWhiteBalanceRows];
    // The row's position came from the camera (at the start or by Reset):
    // only such rows are written back.
    bool m_fromCamera[camdlg::kWhiteBalanceRows] = {};
    bool m_showKelvin = true;
};
