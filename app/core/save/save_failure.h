// What the user is told when a save fails, one text for every window that
// saves (the image window, the camera image window's one image or several):
// the profile a develop could not use, by name and why; a full disk; or the
// file and the cause the engine gave.
#pragma once

#include <cstdint>
#include <string>

struct SaveFailureNotice {
    std::string text;
    bool profileFault = false;  // a profile to fix rather than a file that failed: shown as a stop
};

// `result` is the failed save's (non-zero) result, `path` the file it was
// writing; `developed` false for the raw save with settings, and `mode` the
// develop's output mode. Asked right after the save: the profile check reads
// the engine's profiles as that save used them.
SaveFailureNotice DescribeSaveFailure(int32_t result, const std::string& path, bool developed, int32_t mode);
