// Tiles made on demand in a chain, and a process run, against the whole-image
// entry point, bit for bit: catches ring, margin and phase faults at tile seams.
#include <algorithm>
#include <memory>
#include <tuple>

#include "app/core/demosaic/debayer_hq.h"
#include "app/core/demosaic/debayer_single.h"
#include "app/core/demosaic/tests/demosaic_test_util.h"

using namespace demosaic_test;

namespace {

// Filter, resampling, crop.
class TileInvarianceTest : public ::testing::TestWithParam<std::tuple<bool, bool, bool>> {
protected:
    // Builds a filter for the current parameter tuple, either the high-quality or the single-pass
    // demosaic, with resampling on or off and an optional crop. Each setter's deepest error must
    // be zero; EXPECT reports a failure without stopping the test.
    std::unique_ptr<CDeBayerBase> Make(IVorlatManager* manager, const Mosaic& m)
    {
        // The tuple's order matches the Combine in INSTANTIATE_TEST_SUITE_P: filter kind,
        // resampling, crop.
        const auto [highQuality, resample, crop] = GetParam();
        std::unique_ptr<CDeBayerBase> filter;
        if (highQuality)
            filter.reset(new CDeBayerSingleHQ4Filter(manager));
        else
            filter.reset(new CDeBayerSingleFilter(manager));
        const RECT source{0, 0, m.width, m.height};
        EXPECT_EQ(Deepest(filter->SetResample(resample, &source, false)), 0);
        // An odd origin that puts every phase at the tile seams, and a crop that sticks out below.
        if (crop) {
            // The crop is 150 wide and 400 tall starting at 31,17, so it ends at row 417 against a
            // 173-row mosaic, 244 rows past the bottom.
            EXPECT_EQ(Deepest(filter->SetCropRect(RECT{31, 17, 31 + 150, 17 + 400}, &source, false)), 0);
        }
        return filter;
    }

    // Several tiles across and down in both tile sizes; a user curve on red.
    Mosaic mosaic = Scene(231, 173);
};

// For each tile size, the whole-image reference is compared value by value with a tiled read
// through a chain and with a process run. The red curve is set first so the curve path crosses the
// seams too.
TEST_P(TileInvarianceTest, TilesAndProcessRunsEqualTheWholeImage)
{
    // The 1024 entries match the 10-bit input of SetCurves(10, 12, ...). Outputs clamp at the
    // 12-bit top: entry 819 gives 4095, and every entry above it stays there.
    std::vector<uint16_t> curve(1024);
    for (int32_t i = 0; i < 1024; ++i)
        curve[i] = static_cast<uint16_t>(std::min(4095, i * 5));
    // The two tile sizes give different tile grids over the same 231 by 173 mosaic, so the seams
    // fall on different pixels.
    for (int32_t tileBytes : {16384, 65536}) {
        IVorlatManager* manager = MakeManager(tileBytes);
        IVorlatImage* image = MakeImage(manager, mosaic);
        {
            auto filter = Make(manager, mosaic);
            DEMOSAIC_OK(filter->SetCurves(10, 12, curve.data(), nullptr, nullptr, false));
            int32_t width = 0, height = 0;
            // Reference computes the expected output under the filter's current settings. Its
            // width and height check the tiled size and turn a flat index back into coordinates.
            const std::vector<uint16_t> whole = Reference(*filter, mosaic, &width, &height);

            IVorlatFilterChain* chain = nullptr;
            DEMOSAIC_OK(manager->CreateFilterChain(&chain));
            DEMOSAIC_OK(chain->AddFilter(filter.get(), -1));
            DEMOSAIC_OK(chain->UseSource(image, nullptr));
            int32_t w = 0, h = 0;
            const std::vector<uint16_t> tiled = ReadAll(chain, &w, &h);
            EXPECT_EQ(w, width);
            EXPECT_EQ(h, height);
            ASSERT_EQ(tiled.size(), whole.size());
            // Each pixel holds three values: i/3 is the pixel, split by width into column and row,
            // and i%3 is the channel. With width 231, i=700 is pixel 233, column 2 of row 1,
            // channel 1.
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(tiled[i], whole[i]) << tileBytes << "-byte tiles, pixel " << (i / 3) % width << ","
                                              << (i / 3) / width << " channel " << i % 3;

            // Once more through the process protocol into an image of its own.
            IVorlatImage* target = nullptr;
            DEMOSAIC_OK(manager->CreateImage(&target, kVorlatUsageKeep));
            const IVorlatDataSource* sources[] = {image};
            int32_t id = 0;
            DEMOSAIC_OK(filter->BeginProcess(&id, sources, 1, target));
            // The loop ends when ExecuteProcess reports total 0; the 10000-step cap keeps a run
            // that never finishes from hanging the test.
            for (int32_t step = 0; step < 10000; ++step) {
                int32_t done = 0, total = 0;
                DEMOSAIC_OK(filter->ExecuteProcess(id, &done, &total));
                if (total == 0)
                    break;
            }
            DEMOSAIC_OK(filter->EndProcess(id));
            const std::vector<uint16_t> processed = ReadAll(target, &w, &h);
            EXPECT_EQ(w, width);
            ASSERT_EQ(processed.size(), whole.size());
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(processed[i], whole[i]) << tileBytes << "-byte process run, pixel " << (i / 3) % width
                                                  << "," << (i / 3) / width << " channel " << i % 3;
            target->Destroy();
            // The filter is taken back out of the chain before the chain is destroyed. The
            // unique_ptr still owns it and deletes it when the block ends.
            IVorlatFilter* taken = nullptr;
            DEMOSAIC_OK(chain->ExtractFilter(0, &taken));
            chain->Destroy();
        }
        // The block has ended, so the filter is gone before its image and manager are destroyed.
        image->Destroy();
        manager->Destroy();
    }
}

// A run goes down each column of tiles on the rows the tile above left in the
// rings. A tile made on demand between two steps uses the same rings, and a
// later run follows changed settings: neither may go on from rows kept before.
TEST(DeBayerProcessRuns, KeptRowsServeOnlyTheirOwnRunAndSettings)
{
    const Mosaic m = Scene(231, 173, 5);
    IVorlatManager* manager = MakeManager(16384);
    IVorlatImage* image = MakeImage(manager, m);
    {
        CDeBayerSingleHQ4Filter filter(manager);
        const RECT source{0, 0, m.width, m.height};
        DEMOSAIC_OK(filter.SetResample(true, &source, false));
        DEMOSAIC_OK(VorlatDataConnect(image, &filter));
        // Each run makes a fresh target, steps the process to its end and returns the pixels. With
        // drawBetween, tile 1,1 is locked after the second step, so a tile made on demand uses the
        // rings in the middle of the run.
        auto run = [&](bool drawBetween) {
            IVorlatImage* target = nullptr;
            EXPECT_EQ(Deepest(manager->CreateImage(&target, kVorlatUsageKeep)), 0);
            const IVorlatDataSource* sources[] = {image};
            int32_t id = 0, done = 0, total = 1, steps = 0;
            EXPECT_EQ(Deepest(filter.BeginProcess(&id, sources, 1, target)), 0);
            while (total != 0 && steps < 10000) {
                EXPECT_EQ(Deepest(filter.ExecuteProcess(id, &done, &total)), 0);
                // While work remains, done must equal the number of steps taken; a step that made
                // no tile or several tiles fails here.
                if (total != 0)
                    EXPECT_EQ(done, ++steps) << "one tile a step";
                if (drawBetween && steps == 2) {
                    void* pixels = nullptr;
                    EXPECT_EQ(Deepest(filter.LockTile(&pixels, 1, 1, nullptr)), 0);
                    EXPECT_EQ(Deepest(filter.UnlockTile(1, 1)), 0);
                }
            }
            EXPECT_EQ(Deepest(filter.EndProcess(id)), 0);
            std::vector<uint16_t> out = ReadAll(target);
            target->Destroy();
            return out;
        };
        // Each run is checked against a reference taken under the same settings, so rows kept from
        // an earlier run or earlier settings would show as a mismatch.
        EXPECT_EQ(run(true), Reference(filter, m)) << "a tile drawn in the run";
        std::vector<uint16_t> curve(1024);
        for (int32_t i = 0; i < 1024; ++i)
            curve[i] = static_cast<uint16_t>(std::min(4095, i * 3));
        // Both the red and green curves are set this time. Here the min never takes effect: 1023*3
        // = 3069, below 4095.
        DEMOSAIC_OK(filter.SetCurves(10, 12, curve.data(), curve.data(), nullptr, false));
        EXPECT_EQ(run(false), Reference(filter, m)) << "new curves";
        const int32_t parameters[CDeBayerSingleHQ4Filter::kParameterCount] = {0, 1, 0, 6, 15, 1, 14, 1, 1};
        filter.SetHQParameters(parameters);
        EXPECT_EQ(run(false), Reference(filter, m)) << "new thresholds";
        DEMOSAIC_OK(VorlatDataDisconnect(image, &filter));
    }
    image->Destroy();
    manager->Destroy();
}

TEST(DeBayerStrips, WideMosaicsGoInStripsThatEqualTheTiles)
{
    // Wider than the high-quality rings take in one strip, with and without resampling.
    const Mosaic m = Scene(2800, 40);
    IVorlatManager* manager = MakeManager(65536);
    IVorlatImage* image = MakeImage(manager, m);
    for (bool resample : {false, true}) {
        CDeBayerSingleHQ4Filter filter(manager);
        // Unlike Make, no source rectangle is given here.
        DEMOSAIC_OK(filter.SetResample(resample, nullptr, false));
        int32_t width = 0;
        const std::vector<uint16_t> whole = Reference(filter, m, &width);
        DEMOSAIC_OK(VorlatDataConnect(image, &filter));
        const std::vector<uint16_t> tiled = ReadAll(&filter);
        ASSERT_EQ(tiled.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(tiled[i], whole[i]) << "pixel " << (i / 3) % width << "," << (i / 3) / width;
        DEMOSAIC_OK(VorlatDataDisconnect(image, &filter));
    }
    image->Destroy();
    manager->Destroy();
}

// The name joins words from the three flags: (true, false, true) becomes HighQualityCropped, and
// all false becomes SinglePass.
INSTANTIATE_TEST_SUITE_P(FiltersResamplingCrop, TileInvarianceTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "HighQuality" : "SinglePass") +
                                    (std::get<1>(info.param) ? "Resampled" : "") +
                                    (std::get<2>(info.param) ? "Cropped" : "");
                         });

} // namespace
