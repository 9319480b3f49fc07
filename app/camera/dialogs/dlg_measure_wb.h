// CDlgMeasureWB: makes the camera measure a preset white balance, into the
// preset slot the user picks when the camera has several.
#pragma once

#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/dialogs/dlg_base.h"

class CDlgMeasureWB : public CDlgBase {
public:
    explicit CDlgMeasureWB(CWnd* parent);

    static constexpr UINT kPresetId = 24850;

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    CQzComboBox m_preset;
    bool m_hasPresets = false;
};
