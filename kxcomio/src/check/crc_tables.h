// The two standard CRC tables: CRC-16 polynomial 0x1021 (most significant bit first) and the
// reflected CRC-32 polynomial 0xEDB88320. Built at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace kxcomio::check {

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

inline constexpr std::array<uint16_t, 256> kCrc16Table = makeCrc16Table();
inline constexpr std::array<uint32_t, 256> kCrc32Table = makeCrc32Table();

static_assert(kCrc16Table[1] == 0x1021 && kCrc16Table[2] == 0x2042);
static_assert(kCrc32Table[1] == 0x77073096u && kCrc32Table[2] == 0xEE0E612Cu);

} // namespace kxcomio::check
