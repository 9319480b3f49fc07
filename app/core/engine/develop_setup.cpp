/*
 * Sets up the develop chain's filters from a CDevelopParams: the demosaic filter for raw sources,
 * the camera's sharpening, per-colour unsharp masks and the hue lookup table. DemosaicImage asks
 * MakeDemosaicFilter for a high-quality filter, which ConfigureDemosaic sets up, runs it into a
 * new image and swaps that in as params.source, keeping the raw in params.raw. Settings come from
 * the exposure adjustment when it is switched on and set, and from the file's tags otherwise. Most
 * entry points hold the engine lock; engine error chains are dropped and become false or 0
 * returns.
 */
#include "app/core/engine/develop_setup.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "app/core/demosaic/debayer_hq.h"
#include "app/core/demosaic/debayer_single.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/seams/progress_sink.h"
#include "app/core/engine/white_balance.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/usm.h"
#include "filters/UnsharpMaskFilter.h"
#include "filters/VorlatFilterQRV.h"

namespace {

// The source colour space code that gets a demosaic; a source reporting any other code is passed
// through without one.
constexpr int32_t kRawColorSpace = 64;

// Fractions of the hue circle: where the range starts and ends, and how soft each edge is.
struct HueRange {
    double start, width, end, endWidth;
};

// Colour ranges 1 to 6 as fractions of the hue circle, soft by 1/12 each side.
HueRange RangeOf(int32_t n)
{
    // Start and end in degrees for ranges 1 to 6; range 5 runs from 305 across 0 to 5. For range 1
    // this gives start 5/360 ≈ 0.0139, end 65/360 ≈ 0.1806 and a soft edge of 1/12, that is 30
    // degrees.
    static constexpr int32_t kDegrees[6][2] = {{5, 65}, {125, 185}, {245, 305}, {65, 125}, {305, 5}, {185, 245}};
    // Any other number selects the whole circle, 0 to 1, with no soft edges.
    if (n < 1 || n > 6)
        return {0.0, 0.0, 1.0, 0.0};
    return {kDegrees[n - 1][0] / 360.0, 1.0 / 12.0, kDegrees[n - 1][1] / 360.0, 1.0 / 12.0};
}

bool IsRawFile(const CDevelopParams* params)
{
    // A null params is never raw.
    return params && GetImageFileKind(params->tags) == kFileKindRaw;
}

// A radius below half a pixel becomes one pixel with the power scaled down.
IVorlatError* SetStrength(CUnsharpMaskFilter* filter, double radius, double amount)
{
    IVorlatError* err = nullptr;
    // Radius 0.25 with amount 20 gives radius 1.0 and power 20 × 0.25 × 0.05 = 0.25; radius 2 with
    // the same amount keeps radius 2 and power 1.0.
    const bool small = radius < 0.5;
    // When the radius is refused the power is not set, and that error is returned.
    if (VorlatFailed(&err, kEngineFile, __LINE__, filter->SetRadius(small ? 1.0 : radius, false)))
        return err;
    VorlatFailed(&err, kEngineFile, __LINE__,
                 filter->SetPower(small ? amount * radius * 0.05 : amount * 0.05, false));
    return err;
}

}  // namespace

uint8_t ConfigureDemosaic(CDeBayerBase* filter, const CDevelopParams* params)
{
    CEngineLockHold hold;
    IVorlatError* err = nullptr;
    int32_t colorSpace = 0, width = 0, height = 0;
    // Missing params or source, or an unreadable colour space, is a failure.
    if (!params || !params->source || DropChain(params->source->GetColorSpace(&colorSpace)))
        return 0;
    // A source that is not raw counts as success with the filter disabled, so the chain can keep
    // it in place.
    if (colorSpace != kRawColorSpace) {
        if (filter)
            DropChain(filter->Enable(false, true));
        return 1;
    }
    // The filter and a readable size are needed only for a raw source.
    if (!filter || DropChain(params->source->GetSize(&width, &height)))
        return 0;

    // Only the filter coded "db1g" gets the noise-level parameters, and only with tags; when no
    // level is found the filter keeps its own.
    if (filter->GetFilterCode() == VorlatFourCC("db1g") && params->tags) {
        int32_t level = 0;
        if (GetNoiseLevel(params->cameraModel, GetSensitivityCode(params->tags), &level)) {
            const int32_t parameters[CDeBayerSingleHQ4Filter::kParameterCount] = {level, level, level, 6, 15,
                                                                                  1,     14,    1,     1};
            static_cast<CDeBayerSingleHQ4Filter*>(filter)->SetHQParameters(parameters);
        }
    }

    // The size GetDevelopedImageSize reports is the size made.
    const bool large = IsLargeSensorMosaic(width);
    // The source width decides the output: 4028 wide gives 3008 by 1960, any other width 2000 by
    // 1312.
    const RECT output = {0, 0, large ? 3008 : 2000, large ? 1960 : 1312};
    const RECT sourceRect = {0, 0, width, height};
    // The steps run in order and stop at the first failure, whose error chain is dropped before 0
    // is returned.
    if (VorlatFailed(&err, kEngineFile, __LINE__, filter->SetResample(large, &sourceRect, true)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->SetCropRect(output, &sourceRect, true)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->Enable(true, true)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->SetCurves(12, 12, nullptr, nullptr, nullptr, true))) {
        DropChain(err);
        return 0;
    }

    // Every camera model but 1 gets per-channel 12-bit curves scaled by the as-shot red and blue
    // multipliers.
    if (params->cameraModel != 1) {
        std::unique_ptr<uint16_t[]> tables(new (std::nothrow) uint16_t[3 * 4096]);
        if (!tables) {
            IVorlatError::Add(&err, kEngineFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
            DropChain(err);
            return 0;
        }
        uint16_t* red = tables.get();
        uint16_t* green = red + 4096;
        uint16_t* blue = green + 4096;
        const double redGain = UsableMultiplier(params->asShotRed);
        const double blueGain = UsableMultiplier(params->asShotBlue);
        // With a red gain of 1.8, entry 1000 becomes 1800 and entry 3000 would be 5400, so it
        // clamps to 4095; green stays an identity ramp.
        for (int32_t i = 0; i < 4096; ++i) {
            red[i] = static_cast<uint16_t>(std::min(4095.0, std::trunc(i * redGain)));
            green[i] = static_cast<uint16_t>(i);
            blue[i] = static_cast<uint16_t>(std::min(4095.0, std::trunc(i * blueGain)));
        }
        if (VorlatFailed(&err, kEngineFile, __LINE__, filter->SetCurves(12, 12, red, green, blue, true))) {
            DropChain(err);
            return 0;
        }
    }
    return 1;
}

uint8_t MakeDemosaicFilter(CDeBayerBase** filter, const CDevelopParams* params, bool highQuality)
{
    CEngineLockHold hold;
    // A null out pointer fails; otherwise *filter is cleared first so every return leaves it set
    // or null.
    if (!filter)
        return 0;
    *filter = nullptr;
    int32_t colorSpace = 0;
    // Missing params or a non-raw source returns 1 with no filter: no demosaic is needed.
    if (!params || !params->source || DropChain(params->source->GetColorSpace(&colorSpace)))
        return 1;
    if (colorSpace != kRawColorSpace)
        return 1;
    CDeBayerBase* made = nullptr;
    if (highQuality)
        made = new (std::nothrow) CDeBayerSingleHQ4Filter(GetImageManager());
    else
        made = new (std::nothrow) CDeBayerSingleFilter(GetImageManager());
    if (!made)
        return 0;
    // A filter that cannot be configured is deleted here and never handed out.
    if (!ConfigureDemosaic(made, params)) {
        delete made;
        return 0;
    }
    *filter = made;
    return 1;
}

bool DemosaicImage(CDevelopParams& params)
{
    CEngineLockHold hold;
    int32_t colorSpace = 0;
    IVorlatManager* manager = GetImageManager();
    // Needs a manager, a raw file kind and a source in the raw colour space.
    if (!manager || !params.source || GetImageFileKind(params.tags) != kFileKindRaw ||
        DropChain(params.source->GetColorSpace(&colorSpace)) || colorSpace != kRawColorSpace)
        return false;

    IVorlatImage* developed = nullptr;
    if (DropChain(manager->CreateImage(&developed, 0)) || !developed)
        return false;
    CDeBayerBase* filter = nullptr;
    // A success from MakeDemosaicFilter with no filter is still a failure here.
    if (!MakeDemosaicFilter(&filter, &params, true) || !filter) {
        developed->Destroy();
        return false;
    }

    // The document that opens the file began the progress run; this only moves the bar.
    IEngineProgress& progress = GetEngineProgress();
    // The cache use is set before processing begins.
    bool failed = DropChain(filter->SetCacheUsage(0));
    const IVorlatDataSource* sources[1] = {params.source};
    int32_t process = 0;
    if (!failed)
        failed = DropChain(filter->BeginProcess(&process, sources, 1, developed));
    if (!failed) {
        // Steps run until the filter reports a total below 1; each step moves the progress bar by
        // done over total.
        for (;;) {
            int32_t done = 0, total = 0;
            if (DropChain(filter->ExecuteProcess(process, &done, &total))) {
                failed = true;
                break;
            }
            if (total < 1)
                break;
            progress.SetFraction(ProgressFraction(done, total));
        }
        // A begun process is always ended, even after a failed step.
        if (DropChain(filter->EndProcess(process)))
            failed = true;
    }
    // The filter is deleted on both outcomes before the result is judged.
    delete filter;

    if (failed) {
        developed->Destroy();
        return false;
    }
    // The raw source is kept in params.raw, and the new image gets its first count so
    // ReleaseImageData can destroy it later.
    params.raw = params.source;
    params.source = developed;
    AddRefImageData(developed);
    return true;
}

uint8_t SetUnsharpMaskRange(CUnsharpMaskFilter* filter, int32_t n)
{
    if (!filter)
        return 0;
    const HueRange range = RangeOf(n);
    HueRange now{};
    filter->GetRange(&now.start, &now.width, &now.end, &now.endWidth);
    // Exact comparison: 0 means the range already matched, 1 that it was set; errors from SetRange
    // are dropped.
    if (now.start == range.start && now.width == range.width && now.end == range.end &&
        now.endWidth == range.endWidth)
        return 0;
    DropChain(filter->SetRange(range.start, range.width, range.end, range.endWidth, false));
    return 1;
}

// Returns the error chain, null on success or for a null filter; the colour range step cannot fail
// it. Halo width 10 at scale 0.5 gives radius 10 × 0.5 × 0.2 = 1.0, and threshold 5 becomes 1.0.
IVorlatError* ConfigureUnsharpMaskEntry(CUnsharpMaskFilter* filter, const CQzUSM& entry, double scale)
{
    IVorlatError* err = nullptr;
    if (!filter)
        return nullptr;
    if (VorlatFailed(&err, kEngineFile, __LINE__, filter->SetAffectNoise(false, false)))
        return err;
    SetUnsharpMaskRange(filter, static_cast<int32_t>(entry.colour));
    if (VorlatFailed(&err, kEngineFile, __LINE__, filter->SetThreshold(entry.threshold * 0.2, false)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, SetStrength(filter, entry.haloWidth * scale * 0.2, entry.intensity)))
        return err;
    VorlatFailed(&err, kEngineFile, __LINE__, filter->SetMaskMethod(3, false));
    return err;
}

bool GetSharpeningLevel(const CDevelopParams* params, int32_t* level)
{
    CEngineLockHold hold;
    if (!IsRawFile(params))
        return false;
    // Level 1 means no sharpening, and only another level returns true. A nonzero exposure value
    // wins; otherwise tag values 0 to 3 map to levels 1 to 4, and any other tag leaves 1.
    int32_t value = 1;
    if (params->exposureOn && params->exposure && params->exposure->sharpening != 0) {
        value = static_cast<int32_t>(params->exposure->sharpening);
    } else {
        int32_t tag = 0;
        if (ReadTagLong(params->tags, kTagSharpening, &tag) && tag >= 0 && tag <= 3)
            value = tag + 1;
    }
    if (level)
        *level = value;
    return value != 1;
}

void SetUpCameraSharpening(const CDevelopParams* params, CUnsharpMaskFilter* filter, double scale)
{
    CEngineLockHold hold;
    if (!filter)
        return;
    int32_t level = 1;
    if (!GetSharpeningLevel(params, &level)) {
        DropChain(filter->Enable(false, true));
        return;
    }
    // Levels 2, 3 and 4 give 11, 22 and 34; any other level, such as 5 from the exposure, gives 0.
    // The radius is 2.8 times the scale, capped at 1: scale 0.5 gives 1.4, scale 2 gives 2.8.
    const double amount = level == 2 ? 11.0 : level == 3 ? 22.0 : level == 4 ? 34.0 : 0.0;
    const double radius = std::min(scale, 1.0) * 2.8;
    IVorlatError* err = nullptr;
    // The whole hue circle with threshold 0; the filter is enabled only after every setting took,
    // else the chain is dropped and its enable state is left as it was.
    if (VorlatFailed(&err, kEngineFile, __LINE__, filter->SetAffectNoise(false, false)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->SetRange(0.0, 0.0, 1.0, 0.0, false)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->SetThreshold(0.0, false)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, SetStrength(filter, radius, amount)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->SetMaskMethod(3, false)) ||
        VorlatFailed(&err, kEngineFile, __LINE__, filter->Enable(true, true)))
        DropChain(err);
}

bool GetHueSetting(const CDevelopParams* params, int32_t* value)
{
    CEngineLockHold hold;
    if (!IsRawFile(params))
        return false;
    // 3 is neutral. The tag maps by integer division: -3 gives 2, 0 gives 3, 6 gives 5, and -2
    // still gives 3.
    int32_t hue = 3;
    if (params->exposureOn && params->exposure && params->exposure->hueAdjustmentOn) {
        hue = static_cast<int32_t>(params->exposure->hueLevel);
    } else {
        int32_t tag = 0;
        if (ReadTagLong(params->tags, kTagHueSetting, &tag))
            hue = tag / 3 + 3;
    }
    if (value)
        *value = hue;
    return hue != 3;
}

int32_t HueShift(int32_t setting)
{
    // Each setting step is 3 degrees on a 65536-step circle: setting 4 gives 3 × 65536 / 360 =
    // 546, setting 2 gives -546, setting 3 gives 0.
    return static_cast<int32_t>((static_cast<int64_t>(3) * setting - 9) * 65536 / 360);
}

bool ApplyHueTable(const CDevelopParams* params, CVorlatFilterQRV* filter)
{
    CEngineLockHold hold;
    if (!filter)
        return false;
    int32_t hue = 3;
    // A neutral or unreadable hue sets the LUT with no tables and returns false.
    if (!GetHueSetting(params, &hue) || hue == 3) {
        DropChain(filter->SetLUT(true, true, nullptr, 16, 16, 0, true));
        return false;
    }
    // An allocation failure is treated like a neutral hue.
    std::vector<uint16_t> identity, shifted;
    try {
        identity.resize(65536);
        shifted.resize(65536);
    } catch (const std::bad_alloc&) {
        DropChain(filter->SetLUT(true, true, nullptr, 16, 16, 0, true));
        return false;
    }
    const int64_t d = HueShift(hue);
    for (int64_t i = 0; i < 65536; ++i) {
        identity[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        // The double modulo wraps negative shifts: with d = -546, entry 0 becomes 64990.
        shifted[static_cast<size_t>(i)] = static_cast<uint16_t>(((i + d) % 65536 + 65536) % 65536);
    }
    // Only the third channel is shifted; the first two stay identity.
    const uint16_t* const tables[3] = {identity.data(), identity.data(), shifted.data()};
    DropChain(filter->SetLUT(true, true, tables, 16, 16, 3, true));
    return true;
}
