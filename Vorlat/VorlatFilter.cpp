#include "Vorlat/VorlatFilter.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "Vorlat/VorlatConnection.h"

namespace {

struct SourceReaches {
    std::mutex lock;
    std::unordered_map<const IVorlatFilter*, int32_t> reaches;
};

// Never destroyed: filters with static storage may still go while the process ends.
SourceReaches& TheSourceReaches()
{
    static SourceReaches* reaches = new SourceReaches;
    return *reaches;
}

} // namespace

IVorlatFilter::~IVorlatFilter()
{
    // A filter made later at the same address must not find this one's reach.
    VorlatSetFilterSourceReach(this, -1);
    if (IVorlatError* error = VorlatForgetDataDestination(this))
        error->Destroy();
    if (IVorlatError* error = VorlatForgetDataSource(this))
        error->Destroy();
}

void VorlatSetFilterSourceReach(const IVorlatFilter* filter, int32_t reach)
{
    SourceReaches& all = TheSourceReaches();
    std::lock_guard<std::mutex> hold(all.lock);
    const auto found = all.reaches.find(filter);
    if (found != all.reaches.end()) {
        if (reach < 0)
            all.reaches.erase(found);
        else
            found->second = reach;
        return;
    }
    if (reach < 0)
        return;
    try {
        all.reaches.emplace(filter, reach);
    } catch (const std::bad_alloc&) {
        // Unrecorded, the filter reads as not telling.
    }
}

int32_t VorlatGetFilterSourceReach(const IVorlatFilter* filter)
{
    SourceReaches& all = TheSourceReaches();
    std::lock_guard<std::mutex> hold(all.lock);
    const auto found = all.reaches.find(filter);
    return found != all.reaches.end() ? found->second : -1;
}
