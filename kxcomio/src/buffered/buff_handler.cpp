#include "buffered/buff_handler.h"

#include "buffered/port_link.h"
#include "memory/xalloc.h"

#include <algorithm>
#include <mutex>
#include <system_error>

using kxcomio::platform::Readable;

BuffHandler::BuffHandler(CommPort& port, std::span<std::uint8_t> ringBlock, std::span<std::uint8_t> outputBlock,
                         std::span<const std::uint8_t> preload, PFNBUFFNOTIFY notify, std::uint32_t notifyValue)
    : port_(port), ringBlock_(ringBlock), outputBlock_(outputBlock), ring_(ringBlock), output_(outputBlock),
      notify_(notify), notifyValue_(notifyValue)
{
    ring_.preload(preload);
    dataWaiting_.follow(!ring_.empty());
}

BuffHandler::~BuffHandler()
{
    stop();
    if (ringBlock_.data() != nullptr)
        kxcomio::memory::release(ringBlock_.data());
    if (outputBlock_.data() != nullptr)
        kxcomio::memory::release(outputBlock_.data());
}

bool BuffHandler::start() noexcept
{
    if (!wake_.valid() || !dataWaiting_.valid())
        return false;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void BuffHandler::stop()
{
    if (!thread_.joinable())
        return;
    lock_.lock();
    stopRequested_ = true;
    // Also whatever the caller kept with purge-and-hold, or the thread could never see the
    // request.
    lock_.releaseAll();
    wake_.notify();
    thread_.join();
}

void BuffHandler::beginClosing() noexcept
{
    closing_.store(true);
    dataWaiting_.setForGood();
    lock_.releaseAll();
}

bool BuffHandler::onHandlerThread() const noexcept
{
    return std::this_thread::get_id() == threadId_.load(std::memory_order_relaxed);
}

// The thread: each cycle stores what input is waiting and reminds the application of pending
// input, then waits for more input (or a wake-up) for at most one cycle length. While the
// ring is full it does not look at the port at all.
void BuffHandler::run() noexcept
{
    threadId_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    bool inputReported = false;
    for (;;) {
        NextWait next;
        {
            std::lock_guard hold(lock_);
            if (stopRequested_)
                return;
            next = cycleLocked(inputReported);
        }
        const bool watchPort = next.watchPort && readersWatchingPort_.load(std::memory_order_relaxed) == 0;
        const int portFd = watchPort ? kxcomio::handlerport::inputDescriptor(port_) : -1;
        const Readable ready = kxcomio::platform::waitReadable(wake_.fd(), portFd, next.timeoutMs);
        if (ready == Readable::First)
            wake_.drain();
        inputReported = ready == Readable::Second;
    }
}

BuffHandler::NextWait BuffHandler::cycleLocked(bool inputReported)
{
    if (ring_.full()) {
        notifyLocked();
        return {kFullCycleMs, false};
    }
    const bool readSomething = storeWaitingInput();
    dataWaiting_.follow(!ring_.empty());
    notifyLocked();
    // A descriptor that reported input but gave nothing to read (hang-up, an error) reports
    // it again at once: rest for one cycle rather than spin on it.
    return {kCycleMs, readSomething || !inputReported};
}

// Reads straight into the ring: at most what is waiting (the port's read never waits) and
// what fits contiguously at the write position, so input that wraps around the end takes a
// second step. The caller brings the data event up to date (a reader that takes the bytes at
// once leaves it alone). False when nothing could be read. A failed read stores nothing but
// its error is kept, as the port's last error would be, so that readers can tell a line that
// has gone from one that is merely quiet.
bool BuffHandler::storeWaitingInput()
{
    const auto window = ring_.writeWindow();
    if (window.empty())
        return false;
    const auto result = kxcomio::handlerport::readInto(port_, window);
    if (result.status != 0) {
        readError_.store(result.status, std::memory_order_relaxed);
        return false;
    }
    if (result.got == 0)
        return false;
    readError_.store(0, std::memory_order_relaxed);
    ring_.commitWrite(result.got);
    return true;
}

void BuffHandler::notifyLocked()
{
    if (notify_ != nullptr && !ring_.empty())
        notify_(static_cast<std::uint16_t>(ring_.count()), notifyValue_, this);
}

void BuffHandler::afterChangeLocked(bool wasFull)
{
    dataWaiting_.follow(!ring_.empty());
    // The thread rests while the ring is full; room made now is filled at once.
    if (wasFull && !ring_.full())
        wake_.notify();
}

std::size_t BuffHandler::takePending(std::span<std::uint8_t> out)
{
    std::lock_guard hold(lock_);
    const bool wasFull = ring_.full();
    const std::size_t n = ring_.take(out);
    afterChangeLocked(wasFull);
    return n;
}

std::size_t BuffHandler::fetchAndTake(std::span<std::uint8_t> out)
{
    std::lock_guard hold(lock_);
    if (ring_.empty() && !stopRequested_)
        storeWaitingInput();
    const bool wasFull = ring_.full();
    const std::size_t n = ring_.take(out);
    afterChangeLocked(wasFull);
    return n;
}

BuffHandler::Wake BuffHandler::waitForInput(int timeoutMs, bool watchPort)
{
    const int portFd = watchPort ? kxcomio::handlerport::inputDescriptor(port_) : -1;
    if (portFd >= 0)
        readersWatchingPort_.fetch_add(1, std::memory_order_relaxed);
    const Readable ready = kxcomio::platform::waitReadable(dataWaiting_.fd(), portFd, timeoutMs);
    if (portFd >= 0)
        readersWatchingPort_.fetch_sub(1, std::memory_order_relaxed);
    switch (ready) {
    case Readable::First: return Wake::Data;
    case Readable::Second: return Wake::PortInput;
    case Readable::None: break;
    }
    return Wake::TimedOut;
}

std::size_t BuffHandler::pendingCount()
{
    std::lock_guard hold(lock_);
    return ring_.count();
}

std::size_t BuffHandler::unget(std::size_t count, bool partial)
{
    std::lock_guard hold(lock_);
    const std::size_t n = ring_.unget(count, partial);
    afterChangeLocked(false);
    return n;
}

void BuffHandler::purgeRingLocked()
{
    const bool wasFull = ring_.full();
    ring_.purge();
    afterChangeLocked(wasFull);
}

void BuffHandler::replaceNotify(PFNBUFFNOTIFY notify, std::uint32_t value, PFNBUFFNOTIFY& oldNotify,
                                std::uint32_t& oldValue)
{
    std::lock_guard hold(lock_);
    oldNotify = notify_;
    oldValue = notifyValue_;
    notify_ = notify;
    notifyValue_ = value;
}

std::span<std::uint8_t> BuffHandler::releaseRingWithPending() noexcept
{
    const std::size_t n = ring_.gatherAtStart();
    const auto block = ringBlock_;
    ringBlock_ = {};
    ring_ = kxcomio::InputRing({});
    return block.first(n);
}
