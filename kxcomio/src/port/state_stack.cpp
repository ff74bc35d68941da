// The per-port stack of saved line settings. The open pushes the device's settings as found
// (the bottom node) and the close pops everything, so a port is left as it was found.
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "memory/xalloc.h"
#include "port/port_record.h"

namespace kxcomio::port {
namespace {

// Reads line control, current rate and control block; the first failure is the result.
uint16_t readSettings(CommPort& port, LineControl& line, uint32_t& rate, DeviceControlBlock& block)
{
    if (const uint16_t rc = IOCtlGetLineCtl(port.hPort, &line))
        return rc;
    if (const uint16_t rc = IOCtlGetBaudExtended(port.hPort, &rate, EXTRATE_CURRENT))
        return rc;
    return IOCtlGetDCBInfo(port.hPort, &block);
}

void fillNode(SavedPortState& node, const LineControl& line, uint32_t rate, const DeviceControlBlock& block)
{
    node.ulRate = rate;
    node.usDataBits = line.bDataBits;
    node.usParity = line.bParity;
    node.usStopBits = line.bStopBits;
    node.usReadTimeout = block.usReadTimeout;
    node.usWriteTimeout = block.usWriteTimeout;
    node.usHandshake = block.fbCtlHndShake;
    node.usFlowReplace = block.fbFlowReplace;
    node.usTimeoutFlags = block.fbTimeout;
}

uint16_t applyNode(CommPort& port, const SavedPortState& node)
{
    LineControl line{};
    DeviceControlBlock block{};
    if (const uint16_t rc = IOCtlGetLineCtl(port.hPort, &line))
        return rc;
    if (const uint16_t rc = IOCtlGetDCBInfo(port.hPort, &block))
        return rc;
    line.bDataBits = static_cast<uint8_t>(node.usDataBits);
    line.bParity = static_cast<uint8_t>(node.usParity);
    line.bStopBits = static_cast<uint8_t>(node.usStopBits);
    if (const uint16_t rc = IOCtlSetLineCtl(port.hPort, &line))
        return rc;
    block.usReadTimeout = node.usReadTimeout;
    block.usWriteTimeout = node.usWriteTimeout;
    block.fbCtlHndShake = static_cast<uint8_t>(node.usHandshake);
    block.fbFlowReplace = static_cast<uint8_t>(node.usFlowReplace);
    block.fbTimeout = static_cast<uint8_t>(node.usTimeoutFlags);
    if (const uint16_t rc = IOCtlSetDCBInfo(port.hPort, &block))
        return rc;
    return IOCtlSetBaudExtended(port.hPort, node.ulRate);
}

void unlinkTop(CommPort& port)
{
    SavedPortState* top = port.pStateStack;
    port.pStateStack = top->pNext;
    memory::release(top);
}

} // namespace
} // namespace kxcomio::port

using namespace kxcomio::port;

extern "C" {

KXCOMIO_API uint16_t CommPushState(CommPort* pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    auto* node = static_cast<SavedPortState*>(kxcomio::memory::allocateZeroed(1, sizeof(SavedPortState)));
    if (!node)
        return COMM_ERR_NO_MEMORY;
    LineControl line{};
    uint32_t rate = 0;
    DeviceControlBlock block{};
    if (const uint16_t rc = readSettings(*pPort, line, rate, block)) {
        kxcomio::memory::release(node);
        return record(*pPort, rc);
    }
    fillNode(*node, line, rate, block);
    node->pNext = pPort->pStateStack;
    pPort->pStateStack = node;
    return 0;
}

KXCOMIO_API uint16_t CommPopState(CommPort* pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    if (!pPort->pStateStack)
        return COMM_ERR_NO_SAVED_STATE;
    if (const uint16_t rc = applyNode(*pPort, *pPort->pStateStack))
        return record(*pPort, rc);
    unlinkTop(*pPort);
    return 0;
}

KXCOMIO_API uint16_t Comm_PopState(CommPort* pPort)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    if (!pPort->pStateStack)
        return COMM_ERR_NO_SAVED_STATE;
    unlinkTop(*pPort);
    return 0;
}

} // extern "C"
