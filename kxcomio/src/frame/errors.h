// The process-wide library error word, where open and close calls leave their status.
#pragma once

#include <cstdint>

namespace kxcomio {

uint16_t libraryError();
void setLibraryError(uint16_t code);

} // namespace kxcomio
