// Named pipes on Linux: a UNIX-domain socket (connected to as a client) or a FIFO.
#pragma once

#include "platform/channel.h"

namespace kxcomio::platform {

// A connected UNIX-domain socket or an open FIFO, non-blocking. `messages` is true for a
// sequenced-packet socket, where one read returns what one write sent.
// Without `owned` the descriptor stays the application's: close() only forgets it.
ChannelPtr makePipeChannel(int fd, bool messages, bool owned = true);

} // namespace kxcomio::platform
