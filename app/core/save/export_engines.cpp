#include <cstdio>
#include <vector>

#include "app/core/engine/develop_engine.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/save/exif_color_space.h"
#include "app/core/save/save_run_impl.h"
#include "fileio/VorlatTagControl.h"
#include "port/port.h"

int32_t SetUpExportEngines(const CDevelopParams* params, int32_t mode)
{
    CEngineLockHold hold;
    // A profile that cannot be resolved leaves the input empty: engine A then fails.
    InputProfile input;
    if (params)
        GetInputProfile(input, *params);
    return SetUpExportEngines(params, mode, input);
}

int32_t SetUpExportEngines(const CDevelopParams* params, int32_t mode, const InputProfile& input)
{
    CEngineLockHold hold;
    int32_t colorSpace = 0;
    if (!params || !params->source || DropChain(params->source->GetColorSpace(&colorSpace)))
        return kEngineNoColorSpace;
    if (colorSpace < 32 || colorSpace > 65)
        return kEngineBadColorSpace;
    CVorlatFilterQRVEngine::Pointer& a = SaveEngineHolder(kEngineA);
    CVorlatFilterQRVEngine::Pointer& b = SaveEngineHolder(kEngineB);

    if (colorSpace == 32) {
        if (mode < 0 || mode > 2)
            return kEngineOk;
        if (mode != kOutput8BitCmyk)
            b.Set(nullptr);
        const int32_t code =
            CreateColorEngineFromInput(a, input, params, GetColorProfilePath(0), 8) ? kEngineOk : kEngineNoColorEngine;
        if (mode == kOutput8BitCmyk && !CreateColorEngineByIndex(b, 0, 8, 1, 8))
            return kEngineNoColorEngine;
        return code;
    }
    if (colorSpace != 33 && colorSpace != 64 && colorSpace != 65)
        return kEngineBadColorSpace;

    // A missing camera engine is reported, but B is still made.
    int32_t code =
        CreateColorEngineFromInput(a, input, params, GetColorProfilePath(0), 16) ? kEngineOk : kEngineNoColorEngine;
    bool madeB = true;
    switch (mode) {
    case kOutput8BitWorking: madeB = CreateColorEngineByIndex(b, 0, 16, 0, 8) != 0; break;
    case kOutputSourceDepth: b.Set(nullptr); break;
    case kOutput8BitCmyk: madeB = CreateColorEngineByIndex(b, 0, 16, 1, 8) != 0; break;
    default: break;
    }
    return madeB ? code : kEngineNoColorEngine;
}

int32_t EmbedOutputProfile(IVorlatTagControl* tags, CVorlatFilterQRVEngine::Pointer& engine)
{
    CEngineLockHold hold;
    if (!tags || !engine.Get())
        return 0;
    // The profile of the space the engine converts into, which is the space
    // of the saved pixels. The proof path the pool derives from a "%_" name
    // names no installed file.
    _VorlatFile input{}, output{}, proof{};
    if (DropChain(engine->GetProfiles(&input, &output, &proof)) || !output.path[0])
        return 0;
    std::vector<uint8_t> bytes;
    const port::WholeFileRead read = port::ReadWholeFile(output.path, &bytes, kProfileFileMaxBytes);
    // A profile there but not read whole is no reason to save without it.
    if (read != port::WholeFileRead::kRead && read != port::WholeFileRead::kAbsent)
        return -1;
    if (bytes.empty())
        return 0;
    if (!tags->IsExist(kTagIccProfile, 0) && DropChain(tags->AddTag(kTagIccProfile)))
        return 0;
    if (DropChain(tags->SetTagValue(kTagIccProfile, kTagTypeBytes, static_cast<uint32_t>(bytes.size()),
                                    bytes.data(), 0)))
        return 0;
    return 1;
}

bool StoreOutputColorSpace(IVorlatTagControl* tags, int32_t mode)
{
    CEngineLockHold hold;
    // The profile of the saved pixels, as the export engines convert into it;
    // one that is not there names no space the declarations know, and one
    // there but not read whole leaves the space of the pixels untold.
    std::vector<uint8_t> bytes;
    const port::WholeFileRead read = port::ReadWholeFile(GetColorProfilePath(mode == kOutput8BitCmyk ? 1 : 0), &bytes,
                                                      kProfileFileMaxBytes);
    if (read != port::WholeFileRead::kRead && read != port::WholeFileRead::kAbsent)
        return false;
    // What the source declared is not the saved pixels' space.
    return StoreExifColorSpace(tags, bytes.data(), bytes.size()) && StoreColorMode(tags, bytes.data(), bytes.size());
}
