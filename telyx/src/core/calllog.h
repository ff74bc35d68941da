// The two call logs: appending one call when it is done, loading both logs into records for
// the report, and writing one log back from the report's records.
//
// No log is kept open between operations. Every write keeps the files whole:
// - AppendCallLine adds its line with a single write to a file opened for appending, under
//   the file's lock, so two running programs never mix their lines; a failed write is cut off.
// - RewriteCallLog replaces the log atomically (atomic_file.h): a failure half way loses nothing.
//   Where the log's folder takes no new file, it may rewrite the log in place after a backup.
// - Lines that are not calls (too short, separators missing; see calllog_line.h) are not
//   shown but kept: a rewrite writes them back unchanged after the calls of their log. Empty
//   lines are counted (iLine) but not kept.
// Lines of any length are read whole; numbers and names of any length are loaded whole.
// Texts are UTF-8; a line that is not valid UTF-8 is read as Latin-1.
//
// Loading puts the texts of a log's calls into shared chunks (calllog_arena.h) rather than a
// block per call; a record still releases its texts on its own (ReleaseCallRecordTexts).
#pragma once

#include <kxwinutl/types.h>

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telyx {

inline constexpr uint32_t kInboundLog = 0;
inline constexpr uint32_t kOutboundLog = 1;

// One logged call as the report shows it. A plain record (trivially copyable) so that the
// report's container can hold it as it is. Its texts are released with ReleaseCallRecordTexts
// (CallLogData does so for its records) and changed only with SetCallRecordTexts, which keeps
// the sort keys in step with them.
struct CallRecord {
    CDATE date; // start date
    CTIME timeStart;
    CTIME timeEnd;
    // The record's place among the calls for the last name or number sort (sort_ranks.h),
    // beside the date and time that break its ties; valid only for that sort.
    uint32_t ulSortRank;
    // The start of the number and of the name as sort keys (calllog_sortkey.h); 0 when unset.
    // With the date, times and rank they fill the start of the record, which is all that most
    // comparisons of a sort read.
    uint64_t ullNumberKey;
    uint64_t ullNameKey;
    const char* pszDirection;    // "i" inbound log, "o" outbound log
    const char* pszCallbackMark; // "*" marked for call-back, " " not
    char* pszName;
    char* pszNumber;
    char* pszNote;        // unescaped
    uint32_t fDeleted;    // 1 once deleted in the report
    uint32_t iLog;        // kInboundLog or kOutboundLog
    uint32_t iLine;       // zero-based line in its log, counting every line read
    uint32_t fNoCallback; // 1 not marked, 0 marked; always agrees with pszCallbackMark
    // Where the texts are kept: a block of the record's own (number, then name, then note,
    // each ending in a zero byte; then equal to pszNumber), or the shared chunk of loaded texts
    // that holds them (calllog_arena.h).
    char* pTextBlock;
};

// A block of a record's own gives the number and the name slots of at least this many bytes
// (31 characters and the zero byte), so an edit within the entry fields' limit fits in place.
// Loaded texts are packed without room to spare: an edit gives the record a block of its own.
inline constexpr size_t kCallTextSlot = 32;

// Gives the record a new text block of its own holding the three texts (the old texts are
// released) and sets its sort keys. noteRoom: bytes to reserve for the note slot at least (for
// in-place editing).
void SetCallRecordTexts(CallRecord& record, std::string_view number, std::string_view name, std::string_view note,
                        size_t noteRoom = 0);
void ReleaseCallRecordTexts(CallRecord& record);

// Sets pszCallbackMark and fNoCallback together.
void SetCallRecordCallback(CallRecord& record, bool callback);

// What loading the logs gives: the records (inbound log first, each log in file order) and,
// per log, the lines that are not calls, in file order. Owns the records' text blocks.
class CallLogData {
public:
    CallLogData() = default;
    ~CallLogData();
    CallLogData(CallLogData&& other) noexcept;
    CallLogData& operator=(CallLogData&& other) noexcept;
    CallLogData(const CallLogData&) = delete;
    CallLogData& operator=(const CallLogData&) = delete;

    std::vector<CallRecord> records;
    std::array<std::vector<std::string>, 2> keptLines;

    // Hands the records to a new owner (the report's container): the caller releases their
    // text blocks from now on.
    std::vector<CallRecord> takeRecords();
};

// Appends one line for the call: date and start time from start, end time from end, the
// call-back mark, number, name and the escaped note. False, with nothing written, when the
// log cannot be opened; false also when the write fails, with the log cut back to the length
// it had before (no partial line stays). Appenders hold the log's lock while they write.
bool AppendCallLine(const QString& logFile, const DATETIME& start, const DATETIME& end, bool callback,
                    const QString& number, const QString& name, const QString& note);

// Reads both logs (a log that cannot be read is skipped) and appends their calls to
// data.records and their other lines to data.keptLines. Returns the number of records added.
size_t LoadCallLogs(const QString& inboundLog, const QString& outboundLog, CallLogData& data);
// The same for one log file.
size_t LoadCallLog(uint32_t iLog, const QString& logFile, CallLogData& data);

// Replaces the log with the records whose iLog is iLog and that are not deleted, in the order
// given, followed by keptLines. False, with the log unchanged, on any failure.
//
// backupFolder (created when needed): when the log's folder refuses the temporary file but
// the log itself may be written, the log is rewritten in place after a copy of it is kept in
// this folder (atomic_file.h). Empty: no such fallback.
bool RewriteCallLog(uint32_t iLog, const QString& logFile, std::span<const CallRecord* const> records,
                    std::span<const std::string> keptLines, const QString& backupFolder = {});
bool RewriteCallLog(uint32_t iLog, const QString& logFile, const CallLogData& data);

// Rewrites the logs whose bit is set in modifiedMask (bit 0 the inbound log, bit 1 the
// outbound log), both at the same time, each as RewriteCallLog does. keptLines is indexed by
// log. True when every rewrite asked for succeeded.
bool RewriteCallLogs(uint32_t modifiedMask, const QString& inboundLog, const QString& outboundLog,
                     std::span<const CallRecord* const> records,
                     const std::array<std::vector<std::string>, 2>& keptLines);

} // namespace telyx
