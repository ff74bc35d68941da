// What the ZModem sender and receiver share at the end of a failed transfer.
#pragma once

#include <cstdint>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

class ZModemLink;

// The session's write time-out (hundredths of a second): a write waits this long for room,
// so a peer that stopped reading cannot hold the engine (see ZModemLink::stalled).
constexpr uint16_t kWriteTimeoutHundredths = 25;
// CommSetTimeOut mode: reads as the engines use them, writes with the time-out above.
constexpr uint16_t kSenderTimeoutMode = 6;

// The cancel sequence once, in one write: for a line whose output is stuck, where each byte
// written alone would wait out the write time-out.
void sendCancelOnce(ZModemLink& link);

// The cancel sequence, 500 ms, the cancel sequence, 300 ms; those four steps twice.
void sendCancelTwice(CommPort* port);

} // namespace kxcomio::zm
