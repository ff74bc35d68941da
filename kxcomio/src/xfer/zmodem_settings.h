// Settings of one ZModem transfer, taken from the caller's options record and the port.
#pragma once

#include <cstdint>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

struct ZModemSettings {
    uint32_t linkTimeoutMs = 4000; // per character
    uint16_t lineSpeed = 38400;    // bits per second; a port that reports 0 counts as 38400
    uint32_t garbageLimit = 1400 + 38400;
    uint16_t blockSize = 1024;    // first subpacket size
    uint16_t maxBlockSize = 1024; // the size never grows beyond this
};

// Default subpacket size: 256 at 300 bps, 512 at 1200 bps, 1024 otherwise.
uint16_t defaultBlockSize(uint16_t lineSpeed);

// options may be null (all defaults); takeLargerBlock is the sender's option bit 4.
ZModemSettings makeZModemSettings(const XferZModemOptions* options, uint16_t lineSpeed, bool takeLargerBlock);

// The line speed the port reports (38400 when it reports 0 or cannot tell).
uint16_t queryLineSpeed(CommPort* port);

} // namespace kxcomio::zm
