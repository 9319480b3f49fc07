// What the receiving, batch and time-lapse dialog needs of the program
// around it. The program's main frame provides it; tests give their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/batch/auto_save_settings.h"

class CWnd;

namespace shell {

class IReceivingHost {
public:
    virtual ~IReceivingHost() = default;

    // The run is active with this record (null: no longer), and the dialog
    // that pictures arriving from the camera are reported to (null: none).
    virtual void SetBatchRegistration(AutoSaveSettings* record, CWnd* notify) = 0;
    // The palettes' current image adjustments into an Image Adjustment file.
    virtual bool WriteCurrentAdjustments(const char* path) = 0;
    // A worker thread loads or saves: the camera queues and the paging wait.
    // Called from the worker threads; counted, never saved and restored.
    virtual void BeginWorkerBusy() = 0;
    virtual void EndWorkerBusy() = 0;
    // The saved files to the cataloguing application: 0, -1 (the text filled
    // in) or the id of a message.
    virtual int32_t AddToCatalogue(const std::vector<std::string>& paths, std::string& text) = 0;
    // The progress window, or null.
    virtual void* GetRunProgressWindow() = 0;
};

// The host of the next dialogs; not owned. Null leaves every call undone.
void SetReceivingHost(IReceivingHost* host);
IReceivingHost* GetReceivingHost();

}  // namespace shell
