// What the receiving, batch and time-lapse dialog needs of the program
// around it. The program's main frame provides it; tests give their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/batch/auto_save_settings.h"

class CWnd;

namespace shell {

// What became of a time-lapse shot on the camera.
struct ShotOutcome {
    bool camera = false;  // a camera was there to take it
    // 0, -232 when the autofocus failed and no picture was taken, or the
    // code of the camera command that failed.
    int32_t result = 0;
    // The message of a failed shot's code (0: the plain "not able" text).
    uint32_t messageId = 0;
    // The autofocus failed and the camera was asked for the picture anyway.
    bool autofocusFailedShotTried = false;
};

// What the timed exposure dialog needs to know of the camera.
struct CameraFacts {
    bool camera = false;
    int32_t imageSize = 0;   // the camera's setting, 2: the large size
    int32_t dataFormat = 0;  // 2: raw
    int32_t compression = 0;
    uint64_t estimate = 0;   // the camera's own bytes for one picture
    std::string shutterSpeed;
};

class IReceivingHost {
public:
    virtual ~IReceivingHost() = default;

    // The run is active with this record (null: no longer), and the dialog
    // that pictures arriving from the camera are reported to (null: none).
    virtual void SetBatchRegistration(AutoSaveSettings* record, CWnd* notify) = 0;
    // The palettes' current image adjustments into an Image Adjustment file,
    // without a word: 0, or the id of the settings-file message that says why
    // not (16500: the disk is full). A run logs it; a box would stop its timer.
    virtual uint32_t WriteCurrentAdjustments(const char* path) = 0;
    // A worker thread loads or saves: the camera queues and the paging wait.
    // Called from the worker threads; counted, never saved and restored.
    virtual void BeginWorkerBusy() = 0;
    virtual void EndWorkerBusy() = 0;
    // The saved files to the cataloguing application: 0, -1 (the text filled
    // in) or the id of a message.
    virtual int32_t AddToCatalogue(const std::vector<std::string>& paths, std::string& text) = 0;
    // The progress window, or null.
    virtual void* GetRunProgressWindow() = 0;
    // A time-lapse shot: the camera (opened when needed) focuses when asked,
    // then takes the picture. Without a camera program there is none.
    virtual ShotOutcome TakeCameraShot(bool autofocus)
    {
        (void)autofocus;
        return {};
    }
    // The camera's settings (it is opened when needed); none without one.
    virtual CameraFacts GetCameraFacts() { return {}; }
    // The scale of the Size/Resolution palette's current settings.
    virtual double GetPaletteScaleFactor() { return 1.0; }
    // A long time lapse keeps the camera from sleeping; true when that
    // changed the camera. Release gives it back the stored choice.
    virtual bool HoldCameraAwake() { return false; }
    virtual void ReleaseCameraAwake() {}
};

// The host of the next dialogs; not owned. Null leaves every call undone.
void SetReceivingHost(IReceivingHost* host);
IReceivingHost* GetReceivingHost();

// The palettes' current settings written for a run, through the host, into a
// new file ("Qzt") of the temporary folder (setting "TempFolder").
struct RunSettingsFile {
    std::string folder;  // the temporary folder, with its backslash
    std::string path;    // the file made, "" when none could be
    // 0 when written, else the settings-file message that says why not
    // (16500: the disk is full).
    uint32_t message = 0;
};
RunSettingsFile WriteRunSettingsFile();

}  // namespace shell
