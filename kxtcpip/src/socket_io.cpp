#include "socket_io.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace kxtcpip {

IoResult receiveWaiting(int fd, uint8_t* into, size_t size) noexcept
{
    if (size == 0)
        return {};
    for (;;) {
        const ssize_t n = ::recv(fd, into, size, MSG_DONTWAIT);
        if (n > 0)
            return {static_cast<size_t>(n), 0};
        if (n == 0)
            return {0, EIO};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        return {0, errno};
    }
}

IoResult sendAll(int fd, const uint8_t* data, size_t size, std::chrono::milliseconds stallLimit) noexcept
{
    IoResult total;
    while (total.count < size) {
        const ssize_t n = ::send(fd, data + total.count, size - total.count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            total.count += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            total.error = errno;
            break;
        }
        pollfd entry{fd, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&entry, 1, static_cast<int>(stallLimit.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) {
            total.error = errno;
            break;
        }
        if (ready == 0)
            break; // stalled: the count tells the caller how far it got
    }
    return total;
}

uint16_t bytesWaiting(int fd) noexcept
{
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0)
        return 0;
    return static_cast<uint16_t>(std::min(waiting, 0xFFFF));
}

void discardWaiting(int fd) noexcept
{
    // Only what is there now: a peer that keeps sending cannot hold the caller here.
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0)
        return;
    uint8_t scrap[4096];
    while (waiting > 0) {
        const IoResult r = receiveWaiting(fd, scrap, std::min(sizeof scrap, static_cast<size_t>(waiting)));
        if (r.count == 0)
            return;
        waiting -= static_cast<int>(r.count);
    }
}

} // namespace kxtcpip
