#include "core/export.h"

#include "core/atomic_file.h"
#include "core/note_escape.h"

#include <QFile>
#include <cstdio>

namespace telyx {

namespace {

std::string csvQuoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string_view textOf(const char* s) { return s ? std::string_view(s) : std::string_view(); }

} // namespace

std::string ExportLine(const CallRecord& call)
{
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%4u%02u%02u,%02u%02u%02u,%02u%02u%02u,%c,%c,", unsigned(call.date.year),
                  unsigned(call.date.month), unsigned(call.date.day), unsigned(call.timeStart.hours),
                  unsigned(call.timeStart.minutes), unsigned(call.timeStart.seconds), unsigned(call.timeEnd.hours),
                  unsigned(call.timeEnd.minutes), unsigned(call.timeEnd.seconds), call.fNoCallback ? '-' : '*',
                  call.iLog == kOutboundLog ? 'o' : 'i');
    return fixed + csvQuoted(textOf(call.pszNumber)) + "," + csvQuoted(textOf(call.pszName)) + ","
        + csvQuoted(EscapeNote(textOf(call.pszNote))) + "\r\n";
}

ExportResult WriteExportFile(const QString& path, std::span<const CallRecord* const> calls)
{
    if (calls.empty())
        return ExportResult::NoRecords;
    AtomicReplacement out(QFile::encodeName(path).toStdString());
    if (!out.isOpen())
        return ExportResult::CannotOpen;
    std::string bytes;
    for (const CallRecord* call : calls)
        bytes += ExportLine(*call);
    if (!out.write(bytes) || !out.commit())
        return ExportResult::CannotOpen;
    return ExportResult::Written;
}

} // namespace telyx
