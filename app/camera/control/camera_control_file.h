// The camera control file (".qcc"): the camera-control settings object's
// blob, written whole. Portable: the palette shows the message a call
// answers.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/procset/palette_settings_file.h"

class CQzCameraControl;

inline constexpr uint32_t kMsgNotCameraControlFile = 9350;

// Decodes the file into `control` (versions 1 to 3). On failure `control` is
// unchanged and the message is 16496 with the path (cannot open), 16497
// with the path (a read that failed or ended early) or 9350 (another
// object's blob, too short or too long, version 0).
SettingsFileMessage ReadCameraControlFile(const char* path, CQzCameraControl& control);

// Writes the settings beside `path` and puts them in its place after a clean
// close, so that a failure leaves the old file as it was: 0, 16499 or 16500.
SettingsFileMessage WriteCameraControlFile(const char* path, const CQzCameraControl& control);
