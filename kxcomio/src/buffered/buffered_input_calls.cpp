// Starting and stopping the buffered handler, and the calls on its input side.
#include "buffered/buff_handler.h"
#include "buffered/buffered_internal.h"
#include "buffered/handler_use.h"
#include "buffered/port_link.h"
#include "memory/xalloc.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>

namespace {

constexpr std::uint16_t kTimedOut = 65535;
constexpr std::uint16_t kStartFailed = 65535;

using kxcomio::buffered::HandlerUse;

// What is left of a time-out across several waits; negative stays "without limit".
class Deadline {
public:
    explicit Deadline(std::int32_t timeoutMs)
        : unlimited_(timeoutMs < 0),
          end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(unlimited_ ? 0 : timeoutMs))
    { }
    std::int32_t remainingMs() const
    {
        if (unlimited_)
            return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<std::int32_t>(left.count()) : 0;
    }
    bool expired() const { return !unlimited_ && std::chrono::steady_clock::now() >= end_; }

private:
    bool unlimited_;
    std::chrono::steady_clock::time_point end_;
};

struct Blocks {
    void* ring = nullptr;
    void* output = nullptr;
    void releaseAll() noexcept
    {
        if (ring != nullptr)
            kxcomio::memory::release(ring);
        if (output != nullptr)
            kxcomio::memory::release(output);
        ring = output = nullptr;
    }
};

} // namespace

namespace kxcomio::buffered {

namespace {

// Takes what the ring holds; otherwise waits for the ring to get data or, preferably, for
// input on the port, which the reader then stores and takes itself (one poll and one read
// per arrival). Input the port reports but that cannot be read (a hang-up) would report
// again at once: then only the ring is watched for one cycle. A kill ends the wait as a
// time-out would.
Taken readOrWait(BuffHandler* handler, std::span<std::uint8_t> out, std::int32_t timeoutMs, bool stopOnFailure)
{
    const Deadline deadline(timeoutMs);
    bool watchPort = true;
    for (;;) {
        if (handler->closing())
            return {};
        if (const std::size_t n = handler->takePending(out); n != 0)
            return {n, 0};
        if (stopOnFailure && handler->readError() != 0)
            return {0, handler->readError()};
        int waitMs = deadline.remainingMs();
        if (!watchPort)
            waitMs = waitMs < 0 ? BuffHandler::kCycleMs : std::min(waitMs, BuffHandler::kCycleMs);
        const BuffHandler::Wake wake = handler->waitForInput(waitMs, watchPort);
        if (wake == BuffHandler::Wake::TimedOut && deadline.expired())
            return {};
        watchPort = true;
        if (wake == BuffHandler::Wake::PortInput) {
            if (const std::size_t n = handler->fetchAndTake(out); n != 0)
                return {n, 0};
            watchPort = false;
        }
    }
}

} // namespace

std::size_t readAvailable(CommPort* port, std::span<std::uint8_t> out, std::int32_t timeoutMs)
{
    const HandlerUse handler(port);
    if (!handler || out.empty())
        return 0;
    return readOrWait(handler.get(), out, timeoutMs, false).count;
}

Taken readAvailableUnlessFailed(CommPort* port, std::span<std::uint8_t> out, std::int32_t timeoutMs)
{
    const HandlerUse handler(port);
    if (!handler || out.empty())
        return {};
    return readOrWait(handler.get(), out, timeoutMs, true);
}

std::uint16_t inputError(CommPort* port) noexcept
{
    const HandlerUse handler(port);
    return handler ? handler->readError() : 0;
}

} // namespace kxcomio::buffered

extern "C" {

KXCOMIO_API uint16_t CommInitBuffHandler(BuffHandlerParms* pParms)
{
    if (pParms == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    // Copied out of the packed record rather than referenced in place.
    CommPort* const port = pParms->pPort;
    const std::uint16_t inSize = pParms->usInBuffSize;
    const std::uint16_t outSize = pParms->usOutBuffSize;
    const std::uint16_t preloadLength = pParms->usPreloadLen;
    const void* const preload = pParms->pPreload;
    const PFNBUFFNOTIFY notify = pParms->pfnNotify;
    const std::uint32_t notifyValue = pParms->ulNotifyValue;

    if (port == nullptr || inSize == 0 || outSize == 0 || preloadLength > inSize ||
        (preloadLength != 0 && preload == nullptr))
        return COMM_ERR_INVALID_PARAMETER;
    // A second handler would read the same port and orphan the first.
    if (kxcomio::buffered::handlerRuns(port))
        return COMM_ERR_INVALID_PARAMETER;

    Blocks blocks;
    blocks.ring = kxcomio::memory::allocate(inSize);
    blocks.output = kxcomio::memory::allocate(outSize);
    if (blocks.ring == nullptr || blocks.output == nullptr) {
        blocks.releaseAll();
        return COMM_ERR_NO_MEMORY;
    }
    auto* handler = new (std::nothrow) BuffHandler(
        *port, {static_cast<std::uint8_t*>(blocks.ring), inSize}, {static_cast<std::uint8_t*>(blocks.output), outSize},
        {static_cast<const std::uint8_t*>(preload), preloadLength}, notify, notifyValue);
    if (handler == nullptr) {
        blocks.releaseAll();
        return COMM_ERR_NO_MEMORY;
    }
    // Attached before the thread starts: its first notification may already read through it.
    if (!kxcomio::buffered::attachHandler(*port, handler)) {
        delete handler; // releases both blocks
        return COMM_ERR_INVALID_PARAMETER;
    }
    if (!handler->start()) {
        kxcomio::buffered::detachHandler(port);
        delete handler;
        return kStartFailed;
    }
    return COMM_OK;
}

KXCOMIO_API uint16_t CommKillBuffHandler(CommPort* pPort, uint16_t* pusLength, void** ppBuffer)
{
    // Refused from the notification, where the thread would wait for its own end.
    BuffHandler* handler = kxcomio::buffered::detachHandler(pPort);
    if (handler == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    handler->stop();

    const bool handBack = pusLength != nullptr && ppBuffer != nullptr;
    if (handBack && handler->pendingCount() != 0) {
        const auto pending = handler->releaseRingWithPending();
        void* block = kxcomio::memory::resize(pending.data(), static_cast<std::uint16_t>(pending.size()));
        if (block == nullptr)
            block = pending.data();
        kxcomio::memory::handOver(block);
        *pusLength = static_cast<std::uint16_t>(pending.size());
        *ppBuffer = block;
    } else {
        if (pusLength != nullptr)
            *pusLength = 0;
        if (ppBuffer != nullptr)
            *ppBuffer = nullptr;
    }
    delete handler;
    return COMM_OK;
}

KXCOMIO_API uint16_t CommRegNotify(CommPort* pPort, PFNBUFFNOTIFY pfnNotify, uint32_t ulValue, PFNBUFFNOTIFY* ppfnOld,
                                   uint32_t* pulOldValue)
{
    const HandlerUse handler(pPort);
    if (!handler || ppfnOld == nullptr || pulOldValue == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    handler->replaceNotify(pfnNotify, ulValue, *ppfnOld, *pulOldValue);
    return COMM_OK;
}

KXCOMIO_API uint16_t CommSetHandlerPrty(CommPort* pPort, uint16_t usClass, int16_t sDelta)
{
    if (!kxcomio::buffered::handlerRuns(pPort))
        return COMM_ERR_INVALID_PARAMETER;
    return kxcomio::platform::setCurrentThreadPriority(usClass, sDelta);
}

KXCOMIO_API uint16_t CommGetHandlerPrty(CommPort* pPort, uint16_t* pusPriority)
{
    if (!kxcomio::buffered::handlerRuns(pPort) || pusPriority == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    *pusPriority = kxcomio::platform::currentThreadPriority();
    return COMM_OK;
}

KXCOMIO_API uint16_t CommReadBuffChr(CommPort* pPort, int32_t lTimeout)
{
    std::uint8_t byte = 0;
    if (kxcomio::buffered::readAvailable(pPort, {&byte, 1}, lTimeout) == 0)
        return kTimedOut;
    return byte;
}

KXCOMIO_API uint16_t CommReadBuffString(CommPort* pPort, int32_t lTimeout, void* pBuffer, uint16_t usWanted,
                                        uint16_t* pusGot)
{
    std::uint16_t got = 0;
    std::uint16_t status = COMM_OK;
    if (!kxcomio::buffered::handlerRuns(pPort) || (pBuffer == nullptr && usWanted != 0)) {
        status = COMM_ERR_INVALID_PARAMETER;
    } else {
        auto* out = static_cast<std::uint8_t*>(pBuffer);
        // The time-out limits each wait for input, not the whole call.
        while (got < usWanted) {
            const std::size_t n = kxcomio::buffered::readAvailable(
                pPort, {out + got, static_cast<std::size_t>(usWanted - got)}, lTimeout);
            if (n == 0) {
                status = kTimedOut;
                break;
            }
            got = static_cast<std::uint16_t>(got + n);
        }
    }
    if (pusGot != nullptr)
        *pusGot = got;
    return status;
}

KXCOMIO_API uint16_t CommGetBuffData(CommPort* pPort, void* pBuffer)
{
    const HandlerUse handler(pPort);
    if (!handler)
        return 0;
    if (pBuffer == nullptr)
        return static_cast<std::uint16_t>(handler->pendingCount());
    std::lock_guard hold(handler->lock());
    const std::size_t n = handler->pendingCount();
    return static_cast<std::uint16_t>(handler->takePending({static_cast<std::uint8_t*>(pBuffer), n}));
}

KXCOMIO_API uint16_t CommQBuffPending(CommPort* pPort)
{
    const HandlerUse handler(pPort);
    return handler ? static_cast<std::uint16_t>(handler->pendingCount()) : 0;
}

KXCOMIO_API uint16_t CommUngetBuffData(CommPort* pPort, uint16_t usCount, uint16_t fPartial)
{
    const HandlerUse handler(pPort);
    if (!handler || usCount == 0)
        return 0;
    return static_cast<std::uint16_t>(handler->unget(usCount, fPartial != 0));
}

KXCOMIO_API uint16_t CommPurgeInBuff2(CommPort* pPort, uint16_t fKeepLocked)
{
    const HandlerUse handler(pPort);
    if (!handler)
        return 0;
    handler->lock().lock();
    handler->purgeRingLocked();
    if (pPort->ulKind == PORTKIND_DEVICE)
        kxcomio::handlerport::flushDeviceInput(*pPort);
    if (fKeepLocked == 0)
        handler->lock().unlock();
    return 0;
}

KXCOMIO_API uint16_t CommPurgeInBuff(CommPort* pPort) { return CommPurgeInBuff2(pPort, 0); }

KXCOMIO_API uint16_t CommReleaseInBuf(CommPort* pPort)
{
    const HandlerUse handler(pPort);
    return handler ? handler->lock().release() : 0;
}

} // extern "C"
