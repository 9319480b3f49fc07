// Rows fetched from a source for a writer: exact in either direction, and an
// image beyond the tile budget fetched band by band reads each tile beyond
// the budget back once, give or take a row of tiles, and writes almost none.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Vorlat/VorlatManager_impl.h"
#include "fileio/source_rows.h"
#include "fileio/tests/bmp_test_util.h"

using namespace bmp_test;

TEST(SourceRows, FetchesAnImageBeyondTheTileBudgetReadingPagedTilesOnce)
{
    // 32 x 32 tiles; a budget of 40 keeps 39 in memory; 8 x 6 tiles.
    constexpr int32_t kTileBytes = 3072, kWidth = 240, kHeight = 190, kRow = 8, kOverflow = 8 * 6 - 39;
    struct Case {
        int32_t bandRows;
        bool upward;  // from the last band up, rows stored bottom-up as a BMP file holds them
    } cases[] = {{10, false}, {32, false}, {45, false}, {10, true}, {32, true}, {45, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bands of " << c.bandRows << (c.upward ? ", upward" : ", downward"));
        Images images("source_rows", kTileBytes, 40 * kTileBytes);
        const Pixels p = Pattern(kWidth, kHeight, 3);
        IVorlatImage* image = images.Of(p);
        const auto* manager = static_cast<const CVorlatManager*>(images.manager());
        const VorlatPageTraffic before = manager->PageTraffic();
        ASSERT_EQ(kOverflow, before.writes);

        const int64_t stride = kWidth * 3;
        std::vector<uint8_t> out(static_cast<size_t>(stride) * kHeight);
        for (int32_t fetched = 0; fetched < kHeight;) {
            const int32_t rows = std::min(c.bandRows, kHeight - fetched);
            const int32_t top = c.upward ? kHeight - fetched - rows : fetched;
            const RECT rect{0, top, kWidth, top + rows};
            IVorlatError* err = c.upward
                                    ? quarnite::FetchSourceRows(image, rect, 3, &out[(kHeight - 1 - top) * stride], -stride, 1)
                                    : quarnite::FetchSourceRows(image, rect, 3, &out[top * stride], stride, 1);
            ASSERT_EQ(0, Cause(err));
            fetched += rows;
        }
        Pixels got{kWidth, kHeight, 3, {}};
        for (int32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = &out[(c.upward ? kHeight - 1 - y : y) * stride];
            got.data.insert(got.data.end(), row, row + stride);
        }
        EXPECT_TRUE(got == p);
        const VorlatPageTraffic& after = manager->PageTraffic();
        EXPECT_LE(after.writes - before.writes, kRow);
        EXPECT_GE(after.reads - before.reads, kOverflow);
        EXPECT_LE(after.reads - before.reads, kOverflow + kRow);
        image->Destroy();
    }
}
