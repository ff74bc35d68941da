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

// What reading the rest of a received block found.
enum class XferBlockBody {
    Intact,    // frame[0] is the number, the data start at frame + 2
    Short,     // the line went quiet (or away) before the block was complete
    BadNumber, // the number's complement does not match
    BadCheck,  // the check value does not match the data
};
// Reads what follows a block's header character: number, complement, size data bytes and
// the check value (two CRC bytes or the one-byte sum) into frame (at least size + 4 bytes),
// waiting up to timeoutMs whenever the input runs dry, and checks them.
XferBlockBody XferReceiveBlockBody(CommPort* port, uint8_t* frame, uint16_t size, bool crc, uint32_t timeoutMs);

} // namespace kxcomio
