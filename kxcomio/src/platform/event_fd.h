// Lets a thread that sleeps in poll() on a port be woken at once from another thread (a stop
// request, room made in a full buffer). Linux: an eventfd that becomes readable when notified.
#pragma once

namespace kxcomio::platform {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    bool valid() const noexcept { return fd_ >= 0; }
    void notify() noexcept;
    void drain() noexcept;
    int fd() const noexcept { return fd_; }

private:
    int fd_;
};

enum class WaitResult { InputReady, Woken, TimedOut };

// Waits up to timeoutMs for input on portFd (skipped when negative) or a notification of wake.
// Input that cannot be read (hang-up, error) also counts as ready: the caller finds out by
// reading, and must not wait on such a descriptor again or it spins.
WaitResult waitForInputOrWake(int portFd, const WakeSignal& wake, int timeoutMs) noexcept;

}  // namespace kxcomio::platform
