// The three read modes and the write time-out, carried out with poll():
//   normal             wait until the whole count came, or no byte came for the time-out
//                      (the wait starts again after every byte);
//   wait for something wait up to the time-out for the first byte, then take what is there;
//   no wait            take what is there.
// A write waits for room up to the write time-out, which starts again whenever the device
// took bytes, so a slow line that keeps moving never times out but a stalled one does (bit 0
// of the flags: wait without limit). Pipes wait without limit in both directions.
#include "port/channel_io.h"

#include "ioctl/control_block.h"

namespace kxcomio::port {
namespace {

using platform::Channel;
using platform::IoResult;
using platform::WaitResult;

constexpr int kModeNormal = 1, kModeWaitSomething = 2, kModeNoWait = 3;

// Adds what is waiting to `total`; false when the read failed.
bool takeWaiting(Channel& channel, uint8_t* into, size_t size, IoResult& total)
{
    const IoResult r = channel.readNow(into + total.count, size - total.count);
    total.count += r.count;
    total.error = r.error;
    return r.error == 0;
}

IoResult readUntilQuiet(Channel& channel, uint8_t* into, size_t size, int timeoutMs)
{
    IoResult total;
    while (takeWaiting(channel, into, size, total) && total.count < size) {
        if (channel.waitReadable(timeoutMs) != WaitResult::Ready)
            break;
        const size_t before = total.count;
        if (!takeWaiting(channel, into, size, total) || total.count == before)
            break; // ready but nothing to read: the line hung up
        if (total.count == size)
            break;
    }
    return total;
}

IoResult readFirstThenWaiting(Channel& channel, uint8_t* into, size_t size, int timeoutMs)
{
    IoResult total;
    if (!takeWaiting(channel, into, size, total) || total.count > 0)
        return total;
    if (channel.waitReadable(timeoutMs) == WaitResult::Ready)
        takeWaiting(channel, into, size, total);
    return total;
}

IoResult writeWithin(Channel& channel, const uint8_t* data, size_t size, int timeoutMs)
{
    IoResult total;
    while (total.count < size) {
        const IoResult r = channel.writeNow(data + total.count, size - total.count);
        total.count += r.count;
        if (r.error != 0) {
            total.error = r.error;
            break;
        }
        if (total.count == size || r.count > 0)
            continue;
        if (channel.waitWritable(timeoutMs) != WaitResult::Ready)
            break;
    }
    return total;
}

} // namespace

IoResult timedRead(Channel& channel, uint8_t* into, size_t size)
{
    if (size == 0)
        return {};
    if (channel.type() != platform::ChannelType::Device)
        return readFirstThenWaiting(channel, into, size, -1);
    const ioctl::Timeouts t = ioctl::timeoutsOf(channel);
    switch (t.readMode()) {
    case kModeNoWait: return channel.readNow(into, size);
    case kModeWaitSomething: return readFirstThenWaiting(channel, into, size, t.readMilliseconds());
    case kModeNormal:
    default: return readUntilQuiet(channel, into, size, t.readMilliseconds());
    }
}

IoResult timedWrite(Channel& channel, const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    if (channel.type() != platform::ChannelType::Device)
        return writeWithin(channel, data, size, -1);
    const ioctl::Timeouts t = ioctl::timeoutsOf(channel);
    return writeWithin(channel, data, size, t.writeWaitsForever() ? -1 : t.writeMilliseconds());
}

} // namespace kxcomio::port
