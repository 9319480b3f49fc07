#include "app/shell/prefs/profile_file_check.h"

#include <cstring>
#include <vector>

#include "app/core/engine/profile_check.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "port/port.h"

namespace shell {

uint32_t CheckProfileFile(const char* path, ProfileKind kind, ProfileCheck* found)
{
    ProfileCheck own;
    ProfileCheck& check = found ? *found : own;
    check = {};
    // Read whole, as the colour engine reads it: a file whose reads fail or
    // end early could not be read, which says nothing of what it holds.
    std::vector<uint8_t> bytes;
    switch (path ? port::ReadWholeFile(path, &bytes, kProfileFileMaxBytes) : port::WholeFileRead::kAbsent) {
    case port::WholeFileRead::kRead: break;
    // Not read whole says nothing of what the file holds, a file larger
    // than any profile included.
    case port::WholeFileRead::kNotOpened:
    case port::WholeFileRead::kShort:
    case port::WholeFileRead::kTooLarge:
        check.fault = ProfileFault::kUnreadable;
        return kMessageProfileUnreadable;
    case port::WholeFileRead::kAbsent: return kProfileNotIcc;
    }
    const uint8_t* header = bytes.data();
    if (bytes.size() < 128 || std::memcmp(header + 36, "acsp", 4) != 0)
        return kProfileNotIcc;
    const char* deviceClass = reinterpret_cast<const char*>(header + 12);
    const char* space = reinterpret_cast<const char*>(header + 16);
    if (kind == ProfileKind::kCmyk) {
        if ((std::memcmp(deviceClass, "prtr", 4) != 0 && std::memcmp(deviceClass, "spac", 4) != 0) ||
            std::memcmp(space, "CMYK", 4) != 0)
            return kProfileNotCmyk;
    } else if (std::memcmp(deviceClass, "mntr", 4) != 0 || std::memcmp(space, "RGB ", 4) != 0) {
        return kProfileNotMonitor;
    }
    // A header that fits is not enough: the colour engine must read the rest.
    check = CheckProfileBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return ProfileFaultMessage(check);
}

}  // namespace shell
