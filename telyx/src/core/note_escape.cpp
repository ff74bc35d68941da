#include "core/note_escape.h"

#include "core/plain_words.h"

#include <cstring>

namespace telyx {

std::string_view TrimLineEnds(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

char* WriteEscapedNote(char* out, std::string_view note)
{
    // Most notes hold no line break or backslash, or only a few: copy the plain start a word
    // at a time, the rest byte by byte.
    constexpr ByteFinder kEscaped('\\', '\r', '\n');
    note = TrimLineEnds(note);
    const size_t plain = CopyPlainWords(out, note, kEscaped);
    out += plain;
    char previous = plain ? note[plain - 1] : '\0';
    for (const char c : note.substr(plain)) {
        if (c == '\n' && previous != '\r') {
            *out++ = '\\';
            *out++ = 'r';
        }
        if (c == '\\' || c == '\r' || c == '\n') {
            *out++ = '\\';
            *out++ = c == '\\' ? '\\' : (c == '\r' ? 'r' : 'n');
        } else {
            *out++ = c;
        }
        previous = c;
    }
    return out;
}

void AppendEscapedNote(std::string& out, std::string_view note)
{
    const size_t before = out.size();
    out.resize(before + EscapedNoteMaxLength(note.size()));
    char* const first = out.data() + before;
    out.resize(before + static_cast<size_t>(WriteEscapedNote(first, note) - first));
}

std::string EscapeNote(std::string_view note)
{
    std::string out;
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
        const size_t backslash =
            found ? static_cast<size_t>(static_cast<const char*>(found) - escaped.data()) : escaped.size();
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
