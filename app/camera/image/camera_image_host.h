// What the camera image window asks of the program beyond what every image
// document and view asks (settings, messages, progress, the drawing
// manager, the main window): the palettes' current settings for a new
// image, the view option and orientation a new image starts with, the
// start-up failure and the hand-offs of saved files. The application
// installs its own; until then a quiet host answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ICameraImageHost {
public:
    // The palettes' current settings written as an Image Adjustment file.
    virtual bool WriteCurrentSettings(const char* path) = 0;
    // The view option of the last single image handed to the palettes.
    virtual uint8_t GetDefaultViewOption() = 0;
    // The flip flag and rotation the size palette currently holds.
    virtual void GetCurrentOrientation(uint8_t* flip, int32_t* rotation) = 0;
    // The start-up failure's message, empty when there was none.
    virtual std::string GetStartupFailure() = 0;
    // The camera-image-added mark: the idle pass reads and clears it, and
    // then has the window select its last thumbnail.
    virtual void SetCameraImageAdded(bool added) = 0;
    // Saved files handed to the cataloguing application, in order: 0, -1
    // with the message in `text`, or the string id of the message.
    virtual int32_t AddToCatalogue(const std::vector<std::string>& paths, std::string& text) = 0;
    // The external editor started with these arguments (files in double quotes).
    virtual void OpenInExternalEditor(const std::vector<std::string>& quotedPaths) = 0;

protected:
    ~ICameraImageHost() = default;
};

// Null puts back the quiet host (no palettes). Not owned.
void SetCameraImageHost(ICameraImageHost* host);
ICameraImageHost& GetCameraImageHost();
