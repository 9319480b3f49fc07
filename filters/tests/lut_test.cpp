/*
 * Checks CVorlatFilterLut by connecting it to a source image in a manager with 16384-byte tiles,
 * setting tables through SetLUT and comparing the bytes read back through the filter with the
 * expected pixels. Null tables must pass pixels through, 8-bit tables must reach 16-bit samples,
 * tables that map each value to itself must leave bytes unchanged while one changed entry must
 * not, and unusable layouts must fail at LockTile rather than at SetLUT. Refused SetLUT sizes must
 * keep the tables already set. Tests destroy their source image before TearDown destroys the
 * manager.
 */
#include "kolvex_test_util.h"

using namespace kolvex_test;

namespace {

class LutTest : public ::testing::Test {
protected:
    // Each test gets its own manager; 16384 is the tile size in bytes, which for 3-byte pixels
    // gives tiles 73 pixels on a side.
    void SetUp() override { manager = MakeManager(16384); }
    void TearDown() override { manager->Destroy(); }
    IVorlatManager* manager = nullptr;
};

TEST_F(LutTest, DefaultTablesAreTheIdentity)
{
    const std::vector<uint8_t> pixels = Pattern(90 * 80 * 3);
    IVorlatImage* source = MakeImage(manager, 32, 90, 80, pixels);
    CVorlatFilterLut lut(manager);
    // A chain may give back the source rows a run has passed.
    EXPECT_EQ(VorlatGetFilterSourceReach(&lut), 0);
    KOLVEX_OK(VorlatDataConnect(source, &lut));
    // Null tables with 8/8/3 requested: GetLUTInfo below reports 1-bit in, 1-bit out and four
    // tables, so the requested sizes are not kept when no tables are given.
    KOLVEX_OK(lut.SetLUT(nullptr, 8, 8, 3, false));
    int32_t inBits = 0, outBits = 0, count = 0;
    KOLVEX_OK(lut.GetLUTInfo(&inBits, &outBits, &count));
    EXPECT_EQ(inBits, 1);
    EXPECT_EQ(outBits, 1);
    EXPECT_EQ(count, 4);
    // With those defaults the 90 x 80 RGB 8 source comes back byte for byte.
    EXPECT_EQ(ReadAll(&lut), pixels);
    source->Destroy();
}

TEST_F(LutTest, EightBitTablesReachSixteenBitPixelsByInterpolationAndReplication)
{
    // A table that inverts: entry k = 255 - k.
    std::vector<uint16_t> invert(256);
    for (int k = 0; k < 256; ++k)
        invert[k] = static_cast<uint16_t>(255 - k);
    const uint16_t* tables[] = {invert.data(), invert.data(), invert.data()};
    std::vector<uint8_t> packed;
    // Six 16-bit samples written little-endian make the two 3-channel pixels of the 2 x 1 colour
    // space 33 image below; only the first four samples are checked.
    for (uint16_t w : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x8000}, uint16_t{257}, uint16_t{1}, uint16_t{0x1234}}) {
        packed.push_back(static_cast<uint8_t>(w));
        packed.push_back(static_cast<uint8_t>(w >> 8));
    }
    IVorlatImage* source = MakeImage(manager, 33, 2, 1, packed);
    CVorlatFilterLut lut(manager);
    KOLVEX_OK(VorlatDataConnect(source, &lut));
    KOLVEX_OK(lut.SetLUT(tables, 8, 8, 3, false));
    const std::vector<uint8_t> out = ReadAll(&lut);
    // Reassembles output sample i from its two little-endian bytes.
    auto word = [&](int i) { return out[2 * i] | (out[2 * i + 1] << 8); };
    // 255 -> 65535 and 0 -> 0 by bit replication; between stored entries linear.
    EXPECT_EQ(word(0), 65535);
    EXPECT_EQ(word(1), 0);
    // Position 0x8000 * 255 / 65535 = 127.5: halfway between 128 and 127, replicated.
    EXPECT_EQ(word(2), (0x8080 + 0x7F7F) / 2);
    // 257 lands at position 257 * 255 / 65535 = 1 exactly, so entry 1 (value 254) is used without
    // blending and replicated to 0xFEFE.
    EXPECT_EQ(word(3), 0xFEFE);
    source->Destroy();
}

// Tables that map every value to itself leave the bytes as they are, however
// they reach the pixels' depth; one bent entry in any channel the pixels have
// maps them all again, also after straight tables were used.
TEST_F(LutTest, StraightTablesCopyAndOneBentEntryMapsAgain)
{
    // straight8 and straight16 map every value to itself; bent16 differs only in sending 40000 to
    // 40001.
    std::vector<uint16_t> straight8(256), straight16(65536), bent16(65536);
    for (uint32_t k = 0; k < 65536; ++k) {
        straight16[k] = static_cast<uint16_t>(k);
        bent16[k] = static_cast<uint16_t>(k == 40000 ? 40001 : k);
        if (k < 256)
            straight8[k] = static_cast<uint16_t>(k);
    }
    // 256 x 256 pixels of 16-bit RGB in which each channel takes every value.
    std::vector<uint8_t> pixels;
    for (uint32_t k = 0; k < 65536; ++k)
        for (uint32_t c = 0; c < 3; ++c) {
            // Channel 0 is k, channel 1 is 40503k + 12345 and channel 2 is 9973k + 24690, all
            // modulo 65536; multiplying by an odd number is a bijection modulo 2^16, so over the
            // 65536 pixels each channel takes every value exactly once and exactly one pixel per
            // channel holds 40000.
            const uint16_t v = static_cast<uint16_t>(k * (c == 0 ? 1 : c == 1 ? 40503 : 9973) + 12345 * c);
            pixels.push_back(static_cast<uint8_t>(v));
            pixels.push_back(static_cast<uint8_t>(v >> 8));
        }
    // The pixels with channel c's value 40000 made 40001.
    const auto bentIn = [&](uint32_t c) {
        std::vector<uint8_t> bent = pixels;
        // Steps 6 bytes, one pixel of three 16-bit samples, starting at channel c's sample; 40000
        // and 40001 differ only in the low byte, so only that byte is rewritten.
        for (size_t at = 2 * c; at < bent.size(); at += 6)
            if ((bent[at] | bent[at + 1] << 8) == 40000)
                bent[at] = static_cast<uint8_t>(40001 & 0xFF);
        return bent;
    };
    const uint16_t* s = straight16.data();
    const uint16_t* b = bent16.data();
    // Each case gives the tables, one depth used for both in and out bits, and the channel whose
    // table is bent; in the second case the bent table is a fourth one, and the pixels have only
    // three channels, so nothing changes.
    struct Case {
        const char* what;
        std::vector<const uint16_t*> tables;
        int32_t bits;
        int32_t bentChannel;  // -1: none
    } cases[] = {
        {"8-bit straight tables on 16-bit pixels", {straight8.data(), straight8.data(), straight8.data()}, 8, -1},
        {"a fourth table the pixels do not have", {s, s, s, b}, 16, -1},
        {"first channel bent", {b, s, s}, 16, 0},
        {"last channel bent", {s, s, b}, 16, 2},
    };
    IVorlatImage* source = MakeImage(manager, 33, 256, 256, pixels);
    CVorlatFilterLut lut(manager);
    KOLVEX_OK(VorlatDataConnect(source, &lut));
    // All cases run in order on one filter, so the bent cases also show that the earlier straight
    // tables leave no plain copy behind.
    for (const Case& c : cases) {
        KOLVEX_OK(lut.SetLUT(c.tables.data(), c.bits, c.bits, static_cast<int32_t>(c.tables.size()), true));
        EXPECT_EQ(ReadAll(&lut), c.bentChannel < 0 ? pixels : bentIn(static_cast<uint32_t>(c.bentChannel))) << c.what;
    }
    source->Destroy();
}

TEST_F(LutTest, TooFewTablesOrAnUnknownLayoutFailTheTile)
{
    std::vector<uint16_t> identity(256);
    for (int k = 0; k < 256; ++k)
        identity[k] = static_cast<uint16_t>(k);
    const uint16_t* tables[] = {identity.data()};
    // Only one table is set; colour space 32, with its three channels, fails with kVorlatErrState,
    // while 38 and 40 fail with kVorlatErrColorSpace.
    struct Case {
        int32_t colorSpace;
        int32_t value;
    } cases[] = {{32, kVorlatErrState}, {38, kVorlatErrColorSpace}, {40, kVorlatErrColorSpace}};
    for (const Case& c : cases) {
        IVorlatImage* source = MakeImage(manager, c.colorSpace, 4, 4, Pattern(48));
        CVorlatFilterLut lut(manager);
        KOLVEX_OK(VorlatDataConnect(source, &lut));
        // SetLUT accepts the single table; the mismatch is reported only when a tile is locked.
        KOLVEX_OK(lut.SetLUT(tables, 8, 8, 1, false));
        void* data = nullptr;
        EXPECT_EQ(Deepest(lut.LockTile(&data, 0, 0, nullptr)), c.value) << c.colorSpace;
        source->Destroy();
    }
}

TEST_F(LutTest, FewerChannelsFreeTheRestAndBadSizesAreRefused)
{
    CVorlatFilterLut lut(manager);
    // Sixteen entries of 3 make a 4-bit table; four[] holds five pointers, so the count-5 refusal
    // below is about the count and not a short array.
    std::vector<uint16_t> t(16, 3);
    const uint16_t* four[] = {t.data(), t.data(), t.data(), t.data(), t.data()};
    KOLVEX_OK(lut.SetLUT(four, 4, 4, 4, false));
    // Dropping from four tables to two releases the other two: GetLUTInfo then reports two.
    KOLVEX_OK(lut.SetLUT(four, 4, 4, 2, false));
    int32_t count = 0;
    KOLVEX_OK(lut.GetLUTInfo(nullptr, nullptr, &count));
    EXPECT_EQ(count, 2);
    struct Case {
        int32_t inBits, outBits, count;
    } refused[] = {{4, 4, 5}, {17, 8, 1}, {8, 17, 1}, {8, 0, 1}, {-1, 8, 1}};
    // Five tables, depths above 16, an out depth of 0 and a negative in depth are each refused
    // with kKolvexErrBadSetting; the count of 2 checked afterwards shows that a refusal keeps the
    // tables already set.
    for (const Case& c : refused)
        EXPECT_EQ(Deepest(lut.SetLUT(four, c.inBits, c.outBits, c.count, false)), kKolvexErrBadSetting);
    KOLVEX_OK(lut.GetLUTInfo(nullptr, nullptr, &count));
    EXPECT_EQ(count, 2);
    std::vector<uint16_t> back(16);
    uint16_t* outs[] = {back.data()};
    // Reads a table back into the single 16-entry buffer; it equals the constant table given to
    // SetLUT.
    KOLVEX_OK(lut.GetLUT(outs, 4, 0, 1));
    EXPECT_EQ(back, t);
}

} // namespace
