// CCameraPage: what the four camera pages of the camera control palette
// share: the palette that holds them, the camera source for a refresh or a
// control's handler, the messages of a failed write, and the rows of a
// label column and a control column.
#pragma once

#include <cstdint>

#include "app/camera/app/kavo_source_hold.h"
#include "app/camera/control/camera_page_owner.h"
#include "app/shell/preferences/tab_page_base.h"

class COrlaKavoSource;
class CQzComboBox;

class CCameraPage : public CCameraTabPageBase {
public:
    explicit CCameraPage(ICameraPageOwner& owner) : m_owner(owner) {}

    // The camera's settings are the pages' storage: nothing to load or keep.
    void LoadFromSettings() override {}
    void StoreToSettings() override {}

protected:
    // Null when there is no camera: a refresh then does nothing.
    COrlaKavoSource* RefreshSource() const { return m_owner.GetCameraSource(); }
    // A control's handler: without a camera the user is told so (16544).
    COrlaKavoSource* HandlerSource() const;
    // The camera error message of a write's result; nothing for 0.
    static void Report(int32_t result);
    // Whether a change of `changed` (0: every capability) concerns capability `cap`.
    static bool Concerns(uint32_t changed, uint32_t cap) { return changed == 0 || changed == cap; }

    // A row's label in the left column, centred on a row `height` high at `y`.
    bool AddRowLabel(UINT textId, int y, int height);
    // A text in the control column, for values the page only shows.
    HWND AddValueText(int y, int width, UINT id);
    int ControlX() const;
    // The widest of the labels, measured in `dc`.
    static int WidestText(HDC dc, const UINT* ids, size_t count);

    ICameraPageOwner& m_owner;
    int m_labelWidth = 0;
    int m_controlWidth = 0;
};
