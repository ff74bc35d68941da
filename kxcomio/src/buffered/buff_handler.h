// The buffered input handler record and its thread. The record's tag is the one buffered.h
// declares opaque, so the C calls can keep it in CommPort.pBuffHandler as it is.
#pragma once

#include "buffered/handler_lock.h"
#include "buffered/input_ring.h"
#include "buffered/manual_reset_event.h"
#include "buffered/output_area.h"
#include "kxcomio/buffered.h"
#include "platform/wake_signal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

struct BuffHandler {
public:
    // Cycle lengths: how long the thread waits for input while the ring has room, and how
    // long it rests while the ring is full.
    static constexpr int kCycleMs = 25;
    static constexpr int kFullCycleMs = 110;

    // Takes ownership of the two blocks (library memory) and of the preloaded ring contents.
    BuffHandler(CommPort& port, std::span<std::uint8_t> ringBlock,
                std::span<std::uint8_t> outputBlock, std::span<const std::uint8_t> preload,
                PFNBUFFNOTIFY notify, std::uint32_t notifyValue);
    ~BuffHandler();
    BuffHandler(const BuffHandler&) = delete;
    BuffHandler& operator=(const BuffHandler&) = delete;

    bool wakeUsable() const noexcept { return wake_.valid(); }
    // Starts the thread; false when it could not be started.
    bool start() noexcept;
    // Asks the thread to end and waits for it; drops any hold the caller has on the lock.
    void stop();
    bool onHandlerThread() const noexcept;

    CommPort& port() noexcept { return port_; }
    kxcomio::HandlerLock& lock() noexcept { return lock_; }
    kxcomio::OutputArea& output() noexcept { return output_; }

    // Input side; each takes the lock itself (recursively when the caller holds it).
    // Waits for input: a negative time-out waits without limit. False on a time-out.
    bool waitForData(std::int32_t timeoutMs) const { return dataWaiting_.wait(timeoutMs); }
    // Takes up to out.size() pending bytes under one lock; returns how many.
    std::size_t takePending(std::span<std::uint8_t> out);
    std::size_t pendingCount();
    std::size_t unget(std::size_t count, bool partial);
    // Empties the ring; the caller flushes the driver and keeps or drops the lock itself.
    void purgeRingLocked();

    void replaceNotify(PFNBUFFNOTIFY notify, std::uint32_t value, PFNBUFFNOTIFY& oldNotify,
                       std::uint32_t& oldValue);

    // After stop(): moves the pending bytes to the start of the ring block and gives the block
    // and the count; the handler no longer owns the block afterwards.
    std::span<std::uint8_t> releaseRingWithPending() noexcept;

private:
    void run() noexcept;
    // One cycle's work under the lock; returns how long to wait and whether for input.
    struct NextWait {
        int timeoutMs;
        bool watchPort;
    };
    NextWait cycleLocked(bool inputWasReported);
    bool storeWaitingInput();
    void notifyLocked();
    void afterTakeLocked(bool wasFull);

    CommPort& port_;
    std::span<std::uint8_t> ringBlock_;
    std::span<std::uint8_t> outputBlock_;
    kxcomio::InputRing ring_;
    kxcomio::OutputArea output_;
    PFNBUFFNOTIFY notify_;
    std::uint32_t notifyValue_;
    kxcomio::HandlerLock lock_;
    kxcomio::ManualResetEvent dataWaiting_;
    kxcomio::platform::WakeSignal wake_;
    bool stopRequested_ = false;
    std::thread thread_;
    // Set by the thread itself, so it can recognise calls made from its notification before
    // thread_ has been assigned.
    std::atomic<std::thread::id> threadId_{};
};
