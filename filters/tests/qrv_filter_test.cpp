/*
 * Drives CVorlatFilterQRV and CVorlatFilterQRVEngine against FakeEngine, whose static functions
 * log each call as a string in one shared list and copy pixels through. SetUp installs them in the
 * KolvexQrv() table and writes two RGB profile files and a 146 x 73 RGB 8 source; TearDown
 * restores the default table. Tests build engines, connect filters and lock tiles, then compare
 * the call log, the engine's change counter, the errors returned and the reported colour spaces.
 * Others check profile reading directly (short reads, oversized files, profiles given as bytes)
 * and how Pointer holders, filter users and an IMgr share an engine's lifetime.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>

#include "kolvex_test_util.h"
#include "filters/qrv_functions_impl.h"
#include "port/tests/short_reads.h"

using namespace kolvex_test;

namespace {

// A colour engine that records its calls and copies pixels through unchanged.
struct FakeEngine {
    // One log for every fake call, kept in a function-local static that all tests share; SetUp
    // clears it.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    // Result the fake returns from Intent; a test sets it nonzero to make the engine refuse the
    // intent, and SetUp puts it back to 0.
    static QZCMResult& FailIntent()
    {
        static QZCMResult fail = 0;
        return fail;
    }
    static QZCMResult Create(QZCMHandle* h)
    {
        Calls().push_back("create");
        *h = 7;
        return 0;
    }
    static QZCMResult Destroy(QZCMHandle) { Calls().push_back("destroy"); return 0; }
    static QZCMResult InProfile(QZCMHandle, const char* p) { Calls().push_back(std::string("in:") + p); return 0; }
    static QZCMResult OutProfile(QZCMHandle, const char* p) { Calls().push_back(std::string("out:") + p); return 0; }
    static QZCMResult InBytes(QZCMHandle, const void* data, uint32_t bytes)
    {
        // Logs the byte count, then the data read as C text up to its first zero byte: the carried
        // profile below, which starts with "carried" and a zero, is logged as
        // "inbytes:200:carried".
        Calls().push_back("inbytes:" + std::to_string(bytes) + ":" + static_cast<const char*>(data));
        return 0;
    }
    static QZCMResult InBits(QZCMHandle, int32_t b) { Calls().push_back("inbits:" + std::to_string(b)); return 0; }
    static QZCMResult OutBits(QZCMHandle, int32_t b) { Calls().push_back("outbits:" + std::to_string(b)); return 0; }
    static QZCMResult Intent(QZCMHandle, int32_t i)
    {
        Calls().push_back("intent:" + std::to_string(i));
        return FailIntent();
    }
    static QZCMResult Proof(QZCMHandle, int32_t m) { Calls().push_back("proof:" + std::to_string(m)); return 0; }
    // Logs a table load as name:mask followed by :t when a first table is given and :- when it is
    // null, so "mergein:15:-" is a merge with mask 15 and no tables.
    static QZCMResult Lut(const char* name, int32_t mask, const unsigned short* t0)
    {
        Calls().push_back(std::string(name) + ":" + std::to_string(mask) + (t0 ? ":t" : ":-"));
        return 0;
    }
    // The four table loaders record only the mask and whether the first table is present; their
    // other arguments are ignored.
    static QZCMResult SetIn(QZCMHandle, int32_t, int32_t, int32_t m, const unsigned short* a, const unsigned short*,
                            const unsigned short*, const unsigned short*)
    {
        return Lut("setin", m, a);
    }
    static QZCMResult SetOut(QZCMHandle, int32_t, int32_t, int32_t m, const unsigned short* a, const unsigned short*,
                             const unsigned short*, const unsigned short*)
    {
        return Lut("setout", m, a);
    }
    static QZCMResult MergeIn(QZCMHandle, int32_t, int32_t, int32_t m, const unsigned short* a,
                              const unsigned short*, const unsigned short*, const unsigned short*)
    {
        return Lut("mergein", m, a);
    }
    static QZCMResult MergeOut(QZCMHandle, int32_t, int32_t, int32_t m, const unsigned short* a,
                               const unsigned short*, const unsigned short*, const unsigned short*)
    {
        return Lut("mergeout", m, a);
    }
    // Copies pixels * 3 bytes of each line using the two line strides, so output equals input only
    // for 3-byte pixels such as the RGB 8 source.
    static QZCMResult Process(QZCMHandle, int32_t pixels, int32_t lines, const void* in, void* out, int32_t inLine,
                              int32_t outLine)
    {
        Calls().push_back("process");
        for (int32_t y = 0; y < lines; ++y)
            std::memcpy(static_cast<uint8_t*>(out) + y * outLine, static_cast<const uint8_t*>(in) + y * inLine,
                        static_cast<size_t>(pixels) * 3);
        return 0;
    }
};

// Writes a file that has a profile header naming a colour space.
std::string ProfileFile(const std::string& stem, const char signature[5], size_t bytes = 128)
{
    // Zero-filled file of the given size with the 4-character signature at byte 16, the colour
    // space field of an ICC header; files under 20 bytes get no signature.
    const std::string path = ScratchPath(stem) + ".icc";
    std::vector<char> data(bytes, 0);
    if (bytes >= 20)
        std::memcpy(data.data() + 16, signature, 4);
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    return path;
}

class QrvFakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaces the engine's function table with the fakes; the order must follow the fields of
        // KolvexQrvFunctions, and TearDown restores KolvexQrvDefaults.
        KolvexQrv() = KolvexQrvFunctions{FakeEngine::Create,  FakeEngine::Destroy, FakeEngine::InProfile,
                                         FakeEngine::OutProfile, FakeEngine::InBits, FakeEngine::OutBits,
                                         FakeEngine::Intent,  FakeEngine::Proof,   FakeEngine::SetIn,
                                         FakeEngine::SetOut,  FakeEngine::MergeIn, FakeEngine::MergeOut,
                                         FakeEngine::Process, FakeEngine::InBytes};
        FakeEngine::Calls().clear();
        FakeEngine::FailIntent() = 0;
        manager = MakeManager(16384);
        // Two different files, both with an RGB signature, so the log tells input from output.
        rgbIn = ProfileFile("in", "RGB ");
        rgbOut = ProfileFile("out", "RGB ");
        // RGB 8 in 16384-byte tiles: side 73, so 146 x 73 is two source cells.
        source = MakeImage(manager, 32, 146, 73, Pattern(146 * 73 * 3));
    }
    void TearDown() override
    {
        // Source first, then its manager, then the default function table.
        source->Destroy();
        manager->Destroy();
        KolvexQrv() = KolvexQrvDefaults();
    }
    CVorlatFilterQRVEngine* MakeEngine()
    {
        // The caller owns the engine: tests delete it, or let a threshold of 0 delete it with its
        // last user. SetBitsPerComponent's first argument is false for the input side and true for
        // the output side.
        CVorlatFilterQRVEngine* engine = new CVorlatFilterQRVEngine;
        EXPECT_EQ(Deepest(engine->SetProfiles(FileName(rgbIn), FileName(rgbOut))), 0);
        engine->SetBitsPerComponent(false, 8);
        engine->SetBitsPerComponent(true, 8);
        engine->SetRenderingIntent(1);
        return engine;
    }
    void LockOnce(CVorlatFilterQRV& filter, int32_t column, int32_t row)
    {
        void* data = nullptr;
        // Locks and unlocks one tile; both steps must return no error.
        EXPECT_EQ(Deepest(filter.LockTile(&data, column, row, nullptr)), 0);
        EXPECT_EQ(Deepest(filter.UnlockTile(column, row)), 0);
    }
    size_t Count(const std::string& call) const
    {
        // Counts exact matches in the log, not prefixes.
        return static_cast<size_t>(std::count(FakeEngine::Calls().begin(), FakeEngine::Calls().end(), call));
    }

    IVorlatManager* manager = nullptr;
    IVorlatImage* source = nullptr;
    std::string rgbIn, rgbOut;
};

TEST_F(QrvFakeTest, EngineIsSetUpInTheFixedOrderThenOneProcessCallPerSourceCell)
{
    CVorlatFilterQRVEngine* engine = MakeEngine();
    // Threshold 0: the engine goes once its last user lets go, so this test never deletes it.
    engine->SetAutoDeleteThreshold(0);
    {
        CVorlatFilterQRV filter(manager);
        KOLVEX_OK(VorlatDataConnect(source, &filter));
        KOLVEX_OK(filter.SetQRVEngine(engine, false));
        LockOnce(filter, 0, 0);
        // Without SetProofMode the engine passes proof 1; profiles, depths, intent and proof all
        // precede the table merges, and the source cell's pixels go through one Process call.
        const std::vector<std::string> expected = {
            "create", "in:" + rgbIn, "out:" + rgbOut, "inbits:8", "outbits:8", "intent:1", "proof:1",
            "mergein:15:-", "mergeout:15:-", "process"};
        EXPECT_EQ(FakeEngine::Calls(), expected);
        // Tile (1, 0) is the second 73-pixel source cell: one more Process and no second merge.
        LockOnce(filter, 1, 0);
        EXPECT_EQ(Count("process"), 2u);
        EXPECT_EQ(Count("mergein:15:-"), 1u);  // no reload between tiles of one filter
    }
    // The filter held the last reference; with threshold 0 the engine went with it.
    EXPECT_EQ(FakeEngine::Calls().back(), "destroy");
}

TEST_F(QrvFakeTest, OneOutputTileOverTwoSourceCellsProcessesEachCell)
{
    // 65536-byte tiles give an output side of 147, wider than the 146-pixel source, so tile (0, 0)
    // spans both 73-pixel source cells.
    IVorlatManager* big = MakeManager(65536);
    CVorlatFilterQRVEngine* engine = MakeEngine();
    {
        CVorlatFilterQRV filter(big);
        KOLVEX_OK(VorlatDataConnect(source, &filter));
        KOLVEX_OK(filter.SetQRVEngine(engine, false));
        LockOnce(filter, 0, 0);  // side 147 in the big manager: covers both source cells
        EXPECT_EQ(Count("process"), 2u);
        // Detaches before the delete below: no threshold was set, so the engine outlives the
        // filter and is deleted by hand.
        KOLVEX_OK(filter.SetQRVEngine(nullptr, false));
    }
    delete engine;
    big->Destroy();
}

TEST_F(QrvFakeTest, FiltersSharingAnEngineReloadOnlyWhenTheySwitch)
{
    CVorlatFilterQRVEngine* engine = MakeEngine();
    CVorlatFilterQRV a(manager), b(manager);
    // curve is all zeros; b's non-null first table is what turns its loads into "mergein:15:t".
    std::vector<uint16_t> curve(256);
    const uint16_t* tables[] = {curve.data(), curve.data(), curve.data()};
    KOLVEX_OK(b.SetLUT(false, true, tables, 8, 8, 3, false));
    // Both filters use the same source and engine, which then counts two users.
    for (CVorlatFilterQRV* f : {&a, &b}) {
        // A chain may give back the source rows a run has passed.
        EXPECT_EQ(VorlatGetFilterSourceReach(f), 0);
        KOLVEX_OK(VorlatDataConnect(source, f));
        KOLVEX_OK(f->SetQRVEngine(engine, false));
    }
    EXPECT_EQ(engine->GetUserCount(), 2);
    LockOnce(a, 0, 0);
    LockOnce(a, 1, 0);
    LockOnce(b, 0, 0);
    LockOnce(b, 1, 0);
    LockOnce(a, 0, 0);  // cached: nothing happens
    // Disabling and re-enabling a empties its cache, so the next lock of tile (0, 0) is processed
    // again.
    KOLVEX_OK(a.Enable(false, false));
    KOLVEX_OK(a.Enable(true, false));
    LockOnce(a, 0, 0);
    // Collects the table loads: a's first tile loads a's tables, b's first tile reloads b's, and
    // the lock after Enable off/on reloads a's, while the cached lock loads nothing; Process runs
    // 2 + 2 + 0 + 1 = 5 times.
    std::vector<std::string> loads;
    for (const std::string& call : FakeEngine::Calls()) {
        if (call.rfind("setin", 0) == 0 || call.rfind("mergein", 0) == 0)
            loads.push_back(call);
    }
    EXPECT_EQ(loads, std::vector<std::string>({"mergein:15:-", "mergein:15:t", "mergein:15:-"}));
    EXPECT_EQ(Count("process"), 5u);
    EXPECT_EQ(Count("create"), 1u);
    // Both filters detach before the engine, which has no threshold set, is deleted.
    KOLVEX_OK(a.SetQRVEngine(nullptr, false));
    KOLVEX_OK(b.SetQRVEngine(nullptr, false));
    delete engine;
}

TEST_F(QrvFakeTest, EngineSettingChangesEmptyTheCachesOfItsFilters)
{
    CVorlatFilterQRVEngine* engine = MakeEngine();
    CVorlatFilterQRV filter(manager);
    KOLVEX_OK(VorlatDataConnect(source, &filter));
    KOLVEX_OK(filter.SetQRVEngine(engine, false));
    LockOnce(filter, 0, 0);
    // Only the low 16 bits of the intent count: 0x10001 reads as 1, so the cached tile stays and
    // Process is not called again.
    KOLVEX_OK(engine->SetRenderingIntent(1 + 0x10000));  // the low 16 bits are the same
    LockOnce(filter, 0, 0);
    EXPECT_EQ(Count("process"), 1u);
    // A real change empties the filter's cache: the tile is processed again and intent 3 reaches
    // the engine.
    KOLVEX_OK(engine->SetRenderingIntent(3));
    LockOnce(filter, 0, 0);
    EXPECT_EQ(Count("process"), 2u);
    EXPECT_EQ(Count("intent:3"), 1u);
    // Settings are passed again before the next tile: a refusal is reported and retried.
    KOLVEX_OK(engine->SetProofMode(false));
    // Proof mode changes, then Intent is made to fail; since intent is passed before proof, the
    // failing lock never reaches Proof, which is why proof:0 is logged only once after the retry.
    FakeEngine::FailIntent() = 1;
    void* data = nullptr;
    IVorlatError* err = filter.LockTile(&data, 0, 0, nullptr);
    ASSERT_NE(err, nullptr);
    IVorlatError* deepest = err;
    // Walks to the innermost error by hand to read its source tag as well as its value; the caller
    // destroys the whole chain through err.
    while (deepest->Next())
        deepest = deepest->Next();
    // The innermost error is tagged with the engine's four-character code and carries the fake's
    // result 1.
    EXPECT_EQ(deepest->From(), VorlatFourCC("QZCM"));
    EXPECT_EQ(deepest->GetValue(), 1);
    err->Destroy();
    FakeEngine::FailIntent() = 0;
    LockOnce(filter, 0, 0);
    EXPECT_EQ(Count("proof:0"), 1u);
    KOLVEX_OK(filter.SetQRVEngine(nullptr, false));
    delete engine;
}

TEST_F(QrvFakeTest, SameProfilesByAnotherSpellingChangeNothing)
{
    CVorlatFilterQRVEngine engine;
    KOLVEX_OK(engine.SetProfiles(FileName(rgbIn), FileName(rgbOut)));
    const int32_t counter = engine.GetChangeCounter();
    // Another case, a "./" that folds away, and only the proof profile new: no change.
    std::string other = rgbOut;
    // Inserts "./" before the file name and upper-cases the whole path, giving another spelling of
    // the output file.
    other.insert(other.rfind('/') + 1, "./");
    for (char& c : other)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    KOLVEX_OK(engine.SetProfiles(FileName(rgbIn), FileName(other), FileName(ProfileFile("proof", "CMYK"))));
    EXPECT_EQ(engine.GetChangeCounter(), counter);
    // A file that does not exist fails with ENOENT.
    EXPECT_EQ(Deepest(engine.SetProfiles(FileName(rgbIn), FileName(ScratchPath("missing") + ".icc"))), ENOENT);
    char signature[4];
    int32_t channels = -1;
    // A 40-byte file holds the RGB signature at byte 16, yet is read without error as having no
    // colour space: zero signature and 0 channels.
    KOLVEX_OK(CVorlatFilterQRVEngine::ReadProfileInfo(FileName(ProfileFile("short", "RGB ", 40)), signature, &channels));
    EXPECT_EQ(channels, 0);
    EXPECT_EQ(std::string(signature, 4), std::string(4, '\0'));
    // An unknown signature is read without error but gives 0 channels.
    KOLVEX_OK(CVorlatFilterQRVEngine::ReadProfileInfo(FileName(ProfileFile("odd", "XYZW")), signature, &channels));
    EXPECT_EQ(channels, 0);
}

// The header is read from the whole profile: reads that give nothing (a
// failed read), end before the colour space or anywhere before the file's
// end refuse the file, and nothing is told of its colour space.
TEST_F(QrvFakeTest, AProfileWhoseReadsEndEarlyIsRefused)
{
    const std::string path = ProfileFile("ends", "CMYK", 8612);
    // Reads end at 0, 10, 100, 4000 and 8611 bytes, all before the 8612-byte end; each call must
    // fail and leave signature and channels as they were.
    for (const uint64_t readEnd : {uint64_t{0}, uint64_t{10}, uint64_t{100}, uint64_t{4000}, uint64_t{8611}}) {
        SCOPED_TRACE("reads end at " + std::to_string(readEnd));
        char signature[4] = {'-', '-', '-', '-'};
        int32_t channels = -1;
        {
            // The short reads last only for this block, so the checks after it run on the file as
            // it is.
            const port_test::ShortReads reads(path, readEnd);
            EXPECT_NE(Deepest(CVorlatFilterQRVEngine::ReadProfileInfo(FileName(path), signature, &channels)), 0);
        }
        EXPECT_EQ(channels, -1);
        EXPECT_EQ(std::string(signature, 4), "----");
        CVorlatFilterQRVEngine engine;
        {
            const port_test::ShortReads reads(path, readEnd);
            EXPECT_NE(Deepest(engine.SetProfiles(FileName(rgbIn), FileName(path))), 0);
        }
    }
    char signature[4];
    int32_t channels = -1;
    // Read in full, the same file gives CMYK and 4 channels.
    KOLVEX_OK(CVorlatFilterQRVEngine::ReadProfileInfo(FileName(path), signature, &channels));
    EXPECT_EQ(std::string(signature, 4), "CMYK");
    EXPECT_EQ(channels, 4);
}

// A profile path naming a file larger than any profile (a hole), or in the
// 32-bit program one larger than the process can hold, fails as too big,
// unread: nothing is told of its colour space and the engine is not set.
TEST_F(QrvFakeTest, AProfileLargerThanAnyIsRefusedUnread)
{
    const std::string path = ScratchPath("large") + ".icc";
    // One byte over kProfileFileMaxBytes, and with a 32-bit size_t also 3 << 30 bytes; both fail
    // with EFBIG.
    std::vector<uint64_t> sizes = {kProfileFileMaxBytes + 1};
    if (sizeof(size_t) == 4)
        sizes.push_back(uint64_t{3} << 30);
    for (const uint64_t size : sizes) {
        SCOPED_TRACE(size);
        // The same path is rewritten for each size and unlinked at the end.
        ASSERT_TRUE(port_test::WriteHollowFile(path, size));
        char signature[4] = {'-', '-', '-', '-'};
        int32_t channels = -1;
        EXPECT_EQ(Deepest(CVorlatFilterQRVEngine::ReadProfileInfo(FileName(path), signature, &channels)), EFBIG);
        EXPECT_EQ(channels, -1);
        EXPECT_EQ(std::string(signature, 4), "----");
        CVorlatFilterQRVEngine engine;
        // The too-large file is refused in either profile slot.
        EXPECT_EQ(Deepest(engine.SetProfiles(FileName(rgbIn), FileName(path))), EFBIG);
        EXPECT_EQ(Deepest(engine.SetProfiles(FileName(path), FileName(rgbOut))), EFBIG);
    }
    port::FileUnlink(path.c_str());
}

// The profile an image carries reaches the colour engine as its bytes, and
// the header is read from them as from a file; the same bytes again change
// nothing, other bytes or a file in their place are a new set-up.
TEST_F(QrvFakeTest, AnInputProfileGivenAsBytesReachesTheEngineAsBytes)
{
    // 200 bytes that start with "carried" and its zero byte, with an RGB signature at byte 16.
    std::vector<uint8_t> carried(200, 0);
    std::memcpy(carried.data(), "carried", 8);
    std::memcpy(carried.data() + 16, "RGB ", 4);
    CVorlatFilterQRVEngine* engine = MakeEngine();
    // Bytes in the input slot, the output file in both the output and proof slots.
    KOLVEX_OK(engine->SetProfiles(carried, FileName(rgbOut), FileName(rgbOut)));
    EXPECT_EQ(engine->GetInputProfileBytes(), carried);
    // input starts non-empty, so the empty path read back shows GetProfiles overwrote it.
    _VorlatFile input = FileName("stale"), output{};
    KOLVEX_OK(engine->GetProfiles(&input, &output, nullptr));
    EXPECT_STREQ(input.path, "");
    EXPECT_STREQ(output.path, rgbOut.c_str());
    char signature[4];
    int32_t channels = 0;
    // false asks for the input side, whose header is read from the carried bytes: RGB, 3 channels.
    KOLVEX_OK(engine->GetProfileInfo(false, signature, &channels));
    EXPECT_EQ(std::string(signature, 4), "RGB ");
    EXPECT_EQ(channels, 3);

    CVorlatFilterQRV filter(manager);
    KOLVEX_OK(VorlatDataConnect(source, &filter));
    KOLVEX_OK(filter.SetQRVEngine(engine, false));
    LockOnce(filter, 0, 0);
    // The input profile reaches the engine only as bytes; the input file path set by MakeEngine is
    // never passed.
    EXPECT_EQ(Count("inbytes:200:carried"), 1u);
    EXPECT_EQ(Count("in:" + rgbIn), 0u);

    int32_t counter = engine->GetChangeCounter();
    // Identical bytes leave the counter as it was; changing one byte raises it by one and the next
    // lock passes the new bytes.
    KOLVEX_OK(engine->SetProfiles(carried, FileName(rgbOut), FileName(rgbOut)));
    EXPECT_EQ(engine->GetChangeCounter(), counter);
    carried[0] = 'C';
    KOLVEX_OK(engine->SetProfiles(carried, FileName(rgbOut), FileName(rgbOut)));
    EXPECT_EQ(engine->GetChangeCounter(), ++counter);
    LockOnce(filter, 0, 0);
    EXPECT_EQ(Count("inbytes:200:Carried"), 1u);

    // Back to the file the engine had before: the bytes are gone.
    KOLVEX_OK(engine->SetProfiles(FileName(rgbIn), FileName(rgbOut)));
    // Back to a file: the counter rises by one again, the bytes are dropped and the next lock
    // passes the file path.
    EXPECT_EQ(engine->GetChangeCounter(), ++counter);
    EXPECT_TRUE(engine->GetInputProfileBytes().empty());
    LockOnce(filter, 0, 0);
    EXPECT_EQ(Count("in:" + rgbIn), 1u);
    KOLVEX_OK(filter.SetQRVEngine(nullptr, false));
    delete engine;
}

TEST_F(QrvFakeTest, FilteredColorSpaceFollowsTheOutputProfileAndBits)
{
    // Output signature and output depth with the colour space the filter must report; 0 marks a
    // pair for which GetColorSpace must fail with kKolvexBadDestinationSpace instead.
    struct Case {
        const char* signature;
        int32_t bits, colorSpace;
    } cases[] = {{"RGB ", 16, 33}, {"RGB ", 8, 32}, {"CMYK", 16, 0}, {"CMYK", 8, 34}, {"GRAY", 16, 3},
                 {"Lab ", 16, 36}, {"Lab ", 8, 0},  {"Lch ", 8, 39},  {"RGB ", 12, 0}};
    for (const Case& c : cases) {
        CVorlatFilterQRVEngine* engine = new CVorlatFilterQRVEngine;
        KOLVEX_OK(engine->SetProfiles(FileName(rgbIn), FileName(ProfileFile("o", c.signature))));
        engine->SetBitsPerComponent(true, c.bits);
        engine->SetBitsPerComponent(false, 8);
        CVorlatFilterQRV filter(manager);
        KOLVEX_OK(VorlatDataConnect(source, &filter));
        KOLVEX_OK(filter.SetQRVEngine(engine, false));
        int32_t space = -1;
        const std::string text = DeepestText(filter.GetColorSpace(&space));
        if (c.colorSpace)
            EXPECT_EQ(space, c.colorSpace) << c.signature << c.bits;
        else
            EXPECT_EQ(text, kKolvexBadDestinationSpace) << c.signature << c.bits;
        KOLVEX_OK(filter.SetQRVEngine(nullptr, false));
        delete engine;
    }
}

TEST_F(QrvFakeTest, PixelSizesMustMatchTheEngineSides)
{
    CVorlatFilterQRVEngine* engine = new CVorlatFilterQRVEngine;
    // A GRAY input profile against the RGB 8 source: the lock below fails with
    // kKolvexBadSourceSpace before any Process call.
    KOLVEX_OK(engine->SetProfiles(FileName(ProfileFile("g", "GRAY")), FileName(rgbOut)));
    engine->SetBitsPerComponent(false, 8);
    engine->SetBitsPerComponent(true, 8);
    CVorlatFilterQRV filter(manager);
    KOLVEX_OK(VorlatDataConnect(source, &filter));
    KOLVEX_OK(filter.SetQRVEngine(engine, false));
    void* data = nullptr;
    EXPECT_EQ(DeepestText(filter.LockTile(&data, 0, 0, nullptr)), kKolvexBadSourceSpace);
    EXPECT_EQ(Count("process"), 0u);
    KOLVEX_OK(filter.SetQRVEngine(nullptr, false));
    // Without an engine there is no output layout at all.
    EXPECT_EQ(DeepestText(filter.LockTile(&data, 0, 0, nullptr)), kKolvexBadDestinationSpace);
    IVorlatTile* tile = nullptr;
    KOLVEX_OK(source->GetTile(&tile, 0, 0));
    // GenerateTile on a source tile fails the same way once no engine is attached.
    EXPECT_EQ(DeepestText(filter.GenerateTile(tile, nullptr, 0)), kKolvexBadDestinationSpace);
    delete engine;
}

// Records each reference count the engine reports to its manager.
class CountingManager : public CVorlatFilterQRVEngine::IMgr {
public:
    void ReferenceCountChanged(CVorlatFilterQRVEngine*, int32_t references) override { counts.push_back(references); }
    std::vector<int32_t> counts;
};

TEST_F(QrvFakeTest, HoldersDecideTheEnginesLifetime)
{
    CountingManager pool;
    CVorlatFilterQRVEngine* managed = new CVorlatFilterQRVEngine;
    managed->SetManager(&pool);
    {
        // Two Pointer holders and one filter user make the reported counts 1, 2 and 3; setting the
        // same engine again changes neither.
        CVorlatFilterQRVEngine::Pointer first(managed), second(managed);
        CVorlatFilterQRV filter(manager);
        KOLVEX_OK(filter.SetQRVEngine(managed, false));
        KOLVEX_OK(filter.SetQRVEngine(managed, false));  // same engine: users stay one, holders untouched
        EXPECT_EQ(managed->GetUserCount(), 1);
        EXPECT_EQ(pool.counts, std::vector<int32_t>({1, 2, 3}));
    }
    EXPECT_EQ(pool.counts.back(), 0);  // told, and the engine stays for the pool to decide
    // late is copied from a holder that then goes away; deleting the engine must clear late as
    // well.
    CVorlatFilterQRVEngine::Pointer late;
    {
        CVorlatFilterQRVEngine::Pointer held(managed);
        late = held;
    }
    delete managed;  // the pool deletes it: every holder forgets it
    EXPECT_EQ(late.Get(), nullptr);
}

} // namespace
