// The Bird's Eye navigator's preview chain: demosaic, scale, colour
// management, turn and BGR order over an image record's image, on the
// drawing manager, its end connected to the navigator. The filters live as
// long as this object; the chain is built and destroyed as the navigator's
// target comes and goes, always before the filters it lists.
#pragma once

#include <cstdint>

#include "Vorlat/Vorlat.h"
#include "filters/VorlatFilterQRVEngine.h"

class CBGRizeFilter;
class CDeBayerSingleFilter;
class CImageRecord;
class CVorlatFilterQRV;
class CVorlatFilterScale;
class CVorlatFilterTransform;

class CBirdsEyeChain {
public:
    // `destination` hears of every change of the chain's output.
    explicit CBirdsEyeChain(IVorlatDataDestination& destination);
    ~CBirdsEyeChain();
    CBirdsEyeChain(const CBirdsEyeChain&) = delete;
    CBirdsEyeChain& operator=(const CBirdsEyeChain&) = delete;

    // Over the record's image; false leaves no chain. `engineMissing` says
    // whether the failure was the colour engine (the caller tells the user).
    bool Build(CImageRecord& record, IVorlatManager* manager, bool* engineMissing);
    // The built chain takes another image; false (and no chain) when it
    // cannot.
    bool UseSource(IVorlatDataSource* source);
    // Disconnects and destroys the chain; the filters stay.
    void DestroyChain();
    // The chain first, then the filters and the engine.
    void DestroyAll();

    IVorlatFilterChain* GetChain() const { return chain_; }
    IVorlatDataSource* GetSource() const { return source_; }
    bool IsDemosaicEnabled() const;
    // The developed image's size before scaling, as the view shows it.
    bool GetDevelopedSize(int32_t* width, int32_t* height) const;
    void SetTransform(bool flip, double rotation);
    void SetScale(double scale);

private:
    bool MakeFilters(IVorlatManager* manager);

    IVorlatDataDestination& destination_;
    IVorlatManager* manager_ = nullptr;
    CDeBayerSingleFilter* demosaic_ = nullptr;
    CVorlatFilterScale* scale_ = nullptr;
    CVorlatFilterQRV* colour_ = nullptr;
    CVorlatFilterTransform* transform_ = nullptr;
    CBGRizeFilter* bgr_ = nullptr;
    IVorlatFilterChain* chain_ = nullptr;
    IVorlatDataSource* source_ = nullptr;
    bool connected_ = false;
    CVorlatFilterQRVEngine::Pointer engine_;
};
