#include "core/calllog_line.h"

#include "core/note_escape.h"

#include <cstdio>

namespace telyx {

namespace {

// The number or name with the characters that would split the line made blanks.
void appendFieldText(std::string& line, std::string_view text)
{
    for (const char c : text)
        line += (c == kFieldSeparator || c == '\r' || c == '\n') ? ' ' : c;
}

// A fixed-width number as the writer gives it: blanks, then at least one digit, then digits
// up to the end of the field.
std::optional<unsigned> fixedNumber(std::string_view line, size_t offset, size_t width)
{
    const std::string_view field = line.substr(offset, width);
    size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    if (i == field.size())
        return std::nullopt;
    unsigned value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(field[i] - '0');
    }
    return value;
}

std::optional<CTIME> timeAt(std::string_view line, size_t offset)
{
    const auto hours = fixedNumber(line, offset, 2);
    const auto minutes = fixedNumber(line, offset + 2, 2);
    const auto seconds = fixedNumber(line, offset + 4, 2);
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    return CTIME{static_cast<uint8_t>(*hours), static_cast<uint8_t>(*minutes), static_cast<uint8_t>(*seconds), 0};
}

} // namespace

std::string FormatCallLine(const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                           std::string_view number, std::string_view name, std::string_view note)
{
    char fixed[64];
    const int length = std::snprintf(fixed, sizeof fixed, "%4u%02u%02u%c%02u%02u%02u%c%02u%02u%02u%c%c%c",
                                     unsigned{date.year}, unsigned{date.month}, unsigned{date.day}, kFieldSeparator,
                                     unsigned{start.hours}, unsigned{start.minutes}, unsigned{start.seconds},
                                     kFieldSeparator, unsigned{end.hours}, unsigned{end.minutes},
                                     unsigned{end.seconds}, kFieldSeparator, callback ? '*' : ' ', kFieldSeparator);
    const std::string escaped = EscapeNote(note);
    std::string line;
    line.reserve(static_cast<size_t>(length) + number.size() + name.size() + escaped.size() + 4);
    line.append(fixed, static_cast<size_t>(length));
    appendFieldText(line, number);
    line += kFieldSeparator;
    appendFieldText(line, name);
    line += kFieldSeparator;
    line += escaped;
    line += "\r\n";
    return line;
}

std::optional<ParsedCallLine> ParseCallLine(std::string_view line)
{
    if (line.size() < kFixedFieldsLength)
        return std::nullopt;
    for (const size_t at : {8u, 15u, 22u, 24u})
        if (line[at] != kFieldSeparator)
            return std::nullopt;
    const std::string_view texts = line.substr(kFixedFieldsLength);
    const size_t afterNumber = texts.find(kFieldSeparator);
    if (afterNumber == std::string_view::npos)
        return std::nullopt;
    const size_t afterName = texts.find(kFieldSeparator, afterNumber + 1);
    if (afterName == std::string_view::npos)
        return std::nullopt;

    const auto year = fixedNumber(line, 0, 4);
    const auto month = fixedNumber(line, 4, 2);
    const auto day = fixedNumber(line, 6, 2);
    const auto start = timeAt(line, 9);
    const auto end = timeAt(line, 16);
    if (!year || !month || !day || !start || !end)
        return std::nullopt;

    ParsedCallLine parsed;
    parsed.date = CDATE{static_cast<uint8_t>(*day), static_cast<uint8_t>(*month), static_cast<uint16_t>(*year)};
    parsed.timeStart = *start;
    parsed.timeEnd = *end;
    parsed.callback = line[23] == '*';
    parsed.number = texts.substr(0, afterNumber);
    parsed.name = texts.substr(afterNumber + 1, afterName - afterNumber - 1);
    parsed.escapedNote = texts.substr(afterName + 1);
    return parsed;
}

} // namespace telyx
