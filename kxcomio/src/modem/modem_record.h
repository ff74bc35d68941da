// The modem record's storage rules: every string is a private copy from the library's memory
// calls, and replacing or clearing a string releases the copy it held.
#pragma once

#include "kxcomio/modem.h"

#include <cstdint>

namespace kxcomio::modem {

// The port's record, or null when the port or its record is missing.
ModemInfo* recordOf(CommPort* port) noexcept;

// Replaces a string slot with a copy of text (null clears it): 0, or 8 when the copy could
// not be had (the slot is then empty).
std::uint16_t replaceString(char*& slot, const char* text) noexcept;

// Releases every string and table entry and restores the default delay settings.
void clearRecord(ModemInfo& record) noexcept;

} // namespace kxcomio::modem
