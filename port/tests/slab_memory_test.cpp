#include "port/slab_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool AllZero(const uint8_t* p, size_t n) { return std::all_of(p, p + n, [](uint8_t b) { return b == 0; }); }

// Blocks come zeroed and writable to their last byte; blocks of a huge page or
// more start on one, so that the system can back them with huge pages.
TEST(SlabMemory, BlocksAreZeroedWritableAndAligned)
{
    const size_t sizes[] = {1, 4096, 5000, port::kSlabHugePage, 3 * port::kSlabHugePage + 12345};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        uint8_t* block = static_cast<uint8_t*>(port::SlabAlloc(bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(AllZero(block, bytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % port::SlabPageSize(), 0u);
#if !defined(_WIN32)
        if (bytes >= port::kSlabHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % port::kSlabHugePage, 0u);
        }
#endif
        std::memset(block, 0xC3, bytes);
        EXPECT_EQ(block[bytes - 1], 0xC3);
        port::SlabFree(block, bytes);
    }
    EXPECT_EQ(port::SlabAlloc(0), nullptr);
}

// Pages given back and taken again read as zeros; their neighbours keep theirs.
TEST(SlabMemory, DecommittedPagesComeBackAsZeros)
{
    const size_t page = port::SlabPageSize();
    const size_t bytes = 8 * page;
    uint8_t* block = static_cast<uint8_t*>(port::SlabAlloc(bytes));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x77, bytes);
    ASSERT_TRUE(port::SlabDecommit(block + 2 * page, 3 * page));
    ASSERT_TRUE(port::SlabCommit(block + 2 * page, 3 * page));
    EXPECT_TRUE(AllZero(block + 2 * page, 3 * page));
    EXPECT_EQ(block[2 * page - 1], 0x77);
    EXPECT_EQ(block[5 * page], 0x77);
    port::SlabFree(block, bytes);
}

// A working buffer: zeros when new, writable to its last byte, the same block
// while its size stays, a new zeroed one at another size; a large one starts
// on a huge page, so that the system can give it one.
TEST(SlabMemory, WorkingBufferKeepsItsBlockWhileItsSizeStays)
{
    port::SlabBuffer buffer;
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
    const size_t sizes[] = {100, port::SlabBuffer::kHugeFrom - 1, port::SlabBuffer::kHugeFrom,
                            port::kSlabHugePage + 1};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        ASSERT_TRUE(buffer.Resize(bytes));
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_EQ(buffer.size(), bytes);
        EXPECT_FALSE(buffer.empty());
        EXPECT_TRUE(AllZero(buffer.data(), bytes));
#if !defined(_WIN32)
        if (bytes >= port::SlabBuffer::kHugeFrom) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % port::kSlabHugePage, 0u);
        }
#endif
        std::memset(buffer.data(), 0x5A, bytes);
        uint8_t* const block = buffer.data();
        ASSERT_TRUE(buffer.Resize(bytes));
        EXPECT_EQ(buffer.data(), block);
        EXPECT_EQ(buffer.data()[bytes - 1], 0x5A);
    }
    ASSERT_TRUE(buffer.Resize(0));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
    // A size no system can give fails and leaves no buffer.
    ASSERT_TRUE(buffer.Resize(100));
    EXPECT_FALSE(buffer.Resize(SIZE_MAX - 10));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), nullptr);
}

// A block its owner is done with is the next one of its size, its bytes as
// they were, and no new memory is asked for; another size is new. The pool
// holds no more than its limit: beyond it blocks go back to the system.
TEST(SlabMemory, PoolGivesBlocksAgainWithinItsLimit)
{
    port::SlabPool& pool = port::SlabPool::Instance();
    pool.GiveBack();
    const size_t bytes = port::kSlabPoolBytes / 2;
    bool fresh = false;
    uint8_t* first = static_cast<uint8_t*>(port::SlabTake(bytes, &fresh));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(fresh);
    first[0] = 0x31;
    first[bytes - 1] = 0x32;
    port::SlabRecycle(first, bytes);
    EXPECT_EQ(pool.Held(), bytes);

    const int64_t made = port::Tally().blocksMade;
    uint8_t* again = static_cast<uint8_t*>(port::SlabTake(bytes, &fresh));
    EXPECT_EQ(again, first);
    EXPECT_FALSE(fresh);
    EXPECT_EQ(again[0], 0x31);
    EXPECT_EQ(again[bytes - 1], 0x32);
    EXPECT_EQ(port::Tally().blocksMade, made);
    EXPECT_EQ(pool.Held(), 0u);

    uint8_t* other = static_cast<uint8_t*>(port::SlabTake(bytes + 4096, &fresh));
    EXPECT_TRUE(fresh);
    EXPECT_EQ(port::Tally().blocksMade, made + 1);

    // Two blocks of half the limit fill the pool; the third block goes back.
    uint8_t* third = static_cast<uint8_t*>(port::SlabTake(bytes, &fresh));
    port::SlabRecycle(again, bytes);
    port::SlabRecycle(third, bytes);
    port::SlabRecycle(other, bytes + 4096);
    EXPECT_EQ(pool.Held(), port::kSlabPoolBytes);
    other = static_cast<uint8_t*>(port::SlabTake(bytes + 4096, &fresh));
    EXPECT_TRUE(fresh);
    port::SlabFree(other, bytes + 4096);
    pool.GiveBack();
    EXPECT_EQ(pool.Held(), 0u);
}

// A working buffer given up serves the next of its size from the pool, and
// still reads as zeros when new.
TEST(SlabMemory, WorkingBufferFromThePoolIsZeroed)
{
    port::SlabPool::Instance().GiveBack();
    const size_t bytes = port::kSlabHugePage + 100;
    uint8_t* block = nullptr;
    {
        port::SlabBuffer used;
        ASSERT_TRUE(used.Resize(bytes));
        std::memset(used.data(), 0x6B, bytes);
        block = used.data();
    }
    port::SlabBuffer next;
    ASSERT_TRUE(next.Resize(bytes));
    EXPECT_EQ(next.data(), block);
    EXPECT_TRUE(AllZero(next.data(), bytes));
}

} // namespace
