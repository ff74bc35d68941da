// ZModem check values through the library's check routines: subpackets use the forms with a
// trailing byte (the frame end), headers the plain runs over type and data.
#include "xfer/zframe_check.h"

#include "check/check.h"

namespace kxcomio::zm {

uint16_t zmCrc16(std::span<const uint8_t> data, uint8_t trailing)
{
    return check::crc16WithTrailer(data.data(), uint16_t(data.size()), trailing);
}

uint16_t zmCrc16(std::span<const uint8_t> data) { return check::crc16Update(0, data.data(), data.size()); }

uint32_t zmCrc32Register(std::span<const uint8_t> data, uint8_t trailing)
{
    return check::crc32WithTrailer(data.data(), uint16_t(data.size()), trailing);
}

uint32_t zmCrc32Register(std::span<const uint8_t> data)
{
    return check::crc32Update(0xFFFFFFFFu, data.data(), data.size());
}

} // namespace kxcomio::zm
