/*
 * Implements the window-free page rules. The list builders filter and order the camera's values. A
 * flag test decides whether flash sync is enabled. Two mappings convert in each direction between
 * the camera's data format and compression codes and the storage page's list entries. Every
 * function depends only on its arguments.
 */
#include "app/camera/control/page_rules.h"

#include <algorithm>

namespace camctl {

namespace {

// A linear search, which is enough for lists of a few camera values.
bool Lists(const std::vector<uint16_t>& list, uint16_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::vector<uint16_t> ExposureModeEntries(const std::vector<uint16_t>& cameraList)
{
    std::vector<uint16_t> entries;
    for (uint16_t mode : cameraList)
        if (mode >= 1 && mode <= 4 && !Lists(entries, mode))
            entries.push_back(mode);
    return entries;
}

std::vector<uint16_t> FlashSyncEntries(const std::vector<uint16_t>& cameraList)
{
    std::vector<uint16_t> entries;
    // The order comes from this fixed sequence, not from the camera's list, and a duplicate in the
    // camera's list cannot add an entry twice.
    for (uint16_t mode : {1, 2, 6, 3, 4, 5})
        if (Lists(cameraList, mode))
            entries.push_back(mode);
    return entries;
}

bool FlashSyncEnabled(uint32_t attributeFlags, uint16_t capability810A)
{
    return (attributeFlags & 0x20) == 0 && capability810A != 3;
}

std::vector<uint16_t> WhiteBalanceEntries(uint32_t presets)
{
    std::vector<uint16_t> entries = {1};
    // At most five presets are added: presets 0 gives only Auto and the lights, while 7 gives 8 to
    // 12.
    for (uint32_t i = 0; i < presets && i < 5; ++i)
        entries.push_back(static_cast<uint16_t>(8 + i));
    for (uint16_t light : {4, 6, 7, 2, 3, 5})
        entries.push_back(light);
    return entries;
}

StorageView StorageViewOf(uint16_t dataFormat, uint16_t compression, bool hasRawLossless, bool rawLossless)
{
    StorageView view;
    // Format 1 with compression 1 to 3 is JPEG, 4 is TIFF RGB, 5 is TIFF YCbCr, and format 2 is
    // RAW. Any other pair keeps the defaults: Raw and None, with the compression list disabled.
    if (dataFormat == 1 && compression >= 1 && compression <= 3) {
        view.format = DataFormatEntry::Jpeg;
        view.compressionEnabled = true;
        view.compression = compression == 1   ? CompressionEntry::Basic
                           : compression == 2 ? CompressionEntry::Normal
                                              : CompressionEntry::Fine;
    } else if (dataFormat == 1 && compression == 4) {
        view.format = DataFormatEntry::TiffRgb;
    } else if (dataFormat == 1 && compression == 5) {
        view.format = DataFormatEntry::TiffYCbCr;
    } else if (dataFormat == 2) {
        view.format = DataFormatEntry::Raw;
        // A RAW compression choice is offered only when the camera has RAW lossless compression.
        view.compressionEnabled = hasRawLossless;
        view.compression = hasRawLossless && rawLossless ? CompressionEntry::Lossless : CompressionEntry::None;
    }
    return view;
}

std::vector<CompressionEntry> CompressionEntriesFor(DataFormatEntry format)
{
    if (format == DataFormatEntry::Jpeg)
        return {CompressionEntry::Fine, CompressionEntry::Normal, CompressionEntry::Basic};
    return {CompressionEntry::None, CompressionEntry::Lossless};
}

StorageWrite StorageWriteFor(DataFormatEntry format, CompressionEntry shownCompression)
{
    switch (format) {
    case DataFormatEntry::Jpeg:
        if (shownCompression == CompressionEntry::Basic)
            return {1, 1};
        if (shownCompression == CompressionEntry::Normal)
            return {1, 2};
        // None, Lossless and Fine all write compression 3.
        return {1, 3};
    case DataFormatEntry::TiffRgb: return {1, 4};
    case DataFormatEntry::TiffYCbCr: return {1, 5};
    case DataFormatEntry::Raw: break;
    }
    // RAW writes data format 2, and the compression 0 means no compression write.
    return {2, 0};
}

}  // namespace camctl
