#include "app/shell/program/install/camera_curve_sample_install.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Vorlat/VorlatManager.h"
#include "app/core/camera_sample/camera_curve_sample.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/save/develop_save.h"
#include "fileio/VorlatTagControl.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "port/port.h"

namespace shell {

namespace {

constexpr TagId kTagMake = 0x10F;
constexpr int32_t kDevelopedColorSpace = 33;
// Twice the preview's side: the sample is reduced into it as any image is.
constexpr int32_t kChartWidth = 2 * qz::kCameraCurveSampleSide;
constexpr int32_t kChartHeight = kChartWidth * 2 / 3;
// The sample's pixels fit the preview (well under a MiB at 16 bits a
// channel); with its tags and a profile it may carry, no more than this.
constexpr uint64_t kSampleMaxBytes = kProfileFileMaxBytes + (uint64_t{1} << 20);

constexpr uint16_t kPatches[12][3] = {
    {29555, 21074, 17476}, {49858, 38550, 33410}, {25186, 31354, 40349}, {22359, 27756, 17219},
    {54998, 32382, 11308}, {20560, 23387, 42662}, {49601, 23130, 25443}, {40349, 48316, 16448},
    {14392, 15677, 38550}, {17990, 38036, 18761}, {44975, 13878, 15420}, {59367, 51143, 7967},
};

bool Failed(IVorlatError* err)
{
    if (!err)
        return false;
    err->Destroy();
    return true;
}

// Colour patches over a grey ramp: the camera curve shows on every tone.
std::vector<uint8_t> ChartRows()
{
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(kChartWidth) * kChartHeight * 6);
    const int32_t rampTop = kChartHeight * 2 / 3;
    for (int32_t y = 0; y < kChartHeight; ++y) {
        for (int32_t x = 0; x < kChartWidth; ++x) {
            uint16_t rgb[3];
            if (y >= rampTop) {
                rgb[0] = rgb[1] = rgb[2] = static_cast<uint16_t>(65535 * x / (kChartWidth - 1));
            } else {
                const int32_t patch = std::min(y * 2 / rampTop, 1) * 6 + std::min(x * 6 / kChartWidth, 5);
                std::memcpy(rgb, kPatches[patch], sizeof rgb);
            }
            for (uint16_t v : rgb) {
                bytes.push_back(static_cast<uint8_t>(v));
                bytes.push_back(static_cast<uint8_t>(v >> 8));
            }
        }
    }
    return bytes;
}

bool SetTag(IVorlatTagControl* tags, TagId tag, uint32_t type, const void* data, uint32_t bytes)
{
    return !Failed(tags->AddTag(tag)) && !Failed(tags->SetTagValue(tag, type, bytes, data, 0));
}

}  // namespace

bool WriteCameraCurveSampleFile(const std::string& folder, bool* unread)
{
    *unread = false;
    char path[MAX_PATH] = "";
    if (!qz::BuildCameraCurveSamplePath(folder, path, sizeof path))
        return false;
    // Only a file that is not there is made: one that could not be read whole
    // may be the user's own sample.
    std::vector<uint8_t> existing;
    const port::WholeFileRead read = port::ReadWholeFile(path, &existing, kSampleMaxBytes);
    *unread = read != port::WholeFileRead::kAbsent && read != port::WholeFileRead::kRead;
    if (read != port::WholeFileRead::kAbsent)
        return true;

    char temporary[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, temporary);
    _VorlatFile pageFile{};
    std::snprintf(pageFile.path, sizeof pageFile.path, "%sCamCurvePage%lu.tmp", temporary,
                  static_cast<unsigned long>(::GetCurrentProcessId()));
    IVorlatManager* manager = nullptr;
    if (Failed(IVorlatManager::CreateManager(&manager, pageFile, 1 << 24, 65536, 0)) || !manager)
        return false;
    IVorlatManager* engineManager = GetImageManager();
    SetImageManager(manager);
    IVorlatTagControl* tags = nullptr;
    IVorlatImage* image = nullptr;
    const char make[] = "KORVA";
    const char model[] = "KORVA M4X";
    const int32_t kind = kFileKindRaw;
    bool ok = !Failed(IVorlatTagControl::CreateTagControl(&tags)) && tags &&
              SetTag(tags, kTagMake, kTagTypeText, make, sizeof make) &&
              SetTag(tags, kTagModel, kTagTypeText, model, sizeof model) &&
              SetTag(tags, kTagFileKind, kTagTypeLongs, &kind, sizeof kind) &&
              !Failed(manager->CreateImage(&image, 0)) && image &&
              !Failed(image->SetColorSpace(kDevelopedColorSpace)) &&
              !Failed(image->SetSize(kChartWidth, kChartHeight));
    if (ok) {
        std::vector<uint8_t> rows = ChartRows();
        const RECT all = {0, 0, kChartWidth, kChartHeight};
        ok = !Failed(image->SetData(rows.data(), kChartWidth * 6, all));
    }
    if (ok) {
        CDevelopParams params;
        params.source = image;
        params.tags = tags;
        params.cameraModel = static_cast<int16_t>(GetCameraModelCode(tags));
        // The one writer of the sample: a failed write leaves no file.
        ok = SaveReducedRawCopy(&params, path, qz::kCameraCurveSampleSide, qz::kCameraCurveSampleSide) == 0;
    }
    if (image)
        image->Destroy();
    if (tags)
        tags->Destroy();
    SetImageManager(engineManager);
    manager->Destroy();
    return ok;
}

}  // namespace shell
