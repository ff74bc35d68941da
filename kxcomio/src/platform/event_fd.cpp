#include "platform/event_fd.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kxcomio::platform {

EventFd::EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { }

EventFd::~EventFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void EventFd::notify() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void EventFd::drain() noexcept
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
}

Readable waitReadable(int first, int second, int timeoutMs) noexcept
{
    pollfd fds[2];
    nfds_t count = 0;
    if (first >= 0)
        fds[count++] = {first, POLLIN, 0};
    if (second >= 0)
        fds[count++] = {second, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return Readable::None;
    if (first >= 0 && fds[0].revents != 0)
        return Readable::First;
    return Readable::Second;
}

} // namespace kxcomio::platform
