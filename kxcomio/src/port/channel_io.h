// Reads and writes on a device or pipe channel with the waiting the old driver did: a device
// follows the read mode and time-outs of its control block, a pipe blocks until something
// comes (and until everything is written).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/channel.h"

namespace kxcomio::port {

platform::IoResult timedRead(platform::Channel& channel, uint8_t* into, size_t size);
platform::IoResult timedWrite(platform::Channel& channel, const uint8_t* data, size_t size);

} // namespace kxcomio::port
