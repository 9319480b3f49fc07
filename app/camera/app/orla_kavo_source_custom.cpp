// The custom settings block: 36 words in the custom settings dialog's
// numbering, read from the camera's enumerations and booleans and written
// back to them. Which of the later words exist depends on the camera kind.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "app/camera/app/orla_kavo.h"

namespace {

void* AsValue(uint32_t value)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

enum class Form {
    Enum,         // the word of each index in `words`
    Bool,         // the boolean as 0 or 1
    NegatedBool,  // 1 when the boolean is false
    IndexIsOne,   // 1 when the index is 1; writes 1 as index 1, anything else as 0
    IndexIsZero,  // 1 when the index is 0; writes 1 as index 0 and 0 as index 1
    Index,        // the index itself
    Special,      // handled by its word's own code
};

struct Word {
    uint32_t cap;
    Form form;
    std::initializer_list<uint8_t> words;  // Enum: the word of index 0, 1, ...
};

const Word kWords[COrlaKavoSource::kCustomSettingsWords] = {
    {0x8126, Form::Enum, {1, 2}},
    {0x8127, Form::Enum, {1, 2, 3}},
    {0x8128, Form::Bool, {}},
    {0x8129, Form::IndexIsOne, {}},
    {0x812a, Form::Enum, {1, 2}},
    {0x812b, Form::Enum, {1, 2}},
    {0x8100, Form::Enum, {3, 2, 1}},
    {0x812d, Form::Enum, {1, 2, 3, 4, 5}},
    {0x812e, Form::Bool, {}},
    {0x812f, Form::Bool, {}},
    {0x8130, Form::Bool, {}},
    {0x8131, Form::Bool, {}},
    {0x8132, Form::Enum, {1, 2, 3, 4}},
    {0x8133, Form::Enum, {1, 2, 3, 4}},
    {0x8134, Form::Bool, {}},
    {0x8135, Form::Special, {}},  // image review: the list's length and the kind decide
    {0x8136, Form::Special, {}},  // monitor-off delay: numbered by kind
    {0x8147, Form::Special, {}},  // display mode: the grid modes only when offered
    {0x8137, Form::Bool, {}},
    {0x8138, Form::Bool, {}},
    {0x8139, Form::Enum, {1, 2}},
    {0x813a, Form::Enum, {1, 2, 3, 4}},
    {0x813b, Form::Enum, {3, 2, 4, 1}},
    {0x813c, Form::Enum, {1, 2, 3, 4, 5}},
    {0x813d, Form::Special, {}},  // continuous speed by its entries' texts
    {0x813e, Form::Special, {}},  // max shots: a range, with word 26
    {0x813e, Form::Special, {}},  // the range's upper bound: read only
    {0x8149, Form::IndexIsZero, {}},
    {0x814f, Form::Enum, {1, 2, 3}},
    {0, Form::Special, {}},  // word 29: no capability
    {0x8153, Form::Enum, {3, 2, 1}},
    {0x8154, Form::NegatedBool, {}},
    {0x8156, Form::Enum, {1, 2}},
    {0x815e, Form::Index, {}},
    {0x815d, Form::Enum, {1, 2}},
    {0x8159, Form::Bool, {}},
};

// The word of an index in a word list; 0 for an index the list lacks.
uint32_t WordOfIndex(std::initializer_list<uint8_t> words, uint32_t index)
{
    return index < words.size() ? words.begin()[index] : 0;
}

// The index of a word in a word list; false when the word is not in it.
bool IndexOfWord(std::initializer_list<uint8_t> words, uint32_t word, uint32_t* index)
{
    for (uint32_t i = 0; i < words.size(); ++i)
        if (words.begin()[i] == word) {
            *index = i;
            return true;
        }
    return false;
}

// A range's position as a word: what is not a whole number the words can
// hold reads as not recognised.
uint32_t RangeWord(double value)
{
    if (!std::isfinite(value) || value < 0 || value >= 4294967296.0)
        return 0;
    return static_cast<uint32_t>(value);
}

constexpr std::initializer_list<int> kReadOrder = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                                   13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 28, 27};
constexpr std::initializer_list<int> kWriteOrder = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                    14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 27};
constexpr std::initializer_list<int> kLaterKindsOrder = {30, 31, 32, 34, 33};

// The source's busy count around one exchange.
class CBusy {
public:
    explicit CBusy(CKavoBase* object) : m_object(object) { m_object->Enter(); }
    ~CBusy() { m_object->Leave(); }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    CKavoBase* m_object;
};

}  // namespace

int32_t COrlaKavoSource::ReadCustomSettings(uint32_t* block, bool defaults)
{
    if (!block)
        return kKavoValueNotOffered;
    CBusy busy(this);
    for (size_t i = 0; i < kCustomSettingsWords; ++i)
        block[i] = 0;
    const uint32_t kind = GetCameraKind();

    auto readWord = [&](int n) -> int32_t {
        const Word& word = kWords[n];
        uint32_t index = 0;
        int32_t result = kKavoOk;
        switch (word.form) {
        case Form::Bool:
        case Form::NegatedBool: {
            uint8_t value = 0;
            result = CallModule(this, defaults ? kKavoGetDefault : kKavoGet, word.cap, kKavoDataBool, &value, nullptr,
                                nullptr);
            if (result == kKavoOk)
                block[n] = (value != 0) == (word.form == Form::Bool) ? 1 : 0;
            return result;
        }
        case Form::Special:
            break;
        default:
            result = GetCurrentIndex(word.cap, &index, defaults);
            if (result != kKavoOk)
                return result;
            if (word.form == Form::Enum)
                block[n] = WordOfIndex(word.words, index);
            else if (word.form == Form::IndexIsOne)
                block[n] = index == 1 ? 1 : 0;
            else if (word.form == Form::IndexIsZero)
                block[n] = index == 0 ? 1 : 0;
            else
                block[n] = index;
            return result;
        }
        switch (n) {
        case 15: {
            // With fewer than three entries the second one is the third mode.
            uint32_t count = 0;
            result = GetListStringCount(&count, word.cap);
            if (result == kKavoOk)
                result = GetCurrentIndex(word.cap, &index, defaults);
            if (result == kKavoOk)
                block[n] = count < 3 && index == 1 ? 3 : WordOfIndex({1, 2, 3}, index);
            return result;
        }
        case 16:
            result = GetCurrentIndex(word.cap, &index, defaults);
            if (result == kKavoOk)
                block[n] = kind == 1 ? WordOfIndex({1, 2, 3, 4}, index) : WordOfIndex({5, 1, 2, 3, 4}, index);
            return result;
        case 17:
            result = GetCurrentIndex(word.cap, &index, defaults);
            if (result == kKavoOk)
                block[n] = WordOfIndex({1, 2, 3, 4, 5, 6, 7, 8}, index);
            return result;
        case 24:
            block[n] = GetContinuousSpeed(defaults, &result);
            return result;
        case 25: {
            KavoRangeRecord range = {};
            result = GetRange(word.cap, &range);
            if (result == kKavoOk) {
                block[25] = RangeWord(range.lower + (defaults ? range.defaultIndex : range.valueIndex));
                block[26] = RangeWord(range.upper);
            }
            return result;
        }
        default:
            return kKavoOk;
        }
    };

    for (int n : kReadOrder)
        if (const int32_t result = readWord(n))
            return result;
    if (kind == 1)
        if (const int32_t result = readWord(18))
            return result;
    if (kind == 2 || kind == 3)
        for (int n : kLaterKindsOrder)
            if (const int32_t result = readWord(n))
                return result;
    if (kind == 3)
        return readWord(35);
    return kKavoOk;
}

int32_t COrlaKavoSource::WriteCustomSettings(const uint32_t* block)
{
    if (!block)
        return kKavoValueNotOffered;
    CBusy busy(this);
    const uint32_t kind = GetCameraKind();

    auto sendIndex = [&](uint32_t cap, uint32_t index) {
        return CallModule(this, kKavoSet, cap, kKavoDataUintValue, AsValue(index), nullptr, nullptr);
    };
    auto writeWord = [&](int n) -> int32_t {
        const Word& word = kWords[n];
        const uint32_t value = block[n];
        uint32_t index = 0;
        switch (word.form) {
        case Form::Enum:
            return IndexOfWord(word.words, value, &index) ? sendIndex(word.cap, index) : kKavoValueNotOffered;
        case Form::Bool:
            return value <= 1 ? SetBool(word.cap, value == 1) : kKavoValueNotOffered;
        case Form::NegatedBool:
            return SetBool(word.cap, value == 0);
        case Form::IndexIsOne:
            return sendIndex(word.cap, value == 1 ? 1 : 0);
        case Form::IndexIsZero:
            return value <= 1 ? sendIndex(word.cap, value == 1 ? 0 : 1) : kKavoValueNotOffered;
        case Form::Index:
            return sendIndex(word.cap, value);
        case Form::Special:
            break;
        }
        switch (n) {
        case 15:
            if (value == 1)
                return sendIndex(word.cap, 0);
            if (value == 2)
                return kind == 1 ? sendIndex(word.cap, 1) : kKavoValueNotOffered;
            if (value == 3)
                return sendIndex(word.cap, kind == 1 ? 2 : 1);
            return kKavoValueNotOffered;
        case 16:
            if (kind == 1)
                return value >= 1 && value <= 4 ? sendIndex(word.cap, value - 1) : kKavoValueNotOffered;
            if (value >= 1 && value <= 4)
                return sendIndex(word.cap, value);
            return value == 5 ? sendIndex(word.cap, 0) : kKavoValueNotOffered;
        case 17:
            if (value >= 1 && value <= 4)
                return sendIndex(word.cap, value - 1);
            if (value >= 5 && value <= 8)
                return sendIndex(word.cap, HasGridDisplayModes() ? value - 1 : 0);
            return kKavoValueNotOffered;
        case 24:
            return SetContinuousSpeed(static_cast<uint16_t>(value > 0xffff ? 0 : value));
        case 25:
            // The range's position counts from its lower bound, 1.
            return value >= 1 ? sendIndex(word.cap, value - 1) : kKavoValueNotOffered;
        default:
            return kKavoOk;
        }
    };

    for (int n : kWriteOrder)
        if (const int32_t result = writeWord(n))
            return result;
    if (kind == 1)
        if (const int32_t result = writeWord(18))
            return result;
    if (const int32_t result = writeWord(28))
        return result;
    if (kind == 2 || kind == 3)
        for (int n : kLaterKindsOrder)
            if (const int32_t result = writeWord(n))
                return result;
    if (kind == 3)
        return writeWord(35);
    return kKavoOk;
}
