/*
 * Holds the state of the one save run and the helpers the save operations share: a function-local
 * static SaveRun reached through GetSaveRun, an atomic cancel flag, and a stream factory that
 * falls back to a plain file stream when none is set. The getters take CEngineLockHold before they
 * read the run. EndSaveRun tears the run down in a fixed order. With keepOutput true it frees only
 * the develop chain and its filters, and keeps the saver, stream, tags, rendered image, output
 * conversion, thumbnail objects and busy flag for a later phase.
 */
#include <atomic>
#include <cstring>

#include "app/core/demosaic/debayer_base.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/engine/seams/progress_sink.h"
#include "app/core/procset/image_proc_set.h"
#include "app/core/save/save_run_impl.h"
#include "filters/CropFilter.h"
#include "filters/UnsharpMaskFilter.h"
#include "filters/VorlatFilterLut.h"
#include "filters/VorlatFilterQRV.h"
#include "filters/VorlatFilterScale.h"
#include "filters/VorlatFilterTransform.h"

namespace {

// The IPTC record of a file (TIFF tag 33723).
constexpr TagId kTagIptc = 0x83BB;

// Walks every frame through Next and stops at the first one whose value matches; a null chain
// gives false.
bool ChainHas(const IVorlatError* chain, int32_t value)
{
    for (; chain; chain = chain->Next())
        if (chain->GetValue() == value)
            return true;
    return false;
}

// Atomic, so it is set and read without the engine lock, unlike the rest of the run's state.
std::atomic<int32_t> gCancel{0};
// Null means CreateSaveStream builds a file stream through CreateFileStreamFor.
SaveStreamFactory gStreamFactory = nullptr;

// Copies the path with its terminator and no bound of its own; paths that come through Begin were
// stored by StoreSavePath, which keeps them shorter than kEnginePathBytes.
IVorlatError* CreateFileStreamFor(const char* path, IVorlatStream** out)
{
    IVorlatFileStream* stream = nullptr;
    if (IVorlatError* err = IVorlatFileStream::CreateFileStream(&stream))
        return err;
    _VorlatFile file{};
    std::memcpy(file.path, path, std::strlen(path) + 1);
    // When SetFile fails, the stream is destroyed here, so the caller gets only the error and
    // nothing to free.
    if (IVorlatError* err = stream->SetFile(file)) {
        stream->Destroy();
        return err;
    }
    *out = stream;
    return nullptr;
}

// Nulls the member after deleting it, so a second EndSaveRun finds nothing left to free.
template <class T>
void DeleteFilter(T*& filter)
{
    delete filter;
    filter = nullptr;
}

void DestroyChain(IVorlatFilterChain*& chain)
{
    if (chain)
        chain->Destroy();
    chain = nullptr;
}

}  // namespace

// There is one run per process, created on first use; every save operation shares it.
SaveRun& GetSaveRun()
{
    static SaveRun run;
    return run;
}

CVorlatFilterQRVEngine::Pointer& SaveEngineHolder(SaveEngine engine) { return GetEngineHolder(engine); }

void AddSaveErrorText(const char* text, int32_t line)
{
    SaveRun& run = GetSaveRun();
    IVorlatError::Add(&run.errors, kSaveFile, line, text);
}

// Returns the text of the first frame that has one, or "" when none does. The pointer belongs to
// the run's chain and lasts until BeginSaveWithSettings drops that chain at the next save.
const char* GetSaveErrorText()
{
    CEngineLockHold hold;
    for (const IVorlatError* frame = GetSaveRun().errors; frame; frame = frame->Next())
        if (const char* text = frame->GetString())
            return text;
    return "";
}

void SetSaveCancelFlag(int32_t value) { gCancel.store(value); }

int32_t GetSaveCancelFlag() { return gCancel.load(); }

int32_t GetSaveRunPhase()
{
    CEngineLockHold hold;
    return GetSaveRun().phase;
}

bool IsSaveRunBusy()
{
    CEngineLockHold hold;
    return GetSaveRun().busy;
}

bool SaveReadCarriedProfileAsSrgb()
{
    CEngineLockHold hold;
    return GetSaveRun().carriedProfileRefused;
}

void SetSaveStreamFactory(SaveStreamFactory factory) { gStreamFactory = factory; }

IVorlatStream* CreateSaveStream(const char* path)
{
    IVorlatStream* stream = nullptr;
    IVorlatError* err = gStreamFactory ? gStreamFactory(path, &stream) : CreateFileStreamFor(path, &stream);
    if (DropChain(err))
        return nullptr;
    return stream;
}

// A null, empty or too-long path clears the stored path and gives false. A path of
// kEnginePathBytes - 1 characters still fits with its terminator.
bool StoreSavePath(const char* path)
{
    SaveRun& run = GetSaveRun();
    const size_t length = path ? std::strlen(path) : 0;
    if (length == 0 || length >= kEnginePathBytes) {
        run.path[0] = '\0';
        return false;
    }
    std::memcpy(run.path, path, length + 1);
    return true;
}

// Adds the IPTC tag only when it is absent and skips the value when AddTag fails. The caption's
// length counts its terminator, so "ab" is stored as 3 bytes.
IVorlatError* StoreCaption(IVorlatTagControl* tags, const char* caption)
{
    if (!caption || !caption[0])
        return nullptr;
    IVorlatError* err = nullptr;
    if (!tags->IsExist(kTagIptc, 0) && VorlatFailed(&err, kSaveFile, __LINE__, tags->AddTag(kTagIptc)))
        return err;
    TagItemRequest request{kTagIptcCaption, static_cast<uint32_t>(std::strlen(caption) + 1),
                           const_cast<char*>(caption)};
    VorlatFailed(&err, kSaveFile, __LINE__, tags->SetTagValue(kTagIptc, kTagTypeIptc, sizeof request, &request, 0));
    return err;
}

// Consumes the chain. A page-file frame anywhere in it means a full disk, and any other failure
// counts as a failed write.
int32_t WriteFailureCode(IVorlatError* chain)
{
    const int32_t code = ChainHas(chain, kVorlatErrPageFile) ? kEngineDiskFull : kEngineWriteFailed;
    DropChain(chain);
    return code;
}

int32_t ReportProgress(int32_t done, int32_t total)
{
    // Gives ten-thousandths. The 64-bit product avoids overflow, and total + 1 avoids dividing by
    // zero. For example, 50 of 99 gives 500000 / 100 = 5000, and 0 of 0 gives 0.
    const int64_t fraction = static_cast<int64_t>(done) * 10000 / (static_cast<int64_t>(total) + 1);
    GetEngineProgress().SetFraction(static_cast<int32_t>(fraction));
    return 0;
}

void HideProgress() { GetEngineProgress().Hide(); }

void EndSaveRun(bool keepOutput)
{
    CEngineLockHold hold;
    SaveRun& run = GetSaveRun();
    // The writer reads its sources until it is detached, and a chain or filter
    // may still be connected to the rendered image: the saver goes first, then
    // the chains, then the images and filters they used.
    if (!keepOutput) {
        HideProgress();
        if (run.saver && run.attached)
            run.saver->DetachStream();
        run.attached = false;
    }
    // The process is ended only if it was begun; its error is dropped, because teardown goes on
    // regardless.
    if (run.processing && run.chain)
        DropChain(run.chain->EndProcess(run.processId));
    run.processing = false;
    DestroyChain(run.chain);
    if (!keepOutput) {
        DestroyChain(run.thumbnails);
        if (run.stream) {
            run.stream->CloseStream();
            run.stream->Destroy();
        }
        run.stream = nullptr;
        if (run.saver)
            run.saver->Destroy();
        run.saver = nullptr;
        delete run.settings;
        run.settings = nullptr;
        if (run.tags)
            run.tags->Destroy();
        run.tags = nullptr;
        if (run.rendered)
            run.rendered->Destroy();
        run.rendered = nullptr;
    }
    DeleteFilter(run.demosaic);
    DeleteFilter(run.crop);
    DeleteFilter(run.scaler);
    DeleteFilter(run.colour);
    DeleteFilter(run.cameraSharpening);
    DeleteFilter(run.backColour);
    DeleteFilter(run.transform);
    DeleteFilter(run.curves);
    DeleteFilter(run.reduce);
    for (CUnsharpMaskFilter*& filter : run.usm)
        DeleteFilter(filter);
    // The output conversion, the thumbnail filters and the engines are kept while the output is
    // kept; everything below resets the run for the next save.
    if (!keepOutput) {
        DeleteFilter(run.convert);
        DeleteFilter(run.thumbnailScale);
        DeleteFilter(run.thumbnailColour);
        for (int32_t engine = kEngineA; engine <= kEngineE; ++engine)
            SaveEngineHolder(static_cast<SaveEngine>(engine)).Set(nullptr);
        // carriedProfileRefused and errors are not reset here, so callers can still read them
        // after the run ends.
        run.input = InputProfile{};
        run.exportEnginesSet = false;
        run.processId = 0;
        run.phase = kSavePhaseFinished;
        // busy is cleared last, after every object is released, so a new save cannot begin on
        // half-freed state.
        run.busy = false;
    }
}
