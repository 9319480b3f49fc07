// The items of the custom settings pages: per page, in order on the page,
// each item's control, its label (the camera's custom function number in
// the text), the block word it shows, the camera kinds that have it, and
// for lists the block value and text of each entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camdlg {

enum class ItemKind {
    Group,          // a frame around the next `groupSize` items
    Combo,          // a drop-down list whose item data is the block value
    Check,          // checked for 1
    InvertedCheck,  // checked for 0
    Slider,         // positions 0 to 6, its value beside it
    MaxShots,       // positions 1 to word 26, its value beside it
};

// Camera kinds as bits: kind k is bit k (0 any other model, 1 "M4", 2 "M4H", 3 "M4X").
constexpr uint8_t KindBit(uint32_t kind) { return static_cast<uint8_t>(kind < 8 ? 1u << kind : 0); }
constexpr uint8_t kAllKinds = 0x0F;
constexpr uint8_t kKinds23 = KindBit(2) | KindBit(3);

struct ItemEntry {
    uint32_t value;
    const char* text;
    uint8_t kinds = kAllKinds;
    bool grid = false;  // only when the camera offers the grid display modes
};

struct PageItem {
    ItemKind kind;
    const char* label;
    int word = -1;  // -1: a group frame
    uint8_t kinds = kAllKinds;
    std::vector<ItemEntry> entries = {};  // an item without a list leaves it out
    int groupSize = 0;
    bool editButton = false;  // "Edit..." beside it: the camera curves
};

constexpr int kCustomPages = 3;
// The items of page 0, 1 or 2.
const std::vector<PageItem>& CustomPageItems(int page);
bool ShownForKind(uint8_t kinds, uint32_t kind);
// The entry's text for the camera kind ("%1" of the ISO boost entries).
std::string EntryText(const ItemEntry& entry, uint32_t kind);
// The entries a list shows for the camera kind and its display modes.
std::vector<ItemEntry> ShownEntries(const PageItem& item, uint32_t kind, bool gridModes);
// The block value of the entry in "User-Defined Custom Curve".
constexpr uint32_t kUserCurveValue = 5;

}  // namespace camdlg
