#include "app/core/save/save_failure.h"

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/profile_check.h"
#include "app/core/save/develop_save.h"
#include "app/core/view_model/document_titles.h"

SaveFailureNotice DescribeSaveFailure(int32_t result, const std::string& path, bool developed, int32_t mode)
{
    SaveFailureNotice notice;
    // A develop that failed on a profile names it: the output profile of the
    // mode, or the lightness-chroma-hue profile of the sharpening.
    if (developed && result != kEngineDiskFull) {
        ProfileCheck profile;
        const int32_t unusable = FindUnusableEngineProfile((mode == kOutput8BitCmyk ? 0x2u : 0x1u) | 0x4u, &profile);
        if (unusable >= 0) {
            notice.text = ProfileFaultText(GetColorProfilePath(unusable), profile);
            notice.profileFault = !notice.text.empty();
            if (notice.profileFault)
                return notice;
        }
    }
    if (result == kEngineDiskFull)
        notice.text = "A disk-full error occurred while saving " + path + ".";
    else
        notice.text = "An error occurred while the saving " + path + ".\n\n" +
                      qz::SaveFailureCause(result, GetSaveErrorText());
    return notice;
}
