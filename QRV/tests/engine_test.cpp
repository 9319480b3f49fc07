/*
 * Tests the QZCM C interface through the Engine test helper and generated profiles, checking
 * results and the context fields that e.context() exposes. It covers argument rejection that
 * leaves state unchanged, the initial settings, which setters force a whole rebuild and which only
 * mark channel tables stale, and whether channel tables are built again only when their settings
 * change while the pixels match a freshly configured context. It also tests handle lifetimes over
 * many create and destroy cycles, when profile files are read and how blocks and paths replace
 * each other, and how curves land in per-channel slots, including after a failed allocation.
 */
#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include <vector>

#include "QRV/context.h"
#include "QRV/counted_buffer.h"
#include "QRV/tests/icc_builder.h"
#include "QRV/tests/qrv_test_util.h"

using namespace qrvtest;

namespace {

TEST(QrvEngine, ArgumentFaultsReturnOneAndChangeNothing)
{
    // The context is built with 16-bit input so that any reset to the default of 8 by a refused
    // call would show. After Build, rebuild and tablesStale are both 0, so a setter that slipped
    // through would raise a flag.
    Engine e;
    const std::vector<uint8_t> rgb = RgbMatrixProfile().Build();
    ASSERT_EQ(e.SetProfiles(rgb, rgb), 0);
    ASSERT_EQ(QZCMSetInputBitSize(e, 16), 0);
    ASSERT_EQ(e.Build(), 0);
    const QZCMHandle h = e;
    const QZCMHandle none = 0;
    uint8_t pixel[8] = {};
    const unsigned short curve[2] = {0, 65535};
    // Each case wraps its call in a std::function so it can capture h, none, pixel and curve; what
    // names the case in failure messages.
    struct Case {
        const char* what;
        std::function<QZCMResult()> call;
    } cases[] = {
        {"create into null", [] { return QZCMCreate(nullptr); }},
        {"destroy 0", [&] { return QZCMDestroy(none); }},
        {"destroy unknown", [] { return QZCMDestroy(1 << 30); }},
        {"input path null", [&] { return QZCMSetInputProfile(h, static_cast<const char*>(nullptr)); }},
        {"input path handle 0", [&] { return QZCMSetInputProfile(none, "x.icc"); }},
        {"input block null", [&] { return QZCMSetInputProfile(h, nullptr, 10u); }},
        {"input block empty", [&] { return QZCMSetInputProfile(h, pixel, 0u); }},
        {"output path null", [&] { return QZCMSetOutputProfile(h, static_cast<const char*>(nullptr)); }},
        {"output block empty", [&] { return QZCMSetOutputProfile(h, pixel, 0u); }},
        {"output block handle 0", [&] { return QZCMSetOutputProfile(none, pixel, 8u); }},
        {"input bits 7", [&] { return QZCMSetInputBitSize(h, 7); }},
        {"input bits 17", [&] { return QZCMSetInputBitSize(h, 17); }},
        {"output bits 7", [&] { return QZCMSetOutputBitSize(h, 7); }},
        {"output bits 17", [&] { return QZCMSetOutputBitSize(h, 17); }},
        {"intent -1", [&] { return QZCMSetIntent(h, -1); }},
        {"intent 5", [&] { return QZCMSetIntent(h, 5); }},
        {"proof mode handle 0", [&] { return QZCMSetProofMode(none, 1); }},
        {"lut handle 0", [&] { return QZCMSetInputLUT(none, 1, 16, 1, curve, 0, 0, 0); }},
        {"lut inBits 17", [&] { return QZCMSetInputLUT(h, 17, 16, 1, curve, 0, 0, 0); }},
        {"lut inBits -1", [&] { return QZCMSetOutputLUT(h, -1, 16, 1, curve, 0, 0, 0); }},
        {"lut outBits 17", [&] { return QZCMMergeInputLUT(h, 1, 17, 1, curve, 0, 0, 0); }},
        {"lut mask 0", [&] { return QZCMMergeOutputLUT(h, 1, 16, 0, curve, 0, 0, 0); }},
        {"lut mask 16", [&] { return QZCMSetOutputLUT(h, 1, 16, 16, curve, 0, 0, 0); }},
        {"process handle 0", [&] { return QZCMProcessInterleavedData(none, 1, 1, pixel, pixel, 0, 0); }},
        {"process pixels -1", [&] { return QZCMProcessInterleavedData(h, -1, 1, pixel, pixel, 0, 0); }},
        {"process lines -1", [&] { return QZCMProcessInterleavedData(h, 1, -1, pixel, pixel, 0, 0); }},
        {"process in null", [&] { return QZCMProcessInterleavedData(h, 1, 1, nullptr, pixel, 0, 0); }},
        {"process out null", [&] { return QZCMProcessInterleavedData(h, 1, 1, pixel, nullptr, 0, 0); }},
        {"planar handle 0", [&] { return QZCMProcessPlanarData(none, 1, 1, pixel, pixel, 0, 0, 0, 0); }},
        {"planar out null", [&] { return QZCMProcessPlanarData(h, 1, 1, pixel, nullptr, 0, 0, 0, 0); }},
    };
    // Every refused call must return 1. Output bits and intent are still at their defaults, and no
    // curve was ever set, so channel 0 on both sides must stay empty.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 1) << c.what;
        const qrv::QZCMContext& ctx = e.context();
        EXPECT_EQ(ctx.inputBits, 16) << c.what;
        EXPECT_EQ(ctx.outputBits, 8) << c.what;
        EXPECT_EQ(ctx.intent, 0) << c.what;
        EXPECT_EQ(ctx.rebuild, 0) << c.what;
        EXPECT_EQ(ctx.tablesStale, 0) << c.what;
        EXPECT_EQ(ctx.inputSlots[0].entries.length, 0u) << c.what;
        EXPECT_EQ(ctx.outputSlots[0].entries.length, 0u) << c.what;
    }
}

// rebuild starts at 1, so the first processing call builds the transform; no lookup table exists
// before then.
TEST(QrvEngine, CreateStartsWithTheDocumentedSettings)
{
    Engine e;
    ASSERT_NE(e.handle(), 0);
    const qrv::QZCMContext& c = e.context();
    EXPECT_EQ(c.inputBits, 8);
    EXPECT_EQ(c.outputBits, 8);
    EXPECT_EQ(c.intent, 0);
    EXPECT_EQ(c.proofMode, 1);
    EXPECT_EQ(c.rebuild, 1);
    EXPECT_EQ(c.tablesStale, 0);
    EXPECT_EQ(c.transform.lut, nullptr);
}

// Bit sizes and curves mark only the channel tables stale, while intent, proof mode and a profile
// block force a whole rebuild. Build after each case clears both flags so the next case starts
// clean.
TEST(QrvEngine, SettersStoreAndMarkWhatIsStale)
{
    Engine e;
    const std::vector<uint8_t> rgb = RgbMatrixProfile().Build();
    ASSERT_EQ(e.SetProfiles(rgb, rgb), 0);
    ASSERT_EQ(e.Build(), 0);
    struct Case {
        const char* what;
        std::function<QZCMResult()> call;
        bool rebuild, tables;
    } cases[] = {
        {"input bits 8", [&] { return QZCMSetInputBitSize(e, 8); }, false, true},
        {"output bits 16", [&] { return QZCMSetOutputBitSize(e, 16); }, false, true},
        {"intent 4", [&] { return QZCMSetIntent(e, 4); }, true, false},
        {"intent 0", [&] { return QZCMSetIntent(e, 0); }, true, false},
        {"proof mode 0", [&] { return QZCMSetProofMode(e, 0); }, true, false},
        {"proof mode -7", [&] { return QZCMSetProofMode(e, -7); }, true, false},
        {"input block", [&] { return QZCMSetInputProfile(e, rgb.data(), uint32_t(rgb.size())); }, true, false},
        {"curve", [&] { return QZCMSetOutputLUT(e, 0, 0, 1, nullptr, 0, 0, 0); }, false, true},
    };
    // "input bits 8" repeats the default and still marks tables stale; the later test shows such a
    // call then builds no tables.
    for (const Case& c : cases) {
        ASSERT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(e.context().rebuild != 0, c.rebuild) << c.what;
        EXPECT_EQ(e.context().tablesStale != 0, c.tables) << c.what;
        ASSERT_EQ(e.Build(), 0) << c.what;
        EXPECT_EQ(e.context().rebuild, 0);
        EXPECT_EQ(e.context().tablesStale, 0);
    }
    // The proof mode is stored as given, -7 included.
    EXPECT_EQ(e.context().proofMode, -7);
}

// The shared colour engine sets its curves again before every run, for each
// new filter and file: what comes back unchanged builds no channel tables,
// and the pixels are those of a context given the same settings afresh.
TEST(QrvEngine, ChannelTablesAreBuiltAgainOnlyWhenTheirSettingsChange)
{
    const std::vector<uint8_t> in = WideRgbProfile().Build();
    const std::vector<uint8_t> out = NarrowRgbProfile().Build();
    std::vector<unsigned short> curve(256), other(256);
    // curve squares its input (128 gives 16384 / 255 = 64), and other inverts it, so the two
    // curves differ on every channel.
    for (int i = 0; i < 256; ++i) {
        curve[i] = static_cast<unsigned short>(i * i / 255);
        other[i] = static_cast<unsigned short>(255 - i);
    }
    const unsigned short* c = curve.data();
    const unsigned short* o = other.data();
    using Call = std::function<QZCMResult(QZCMHandle)>;
    // Mask 15 with null curves empties all four slots on both sides; the first nonzero result is
    // returned.
    const Call noCurves = [](QZCMHandle h) {
        const QZCMResult r = QZCMSetInputLUT(h, 0, 0, 15, nullptr, nullptr, nullptr, nullptr);
        return r ? r : QZCMSetOutputLUT(h, 0, 0, 15, nullptr, nullptr, nullptr, nullptr);
    };
    // 8-bit curves on channels 0 to 2 and none on channel 3.
    const Call outputCurve = [c](QZCMHandle h) { return QZCMSetOutputLUT(h, 8, 8, 15, c, c, c, nullptr); };
    // builds is the expected rise in tableBuilds over one setter call and one processing call. The
    // cases run in order, so each expectation depends on the state earlier cases left: "merged
    // again" builds nothing because mode and entries match, while a change of the output value
    // range from 8 to 9 bits does build.
    const struct {
        const char* what;
        Call call;
        uint32_t builds;
    } cases[] = {
        {"no curves, as made", noCurves, 0},
        {"an output curve", outputCurve, 1},
        {"the same output curve", outputCurve, 0},
        {"another curve on one channel",
         [o, c](QZCMHandle h) { return QZCMSetOutputLUT(h, 8, 8, 15, c, o, c, nullptr); }, 1},
        {"the first again", outputCurve, 1},
        {"merged instead of set", [c](QZCMHandle h) { return QZCMMergeOutputLUT(h, 8, 8, 15, c, c, c, nullptr); }, 1},
        {"merged again", [c](QZCMHandle h) { return QZCMMergeOutputLUT(h, 8, 8, 15, c, c, c, nullptr); }, 0},
        {"the curve's value range", [c](QZCMHandle h) { return QZCMMergeOutputLUT(h, 8, 9, 15, c, c, c, nullptr); }, 1},
        {"input bits 8 again", [](QZCMHandle h) { return QZCMSetInputBitSize(h, 8); }, 0},
        {"input bits 16", [](QZCMHandle h) { return QZCMSetInputBitSize(h, 16); }, 1},
        {"an input curve", [o](QZCMHandle h) { return QZCMSetInputLUT(h, 8, 16, 1, o, 0, 0, 0); }, 1},
        {"the same input curve", [o](QZCMHandle h) { return QZCMSetInputLUT(h, 8, 16, 1, o, 0, 0, 0); }, 0},
        {"the intent: a whole build", [](QZCMHandle h) { return QZCMSetIntent(h, 1); }, 1},
        {"the same curves after it", [o](QZCMHandle h) { return QZCMSetInputLUT(h, 8, 16, 1, o, 0, 0, 0); }, 0},
        {"no curves", noCurves, 1},
    };
    Engine e;
    ASSERT_EQ(e.SetProfiles(in, out), 0);
    ASSERT_EQ(e.Build(), 0);
    // The initial Build counts as one table build.
    EXPECT_EQ(e.context().tableBuilds, 1u);
    // made collects every call so far, so a fresh context can be given the same settings from
    // scratch.
    std::vector<const Call*> made;
    for (const auto& step : cases) {
        SCOPED_TRACE(step.what);
        const uint32_t before = e.context().tableBuilds;
        ASSERT_EQ(step.call(e), 0);
        made.push_back(&step.call);
        // The source holds 64 pixels of 3 channels at two bytes each, enough for the 16-bit input
        // cases. The output stays at the default 8 bits, one byte per channel.
        std::vector<uint8_t> source(64 * 3 * 2), converted(64 * 3), expected(64 * 3);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<uint8_t>(i * 37 + 11);
        ASSERT_EQ(QZCMProcessInterleavedData(e, 64, 1, source.data(), converted.data(), 0, 0), 0);
        // Tables are built lazily, so the difference covers both the setter and the processing
        // call.
        EXPECT_EQ(e.context().tableBuilds - before, step.builds);
        Engine fresh;
        ASSERT_EQ(fresh.SetProfiles(in, out), 0);
        // The fresh context receives the whole sequence with no processing in between, so equal
        // pixels show that the reused tables were not out of date.
        for (const Call* call : made)
            ASSERT_EQ((*call)(fresh), 0);
        ASSERT_EQ(QZCMProcessInterleavedData(fresh, 64, 1, source.data(), expected.data(), 0, 0), 0);
        EXPECT_EQ(converted, expected);
    }
}

TEST(QrvEngine, DestroyedHandleIsRefused)
{
    // After one destroy, the handle is refused both by Destroy and by a setter, and a new context
    // gets a different handle.
    QZCMHandle h = 0;
    ASSERT_EQ(QZCMCreate(&h), 0);
    ASSERT_EQ(QZCMDestroy(h), 0);
    EXPECT_EQ(QZCMDestroy(h), 1);
    EXPECT_EQ(QZCMSetIntent(h, 1), 1);
    QZCMHandle other = 0;
    ASSERT_EQ(QZCMCreate(&other), 0);
    EXPECT_NE(other, h);
    EXPECT_EQ(QZCMDestroy(other), 0);
}

// A long-running program makes and destroys contexts without end: the table
// stays as large as the most contexts alive at once (and a slot for each one
// retired after 32767 uses), and every handle of a destroyed context stays
// refused while its slot serves newer ones.
TEST(QrvEngine, MadeAndDestroyedManyTimesTheTableStaysSmallAndStaleHandlesStayRefused)
{
    const size_t before = qrv::ContextTableSize();
    QZCMHandle kept = 0;
    ASSERT_EQ(QZCMCreate(&kept), 0);
    std::vector<QZCMHandle> stale;
    // More makes than the table has slots (65535): only reuse lets them all succeed.
    for (int i = 0; i < 40000; ++i) {
        QZCMHandle pair[2] = {};
        ASSERT_EQ(QZCMCreate(&pair[0]), 0) << i;
        ASSERT_EQ(QZCMCreate(&pair[1]), 0) << i;
        ASSERT_GT(pair[0], 0);
        ASSERT_EQ(QZCMDestroy(pair[0]), 0);
        ASSERT_EQ(QZCMDestroy(pair[1]), 0);
        // Keeps handles from every thousandth round and from the last nine rounds, 98 in all, to
        // check both old and recent reuse.
        if (i % 1000 == 0 || i > 39990)
            stale.insert(stale.end(), pair, pair + 2);
    }
    // kept, the pair's two slots, and one more for each retired.
    EXPECT_LE(qrv::ContextTableSize(), before + 5);
    // Each collected handle is refused, although its slot now serves newer contexts.
    for (QZCMHandle h : stale) {
        EXPECT_EQ(QZCMSetIntent(h, 1), 1) << h;
        EXPECT_EQ(QZCMDestroy(h), 1) << h;
    }
    // The context alive all along keeps its handle.
    EXPECT_EQ(QZCMSetIntent(kept, 1), 0);
    EXPECT_EQ(QZCMDestroy(kept), 0);
    EXPECT_EQ(QZCMDestroy(kept), 1);
}

// A batch checking one carried profile a file makes and destroys one context
// again and again in the same slot. Past the generations a handle can name,
// the first handle must still not reach the context living there.
TEST(QrvEngine, AStaleHandleNeverReachesALiveContextHoweverOftenItsSlotIsReused)
{
    QZCMHandle first = 0;
    ASSERT_EQ(QZCMCreate(&first), 0);
    ASSERT_EQ(QZCMDestroy(first), 0);
    const size_t before = qrv::ContextTableSize();
    // The loop runs 2^15 + 100 times, past the 32767 uses after which a slot is retired. The
    // checks run in every round, so a handle that came back at any round would fail at once.
    QZCMHandle previous = first;
    for (int i = 0; i < (1 << 15) + 100; ++i) {
        QZCMHandle h = 0;
        ASSERT_EQ(QZCMCreate(&h), 0) << i;
        ASSERT_GT(h, 0) << i;
        ASSERT_NE(h, first) << i;
        ASSERT_NE(h, previous) << i;
        ASSERT_EQ(QZCMSetIntent(first, 1), 1) << i;
        ASSERT_EQ(QZCMDestroy(first), 1) << i;
        ASSERT_EQ(QZCMSetIntent(h, 1), 0) << i;
        ASSERT_EQ(QZCMDestroy(h), 0) << i;
        previous = h;
    }
    // At most one slot is added: the replacement for the retired one.
    EXPECT_LE(qrv::ContextTableSize(), before + 1);
}

TEST(QrvEngine, ProfileFilesAreReadAtTheProcessingCall)
{
    const std::vector<uint8_t> rgb = RgbMatrixProfile().Build();
    const std::string good = ScratchPath("good.icc");
    const std::string empty = ScratchPath("empty.icc");
    const std::string missing = ScratchPath("no_such_profile.icc");
    WriteFile(good, rgb);
    WriteFile(empty, {});
    // Removing the file first makes sure the path really is missing.
    std::remove(missing.c_str());

    Engine e;
    ASSERT_EQ(QZCMSetInputProfile(e, missing.c_str()), 0);
    ASSERT_EQ(QZCMSetOutputProfile(e, good.c_str()), 0);
    // Setting a path reads nothing. Build opens the file, reports ENOENT and leaves rebuild set,
    // so the next call tries again.
    EXPECT_EQ(e.Build(), ENOENT);
    EXPECT_EQ(e.context().rebuild, 1);

    ASSERT_EQ(QZCMSetInputProfile(e, good.c_str()), 0);
    EXPECT_EQ(e.Build(), 0);

    // The same path again re-reads the file, which has changed meanwhile.
    WriteFile(good, {1, 2, 3});
    ASSERT_EQ(QZCMSetInputProfile(e, good.c_str()), 0);
    // Three bytes are too short for a profile, and so is an empty file; both are refused with 9.
    EXPECT_EQ(e.Build(), 9);

    ASSERT_EQ(QZCMSetInputProfile(e, empty.c_str()), 0);
    EXPECT_EQ(e.Build(), 9);
    std::remove(good.c_str());
    std::remove(empty.c_str());
}

TEST(QrvEngine, BlockIsPreferredToPathAndPathDiscardsBlock)
{
    const std::vector<uint8_t> rgb = RgbMatrixProfile().Build();
    const std::string missing = ScratchPath("missing_too.icc");
    std::remove(missing.c_str());
    Engine e;
    // The output side is a block throughout, so only the input side's source decides each result.
    ASSERT_EQ(QZCMSetOutputProfile(e, rgb.data(), uint32_t(rgb.size())), 0);
    ASSERT_EQ(QZCMSetInputProfile(e, missing.c_str()), 0);
    ASSERT_EQ(QZCMSetInputProfile(e, rgb.data(), uint32_t(rgb.size())), 0);
    EXPECT_EQ(e.Build(), 0) << "a block set after a path is used";
    ASSERT_EQ(QZCMSetInputProfile(e, missing.c_str()), 0);
    EXPECT_EQ(e.Build(), ENOENT) << "a path set after a block replaces it";
}

TEST(QrvEngine, SideWithoutAnyProfileFailsLikeAMissingFile)
{
    Engine e;
    const std::vector<uint8_t> rgb = RgbMatrixProfile().Build();
    ASSERT_EQ(QZCMSetInputProfile(e, rgb.data(), uint32_t(rgb.size())), 0);
    // No output profile was given, and that side fails with the same ENOENT as a missing file.
    EXPECT_EQ(e.Build(), ENOENT);
}

TEST(QrvEngine, EmptyProcessingCallStillBuildsAndReportsABadProfile)
{
    Engine e;
    std::vector<uint8_t> bad = RgbMatrixProfile().Build();
    // Byte 36 is the first byte of the header signature, so Parse refuses the profile. With zero
    // pixels or zero lines and null buffers, each processing call still builds and returns that 9.
    bad[36] = 'x';
    ASSERT_EQ(e.SetProfiles(bad, RgbMatrixProfile().Build()), 0);
    EXPECT_EQ(QZCMProcessInterleavedData(e, 0, 5, nullptr, nullptr, 0, 0), 9);
    EXPECT_EQ(QZCMProcessPlanarData(e, 5, 0, nullptr, nullptr, 0, 0, 0, 0), 9);
}

// The curves a, b and c go, in order, to the mask's set bits from lowest to highest: mask 5 puts a
// on channel 0 and b on channel 2, and mask 8 puts a on channel 3. A null fourth curve leaves
// channel 3 empty under mask 15.
TEST(QrvEngine, CurveTablesGoToTheChannelsOfTheMask)
{
    Engine e;
    const unsigned short a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {5, 6};
    struct Case {
        int32_t mask;
        uint16_t firstEntry[4];  // 0 = slot empty
    } cases[] = {
        {5, {1, 0, 3, 0}},
        {6, {0, 1, 3, 0}},
        {15, {1, 3, 5, 0}},
        {8, {0, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        // All four slots are emptied first, so entries from the previous case cannot remain.
        ASSERT_EQ(QZCMSetInputLUT(e, 1, 16, 15, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(QZCMSetInputLUT(e, 1, 16, k.mask, a, b, c, nullptr), 0);
        for (int ch = 0; ch < 4; ++ch) {
            const CountedBuffer& entries = e.context().inputSlots[ch].entries;
            if (k.firstEntry[ch] == 0) {
                EXPECT_EQ(entries.length, 0u) << "mask " << k.mask << " channel " << ch;
            } else {
                ASSERT_EQ(entries.length, 2u);
                EXPECT_EQ(qrv::CbAs<uint16_t>(entries)[0], k.firstEntry[ch]) << "mask " << k.mask;
            }
        }
    }
}

TEST(QrvEngine, NullCurveFreesEntriesAndKeepsTheNewBitsAndMode)
{
    Engine e;
    const unsigned short a[4] = {1, 2, 3, 4};
    // Merging stores the entries with mode 1. The Set call that follows with null curves empties
    // them but still stores its bit sizes and mode 0.
    ASSERT_EQ(QZCMMergeOutputLUT(e, 2, 12, 1, a, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(QZCMSetOutputLUT(e, 3, 9, 1, nullptr, nullptr, nullptr, nullptr), 0);
    const qrv::UserCurveSlot& s = e.context().outputSlots[0];
    EXPECT_EQ(s.entries.length, 0u);
    EXPECT_EQ(s.inBits, 3);
    EXPECT_EQ(s.outBits, 9);
    EXPECT_EQ(s.mode, 0);
}

TEST(QrvEngine, CurveAllocationFailureStopsAtThatChannel)
{
    Engine e;
    const unsigned short a[2] = {1, 2};
    ASSERT_EQ(QZCMSetInputLUT(e, 1, 16, 15, a, a, a, a), 0);
    // 256 entries outgrow each slot's block: channel 0 gets a new one, the
    // allocation for channel 1 fails.
    std::vector<unsigned short> big(256, 7);
    // With the countdown at 1, channel 0's allocation succeeds and channel 1's fails. Channel 1
    // has already taken the new bits and mode but keeps no entries, channels 2 and 3 keep their
    // old curves, and tablesStale is set even though the call failed.
    qrv::gFailAllocationCountdown = 1;
    EXPECT_EQ(QZCMMergeInputLUT(e, 8, 16, 15, big.data(), big.data(), big.data(), big.data()), 2);
    // Resets the countdown so later allocations in the test run normally.
    qrv::gFailAllocationCountdown = -1;
    const qrv::QZCMContext& c = e.context();
    EXPECT_EQ(c.inputSlots[0].entries.length, 256u);
    EXPECT_EQ(c.inputSlots[1].entries.length, 0u);
    EXPECT_EQ(c.inputSlots[1].mode, 1);
    EXPECT_EQ(c.inputSlots[1].inBits, 8);
    EXPECT_EQ(c.inputSlots[2].entries.length, 2u) << "later channels are not touched";
    EXPECT_EQ(c.inputSlots[2].mode, 0);
    EXPECT_EQ(c.tablesStale, 1);
}

}  // namespace
