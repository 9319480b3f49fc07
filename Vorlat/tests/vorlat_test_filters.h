// Small sources and filters for the registry and chain tests. The filter
// follows the begin/execute/end protocol of the standard filters: one
// destination tile per ExecuteProcess, then 0 of 0.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "vorlat_test_util.h"

namespace vorlat_test {

// A data source that answers fixed values and has no tiles.
class StubSource : public IVorlatDataSource {
public:
    StubSource() = default;
    ~StubSource() override = default;

    // Answered by GetWidth and GetHeight; tests change them to give the source another size.
    int32_t width = 10, height = 20;
    // Nonzero makes the removal check fail, with this number as the error's value.
    int32_t refuseRemoval = 0;
    // When set, adding a destination redirects it to this source instead.
    IVorlatDataSource* substitute = nullptr;

    // Writes only when substitute is set, so otherwise *s keeps what the caller put there.
    IVorlatError* VorlatAddDataDestinationCheck(IVorlatDataSource** s, const IVorlatDataDestination*) const override
    {
        if (substitute)
            *s = substitute;
        return nullptr;
    }
    IVorlatError* VorlatRemoveDataDestinationCheck(const IVorlatDataDestination*) const override
    {
        return refuseRemoval ? IVorlatError::Add(nullptr, 99, 1, 0, refuseRemoval) : nullptr;
    }
    IVorlatError* GetWidth(int32_t* w) const override { *w = width; return nullptr; }
    IVorlatError* GetHeight(int32_t* h) const override { *h = height; return nullptr; }
    // Fixed answers, so that a test can compare what a filter forwards against known values.
    IVorlatError* GetColorSpace(int32_t* c) const override { *c = 32; return nullptr; }
    IVorlatError* GetResolution(double* r) const override { *r = 300.0; return nullptr; }
    IVorlatError* GetFlip(bool* f) const override { *f = true; return nullptr; }
    IVorlatError* GetRotation(double* r) const override { *r = 90.0; return nullptr; }
    IVorlatError* GetTileSize(int32_t* t) const override { *t = 0; return nullptr; }
    IVorlatError* GetPalette(VorlatPalette*) const override { return nullptr; }
    IVorlatError* TileExists(bool* e, const IVorlatTileID&) const override { *e = false; return nullptr; }
    IVorlatError* TileExists(bool* e, int32_t, int32_t) const override { *e = false; return nullptr; }
    // The source has no tiles: every tile call fails with the state error from Refuse.
    IVorlatError* GetTile(IVorlatTile**, const IVorlatTileID&) const override { return Refuse(); }
    IVorlatError* GetTile(IVorlatTile**, int32_t, int32_t) const override { return Refuse(); }
    IVorlatError* LockTile(void**, RECT*, RECT*, int32_t*, const IVorlatTileGrid&, int32_t, int32_t,
                           BITMAPINFOHEADER**) const override { return Refuse(); }
    IVorlatError* LockTile(void**, const IVorlatTileID&, BITMAPINFOHEADER**) const override { return Refuse(); }
    IVorlatError* LockTile(void**, int32_t, int32_t, BITMAPINFOHEADER**) const override { return Refuse(); }
    IVorlatError* UnlockTile(const IVorlatTileGrid&, int32_t, int32_t) const override { return Refuse(); }
    IVorlatError* UnlockTile(const IVorlatTileID&) const override { return Refuse(); }
    IVorlatError* UnlockTile(int32_t, int32_t) const override { return Refuse(); }
    // The grid pointer is set to null before the failure, so the caller finds null as well as the
    // error.
    IVorlatError* MapRect(IVorlatTileGrid** g, const RECT&) const override { *g = nullptr; return Refuse(); }

private:
    // A new chain with nothing behind it (first argument null), carrying kVorlatErrState as its
    // value.
    static IVorlatError* Refuse() { return IVorlatError::Add(nullptr, 99, 1, 0, kVorlatErrState); }
};

// A filter that adds a constant to every byte of its source and shifts points by (shift, shift).
class AddFilter : public IVorlatFilter {
public:
    // code and id are only reported back, through GetFilterCode and GetFilterID. add is the byte
    // added to every pixel, and shift is the offset applied to points.
    AddFilter(IVorlatManager* manager, int32_t code, int32_t id, uint8_t add, int32_t shift)
        : manager_(manager), code_(code), id_(id), add_(add), shift_(shift)
    {
    }
    // Unregisters this filter both as a destination and as a source; any errors are destroyed
    // unread.
    ~AddFilter() override
    {
        if (IVorlatError* e = VorlatForgetDataDestination(this))
            e->Destroy();
        if (IVorlatError* e = VorlatForgetDataSource(this))
            e->Destroy();
    }

    std::vector<IVorlatImage*> written;  // destinations of the runs, in order
    // Read by IsEnabled and set by Enable; the filter's own runs do not look at it.
    bool enabled = true;
    int32_t readsAbove = 0;              // also adds the source's byte this many rows above (kept at row 0)
    std::function<void()> afterTile;     // called after each tile a run makes

    // The source this filter is registered to, or null when there is none or the lookup fails.
    const IVorlatDataSource* Source() const
    {
        const IVorlatDataSource* s = nullptr;
        IVorlatError* e = VorlatGetDataSource(this, &s);
        if (e)
            e->Destroy();
        return s;
    }

// Each forwarded query goes to the current source; with no source it fails with value 1003 instead
// of calling through null.
#define ADD_FILTER_FORWARD(call)                                  \
    {                                                             \
        const IVorlatDataSource* s = Source();                    \
        if (!s)                                                   \
            return IVorlatError::Add(nullptr, 98, 1, 0, 1003);    \
        return s->call;                                           \
    }
    IVorlatError* GetWidth(int32_t* w) const override ADD_FILTER_FORWARD(GetWidth(w))
    IVorlatError* GetHeight(int32_t* h) const override ADD_FILTER_FORWARD(GetHeight(h))
    IVorlatError* GetColorSpace(int32_t* c) const override ADD_FILTER_FORWARD(GetColorSpace(c))
    IVorlatError* GetResolution(double* r) const override ADD_FILTER_FORWARD(GetResolution(r))
    IVorlatError* GetFlip(bool* f) const override ADD_FILTER_FORWARD(GetFlip(f))
    IVorlatError* GetRotation(double* r) const override ADD_FILTER_FORWARD(GetRotation(r))
    IVorlatError* GetTileSize(int32_t* t) const override ADD_FILTER_FORWARD(GetTileSize(t))
    IVorlatError* GetPalette(VorlatPalette* p) const override ADD_FILTER_FORWARD(GetPalette(p))
    IVorlatError* TileExists(bool* e, const IVorlatTileID& id) const override ADD_FILTER_FORWARD(TileExists(e, id))
    IVorlatError* TileExists(bool* e, int32_t c, int32_t r) const override ADD_FILTER_FORWARD(TileExists(e, c, r))
    IVorlatError* GetTile(IVorlatTile** t, const IVorlatTileID& id) const override ADD_FILTER_FORWARD(GetTile(t, id))
    IVorlatError* GetTile(IVorlatTile** t, int32_t c, int32_t r) const override ADD_FILTER_FORWARD(GetTile(t, c, r))
    IVorlatError* LockTile(void** p, RECT* tr, RECT* ur, int32_t* rb, const IVorlatTileGrid& g, int32_t c, int32_t r,
                           BITMAPINFOHEADER** h) const override ADD_FILTER_FORWARD(LockTile(p, tr, ur, rb, g, c, r, h))
    IVorlatError* LockTile(void** p, const IVorlatTileID& id, BITMAPINFOHEADER** h) const override
        ADD_FILTER_FORWARD(LockTile(p, id, h))
    IVorlatError* LockTile(void** p, int32_t c, int32_t r, BITMAPINFOHEADER** h) const override
        ADD_FILTER_FORWARD(LockTile(p, c, r, h))
    IVorlatError* UnlockTile(const IVorlatTileGrid& g, int32_t c, int32_t r) const override
        ADD_FILTER_FORWARD(UnlockTile(g, c, r))
    IVorlatError* UnlockTile(const IVorlatTileID& id) const override ADD_FILTER_FORWARD(UnlockTile(id))
    IVorlatError* UnlockTile(int32_t c, int32_t r) const override ADD_FILTER_FORWARD(UnlockTile(c, r))
    IVorlatError* MapRect(IVorlatTileGrid** g, const RECT& r) const override ADD_FILTER_FORWARD(MapRect(g, r))
#undef ADD_FILTER_FORWARD

    IVorlatError* VorlatNotify(const IVorlatDataSource*, int32_t code, void* param) override
    {
        // Passes each notification from the source on to this filter's own destinations, with the
        // same code and param.
        return VorlatSendDataNotification(this, code, param);
    }

    // The second flag is ignored.
    IVorlatError* Enable(bool enable, bool) override { enabled = enable; return nullptr; }
    bool IsEnabled() const override { return enabled; }
    IVorlatManager* GetManager() const override { return manager_; }
    int32_t GetFilterID() const override { return id_; }
    int32_t GetFilterCode() const override { return code_; }
    const char* GetFilterDescription() const override { return "Add"; }

    // Points move by shift on both axes; the Defilter methods subtract it again.
    IVorlatError* FilterPoint(double* x, double* y, const IVorlatDataSource**, int32_t) const override
    {
        *x += shift_;
        *y += shift_;
        return nullptr;
    }
    IVorlatError* FilterPoint(int32_t* x, int32_t* y, const IVorlatDataSource**, int32_t) const override
    {
        *x += shift_;
        *y += shift_;
        return nullptr;
    }
    // Rectangles move only their left edge.
    IVorlatError* FilterRect(VorlatDblRect* r, const IVorlatDataSource**, int32_t) const override
    {
        r->left += shift_;
        return nullptr;
    }
    IVorlatError* FilterRect(RECT* r, const IVorlatDataSource**, int32_t) const override
    {
        r->left += shift_;
        return nullptr;
    }
    IVorlatError* DefilterPoint(double* x, double* y, const IVorlatDataSource**, int32_t) const override
    {
        *x -= shift_;
        *y -= shift_;
        return nullptr;
    }
    IVorlatError* DefilterPoint(int32_t* x, int32_t* y, const IVorlatDataSource**, int32_t) const override
    {
        *x -= shift_;
        *y -= shift_;
        return nullptr;
    }
    IVorlatError* DefilterRect(VorlatDblRect* r, const IVorlatDataSource**, int32_t) const override
    {
        r->left -= shift_;
        return nullptr;
    }
    IVorlatError* DefilterRect(RECT* r, const IVorlatDataSource**, int32_t) const override
    {
        r->left -= shift_;
        return nullptr;
    }
    // Tiles are made only by runs; GenerateTile does nothing and succeeds.
    IVorlatError* GenerateTile(IVorlatTile*, const IVorlatDataSource**, int32_t) override { return nullptr; }

    // Runs a whole process in one call. done and total start at 1 so that the loop is entered, and
    // it ends when ExecuteProcess reports 0 of 0. Any failure returns at once.
    IVorlatError* Process(const IVorlatDataSource** sources, int32_t count, IVorlatImage* target) override
    {
        int32_t id = 0, done = 1, total = 1;
        if (IVorlatError* e = BeginProcess(&id, sources, count, target))
            return e;
        while (done || total) {
            if (IVorlatError* e = ExecuteProcess(id, &done, &total))
                return e;
        }
        return EndProcess(id);
    }

    // Only the first source counts. The target takes the source's colour space before its size.
    // Then the whole image is mapped to a grid that the run walks tile by tile. Ids start at 1 and
    // grow with each run.
    IVorlatError* BeginProcess(int32_t* id, const IVorlatDataSource** sources, int32_t, IVorlatImage* target) override
    {
        int32_t w = 0, h = 0, cs = 0;
        const IVorlatDataSource* source = sources[0];
        if (IVorlatError* e = source->GetSize(&w, &h))
            return e;
        if (IVorlatError* e = source->GetColorSpace(&cs))
            return e;
        if (IVorlatError* e = target->SetColorSpace(cs))
            return e;
        if (IVorlatError* e = target->SetSize(w, h))
            return e;
        // A run starts at row 0, column 0 with no grid; MapRect fills the grid in.
        Run run{source, target, nullptr, 0, 0};
        // A zero-sized image maps to no grid, so ExecuteProcess reports 0 of 0 at once.
        if (IVorlatError* e = target->MapRect(&run.grid, RECT{0, 0, w, h}))
            return e;
        // written is only appended to once every check has passed, so a failed begin leaves no
        // entry.
        written.push_back(target);
        *id = nextId_++;
        runs_[*id] = run;
        return nullptr;
    }

    // Makes one destination tile per call, row by row. The column wraps to the next row at the
    // start of a call rather than after the last tile of a row. With a 3 by 2 grid, tile (2,0)
    // reports 3 of 6 and tile (2,1) reports 6 of 6. The call after that finds row 2 and reports 0
    // of 0.
    IVorlatError* ExecuteProcess(int32_t id, int32_t* done, int32_t* total) override
    {
        auto it = runs_.find(id);
        if (it == runs_.end())
            return IVorlatError::Add(nullptr, 98, 1, 0, kVorlatErrNoSuchId);
        Run& run = it->second;
        // A run whose grid is gone, or never existed, has no work left.
        if (!run.grid) {
            *done = *total = 0;
            return nullptr;
        }
        if (run.column == run.grid->GetColumns()) {
            run.column = 0;
            ++run.row;
        }
        if (run.row == run.grid->GetRows()) {
            // The grid is released as soon as the last tile is done, so EndProcess later finds
            // null and skips it.
            run.grid->Destroy();
            run.grid = nullptr;
            *done = *total = 0;
            return nullptr;
        }
        RECT used{};
        if (IVorlatError* e = run.grid->GetTileUsed(&used, run.column, run.row))
            return e;
        // Bytes per pixel are those of colour space 32, whatever the source's colour space;
        // rowBytes covers just the used width of the tile.
        const int32_t bpp = IVorlatDataSource::GetBitsPerPixel(32) / 8;
        const int32_t rowBytes = (used.right - used.left) * bpp;
        // Rows above the tile are read only as far as the image has them. A tile at top 0 reads
        // none; one at top 128 with readsAbove 2 reads two, starting from row 126.
        const int32_t above = std::min(readsAbove, static_cast<int32_t>(used.top));
        RECT read = used;
        read.top -= above;
        std::vector<uint8_t> got(static_cast<size_t>(rowBytes) * (read.bottom - read.top));
        // The source's pixels are read with GetData, so the run's source has to be an image.
        IVorlatImage* source = const_cast<IVorlatImage*>(dynamic_cast<const IVorlatImage*>(run.source));
        if (IVorlatError* e = source->GetData(got.data(), rowBytes, read))
            return e;
        // Drops the extra rows from the front, leaving exactly the tile's used rows.
        std::vector<uint8_t> pixels(got.begin() + static_cast<ptrdiff_t>(above) * rowBytes, got.end());
        for (size_t i = 0; i < pixels.size(); ++i) {
            // y is the image row of byte i. from indexes the row readsAbove above it within got,
            // clamped to image row 0, or is -1 when nothing above is read. With readsAbove 2 and
            // read.top 126, y=128 gives from 0 and y=130 gives 2; at the image top, y=1 gives
            // max(0,-1)-0 = 0.
            const int32_t y = used.top + static_cast<int32_t>(i / static_cast<size_t>(rowBytes));
            const int32_t from = readsAbove > 0 ? std::max(0, y - readsAbove) - read.top : -1;
            const uint8_t extra = from >= 0 ? got[static_cast<size_t>(from) * rowBytes + i % rowBytes] : 0;
            // The sum wraps around at 256 through the uint8_t cast.
            pixels[i] = static_cast<uint8_t>(pixels[i] + add_ + extra);
        }
        // The destination gets the same used rectangle, so output lines up with input pixel for
        // pixel.
        if (IVorlatError* e = run.destination->SetData(pixels.data(), rowBytes, used))
            return e;
        ++run.column;
        // afterTile runs after the column has advanced but before progress is written, so a test
        // can act between tiles.
        if (afterTile)
            afterTile();
        *done = run.grid->GetColumns() * run.row + run.column;
        *total = run.grid->GetColumns() * run.grid->GetRows();
        return nullptr;
    }

    // The sources pointer points into the stored run, so it stays valid only until EndProcess
    // erases that run; count is always 1.
    IVorlatError* GetProcessInfo(int32_t id, const IVorlatDataSource*** sources, int32_t* count,
                                 IVorlatImage** target) override
    {
        auto it = runs_.find(id);
        if (it == runs_.end())
            return IVorlatError::Add(nullptr, 98, 1, 0, kVorlatErrNoSuchId);
        *sources = &it->second.source;
        *count = 1;
        *target = it->second.destination;
        return nullptr;
    }

    // Releases a grid still held by a run ended early, forgets the run and counts it in ended. An
    // unknown or already ended id fails with kVorlatErrNoSuchId.
    IVorlatError* EndProcess(int32_t id) override
    {
        auto it = runs_.find(id);
        if (it == runs_.end())
            return IVorlatError::Add(nullptr, 98, 1, 0, kVorlatErrNoSuchId);
        if (it->second.grid)
            it->second.grid->Destroy();
        runs_.erase(it);
        ++ended;
        return nullptr;
    }

    int32_t ended = 0;

private:
    // One running process: (column, row) is the next tile to make.
    struct Run {
        const IVorlatDataSource* source;
        IVorlatImage* destination;
        IVorlatTileGrid* grid;
        int32_t row;
        int32_t column;
    };
    IVorlatManager* manager_;
    int32_t code_;
    int32_t id_;
    uint8_t add_;
    int32_t shift_;
    // Starts at 1, so 0 is never a run's id.
    int32_t nextId_ = 1;
    std::map<int32_t, Run> runs_;
};

} // namespace vorlat_test
