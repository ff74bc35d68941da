// Writing a log back from the report's records: the lines are formatted straight into one
// buffer of up to a megabyte, which goes to the replacement file whenever it fills.
#include "core/calllog.h"

#include "core/atomic_file.h"
#include "core/calllog_files.h"
#include "core/calllog_line.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>

namespace telyx {

namespace {

constexpr size_t kWritePiece = size_t{1} << 20;

std::string_view textOf(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Collects bytes for the replacement file and writes them in large pieces.
class PieceWriter {
public:
    explicit PieceWriter(AtomicReplacement& out) : out_(out) { }

    // Room for at least bytes; what is used is then given to commit. The buffer starts small
    // and doubles up to a whole piece, so a short log does not pay for a megabyte it never uses.
    char* room(size_t bytes)
    {
        if (capacity_ - used_ < bytes) {
            if (used_ + bytes > kWritePiece) {
                flush();
                if (bytes > kWritePiece) {
                    large_.reset(new char[bytes]);
                    return large_.get();
                }
            }
            grow(used_ + bytes);
        }
        return buffer_.get() + used_;
    }

    void commit(const char* end)
    {
        if (large_) {
            ok_ = out_.write(std::string_view(large_.get(), static_cast<size_t>(end - large_.get()))) && ok_;
            large_.reset();
            return;
        }
        used_ = static_cast<size_t>(end - buffer_.get());
    }

    bool flush()
    {
        ok_ = out_.write(std::string_view(buffer_.get(), used_)) && ok_;
        used_ = 0;
        return ok_;
    }

    bool ok() const { return ok_; }

private:
    void grow(size_t needed)
    {
        size_t capacity = capacity_ != 0 ? capacity_ : kFirstPiece;
        while (capacity < needed)
            capacity *= 2;
        capacity = std::min(capacity, kWritePiece);
        if (capacity <= capacity_)
            return;
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (used_ != 0)
            std::memcpy(bigger.get(), buffer_.get(), used_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }

    static constexpr size_t kFirstPiece = 4096;

    AtomicReplacement& out_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    std::unique_ptr<char[]> large_; // one line longer than the buffer
    size_t used_ = 0;
    bool ok_ = true;
};

// Hands out the live records of one log from the records given, a batch at a time. The
// records are scattered in memory and only two fields of each are read here: fetch well ahead.
class LiveRecords {
public:
    static constexpr size_t kBatch = 256;

    LiveRecords(uint32_t iLog, std::span<const CallRecord* const> records) : iLog_(iLog), records_(records) { }

    // The next batch; empty at the end.
    std::span<const CallRecord* const> next()
    {
        constexpr size_t kAhead = 32;
        size_t n = 0;
        for (; next_ < records_.size() && n < kBatch; ++next_) {
            if (next_ + kAhead < records_.size())
                __builtin_prefetch(records_[next_ + kAhead]);
            const CallRecord* record = records_[next_];
            if (record->iLog == iLog_ && !record->fDeleted)
                batch_[n++] = record;
        }
        return {batch_, n};
    }

private:
    uint32_t iLog_;
    std::span<const CallRecord* const> records_;
    size_t next_ = 0;
    const CallRecord* batch_[kBatch];
};

AtomicReplacement replacementFor(const QString& logFile, const QString& backupFolder)
{
    if (backupFolder.isEmpty())
        return AtomicReplacement(EncodedLogPath(logFile));
    return AtomicReplacement(EncodedLogPath(logFile), EncodedLogPath(backupFolder));
}

} // namespace

bool RewriteCallLog(uint32_t iLog, const QString& logFile, std::span<const CallRecord* const> records,
                    std::span<const std::string> keptLines, const QString& backupFolder)
{
    AtomicReplacement replacement = replacementFor(logFile, backupFolder);
    if (!replacement.isOpen())
        return false;
    PieceWriter out(replacement);
    LiveRecords live(iLog, records);
    for (auto batch = live.next(); !batch.empty() && out.ok(); batch = live.next()) {
        for (size_t i = 0; i < batch.size(); ++i) {
            // The records are at hand now; their texts are fetched a few lines ahead.
            constexpr size_t kTextsAhead = 8;
            if (i + kTextsAhead < batch.size())
                __builtin_prefetch(batch[i + kTextsAhead]->pszNumber);
            const CallRecord& record = *batch[i];
            const std::string_view number = textOf(record.pszNumber);
            const std::string_view name = textOf(record.pszName);
            const std::string_view note = textOf(record.pszNote);
            char* line = out.room(CallLineMaxLength(number, name, note));
            out.commit(WriteCallLine(line, record.date, record.timeStart, record.timeEnd, record.fNoCallback == 0,
                                     number, name, note));
        }
    }
    for (const std::string& kept : keptLines) {
        char* line = out.room(kept.size() + 2);
        std::memcpy(line, kept.data(), kept.size());
        line[kept.size()] = '\r';
        line[kept.size() + 1] = '\n';
        out.commit(line + kept.size() + 2);
    }
    return out.flush() && replacement.commit();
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
