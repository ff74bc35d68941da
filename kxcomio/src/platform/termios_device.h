// Serial devices (and ptys) on Linux.
#pragma once

#include "platform/channel.h"

namespace kxcomio::platform {

// Wraps an open, non-blocking tty descriptor and drives it through termios2, so any bit rate
// the driver takes can be set. With `takeOver` the channel owns the descriptor: it switches it
// to raw 8-bit transfer and close() puts back the settings it had and closes it. Without, the
// descriptor stays the application's: its settings are left as they are and close() only
// forgets it. Null with `error` set when the descriptor is no tty.
ChannelPtr makeTtyChannel(int fd, bool takeOver, int& error);

} // namespace kxcomio::platform
