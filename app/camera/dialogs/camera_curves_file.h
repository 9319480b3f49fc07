// A Curves file read for the camera curves dialog: the file's master curve
// only, and only when the camera can hold it.
#pragma once

#include <cstdint>

#include "app/core/procset/palette_settings_file.h"

class CQzLutGroup;

namespace camdlg {

// "The Curves file you selected has too many points to be used in the camera."
constexpr uint32_t kMsgTooManyCameraPoints = 9601;

// Reads the Curves file into `group` (its colour channels reset, the master
// current); on any failure `group` is unchanged and the message says why
// (16496 or 16497 with the path, 9223, 9230 or 9601). 0 in message.id on success.
SettingsFileMessage ReadCameraCurvesFile(const char* path, CQzLutGroup& group);

}  // namespace camdlg
