// The two standard CRC tables: CRC-16 polynomial 0x1021 (most significant bit first) and the
// reflected CRC-32 polynomial 0xEDB88320. Built at compile time.
//
// For blocks both CRCs also have "slice" tables: slice k holds, for each byte value, the
// register after that byte followed by k zero bytes (slice 0 is the standard table). Because
// a CRC is linear, the register after eight bytes is the XOR of eight slice entries, one per
// byte, so a block is taken eight bytes per step instead of one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kxcomio::check {

inline constexpr std::size_t kCrcSlices = 8;

consteval std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reg = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1;
        table[i] = static_cast<uint16_t>(reg);
    }
    return table;
}

consteval std::array<uint32_t, 256> makeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t reg = i;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
        table[i] = reg;
    }
    return table;
}

// Slice k from slice k-1: one more zero byte through the register.
consteval std::array<std::array<uint16_t, 256>, kCrcSlices> makeCrc16Slices()
{
    std::array<std::array<uint16_t, 256>, kCrcSlices> slices{};
    slices[0] = makeCrc16Table();
    for (std::size_t k = 1; k < kCrcSlices; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t prev = slices[k - 1][i];
            slices[k][i] = static_cast<uint16_t>((prev << 8) ^ slices[0][prev >> 8]);
        }
    return slices;
}

consteval std::array<std::array<uint32_t, 256>, kCrcSlices> makeCrc32Slices()
{
    std::array<std::array<uint32_t, 256>, kCrcSlices> slices{};
    slices[0] = makeCrc32Table();
    for (std::size_t k = 1; k < kCrcSlices; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const uint32_t prev = slices[k - 1][i];
            slices[k][i] = (prev >> 8) ^ slices[0][prev & 0xFF];
        }
    return slices;
}

inline constexpr std::array<std::array<uint16_t, 256>, kCrcSlices> kCrc16Slices = makeCrc16Slices();
inline constexpr std::array<std::array<uint32_t, 256>, kCrcSlices> kCrc32Slices = makeCrc32Slices();
inline constexpr const std::array<uint16_t, 256>& kCrc16Table = kCrc16Slices[0];
inline constexpr const std::array<uint32_t, 256>& kCrc32Table = kCrc32Slices[0];

static_assert(kCrc16Table[1] == 0x1021 && kCrc16Table[2] == 0x2042);
static_assert(kCrc32Table[1] == 0x77073096u && kCrc32Table[2] == 0xEE0E612Cu);

} // namespace kxcomio::check
