// The device control block kept per serial handle, and how it maps onto the serial driver.
// The caller holds the channel's control mutex around every function here.
#pragma once

#include <cstdint>

#include "kxcomio/ioctl.h"
#include "platform/channel.h"

namespace kxcomio::ioctl {

constexpr uint16_t kDefaultTimeout = 6000; // 60 seconds, what the driver starts with
constexpr uint16_t kDriverQueueSize = 4096;

// Fills the handle's control block from the driver the first time it is needed.
void ensureControlBlock(platform::Channel& channel);

DeviceControlBlock readControlBlock(const platform::ControlState& state);

// Applies a control block to the driver (flow control, DTR and RTS modes, extended
// buffering) and keeps it; 0 or the driver's code (the block is kept only on success).
int applyControlBlock(platform::Channel& channel, const DeviceControlBlock& block);

// The read and write time-out settings, for the port layer's timed reads and writes.
struct Timeouts {
    uint16_t readHundredths = kDefaultTimeout;
    uint16_t writeHundredths = kDefaultTimeout;
    uint8_t flags = 0x02;
    int readMode() const { return (flags >> 1) & 3; }
    bool writeWaitsForever() const { return flags & 1; }
    int readMilliseconds() const { return (readHundredths + 1) * 10; }
    int writeMilliseconds() const { return (writeHundredths + 1) * 10; }
};
Timeouts timeoutsOf(platform::Channel& channel);

} // namespace kxcomio::ioctl
