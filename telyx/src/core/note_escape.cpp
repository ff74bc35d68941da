#include "core/note_escape.h"

#include <cstring>

namespace telyx {

std::string_view TrimLineEnds(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

void AppendEscapedNote(std::string& out, std::string_view note)
{
    const std::string_view text = TrimLineEnds(note);
    size_t plain = 0; // start of the run of characters copied as they are
    for (size_t i; (i = text.find_first_of("\\\r\n", plain)) != std::string_view::npos; plain = i + 1) {
        const char c = text[i];
        out.append(text.data() + plain, i - plain);
        out += '\\';
        out += c == '\\' ? '\\' : (c == '\r' ? 'r' : 'n');
    }
    out.append(text.data() + plain, text.size() - plain);
}

std::string EscapeNote(std::string_view note)
{
    std::string out;
    out.reserve(note.size() + note.size() / 8);
    AppendEscapedNote(out, note);
    return out;
}

size_t UnescapeNoteInto(std::string_view escaped, char* destination)
{
    char* out = destination;
    size_t i = 0;
    while (i < escaped.size()) {
        // Copy up to the next backslash in one piece.
        const void* found = std::memchr(escaped.data() + i, '\\', escaped.size() - i);
        const size_t backslash = found ? static_cast<size_t>(static_cast<const char*>(found) - escaped.data())
                                       : escaped.size();
        std::memcpy(out, escaped.data() + i, backslash - i);
        out += backslash - i;
        i = backslash;
        if (i == escaped.size())
            break;
        const char next = i + 1 < escaped.size() ? escaped[i + 1] : '\0';
        if (next == '\\' || next == 'r' || next == 'n') {
            *out++ = next == '\\' ? '\\' : (next == 'r' ? '\r' : '\n');
            i += 2;
        } else {
            *out++ = '\\'; // any other backslash is taken as it is
            ++i;
        }
    }
    return static_cast<size_t>(out - destination);
}

std::string UnescapeNote(std::string_view escaped)
{
    std::string out(escaped.size(), '\0');
    out.resize(UnescapeNoteInto(escaped, out.data()));
    return out;
}

} // namespace telyx
