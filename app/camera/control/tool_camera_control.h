// The camera control palette ("Camera Control"): the attached camera's
// shooting settings on four tab pages, an LCD-like panel of its state, and
// the "AF and Shoot" and "Shoot" buttons. It loads and saves the camera's
// settings as camera control files (".qcc"). Its window exists only while a
// camera is attached; the pages' windows are made when their tab is first
// chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/camera/control/camera_page_owner.h"
#include "app/camera/control/lcd.h"
#include "app/camera/control/page_camera_exposure1.h"
#include "app/camera/control/page_camera_exposure2.h"
#include "app/camera/control/page_camera_mechanical.h"
#include "app/camera/control/page_camera_storage.h"
#include "app/palettes/base/tool_base.h"
#include "clx/controls.h"

class CToolCameraControl : public CToolBase, public ICameraPageOwner {
public:
    static constexpr UINT kTabId = 1095;
    static constexpr UINT kAutofocusShootId = 1075;
    static constexpr UINT kShootId = 1160;
    static constexpr UINT kLcdId = 24784;

    CToolCameraControl();
    BOOL Create(CWnd* parent) override;

    // The "&Load..." and "&Save..." commands of the palette's submenu.
    void LoadSettingsFile();
    void SaveSettingsFile();
    // Applies a camera control file to the camera, then refreshes.
    void ApplySettingsFile(const char* path);
    // Reads the camera's settings and writes them to the file.
    void WriteSettingsFile(const char* path);
    void Shoot();
    void AutofocusAndShoot();

    // ---- ICameraPageOwner
    COrlaKavoSource* GetCameraSource() override;
    const std::vector<std::string>& GetShutterSpeeds() const override { return m_shutterSpeeds; }
    const std::vector<std::string>& GetApertures() const override { return m_apertures; }
    void RefreshLcd(uint32_t capability) override;
    // After a change on the camera (capability 0: all; flag 0 when its
    // list may have changed, 1 when only its value did).
    void OnCapabilityChanged(uint32_t capability, int32_t flag) override;
    void FineTuneWhiteBalance(CWnd* parent) override;

    // The page shown, -1 for none; a page by its tab index (0 to 3).
    int32_t GetCurrentPage() const { return m_currentPage; }
    CCameraPage& Page(int32_t index) { return *m_pages[index]; }
    CLCD& Lcd() { return m_lcd; }
    CTabCtrl& Tabs() { return m_tabs; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnDestroy();
    void OnTabChange(NMHDR* header, LRESULT* result);
    LRESULT OnLcdClick(WPARAM id, LPARAM kind);
    DECLARE_MESSAGE_MAP()

private:
    // Builds the controls; false when one of them cannot be made.
    bool BuildControls();
    // Hides the page shown and shows the tab's page, making its window the
    // first time.
    void SelectPage();
    void ReadValueLists(COrlaKavoSource& source, uint32_t capability);
    // The shot itself: the capture command through a queue of its own, run
    // until the camera has finished.
    void RunShot(bool autofocus);

    std::vector<std::string> m_shutterSpeeds;
    std::vector<std::string> m_apertures;
    RECT m_pageRect{};
    int32_t m_currentPage = -1;
    CPageCameraExposure1 m_exposure1;
    CPageCameraExposure2 m_exposure2;
    CPageCameraStorage m_storage;
    CPageCameraMechanical m_mechanical;
    CTabCtrl m_tabs;
    CCameraPage* m_pages[4];
    CButton m_autofocusShoot;
    CButton m_shoot;
    CLCD m_lcd;
};
