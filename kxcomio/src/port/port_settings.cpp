// Line format, rate, time-outs, handshaking and flow control. Every set call reads the
// current record first, replaces only the fields whose argument is not "unchanged", and
// writes the record back; the first failing request's code is stored and returned.
#include "frame/settings.h"
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "port/port_record.h"

namespace kxcomio::port {
namespace {

constexpr uint16_t kUnchanged = COMM_UNCHANGED;

template <typename Field>
void replaceIfGiven(Field& field, uint16_t value)
{
    if (value != kUnchanged)
        field = static_cast<Field>(value);
}

uint16_t setLineFormat(CommPort& port, uint16_t parity, uint16_t dataBits, uint16_t stopBits)
{
    LineControl line{};
    if (const uint16_t rc = IOCtlGetLineCtl(port.hPort, &line))
        return record(port, rc);
    replaceIfGiven(line.bDataBits, dataBits);
    replaceIfGiven(line.bParity, parity);
    replaceIfGiven(line.bStopBits, stopBits);
    return record(port, IOCtlSetLineCtl(port.hPort, &line));
}

// Reads the control block, lets `edit` change it, writes it back.
template <typename Edit>
uint16_t editControlBlock(CommPort& port, Edit edit)
{
    DeviceControlBlock block{};
    if (const uint16_t rc = IOCtlGetDCBInfo(port.hPort, &block))
        return record(port, rc);
    edit(block);
    return record(port, IOCtlSetDCBInfo(port.hPort, &block));
}

// The flag setters go through the query and set calls with the four values read, which
// leaves the write time-out equal to the read time-out.
template <typename Edit>
uint16_t editControlThroughQuery(CommPort& port, Edit edit)
{
    uint16_t timeout = 0, handshake = 0, flowReplace = 0, timeoutFlags = 0;
    if (const uint16_t rc = CommQueryControl(&port, &timeout, &handshake, &flowReplace, &timeoutFlags))
        return rc;
    edit(handshake, flowReplace);
    return CommSetControl(&port, timeout, handshake, flowReplace, timeoutFlags);
}

uint16_t setBit(uint16_t value, uint16_t bit, bool on)
{
    return static_cast<uint16_t>(on ? (value | bit) : (value & ~bit));
}

// CommSetState and CommSetState2: the line format first, then the rate unless it is
// COMM_UNCHANGED; they differ only in the width of the rate and the call that sets it.
template <typename Rate, typename SetRate>
uint16_t setState(CommPort* port, Rate rate, uint16_t parity, uint16_t dataBits, uint16_t stopBits, SetRate setRate)
{
    if (!port)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*port))
        return 0;
    if (const uint16_t rc = setLineFormat(*port, parity, dataBits, stopBits))
        return rc;
    if (rate == kUnchanged)
        return 0;
    return record(*port, setRate(port->hPort, rate));
}

} // namespace
} // namespace kxcomio::port

using namespace kxcomio::port;

extern "C" {

KXCOMIO_API uint16_t CommSetBaud(CommPort* pPort, uint32_t ulRate)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    if (ulRate == kUnchanged)
        return static_cast<uint16_t>(pPort->usError);
    return record(*pPort, IOCtlSetBaudExtended(pPort->hPort, ulRate));
}

KXCOMIO_API uint16_t CommSetState(CommPort* pPort, uint16_t usRate, uint16_t usParity, uint16_t usDataBits,
                                  uint16_t usStopBits)
{
    return setState(pPort, usRate, usParity, usDataBits, usStopBits, IOCtlSetBaud);
}

KXCOMIO_API uint16_t CommSetState2(CommPort* pPort, uint32_t ulRate, uint16_t usParity, uint16_t usDataBits,
                                   uint16_t usStopBits)
{
    return setState(pPort, ulRate, usParity, usDataBits, usStopBits, IOCtlSetBaudExtended);
}

KXCOMIO_API uint16_t CommQueryBaud(CommPort* pPort, uint32_t* pulRate)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort)) {
        zeroOutputs(pulRate);
        return 0;
    }
    if (!pulRate)
        return record(*pPort, 0);
    return record(*pPort, IOCtlGetBaudExtended(pPort->hPort, pulRate, EXTRATE_CURRENT));
}

KXCOMIO_API uint16_t CommQueryState(CommPort* pPort, uint16_t* pusRate, uint16_t* pusParity, uint16_t* pusDataBits,
                                    uint16_t* pusStopBits)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort)) {
        zeroOutputs(pusRate, pusParity, pusDataBits, pusStopBits);
        return 0;
    }
    LineControl line{};
    if (const uint16_t rc = IOCtlGetLineCtl(pPort->hPort, &line))
        return record(*pPort, rc);
    if (pusParity)
        *pusParity = line.bParity;
    if (pusDataBits)
        *pusDataBits = line.bDataBits;
    if (pusStopBits)
        *pusStopBits = line.bStopBits;
    if (pusRate)
        return record(*pPort, IOCtlGetBaud(pPort->hPort, pusRate));
    return record(*pPort, 0);
}

KXCOMIO_API uint16_t CommQueryState2(CommPort* pPort, uint32_t* pulRate, uint16_t* pusParity, uint16_t* pusDataBits,
                                     uint16_t* pusStopBits)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort)) {
        zeroOutputs(pulRate, pusParity, pusDataBits, pusStopBits);
        return 0;
    }
    LineControl line{};
    if (const uint16_t rc = IOCtlGetLineCtl(pPort->hPort, &line))
        return record(*pPort, rc);
    if (pusParity)
        *pusParity = line.bParity;
    if (pusDataBits)
        *pusDataBits = line.bDataBits;
    if (pusStopBits)
        *pusStopBits = line.bStopBits;
    if (pulRate)
        return record(*pPort, IOCtlGetBaudExtended(pPort->hPort, pulRate, EXTRATE_CURRENT));
    return record(*pPort, 0);
}

KXCOMIO_API uint16_t CommSetTimeOut(CommPort* pPort, uint16_t usReadTimeout, uint16_t usWriteTimeout, uint16_t usMode)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    return editControlBlock(*pPort, [&](DeviceControlBlock& b) {
        replaceIfGiven(b.usReadTimeout, usReadTimeout);
        replaceIfGiven(b.usWriteTimeout, usWriteTimeout);
        if (usMode == kUnchanged)
            return;
        if (usMode & 0xF8)
            b.fbTimeout = static_cast<uint8_t>(usMode);
        else
            b.fbTimeout = static_cast<uint8_t>((b.fbTimeout & 0xF8) | usMode);
    });
}

KXCOMIO_API uint16_t CommQueryTimeOut(CommPort* pPort, uint16_t* pusReadTimeout, uint16_t* pusWriteTimeout,
                                      uint16_t* pusMode)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort)) {
        zeroOutputs(pusReadTimeout, pusWriteTimeout, pusMode);
        return 0;
    }
    DeviceControlBlock b{};
    if (const uint16_t rc = IOCtlGetDCBInfo(pPort->hPort, &b))
        return record(*pPort, rc);
    if (pusReadTimeout)
        *pusReadTimeout = b.usReadTimeout;
    if (pusWriteTimeout)
        *pusWriteTimeout = b.usWriteTimeout;
    if (pusMode)
        *pusMode = b.fbTimeout & 0x07;
    return record(*pPort, 0);
}

KXCOMIO_API uint16_t CommSetControl(CommPort* pPort, uint16_t usTimeout, uint16_t usHandshake, uint16_t usFlowReplace,
                                    uint16_t usTimeoutFlags)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    return editControlBlock(*pPort, [&](DeviceControlBlock& b) {
        replaceIfGiven(b.usReadTimeout, usTimeout);
        replaceIfGiven(b.usWriteTimeout, usTimeout);
        replaceIfGiven(b.fbCtlHndShake, usHandshake);
        replaceIfGiven(b.fbFlowReplace, usFlowReplace);
        replaceIfGiven(b.fbTimeout, usTimeoutFlags);
    });
}

KXCOMIO_API uint16_t CommQueryControl(CommPort* pPort, uint16_t* pusTimeout, uint16_t* pusHandshake,
                                      uint16_t* pusFlowReplace, uint16_t* pusTimeoutFlags)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort)) {
        zeroOutputs(pusTimeout, pusHandshake, pusFlowReplace, pusTimeoutFlags);
        return 0;
    }
    DeviceControlBlock b{};
    if (const uint16_t rc = IOCtlGetDCBInfo(pPort->hPort, &b))
        return record(*pPort, rc);
    if (pusTimeout)
        *pusTimeout = b.usReadTimeout;
    if (pusHandshake)
        *pusHandshake = b.fbCtlHndShake;
    if (pusFlowReplace)
        *pusFlowReplace = b.fbFlowReplace;
    if (pusTimeoutFlags)
        *pusTimeoutFlags = b.fbTimeout;
    return record(*pPort, 0);
}

KXCOMIO_API uint16_t CommSetXonXoff(CommPort* pPort, uint16_t fOn) { return CommSetXonXoff2(pPort, fOn, fOn); }

KXCOMIO_API uint16_t CommSetXonXoff2(CommPort* pPort, uint16_t fTransmit, uint16_t fReceive)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    return editControlThroughQuery(*pPort, [&](uint16_t&, uint16_t& flow) {
        flow = setBit(flow, 0x01, fTransmit != 0);
        flow = setBit(flow, 0x02, fReceive != 0);
    });
}

KXCOMIO_API uint16_t CommSetCtsRts(CommPort* pPort, uint16_t fCts, uint16_t fRts)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    return editControlThroughQuery(*pPort, [&](uint16_t& handshake, uint16_t& flow) {
        handshake = setBit(handshake, 0x08, fCts != 0);
        flow = setBit(flow, 0x80, fRts != 0);
    });
}

KXCOMIO_API uint16_t CommSetExtBuffer(CommPort* pPort, uint16_t usMode)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    if (!kxcomio::librarySettings().extendedBuffering)
        return record(*pPort, COMM_ERR_INVALID_PARAMETER);
    if (const uint16_t rc = CommPushState(pPort))
        return rc;
    const SavedPortState& node = *pPort->pStateStack;
    if ((node.usTimeoutFlags & 0x18) == 0) {
        Comm_PopState(pPort);
        return record(*pPort, COMM_ERR_INVALID_PARAMETER);
    }
    const uint16_t mode = static_cast<uint16_t>((node.usTimeoutFlags & 0x07) | (usMode & 0xF8));
    const uint16_t rc = CommSetTimeOut(pPort, node.usReadTimeout, node.usWriteTimeout, mode);
    if (rc != 0) {
        CommPopState(pPort);
        return record(*pPort, rc);
    }
    Comm_PopState(pPort);
    return static_cast<uint16_t>(pPort->usError);
}

} // extern "C"
