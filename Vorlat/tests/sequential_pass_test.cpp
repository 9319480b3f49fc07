// Passes over images a little larger than the tile budget: written band by
// band and read back band by band, the page file sees each tile beyond the
// budget written once and read once, give or take a row of tiles, and every
// pixel comes back as it was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Vorlat/Vorlat.h"
#include "Vorlat/VorlatTilePass.h"
#include "Vorlat/tests/vorlat_test_util.h"

using namespace vorlat_test;

namespace {

// RGB tiles of 32 x 32 pixels.
constexpr int32_t kPassTileBytes = 3072;
constexpr int32_t kPassTileSide = 32;
constexpr int32_t kPassBudget = 40;

uint8_t PassSample(int32_t x, int32_t y, int32_t c, int32_t round)
{
    return static_cast<uint8_t>(x * 7 + y * 13 + c * 101 + round * 29 + (x * y >> 3));
}

std::vector<uint8_t> PassBand(int32_t width, int32_t top, int32_t rows, int32_t round)
{
    std::vector<uint8_t> band(static_cast<size_t>(width) * 3 * rows);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                band[(static_cast<size_t>(y) * width + x) * 3 + c] = PassSample(x, top + y, c, round);
    return band;
}

// The first band of a read pass whose pixels differ from the pattern, or -1.
int32_t ReadPass(IVorlatImage* image, int32_t width, int32_t height, int32_t bandRows, int32_t round)
{
    std::vector<uint8_t> band(static_cast<size_t>(width) * 3 * bandRows);
    for (int32_t top = 0; top < height; top += bandRows) {
        const int32_t rows = std::min(bandRows, height - top);
        if (Deepest(image->GetData(band.data(), width * 3, RECT{0, top, width, top + rows})) != 0)
            return top;
        band.resize(static_cast<size_t>(width) * 3 * rows);
        if (band != PassBand(width, top, rows, round))
            return top;
    }
    return -1;
}

int64_t PassWrites(const CVorlatManager* m) { return m->PageTraffic().writes; }
int64_t PassReads(const CVorlatManager* m) { return m->PageTraffic().reads; }

} // namespace

TEST(SequentialPass, PagesOnlyTheOverflowAndReadsBackExactly)
{
    struct Case {
        int32_t width, height, bandRows;
    } cases[] = {
        {240, 190, 10},  // 8 x 6 tiles (1.2 x the budget), edge tiles cut, several bands per tile
        {240, 190, 32},  // bands on the tile rows
        {256, 220, 45},  // 8 x 7 tiles (1.4 x), bands across tile rows
        {250, 224, 64},  // 8 x 7 tiles, two tile rows per band
        {240, 250, 7},   // 8 x 8 tiles (1.6 x)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", bands of " << c.bandRows);
        CVorlatManager* manager = MakeManager(kPassBudget * kPassTileBytes, kPassTileBytes, "pass");
        ASSERT_EQ(kPassBudget, manager->Budget());
        IVorlatImage* image = MakeImage(manager, kVorlatUsageKeep, 32, c.width, c.height);
        const int32_t row = (c.width + kPassTileSide - 1) / kPassTileSide;
        const int32_t tiles = row * ((c.height + kPassTileSide - 1) / kPassTileSide);
        // A new tile counts against the budget before its first lock takes a
        // buffer, so the budget's tiles in memory are one fewer than its count.
        const int32_t overflow = tiles - (kPassBudget - 1);
        ASSERT_GT(overflow, 1);

        for (int32_t top = 0; top < c.height; top += c.bandRows) {
            const int32_t rows = std::min(c.bandRows, c.height - top);
            std::vector<uint8_t> band = PassBand(c.width, top, rows, 0);
            VORLAT_OK(image->SetData(band.data(), c.width * 3, RECT{0, top, c.width, top + rows}));
        }
        EXPECT_EQ(overflow, PassWrites(manager));
        EXPECT_EQ(0, PassReads(manager));

        // Each read pass reads the overflow back and, at its start, finds the
        // budget full of tiles not yet paged: one row of them is written.
        for (int32_t pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(testing::Message() << "read pass " << pass);
            const int64_t writes = PassWrites(manager), reads = PassReads(manager);
            EXPECT_EQ(-1, ReadPass(image, c.width, c.height, c.bandRows, 0));
            EXPECT_LE(PassWrites(manager) - writes, row);
            EXPECT_LE(PassReads(manager) - reads, overflow + row);
            EXPECT_GE(PassReads(manager) - reads, overflow);
        }
        EXPECT_LE(manager->LockedCount() + manager->UnlockedInMemory() + manager->FreeCount(), kPassBudget);
        EXPECT_EQ("", manager->CheckInvariants());

        // Pixels changed after a pass (tiles read back and then changed) survive the next one.
        for (int32_t top = 0; top < c.height; top += c.bandRows) {
            const int32_t rows = std::min(c.bandRows, c.height - top);
            std::vector<uint8_t> band = PassBand(c.width, top, rows, 1);
            VORLAT_OK(image->SetData(band.data(), c.width * 3, RECT{0, top, c.width, top + rows}));
        }
        EXPECT_EQ(-1, ReadPass(image, c.width, c.height, c.bandRows, 1));
        image->Destroy();
        manager->Destroy();
    }
}

// A tile is given back only when the pass is done with it and its page copy
// is current; otherwise it stays in memory as it was.
TEST(SequentialPass, GivesBackOnlyPassedTilesWhosePageCopyIsCurrent)
{
    struct Case {
        const char* what;
        bool lockedElsewhere, changed, paged;
        RECT used;  // in tile 0, which is 32 x 32
        bool upward, released;
    } cases[] = {
        {"downward pass at the bottom-right", false, false, true, {0, 20, 32, 32}, false, true},
        {"upward pass at the top-right", false, false, true, {0, 0, 32, 10}, true, true},
        {"downward pass above the last row", false, false, true, {0, 0, 32, 31}, false, false},
        {"upward pass below the first row", false, false, true, {0, 1, 32, 32}, true, false},
        {"left of the right edge", false, false, true, {0, 0, 31, 32}, false, false},
        {"locked by another reader", true, false, true, {0, 0, 32, 32}, false, false},
        {"changed since its page copy", false, true, true, {0, 0, 32, 32}, false, false},
        {"never paged", false, false, false, {0, 0, 32, 32}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A budget of three tiles keeps two in memory: touching three pages the first one out.
        CVorlatManager* manager = MakeManager(3 * kPassTileBytes, kPassTileBytes, "passed");
        IVorlatImage* image = MakeImage(manager, kVorlatUsageKeep, 32, 3 * kPassTileSide, kPassTileSide);
        Touch(image, 0, 11);
        if (c.paged) {
            Touch(image, 1, 12);
            Touch(image, 2, 13);
            ASSERT_EQ(1, PassWrites(manager));
        }
        ASSERT_EQ(11, FirstByte(image, 0));
        IVorlatTile* tile = nullptr;
        VORLAT_OK(image->GetTile(&tile, 0, 0));
        ASSERT_EQ(c.paged, tile->IsPaged());
        if (c.changed)
            Touch(image, 0, 21);
        void* held = nullptr;
        if (c.lockedElsewhere)
            VORLAT_OK(image->LockTile(&held, 0, 0, nullptr));

        VORLAT_OK(VorlatReleasePassedTile(tile, c.used, c.upward));
        EXPECT_EQ(!c.released, tile->InMemory());
        EXPECT_EQ("", manager->CheckInvariants());
        const int64_t writes = PassWrites(manager);
        if (c.lockedElsewhere)
            VORLAT_OK(image->UnlockTile(0, 0));
        // Whatever happened, the tile reads back as it was last written.
        EXPECT_EQ(c.changed ? 21 : 11, FirstByte(image, 0));
        EXPECT_EQ(writes, PassWrites(manager));
        image->Destroy();
        manager->Destroy();
    }
}
