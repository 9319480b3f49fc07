// Pictures for the simulated camera, written by the file library's own
// writers, and the check that what arrived loads again.
#pragma once

#include "fileio/tests/test_files.h"
#include "fileio/tests/tiff_test_util.h"

#include <fstream>
#include <string>
#include <vector>

#include "app/camera/kavo_records.h"

namespace camera_test {

// A small picture of the given boundary format (JPEG, TIFF or raw) in the file.
inline bool WritePicture(uint32_t format, const std::string& path)
{
    fileio_test::Store tags;
    tiff_test::Pipeline pipeline;
    int32_t error = 0;
    std::vector<uint8_t> bytes;
    if (format == kKavoFormatRaw) {
        tiff_test::SetCfaPattern(tags.tags, {0, 1, 1, 2});
        tiff_test::SetMakersRaw(tags.tags);
        bytes = tiff_test::Save(pipeline, tags.tags, kFormatRawTiff, tiff_test::MakeImage(64, 40, 24), {}, &error);
    } else if (format == kKavoFormatJpeg) {
        bytes = tiff_test::Save(pipeline, tags.tags, kFormatExifJpeg, tiff_test::MakeImage(32, 48, 32), {}, &error, 3);
    } else {
        bytes = tiff_test::Save(pipeline, tags.tags, kFormatTiff, tiff_test::MakeImage(32, 48, 32), {}, &error);
    }
    EXPECT_EQ(0, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && out.good();
}

// The loader's error for the bytes (0 when they load), and the picture's size.
inline int32_t LoadPicture(const std::vector<uint8_t>& bytes, int32_t* width = nullptr, int32_t* height = nullptr)
{
    tiff_test::Pipeline pipeline;
    fileio_test::Store tags;
    const tiff_test::Loaded loaded = tiff_test::Load(pipeline, bytes, tags.tags);
    if (width)
        *width = loaded.image.width;
    if (height)
        *height = loaded.image.height;
    return loaded.error;
}

}  // namespace camera_test
