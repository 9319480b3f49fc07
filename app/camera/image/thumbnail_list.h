// The thumbnails of the camera image window: one CQzThumbnailListItem per
// received image (its 80 x 80 preview, its paths, its settings record) and
// the strip that shows them, on the program's list control.
#pragma once

#include <cstdint>
#include <string>

#include "Vorlat/VorlatDataDestination.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "app/core/record/image_record.h"
#include "app/shell/controls/qz_list_box.h"
#include "app/shell/controls/qz_list_item.h"

class CVorlatFilterQRV;
class IVorlatFilterChain;
class IVorlatManager;
struct CDevelopParams;

inline constexpr int32_t kThumbnailSide = 80;

// 88 wide, 88 + the user-interface font's height high.
SIZE GetThumbnailCellSize();

class CQzThumbnailListItem : public CQzListItem, public IVorlatDataDestination {
    DECLARE_DYNAMIC(CQzThumbnailListItem)
public:
    CQzThumbnailListItem();
    ~CQzThumbnailListItem() override;

    void SetId(uint32_t id) { id_ = id; }
    uint32_t GetId() const { return id_; }
    // Also derives the sidecar's path.
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return path_; }
    const std::string& GetSettingsFilePath() const { return settingsPath_; }

    CImageRecord& GetRecord() { return record_; }
    bool IsCameraRaw() const { return cameraRaw_; }
    void SetCameraRaw(bool raw) { cameraRaw_ = raw; }
    bool AreSettingsLoaded() const { return settingsLoaded_; }
    void SetSettingsLoaded(bool loaded) { settingsLoaded_ = loaded; }
    // 1 after a save of the image, 0 after any adjustment; kept in the sidecar.
    bool IsSaved() const { return saved_; }
    void SetSaved(bool saved) { saved_ = saved; }

    // The preview chain over the record's preview image, on `manager`
    // (the drawing tile manager); null when it could not be built.
    void BuildPreviewChain(IVorlatManager* manager);
    IVorlatFilterChain* GetPreviewChain() const { return chain_; }
    SIZE GetPreviewSize() const { return previewSize_; }
    // The chain's turn and flip follow the record's.
    void UpdateTransform();
    // Writes the ".ipi" sidecar from the record; false when it could not be
    // written, or while the record's settings are not loaded from it. Without
    // `tell` the caller says so (errno keeps the cause).
    bool WriteItemSettings(bool tell = true);

    // CQzListItem
    void Reserved0() override {}
    int Reserved1(int value) override { return value; }
    int Draw(CQzListBox* list, CDC* dc, int reason) override;
    void Paint(CQzListBox* list, HDC dc);

    // IVorlatDataDestination: any change of the preview repaints the cell.
    IVorlatError* VorlatNotify(const IVorlatDataSource* source, int32_t code, void* param) override;

private:
    void DestroyPreviewChain();
    void RepaintCell();
    // The preview of a raw-only file is its mosaic: the demosaic (the size
    // becomes the developed size) and the camera's colours.
    IVorlatError* AppendDemosaic(IVorlatManager* manager, CDevelopParams& params, int32_t* width, int32_t* height);
    IVorlatError* AppendColour(IVorlatManager* manager, CDevelopParams& params, CVorlatFilterQRV** appended);

    SIZE previewSize_{};
    uint32_t id_ = 0;
    std::string path_;
    std::string settingsPath_;
    IVorlatFilterChain* chain_ = nullptr;
    // The colour engine of a developed preview, held while its chain lives.
    CVorlatFilterQRVEngine::Pointer colourEngine_;
    CImageRecord record_;
    bool settingsLoaded_ = false;
    bool cameraRaw_ = false;
    bool saved_ = false;
    bool sidecarFailed_ = false;  // the last sidecar write failed and was reported
};

// What the document's vector holds: the pointer, not the item.
class CQzThumbnailListItemPtr {
public:
    explicit CQzThumbnailListItemPtr(CQzThumbnailListItem* item = nullptr) : item_(item) {}
    virtual ~CQzThumbnailListItemPtr() = default;
    CQzThumbnailListItem* Get() const { return item_; }
    CQzThumbnailListItem* operator->() const { return item_; }

private:
    CQzThumbnailListItem* item_;
};

class CQzThumbnailListBox : public CQzListBox {
public:
    // Null for an index outside the strip.
    CQzThumbnailListItem* GetThumbnailItem(int index);

protected:
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKeyUp(UINT key, UINT repeat, UINT flags);
    LRESULT OnNcHitTest(CPoint point);
    DECLARE_MESSAGE_MAP()
};
