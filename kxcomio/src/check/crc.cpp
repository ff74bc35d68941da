// CRC-16/XMODEM, reflected CRC-32 without final XOR, the additive checksum and the
// message-remainder form of CRC-16 that XModem and YModem check received blocks with.
#include "check/check.h"
#include "kxcomio/crc.h"

namespace kxcomio::check {

namespace {

// Four bytes as a little-endian word (one load on the usual machines, correct on any).
inline uint32_t loadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// Eight bytes per step: the register is folded into the first two bytes, then each byte is
// looked up in the slice for the number of bytes that follow it.
uint16_t crc16Update(uint16_t reg, const uint8_t* data, size_t length)
{
    const auto& t = kCrc16Slices;
    while (length >= kCrcSlices) {
        reg = static_cast<uint16_t>(t[7][(data[0] ^ (reg >> 8)) & 0xFF] ^ t[6][data[1] ^ (reg & 0xFF)] ^ t[5][data[2]] ^
                                    t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]]);
        data += kCrcSlices;
        length -= kCrcSlices;
    }
    for (size_t i = 0; i < length; ++i)
        reg = crc16Step(reg, data[i]);
    return reg;
}

// The reflected form: the register is folded into the first four bytes.
uint32_t crc32Update(uint32_t reg, const uint8_t* data, size_t length)
{
    const auto& t = kCrc32Slices;
    while (length >= kCrcSlices) {
        const uint32_t low = loadLittle32(data) ^ reg;
        const uint32_t high = loadLittle32(data + 4);
        reg = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        data += kCrcSlices;
        length -= kCrcSlices;
    }
    for (size_t i = 0; i < length; ++i)
        reg = crc32Step(reg, data[i]);
    return reg;
}

uint16_t additiveChecksum(const uint8_t* data, uint16_t length)
{
    uint16_t sum = 0;
    for (uint16_t i = 0; i < length; ++i)
        sum = static_cast<uint16_t>(sum + data[i]);
    return sum;
}

// The message as a polynomial is its first n-2 bytes times x^16 plus its last two bytes; the
// first part leaves the CRC-16 of those bytes, the last two (below x^16) stay as they are.
uint16_t crc16Remainder(const uint8_t* data, uint16_t length)
{
    if (length < 2)
        return length == 0 ? 0 : data[0];
    const uint16_t head = crc16Update(0, data, length - 2u);
    return static_cast<uint16_t>(head ^ (data[length - 2] << 8 | data[length - 1]));
}

uint16_t crc16WithTrailer(const uint8_t* data, uint16_t length, uint8_t trailer)
{
    return crc16Step(crc16Update(0, data, length), trailer);
}

uint32_t crc32WithTrailer(const uint8_t* data, uint16_t length, uint8_t trailer)
{
    return crc32Step(crc32Update(0xFFFFFFFFu, data, length), trailer);
}

} // namespace kxcomio::check

extern "C" {

KXCOMIO_API uint16_t CrcCrc16(const void* pData, uint16_t usLength)
{
    if (!pData)
        return 0;
    return kxcomio::check::crc16Update(0, static_cast<const uint8_t*>(pData), usLength);
}

KXCOMIO_API uint32_t CrcCrc32(const void* pData, uint32_t ulLength)
{
    if (!pData)
        return 0xFFFFFFFFu;
    return kxcomio::check::crc32Update(0xFFFFFFFFu, static_cast<const uint8_t*>(pData), ulLength);
}

} // extern "C"
