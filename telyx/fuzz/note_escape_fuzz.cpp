// UnescapeNote on any bytes, and the escape round trip on the same bytes taken as a note.
#include "core/note_escape.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace telyx;

namespace {

// A line feed that does not follow a carriage return gets one before it.
std::string withCrLf(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string unescaped = UnescapeNote(bytes);
    if (unescaped.size() > bytes.size())
        std::abort();
    const std::string escaped = EscapeNote(bytes);
    if (escaped.find_first_of("\r\n") != std::string::npos || escaped.size() > EscapedNoteMaxLength(size))
        std::abort();
    if (UnescapeNote(escaped) != withCrLf(TrimLineEnds(bytes)))
        std::abort();
    if (EscapeNote(UnescapeNote(escaped)) != escaped)
        std::abort();
    return 0;
}
