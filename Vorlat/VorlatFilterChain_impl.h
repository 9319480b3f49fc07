/*
 * Declares CVorlatTerminus, CVorlatPassedSource and CVorlatFilterChain. A step run starts with
 * BeginProcess, which copies the enabled filters into a CProcessInfo stored in runs_ under a new
 * id. Each ExecuteProcess call advances the current filter by one step; when that filter finishes,
 * its destination becomes the next filter's source. EndProcess closes any open filter run,
 * destroys the intermediate image and frees the record. The record's CVorlatPassedSource is
 * restarted after each filter's BeginProcess and gives back source tiles as that filter moves down
 * the image.
 */
#pragma once

#include <map>
#include <vector>

#include "Vorlat/VorlatFilterChain.h"
#include "Vorlat/VorlatImage.h"

// Only forward-declared here; the chain keeps a pointer to it and asks it for intermediate images
// with CreateImage.
class CVorlatManager;

// One end node of a filter chain: the input terminus receives the chain's
// source, the output terminus feeds the chain's destinations.
class CVorlatTerminus : public IVorlatFilter {
public:
    CVorlatTerminus(IVorlatManager* manager, bool input);
    ~CVorlatTerminus() override;

    // Data source: answered by the first source.
    IVorlatError* GetWidth(int32_t* width) const override;
    IVorlatError* GetHeight(int32_t* height) const override;
    IVorlatError* GetColorSpace(int32_t* colorSpace) const override;
    IVorlatError* GetResolution(double* resolution) const override;
    IVorlatError* GetFlip(bool* flip) const override;
    IVorlatError* GetRotation(double* rotation) const override;
    IVorlatError* GetTileSize(int32_t* tileSize) const override;
    IVorlatError* GetPalette(VorlatPalette* palette) const override;
    IVorlatError* TileExists(bool* exists, const IVorlatTileID& id) const override;
    IVorlatError* TileExists(bool* exists, int32_t column, int32_t row) const override;
    IVorlatError* GetTile(IVorlatTile** tile, const IVorlatTileID& id) const override;
    IVorlatError* GetTile(IVorlatTile** tile, int32_t column, int32_t row) const override;
    IVorlatError* LockTile(void** pixels, RECT* tileRect, RECT* usedRect, int32_t* rowBytes,
                           const IVorlatTileGrid& grid, int32_t column, int32_t row,
                           BITMAPINFOHEADER** header) const override;
    IVorlatError* LockTile(void** pixels, const IVorlatTileID& id, BITMAPINFOHEADER** header) const override;
    IVorlatError* LockTile(void** pixels, int32_t column, int32_t row, BITMAPINFOHEADER** header) const override;
    IVorlatError* UnlockTile(const IVorlatTileGrid& grid, int32_t column, int32_t row) const override;
    IVorlatError* UnlockTile(const IVorlatTileID& id) const override;
    IVorlatError* UnlockTile(int32_t column, int32_t row) const override;
    IVorlatError* MapRect(IVorlatTileGrid** grid, const RECT& rect) const override;
    IVorlatError* VorlatAddedDataDestination(const IVorlatDataDestination* destination) override;
    IVorlatError* VorlatRemovedDataDestination(const IVorlatDataDestination* destination) override;

    // Data destination
    IVorlatError* VorlatNotify(const IVorlatDataSource* source, int32_t code, void* param) override;
    IVorlatError* VorlatAddedDataSource(const IVorlatDataSource* source) override;
    IVorlatError* VorlatRemovedDataSource(const IVorlatDataSource* source) override;

    // Filter
    IVorlatError* Enable(bool enable, bool notify) override;
    bool IsEnabled() const override;
    IVorlatManager* GetManager() const override;
    int32_t GetFilterID() const override;
    int32_t GetFilterCode() const override;
    const char* GetFilterDescription() const override;
    IVorlatError* FilterPoint(double*, double*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* FilterPoint(int32_t*, int32_t*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* FilterRect(VorlatDblRect*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* FilterRect(RECT*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* DefilterPoint(double*, double*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* DefilterPoint(int32_t*, int32_t*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* DefilterRect(VorlatDblRect*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* DefilterRect(RECT*, const IVorlatDataSource**, int32_t) const override;
    IVorlatError* GenerateTile(IVorlatTile*, const IVorlatDataSource**, int32_t) override;
    IVorlatError* Process(const IVorlatDataSource**, int32_t, IVorlatImage*) override;
    IVorlatError* BeginProcess(int32_t*, const IVorlatDataSource**, int32_t, IVorlatImage*) override;
    IVorlatError* ExecuteProcess(int32_t, int32_t*, int32_t*) override;
    IVorlatError* GetProcessInfo(int32_t, const IVorlatDataSource***, int32_t*, IVorlatImage**) override;
    IVorlatError* EndProcess(int32_t) override;

private:
    // The first cached source, or null; tile operations require one.
    const IVorlatDataSource* First() const { return sources_.empty() ? nullptr : sources_[0]; }

    int32_t id_;
    IVorlatManager* manager_;
    bool enabled_ = true;
    bool input_;
    std::vector<const IVorlatDataSource*> sources_;
    std::vector<IVorlatDataDestination*> destinations_;
};

// The tiles of one of a chain's own images that a filter's run reads, given
// back to the manager as the run leaves them behind (see
// VorlatSetFilterSourceReach); the run's output tiles take their buffers.
class CVorlatPassedSource {
public:
    // After the filter's BeginProcess, when the destination has its geometry.
    // Nothing is given back without an image of the chain's own (null), a
    // reach, or with sizes that differ.
    void Start(const IVorlatFilter* filter, IVorlatImage* owned, const IVorlatImage* destination);
    // done: the run's tiles made so far.
    IVorlatError* Passed(int32_t done);
    // The run is over: no tile of the source is read again.
    IVorlatError* Finished();

private:
    // The source's tile rows that end at or above row `rows`.
    IVorlatError* GiveBack(int32_t rows);

    // Null while there is nothing to give back: before Start, after a Start whose checks failed,
    // and after Finished. Passed and Finished test it first.
    IVorlatImage* source_ = nullptr;
    // Start sets it to -1 for a disabled filter or one that has not told its reach; either case
    // keeps source_ null.
    int32_t reach_ = 0;
    // Size of the owned image, which Start requires the destination to match exactly.
    int32_t width_ = 0, height_ = 0;
    // Start requires it to be above zero; GiveBack uses it to count source tile columns and to
    // find each tile row's bottom.
    int32_t side_ = 0;     // of the source's tiles
    // Start requires it to be above zero; Passed multiplies whole finished tile rows by it to get
    // output rows made.
    int32_t outSide_ = 0;  // of the destination's tiles
    // Width divided by outSide_, rounded up; Passed divides done by it to count whole finished
    // tile rows.
    int32_t outColumns_ = 0;
    // Only grows from 0 after Start. Rows below it have been walked by GiveBack and are never
    // visited again in this run.
    int32_t givenBack_ = 0;  // source tile rows
};

// Runs its filters as one filter: batch runs through Process, and stepped runs through
// BeginProcess, ExecuteProcess and EndProcess, tracked in runs_.
class CVorlatFilterChain : public IVorlatFilterChain {
public:
    explicit CVorlatFilterChain(CVorlatManager* manager);

    // Data source: answered by the output terminus.
    IVorlatError* VorlatAddDataDestinationCheck(IVorlatDataSource** substitute,
                                                const IVorlatDataDestination* destination) const override;
    IVorlatError* GetWidth(int32_t* width) const override;
    IVorlatError* GetHeight(int32_t* height) const override;
    IVorlatError* GetColorSpace(int32_t* colorSpace) const override;
    IVorlatError* GetResolution(double* resolution) const override;
    IVorlatError* GetFlip(bool* flip) const override;
    IVorlatError* GetRotation(double* rotation) const override;
    IVorlatError* GetTileSize(int32_t* tileSize) const override;
    IVorlatError* GetPalette(VorlatPalette* palette) const override;
    IVorlatError* TileExists(bool* exists, const IVorlatTileID& id) const override;
    IVorlatError* TileExists(bool* exists, int32_t column, int32_t row) const override;
    IVorlatError* GetTile(IVorlatTile** tile, const IVorlatTileID& id) const override;
    IVorlatError* GetTile(IVorlatTile** tile, int32_t column, int32_t row) const override;
    IVorlatError* LockTile(void** pixels, RECT* tileRect, RECT* usedRect, int32_t* rowBytes,
                           const IVorlatTileGrid& grid, int32_t column, int32_t row,
                           BITMAPINFOHEADER** header) const override;
    IVorlatError* LockTile(void** pixels, const IVorlatTileID& id, BITMAPINFOHEADER** header) const override;
    IVorlatError* LockTile(void** pixels, int32_t column, int32_t row, BITMAPINFOHEADER** header) const override;
    IVorlatError* UnlockTile(const IVorlatTileGrid& grid, int32_t column, int32_t row) const override;
    IVorlatError* UnlockTile(const IVorlatTileID& id) const override;
    IVorlatError* UnlockTile(int32_t column, int32_t row) const override;
    IVorlatError* MapRect(IVorlatTileGrid** grid, const RECT& rect) const override;

    // Data destination
    IVorlatError* VorlatNotify(const IVorlatDataSource* source, int32_t code, void* param) override;
    IVorlatError* VorlatAddDataSourceCheck(const IVorlatDataSource* source,
                                           IVorlatDataDestination** substitute) const override;

    // Filter
    IVorlatError* Enable(bool enable, bool notify) override;
    bool IsEnabled() const override;
    IVorlatManager* GetManager() const override;
    int32_t GetFilterID() const override;
    int32_t GetFilterCode() const override;
    const char* GetFilterDescription() const override;
    IVorlatError* FilterPoint(double* x, double* y, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* FilterPoint(int32_t* x, int32_t* y, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* FilterRect(VorlatDblRect* rect, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* FilterRect(RECT* rect, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* DefilterPoint(double* x, double* y, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* DefilterPoint(int32_t* x, int32_t* y, const IVorlatDataSource** sources,
                                int32_t count) const override;
    IVorlatError* DefilterRect(VorlatDblRect* rect, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* DefilterRect(RECT* rect, const IVorlatDataSource** sources, int32_t count) const override;
    IVorlatError* GenerateTile(IVorlatTile* tile, const IVorlatDataSource** sources, int32_t count) override;
    // Runs every filter in chain order, enabled or not, through a temporary intermediate image
    // that is destroyed before returning. Only sources[0] is read.
    IVorlatError* Process(const IVorlatDataSource** sources, int32_t count, IVorlatImage* target) override;
    // Records the enabled filters and writes a new id to *id; nothing is processed until
    // ExecuteProcess. Returns kVorlatErrState when sources, sources[0] or target is null, or when
    // count is below 1.
    IVorlatError* BeginProcess(int32_t* id, const IVorlatDataSource** sources, int32_t count,
                               IVorlatImage* target) override;
    // Advances the current filter by one step and returns; done and total cover all recorded
    // filters. An unknown id returns kVorlatErrNoSuchId.
    IVorlatError* ExecuteProcess(int32_t id, int32_t* done, int32_t* total) override;
    // Gives back the run's first source as a one-element array, plus its target; any out-pointer
    // may be null.
    IVorlatError* GetProcessInfo(int32_t id, const IVorlatDataSource*** sources, int32_t* count,
                                 IVorlatImage** target) override;
    // Closes any open filter run, destroys the intermediate and forgets the id, returning the
    // error from the filter's EndProcess, if any.
    IVorlatError* EndProcess(int32_t id) override;

    // Chain
    void Destroy() override;
    IVorlatError* UseSource(IVorlatDataSource* source, IVorlatDataSource** previous) override;
    IVorlatError* AddFilter(IVorlatFilter* filter, int32_t position) override;
    IVorlatError* AddFilterAutoDelete(IVorlatFilter* filter, Deleter deleter, int32_t position) override;
    IVorlatError* ExtractFilter(int32_t position, IVorlatFilter** filter) override;
    IVorlatError* RemoveFilter(int32_t position) override;
    int32_t GetFilterCount() const override;
    IVorlatFilter* GetFilter(int32_t position) const override;
    int32_t FindFilterCode(int32_t code, int32_t start) const override;
    int32_t FindFilter(const IVorlatFilter* filter) const override;
    int32_t FindFilter(int32_t code, int32_t id) const override;
    IVorlatDataSource* GetSourceAt(int32_t position) override;
    IVorlatDataDestination* GetDestinationAt(int32_t position) override;
    IVorlatError* ConvertPoint(double* x, double* y, int32_t from, int32_t to) const override;
    IVorlatError* ConvertPoint(int32_t* x, int32_t* y, int32_t from, int32_t to) const override;
    IVorlatError* ConvertRect(VorlatDblRect* rect, int32_t from, int32_t to) const override;
    IVorlatError* ConvertRect(RECT* rect, int32_t from, int32_t to) const override;

    // The record of one step-by-step run.
    struct CProcessInfo {
        // The caller's source; OwnedSource never treats it as the chain's own image, and
        // GetProcessInfo hands out its address.
        const IVorlatDataSource* firstSource;
        // What the current filter reads: the first source, then each finished filter's destination
        // in turn.
        const IVorlatDataSource* currentSource;
        // The caller's image; the last recorded filter always writes it.
        IVorlatImage* target;
        // Null when the chain held at most one filter at BeginProcess; EndProcess destroys it.
        IVorlatImage* intermediate;  // owned
        // Where the current filter writes; it moves between intermediate and target after each
        // filter.
        IVorlatImage* currentDestination;
        // True means the filter after the current one writes the target. It starts true only for
        // an even count of at least 2 and flips after every filter.
        bool parity;
        std::vector<IVorlatFilter*> filters;  // enabled at BeginProcess, in chain order
        // The current filter's own run id; 0 while that run has not begun or after it ended.
        int32_t filterRunId;
        // Position in filters of the filter being run; it equals the count once every filter has
        // finished.
        int32_t filterIndex;
        // Restarted for each filter right after that filter's BeginProcess.
        CVorlatPassedSource passed;  // of the current filter's run
    };

private:
    // The destructor is private, so code outside the class cannot delete a chain directly.
    ~CVorlatFilterChain() override;

    IVorlatError* Insert(IVorlatFilter* filter, Deleter deleter, int32_t position);
    IVorlatDataSource* SourceBefore(int32_t position);
    IVorlatDataDestination* DestinationAfter(int32_t position);
    // Ends every run left in runs_ and drops their errors; each EndProcess call erases one entry.
    void EndAllRuns();
    template <typename Map>
    IVorlatError* MapThrough(Map map, bool forward) const;

    // Supplies the intermediate images, made with kVorlatUsageKeep when the chain holds more than
    // one filter.
    CVorlatManager* manager_;
    // All filters in chain order, enabled or not; Process runs each one, while BeginProcess copies
    // only the enabled ones.
    std::vector<IVorlatFilter*> filters_;
    std::vector<Deleter> deleters_;
    CVorlatTerminus* input_;
    CVorlatTerminus* output_;
    bool enabled_ = true;
    // Open step runs by id. BeginProcess allocates each record and EndProcess deletes it. The map
    // is ordered, so EndAllRuns ends them lowest id first.
    std::map<int32_t, CProcessInfo*> runs_;
};
