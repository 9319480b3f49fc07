// CDlgCameraID: edits the camera's ID text.
#pragma once

#include "app/shell/controls/qz_edit.h"
#include "app/shell/dialogs/dlg_base.h"

class CDlgCameraID : public CDlgBase {
public:
    explicit CDlgCameraID(CWnd* parent);

    // The edit control's ID, used when m_text is created in OnCreate.
    static constexpr UINT kTextId = 1061;

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    // Filled from the camera in OnInitDialog and sent back by OnOK.
    CQzEdit m_text;
};
