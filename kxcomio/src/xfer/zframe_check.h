// Check values of ZModem headers and data subpackets, on top of the library's CRC routines.
#pragma once

#include <cstdint>
#include <span>

namespace kxcomio::zm {

// CRC-16/XMODEM over the data and then one trailing byte (the frame end of a subpacket).
uint16_t zmCrc16(std::span<const uint8_t> data, uint8_t trailing);
// CRC-16/XMODEM over the data alone (headers: type and four data bytes).
uint16_t zmCrc16(std::span<const uint8_t> data);
// The CRC-32 register (reflected, started at all ones) over data then one trailing byte, not
// inverted; the value on the line is its complement.
uint32_t zmCrc32Register(std::span<const uint8_t> data, uint8_t trailing);
uint32_t zmCrc32Register(std::span<const uint8_t> data);

} // namespace kxcomio::zm
