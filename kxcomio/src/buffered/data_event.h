// The "data waiting" event of the buffered handler: set exactly while the input ring holds
// data. It is a descriptor, so a reader can wait for it and for input on the port in one
// poll(). Changed only with the handler's lock held; waited on without it. When the handler
// is killed the event is set for good, from any thread, so that every waiting reader wakes.
#pragma once

#include "platform/event_fd.h"

#include <atomic>

namespace kxcomio {

class DataEvent {
public:
    bool valid() const noexcept { return fd_.valid(); }
    int fd() const noexcept { return fd_.fd(); }

    // Makes the event follow the ring: set when data is pending, reset when it is empty.
    // Only a change costs a system call.
    void follow(bool dataPending) noexcept
    {
        if (dataPending == set_ || setForGood_.load())
            return;
        if (dataPending) {
            fd_.notify();
        } else {
            fd_.drain();
            // A setForGood() that came in between must not stay drained.
            if (setForGood_.load())
                fd_.notify();
        }
        set_ = dataPending;
    }

    // Sets the event and keeps it set whatever follow() is told later; needs no lock.
    void setForGood() noexcept
    {
        setForGood_.store(true);
        fd_.notify();
    }

private:
    platform::EventFd fd_;
    bool set_ = false;
    std::atomic<bool> setForGood_{false};
};

} // namespace kxcomio
