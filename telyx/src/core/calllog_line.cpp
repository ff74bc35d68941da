#include "core/calllog_line.h"

#include "core/note_escape.h"
#include "core/plain_words.h"
#include "core/put_number.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace telyx {

namespace {

constexpr ByteFinder kLineBreaking(kFieldSeparator, '\r', '\n');

// The number or name with the characters that would split the line made blanks.
char* writeFieldText(char* out, std::string_view text)
{
    size_t i = CopyPlainWords(out, text, kLineBreaking);
    out += i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        *out++ = (c == kFieldSeparator || c == '\r' || c == '\n') ? ' ' : c;
    }
    return out;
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

char* putTime(char* out, const CTIME& time)
{
    out = putTwoDigits(out, time.hours);
    out = putTwoDigits(out, time.minutes);
    return putTwoDigits(out, time.seconds);
}

} // namespace

char* WriteCallLine(char* out, const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                    std::string_view number, std::string_view name, std::string_view note)
{
    char* p = putNumber(out, date.year, 4, ' ');
    p = putTwoDigits(p, date.month);
    p = putTwoDigits(p, date.day);
    *p++ = kFieldSeparator;
    p = putTime(p, start);
    *p++ = kFieldSeparator;
    p = putTime(p, end);
    *p++ = kFieldSeparator;
    *p++ = callback ? '*' : ' ';
    *p++ = kFieldSeparator;
    p = writeFieldText(p, number);
    *p++ = kFieldSeparator;
    p = writeFieldText(p, name);
    *p++ = kFieldSeparator;
    p = WriteEscapedNote(p, note);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

void AppendCallLineText(std::string& out, const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                        std::string_view number, std::string_view name, std::string_view note)
{
    const size_t before = out.size();
    out.resize(before + CallLineMaxLength(number, name, note));
    char* const first = out.data() + before;
    const char* last = WriteCallLine(first, date, start, end, callback, number, name, note);
    out.resize(before + static_cast<size_t>(last - first));
}

std::string FormatCallLine(const CDATE& date, const CTIME& start, const CTIME& end, bool callback,
                           std::string_view number, std::string_view name, std::string_view note)
{
    std::string line;
    AppendCallLineText(line, date, start, end, callback, number, name, note);
    return line;
}

namespace {

// The date and times as the writer gives them today, all digits: read eight bytes at a time.
// Bytes of the line from offset, the first of them lowest.
uint64_t bytesAt(std::string_view line, size_t offset)
{
    uint64_t word;
    std::memcpy(&word, line.data() + offset, sizeof word);
    return word;
}

// True when the bytes under mask are all decimal digits.
bool allDigits(uint64_t word, uint64_t mask)
{
    constexpr uint64_t kHighNibbles = 0xf0f0f0f0f0f0f0f0ull;
    constexpr uint64_t kDigitHigh = 0x3030303030303030ull;
    constexpr uint64_t kSix = 0x0606060606060606ull;
    // '0'..'9' are 0x30..0x39: the high nibble is 3, and adding 6 does not carry into it.
    return (word & kHighNibbles & mask) == (kDigitHigh & mask) &&
        ((word + kSix) & kHighNibbles & mask) == (kDigitHigh & mask);
}

unsigned digitAt(uint64_t word, int index) { return unsigned(word >> (8 * index)) & 0x0f; }

unsigned twoDigits(uint64_t word, int index) { return digitAt(word, index) * 10 + digitAt(word, index + 1); }

CTIME timeOfDigits(uint64_t word)
{
    return CTIME{uint8_t(twoDigits(word, 0)), uint8_t(twoDigits(word, 2)), uint8_t(twoDigits(word, 4)), 0};
}

bool readFixedFieldsQuickly(std::string_view line, ParsedCallLine& parsed)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    constexpr uint64_t kSixBytes = 0x0000ffffffffffffull;
    const uint64_t date = bytesAt(line, 0);
    const uint64_t start = bytesAt(line, 9);
    const uint64_t end = bytesAt(line, 16);
    if (!allDigits(date, ~uint64_t{0}) || !allDigits(start, kSixBytes) || !allDigits(end, kSixBytes))
        return false;
    parsed.date = CDATE{uint8_t(twoDigits(date, 6)), uint8_t(twoDigits(date, 4)),
                        uint16_t(twoDigits(date, 0) * 100 + twoDigits(date, 2))};
    parsed.timeStart = timeOfDigits(start);
    parsed.timeEnd = timeOfDigits(end);
    return true;
}

// Any form the reader takes: blanks before the digits of a field.
bool readFixedFields(std::string_view line, ParsedCallLine& parsed)
{
    if (readFixedFieldsQuickly(line, parsed))
        return true;
    const auto year = fixedNumber(line, 0, 4);
    const auto month = fixedNumber(line, 4, 2);
    const auto day = fixedNumber(line, 6, 2);
    const auto start = timeAt(line, 9);
    const auto end = timeAt(line, 16);
    if (!year || !month || !day || !start || !end)
        return false;
    parsed.date = CDATE{static_cast<uint8_t>(*day), static_cast<uint8_t>(*month), static_cast<uint16_t>(*year)};
    parsed.timeStart = *start;
    parsed.timeEnd = *end;
    return true;
}

} // namespace

std::optional<ParsedCallLine> ParseCallLine(std::string_view line)
{
    // Texts end at a zero byte in memory, so a line holding one could not be written back whole.
    if (line.size() < kFixedFieldsLength || std::memchr(line.data(), '\0', line.size()))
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

    ParsedCallLine parsed;
    if (!readFixedFields(line, parsed))
        return std::nullopt;
    parsed.callback = line[23] == '*';
    parsed.number = texts.substr(0, afterNumber);
    parsed.name = texts.substr(afterNumber + 1, afterName - afterNumber - 1);
    parsed.escapedNote = texts.substr(afterName + 1);
    return parsed;
}

} // namespace telyx
