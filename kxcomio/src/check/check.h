// Check routines of the transfer protocols. All are reentrant and cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "check/crc_tables.h"

namespace kxcomio::check {

// One step of CRC-16/XMODEM; a run starts with register 0.
inline uint16_t crc16Step(uint16_t reg, uint8_t byte)
{
    return static_cast<uint16_t>((reg << 8) ^ kCrc16Table[((reg >> 8) ^ byte) & 0xFF]);
}

// One step of the reflected CRC-32; a run starts with register 0xFFFFFFFF.
inline uint32_t crc32Step(uint32_t reg, uint8_t byte) { return (reg >> 8) ^ kCrc32Table[(reg ^ byte) & 0xFF]; }

// Continue a CRC-16/XMODEM or CRC-32 run over more bytes (for data that arrives in pieces).
uint16_t crc16Update(uint16_t reg, const uint8_t* data, size_t length);
uint32_t crc32Update(uint32_t reg, const uint8_t* data, size_t length);

// 16-bit sum of the bytes; XModem uses its low 8 bits.
uint16_t additiveChecksum(const uint8_t* data, uint16_t length);

// Remainder of the message alone divided by x^16 + x^12 + x^5 + 1. Over a message followed by
// two zero bytes it is the message's CRC-16/XMODEM; over a message followed by its CRC-16
// (high byte first) it is 0.
uint16_t crc16Remainder(const uint8_t* data, uint16_t length);

// CRC-16/XMODEM over the data and then one more byte (ZModem's frame-end byte).
uint16_t crc16WithTrailer(const uint8_t* data, uint16_t length, uint8_t trailer);

// CRC-32 (start 0xFFFFFFFF, no final XOR) over the data and then one more byte.
uint32_t crc32WithTrailer(const uint8_t* data, uint16_t length, uint8_t trailer);

} // namespace kxcomio::check
