/*
 * Reads a Curves file into a scratch group and copies it over the caller's group only after every
 * check passes, so any failure leaves the caller's curves as they were.
 */
#include "app/camera/dialogs/camera_curves_file.h"

#include "app/camera/curve/camera_curve_block.h"
#include "app/core/curves/lut_channel.h"
#include "app/core/curves/lut_group.h"

namespace camdlg {

SettingsFileMessage ReadCameraCurvesFile(const char* path, CQzLutGroup& group)
{
    CQzLutGroup loaded;
    loaded.SetKind(1);
    const SettingsFileRead read = ReadSettingsFile(SettingsFileKind::Curves, path, loaded);
    if (read.result != kSettingsFileOk)
        return read.message;
    const CQzLutChannel* master = loaded.GetToneChannelById(0);
    // A missing master channel gets the same too-many-points message as an oversized one.
    if (!master || master->GetPointCount() > static_cast<int32_t>(kCameraCurveMaxPoints))
        return SettingsFileMessage{kMsgTooManyCameraPoints, {}};
    // The camera takes one tone curve: the colour curves go.
    for (uint32_t id = 1; id <= 3; ++id)
        if (CQzLutChannelBase* channel = loaded.GetChannelById(id))
            channel->Reset(true);
    loaded.SelectChannel(0);
    group = loaded;
    return {};
}

}  // namespace camdlg
