#include "app/core/engine/input_profile.h"

#include <new>

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/profile_check.h"
#include "app/core/engine/seams/engine_lock.h"
#include "fileio/VorlatTagControl.h"

namespace {

constexpr TagId kTagIccProfile = 0x8773;
constexpr uint32_t kProfileHeaderBytes = 128;

// The RGB profile the file carries, when the colour engine reads it into the
// working space; the pixels it is read for are RGB, and a profile of another
// colour space could not take them.
bool ReadCarriedProfile(const IVorlatTagControl* tags, std::vector<uint8_t>* bytes)
{
    if (!tags || !tags->IsExist(kTagIccProfile, 0) || tags->GetTagType(kTagIccProfile, 0) != kTagTypeBytes)
        return false;
    const uint32_t size = tags->GetTagSize(kTagIccProfile, 0);
    if (size < kProfileHeaderBytes)
        return false;
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (DropChain(tags->GetTagValue(kTagIccProfile, kTagTypeBytes, size, bytes->data(), 0)) ||
        (*bytes)[16] != 'R' || (*bytes)[17] != 'G' || (*bytes)[18] != 'B' || (*bytes)[19] != ' ' ||
        CheckProfileBlock(bytes->data(), size, GetColorProfilePath(0)).fault != ProfileFault::kNone) {
        bytes->clear();
        return false;
    }
    return true;
}

// The camera's profile applies to the files that pass the camera test, and
// to raw data, which only the camera makes.
bool ReadsThroughCameraProfile(const CDevelopParams& params)
{
    const int32_t kind = GetImageFileKind(params.tags);
    return IsSupportedCameraFile(params.tags) || kind == 32 || kind == 33 || kind == 38;
}

}  // namespace

bool GetInputProfile(InputProfile& profile, const CDevelopParams& params)
{
    CEngineLockHold hold;
    profile.path.clear();
    profile.bytes.clear();
    if (ReadsThroughCameraProfile(params))
        return GetCameraProfilePath(profile.path, params);
    if (ReadCarriedProfile(params.tags, &profile.bytes))
        return true;
    profile.path = std::string(GetEngineFolder()) + kSrgbProfileName;
    if (profile.path.size() >= static_cast<size_t>(kEnginePathBytes)) {
        profile.path.clear();
        return false;
    }
    return true;
}
