// Making a connection for a parsed port name: getaddrinfo for the name's family, then each
// address in turn with a non-blocking connect that poll() limits in time.
#pragma once

#include <chrono>

#include "port_name.h"

namespace kxtcpip {

// How long an open may take, lookup excepted, over all the host's addresses together.
constexpr std::chrono::milliseconds kConnectTimeout{10000};

struct Connected {
    int fd = -1;   // non-blocking, close-on-exec, TCP_NODELAY; -1 on failure
    int error = 0; // 0, or the errno that says why no connection was made
};

Connected connectTo(const PortName& name, std::chrono::milliseconds timeout = kConnectTimeout);

// The errno value that stands for a getaddrinfo failure (EAI_* code); `systemError` is the
// errno getaddrinfo left, used for EAI_SYSTEM.
int lookupError(int code, int systemError);

} // namespace kxtcpip
