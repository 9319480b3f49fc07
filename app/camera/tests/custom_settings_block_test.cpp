// The custom settings block over the simulated camera of each kind: the
// words' numbering against the indexes the module sees, the order of the
// exchanges, the kinds' own words, and where reading and writing stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/camera/app/orla_kavo.h"
#include "app/camera/tests/tree_fixture.h"

namespace {

using camera_test::SimTree;
using camera_test::TraceCount;
using camera_test::TraceIndex;

// The block length comes from the source class, so every array here follows it.
constexpr size_t kWords = COrlaKavoSource::kCustomSettingsWords;

struct CustomTree {
    SimTree<COrlaKavoModule> t;
    COrlaKavoSource* source = nullptr;

    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void
    // and cannot appear in a constructor.
    explicit CustomTree(const std::string& scenario) : t(scenario)
    {
        source = dynamic_cast<COrlaKavoSource*>(t.OpenSource());
        EXPECT_NE(nullptr, source);
    }
    // Counts src1 set calls on one capability, optionally narrowed to a given trace tail such as "
    // 3 4 -> 0".
    size_t Sets(const char* cap, const char* rest = "")
    {
        return TraceCount(t.sim, {"call src1 set ", cap, rest});
    }
    // The capabilities of the block's calls (get, default, set), in order.
    std::vector<std::string> CallOrder(const char* command)
    {
        std::vector<std::string> caps;
        const std::string head = std::string("call src1 ") + command + " 0x";
        for (const std::string& line : t.sim.Trace()) {
            const size_t at = line.find(head);
            if (at == std::string::npos)
                continue;
            // head ends in " 0x", so stepping back two characters takes the "0x" with the four hex
            // digits: "0x8126". Calls before the block's first capability 0x8126 are left out;
            // after it every match is kept.
            const std::string cap = line.substr(at + head.size() - 2, 6);
            if (cap == "0x8126" || !caps.empty())
                caps.push_back(cap);
        }
        return caps;
    }
};

}  // namespace

TEST(CustomSettingsBlock, ReadsEachKindsWordsInOrder)
{
    struct Case {
        const char* profile;
        std::vector<const char*> tail;  // the capabilities read after word 27
        std::vector<int> zero;          // words the kind does not have
    } cases[] = {
        {"M4", {"0x8137"}, {29, 30, 31, 32, 33, 34, 35}},
        {"M4H", {"0x8153", "0x8154", "0x8156", "0x815d", "0x815e"}, {18, 29, 35}},
        {"M4X", {"0x8153", "0x8154", "0x8156", "0x815d", "0x815e", "0x8159"}, {18, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        CustomTree ct(std::string("profile ") + c.profile + "\n");
        uint32_t block[kWords];
        // Filling with 77 shows which words the read actually wrote.
        for (uint32_t& word : block)
            word = 77;
        ASSERT_EQ(0, ct.source->ReadCustomSettings(block, false));
        // Words a kind does not have are written as 0, not left at 77.
        for (int n : c.zero)
            EXPECT_EQ(0u, block[n]) << n;
        // Every camera starts on index 0 and false: the first entry of each
        // numbering, with the inverted words 6, 22, 27 and 31 and the range.
        EXPECT_EQ(1u, block[0]);
        EXPECT_EQ(3u, block[6]);
        EXPECT_EQ(0u, block[2]);
        EXPECT_EQ(3u, block[22]);
        EXPECT_EQ(1u, block[27]);
        EXPECT_EQ(3u, block[25]);  // lower bound 1 + index 2
        EXPECT_EQ(9u, block[26]);
        EXPECT_EQ(std::string(c.profile) == "M4" ? 1u : 5u, block[16]);
        if (std::string(c.profile) != "M4") {
            EXPECT_EQ(1u, block[31]);
            EXPECT_EQ(3u, block[30]);
        }
        // Words 25 and 26 share one read of 0x813e, then 28 before 27.
        const int range = TraceIndex(ct.t.sim, {"call src1 get 0x813e"});
        const int word28 = TraceIndex(ct.t.sim, {"call src1 get 0x814f"}, range);
        const int word27 = TraceIndex(ct.t.sim, {"call src1 get 0x8149"}, word28);
        ASSERT_LT(range, word28);
        ASSERT_LT(word28, word27);
        EXPECT_EQ(1u, TraceCount(ct.t.sim, {"call src1 get 0x813e"}));
        int previous = word27;
        // The kind's extra capabilities must be read after word 27 and in the listed order.
        for (const char* cap : c.tail) {
            const int at = TraceIndex(ct.t.sim, {"call src1 get ", cap}, previous);
            EXPECT_GT(at, previous) << cap;
            previous = at;
        }
        // Reading the block must leave the busy count where it started.
        EXPECT_EQ(0, ct.source->GetBusyCount());
    }
}

TEST(CustomSettingsBlock, TwoEntryImageReviewOnALaterKind)
{
    CustomTree ct("profile M4H\n");
    COrlaKavoSource& s = *ct.source;
    // Sets image review directly, so the block reads it as word 15 = 3.
    ASSERT_EQ(0, s.CallModule(&s, kKavoSet, 0x8135, kKavoDataUintValue, reinterpret_cast<void*>(1), nullptr, nullptr));
    uint32_t block[kWords] = {};
    ASSERT_EQ(0, s.ReadCustomSettings(block, false));
    EXPECT_EQ(3u, block[15]);
    ASSERT_EQ(0, s.WriteCustomSettings(block));
    EXPECT_EQ(2u, ct.Sets("0x8135", " 3 1 -> 0"));  // the test's, then the block's
    block[15] = 2;
    // Word 15 = 2 has no index on this kind, so the write is refused.
    EXPECT_EQ(kKavoValueNotOffered, s.WriteCustomSettings(block));
}

TEST(CustomSettingsBlock, DefaultModeReadsDefaultIndexesAndTheSameRange)
{
    CustomTree ct("profile M4\nrange 0x813e 1 9 9 2\n");
    COrlaKavoSource& s = *ct.source;
    // Current values away from the defaults: max shots 7, bracketing order 2, a boolean on.
    ASSERT_EQ(0, s.CallModule(&s, kKavoSet, 0x813e, kKavoDataUintValue, reinterpret_cast<void*>(6), nullptr, nullptr));
    ASSERT_EQ(0, s.CallModule(&s, kKavoSet, 0x8126, kKavoDataUintValue, reinterpret_cast<void*>(1), nullptr, nullptr));
    ASSERT_EQ(0, s.CallModule(&s, kKavoSet, 0x8128, kKavoDataBoolValue, reinterpret_cast<void*>(1), nullptr, nullptr));
    uint32_t current[kWords] = {};
    uint32_t defaults[kWords] = {};
    ASSERT_EQ(0, s.ReadCustomSettings(current, false));
    ASSERT_EQ(0, s.ReadCustomSettings(defaults, true));
    EXPECT_EQ(7u, current[25]);
    EXPECT_EQ(2u, current[0]);
    EXPECT_EQ(1u, current[2]);
    EXPECT_EQ(3u, defaults[25]);
    EXPECT_EQ(9u, defaults[26]);
    EXPECT_EQ(1u, defaults[0]);
    EXPECT_EQ(0u, defaults[2]);
    // Booleans come from the default read, enumerations from get.
    EXPECT_LE(1u, TraceCount(ct.t.sim, {"call src1 default 0x8128"}));
    EXPECT_EQ(0u, TraceCount(ct.t.sim, {"call src1 default 0x8126"}));
}

TEST(CustomSettingsBlock, WritesBackWhatItReadInTheKindsOrder)
{
    for (const char* profile : {"M4", "M4X"}) {
        SCOPED_TRACE(profile);
        CustomTree ct(std::string("profile ") + profile + "\n");
        COrlaKavoSource& s = *ct.source;
        uint32_t block[kWords] = {};
        ASSERT_EQ(0, s.ReadCustomSettings(block, false));
        block[7] = 5;   // metering area "Average": index 4
        block[22] = 1;  // sharpening "None": index 3
        block[27] = 0;  // file numbers "On": index 1
        block[25] = 9;  // max shots 9: index 8
        ASSERT_EQ(0, s.WriteCustomSettings(block));
        // Each changed word reaches the module exactly once with its index, for example word 25 =
        // 9 as index 9 - 1 = 8.
        EXPECT_EQ(1u, ct.Sets("0x812d", " 3 4 -> 0"));
        EXPECT_EQ(1u, ct.Sets("0x813b", " 3 3 -> 0"));
        EXPECT_EQ(1u, ct.Sets("0x8149", " 3 1 -> 0"));
        EXPECT_EQ(1u, ct.Sets("0x813e", " 3 8 -> 0"));
        // 0x8141 is in neither kind's write list, so it is never set.
        EXPECT_EQ(0u, ct.Sets("0x8141"));
        const std::vector<std::string> order = ct.CallOrder("set");
        const std::vector<std::string> m4 = {
            "0x8126", "0x8127", "0x8128", "0x8129", "0x812a", "0x812b", "0x8100", "0x812d", "0x812e",
            "0x812f", "0x8130", "0x8131", "0x8132", "0x8133", "0x8134", "0x8135", "0x8136", "0x8147",
            "0x8138", "0x8139", "0x813a", "0x813b", "0x813c", "0x813d", "0x813e", "0x8149"};
        std::vector<std::string> expected = m4;
        // On writing, 0x8149 (word 27) goes before 0x814f (word 28), the reverse of the reading
        // order.
        if (std::string(profile) == "M4") {
            expected.insert(expected.end(), {"0x8137", "0x814f"});
        } else {
            expected.insert(expected.end(), {"0x814f", "0x8153", "0x8154", "0x8156", "0x815d", "0x815e", "0x8159"});
        }
        EXPECT_EQ(expected, order);
        uint32_t again[kWords] = {};
        ASSERT_EQ(0, s.ReadCustomSettings(again, false));
        // Reading again must give back exactly the block that was written.
        EXPECT_EQ(std::vector<uint32_t>(block, block + kWords), std::vector<uint32_t>(again, again + kWords));
    }
}

TEST(CustomSettingsBlock, AWordOutsideItsNumberingStopsTheWriting)
{
    CustomTree ct("profile M4\n");
    COrlaKavoSource& s = *ct.source;
    uint32_t block[kWords] = {};
    ASSERT_EQ(0, s.ReadCustomSettings(block, false));
    block[7] = 6;
    // Word 7 = 6 has no index, so writing stops at 0x812d. The sets before it have gone out, and
    // neither 0x812d nor anything after it is sent.
    EXPECT_EQ(kKavoValueNotOffered, s.WriteCustomSettings(block));
    EXPECT_EQ((std::vector<std::string>{"0x8126", "0x8127", "0x8128", "0x8129", "0x812a", "0x812b", "0x8100"}),
              ct.CallOrder("set"));
    EXPECT_EQ(0, s.GetBusyCount());
}

TEST(CustomSettingsBlock, MaxShotsOfZeroIsRefusedNotSentAsTheLargestIndex)
{
    CustomTree ct("profile M4\n");
    COrlaKavoSource& s = *ct.source;
    uint32_t block[kWords] = {};
    ASSERT_EQ(0, s.ReadCustomSettings(block, false));
    // Word 25 is the index plus the lower bound of 1, so 0 has no index and must not be sent.
    block[25] = 0;
    EXPECT_EQ(kKavoValueNotOffered, s.WriteCustomSettings(block));
    EXPECT_EQ(0u, ct.Sets("0x813e"));
}

TEST(CustomSettingsBlock, TheFirstFailingReadEndsTheReading)
{
    CustomTree ct("profile M4\nfail card source get 0x8132\n");
    COrlaKavoSource& s = *ct.source;
    uint32_t block[kWords];
    for (uint32_t& word : block)
        word = 77;
    // The injected card failure on 0x8132 is returned as the read's result.
    EXPECT_EQ(132, s.ReadCustomSettings(block, false));
    EXPECT_EQ(1u, block[0]);
    EXPECT_EQ(1u, block[7]);
    // From word 12 on every word is 0 instead of the 77 it started with, and the capability after
    // the failing one is never read.
    for (size_t n = 12; n < kWords; ++n)
        EXPECT_EQ(0u, block[n]) << n;
    EXPECT_EQ(0u, TraceCount(ct.t.sim, {"call src1 get 0x8133"}));
    EXPECT_EQ(0, s.GetBusyCount());
}
