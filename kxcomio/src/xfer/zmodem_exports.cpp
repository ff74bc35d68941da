// The two ZModem exports and what the sender and receiver share.
#include "kxcomio/port.h"
#include "kxcomio/xfer.h"
#include "xfer/frame.h"
#include "xfer/zframe_link.h"
#include "xfer/zmodem_ending.h"
#include "xfer/zmodem_receive.h"
#include "xfer/zmodem_send.h"
#include "xfer/zmodem_settings.h"

namespace kxcomio::zm {

void sendCancelTwice(CommPort* port)
{
    for (int round = 0; round < 2; ++round) {
        XferSendCancel(port);
        XferSleep(500);
        XferSendCancel(port);
        XferSleep(300);
    }
}

void sendCancelOnce(ZModemLink& link)
{
    static const uint8_t kCancel[] = {kCan, kCan, kCan, kCan, kCan, kCan, kCan, kCan,
                                      kBS,  kBS,  kBS,  kBS,  kBS,  kBS,  kBS,  kBS};
    link.queue(kCancel);
    link.flush();
}

uint16_t queryLineSpeed(CommPort* port)
{
    uint16_t rate = 0;
    if (CommQueryState(port, &rate, nullptr, nullptr, nullptr) != 0)
        return 38400;
    return rate ? rate : 38400;
}

} // namespace kxcomio::zm

extern "C" {

KXCOMIO_API uint16_t XferSendZModem(CommPort* pPort, const char* pszFiles, uint16_t fsOptions, XferControl* pControl)
{
    if (!pPort || !pszFiles)
        return 1;
    return kxcomio::zm::runZModemSender(pPort, pszFiles, fsOptions, pControl);
}

KXCOMIO_API uint16_t XferReceiveZModem(CommPort* pPort, uint16_t /*usUnused*/, const char* pszDir,
                                       XferControl* pControl)
{
    if (!pPort)
        return 1;
    return kxcomio::zm::runZModemReceiver(pPort, pszDir, pControl);
}

} // extern "C"
