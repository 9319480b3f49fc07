// CCameraImageFrame: the MDI child window of the camera image document.
// Above the view it has the shooting-data section every image frame has and
// the thumbnail section with the strip, its count, a delete button and the
// previous/next buttons. Selection changes of the strip go to the document;
// the delete walk asks before an unsaved thumbnail goes.
#pragma once

#include <cstdint>

#include "app/core/docview/common_image_frame.h"
#include "app/core/docview/view_section.h"
#include "app/camera/image/thumbnail_list.h"
#include "clx/controls.h"
#include "clx/gdi.h"

class CCameraImageDoc;
class CCameraImageView;

inline constexpr UINT kThumbnailSectionId = 1090;
inline constexpr UINT kThumbnailDeleteId = 1036;
inline constexpr UINT kThumbnailCountId = 1197;
inline constexpr UINT kThumbnailStripId = 1091;
inline constexpr UINT kShootingScrollBarId = 1092;
inline constexpr UINT kShootingSectionId = 1095;
inline constexpr UINT kCmdThumbnailPreferences = 32933;

class CCameraImageFrame : public CCommonImageFrame, private CViewSectionContainer {
    DECLARE_DYNCREATE(CCameraImageFrame)
public:
    CCameraImageFrame() = default;
    ~CCameraImageFrame() override;

    void RefillThumbnailList();
    void AddThumbnail(bool select);
    void UpdateThumbnailCount();
    void UpdateSectionButtons();
    void DeleteSelectedThumbnails();
    void OnThumbnailSelectionChanged();
    void ShowViewSection(bool shown);
    bool IsViewSectionShown() const { return thumbSection_.GetMode() == CViewSection::kOpen; }
    CQzThumbnailListBox& GetThumbnailListBox() { return strip_; }
    CViewSection& GetThumbnailSection() { return thumbSection_; }
    HWND GetDeleteButton() const { return deleteButton_.m_hWnd; }
    HWND GetCountLabel() const { return countLabel_.m_hWnd; }
    int32_t GetDisplayMode() const { return displayMode_; }
    void SelectNext(bool forward);

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDestroy();
    LRESULT OnPreferencesChanged(WPARAM w, LPARAM l);
    LRESULT OnResetSections(WPARAM w, LPARAM l);
    DECLARE_MESSAGE_MAP()

private:
    CCameraImageDoc* GetCameraDocument();
    CCameraImageView* GetCameraView();
    // Sizes and places the section's children for its width.
    void LayoutThumbnailSection();
    void UpdateExtraHeight();

    // CViewSectionContainer
    void OnSectionModeChanged(CViewSection* section, int32_t mode) override;
    void DrawSection(CViewSection* section, HDC dc, const RECT& client, const RECT& header) override;
    void OnSectionNext(CViewSection*) override { SelectNext(true); }
    void OnSectionPrevious(CViewSection*) override { SelectNext(false); }
    void OnSectionDelete(CViewSection*) override { DeleteSelectedThumbnails(); }
    bool OnSectionCommand(CViewSection* section, UINT command, UINT code, HWND control) override;
    void OnSectionScroll(CViewSection* section, UINT code, UINT position, HWND control) override;
    void OnSectionContextMenu(CViewSection* section, HWND window, POINT point) override;

    CViewSection thumbSection_;
    CBitmapButton deleteButton_;
    CStatic countLabel_;
    CQzThumbnailListBox strip_;
    CBrush faceBrush_;
    int32_t extraHeight_ = 0;
    int lastCount_ = -1;
    int lastIndex_ = -1;
    int32_t displayMode_ = 0;
};
