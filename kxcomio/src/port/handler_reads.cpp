// The waiting follows the port's own read: a device by the mode and time-out of its control
// block, a pipe until something comes, a socket not at all.
#include "port/handler_reads.h"

#include <algorithm>

#include "ioctl/control_block.h"
#include "kxcomio/buffered.h"
#include "port/port_record.h"

namespace kxcomio::port {
namespace {

constexpr uint16_t kNothing = 0xFFFF;
constexpr int kModeNoWait = 3, kModeWaitSomething = 2;

struct Waiting {
    int mode = 1;
    int32_t milliseconds = 0;
};

Waiting waitingOf(const CommPort &port)
{
    if (isPipe(port))
        return {kModeWaitSomething, COMM_WAIT_FOREVER};
    if (isSocket(port))
        return {kModeNoWait, 0};
    const platform::ChannelPtr channel = channelOf(port);
    if (!channel)
        return {kModeNoWait, 0};
    const ioctl::Timeouts t = ioctl::timeoutsOf(*channel);
    return {t.readMode() == 0 ? 1 : t.readMode(), t.readMilliseconds()};
}

} // namespace

uint16_t readCharThroughHandler(CommPort &port)
{
    const Waiting w = waitingOf(port);
    const uint16_t value = CommReadBuffChr(&port, w.mode == kModeNoWait ? 0 : w.milliseconds);
    record(port, 0);
    port.fNoData = value == kNothing ? 1 : 0;
    return value == kNothing ? 0 : value;
}

uint16_t readStrThroughHandler(CommPort &port, uint8_t *into, uint16_t size, uint16_t &count)
{
    count = 0;
    record(port, 0);
    if (size != 0) {
        const Waiting w = waitingOf(port);
        uint16_t got = 0;
        if (w.mode == kModeNoWait || w.mode == kModeWaitSomething) {
            const int32_t first = w.mode == kModeNoWait ? 0 : w.milliseconds;
            if (CommReadBuffString(&port, first, into, 1, &got) == 0) {
                const uint16_t more = std::min<uint16_t>(CommQBuffPending(&port), static_cast<uint16_t>(size - 1));
                uint16_t rest = 0;
                CommReadBuffString(&port, 0, into + 1, more, &rest);
                got = static_cast<uint16_t>(got + rest);
            }
        } else {
            CommReadBuffString(&port, w.milliseconds, into, size, &got);
        }
        count = got;
    }
    port.fNoData = count == 0 ? 1 : 0;
    return 0;
}

} // namespace kxcomio::port
