// Check values: exported CRCs and the internal check routines of the transfer protocols.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "check/check.h"
#include "kxcomio.h"

namespace {

namespace check = kxcomio::check;

const uint8_t* bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// The reference shift register, one bit at a time: a 24-bit register, each byte placed in the low
// 8 bits, eight single-bit shifts with 0x102100 folded in when bit 23 leaves.
uint16_t referenceRemainder(const uint8_t* data, size_t length)
{
    uint32_t reg = 0;
    for (size_t i = 0; i < length; ++i) {
        reg |= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            reg <<= 1;
            if (reg & 0x1000000)
                reg ^= 0x102100;
        }
        reg &= 0xFFFFFF;
    }
    return static_cast<uint16_t>(reg >> 8);
}

// One byte per step, straight from the single tables: what the block routines must equal.
uint16_t bytewiseCrc16(uint16_t reg, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        reg = check::crc16Step(reg, data[i]);
    return reg;
}

uint32_t bytewiseCrc32(uint32_t reg, const uint8_t* data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        reg = check::crc32Step(reg, data[i]);
    return reg;
}

TEST(Crc, CheckValues)
{
    EXPECT_EQ(CrcCrc16("123456789", 9), 0x31C3);
    EXPECT_EQ(CrcCrc32("123456789", 9), 0x340BC6D9u);
    EXPECT_EQ(CrcCrc16("abc", 3), 0x9DD6);
    EXPECT_EQ(CrcCrc32("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(CrcCrc16("", 0), 0);
    EXPECT_EQ(CrcCrc32("", 0), 0xFFFFFFFFu);
}

TEST(Crc, Crc32IsTheComplementOfTheCommonCrc32)
{
    // The common CRC-32 of "The quick brown fox jumps over the lazy dog" is 0x414FA339.
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(~CrcCrc32(fox, static_cast<uint32_t>(std::strlen(fox))), 0x414FA339u);
}

TEST(Crc, AdditiveChecksumWrapsAtSixteenBits)
{
    std::vector<uint8_t> data(300, 0xFF);
    EXPECT_EQ(check::additiveChecksum(data.data(), 300), static_cast<uint16_t>(300 * 0xFF));
    EXPECT_EQ(check::additiveChecksum(bytes("abc"), 3), 'a' + 'b' + 'c');
}

TEST(Crc, RemainderOverMessageAndItsCrcIsZero)
{
    const uint8_t withCrc[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x31, 0xC3};
    EXPECT_EQ(check::crc16Remainder(withCrc, sizeof withCrc), 0);
    const uint8_t withZeros[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
    EXPECT_EQ(check::crc16Remainder(withZeros, sizeof withZeros), 0x31C3);
}

TEST(Crc, TableRemainderEqualsTheBitwiseRegisterOnRandomData)
{
    std::mt19937 rng(7);
    for (size_t length : {0u, 1u, 2u, 3u, 128u, 1029u}) {
        std::vector<uint8_t> data(length);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        SCOPED_TRACE(length);
        EXPECT_EQ(check::crc16Remainder(data.data(), static_cast<uint16_t>(length)),
                  referenceRemainder(data.data(), length));
    }
}

TEST(Crc, TrailerFormsCoverTheExtraByte)
{
    const char* text = "123456789";
    EXPECT_EQ(check::crc16WithTrailer(bytes(text), 8, '9'), 0x31C3);
    EXPECT_EQ(check::crc32WithTrailer(bytes(text), 8, '9'), 0x340BC6D9u);
    EXPECT_EQ(check::crc16WithTrailer(bytes(text), 0, 'a'), CrcCrc16("a", 1));
}

TEST(Crc, RunsInPiecesEqualOneRun)
{
    const char* text = "123456789";
    const uint16_t head = check::crc16Update(0, bytes(text), 4);
    EXPECT_EQ(check::crc16Update(head, bytes(text) + 4, 5), 0x31C3);
    const uint32_t head32 = check::crc32Update(0xFFFFFFFFu, bytes(text), 4);
    EXPECT_EQ(check::crc32Update(head32, bytes(text) + 4, 5), 0x340BC6D9u);
}

TEST(Crc, BlockRoutinesEqualTheBytewiseRegisterAtAnyLengthAndAlignment)
{
    std::mt19937 rng(2024);
    std::vector<uint8_t> pool(70000);
    for (auto& b : pool)
        b = static_cast<uint8_t>(rng());
    std::vector<size_t> lengths = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 1024, 1025, 8192, 65535};
    for (int i = 0; i < 300; ++i)
        lengths.push_back(rng() % 4000);
    for (size_t length : lengths) {
        const size_t offset = rng() % 8;
        const uint8_t* data = pool.data() + offset;
        const uint16_t start16 = static_cast<uint16_t>(rng());
        const uint32_t start32 = static_cast<uint32_t>(rng());
        SCOPED_TRACE("length " + std::to_string(length) + " offset " + std::to_string(offset));
        ASSERT_EQ(check::crc16Update(start16, data, length), bytewiseCrc16(start16, data, length));
        ASSERT_EQ(check::crc32Update(start32, data, length), bytewiseCrc32(start32, data, length));
        ASSERT_EQ(CrcCrc16(data, static_cast<uint16_t>(length)), bytewiseCrc16(0, data, length));
        ASSERT_EQ(CrcCrc32(data, static_cast<uint32_t>(length)), bytewiseCrc32(0xFFFFFFFFu, data, length));
        if (length <= 0xFFFF) {
            const uint16_t n = static_cast<uint16_t>(length);
            ASSERT_EQ(check::crc16Remainder(data, n), referenceRemainder(data, length));
            ASSERT_EQ(check::crc16WithTrailer(data, n, 0x6B), check::crc16Step(bytewiseCrc16(0, data, length), 0x6B));
            ASSERT_EQ(check::crc32WithTrailer(data, n, 0x6B),
                      check::crc32Step(bytewiseCrc32(0xFFFFFFFFu, data, length), 0x6B));
        }
    }
}

} // namespace
