// The table through which the camera curves dialog previews its sample:
// the program's default tone, then the curve, then (as the curve's map)
// the camera's base tone for its kind and colour mode.
#pragma once

#include <cstdint>
#include <vector>

class CQzLutChannel;

namespace camdlg {

constexpr int32_t kPreviewTableEntries = 4096;

struct CameraCurvePreviewTables {
    std::vector<uint16_t> base;      // the camera's base tone
    std::vector<uint16_t> curve;     // the curve with the base tone as its map, after it
    std::vector<uint16_t> composed;  // the default tone, then the curve: what the preview applies
};

// kind and colour: the camera's (0 and 0 without a camera). The channel is
// left as it was. False when the program's default tone table is not there.
bool BuildCameraCurvePreviewTables(const CQzLutChannel& master, uint32_t kind, uint32_t colour,
                                   CameraCurvePreviewTables* tables);

}  // namespace camdlg
