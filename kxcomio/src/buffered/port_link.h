// What the buffered handler needs of the port layer. The handler thread reads the port while
// the application may write to it on another thread, so the reading side (descriptor, read)
// never writes to the port record: an error of a background read is not reported (the bytes
// are simply not stored), and so it can never stick in usError either.
#pragma once

#include "buffered/output_area.h"
#include "kxcomio/frame.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kxcomio::handlerport {

// The descriptor to wait on for input, or -1 when the port has none (the null port).
int inputDescriptor(const CommPort& port) noexcept;

struct ReadResult {
    std::size_t got = 0;
    std::uint16_t status = 0;
};
// Reads what is waiting, at most into.size() bytes, never waiting; in Telnet mode doubled
// 255s are undone in place, so got may be less than what came off the wire.
// Errors of the read are returned, not recorded in the port.
ReadResult readInto(const CommPort& port, std::span<std::uint8_t> into) noexcept;

// Application side, through the port calls (these set usError and fNoData as usual). The
// write reports the caller's bytes taken, also in Telnet mode where the wire carries more.
OutputArea::WriteOutcome write(CommPort& port, std::span<const std::uint8_t> bytes) noexcept;
void flushDeviceInput(CommPort& port) noexcept;
void flushDeviceOutput(CommPort& port) noexcept;

} // namespace kxcomio::handlerport
