// The Image Adjustments panel: one row per adjustment with a check box that
// says whether it is applied and a link that opens its palette; it loads and
// saves the Image Adjustment file (".set"), which carries every palette's
// settings but noise reduction.
#pragma once

#include "app/core/document/palette_target_kind.h"
#include "app/core/palette_model/adjustments_panel.h"
#include "app/core/procset/palette_settings_file.h"
#include "app/palettes/base/tool_base.h"
#include "app/shell/controls/hyperlink.h"
#include "clx/controls.h"

class CToolImageEnhancements : public CToolBase {
public:
    CToolImageEnhancements();
    BOOL Create(CWnd* parent) override;
    // Keeps the record only for a count of 1, then shows the flags.
    void SetTarget(int32_t count, CImageRecord* record) override;
    // The check boxes from the apply flags, usable for one or no image (White
    // Balance and Advanced RAW only on a raw image).
    void UpdateControls();
    int32_t GetTargetCount() const { return targetCount_; }
    CImageRecord* GetTargetRecord() const { return targetRecord_; }

    // "&Load..." and "&Save..." with the ".set" dialogs; Save says nothing
    // and writes nothing while several thumbnails are selected. Both refuse a
    // picture whose settings could not be read, saying so.
    void LoadSettingsFile();
    void SaveSettingsFile();
    // With a record: into the record's objects and its five flags, no
    // message (width and height: the image the size settings are read
    // against, 0 without one). Without: into every palette, each turned on
    // or off as the file says, and the target's view redrawn.
    BOOL LoadImageAdjustmentFile(const char* path, CImageRecord* record, int32_t width, int32_t height);
    // Every palette's settings (its own copy while several thumbnails are
    // selected) and the apply flags; a failure is shown.
    BOOL SaveImageAdjustmentFile(const char* path);
    // The same file without a word: what the caller shows or logs (0: written).
    SettingsFileMessage WriteCurrentSettings(const char* path);

    // The row whose check box has the focus, -1 none.
    int32_t GetFocusedRow() const { return focusedRow_; }
    CButton& CheckBox(int32_t row) { return checks_[row]; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnPaint();
    LRESULT OnLinkClicked(WPARAM id, LPARAM);
    void OnCheckClicked(UINT id);
    void OnCheckFocus(UINT id);
    void OnCheckBlur(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // The check box and link of a row, 1 pixel larger all round.
    CRect RowFrame(int32_t row) const;
    // True, the user told why, while the target is a picture whose settings
    // could not be read.
    bool RefusesUnreadTarget();

    int32_t targetCount_ = 0;
    CImageRecord* targetRecord_ = nullptr;
    CHyperLink links_[panel::kRowCount];
    CButton checks_[panel::kRowCount];
    int32_t focusedRow_ = -1;
};
