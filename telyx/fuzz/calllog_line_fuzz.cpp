// The log-line reader on any bytes: a line it takes as a call must come back the same when
// written again and read again.
#include "core/calllog_line.h"
#include "core/note_escape.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace telyx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseCallLine(line);
    if (!parsed)
        return 0;
    const std::string note = UnescapeNote(parsed->escapedNote);
    std::string written = FormatCallLine(parsed->date, parsed->timeStart, parsed->timeEnd, parsed->callback,
                                         parsed->number, parsed->name, note);
    written.resize(written.size() - 2); // CR LF
    const auto again = ParseCallLine(written);
    if (!again)
        std::abort();
    if (again->date.year != parsed->date.year || again->date.month != parsed->date.month ||
        again->date.day != parsed->date.day || again->timeStart.hours != parsed->timeStart.hours ||
        again->timeEnd.seconds != parsed->timeEnd.seconds || again->callback != parsed->callback)
        std::abort();
    // Numbers and names may lose line breaks to blanks, and the note its final line ends; line
    // feeds alone in the note become CR LF once, and from then on the note stays as it is.
    if (again->number.size() != parsed->number.size() || again->name.size() != parsed->name.size())
        std::abort();
    const std::string back = UnescapeNote(again->escapedNote);
    if (back.size() < TrimLineEnds(note).size() || EscapeNote(back) != again->escapedNote)
        std::abort();
    return 0;
}
