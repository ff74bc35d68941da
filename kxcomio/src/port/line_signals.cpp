// Break, carrier and DTR: the line signals of a serial device.
#include <chrono>
#include <thread>

#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "port/port_record.h"

using namespace kxcomio::port;

namespace {

void sleepMilliseconds(uint16_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

extern "C" {

KXCOMIO_API uint16_t CommAssertBreak(CommPort* pPort, uint16_t usMilliseconds)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    uint16_t comError = 0;
    const uint16_t on = IOCtlSetBreakOn(pPort->hPort, &comError);
    pPort->usError = static_cast<int16_t>(comError);
    if (on != 0)
        return on;
    sleepMilliseconds(usMilliseconds);
    const uint16_t off = IOCtlSetBreakOff(pPort->hPort, &comError);
    pPort->usError = static_cast<int16_t>(comError); // the COM error word, not a status
    return off;
}

KXCOMIO_API uint16_t CommDetectBreak(CommPort* pPort)
{
    if (!pPort || !deviceCall(*pPort))
        return 0;
    uint16_t events = 0;
    if (record(*pPort, IOCtlGetEventWord(pPort->hPort, &events)) != 0)
        return 0;
    return (events & EVENT_BREAK) ? 1 : 0;
}

KXCOMIO_API uint16_t CommCarrierDetect(CommPort* pPort)
{
    if (!pPort || !deviceCall(*pPort))
        return 0;
    uint8_t inputs = 0;
    if (record(*pPort, IOCtlGetModemInput(pPort->hPort, &inputs)) != 0)
        return 0;
    return (inputs & MODEMIN_DCD) ? 1 : 0;
}

KXCOMIO_API uint16_t CommDropDTR(CommPort* pPort, uint16_t usMilliseconds)
{
    if (!pPort)
        return COMM_ERR_INVALID_PARAMETER;
    if (!deviceCall(*pPort))
        return 0;
    // The codes of these steps are not checked: the restore at the end is what counts.
    CommPushState(pPort);
    CommFlushOutQueue(pPort);
    CommFlushInQueue(pPort);
    CommSetControl(pPort, COMM_UNCHANGED, 0, 0, COMM_UNCHANGED);
    const ModemControl dtrLow{0x00, 0xFE};
    IOCtlSetModemCtl(pPort->hPort, &dtrLow);
    sleepMilliseconds(usMilliseconds);
    const ModemControl dtrHigh{0x01, 0xFE};
    IOCtlSetModemCtl(pPort->hPort, &dtrHigh);
    return CommPopState(pPort);
}

} // extern "C"
