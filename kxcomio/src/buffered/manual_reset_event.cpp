#include "buffered/manual_reset_event.h"

#include <chrono>

namespace kxcomio {

void ManualResetEvent::set()
{
    {
        std::lock_guard lock(mutex_);
        if (set_)
            return;
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::reset()
{
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::isSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

bool ManualResetEvent::wait(std::int32_t timeoutMs) const
{
    std::unique_lock lock(mutex_);
    if (timeoutMs < 0) {
        changed_.wait(lock, [this] { return set_; });
        return true;
    }
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}

}  // namespace kxcomio
