#include "core/calllog.h"

#include "core/atomic_file.h"
#include "core/calllog_line.h"
#include "core/note_escape.h"
#include "core/text_utf8.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace telyx {

static_assert(std::is_trivially_copyable_v<CallRecord>);

namespace {

constexpr size_t kReadChunk = 1 << 20;
constexpr size_t kWriteChunk = 1 << 20;

const char* const kDirection[2] = {"i", "o"};

std::string encodedPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Calls onOpen with the file's size, then onLine for every line of the file, without its line
// end (LF, or CR LF). A last line without a line end counts too. False when the file cannot be
// opened or read.
template <class OnOpen, class OnLine>
bool forEachLine(const std::string& path, OnOpen&& onOpen, OnLine&& onLine)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return false;
    struct stat info{};
    onOpen(::fstat(file.get(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
    std::string buffer;
    size_t start = 0;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        buffer.erase(0, start);
        start = 0;
        buffer.append(chunk.data(), static_cast<size_t>(n));
        for (size_t newline; (newline = buffer.find('\n', start)) != std::string::npos; start = newline + 1) {
            std::string_view line(buffer.data() + start, newline - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            onLine(line);
        }
    }
    if (start < buffer.size()) {
        std::string_view line(buffer.data() + start, buffer.size() - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        onLine(line);
    }
    return true;
}

CDATE dateOf(const DATETIME& dt)
{
    return CDATE{dt.day, dt.month, dt.year};
}

CTIME timeOf(const DATETIME& dt)
{
    return CTIME{dt.hours, dt.minutes, dt.seconds, 0};
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

namespace {

// Gives the record a new block with the number and name copied in and room for a note of
// noteRoom bytes and its zero byte; returns where the note goes.
char* allocateTexts(CallRecord& record, std::string_view number, std::string_view name, size_t noteRoom)
{
    const size_t numberSlot = std::max(kCallTextSlot, number.size() + 1);
    const size_t nameSlot = std::max(kCallTextSlot, name.size() + 1);
    char* block = static_cast<char*>(std::malloc(numberSlot + nameSlot + noteRoom + 1));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, number.data(), number.size());
    block[number.size()] = '\0';
    std::memcpy(block + numberSlot, name.data(), name.size());
    block[numberSlot + name.size()] = '\0';
    ReleaseCallRecordTexts(record);
    record.pTextBlock = block;
    record.pszNumber = block;
    record.pszName = block + numberSlot;
    record.pszNote = block + numberSlot + nameSlot;
    return record.pszNote;
}

} // namespace

void SetCallRecordTexts(CallRecord& record, std::string_view number, std::string_view name,
                        std::string_view note, size_t noteRoom)
{
    char* notePlace = allocateTexts(record, number, name, std::max(noteRoom, note.size()));
    std::memcpy(notePlace, note.data(), note.size());
    notePlace[note.size()] = '\0';
}

void ReleaseCallRecordTexts(CallRecord& record)
{
    std::free(record.pTextBlock);
    record.pTextBlock = nullptr;
    record.pszNumber = record.pszName = record.pszNote = nullptr;
}

void SetCallRecordCallback(CallRecord& record, bool callback)
{
    record.pszCallbackMark = callback ? "*" : " ";
    record.fNoCallback = callback ? 0 : 1;
}

CallLogData::~CallLogData()
{
    for (CallRecord& record : records)
        ReleaseCallRecordTexts(record);
}

CallLogData::CallLogData(CallLogData&& other) noexcept
    : records(std::move(other.records)), keptLines(std::move(other.keptLines))
{
    other.records.clear();
}

CallLogData& CallLogData::operator=(CallLogData&& other) noexcept
{
    if (this != &other) {
        for (CallRecord& record : records)
            ReleaseCallRecordTexts(record);
        records = std::move(other.records);
        keptLines = std::move(other.keptLines);
        other.records.clear();
    }
    return *this;
}

std::vector<CallRecord> CallLogData::takeRecords()
{
    std::vector<CallRecord> taken = std::move(records);
    records.clear();
    return taken;
}

bool AppendCallLine(const QString& logFile, const DATETIME& start, const DATETIME& end, bool callback,
                    const QString& number, const QString& name, const QString& note)
{
    const std::string line = FormatCallLine(dateOf(start), timeOf(start), timeOf(end), callback,
                                            number.toStdString(), name.toStdString(), note.toStdString());
    FileDescriptor file(::open(encodedPath(logFile).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return false;
    // One write call: with O_APPEND the whole line lands at the end as one piece.
    const bool written = writeAll(file.get(), line);
    return ::close(file.release()) == 0 && written;
}

size_t LoadCallLog(uint32_t iLog, const QString& logFile, CallLogData& data)
{
    size_t added = 0;
    uint32_t lineCount = 0;
    std::string converted;
    const auto reserveRecords = [&data](size_t fileSize) {
        // No call line is shorter than this, so the file holds at most this many calls. The
        // room is only address space until records are written into it.
        constexpr size_t kShortestCall = kFixedFieldsLength + 3;
        data.records.reserve(data.records.size() + fileSize / kShortestCall + 1);
    };
    forEachLine(encodedPath(logFile), reserveRecords, [&](std::string_view raw) {
        ++lineCount;
        if (raw.empty())
            return;
        std::string_view line = raw;
        if (!IsValidUtf8(raw)) {
            converted = Utf8FromFileText(raw);
            line = converted;
        }
        const std::optional<ParsedCallLine> parsed = ParseCallLine(line);
        if (!parsed) {
            data.keptLines[iLog].emplace_back(raw);
            return;
        }
        CallRecord record{};
        record.date = parsed->date;
        record.timeStart = parsed->timeStart;
        record.timeEnd = parsed->timeEnd;
        record.pszDirection = kDirection[iLog];
        record.iLog = iLog;
        record.iLine = lineCount - 1;
        SetCallRecordCallback(record, parsed->callback);
        char* note = allocateTexts(record, parsed->number, parsed->name, parsed->escapedNote.size());
        note[UnescapeNoteInto(parsed->escapedNote, note)] = '\0';
        data.records.push_back(record);
        ++added;
    });
    return added;
}

size_t LoadCallLogs(const QString& inboundLog, const QString& outboundLog, CallLogData& data)
{
    // The two files are read at the same time; the outbound calls follow the inbound ones.
    auto outbound = std::async(std::launch::async, [&outboundLog] {
        CallLogData part;
        LoadCallLog(kOutboundLog, outboundLog, part);
        return part;
    });
    size_t added = LoadCallLog(kInboundLog, inboundLog, data);
    CallLogData part = outbound.get();
    added += part.records.size();
    std::vector<CallRecord> records = part.takeRecords();
    data.records.insert(data.records.end(), records.begin(), records.end());
    for (std::string& line : part.keptLines[kOutboundLog])
        data.keptLines[kOutboundLog].push_back(std::move(line));
    return added;
}

bool RewriteCallLog(uint32_t iLog, const QString& logFile, std::span<const CallRecord* const> records,
                    std::span<const std::string> keptLines)
{
    AtomicReplacement replacement(encodedPath(logFile));
    if (!replacement.isOpen())
        return false;
    std::string pending;
    pending.reserve(kWriteChunk + 8192);
    auto flushIfFull = [&] {
        if (pending.size() < kWriteChunk)
            return true;
        const bool ok = replacement.write(pending);
        pending.clear();
        return ok;
    };
    for (size_t i = 0; i < records.size(); ++i) {
        // The records come in the report's order, scattered in memory: fetch ahead.
        constexpr size_t kAhead = 8;
        if (i + kAhead < records.size())
            __builtin_prefetch(records[i + kAhead]);
        const CallRecord* record = records[i];
        if (record->iLog != iLog || record->fDeleted)
            continue;
        AppendCallLineText(pending, record->date, record->timeStart, record->timeEnd, record->fNoCallback == 0,
                           record->pszNumber ? record->pszNumber : "", record->pszName ? record->pszName : "",
                           record->pszNote ? record->pszNote : "");
        if (!flushIfFull())
            return false;
    }
    for (const std::string& line : keptLines) {
        pending += line;
        pending += "\r\n";
        if (!flushIfFull())
            return false;
    }
    return replacement.write(pending) && replacement.commit();
}

bool RewriteCallLog(uint32_t iLog, const QString& logFile, const CallLogData& data)
{
    std::vector<const CallRecord*> pointers;
    pointers.reserve(data.records.size());
    for (const CallRecord& record : data.records)
        pointers.push_back(&record);
    return RewriteCallLog(iLog, logFile, pointers, data.keptLines[iLog]);
}

bool RewriteCallLogs(uint32_t modifiedMask, const QString& inboundLog, const QString& outboundLog,
                     std::span<const CallRecord* const> records,
                     const std::array<std::vector<std::string>, 2>& keptLines)
{
    std::future<bool> outbound;
    if (modifiedMask & 2u)
        outbound = std::async(std::launch::async, [&] {
            return RewriteCallLog(kOutboundLog, outboundLog, records, keptLines[kOutboundLog]);
        });
    bool ok = true;
    if (modifiedMask & 1u)
        ok = RewriteCallLog(kInboundLog, inboundLog, records, keptLines[kInboundLog]);
    if (outbound.valid())
        ok = outbound.get() && ok;
    return ok;
}

} // namespace telyx
