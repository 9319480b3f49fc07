// CDlgCameraDate: sets the camera's clock from a date and a time of day the
// user edits in the locale's formats. Nothing reaches the camera unless both
// are valid.
#pragma once

#include "app/shell/controls/edit_pic.h"
#include "app/shell/dialogs/dlg_base.h"

class CDlgCameraDate : public CDlgBase {
public:
    explicit CDlgCameraDate(CWnd* parent);

    static constexpr UINT kDateId = 1058;
    static constexpr UINT kTimeId = 1059;
    static constexpr UINT kUseCurrentId = 1060;

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnUseCurrent();
    DECLARE_MESSAGE_MAP()

private:
    CEditPic m_date;
    CEditPic m_time;
};
