#include "buffered/handler_lock.h"

namespace kxcomio {

void HandlerLock::lock()
{
    mutex_.lock();
    if (depth_++ == 0)
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void HandlerLock::unlock() noexcept
{
    if (--depth_ == 0)
        owner_.store(std::thread::id{}, std::memory_order_relaxed);
    mutex_.unlock();
}

bool HandlerLock::heldByCaller() const noexcept
{
    // Only the holder stores its own id, so a thread sees its id here exactly when it holds
    // the lock.
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

std::uint16_t HandlerLock::release() noexcept
{
    if (!heldByCaller())
        return kNotOwner;
    unlock();
    return 0;
}

unsigned HandlerLock::releaseAll() noexcept
{
    unsigned released = 0;
    while (heldByCaller()) {
        unlock();
        ++released;
    }
    return released;
}

} // namespace kxcomio
