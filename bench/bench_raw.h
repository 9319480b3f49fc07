// A raw file of the camera for the benchmarks: the maker's tags, the colour
// filters' layout and the mosaic's samples, written through our own saver.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/tools/command.h"
#include "fileio/VorlatTagControl.h"

namespace bench {

// Each tag is added before its value is set. The text count includes the terminating null, so
// "KORVA" is stored as 6 bytes.
inline void SetRawText(IVorlatTagControl* tags, TagId tag, const char* text)
{
    benchcmd::Check(tags->AddTag(tag), "tag");
    benchcmd::Check(tags->SetTagValue(tag, kTagTypeText, static_cast<uint32_t>(std::strlen(text) + 1), text, 0), "tag");
}

// `sample(x, y)`: the 12-bit value at a mosaic position. sharpening: the
// camera's sharpening tag (0 to 3; 2 and 3 ask for sharpening), none when negative.
inline void WriteCameraRaw(const std::string& path, int32_t width, int32_t height,
                           const std::function<uint16_t(int32_t, int32_t)>& sample, int32_t sharpening = -1)
{
    IVorlatTagControl* tags = nullptr;
    benchcmd::Check(IVorlatTagControl::CreateTagControl(&tags), "tags");
    SetRawText(tags, 0x10F, "KORVA");
    SetRawText(tags, 0x110, "KORVA M4X");
    const uint8_t cfa[8] = {0, 2, 0, 2, 0, 1, 1, 2};
    benchcmd::Check(tags->AddTag(0xA302), "tag");
    benchcmd::Check(tags->SetTagValue(0xA302, kTagTypeBytes, sizeof cfa, cfa, 0), "tag");
    const int32_t raw = 32;
    benchcmd::Check(tags->AddTag(0x80004), "tag");
    benchcmd::Check(tags->SetTagValue(0x80004, kTagTypeLongs, 4, &raw, 0), "tag");
    // A negative sharpening leaves the tag out of the file entirely, rather than writing a value.
    if (sharpening >= 0) {
        benchcmd::Check(tags->AddTag(0x80006), "tag");
        benchcmd::Check(tags->SetTagValue(0x80006, kTagTypeLongs, 4, &sharpening, 0), "tag");
    }

    IVorlatManager* manager = benchcmd::OpenManager();
    IVorlatImage* image = nullptr;
    benchcmd::Check(manager->CreateImage(&image, kVorlatUsageKeep), "image");
    benchcmd::Check(image->SetColorSpace(64), "colour space");
    benchcmd::Check(image->SetSize(width, height), "size");
    // Samples are filled and handed over 64 rows at a time, so only width × 64 values are held at
    // once. The last band is shorter: for a height of 1324, it starts at row 1280 and holds 44
    // rows.
    constexpr int32_t kBand = 64;
    std::vector<uint16_t> band(static_cast<size_t>(width) * kBand);
    for (int32_t top = 0; top < height; top += kBand) {
        const int32_t rows = std::min(kBand, height - top);
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < width; ++x)
                band[static_cast<size_t>(y) * width + x] = sample(x, top + y);
        // The stride is width * 2 bytes because each sample is a uint16_t. The rectangle places
        // the band at rows top to top + rows.
        benchcmd::Check(image->SetData(band.data(), width * 2, RECT{0, top, width, top + rows}), "pixels");
    }
    IVorlatFileStream* out = benchcmd::FileStream(path);
    IVorlatSave* save = nullptr;
    benchcmd::Check(IVorlatSave::CreateSave(&save), "saver");
    // The tag control is attached together with the stream, so the maker, model and filter tags go
    // into the saved raw file.
    benchcmd::Check(save->AttachStream(out, tags, kFormatRawTiff, 0), "create");
    benchcmd::Check(save->BeginSave(image, nullptr, 0), "begin save");
    benchcmd::RunToEnd(save, "save");
    // Objects are released after the save has run, ending with the manager and then the tag
    // control.
    save->DetachStream();
    save->Destroy();
    out->Destroy();
    image->Destroy();
    manager->Destroy();
    tags->Destroy();
}

}  // namespace bench
