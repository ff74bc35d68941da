#include "core/calllog_line.h"

#include "core/note_escape.h"


namespace telyx {

namespace {

// The number or name with the characters that would split the line made blanks.
void appendFieldText(std::string& line, std::string_view text)
{
    static constexpr char kBreaking[] = {kFieldSeparator, '\r', '\n'};
    const std::string_view breaking(kBreaking, sizeof kBreaking);
    size_t plain = 0;
    for (size_t i; (i = text.find_first_of(breaking, plain)) != std::string_view::npos; plain = i + 1) {
        line.append(text.data() + plain, i - plain);
        line += ' ';
    }
    line.append(text.data() + plain, text.size() - plain);
}

// A fixed-width number as the writer gives it: blanks, then at least one digit, then digits
// up to the end of the field.
std::optional<unsigned> fixedNumber(std::string_view line, size_t offset, size_t width)
{
    const char* p = line.data() + offset;
    const char* end = p + width;
    while (p < end && *p == ' ')
        ++p;
    if (p == end)
        return std::nullopt;
    unsigned value = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - '0';
        if (digit > 9)
            return std::nullopt;
        value = value * 10 + digit;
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

// A number as "%<width>u" (pad ' ') or "%0<width>u" (pad '0') would write it: at least width
// places, more when the number needs them. Returns the end of what was written.
char* putNumber(char* out, unsigned value, int width, char pad)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = n; i < width; ++i)
        *out++ = pad;
    while (n)
        *out++ = digits[--n];
    return out;
}

char* putTime(char* out, const CTIME& time)
{
    out = putNumber(out, time.hours, 2, '0');
    out = putNumber(out, time.minutes, 2, '0');
    return putNumber(out, time.seconds, 2, '0');
}

} // namespace

void AppendCallLineText(std::string& out, const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                        std::string_view number, std::string_view name, std::string_view note)
{
    char fixed[64];
    char* p = putNumber(fixed, date.year, 4, ' ');
    p = putNumber(p, date.month, 2, '0');
    p = putNumber(p, date.day, 2, '0');
    *p++ = kFieldSeparator;
    p = putTime(p, start);
    *p++ = kFieldSeparator;
    p = putTime(p, end);
    *p++ = kFieldSeparator;
    *p++ = callback ? '*' : ' ';
    *p++ = kFieldSeparator;
    out.append(fixed, static_cast<size_t>(p - fixed));
    appendFieldText(out, number);
    out += kFieldSeparator;
    appendFieldText(out, name);
    out += kFieldSeparator;
    AppendEscapedNote(out, note);
    out += "\r\n";
}

std::string FormatCallLine(const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                           std::string_view number, std::string_view name, std::string_view note)
{
    std::string line;
    line.reserve(kFixedFieldsLength + number.size() + name.size() + note.size() + note.size() / 8 + 4);
    AppendCallLineText(line, date, start, end, callback, number, name, note);
    return line;
}

std::optional<ParsedCallLine> ParseCallLine(std::string_view line)
{
    // Texts end at a zero byte in memory, so a line holding one could not be written back whole.
    if (line.size() < kFixedFieldsLength || line.find('\0') != std::string_view::npos)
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
