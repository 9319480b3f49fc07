/*
 * Pools colour engines, keying each by its input profile (a file path or carried bytes), its
 * output profile and both bit depths. GetEngine hands out a live engine for an equal key;
 * otherwise it reuses the longest-parked engine or makes a new one, then sets profiles, depths,
 * proof mode and intent on it. When a release leaves an engine at its auto-delete threshold,
 * OnEngineReleased parks it (up to parkedLimit_) or deletes it. The request functions take the
 * engine lock, turn profile indexes, paths or an image's InputProfile into keys, and answer 1 or
 * 0.
 */
#include "app/core/engine/pool/color_engine_pool.h"

#include <cstring>
#include <new>
#include <utility>
#include <string>

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/engine/input_profile.h"

namespace {

// False when the text does not fit the record.
bool ToFile(_VorlatFile& file, const char* text)
{
    // Cleared first, so the copied text is always followed by zeros and a refused text leaves no
    // old path behind; a null text counts as length 0.
    std::memset(file.path, 0, sizeof file.path);
    const size_t length = text ? std::strlen(text) : 0;
    // The terminating zero needs a byte, so a text exactly as long as the record is refused.
    if (length >= sizeof file.path)
        return false;
    if (length)
        std::memcpy(file.path, text, length);
    return true;
}

// An output profile whose file name begins with "%_" is proofed against the
// same file name without those two characters.
_VorlatFile ProofOf(const _VorlatFile& output)
{
    _VorlatFile proof = output;
    const char* path = output.path;
    const char* name = path;
    // The name starts after the last '\\' or '/', so both separators work.
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/')
            name = p + 1;
    }
    if (name[0] == '%' && name[1] == '_') {
        const size_t at = static_cast<size_t>(name - path);
        // Shifts the rest of the name, its terminating zero included, two bytes left in the copy:
        // "dir/%_Out.icm" gives "dir/Out.icm". memmove is needed because source and target
        // overlap.
        std::memmove(proof.path + at, proof.path + at + 2, std::strlen(name + 2) + 1);
    }
    return proof;
}

bool Fail(IVorlatError** err, int32_t line, IVorlatError* result)
{
    return VorlatFailed(err, kEnginePoolFile, line, result);
}

}  // namespace

bool EngineKey::operator==(const EngineKey& other) const
{
    // Bytes match by pointer, or by equal size and content, so two separately loaded copies of one
    // profile share a key. Two null pointers match; one null and one non-null never do.
    const bool sameBytes = inputBytes == other.inputBytes ||
                           (inputBytes && other.inputBytes && inputBytes->size() == other.inputBytes->size() &&
                            std::memcmp(inputBytes->data(), other.inputBytes->data(), inputBytes->size()) == 0);
    return inputBits == other.inputBits && outputBits == other.outputBits &&
           std::strcmp(input.path, other.input.path) == 0 && sameBytes &&
           std::strcmp(output.path, other.output.path) == 0;
}

CQRVEngMgr::~CQRVEngMgr()
{
    // parked_ holds raw pointers to the entries, so it is emptied before they are deleted.
    parked_.clear();
    while (!entries_.empty())
        DeleteEntry(entries_.begin());
}

CQRVEngMgr::Entries::iterator CQRVEngMgr::Find(Entry* entry)
{
    // Linear search by identity; end() when the entry is no longer pooled.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->get() == entry)
            return it;
    }
    return entries_.end();
}

void CQRVEngMgr::Unpark(Entry* entry)
{
    for (auto it = parked_.begin(); it != parked_.end(); ++it) {
        if (*it == entry) {
            parked_.erase(it);
            break;
        }
    }
    entry->parked = false;
}

void CQRVEngMgr::DeleteEntry(Entries::iterator at)
{
    // Deleting the engine clears every holder of it, the entry's among them.
    delete (*at)->holder.Get();
    entries_.erase(at);
}

void CQRVEngMgr::TrimParked(size_t below)
{
    // Deletes the oldest parked entries until fewer than `below` remain, so a `below` of 0 deletes
    // all of them.
    while (!parked_.empty() && parked_.size() >= below) {
        Entry* oldest = parked_.back();
        parked_.pop_back();
        auto at = Find(oldest);
        if (at != entries_.end())
            DeleteEntry(at);
    }
}

void CQRVEngMgr::SetParkedLimit(int32_t limit)
{
    parkedLimit_ = limit;
    // A limit of 0 or less deletes every parked engine, and later releases delete rather than
    // park.
    TrimParked(static_cast<size_t>(limit > 0 ? limit : 0));
}

IVorlatError* CQRVEngMgr::GetEngine(const char* input, const char* output, int32_t inputBits, int32_t outputBits,
                                    CVorlatFilterQRVEngine::Pointer& holder)
{
    IVorlatError* err = nullptr;
    holder.Set(nullptr);
    EngineKey key{};
    // Either path too long for the record gives kVorlatErrArrayTooSmall, and holder stays null.
    if (!ToFile(key.input, input) || !ToFile(key.output, output))
        return IVorlatError::Add(&err, kEnginePoolFile, __LINE__, kVorlatFromSystem, kVorlatErrArrayTooSmall);
    key.inputBits = inputBits;
    key.outputBits = outputBits;
    return GetEngine(std::move(key), holder);
}

IVorlatError* CQRVEngMgr::GetEngine(const ProfileBytes& input, const char* output, int32_t inputBits,
                                    int32_t outputBits, CVorlatFilterQRVEngine::Pointer& holder)
{
    IVorlatError* err = nullptr;
    holder.Set(nullptr);
    EngineKey key{};
    if (!ToFile(key.output, output))
        return IVorlatError::Add(&err, kEnginePoolFile, __LINE__, kVorlatFromSystem, kVorlatErrArrayTooSmall);
    // The input path stays all zeros, so such keys differ only in bytes, output and depths.
    key.inputBytes = input;
    key.inputBits = inputBits;
    key.outputBits = outputBits;
    return GetEngine(std::move(key), holder);
}

IVorlatError* CQRVEngMgr::GetEngine(const std::vector<uint8_t>& input, const char* output, int32_t inputBits,
                                    int32_t outputBits, CVorlatFilterQRVEngine::Pointer& holder)
{
    IVorlatError* err = nullptr;
    ProfileBytes bytes;
    try {
        // The caller's vector is copied once into shared bytes, which every equal key then reuses.
        bytes = std::make_shared<const std::vector<uint8_t>>(input);
    } catch (const std::bad_alloc&) {
        holder.Set(nullptr);
        return IVorlatError::Add(&err, kEnginePoolFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    return GetEngine(bytes, output, inputBits, outputBits, holder);
}

IVorlatError* CQRVEngMgr::GetEngine(EngineKey key, CVorlatFilterQRVEngine::Pointer& holder)
{
    IVorlatError* err = nullptr;
    ++requests_;
    std::unique_ptr<Entry> entry;
    auto found = entries_.begin();
    // Linear scan from the front, where the newest entries sit.
    while (found != entries_.end() && !((*found)->key == key))
        ++found;
    if (found != entries_.end()) {
        if ((*found)->parked)
            Unpark(found->get());
        // A live engine is handed out as it is, with no reconfiguration.
        if (CVorlatFilterQRVEngine* engine = (*found)->holder.Get()) {
            holder.Set(engine);
            return nullptr;
        }
        // An entry whose engine was deleted is taken out and given a new engine below.
        entry = std::move(*found);
        entries_.erase(found);
    } else if (!parked_.empty()) {
        // The engine parked longest ago is set up again for the new key.
        Entry* oldest = parked_.back();
        parked_.pop_back();
        oldest->parked = false;
        auto at = Find(oldest);
        entry = std::move(*at);
        entries_.erase(at);
        // The reused engine keeps its object but is set up again below for the new key.
        entry->key = std::move(key);
    } else {
        entry.reset(new (std::nothrow) Entry{std::move(key), {}, false});
        if (!entry)
            return IVorlatError::Add(&err, kEnginePoolFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }

    if (!entry->holder.Get()) {
        CVorlatFilterQRVEngine* made = new (std::nothrow) CVorlatFilterQRVEngine;
        if (!made)
            return IVorlatError::Add(&err, kEnginePoolFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
        ++enginesMade_;
        entry->holder.Set(made);
    }

    CVorlatFilterQRVEngine* engine = entry->holder.Get();
    // OnEngineReleased acts once a reported count is at most this threshold.
    engine->SetAutoDeleteThreshold(1);
    const _VorlatFile proof = ProofOf(entry->key.output);
    const EngineKey& made = entry->key;
    // On any failure the engine is deleted and the entry, held only by the local unique_ptr, is
    // destroyed, so a failed key leaves nothing in the pool.
    if (Fail(&err, __LINE__,
             !made.inputBytes ? engine->SetProfiles(made.input, made.output, proof)
                              : engine->SetProfiles(made.inputBytes, made.output, proof)) ||
        Fail(&err, __LINE__, engine->SetBitsPerComponent(false, entry->key.inputBits)) ||
        Fail(&err, __LINE__, engine->SetBitsPerComponent(true, entry->key.outputBits)) ||
        Fail(&err, __LINE__, engine->SetProofMode(true)) ||
        Fail(&err, __LINE__, engine->SetRenderingIntent(0))) {
        delete engine;
        return err;
    }

    // Put at the front, so the next search for the same key finds it first.
    entries_.push_front(std::move(entry));
    holder.Set(engine);
    engine->SetManager(this);
    return nullptr;
}

void CQRVEngMgr::OnEngineReleased(CVorlatFilterQRVEngine* engine, int32_t count)
{
    // Returns early while the count is above the threshold.
    if (!engine || count > engine->GetAutoDeleteThreshold())
        return;
    // Nothing below may report again for this engine.
    const int32_t threshold = engine->GetAutoDeleteThreshold();
    engine->SetAutoDeleteThreshold(-1);
    CVorlatFilterQRVEngine::Pointer own(engine);

    auto at = entries_.begin();
    while (at != entries_.end() && (*at)->holder.Get() != engine)
        ++at;
    // An engine already parked, or one not in the pool, is left untouched.
    if (at != entries_.end() && !(*at)->parked) {
        if (parkedLimit_ > 0) {
            Entry* entry = at->get();
            entry->parked = true;
            // Trimming to one below the limit before the push keeps at most parkedLimit_ parked:
            // with a limit of 2 and two parked, the oldest is deleted first.
            TrimParked(static_cast<size_t>(parkedLimit_));
            parked_.push_front(entry);
        } else {
            DeleteEntry(at);
        }
    }

    // DeleteEntry's delete clears `own` as well, so `own` still holding the engine means it was
    // parked or not found. The threshold is then restored so that its next release is reported
    // again.
    if (own.Get()) {
        own.Set(nullptr);
        engine->SetAutoDeleteThreshold(threshold);
    }
}

// ---- Request functions --------------------------------------------------------------

uint8_t AcquireColorEngine(CVorlatFilterQRVEngine::Pointer& holder, const char* input, int32_t inputBits,
                           const char* output, int32_t outputBits)
{
    CEngineLockHold hold;
    CQRVEngMgr* pool = GetColorEnginePool();
    if (!pool) {
        holder.Set(nullptr);
        return 0;
    }
    // 1 only when GetEngine returns no error; holder is cleared on every failure path.
    return DropChain(pool->GetEngine(input, output, inputBits, outputBits, holder)) ? 0 : 1;
}

uint8_t CreateColorEngineByIndex(CVorlatFilterQRVEngine::Pointer& holder, int32_t input, int32_t inputBits,
                                 int32_t output, int32_t outputBits)
{
    CEngineLockHold hold;
    return AcquireColorEngine(holder, GetColorProfilePath(input), inputBits, GetColorProfilePath(output), outputBits);
}

uint8_t CreateColorEngineFromPath(CVorlatFilterQRVEngine::Pointer& holder, const char* input, int32_t inputBits,
                                  int32_t output, int32_t outputBits)
{
    CEngineLockHold hold;
    return AcquireColorEngine(holder, input, inputBits, GetColorProfilePath(output), outputBits);
}

namespace {

// 16 bits for 48-bit RGB and raw sources, else 8 (also when unreadable).
int32_t SourceBits(const CDevelopParams* params)
{
    int32_t colorSpace = 0;
    if (!params || !params->source || DropChain(params->source->GetColorSpace(&colorSpace)))
        return 8;
    // Any other colour space gives 8 bits.
    return colorSpace == 33 || colorSpace == 64 || colorSpace == 65 ? 16 : 8;
}

}  // namespace

uint8_t CreateColorEngineFromInput(CVorlatFilterQRVEngine::Pointer& holder, const InputProfile& input,
                                   const CDevelopParams* params, const char* output, int32_t outputBits)
{
    CEngineLockHold hold;
    // With no carried bytes the path is used; an empty path, as GetInputProfile leaves it on
    // failure, gives no engine.
    if (!input.bytes) {
        if (input.path.empty()) {
            holder.Set(nullptr);
            return 0;
        }
        return AcquireColorEngine(holder, input.path.c_str(), SourceBits(params), output, outputBits);
    }
    CQRVEngMgr* pool = GetColorEnginePool();
    if (!pool) {
        holder.Set(nullptr);
        return 0;
    }
    // Keyed by content, so images that carry the same profile can share one pooled engine.
    return DropChain(pool->GetEngine(input.bytes, output, SourceBits(params), outputBits, holder)) ? 0 : 1;
}

uint8_t CreateColorEngineForPath(CVorlatFilterQRVEngine::Pointer& holder, const CDevelopParams* params,
                                 const char* output, int32_t outputBits)
{
    CEngineLockHold hold;
    InputProfile input;
    // A null params, or an input profile whose path would not fit, gives 0 with holder cleared.
    if (!params || !GetInputProfile(input, *params)) {
        holder.Set(nullptr);
        return 0;
    }
    return CreateColorEngineFromInput(holder, input, params, output, outputBits);
}

uint8_t CreateColorEngine(CVorlatFilterQRVEngine::Pointer& holder, const CDevelopParams* params, int32_t output,
                          int32_t outputBits)
{
    CEngineLockHold hold;
    return CreateColorEngineForPath(holder, params, GetColorProfilePath(output), outputBits);
}

CVorlatFilterQRVEngine::Pointer& GetEngineHolder(int32_t index)
{
    static CVorlatFilterQRVEngine::Pointer holders[5];
    // Five fixed slots; an index out of range falls back to slot 0, so index 7 returns holders[0].
    return holders[index >= 0 && index < 5 ? index : 0];
}

void ReleaseEngineHolders()
{
    // Clears all five slots, releasing any engines they hold.
    for (int32_t i = 0; i < 5; ++i)
        GetEngineHolder(i).Set(nullptr);
}
