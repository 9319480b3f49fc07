#include "app/core/engine/input_profile.h"

#include <cstring>
#include <list>
#include <new>

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/profile_check.h"
#include "app/core/engine/seams/engine_lock.h"
#include "fileio/VorlatTagControl.h"

namespace {

constexpr TagId kTagIccProfile = 0x8773;
constexpr uint32_t kProfileHeaderBytes = 128;
// Distinct profiles whose judgement is kept: a batch's files mostly carry
// one or a few.
constexpr size_t kRemembered = 8;

struct Judgement {
    ProfileBytes bytes;
    uint64_t digest = 0;  // the tag store's digest of them
    std::string working;  // the working profile it was judged against
    bool usable = false;
};

// Newest first. Guarded by the engine lock.
std::list<Judgement>& Judgements()
{
    static std::list<Judgement> judgements;
    return judgements;
}

uint32_t gChecks = 0;

// Whether the colour engine reads the profile the file carries (the tag
// store's bytes, in place) into the working space; *bytes becomes the shared
// bytes of that content. A profile met before is found by its digest and
// confirmed byte for byte: a digest alone could let another profile pass.
bool Judge(const uint8_t* carried, uint32_t size, uint64_t digest, ProfileBytes* bytes)
{
    const std::string working = GetColorProfilePath(0);
    std::list<Judgement>& judgements = Judgements();
    for (auto it = judgements.begin(); it != judgements.end(); ++it) {
        if (it->digest != digest || it->bytes->size() != size || it->working != working ||
            std::memcmp(it->bytes->data(), carried, size) != 0)
            continue;
        judgements.splice(judgements.begin(), judgements, it);
        *bytes = it->bytes;
        return it->usable;
    }
    // Kept once per distinct profile: files that carry it again share these.
    try {
        *bytes = std::make_shared<const std::vector<uint8_t>>(carried, carried + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++gChecks;
    const bool usable = CheckProfileBlock(carried, size, working.c_str()).fault == ProfileFault::kNone;
    try {
        judgements.push_front(Judgement{*bytes, digest, working, usable});
        if (judgements.size() > kRemembered)
            judgements.pop_back();
    } catch (const std::bad_alloc&) {
        // Judged again next time.
    }
    return usable;
}

enum class Carried { kNone, kUsable, kRefused };

// The RGB profile the file carries, when the colour engine reads it into the
// working space; the pixels it is read for are RGB, and a profile of another
// colour space could not take them.
Carried ReadCarriedProfile(const IVorlatTagControl* tags, ProfileBytes* out)
{
    if (!tags)
        return Carried::kNone;
    if (tags->IsExist(kTagProfileFault, 0))
        return Carried::kRefused;
    if (!tags->IsExist(kTagIccProfile, 0))
        return Carried::kNone;
    const uint32_t size = tags->GetTagSize(kTagIccProfile, 0);
    // Sized before anything is copied: a file may carry any number of bytes.
    if (tags->GetTagType(kTagIccProfile, 0) != kTagTypeBytes || size < kProfileHeaderBytes ||
        size > kCarriedProfileLimit)
        return Carried::kRefused;
    uint32_t held = 0;
    uint64_t digest = 0;
    const uint8_t* carried = tags->ViewProfile(kTagIccProfile, &held, &digest);
    if (!carried || held != size || std::memcmp(carried + 16, "RGB ", 4) != 0)
        return Carried::kRefused;
    return Judge(carried, size, digest, out) ? Carried::kUsable : Carried::kRefused;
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
    profile = InputProfile{};
    if (ReadsThroughCameraProfile(params))
        return GetCameraProfilePath(profile.path, params);
    ProfileBytes carried;
    switch (ReadCarriedProfile(params.tags, &carried)) {
    case Carried::kUsable: profile.bytes = std::move(carried); return true;
    case Carried::kRefused: profile.carriedRefused = true; break;
    case Carried::kNone: break;
    }
    profile.path = std::string(GetEngineFolder()) + kSrgbProfileName;
    if (profile.path.size() >= static_cast<size_t>(kEnginePathBytes)) {
        profile.path.clear();
        return false;
    }
    return true;
}

uint32_t GetCarriedProfileChecks()
{
    CEngineLockHold hold;
    return gChecks;
}

void ForgetCarriedProfiles()
{
    CEngineLockHold hold;
    Judgements().clear();
}
