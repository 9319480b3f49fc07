/*
 * Runs the "Storage" page, which has four label and drop-list rows: image type, data format,
 * compression and image size. OnCapabilityChanged reads the source and uses camctl::StorageViewOf
 * to turn the camera's data format, compression and RAW lossless setting into what the two linked
 * lists show. The compression list is refilled to match the data format shown. Choosing a data
 * format writes the format and, where StorageWriteFor asks, a compression. m_busy is set during
 * that write so notifications are ignored, and afterwards the page rereads everything with
 * capability 0. The format and compression entries use their string ids as item data, which the
 * four helpers below translate to and from camctl's entries.
 */
#include "app/camera/control/page_camera_storage.h"

#include <algorithm>
#include <iterator>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/control/page_rules.h"
#include "app/shell/preferences/page_metrics.h"
#include "clx/msgmap.h"

using namespace camctl;

namespace {

// Row labels in the order of the rows table in OnCreate.
constexpr UINT kLabels[] = {9452, 9441, 9446, 9463};

// The lists' texts; the data format and compression entries carry them as data.
constexpr UINT kColor = 9453;
constexpr UINT kBlackAndWhite = 9454;
constexpr UINT kRaw = 9445;
constexpr UINT kTiffRgb = 9443;
constexpr UINT kTiffYCbCr = 9444;
constexpr UINT kJpeg = 9442;
constexpr UINT kFine = 9449;
constexpr UINT kNormal = 9448;
constexpr UINT kBasic = 9447;
constexpr UINT kNone = 9476;
constexpr UINT kLossless = 9477;
constexpr UINT kMedium = 9464;
constexpr UINT kLarge = 9465;

constexpr uint32_t kCapImageType = 0x26;
constexpr uint32_t kCapDataFormat = 0x810f;
constexpr uint32_t kCapCompression = 0x8110;
constexpr uint32_t kCapRawLossless = 0x8158;
constexpr uint32_t kCapImageSize = 0x8157;

// Gives the string id that is also the list item's data. Jpeg, and any value not named, falls
// through to kJpeg.
UINT FormatText(DataFormatEntry format)
{
    switch (format) {
    case DataFormatEntry::Raw: return kRaw;
    case DataFormatEntry::TiffRgb: return kTiffRgb;
    case DataFormatEntry::TiffYCbCr: return kTiffYCbCr;
    case DataFormatEntry::Jpeg: break;
    }
    return kJpeg;
}

// The reverse of FormatText; any data it does not know, such as the data of an empty selection,
// reads as Jpeg.
DataFormatEntry FormatOf(int data)
{
    switch (data) {
    case kRaw: return DataFormatEntry::Raw;
    case kTiffRgb: return DataFormatEntry::TiffRgb;
    case kTiffYCbCr: return DataFormatEntry::TiffYCbCr;
    default: return DataFormatEntry::Jpeg;
    }
}

UINT CompressionText(CompressionEntry entry)
{
    switch (entry) {
    case CompressionEntry::Fine: return kFine;
    case CompressionEntry::Normal: return kNormal;
    case CompressionEntry::Basic: return kBasic;
    case CompressionEntry::None: return kNone;
    case CompressionEntry::Lossless: break;
    }
    return kLossless;
}

// kNone and any unknown data both map to None.
CompressionEntry CompressionOf(int data)
{
    switch (data) {
    case kFine: return CompressionEntry::Fine;
    case kNormal: return CompressionEntry::Normal;
    case kBasic: return CompressionEntry::Basic;
    case kLossless: return CompressionEntry::Lossless;
    default: return CompressionEntry::None;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CPageCameraStorage, CCameraPage)
    ON_WM_CREATE()
    ON_CBN_SELCHANGE(CPageCameraStorage::kImageTypeId, OnSelChangeImageType)
    ON_CBN_SELCHANGE(CPageCameraStorage::kDataFormatId, OnSelChangeDataFormat)
    ON_CBN_SELCHANGE(CPageCameraStorage::kCompressionId, OnSelChangeCompression)
    ON_CBN_SELCHANGE(CPageCameraStorage::kImageSizeId, OnSelChangeImageSize)
END_MESSAGE_MAP()

SIZE CPageCameraStorage::MeasureLayout(HDC dc)
{
    const PageMetrics m;
    m_labelWidth = WidestText(dc, kLabels, std::size(kLabels));
    // All four lists share one width, so it must fit every text any of them can show.
    const UINT entries[] = {kColor, kBlackAndWhite, kRaw,  kTiffRgb, kTiffYCbCr, kJpeg,  kFine,
                            kNormal, kBasic,        kNone, kLossless, kMedium,   kLarge};
    m_controlWidth = WidestText(dc, entries, std::size(entries)) + m.comboExtra;
    // Four rows with three gaps between them, plus a margin above and below.
    return SIZE{m.margin + m_labelWidth + m.charWidth + m_controlWidth + m.margin,
                2 * m.margin + 4 * m.rowStep + 3 * m.gap};
}

int CPageCameraStorage::OnCreate(CREATESTRUCT*)
{
    if (Default() == -1)
        return -1;
    GetLayoutSize(nullptr);
    const PageMetrics m;
    const int x = ControlX();
    const int fieldY = (m.rowStep - m.rowHeight) / 2;
    const struct {
        UINT label;
        CQzComboBox* list;
        UINT id;
    } rows[] = {
        {kLabels[0], &m_imageType, kImageTypeId},
        {kLabels[1], &m_dataFormat, kDataFormatId},
        {kLabels[2], &m_compression, kCompressionId},
        {kLabels[3], &m_imageSize, kImageSizeId},
    };
    int y = m.margin;
    for (const auto& row : rows) {
        // The first label or list that fails to be created stops creation with -1.
        if (!AddRowLabel(row.label, y, m.rowStep) || !AddDropList(*row.list, x, y + fieldY, m_controlWidth, 4, row.id))
            return -1;
        y += m.rowStep + m.gap;
    }
    // Image type entries carry the camera's values: 2 for colour, 1 for black and white.
    m_imageType.AddStringId(kColor, 2);
    m_imageType.AddStringId(kBlackAndWhite, 1);
    // Data format entries are added with -1 and then found by their text ids through FormatText
    // and FormatOf.
    for (UINT text : {kRaw, kTiffRgb, kTiffYCbCr, kJpeg})
        m_dataFormat.AddStringId(text, -1);
    m_imageSize.AddStringId(kMedium, 1);
    m_imageSize.AddStringId(kLarge, 2);
    return 0;
}

void CPageCameraStorage::FillCompressions()
{
    // Reads the data format list's current selection, so the format must be selected before this
    // is called. JPEG offers Fine, Normal and Basic; every other format offers None and Lossless.
    m_compression.ResetContent();
    for (CompressionEntry entry : CompressionEntriesFor(FormatOf(m_dataFormat.GetSelectedData())))
        m_compression.AddStringId(CompressionText(entry), -1);
}

void CPageCameraStorage::OnCapabilityChanged(uint32_t capability, int32_t)
{
    // The busy check comes first, so notifications raised during the page's own data format write
    // are dropped.
    if (m_busy || !m_hWnd)
        return;
    COrlaKavoSource* source = RefreshSource();
    if (!source)
        return;
    CKavoSourceHold hold(*source);
    if (Concerns(capability, kCapImageType)) {
        m_imageType.SelectByData(source->GetImageType());
        m_imageType.EnableWindow(source->CanSet(kCapImageType));
    }
    // Data format, compression and RAW lossless are handled together because the one view depends
    // on all three; capability 0 refreshes them too.
    if (capability == 0 || capability == kCapDataFormat || capability == kCapCompression ||
        capability == kCapRawLossless) {
        const bool hasLossless = source->HasCapability(kCapRawLossless);
        // The RAW lossless value is read only when the camera has that capability; otherwise it
        // counts as false.
        const StorageView view = StorageViewOf(source->GetDataFormat(), source->GetCompression(), hasLossless,
                                               hasLossless && source->GetRawCompression());
        // The order matters: select the format, refill the compression list for it, then select
        // the compression. For example, data format 1 with compression 2 shows JPEG with Fine,
        // Normal and Basic, selects Normal and enables the list.
        m_dataFormat.SelectByData(static_cast<int>(FormatText(view.format)));
        FillCompressions();
        m_compression.SelectByData(static_cast<int>(CompressionText(view.compression)));
        m_compression.EnableWindow(view.compressionEnabled);
    }
    if (Concerns(capability, kCapImageSize)) {
        // Without the image size capability the list shows its first entry, Medium, and is
        // disabled.
        if (source->HasCapability(kCapImageSize)) {
            m_imageSize.SelectByData(source->GetImageSize());
            m_imageSize.EnableWindow(source->CanSet(kCapImageSize));
        } else {
            m_imageSize.SetCurSel(0);
            m_imageSize.EnableWindow(FALSE);
        }
    }
}

void CPageCameraStorage::OnSelChangeImageType()
{
    if (COrlaKavoSource* source = HandlerSource())
        Report(source->SetImageType(static_cast<uint16_t>(m_imageType.GetSelectedData())));
}

void CPageCameraStorage::OnSelChangeDataFormat()
{
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    const DataFormatEntry format = FormatOf(m_dataFormat.GetSelectedData());
    // The compression still shown may be a RAW entry; StorageWriteFor then writes Fine (3) for
    // JPEG.
    const CompressionEntry shown = CompressionOf(m_compression.GetSelectedData());
    const StorageWrite write = StorageWriteFor(format, shown);
    m_busy = true;
    int32_t result = 0;
    {
        CKavoSourceHold hold(*source);
        result = source->SetDataFormat(write.dataFormat);
        // The compression is written only after the data format write succeeds, and only when it
        // is nonzero; RAW returns {2, 0}, so only the format is written.
        if (result == 0 && write.compression != 0)
            result = source->SetCompression(write.compression);
    }
    m_busy = false;
    // Runs after m_busy is cleared so this refresh is not skipped. It rereads every list,
    // including the compression list refilled for the new format.
    OnCapabilityChanged(0, 1);
    Report(result);
}

void CPageCameraStorage::OnSelChangeCompression()
{
    COrlaKavoSource* source = HandlerSource();
    if (!source)
        return;
    // JPEG entries write camera compression values 1 to 3; the two RAW entries switch RAW lossless
    // compression off or on.
    switch (CompressionOf(m_compression.GetSelectedData())) {
    case CompressionEntry::Basic: Report(source->SetCompression(1)); break;
    case CompressionEntry::Normal: Report(source->SetCompression(2)); break;
    case CompressionEntry::Fine: Report(source->SetCompression(3)); break;
    case CompressionEntry::None: source->SetRawCompression(false); break;
    case CompressionEntry::Lossless: source->SetRawCompression(true); break;
    }
}

void CPageCameraStorage::OnSelChangeImageSize()
{
    if (COrlaKavoSource* source = HandlerSource())
        Report(source->SetImageSize(static_cast<uint16_t>(m_imageSize.GetSelectedData())));
}
