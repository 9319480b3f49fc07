// How the camera dialogs reach the current camera source: through the
// palettes' host (the main frame; tests install their own), so that the
// dialogs need nothing of the application object.
#pragma once

#include <cstdint>

class COrlaKavoSource;

namespace camdlg {

// The current source; null without a camera. `open`: load the camera
// module first when there is no source yet.
COrlaKavoSource* GetCameraSource(bool open);

// The message of a camera error through the application's box; false
// (nothing shown) for 0.
bool ShowCameraError(int32_t code);
// "The camera was not found" (16544).
void ShowCameraNotFound();

}  // namespace camdlg
