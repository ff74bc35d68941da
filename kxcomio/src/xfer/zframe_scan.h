// Finding the bytes that the escaper and the decoder must look at one at a time. Everything
// else passes unchanged in both directions, so it is copied in runs: the scan tells how long
// the run at the start of a block is. Where the machine offers 16-byte vector compares the
// scan looks at 16 bytes per step; elsewhere, and for the tail, it goes through a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kxcomio::zm {

enum class ZScanSet : uint8_t {
    // Sending, normal escaping: DLE, XON, XOFF, ZDLE and CR, each with or without bit 7 (CR
    // needs an escape only after '@'; the escaper decides).
    Escaped,
    // Receiving, normal escaping: ZDLE, and XON and XOFF with or without bit 7.
    Special,
    // Either direction under escape-all: every byte with bits 5 and 6 clear.
    Control,
};

bool inScanSet(uint8_t b, ZScanSet set);

// Number of bytes at the start of bytes before the first one of the set (all of them when
// none is).
size_t plainRunLength(std::span<const uint8_t> bytes, ZScanSet set);
// The same a byte at a time through the table: the fallback, and what the vector scan is
// tested against.
size_t plainRunLengthByTable(std::span<const uint8_t> bytes, ZScanSet set);

} // namespace kxcomio::zm
