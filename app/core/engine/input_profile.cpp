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

bool SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The tag is read into this buffer, kept from file to file: a batch of files
// that carry one profile allocates nothing more for it. Guarded by the engine lock.
std::vector<uint8_t>& ReadBuffer()
{
    static std::vector<uint8_t> buffer;
    return buffer;
}

// Whether the colour engine reads the profile (as read) into the working
// space; *bytes becomes the shared bytes of that content.
bool Judge(const std::vector<uint8_t>& read, ProfileBytes* bytes)
{
    const std::string working = GetColorProfilePath(0);
    std::list<Judgement>& judgements = Judgements();
    for (auto it = judgements.begin(); it != judgements.end(); ++it) {
        if (it->working != working || !SameBytes(*it->bytes, read))
            continue;
        judgements.splice(judgements.begin(), judgements, it);
        *bytes = it->bytes;
        return it->usable;
    }
    try {
        *bytes = std::make_shared<const std::vector<uint8_t>>(read);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++gChecks;
    const bool usable =
        CheckProfileBlock(read.data(), static_cast<uint32_t>(read.size()), working.c_str()).fault == ProfileFault::kNone;
    try {
        judgements.push_front(Judgement{*bytes, working, usable});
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
    std::vector<uint8_t>& read = ReadBuffer();
    try {
        read.resize(size);
    } catch (const std::bad_alloc&) {
        return Carried::kRefused;
    }
    if (DropChain(tags->GetTagValue(kTagIccProfile, kTagTypeBytes, size, read.data(), 0)) ||
        std::memcmp(read.data() + 16, "RGB ", 4) != 0)
        return Carried::kRefused;
    return Judge(read, out) ? Carried::kUsable : Carried::kRefused;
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
    std::vector<uint8_t>().swap(ReadBuffer());
}
