/*
 * Tests filter chains built from AddFilter test filters over a source of 146 x 146 pixels, every
 * byte 10, and a target of 1 x 1. Runs go step by step through BeginProcess, ExecuteProcess and
 * EndProcess, or at once through Process. The tests check the progress reported, which filter
 * writes the target and which an intermediate, and that passed tiles given back keep memory
 * bounded without changing the output. They also check how a filter's source reach is kept, what
 * happens when all filters are disabled, and that destroying a chain ends a run still open.
 */
#include <new>

#include "vorlat_test_filters.h"

using namespace vorlat_test;

namespace {

class ChainProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = MakeManager(1 << 22, 16384);
        VORLAT_OK(manager->CreateFilterChain(&chain));
        // RGB: tile side 73, so 146 x 146 is 2 x 2 = 4 tiles.
        source = MakeImage(manager, 0, 32, 146, 146);
        target = MakeImage(manager, 0, 32, 1, 1);
        std::vector<uint8_t> pixels(146 * 146 * 3, 10);
        VORLAT_OK(source->SetData(pixels.data(), 146 * 3, RECT{0, 0, 146, 146}));
    }
    // The chain goes before the filters it holds, and the images go before the manager that owns
    // their tiles.
    void TearDown() override
    {
        chain->Destroy();
        filters.clear();
        source->Destroy();
        target->Destroy();
        manager->Destroy();
    }
    AddFilter* Add(bool enabled = true)
    {
        filters.push_back(std::make_unique<AddFilter>(manager, 1, static_cast<int32_t>(filters.size()), 1, 0));
        filters.back()->enabled = enabled;
        EXPECT_EQ(Deepest(chain->AddFilter(filters.back().get(), -1)), 0);
        return filters.back().get();
    }
    // Pixel (100, 100) lies outside 1 x 1, so reading it succeeds only once a run has given the
    // target the source's size.
    uint8_t TargetByte()
    {
        VorlatPixel pixel{};
        EXPECT_EQ(Deepest(target->GetPixel(&pixel, 100, 100)), 0);
        return pixel.bytes[0];
    }
    CVorlatManager* manager = nullptr;
    IVorlatFilterChain* chain = nullptr;
    IVorlatImage* source = nullptr;
    IVorlatImage* target = nullptr;
    std::vector<std::unique_ptr<AddFilter>> filters;
};

TEST_F(ChainProcessTest, TwoFiltersReportEighthsAndWriteIntermediateThenTarget)
{
    AddFilter* first = Add();
    AddFilter* second = Add();
    const IVorlatDataSource* sources[] = {source};
    int32_t id = 0;
    VORLAT_OK(chain->BeginProcess(&id, sources, 1, target));
    std::vector<std::pair<int32_t, int32_t>> steps;
    // The bound of 20 stops a run that never reports {0, 0} from hanging the test. A finished run
    // reports {0, 0}, which ends the loop.
    for (int i = 0; i < 20; ++i) {
        int32_t done = -1, total = -1;
        VORLAT_OK(chain->ExecuteProcess(id, &done, &total));
        steps.emplace_back(done, total);
        if (done == 0 && total == 0)
            break;
    }
    // The run is expected to count eight steps and then report {0, 0}. Two filters each add one,
    // so the target byte is expected to end at 12.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 8}, {2, 8}, {3, 8}, {4, 8}, {5, 8},
                                                               {6, 8}, {7, 8}, {8, 8}, {0, 0}};
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(first->written.size(), 1u);
    EXPECT_NE(first->written[0], target);
    EXPECT_EQ(second->written[0], target);
    EXPECT_EQ(TargetByte(), 12);
    const IVorlatDataSource** info = nullptr;
    int32_t count = 0;
    IVorlatImage* infoTarget = nullptr;
    VORLAT_OK(chain->GetProcessInfo(id, &info, &count, &infoTarget));
    EXPECT_EQ(info[0], source);
    EXPECT_EQ(infoTarget, target);
    VORLAT_OK(chain->EndProcess(id));
    // After EndProcess the id is gone, and any later call with it fails.
    EXPECT_EQ(Failure(chain->EndProcess(id)), kVorlatErrNoSuchId);
    EXPECT_EQ(Failure(chain->ExecuteProcess(id, nullptr, nullptr)), kVorlatErrNoSuchId);
}

TEST_F(ChainProcessTest, ThreeFiltersAlternateAndTheLastWritesTheTarget)
{
    AddFilter* a = Add();
    AddFilter* b = Add();
    AddFilter* c = Add();
    const IVorlatDataSource* sources[] = {source};
    int32_t id = 0, done = 1, total = 1;
    VORLAT_OK(chain->BeginProcess(&id, sources, 1, target));
    while (done || total)
        VORLAT_OK(chain->ExecuteProcess(id, &done, &total));
    VORLAT_OK(chain->EndProcess(id));
    // With three filters the writes alternate: the first and last write the target, and the middle
    // one writes the chain's own image.
    EXPECT_EQ(a->written[0], target);
    EXPECT_NE(b->written[0], target);
    EXPECT_EQ(c->written[0], target);
    EXPECT_EQ(TargetByte(), 13);

    // A one-call Process of the same chain is expected to give the same byte and the same target
    // for the outer filters.
    VORLAT_OK(chain->Process(sources, 1, target));
    EXPECT_EQ(TargetByte(), 13);
    EXPECT_EQ(a->written.back(), target);
    EXPECT_EQ(c->written.back(), target);
}

// Over the chain's own images each run gives back the source tiles it has
// passed, so that the tiles it makes take their buffers: with filters that
// tell their reach the tiles in memory stay near two images' worth (the
// caller's source and one of the chain's), where filters that cannot tell
// keep three. The output is the same either way, through both kinds of run,
// and the caller's source is never given back.
TEST_F(ChainProcessTest, PassedTilesGoBackWithoutChangingTheOutput)
{
    // The image is 2 x 8 tiles of side 73, so kTiles is 16 and the run passes many tile rows.
    constexpr int32_t kSide = 73, kWidth = 2 * kSide, kHeight = 8 * kSide, kTiles = 16;
    IVorlatImage* tall = MakeImage(manager, 0, 32, kWidth, kHeight);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * 3 * kHeight);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 / 3 + i / (kWidth * 3));
    VORLAT_OK(tall->SetData(pixels.data(), kWidth * 3, RECT{0, 0, kWidth, kHeight}));
    const IVorlatDataSource* sources[] = {tall};
    // Counts the tiles holding memory: the locked ones and the unlocked ones still in memory.
    const auto inMemory = [&] { return manager->LockedCount() + manager->UnlockedInMemory(); };

    std::vector<uint8_t> kept;  // the output with nothing given back
    for (const int32_t reads : {0, 40, 100}) {
        // Reach -1 tells nothing. Within each reads value it runs first, so the at-once run with
        // reach -1 sets kept before any other run compares against it.
        for (const int32_t reach : {-1, reads}) {
            for (const bool stepwise : {false, true}) {
                SCOPED_TRACE("reads " + std::to_string(reads) + ", reach " + std::to_string(reach) +
                             (stepwise ? ", step by step" : ", at once"));
                // The chain and target are built anew each time, so tiles from an earlier run do
                // not count. before then removes the tiles already held, such as those of tall.
                chain->Destroy();
                filters.clear();
                VORLAT_OK(manager->CreateFilterChain(&chain));
                target->Destroy();
                target = MakeImage(manager, 0, 32, 1, 1);
                const int32_t before = inMemory();
                int32_t peak = 0;
                for (int i = 0; i < 3; ++i) {
                    AddFilter* f = Add();
                    VorlatSetFilterSourceReach(f, reach);
                    f->readsAbove = reads;
                    // afterTile records the highest count seen after any filter's tile.
                    f->afterTile = [&] { peak = std::max(peak, inMemory()); };
                }
                if (stepwise) {
                    int32_t id = 0, done = 1, total = 1;
                    VORLAT_OK(chain->BeginProcess(&id, sources, 1, target));
                    while (done || total)
                        VORLAT_OK(chain->ExecuteProcess(id, &done, &total));
                    VORLAT_OK(chain->EndProcess(id));
                } else {
                    VORLAT_OK(chain->Process(sources, 1, target));
                }
                std::vector<uint8_t> out(pixels.size());
                VORLAT_OK(target->GetData(out.data(), kWidth * 3, RECT{0, 0, kWidth, kHeight}));
                peak -= before;
                if (reach < 0) {
                    // With no reach told, at least 31 extra tiles are expected in memory at the
                    // peak.
                    EXPECT_GE(peak, 2 * kTiles - 1);
                    if (!stepwise)
                        kept = out;
                } else {
                    // Beyond one image: the tile row being made and the source rows its reach spans.
                    EXPECT_LE(peak, kTiles + 2 * ((reach + kSide - 1) / kSide + 2));
                }
                EXPECT_TRUE(out == kept);
                std::vector<uint8_t> source(pixels.size());
                VORLAT_OK(tall->GetData(source.data(), kWidth * 3, RECT{0, 0, kWidth, kHeight}));
                // The caller's source must read back unchanged after tiles were given back.
                EXPECT_TRUE(source == pixels);
            }
        }
    }
    tall->Destroy();
}

// The reach is kept per filter until the filter says otherwise or goes: a
// filter made later in the same place has not told anything.
TEST_F(ChainProcessTest, AReachStaysWithItsFilterAndGoesWithIt)
{
    // Both filters are built in this same storage, so the second one has the first one's address.
    alignas(AddFilter) unsigned char place[sizeof(AddFilter)];
    AddFilter* first = new (place) AddFilter(manager, 1, 1, 1, 0);
    AddFilter* other = Add();
    // A new filter reports -1 until a reach is set.
    EXPECT_EQ(VorlatGetFilterSourceReach(first), -1);
    // The list sets values in turn, repeats -1 and leaves the reach at 5. Setting another filter's
    // reach must not change it.
    for (const int32_t reach : {3, 0, 75, -1, -1, 5}) {
        VorlatSetFilterSourceReach(first, reach);
        EXPECT_EQ(VorlatGetFilterSourceReach(first), reach);
    }
    VorlatSetFilterSourceReach(other, 9);
    EXPECT_EQ(VorlatGetFilterSourceReach(first), 5);
    first->~AddFilter();
    // Built after the first filter's destructor ran, the second filter must start from -1 and not
    // inherit 5.
    AddFilter* second = new (place) AddFilter(manager, 1, 2, 1, 0);
    EXPECT_EQ(VorlatGetFilterSourceReach(second), -1);
    EXPECT_EQ(VorlatGetFilterSourceReach(other), 9);
    second->~AddFilter();
}

TEST_F(ChainProcessTest, AllDisabledDoesNothingAndRunIdsGrow)
{
    Add(false);
    Add(false);
    const IVorlatDataSource* sources[] = {source};
    // done and total start at -1, so the checks prove that ExecuteProcess wrote 0 to them.
    int32_t first = 0, second = 0, done = -1, total = -1;
    VORLAT_OK(chain->BeginProcess(&first, sources, 1, target));
    VORLAT_OK(chain->ExecuteProcess(first, &done, &total));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(total, 0);
    int32_t w = 0;
    target->GetWidth(&w);
    // The width stays 1, which shows the disabled filters left the target untouched.
    EXPECT_EQ(w, 1);  // not written
    VORLAT_OK(chain->BeginProcess(&second, sources, 1, target));
    // Run ids are expected to count up by one, and the first run may stay open while a second
    // begins.
    EXPECT_EQ(second, first + 1);
    VORLAT_OK(chain->EndProcess(first));
    // The second run is still open: Destroy ends it (TearDown).
}

TEST_F(ChainProcessTest, DestroyEndsTheFilterRunStillOpen)
{
    AddFilter* a = Add();
    Add();
    const IVorlatDataSource* sources[] = {source};
    int32_t id = 0, done = 0, total = 0;
    VORLAT_OK(chain->BeginProcess(&id, sources, 1, target));
    VORLAT_OK(chain->ExecuteProcess(id, &done, &total));
    // After one step the first filter's run is open and not yet ended.
    EXPECT_EQ(a->ended, 0);
    chain->Destroy();
    EXPECT_EQ(a->ended, 1);
    // A new chain replaces the destroyed one so that TearDown has a chain to destroy.
    VORLAT_OK(manager->CreateFilterChain(&chain));
}

} // namespace
