// Reads on a port whose buffered input handler runs. The handler's thread is then the port's
// only reader; a CommReadChar or CommReadStr made by the application meanwhile takes its bytes
// from the handler's input ring instead of racing the thread for them, with the waiting the
// port's own read would have done.
#pragma once

#include <cstdint>

#include "kxcomio/frame.h"

namespace kxcomio::port {

// The next byte, or 0 with fNoData 1 when none came in time. The handler has already undone
// Telnet doubling. A line that failed (hang-up, connection closed) with nothing left in the
// ring is recorded as the port's error at once, as the port's own read would.
uint16_t readCharThroughHandler(CommPort& port);
// Up to `size` bytes into `into`; the count goes to `count`. 0, or the line's error once the
// ring is empty (a time-out moves nothing and is no error).
uint16_t readStrThroughHandler(CommPort& port, uint8_t* into, uint16_t size, uint16_t& count);

} // namespace kxcomio::port
