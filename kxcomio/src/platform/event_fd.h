// A descriptor another thread can make readable: lets a thread that sleeps in poll() on a
// port be woken at once (a stop request, room made in a full buffer, data stored for a
// reader). Linux: an eventfd.
#pragma once

namespace kxcomio::platform {

class EventFd {
public:
    EventFd();
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    bool valid() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }
    void notify() noexcept; // readable from now on
    void drain() noexcept;  // not readable any more

private:
    int fd_;
};

enum class Readable { None, First, Second };

// Waits up to timeoutMs (negative: without limit) until `first` or `second` is readable;
// a negative descriptor is left out. When both are, First. A descriptor that cannot be read
// any more (hang-up, error) also counts as readable: the caller finds out by reading and must
// not wait on it again at once, or it spins.
Readable waitReadable(int first, int second, int timeoutMs) noexcept;

} // namespace kxcomio::platform
