/*
 * Keeps the engine's process-wide state in one shared record: the image manager, four colour
 * profile paths, the engine folder, a reference count per image, the default tone table and the
 * colour engine pool. The functions that change counts, paths, the folder or the pool hold the
 * engine lock; the accessors for the manager, paths, folder, readiness, pool and tone table take
 * none. An image counted through AddRefImageData is destroyed when ReleaseImageData drops its last
 * count. The pool and tone table getters return null until CreateColorEnginePool has run, and
 * again after DestroyColorEnginePool.
 */
#include "app/core/engine/develop_engine.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "app/core/engine/input_profile.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/seams/debug_settings.h"
#include "app/core/engine/seams/engine_lock.h"

namespace {

struct EngineState {
    IVorlatManager* manager = nullptr;
    // Four fixed-size profile paths; a path too long for its slot is stored as empty.
    char profiles[4][kEnginePathBytes] = {};
    bool profilesSet = false;
    char folder[kEnginePathBytes] = {};
    // One count per image handed out; an image absent from the map counts as zero.
    std::map<IVorlatImage*, int32_t> references;
    std::unique_ptr<uint16_t[]> toneTable;
    std::unique_ptr<CQRVEngMgr> pool;
    bool ready = false;
};

// A function-local static, so the state is built on first use and shared by every caller.
EngineState& State()
{
    static EngineState state;
    return state;
}

// Copies text into a 260-byte path; false (path emptied) when it would not fit.
bool StorePath(char (&path)[kEnginePathBytes], const char* text)
{
    // A null text is stored as an empty path.
    const size_t length = text ? std::strlen(text) : 0;
    // One byte is kept for the terminator, so the longest text that fits is one character shorter
    // than the buffer.
    if (length >= kEnginePathBytes) {
        path[0] = '\0';
        return false;
    }
    std::memcpy(path, text ? text : "", length);
    path[length] = '\0';
    return true;
}

bool FileExists(const char* path)
{
    struct stat info;
    // An empty path counts as missing without calling stat.
    return path[0] != '\0' && stat(path, &info) == 0;
}

}  // namespace

void CDevelopParams::ReadDebugSwitches()
{
    const IEngineDebugSettings& debug = GetEngineDebugSettings();
    // Each setting defaults to 0: option3Clear and embedProfile become 1 when their setting is 0
    // or absent, option4Equals1 only when its setting is exactly 1.
    option3Clear = debug.GetInt("AppOption3", 0) == 0 ? 1 : 0;
    embedProfile = debug.GetInt("AppOption6", 0) == 0 ? 1 : 0;
    option4Equals1 = debug.GetInt("AppOption4", 0) == 1 ? 1 : 0;
}

void AddRefImageData(IVorlatImage* image)
{
    CEngineLockHold hold;
    // operator[] inserts 0 for an image not yet counted, so its first call leaves a count of 1.
    ++State().references[image];
}

int32_t ReleaseImageData(IVorlatImage* image)
{
    CEngineLockHold hold;
    auto& references = State().references;
    auto found = references.find(image);
    // An uncounted image is left alone and reports 0.
    if (found == references.end())
        return 0;
    // Returns the count that remains after this release.
    if (found->second > 1)
        return --found->second;
    // The last count erases the entry before destroying the image, so 0 comes back both here and
    // for an unknown image.
    references.erase(found);
    if (image)
        image->Destroy();
    return 0;
}

int32_t GetImageDataRefCount(IVorlatImage* image)
{
    CEngineLockHold hold;
    auto& references = State().references;
    auto found = references.find(image);
    return found == references.end() ? 0 : found->second;
}

void SetImageManager(IVorlatManager* manager) { State().manager = manager; }

IVorlatManager* GetImageManager() { return State().manager; }

// All four paths are stored and profilesSet is raised even when some do not fit; 1 comes back only
// when all four name existing files.
uint8_t SetColorProfilePaths(const char* profile0, const char* profile1, const char* profile2, const char* profile3)
{
    CEngineLockHold hold;
    EngineState& state = State();
    const char* paths[4] = {profile0, profile1, profile2, profile3};
    for (int i = 0; i < 4; ++i)
        StorePath(state.profiles[i], paths[i]);
    state.profilesSet = true;
    for (int i = 0; i < 4; ++i) {
        if (!FileExists(state.profiles[i]))
            return 0;
    }
    return 1;
}

// An index outside 0 to 3 gives an empty path.
const char* GetColorProfilePath(int32_t n) { return n >= 0 && n < 4 ? State().profiles[n] : ""; }

bool AreColorProfilePathsSet() { return State().profilesSet; }

bool SetEngineFolder(const char* path)
{
    CEngineLockHold hold;
    std::string folder = path ? path : "";
    // A trailing backslash is appended when missing, so a null or empty path becomes a lone
    // backslash.
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    // The length is checked after the backslash is added.
    if (folder.size() >= kEnginePathBytes)
        return false;
    return StorePath(State().folder, folder.c_str());
}

const char* GetEngineFolder() { return State().folder; }

void CreateColorEnginePool()
{
    CEngineLockHold hold;
    EngineState& state = State();
    state.ready = true;
    state.pool = std::make_unique<CQRVEngMgr>();
    state.pool->SetParkedLimit(4);
    // With nothrow the tone table may stay null; its first entry is set only when it was
    // allocated.
    state.toneTable.reset(new (std::nothrow) uint16_t[kToneTableEntries]);
    if (state.toneTable)
        state.toneTable[0] = 65535;
}

void DestroyColorEnginePool()
{
    CEngineLockHold hold;
    EngineState& state = State();
    // Holders are released before the pool they use is reset, and carried profiles are forgotten
    // after it.
    ReleaseEngineHolders();
    state.pool.reset();
    ForgetCarriedProfiles();
    state.toneTable.reset();
    state.ready = false;
    // Their owners have destroyed the images by now.
    state.references.clear();
}

bool IsEngineReady() { return State().ready; }

CQRVEngMgr* GetColorEnginePool() { return State().pool.get(); }

uint16_t* GetDefaultToneTableStorage() { return State().toneTable.get(); }
