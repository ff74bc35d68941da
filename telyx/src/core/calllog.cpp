#include "core/calllog.h"

#include "core/calllog_arena.h"
#include "core/calllog_files.h"
#include "core/calllog_line.h"
#include "core/calllog_sortkey.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace telyx {

static_assert(std::is_trivially_copyable_v<CallRecord>);

namespace {

CDATE dateOf(const DATETIME& dt) { return CDATE{dt.day, dt.month, dt.year}; }

CTIME timeOf(const DATETIME& dt) { return CTIME{dt.hours, dt.minutes, dt.seconds, 0}; }

// Gives the record's texts back without clearing its fields (for records about to go).
void releaseTexts(const CallRecord& record)
{
    if (record.pTextBlock == record.pszNumber)
        std::free(record.pTextBlock);
    else
        ReleaseArenaChunk(record.pTextBlock);
}

void releaseAll(const std::vector<CallRecord>& records)
{
    for (const CallRecord& record : records)
        releaseTexts(record);
}

// Appends the line under the log's lock. Appenders take the lock in turn, so the length read
// here stays the end of the last whole line until this line is written or cut off again.
bool appendWholeLine(int fd, std::string_view line)
{
    const FileLock lock(fd);
    struct stat before { };
    if (!lock.held() || ::fstat(fd, &before) != 0)
        return false;
    // One write call: with O_APPEND the whole line lands at the end as one piece.
    if (WriteAllBytes(fd, line))
        return true;
    // A full disk or a size limit stopped the line part way: a partial line would glue the
    // next call onto it, so the log goes back to its last whole line.
    while (::ftruncate(fd, before.st_size) != 0 && errno == EINTR) {
    }
    return false;
}

} // namespace

void SetCallRecordTexts(CallRecord& record, std::string_view number, std::string_view name, std::string_view note,
                        size_t noteRoom)
{
    const size_t numberSlot = std::max(kCallTextSlot, number.size() + 1);
    const size_t nameSlot = std::max(kCallTextSlot, name.size() + 1);
    const size_t noteSlot = std::max(noteRoom, note.size()) + 1;
    char* block = static_cast<char*>(std::malloc(numberSlot + nameSlot + noteSlot));
    if (!block)
        throw std::bad_alloc();
    char* const namePlace = block + numberSlot;
    char* const notePlace = namePlace + nameSlot;
    std::memcpy(block, number.data(), number.size());
    block[number.size()] = '\0';
    std::memcpy(namePlace, name.data(), name.size());
    namePlace[name.size()] = '\0';
    std::memcpy(notePlace, note.data(), note.size());
    notePlace[note.size()] = '\0';
    ReleaseCallRecordTexts(record);
    record.pTextBlock = block;
    record.pszNumber = block;
    record.pszName = namePlace;
    record.pszNote = notePlace;
    record.ullNumberKey = TextSortKey(number);
    record.ullNameKey = TextSortKey(name);
}

void ReleaseCallRecordTexts(CallRecord& record)
{
    releaseTexts(record);
    record.pTextBlock = nullptr;
    record.pszNumber = record.pszName = record.pszNote = nullptr;
    record.ullNumberKey = record.ullNameKey = 0;
}

void SetCallRecordCallback(CallRecord& record, bool callback)
{
    record.pszCallbackMark = callback ? "*" : " ";
    record.fNoCallback = callback ? 0 : 1;
}

CallLogData::~CallLogData() { releaseAll(records); }

CallLogData::CallLogData(CallLogData&& other) noexcept
    : records(std::move(other.records)), keptLines(std::move(other.keptLines))
{
    other.records.clear();
}

CallLogData& CallLogData::operator=(CallLogData&& other) noexcept
{
    if (this != &other) {
        releaseAll(records);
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
    const std::string line = FormatCallLine(dateOf(start), timeOf(start), timeOf(end), callback, number.toStdString(),
                                            name.toStdString(), note.toStdString());
    FileDescriptor file(::open(EncodedLogPath(logFile).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return false;
    const bool written = appendWholeLine(file.get(), line);
    return ::close(file.release()) == 0 && written;
}

} // namespace telyx
