/*
 * Carries out the Unsharp Mask palette's list operations on a CQzUSMList, where each entry is
 * found by its colour and its second key. The item data that EntryItemData packs is how
 * RemoveEntries traces a selected line back to its entry. Typed text goes through
 * ParseTypedInteger and then one of the three clamps into SliderValues, and StoreEntry writes
 * those values into the colour's key-0 entry. ComputeEnableState only reads counts and selections
 * and never touches a list.
 */
#include "app/core/palette_model/usm_entries.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace usm {

// Each "%%" prints a literal percent sign, so intensity 50, halo width 5 and threshold 0 with ", "
// give "Red, 50%, 5%, 0". snprintf cuts any line longer than 255 characters.
std::string FormatEntryLine(const CQzUSM& entry, const char* colourName, const char* separator)
{
    char line[256];
    std::snprintf(line, sizeof line, "%s%s%d%%%s%d%%%s%d", colourName, separator, entry.intensity, separator,
                  entry.haloWidth, separator, entry.threshold);
    return line;
}

uint32_t EntryItemData(const CQzUSM& entry)
{
    // Key 1 and colour 2 give 0x10002, which ItemDataColour and ItemDataKey split back into 2 and
    // 1.
    return (entry.key << 16) | entry.colour;
}

uint32_t ItemDataColour(uint32_t itemData)
{
    return itemData & 0xFFFF;
}

uint32_t ItemDataKey(uint32_t itemData)
{
    return itemData >> 16;
}

SliderValues SlidersOf(const CQzUSM* entry)
{
    const CQzUSM defaults;
    const CQzUSM& from = entry ? *entry : defaults;
    return {from.intensity, from.haloWidth, from.threshold};
}

// The lower bounds snap down, not up: a typed intensity of 0 or below gives 0, and 150 gives 100.
int32_t ClampTypedIntensity(int64_t typed)
{
    return typed < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(typed, 100));
}

int32_t ClampTypedHaloWidth(int64_t typed)
{
    return typed < 2 ? 1 : static_cast<int32_t>(std::min<int64_t>(typed, 100));
}

int32_t ClampTypedThreshold(int64_t typed)
{
    return typed < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(typed, 255));
}

// "  -12abc" gives -12, while a null pointer or text with no digits gives 0. The 2^40 cap keeps
// value * 10 from overflowing int64 before the clamps cut the value down.
int64_t ParseTypedInteger(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    int64_t value = 0;
    // Saturates: a long run of digits is still only "very large".
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t{1} << 40);
    return negative ? -value : value;
}

namespace {

// Both the colour and the key must match, and the first such entry wins.
int32_t IndexOf(const CQzUSMList& list, uint32_t colour, uint32_t key)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i).colour == colour && list.GetAt(i).key == key)
            return i;
    return -1;
}

}  // namespace

// An intensity above 0 updates the colour's entry, appending one at the end when there is none,
// and answers its index.
int32_t StoreEntry(CQzUSMList& list, uint32_t colour, const SliderValues& sliders)
{
    int32_t index = IndexOf(list, colour, 0);
    if (sliders.intensity > 0) {
        if (index < 0) {
            CQzUSM entry;
            entry.colour = colour;
            list.Insert(list.GetCount(), 1, entry);
            index = list.GetCount() - 1;
        }
        CQzUSM& entry = list.GetAt(index);
        entry.intensity = static_cast<uint16_t>(sliders.intensity);
        entry.threshold = static_cast<uint8_t>(sliders.threshold);
        entry.haloWidth = static_cast<uint16_t>(sliders.haloWidth);
        return index;
    }
    // An intensity of 0 is how the user deletes a colour's entry.
    if (index >= 0)
        list.RemoveAt(index);
    return -1;
}

void RemoveEntries(CQzUSMList& list, const std::vector<uint32_t>& selectedItemData)
{
    // Each selected line is looked up again in the list as it now stands, and a line whose entry
    // is already gone is skipped.
    for (uint32_t data : selectedItemData) {
        const int32_t index = IndexOf(list, ItemDataColour(data), ItemDataKey(data));
        if (index >= 0)
            list.RemoveAt(index);
    }
}

int32_t MoveEntry(CQzUSMList& list, int32_t index, int32_t direction)
{
    const int32_t other = index + direction;
    // Index 0 with direction -1 gives other = -1, so the function answers -1 without swapping.
    if (index < 0 || index >= list.GetCount() || other < 0 || other >= list.GetCount())
        return -1;
    std::swap(list.GetAt(index), list.GetAt(other));
    return other;
}

EnableState ComputeEnableState(int32_t targetCount, bool flagOn, const std::vector<int32_t>& selected,
                               int32_t lineCount)
{
    EnableState state;
    // Take one image, the flag on and selection {0} in 3 lines: remove, editor and move down are
    // enabled, but move up is not. With nothing selected the editor stays usable and remove does
    // not. The move checks test count == 1 first, so selected[0] is read only when it exists.
    const bool available = targetCount <= 1 && flagOn;
    const size_t count = selected.size();
    state.checkBox = targetCount <= 1;
    state.entryList = available;
    state.remove = available && count >= 1;
    state.editor = available && count <= 1;
    state.moveUp = available && count == 1 && selected[0] != 0;
    state.moveDown = available && count == 1 && selected[0] != lineCount - 1;
    return state;
}

}  // namespace usm
