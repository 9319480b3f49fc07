#include "app/shell/program/install/neutral_settings.h"

#include <cstdint>
#include <vector>

#include "app/core/procset/palette_settings_file.h"
#include "port/port.h"

namespace shell {

bool WriteNeutralSettingsFile(const std::string& folder, bool* unread)
{
    const std::string path = folder + kNeutralSettingsFile;
    std::vector<uint8_t> existing;
    const port::WholeFileRead read = port::ReadWholeFile(path.c_str(), &existing, kSettingsFileMaxSize);
    // A file there may be the user's own settings under the default name,
    // and one that could not be read whole cannot be told from them.
    *unread = read != port::WholeFileRead::kAbsent && read != port::WholeFileRead::kRead;
    if (read != port::WholeFileRead::kAbsent)
        return true;
    return WriteSettingsBlob(path.c_str(), NeutralImageAdjustmentBlob()).id == 0;
}

}  // namespace shell
