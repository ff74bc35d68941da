#include "buffered/input_ring.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace kxcomio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores bytes the way the handler thread does: one contiguous window per step.
std::size_t storeStep(InputRing& ring, const Bytes& input, std::size_t& offset)
{
    auto window = ring.writeWindow();
    const std::size_t n = std::min(window.size(), input.size() - offset);
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(offset), n, window.begin());
    ring.commitWrite(n);
    offset += n;
    return n;
}

Bytes takeAll(InputRing& ring)
{
    Bytes out(ring.count());
    EXPECT_EQ(ring.take(out), out.size());
    return out;
}

void checkInvariant(const InputRing& ring)
{
    EXPECT_LE(ring.count(), ring.size());
    EXPECT_EQ(ring.writePosition(), (ring.readPosition() + ring.count()) % ring.size());
}

TEST(InputRing, PreloadIsPendingAtOnce)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    const Bytes preload{'a', 'b', 'c'};
    EXPECT_EQ(ring.preload(preload), 3u);
    EXPECT_EQ(ring.count(), 3u);
    EXPECT_EQ(ring.takeByte(), 'a');
    checkInvariant(ring);
}

TEST(InputRing, PreloadOfTheWholeSizeIsFullWithEqualPositions)
{
    std::array<std::uint8_t, 4> block{};
    InputRing ring(block);
    const Bytes preload{1, 2, 3, 4};
    ring.preload(preload);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.readPosition(), ring.writePosition());
    EXPECT_TRUE(ring.writeWindow().empty());
}

// Size 8: 6 bytes arrive, 4 are read, 5 more arrive. The thread stores 2 (up to the end of
// the ring) in one step and 3 in the next; everything then comes out in arrival order.
TEST(InputRing, InputThatWrapsIsStoredInTwoStepsAndReadInOrder)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    Bytes first(6);
    std::iota(first.begin(), first.end(), 1);
    std::size_t offset = 0;
    EXPECT_EQ(storeStep(ring, first, offset), 6u);
    std::array<std::uint8_t, 4> got{};
    EXPECT_EQ(ring.take(got), 4u);
    EXPECT_EQ(got, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

    const Bytes second{7, 8, 9, 10, 11};
    offset = 0;
    EXPECT_EQ(storeStep(ring, second, offset), 2u);
    EXPECT_EQ(ring.writePosition(), 0u);
    EXPECT_EQ(storeStep(ring, second, offset), 3u);
    checkInvariant(ring);
    EXPECT_EQ(takeAll(ring), (Bytes{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(ring.empty());
}

TEST(InputRing, WriteWindowFollowsThePositions)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    Bytes input(8, 0x55);
    std::size_t offset = 0;
    storeStep(ring, input, offset);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.writeWindow().size(), 0u);
    ring.consume(3); // read position 3 above write position 0
    EXPECT_EQ(ring.writeWindow().size(), 3u);
    ring.consume(5); // empty, positions equal at 0
    EXPECT_EQ(ring.writeWindow().size(), 8u);
}

TEST(InputRing, ReadWindowStopsAtTheEndOfTheBlock)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    Bytes input{1, 2, 3, 4, 5, 6, 7};
    std::size_t offset = 0;
    storeStep(ring, input, offset);
    ring.consume(6);
    Bytes more{8, 9, 10};
    offset = 0;
    storeStep(ring, more, offset);           // 8 at position 7
    storeStep(ring, more, offset);           // 9, 10 at 0 and 1
    EXPECT_EQ(ring.readWindow().size(), 2u); // 7 and 8 up to the end
    std::array<std::uint8_t, 3> got{};
    EXPECT_EQ(ring.take(got), 3u);
    EXPECT_EQ(got, (std::array<std::uint8_t, 3>{7, 8, 9}));
}

// Unget puts back the bytes just read, also when the read position wrapped to 0 meanwhile.
TEST(InputRing, UngetAcrossTheWrapDeliversTheSameBytesAgain)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    Bytes input{1, 2, 3, 4, 5, 6, 7};
    std::size_t offset = 0;
    storeStep(ring, input, offset);
    ring.consume(6);
    const Bytes more{8, 9, 10};
    offset = 0;
    storeStep(ring, more, offset);
    storeStep(ring, more, offset);
    EXPECT_EQ(ring.takeByte(), 7);
    EXPECT_EQ(ring.takeByte(), 8);
    ASSERT_EQ(ring.readPosition(), 0u);

    EXPECT_EQ(ring.unget(2, false), 2u);
    checkInvariant(ring);
    EXPECT_EQ(takeAll(ring), (Bytes{7, 8, 9, 10}));
}

TEST(InputRing, UngetThatDoesNotFitIsAllOrPartial)
{
    struct Case {
        bool partial;
        std::size_t expected;
    };
    for (const Case c : {Case{false, 0}, Case{true, 3}}) {
        SCOPED_TRACE(c.partial ? "partial" : "all or nothing");
        std::array<std::uint8_t, 8> block{};
        InputRing ring(block);
        Bytes input{1, 2, 3, 4, 5, 6, 7, 8};
        std::size_t offset = 0;
        storeStep(ring, input, offset);
        ring.consume(3); // room for putting back: 3
        EXPECT_EQ(ring.unget(4, c.partial), c.expected);
        EXPECT_EQ(ring.count(), 5u + c.expected);
        checkInvariant(ring);
        if (c.partial) {
            EXPECT_EQ(ring.takeByte(), 1);
        }
    }
}

TEST(InputRing, UngetOfNothingChangesNothing)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    EXPECT_EQ(ring.unget(0, true), 0u);
    EXPECT_EQ(ring.count(), 0u);
    EXPECT_EQ(ring.readPosition(), 0u);
}

TEST(InputRing, PurgeMovesBothPositionsToTheStart)
{
    std::array<std::uint8_t, 8> block{};
    InputRing ring(block);
    Bytes input{1, 2, 3, 4, 5};
    std::size_t offset = 0;
    storeStep(ring, input, offset);
    ring.consume(2);
    ring.purge();
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.readPosition(), 0u);
    EXPECT_EQ(ring.writePosition(), 0u);
    EXPECT_EQ(ring.writeWindow().size(), 8u);
}

// Handing the block over: pending bytes that wrap around the end come first in arrival order.
TEST(InputRing, GatherAtStartPutsWrappedBytesInArrivalOrder)
{
    struct Case {
        const char* name;
        std::size_t firstFill, consumed;
        Bytes more;
        Bytes expected;
    };
    const Case cases[] = {
        {"wrapped", 7, 5, {8, 9, 10}, {6, 7, 8, 9, 10}},
        {"not wrapped", 5, 2, {}, {3, 4, 5}},
        {"full and wrapped", 8, 3, {9, 10, 11}, {4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, 8> block{};
        InputRing ring(block);
        Bytes first(c.firstFill);
        std::iota(first.begin(), first.end(), 1);
        std::size_t offset = 0;
        storeStep(ring, first, offset);
        ring.consume(c.consumed);
        offset = 0;
        while (offset < c.more.size())
            storeStep(ring, c.more, offset);
        const std::size_t n = ring.gatherAtStart();
        ASSERT_EQ(n, c.expected.size());
        EXPECT_EQ(Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n)), c.expected);
        checkInvariant(ring);
    }
}

} // namespace
} // namespace kxcomio
