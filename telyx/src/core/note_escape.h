// A call's note may hold line breaks; in the log it must stay on one line. This is the one
// place where a note is put into and taken out of that form; the log and export writers and
// the log reader all come here.
//
// Escaping first drops the line ends at the end of the note. Lines inside a note end with
// CR LF (as notes typed on the old system did), so a line feed that does not follow a carriage
// return is written as CR LF. Then every backslash is doubled, a carriage return is written
// as "\r" and a line feed as "\n". Unescaping undoes this in one pass from left to right:
// "\\" gives a backslash, "\r" a carriage return, "\n" a line feed, and any other character
// (a backslash before anything else included) is taken as it is. So once written, a note
// survives any number of rewrites unchanged.
#pragma once

#include <string>
#include <string_view>

namespace telyx {

// The text without the carriage returns and line feeds at its end.
std::string_view TrimLineEnds(std::string_view text);

// The most bytes the escaped form of a note of this length takes (a lone line feed, written
// as CR LF and both escaped, takes four).
inline constexpr size_t EscapedNoteMaxLength(size_t noteLength) { return 4 * noteLength; }

// Writes the escaped note to out, which has room for EscapedNoteMaxLength bytes; returns the
// end.
char* WriteEscapedNote(char* out, std::string_view note);

std::string EscapeNote(std::string_view note);
std::string UnescapeNote(std::string_view escaped);

// The same, appending to out / writing to a buffer of at least escaped.size() bytes and
// returning the length written (an unescaped note is never longer than its escaped form).
void AppendEscapedNote(std::string& out, std::string_view note);
size_t UnescapeNoteInto(std::string_view escaped, char* destination);

} // namespace telyx
