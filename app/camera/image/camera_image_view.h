// CCameraImageView: the view of the camera image window. It shows the one
// selected thumbnail's image through the display chain, or a centred text
// when nothing or several thumbnails are selected, or when the one selected
// picture's settings could not be read; an adjustment of the shown image
// marks it unsaved and rewrites its sidecar.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/docview/common_image_frame.h"
#include "app/core/docview/image_display_view.h"

class CCameraImageDoc;
class CQzThumbnailListItem;

// Posted by the idle step after a camera image was added.
inline constexpr UINT kWmSelectLastThumbnail = 0x8018;
inline constexpr UINT kCmdToggleThumbnailSection = 32790;
inline constexpr UINT kCmdAutoFitWindow = 32783;
// The hint of the document's saved notice.
inline constexpr uint32_t kHintSaved = 0x80;

class CCameraImageView : public CImageDisplayView, public IFrameTitleText {
    DECLARE_DYNCREATE(CCameraImageView)
public:
    enum DisplayMode : int32_t { kNothingSelected = 0, kSeveralSelected = 1, kOneSelected = 2, kSettingsNotRead = 3 };

    ~CCameraImageView() override;

    static CCameraImageView* GetActiveCameraView() { return activeView_; }

    CCameraImageDoc* GetCameraDocument() const;
    int32_t GetDisplayMode() const { return mode_; }

    void ShowNoImage();
    void ShowSeveralImages();
    void ShowSelectedImage();
    // The one selected picture's settings could not be read: a text in
    // place of a picture shown without them.
    void ShowSettingsNotRead();
    // The item is about to go: the view lets go of its record.
    void ForgetItem(CQzThumbnailListItem* item);

    CImageRecord* GetRecord() const override;
    bool IsRawImage() const override;
    bool ShouldFitToWindow() const override;
    void UpdateAdjustments(uint32_t hints, bool unadjusted = false, CImageRecord* item = nullptr) override;
    std::string GetFrameTitleText() const override;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    void OnDraw(CDC* dc) override;

protected:
    LRESULT OnSelectLastThumbnail(WPARAM, LPARAM);
    void OnToggleThumbnailSection();
    void OnUpdateToggleThumbnailSection(CCmdUI* ui);
    void OnUpdateAutoFit(CCmdUI* ui);
    // Flip and Rotate also for a picture whose settings could not be read,
    // to say why it is not turned.
    void OnTurn(UINT id);
    void OnUpdateTurn(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    CQzThumbnailListItem* SelectedItem() const;
    void ShowText(int32_t mode);

    int32_t mode_ = kNothingSelected;
    static CCameraImageView* activeView_;
};
