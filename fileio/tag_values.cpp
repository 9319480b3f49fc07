/*
 * Implements reading and writing of each tag value form behind one Get/Set contract: a caller
 * passes a type, a byte count and a buffer, and each class checks them before copying. The plain
 * forms (bytes, longs, doubles, profile) copy through CopyIn and CopyOut, or build the new value
 * apart and swap it in, so a failed allocation leaves the old value. Take and TakeBlock move a
 * caller's buffer in instead of copying it. The IPTC and PrintIM forms are containers whose buffer
 * is a TagItemRequest naming an item, where item 0 lists the items served. A request with null
 * data only reports the size needed, so a caller asks once for the size and again with a buffer.
 */
#include "fileio/tag_values.h"

#include <cstring>

#include "fileio/quarnite_error.h"

namespace {
constexpr int32_t kSourceId = quarnite::kSrcValues;
using namespace quarnite;

// Builds the copy in a separate vector and swaps it in, so when allocation throws bad_alloc the
// old contents stay and kErrAllocation is returned; zero bytes with a null buffer pass the check
// and leave `to` empty.
IVorlatError* CopyIn(std::vector<uint8_t>& to, uint32_t bytes, const void* buffer)
{
    if (bytes && !buffer)
        return QZ_FAIL(kErrBadArgument);
    // Copied straight from the buffer: a large value is not cleared first.
    try {
        const auto* from = static_cast<const uint8_t*>(buffer);
        std::vector<uint8_t> copy(from, from + bytes);
        to.swap(copy);
    } catch (const std::bad_alloc&) {
        return QZ_FAIL(kErrAllocation);
    }
    return nullptr;
}

// Takes the bytes over, leaving `from` empty; no bytes change nothing, as in Set.
bool TakeIn(std::vector<uint8_t>& to, std::vector<uint8_t>& from)
{
    // Returns false for an empty source so that the caller keeps its old type; after the swap
    // `from` holds `to`'s former bytes, which clear then drops.
    if (from.empty())
        return false;
    to.swap(from);
    from.clear();
    return true;
}

// Copies `bytes` to the caller when the buffer is large enough.
IVorlatError* CopyOut(const void* from, uint32_t size, uint32_t bytes, void* buffer)
{
    // A buffer smaller than the value is refused, while a larger one is accepted and only `size`
    // bytes are written: a 10-byte value asked with bytes 16 copies 10 bytes and leaves the other
    // 6 untouched.
    if (bytes < size || (size && !buffer))
        return QZ_FAIL(kErrBadArgument);
    if (size)
        std::memcpy(buffer, from, size);
    return nullptr;
}
} // namespace

// The type asked for must equal the one last stored, because this one class holds many byte forms.
IVorlatError* CVorlatTagBytes::Get(uint32_t type, uint32_t bytes, void* buffer) const
{
    if (type != type_)
        return QZ_FAIL(kErrBadArgument);
    return CopyOut(bytes_.data(), GetSize(), bytes, buffer);
}

// Zero bytes keep both value and type and still report success; the type is changed only after the
// copy has succeeded.
IVorlatError* CVorlatTagBytes::Set(uint32_t type, uint32_t bytes, const void* buffer)
{
    if (bytes == 0)
        return nullptr;
    if (IVorlatError* err = CopyIn(bytes_, bytes, buffer))
        return err;
    type_ = type;
    return nullptr;
}

// The type changes only when bytes were actually taken, matching Set's handling of empty input,
// and this never fails.
IVorlatError* CVorlatTagBytes::Take(uint32_t type, std::vector<uint8_t>& bytes)
{
    if (TakeIn(bytes_, bytes))
        type_ = type;
    return nullptr;
}

// Unlike the bytes form, the buffer here must be exactly the value's size, not merely large
// enough.
IVorlatError* CVorlatTagLongs::Get(uint32_t type, uint32_t bytes, void* buffer) const
{
    if (type != kTagTypeLongs || bytes != GetSize())
        return QZ_FAIL(kErrBadArgument);
    return CopyOut(bytes_.data(), GetSize(), bytes, buffer);
}

IVorlatError* CVorlatTagLongs::Set(uint32_t type, uint32_t bytes, const void* buffer)
{
    // The count must be a whole number of 32-bit integers: 12 bytes hold three, 10 are refused.
    // Zero bytes pass and empty the value through CopyIn.
    if (type != kTagTypeLongs || bytes % 4 != 0)
        return QZ_FAIL(kErrBadArgument);
    return CopyIn(bytes_, bytes, buffer);
}

IVorlatError* CVorlatTagRationals::Get(uint32_t type, uint32_t bytes, void* buffer) const
{
    // GetSize is the element count times 8, so three doubles need a buffer of exactly 24 bytes.
    if (type != kTagTypeDoubles || bytes != GetSize())
        return QZ_FAIL(kErrBadArgument);
    return CopyOut(values_.data(), GetSize(), bytes, buffer);
}

IVorlatError* CVorlatTagRationals::Set(uint32_t type, uint32_t bytes, const void* buffer)
{
    if (type != kTagTypeDoubles || bytes % 8 != 0 || (bytes && !buffer))
        return QZ_FAIL(kErrBadArgument);
    // The new array is built apart and swapped in, so a failed resize leaves the old values; 16
    // bytes become two doubles. Unlike the bytes form, zero bytes here empty the value.
    std::vector<double> copy;
    if (!TryResize(copy, bytes / 8))
        return QZ_FAIL(kErrAllocation);
    if (bytes)
        std::memcpy(copy.data(), buffer, bytes);
    values_.swap(copy);
    return nullptr;
}

uint32_t CVorlatTagProfile::GetSize() const
{
    // A path's size is its length without the terminator, measured only within the record's field,
    // so a path that fills the field with no zero still gets a bounded size.
    if (type_ == kTagTypeProfilePath)
        return static_cast<uint32_t>(strnlen(path_.path, sizeof path_.path));
    return bytes_.Size();
}

IVorlatError* CVorlatTagProfile::Get(uint32_t type, uint32_t bytes, void* buffer) const
{
    if (type != type_)
        return QZ_FAIL(kErrBadArgument);
    if (type == kTagTypeProfilePath) {
        // The buffer must hold at least the path's length, and up to the whole field is copied
        // (bounded by `bytes`), so a buffer one byte longer than the length also receives a zero
        // from the zero-filled field.
        if (bytes < GetSize() || !buffer)
            return QZ_FAIL(kErrBadArgument);
        std::memcpy(buffer, path_.path, bytes < sizeof path_.path ? bytes : sizeof path_.path);
        return nullptr;
    }
    return CopyOut(bytes_.Data(), GetSize(), bytes, buffer);
}

IVorlatError* CVorlatTagProfile::Set(uint32_t type, uint32_t bytes, const void* buffer)
{
    if (type == kTagTypeProfilePath) {
        if (!buffer || bytes > sizeof path_.path)
            return QZ_FAIL(kErrBadArgument);
        // The text is measured only within `bytes`, so an unterminated buffer stays bounded; the
        // field is zeroed before the copy so it always ends in zeros, and the held bytes are
        // released because the value is either a path or bytes.
        size_t length = strnlen(static_cast<const char*>(buffer), bytes);
        // 259 characters and the terminator: the longest path the record holds.
        if (length >= sizeof path_.path)
            return QZ_FAIL(kErrBadArgument);
        std::memset(path_.path, 0, sizeof path_.path);
        std::memcpy(path_.path, buffer, length);
        bytes_.Clear();
        type_ = type;
        return nullptr;
    }
    // Besides a path only raw bytes are accepted; zero bytes keep the current value and type, as
    // in the bytes form.
    if (type != kTagTypeBytes)
        return QZ_FAIL(kErrBadArgument);
    if (bytes == 0)
        return nullptr;
    if (!buffer)
        return QZ_FAIL(kErrBadArgument);
    // The block is allocated and filled before it replaces bytes_, so an allocation failure leaves
    // the old path or bytes in place.
    ByteBlock copy;
    if (!copy.Allocate(bytes))
        return QZ_FAIL(kErrAllocation);
    copy.Append(buffer, bytes);
    bytes_ = std::move(copy);
    type_ = type;
    return nullptr;
}

IVorlatError* CVorlatTagProfile::TakeBlock(ByteBlock& block)
{
    // A block that is not whole is refused. After the move the block is cleared so the caller sees
    // it empty; path_ is left as it was, but the type switch makes GetSize and Get ignore it.
    if (!block.Whole())
        return QZ_FAIL(kErrBadArgument);
    // No bytes change nothing, as in Set.
    if (block.Size() == 0)
        return nullptr;
    bytes_ = std::move(block);
    block.Clear();
    type_ = kTagTypeBytes;
    return nullptr;
}

const uint8_t* CVorlatTagProfile::View(uint32_t* size, uint64_t* digest) const
{
    // Bytes are handed out only when the value is bytes, whole and non-empty; otherwise size and
    // digest are zero and the result is null.
    const bool held = type_ == kTagTypeBytes && bytes_.Whole() && bytes_.Size();
    *size = held ? bytes_.Size() : 0;
    *digest = held ? bytes_.Digest() : 0;
    return held ? bytes_.Data() : nullptr;
}

namespace {

IVorlatError* CheckRequest(uint32_t type, uint32_t wanted, uint32_t bytes, const void* buffer)
{
    // Container forms take exactly one TagItemRequest as their buffer; the item, its data and its
    // size travel inside the request.
    if (type != wanted || bytes != sizeof(TagItemRequest) || !buffer)
        return QZ_FAIL(kErrBadArgument);
    return nullptr;
}

// Item 0 of a container: the list of the items it serves.
IVorlatError* GetItemList(TagItemRequest* request, const uint32_t* items, uint32_t count)
{
    // The list takes 4 bytes per item, so four items need 16: with null data only that size is
    // reported, otherwise the caller's size must match exactly.
    uint32_t size = count * 4;
    if (!request->data) {
        request->size = size;
        return nullptr;
    }
    if (request->size != size)
        return QZ_FAIL(kErrBadArgument);
    std::memcpy(request->data, items, size);
    return nullptr;
}

// A text handed out with its terminating zero; the size must say so exactly.
IVorlatError* GetText(const std::string& text, uint32_t* size, void* data, bool exact)
{
    // The count includes the terminating zero, so a three-letter text needs 4: an exact request
    // must give 4, the other kind accepts 4 or more, and 4 bytes are written either way.
    uint32_t needed = static_cast<uint32_t>(text.size()) + 1;
    if (!data) {
        *size = needed;
        return nullptr;
    }
    if (exact ? *size != needed : *size < needed)
        return QZ_FAIL(kErrBadArgument);
    std::memcpy(data, text.c_str(), needed);
    return nullptr;
}

} // namespace

IVorlatError* CVorlatTagIptc::Get(uint32_t type, uint32_t bytes, void* buffer) const
{
    if (IVorlatError* err = CheckRequest(type, kTagTypeIptc, bytes, buffer))
        return err;
    auto* request = static_cast<TagItemRequest*>(buffer);
    // Item 0 lists the served items, item 1 is the raw record block, and the caption and keywords
    // tags give texts; anything else is kErrNoSuchItem.
    switch (request->item) {
    case 0: {
        static const uint32_t kItems[] = {0, 1, kTagIptcCaption, kTagIptcKeywords};
        return GetItemList(request, kItems, 4);
    }
    case 1: {
        // The raw block accepts a larger buffer, and request->size is then set to the number of
        // bytes actually written.
        uint32_t size = static_cast<uint32_t>(record_.Block().size());
        if (!request->data) {
            request->size = size;
            return nullptr;
        }
        if (request->size < size)
            return QZ_FAIL(kErrBadArgument);
        if (size)
            std::memcpy(request->data, record_.Block().data(), size);
        request->size = size;
        return nullptr;
    }
    case kTagIptcCaption:
        return GetText(record_.Caption(), &request->size, request->data, true);
    // Keywords go through a nested IptcKeywordRequest: an index of 0xFFFFFFFF asks for the count,
    // which is written back into index, and any other index names one keyword, whose text needs a
    // buffer at least large enough.
    case kTagIptcKeywords: {
        if (!request->data) {
            request->size = sizeof(IptcKeywordRequest);
            return nullptr;
        }
        if (request->size != sizeof(IptcKeywordRequest))
            return QZ_FAIL(kErrBadArgument);
        auto* keyword = static_cast<IptcKeywordRequest*>(request->data);
        const auto& keywords = record_.Keywords();
        if (keyword->index == 0xFFFFFFFFu) {
            keyword->index = static_cast<uint32_t>(keywords.size());
            return nullptr;
        }
        // Indexes past the end are refused before the vector is read.
        if (keyword->index >= keywords.size())
            return QZ_FAIL(kErrBadArgument);
        return GetText(keywords[keyword->index], &keyword->size, keyword->data, false);
    }
    default:
        return QZ_FAIL(kErrNoSuchItem);
    }
}

IVorlatError* CVorlatTagIptc::Set(uint32_t type, uint32_t bytes, const void* buffer)
{
    // Shadows the file-wide kSourceId for the errors raised within this method.
    constexpr int32_t kSourceId = kSrcIptcStore;
    if (IVorlatError* err = CheckRequest(type, kTagTypeIptc, bytes, buffer))
        return err;
    const auto* request = static_cast<const TagItemRequest*>(buffer);
    // Only the block, caption and keywords can be set; item 0 falls through to kErrNoSuchItem.
    switch (request->item) {
    case 1:
        if (request->size && !request->data)
            return QZ_FAIL(kErrBadArgument);
        return QZ_WRAP(record_.SetBlock(static_cast<const uint8_t*>(request->data), request->size));
    case kTagIptcCaption: {
        if (!request->data)
            return QZ_FAIL(kErrBadArgument);
        const char* text = static_cast<const char*>(request->data);
        // The caption is measured within request->size, so an unterminated buffer stays bounded.
        return QZ_WRAP(record_.SetCaption(text, strnlen(text, request->size)));
    }
    case kTagIptcKeywords: {
        if (!request->data || request->size != sizeof(IptcKeywordRequest))
            return QZ_FAIL(kErrBadArgument);
        const auto* keyword = static_cast<const IptcKeywordRequest*>(request->data);
        const char* text = static_cast<const char*>(keyword->data);
        // A null keyword text is passed to SetKeyword with a length of zero.
        size_t length = text ? strnlen(text, keyword->size) : 0;
        return QZ_WRAP(record_.SetKeyword(keyword->index, text, length));
    }
    default:
        return QZ_FAIL(kErrNoSuchItem);
    }
}

IVorlatError* CVorlatTagBlock::Get(uint32_t type, uint32_t bytes, void* buffer) const
{
    if (IVorlatError* err = CheckRequest(type, kTagTypeBlock, bytes, buffer))
        return err;
    auto* request = static_cast<TagItemRequest*>(buffer);
    // The PrintIM container serves only items 0 and 1.
    if (request->item == 0) {
        static const uint32_t kItems[] = {0, 1};
        return GetItemList(request, kItems, 2);
    }
    if (request->item != 1)
        return QZ_FAIL(kErrNoSuchItem);
    uint32_t size = static_cast<uint32_t>(block_.size());
    if (!request->data) {
        request->size = size;
        return nullptr;
    }
    // Unlike the IPTC block, the caller's size must match the block exactly.
    if (request->size != size)
        return QZ_FAIL(kErrBadArgument);
    if (size)
        std::memcpy(request->data, block_.data(), size);
    return nullptr;
}

IVorlatError* CVorlatTagBlock::Set(uint32_t type, uint32_t bytes, const void* buffer)
{
    if (IVorlatError* err = CheckRequest(type, kTagTypeBlock, bytes, buffer))
        return err;
    const auto* request = static_cast<const TagItemRequest*>(buffer);
    if (request->item != 1)
        return QZ_FAIL(kErrNoSuchItem);
    // CopyIn swaps in a fresh copy, so a zero size with null data empties the block.
    return CopyIn(block_, request->size, request->data);
}
