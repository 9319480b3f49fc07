// Batch runs of a filter chain: every filter over the whole image in turn,
// alternating between the target and one intermediate image so that the last
// filter always writes the target.
#include <algorithm>
#include <new>

#include "Vorlat/VorlatFilterChain_impl.h"
#include "Vorlat/VorlatManager_impl.h"
#include "Vorlat/VorlatModules_impl.h"

namespace {

// A function-local counter that starts at 1, so 0 never names a run.
int32_t NextRunId()
{
    static int32_t next = 1;
    return next++;
}

// Wraps a system error value as a chain-module error tagged with the given source line.
IVorlatError* Fail(int32_t line, int32_t value)
{
    return IVorlatError::Add(nullptr, kModuleChain, line, kVorlatFromSystem, value);
}

// A query whose failure only means that nothing is given back.
bool Answered(IVorlatError* err)
{
    // A null error means the query answered. Any error is destroyed here, so the caller only sees
    // false.
    if (!err)
        return true;
    err->Destroy();
    return false;
}

// The image of the chain's own that a filter reads, or null when it reads the
// run's first source, which belongs to the caller.
IVorlatImage* OwnedSource(const IVorlatDataSource* source, const IVorlatDataSource* first, IVorlatImage* target,
                          IVorlatImage* intermediate)
{
    // The caller's first source is checked before the target. A run whose first source is the
    // target therefore never gives the target's tiles back.
    if (source == first)
        return nullptr;
    if (source == target)
        return target;
    // Any other source is not the chain's to release.
    return source == intermediate ? intermediate : nullptr;
}

// One filter over the whole of its source. Over an image of the chain's own
// the run goes step by step, giving back the source's tiles that it passed.
IVorlatError* RunFilter(IVorlatFilter* filter, const IVorlatDataSource* source, IVorlatImage* owned,
                        IVorlatImage* destination)
{
    IVorlatError* err = nullptr;
    // The filter runs in one Process call, and nothing is given back, in three cases: there is no
    // image of the chain's own, the filter is disabled, or it has told no reach.
    if (!owned || !filter->IsEnabled() || VorlatGetFilterSourceReach(filter) < 0) {
        VorlatFailed(&err, kModuleChain, __LINE__, filter->Process(&source, 1, destination));
        return err;
    }
    int32_t id = 0;
    if (VorlatFailed(&err, kModuleChain, __LINE__, filter->BeginProcess(&id, &source, 1, destination)))
        return err;
    CVorlatPassedSource passed;
    passed.Start(filter, owned, destination);
    // Starting at 1 of 1 makes the loop take its first step. The loop stops when the filter
    // reports 0 of 0 or a step fails. Tiles are given back only on steps that still report
    // progress.
    for (int32_t done = 1, total = 1; done != 0 || total != 0;) {
        if (VorlatFailed(&err, kModuleChain, __LINE__, filter->ExecuteProcess(id, &done, &total)) ||
            ((done != 0 || total != 0) && VorlatFailed(&err, kModuleChain, __LINE__, passed.Passed(done))))
            break;
    }
    // EndProcess is called even after a failed step, so the filter's run is closed. Finished gives
    // back the rest of the source, and it runs only when EndProcess succeeded and err is still
    // null.
    if (!VorlatFailed(&err, kModuleChain, __LINE__, filter->EndProcess(id)) && !err)
        VorlatFailed(&err, kModuleChain, __LINE__, passed.Finished());
    return err;
}

} // namespace

// ---- Tiles a run has passed ---------------------------------------------------

void CVorlatPassedSource::Start(const IVorlatFilter* filter, IVorlatImage* owned, const IVorlatImage* destination)
{
    // Resets first, so that any failed check below leaves source_ null, which makes Passed and
    // Finished do nothing.
    source_ = nullptr;
    givenBack_ = 0;
    // A disabled filter counts as one that has not told its reach.
    reach_ = filter->IsEnabled() ? VorlatGetFilterSourceReach(filter) : -1;
    int32_t outWidth = 0, outHeight = 0;
    if (!owned || reach_ < 0 || !Answered(owned->GetSize(&width_, &height_)) ||
        !Answered(destination->GetSize(&outWidth, &outHeight)) || !Answered(owned->GetTileSize(&side_)) ||
        !Answered(destination->GetTileSize(&outSide_)) || outWidth != width_ || outHeight != height_ ||
        side_ <= 0 || outSide_ <= 0)
        return;
    // Destination tile columns, rounded up: a width of 1000 with 256-pixel tiles gives 4.
    outColumns_ = (width_ + outSide_ - 1) / outSide_;
    source_ = owned;
}

IVorlatError* CVorlatPassedSource::Passed(int32_t done)
{
    if (!source_ || outColumns_ <= 0)
        return nullptr;
    // Output rows above the first unfinished tile row are made; the rest of
    // the run reads no source row more than the reach above them.
    const int64_t made = std::min<int64_t>(height_, int64_t{done / outColumns_} * outSide_);
    // Example: with 4 output columns and 256-pixel output tiles, done = 9 means 2 full tile rows,
    // so made = 512. A reach of 10 then gives back source rows ending at or above row 502. A
    // negative value gives back nothing.
    return GiveBack(static_cast<int32_t>(made) - reach_);
}

IVorlatError* CVorlatPassedSource::Finished()
{
    // Passing the height covers every remaining tile row, including a short last one.
    IVorlatError* err = source_ ? GiveBack(height_) : nullptr;
    source_ = nullptr;
    return err;
}

IVorlatError* CVorlatPassedSource::GiveBack(int32_t rows)
{
    IVorlatError* err = nullptr;
    // Source tile columns, rounded up like outColumns_ but using the source's own tile side.
    const int32_t columns = (width_ + side_ - 1) / side_;
    // A tile row goes when it exists and its bottom, clipped to the height, is at or above rows.
    // With side 256 and rows 502, row 0 (ending at 256) goes and row 1 (ending at 512) stays.
    // givenBack_ only grows, so no row is walked twice.
    for (; int64_t{givenBack_} * side_ < height_ && std::min<int64_t>(int64_t{givenBack_ + 1} * side_, height_) <= rows;
         ++givenBack_) {
        for (int32_t column = 0; column < columns; ++column) {
            bool exists = false;
            IVorlatTile* tile = nullptr;
            // Tiles never made, or that cannot be fetched, are skipped; a failed fetch still
            // records its error.
            if (!Answered(source_->TileExists(&exists, column, givenBack_)) || !exists ||
                VorlatFailed(&err, kModuleChain, __LINE__, source_->GetTile(&tile, column, givenBack_)))
                continue;
            // A tile someone still holds stays; it goes with its image.
            if (!tile->IsLocked())
                VorlatFailed(&err, kModuleChain, __LINE__, tile->Discard());
        }
        // Returning here skips ++givenBack_, so the failing row is walked again on the next call.
        if (err)
            return err;
    }
    return nullptr;
}

IVorlatError* CVorlatFilterChain::BeginProcess(int32_t* id, const IVorlatDataSource** sources, int32_t count,
                                               IVorlatImage* target)
{
    IVorlatError* err = nullptr;
    // Only sources[0] is used; a count above 1 is accepted and the rest are ignored.
    if (!sources || count < 1 || !sources[0] || !target)
        return Fail(__LINE__, kVorlatErrState);
    // Value-initialised, so filterRunId and filterIndex start at 0 and intermediate at null.
    CProcessInfo* run = new (std::nothrow) CProcessInfo{};
    if (!run)
        return Fail(__LINE__, kVorlatErrAllocation);
    run->firstSource = sources[0];
    run->currentSource = sources[0];
    run->target = target;
    run->currentDestination = target;
    try {
        // Only filters enabled at this moment take part; enabling or disabling one later does not
        // change this run.
        for (IVorlatFilter* filter : filters_) {
            if (filter->IsEnabled())
                run->filters.push_back(filter);
        }
    } catch (const std::bad_alloc&) {
        delete run;
        return Fail(__LINE__, kVorlatErrAllocation);
    }
    const size_t n = run->filters.size();
    // With an even count of at least 2, the first filter writes the intermediate so that the
    // alternation ends on the target. With an odd count, the first filter writes the target.
    run->parity = n >= 2 && n % 2 == 0;
    // The intermediate is made when the chain holds more than one filter, counted before the
    // enabled ones are picked.
    if (filters_.size() > 1 &&
        VorlatFailed(&err, kModuleChain, __LINE__, manager_->CreateImage(&run->intermediate, kVorlatUsageKeep))) {
        delete run;
        return err;
    }
    if (run->parity)
        run->currentDestination = run->intermediate;
    const int32_t runId = NextRunId();
    // The record belongs to runs_ until EndProcess deletes it.
    runs_[runId] = run;
    *id = runId;
    return nullptr;
}

IVorlatError* CVorlatFilterChain::ExecuteProcess(int32_t id, int32_t* done, int32_t* total)
{
    IVorlatError* err = nullptr;
    auto found = runs_.find(id);
    if (found == runs_.end())
        return Fail(__LINE__, kVorlatErrNoSuchId);
    CProcessInfo* run = found->second;
    const int32_t n = static_cast<int32_t>(run->filters.size());
    // Either out-pointer may be null.
    auto report = [&](int32_t d, int32_t t) {
        if (done)
            *done = d;
        if (total)
            *total = t;
    };
    while (run->filterIndex < n) {
        IVorlatFilter* filter = run->filters[static_cast<size_t>(run->filterIndex)];
        // 0 marks a filter whose run has not begun. The first call for each filter begins its run
        // and starts tracking its source.
        if (run->filterRunId == 0) {
            if (VorlatFailed(&err, kModuleChain, __LINE__,
                             filter->BeginProcess(&run->filterRunId, &run->currentSource, 1,
                                                  run->currentDestination)))
                return err;
            run->passed.Start(filter,
                              OwnedSource(run->currentSource, run->firstSource, run->target, run->intermediate),
                              run->currentDestination);
        }
        int32_t d = 0, t = 0;
        if (VorlatFailed(&err, kModuleChain, __LINE__, filter->ExecuteProcess(run->filterRunId, &d, &t)))
            return err;
        // A filter that is still working ends this call. Progress spans all filters: with 3
        // filters and the second at 5 of 20, the report is 25 of 60.
        if (d != 0 || t != 0) {
            if (VorlatFailed(&err, kModuleChain, __LINE__, run->passed.Passed(d)))
                return err;
            report(run->filterIndex * t + d, n * t);
            return nullptr;
        }
        // The filter has finished: what it wrote is the next filter's source.
        if (VorlatFailed(&err, kModuleChain, __LINE__, filter->EndProcess(run->filterRunId)) ||
            VorlatFailed(&err, kModuleChain, __LINE__, run->passed.Finished()))
            return err;
        run->currentSource = run->currentDestination;
        run->filterRunId = 0;
        ++run->filterIndex;
        // Trace with 2 filters: parity starts true, so filter 0 writes the intermediate. The
        // destination then becomes the target and parity turns false, so filter 1 reads the
        // intermediate and writes the target.
        run->currentDestination = run->parity ? run->target : run->intermediate;
        run->parity = !run->parity;
    }
    // 0 of 0 tells the caller the whole chain is done; further calls on this id report 0 of 0
    // again.
    report(0, 0);
    return nullptr;
}

IVorlatError* CVorlatFilterChain::GetProcessInfo(int32_t id, const IVorlatDataSource*** sources, int32_t* count,
                                                 IVorlatImage** target)
{
    auto found = runs_.find(id);
    if (found == runs_.end())
        return Fail(__LINE__, kVorlatErrNoSuchId);
    // Points at the record's own field, which stays valid only until EndProcess deletes the run.
    if (sources)
        *sources = &found->second->firstSource;
    if (count)
        *count = 1;
    if (target)
        *target = found->second->target;
    return nullptr;
}

IVorlatError* CVorlatFilterChain::EndProcess(int32_t id)
{
    IVorlatError* err = nullptr;
    auto found = runs_.find(id);
    if (found == runs_.end())
        return Fail(__LINE__, kVorlatErrNoSuchId);
    CProcessInfo* run = found->second;
    // A filter run still open when the chain run ends is closed first.
    if (run->filterRunId != 0)
        VorlatFailed(&err, kModuleChain, __LINE__,
                     run->filters[static_cast<size_t>(run->filterIndex)]->EndProcess(run->filterRunId));
    if (run->intermediate)
        run->intermediate->Destroy();
    delete run;
    // The entry is erased even when ending the filter's run failed, which EndAllRuns relies on to
    // finish.
    runs_.erase(found);
    return err;
}

void CVorlatFilterChain::EndAllRuns()
{
    // Errors are dropped; each EndProcess call removes one entry, so the loop ends.
    while (!runs_.empty()) {
        if (IVorlatError* error = EndProcess(runs_.begin()->first))
            error->Destroy();
    }
}

IVorlatError* CVorlatFilterChain::Process(const IVorlatDataSource** sources, int32_t count, IVorlatImage* target)
{
    IVorlatError* err = nullptr;
    if (!sources || count < 1 || !sources[0] || !target)
        return Fail(__LINE__, kVorlatErrState);
    IVorlatImage* intermediate = nullptr;
    if (filters_.size() > 1 &&
        VorlatFailed(&err, kModuleChain, __LINE__, manager_->CreateImage(&intermediate, kVorlatUsageKeep)))
        return err;
    // Unlike BeginProcess, this runs every filter in the chain, enabled or not. RunFilter hands a
    // disabled filter to its own Process.
    const size_t n = filters_.size();
    const IVorlatDataSource* current = sources[0];
    size_t i = 0;
    // With an odd count, the first filter goes straight to the target, leaving an even number to
    // run in pairs. Its source is the caller's, so nothing is given back.
    if (n % 2 == 1) {
        if (!VorlatFailed(&err, kModuleChain, __LINE__, filters_[0]->Process(&current, 1, target)))
            current = target;
        i = 1;
    }
    // Each pair reads current into the intermediate, then the intermediate into the target. With 4
    // filters: 0 goes source→intermediate, 1 →target, 2 target→intermediate, 3 →target. With 3
    // filters: 0 goes source→target, 1 target→intermediate, 2 →target.
    for (; i < n; i += 2) {
        IVorlatImage* owned = OwnedSource(current, sources[0], target, intermediate);
        // The second filter of a pair always reads the intermediate as the chain's own image, so
        // its tiles are given back as the target fills.
        if (VorlatFailed(&err, kModuleChain, __LINE__, RunFilter(filters_[i], current, owned, intermediate)) ||
            VorlatFailed(&err, kModuleChain, __LINE__, RunFilter(filters_[i + 1], intermediate, intermediate, target)))
            break;
        current = target;
    }
    if (intermediate)
        intermediate->Destroy();
    return err;
}
