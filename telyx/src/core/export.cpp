#include "core/export.h"

#include "core/atomic_file.h"
#include "core/note_escape.h"
#include "core/put_number.h"

#include <QFile>
#include <algorithm>
#include <memory>

namespace telyx {

namespace {

constexpr size_t kWritePiece = size_t{1} << 20;

std::string_view textOf(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// A field between double quotes, a double quote inside written doubled.
char* putQuoted(char* out, std::string_view text)
{
    *out++ = '"';
    for (const char c : text) {
        *out++ = c;
        if (c == '"')
            *out++ = '"';
    }
    *out++ = '"';
    return out;
}

// The note in the escaped form of the log between double quotes: the escaped note is written
// first, then its double quotes are doubled from the back (escaping never makes a quote).
char* putQuotedNote(char* out, std::string_view note)
{
    *out++ = '"';
    char* const escaped = out;
    char* end = WriteEscapedNote(escaped, note);
    const size_t quotes = static_cast<size_t>(std::count(escaped, end, '"'));
    char* to = end + quotes;
    for (char* from = end; from != to;) { // until no quote is left before from
        const char c = *--from;
        *--to = c;
        if (c == '"')
            *--to = c;
    }
    end += quotes;
    *end++ = '"';
    return end;
}

size_t maxLineLength(std::string_view number, std::string_view name, std::string_view note)
{
    constexpr size_t kFixedMax = 64; // date, times, marks and commas, with room for odd values
    // A quote in the note takes two bytes, a lone line feed four (note_escape.h).
    return kFixedMax + 2 * (number.size() + name.size()) + EscapedNoteMaxLength(note.size()) + 8;
}

char* writeExportLine(char* out, const CallRecord& call, std::string_view number, std::string_view name,
                      std::string_view note)
{
    out = putNumber(out, call.date.year, 4, ' ');
    out = putTwoDigits(out, call.date.month);
    out = putTwoDigits(out, call.date.day);
    *out++ = ',';
    out = putTwoDigits(out, call.timeStart.hours);
    out = putTwoDigits(out, call.timeStart.minutes);
    out = putTwoDigits(out, call.timeStart.seconds);
    *out++ = ',';
    out = putTwoDigits(out, call.timeEnd.hours);
    out = putTwoDigits(out, call.timeEnd.minutes);
    out = putTwoDigits(out, call.timeEnd.seconds);
    *out++ = ',';
    *out++ = call.fNoCallback ? '-' : '*';
    *out++ = ',';
    *out++ = call.iLog == kOutboundLog ? 'o' : 'i';
    *out++ = ',';
    out = putQuoted(out, number);
    *out++ = ',';
    out = putQuoted(out, name);
    *out++ = ',';
    out = putQuotedNote(out, note);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

} // namespace

void AppendExportLine(std::string& out, const CallRecord& call)
{
    const std::string_view number = textOf(call.pszNumber), name = textOf(call.pszName), note = textOf(call.pszNote);
    const size_t before = out.size();
    out.resize(before + maxLineLength(number, name, note));
    char* const first = out.data() + before;
    const char* last = writeExportLine(first, call, number, name, note);
    out.resize(before + static_cast<size_t>(last - first));
}

std::string ExportLine(const CallRecord& call)
{
    std::string line;
    AppendExportLine(line, call);
    return line;
}

ExportResult WriteExportFile(const QString& path, std::span<const CallRecord* const> calls)
{
    if (calls.empty())
        return ExportResult::NoRecords;
    AtomicReplacement out(QFile::encodeName(path).toStdString());
    if (!out.isOpen())
        return ExportResult::CannotOpen;
    // Lines go out a megabyte at a time; a line larger than that on its own.
    std::unique_ptr<char[]> piece(new char[kWritePiece]);
    std::string large;
    size_t used = 0;
    bool written = true;
    for (size_t i = 0; i < calls.size() && written; ++i) {
        // The calls come sorted, scattered in memory: fetch ahead.
        constexpr size_t kRecordsAhead = 16;
        constexpr size_t kTextsAhead = 8;
        if (i + kRecordsAhead < calls.size())
            __builtin_prefetch(calls[i + kRecordsAhead]);
        if (i + kTextsAhead < calls.size())
            __builtin_prefetch(calls[i + kTextsAhead]->pszNumber);
        const CallRecord& call = *calls[i];
        const std::string_view number = textOf(call.pszNumber), name = textOf(call.pszName),
                               note = textOf(call.pszNote);
        const size_t most = maxLineLength(number, name, note);
        if (kWritePiece - used < most) {
            written = out.write(std::string_view(piece.get(), used));
            used = 0;
        }
        if (most > kWritePiece) {
            large.clear();
            AppendExportLine(large, call);
            written = written && out.write(large);
            continue;
        }
        used = static_cast<size_t>(writeExportLine(piece.get() + used, call, number, name, note) - piece.get());
    }
    if (!written || !out.write(std::string_view(piece.get(), used)) || !out.commit())
        return ExportResult::CannotWrite;
    return ExportResult::Written;
}

} // namespace telyx
