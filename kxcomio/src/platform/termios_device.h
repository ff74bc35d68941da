// Serial devices (and ptys) on Linux.
#pragma once

#include "platform/channel.h"

namespace kxcomio::platform {

// Wraps an open, non-blocking tty descriptor: switches it to raw 8-bit transfer (remembering
// the settings it had, which close() puts back) and drives it through termios2, so any bit
// rate the driver takes can be set. Null with `error` set when the descriptor is no tty.
ChannelPtr makeTtyChannel(int fd, int &error);

} // namespace kxcomio::platform
