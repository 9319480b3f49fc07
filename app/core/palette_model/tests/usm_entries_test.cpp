/*
 * Tests the unsharp mask entry helpers. It covers an entry's line text and packed item data, and
 * StoreEntry adding, updating or removing a colour's key-0 entry by intensity. It also covers
 * parsing and clamping typed values, removing selected lines by item data, moving entries, and the
 * controls' enable state. Lines and ListOf build lists with sliders 50, 5, 0 and read them back as
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/palette_model/usm_entries.h"

using namespace usm;

namespace {

// Indexed by an entry's colour, 0 to 6.
const char* const kNames[] = {"RGB", "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan"};

std::vector<std::string> Lines(const CQzUSMList& list)
{
    std::vector<std::string> lines;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        lines.push_back(FormatEntryLine(list.GetAt(i), kNames[list.GetAt(i).colour], ", "));
    return lines;
}

CQzUSMList ListOf(std::initializer_list<uint32_t> colours)
{
    CQzUSMList list;
    for (uint32_t colour : colours)
        StoreEntry(list, colour, {50, 5, 0});
    return list;
}

TEST(UsmEntries, LineAndItemDataOfAnEntry)
{
    CQzUSM red;
    red.colour = 1;
    red.intensity = 50;
    EXPECT_EQ(FormatEntryLine(red, "Red", ", "), "Red, 50%, 5%, 0");

    CQzUSM keyed;
    keyed.colour = 6;
    keyed.key = 3;
    keyed.intensity = 100;
    keyed.haloWidth = 100;
    keyed.threshold = 255;
    EXPECT_EQ(FormatEntryLine(keyed, "Cyan", ", "), "Cyan, 100%, 100%, 255");
    // Key 3 sits in the high 16 bits and colour 6 in the low bits, giving 0x30006.
    EXPECT_EQ(EntryItemData(keyed), 0x30006u);
    EXPECT_EQ(ItemDataColour(0x30006u), 6u);
    EXPECT_EQ(ItemDataKey(0x30006u), 3u);
}

TEST(UsmEntries, IntensityAboveZeroAppendsAndZeroRemovesTheColoursEntry)
{
    CQzUSMList list = ListOf({0, 1});
    // Green at 30 is appended with the new entry's halo width and threshold.
    EXPECT_EQ(StoreEntry(list, 2, {30, 5, 0}), 2);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"RGB, 50%, 5%, 0", "Red, 50%, 5%, 0", "Green, 30%, 5%, 0"}));

    // Changing it again keeps its place and takes every slider.
    EXPECT_EQ(StoreEntry(list, 2, {40, 12, 7}), 2);
    EXPECT_EQ(Lines(list).back(), "Green, 40%, 12%, 7");
    EXPECT_EQ(list.GetCount(), 3);

    // Back to 0: the line goes, the others keep their order, and the sliders
    // of a colour without an entry read 0, 5, 0.
    EXPECT_EQ(StoreEntry(list, 2, {0, 12, 7}), -1);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"RGB, 50%, 5%, 0", "Red, 50%, 5%, 0"}));
    const SliderValues fresh = SlidersOf(list.Find(2, 0));
    EXPECT_EQ(fresh.intensity, 0);
    EXPECT_EQ(fresh.haloWidth, 5);
    EXPECT_EQ(fresh.threshold, 0);

    // Intensity 0 for a colour without an entry adds nothing.
    EXPECT_EQ(StoreEntry(list, 4, {0, 5, 0}), -1);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(UsmEntries, StoreTouchesOnlyTheEntryWithSecondKeyZero)
{
    CQzUSMList list;
    CQzUSM keyed;
    keyed.colour = 1;
    keyed.key = 2;
    keyed.intensity = 70;
    list.Insert(0, 1, keyed);
    // The keyed entry is left alone at intensity 70; a separate key-0 entry for colour 1 is added
    // at index 1, and later removed alone.
    EXPECT_EQ(StoreEntry(list, 1, {20, 5, 0}), 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0).intensity, 70);
    EXPECT_EQ(StoreEntry(list, 1, {0, 5, 0}), -1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0).key, 2u);
}

TEST(UsmEntries, TypedValuesAreClampedToEachFieldsRange)
{
    const struct {
        const char* text;
        int32_t intensity, halo, threshold;
    } cases[] = {
        {"0", 0, 1, 0},          {"1", 1, 1, 1},       {"2", 2, 2, 2},         {"-5", 0, 1, 0},
        {"100", 100, 100, 100},  {"101", 100, 100, 101}, {"300", 100, 100, 255}, {"255", 100, 100, 255},
        {"", 0, 1, 0},           {"abc", 0, 1, 0},     {"  42x", 42, 42, 42},  {"99999999999999999999", 100, 100, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int64_t typed = ParseTypedInteger(c.text);
        EXPECT_EQ(ClampTypedIntensity(typed), c.intensity);
        EXPECT_EQ(ClampTypedHaloWidth(typed), c.halo);
        EXPECT_EQ(ClampTypedThreshold(typed), c.threshold);
    }
}

TEST(UsmEntries, RemovingSeveralSelectedLinesRemovesExactlyThoseEntries)
{
    const struct {
        std::vector<int32_t> selected;
        std::vector<uint32_t> left;
    } cases[] = {
        {{0, 1}, {2, 3, 4}},   // neighbours: the second would slide into the first's place
        {{1, 3}, {0, 2, 4}},
        {{0, 2, 4}, {1, 3}},
        {{3, 4}, {0, 1, 2}},   // the last two
        {{0, 1, 2, 3, 4}, {}},
    };
    for (const auto& c : cases) {
        CQzUSMList list = ListOf({0, 1, 2, 3, 4});
        std::vector<uint32_t> data;
        // Item data is taken before removing anything, since removing by line index would shift
        // the later lines.
        for (int32_t line : c.selected)
            data.push_back(EntryItemData(list.GetAt(line)));
        RemoveEntries(list, data);
        std::vector<uint32_t> left;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            left.push_back(list.GetAt(i).colour);
        EXPECT_EQ(left, c.left) << "selected " << c.selected.size() << " from " << c.selected[0];
    }
}

TEST(UsmEntries, MovingSwapsWithTheNeighbourAndStopsAtTheEnds)
{
    CQzUSMList list = ListOf({0, 1, 2});
    // The answer is the new index; -1 at either end, where nothing moves.
    EXPECT_EQ(MoveEntry(list, 2, -1), 1);
    EXPECT_EQ(list.GetAt(1).colour, 2u);
    EXPECT_EQ(list.GetAt(2).colour, 1u);
    EXPECT_EQ(MoveEntry(list, 0, -1), -1);
    EXPECT_EQ(MoveEntry(list, 2, +1), -1);
    EXPECT_EQ(MoveEntry(list, 0, +1), 1);
    EXPECT_EQ(list.GetAt(0).colour, 2u);
    EXPECT_EQ(list.GetAt(1).colour, 0u);
}

TEST(UsmEntries, EnableStateFollowsSelectionFlagAndTarget)
{
    const struct {
        const char* name;
        int32_t targets;
        bool flag;
        std::vector<int32_t> selected;
        int32_t lines;
        EnableState want;
    } cases[] = {
        {"first line", 1, true, {0}, 3, {true, true, true, true, false, true}},
        {"last line", 1, true, {2}, 3, {true, true, true, true, true, false}},
        {"middle line", 0, true, {1}, 3, {true, true, true, true, true, true}},
        {"only line", 1, true, {0}, 1, {true, true, true, true, false, false}},
        {"nothing selected", 1, true, {}, 3, {true, true, false, true, false, false}},
        {"two selected", 1, true, {0, 2}, 3, {true, true, true, false, false, false}},
        {"flag off", 1, false, {1}, 3, {true, false, false, false, false, false}},
        {"several images", 2, true, {1}, 3, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EnableState got = ComputeEnableState(c.targets, c.flag, c.selected, c.lines);
        EXPECT_EQ(got.checkBox, c.want.checkBox);
        EXPECT_EQ(got.entryList, c.want.entryList);
        EXPECT_EQ(got.remove, c.want.remove);
        EXPECT_EQ(got.editor, c.want.editor);
        EXPECT_EQ(got.moveUp, c.want.moveUp);
        EXPECT_EQ(got.moveDown, c.want.moveDown);
    }
}

}  // namespace
