#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "fileio/jpeg_error.h"
#include "fileio/jpeg_tables.h"
#include "fileio/tests/jpeg_test_util.h"

using namespace jpeg_test;
using namespace quarnite;

TEST(JpegDecoder, RangeLimitClampsAndWraps)
{
    EXPECT_EQ(RangeLimitTable[(-200 + 128) & 1023], 0);
    EXPECT_EQ(RangeLimitTable[(300 + 128) & 1023], 255);
    EXPECT_EQ(RangeLimitTable[(0 + 128) & 1023], 128);
}

#include <fstream>
#include <iterator>

#include "fileio/jpeg_huffman.h"

namespace {

std::vector<uint8_t> ReadTestFile(const char* name)
{
    std::ifstream in(std::string(TESS_TESTDATA_DIR) + "/jpeg/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Symbol that a bit string ("0110") decodes to by walking the tree.
uint32_t Walk(const JpegHuffmanTree& tree, const char* bits)
{
    uint32_t node = JpegHuffmanTree::kRoot;
    for (const char* b = bits; *b && node >= JpegHuffmanTree::kRoot; ++b)
        node = tree.Child(node, *b == '1');
    return node;
}

// An 8 x 8 grey file with quantisers of 1, a DC table of the one code "0"
// (size 0) and the AC codes "0" EOB, "10" ZRL, "110" run 0 size 1, around the given entropy bytes.
// AC codes "0" end of block, "10" run of 16, "110" value of size 1; with
// runOfTwo also "111": two zeros and a value of size 1.
std::vector<uint8_t> TinyGreyFile(const std::vector<uint8_t>& entropy, bool runOfTwo = false)
{
    const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    std::vector<uint8_t> file;
    file.reserve(256 + entropy.size());
    file.insert(file.end(), head, head + sizeof head);
    file.insert(file.end(), 64, 1);
    const uint8_t rest[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,
                            0xFF, 0xC4, 0x00, 0x14, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
                            0xFF, 0xC4, 0x00, 0x16, 0x10, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x00, 0xF0, 0x01,
                            0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
    file.insert(file.end(), rest, rest + sizeof rest);
    if (runOfTwo) {
        // One more code of length 3 in the AC table: its length, count and symbols grow by one.
        const size_t at = file.size() - sizeof rest + 35;
        file[at + 3] = 0x17;
        file[at + 7] = 2;
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at + 24), 0x21);
    }
    file.insert(file.end(), entropy.begin(), entropy.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

} // namespace

TEST(JpegHuffman, CanonicalCodesAndSymbolOneForUnusedStrings)
{
    const uint8_t counts[16] = {0, 2, 1};
    const uint8_t symbols[3] = {0x41, 0x42, 0x43};
    JpegHuffmanTree tree;
    ASSERT_TRUE(tree.Build(counts, symbols, 3));
    EXPECT_EQ(0x41u, Walk(tree, "00"));
    EXPECT_EQ(0x42u, Walk(tree, "01"));
    EXPECT_EQ(0x43u, Walk(tree, "100"));
    EXPECT_EQ(JpegHuffmanTree::kFiller, Walk(tree, "101"));  // no code
    EXPECT_EQ(JpegHuffmanTree::kFiller, Walk(tree, "11"));
    // The lookup table agrees with the walk: a string of no code is symbol 1, marked.
    const uint32_t entry = tree.Lookup(0x100);  // "0100000000"
    EXPECT_TRUE(entry & JpegHuffmanTree::kLeaf);
    EXPECT_FALSE(entry & JpegHuffmanTree::kInvalid);
    EXPECT_EQ(0x42u, entry & 0xFF);
    EXPECT_EQ(2u, (entry >> 16) & 0xFF);
    const uint32_t none = tree.Lookup(0x300);  // "1100000000"
    EXPECT_EQ(JpegHuffmanTree::kLeaf | JpegHuffmanTree::kInvalid | 2u << 16 | 1u, none);
    EXPECT_EQ(0u, tree.LookupFast(0x300));
    // A table of no codes: every string leaves them at its first bit.
    const uint8_t empty[16] = {};
    ASSERT_TRUE(tree.Build(empty, symbols, 0));
    for (const uint32_t bits : {0x000u, 0x100u, 0x300u, 0x3FFu}) {
        EXPECT_EQ(JpegHuffmanTree::kLeaf | JpegHuffmanTree::kInvalid | 1u << 16 | 1u, tree.Lookup(bits));
        EXPECT_EQ(0u, tree.LookupFast(bits));
    }
}

TEST(JpegDecoder, ZeroRunsEndOfBlockAndTheCoefficientPositions)
{
    Pipeline pipeline;
    // DC "0"; AC "10" "10" (two runs of 16), "110" and value bit "1" (+1 at zigzag 33), "0" end; 1-bits fill the byte.
    const Decoded runs = Decode(pipeline, TinyGreyFile({0x56, 0xBF}));
    ASSERT_EQ(0, runs.error);
    int32_t block[64] = {};
    block[NaturalOrderTable[33]] = 1;
    const uint32_t ones[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    InverseDct8x8(block, ones, 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(RangeLimitTable[(block[i] + 128) & 1023], runs.pixels.data[static_cast<size_t>(i)]) << i;

    // DC "0", then end of block at k = 1: every AC coefficient is 0 and the block is flat.
    const Decoded flat = Decode(pipeline, TinyGreyFile({0x3F}));
    ASSERT_EQ(0, flat.error);
    EXPECT_EQ(std::vector<uint8_t>(64, 128), flat.pixels.data);

    // +1 at zigzag 1, three runs of 16, then five of "two zeros and +1": the
    // last passes the end (k 61 to 64) and lands on position 63. A block that
    // ends where an end of block first would is flat only without values.
    const Decoded past = Decode(pipeline, TinyGreyFile({0x6D, 0x5F, 0xFF, 0x00, 0xFF, 0x00}, true));
    ASSERT_EQ(0, past.error);
    int32_t pastBlock[64] = {};
    for (int k : {1, 52, 55, 58, 61, 63})
        pastBlock[NaturalOrderTable[k]] = 1;
    InverseDct8x8(pastBlock, ones, 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(RangeLimitTable[(pastBlock[i] + 128) & 1023], past.pixels.data[static_cast<size_t>(i)]) << i;
    EXPECT_NE(std::vector<uint8_t>(64, 128), past.pixels.data);

    // Data that ends before the block does is damage, not a guess.
    std::vector<uint8_t> cut = TinyGreyFile({0x56});
    cut.erase(cut.end() - 2, cut.end());  // drops EOI
    EXPECT_EQ(kErrJpegDataShort, Decode(pipeline, cut).error);
}

TEST(JpegDecoder, InverseDctOfADcTermAndTheReducedScales)
{
    const uint32_t quant[64] = {16, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int32_t scale : {1, 2, 4, 8}) {
        SCOPED_TRACE(scale);
        int32_t block[64] = {};
        block[0] = 10;  // 160 after dequantisation: every sample 20
        if (scale <= 2)
            InverseDct8x8(block, quant, scale);
        else
            InverseDctReduced(block, quant, scale);
        const int n = 8 / scale;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                EXPECT_EQ(20, block[y * 8 + x]);
    }
    // Huge coefficients of corrupt data neither overflow nor leave the 18 bits the range limit reads.
    int32_t wild[64];
    for (int i = 0; i < 64; ++i)
        wild[i] = (i % 2 ? 32767 : -32768);
    const uint32_t big[64] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    InverseDct8x8(wild, big, 1);
    for (int i = 0; i < 64; ++i)
        EXPECT_LT(std::abs(wild[i]), 1 << 17);
}

// A reduced decode rounds each size down but keeps at least one pixel, and
// that pixel shows the picture.
TEST(JpegDecoder, ReducedSizesAreAtLeastOnePixel)
{
    const struct {
        int32_t width, height;
    } sizes[] = {{1, 1}, {1000, 1}, {1, 1000}, {7, 9}, {17, 15}};
    const uint8_t colour[3] = {90, 160, 210};
    Pipeline pipeline;
    for (int32_t channels : {1, 3})
        for (const auto& size : sizes) {
            Pixels flat{size.width, size.height, channels, {}};
            for (int32_t i = 0; i < size.width * size.height; ++i)
                flat.data.insert(flat.data.end(), colour, colour + channels);
            const std::vector<uint8_t> file = Encode(pipeline, flat, 4);
            for (int32_t scale : {2, 4, 8}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " channels " << channels
                                                << " 1/" << scale);
                const Decoded d = Decode(pipeline, file, scale);
                ASSERT_EQ(0, d.error);
                EXPECT_EQ(std::max(1, size.width / scale), d.pixels.width);
                EXPECT_EQ(std::max(1, size.height / scale), d.pixels.height);
                ASSERT_FALSE(d.pixels.data.empty());
                int32_t most = 0;
                for (size_t i = 0; i < d.pixels.data.size(); ++i)
                    most = std::max(most, std::abs(d.pixels.data[i] - colour[i % channels]));
                EXPECT_LE(most, 3);
            }
        }
}

// Restart markers out of order, or one missing, are damage that the decode
// names, as djpeg warns of them; the file is refused before any row.
TEST(JpegDecoder, RestartMarkersOutOfOrderOrMissingAreNamedDamage)
{
    Pipeline pipeline;
    const std::vector<uint8_t> file = ReadTestFile("restart_rows.jpg");
    ASSERT_FALSE(file.empty());
    const Decoded normal = Decode(pipeline, file);
    ASSERT_EQ(0, normal.error);
    ASSERT_EQ(600, normal.pixels.height);

    std::vector<uint8_t> renumbered = file;
    std::vector<size_t> markers;
    for (size_t i = 2; i + 1 < renumbered.size(); ++i)
        if (renumbered[i] == 0xFF && renumbered[i + 1] >= 0xD0 && renumbered[i + 1] <= 0xD7) {
            renumbered[i + 1] = 0xD0;
            markers.push_back(i);
        }
    ASSERT_GT(markers.size(), 10u);
    std::vector<uint8_t> missing = file;
    missing.erase(missing.begin() + static_cast<std::ptrdiff_t>(markers[3]),
                  missing.begin() + static_cast<std::ptrdiff_t>(markers[3]) + 2);
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int32_t error;
        JpegDamage damage;
    } cases[] = {
        {"all numbered 0", renumbered, kErrJpegRestartOrder, kJpegRestartOrder},
        {"the fourth missing", missing, kErrJpegRestartMarker, kJpegRestartMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory in(c.file);
        CJpegDecoder decoder(in.get());
        IVorlatImage* image = pipeline.NewImage();
        EXPECT_EQ(c.error, Cause(decoder.BeginDecode(image, 1)));
        EXPECT_EQ(c.damage, decoder.Damage());
        EXPECT_EQ(1u, decoder.DamagedScan());
        image->Destroy();
    }
}

TEST(JpegDecoder, OnDemandRowsResumeAfterRestartMarkers)
{
    Pipeline pipeline;
    const std::vector<uint8_t> file = ReadTestFile("restart_rows.jpg");
    const Decoded whole = Decode(pipeline, file);
    ASSERT_EQ(0, whole.error);
    Memory in(file);
    CJpegDecoder decoder(in.get());
    IVorlatImage* image = pipeline.NewImage();
    ASSERT_EQ(0, Cause(decoder.BeginDecode(image, 1)));
    ASSERT_EQ(5u, decoder.RestartInterval());  // one MCU row of the 40-pixel width
    int32_t tile = 0;
    ASSERT_EQ(0, Cause(image->GetTileSize(&tile)));
    ASSERT_EQ(0, Cause(decoder.LoadTileRow(0)));
    const int32_t rows = (600 + tile - 1) / tile;
    for (int32_t n = rows - 1; n >= 0; --n) {
        std::vector<uint8_t> blank(40 * 600, 7);
        const RECT all = {0, 0, 40, 600};
        ASSERT_EQ(0, Cause(image->SetData(blank.data(), 40, all)));
        ASSERT_EQ(0, Cause(decoder.LoadTileRow(n)));
        const Pixels now = Pipeline::PixelsOf(image);
        for (int32_t y = n * tile; y < std::min(600, (n + 1) * tile); ++y)
            ASSERT_EQ(whole.pixels.At(3, y), now.At(3, y)) << "tile row " << n << " row " << y;
    }
    image->Destroy();
}

namespace {

// Every quantiser the corpus uses: the encoder's five levels, all ones, all 255
// (the largest of an 8-bit table) and random ones.
std::vector<std::vector<uint32_t>> CorpusQuantisers()
{
    std::vector<std::vector<uint32_t>> tables;
    for (int level = 1; level <= 5; ++level)
        for (const uint8_t* table : {CJpegEncoder::LuminanceTable(level), CJpegEncoder::ChrominanceTable(level)})
            tables.emplace_back(table, table + 64);
    tables.emplace_back(64, 255);
    uint32_t state = 7;
    for (int t = 0; t < 4; ++t) {
        tables.emplace_back(64);
        for (uint32_t& q : tables.back())
            q = ((state = state * 1664525u + 1013904223u) >> 24) % 255 + 1;
    }
    return tables;
}

struct IdctTally {
    int64_t blocks = 0;
    int64_t sse2 = 0;
};

#if defined(QZ_JPEG_AVX2)
const bool kHaveAvx2 = HaveAvx2();
#endif

// The block through every transform at scales 1 and 2; a vector one either
// gives the plain results or declines and leaves the block as it was. The
// AVX2 one (scale 1, where the processor has it) takes exactly the blocks
// that the SSE2 one takes.
void CheckIdct(const int32_t* coefficients, const uint32_t* quant, IdctTally& tally)
{
#if defined(__SSE2__)
    int16_t narrow[64];
    NarrowQuantisers(quant, narrow);
    for (int32_t scale : {1, 2}) {
        int32_t plain[64], sse2[64], fromNarrow[64];
        std::memcpy(plain, coefficients, sizeof plain);
        std::memcpy(sse2, coefficients, sizeof sse2);
        std::memcpy(fromNarrow, coefficients, sizeof fromNarrow);
        InverseDct8x8Portable(plain, quant, scale);
        ++tally.blocks;
        const bool taken = InverseDct8x8Sse2(sse2, quant, scale);
        if (taken) {
            ++tally.sse2;
            ASSERT_EQ(0, std::memcmp(plain, sse2, sizeof plain)) << "block " << tally.blocks << " scale " << scale;
        } else {
            ASSERT_EQ(0, std::memcmp(coefficients, sse2, sizeof sse2)) << "block " << tally.blocks << " scale " << scale;
        }
        // The decoder's forms: quantisers narrowed, and at scale 1 the low 16
        // bits of the samples written elsewhere; both take the same blocks.
        ASSERT_EQ(taken, InverseDct8x8Sse2(fromNarrow, narrow, scale)) << "block " << tally.blocks;
        ASSERT_EQ(0, std::memcmp(sse2, fromNarrow, sizeof sse2)) << "block " << tally.blocks << " scale " << scale;
        if (scale == 1) {
            int16_t samples[64];
            ASSERT_EQ(taken, InverseDct8x8Sse2(coefficients, narrow, samples)) << "block " << tally.blocks;
            // One comparison of the whole block; the first sample that differs is named.
            int16_t expected[64];
            for (int i = 0; i < 64; ++i)
                expected[i] = static_cast<int16_t>(plain[i]);
            if (taken && std::memcmp(expected, samples, sizeof samples) != 0)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(expected[i], samples[i]) << "block " << tally.blocks << " sample " << i;
#if defined(QZ_JPEG_AVX2)
            if (kHaveAvx2) {
                int32_t avx2[64];
                std::memcpy(avx2, coefficients, sizeof avx2);
                ASSERT_EQ(taken, InverseDct8x8Avx2(avx2, narrow)) << "block " << tally.blocks;
                ASSERT_EQ(0, std::memcmp(sse2, avx2, sizeof avx2)) << "block " << tally.blocks;
                int16_t avx2Samples[64];
                ASSERT_EQ(taken, InverseDct8x8Avx2(coefficients, narrow, avx2Samples)) << "block " << tally.blocks;
                if (taken)
                    ASSERT_EQ(0, std::memcmp(samples, avx2Samples, sizeof samples)) << "block " << tally.blocks;
            }
#endif
        }
    }
#else
    (void)coefficients, (void)quant, (void)tally;
#endif
}

} // namespace

// Random blocks of every density and size of coefficient, a DC term with
// one other term in each place (each lane and row of the vector transforms
// on its own), the largest legal values (DC 2047, AC 1023, with a 255
// quantiser) in the signs of each basis function, and the 16-bit extremes of
// corrupt data.
TEST(JpegDecoder, VectorInverseDctsEqualThePlainOneOnRandomAndExtremeBlocks)
{
#if defined(__SSE2__)
    const std::vector<std::vector<uint32_t>> tables = CorpusQuantisers();
    uint32_t state = 1;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 8; };
    IdctTally tally;
    const int32_t magnitudes[] = {1, 4, 16, 64, 256, 1023, 2047, 32767};
    for (int trial = 0; trial < 40000; ++trial) {
        int32_t block[64] = {};
        const int32_t limit = magnitudes[trial % 8];
        const int count = 1 + static_cast<int>(next() % 64);
        for (int k = 0; k < count; ++k)
            block[next() % 64] = static_cast<int32_t>(next() % (2 * limit + 1)) - limit;
        for (const std::vector<uint32_t>& quant : tables)
            ASSERT_NO_FATAL_FAILURE(CheckIdct(block, quant.data(), tally));
    }
    for (int place = 1; place < 64; ++place)
        for (int32_t value : {-1, 3, -700}) {
            int32_t block[64] = {};
            block[0] = -7;
            block[place] = value;
            for (const std::vector<uint32_t>& quant : tables)
                ASSERT_NO_FATAL_FAILURE(CheckIdct(block, quant.data(), tally));
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v)
            for (int32_t largest : {1023, 2047, 32767}) {
                int32_t block[64];
                for (int i = 0; i < 64; ++i) {
                    const double basis = std::cos((2 * (i / 8) + 1) * v * 3.14159265 / 16) *
                                         std::cos((2 * (i % 8) + 1) * u * 3.14159265 / 16);
                    block[i] = (basis >= 0 ? 1 : -1) * (i == 0 ? std::max(largest, 2047) : largest);
                }
                block[0] = std::min(block[0], 32767);
                for (const std::vector<uint32_t>& quant : tables)
                    ASSERT_NO_FATAL_FAILURE(CheckIdct(block, quant.data(), tally));
                block[0] = -32768;
                for (const std::vector<uint32_t>& quant : tables)
                    ASSERT_NO_FATAL_FAILURE(CheckIdct(block, quant.data(), tally));
            }
    // The bound lets most of these through; the extremes go the plain way.
    EXPECT_GT(tally.sse2, tally.blocks / 4);
    EXPECT_LT(tally.sse2, tally.blocks);
#else
    GTEST_SKIP() << "no SSE2 path in this build";
#endif
}

// The coefficients that the encoder writes for photographs, noise and hard
// edges at every level: every such block takes the vector paths, with the plain results.
TEST(JpegDecoder, VectorInverseDctsTakeEveryBlockOfRealPictures)
{
#if defined(__SSE2__)
    IdctTally tally;
    std::vector<Pixels> pictures = {MakePhoto(96, 64, 1, 3), MakePicture(96, 64, 1, 5, 120), MakePicture(96, 64, 1, 9, 0)};
    Pixels edges{96, 64, 1, std::vector<uint8_t>(96 * 64)};
    for (int32_t i = 0; i < 96 * 64; ++i)
        edges.data[static_cast<size_t>(i)] = ((i % 96) / 3 + (i / 96) / 5) % 2 ? 255 : 0;
    pictures.push_back(edges);
    for (int level = 1; level <= 5; ++level)
        for (const uint8_t* table : {CJpegEncoder::LuminanceTable(level), CJpegEncoder::ChrominanceTable(level)}) {
            uint32_t multipliers[64], quant[64];
            for (int i = 0; i < 64; ++i) {
                multipliers[i] = level == 5 ? 8192 : QuantMultiplier(table[i], i / 8, i % 8);
                quant[i] = table[i];
            }
            JpegQuantizer quantizer;
            quantizer.Set(multipliers);
            for (const Pixels& picture : pictures)
                for (int32_t by = 0; by + 8 <= picture.height; by += 8)
                    for (int32_t bx = 0; bx + 8 <= picture.width; bx += 4) {
                        int16_t samples[64], coefficients[64];
                        for (int i = 0; i < 64; ++i)
                            samples[i] = static_cast<int16_t>(picture.At(bx + i % 8, by + i / 8) - 128);
                        TransformBlockPortable(samples, 8, level == 5, quantizer, coefficients);
                        int32_t block[64];
                        for (int i = 0; i < 64; ++i)
                            block[i] = coefficients[i];
                        ASSERT_NO_FATAL_FAILURE(CheckIdct(block, quant, tally));
                    }
        }
    EXPECT_EQ(tally.blocks, tally.sse2);
    EXPECT_GT(tally.blocks, 5000);
#else
    GTEST_SKIP() << "no SSE2 path in this build";
#endif
}

namespace {

// The decoder's colour rule as written: R = clamp((Y + 128) 256 + 359 Cr + 128),
// G = clamp((Y + 128) 256 - 88 Cb - 183 Cr + 128), B = clamp((Y + 128) 256 + 454 Cb + 128),
// clamp(x) = RangeLimitTable[(x >> 8) & 1023].
void ColourByRule(int32_t y, int32_t cb, int32_t cr, uint8_t* rgb)
{
    const int64_t base = (static_cast<int64_t>(y) + 128) * 256;
    rgb[0] = RangeLimitTable[((base + 359 * cr + 128) >> 8) & 1023];
    rgb[1] = RangeLimitTable[((base - 88 * cb - 183 * cr + 128) >> 8) & 1023];
    rgb[2] = RangeLimitTable[((base + 454 * cb + 128) >> 8) & 1023];
}

} // namespace

// Every colour (Y, Cb, Cr from -128 to 127) through the plain, the SSE2 and
// (where the processor has it) the SSSE3 conversion against the rule as
// written; then the 18-bit samples that corrupt data can give, rows of every
// tail length and both chroma steps, and every grey sample of the 18 bits.
TEST(JpegDecoder, ColourConversionFollowsTheRuleForEveryColourOnEveryPath)
{
    std::vector<int32_t> cb(256), cr(256), luma(256);
    std::vector<int16_t> terms(3 * 256), sse2Terms(3 * 256);
    std::vector<uint8_t> rule(3 * 256), plain(3 * 256), sse2(3 * 256);
    for (int32_t i = 0; i < 256; ++i)
        cb[static_cast<size_t>(i)] = i - 128;
    for (int32_t v = -128; v < 128; ++v) {
        std::fill(cr.begin(), cr.end(), v);
        ChromaTermsPortable(cb.data(), cr.data(), 256, &terms[0], &terms[256], &terms[512]);
#if defined(__SSE2__)
        ChromaTermsSse2(cb.data(), cr.data(), 256, &sse2Terms[0], &sse2Terms[256], &sse2Terms[512]);
        ASSERT_EQ(terms, sse2Terms) << "Cr " << v;
#endif
        for (int32_t y = -128; y < 128; ++y) {
            std::fill(luma.begin(), luma.end(), y);
            for (int32_t i = 0; i < 256; ++i)
                ColourByRule(y, i - 128, v, &rule[3 * static_cast<size_t>(i)]);
            ColorRowPortable(luma.data(), &terms[0], &terms[256], &terms[512], 256, 1, plain.data());
            ASSERT_EQ(rule, plain) << "Y " << y << " Cr " << v;
#if defined(__SSE2__)
            ColorRowSse2(luma.data(), &terms[0], &terms[256], &terms[512], 256, 1, sse2.data());
            ASSERT_EQ(rule, sse2) << "Y " << y << " Cr " << v;
#endif
#if defined(QZ_JPEG_SSSE3)
            if (HaveSsse3()) {
                ColorRowSsse3(luma.data(), &terms[0], &terms[256], &terms[512], 256, 1, sse2.data());
                ASSERT_EQ(rule, sse2) << "SSSE3, Y " << y << " Cr " << v;
            }
#endif
        }
    }

    // Across the bounds of the chroma terms' 16-bit way: every sample from -16400 to 16399.
    {
        std::vector<int32_t> up(32800), down(32800);
        for (int32_t i = 0; i < 32800; ++i)
            up[static_cast<size_t>(i)] = i - 16400, down[static_cast<size_t>(i)] = 16399 - i;
        std::vector<int16_t> plainTerms(3 * up.size()), sse2Terms2(3 * up.size());
        ChromaTermsPortable(up.data(), down.data(), 32800, &plainTerms[0], &plainTerms[32800], &plainTerms[65600]);
#if defined(__SSE2__)
        ChromaTermsSse2(up.data(), down.data(), 32800, &sse2Terms2[0], &sse2Terms2[32800], &sse2Terms2[65600]);
        ASSERT_EQ(plainTerms, sse2Terms2);
#endif
    }

    uint32_t state = 3;
    auto wide = [&] {
        // With the bounds of the chroma terms' 16-bit way (+-16383).
        const int32_t edges[] = {-131072, 131071, -8193, 8192, -129, 128, 0, 383, -385, 16383, 16384, -16384, -16385};
        state = state * 1664525u + 1013904223u;
        return state >> 28 < 6 ? edges[(state >> 8) % 13] : static_cast<int32_t>((state >> 6) % 262144) - 131072;
    };
    for (int trial = 0; trial < 4000; ++trial) {
        const int32_t count = trial % 41, step = 1 + trial % 2;
        std::vector<int32_t> y(64), b(64), r(64);
        for (size_t i = 0; i < 64; ++i)
            y[i] = wide(), b[i] = wide(), r[i] = wide();
        std::vector<int16_t> t1(3 * 64), t2(3 * 64);
        ChromaTermsPortable(b.data(), r.data(), count, &t1[0], &t1[64], &t1[128]);
        // Exactly the bytes of the row, so that AddressSanitizer sees a write past them.
        std::vector<uint8_t> expected(static_cast<size_t>(3 * count)), out1(expected.size()), out2(expected.size());
        for (int32_t x = 0; x < count; ++x)
            ColourByRule(y[static_cast<size_t>(x)], b[static_cast<size_t>(x / step)], r[static_cast<size_t>(x / step)],
                         &expected[3 * static_cast<size_t>(x)]);
        ColorRowPortable(y.data(), &t1[0], &t1[64], &t1[128], count, step, out1.data());
        ASSERT_EQ(expected, out1) << trial;
        // Luma kept to its low 16 bits converts the same.
        std::vector<int16_t> low(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            low[i] = static_cast<int16_t>(y[i]);
        std::fill(out1.begin(), out1.end(), uint8_t{0});
        ColorRowPortable(low.data(), &t1[0], &t1[64], &t1[128], count, step, out1.data());
        ASSERT_EQ(expected, out1) << trial;
#if defined(__SSE2__)
        ChromaTermsSse2(b.data(), r.data(), count, &t2[0], &t2[64], &t2[128]);
        ASSERT_EQ(t1, t2) << trial;
        ColorRowSse2(y.data(), &t1[0], &t1[64], &t1[128], count, step, out2.data());
        ASSERT_EQ(expected, out2) << trial;
#endif
#if defined(QZ_JPEG_SSSE3)
        if (HaveSsse3()) {
            std::fill(out2.begin(), out2.end(), uint8_t{0});
            ColorRowSsse3(y.data(), &t1[0], &t1[64], &t1[128], count, step, out2.data());
            ASSERT_EQ(expected, out2) << "SSSE3, " << trial;
        }
#endif
    }

    std::vector<int32_t> grey(262144 + 13);
    std::vector<uint8_t> greyRule(grey.size()), greyPlain(grey.size()), greySse2(grey.size());
    for (size_t i = 0; i < grey.size(); ++i) {
        grey[i] = static_cast<int32_t>(i) - 131072;
        greyRule[i] = RangeLimitTable[(grey[i] + 128) & 1023];
    }
    GreyRowPortable(grey.data(), static_cast<int32_t>(grey.size()), greyPlain.data());
    EXPECT_EQ(greyRule, greyPlain);
#if defined(__SSE2__)
    GreyRowSse2(grey.data(), static_cast<int32_t>(grey.size()), greySse2.data());
    EXPECT_EQ(greyRule, greySse2);
#endif

    // Components stored as they are: every 16-bit sample in each channel,
    // the three channels out of step, and a tail shorter than eight pixels.
    const int32_t pixels = 65536 + 5;
    std::vector<int16_t> planes(3 * static_cast<size_t>(pixels));
    std::vector<uint8_t> rgbRule(planes.size()), rgbPlain(planes.size()), rgbSse2(planes.size());
    for (int32_t x = 0; x < pixels; ++x)
        for (int c = 0; c < 3; ++c) {
            const int16_t sample = static_cast<int16_t>(static_cast<uint16_t>(x + 21845 * c));
            planes[c * static_cast<size_t>(pixels) + x] = sample;
            rgbRule[3 * static_cast<size_t>(x) + c] = RangeLimitTable[(sample + 128) & 1023];
        }
    const int16_t* red = planes.data();
    RgbRowPortable(red, red + pixels, red + 2 * pixels, pixels, rgbPlain.data());
    EXPECT_EQ(rgbRule, rgbPlain);
#if defined(__SSE2__)
    RgbRowSse2(red, red + pixels, red + 2 * pixels, pixels, rgbSse2.data());
    EXPECT_EQ(rgbRule, rgbSse2);
#endif
}

namespace {

using ColorMcuFunction = void(const int16_t*, const int16_t*, const int16_t*, const int16_t*, uint8_t*, int32_t);

// One MCU of every sampling through each way of converting it, against each
// pixel worked out alone: its luma sample, the chroma term of its place
// (column / kH, row / kV), Y + 128 + term through RangeLimitTable. Samples and
// terms over all 16 bits, so that every wrap and clamp is met.
template <int kH, int kV>
void CheckColorMcu(const char* name, ColorMcuFunction* convert)
{
    constexpr int kWidth = 8 * kH, kHeight = 8 * kV, kStride = 3 * kWidth + 5;
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // Half of the values near the clamps' edges, half anywhere.
        return static_cast<int16_t>(state >> 31 ? static_cast<int32_t>(state >> 8) % 1100 - 550 : state >> 16);
    };
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<int16_t> samples(64 * kH * kV), terms(3 * 64);
        for (int16_t& s : samples)
            s = next();
        for (int16_t& t : terms)
            t = next();
        std::vector<uint8_t> expected(kStride * kHeight, 0xA5), out(expected);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int32_t luma = samples[64 * (y / 8 * kH + x / 8) + 8 * (y % 8) + x % 8];
                const int c = y / kV * 8 + x / kH;
                for (int channel = 0; channel < 3; ++channel) {
                    const int32_t sum = luma + 128 + terms[64 * channel + c];
                    expected[y * kStride + 3 * x + channel] = RangeLimitTable[sum & 1023];
                }
            }
        convert(samples.data(), &terms[0], &terms[64], &terms[128], out.data(), kStride);
        ASSERT_EQ(expected, out) << name << " " << kH << "x" << kV << ", trial " << trial;
    }
}

template <int kH, int kV>
void CheckColorMcuWays()
{
    CheckColorMcu<kH, kV>("plain", ColorMcuPortable<kH, kV>);
#if defined(__SSE2__)
    CheckColorMcu<kH, kV>("SSE2", ColorMcuSse2<kH, kV>);
#endif
#if defined(QZ_JPEG_SSSE3)
    if (HaveSsse3())
        CheckColorMcu<kH, kV>("SSSE3", ColorMcuSsse3<kH, kV>);
#endif
}

} // namespace

TEST(JpegDecoder, ColourConversionOfAWholeMcuPlacesEveryChromaTermOnItsPixels)
{
    CheckColorMcuWays<1, 1>();
    CheckColorMcuWays<2, 1>();
    CheckColorMcuWays<1, 2>();
    CheckColorMcuWays<2, 2>();
}

#include "fileio/tests/jpeg_scans_file.h"

// The components of the frame come in any grouping of scans, in any order,
// and decode to the pixels of the one scan of all three; a file that ends or
// meets EOI before every component had its scan, or a scan that names a
// component the frame has not or one that had its scan, is refused. At every
// scale, through Execute and on demand.
TEST(JpegDecoder, ComponentsInSeveralScansDecodeAsOneScanOrAreRefused)
{
    Pipeline pipeline;
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart interval 1" : "no restart interval");
        ScanFileOptions options;
        options.restartEachMcu = restart;
        const std::vector<uint8_t> one = ScanFile({{1, 2, 3}}, options);
        const struct {
            const char* name;
            std::vector<uint8_t> file;
            int32_t error;  // 0: the pixels of `one`; -1: any error
        } cases[] = {
            {"one scan a component", ScanFile({{1}, {2}, {3}}, options), 0},
            {"in another order", ScanFile({{3}, {1}, {2}}, options), 0},
            {"two, then one", ScanFile({{1, 2}, {3}}, options), 0},
            {"one, then two", ScanFile({{2}, {3, 1}}, options), 0},
            {"no EOI after the last scan", ScanFile({{1}, {2}, {3}}, {restart, false}), 0},
            {"EOI after the first", ScanFile({{1}}, options), kErrJpegScanMissing},
            {"EOI after two of three", ScanFile({{1}, {3}}, options), kErrJpegScanMissing},
            {"the data ends after two", ScanFile({{1}, {2}}, {restart, false}), -1},
            {"a component again later", ScanFile({{1}, {2}, {1}, {3}}, options), kErrJpegScanRepeated},
            {"a scan after the last", ScanFile({{1}, {2}, {3}, {3}}, options), kErrJpegScanRepeated},
            {"a component twice in a scan", ScanFile({{1}, {2, 2}, {3}}, options), kErrJpegScanRepeated},
            {"a component twice in the one scan", ScanFile({{1, 3, 3}}, options), kErrJpegScanRepeated},
            {"a component not in the frame", ScanFile({{1}, {2}, {9}}, options), kErrJpegScanComponent},
        };
        for (int32_t scale : {1, 2, 4, 8}) {
            const Decoded reference = Decode(pipeline, one, scale);
            ASSERT_EQ(0, reference.error);
            ASSERT_EQ(3, reference.pixels.channels);
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << " at 1/" << scale);
                const Decoded ours = Decode(pipeline, c.file, scale);
                if (c.error < 0)
                    EXPECT_NE(0, ours.error);
                else
                    EXPECT_EQ(c.error, ours.error);
                if (c.error == 0)
                    EXPECT_EQ(reference.pixels.data, ours.pixels.data);
            }
        }
        // Cut short anywhere in the scans after the first, the file is refused.
        const std::vector<uint8_t> three = ScanFile({{1}, {2}, {3}}, options);
        const size_t second = [&] {
            size_t found = 0, at = 0;
            for (size_t i = 0; i + 1 < three.size(); ++i)
                if (three[i] == 0xFF && three[i + 1] == 0xDA && ++found == 2)
                    at = i;
            return at;
        }();
        ASSERT_GT(second, 0u);
        for (size_t size = second; size + 2 < three.size(); ++size) {
            SCOPED_TRACE(testing::Message() << "cut to " << size << " of " << three.size() << " bytes");
            EXPECT_NE(0, Decode(pipeline, std::vector<uint8_t>(three.begin(), three.begin() + size)).error);
        }
        // On demand: every tile row as Execute gives it.
        Memory in(ScanFile({{2}, {1}, {3}}, options));
        CJpegDecoder decoder(in.get());
        IVorlatImage* image = pipeline.NewImage();
        ASSERT_EQ(0, Cause(decoder.BeginDecode(image, 1)));
        ASSERT_EQ(0, Cause(decoder.LoadTileRow(0)));
        EXPECT_EQ(Decode(pipeline, one).pixels.data, Pipeline::PixelsOf(image).data);
        image->Destroy();
    }
}

// Tables defined between scans serve the scans after them, and a decode that
// failed fails the same way when it is begun again: on a scan header that
// names tables no segment defined (at the first begin and every one after),
// and on a scan whose data is random (at its first bad code, the same row each time, through
// Execute and on demand).
TEST(JpegDecoder, SeveralScansWithTablesBetweenThemDecodeOrFailAlikeWhenBegunAgain)
{
    Pipeline pipeline;
    ScanFileOptions options;
    options.width = 40;
    options.height = 72;
    options.lumaSampling = 0x22;
    std::vector<uint8_t> tables = ScanFileTable(0, 1);
    const std::vector<uint8_t> ac = ScanFileTable(1, 1);
    tables.insert(tables.end(), ac.begin(), ac.end());
    const Decoded one = Decode(pipeline, ScanFile({{1, 2, 3}}, options));
    ASSERT_EQ(0, one.error);
    EXPECT_EQ(one.pixels.data,
              Decode(pipeline, ScanFileOf({{{1}, 0x00, {}, 0}, {{2}, 0x11, tables, 0}, {{3}, 0x11, {}, 0}}, options))
                  .pixels.data);

    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int32_t beginError;  // else the decode fails with kErrJpegBadCode
    } cases[] = {
        {"a scan names tables no segment defined",
         ScanFileOf({{{1}, 0x00, {}, 0}, {{2}, 0x22, tables, 0}, {{3}, 0x11, {}, 0}}, options), kErrJpegNoHuffmanTable},
        {"the second scan's data is random",
         ScanFileOf({{{1}, 0x00, {}, 0}, {{2}, 0x11, tables, 6}, {{3}, 0x11, {}, 0}}, options), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Memory in(c.file);
        CJpegDecoder decoder(in.get());
        IVorlatImage* image = pipeline.NewImage();
        int32_t firstSteps = -1;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "begun " << round + 1 << " times");
            ASSERT_EQ(c.beginError, Cause(decoder.BeginDecode(image, 1)));
            if (c.beginError)
                continue;
            int32_t steps = 0, error = 0;
            while (!error && !decoder.IsFinished() && steps < 1000) {
                error = Cause(decoder.Execute());
                ++steps;
            }
            EXPECT_EQ(kErrJpegBadCode, error);
            if (firstSteps < 0)
                firstSteps = steps;
            EXPECT_EQ(firstSteps, steps);
            ASSERT_EQ(0, Cause(decoder.BeginDecode(image, 1)));
            for (int tries = 0; tries < 2; ++tries)
                EXPECT_EQ(kErrJpegBadCode, Cause(decoder.LoadTileRow(0)));
        }
        image->Destroy();
    }
}

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when absent.
int64_t StatusBytes(const char* name)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    int64_t kib = -1;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            kib = std::atoll(line + length + 1);
    std::fclose(f);
    return kib < 0 ? -1 : kib * 1024;
}

struct Measured {
    int64_t grown = -1;  // bytes the peak of resident memory rose while decoding
    int32_t error = -1;
    uint64_t hash = 0;   // of the pixels, when decoded
};

// Decodes a file through Execute at scale 1 in a child process, with a tile
// manager of its own: a child begins at this process's memory, so that what
// one decode freed and kept cannot hide what the next one needs.
Measured DecodeInChild(const std::vector<uint8_t>& file)
{
    Measured result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Measured m;
        const int64_t before = StatusBytes("VmRSS");
        _VorlatFile pages = {};
        const std::string path = fileio_test::ScratchPageFile("jpeg_memory_child");
        std::strncpy(pages.path, path.c_str(), sizeof(pages.path) - 1);
        IVorlatManager* manager = nullptr;
        if (IVorlatError* err = IVorlatManager::CreateManager(&manager, pages, 512 << 20, 65536, 0)) {
            err->Destroy();
            _exit(1);
        }
        IVorlatImage* image = nullptr;
        if (IVorlatError* err = manager->CreateImage(&image, 0)) {
            err->Destroy();
            _exit(1);
        }
        {
            Memory in(file);
            CJpegDecoder decoder(in.get());
            m.error = Cause(decoder.BeginDecode(image, 1));
            while (!m.error && !decoder.IsFinished())
                m.error = Cause(decoder.Execute());
            m.grown = StatusBytes("VmHWM") - before;
        }
        if (!m.error) {
            m.hash = 1469598103934665603ull;
            for (uint8_t byte : Pipeline::PixelsOf(image).data)
                m.hash = (m.hash ^ byte) * 1099511628211ull;
        }
        const bool written = write(fds[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    if (pid > 0) {
        if (read(fds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
            result = {};
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return result;
}

// What the decoder of several scans holds beside what one scan needs: a row
// of coefficients, a reader's buffer for each scan and the on-demand index,
// with the sanitizers' share.
constexpr int64_t kScansSlack = 4 << 20;

} // namespace

// A frame of 8192 x 8192 declared, a scan a component with 100 KiB of random
// codes each: refused at the first code its table does not hold, holding about what the same
// frame and data in one scan hold (not the frame's coefficients).
TEST(JpegDecoder, ALargeFrameOfSeveralScansWithLittleDataIsRefusedInTheMemoryOfOneScan)
{
    ScanFileOptions options;
    options.width = options.height = 8192;
    const uint32_t kData = 100 << 10;
    const Measured one = DecodeInChild(ScanFileOf({{{1, 2, 3}, 0x00, {}, 3 * kData}}, options));
    const Measured several =
        DecodeInChild(ScanFileOf({{{1}, 0x00, {}, kData}, {{2}, 0x00, {}, kData}, {{3}, 0x00, {}, kData}}, options));
    ASSERT_GE(one.grown, 0);
    ASSERT_GE(several.grown, 0);
    EXPECT_EQ(kErrJpegBadCode, one.error);
    EXPECT_EQ(kErrJpegBadCode, several.error);
    EXPECT_LE(several.grown, one.grown * 6 / 5 + kScansSlack)
        << "one scan " << one.grown / 1024 << " KiB, several " << several.grown / 1024 << " KiB";
}

// A picture of 24 Mpixel in three scans develops to the pixels of its one-scan
// coding within 1.2 times the memory, at 4:4:4 and 4:2:0.
TEST(JpegDecoder, A24MpixelPictureOfSeveralScansNeedsTheMemoryOfOneScan)
{
    for (const uint8_t sampling : {0x11, 0x22}) {
        SCOPED_TRACE(sampling == 0x11 ? "4:4:4" : "4:2:0");
        ScanFileOptions options;
        options.width = 6000;
        options.height = 4000;
        options.lumaSampling = sampling;
        const Measured one = DecodeInChild(ScanFile({{1, 2, 3}}, options));
        const Measured several = DecodeInChild(ScanFile({{1}, {2}, {3}}, options));
        ASSERT_EQ(0, one.error);
        ASSERT_EQ(0, several.error);
        EXPECT_EQ(one.hash, several.hash);
        ASSERT_GT(one.grown, 0);
        EXPECT_LE(several.grown, one.grown * 6 / 5 + kScansSlack)
            << "one scan " << one.grown / 1024 << " KiB, several " << several.grown / 1024 << " KiB";
    }
}
#endif
