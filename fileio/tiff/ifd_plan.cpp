/*
 * Merges the unknown tags of a store group into an IFD plan's list of entry writers, then runs the
 * writers in list order. MergeUnknown interleaves the stored tags with the plan's own entries by
 * tag number. Each merged writer calls back into the codec it was given, so that codec must still
 * exist when WriteAll runs.
 */
#include "fileio/tiff/ifd_plan.h"

#include <algorithm>

namespace quarnite {
namespace {
constexpr int32_t kSourceId = kSrcIfdEntry;
}

IVorlatError* IfdPlan::MergeUnknown(IfdCodec& codec, uint32_t group, bool (*leaveOut)(uint32_t tag))
{
    IVorlatTagControl* tags = codec.Tags();
    // A missing store or an empty group leaves the plan as it is.
    const uint32_t count = tags ? tags->GetTagCount(group) : 0;
    if (count == 0)
        return nullptr;
    std::vector<tagStrTagInfo> infos;
    if (!TryResize(infos, count))
        return QZ_FAIL(kErrAllocation);
    if (IVorlatError* err = tags->GetTagInfo(infos.data(), count, group))
        return QZ_WRAP(err);
    try {
        std::vector<Entry> merged;
        merged.reserve(entries_.size() + count);
        size_t own = 0;
        for (const tagStrTagInfo& info : infos) {
            const uint32_t order = info.tag;
            // A number the IFD writes itself is not written twice.
            bool duplicate = std::any_of(entries_.begin(), entries_.end(),
                                         [&](const Entry& e) { return e.order == order; });
            // A number above 0xFFFF cannot be held in an entry's 16-bit tag field, so it is passed
            // over.
            if (duplicate || order > 0xFFFF || (leaveOut && leaveOut(order)))
                continue;
            // Own entries with lower numbers are moved in first, so each stored tag lands ahead of
            // the first own entry with a higher number.
            while (own < entries_.size() && entries_[own].order < order)
                merged.push_back(std::move(entries_[own++]));
            const TagId id = info.tag;
            // The writer holds the codec by reference and the tag and group by value.
            merged.push_back({order, [&codec, id, group] { return codec.WriteUnknownTagEntry(id, group); }});
        }
        while (own < entries_.size())
            merged.push_back(std::move(entries_[own++]));
        entries_.swap(merged);
    } catch (const std::bad_alloc&) {
        return QZ_FAIL(kErrAllocation);
    }
    return nullptr;
}

IVorlatError* IfdPlan::WriteAll() const
{
    // Writing stops at the first failing writer; the entries before it stay written.
    for (const Entry& entry : entries_)
        if (IVorlatError* err = entry.write())
            return QZ_WRAP(err);
    return nullptr;
}

} // namespace quarnite
