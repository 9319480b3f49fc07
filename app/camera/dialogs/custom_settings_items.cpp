/*
 * Holds the three pages' item tables and the lookups the pages use to pick what a camera kind
 * sees. CustomPageItems hands out a page's table in on-page order, ShownForKind tests an item's or
 * entry's kind mask, ShownEntries filters a list's entries by kind and by the grid display modes,
 * and EntryText fills in the kind's number for "%1". The tables are built once and read only
 * through these functions.
 */
#include "app/camera/dialogs/custom_settings_items.h"

namespace camdlg {

namespace {

// Shared by the EV step and ISO step lists; entries run from the finest step to the coarsest, not
// in value order.
const std::vector<ItemEntry> kEvSteps = {{3, "1/3 EV Step"}, {2, "1/2 EV Step"}, {1, "1 EV Step"}};
// Used by both Dynamic AF lists, so both show the same two choices in the same order.
const std::vector<ItemEntry> kAfPriority = {{2, "Selected AF Area Priority"}, {1, "Closest Subject Priority"}};

// A Group entry frames the `groupSize` items that follow it: here the next 2 items, and then the
// next 4 (the half-press check, the area selection and both Dynamic AF lists).
const std::vector<PageItem> kPage1 = {
    {ItemKind::Group, "Exposure Bracketing", -1, kAllKinds, {}, 2},
    {ItemKind::Combo, "Bracketing order (#3):", 0, kAllKinds,
     {{1, "Same as Auto Bracketing"}, {2, "Negative to Positive"}}},
    {ItemKind::Combo, "AE/Flash Bracketing (#11):", 1, kAllKinds,
     {{1, "AE Only"}, {2, "Flash Only"}, {3, "AE and Flash"}}},
    {ItemKind::Group, "Autofocus", -1, kAllKinds, {}, 4},
    {ItemKind::Check, "Activate when Shutter Button is pressed half way (#4)", 2},
    {ItemKind::Combo, "Focus Area Selection (#6):", 3, kAllKinds,
     {{0, "Wrap-around disabled"}, {1, "Wrap-around in effect"}}},
    {ItemKind::Combo, "Dynamic AF Mode in Single-Servo AF (#9):", 4, kAllKinds, kAfPriority},
    {ItemKind::Combo, "Dynamic AF Mode in Continuous-Servo AF (#10):", 5, kAllKinds, kAfPriority},
    {ItemKind::Combo, "EV Steps for Exposure Control (#2):", 6, kAllKinds, kEvSteps},
    {ItemKind::Combo, "ISO Step Value (#20):", 30, kKinds23, kEvSteps},
    {ItemKind::Combo, "Center-weighted metering area (#14):", 7, kAllKinds,
     {{1, "6 mm diameter"}, {2, "8 mm diameter"}, {3, "10 mm diameter"}, {4, "13 mm diameter"}, {5, "Average"}}},
};

// Entry masks can be narrower than their item's: "Capture-Preview Mode" is kind 1 only, while "10
// seconds" is every kind but 1, so kind 1 starts its monitor-off list at "20 Seconds".
const std::vector<PageItem> kPage2 = {
    {ItemKind::Check, "AE Lock when Shutter Button is pressed half way (#7)", 8},
    {ItemKind::Check, "Exchange functions for Front and Rear Command Dials (#12)", 9},
    {ItemKind::Check, "Easy Exposure Compensation (#13)", 10},
    {ItemKind::Check, "Anti-Mirror-Shock Mode (#5)", 11},
    {ItemKind::Check, "Disable Shutter Button if no CF Card is present (#34)", 31, kKinds23},
    {ItemKind::Group, "LCD Display", -1, kAllKinds, {}, 5},
    {ItemKind::Check, "Always use LCD illumination (#17)", 14},
    {ItemKind::Check, "Zoom-Playback while writing images (#36)", 35, KindBit(3)},
    {ItemKind::Combo, "Image Review (#1)", 15, kAllKinds,
     {{1, "Photograph is not Displayed"}, {2, "Capture-Preview Mode", KindBit(1)}, {3, "Record-and-Review Mode"}}},
    {ItemKind::Combo, "Monitor-off delay (#18):", 16, kAllKinds,
     {{5, "10 seconds", static_cast<uint8_t>(kAllKinds & ~KindBit(1))},
      {1, "20 Seconds"},
      {2, "1 Minute"},
      {3, "5 Minutes"},
      {4, "10 Minutes"}}},
    {ItemKind::Combo, "Display mode (#27):", 17, kAllKinds,
     {{1, "Image Only"},
      {2, "Histogram"},
      {3, "Highlight Point"},
      {4, "Histogram and Highlight Point"},
      {5, "Grid", kAllKinds, true},
      {6, "Grid and Histogram", kAllKinds, true},
      {7, "Grid and Highlight Point", kAllKinds, true},
      {8, "Grid, Histogram, and Highlight Point", kAllKinds, true}}},
    {ItemKind::Combo, "File number sequence (#29):", 27, kAllKinds, {{1, "Off"}, {0, "On"}}},
    {ItemKind::Combo, "Rear Control Panel Display (#35):", 34, kKinds23,
     {{1, "Remaining Frame Count"}, {2, "ISO Sensitivity"}}},
};

// Tone compensation passes groupSize 0 and editButton true, which puts the curves "Edit..." button
// beside that list.
const std::vector<PageItem> kPage3 = {
    {ItemKind::Check, "Blink Self-Timer LED when Shutter is released (#20)", 18, KindBit(1)},
    {ItemKind::InvertedCheck, "Change aperture setting via lens aperture ring (#22)", 19},
    {ItemKind::Combo, "Auto meter-off delay (#15):", 12, kAllKinds,
     {{1, "4 Seconds"}, {2, "6 Seconds"}, {3, "8 Seconds"}, {4, "16 Seconds"}}},
    {ItemKind::Combo, "Self-Timer delay (#16):", 13, kAllKinds,
     {{1, "2 Seconds"}, {2, "5 Seconds"}, {3, "10 Seconds"}, {4, "20 Seconds"}}},
    {ItemKind::Combo, "Aperture control during zoom (#19):", 20, kAllKinds, {{1, "Fixed"}, {2, "Variable"}}},
    {ItemKind::Combo, "AE-L / AF-L Button (#21):", 21, kAllKinds,
     {{1, "AE Lock and AF Lock"}, {2, "AE Lock Only"}, {3, "AF Lock Only"}, {4, "AE Lock and Hold"}}},
    {ItemKind::Combo, "Image sharpening (#23):", 22, kAllKinds, {{1, "None"}, {2, "Low"}, {3, "Normal"}, {4, "High"}}},
    {ItemKind::Combo, "Tone compensation (#24):", 23, kAllKinds,
     {{1, "Auto"},
      {2, "Normal"},
      {3, "Less Contrast"},
      {4, "More Contrast"},
      {kUserCurveValue, "User-Defined Custom Curve"}},
     0, true},
    {ItemKind::Combo, "Color Mode (#32):", 32, kKinds23, {{1, "Mode I (sRGB)"}, {2, "Mode II (Adobe RGB)"}}},
    {ItemKind::Slider, "Hue Adjustment (#33):", 33, kKinds23},
    {ItemKind::Combo, "Continuous-Mode shooting speed (#25):", 24, kAllKinds,
     {{2, "CL (Continuous Low-Speed)", KindBit(1)},
      {5, "1 Frame / Second"},
      {4, "2 Frames / Second"},
      {3, "3 Frames / Second"},
      {6, "4 Frames / Second", KindBit(2)},
      {1, "CH (Continuous High-Speed)", static_cast<uint8_t>(KindBit(1) | KindBit(2))}}},
    {ItemKind::MaxShots, "Continuous-Mode max shots (#26):", 25},
    {ItemKind::Combo, "ISO boost (#31):", 28, kAllKinds, {{1, "Off"}, {2, "1 Step Over %1"}, {3, "2 Steps Over %1"}}},
};

}  // namespace

// Unknown page numbers get an empty table, so a page with a bad number shows nothing instead of
// failing.
const std::vector<PageItem>& CustomPageItems(int page)
{
    // Static because the function returns a reference; a local empty vector would be gone when the
    // caller uses it.
    static const std::vector<PageItem> kNone;
    switch (page) {
    case 0:
        return kPage1;
    case 1:
        return kPage2;
    case 2:
        return kPage3;
    default:
        return kNone;
    }
}

// A kind of 8 or more has no bit (KindBit gives 0), so it is never shown.
bool ShownForKind(uint8_t kinds, uint32_t kind)
{
    return (kinds & KindBit(kind)) != 0;
}

// Only the first "%1" is replaced: kind 3 gets "800", every other kind "1600", e.g. "1 Step Over
// %1" becomes "1 Step Over 800" for kind 3.
std::string EntryText(const ItemEntry& entry, uint32_t kind)
{
    std::string text = entry.text;
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, kind == 3 ? "800" : "1600");
    return text;
}

// Entries are copied in table order; an entry must match the kind and, when marked grid, also
// needs `gridModes`. For Display mode with gridModes false, only values 1 to 4 remain.
std::vector<ItemEntry> ShownEntries(const PageItem& item, uint32_t kind, bool gridModes)
{
    std::vector<ItemEntry> shown;
    for (const ItemEntry& entry : item.entries)
        if (ShownForKind(entry.kinds, kind) && (!entry.grid || gridModes))
            shown.push_back(entry);
    return shown;
}

}  // namespace camdlg
