#include "buffered/output_area.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kxcomio {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OutputArea, StringOfExactlyTheFreeSpaceIsRefusedButBytesFillTheArea)
{
    std::array<std::uint8_t, 8> block{};
    OutputArea area(block);
    const Bytes three{1, 2, 3};
    ASSERT_EQ(area.bufferString(three), 0);
    const Bytes five{4, 5, 6, 7, 8};
    EXPECT_EQ(area.bufferString(five), 111);
    EXPECT_EQ(area.fill(), 3u);
    const Bytes four{4, 5, 6, 7};
    EXPECT_EQ(area.bufferString(four), 0);
    EXPECT_EQ(area.bufferByte(8), 0);
    EXPECT_EQ(area.fill(), 8u);
    EXPECT_EQ(area.bufferByte(9), 111);
    EXPECT_EQ(Bytes(area.contents().begin(), area.contents().end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(OutputArea, EmptyStringNeedsOneFreeByte)
{
    std::array<std::uint8_t, 2> block{};
    OutputArea area(block);
    EXPECT_EQ(area.bufferString({}), 0);
    area.appendUnchecked(std::uint8_t{1});
    area.appendUnchecked(std::uint8_t{2});
    EXPECT_EQ(area.bufferString({}), 111);
}

struct WriteLog {
    std::vector<std::size_t> offered;
    Bytes sent;
};

TEST(OutputArea, FlushSendsInChunksOfAtMost4096)
{
    std::vector<std::uint8_t> block(10000);
    OutputArea area(block);
    Bytes data(9000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    area.appendUnchecked(data);
    WriteLog log;
    area.flush([&](std::span<const std::uint8_t> chunk) {
        log.offered.push_back(chunk.size());
        log.sent.insert(log.sent.end(), chunk.begin(), chunk.end());
        return OutputArea::WriteOutcome{chunk.size(), 0};
    });
    EXPECT_EQ(log.offered, (std::vector<std::size_t>{4096, 4096, 808}));
    EXPECT_EQ(log.sent, data);
    EXPECT_EQ(area.fill(), 0u);
}

TEST(OutputArea, FlushResumesAfterPartialWrites)
{
    std::array<std::uint8_t, 16> block{};
    OutputArea area(block);
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    area.appendUnchecked(data);
    WriteLog log;
    int call = 0;
    area.flush([&](std::span<const std::uint8_t> chunk) {
        // Takes 3 bytes, then nothing once, then the rest.
        const std::size_t take = call == 0 ? 3 : call == 1 ? 0 : chunk.size();
        ++call;
        log.sent.insert(log.sent.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
        return OutputArea::WriteOutcome{take, 0};
    });
    EXPECT_EQ(log.sent, data);
    EXPECT_EQ(call, 3);
}

TEST(OutputArea, FlushGivesUpAfterTheFifthStallAndEmptiesTheArea)
{
    std::array<std::uint8_t, 16> block{};
    OutputArea area(block);
    area.appendUnchecked(Bytes{1, 2, 3});
    int calls = 0;
    area.flush([&](std::span<const std::uint8_t>) {
        ++calls;
        return OutputArea::WriteOutcome{0, 0};
    });
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(area.fill(), 0u);
}

TEST(OutputArea, FlushGivesUpAtOnceWhenAStallLeavesThePortInError)
{
    std::array<std::uint8_t, 16> block{};
    OutputArea area(block);
    area.appendUnchecked(Bytes{1, 2, 3});
    int calls = 0;
    area.flush([&](std::span<const std::uint8_t>) {
        ++calls;
        return OutputArea::WriteOutcome{0, 5};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(area.fill(), 0u);
}

TEST(OutputArea, StallsAddUpOverTheWholeFlush)
{
    std::array<std::uint8_t, 16> block{};
    OutputArea area(block);
    area.appendUnchecked(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    int calls = 0;
    area.flush([&](std::span<const std::uint8_t>) {
        // Alternates one byte taken and a stall: the fifth stall ends it before all is sent.
        const std::size_t take = calls++ % 2 == 0 ? 1 : 0;
        return OutputArea::WriteOutcome{take, 0};
    });
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(area.fill(), 0u);
}

} // namespace
} // namespace kxcomio
