#include "platform/wake_signal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kxcomio::platform {

WakeSignal::WakeSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeSignal::notify() noexcept
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeSignal::drain() noexcept
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
}

WaitResult waitForInputOrWake(int portFd, const WakeSignal& wake, int timeoutMs) noexcept
{
    pollfd fds[2] = {{wake.fd(), POLLIN, 0}, {portFd, POLLIN, 0}};
    const nfds_t count = portFd >= 0 ? 2 : 1;
    int ready;
    do {
        ready = ::poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return WaitResult::TimedOut;
    if (fds[0].revents != 0)
        return WaitResult::Woken;
    return WaitResult::InputReady;
}

}  // namespace kxcomio::platform
