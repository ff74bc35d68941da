// A call's note may hold line breaks; in the log it must stay on one line. EscapeNote first
// drops the line ends at the end of the note, then doubles every backslash and writes a
// carriage return as "\r" and a line feed as "\n". UnescapeNote undoes this in one pass from
// left to right: "\\" gives a backslash, "\r" a carriage return, "\n" a line feed, and any
// other character (a backslash before anything else included) is taken as it is. So a note
// survives any number of rewrites unchanged.
#pragma once

#include <string>
#include <string_view>

namespace telyx {

// The text without the carriage returns and line feeds at its end.
std::string_view TrimLineEnds(std::string_view text);

std::string EscapeNote(std::string_view note);
std::string UnescapeNote(std::string_view escaped);

// The same, appending to out / writing to a buffer of at least escaped.size() bytes and
// returning the length written (an unescaped note is never longer than its escaped form).
void AppendEscapedNote(std::string& out, std::string_view note);
size_t UnescapeNoteInto(std::string_view escaped, char* destination);

} // namespace telyx
