// Port handles are 16-bit, Linux descriptors are ints: a handle is the descriptor's own
// number, which the open path keeps between 1 and 65535 (0 is the null port's handle), and
// this table maps it to the channel behind it.
//
// Two kinds of entry: channels the library opened (or took over with CommReOpen), which it
// owns and closes; and descriptors the application opened itself and passes straight to the
// I/O-control or port calls, which are adopted on first use, never closed by the library, and
// checked on every use to still be the same file (a descriptor closed and reused by the
// application gets a fresh entry).
#pragma once

#include <cstdint>

#include "platform/channel.h"

namespace kxcomio::platform {

// Records an owned channel under its descriptor's number; 0, or EMFILE when that number
// cannot be a 16-bit handle, or EBUSY when an owned channel already has it.
int registerChannel(const ChannelPtr& channel, uint16_t& handle);
// The channel of a handle (adopting an application's descriptor if need be), or null.
ChannelPtr findChannel(uint32_t handle);
// Removes and returns the owned or adopted channel of a handle (null when there is none).
ChannelPtr unregisterChannel(uint32_t handle);
// Takes an application's descriptor over (CommReOpen). `existing` tells whether the library
// already owned it (then the same channel comes back). 0 or the system's code.
int takeOverDescriptor(uint32_t handle, ChannelPtr& channel, bool& existing);

// Moves a descriptor to a number that can serve as a handle (1..65535); returns the new
// descriptor (the old one closed) or -1 with errno set.
int handleSizedDescriptor(int fd);

} // namespace kxcomio::platform
