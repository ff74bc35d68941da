// CRC-16/XMODEM, reflected CRC-32 without final XOR, the additive checksum and the
// message-remainder form of CRC-16 that XModem and YModem check received blocks with.
#include "check/check.h"
#include "kxcomio/crc.h"

namespace kxcomio::check {

uint16_t crc16Update(uint16_t reg, const uint8_t *data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        reg = crc16Step(reg, data[i]);
    return reg;
}

uint32_t crc32Update(uint32_t reg, const uint8_t *data, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        reg = crc32Step(reg, data[i]);
    return reg;
}

uint16_t additiveChecksum(const uint8_t *data, uint16_t length)
{
    uint16_t sum = 0;
    for (uint16_t i = 0; i < length; ++i)
        sum = static_cast<uint16_t>(sum + data[i]);
    return sum;
}

// Table form of the shift register that takes each byte into its low end and reduces by the
// polynomial as bits leave the top: the byte leaving the top selects the table entry.
uint16_t crc16Remainder(const uint8_t *data, uint16_t length)
{
    uint16_t reg = 0;
    for (uint16_t i = 0; i < length; ++i)
        reg = static_cast<uint16_t>(((reg << 8) | data[i]) ^ kCrc16Table[reg >> 8]);
    return reg;
}

uint16_t crc16WithTrailer(const uint8_t *data, uint16_t length, uint8_t trailer)
{
    return crc16Step(crc16Update(0, data, length), trailer);
}

uint32_t crc32WithTrailer(const uint8_t *data, uint16_t length, uint8_t trailer)
{
    return crc32Step(crc32Update(0xFFFFFFFFu, data, length), trailer);
}

} // namespace kxcomio::check

extern "C" {

KXCOMIO_API uint16_t CrcCrc16(const void *pData, uint16_t usLength)
{
    if (!pData)
        return 0;
    return kxcomio::check::crc16Update(0, static_cast<const uint8_t *>(pData), usLength);
}

KXCOMIO_API uint32_t CrcCrc32(const void *pData, uint32_t ulLength)
{
    if (!pData)
        return 0xFFFFFFFFu;
    return kxcomio::check::crc32Update(0xFFFFFFFFu, static_cast<const uint8_t *>(pData), ulLength);
}

} // extern "C"
