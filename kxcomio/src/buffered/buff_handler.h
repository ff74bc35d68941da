// The buffered input handler record and its thread. The record's tag is the one buffered.h
// declares opaque, so the C calls can keep it in CommPort.pBuffHandler as it is.
#pragma once

#include "buffered/data_event.h"
#include "buffered/handler_lock.h"
#include "buffered/input_ring.h"
#include "buffered/output_area.h"
#include "kxcomio/buffered.h"
#include "platform/event_fd.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <thread>

struct BuffHandler {
public:
    // Cycle lengths: how long the thread waits for input while the ring has room, and how
    // long it rests while the ring is full.
    static constexpr int kCycleMs = 25;
    static constexpr int kFullCycleMs = 110;

    // Takes ownership of the two blocks (library memory); the preload goes into the ring.
    BuffHandler(CommPort& port, std::span<std::uint8_t> ringBlock, std::span<std::uint8_t> outputBlock,
                std::span<const std::uint8_t> preload, PFNBUFFNOTIFY notify, std::uint32_t notifyValue);
    ~BuffHandler();
    BuffHandler(const BuffHandler&) = delete;
    BuffHandler& operator=(const BuffHandler&) = delete;

    // Starts the thread; false when it (or one of its descriptors) could not be had.
    bool start() noexcept;
    // Asks the thread to end and waits for it; drops any hold the caller has on the lock.
    void stop();
    // The handler is being killed: wakes every reader waiting in it (they then return as on a
    // time-out) and drops any hold the caller has on the lock, so callers blocked on it can
    // leave. Needs no lock: a notification that waits in a read while holding the lock
    // wakes too.
    void beginClosing() noexcept;
    bool closing() const noexcept { return closing_.load(); }
    bool onHandlerThread() const noexcept;

    CommPort& port() noexcept { return port_; }
    kxcomio::HandlerLock& lock() noexcept { return lock_; }
    kxcomio::OutputArea& output() noexcept { return output_; }

    // Input side; each takes the lock itself (recursively when the caller holds it).

    // Takes up to out.size() pending bytes; returns how many.
    std::size_t takePending(std::span<std::uint8_t> out);
    // As takePending, but when the ring is empty first moves what the port has waiting into
    // it, as the thread's cycle does: a reader that keeps up with the input need not wait
    // for the thread to be scheduled. All port reads happen under the lock, so the order of
    // the input is kept whoever reads.
    std::size_t fetchAndTake(std::span<std::uint8_t> out);

    enum class Wake { TimedOut, Data, PortInput };
    // Waits without the lock until the ring holds data or, with watchPort, the port has input
    // (negative time-out: without limit). While a reader watches the port the thread leaves
    // it alone, so one arrival does not wake two threads.
    Wake waitForInput(int timeoutMs, bool watchPort);

    std::size_t pendingCount();
    // The error of the last read of the port that failed (the remote closed the connection,
    // the line hung up), kept until a read brings bytes again; 0 when there is none.
    std::uint16_t readError() const noexcept { return readError_.load(std::memory_order_relaxed); }
    std::size_t unget(std::size_t count, bool partial);
    // Empties the ring; the caller holds the lock and flushes the driver itself.
    void purgeRingLocked();

    void replaceNotify(PFNBUFFNOTIFY notify, std::uint32_t value, PFNBUFFNOTIFY& oldNotify, std::uint32_t& oldValue);

    // After stop(): moves the pending bytes to the start of the ring block and gives the block
    // with the pending count as its size; the handler no longer owns the block afterwards.
    std::span<std::uint8_t> releaseRingWithPending() noexcept;

private:
    struct NextWait {
        int timeoutMs;
        bool watchPort;
    };
    void run() noexcept;
    NextWait cycleLocked(bool inputReported);
    bool storeWaitingInput();
    void notifyLocked();
    // Keeps the data event in step with the ring and wakes the thread when a full ring got room.
    void afterChangeLocked(bool wasFull);

    CommPort& port_;
    std::span<std::uint8_t> ringBlock_;
    std::span<std::uint8_t> outputBlock_;
    kxcomio::InputRing ring_;
    kxcomio::OutputArea output_;
    PFNBUFFNOTIFY notify_;
    std::uint32_t notifyValue_;
    kxcomio::HandlerLock lock_;
    kxcomio::DataEvent dataWaiting_;
    kxcomio::platform::EventFd wake_;
    std::atomic<int> readersWatchingPort_{0};
    std::atomic<std::uint16_t> readError_{0};
    bool stopRequested_ = false;
    std::atomic<bool> closing_{false};
    std::thread thread_;
    // Set by the thread itself, so it can recognise calls made from its notification before
    // thread_ has been assigned.
    std::atomic<std::thread::id> threadId_{};
};
