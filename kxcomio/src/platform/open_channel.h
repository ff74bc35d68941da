// Opening a port name on Linux.
#pragma once

#include <string>

#include "platform/channel.h"

namespace kxcomio::platform {

// Opens an existing device or pipe (never creates anything) for reading and writing. "comN"
// is first mapped through the port table; the path is then an in-memory test line registered
// under it, a UNIX-domain socket (connected to), a FIFO, or a character device (a tty gets a
// serial driver).
// `shared` false takes the object exclusively (flock, and TIOCEXCL on a tty): a second open
// fails with EBUSY. A plain file gives a channel of type File, which the caller refuses.
// Returns 0 or the system's code.
int openChannel(const std::string& name, bool shared, ChannelPtr& channel);

// A channel around a descriptor the application already has open, switched to non-blocking
// use. `owned`: the library takes it over (CommReOpen; a tty goes raw and close() closes it);
// otherwise it is only used (an I/O control on an application's descriptor) and never closed.
int adoptDescriptor(int fd, bool owned, ChannelPtr& channel);

} // namespace kxcomio::platform
