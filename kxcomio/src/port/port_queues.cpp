// Asking how much input waits, and discarding input or output.
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "port/port_record.h"
#include "socket/socket_service.h"

using namespace kxcomio::port;

extern "C" {

KXCOMIO_API uint16_t CommQueryCharReady(CommPort *pPort)
{
    if (!pPort || isNull(*pPort))
        return 0;
    if (isSocket(*pPort)) {
        const kxcomio::socket::Service *service = kxcomio::socket::currentService();
        return service ? service->queryCharReady(pPort->hPort) : 0;
    }
    if (isPipe(*pPort)) {
        const kxcomio::platform::ChannelPtr channel = channelOf(*pPort);
        uint32_t waiting = 0;
        if (!channel || channel->bytesWaiting(waiting) != 0)
            return 0;
        return waiting > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(waiting);
    }
    InQueueInfo queue{};
    if (record(*pPort, IOCtlGetInQueueCount(pPort->hPort, &queue)) != 0)
        return 0;
    return queue.cch;
}

KXCOMIO_API uint16_t CommFlushInQueue(CommPort *pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (isNull(*pPort))
        return record(*pPort, 0);
    if (isSocket(*pPort)) {
        const kxcomio::socket::Service *service = kxcomio::socket::currentService();
        return record(*pPort, service ? service->flushInQueue(pPort->hPort) : COMM_ERR_NO_SOCKET_SERVICE);
    }
    if (isPipe(*pPort)) {
        if (const kxcomio::platform::ChannelPtr channel = channelOf(*pPort))
            channel->discardInput();
        return record(*pPort, 0);
    }
    return record(*pPort, IOCtlFlushInQueue(pPort->hPort));
}

KXCOMIO_API uint16_t CommFlushOutQueue(CommPort *pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    return record(*pPort, IOCtlFlushOutQueue(pPort->hPort));
}

} // extern "C"
