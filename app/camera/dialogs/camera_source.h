// How the camera dialogs reach the current camera source: through a getter
// that the program installs at start-up (tests install their own), so that
// the dialogs need nothing of the application object.
#pragma once

#include <cstdint>

class COrlaKavoSource;

namespace camdlg {

// open: load the camera module first when there is no source yet.
using CameraSourceGetter = COrlaKavoSource* (*)(bool open);

void SetCameraSourceGetter(CameraSourceGetter getter);
// The current source; null without a camera or without a getter.
COrlaKavoSource* GetCameraSource(bool open);

// The message of a camera error through the application's box; false
// (nothing shown) for 0.
bool ShowCameraError(int32_t code);
// "The camera was not found" (16544).
void ShowCameraNotFound();

}  // namespace camdlg
