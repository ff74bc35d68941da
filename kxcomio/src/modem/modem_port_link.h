// The two port calls the modem layer sends through.
#pragma once

#include "kxcomio/frame.h"

#include <cstdint>
#include <string_view>

namespace kxcomio::modem {

// Writes the text with the port's string write; returns its status.
std::uint16_t writeText(CommPort& port, std::string_view text) noexcept;
// Drops DTR for the given milliseconds (makes a modem hang up).
void dropDtr(CommPort& port, std::uint16_t milliseconds) noexcept;

} // namespace kxcomio::modem
