#include "connector.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace kxtcpip {
namespace {

using Clock = std::chrono::steady_clock;

struct AddressListDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

int waitForConnect(int fd, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        pollfd entry{fd, POLLOUT, 0};
        const int n = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ETIMEDOUT;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }
}

// One address: a connected descriptor, or -1 with the reason in `error`.
int connectOne(const addrinfo& address, Clock::time_point deadline, int& error)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0)
        error = errno == EINPROGRESS || errno == EINTR ? waitForConnect(fd, deadline) : errno;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    // Answers of a few bytes (acknowledgements, key strokes) must not wait for Nagle.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

} // namespace

int lookupError(int code, int systemError)
{
    switch (code) {
    case 0: return 0;
    case EAI_SYSTEM: return systemError != 0 ? systemError : EIO;
    case EAI_AGAIN: return EAGAIN;
    case EAI_MEMORY: return ENOMEM;
    case EAI_FAMILY:
    case EAI_SERVICE:
    case EAI_SOCKTYPE:
    case EAI_BADFLAGS: return EINVAL;
    default: // EAI_NONAME, EAI_NODATA, EAI_ADDRFAMILY, EAI_FAIL: no address for this host
        return ENXIO;
    }
}

Connected connectTo(const PortName& name, std::chrono::milliseconds timeout)
{
    addrinfo hints{};
    hints.ai_family = name.family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    errno = 0;
    const int code = ::getaddrinfo(name.host.c_str(), std::to_string(name.port).c_str(), &hints, &found);
    if (code != 0)
        return {-1, lookupError(code, errno)};
    const AddressList addresses(found);

    const Clock::time_point deadline = Clock::now() + timeout;
    int error = ENXIO;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        const int fd = connectOne(*a, deadline, error);
        if (fd >= 0)
            return {fd, 0};
        if (error == ETIMEDOUT)
            break;
    }
    return {-1, error};
}

} // namespace kxtcpip
