// CDlgYesNo: a yes/no question about one item of a series, with "Yes to All"
// and "No to All" when more items follow (mode 0). DoModal answers 0 Yes,
// 1 Yes to All, 2 No, 3 No to All, 4 Cancel (also Escape, and a dialog that
// could not be shown).
#pragma once

#include <string>

#include "app/shell/dialogs/dlg_base.h"

class CDlgYesNo : public CDlgBase {
public:
    enum Answer { kYes = 0, kYesToAll = 1, kNo = 2, kNoToAll = 3, kCancel = 4 };
    static constexpr UINT kYesId = 1000;
    static constexpr UINT kYesToAllId = 1001;
    static constexpr UINT kNoId = 1002;
    static constexpr UINT kNoToAllId = 1003;

    explicit CDlgYesNo(CWnd* parent);

    void SetText(const char* text) { m_text = text ? text : ""; }
    // 1 (the default): Yes, No and Cancel; 0: also Yes to All and No to All.
    void SetMode(WORD mode) { m_mode = mode; }

    INT_PTR DoModal() override;

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnYes() { Answer(kYes); }
    void OnYesToAll() { Answer(kYesToAll); }
    void OnNo() { Answer(kNo); }
    void OnNoToAll() { Answer(kNoToAll); }
    DECLARE_MESSAGE_MAP()

private:
    void Answer(int answer);

    std::string m_text;
    WORD m_mode = 1;
    int m_answer = kCancel;
};
