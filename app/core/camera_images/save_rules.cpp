/*
 * Picks the save dialog's starting type index from the default-format setting and, for a single
 * image, its file kind. It also trims the editor's file list to a 1024-character command line.
 * Both functions are pure and keep no state.
 */
#include "app/core/camera_images/save_rules.h"

namespace camimg {

namespace {

// Returned for several images under setting 0, for file kinds with no mapping, and for any setting
// outside 0 to 6.
constexpr int32_t kStoredType = 6;
constexpr size_t kCommandLineLimit = 1024;

}  // namespace

int32_t SaveDialogTypeIndex(int32_t defaultFormatSetting, int32_t fileKind, bool oneImage)
{
    switch (defaultFormatSetting) {
    case 0:
        if (!oneImage)
            return kStoredType;
        switch (fileKind) {
        case 0:
        case 1:
        case 2: return 2;    // JPEG
        case 16:
        case 17: return 4;   // TIFF
        case 32:
        case 33: return 0;   // raw
        default: return kStoredType;
        }
    case 1: return 0;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: return 1;
    default: return kStoredType;
    }
}

std::vector<std::string> EditorFilesThatFit(size_t programLength, const std::vector<std::string>& files)
{
    // The quotes around the editor's path, then each file with its quotes and a blank.
    size_t length = programLength + 2;
    std::vector<std::string> quoted;
    for (const std::string& file : files) {
        // Each file costs its length plus two quotes and a blank. With programLength 20, a
        // 500-character file raises the total from 22 to 525. A total exactly equal to the limit
        // still fits.
        if (length + file.size() + 3 > kCommandLineLimit)
            break;
        length += file.size() + 3;
        quoted.push_back("\"" + file + "\"");
    }
    return quoted;
}

}  // namespace camimg
