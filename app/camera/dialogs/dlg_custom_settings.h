// CDlgCustomSettings: the camera's custom settings on three pages, the
// custom settings bank, Reset to the camera's defaults, and OK writing the
// whole block to the camera in one step. The camera stays in its custom
// settings mode while the dialog is open.
#pragma once

#include <cstdint>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/dialogs/custom_pages.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/dialogs/dlg_base.h"
#include "clx/controls.h"

class CDlgCustomSettings : public CDlgBase {
public:
    explicit CDlgCustomSettings(CWnd* parent);

    static constexpr UINT kBankId = 1066;
    static constexpr UINT kTabId = 1095;
    static constexpr UINT kResetId = 1013;
    static constexpr int kPageCount = 3;
    static constexpr size_t kWords = COrlaKavoSource::kCustomSettingsWords;

    CCustomPage* GetPage(int index) { return index >= 0 && index < kPageCount ? m_pages[index] : nullptr; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnReset();
    void OnBankChange();
    void OnSelChangeTab(NMHDR*, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    bool CreateControls(HDC dc, uint32_t bankCount);
    void ShowSelectedPage();
    void TakeValues();
    void ShowValuesOfCreatedPages();
    void SelectBank(uint32_t bankId);

    uint32_t m_block[kWords] = {};
    // The values as the camera holds them: taken at each read of the block.
    uint32_t m_cameraBlock[kWords] = {};
    CCustomPage1 m_page1{m_block};
    CCustomPage2 m_page2{m_block};
    CCustomPage3 m_page3{m_block};
    CCustomPage* m_pages[kPageCount] = {&m_page1, &m_page2, &m_page3};
    uint32_t m_kind = 0;
    // The current bank's name (9938 "Bank A" ..), 0 when the camera reports none.
    uint32_t m_bank = 0;
    int m_shownPage = -1;
    CQzComboBox m_bankList;
    CTabCtrl m_tab;
    RECT m_pageRect = {};
};
