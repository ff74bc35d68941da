// Port handles are 16-bit, Linux descriptors are ints: a handle is the descriptor's own
// number, which the open path keeps between 1 and 65535 (0 is the null port's handle), and
// this table maps it to the channel that owns the descriptor.
#pragma once

#include <cstdint>

#include "platform/channel.h"

namespace kxcomio::platform {

// Records the channel under its descriptor's number; 0, or EMFILE when that number cannot be
// a 16-bit handle, or EBUSY when it is taken (a descriptor closed behind the library's back).
int registerChannel(const ChannelPtr &channel, uint16_t &handle);
// The channel of a handle, or null.
ChannelPtr findChannel(uint32_t handle);
// Removes and returns the channel of a handle (null when there is none).
ChannelPtr unregisterChannel(uint32_t handle);

// Moves a descriptor to a number that can serve as a handle (1..65535); returns the new
// descriptor (the old one closed) or -1 with errno set.
int handleSizedDescriptor(int fd);

} // namespace kxcomio::platform
