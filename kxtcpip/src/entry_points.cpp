// The ten C entry points of the socket service. Each one finds the connection behind the
// handle, holds it for the call and works on its descriptor; nothing here throws past the C
// boundary.
#include <cerrno>
#include <cstdint>
#include <new>
#include <string_view>

#include <unistd.h>

#include "connector.h"
#include "kxtcpip/socket.h"
#include "port_name.h"
#include "socket_io.h"
#include "socket_table.h"

using namespace kxtcpip;

namespace {

uint16_t openConnection(const char* text, uint16_t& handle)
{
    PortName name;
    if (const int error = parsePortName(text, name))
        return static_cast<uint16_t>(error);
    const Connected connected = connectTo(name);
    if (connected.error != 0)
        return static_cast<uint16_t>(connected.error);
    ConnectionPtr connection;
    try {
        connection = std::make_shared<Connection>(connected.fd);
    } catch (...) {
        ::close(connected.fd);
        throw;
    }
    return static_cast<uint16_t>(sockets().add(std::move(connection), handle));
}

} // namespace

extern "C" {

KXTCPIP_API uint16_t KXTCPIP_INITIALIZE(void) { return 0; }

KXTCPIP_API uint16_t KXTCPIP_OPENSOCKET(const char* pszName, uint16_t* pusSocket)
{
    if (!pszName || !pusSocket)
        return EINVAL;
    try {
        uint16_t handle = 0;
        const uint16_t status = openConnection(pszName, handle);
        if (status == 0)
            *pusSocket = handle;
        return status;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

KXTCPIP_API uint16_t KXTCPIP_CLOSESOCKET(uint16_t usSocket)
{
    const ConnectionPtr connection = sockets().remove(usSocket);
    if (!connection)
        return EBADF;
    // Input left unread would make the close reset the connection, and a reset may throw
    // away what was written last but has not reached the peer yet.
    discardWaiting(connection->fd());
    return 0;
}

KXTCPIP_API uint16_t KXTCPIP_QUERYSOCKETCHARREADY(uint16_t usSocket)
{
    const ConnectionPtr connection = sockets().find(usSocket);
    return connection ? bytesWaiting(connection->fd()) : 0;
}

KXTCPIP_API uint16_t KXTCPIP_READSOCKET(uint16_t usSocket, void* pBuffer, uint16_t usSize, uint16_t* pusCount)
{
    if (!pusCount || (!pBuffer && usSize != 0))
        return EINVAL;
    *pusCount = 0;
    const ConnectionPtr connection = sockets().find(usSocket);
    if (!connection)
        return EBADF;
    const IoResult r = receiveWaiting(connection->fd(), static_cast<uint8_t*>(pBuffer), usSize);
    *pusCount = static_cast<uint16_t>(r.count);
    return static_cast<uint16_t>(r.error);
}

KXTCPIP_API uint16_t KXTCPIP_READSOCKETCHAR(uint16_t usSocket)
{
    const ConnectionPtr connection = sockets().find(usSocket);
    uint8_t byte = 0;
    if (!connection || receiveWaiting(connection->fd(), &byte, 1).count != 1)
        return KXTCPIP_NO_CHAR;
    return byte;
}

KXTCPIP_API uint16_t KXTCPIP_WRITESOCKET(uint16_t usSocket, const void* pData, uint16_t usLength, uint16_t* pusCount)
{
    if (!pusCount || (!pData && usLength != 0))
        return EINVAL;
    *pusCount = 0;
    const ConnectionPtr connection = sockets().find(usSocket);
    if (!connection)
        return EBADF;
    const IoResult r = sendAll(connection->fd(), static_cast<const uint8_t*>(pData), usLength);
    *pusCount = static_cast<uint16_t>(r.count);
    return static_cast<uint16_t>(r.error);
}

KXTCPIP_API uint16_t KXTCPIP_WRITESOCKETCHAR(uint16_t usSocket, uint16_t usChar)
{
    const ConnectionPtr connection = sockets().find(usSocket);
    if (!connection)
        return EBADF;
    const uint8_t byte = static_cast<uint8_t>(usChar);
    const IoResult r = sendAll(connection->fd(), &byte, 1);
    if (r.error != 0)
        return static_cast<uint16_t>(r.error);
    return r.count == 1 ? 0 : ETIMEDOUT;
}

KXTCPIP_API uint16_t KXTCPIP_FLUSHSOCKETINQUEUE(uint16_t usSocket)
{
    const ConnectionPtr connection = sockets().find(usSocket);
    if (!connection)
        return EBADF;
    discardWaiting(connection->fd());
    return 0;
}

KXTCPIP_API int KXTCPIP_SOCKETDESCRIPTOR(uint16_t usSocket)
{
    const ConnectionPtr connection = sockets().find(usSocket);
    return connection ? connection->fd() : -1;
}

} // extern "C"
