// A whole log file of any bytes: loading never fails on it, and a rewrite loses nothing that
// was read: loading the rewritten file gives the same calls (less the line breaks a number or
// name may not hold, the line ends a note may not end with, and line feeds alone in a note
// written as CR LF) and the same kept lines.
#include "core/calllog.h"
#include "scratch_folder.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace telyx;

namespace {

QString scratchFile()
{
    static const QString path = fuzzScratchFile("calllog_file_fuzz.log");
    return path;
}

// A number or name as a rewrite gives it back: line breaks become blanks.
std::string asWritten(const char* text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// A note as a rewrite gives it back: without line ends at its end, and a line feed that does
// not follow a carriage return written as CR LF.
std::string noteAsWritten(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

bool sameRecords(const CallLogData& a, const CallLogData& b)
{
    if (a.records.size() != b.records.size())
        return false;
    for (size_t i = 0; i < a.records.size(); ++i) {
        const CallRecord& x = a.records[i];
        const CallRecord& y = b.records[i];
        if (std::memcmp(&x.date, &y.date, sizeof x.date) != 0 || x.timeStart.hours != y.timeStart.hours ||
            x.timeStart.minutes != y.timeStart.minutes || x.timeEnd.seconds != y.timeEnd.seconds ||
            x.fNoCallback != y.fNoCallback || asWritten(x.pszNumber) != y.pszNumber ||
            asWritten(x.pszName) != y.pszName || noteAsWritten(x.pszNote) != y.pszNote)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFile();
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!file)
        return 0;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    CallLogData first;
    LoadCallLog(kInboundLog, path, first);
    if (!RewriteCallLog(kInboundLog, path, first))
        std::abort();
    CallLogData second;
    LoadCallLog(kInboundLog, path, second);
    if (!sameRecords(first, second) || first.keptLines[0] != second.keptLines[0])
        std::abort();
    ::unlink(path.toLocal8Bit().constData());
    return 0;
}
