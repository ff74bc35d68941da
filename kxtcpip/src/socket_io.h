// Moving bytes on a connected, non-blocking stream socket. Reads never wait; writes wait for
// room with poll(), giving up only when the peer took nothing for the stall time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kxtcpip {

// How long a write waits while the peer takes nothing; it starts again whenever bytes go.
// The same as a serial port's write time-out at open.
constexpr std::chrono::milliseconds kWriteStallLimit{60000};

struct IoResult {
    size_t count = 0; // bytes moved
    int error = 0;    // 0 or errno
};

// What is waiting, at most `size` bytes. Nothing waiting: {0, 0}. The peer closed and all it
// sent was read: {0, EIO}, as a serial line that hung up.
IoResult receiveWaiting(int fd, uint8_t* into, size_t size) noexcept;

// Sends all `size` bytes, waiting for room while the send buffer is full. A peer that takes
// nothing for `stallLimit` ends the call with the count so far and error 0. A peer that is
// gone gives EPIPE or ECONNRESET; no SIGPIPE is raised.
IoResult sendAll(int fd, const uint8_t* data, size_t size,
                 std::chrono::milliseconds stallLimit = kWriteStallLimit) noexcept;

// Bytes that can be read now, at most 65535 (0 when it cannot be told).
uint16_t bytesWaiting(int fd) noexcept;

// Reads and drops what is waiting now, without waiting for more.
void discardWaiting(int fd) noexcept;

} // namespace kxtcpip
