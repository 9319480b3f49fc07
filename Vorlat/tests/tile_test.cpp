/*
 * Checks the tile layer of a 300 by 200 grey image with 128-pixel tiles. Tile identifiers order by
 * image, then by tile. MapRect turns a pixel rectangle into a grid of tiles with margins, and
 * single tiles report their state, invalid areas and nested locks. The fixture builds a fresh
 * manager and image for every test. Tiles come three columns by two rows, the last column 44
 * pixels wide and the last row 72 high, numbered row by row from 1.
 */
#include "vorlat_test_util.h"

#include "Vorlat/VorlatTileGrid_impl.h"

using namespace vorlat_test;

namespace {

TEST(TileID, OrdersByImageThenTile)
{
    // a(1,9) against b(2,1) shows that the image number decides before the tile number; c and c2
    // are equal, so neither strict order holds between them.
    const CVorlatTileID a(1, 9), b(2, 1), c(2, 3), c2(2, 3);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(c < c2);
    EXPECT_FALSE(c > c2);
    // Against the interface, as callers compare: two values of the class
    // would also match each operator with its operands swapped.
    const IVorlatTileID &other2 = c2, &otherB = b;
    EXPECT_TRUE(c == other2);
    EXPECT_TRUE(a != otherB);
    const CVorlatTileID none;
    // A default identifier is image 0, tile 0.
    EXPECT_EQ(none.GetImageID(), 0);
    EXPECT_EQ(none.GetTileID(), 0);

    IVorlatTileID* copy = nullptr;
    // The copy is its own object, compared against c and then freed with Destroy.
    VORLAT_OK(c.MakeCopy(&copy));
    EXPECT_TRUE(*copy == c);
    copy->Destroy();
}

class TileGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1 MiB of tile memory and 16384-byte tiles, which is 128 by 128 at one byte per pixel.
        manager = MakeManager(1 << 20, 16384);
        // Grey 8 bits: tile side 128.
        image = MakeImage(manager, 0, 2, 300, 200);
    }
    void TearDown() override
    {
        // Destroyed in the reverse order of creation.
        image->Destroy();
        manager->Destroy();
    }
    CVorlatManager* manager = nullptr;
    IVorlatImage* image = nullptr;
};

TEST_F(TileGridTest, MapsRectanglesToTilesAndMargins)
{
    // Margins are the pixels between the rectangle and the edges of its outer tiles, each tile
    // clipped to the image. In the third case the rectangle lies in tile column 1 (128 to 256) and
    // row 1 (128 to 200). So left is 130-128=2, right 256-140=116, top 2 and bottom 200-150=50,
    // and that tile is number 3*1+1+1=5.
    const struct {
        RECT rect;
        int32_t columns, rows, left, right, top, bottom;
        int32_t firstTileId;
    } cases[] = {
        {{30, 0, 300, 200}, 3, 2, 30, 0, 0, 0, 1},
        {{30, 0, 170, 100}, 2, 1, 30, 256 - 170, 0, 28, 1},
        {{130, 130, 140, 150}, 1, 1, 2, 116, 2, 50, 5},
    };
    for (const auto& c : cases) {
        IVorlatTileGrid* grid = nullptr;
        VORLAT_OK(image->MapRect(&grid, c.rect));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetColumns(), c.columns);
        EXPECT_EQ(grid->GetRows(), c.rows);
        EXPECT_EQ(grid->GetLeftMargin(), c.left);
        EXPECT_EQ(grid->GetRightMargin(), c.right);
        EXPECT_EQ(grid->GetTopMargin(), c.top);
        EXPECT_EQ(grid->GetBottomMargin(), c.bottom);
        // At is reached through the implementation class; the first tile's number shows which tile
        // the grid starts on.
        EXPECT_EQ(static_cast<CVorlatTileGrid*>(grid)->At(0, 0)->GetTileID(), c.firstTileId);
        grid->Destroy();
    }
}

TEST_F(TileGridTest, UsedRectOfOneTileIsTheRectangle)
{
    IVorlatTileGrid* grid = nullptr;
    VORLAT_OK(image->MapRect(&grid, RECT{130, 130, 140, 150}));
    bool exists = true;
    // Mapping a rectangle does not yet make the tile it covers.
    VORLAT_OK(grid->TileExists(&exists, 0, 0));
    EXPECT_FALSE(exists);
    RECT used{};
    VORLAT_OK(grid->GetTileUsed(&used, 0, 0));  // creates the tile
    // The used part of the single tile is the whole rectangle, in image coordinates.
    EXPECT_EQ(used.left, 130);
    EXPECT_EQ(used.top, 130);
    EXPECT_EQ(used.right, 140);
    EXPECT_EQ(used.bottom, 150);
    VORLAT_OK(grid->TileExists(&exists, 0, 0));
    EXPECT_TRUE(exists);
    // The grid has only column 0, so column 1 is an unknown id.
    EXPECT_EQ(Failure(grid->GetTileRect(&used, 1, 0)), kVorlatErrNoSuchId);
    grid->Destroy();
}

TEST_F(TileGridTest, EmptyRectGivesNoGridAndOutsideRectFails)
{
    // A non-null start value proves that MapRect writes null for an empty rectangle instead of
    // leaving the pointer as it was.
    IVorlatTileGrid* grid = reinterpret_cast<IVorlatTileGrid*>(1);
    VORLAT_OK(image->MapRect(&grid, RECT{10, 10, 10, 50}));
    EXPECT_EQ(grid, nullptr);
    // Negative left, right past the width 300, bottom past the height 200, and left greater than
    // right all fail as a state error.
    const RECT outside[] = {{-1, 0, 10, 10}, {0, 0, 301, 10}, {0, 0, 10, 201}, {20, 0, 10, 10}};
    for (const RECT& r : outside)
        EXPECT_EQ(Failure(image->MapRect(&grid, r)), kVorlatErrState);
}

TEST_F(TileGridTest, LastColumnTileEndsAtImageEdge)
{
    IVorlatTileGrid* grid = nullptr;
    VORLAT_OK(image->MapRect(&grid, RECT{30, 0, 300, 200}));
    RECT rect{};
    VORLAT_OK(grid->GetTileRect(&rect, 2, 1));
    // The last column's tile is clipped to the image: 256 to 300 across, and the last row 128 to
    // 200 down.
    EXPECT_EQ(rect.left, 256);
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.top, 128);
    EXPECT_EQ(rect.bottom, 200);
    grid->Destroy();
}

TEST_F(TileGridTest, NewTileStateAndInvalidRect)
{
    IVorlatTile* tile = nullptr;
    // A tile never used yet holds no pixels in memory or in the page file.
    VORLAT_OK(image->GetTile(&tile, 1, 1));
    EXPECT_TRUE(tile->IsDiscarded());
    EXPECT_FALSE(tile->InMemory());
    EXPECT_FALSE(tile->IsPaged());
    EXPECT_FALSE(tile->IsLocked());
    RECT invalid{};
    // Its invalid area starts as the whole tile clipped to the image, 128 to 256 across and 128 to
    // 200 down.
    EXPECT_TRUE(tile->GetInvalidRect(&invalid));
    EXPECT_EQ(invalid.left, 128);
    EXPECT_EQ(invalid.bottom, 200);

    tile->Validate();
    // Once the tile is validated, the call returns false and clears the rectangle.
    EXPECT_FALSE(tile->GetInvalidRect(&invalid));
    EXPECT_EQ(invalid.right, 0);
    tile->InvalidateRect(RECT{130, 140, 150, 150});
    tile->InvalidateRect(RECT{200, 130, 210, 135});
    // Two invalidations join into their bounding box: {130,140,150,150} and {200,130,210,135} give
    // {130,130,210,150}.
    EXPECT_TRUE(tile->GetInvalidRect(&invalid));
    EXPECT_EQ(invalid.left, 130);
    EXPECT_EQ(invalid.top, 130);
    EXPECT_EQ(invalid.right, 210);
    EXPECT_EQ(invalid.bottom, 150);
    // A rectangle larger than the tile is cut down to the tile's bounds.
    tile->InvalidateRect(RECT{0, 0, 1000, 1000});
    tile->GetInvalidRect(&invalid);
    EXPECT_EQ(invalid.left, 128);
    EXPECT_EQ(invalid.right, 256);
}

TEST_F(TileGridTest, LocksNestAndNewBufferIsZero)
{
    IVorlatTile* tile = nullptr;
    VORLAT_OK(image->GetTile(&tile, 0, 0));
    void* bits = nullptr;
    // The first lock gives a zero-filled buffer of one whole tile, 128 rows of 128 bytes.
    VORLAT_OK(tile->Lock(&bits, nullptr));
    const auto* bytes = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < 16384; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    void* again = nullptr;
    // Locks count up: a second lock returns the same buffer, and the tile stays locked until the
    // unlocks match the locks.
    VORLAT_OK(tile->Lock(&again, nullptr));
    EXPECT_EQ(again, bits);
    VORLAT_OK(tile->Unlock());
    EXPECT_TRUE(tile->IsLocked());
    VORLAT_OK(tile->Unlock());
    EXPECT_FALSE(tile->IsLocked());
    // An unlock with no lock held fails with a state error.
    EXPECT_EQ(Failure(tile->Unlock()), kVorlatErrState);
    EXPECT_EQ(tile->GetRowBytes(), 128);
    EXPECT_EQ(tile->GetImage(), image);
}

} // namespace
