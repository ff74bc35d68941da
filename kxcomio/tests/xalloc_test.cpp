// The communications library's memory calls on its page allocator.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

#include "memory/xalloc.h"

namespace {

namespace memory = kxcomio::memory;

TEST(Xalloc, ZeroFilledBlockOfCountTimesSize)
{
    auto* block = static_cast<uint8_t*>(memory::allocateZeroed(1, 30));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(block[i], 0);
    EXPECT_EQ(memory::allocationSize(block), 4096u);
    memory::release(block);
}

TEST(Xalloc, ZeroFilledRefusesMoreThanSixteenBits)
{
    EXPECT_EQ(memory::allocateZeroed(256, 256), nullptr);
    EXPECT_EQ(memory::allocateZeroed(0, 10), nullptr);
}

TEST(Xalloc, CopyString)
{
    char* copy = memory::copyString("com3");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "com3");
    memory::release(copy);
    EXPECT_EQ(memory::copyString(nullptr), nullptr);
}

TEST(Xalloc, ResizeWithinThePageCountKeepsTheBlock)
{
    auto* block = static_cast<char*>(memory::allocate(100));
    std::memcpy(block, "hello", 6);
    EXPECT_EQ(memory::resize(block, 4000), block);
    EXPECT_EQ(memory::resize(block, 4096), block);
    auto* moved = static_cast<char*>(memory::resize(block, 5000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    EXPECT_STREQ(moved, "hello");
    EXPECT_EQ(memory::allocationSize(block), 0u) << "the old block was released";
    EXPECT_EQ(memory::allocationSize(moved), 8192u);
    memory::release(moved);
}

TEST(Xalloc, ShrinkingCopiesOnlyTheNewSize)
{
    auto* block = static_cast<uint8_t*>(memory::allocate(9000));
    std::memset(block, 0xAB, 9000);
    auto* small = static_cast<uint8_t*>(memory::resize(block, 10));
    ASSERT_NE(small, block);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(small[i], 0xAB);
    EXPECT_EQ(small[10], 0) << "bytes past the new size are fresh";
    memory::release(small);
}

TEST(Xalloc, ResizeOfNullAllocatesAndOfUnknownGivesNull)
{
    void* block = memory::resize(nullptr, 20);
    ASSERT_NE(block, nullptr);
    memory::release(block);
    int notABlock = 0;
    EXPECT_EQ(memory::resize(&notABlock, 20), nullptr);
}

TEST(Xalloc, HandedOverBlockIsReleasedByTheApplicationWithMunmap)
{
    void* block = memory::allocate(5);
    memory::handOver(block);
    EXPECT_EQ(memory::allocationSize(block), 0u);
    EXPECT_EQ(munmap(block, 5), 0);
}

} // namespace
