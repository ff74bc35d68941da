// Opening a port name on Linux.
#pragma once

#include <string>

#include "platform/channel.h"

namespace kxcomio::platform {

// Opens an existing device or pipe (never creates anything) for reading and writing:
// an in-memory test line registered under that name; "comN" through the port table; a
// UNIX-domain socket (connected to); a FIFO; a character device (a tty gets a serial driver).
// `shared` false takes the object exclusively (flock, and TIOCEXCL on a tty): a second open
// fails with EBUSY. A plain file gives a channel of type File, which the caller refuses.
// Returns 0 or the system's code.
int openChannel(const std::string &name, bool shared, ChannelPtr &channel);

// A channel around a descriptor the application already has open (CommReOpen); the
// descriptor is switched to non-blocking use.
int adoptDescriptor(int fd, ChannelPtr &channel);

} // namespace kxcomio::platform
