// CCameraImageDoc: the one document behind the camera image window. It holds
// every image received from the camera or imported as a received image, one
// thumbnail item each, in the order of receipt (the order of the frame's
// strip), and keeps their list in "Image.lst" in the program folder from one
// run to the next. It keeps the selection and which items hold their full
// image, removes images with their files and opens copies as ordinary image
// documents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/camera_images/image_list.h"
#include "app/core/camera_images/loaded_history.h"
#include "app/core/document/image_doc_host.h"
#include "app/camera/image/thumbnail_list.h"
#include "app/shell/frame/palette_target.h"
#include "clx/document.h"

class CCameraImageFrame;
class CCameraImageView;

// The settings the camera image window reads.
inline constexpr uint32_t kSettingAutoRemoveThumbnail = 1043;
inline constexpr uint32_t kSettingNextImageSettings = 1044;
inline constexpr uint32_t kSettingThumbnailFolder = 1046;
inline constexpr uint32_t kSettingTempFolder = 1051;
inline constexpr uint32_t kSettingConfirmDelete = 1052;
inline constexpr uint32_t kSettingOpenExternalPath = 1049;
inline constexpr uint32_t kSettingNextImageSettingsFile = 1053;
inline constexpr uint32_t kSettingNextThumbnailId = 1058;
inline constexpr uint32_t kSettingLastThumbnail = 1107;
inline constexpr uint32_t kSettingThumbnailSectionOpen = 1138;
inline constexpr uint32_t kSettingShootingSectionOpen = 1139;

// The document's commands.
inline constexpr UINT kCmdSelectAllThumbnails = 32841;
inline constexpr UINT kCmdDeselectAllThumbnails = 32920;
inline constexpr UINT kCmdRemoveSelectedThumbnails = 32808;
inline constexpr UINT kCmdRemoveAllThumbnails = 32809;
inline constexpr UINT kCmdCreateThumbnailCopy = 32779;

class CCameraImageDoc : public CDocument, public IPaletteTargetSource {
    DECLARE_DYNCREATE(CCameraImageDoc)
public:
    CCameraImageDoc() = default;
    ~CCameraImageDoc() override;

    // "Image.lst" in the program folder; tests give their own folder.
    static std::string GetImageListPath();
    static void SetImageListFolder(const std::string& folder);
    // The template through which copies open as image documents.
    static void SetCopyTemplate(CDocTemplate* tmpl);

    BOOL OnNewDocument() override;
    void OnCloseDocument() override;
    BOOL SaveModified() override { return TRUE; }
    void SetModifiedFlag(BOOL modified = TRUE) override;

    void ReadImageList();
    // Rewrites "Image.lst"; false (and the old list kept) when that failed.
    bool WriteImageList();
    // data/size: the image in memory, or null/0 to read it from `path`.
    // False when the image could not be opened, or when "Image.lst" is there
    // but cannot be read whole (no id is safe to give): nothing added,
    // nothing written.
    bool AddReceivedImage(const void* data, uint32_t size, const std::string& path, bool notify);
    void DeleteItem(int index, bool rewrite);
    bool EnsureImageLoaded(CQzThumbnailListItem* item, bool partOfRun);
    void ReadItemSettings(CQzThumbnailListItem* item);
    // The item's settings, read again when an earlier read did not get them
    // whole; false while its sidecar cannot be read.
    bool HasItemSettings(CQzThumbnailListItem* item);
    // Says that these pictures' settings could not be read (one message,
    // naming each sidecar) and that they are not shown, saved or changed.
    void ReportSettingsNotRead(const std::vector<CQzThumbnailListItem*>& items);

    void SetSelection(int count, int index);
    // 0 nothing, 1 one (the item given), 2 several.
    int32_t GetSelection(CQzThumbnailListItem** item) const;
    bool GetSelectedItem(int n, CQzThumbnailListItem** item, bool allItems);

    // What the main frame hands the palettes and lets them change: the one
    // selected image, or the records of the selected thumbnails. A sidecar
    // written for changed settings marks its image unsaved.
    void GetPaletteTarget(PaletteTargetKind* kind, CImageRecord** record) override;
    bool GetSelectedImageSettings(int n, CImageRecord** record, bool byIndex) override;
    bool SaveSelectedImageSettings(int n) override;
    // Flip and Rotate over several thumbnails: each selected record turned,
    // its cell redrawn and its sidecar written; the sidecars that could not
    // be written are said in one message.
    void TurnSelectedImages(const std::function<void(CImageRecord&)>& turn);
    void SelectLastItem();
    void CreateCopy(int index);
    // File Save and Save As: the one selected image through the save
    // dialog, or several under the dialog's numbered names.
    void SaveSelectedImages();

    int GetItemCount() const { return static_cast<int>(items_.size()); }
    CQzThumbnailListItem* GetItem(int index) const;
    // The strip lets go of an item (the frame removed it).
    const std::string& GetTitleText() const { return titleText_; }
    const std::string& GetSecondCaption() const { return secondCaption_; }
    const camimg::CLoadedImageHistory& GetHistory() const { return history_; }

    CCameraImageFrame* GetFrame() const;
    CCameraImageView* GetView() const;

protected:
    void OnSelectAll();
    void OnUpdateSelectAll(CCmdUI* ui);
    void OnDeselectAll();
    void OnUpdateDeselectAll(CCmdUI* ui);
    void OnRemoveSelected();
    void OnUpdateRemoveSelected(CCmdUI* ui);
    void OnRemoveAll();
    void OnUpdateRemoveAll(CCmdUI* ui);
    void OnCreateCopy();
    void OnUpdateCreateCopy(CCmdUI* ui);
    void OnUpdateSave(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    int SelectedCount() const;
    // The n-th selected item (or item of the list) whose settings are read.
    CQzThumbnailListItem* NthItemWithSettings(int n, bool allItems);
    std::vector<CQzThumbnailListItem*> SelectedItemsWithoutSettings();
    // Frees one full image when ten or more other items hold theirs.
    void ReleaseOneImage(int selected);
    void SaveOneImage(CQzThumbnailListItem* item);
    void SaveSeveralImages(const std::vector<int>& selected);
    // Develops (or, as raw data, writes with its settings) the item's image
    // as the dialog chose; the engine's result.
    int32_t SaveItem(CQzThumbnailListItem* item, const SaveAsRequest& choice, const std::string& path);
    void ShowSaveFailure(int32_t result, const SaveAsRequest& choice, const std::string& path);
    // A successful save marks the image saved and rewrites its sidecar.
    void MarkSaved(CQzThumbnailListItem* item);
    void HandOffSavedFiles(const SaveAsRequest& choice, const std::vector<std::string>& paths);

    std::vector<CQzThumbnailListItemPtr> items_;
    std::string titleText_;
    std::string secondCaption_;
    int32_t selectionState_ = 0;
    CQzThumbnailListItem* selected_ = nullptr;
    camimg::CLoadedImageHistory history_;
    // "Image.lst" was read whole (or was not there): a rewrite may start
    // from the items. Else it starts from the list on disk, less removed_.
    bool listWhole_ = true;
    std::vector<camimg::ImageListEntry> removed_;
    // The user was told that no picture is added while the list cannot be
    // read, and no read has succeeded since.
    bool toldIdsUnknown_ = false;
};
