/*
 * Builds the 4096-entry, 16-bit tone tables that shape the engine's raw development. Mode 0 uses a
 * fixed formula whose results are cached in engine storage; other modes come from LUT resources,
 * with a linear ramp if loading fails. The camera's own curve is built on the mode 2 table. The
 * raw response is resampled through the demosaic's coded levels. ComposeInputTables joins these
 * for the QRV filter: the default table in each colour, then white balance and exposure gains,
 * then the chosen tone curve. The public functions hold the engine lock while they work.
 */
#include "app/core/engine/tone_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "app/core/curves/lut_group.h"
#include "app/core/curves/tone_table.h"
#include "app/core/demosaic/debayer_base.h"
#include "app/core/engine/seams/camera_curve.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/seams/lut_resources.h"
#include "app/core/engine/white_balance.h"
#include "app/core/settings/exposure_adjustment.h"
#include "app/core/settings/wb_adjustment.h"
#include "filters/VorlatFilterHistogram.h"
#include "filters/VorlatFilterQRV.h"

namespace {

constexpr int32_t kEntries = kToneTableEntries;
// Engine-built curve tables: input levels, the point curve with its gamma
// term, output levels and the base table after the curve.
constexpr uint32_t kEngineCurveFlags = 188;

// The default tone curve: linear at the foot, then two fitted segments;
// each value truncated toward zero and limited to 65535.
uint16_t DefaultToneValue(int32_t i)
{
    // E.g. i = 373 gives 373 x 3.3851588 = 1262.66, stored as 1262; i = 0 gives 0.
    double v;
    if (i <= 373) {
        v = i * 3.3851588408547446;
    } else if (i <= 2328) {
        const double t = (i * 0.00029385059382419654 + 0.133974463) * 0.8639509344155935;
        v = 28800.0 * t * t;
    } else {
        v = 28800.0 * (std::pow(i * 0.00029009832344180163, 3.980760063078806) + 0.289912424);
    }
    return static_cast<uint16_t>(v >= 65535.0 ? 65535.0 : std::trunc(v));
}

void FillDefault(uint16_t* table)
{
    for (int32_t i = 0; i < kEntries; ++i)
        table[i] = DefaultToneValue(i);
}

// value x gain limited to 0 to 65535 before truncation; NaN counts as 0.
uint16_t Scaled(uint16_t value, double gain)
{
    // The negated test sends NaN as well as zero and negative products to 0; e.g. 40000 x 2.0 =
    // 80000 is limited to 65535.
    const double v = value * gain;
    if (!(v > 0.0))
        return 0;
    return static_cast<uint16_t>(v >= 65535.0 ? 65535.0 : std::trunc(v));
}

using Table = std::unique_ptr<uint16_t[]>;

// Returns null when allocation fails; each caller checks before use.
Table NewTable() { return Table(new (std::nothrow) uint16_t[kEntries]); }

// table := curve(table), 16-bit values through the curve's 4096 entries.
void ApplyToneCurve(uint16_t* table, const uint16_t* curve, uint16_t* scratch)
{
    // The result goes to scratch and is copied back, since the table is both an input and the
    // output.
    ComposeLutTables(table, 2, kEntries, 65536, curve, 2, kEntries, 65536, scratch, 2, kEntries, 65536);
    std::memcpy(table, scratch, kEntries * sizeof *table);
}

}  // namespace

// Mode 0 gives 0; modes 3 and 4 pick a low or high contrast table, in its colour form for colour 1
// or 2; any other mode picks the normal table, e.g. mode 2 with colour 3 gives kToneTableNormal.
int32_t ChooseToneTable(int32_t mode, int32_t colour)
{
    if (mode == 0)
        return 0;
    const bool coloured = colour == 1 || colour == 2;
    switch (mode) {
    case 3: return coloured ? kToneTableLowContrastColour : kToneTableLowContrast;
    case 4: return coloured ? kToneTableHighContrastColour : kToneTableHighContrast;
    default:
        if (colour == 1)
            return kToneTableNormalMode1;
        return colour == 2 ? kToneTableNormalMode2 : kToneTableNormal;
    }
}

// The third argument is not used.
int32_t BuildToneTable(int32_t mode, uint16_t* out, int32_t, int32_t colour)
{
    if (!out)
        return 0;
    if (mode == 0) {
        uint16_t* table = GetDefaultToneTableStorage();
        if (!table) {
            // Before start-up: the formula straight into the caller's table.
            FillDefault(out);
            return 0;
        }
        // Index 0 of the formula is 0, so a first entry of 65535 means the stored table has not
        // been filled yet.
        if (table[0] == 65535)
            FillDefault(table);
        // GetToneTable passes the storage itself, so the copy is skipped when the two are the
        // same.
        if (table != out)
            std::memcpy(out, table, kEntries * sizeof *out);
        return 0;
    }
    if (GetLutResources().Load(ChooseToneTable(mode, colour), out))
        return 0;
    // Fallback ramp 0, 16, ... 65520 over the 4096 entries; the non-zero return tells the caller
    // the ramp was used.
    for (int32_t i = 0; i < kEntries; ++i)
        out[i] = static_cast<uint16_t>(i * 16);
    return kEntries;
}

// Returns the filled default table, or null before start-up.
const uint16_t* GetToneTable()
{
    CEngineLockHold hold;
    uint16_t* table = GetDefaultToneTableStorage();
    if (table)
        BuildToneTable(0, table, 0, 0);
    return table;
}

int32_t GetToneCurveTable(int32_t mode, uint16_t* out, const CDevelopParams* params)
{
    CEngineLockHold hold;
    // Null params give model 0 and colour 0.
    const int32_t model = params ? GetCameraModelCode(params->tags) : 0;
    const int32_t colour = params ? GetColorSetting(*params) : 0;
    return BuildToneTable(mode, out, model, colour);
}

void BuildCameraToneTable(const CDevelopParams* params, uint16_t* out)
{
    CEngineLockHold hold;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCameraCurveBytes]);
    // If the parameters, the memory or a curve tag of the exact size is missing, the plain mode 2
    // table is used instead.
    if (!params || !block ||
        !ReadTagBytes(params->tags, kTagCameraCurve, kTagTypeCurve, kCameraCurveBytes, block.get())) {
        GetToneCurveTable(2, out, params);
        return;
    }
    CQzLutGroup group;
    CQzLutChannel* master = nullptr;
    Table base = NewTable();
    if (SetLutGroupFromCameraCurve(&group, block.get(), kCameraCurveBytes) != 0 ||
        !(master = group.GetToneChannelById(0)) || !base) {
        GetToneCurveTable(2, out, params);
        return;
    }
    // The mode 2 table becomes the master channel's map, and BuildTable writes the camera's point
    // curve combined with that base into out.
    GetToneCurveTable(2, base.get(), params);
    master->SetMapTable(base.get(), 2, kEntries, 65536, false);
    BuildTable(master, out, 2, kEntries, 65536, 0.0, 1.0, kEngineCurveFlags, 0.0);
}

void BuildRawToneResponse(int32_t colour, int32_t mode, uint16_t* out)
{
    CEngineLockHold hold;
    // Three 8 KiB tables on the stack.
    uint16_t input[kEntries], curve[kEntries], scratch[kEntries];
    BuildToneTable(0, input, 0, colour);
    BuildToneTable(mode, curve, 0, colour);
    // input becomes the mode's curve applied to the default table.
    ApplyToneCurve(input, curve, scratch);
    // The demosaic codes each level (18 bits, given out as 16); the colour
    // filter reads its 12-bit input table between entries.
    const uint32_t* coded = CDeBayerBase::GetToneTable();
    for (int32_t level = 0; level < kEntries; ++level) {
        // Limits the coded level to kDeBayerCodedMax, then the shift by 2 turns 18 bits into 16.
        const double sample = std::min<uint32_t>(coded[level], kDeBayerCodedMax) >> 2;
        // Maps 0 to 65535 onto table positions 0 to 4095.
        const double at = sample * (kEntries - 1) / 65535.0;
        const int32_t i = static_cast<int32_t>(at);
        // Linear interpolation, e.g. at = 10.25 gives input[10] + 0.25 x (input[11] - input[10]);
        // the last entry has no neighbour and is used as it is.
        const double value = i + 1 < kEntries ? input[i] + (input[i + 1] - input[i]) * (at - i) : input[i];
        out[level] = static_cast<uint16_t>(std::lround(value));
    }
}

CameraProfileSettings SettingsOfCameraProfile(int32_t profileNumber)
{
    if (profileNumber <= 0)
        return {0, 2};
    // Colour setting 1 for 1 to 18, 2 above; within each, six light sources
    // for each of the tone settings 0, 1 and 2, which choose modes 2, 3 and 4.
    return {profileNumber > 18 ? 2 : 1, 2 + (profileNumber - 1) % 18 / 6};
}

void BuildNeutralToneResponse(int32_t profileNumber, uint16_t* out)
{
    const CameraProfileSettings settings = SettingsOfCameraProfile(profileNumber);
    BuildRawToneResponse(settings.colour, settings.mode, out);
}

IVorlatError* ComposeInputTables(const CDevelopParams* params, CVorlatFilterQRV* filter, bool plain)
{
    CEngineLockHold hold;
    IVorlatError* err = nullptr;
    if (!params || !filter)
        return nullptr;
    // Images that are not raw get no tables.
    if (GetImageFileKind(params->tags) != kFileKindRaw) {
        // A filter that developed a raw image before (the camera image
        // window's, from one thumbnail to the next) must not keep the raw's
        // tables for this image.
        int32_t count = 0;
        // Clears the filter's input tables only if some are set.
        if (!VorlatFailed(&err, kEngineFile, __LINE__, filter->GetLUTInfo(false, nullptr, nullptr, nullptr, &count)) &&
            count > 0)
            VorlatFailed(&err, kEngineFile, __LINE__, filter->SetLUT(false, true, nullptr, 0, 0, 0, true));
        return err;
    }

    // Three colour tables, the tone curve and scratch space for composing; every failed allocation
    // adds an error, and the function returns before any of them is used.
    Table tables[5];
    for (Table& table : tables) {
        table = NewTable();
        if (!table)
            IVorlatError::Add(&err, kEngineFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    if (err)
        return err;
    const uint16_t* toneTable = GetToneTable();
    uint16_t* colour[3] = {tables[0].get(), tables[1].get(), tables[2].get()};
    uint16_t* curve = tables[3].get();
    uint16_t* composed = tables[4].get();
    for (uint16_t* table : colour) {
        // Falls back to the formula when the engine storage does not exist yet.
        if (toneTable)
            std::memcpy(table, toneTable, kEntries * sizeof *table);
        else
            FillDefault(table);
    }

    // With this option set, gains and the curve are skipped and the default tables go to the
    // filter as they are.
    if (!params->option4Equals1) {
        double gains[3] = {1.0, 1.0, 1.0};
        if (!plain) {
            const CQzWBAdjustment* wb = params->wbOn ? params->wb : nullptr;
            // White balance mode 2 leaves the gains at 1; otherwise red and blue are set relative
            // to the as-shot multipliers.
            if (wb && wb->mode != 2) {
                gains[0] = UsableMultiplier(wb->gain1) / UsableMultiplier(params->asShotRed);
                gains[2] = UsableMultiplier(wb->gain2) / UsableMultiplier(params->asShotBlue);
            }
            const CQzExposureAdjustment* exposure = params->exposureOn ? params->exposure : nullptr;
            if (exposure && exposure->exposureCompensation != 0) {
                // Compensation is in hundredths of a stop: 100 doubles and -100 halves every
                // channel.
                const double m = std::exp2(exposure->exposureCompensation * 0.01);
                gains[0] *= m;
                gains[2] *= m;
                gains[1] = m;
            }
        }
        for (int c = 0; c < 3; ++c) {
            // Channels with a gain of exactly 1 are left as they are.
            if (gains[c] == 1.0)
                continue;
            for (int32_t i = 0; i < kEntries; ++i)
                colour[c][i] = Scaled(colour[c][i], gains[c]);
        }

        int32_t tone = 0;
        // Plain development reads the raw tone tag; otherwise GetToneSetting decides.
        if (plain)
            ReadTagLong(params->tags, kTagToneSetting, &tone);
        else
            tone = GetToneSetting(*params);
        // Tone 1 maps to mode 3 and tone 2 to mode 4, tone 16 takes the camera's own curve, and
        // any other value mode 2.
        if (tone == 1)
            GetToneCurveTable(3, curve, params);
        else if (tone == 2)
            GetToneCurveTable(4, curve, params);
        else if (tone == 16)
            BuildCameraToneTable(params, curve);
        else
            GetToneCurveTable(2, curve, params);

        for (uint16_t* table : colour)
            ApplyToneCurve(table, curve, composed);
    }

    const uint16_t* const inputs[3] = {colour[0], colour[1], colour[2]};
    // Hands the three tables to the filter as 12-bit input, 16-bit output, 3 channels.
    VorlatFailed(&err, kEngineFile, __LINE__, filter->SetLUT(false, true, inputs, 12, 16, 3, true));
    return err;
}

void HandOverHistograms(CQzLutGroup* group, CVorlatFilterHistogram* histogram)
{
    CEngineLockHold hold;
    if (!group || !histogram)
        return;
    uint32_t counts[256];
    // Channels 1 to 3 are taken as 256-bin histograms; a channel whose read returns 0, or that the
    // group lacks, is skipped.
    for (uint32_t channel = 1; channel <= 3; ++channel) {
        if (histogram->GetHistogram(static_cast<int32_t>(channel), counts, 8) == 0)
            continue;
        if (CQzLutChannel* target = group->GetToneChannelById(channel))
            target->SetHistogram(counts, 256);
    }
}
