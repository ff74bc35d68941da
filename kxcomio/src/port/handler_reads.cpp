// The waiting follows the port's own read: a device by the mode and time-out of its control
// block, a pipe until something comes, a socket not at all.
#include "port/handler_reads.h"

#include "buffered/buffered_internal.h"
#include "ioctl/control_block.h"
#include "kxcomio/buffered.h"
#include "port/port_record.h"

namespace kxcomio::port {
namespace {

constexpr int kModeNoWait = 3, kModeWaitSomething = 2;

struct Waiting {
    int mode = 1;
    int32_t milliseconds = 0;
};

Waiting waitingOf(const CommPort& port)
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

int32_t firstWait(const Waiting& w) { return w.mode == kModeNoWait ? 0 : w.milliseconds; }

} // namespace

uint16_t readCharThroughHandler(CommPort& port)
{
    uint8_t byte = 0;
    const buffered::Taken taken = buffered::readAvailableUnlessFailed(&port, {&byte, 1}, firstWait(waitingOf(port)));
    if (record(port, taken.error) != 0)
        return 0;
    port.fNoData = taken.count == 0 ? 1 : 0;
    return taken.count != 0 ? byte : 0;
}

uint16_t readStrThroughHandler(CommPort& port, uint8_t* into, uint16_t size, uint16_t& count)
{
    count = 0;
    const Waiting w = waitingOf(port);
    const bool oneWait = w.mode == kModeNoWait || w.mode == kModeWaitSomething;
    uint16_t error = 0;
    // The normal mode waits again after every arrival, until the count is reached or the
    // line stays quiet for the time-out; the others wait once, for the first byte.
    while (count < size) {
        const buffered::Taken taken =
            buffered::readAvailableUnlessFailed(&port, {into + count, static_cast<size_t>(size - count)}, firstWait(w));
        count = static_cast<uint16_t>(count + taken.count);
        error = taken.error;
        if (taken.count == 0 || oneWait)
            break;
    }
    // Bytes delivered stay counted when the line fails after them.
    if (record(port, error) != 0)
        return error;
    port.fNoData = count == 0 ? 1 : 0;
    return 0;
}

} // namespace kxcomio::port
