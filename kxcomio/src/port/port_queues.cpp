// Asking how much input waits, and discarding input or output. While a buffered handler
// runs, input waits in its ring as well as in the driver: both count, both are discarded.
#include "buffered/handler_use.h"
#include "kxcomio/buffered.h"
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "port/port_record.h"
#include "socket/socket_service.h"

using namespace kxcomio::port;

namespace {

uint16_t waitingInDriver(CommPort& port)
{
    if (isSocket(port)) {
        const kxcomio::socket::Service* service = kxcomio::socket::currentService();
        return service ? service->queryCharReady(port.hPort) : 0;
    }
    if (isPipe(port)) {
        const kxcomio::platform::ChannelPtr channel = channelOf(port);
        uint32_t waiting = 0;
        if (!channel || channel->bytesWaiting(waiting) != 0)
            return 0;
        return waiting > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(waiting);
    }
    InQueueInfo queue{};
    if (record(port, IOCtlGetInQueueCount(port.hPort, &queue)) != 0)
        return 0;
    return queue.cch;
}

uint16_t flushDriverInput(CommPort& port)
{
    if (isSocket(port)) {
        const kxcomio::socket::Service* service = kxcomio::socket::currentService();
        return record(port, service ? service->flushInQueue(port.hPort) : COMM_ERR_NO_SOCKET_SERVICE);
    }
    if (isPipe(port)) {
        if (const kxcomio::platform::ChannelPtr channel = channelOf(port))
            channel->discardInput();
        return record(port, 0);
    }
    return record(port, IOCtlFlushInQueue(port.hPort));
}

} // namespace

extern "C" {

KXCOMIO_API uint16_t CommQueryCharReady(CommPort* pPort)
{
    if (!pPort || isNull(*pPort))
        return 0;
    const uint32_t waiting = uint32_t{CommQBuffPending(pPort)} + waitingInDriver(*pPort);
    return waiting > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(waiting);
}

KXCOMIO_API uint16_t CommFlushInQueue(CommPort* pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (isNull(*pPort))
        return record(*pPort, 0);
    if (!kxcomio::buffered::handlerRuns(pPort))
        return flushDriverInput(*pPort);
    // The handler's thread moves input only under its lock: held across both flushes, no
    // byte can slip from the driver into the ring in between.
    CommPurgeInBuff2(pPort, 1);
    const uint16_t status = flushDriverInput(*pPort);
    CommReleaseInBuf(pPort);
    return status;
}

KXCOMIO_API uint16_t CommFlushOutQueue(CommPort* pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    return record(*pPort, IOCtlFlushOutQueue(pPort->hPort));
}

} // extern "C"
