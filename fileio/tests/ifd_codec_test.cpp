/*
 * Tests IfdCodec one directory entry at a time. Entry builds a single 12-byte entry in either byte
 * order, with any out-of-line data right after it at offset 12. EntryReader puts those bytes in a
 * MemoryStream, attaches a codec and reads the 2-byte tag, so every entry reader starts at the
 * type field, as it would inside a directory. After each read the tests check that the stream
 * stands at 12, the entry's end, whether or not the value was taken. Further tests cover the
 * conversion helpers and the writers, WriteTagEntry and WriteUnknownTagEntry, whose out-of-line
 * values are written by FlushData.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fileio/tests/fileio_fixture.h"

using namespace quarnite;
using fileio_test::Cause;
using fileio_test::MemoryStream;
using fileio_test::Store;

namespace {

// One 12-byte entry at offset 0 followed by `data` at offset 12.
std::vector<uint8_t> Entry(bool big, uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> field,
                           std::vector<uint8_t> data = {})
{
    // Writes a 16-bit value in the entry's byte order.
    auto put16 = [&](std::vector<uint8_t>& v, uint16_t x) {
        if (big) { v.push_back(uint8_t(x >> 8)); v.push_back(uint8_t(x)); }
        else { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
    };
    std::vector<uint8_t> v;
    put16(v, tag);
    put16(v, type);
    // The 4-byte count, most significant byte first when big.
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(big ? count >> (24 - 8 * i) : count >> (8 * i)));
    // Pads `field` with zeros, or cuts it, to exactly the 4 bytes of a value field. Inline values
    // sit in its first bytes.
    field.resize(4, 0);
    v.insert(v.end(), field.begin(), field.end());
    // The data begins at offset 12, so a field holding 12 points at it.
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// Reads the entry's tag number and hands the codec the rest.
struct EntryReader {
    MemoryStream m;
    IfdCodec codec;
    // The constructor leaves the stream at 2, after the tag, which is where the codec's entry
    // readers expect to begin.
    EntryReader(std::vector<uint8_t> bytes, IVorlatTagControl* tags, bool big) : m(std::move(bytes))
    {
        codec.Attach(tags, m.stream, big);
        uint16_t tag = 0;
        EXPECT_EQ(0, Cause(codec.cursor.ReadU16(&tag)));
    }
    // Reports the stream's position through Tell; the tests expect 12, the end of the entry.
    int32_t Position()
    {
        int32_t at = 0;
        EXPECT_EQ(0, Cause(m.stream->Tell(&at)));
        return at;
    }
};

} // namespace

TEST(IfdEntry, ShortOfCountOneReadsFromTheFirstBytesInEitherOrder)
{
    for (bool big : {false, true}) {
        Store s;
        // The SHORT's two bytes are given in the file's order, so both passes must read 0x0102.
        std::vector<uint8_t> field = big ? std::vector<uint8_t>{0x01, 0x02} : std::vector<uint8_t>{0x02, 0x01};
        EntryReader r(Entry(big, 0x112, kTiffShort, 1, field), s.tags, big);
        uint32_t value = 0, count = 0;
        ASSERT_EQ(0, Cause(r.codec.ReadIntegerArray(&value, 1, &count)));
        EXPECT_EQ(0x0102u, value);
        // Only 2 of the 4 field bytes are used, yet the reader moves past all of them.
        EXPECT_EQ(12, r.Position());
    }
}

TEST(IfdEntry, ReadersRefuseWrongTypesAndCounts)
{
    Store s;
    uint32_t values[2];
    {
        EntryReader r(Entry(false, 1, kTiffAscii, 1, {'a'}), s.tags, false);
        // ASCII is refused where an integer array is wanted.
        EXPECT_EQ(1408, Cause(r.codec.ReadIntegerArray(values, 2, nullptr)));
    }
    {
        EntryReader r(Entry(false, 1, kTiffLong, 3, {12}, std::vector<uint8_t>(12, 1)), s.tags, false);
        // Three LONGs do not fit in room for two, which gives a different cause from a wrong type.
        EXPECT_EQ(1014, Cause(r.codec.ReadIntegerArray(values, 2, nullptr)));
    }
    {
        // Values said to lie past the stream's end are not read.
        EntryReader r(Entry(false, 1, kTiffLong, 2, {200}), s.tags, false);
        // Two LONGs take 8 bytes, more than the field holds, so they are read from offset 200,
        // past this 12-byte stream.
        EXPECT_EQ(1103, Cause(r.codec.ReadIntegerArray(values, 2, nullptr)));
    }
    {
        EntryReader r(Entry(false, 1, kTiffShort, 1, {1}), s.tags, false);
        std::vector<uint8_t> block;
        // A SHORT entry is refused as a byte block, with the same cause as ASCII for integers.
        EXPECT_EQ(1408, Cause(r.codec.ReadByteBlock(&block)));
    }
}

TEST(IfdEntry, ZeroDenominatorGivesZeroOrRemovesTheTag)
{
    Store s;
    // The ratio 5/0: a numerator of 5 and a denominator of 0, both little-endian.
    std::vector<uint8_t> rational = {5, 0, 0, 0, 0, 0, 0, 0};
    {
        EntryReader r(Entry(false, 0x829A, kTiffRational, 1, {12}, rational), s.tags, false);
        double value = 1.0;
        uint32_t count = 0;
        ASSERT_EQ(0, Cause(r.codec.ReadRationalArray(&value, 1, &count)));
        // The caller's 1.0 is overwritten with 0 and the call succeeds.
        EXPECT_EQ(0.0, value);
        EXPECT_EQ(12, r.Position());
    }
    {
        EntryReader r(Entry(false, 0x829A, kTiffRational, 1, {12}, rational), s.tags, false);
        ASSERT_EQ(0, Cause(r.codec.ReadEntryToStore(0x829A, kTagTypeDoubles)));
        // Stored through ReadEntryToStore, the same ratio drops the tag instead of storing 0.
        EXPECT_FALSE(s->IsExist(0x829A, 0));
        EXPECT_EQ(12, r.Position());
    }
}

TEST(IfdEntry, StoreReadingSkipsWhatItCannotTake)
{
    // Each case names the store type asked for and whether the entry should land. The cases
    // include an id the store does not take, ASCII of the wrong type, and values whose offset of
    // 200 lies past the stream.
    struct Case { const char* what; uint16_t tag; uint16_t type; uint32_t count; std::vector<uint8_t> field; uint32_t storeType; bool stored; } cases[] = {
        {"unknown id", 0x100, kTiffLong, 1, {1}, kTagTypeLongs, false},
        {"text as short", 0x10F, kTiffShort, 1, {1}, kTagTypeText, false},
        {"text past the end", 0x10F, kTiffAscii, 100, {200}, kTagTypeText, false},
        {"text inline", 0x10F, kTiffAscii, 3, {'a', 'b', 0}, kTagTypeText, true},
        {"sshort as long", 0x112, kTiffSShort, 1, {0xFF, 0xFF}, kTagTypeLongs, true},
        {"profile past the end", 0x8773, kTiffUndefined, 100, {200}, kTagTypeBytes, false},
        {"profile inline", 0x8773, kTiffUndefined, 3, {'i', 'c', 'c'}, kTagTypeBytes, true},
    };
    for (const Case& c : cases) {
        Store s;
        EntryReader r(Entry(false, c.tag, c.type, c.count, c.field), s.tags, false);
        // A skipped entry is not an error: every case returns 0 and leaves the stream at 12.
        EXPECT_EQ(0, Cause(r.codec.ReadEntryToStore(c.tag, c.storeType))) << c.what;
        EXPECT_EQ(c.stored, s->IsExist(c.tag, 0)) << c.what;
        EXPECT_EQ(12, r.Position()) << c.what;
    }
    Store s;
    EntryReader r(Entry(false, 0x112, kTiffSShort, 1, {0xFF, 0xFF}), s.tags, false);
    ASSERT_EQ(0, Cause(r.codec.ReadEntryToStore(0x112, kTagTypeLongs)));
    // The SSHORT -1 is zero-extended to 0xFFFF, not sign-extended.
    EXPECT_EQ(std::vector<uint32_t>{0xFFFF}, s.Longs(0x112));  // zero-extended
}

// A profile entry that cannot be taken leaves no profile, and the store
// says that there was one: the reader of the pixels must not take them for
// a file without a profile.
TEST(IfdEntry, AProfileEntryItCannotTakeIsFlaggedNotDropped)
{
    // Out-of-line cases use the 200-byte profile at offset 12. Refused ones are a LONG or SHORT
    // type, 201 bytes where only 200 exist, offset 256 (field bytes 0, 1), and a count of 0.
    const std::vector<uint8_t> profile(200, 0x5A);
    struct Case {
        const char* what;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> field;
        std::vector<uint8_t> data;
        bool stored;
        bool fault;
    } cases[] = {
        {"undefined", kTiffUndefined, 200, {12}, profile, true, false},
        {"undefined, inline", kTiffUndefined, 4, {'a', 'c', 's', 'p'}, {}, true, false},
        {"long", kTiffLong, 50, {12}, profile, false, true},
        {"short", kTiffShort, 100, {12}, profile, false, true},
        {"count past the end", kTiffUndefined, 201, {12}, profile, false, true},
        {"offset past the end", kTiffUndefined, 200, {0, 1}, profile, false, true},
        {"no bytes", kTiffUndefined, 0, {}, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store s;
        EntryReader r(Entry(false, 0x8773, c.type, c.count, c.field, c.data), s.tags, false);
        // A refused profile still returns 0: the fault shows only in the store, as
        // kTagProfileFault.
        ASSERT_EQ(0, Cause(r.codec.ReadEntryToStore(0x8773, kTagTypeBytes)));
        EXPECT_EQ(c.stored, s->IsExist(0x8773, 0));
        EXPECT_EQ(c.fault, s->IsExist(kTagProfileFault, 0));
        EXPECT_EQ(12, r.Position());
    }
    // Any other tag of the same faults is only skipped.
    Store s;
    // The same refused LONG data under tag 0x9216 is skipped without setting kTagProfileFault.
    EntryReader r(Entry(false, 0x9216, kTiffLong, 50, {12}, profile), s.tags, false);
    ASSERT_EQ(0, Cause(r.codec.ReadEntryToStore(0x9216, kTagTypeBytes)));
    EXPECT_FALSE(s->IsExist(0x9216, 0));
    EXPECT_FALSE(s->IsExist(kTagProfileFault, 0));
}

// A profile goes from the file into the block the store keeps: byte for byte
// and with the digest of the same bytes set by hand, or, when the file ends
// before the value (cut after its size was taken), not at all.
TEST(IfdEntry, ProfileIsStoredAsTheFileHoldsItOrNotAtAll)
{
    // A value of 150001 bytes whose bytes vary with position, so that a lost or shifted byte
    // breaks the comparison.
    std::vector<uint8_t> profile(150001);
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = uint8_t(i * 37 + i / 509);
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "file cut short" : "whole file");
        std::vector<uint8_t> file = Entry(false, 0x8773, kTiffUndefined, uint32_t(profile.size()), {12}, profile);
        // The cut leaves only 100000 of the profile's bytes in the stream.
        if (cut)
            file.resize(12 + 100000);
        Store s;
        EntryReader r(file, s.tags, false);
        // streamSize is set to the full length after the tag read, so the size check passes and
        // only the later read of the bytes can find the end, as with a file cut after its size was
        // taken.
        r.codec.cursor.streamSize = uint32_t(12 + profile.size());
        EXPECT_EQ(0, Cause(r.codec.ReadEntryToStore(0x8773, kTagTypeBytes)));
        EXPECT_EQ(12, r.Position());
        uint32_t size = 0;
        uint64_t digest = 0;
        const uint8_t* held = s->ViewProfile(0x8773, &size, &digest);
        if (cut) {
            EXPECT_FALSE(s->IsExist(0x8773, 0));
            EXPECT_EQ(nullptr, held);
            continue;
        }
        ASSERT_NE(nullptr, held);
        EXPECT_EQ(profile, std::vector<uint8_t>(held, held + size));
        Store set;
        set.SetBytes(0x8773, kTagTypeBytes, profile);
        uint32_t setSize = 0;
        uint64_t setDigest = 0;
        ASSERT_NE(nullptr, set->ViewProfile(0x8773, &setSize, &setDigest));
        // Reading the profile and setting it directly give the same digest for the same bytes.
        EXPECT_EQ(setDigest, digest);
    }
}

TEST(IfdEntry, SRationalIntoTripleFitsSixteenBits)
{
    struct Case { int32_t num; int32_t den; double value; } cases[] = {
        {-2, 3, -2.0 / 3}, {100000, 200000, 0.5}, {1000000, 3, 333333.33}, {123457, 100000, 1.23457},
    };
    for (const Case& c : cases) {
        int16_t t[3];
        ASSERT_TRUE(RationalToTriple(c.num, c.den, t));
        // The triple is read as t[0] * t[1] / t[2], three 16-bit values.
        double value = double(t[0]) * t[1] / t[2];
        // The expected magnitude is capped at 32767, so 1000000 / 3 must come out near 32767,
        // within 0.1 % of the result.
        EXPECT_NEAR(std::min(std::fabs(c.value), 32767.0), std::fabs(value), 1e-3 * std::max(1.0, std::fabs(value))) << c.num;
        EXPECT_EQ(c.value < 0, value < 0);
    }
    int16_t t[3];
    // A zero denominator is refused.
    EXPECT_FALSE(RationalToTriple(1, 0, t));
}

TEST(IfdEntry, DoublesToRationalsFollowsItsRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row gives the input value, whether the field is signed, and the expected numerator and
    // denominator. 0.5 becomes 5/10 and 0.004 becomes 4/1000, not a reduced ratio. 3e9 fits only
    // unsigned, and a signed 5e9 is clamped to 0x7FFFFFFF. A negative value in an unsigned field
    // gives 0/1, and 1e-12 gives 0 over 100000000.
    struct Case { double v; bool isSigned; uint32_t num; uint32_t den; } cases[] = {
        {0.5, false, 5, 10}, {1.0 / 3, false, 1, 3}, {1e9, false, 1000000000, 1}, {72.0, false, 72, 1},
        {0.004, false, 4, 1000}, {3e9, false, 3000000000u, 1}, {5e9, true, 0x7FFFFFFF, 1},
        {-0.5, true, static_cast<uint32_t>(-5), 10}, {-1000.25, true, static_cast<uint32_t>(-100025), 100},
        {-2.0, false, 0, 1}, {-5e9, true, 0x80000000u, 1}, {1e-12, false, 0, 100000000},
        {std::numeric_limits<double>::max(), false, 0xFFFFFFFFu, 1},
        {std::numeric_limits<double>::lowest(), true, 0x80000000u, 1},
        // What a reader's division by zero stored goes back with a zero denominator.
        {nan, false, 0, 0}, {nan, true, 0, 0}, {inf, false, 1, 0}, {inf, true, 1, 0},
        {-inf, true, 0xFFFFFFFFu, 0}, {-inf, false, 0, 1},
    };
    for (const Case& c : cases) {
        // Both words start at 99, so any word left unwritten shows.
        uint32_t pair[2] = {99, 99};
        DoublesToRationals(&c.v, pair, 1, c.isSigned);
        EXPECT_EQ(c.num, pair[0]) << c.v;
        EXPECT_EQ(c.den, pair[1]) << c.v;
    }
}

// Ratios of a zero denominator reach the store as infinities or NaN (the
// QuickTime reader divides as it finds them); written back they are defined
// rationals over 0 in the field's own type and byte order.
TEST(IfdEntry, NonFiniteStoredValuesAreWrittenOverZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { uint16_t type; std::vector<double> values; std::vector<uint32_t> words; } cases[] = {
        {kTiffRational, {inf}, {1, 0}},
        {kTiffRational, {nan}, {0, 0}},
        {kTiffRational, {1.0 / 60, inf, nan, -inf}, {5, 300, 1, 0, 0, 0, 0, 1}},
        {kTiffSRational, {-inf, inf, -0.5}, {0xFFFFFFFFu, 0, 1, 0, static_cast<uint32_t>(-5), 10}},
    };
    for (bool big : {false, true}) {
        for (const Case& c : cases) {
            Store s;
            s.SetDoubles(0x829A, c.values);
            MemoryStream out(std::vector<uint8_t>(128, 0), false);
            IfdCodec w;
            w.Attach(s.tags, out.stream, big);
            // The one entry fills bytes 0 to 11, so the out-of-line values go at 12, where
            // FlushData writes them.
            w.nextDataOffset = 12;
            ASSERT_EQ(0, Cause(w.WriteTagEntry(0x829A, c.type)));
            ASSERT_EQ(0, Cause(w.FlushData()));
            const std::vector<uint8_t> bytes = out.Written();
            // Every case's values take more than 4 bytes, so all of them lie past the entry;
            // nothing here is inline.
            ASSERT_EQ(12 + 4 * c.words.size(), bytes.size());
            std::vector<uint32_t> words;
            // Decodes each 4-byte word in the pass's byte order.
            for (size_t at = 12; at < bytes.size(); at += 4) {
                uint32_t v = 0;
                for (int i = 0; i < 4; ++i)
                    v |= uint32_t(bytes[at + i]) << (8 * (big ? 3 - i : i));
                words.push_back(v);
            }
            EXPECT_EQ(c.words, words) << c.values.size() << (big ? " MM" : " II");
        }
    }
}

TEST(IfdEntry, OrientationFromAngle)
{
    // Each row gives the mirror flag, the angle and the expected orientation. 450 acts as 90,
    // while -30, 44.9 and 315 all give 1, like 0.
    struct Case { bool mirror; double angle; int orientation; } cases[] = {
        {false, 0, 1}, {true, 0, 2}, {false, 90, 6}, {true, 90, 5}, {false, 180, 3}, {true, 180, 4},
        {false, 270, 8}, {true, 270, 7}, {false, 450, 6}, {false, -30, 1}, {false, 315, 1}, {false, 44.9, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.orientation, OrientationFromAngle(c.mirror, c.angle)) << c.angle;
}

TEST(IfdEntry, WritesOutOfLineValuesEvenAndReadsThemBackInBothOrders)
{
    for (bool big : {false, true}) {
        Store s;
        s.SetText(0x10F, "Kors");         // 5 bytes with the terminator: out of line, padded
        s.SetDoubles(0x829A, {0.5});
        s.SetLongs(0x8827, {400});
        s.SetBytes(0x0203, 1, {7, 8}, 1);  // unknown BYTE of count 2
        s.SetBytes(0x0204, 3, {1, 0, 2, 0, 3, 0}, 1);
        MemoryStream out(std::vector<uint8_t>(256, 0), false);
        IfdCodec w;
        w.Attach(s.tags, out.stream, big);
        // Five entries of 12 bytes each come before the out-of-line data at 60.
        w.nextDataOffset = 5 * 12;
        ASSERT_EQ(0, Cause(w.WriteTagEntry(0x10F, kTiffAscii)));
        // The 5 bytes of text take 6, so the next value starts on an even offset, 66.
        EXPECT_EQ(5 * 12 + 6u, w.nextDataOffset);
        ASSERT_EQ(0, Cause(w.WriteTagEntry(0x829A, kTiffRational)));
        // 400 fits a SHORT and is written inline, though the store keeps it as a LONG.
        ASSERT_EQ(0, Cause(w.WriteTagEntry(0x8827, kTiffShort)));
        ASSERT_EQ(0, Cause(w.WriteUnknownTagEntry(0x0203, 1)));
        ASSERT_EQ(0, Cause(w.WriteUnknownTagEntry(0x0204, 1)));
        // Without FlushData, the text, the rational and the 6-byte unknown SHORT would not be in
        // the buffer.
        ASSERT_EQ(0, Cause(w.FlushData()));
        std::vector<uint8_t> bytes = out.Written();

        Store back;
        MemoryStream in(bytes);
        // The written bytes carry no entry count, so reading starts at 0 with the first tag and
        // goes through the entries in the order they were written.
        IfdCodec r;
        r.Attach(back.tags, in.stream, big);
        uint16_t tag = 0;
        const uint32_t storeTypes[] = {kTagTypeText, kTagTypeDoubles, kTagTypeLongs};
        for (uint32_t type : storeTypes) {
            ASSERT_EQ(0, Cause(r.cursor.ReadU16(&tag)));
            ASSERT_EQ(0, Cause(r.ReadEntryToStore(tag, type)));
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(0, Cause(r.cursor.ReadU16(&tag)));
            // The unknown entries are read back under index 1, where WriteUnknownTagEntry took
            // them from.
            ASSERT_EQ(0, Cause(r.ReadUnknownEntryToStore(tag, 1)));
        }
        EXPECT_EQ("Kors", back.Text(0x10F));
        EXPECT_EQ(std::vector<double>{0.5}, back.Doubles(0x829A));
        EXPECT_EQ(std::vector<uint32_t>{400}, back.Longs(0x8827));
        EXPECT_EQ((std::vector<uint8_t>{7, 8}), back.Bytes(0x0203, 1));
        // The unknown entry keeps its file type, BYTE.
        EXPECT_EQ(1u, back->GetTagType(0x0203, 1));
        EXPECT_EQ((std::vector<uint8_t>{1, 0, 2, 0, 3, 0}), back.Bytes(0x0204, 1));
    }
}

TEST(IfdEntry, UnknownEntryOfInvalidTypeFails)
{
    for (uint16_t type : {0, 6, 11}) {
        Store s;
        EntryReader r(Entry(false, 0x4000, type, 1, {1}), s.tags, false);
        // Types 0, 6 and 11 all fail with the same cause, while the stream still holds the entry.
        EXPECT_EQ(1070, Cause(r.codec.ReadUnknownEntryToStore(0x4000, 1))) << type;
    }
}

TEST(IfdEntry, LegacyHueIsWrittenInTheFileScale)
{
    // For the first three model texts, which differ in case and prefix, the stored value is 3 *
    // written - 9, so 6 is written as 5 and 12 as 7. Any other model is written as stored: -4
    // becomes 0xFFFC.
    struct Case { const char* model; int32_t stored; uint32_t written; } cases[] = {
        {"KORVA M4X", 3 * 5 - 9, 5}, {"korva m4h", 3 * 2 - 9, 2}, {"Mod KORVA M4H", 3 * 7 - 9, 7}, {"KORVA M9", -4, 0xFFFC},
    };
    for (const Case& c : cases) {
        Store s;
        s.SetText(0x110, c.model);
        s.SetLongs(0x80092, {static_cast<uint32_t>(c.stored)});
        MemoryStream out(std::vector<uint8_t>(64, 0), false);
        IfdCodec w;
        w.Attach(s.tags, out.stream, false);
        ASSERT_EQ(0, Cause(w.WriteTagEntry(0x80092, kTiffSShort)));
        std::vector<uint8_t> bytes = out.Written();
        // The entry is written at 0, with its SSHORT inline in bytes 8 and 9, little-endian.
        EXPECT_EQ(c.written, uint32_t(bytes[8] | bytes[9] << 8)) << c.model;
        // Writing converts only what goes into the file; the store still holds the original value.
        EXPECT_EQ(std::vector<uint32_t>{static_cast<uint32_t>(c.stored)}, s.Longs(0x80092));
    }
}
