// Text read from files is UTF-8; a line that is not valid UTF-8 comes from an older
// single-byte system and is read as Latin-1, so no byte is ever dropped.
#pragma once

#include <string>
#include <string_view>

namespace telyx {

bool IsValidUtf8(std::string_view bytes);

// The bytes as they are when they are valid UTF-8, else each byte as the Latin-1 character of
// that code, in UTF-8.
std::string Utf8FromFileText(std::string_view bytes);

} // namespace telyx
