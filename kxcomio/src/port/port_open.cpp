// Opening and closing ports. The kind of port is decided by the name: "nul", a socket name
// beginning with "AF_INET", or anything else, which the system opens as a device or pipe.
#include <strings.h>

#include <string>

#include "frame/errors.h"
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "platform/handle_table.h"
#include "platform/open_channel.h"
#include "port/port_record.h"
#include "socket/socket_service.h"

namespace kxcomio::port {
namespace {

CommPort* fail(uint16_t code)
{
    setLibraryError(code);
    return nullptr;
}

CommPort* openNullPort(const char* name)
{
    CommPort* port = newRecord(name);
    if (!port)
        return fail(COMM_ERR_NO_MEMORY);
    port->ulKind = PORTKIND_NULL;
    setLibraryError(0);
    return port;
}

CommPort* openSocketPort(const char* name)
{
    const socket::Service* service = socket::boundService();
    if (!service)
        return fail(COMM_ERR_NO_SOCKET_SERVICE);
    uint16_t handle = 0;
    if (const uint16_t status = service->openSocket(name, &handle))
        return fail(status);
    CommPort* port = newRecord(name);
    if (!port) {
        service->closeSocket(handle);
        return fail(COMM_ERR_NO_MEMORY);
    }
    port->hPort = handle;
    port->ulKind = PORTKIND_SOCKET;
    setLibraryError(0);
    return port;
}

// Takes the channel into the handle table and builds the record around it.
CommPort* recordForChannel(const platform::ChannelPtr& channel, const char* name)
{
    uint16_t handle = 0;
    if (const int error = platform::registerChannel(channel, handle)) {
        channel->close();
        return fail(static_cast<uint16_t>(error));
    }
    CommPort* port = newRecord(name);
    if (!port) {
        platform::unregisterChannel(handle);
        channel->close();
        return fail(COMM_ERR_NO_MEMORY);
    }
    port->hPort = handle;
    port->ulKind = static_cast<uint32_t>(channel->type());
    return port;
}

void discardRecord(CommPort* port, const platform::ChannelPtr& channel)
{
    platform::unregisterChannel(port->hPort);
    channel->close();
    releaseRecord(port);
}

CommPort* openDeviceOrPipe(const char* name, bool shared)
{
    platform::ChannelPtr channel;
    if (const int error = platform::openChannel(name, shared, channel))
        return fail(static_cast<uint16_t>(error));
    if (channel->type() == platform::ChannelType::File) {
        channel->close();
        return fail(COMM_ERR_NOT_A_DEVICE);
    }
    CommPort* port = recordForChannel(channel, name);
    if (!port)
        return nullptr;
    // Only devices push; the open-time snapshot is what CommClose puts back.
    if (isDevice(*port) && CommPushState(port) != 0) {
        const uint16_t code = static_cast<uint16_t>(port->usError ? port->usError : COMM_ERR_NO_MEMORY);
        discardRecord(port, channel);
        return fail(code);
    }
    setLibraryError(0);
    return port;
}

// Applies every saved node, the open-time snapshot last; nodes left after a failed restore
// are released without being applied.
void restoreSavedStates(CommPort* port)
{
    while (CommPopState(port) == 0) {
    }
    while (port->pStateStack)
        Comm_PopState(port);
}

uint16_t closeSocketPort(CommPort* port)
{
    const socket::Service* service = socket::currentService();
    const uint16_t status = service ? service->closeSocket(port->hPort) : COMM_ERR_NO_SOCKET_SERVICE;
    setLibraryError(status);
    releaseRecord(port);
    return status;
}

uint16_t closeDeviceOrPipe(CommPort* port)
{
    if (isDevice(*port))
        restoreSavedStates(port);
    platform::ChannelPtr channel = platform::unregisterChannel(port->hPort);
    const int error = channel ? channel->close() : EBADF;
    // A failed close(2) has let go of the descriptor all the same, so there is nothing left
    // to retry with: the record goes too, and the error is reported this once.
    setLibraryError(static_cast<uint16_t>(error));
    releaseRecord(port);
    return static_cast<uint16_t>(error);
}

} // namespace
} // namespace kxcomio::port

using namespace kxcomio::port;
namespace platform = kxcomio::platform;
using kxcomio::setLibraryError;

extern "C" {

KXCOMIO_API CommPort* CommOpen(uint16_t usPortNum)
{
    if (usPortNum < 1 || usPortNum > 9)
        return fail(COMM_ERR_INVALID_PARAMETER);
    const char name[] = {'c', 'o', 'm', static_cast<char>('0' + usPortNum), '\0'};
    CommPort* port = CommOpen3(name, 0);
    if (port)
        port->usPortNum = usPortNum;
    return port;
}

KXCOMIO_API CommPort* CommOpen2(const char* pszName) { return CommOpen3(pszName, 0); }

KXCOMIO_API CommPort* CommOpen3(const char* pszName, uint16_t fShared)
{
    if (!pszName)
        return fail(COMM_ERR_INVALID_PARAMETER);
    if (strcasecmp(pszName, "nul") == 0)
        return openNullPort(pszName);
    if (strncasecmp(pszName, "AF_INET", 7) == 0)
        return openSocketPort(pszName);
    return openDeviceOrPipe(pszName, fShared != 0);
}

KXCOMIO_API CommPort* CommReOpen(uint32_t hDevice, uint16_t usPortNum)
{
    platform::ChannelPtr channel;
    bool existing = false;
    if (const int error = platform::takeOverDescriptor(hDevice, channel, existing))
        return fail(static_cast<uint16_t>(error));
    // The caller keeps its descriptor when the re-open fails.
    const auto giveBack = [&] {
        if (!existing) {
            platform::unregisterChannel(hDevice);
            channel->detach();
        }
    };
    uint16_t rate = 0;
    if (channel->type() == platform::ChannelType::Device) {
        if (const uint16_t rc = IOCtlGetBaud(hDevice, &rate)) {
            giveBack();
            return fail(rc);
        }
    }
    const char name[] = {'c', 'o', 'm', static_cast<char>('0' + usPortNum), '\0'};
    CommPort* port = newRecord(usPortNum != 0 ? name : nullptr);
    if (!port) {
        giveBack();
        return fail(COMM_ERR_NO_MEMORY);
    }
    port->hPort = static_cast<uint16_t>(hDevice);
    port->usPortNum = usPortNum;
    port->ulKind = static_cast<uint32_t>(channel->type());
    setLibraryError(0);
    return port;
}

KXCOMIO_API uint16_t CommClose(CommPort* pPort)
{
    if (!pPort) {
        setLibraryError(COMM_ERR_INVALID_PARAMETER);
        return COMM_ERR_INVALID_PARAMETER;
    }
    if (isNull(*pPort)) {
        setLibraryError(0);
        releaseRecord(pPort);
        return 0;
    }
    if (isSocket(*pPort))
        return closeSocketPort(pPort);
    return closeDeviceOrPipe(pPort);
}

} // extern "C"
