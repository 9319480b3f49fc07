/*
 * Reads and writes the camera control file. Reading maps the status of ReadSettingsFileBytes to a
 * message and decodes the bytes into a copy of the settings object. Writing fills a buffer of the
 * object's reported size and hands it to WriteSettingsBlob.
 */
#include "app/camera/control/camera_control_file.h"

#include <vector>

#include "app/core/settings/camera_control.h"

SettingsFileMessage ReadCameraControlFile(const char* path, CQzCameraControl& control)
{
    std::vector<uint8_t> bytes;
    const int32_t result = ReadSettingsFileBytes(path, bytes);
    if (result == kSettingsFileOpenFailed)
        return {kMsgCannotOpenFile, path};
    if (result == kSettingsFileNotRead)
        return {kMsgCannotReadFile, path};
    // Any other status is reported as not a camera control file, without a path.
    if (result != kSettingsFileOk)
        return {kMsgNotCameraControlFile, {}};
    // Decoded into a copy: a refused file leaves the caller's settings alone.
    CQzCameraControl read = control;
    // SetData returning zero or less means the blob was refused.
    if (read.SetData(bytes.data(), static_cast<int32_t>(bytes.size())) <= 0)
        return {kMsgNotCameraControlFile, {}};
    control = read;
    return {};
}

SettingsFileMessage WriteCameraControlFile(const char* path, const CQzCameraControl& control)
{
    std::vector<uint8_t> blob(static_cast<size_t>(control.GetSize()));
    control.GetData(blob.data(), static_cast<int32_t>(blob.size()));
    return WriteSettingsBlob(path, blob);
}
