/*
 * Builds and tears down the navigator's five-filter preview chain. MakeFilters creates the filters
 * once for one manager. Build creates a chain on that manager and adds the filters in the order
 * demosaic, scale, colour, transform, BGR. It turns the demosaic on only for raw data, gives the
 * colour filter a monitor engine, then connects the record's image to the chain and the chain to
 * the destination; on any failure the chain goes and the filters stay. DestroyChain undoes
 * whichever connections were made before removing the filters and destroying the chain, and
 * DestroyAll then deletes the filters and the engine.
 */
#include "app/core/display/birds_eye_chain.h"

#include "app/core/demosaic/debayer_single.h"
#include "app/core/engine/develop_engine.h"
#include "app/core/engine/develop_setup.h"
#include "app/core/engine/image_open.h"
#include "app/core/engine/pool/color_engine_pool.h"
#include "app/core/engine/seams/engine_lock.h"
#include "app/core/record/image_record.h"
#include "filters/BGRizeFilter.h"
#include "filters/VorlatFilterQRV.h"
#include "filters/VorlatFilterScale.h"
#include "filters/VorlatFilterTransform.h"

namespace {

// Passed to VorlatFailed together with __LINE__, so a collected error carries this file's tag and
// the line of the failing call.
constexpr int32_t kBirdsEyeFile = VorlatFourCC("BEye");
// Build configures the demosaic only when the image reports this colour space; any other value
// disables it.
constexpr int32_t kRawColourSpace = 64;
constexpr int32_t kScaleMethod = 2;
// The monitor's slot among the colour profiles.
constexpr int32_t kMonitorProfile = 3;

}  // namespace

CBirdsEyeChain::CBirdsEyeChain(IVorlatDataDestination& destination) : destination_(destination) {}

CBirdsEyeChain::~CBirdsEyeChain()
{
    DestroyAll();
}

bool CBirdsEyeChain::MakeFilters(IVorlatManager* manager)
{
    // Filters are made once: a later call with the same manager reuses them, and a different
    // manager returns false, so Build stops instead of mixing managers.
    if (demosaic_)
        return manager == manager_;
    manager_ = manager;
    demosaic_ = new CDeBayerSingleFilter(manager);
    scale_ = new CVorlatFilterScale(manager, kScaleMethod);
    colour_ = new CVorlatFilterQRV(manager);
    transform_ = new CVorlatFilterTransform(manager);
    bgr_ = new CBGRizeFilter(manager);
    return true;
}

void CBirdsEyeChain::DestroyChain()
{
    if (!chain_)
        return;
    CEngineLockHold hold;
    // connected_ and source_ record which of Build's two connections succeeded, so only those are
    // undone; each flag is cleared afterwards so a second call cannot disconnect twice.
    if (connected_)
        DropChain(VorlatDataDisconnect(chain_, &destination_));
    if (source_)
        DropChain(VorlatDataDisconnect(source_, chain_));
    connected_ = false;
    source_ = nullptr;
    // Filters are removed from the last position down with errors dropped; they are only taken out
    // of the chain here, not deleted.
    while (chain_->GetFilterCount() > 0)
        DropChain(chain_->RemoveFilter(chain_->GetFilterCount() - 1));
    chain_->Destroy();
    chain_ = nullptr;
}

void CBirdsEyeChain::DestroyAll()
{
    // The chain lists the filters: it goes before them.
    DestroyChain();
    delete demosaic_;
    delete scale_;
    delete colour_;
    delete transform_;
    delete bgr_;
    demosaic_ = nullptr;
    scale_ = nullptr;
    colour_ = nullptr;
    transform_ = nullptr;
    bgr_ = nullptr;
    manager_ = nullptr;
    engine_.Set(nullptr);
}

bool CBirdsEyeChain::Build(CImageRecord& record, IVorlatManager* manager, bool* engineMissing)
{
    *engineMissing = false;
    // An existing chain returns true without rebuilding; a missing image or manager, or a manager
    // mismatch in MakeFilters, returns false because chain_ is still null.
    if (chain_ || !record.imageData || !manager || !MakeFilters(manager))
        return chain_ != nullptr;
    CEngineLockHold hold;
    // chain_ is reset on failure so later calls see no chain rather than a half-made one.
    if (DropChain(manager->CreateFilterChain(&chain_)) || !chain_) {
        chain_ = nullptr;
        return false;
    }
    IVorlatError* err = nullptr;
    // Every result goes through VorlatFailed with this file's tag and the caller's line,
    // collecting into err, which is dropped once near the end.
    const auto failed = [&err](int32_t line, IVorlatError* result) {
        return VorlatFailed(&err, kBirdsEyeFile, line, result);
    };
    // ok is chained with &&, so after the first failure the later calls are skipped; if the third
    // AddFilter fails, the last two filters are never added.
    bool ok = !failed(__LINE__, scale_->SetScale(1.0, false));
    IVorlatFilter* const members[] = {demosaic_, scale_, colour_, transform_, bgr_};
    for (IVorlatFilter* filter : members)
        ok = ok && !failed(__LINE__, chain_->AddFilter(filter, -1));

    int32_t colourSpace = 0;
    ok = ok && !failed(__LINE__, record.imageData->GetColorSpace(&colourSpace));
    // All five filters are enabled, then the demosaic is switched off again unless the image is
    // raw.
    for (IVorlatFilter* filter : members)
        ok = ok && !failed(__LINE__, filter->Enable(true, false));
    const CDevelopParams params(record);
    if (ok && colourSpace == kRawColourSpace)
        ConfigureDemosaic(demosaic_, &params);
    else
        ok = ok && !failed(__LINE__, demosaic_->Enable(false, false));

    // Only this step sets engineMissing, so the caller can tell an engine failure apart from the
    // others.
    if (ok && !CreateColorEngine(engine_, &params, kMonitorProfile, 8)) {
        ok = false;
        *engineMissing = true;
    }
    if (ok && colour_->GetQRVEngine() != engine_.Get())
        ok = !failed(__LINE__, colour_->SetQRVEngine(engine_.Get(), false));

    if (ok && !failed(__LINE__, VorlatDataConnect(record.imageData, chain_))) {
        source_ = record.imageData;
        // source_ is set as soon as the image is connected, so DestroyChain disconnects it even
        // when the link to the destination fails.
        connected_ = !failed(__LINE__, VorlatDataConnect(chain_, &destination_));
        ok = connected_;
    } else {
        ok = false;
    }
    DropChain(err);
    // DestroyChain undoes whichever connections were made; the filters stay for the next Build.
    if (!ok)
        DestroyChain();
    return ok;
}

bool CBirdsEyeChain::UseSource(IVorlatDataSource* source)
{
    if (!chain_)
        return false;
    if (source == source_)
        return true;
    CEngineLockHold hold;
    // source_ is cleared first, so if the switch fails, DestroyChain does not try to disconnect
    // the former image from the chain.
    source_ = nullptr;
    if (DropChain(chain_->UseSource(source, nullptr))) {
        DestroyChain();
        return false;
    }
    source_ = source;
    return true;
}

bool CBirdsEyeChain::IsDemosaicEnabled() const
{
    return demosaic_ && demosaic_->IsEnabled();
}

bool CBirdsEyeChain::GetDevelopedSize(int32_t* width, int32_t* height) const
{
    // A raw image's demosaic gives up a margin: its output is what the view shows.
    if (chain_ && !DropChain(demosaic_->GetSize(width, height)))
        return true;
    return source_ && GetDevelopedImageSize(source_, width, height);
}

void CBirdsEyeChain::SetTransform(bool flip, double rotation)
{
    if (chain_)
        DropChain(transform_->SetTransform(flip, rotation, false, true));
}

void CBirdsEyeChain::SetScale(double scale)
{
    if (chain_)
        DropChain(scale_->SetScale(scale, true));
}
