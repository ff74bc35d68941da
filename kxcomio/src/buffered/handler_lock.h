// The recursive lock of the buffered handler. Unlike a bare recursive mutex it knows whether
// the calling thread holds it, so that releasing a lock one does not hold is refused with the
// platform's "not owner" code instead of undefined behaviour.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kxcomio {

class HandlerLock {
public:
    static constexpr std::uint16_t kNotOwner = 288;

    void lock();
    void unlock() noexcept; // the caller holds the lock
    bool heldByCaller() const noexcept;

    // Releases one level of the caller's hold: 0, or kNotOwner when the caller holds none.
    std::uint16_t release() noexcept;
    // Releases every level the caller holds; returns how many.
    unsigned releaseAll() noexcept;

private:
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0; // touched only by the holder
};

} // namespace kxcomio
