// CPageCameraStorage ("Storage"): how the camera stores its pictures: colour
// or black and white, the data format with its compression, the image size.
#pragma once

#include "app/camera/control/camera_page.h"
#include "app/shell/controls/qz_combo_box.h"

class CPageCameraStorage : public CCameraPage {
public:
    static constexpr UINT kImageTypeId = 1177;
    static constexpr UINT kDataFormatId = 1175;
    static constexpr UINT kCompressionId = 1176;
    static constexpr UINT kImageSizeId = 1248;

    using CCameraPage::CCameraPage;
    UINT GetTitleId() const override { return 9440; }
    // Skipped while the page itself writes the data format.
    void OnCapabilityChanged(uint32_t capability, int32_t flag) override;

    CQzComboBox& ImageTypeList() { return m_imageType; }
    CQzComboBox& DataFormatList() { return m_dataFormat; }
    CQzComboBox& CompressionList() { return m_compression; }
    CQzComboBox& ImageSizeList() { return m_imageSize; }

protected:
    int OnCreate(CREATESTRUCT* cs);
    void OnSelChangeImageType();
    void OnSelChangeDataFormat();
    void OnSelChangeCompression();
    void OnSelChangeImageSize();
    DECLARE_MESSAGE_MAP()

private:
    SIZE MeasureLayout(HDC dc) override;
    // Refills the compression list for the data format shown.
    void FillCompressions();

    CQzComboBox m_imageType;
    CQzComboBox m_dataFormat;
    CQzComboBox m_compression;
    CQzComboBox m_imageSize;
    bool m_busy = false;
};
