// Calls of the buffered handler for the rest of the library (the transfer protocols).
#pragma once

#include "kxcomio/frame.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kxcomio::buffered {

// Takes up to out.size() pending bytes in one step under one lock: waits up to timeoutMs for
// input (negative: without limit, 0: no wait), then takes what is there without waiting
// again. Delivers what repeated CommReadBuffChr calls would (the first with the time-out,
// the rest with 0). Returns the number taken: 0 on a time-out or without a handler.
std::size_t readAvailable(CommPort* port, std::span<std::uint8_t> out, std::int32_t timeoutMs);

// As readAvailable, but a port whose input has failed for good (the remote closed the
// connection, the line hung up) ends the wait at once once the ring is empty: error then
// holds the failed read's code. Bytes that came before the failure are delivered first.
struct Taken {
    std::size_t count = 0;
    std::uint16_t error = 0;
};
Taken readAvailableUnlessFailed(CommPort* port, std::span<std::uint8_t> out, std::int32_t timeoutMs);

// The kept error of the port's last failed read (0: none, or no handler).
std::uint16_t inputError(CommPort* port) noexcept;

// Appends to the output area without the room check of CommBufferByte/CommBufferString;
// the caller makes sure the bytes fit (outputRoom()). Nothing happens without a handler.
void appendOutputUnchecked(CommPort* port, std::uint8_t byte) noexcept;
void appendOutputUnchecked(CommPort* port, std::span<const std::uint8_t> bytes) noexcept;
// Free bytes in the output area (0 without a handler).
std::size_t outputRoom(CommPort* port) noexcept;

} // namespace kxcomio::buffered
