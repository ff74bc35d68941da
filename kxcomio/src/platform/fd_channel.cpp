// Linux descriptors: every channel is opened non-blocking, so a read or write never waits in
// the kernel; waiting is done with poll() so that time-outs are the port layer's to apply.
#include "platform/fd_channel.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kxcomio::platform {

FdChannel::~FdChannel()
{
    if (fd_ >= 0)
        ::close(fd_);
}

IoResult FdChannel::readNow(uint8_t* into, size_t size)
{
    if (size == 0)
        return {};
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n > 0)
            return {static_cast<size_t>(n), 0};
        if (n == 0)
            return {0, endOfInputError()};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        return {0, errno};
    }
}

IoResult FdChannel::writeNow(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    for (;;) {
        const ssize_t n = ::write(fd_, data, size);
        if (n >= 0)
            return {static_cast<size_t>(n), 0};
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return {};
        return {0, errno};
    }
}

WaitResult waitOnDescriptor(int fd, short events, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd entry{fd, events, 0};
    int wait = timeoutMs;
    for (;;) {
        const int n = ::poll(&entry, 1, wait);
        if (n > 0)
            return WaitResult::Ready; // errors and hang-ups count as ready: the read tells
        if (n == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR)
            return WaitResult::Failed;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
}

WaitResult FdChannel::waitReadable(int timeoutMs) { return waitOnDescriptor(fd_, POLLIN, timeoutMs); }

WaitResult FdChannel::waitWritable(int timeoutMs) { return waitOnDescriptor(fd_, POLLOUT, timeoutMs); }

int FdChannel::bytesWaiting(uint32_t& bytes)
{
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0)
        return errno;
    bytes = waiting > 0 ? static_cast<uint32_t>(waiting) : 0;
    return 0;
}

int FdChannel::discardInput()
{
    uint8_t scrap[64];
    for (;;) {
        uint32_t waiting = 0;
        if (bytesWaiting(waiting) != 0 || waiting == 0)
            return 0;
        const IoResult r = readNow(scrap, sizeof scrap);
        if (r.error != 0 || r.count == 0)
            return 0;
    }
}

int FdChannel::close()
{
    if (fd_ < 0)
        return EBADF;
    const int result = ::close(fd_);
    const int error = result == 0 || errno == EINTR ? 0 : errno;
    fd_ = -1;
    return error;
}

} // namespace kxcomio::platform
