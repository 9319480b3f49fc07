// CCustomPage1 to CCustomPage3: the custom settings dialog's pages. Each
// shows the items of its table (custom_settings_items.h) that the camera's
// kind has, exchanges their values with the dialog's block, and writes
// nothing into the block before it has shown it.
#pragma once

#include <memory>
#include <vector>

#include "app/camera/dialogs/custom_settings_items.h"
#include "app/shell/controls/qz_combo_box.h"
#include "app/shell/controls/qz_slider.h"
#include "app/shell/preferences/tab_page_base.h"

class CCustomPage : public CTabPageBase {
public:
    // The custom settings block the page shows and edits (the dialog's).
    CCustomPage(int page, UINT titleId, uint32_t* block) : m_page(page), m_titleId(titleId), m_block(block) {}

    UINT GetTitleId() const override { return m_titleId; }
    // Shows the block's values and marks them shown.
    void LoadFromSettings() override;
    // Writes the controls' values into the block, once they were shown.
    void StoreToSettings() override;
    void SetCameraKind(uint32_t kind) { m_kind = kind; }
    void SetGridModes(bool gridModes) { m_gridModes = gridModes; }
    bool ValuesShown() const { return m_valuesShown; }

    // Each item's controls: its label (or group frame), then its control,
    // then its value text or button.
    static constexpr UINT kFirstItemId = 2000;
    static UINT ControlId(int item) { return kFirstItemId + 4 * item + 1; }
    static UINT ExtraId(int item) { return kFirstItemId + 4 * item + 2; }
    static constexpr UINT kLastItemId = kFirstItemId + 4 * 20;

protected:
    SIZE MeasureLayout(HDC dc) override;
    int OnCreate(CREATESTRUCT* cs);
    void OnListChange(UINT id);
    void OnButton(UINT id);
    void OnHScroll(UINT code, UINT pos, CWindow bar);
    DECLARE_MESSAGE_MAP()

private:
    // Lays the shown items out in `dc`; with `create` it also makes them.
    SIZE Layout(HDC dc, bool create);
    bool Shown(const camdlg::PageItem& item) const;
    void ShowSliderValue(int item);
    void UpdateEditButton();
    // The camera curves dialog, modally; its result does not change the page.
    void OnEditCurve();

    int m_page;
    UINT m_titleId;
    uint32_t* m_block;
    uint32_t m_kind = 0;
    bool m_gridModes = false;
    bool m_valuesShown = false;
    // One per item of the table; only the shown items' are created.
    std::vector<std::unique_ptr<CQzComboBox>> m_combos;
    std::vector<std::unique_ptr<CQzSlider>> m_sliders;
};

class CCustomPage1 : public CCustomPage {
public:
    explicit CCustomPage1(uint32_t* block) : CCustomPage(0, 9776, block) {}
};

class CCustomPage2 : public CCustomPage {
public:
    explicit CCustomPage2(uint32_t* block) : CCustomPage(1, 9824, block) {}
};

class CCustomPage3 : public CCustomPage {
public:
    explicit CCustomPage3(uint32_t* block) : CCustomPage(2, 9872, block) {}
};
