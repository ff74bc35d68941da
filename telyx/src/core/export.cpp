#include "core/export.h"

#include "core/atomic_file.h"
#include "core/note_escape.h"

#include <QFile>
#include <algorithm>
#include <cstdio>

namespace telyx {

namespace {

// A field between double quotes, a double quote inside written doubled.
void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (size_t from = 0;;) {
        const size_t quote = text.find('"', from);
        out.append(text.substr(from, quote == std::string_view::npos ? quote : quote + 1 - from));
        if (quote == std::string_view::npos)
            break;
        out += '"';
        from = quote + 1;
    }
    out += '"';
}

std::string_view textOf(const char* s) { return s ? std::string_view(s) : std::string_view(); }

} // namespace

void AppendExportLine(std::string& out, const CallRecord& call)
{
    char fixed[64];
    const int n = std::snprintf(fixed, sizeof fixed, "%4u%02u%02u,%02u%02u%02u,%02u%02u%02u,%c,%c,",
                                unsigned(call.date.year), unsigned(call.date.month), unsigned(call.date.day),
                                unsigned(call.timeStart.hours), unsigned(call.timeStart.minutes),
                                unsigned(call.timeStart.seconds), unsigned(call.timeEnd.hours),
                                unsigned(call.timeEnd.minutes), unsigned(call.timeEnd.seconds),
                                call.fNoCallback ? '-' : '*', call.iLog == kOutboundLog ? 'o' : 'i');
    out.append(fixed, size_t(std::clamp(n, 0, int(sizeof fixed) - 1)));
    appendQuoted(out, textOf(call.pszNumber));
    out += ',';
    appendQuoted(out, textOf(call.pszName));
    out += ',';
    // The escaped note is quoted as it stands in the log; only its double quotes are doubled.
    thread_local std::string note;
    note.clear();
    AppendEscapedNote(note, textOf(call.pszNote));
    appendQuoted(out, note);
    out += "\r\n";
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
    std::string bytes;
    bytes.reserve(calls.size() * 96);
    for (const CallRecord* call : calls)
        AppendExportLine(bytes, *call);
    if (!out.write(bytes) || !out.commit())
        return ExportResult::CannotOpen;
    return ExportResult::Written;
}

} // namespace telyx
