// Filter base: tiles made on demand in the cache image, and the
// begin/execute/end process protocol over a destination image.
#include <new>

#include "filters/UnsharpMaskFilter.h"
#include "filters/VorlatFilterBase.h"
#include "filters/VorlatFilterLut.h"
#include "filters/VorlatFilterQRV.h"

namespace {

// Module code passed with __LINE__ to each VorlatFailed and IVorlatError::Add call in this file,
// so that every recorded error carries where it arose.
constexpr int32_t kFile = kKolvexModuleBase;

// The colour engine's, the LUT's and the unsharp mask's tiles write every
// pixel of the tile's invalid part whenever they succeed: a buffer the tile
// takes anew needs no zeros there. Asked by type: the filter base's table of
// virtual operations and its fields are a published layout that derived
// filters rely on.
bool WritesWholeInvalidPart(const CVorlatFilterBase* filter)
{
    // dynamic_cast also matches any class derived from one of the three. ExecuteProcess uses the
    // answer to choose VorlatLockTileToMake over a plain tile Lock.
    return dynamic_cast<const CVorlatFilterQRV*>(filter) || dynamic_cast<const CVorlatFilterLut*>(filter) ||
           dynamic_cast<const CUnsharpMaskFilter*>(filter);
}

} // namespace

// ---- Run record -----------------------------------------------------------------

CVorlatFilterBase::CProcessInfo::CProcessInfo()
    : sources(nullptr), sourceCount(0), destination(nullptr), grid(nullptr), row(0), column(0)
{
}

// The grid stays null here. BeginProcess attaches it only after the record has been stored in
// processes_.
CVorlatFilterBase::CProcessInfo::CProcessInfo(const IVorlatDataSource** sources_, int32_t count,
                                              IVorlatImage* destination_)
    : sources(sources_), sourceCount(count), destination(destination_), grid(nullptr), row(0), column(0)
{
}

// ExecuteProcess destroys the grid and nulls it once the last tile is done, so this runs only for
// a run that EndProcess ends early.
CVorlatFilterBase::CProcessInfo::~CProcessInfo()
{
    if (grid)
        grid->Destroy();
}

// Records come from new in AllocateProcessInfo, so Destroy is the way to free them.
void CVorlatFilterBase::CProcessInfo::Destroy() { delete this; }

CVorlatFilterBase::CProcessInfo* CVorlatFilterBase::AllocateProcessInfo(int32_t, const IVorlatDataSource** sources,
                                                                        int32_t count, IVorlatImage* destination)
{
    // nothrow new yields null instead of throwing, and BeginProcess checks for that. The process
    // id argument is not used by this base version.
    return new (std::nothrow) CProcessInfo(sources, count, destination);
}

// ---- Tiles on demand ----------------------------------------------------------

IVorlatError* CVorlatFilterBase::GenerateTile(IVorlatTile* tile, const IVorlatDataSource** sources, int32_t count)
{
    IVorlatError* err = nullptr;
    // A stack record with no destination or grid. ProcessTile gets it only when sources and a
    // non-zero count were given, and gets null otherwise, which is the LockAndGenerate case.
    CProcessInfo record(sources, count, nullptr);
    // A nested lock keeps the tile alive while upstream locks look for buffers.
    void* bits = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, tile->Lock(&bits, nullptr)))
        return err;
    // A ProcessTile failure stays in err, but the tile is still marked dirty and unlocked, so the
    // nested lock taken above is always released.
    VorlatFailed(&err, kFile, __LINE__, ProcessTile(tile, sources && count ? &record : nullptr));
    tile->SetDirty(true);
    VorlatFailed(&err, kFile, __LINE__, tile->Unlock());
    return err;
}

IVorlatError* CVorlatFilterBase::LockAndGenerate(void** data, IVorlatTile* tile, BITMAPINFOHEADER** header)
{
    IVorlatError* err = nullptr;
    // CheckCache must succeed before cacheImage_ is used below.
    if (VorlatFailed(&err, kFile, __LINE__, CheckCache()))
        return err;
    // The discarded state is read before the tile is locked in the cache image.
    const bool discarded = tile->IsDiscarded();
    if (VorlatFailed(&err, kFile, __LINE__, cacheImage_->LockTile(data, tile->GetID(), header)))
        return err;
    RECT invalid;
    // The tile is neither discarded nor invalid, so it is returned locked with its pixels as they
    // are. The caller then owns the cache lock.
    if (!discarded && !tile->GetInvalidRect(&invalid))
        return nullptr;
    // A discarded tile lost its pixels: all of it is made again.
    if (discarded) {
        RECT whole;
        tile->GetCoordinates(&whole);
        tile->InvalidateRect(whole);
    }
    // On failure the cache lock is released, so the caller gets an error and holds no lock. On
    // success the tile stays locked for the caller.
    if (VorlatFailed(&err, kFile, __LINE__, GenerateTile(tile, nullptr, 0)))
        VorlatFailed(&err, kFile, __LINE__, cacheImage_->UnlockTile(tile->GetID()));
    return err;
}

IVorlatError* CVorlatFilterBase::LockTile(void** pixels, int32_t column, int32_t row, BITMAPINFOHEADER** header) const
{
    IVorlatError* err = nullptr;
    // A filter that answers from its source passes the lock straight to the first source and never
    // touches its own cache. With no source it fails with NoSource.
    if (AnswersFromSource()) {
        const IVorlatDataSource* source = FirstSource();
        if (!source)
            return NoSource(kFile, __LINE__);
        VorlatFailed(&err, kFile, __LINE__, source->LockTile(pixels, column, row, header));
        return err;
    }
    // CheckCache and LockAndGenerate are non-const, so this const lookup calls them through a
    // cast.
    CVorlatFilterBase* self = const_cast<CVorlatFilterBase*>(this);
    IVorlatTile* tile = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, self->CheckCache()) ||
        VorlatFailed(&err, kFile, __LINE__, cacheImage_->GetTile(&tile, column, row)))
        return err;
    VorlatFailed(&err, kFile, __LINE__, self->LockAndGenerate(pixels, tile, header));
    return err;
}

IVorlatError* CVorlatFilterBase::LockTile(void** pixels, const IVorlatTileID& id, BITMAPINFOHEADER** header) const
{
    IVorlatError* err = nullptr;
    if (AnswersFromSource()) {
        const IVorlatDataSource* source = FirstSource();
        if (!source)
            return NoSource(kFile, __LINE__);
        VorlatFailed(&err, kFile, __LINE__, source->LockTile(pixels, id, header));
        return err;
    }
    CVorlatFilterBase* self = const_cast<CVorlatFilterBase*>(this);
    IVorlatTile* tile = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, self->CheckCache()) ||
        VorlatFailed(&err, kFile, __LINE__, cacheImage_->GetTile(&tile, id)))
        return err;
    VorlatFailed(&err, kFile, __LINE__, self->LockAndGenerate(pixels, tile, header));
    return err;
}

// This overload takes the tile from the caller's grid rather than from the cache image. It also
// fills tileRect, usedRect and, when given, rowBytes before the tile is made.
IVorlatError* CVorlatFilterBase::LockTile(void** pixels, RECT* tileRect, RECT* usedRect, int32_t* rowBytes,
                                          const IVorlatTileGrid& grid, int32_t column, int32_t row,
                                          BITMAPINFOHEADER** header) const
{
    IVorlatError* err = nullptr;
    if (AnswersFromSource()) {
        const IVorlatDataSource* source = FirstSource();
        if (!source)
            return NoSource(kFile, __LINE__);
        VorlatFailed(&err, kFile, __LINE__,
                     source->LockTile(pixels, tileRect, usedRect, rowBytes, grid, column, row, header));
        return err;
    }
    CVorlatFilterBase* self = const_cast<CVorlatFilterBase*>(this);
    IVorlatTile* tile = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, self->CheckCache()) ||
        VorlatFailed(&err, kFile, __LINE__, grid.GetTile(&tile, column, row)))
        return err;
    tile->GetCoordinates(tileRect);
    if (VorlatFailed(&err, kFile, __LINE__, grid.GetTileUsed(usedRect, column, row)))
        return err;
    if (rowBytes)
        *rowBytes = tile->GetRowBytes();
    VorlatFailed(&err, kFile, __LINE__, self->LockAndGenerate(pixels, tile, header));
    return err;
}

// ---- Process protocol -------------------------------------------------------------

namespace {

// What the destination of a run takes from the filter before any tile is made.
struct OutputGeometry {
    // Zero defaults mean that only what the Get calls report reaches the destination.
    int32_t width = 0, height = 0, colorSpace = 0;
    double resolution = 0.0, rotation = 0.0;
    bool flip = false;
    VorlatPalette palette{};
};

} // namespace

IVorlatError* CVorlatFilterBase::SetUpDestination(const IVorlatDataSource** sources, int32_t count,
                                                  IVorlatImage* destination, RECT* whole)
{
    IVorlatError* err = nullptr;
    OutputGeometry g;
    if (VorlatFailed(&err, kFile, __LINE__, GetFilteredSize(sources, count, &g.width, &g.height)) ||
        VorlatFailed(&err, kFile, __LINE__, GetFilteredColorSpace(sources, count, &g.colorSpace)) ||
        VorlatFailed(&err, kFile, __LINE__, GetFilteredResolution(sources, count, &g.resolution)) ||
        VorlatFailed(&err, kFile, __LINE__, GetFilteredTransform(sources, count, &g.flip, &g.rotation)) ||
        VorlatFailed(&err, kFile, __LINE__, GetFilteredPalette(sources, count, &g.palette)))
        return err;
    // A colour space with no pixel size is refused before the destination is changed in any way.
    if (GetBitsPerPixel(g.colorSpace) == 0)
        return IVorlatError::Add(nullptr, kFile, __LINE__, kKolvexBadDestinationSpace);
    // The setters stop at the first failure, so the destination may be left partly set up.
    if (VorlatFailed(&err, kFile, __LINE__, destination->SetSize(g.width, g.height)) ||
        VorlatFailed(&err, kFile, __LINE__, destination->SetColorSpace(g.colorSpace)) ||
        VorlatFailed(&err, kFile, __LINE__, destination->SetResolution(g.resolution)) ||
        VorlatFailed(&err, kFile, __LINE__, destination->SetTransform(g.flip, g.rotation, false)) ||
        VorlatFailed(&err, kFile, __LINE__, destination->SetPalette(g.palette)))
        return err;
    *whole = RECT{0, 0, g.width, g.height};
    return nullptr;
}

IVorlatError* CVorlatFilterBase::BeginProcess(int32_t* id, const IVorlatDataSource** sources, int32_t count,
                                              IVorlatImage* destination)
{
    IVorlatError* err = nullptr;
    RECT whole;
    // Errors from setting up the destination are returned as they are, without another record
    // being added.
    if (IVorlatError* setUp = SetUpDestination(sources, count, destination, &whole))
        return setUp;
    IVorlatTileGrid* grid = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, destination->MapRect(&grid, whole)))
        return err;
    // nextProcessId_ advances only once the run is fully registered, so a failed BeginProcess uses
    // up no id.
    CProcessInfo* record = AllocateProcessInfo(nextProcessId_, sources, count, destination);
    if (!record) {
        if (grid)
            grid->Destroy();
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    // Inserting into the map may throw bad_alloc. The record and the grid are then both freed,
    // because the grid is not yet owned by the record.
    try {
        processes_[nextProcessId_] = record;
    } catch (const std::bad_alloc&) {
        record->Destroy();
        if (grid)
            grid->Destroy();
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrAllocation);
    }
    record->grid = grid;
    *id = nextProcessId_++;
    return nullptr;
}

// Makes one tile per call. The position left after the previous call is wrapped first. Example,
// row-first on 3 columns × 2 rows: after tile (2,0) the column becomes 3 and 3 of 6 is reported;
// the next call moves to (0,1).
IVorlatError* CVorlatFilterBase::ExecuteProcess(int32_t id, int32_t* done, int32_t* total)
{
    IVorlatError* err = nullptr;
    auto found = processes_.find(id);
    if (found == processes_.end())
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrNoSuchId);
    CProcessInfo* record = found->second;
    auto report = [&](int32_t d, int32_t t) {
        if (done)
            *done = d;
        if (total)
            *total = t;
    };
    // After the last tile the grid is gone, so every later call reports 0 of 0 and does nothing.
    if (!record->grid) {
        report(0, 0);
        return nullptr;
    }
    const int32_t columns = record->grid->GetColumns();
    const int32_t rows = record->grid->GetRows();
    // When ProcessColumnsFirst is true, the run walks down each column before moving right.
    const bool down = ProcessColumnsFirst();
    if (!down && record->column == columns) {
        record->column = 0;
        record->row += 1;
    }
    if (down && record->row == rows) {
        record->row = 0;
        record->column += 1;
    }
    // Past the last tile: the grid is freed here, and 0 of 0 marks the run as finished.
    if (record->row >= rows || record->column >= columns) {
        record->grid->Destroy();
        record->grid = nullptr;
        report(0, 0);
        return nullptr;
    }
    IVorlatTile* tile = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__, record->grid->GetTile(&tile, record->column, record->row)))
        return err;
    void* bits = nullptr;
    if (VorlatFailed(&err, kFile, __LINE__,
                     WritesWholeInvalidPart(this) ? VorlatLockTileToMake(tile, &bits) : tile->Lock(&bits, nullptr)))
        return err;
    // The unlock error is dropped so that ProcessTile's error is returned. The position is not
    // advanced, so the next call retries the same tile.
    if (VorlatFailed(&err, kFile, __LINE__, ProcessTile(tile, record))) {
        IVorlatError* unlock = tile->Unlock();
        if (unlock)
            unlock->Destroy();
        return err;
    }
    tile->SetDirty(true);
    if (VorlatFailed(&err, kFile, __LINE__, tile->Unlock()))
        return err;
    // done counts the tiles finished so far. Example, column-first with 2 rows: after tile (1,1)
    // the row becomes 2 and 2·1+2 = 4 of rows·columns is reported.
    if (down) {
        record->row += 1;
        report(rows * record->column + record->row, rows * columns);
    } else {
        record->column += 1;
        report(columns * record->row + record->column, rows * columns);
    }
    return nullptr;
}

// Returns the sources, count and destination given to BeginProcess, as they were stored.
IVorlatError* CVorlatFilterBase::GetProcessInfo(int32_t id, const IVorlatDataSource*** sources, int32_t* count,
                                                IVorlatImage** destination)
{
    auto found = processes_.find(id);
    if (found == processes_.end())
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrNoSuchId);
    *sources = found->second->sources;
    *count = found->second->sourceCount;
    *destination = found->second->destination;
    return nullptr;
}

IVorlatError* CVorlatFilterBase::EndProcess(int32_t id)
{
    auto found = processes_.find(id);
    if (found == processes_.end())
        return IVorlatError::Add(nullptr, kFile, __LINE__, kVorlatFromSystem, kVorlatErrNoSuchId);
    // Destroy also frees the grid if the run did not reach its end.
    found->second->Destroy();
    processes_.erase(found);
    return nullptr;
}

// Makes the whole destination in one call, row by row. Each tile goes through GenerateTile with
// the sources, so its record has no destination or grid.
IVorlatError* CVorlatFilterBase::Process(const IVorlatDataSource** sources, int32_t count,
                                         IVorlatImage* destination)
{
    IVorlatError* err = nullptr;
    RECT whole;
    if (IVorlatError* setUp = SetUpDestination(sources, count, destination, &whole))
        return setUp;
    IVorlatTileGrid* grid = nullptr;
    // If MapRect fails but still returns a grid, no tile is made, because both loops test err
    // first. The grid is then destroyed and the error returned.
    VorlatFailed(&err, kFile, __LINE__, destination->MapRect(&grid, whole));
    if (!grid)
        return err;
    for (int32_t row = 0; row < grid->GetRows() && !err; ++row) {
        for (int32_t column = 0; column < grid->GetColumns() && !err; ++column) {
            IVorlatTile* tile = nullptr;
            if (VorlatFailed(&err, kFile, __LINE__, grid->GetTile(&tile, column, row)))
                break;
            // The first failing tile ends both loops, and its error is what Process returns.
            VorlatFailed(&err, kFile, __LINE__, GenerateTile(tile, sources, count));
        }
    }
    grid->Destroy();
    return err;
}
