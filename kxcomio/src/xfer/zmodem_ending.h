// What the ZModem sender and receiver share at the end of a failed transfer.
#pragma once

#include <cstdint>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

// The cancel sequence, 500 ms, the cancel sequence, 300 ms; those four steps twice.
void sendCancelTwice(CommPort* port);

}  // namespace kxcomio::zm
