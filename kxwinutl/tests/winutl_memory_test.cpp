// Exported memory calls of the window utility library.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "kxwinutl.h"

namespace {

TEST(WinUtlMemory, ZeroSizesGiveNull)
{
    EXPECT_EQ(AllocMem(0), nullptr);
    EXPECT_EQ(AllocMem_s(0), nullptr);
    EXPECT_EQ(DuplicateMem("abc", 0), nullptr);
    EXPECT_EQ(DuplicateMem_s("abc", 0), nullptr);
    EXPECT_EQ(DuplicateMem(nullptr, 10), nullptr);
}

TEST(WinUtlMemory, FreeOfNullIsZeroAndOfAStrangerIsRefused)
{
    EXPECT_EQ(FreeMem(nullptr), 0u);
    int notABlock = 0;
    EXPECT_EQ(FreeMem(&notABlock), static_cast<uint32_t>(EINVAL));
}

TEST(WinUtlMemory, BlocksAreZeroFilledAndWritableToTheirPageEnd)
{
    auto* block = static_cast<uint8_t*>(AllocMem(10));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(block[i], 0);
    block[4095] = 1;
    EXPECT_EQ(FreeMem(block), 0u);
}

struct ResizeCase {
    const char* name;
    bool shortForm;
};

class WinUtlResize : public ::testing::TestWithParam<ResizeCase> {
protected:
    void* resize(void* block, uint32_t size)
    {
        return GetParam().shortForm ? ReAllocMem_s(block, static_cast<uint16_t>(size)) : ReAllocMem(block, size);
    }
};

TEST_P(WinUtlResize, SamePageCountKeepsTheAddress)
{
    auto* block = static_cast<char*>(AllocMem(100));
    std::memset(block, 'x', 100);
    EXPECT_EQ(resize(block, 4000), block);
    auto* moved = static_cast<char*>(resize(block, 5000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], 'x');
    EXPECT_EQ(FreeMem(block), static_cast<uint32_t>(EINVAL)) << "the old block is gone";
    EXPECT_EQ(FreeMem(moved), 0u);
}

TEST_P(WinUtlResize, NullBlockAllocatesAndZeroSizeReleases)
{
    void* block = resize(nullptr, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(resize(block, 0), nullptr);
    EXPECT_EQ(FreeMem(block), static_cast<uint32_t>(EINVAL)) << "size 0 released it";
}

TEST_P(WinUtlResize, UnknownBlockGivesNullAndIsLeftAlone)
{
    int notABlock = 42;
    EXPECT_EQ(resize(&notABlock, 10), nullptr);
    EXPECT_EQ(notABlock, 42);
}

INSTANTIATE_TEST_SUITE_P(Forms, WinUtlResize,
                         ::testing::Values(ResizeCase{"ReAllocMem", false}, ResizeCase{"ReAllocMem_s", true}),
                         [](const auto& info) { return std::string(info.param.name) + "_"; });

TEST(WinUtlMemory, ShortResizeOfALargeBlockKeepsIt)
{
    // The 16-bit form learns at most 64 KB of a block's size: a 1 MB block resized to 65535
    // bytes counts as the same page count and stays where it is, contents intact.
    auto* block = static_cast<uint8_t*>(AllocMem(1 << 20));
    block[(1 << 20) - 1] = 9;
    EXPECT_EQ(ReAllocMem_s(block, 65535), block);
    EXPECT_EQ(block[(1 << 20) - 1], 9);
    EXPECT_EQ(FreeMem(block), 0u);
}

TEST(WinUtlMemory, DuplicateCopiesTheFirstBytes)
{
    const char text[] = "duplicate me";
    auto* copy = static_cast<char*>(DuplicateMem_s(text, sizeof text));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, text);
    auto* part = static_cast<char*>(DuplicateMem(text, 3));
    EXPECT_EQ(std::memcmp(part, "dup", 3), 0);
    EXPECT_EQ(part[3], 0);
    EXPECT_EQ(FreeMem(copy), 0u);
    EXPECT_EQ(FreeMem(part), 0u);
}

} // namespace
