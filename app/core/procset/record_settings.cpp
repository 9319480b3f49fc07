/*
 * Builds a new record's tone-curve and colour-balance groups, reshapes a group into a master plus
 * channels 1 to 3, and moves a record's settings into and out of a CQzImageProcSet. FillProcSet
 * gives the set pointers to the record's own objects, so a read through the set writes them in
 * place. TakeFromProcSet then copies back only what the set holds by value: the on flags, the
 * orientation and the name.
 */
#include "app/core/procset/record_settings.h"

#include <algorithm>

namespace {

constexpr int32_t kRecordChannels = 4;
// Indexed by channel id; a curve channel uses its entry as both its curve and its light colour,
// with black as its dark colour.
constexpr LutColour kCurveColours[kRecordChannels] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Adds ids firstId to 3 in order; a firstId of 4 or more adds none.
void AddRecordChannels(CQzLutGroup& group, uint32_t firstId, bool curves)
{
    for (uint32_t id = firstId; id < kRecordChannels; ++id) {
        if (curves)
            group.AddChannel(id, kCurveColours[id], {0, 0, 0}, kCurveColours[id]);
        else
            group.AddChannel(id, {}, {}, {});
    }
}

}  // namespace

void AddRecordCurveChannels(CQzLutGroup& curves)
{
    AddRecordChannels(curves, 1, true);
}

void AddRecordColourBalanceChannels(CQzLutGroup& colourBalance)
{
    AddRecordChannels(colourBalance, 1, false);
}

bool NormaliseGroupShape(CQzLutGroup& group, int32_t groupKind)
{
    const auto inPlace = [&](int32_t index) {
        const CQzLutChannelBase* channel = group.GetChannel(index);
        return channel && !channel->IsHueChannel() && channel->GetChannelId() == static_cast<uint32_t>(index);
    };
    // Checked before any change, so a refused group is left untouched.
    if (!inPlace(0))
        return false;
    if (group.GetChannelCount() == kRecordChannels && inPlace(1) && inPlace(2) && inPlace(3))
        return true;
    // Example: a master plus a channel of id 7 gives kept 1; the id-7 channel is dropped and ids 1
    // to 3 are added, leaving four.
    int32_t kept = 1;
    while (kept < kRecordChannels && inPlace(kept))
        ++kept;
    group.RemoveExtraChannels(kept);
    const bool curves = groupKind == 1;
    if (curves) {
        // The static cast relies on inPlace(0) having ruled out a hue channel.
        auto* master = static_cast<CQzLutChannel*>(group.GetChannel(0));
        master->SetColours(master->GetCurveColour(), {0, 0, 0}, {255, 255, 255});
    }
    AddRecordChannels(group, static_cast<uint32_t>(kept), curves);
    return true;
}

CQzRecordSettings::CQzRecordSettings()
{
    curves.SetKind(1);
    if (auto* master = dynamic_cast<CQzLutChannel*>(curves.GetChannel(0)))
        master->SetColours(master->GetCurveColour(), master->GetDarkColour(), {255, 255, 255});
    AddRecordCurveChannels(curves);
    colourBalance.SetKind(2);
    AddRecordColourBalanceChannels(colourBalance);
    whiteBalance.mode = 2;
    whiteBalance.gain1 = 1.0;
    whiteBalance.gain2 = 1.0;
}

// The record must outlive every read and write through the set; sizeRes has no flag, and keepSize
// is not passed.
void CQzRecordSettings::FillProcSet(CQzImageProcSet& set)
{
    set.usmOn = static_cast<uint8_t>(usmOn);
    set.usm = &usm;
    set.curvesOn = static_cast<uint8_t>(curvesOn);
    set.curves = &curves;
    set.colourBalanceOn = static_cast<uint8_t>(colourBalanceOn);
    set.colourBalance = &colourBalance;
    set.sizeRes = &sizeRes;
    set.exposureOn = static_cast<uint8_t>(exposureOn);
    set.exposure = &exposure;
    set.whiteBalanceOn = static_cast<uint8_t>(whiteBalanceOn);
    set.whiteBalance = &whiteBalance;
    set.noiseReductionOn = static_cast<uint8_t>(noiseReductionOn);
    set.noiseReduction = &noiseReduction;
    set.name = name;
    set.flip = flip;
    set.rotation = static_cast<int16_t>(rotation);
}

void CQzRecordSettings::TakeFromProcSet(const CQzImageProcSet& set)
{
    usmOn = set.usmOn;
    curvesOn = set.curvesOn;
    colourBalanceOn = set.colourBalanceOn;
    exposureOn = set.exposureOn;
    whiteBalanceOn = set.whiteBalanceOn;
    flip = set.flip;
    rotation = set.rotation;
    name = set.name;
}
