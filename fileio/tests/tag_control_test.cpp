/*
 * Exercises the tag store behind Store and the ByteBlock that carries profiles, checking the cause
 * code each call returns, with 0 for success. Plain tags go through AddTag, SetTagValue and
 * GetTagValue, and unknown tags through AddUkTag and GetTagInfo. The IPTC container on tag 0x83BB
 * takes a TagItemRequest, sometimes wrapping an IptcKeywordRequest, as its value. A null data
 * pointer asks for a size, and a second call fills a buffer of that size. Copying between stores,
 * ByteBlock reads, appends and digests, and ViewProfile are checked last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/byte_block.h"
#include "fileio/tag_control.h"
#include "fileio/tests/fileio_fixture.h"

using fileio_test::Cause;
using fileio_test::Store;

TEST(TagStore, EdgeCasesOfAddGetAndSet)
{
    Store s;
    // AddTag refuses the numbers 0x100 and 0x20019 with 1409. Adding a tag that already holds text
    // succeeds and leaves the text as it was.
    EXPECT_EQ(1409, Cause(s->AddTag(0x100)));
    EXPECT_EQ(1409, Cause(s->AddTag(0x20019)));
    s.SetText(0x10F, "Korva");
    EXPECT_EQ(0, Cause(s->AddTag(0x10F)));
    EXPECT_EQ("Korva", s.Text(0x10F));

    ASSERT_EQ(0, Cause(s->AddTag(0x9000)));
    // A freshly added tag has size 0, and a read of 0 bytes into a null buffer succeeds.
    EXPECT_EQ(0u, s->GetTagSize(0x9000, 0));
    EXPECT_EQ(0, Cause(s->GetTagValue(0x9000, kTagTypeBytes, 0, nullptr, 0)));

    uint32_t orientation = 6;
    ASSERT_EQ(0, Cause(s->AddTag(0x112)));
    ASSERT_EQ(0, Cause(s->SetTagValue(0x112, kTagTypeLongs, 4, &orientation, 0)));
    uint8_t small[8] = {};
    // The longs tag holds 4 bytes, and reads of 2 or of 8 bytes are both refused with 1014. A set
    // of 6 bytes is refused the same way.
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x112, kTagTypeLongs, 2, small, 0)));
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x112, kTagTypeLongs, 8, small, 0)));
    EXPECT_EQ(1014, Cause(s->SetTagValue(0x112, kTagTypeLongs, 6, small, 0)));
    // A set on a tag never added gives 1001. Once the tag is added, the same kind of call with 12
    // bytes of doubles gives 1014 instead.
    EXPECT_EQ(1001, Cause(s->SetTagValue(0x829A, kTagTypeDoubles, 8, small, 0)));
    ASSERT_EQ(0, Cause(s->AddTag(0x829A)));
    EXPECT_EQ(1014, Cause(s->SetTagValue(0x829A, kTagTypeDoubles, 12, small, 0)));

    // A byte block takes any buffer large enough, keeps its content on 0 bytes,
    // and takes a new type code on set.
    char big[32] = {};
    EXPECT_EQ(0, Cause(s->GetTagValue(0x10F, kTagTypeText, sizeof big, big, 0)));
    // 3 bytes is shorter than the stored text "Korva", so the read is refused, while 32 bytes is
    // accepted.
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x10F, kTagTypeText, 3, big, 0)));
    EXPECT_EQ(0, Cause(s->SetTagValue(0x10F, kTagTypeText, 0, nullptr, 0)));
    EXPECT_EQ("Korva", s.Text(0x10F));
    ASSERT_EQ(0, Cause(s->SetTagValue(0x10F, 0x10, 3, "JIS", 0)));
    EXPECT_EQ(0x10u, s->GetTagType(0x10F, 0));

    // Tag 0x110 was never added, so it can be neither read nor set (1001). Removing it still
    // reports success, in group 0 and in group 42 alike.
    EXPECT_EQ(1001, Cause(s->GetTagValue(0x110, kTagTypeText, 0, nullptr, 0)));
    EXPECT_EQ(1001, Cause(s->SetTagValue(0x110, kTagTypeText, 1, "", 0)));
    EXPECT_EQ(0, Cause(s->RemoveTag(0x110, 0)));
    EXPECT_EQ(0, Cause(s->RemoveTag(0x110, 42)));
}

TEST(TagStore, GroupsOfUnknownTags)
{
    Store s;
    // Each case is type, group and expected cause, all for tag 0x1234. Types 6, 11 and 0 are
    // refused with 1409, and groups 0 and 10 with 1014. Type 3 in group 1 and type 10 in group 9
    // are accepted, so the same number lands in two groups.
    struct Case { uint32_t type; uint32_t group; int32_t error; } cases[] = {
        {6, 1, 1409}, {11, 1, 1409}, {0, 1, 1409}, {3, 0, 1014}, {3, 10, 1014}, {3, 1, 0}, {10, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error, Cause(s->AddUkTag(0x1234, c.type, c.group))) << c.type << " in " << c.group;

    tagStrTagInfo info[2] = {};
    // A group holding no tags gives 1001 whatever the count, and group 1, holding one tag, gives
    // 1014 for a count of 0.
    EXPECT_EQ(1001, Cause(s->GetTagInfo(info, 0, 4)));
    EXPECT_EQ(1014, Cause(s->GetTagInfo(info, 0, 1)));
    ASSERT_EQ(0, Cause(s->AddUkTag(0x0010, 4, 1)));
    // With the count equal to the group's two tags, the entries come in ascending tag order:
    // 0x0010 was added second yet comes first.
    ASSERT_EQ(0, Cause(s->GetTagInfo(info, 2, 1)));
    EXPECT_EQ(0x0010u, info[0].tag);
    EXPECT_EQ(0x1234u, info[1].tag);
    EXPECT_EQ(3u, info[1].type);
    EXPECT_EQ(1001, Cause(s->GetTagInfo(info, 2, 10)));
    // Group 10 was refused by AddUkTag, so it counts no tags.
    EXPECT_EQ(0u, s->GetTagCount(10));
}

TEST(TagStore, ProfilePathHoldsAtMost259Characters)
{
    Store s;
    ASSERT_EQ(0, Cause(s->AddTag(0x8773)));
    std::string path(259, 'p');
    // 259 characters plus the terminator is 260 bytes, and the stored size is 259. A 260-character
    // path is refused, and so is a text set on this tag.
    EXPECT_EQ(0, Cause(s->SetTagValue(0x8773, kTagTypeProfilePath, 260, path.c_str(), 0)));
    EXPECT_EQ(259u, s->GetTagSize(0x8773, 0));
    EXPECT_EQ(kTagTypeProfilePath, s->GetTagType(0x8773, 0));
    std::string longer(260, 'p');
    EXPECT_EQ(1014, Cause(s->SetTagValue(0x8773, kTagTypeProfilePath, 260, longer.c_str(), 0)));
    EXPECT_EQ(1014, Cause(s->SetTagValue(0x8773, kTagTypeText, 4, "abcd", 0)));
    char out[260] = {};
    // The 260-byte buffer receives the path with its terminator, so it compares equal as a C
    // string.
    EXPECT_EQ(0, Cause(s->GetTagValue(0x8773, kTagTypeProfilePath, 260, out, 0)));
    EXPECT_EQ(path, out);
}

namespace {
// Builds one dataset in record 2: marker 0x1C, record 2, the dataset number, the text length as
// two big-endian bytes, then the text with no terminator. For (25, "sky") that is 1C 02 19 00 03
// 's' 'k' 'y'.
std::vector<uint8_t> Dataset(uint8_t number, const std::string& text)
{
    std::vector<uint8_t> d(5 + text.size());
    const uint8_t header[5] = {0x1C, 2, number, static_cast<uint8_t>(text.size() >> 8), static_cast<uint8_t>(text.size())};
    std::copy(header, header + 5, d.begin());
    std::copy(text.begin(), text.end(), d.begin() + 5);
    return d;
}

void SetIptcBlock(Store& s, std::vector<uint8_t> block)
{
    // Item 1 of the container is the raw block. The value passed is the request struct, so the
    // size argument is sizeof request, not the block's length.
    ASSERT_EQ(0, Cause(s->AddTag(0x83BB)));
    TagItemRequest request{1, static_cast<uint32_t>(block.size()), block.data()};
    ASSERT_EQ(0, Cause(s->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
}

std::vector<uint8_t> IptcBlock(const Store& s)
{
    TagItemRequest request{1, 0, nullptr};
    // The first call, with null data, reports the block's length in request.size. The second
    // copies that many bytes into the vector.
    EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    std::vector<uint8_t> block(request.size);
    request.data = block.data();
    EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    return block;
}

std::string Caption(const Store& s)
{
    TagItemRequest request{kTagIptcCaption, 0, nullptr};
    EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    // The size reported must cover a terminator, since the vector's data is turned back into a
    // string as a C string.
    std::vector<char> text(request.size);
    request.data = text.data();
    EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    return text.data();
}

std::vector<std::string> Keywords(const Store& s)
{
    // Index 0xFFFFFFFF with null data asks for the keyword count, which comes back in
    // keyword.index. Each keyword is then fetched by index with the same size-then-fill pair of
    // calls.
    IptcKeywordRequest keyword{0xFFFFFFFFu, 0, nullptr};
    TagItemRequest request{kTagIptcKeywords, sizeof keyword, &keyword};
    EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    std::vector<std::string> out;
    for (uint32_t i = 0, n = keyword.index; i < n; ++i) {
        keyword = {i, 0, nullptr};
        EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
        std::vector<char> text(keyword.size);
        keyword.data = text.data();
        EXPECT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
        out.push_back(text.data());
    }
    return out;
}

IVorlatError* SetKeyword(Store& s, uint32_t index, const char* text)
{
    // The size counts the terminator. A null text sends size 0 and null data, which removes the
    // keyword at that index.
    IptcKeywordRequest keyword{index, text ? static_cast<uint32_t>(std::strlen(text) + 1) : 0, const_cast<char*>(text)};
    TagItemRequest request{kTagIptcKeywords, sizeof keyword, &keyword};
    return s->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0);
}

IVorlatError* SetCaption(Store& s, const std::string& text)
{
    // The size counts the terminator, as the reads expect.
    TagItemRequest request{kTagIptcCaption, static_cast<uint32_t>(text.size() + 1), const_cast<char*>(text.c_str())};
    return s->SetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0);
}
} // namespace

TEST(IptcContainer, CaptionAndKeywordsFollowTheBlock)
{
    Store s;
    // The block holds two captions, "first" then "second", a keyword "sky", an empty keyword and a
    // dataset 5. Reading yields the later caption and skips the empty keyword.
    std::vector<uint8_t> block = Dataset(120, "first");
    for (auto part : {Dataset(25, "sky"), Dataset(25, ""), Dataset(5, "title"), Dataset(120, "second")})
        block.insert(block.end(), part.begin(), part.end());
    SetIptcBlock(s, block);
    EXPECT_EQ("second", Caption(s));
    EXPECT_EQ(std::vector<std::string>{"sky"}, Keywords(s));

    // Setting the caption replaces the first dataset and lets no later one win.
    ASSERT_EQ(0, Cause(SetCaption(s, "new")));
    EXPECT_EQ("new", Caption(s));
    // A second store fed the rebuilt block reads "new", so no stale "second" survives the rewrite.
    Store copy;
    SetIptcBlock(copy, IptcBlock(s));
    EXPECT_EQ("new", Caption(copy));
    std::vector<uint8_t> now = IptcBlock(s);
    std::vector<uint8_t> expectStart = Dataset(120, "new");
    // The rebuilt block starts with the new caption's dataset, in the place "first" held.
    EXPECT_TRUE(std::equal(expectStart.begin(), expectStart.end(), now.begin()));

    // Keyword indices count the non-empty Keywords datasets.
    ASSERT_EQ(0, Cause(SetKeyword(s, 0, "sea")));
    ASSERT_EQ(0, Cause(SetKeyword(s, 1, "sun")));
    EXPECT_EQ((std::vector<std::string>{"sea", "sun"}), Keywords(s));
    // Removing index 0 drops "sea" and leaves "sun" at index 0.
    ASSERT_EQ(0, Cause(SetKeyword(s, 0, nullptr)));
    EXPECT_EQ(std::vector<std::string>{"sun"}, Keywords(s));
    // Index 5 is past the single remaining keyword, and the count-query index 0xFFFFFFFF is
    // refused as a set target.
    EXPECT_EQ(1014, Cause(SetKeyword(s, 5, nullptr)));
    EXPECT_EQ(1014, Cause(SetKeyword(s, 0xFFFFFFFFu, nullptr)));
    std::string huge(32768, 'x');
    // A text of 32768 characters is refused both as the caption and as a keyword at index 9.
    EXPECT_EQ(1014, Cause(SetCaption(s, huge)));
    EXPECT_EQ(1014, Cause(SetKeyword(s, 9, huge.c_str())));
}

TEST(IptcContainer, NewKeywordGoesToTheEndOfTheRecord)
{
    Store s;
    SetIptcBlock(s, Dataset(5, "title"));
    // The block has no keyword dataset, so the new one is appended after the dataset 5. It has
    // number 0x19, which is 25, and length 3.
    ASSERT_EQ(0, Cause(SetKeyword(s, 0, "abc")));
    std::vector<uint8_t> expect = Dataset(5, "title");
    const uint8_t dataset[] = {0x1C, 0x02, 0x19, 0x00, 0x03, 'a', 'b', 'c'};
    expect.insert(expect.end(), dataset, dataset + 8);
    EXPECT_EQ(expect, IptcBlock(s));
}

TEST(IptcContainer, MalformedDatasetsEndTheWalkButStayInTheBlock)
{
    // Each tail follows one good keyword "ok". A top bit in the first length byte marks an
    // extended length, and its low bits count the length bytes that follow, as the case comments
    // show.
    struct Case { std::vector<uint8_t> tail; } cases[] = {
        {{0x1D, 2, 25, 0, 1, 'x'}},                     // not a marker
        {{0x1C, 2, 25, 0x80, 0x00, 'x'}},               // extended length of 0 bytes
        {{0x1C, 2, 25, 0x80, 0x05, 0, 0, 0, 0, 1, 'x'}}, // 5 bytes of length
        {{0x1C, 2, 25, 0x7F, 0xFF, 'x'}},               // passes the block's end
        {{0x1C, 2, 25, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x1C, 2}},
    };
    for (const Case& c : cases) {
        Store s;
        std::vector<uint8_t> block = Dataset(25, "ok");
        block.insert(block.end(), c.tail.begin(), c.tail.end());
        SetIptcBlock(s, block);
        // The walk stops at the bad dataset, so only "ok" is read, yet the raw block comes back
        // byte for byte with the bad tail kept.
        EXPECT_EQ(std::vector<std::string>{"ok"}, Keywords(s));
        EXPECT_EQ(block, IptcBlock(s));
    }
}

TEST(IptcContainer, RequestsOutsideTheRulesFail)
{
    Store s;
    SetIptcBlock(s, Dataset(25, "k"));
    uint32_t items[4] = {};
    TagItemRequest request{0, 16, items};
    // Item 0 lists the container's item ids as uint32 values. With 16 bytes, the fourth is
    // 0x20019, and 12 bytes is refused as too short.
    ASSERT_EQ(0, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    EXPECT_EQ(0x20019u, items[3]);
    request.size = 12;
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    request = {7, 0, nullptr};
    // Item 7 is unknown (1013). A bytes type, or a value size other than sizeof request, is
    // refused with 1014.
    EXPECT_EQ(1013, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x83BB, kTagTypeBytes, sizeof request, &request, 0)));
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, 8, &request, 0)));
    char caption[4];
    request = {kTagIptcCaption, 4, caption};
    // The block here holds only the keyword "k", and a caption read into 4 bytes is refused.
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    IptcKeywordRequest keyword{1, 0, nullptr};
    request = {kTagIptcKeywords, sizeof keyword, &keyword};
    // Index 1 is past the single keyword. At index 0, a one-byte buffer is too small for "k" and
    // its terminator.
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
    char one[1];
    keyword = {0, 1, one};
    EXPECT_EQ(1014, Cause(s->GetTagValue(0x83BB, kTagTypeIptc, sizeof request, &request, 0)));
}

TEST(TagStore, CopyFromCarriesEveryGroupAndSkipsEmptyContainers)
{
    Store from;
    from.SetText(0x10F, "Korva");
    from.SetDoubles(0x829A, {0.004});
    from.SetBytes(0x9286, kTagTypeUnicodeText, {'h', 0, 'i', 0});
    // The third argument is a type code and the fourth a group, so 0x4242 lives in group 2 and
    // 0x0010 in group 3.
    from.SetBytes(0x4242, 3, {1, 0, 2, 0}, 2);
    from.SetBytes(0x0010, 7, {9}, 3);
    ASSERT_EQ(0, Cause(from->AddTag(0x83BB)));  // an IPTC container without a block
    ASSERT_EQ(0, Cause(from->AddTag(0x80E00)));
    uint32_t record[37];
    for (uint32_t i = 0; i < 37; ++i)
        record[i] = i * 3;
    TagItemRequest request{1, sizeof record, record};
    ASSERT_EQ(0, Cause(from->SetTagValue(0x80E00, kTagTypeBlock, sizeof request, &request, 0)));

    Store to;
    to.SetText(0x110, "stays");
    // CopyFrom adds the source's tags in each group here, keeping their types. The target's own
    // 0x110 is kept too.
    ASSERT_EQ(0, Cause(to->CopyFrom(from.tags)));
    EXPECT_EQ("Korva", to.Text(0x10F));
    EXPECT_EQ("stays", to.Text(0x110));
    EXPECT_EQ(std::vector<double>{0.004}, to.Doubles(0x829A));
    EXPECT_EQ(kTagTypeUnicodeText, to->GetTagType(0x9286, 0));
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 2, 0}), to.Bytes(0x4242, 2));
    EXPECT_EQ(7u, to->GetTagType(0x0010, 3));
    // The IPTC container that never got a block is not copied.
    EXPECT_FALSE(to->IsExist(0x83BB, 0));
    uint32_t back[37] = {};
    request = {1, sizeof back, back};
    ASSERT_EQ(0, Cause(to->GetTagValue(0x80E00, kTagTypeBlock, sizeof request, &request, 0)));
    EXPECT_EQ(0, std::memcmp(record, back, sizeof back));
}

// A save of new pixels takes the source's tags but its profile; the same
// number in another group, and what the target held, stay.
TEST(TagStore, CopyFromExceptLeavesOutOneTagOfOneGroup)
{
    Store from;
    from.SetText(0x10F, "Korva");
    from.SetBytes(0x8773, kTagTypeBytes, {1, 2, 3, 4});
    from.SetBytes(0x8773, 7, {5}, 3);
    Store to;
    to.SetBytes(0x8773, kTagTypeBytes, {9, 9});
    // Only 0x8773 in group 0 is left out, so the target keeps {9, 9} there, while 0x8773 in group
    // 3 is copied.
    ASSERT_EQ(0, Cause(to->CopyFromExcept(from.tags, 0x8773, 0)));
    EXPECT_EQ("Korva", to.Text(0x10F));
    EXPECT_EQ((std::vector<uint8_t>{9, 9}), to.Bytes(0x8773));
    EXPECT_EQ(std::vector<uint8_t>{5}, to.Bytes(0x8773, 3));

    Store bare;
    // A target with no such tag gains none, yet still gets the other tags.
    ASSERT_EQ(0, Cause(bare->CopyFromExcept(from.tags, 0x8773, 0)));
    EXPECT_FALSE(bare->IsExist(0x8773, 0));
    EXPECT_EQ("Korva", bare.Text(0x10F));
}

namespace {

// A fixed linear congruential sequence from seed 12345 keeps the top byte of each 32-bit state, so
// every run sees the same bytes. The unsigned arithmetic wraps modulo 2^32.
std::vector<uint8_t> NoiseBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    return bytes;
}

uint64_t DigestOf(const std::vector<uint8_t>& bytes)
{
    // The block is allocated to the exact length and filled by one append, so Whole holds before
    // Digest is taken.
    quarnite::ByteBlock block;
    EXPECT_TRUE(block.Allocate(uint32_t(bytes.size())));
    block.Append(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(block.Whole());
    return block.Digest();
}

}  // namespace

// The digest is the content's, however the bytes arrived: read from a stream
// in pieces, or appended in pieces that split its groups anywhere.
TEST(ProfileBlock, DigestIsTheContentsWhateverThePieces)
{
    // Beyond one piece of a read.
    const std::vector<uint8_t> bytes = NoiseBytes((2 << 20) + 3);
    const uint64_t whole = DigestOf(bytes);

    fileio_test::MemoryStream m(bytes);
    quarnite::ByteBlock read;
    ASSERT_TRUE(read.Allocate(uint32_t(bytes.size())));
    // 70000 bytes leaves the block partial. The second read supplies the remaining 2097155 - 70000
    // = 2027155 bytes.
    ASSERT_EQ(0, Cause(read.Read(m.stream, 70000)));
    EXPECT_FALSE(read.Whole());
    ASSERT_EQ(0, Cause(read.Read(m.stream, uint32_t(bytes.size()) - 70000)));
    ASSERT_TRUE(read.Whole());
    EXPECT_EQ(whole, read.Digest());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.Data()));

    quarnite::ByteBlock pieces;
    ASSERT_TRUE(pieces.Allocate(uint32_t(bytes.size())));
    size_t at = 0;
    // Pieces of 7, 16, 1, 65537, 0 and 9 bytes cut at uneven offsets, one of them empty. The last
    // append takes whatever remains.
    for (size_t piece : {size_t{7}, size_t{16}, size_t{1}, size_t{65537}, size_t{0}, size_t{9}})
        pieces.Append(bytes.data() + at, uint32_t(piece)), at += piece;
    pieces.Append(bytes.data() + at, uint32_t(bytes.size() - at));
    EXPECT_EQ(whole, pieces.Digest());
}

// Blocks that differ by one byte anywhere, by their length, or by the order
// of two groups get other digests.
TEST(ProfileBlock, DigestsOfBlocksThatDifferDiffer)
{
    const std::vector<uint8_t> bytes = NoiseBytes(100000);
    const uint64_t base = DigestOf(bytes);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"first byte", bytes}, {"a middle byte", bytes}, {"last byte", bytes}, {"a zero more", bytes},
        {"a byte less", bytes}, {"two groups swapped", bytes},
    };
    // Each case changes its own copy: bit 0 of byte 0 flipped, byte 50001 raised by one, the top
    // bit of the last byte flipped, a zero appended, the last byte dropped, or bytes 32..47
    // swapped with 4096..4111.
    cases[0].bytes[0] ^= 1;
    cases[1].bytes[50001] += 1;
    cases[2].bytes.back() ^= 0x80;
    cases[3].bytes.push_back(0);
    cases[4].bytes.pop_back();
    std::swap_ranges(cases[5].bytes.begin() + 32, cases[5].bytes.begin() + 48, cases[5].bytes.begin() + 4096);
    for (const Case& c : cases)
        EXPECT_NE(base, DigestOf(c.bytes)) << c.name;
}

// A read that comes up short leaves a block no store takes: the store keeps
// the profile it held, and no byte the file did not give is reachable.
TEST(ProfileBlock, ShortReadIsNeverStored)
{
    const std::vector<uint8_t> old = NoiseBytes(300);
    Store s;
    s.SetBytes(0x8773, kTagTypeBytes, old);

    fileio_test::MemoryStream m(NoiseBytes(100000));
    quarnite::ByteBlock block;
    ASSERT_TRUE(block.Allocate(150000));
    // The stream holds 100000 bytes but 150000 are asked for, so the read fails with 1103 and the
    // block stays partial.
    EXPECT_EQ(1103, Cause(block.Read(m.stream, 150000)));
    EXPECT_FALSE(block.Whole());
    // TakeProfile refuses the partial block with 1014, and the 300 bytes held before are
    // untouched.
    EXPECT_EQ(1014, Cause(CVorlatTagControl::TakeProfile(s.tags, 0x8773, block)));
    EXPECT_EQ(old, s.Bytes(0x8773));

    // Nor more than was allocated.
    quarnite::ByteBlock small;
    ASSERT_TRUE(small.Allocate(10));
    // Asking 11 bytes of a block allocated for 10 is refused with 1014, and the block is not
    // whole.
    EXPECT_EQ(1014, Cause(small.Read(m.stream, 11)));
    EXPECT_FALSE(small.Whole());
}

// The store shows a profile where it holds it, the same bytes every time,
// and nothing for a path, a missing tag or another kind of value.
TEST(TagStore, ProfileIsViewedWhereItIsHeld)
{
    const std::vector<uint8_t> profile = NoiseBytes(5000);
    Store s;
    s.SetBytes(0x8773, kTagTypeBytes, profile);
    s.SetBytes(0x9000, kTagTypeBytes, profile);
    uint32_t size = 0;
    uint64_t digest = 0;
    // The pointer is into the store's own copy. Size and digest match the profile's bytes, and a
    // second call returns the same pointer.
    const uint8_t* held = s->ViewProfile(0x8773, &size, &digest);
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(profile, std::vector<uint8_t>(held, held + size));
    EXPECT_EQ(DigestOf(profile), digest);
    EXPECT_EQ(held, s->ViewProfile(0x8773, &size, &digest));

    const std::string path = "C:\\Profiles\\Wide.icm";
    ASSERT_EQ(0, Cause(s->AddTag(0x80E02)));
    ASSERT_EQ(0, Cause(s->SetTagValue(0x80E02, kTagTypeProfilePath, uint32_t(path.size() + 1), path.c_str(), 0)));
    // A path in 0x80E02, the same profile bytes under 0x9000, and text in 0x10F each give null and
    // set size to 0.
    for (TagId tag : {TagId{0x80E02}, TagId{0x9000}, TagId{0x10F}}) {
        EXPECT_EQ(nullptr, s->ViewProfile(tag, &size, &digest)) << std::hex << tag;
        EXPECT_EQ(0u, size);
    }
}
