// CPageCameraExposure2 ("Exposure 2"): the focus area on the AF-area display
// with four arrow buttons, the metering mode, and the flash sync mode,
// sensitivity and white balance lists, with the white balance's fine tuning.
#pragma once

#include "app/camera/control/af_area_display.h"
#include "app/camera/control/camera_page.h"
#include "app/shell/controls/qz_combo_box.h"
#include "clx/controls.h"
#include "clx/gdi.h"

class CPageCameraExposure2 : public CCameraPage {
public:
    // The four arrow button ids are consecutive, 1167 to 1170, in the order up, left, down, right;
    // the other list and button ids continue the same block up to 1174.
    static constexpr UINT kUpId = 1167;
    static constexpr UINT kLeftId = 1168;
    static constexpr UINT kDownId = 1169;
    static constexpr UINT kRightId = 1170;
    static constexpr UINT kFlashId = 1171;
    static constexpr UINT kSensitivityId = 1172;
    static constexpr UINT kWhiteBalanceId = 1173;
    static constexpr UINT kFineTuneId = 1174;
    static constexpr UINT kAFAreaId = 24778;
    static constexpr UINT kMeteringTextId = 24779;

    using CCameraPage::CCameraPage;
    UINT GetTitleId() const override { return 9392; }
    void OnCapabilityChanged(uint32_t capability, int32_t flag) override;

    CAFAreaDisplay& AFArea() { return m_afArea; }
    CQzComboBox& FlashList() { return m_flash; }
    CQzComboBox& SensitivityList() { return m_sensitivity; }
    CQzComboBox& WhiteBalanceList() { return m_whiteBalance; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnDestroy();
    void OnArrow(UINT id);
    void OnSelChangeFlash();
    void OnSelChangeSensitivity();
    void OnSelChangeWhiteBalance();
    void OnFineTune();
    // Accepts any WPARAM and LPARAM, does nothing and always returns 0.
    LRESULT OnLcdClick(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()

private:
    // In the sibling pages here, MeasureLayout stores the widths that OnCreate then uses to place
    // controls; m_areaSize and the three widths below stay zero until something sets them.
    SIZE MeasureLayout(HDC dc) override;

    CAFAreaDisplay m_afArea;
    // One button for each of the four arrow ids.
    CButton m_arrows[4];
    CQzComboBox m_flash;
    CQzComboBox m_sensitivity;
    CQzComboBox m_whiteBalance;
    CButton m_fineTune;
    CFont m_arrowFont;
    SIZE m_areaSize{};
    int m_arrowSize = 0;
    int m_listWidth = 0;
    int m_fineTuneWidth = 0;
};
