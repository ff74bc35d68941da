#include "port/port_record.h"

#include "memory/xalloc.h"
#include "platform/handle_table.h"

namespace kxcomio::port {

platform::ChannelPtr channelOf(const CommPort& port)
{
    if (!isDevice(port) && !isPipe(port))
        return nullptr;
    return platform::findChannel(port.hPort);
}

CommPort* newRecord(const char* name)
{
    auto* port = static_cast<CommPort*>(memory::allocateZeroed(1, sizeof(CommPort)));
    if (!port)
        return nullptr;
    if (name) {
        port->pszDevName = memory::copyString(name);
        if (!port->pszDevName) {
            memory::release(port);
            return nullptr;
        }
    }
    return port;
}

void releaseRecord(CommPort* port)
{
    if (!port)
        return;
    memory::release(port->pszDevName);
    memory::release(port);
}

} // namespace kxcomio::port
