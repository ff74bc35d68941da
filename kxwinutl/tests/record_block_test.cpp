// Records allocated in blocks: chained in memory order, zero-filled, aligned, each usable on
// its own and freed in any order; sizes that overflow give null.
#include "pm/record_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace kxwinutl;

TEST(RecordBlock, ChainedZeroFilledAlignedRecordsFreedInAnyOrder)
{
    for (const size_t size : {sizeof(MINIRECORDCORE), sizeof(MINIRECORDCORE) + 1, sizeof(MINIRECORDCORE) + 100}) {
        SCOPED_TRACE(size);
        constexpr uint32_t kCount = 1000;
        std::vector<PMINIRECORDCORE> records;
        for (PMINIRECORDCORE r = AllocRecordBlock(size, kCount); r; r = r->preccNextRecord)
            records.push_back(r);
        ASSERT_EQ(records.size(), kCount);
        for (size_t i = 0; i < records.size(); ++i) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(records[i]);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % alignof(std::max_align_t), 0u);
            EXPECT_TRUE(
                std::all_of(bytes + sizeof(MINIRECORDCORE), bytes + size, [](unsigned char b) { return b == 0; }));
            if (i > 0) {
                EXPECT_GE(reinterpret_cast<const char*>(records[i]),
                          reinterpret_cast<const char*>(records[i - 1]) + size);
            }
        }
        // Each record holds its own bytes: filling one leaves its neighbours alone.
        for (size_t i = 0; i < records.size(); ++i)
            std::memset(reinterpret_cast<char*>(records[i]) + sizeof(MINIRECORDCORE), int(i & 0x7f),
                        size - sizeof(MINIRECORDCORE));
        for (size_t i = 0; i < records.size() && size > sizeof(MINIRECORDCORE); ++i) {
            EXPECT_EQ(reinterpret_cast<const char*>(records[i])[size - 1], char(i & 0x7f));
        }
        std::shuffle(records.begin(), records.end(), std::mt19937(3));
        for (PMINIRECORDCORE r : records)
            FreeBlockRecord(r);
    }
    FreeBlockRecord(nullptr);
}

TEST(RecordBlock, NothingForNoRecordsOrSizesThatOverflow)
{
    EXPECT_EQ(AllocRecordBlock(sizeof(MINIRECORDCORE), 0), nullptr);
    EXPECT_EQ(AllocRecordBlock(std::numeric_limits<size_t>::max() - 8, 1), nullptr);
    EXPECT_EQ(AllocRecordBlock(std::numeric_limits<size_t>::max() / 4, 16), nullptr);
    EXPECT_EQ(AllocRecordBlock(size_t(1) << 40, std::numeric_limits<uint32_t>::max()), nullptr);
}
