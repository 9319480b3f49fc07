// The camera pages' rules that do not need a window: which of the camera's
// values a list offers and in what order, when a list is enabled, and how
// the storage page's two lists stand for data format and compression.
#pragma once

#include <cstdint>
#include <vector>

namespace camctl {

// Exposure modes 1 to 4 that the camera lists, in the camera's order.
std::vector<uint16_t> ExposureModeEntries(const std::vector<uint16_t>& cameraList);
// Flash sync modes the camera lists, always in the order 1, 2, 6, 3, 4, 5.
std::vector<uint16_t> FlashSyncEntries(const std::vector<uint16_t>& cameraList);
// The flash sync list is enabled unless capability 0x35's attribute flags
// hold 0x20 or capability 0x810a reads 3.
bool FlashSyncEnabled(uint32_t attributeFlags, uint16_t capability810A);
// White balance values: Auto, the presets (one "Preset" 8, or 8 to 12 as
// far as `presets` reaches), then the light sources.
std::vector<uint16_t> WhiteBalanceEntries(uint32_t presets);

// The storage page's lists.
enum class DataFormatEntry { Raw, TiffRgb, TiffYCbCr, Jpeg };
enum class CompressionEntry { Fine, Normal, Basic, None, Lossless };

struct StorageView {
    DataFormatEntry format = DataFormatEntry::Raw;
    CompressionEntry compression = CompressionEntry::None;
    bool compressionEnabled = false;
};
// What the lists show for the camera's data format (1 processed, 2 raw),
// compression, and RAW lossless compression when the camera has it.
StorageView StorageViewOf(uint16_t dataFormat, uint16_t compression, bool hasRawLossless, bool rawLossless);
// The compression entries a data format offers, in list order.
std::vector<CompressionEntry> CompressionEntriesFor(DataFormatEntry format);

// What choosing a data format writes: the data format, then (0: nothing)
// the compression. JPEG keeps the chosen JPEG compression, Fine otherwise.
struct StorageWrite {
    uint16_t dataFormat;
    uint16_t compression;
};
StorageWrite StorageWriteFor(DataFormatEntry format, CompressionEntry shownCompression);

}  // namespace camctl
