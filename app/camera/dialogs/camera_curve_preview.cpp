/*
 * Fills three 4096-entry tables for the camera curves preview. The first is the camera's base tone
 * for its kind and colour mode. The second is the master curve rendered with that base tone as its
 * map. The third is the program's default tone composed with that curve, and it is the only one
 * the preview applies.
 */
#include "app/camera/dialogs/camera_curve_preview.h"

#include "app/core/curves/lut_channel.h"
#include "app/core/curves/tone_table.h"
#include "app/core/engine/tone_tables.h"

namespace camdlg {

namespace {

// The stored tables of mode 1 are the camera's base tone.
constexpr int32_t kBaseToneMode = 1;
constexpr int32_t kRange = 0x10000;
// Levels, gamma, points and map: the curve as the camera applies it.
constexpr uint32_t kCameraTableFlags = 188;

}  // namespace

bool BuildCameraCurvePreviewTables(const CQzLutChannel& master, uint32_t kind, uint32_t colour,
                                   CameraCurvePreviewTables* tables)
{
    const uint16_t* defaultTone = GetToneTable();
    if (!defaultTone)
        return false;
    tables->base.assign(kPreviewTableEntries, 0);
    tables->curve.assign(kPreviewTableEntries, 0);
    tables->composed.assign(kPreviewTableEntries, 0);
    // The base table is filled before the copied channel takes it as its map, so the rendered
    // curve passes through the finished base tone.
    BuildToneTable(kBaseToneMode, tables->base.data(), static_cast<int32_t>(kind), static_cast<int32_t>(colour));
    // The channel is a copy, so setting its map leaves the caller's master curve as it was.
    CQzLutChannel channel(master);
    channel.SetMapTable(tables->base.data(), 2, kPreviewTableEntries, kRange, false);
    BuildTable(&channel, tables->curve.data(), 2, kPreviewTableEntries, kRange, 0.0, 1.0, kCameraTableFlags, 1.0);
    ComposeLutTables(defaultTone, 2, kPreviewTableEntries, kRange, tables->curve.data(), 2, kPreviewTableEntries,
                     kRange, tables->composed.data(), 2, kPreviewTableEntries, kRange);
    return true;
}

}  // namespace camdlg
