// An event that stays set until reset, with a millisecond wait: the "data waiting" signal of
// the buffered handler. Waiters wake as soon as it is set.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kxcomio {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) noexcept : set_(initiallySet) {}

    void set();
    void reset();
    bool isSet() const;

    // Waits until the event is set: a negative time-out waits without limit, 0 only looks.
    // True when the event was set in time.
    bool wait(std::int32_t timeoutMs) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_;
};

}  // namespace kxcomio
