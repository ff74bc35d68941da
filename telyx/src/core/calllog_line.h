// One line of a call log. Fields, separated by the character 0x04:
//
//   offset  0  year, 4 places, right-aligned ("%4u")      offset 16  end hour, minute, second
//   offset  4  month "%02u", offset 6 day "%02u"          offset 22  0x04
//   offset  8  0x04                                       offset 23  '*' call-back wanted, ' ' not
//   offset  9  start hour, minute, second ("%02u" each)   offset 24  0x04
//   offset 15  0x04                                       offset 25  number 0x04 name 0x04 note
//
// The date is the day the call started; an end time before the start time means the call went
// past midnight. The note is stored escaped (note_escape.h) and runs to the end of the line.
// Lines end with CR LF when written; readers accept LF alone as well.
#pragma once

#include "core/note_escape.h"

#include <kxwinutl/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace telyx {

inline constexpr char kFieldSeparator = '\x04';
inline constexpr size_t kFixedFieldsLength = 25; // up to and including the separator at 24

// Builds a line with its CR LF. The note is escaped here. A separator, carriage return or
// line feed inside the number or name would break the line apart, so each becomes a blank.
std::string FormatCallLine(const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                           std::string_view number, std::string_view name, std::string_view note);
// The same line appended to out (for writers of many lines).
void AppendCallLineText(std::string& out, const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                        std::string_view number, std::string_view name, std::string_view note);

// The most bytes the line of these texts can take, its CR LF included.
inline size_t CallLineMaxLength(std::string_view number, std::string_view name, std::string_view note)
{
    // The date and time fields take more places only for values the writer never gets from a
    // clock (a year past 9999, an hour past 99): room for five digits each is ample.
    constexpr size_t kFixedMax = 48;
    return kFixedMax + number.size() + 1 + name.size() + 1 + EscapedNoteMaxLength(note.size()) + 2;
}
// Writes the same line to out, which has room for CallLineMaxLength bytes; returns its end.
char* WriteCallLine(char* out, const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                    std::string_view number, std::string_view name, std::string_view note);

struct ParsedCallLine {
    CDATE date{};
    CTIME timeStart{};
    CTIME timeEnd{};
    bool callback = false;
    std::string_view number;
    std::string_view name;
    std::string_view escapedNote;
};

// Reads a line without its line end. Lines that are not calls give nothing: shorter than 25
// characters, without the separators at offsets 8, 15, 22 and 24 or the two after offset 25,
// or with a date or time field that is not a number in the form the writer gives it (digits,
// blanks before them), or holding a zero byte.
std::optional<ParsedCallLine> ParseCallLine(std::string_view line);

} // namespace telyx
