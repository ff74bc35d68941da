// Block format shared by XModem and YModem.
#pragma once

#include "kxcomio/xfer.h"

#include <cstdint>

namespace kxcomio {

// Queues SOH/STX, number, complement, data and check (CRC high byte first, or the 8-bit sum),
// then sends it all.
void XferPutBlock(CommPort* port, uint16_t number, const uint8_t* data, uint16_t size, bool crc);
// Whether the check bytes (two for CRC, one for the sum) match the data.
bool XferBlockCheckMatches(const uint8_t* data, uint16_t size, const uint8_t* check, bool crc);

} // namespace kxcomio
