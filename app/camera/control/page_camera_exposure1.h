// CPageCameraExposure1 ("Exposure 1"): the camera's exposure mode, and its
// shutter speed, aperture, exposure compensation and flexible program on
// sliders with their value texts. A change goes to the camera at once.
#pragma once

#include "app/camera/control/camera_page.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_slider.h"

class CPageCameraExposure1 : public CCameraPage {
public:
    static constexpr UINT kModeId = 1162;
    static constexpr UINT kShutterId = 24770;
    static constexpr UINT kShutterTextId = 24771;
    static constexpr UINT kApertureId = 24772;
    static constexpr UINT kApertureTextId = 24773;
    static constexpr UINT kCompensationId = 24774;
    static constexpr UINT kCompensationTextId = 24775;
    static constexpr UINT kProgramId = 24776;
    static constexpr UINT kProgramTextId = 24777;

    using CCameraPage::CCameraPage;
    UINT GetTitleId() const override { return 9360; }
    void OnCapabilityChanged(uint32_t capability, int32_t flag) override;

    CQzComboBox& ModeList() { return m_mode; }
    CQzSlider& ShutterSlider() { return m_shutter; }
    CQzSlider& ApertureSlider() { return m_aperture; }
    CQzSlider& CompensationSlider() { return m_compensation; }
    CQzSlider& ProgramSlider() { return m_program; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnHScroll(UINT code, UINT pos, CWindow bar);
    void OnSelChangeMode();
    LRESULT OnLcdClick(WPARAM, LPARAM kind);
    DECLARE_MESSAGE_MAP()

private:
    SIZE MeasureLayout(HDC dc) override;
    // The range of a slider of steps around zero, set again only when the
    // camera's step kind changed it.
    static void SetSteppedRange(CQzSlider& slider, uint16_t stepKind);
    void ShowShutterText();
    void ShowApertureText();
    void ShowCompensationText();
    void ShowProgramText();

    CQzComboBox m_mode;
    CQzSlider m_shutter;
    CQzSlider m_aperture;
    CQzSlider m_compensation;
    CQzSlider m_program;
    int m_sliderHeight = 0;
    int m_valueWidth = 0;
};
