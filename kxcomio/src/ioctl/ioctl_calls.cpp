// The twenty I/O-control requests. Each finds the channel of its handle, takes the handle's
// control lock for the length of the request, and answers 0 or the driver's code.
#include <cerrno>
#include <cstring>

#include "ioctl/control_block.h"
#include "kxcomio/frame.h"
#include "kxcomio/ioctl.h"
#include "platform/handle_table.h"

namespace kxcomio::ioctl {
namespace {

using platform::Channel;
using platform::LineCounters;
using platform::SerialDriver;

// Runs `request` on the serial driver of a handle with its control state locked.
template <typename Request>
uint16_t onDevice(uint32_t handle, Request request)
{
    const platform::ChannelPtr channel = platform::findChannel(handle);
    if (!channel)
        return EBADF;
    SerialDriver* driver = channel->serial();
    if (!driver)
        return ENOTTY;
    std::lock_guard lock(channel->controlMutex());
    ensureControlBlock(*channel);
    return static_cast<uint16_t>(request(*channel, *driver, channel->control()));
}

uint16_t countChanges(uint32_t now, uint32_t before, uint16_t bit) { return now != before ? bit : 0; }

// Receive errors since the word was last read: bit 0 queue overrun, 1 hardware overrun,
// 2 parity, 3 framing. A driver without counters has none to report.
uint16_t comErrorWord(SerialDriver& driver, platform::ControlState& state)
{
    LineCounters now;
    if (driver.readCounters(now) != 0)
        return 0;
    const LineCounters& was = state.errorBase;
    const uint16_t word = countChanges(now.bufferOverrun, was.bufferOverrun, 0x01) |
        countChanges(now.overrun, was.overrun, 0x02) | countChanges(now.parity, was.parity, 0x04) |
        countChanges(now.frame, was.frame, 0x08);
    state.errorBase = now;
    return word;
}

int setBreak(SerialDriver& driver, platform::ControlState& state, bool on, uint16_t* comError)
{
    const int error = driver.setBreak(on);
    if (error == 0)
        state.breakOn = on;
    *comError = comErrorWord(driver, state);
    return error;
}

} // namespace
} // namespace kxcomio::ioctl

using kxcomio::ioctl::onDevice;
using kxcomio::platform::Channel;
using kxcomio::platform::ControlState;
using kxcomio::platform::SerialDriver;

extern "C" {

KXCOMIO_API uint16_t IOCtlSetBaud(uint32_t hDevice, uint16_t usRate)
{
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) { return d.writeRate(usRate); });
}

KXCOMIO_API uint16_t IOCtlGetBaud(uint32_t hDevice, uint16_t* pusRate)
{
    if (!pusRate)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) {
        uint32_t rate = 0;
        const int error = d.readRate(rate);
        if (error == 0)
            *pusRate = rate > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(rate);
        return error;
    });
}

KXCOMIO_API uint16_t IOCtlSetBaudExtended(uint32_t hDevice, uint32_t ulRate)
{
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) { return d.writeRate(ulRate); });
}

KXCOMIO_API uint16_t IOCtlGetBaudExtended(uint32_t hDevice, uint32_t* pulRate, uint16_t usSelector)
{
    if (!pulRate)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) {
        ExtBitRateInfo info{};
        uint32_t current = 0, minimum = 0, maximum = 0;
        if (const int error = d.readRate(current))
            return error;
        d.rateLimits(minimum, maximum);
        info.current.ulBitRate = current;
        info.minimum.ulBitRate = minimum;
        info.maximum.ulBitRate = maximum;
        switch (usSelector) {
        case EXTRATE_CURRENT: *pulRate = info.current.ulBitRate; break;
        case EXTRATE_MINIMUM: *pulRate = info.minimum.ulBitRate; break;
        case EXTRATE_MAXIMUM: *pulRate = info.maximum.ulBitRate; break;
        default: break;
        }
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlSetLineCtl(uint32_t hDevice, const LineControl* pLine)
{
    if (!pLine)
        return COMM_ERR_INVALID_PARAMETER;
    const LineControl line = *pLine; // only the first three bytes are sent
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState& state) {
        const int error = d.writeFormat({line.bDataBits, line.bParity, line.bStopBits});
        if (error == 0)
            state.stopBits = line.bStopBits;
        return error;
    });
}

KXCOMIO_API uint16_t IOCtlGetLineCtl(uint32_t hDevice, LineControl* pLine)
{
    if (!pLine)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState& state) {
        kxcomio::platform::LineFormat format;
        if (const int error = d.readFormat(format))
            return error;
        pLine->bDataBits = format.dataBits;
        pLine->bParity = format.parity;
        // One and a half and two stop bits are one setting of the hardware: read back what
        // was set.
        pLine->bStopBits = format.stopBits != 0 && state.stopBits != 0 ? state.stopBits : format.stopBits;
        pLine->fTransBreak = state.breakOn ? 1 : 0;
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlSetDCBInfo(uint32_t hDevice, const DeviceControlBlock* pDcb)
{
    if (!pDcb)
        return COMM_ERR_INVALID_PARAMETER;
    const DeviceControlBlock block = *pDcb;
    return onDevice(hDevice, [&](Channel& channel, SerialDriver&, ControlState&) {
        return kxcomio::ioctl::applyControlBlock(channel, block);
    });
}

KXCOMIO_API uint16_t IOCtlGetDCBInfo(uint32_t hDevice, DeviceControlBlock* pDcb)
{
    if (!pDcb)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver&, ControlState& state) {
        *pDcb = kxcomio::ioctl::readControlBlock(state);
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlTransmitImm(uint32_t hDevice, uint8_t bChar)
{
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) { return d.transmitImmediately(bChar); });
}

KXCOMIO_API uint16_t IOCtlSetBreakOn(uint32_t hDevice, uint16_t* pusComErr)
{
    uint16_t word = 0;
    const uint16_t rc = onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState& state) {
        return kxcomio::ioctl::setBreak(d, state, true, &word);
    });
    if (pusComErr)
        *pusComErr = word;
    return rc;
}

KXCOMIO_API uint16_t IOCtlSetBreakOff(uint32_t hDevice, uint16_t* pusComErr)
{
    uint16_t word = 0;
    const uint16_t rc = onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState& state) {
        return kxcomio::ioctl::setBreak(d, state, false, &word);
    });
    if (pusComErr)
        *pusComErr = word;
    return rc;
}

KXCOMIO_API uint16_t IOCtlSetModemCtl(uint32_t hDevice, const ModemControl* pMasks)
{
    if (!pMasks)
        return COMM_ERR_INVALID_PARAMETER;
    const ModemControl masks = *pMasks;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) {
        const unsigned raise = masks.bOnMask & (MODEMOUT_DTR | MODEMOUT_RTS);
        const unsigned lower = ~masks.bOffMask & (MODEMOUT_DTR | MODEMOUT_RTS);
        return d.changeModemLines(raise, lower); // bit 0 DTR and bit 1 RTS match the driver's lines
    });
}

KXCOMIO_API uint16_t IOCtlGetModemOutput(uint32_t hDevice, uint8_t* pbLines)
{
    if (!pbLines)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) {
        unsigned lines = 0;
        if (const int error = d.readModemLines(lines))
            return error;
        *pbLines = static_cast<uint8_t>(((lines & kxcomio::platform::kLineDtr) ? MODEMOUT_DTR : 0) |
                                        ((lines & kxcomio::platform::kLineRts) ? MODEMOUT_RTS : 0));
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlGetModemInput(uint32_t hDevice, uint8_t* pbLines)
{
    if (!pbLines)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) {
        unsigned lines = 0;
        if (const int error = d.readModemLines(lines))
            return error;
        using namespace kxcomio::platform;
        *pbLines =
            static_cast<uint8_t>(((lines & kLineCts) ? MODEMIN_CTS : 0) | ((lines & kLineDsr) ? MODEMIN_DSR : 0) |
                                 ((lines & kLineRing) ? MODEMIN_RI : 0) | ((lines & kLineDcd) ? MODEMIN_DCD : 0));
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlGetCommStatus(uint32_t hDevice, uint8_t* pbStatus)
{
    if (!pbStatus)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState& state) {
        using namespace kxcomio::platform;
        const DeviceControlBlock b = kxcomio::ioctl::readControlBlock(state);
        unsigned lines = kLineCts | kLineDsr | kLineDcd;
        d.readModemLines(lines);
        uint8_t status = 0;
        if ((b.fbCtlHndShake & 0x08) && !(lines & kLineCts))
            status |= 0x01;
        if ((b.fbCtlHndShake & 0x10) && !(lines & kLineDsr))
            status |= 0x02;
        if ((b.fbCtlHndShake & 0x20) && !(lines & kLineDcd))
            status |= 0x04;
        if (state.breakOn)
            status |= 0x20;
        *pbStatus = status;
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlGetLineStatus(uint32_t hDevice, uint8_t* pbStatus)
{
    if (!pbStatus)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) {
        uint32_t queued = 0;
        if (const int error = d.outputWaiting(queued))
            return error;
        *pbStatus = queued ? 0x03 : 0x00;
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlGetInQueueCount(uint32_t hDevice, InQueueInfo* pQueue)
{
    if (!pQueue)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel& channel, SerialDriver&, ControlState&) {
        uint32_t waiting = 0;
        if (const int error = channel.bytesWaiting(waiting))
            return error;
        pQueue->cch = waiting > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(waiting);
        pQueue->cb = kxcomio::ioctl::kDriverQueueSize;
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlGetEventWord(uint32_t hDevice, uint16_t* pusEvents)
{
    if (!pusEvents)
        return COMM_ERR_INVALID_PARAMETER;
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState& state) {
        kxcomio::platform::LineCounters now;
        if (const int error = d.readCounters(now))
            return error;
        const auto& was = state.eventBase;
        using kxcomio::ioctl::countChanges;
        *pusEvents = static_cast<uint16_t>(
            countChanges(now.rx, was.rx, EVENT_CHAR_RECEIVED) | countChanges(now.tx, was.tx, EVENT_LAST_CHAR_SENT) |
            countChanges(now.cts, was.cts, EVENT_CTS_CHANGED) | countChanges(now.dsr, was.dsr, EVENT_DSR_CHANGED) |
            countChanges(now.dcd, was.dcd, EVENT_DCD_CHANGED) | countChanges(now.brk, was.brk, EVENT_BREAK) |
            countChanges(now.frame + now.overrun + now.parity, was.frame + was.overrun + was.parity, EVENT_LINE_ERROR) |
            countChanges(now.ring, was.ring, EVENT_RING));
        state.eventBase = now;
        return 0;
    });
}

KXCOMIO_API uint16_t IOCtlFlushInQueue(uint32_t hDevice)
{
    return onDevice(hDevice, [&](Channel& channel, SerialDriver&, ControlState&) { return channel.discardInput(); });
}

KXCOMIO_API uint16_t IOCtlFlushOutQueue(uint32_t hDevice)
{
    return onDevice(hDevice, [&](Channel&, SerialDriver& d, ControlState&) { return d.discardOutput(); });
}

} // extern "C"
