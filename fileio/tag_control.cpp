/*
 * Keeps tags in an array of groups, each a map from tag id to an owned value object. Group 0 holds
 * tags known to the tag table, whose value class comes from the table entry; groups 1 and up hold
 * unknown tags stored as bytes of an accepted field type. Lookups go through FindGroup and
 * FindValue, which give null for a group index out of range or a group never created. Adding a tag
 * that is already there leaves its value as it was. Copy walks another control group by group
 * through its interface, adding each tag here before setting its value, while the Take calls go
 * straight to the value's own methods when the control is this class and fall back to SetTagValue
 * otherwise.
 */
#include "fileio/tag_control.h"

#include <vector>

#include "fileio/quarnite_error.h"
#include "fileio/tag_table.h"

namespace {
constexpr int32_t kSourceId = quarnite::kSrcExported;
using namespace quarnite;

// Picks the value class from the entry's kind. Each allocation is nothrow, so null means it
// failed; a kind outside the switch also gives null, which AddTag reports as an allocation
// failure.
std::unique_ptr<CVorlatTagValue> MakeValue(const TagTableEntry& entry)
{
    switch (entry.kind) {
    case TagClass::Bytes: return std::unique_ptr<CVorlatTagValue>(new (std::nothrow) CVorlatTagBytes(entry.id, entry.type));
    case TagClass::Longs: return std::unique_ptr<CVorlatTagValue>(new (std::nothrow) CVorlatTagLongs(entry.id, entry.type));
    case TagClass::Rationals:
        return std::unique_ptr<CVorlatTagValue>(new (std::nothrow) CVorlatTagRationals(entry.id, entry.type));
    case TagClass::Profile:
        return std::unique_ptr<CVorlatTagValue>(new (std::nothrow) CVorlatTagProfile(entry.id, entry.type));
    case TagClass::Iptc: return std::unique_ptr<CVorlatTagValue>(new (std::nothrow) CVorlatTagIptc(entry.id, entry.type));
    case TagClass::Block: return std::unique_ptr<CVorlatTagValue>(new (std::nothrow) CVorlatTagBlock(entry.id, entry.type));
    }
    return nullptr;
}

// Field types 1 to 5 and 7 to 10 are taken; 6 and anything above 10 are not.
bool AcceptedFieldType(uint32_t type) { return (type >= 1 && type <= 5) || (type >= 7 && type <= 10); }
} // namespace

IVorlatTagControl::~IVorlatTagControl() = default;

IVorlatError* IVorlatTagControl::CreateTagControl(IVorlatTagControl** out)
{
    if (!out)
        return QZ_FAIL(kErrBadArgument);
    *out = new (std::nothrow) CVorlatTagControl;
    return *out ? nullptr : QZ_FAIL(kErrAllocation);
}

// Groups own their values through unique_ptr, so resetting every group frees every value.
CVorlatTagControl::~CVorlatTagControl() { RemoveAll(); }

void CVorlatTagControl::Destroy() { delete this; }

CVorlatTagControl::Group* CVorlatTagControl::FindGroup(uint32_t group)
{
    // Groups are created only when a first tag is added, so an index below kGroups can still give
    // null.
    return group < kGroups ? groups_[group].get() : nullptr;
}

const CVorlatTagControl::Group* CVorlatTagControl::FindGroup(uint32_t group) const
{
    return group < kGroups ? groups_[group].get() : nullptr;
}

const CVorlatTagValue* CVorlatTagControl::FindValue(TagId tag, uint32_t group) const
{
    const Group* found = FindGroup(group);
    if (!found)
        return nullptr;
    auto it = found->find(tag);
    return it == found->end() ? nullptr : it->second.get();
}

uint32_t CVorlatTagControl::GetTagCount(uint32_t group) const
{
    const Group* found = FindGroup(group);
    return found ? static_cast<uint32_t>(found->size()) : 0;
}

IVorlatError* CVorlatTagControl::GetTagInfo(tagStrTagInfo* out, uint32_t count, uint32_t group) const
{
    const Group* found = FindGroup(group);
    if (!found)
        return QZ_FAIL(kErrNoSuchTag);
    // The caller must ask for exactly as many entries as the group holds, as GetTagCount gives;
    // the buffer may be null only when that count is zero. A group of 3 tags asked with a count of
    // 2 fails.
    if (count != found->size() || (count && !out))
        return QZ_FAIL(kErrBadArgument);
    // Entries come out in the map's iteration order.
    for (const auto& [id, value] : *found)
        *out++ = tagStrTagInfo{id, value->Type()};
    return nullptr;
}

uint32_t CVorlatTagControl::GetTagType(TagId tag, uint32_t group) const
{
    const CVorlatTagValue* value = FindValue(tag, group);
    // 0 serves as the type of a missing tag.
    return value ? value->Type() : 0;
}

uint32_t CVorlatTagControl::GetTagSize(TagId tag, uint32_t group) const
{
    const CVorlatTagValue* value = FindValue(tag, group);
    return value ? value->GetSize() : 0;
}

IVorlatError* CVorlatTagControl::GetTagValue(TagId tag, uint32_t type, uint32_t bytes, void* buffer,
                                             uint32_t group) const
{
    const CVorlatTagValue* value = FindValue(tag, group);
    if (!value)
        return QZ_FAIL(kErrNoSuchTag);
    return QZ_WRAP(value->Get(type, bytes, buffer));
}

IVorlatError* CVorlatTagControl::SetTagValue(TagId tag, uint32_t type, uint32_t bytes, const void* buffer,
                                             uint32_t group)
{
    // FindValue is const and so gives a const pointer; this non-const method holds the value
    // through its own maps, so it casts that back.
    CVorlatTagValue* value = const_cast<CVorlatTagValue*>(FindValue(tag, group));
    if (!value)
        return QZ_FAIL(kErrNoSuchTag);
    return QZ_WRAP(value->Set(type, bytes, buffer));
}

IVorlatError* CVorlatTagControl::AddTag(TagId tag)
{
    const TagTableEntry* entry = FindTagTableEntry(tag);
    if (!entry)
        return QZ_FAIL(kErrUnknownTag);
    // Only group 0 takes tags known to the table; an existing tag keeps its value and the call
    // succeeds.
    if (IsExist(tag, 0))
        return nullptr;
    // make_unique and emplace may throw bad_alloc while the value itself is made nothrow; both end
    // as the same allocation error.
    try {
        if (!groups_[0])
            groups_[0] = std::make_unique<Group>();
        std::unique_ptr<CVorlatTagValue> value = MakeValue(*entry);
        if (!value)
            return QZ_FAIL(kErrAllocation);
        // emplace with a key already present would drop the new value, but IsExist above has
        // already returned in that case.
        groups_[0]->emplace(tag, std::move(value));
    } catch (const std::bad_alloc&) {
        return QZ_FAIL(kErrAllocation);
    }
    return nullptr;
}

IVorlatError* CVorlatTagControl::AddUkTag(TagId tag, uint32_t fieldType, uint32_t group)
{
    // Group 0 is kept for tags known to the table; an unknown tag goes to groups 1 to kGroups - 1
    // and is stored as bytes of the given field type.
    if (group == 0 || group >= kGroups)
        return QZ_FAIL(kErrBadArgument);
    // An existing tag is reported as success even when fieldType differs or is not accepted, since
    // this check comes first.
    if (IsExist(tag, group))
        return nullptr;
    if (!AcceptedFieldType(fieldType))
        return QZ_FAIL(kErrUnknownTag);
    try {
        if (!groups_[group])
            groups_[group] = std::make_unique<Group>();
        std::unique_ptr<CVorlatTagValue> value(new (std::nothrow) CVorlatTagBytes(tag, fieldType));
        if (!value)
            return QZ_FAIL(kErrAllocation);
        groups_[group]->emplace(tag, std::move(value));
    } catch (const std::bad_alloc&) {
        return QZ_FAIL(kErrAllocation);
    }
    return nullptr;
}

IVorlatError* CVorlatTagControl::RemoveTag(TagId tag, uint32_t group)
{
    // Removing a tag or group that is not there still succeeds.
    if (Group* found = FindGroup(group))
        found->erase(tag);
    return nullptr;
}

bool CVorlatTagControl::IsExist(TagId tag, uint32_t group) const { return FindValue(tag, group) != nullptr; }

void CVorlatTagControl::RemoveAll()
{
    for (auto& group : groups_)
        group.reset();
}

IVorlatError* CVorlatTagControl::CopyFrom(const IVorlatTagControl* other) { return Copy(other, nullptr, 0); }

IVorlatError* CVorlatTagControl::CopyFromExcept(const IVorlatTagControl* other, TagId tag, uint32_t group)
{
    return Copy(other, &tag, group);
}

IVorlatError* CVorlatTagControl::TakeTagValue(TagId tag, uint32_t type, std::vector<uint8_t>& bytes, uint32_t group)
{
    CVorlatTagValue* value = const_cast<CVorlatTagValue*>(FindValue(tag, group));
    if (!value)
        return QZ_FAIL(kErrNoSuchTag);
    return QZ_WRAP(value->Take(type, bytes));
}

IVorlatError* CVorlatTagControl::TakeTagValue(IVorlatTagControl* tags, TagId tag, uint32_t type,
                                              std::vector<uint8_t>& bytes, uint32_t group)
{
    // With this class the value takes the vector's bytes through Take; another implementation only
    // gets them through SetTagValue, which reads them without changing the vector.
    if (auto* store = dynamic_cast<CVorlatTagControl*>(tags))
        return store->TakeTagValue(tag, type, bytes, group);
    return QZ_WRAP(tags->SetTagValue(tag, type, static_cast<uint32_t>(bytes.size()), bytes.data(), group));
}

IVorlatError* CVorlatTagControl::TakeProfile(IVorlatTagControl* tags, TagId tag, ByteBlock& block)
{
    // Only a whole block is accepted, whichever road follows.
    if (!block.Whole())
        return QZ_FAIL(kErrBadArgument);
    if (auto* store = dynamic_cast<CVorlatTagControl*>(tags)) {
        auto* value = dynamic_cast<CVorlatTagProfile*>(const_cast<CVorlatTagValue*>(store->FindValue(tag, 0)));
        // A group 0 tag whose value is not a profile is a bad argument; a tag that is absent is no
        // such tag.
        if (!value)
            return QZ_FAIL(store->IsExist(tag, 0) ? kErrBadArgument : kErrNoSuchTag);
        return QZ_WRAP(value->TakeBlock(block));
    }
    return QZ_WRAP(tags->SetTagValue(tag, kTagTypeBytes, block.Size(), block.Data(), 0));
}

const uint8_t* CVorlatTagControl::ViewProfile(TagId tag, uint32_t* size, uint64_t* digest) const
{
    *size = 0;
    *digest = 0;
    const auto* value = dynamic_cast<const CVorlatTagProfile*>(FindValue(tag, 0));
    return value ? value->View(size, digest) : nullptr;
}

IVorlatError* CVorlatTagControl::Copy(const IVorlatTagControl* other, const TagId* leftTag, uint32_t leftGroup)
{
    if (!other)
        return QZ_FAIL(kErrBadArgument);
    if (other == this)
        return nullptr;
    std::vector<uint8_t> scratch;
    std::vector<tagStrTagInfo> infos;
    // Tags already here with the same id are kept and only get the other's value, since AddTag and
    // AddUkTag leave existing tags; tags the other lacks stay. The first error ends the copy,
    // leaving tags copied so far in place.
    for (uint32_t group = 0; group < kGroups; ++group) {
        uint32_t count = other->GetTagCount(group);
        if (count == 0)
            continue;
        if (!TryResize(infos, count))
            return QZ_FAIL(kErrAllocation);
        if (IVorlatError* err = other->GetTagInfo(infos.data(), count, group))
            return QZ_WRAP(err);
        for (const tagStrTagInfo& info : infos) {
            // CopyFromExcept skips one tag in one group; CopyFrom passes no tag and skips nothing.
            if (leftTag && group == leftGroup && info.tag == *leftTag)
                continue;
            // Group 0 tags of the IPTC and block types go through a TagItemRequest: a first call
            // with a null data pointer sets its size, a second fills scratch. A size of 0 means
            // nothing to copy, so the tag is not added here.
            if (group == 0 && (info.type == kTagTypeIptc || info.type == kTagTypeBlock)) {
                TagItemRequest request{1, 0, nullptr};
                if (IVorlatError* err = other->GetTagValue(info.tag, info.type, sizeof request, &request, 0))
                    return QZ_WRAP(err);
                if (request.size == 0)
                    continue;
                if (!TryResize(scratch, request.size))
                    return QZ_FAIL(kErrAllocation);
                request.data = scratch.data();
                if (IVorlatError* err = other->GetTagValue(info.tag, info.type, sizeof request, &request, 0))
                    return QZ_WRAP(err);
                if (IVorlatError* err = AddTag(info.tag))
                    return QZ_WRAP(err);
                // The same request, now pointing at scratch, is what SetTagValue gets, so the new
                // value reads its bytes from there.
                if (IVorlatError* err = SetTagValue(info.tag, info.type, sizeof request, &request, 0))
                    return QZ_WRAP(err);
                continue;
            }
            uint32_t size = other->GetTagSize(info.tag, group);
            // scratch gets at least one byte, so data() points at storage even for an empty value.
            if (!TryResize(scratch, size == 0 ? 1 : size))
                return QZ_FAIL(kErrAllocation);
            if (IVorlatError* err = other->GetTagValue(info.tag, info.type, size, scratch.data(), group))
                return QZ_WRAP(err);
            // Group 0 adds by the table, other groups as unknown tags of the type the other
            // control reported.
            IVorlatError* added = group == 0 ? AddTag(info.tag) : AddUkTag(info.tag, info.type, group);
            if (added)
                return QZ_WRAP(added);
            if (IVorlatError* err = SetTagValue(info.tag, info.type, size, scratch.data(), group))
                return QZ_WRAP(err);
        }
    }
    return nullptr;
}
