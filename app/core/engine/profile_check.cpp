/*
 * Checks a profile by loading it into the colour library and pushing one pixel through a transform
 * built from it, then sorts any failure into unreadable, wrong version or unusable. The file check
 * reads the bytes and hands them to the block check. The message functions turn the resulting
 * fault into string-table text with the path and version filled in.
 */
#include "app/core/engine/profile_check.h"

#include <cstdio>
#include <vector>

#include "QRV/QRV3.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/text/string_resource.h"
#include "filters/VorlatFilterQRVEngine.h"
#include "port/port.h"

namespace {

bool ReadWhole(const char* path, std::vector<uint8_t>& bytes)
{
    // A null or empty path fails without touching the file system, and any read result other than
    // kRead makes the profile unreadable.
    return path && *path && port::ReadWholeFile(path, &bytes, kProfileFileMaxBytes) == port::WholeFileRead::kRead;
}

}  // namespace

ProfileCheck CheckProfileBlock(const uint8_t* data, uint32_t bytes, const char* output)
{
    ProfileCheck check;
    // The version counts only in what is an ICC header at all.
    if (bytes >= 128 && data[36] == 'a' && data[37] == 'c' && data[38] == 's' && data[39] == 'p')
        check.version = data[8];
    QZCMHandle handle = 0;
    if (QZCMCreate(&handle) != 0) {
        // Without a context nothing can be said against the profile.
        return check;
    }
    // One pixel of up to four channels each way; the build refuses any other count.
    uint8_t in[4] = {}, out[4] = {};
    // An empty block never reaches the library: its nonzero result skips the remaining steps and
    // ends in a fault.
    int32_t result = bytes == 0 ? 9 : QZCMSetInputProfile(handle, data, bytes);
    if (result == 0)
        result = output && *output ? QZCMSetOutputProfile(handle, output) : QZCMSetOutputProfile(handle, data, bytes);
    if (result == 0)
        result = QZCMProcessInterleavedData(handle, 1, 1, in, out, 0, 0);
    // The context is released before the result is judged, so it is freed on every path after a
    // successful create.
    QZCMDestroy(handle);
    // Results 0 and 2 both count as usable.
    if (result == 2 || result == 0)
        return check;
    // For example, a failing block whose header has version byte 4 gives kVersion, while version 2
    // or no ICC header (version 0) gives kUnusable.
    check.fault = check.version != 0 && check.version != 2 ? ProfileFault::kVersion : ProfileFault::kUnusable;
    return check;
}

ProfileCheck CheckProfileFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, bytes)) {
        ProfileCheck check;
        check.fault = ProfileFault::kUnreadable;
        return check;
    }
    return CheckProfileBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

uint32_t ProfileFaultMessage(const ProfileCheck& check)
{
    switch (check.fault) {
    case ProfileFault::kNone: return 0;
    case ProfileFault::kUnreadable: return kMessageProfileUnreadable;
    case ProfileFault::kVersion: return kMessageProfileVersion;
    case ProfileFault::kUnusable: return kMessageProfileUnusable;
    }
    // Reached only for a fault value outside the enumerators, which falls back to the unusable
    // message.
    return kMessageProfileUnusable;
}

std::string ProfileFaultText(const char* path, const ProfileCheck& check)
{
    const uint32_t id = ProfileFaultMessage(check);
    char pattern[512] = {};
    // No fault, or an id the string table cannot supply, yields an empty string.
    if (id == 0 || qz::LoadStringResource(nullptr, id, pattern, sizeof pattern) <= 0)
        return {};
    const std::string version = std::to_string(check.version);
    std::string text;
    // Only %1 and %2 are replaced, and ++p skips their digit; any other % is copied as is. For
    // example, "%1 is v%2" with version 4 gives the path followed by " is v4".
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == '1') {
            text += path ? path : "";
            ++p;
        } else if (p[0] == '%' && p[1] == '2') {
            text += version;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

int32_t FindUnusableEngineProfile(uint32_t mask, ProfileCheck* check)
{
    // Only bits 0 to 3 count, checked in ascending order; mask 0b1010 checks profile 1, then 3,
    // and returns the first that fails.
    for (int32_t n = 0; n < 4; ++n) {
        if (!(mask & (1u << n)))
            continue;
        const ProfileCheck found = CheckProfileFile(GetColorProfilePath(n));
        if (found.fault != ProfileFault::kNone) {
            // check is optional and is written only when a fault is found.
            if (check)
                *check = found;
            return n;
        }
    }
    return -1;
}
