// CDlgSaveMultiple ("Generate Multiple File Names"): how a series of output
// files is named, prefix, zero-padded sequence number of a chosen length,
// suffix and the extension, with a live sample. The caller names the four
// settings it edits (of section "AutoSave" or "SaveFinal").
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/controls/qz_slider.h"
#include "app/shell/dialogs/dlg_base.h"

class CDlgSaveMultiple : public CDlgBase {
public:
    static constexpr UINT kPrefixId = 1042;
    static constexpr UINT kSuffixId = 1043;
    static constexpr UINT kLengthSliderId = 1044;
    static constexpr UINT kNumberId = 1045;
    static constexpr UINT kLengthTextId = 1046;
    static constexpr UINT kSampleId = 1048;

    explicit CDlgSaveMultiple(CWnd* parent);

    // With its dot.
    void SetExtension(const char* extension) { m_extension = extension ? extension : ""; }
    void SetSettingIds(uint32_t prefixId, uint32_t suffixId, uint32_t lengthId, uint32_t nextNumberId);

    // The sample as it stands (its undrawn full text).
    std::string GetSampleText() const;
    CQzSlider& LengthSlider() { return m_slider; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHScroll(UINT code, UINT pos, CWindow bar);
    void OnPrefixOrSuffixChange();
    void OnNumberChange();
    void OnDrawItem(int id, DRAWITEMSTRUCT* item);
    DECLARE_MESSAGE_MAP()

private:
    void LengthMoved();
    std::string FieldText(UINT id) const;

    std::string m_extension;
    uint32_t m_prefixId = 0;
    uint32_t m_suffixId = 0;
    uint32_t m_lengthId = 0;
    uint32_t m_nextNumberId = 0;
    CQzSlider m_slider;
    // Set while the dialog itself rewrites the number field.
    bool m_bUpdating = false;
};
