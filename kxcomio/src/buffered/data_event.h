// The "data waiting" event of the buffered handler: set exactly while the input ring holds
// data. It is a descriptor, so a reader can wait for it and for input on the port in one
// poll(). Changed only with the handler's lock held; waited on without it.
#pragma once

#include "platform/event_fd.h"

namespace kxcomio {

class DataEvent {
public:
    bool valid() const noexcept { return fd_.valid(); }
    int fd() const noexcept { return fd_.fd(); }

    // Makes the event follow the ring: set when data is pending, reset when it is empty.
    // Only a change costs a system call.
    void follow(bool dataPending) noexcept
    {
        if (dataPending == set_)
            return;
        if (dataPending)
            fd_.notify();
        else
            fd_.drain();
        set_ = dataPending;
    }

private:
    platform::EventFd fd_;
    bool set_ = false;
};

}  // namespace kxcomio
