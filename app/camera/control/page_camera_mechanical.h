// CPageCameraMechanical ("Mechanical"): the shutter button's shooting mode,
// the AF area mode, and what the page only shows: the focus mode, the lens
// and the levels of the main and the clock batteries.
#pragma once

#include "app/camera/control/battery_level.h"
#include "app/camera/control/camera_page.h"
#include "app/shell/controls/qz_combo_box.h"

class CPageCameraMechanical : public CCameraPage {
public:
    static constexpr UINT kShootingModeId = 1154;
    static constexpr UINT kAFAreaModeId = 1179;
    static constexpr UINT kFocusModeTextId = 24780;
    static constexpr UINT kLensTextId = 24781;
    static constexpr UINT kMainBatteryId = 24782;
    static constexpr UINT kClockBatteryId = 24783;

    using CCameraPage::CCameraPage;
    UINT GetTitleId() const override { return 9456; }
    void OnCapabilityChanged(uint32_t capability, int32_t flag) override;

    CQzComboBox& ShootingModeList() { return m_shootingMode; }
    CQzComboBox& AFAreaModeList() { return m_afAreaMode; }
    CBatteryLevel& MainBattery() { return m_mainBattery; }
    CBatteryLevel& ClockBattery() { return m_clockBattery; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnSelChangeShootingMode();
    void OnSelChangeAFAreaMode();
    DECLARE_MESSAGE_MAP()

private:
    SIZE MeasureLayout(HDC dc) override;

    CQzComboBox m_shootingMode;
    CQzComboBox m_afAreaMode;
    CBatteryLevel m_mainBattery;
    CBatteryLevel m_clockBattery;
};
