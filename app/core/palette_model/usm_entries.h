// What the Unsharp Mask palette does to its list: the line each entry shows,
// the line's item data, the typed values' limits, storing the edited colour's
// entry from the sliders, removing and moving entries, and which controls
// are usable. The palette window only moves these to and from its controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/settings/usm.h"

namespace usm {

inline constexpr uint32_t kColourCount = 7;  // RGB, Red, Green, Blue, Yellow, Magenta, Cyan

// The three sliders of the editor.
struct SliderValues {
    int32_t intensity = 0;
    int32_t haloWidth = 5;
    int32_t threshold = 0;
};

// "Red, 50%, 5%, 0": colour name, separator, intensity %, halo width %, threshold.
std::string FormatEntryLine(const CQzUSM& entry, const char* colourName, const char* separator);
// (key << 16) | colour, and back.
uint32_t EntryItemData(const CQzUSM& entry);
uint32_t ItemDataColour(uint32_t itemData);
uint32_t ItemDataKey(uint32_t itemData);

// The slider positions of an entry, or of a new one when `entry` is null.
SliderValues SlidersOf(const CQzUSM* entry);

// A typed number's value: below 1 an intensity is 0, a halo width below 2
// is 1, a threshold below 1 is 0; the tops are 100, 100 and 255.
int32_t ClampTypedIntensity(int64_t typed);
int32_t ClampTypedHaloWidth(int64_t typed);
int32_t ClampTypedThreshold(int64_t typed);
// The edit's text as a decimal integer: leading blanks and a sign, digits
// up to the first other character; 0 without digits.
int64_t ParseTypedInteger(const char* text);

// The entry of `colour` (second key 0) takes the sliders: appended when
// missing and the intensity is above 0, removed when the intensity is 0.
// Answers the entry's index afterwards, -1 when the colour has none.
int32_t StoreEntry(CQzUSMList& list, uint32_t colour, const SliderValues& sliders);

// Removes the entries the selected lines show, by their item data, so that
// earlier removals never shift which entry a later line means.
void RemoveEntries(CQzUSMList& list, const std::vector<uint32_t>& selectedItemData);

// Swaps the entry at `index` with its neighbour (-1 before, +1 after).
// Answers the entry's new index, or -1 when there is no neighbour.
int32_t MoveEntry(CQzUSMList& list, int32_t index, int32_t direction);

// Which of the editor's controls are usable.
struct EnableState {
    bool checkBox = false;
    bool entryList = false;
    bool remove = false;
    bool editor = false;  // colour list, sliders and edits
    bool moveUp = false;
    bool moveDown = false;
};
// targetCount: images selected; flagOn: the Unsharp Mask flag; selected:
// the selected lines' indexes in order; lineCount: lines in the list.
EnableState ComputeEnableState(int32_t targetCount, bool flagOn, const std::vector<int32_t>& selected,
                               int32_t lineCount);

}  // namespace usm
