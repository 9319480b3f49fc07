/*
 * Builds the ".ipi" path beside an image, encodes settings into the sidecar's bytes and decodes
 * them back, and reads or writes the file whole. Encoding and decoding both go through a
 * CQzImageProcSet filled from the settings. The settings are changed only once the container has
 * decoded within the given bytes.
 */
#include "app/core/camera_images/sidecar_file.h"

#include <climits>
#include <cstdio>

#include "app/core/procset/image_proc_set.h"
#include "app/core/procset/record_settings.h"
#include "port/port.h"

namespace camimg {

std::string SidecarPath(std::string_view imagePath)
{
    // For "D:\Thumb\a.b.xqv" the last separator is at 8 and the last dot at 12, so the name keeps
    // its inner dot and becomes "D:\Thumb\a.b.ipi".
    const size_t separator = imagePath.find_last_of("\\/:");
    const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const size_t dot = imagePath.rfind('.');
    std::string path(imagePath);
    if (dot == std::string_view::npos || dot < nameStart)
        return path + ".ipi";
    return path.substr(0, dot) + ".ipi";
}

std::vector<uint8_t> EncodeSidecar(CQzRecordSettings& settings, bool saved)
{
    CQzImageProcSet set;
    settings.FillProcSet(set);
    const int32_t size = set.GetSize();
    // The buffer is two bytes longer than the blob, both zero: the first stays the terminating 0
    // and the last takes the flag. A size of 0 or less gives just these two bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(size > 0 ? size : 0) + 2, 0);
    if (size > 0)
        set.GetData(bytes.data(), size);
    bytes.back() = saved ? 1 : 0;
    return bytes;
}

SidecarContents DecodeSidecar(const uint8_t* data, size_t size, CQzRecordSettings& settings, int32_t width,
                              int32_t height)
{
    SidecarContents contents;
    // Sizes past INT32_MAX are refused, so the cast below cannot wrap.
    if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX))
        return contents;
    CQzImageProcSet set;
    settings.FillProcSet(set);
    const int32_t covered = set.SetDataMasked(data, static_cast<int32_t>(size), width, height);
    // A covered count past the given size counts as nothing decoded, and the settings stay as they
    // were because TakeFromProcSet is not reached.
    if (covered <= 0 || static_cast<size_t>(covered) > size)
        return contents;
    settings.TakeFromProcSet(set);
    contents.blobLength = covered;
    // The flag sits one past the terminating 0. For a 100-byte blob it is byte 101, so the file
    // needs 102 bytes and a 101-byte file reads as not saved.
    const size_t flagAt = static_cast<size_t>(covered) + 1;
    contents.saved = flagAt < size && data[flagAt] != 0;
    return contents;
}

port::WholeFileRead ReadSidecarFile(const char* path, std::vector<uint8_t>* bytes)
{
    return port::ReadWholeFile(path, bytes, kSidecarMaxBytes);
}

bool WriteSidecarFile(const char* path, const std::vector<uint8_t>& bytes, const FileWrite& write)
{
    // Into a new file first: a write that fails keeps the picture's old adjustments.
    port::ReplacingFile out;
    if (!out.Open(path))
        return false;
    // A short count returns before Commit, so the old sidecar is not replaced.
    if (WriteItems(write, bytes.data(), 1, bytes.size(), out.File()) != bytes.size())
        return false;
    return out.Commit();
}

}  // namespace camimg
