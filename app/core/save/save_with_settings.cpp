/*
 * Writes the opened image back out in the raw TIFF format without developing it, with the develop
 * settings serialised into a tag. The write runs as begin, steps and finish on the shared save
 * run. BeginSaveWithSettings checks that no save is running, stores the path, clears the previous
 * errors and marks the run busy. Begin then builds the settings, the tags (the copied source tags,
 * the settings blob and the caption), the saver and the stream, and starts the write.
 * SaveWithSettingsStep runs one Execute per call, reports progress and honours the cancel flag.
 * Finish ends the run on every outcome.
 */
#include <new>
#include <vector>

#include "app/core/engine/seams/engine_lock.h"
#include "app/core/heuristics/size_res.h"
#include "app/core/procset/image_proc_set.h"
#include "app/core/save/save_run_impl.h"

namespace {

// Each on flag is reduced to 0 or 1. A null name leaves the set's name unchanged.
void FillSettings(CQzImageProcSet& set, const CDevelopParams& params, const char* name)
{
    set.usmOn = static_cast<uint8_t>(params.usmOn != 0);
    set.usm = params.usmList;
    set.curvesOn = static_cast<uint8_t>(params.curves1On != 0);
    set.curves = params.curves1;
    set.colourBalanceOn = static_cast<uint8_t>(params.curves2On != 0);
    set.colourBalance = params.curves2;
    set.exposureOn = static_cast<uint8_t>(params.exposureOn != 0);
    set.exposure = params.exposure;
    set.whiteBalanceOn = static_cast<uint8_t>(params.wbOn != 0);
    set.whiteBalance = params.wb;
    set.noiseReductionOn = static_cast<uint8_t>(params.noiseOn != 0);
    set.noiseReduction = params.noise;
    set.flip = static_cast<uint8_t>(params.flip != 0);
    set.rotation = static_cast<int16_t>(params.rotation);
    set.sizeRes = static_cast<CQzSizeRes*>(params.sizeRes);
    if (name)
        set.name = CQzString(name);
}

// The settings blob in tag 0x80e01, replacing what the copied tags brought.
int32_t StoreSettingsTag(IVorlatTagControl* tags, const CQzImageProcSet& settings)
{
    // A non-positive size, or GetData returning any byte count other than size, fails the whole
    // save.
    const int32_t size = settings.GetSize();
    if (size <= 0)
        return kEngineFailed;
    std::vector<uint8_t> blob;
    try {
        blob.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return kEngineFailed;
    }
    if (settings.GetData(blob.data(), size) != size)
        return kEngineFailed;
    // The tag is added only when the copied tags lack it; SetTagValue then replaces whatever value
    // they brought.
    if (!tags->IsExist(ImageProcSettingsTag, 0) && DropChain(tags->AddTag(ImageProcSettingsTag)))
        return kEngineFailed;
    if (DropChain(tags->SetTagValue(ImageProcSettingsTag, kTagTypeBytes, static_cast<uint32_t>(size), blob.data(), 0)))
        return kEngineFailed;
    return kEngineOk;
}

// The preview goes along only when it holds a picture: a file that carries
// none leaves the record an image without pixels, which no writer can
// describe, and refusing the save for it would refuse every such picture.
IVorlatDataSource* PreviewToWrite(IVorlatImage* preview)
{
    int32_t colorSpace = 0, width = 0, height = 0;
    if (!preview || DropChain(preview->GetColorSpace(&colorSpace)) || colorSpace == 0)
        return nullptr;
    if (DropChain(preview->GetSize(&width, &height)) || width <= 0 || height <= 0)
        return nullptr;
    return preview;
}

// Each failure returns at once and leaves the objects made so far in the run; Finish frees them
// through EndSaveRun.
int32_t Begin(const CDevelopParams* params, const char* path, const char* name)
{
    SaveRun& run = GetSaveRun();
    if (!(run.settings = new (std::nothrow) CQzImageProcSet))
        return kEngineNoObject;
    FillSettings(*run.settings, *params, name);
    if (DropChain(IVorlatTagControl::CreateTagControl(&run.tags)) || !run.tags)
        return kEngineNoObject;
    if (params->tags && DropChain(run.tags->CopyFrom(params->tags)))
        return kEngineFailed;
    if (int32_t code = StoreSettingsTag(run.tags, *run.settings))
        return code;
    if (DropChain(StoreCaption(run.tags, params->caption)))
        return kEngineFailed;

    if (DropChain(IVorlatSave::CreateSave(&run.saver)) || !run.saver || !(run.stream = CreateSaveStream(path)))
        return kEngineNoObject;
    if (DropChain(run.saver->AttachStream(run.stream, run.tags, kFormatRawTiff, 0)))
        return kEngineSaverRefused;
    // Set only after a successful attach, so EndSaveRun detaches only a stream that was attached.
    run.attached = true;
    // The raw data is preferred, so a camera file keeps its mosaic rather than the developed
    // source.
    IVorlatImage* image = params->raw ? params->raw : params->source;
    IVorlatDataSource* extra[1] = {PreviewToWrite(params->second)};
    // The writer may write its first bytes here already: a full disk says so.
    if (IVorlatError* err = run.saver->BeginSave(image, extra[0] ? extra : nullptr, extra[0] ? 1 : 0))
        return WriteFailureCode(err) == kEngineDiskFull ? kEngineDiskFull : kEngineSaverRefused;
    return kEngineOk;
}

// done is set before the teardown, so the caller's loop stops even if the run then reports
// failure.
int32_t Finish(int32_t code, int32_t* done)
{
    if (done)
        *done = 1;
    EndSaveRun(false);
    return code;
}

}  // namespace

int32_t BeginSaveWithSettings(const CDevelopParams* params, const char* path, const char* name)
{
    CEngineLockHold hold;
    SaveRun& run = GetSaveRun();
    if (run.busy)
        return kEngineSaveRunning;
    // Failures before busy is set return without Finish and leave the run as it was.
    if (!params || (!params->source && !params->raw))
        return kEngineFailed;
    if (!StoreSavePath(path))
        return kEngineNoObject;
    // The previous run's frames are dropped here, so GetSaveErrorText reports only this save.
    DropChain(run.errors);
    run.errors = nullptr;
    run.busy = true;
    run.phase = kSavePhaseWrite;
    if (int32_t code = Begin(params, run.path, name))
        return Finish(code, nullptr);
    return kEngineOk;
}

int32_t SaveWithSettingsStep(int32_t* done)
{
    CEngineLockHold hold;
    SaveRun& run = GetSaveRun();
    if (done)
        *done = 0;
    // A step with no save running ends as a failure and still sets done.
    if (!run.busy || !run.saver)
        return Finish(kEngineFailed, done);
    // Progress is taken from the saver's counts before each Execute, so the last chunk's
    // completion is not shown before Finish hides the progress.
    if (!run.saver->IsFinished() && !GetSaveCancelFlag()) {
        int32_t written = 0, total = 0;
        run.saver->GetProgress(&written, &total);
        ReportProgress(written, total);
        if (IVorlatError* err = run.saver->Execute())
            return Finish(WriteFailureCode(err), done);
    }
    // The step that finishes the saver has put the file in place.
    if (run.saver->IsFinished())
        return Finish(kEngineOk, done);
    if (GetSaveCancelFlag()) {
        AddSaveErrorText("Aborted", __LINE__);
        return Finish(kEngineCancelled, done);
    }
    return kEngineOk;
}

// Runs the whole save in one call. A failed begin returns its code without any step; otherwise the
// last step's code is returned.
int32_t SaveImageWithSettings(const CDevelopParams* params, const char* path, const char* name)
{
    CEngineLockHold hold;
    int32_t code = BeginSaveWithSettings(params, path, name);
    if (code == kEngineOk) {
        int32_t done = 0;
        while (!done)
            code = SaveWithSettingsStep(&done);
    }
    return code;
}
