// The capability access of every camera object: queries of the map, typed
// reads and writes through the module, lists, arrays, groups and the reset
// to defaults.
#include <algorithm>
#include <cstring>

#include "app/camera/caps/kavo_list_decode.h"
#include "app/camera/queue/queue_manager.h"
#include "app/camera/tree/kavo_base.h"
#include "app/camera/tree/kavo_tree_impl.h"

namespace {

// The data type a capability type t from 1 to 9 is read and written with.
constexpr uint32_t kValueDataTypeOffset = 3;

}  // namespace

// ---- Queries of the map ---------------------------------------------------------

uint32_t CKavoBase::Attributes(uint32_t cap) const
{
    // Returns 0 for an unknown capability, the same value a known capability with no attributes
    // would give.
    auto it = capabilities_.find(cap);
    return it == capabilities_.end() ? 0 : it->second.attributes;
}

uint32_t CKavoBase::Operations(uint32_t cap) const
{
    auto it = capabilities_.find(cap);
    return it == capabilities_.end() ? 0 : it->second.operations;
}

uint32_t CKavoBase::GetCapabilityType(uint32_t cap) const
{
    auto it = capabilities_.find(cap);
    return it == capabilities_.end() ? 0 : it->second.type;
}

CQzString CKavoBase::GetCapabilityDescription(uint32_t cap) const
{
    auto it = capabilities_.find(cap);
    // Unknown capabilities give an empty text; known ones are converted from the stored
    // description through KavoText.
    return it == capabilities_.end() ? CQzString("") : KavoText(it->second.description);
}

void CKavoBase::GetAllCapabilities(std::vector<CQzKAVOCapInfo>& out) const
{
    out.clear();
    // Every entry is copied, in the map's iteration order.
    for (const auto& [id, info] : capabilities_)
        out.emplace_back(info);
}

void CKavoBase::GetFlaggedCapabilities(std::vector<CQzKAVOCapInfo>& out) const
{
    out.clear();
    for (const auto& [id, info] : capabilities_)
        if (info.attributes & kKavoAttrSelected)
            out.emplace_back(info);
}

void CKavoBase::GetFlaggedGroupCapabilities(std::vector<CQzKAVOCapInfo>& out) const
{
    out.clear();
    for (const auto& [id, info] : capabilities_)
        if ((info.attributes & (kKavoAttrSelected | kKavoAttrGroup)) == (kKavoAttrSelected | kKavoAttrGroup))
            out.emplace_back(info);
}

// ---- Cached reads ---------------------------------------------------------------

int32_t CKavoBase::ReadArrayValue(uint32_t cap, KavoArrayRecord* record, uint32_t* valid)
{
    Enter();
    int32_t result = kKavoOk;
    // *valid works as a cache flag. When it is non-zero, nothing is read and kKavoOk is returned
    // with the record as it stands. After a read, it records whether that read succeeded.
    if (!*valid) {
        if (CanGet(cap)) {
            result = CallModule(this, kKavoGet, cap, kKavoDataArray, record, nullptr, nullptr);
            *valid = result == kKavoOk;
        } else {
            // When the capability cannot be read, *valid stays as it was, which is 0 on this path.
            result = kKavoNotAllowed;
        }
    }
    Leave();
    return result;
}

int32_t CKavoBase::ReadRangeValue(uint32_t cap, KavoRangeRecord* record, uint32_t* valid)
{
    Enter();
    int32_t result = kKavoOk;
    if (!*valid) {
        if (CanGet(cap)) {
            result = CallModule(this, kKavoGet, cap, kKavoDataRange, record, nullptr, nullptr);
            *valid = result == kKavoOk;
        } else {
            result = kKavoNotAllowed;
        }
    }
    Leave();
    return result;
}

int32_t CKavoBase::ReadListValue(uint32_t cap, KavoListRecord* record, uint32_t* valid)
{
    Enter();
    int32_t result = kKavoOk;
    if (!*valid) {
        if (CanGet(cap)) {
            result = CallModule(this, kKavoGet, cap, kKavoDataList, record, nullptr, nullptr);
            // The header only: the record never keeps a data pointer of ours.
            record->data = nullptr;
            *valid = result == kKavoOk;
        } else {
            result = kKavoNotAllowed;
        }
    }
    Leave();
    return result;
}

// ---- Lists ----------------------------------------------------------------------

int32_t CKavoBase::ReadListBlock(uint32_t cap, KavoListRecord* list, uint32_t* valid, KavoListRecord* header,
                                 std::vector<uint8_t>* block)
{
    KavoListRecord temporary = {};
    // When the caller passes no list, a local record receives the header.
    KavoListRecord* record = list ? list : &temporary;
    int32_t result;
    // The loop runs again for as long as repeat.Again(result) allows, and each pass starts with an
    // empty block.
    CKavoRepeatLimit repeat;
    do {
        block->clear();
        if (valid)
            result = ReadListValue(cap, record, valid);
        else
            result = CallModule(this, kKavoGet, cap, kKavoDataList, record, nullptr, nullptr);
        if (result == kKavoOk) {
            size_t bytes = 0;
            // Element counts above kKavoMaxListElements, or a count and width that KavoBlockBytes
            // cannot turn into a byte size, are reported as kKavoOutOfMemory.
            if (record->elementCount > kKavoMaxListElements ||
                !KavoBlockBytes(record->elementCount, record->bytesPerElement, &bytes)) {
                result = kKavoOutOfMemory;
            } else {
                block->assign(bytes, 0);
                // The second call fills the block through this pointer, which is cleared
                // afterwards so the header copied to the caller never points into the local block.
                record->data = block->empty() ? nullptr : block->data();
                result = CallModule(this, kKavoGetArray, cap, kKavoDataList, record, nullptr, nullptr);
                record->data = nullptr;
            }
        }
        // A repeat reads the whole list again, its count included.
        if (result != kKavoOk && valid)
            *valid = 0;
    } while (repeat.Again(result));
    *header = *record;
    return result;
}

// *out is cleared first, so it is empty on every failure; a block that cannot be decoded as values
// turns success into kKavoNotAList.
int32_t CKavoBase::GetListValues(std::vector<uint32_t>& out, uint32_t cap, KavoListRecord* list, uint32_t* valid)
{
    out.clear();
    if (!HasCapability(cap))
        return kKavoNotAllowed;
    Enter();
    KavoListRecord header = {};
    std::vector<uint8_t> block;
    int32_t result = ReadListBlock(cap, list, valid, &header, &block);
    if (result == kKavoOk && !DecodeKavoListValues(header, block, &out))
        result = kKavoNotAList;
    Leave();
    return result;
}

int32_t CKavoBase::GetListStrings(std::vector<CQzString>& out, uint32_t cap, KavoListRecord* list, uint32_t* valid,
                                  bool fixedLength)
{
    out.clear();
    if (!HasCapability(cap))
        return kKavoNotAllowed;
    Enter();
    KavoListRecord header = {};
    std::vector<uint8_t> block;
    const int32_t result = ReadListBlock(cap, list, valid, &header, &block);
    // fixedLength is passed on to the decoder; the decoder's outcome does not change the result.
    if (result == kKavoOk)
        DecodeKavoListStrings(header, block, fixedLength, &out);
    Leave();
    return result;
}

// No cache flag is passed, so every call reads the list afresh; *out is left untouched on failure.
int32_t CKavoBase::GetListStringCount(uint32_t* out, uint32_t cap, KavoListRecord* list)
{
    if (!HasCapability(cap))
        return kKavoNotAllowed;
    Enter();
    KavoListRecord header = {};
    std::vector<uint8_t> block;
    const int32_t result = ReadListBlock(cap, list, nullptr, &header, &block);
    if (result == kKavoOk)
        CountKavoListStrings(header, block, out);
    Leave();
    return result;
}

// Only list capabilities are accepted. Passing values skips the re-read, and the first entry equal
// to value is written by its position: with values {5, 7, 9}, value 7 writes index 1.
int32_t CKavoBase::SetListValue(uint32_t cap, uint32_t value, const std::vector<uint32_t>* values)
{
    if (GetCapabilityType(cap) != kKavoCapList)
        return kKavoNotAList;
    Enter();
    std::vector<uint32_t> read;
    int32_t result = kKavoOk;
    if (!values) {
        result = GetListValues(read, cap);
        values = &read;
    }
    if (result == kKavoOk) {
        auto it = std::find(values->begin(), values->end(), value);
        if (it == values->end()) {
            result = kKavoValueNotOffered;
        } else {
            const uintptr_t index = static_cast<uintptr_t>(it - values->begin());
            // The position is passed as a pointer-sized number, the same way AsValue passes it
            // elsewhere.
            result =
                CallModule(this, kKavoSet, cap, kKavoDataUintValue, reinterpret_cast<void*>(index), nullptr, nullptr);
        }
    }
    Leave();
    return result;
}

// ---- Texts, the byte array, start 52 ------------------------------------------------

int32_t CKavoBase::GetCap9String(CQzString* out)
{
    Enter();
    char text[256] = {};
    const int32_t result = CallModule(this, kKavoGet, kKavoCapName, kKavoDataString, text, nullptr, nullptr);
    *out = KavoText(text);
    Leave();
    return result;
}

int32_t CKavoBase::GetCap10String(CQzString* out)
{
    Enter();
    char text[256] = {};
    const int32_t result = CallModule(this, kKavoGet, kKavoCapText, kKavoDataString, text, nullptr, nullptr);
    *out = KavoText(text);
    Leave();
    return result;
}

int32_t CKavoBase::SetCap10String(const char* value)
{
    // The permission check runs before Enter, so a refusal never reaches the module.
    if (!CanSetCap10())
        return kKavoNotAllowed;
    Enter();
    char text[256] = {};
    std::strncpy(text, value ? value : "", sizeof(text) - 1);
    const int32_t result = CallModule(this, kKavoSet, kKavoCapText, kKavoDataString, text, nullptr, nullptr);
    Leave();
    return result;
}

// On entry *size is the buffer capacity. On kKavoBufferTooSmall it receives the bytes needed; on
// success, the bytes written; on other failures and kKavoNoResponse, 0. A repeat leaves it
// unchanged.
int32_t CKavoBase::GetCap8Array(uint8_t* buffer, uint32_t* size)
{
    if (!CanSetCap8Array())
        return kKavoNotAllowed;
    Enter();
    int32_t result;
    CKavoRepeatLimit repeat;
    do {
        KavoArrayRecord array = {};
        // A fresh cache flag on each pass forces the header, and so the size, to be read again.
        uint32_t valid = 0;
        result = ReadArrayValue(kKavoCapByteArray, &array, &valid);
        if (result != kKavoOk)
            continue;
        size_t needed = 0;
        if (!KavoBlockBytes(array.elementCount, array.bytesPerElement, &needed)) {
            result = kKavoOutOfMemory;
        } else if (needed > *size) {
            *size = static_cast<uint32_t>(needed);
            result = kKavoBufferTooSmall;
        } else {
            array.data = buffer;
            result = CallModule(this, kKavoGetArray, kKavoCapByteArray, kKavoDataArray, &array, nullptr, nullptr);
            if (result == kKavoOk)
                *size = static_cast<uint32_t>(needed);
            else if (result != kKavoRepeat)
                *size = 0;
        }
    } while (repeat.Again(result));
    if (result == kKavoNoResponse)
        *size = 0;
    Leave();
    return result;
}

int32_t CKavoBase::SetCap8Array(const uint8_t* bytes, uint32_t count)
{
    if (!CanSetCap8Array())
        return kKavoNotAllowed;
    Enter();
    KavoArrayRecord array = {2, count, {count, 0, 0}, 1, 8, const_cast<uint8_t*>(bytes)};
    const int32_t result = CallModule(this, kKavoSet, kKavoCapByteArray, kKavoDataArray, &array, nullptr, nullptr);
    // Only a successful write raises the capability-list-changed event.
    if (result == kKavoOk)
        OnEvent(kKavoEventCapabilityListChanged, 0);
    Leave();
    return result;
}

int32_t CKavoBase::StartCap52()
{
    // The permission check runs before Enter, and a refusal returns without calling the module.
    if (!CanStartCap52())
        return kKavoNotAllowed;
    Enter();
    const int32_t result = CallModule(this, kKavoStart, 52, kKavoDataNone, nullptr, nullptr, nullptr);
    Leave();
    return result;
}

// ---- Groups -----------------------------------------------------------------------

int32_t CKavoBase::GetGroupMembers(uint32_t group, std::vector<CQzKAVOCapInfo>& out)
{
    out.clear();
    auto it = capabilities_.find(group);
    // An unknown id gives kKavoNoSuchChild, a capability without the group attribute gives
    // kKavoNotAllowed, and a wrong type gives kKavoWrongGroupType.
    if (it == capabilities_.end())
        return kKavoNoSuchChild;
    if (!(it->second.attributes & kKavoAttrGroup))
        return kKavoNotAllowed;
    if (it->second.type != kKavoCapGroup)
        return kKavoWrongGroupType;
    int32_t result;
    CKavoRepeatLimit repeat;
    do {
        out.clear();
        KavoArrayRecord array = {};
        result = CallModule(this, kKavoGet, group, kKavoDataArray, &array, nullptr, nullptr);
        if (result != kKavoOk)
            continue;
        // An empty group returns kKavoOk with *out empty.
        if (array.elementCount == 0)
            return kKavoOk;
        // Member ids are 32-bit; the module fills count x its own width.
        size_t bytes = 0;
        if (array.bytesPerElement < 4) {
            result = kKavoWrongGroupType;
            break;
        }
        if (!KavoBlockBytes(array.elementCount, array.bytesPerElement, &bytes)) {
            result = kKavoOutOfMemory;
            break;
        }
        std::vector<uint8_t> block(bytes);
        array.data = block.data();
        result = CallModule(this, kKavoGetArray, group, kKavoDataArray, &array, nullptr, nullptr);
        if (result != kKavoOk)
            continue;
        // Only the first 4 bytes of each element are read as the id; memcpy avoids any alignment
        // demand. An unknown id sets kKavoWrongGroupType while the known members are still
        // collected.
        for (size_t at = 0; at + array.bytesPerElement <= block.size(); at += array.bytesPerElement) {
            uint32_t id;
            std::memcpy(&id, block.data() + at, 4);
            auto member = capabilities_.find(id);
            if (member == capabilities_.end())
                result = kKavoWrongGroupType;
            else
                out.emplace_back(member->second);
        }
    } while (repeat.Again(result));
    return result;
}

// ---- Reset to defaults -------------------------------------------------------------

void CKavoBase::ResetToDefaults()
{
    // A reset the module accepts ends the work here; only a refusal leads to the per-capability
    // pass below.
    if (CallModule(this, kKavoReset, 0, kKavoDataNone, nullptr, nullptr, nullptr) == kKavoOk)
        return;
    // The module refused: each settable capability is put back by hand, and
    // what the module answers is not examined.
    std::vector<CQzKAVOCapInfo> all;
    GetAllCapabilities(all);
    for (const CQzKAVOCapInfo& capability : all) {
        const tagQzKAVOCapInfo& info = capability.Get();
        if (!(info.operations & kKavoOpSet))
            continue;
        bool reset = false;
        // Without a get-default operation, only lists and ranges are restored, from the default
        // fields of their own records; every other type is skipped.
        if (!(info.operations & kKavoOpGetDefault)) {
            if (info.type == kKavoCapList) {
                KavoListRecord list = {};
                CallModule(this, kKavoGet, info.id, kKavoDataList, &list, nullptr, nullptr);
                list.currentIndex = list.defaultIndex;
                list.data = nullptr;
                CallModule(this, kKavoSet, info.id, kKavoDataList, &list, nullptr, nullptr);
                reset = true;
            } else if (info.type == kKavoCapRange) {
                KavoRangeRecord range = {};
                CallModule(this, kKavoGet, info.id, kKavoDataRange, &range, nullptr, nullptr);
                range.value = range.defaultValue;
                range.valueIndex = range.defaultIndex;
                CallModule(this, kKavoSet, info.id, kKavoDataRange, &range, nullptr, nullptr);
                reset = true;
            }
        } else if (info.type >= kKavoCapBool && info.type <= kKavoCapDateTime) {
            // Large enough for every value type (a 256-byte text the largest).
            alignas(8) uint8_t value[256] = {};
            // The value data type is the capability type plus kValueDataTypeOffset.
            const uint32_t dataType = info.type + kValueDataTypeOffset;
            CallModule(this, kKavoGetDefault, info.id, dataType, value, nullptr, nullptr);
            // The last byte is forced to 0 so a text value is always terminated before it is
            // written back.
            value[sizeof(value) - 1] = 0;
            CallModule(this, kKavoSet, info.id, dataType, value, nullptr, nullptr);
            reset = true;
        }
        // The change callback is raised only for capabilities this pass actually wrote.
        if (reset)
            OnCapabilityChanged(info.id, 0);
    }
}
