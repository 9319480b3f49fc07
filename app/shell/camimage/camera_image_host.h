// What the camera image window asks of the program beyond what every image
// document and view asks (settings, messages, progress, the drawing
// manager, the main window): the palettes' current settings for a new
// image, the view option and orientation a new image starts with, the
// removal question and the start-up failure. The application installs its
// own; until then a quiet host answers.
#pragma once

#include <cstdint>
#include <string>

// Answers of the removal question.
enum class RemoveAnswer { kYes, kYesToAll, kNo, kNoToAll, kCancel };

class ICameraImageHost {
public:
    // The palettes' current settings written as an Image Adjustment file.
    virtual bool WriteCurrentSettings(const char* path) = 0;
    // The view option of the last single image handed to the palettes.
    virtual uint8_t GetDefaultViewOption() = 0;
    // The flip flag and rotation the size palette currently holds.
    virtual void GetCurrentOrientation(uint8_t* flip, int32_t* rotation) = 0;
    // "Thumbnail %lu has not been saved..." with Yes, No and Cancel, and
    // Yes to All and No to All too while more thumbnails follow.
    virtual RemoveAnswer AskRemoveUnsaved(const std::string& text, bool more) = 0;
    // The start-up failure's message, empty when there was none.
    virtual std::string GetStartupFailure() = 0;
    // The camera-image-added mark: the idle pass reads and clears it, and
    // then has the window select its last thumbnail.
    virtual void SetCameraImageAdded(bool added) = 0;

protected:
    ~ICameraImageHost() = default;
};

// Null puts back the quiet host (no palettes, nothing to ask: every
// unsaved thumbnail is kept). Not owned.
void SetCameraImageHost(ICameraImageHost* host);
ICameraImageHost& GetCameraImageHost();
