// Control block <-> serial driver. Bits the driver has no counterpart for (DSR input
// sensitivity, replacement characters, null stripping, trigger level, load count) are kept in
// the block as set, so they read back unchanged.
#include "ioctl/control_block.h"

#include <cerrno>
#include <cstring>

namespace kxcomio::ioctl {
namespace {

using platform::FlowControl;

constexpr uint8_t kDtrModeMask = 0x03;
constexpr uint8_t kRtsModeMask = 0xC0;
constexpr uint8_t kRtsInputHandshake = 0x80;
constexpr uint8_t kExtendedBits = 0xF8;

bool lacksModemLines(int error) { return error == ENOTTY || error == EINVAL; }

FlowControl flowOf(const DeviceControlBlock& b)
{
    FlowControl flow;
    flow.ctsOutput = b.fbCtlHndShake & 0x08;
    flow.dsrOutput = b.fbCtlHndShake & 0x10;
    flow.dcdOutput = b.fbCtlHndShake & 0x20;
    flow.xonOutput = b.fbFlowReplace & 0x01;
    flow.xonInput = b.fbFlowReplace & 0x02;
    flow.rtsInput = (b.fbFlowReplace & kRtsModeMask) == kRtsInputHandshake;
    flow.xonChar = b.bXONChar;
    flow.xoffChar = b.bXOFFChar;
    return flow;
}

// Raises or lowers DTR and RTS when their control modes change ("on" and handshaking raise,
// "off" lowers). A device without modem lines (a pty) simply has none to change.
int applyLineModes(platform::SerialDriver& driver, const DeviceControlBlock& old, const DeviceControlBlock& now)
{
    unsigned raise = 0, lower = 0;
    if ((old.fbCtlHndShake & kDtrModeMask) != (now.fbCtlHndShake & kDtrModeMask))
        ((now.fbCtlHndShake & kDtrModeMask) == 0 ? lower : raise) |= platform::kLineDtr;
    if ((old.fbFlowReplace & kRtsModeMask) != (now.fbFlowReplace & kRtsModeMask))
        ((now.fbFlowReplace & kRtsModeMask) == 0 ? lower : raise) |= platform::kLineRts;
    if (!raise && !lower)
        return 0;
    const int error = driver.changeModemLines(raise, lower);
    return lacksModemLines(error) ? 0 : error;
}

} // namespace

void ensureControlBlock(platform::Channel& channel)
{
    platform::ControlState& state = channel.control();
    if (state.initialised)
        return;
    DeviceControlBlock b{};
    b.usWriteTimeout = kDefaultTimeout;
    b.usReadTimeout = kDefaultTimeout;
    b.fbTimeout = 0x02; // normal reads, finite writes
    b.bXONChar = 0x11;
    b.bXOFFChar = 0x13;
    if (platform::SerialDriver* driver = channel.serial()) {
        FlowControl flow;
        if (driver->readFlow(flow) == 0) {
            b.fbCtlHndShake = static_cast<uint8_t>((flow.ctsOutput ? 0x08 : 0) | (flow.dsrOutput ? 0x10 : 0) |
                                                   (flow.dcdOutput ? 0x20 : 0));
            b.fbFlowReplace = static_cast<uint8_t>((flow.xonOutput ? 0x01 : 0) | (flow.xonInput ? 0x02 : 0));
            b.bXONChar = flow.xonChar;
            b.bXOFFChar = flow.xoffChar;
            if (flow.rtsInput)
                b.fbFlowReplace |= kRtsInputHandshake;
        }
        unsigned lines = platform::kLineDtr | platform::kLineRts;
        driver->readModemLines(lines); // a device without modem lines counts as both on
        if (lines & platform::kLineDtr)
            b.fbCtlHndShake |= 0x01;
        if ((b.fbFlowReplace & kRtsModeMask) == 0 && (lines & platform::kLineRts))
            b.fbFlowReplace |= 0x40;
        b.fbTimeout |= driver->extendedBuffering() & kExtendedBits;
        platform::LineCounters counters;
        if (driver->readCounters(counters) == 0)
            state.eventBase = state.errorBase = counters; // events count from the first use
    }
    std::memcpy(state.block, &b, sizeof b);
    state.initialised = true;
}

DeviceControlBlock readControlBlock(const platform::ControlState& state)
{
    DeviceControlBlock b;
    std::memcpy(&b, state.block, sizeof b);
    return b;
}

int applyControlBlock(platform::Channel& channel, const DeviceControlBlock& wanted)
{
    platform::SerialDriver* driver = channel.serial();
    if (!driver)
        return ENOTTY;
    ensureControlBlock(channel);
    const DeviceControlBlock old = readControlBlock(channel.control());
    DeviceControlBlock now = wanted;

    if (const int error = driver->writeFlow(flowOf(now)))
        return error;
    if (const int error = applyLineModes(*driver, old, now))
        return error;

    const uint8_t hardware = driver->extendedBuffering();
    if ((hardware & 0x18) == 0) {
        now.fbTimeout &= static_cast<uint8_t>(~0x18); // no extended buffering to switch on
    } else {
        if ((now.fbTimeout & 0x18) == 0) // present hardware cannot be declared absent
            now.fbTimeout |= hardware & 0x18;
        if ((now.fbTimeout & kExtendedBits) != (hardware & kExtendedBits))
            if (const int error = driver->writeExtendedBuffering(now.fbTimeout & kExtendedBits))
                return error;
    }
    std::memcpy(channel.control().block, &now, sizeof now);
    return 0;
}

Timeouts timeoutsOf(platform::Channel& channel)
{
    std::lock_guard lock(channel.controlMutex());
    ensureControlBlock(channel);
    const DeviceControlBlock b = readControlBlock(channel.control());
    Timeouts t;
    t.readHundredths = b.usReadTimeout;
    t.writeHundredths = b.usWriteTimeout;
    t.flags = b.fbTimeout;
    return t;
}

} // namespace kxcomio::ioctl
