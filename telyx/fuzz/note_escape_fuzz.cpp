// UnescapeNote on any bytes, and the escape round trip on the same bytes taken as a note.
#include "core/note_escape.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace telyx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string unescaped = UnescapeNote(bytes);
    if (unescaped.size() > bytes.size())
        std::abort();
    const std::string escaped = EscapeNote(bytes);
    if (escaped.find_first_of("\r\n") != std::string::npos)
        std::abort();
    if (UnescapeNote(escaped) != TrimLineEnds(bytes))
        std::abort();
    return 0;
}
