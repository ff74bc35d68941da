// Loading the logs. A log is read twice in large pieces: once to count its lines, which gives
// every log its place in the one array of records (so nothing is copied or grown afterwards),
// then to read its calls into that place. The two logs are read at the same time. The texts of
// a log's calls go into its arena, packed one call after the other.
#include "core/calllog.h"

#include "core/calllog_arena.h"
#include "core/calllog_files.h"
#include "core/calllog_line.h"
#include "core/calllog_memory.h"
#include "core/calllog_sortkey.h"
#include "core/note_escape.h"
#include "core/text_utf8.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <future>
#include <vector>

namespace telyx {

namespace {

constexpr size_t kReadPiece = size_t{1} << 20;

const char* const kDirection[2] = {"i", "o"};

// Reads the first `length` bytes of a file in large pieces and hands out its lines without
// their line ends (LF, or CR LF); a last line without a line end counts too.
class LineReader {
public:
    LineReader(int fd, size_t length) : fd_(fd), left_(length), buffer_(std::clamp<size_t>(length, 64, kReadPiece)) { }

    // False at the end (or when the file ends early or cannot be read).
    bool next(std::string_view& line)
    {
        for (;;) {
            if (const void* found = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_)) {
                const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
                line = cut(begin_, newline);
                begin_ = newline + 1;
                return true;
            }
            if (!fill()) {
                if (begin_ == end_)
                    return false;
                line = cut(begin_, end_);
                begin_ = end_;
                return true;
            }
        }
    }

private:
    std::string_view cut(size_t from, size_t to) const
    {
        std::string_view line(buffer_.data() + from, to - from);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    // Reads more after the unfinished line, making room for it; false when nothing more comes.
    bool fill()
    {
        if (left_ == 0)
            return false;
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size())
            buffer_.resize(buffer_.size() * 2); // a line longer than the buffer
        const size_t want = std::min(left_, buffer_.size() - end_);
        ssize_t n;
        do
            n = ::read(fd_, buffer_.data() + end_, want);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            left_ = 0;
            return false;
        }
        end_ += static_cast<size_t>(n);
        left_ -= static_cast<size_t>(n);
        return true;
    }

    int fd_;
    size_t left_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// Room for count more records at the end of records, all zero.
CallRecord* appendZeroRecords(std::vector<CallRecord>& records, size_t count)
{
    const size_t base = records.size();
    records.reserve(base + count);
    PrefaultMemory(records.data() + base, count * sizeof(CallRecord));
    records.resize(base + count);
    return records.data() + base;
}

// One log file as the loader sees it.
struct LogFile {
    FileDescriptor file;
    size_t length = 0; // bytes counted; the reading stops there, whatever is appended meanwhile
    size_t lines = 0;
};

// Opens the log and counts its lines; a log that cannot be read counts none.
LogFile countLines(const QString& path)
{
    LogFile log;
    log.file = FileDescriptor(::open(EncodedLogPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (log.file.get() < 0)
        return log;
    struct stat info { };
    const size_t size = ::fstat(log.file.get(), &info) == 0 && info.st_size > 0 ? size_t(info.st_size) : 0;
    std::vector<char> piece(std::clamp<size_t>(size + 1, 64, kReadPiece));
    char last = '\n';
    for (;;) {
        const ssize_t n = ::read(log.file.get(), piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            log.file = FileDescriptor();
            log.length = log.lines = 0;
            return log;
        }
        if (n == 0)
            break;
        const char* p = piece.data();
        const char* const end = p + n;
        while (const void* found = std::memchr(p, '\n', size_t(end - p))) {
            ++log.lines;
            p = static_cast<const char*>(found) + 1;
        }
        log.length += size_t(n);
        last = piece[size_t(n) - 1];
    }
    if (last != '\n')
        ++log.lines;
    if (::lseek(log.file.get(), 0, SEEK_SET) != 0)
        log.file = FileDescriptor();
    return log;
}

// Fills record from a line that holds a call; its texts go into the arena.
void fillRecord(CallRecord& record, const ParsedCallLine& call, CallTextArena& arena)
{
    record.date = call.date;
    record.timeStart = call.timeStart;
    record.timeEnd = call.timeEnd;
    SetCallRecordCallback(record, call.callback);
    // The note comes unescaped, never longer than escaped; the bytes it does not need go back.
    const size_t room = call.number.size() + call.name.size() + call.escapedNote.size() + 3;
    char* chunk = nullptr;
    char* p = arena.allocate(room, chunk);
    record.pTextBlock = chunk;
    record.pszNumber = p;
    std::memcpy(p, call.number.data(), call.number.size());
    p += call.number.size();
    *p++ = '\0';
    record.pszName = p;
    std::memcpy(p, call.name.data(), call.name.size());
    p += call.name.size();
    *p++ = '\0';
    record.pszNote = p;
    p += UnescapeNoteInto(call.escapedNote, p);
    *p++ = '\0';
    arena.giveBack(room - static_cast<size_t>(p - record.pszNumber));
    record.ullNumberKey = TextSortKey(call.number);
    record.ullNameKey = TextSortKey(call.name);
}

// Reads the calls of a counted log into records (room for log.lines of them) and its other
// non-empty lines into keptLines. Returns the number of calls.
size_t readCalls(uint32_t iLog, LogFile& log, CallRecord* records, std::vector<std::string>& keptLines)
{
    if (log.file.get() < 0)
        return 0;
    // The texts of the calls are never longer than the lines they come from (unless the lines
    // are read as Latin-1, and then the arena takes another chunk).
    CallTextArena arena(log.length);
    LineReader reader(log.file.get(), log.length);
    std::string converted;
    size_t calls = 0;
    uint32_t lineCount = 0;
    for (std::string_view raw; lineCount < log.lines && reader.next(raw);) {
        ++lineCount;
        if (raw.empty())
            continue;
        std::string_view line = raw;
        if (!IsValidUtf8(raw)) {
            converted = Utf8FromFileText(raw);
            line = converted;
        }
        const std::optional<ParsedCallLine> parsed = ParseCallLine(line);
        if (!parsed) {
            keptLines.emplace_back(raw);
            continue;
        }
        // The records were cleared long ago and are no longer in the cache: ask for the
        // next ones early, as the reading of their lines takes a while.
        constexpr size_t kRecordsAhead = 4;
        if (calls + kRecordsAhead < log.lines)
            __builtin_prefetch(&records[calls + kRecordsAhead], 1);
        CallRecord& record = records[calls++];
        record.pszDirection = kDirection[iLog];
        record.iLog = iLog;
        record.iLine = lineCount - 1;
        fillRecord(record, *parsed, arena);
    }
    return calls;
}

} // namespace

size_t LoadCallLog(uint32_t iLog, const QString& logFile, CallLogData& data)
{
    LogFile log = countLines(logFile);
    const size_t base = data.records.size();
    CallRecord* const place = appendZeroRecords(data.records, log.lines);
    const size_t calls = readCalls(iLog, log, place, data.keptLines[iLog]);
    data.records.resize(base + calls);
    return calls;
}

size_t LoadCallLogs(const QString& inboundLog, const QString& outboundLog, CallLogData& data)
{
    // The outbound log is counted and read on a second thread; its calls follow the inbound ones.
    auto outboundCount = std::async(std::launch::async, [&outboundLog] { return countLines(outboundLog); });
    LogFile inbound = countLines(inboundLog);
    LogFile outbound = outboundCount.get();

    const size_t base = data.records.size();
    CallRecord* const inboundPlace = appendZeroRecords(data.records, inbound.lines + outbound.lines);
    CallRecord* const outboundPlace = inboundPlace + inbound.lines;
    std::vector<std::string> outboundKept;
    auto outboundCalls =
        std::async(std::launch::async, [&] { return readCalls(kOutboundLog, outbound, outboundPlace, outboundKept); });
    const size_t inboundCalls = readCalls(kInboundLog, inbound, inboundPlace, data.keptLines[kInboundLog]);
    const size_t outCalls = outboundCalls.get();

    // Lines that were not calls leave a gap after the inbound calls.
    if (inboundCalls < inbound.lines && outCalls > 0)
        std::memmove(static_cast<void*>(inboundPlace + inboundCalls), outboundPlace, outCalls * sizeof(CallRecord));
    data.records.resize(base + inboundCalls + outCalls);
    for (std::string& line : outboundKept)
        data.keptLines[kOutboundLog].push_back(std::move(line));
    return inboundCalls + outCalls;
}

} // namespace telyx
