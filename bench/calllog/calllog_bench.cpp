// Loads an inbound and an outbound log, sorts all calls by date and start time, and rewrites
// both logs in that order: the work the report window does for a user with large logs. The
// processor time printed is summed over threads (the two logs are read and written at once).
//   calllog_bench <inbound log> <outbound log>
#include "core/calllog.h"

#include <QString>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdint>
#include <utility>
#include <vector>

using namespace telyx;

namespace {

// Date and start time as one number that orders like them (42 bits for any CDATE/CTIME).
uint64_t dateTimeKey(const CallRecord& r)
{
    const uint64_t day = (uint64_t{r.date.year} * 13 + r.date.month) * 32 + r.date.day;
    return ((day * 24 + r.timeStart.hours) * 60 + r.timeStart.minutes) * 60 + r.timeStart.seconds;
}

// The calls in date and time order, calls of the same moment in load order.
std::vector<const CallRecord*> sortedByDateTime(const std::vector<CallRecord>& records)
{
    std::vector<const CallRecord*> order;
    order.reserve(records.size());
    constexpr int kIndexBits = 22;
    if (records.size() < (size_t{1} << kIndexBits)) {
        // Key and position packed in one word: a plain sort of words is then stable.
        std::vector<uint64_t> keys;
        keys.reserve(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            keys.push_back(dateTimeKey(records[i]) << kIndexBits | i);
        std::sort(keys.begin(), keys.end());
        for (uint64_t key : keys)
            order.push_back(&records[key & ((uint64_t{1} << kIndexBits) - 1)]);
        return order;
    }
    for (const CallRecord& record : records)
        order.push_back(&record);
    std::stable_sort(order.begin(), order.end(),
                     [](const CallRecord* a, const CallRecord* b) { return dateTimeKey(*a) < dateTimeKey(*b); });
    return order;
}

// Processor time of this process: the machine may be shared, so wall time alone misleads.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <inbound log> <outbound log>\n", argv[0]);
        return 2;
    }
    const QString inbound = QString::fromLocal8Bit(argv[1]);
    const QString outbound = QString::fromLocal8Bit(argv[2]);

    const double start = cpuSeconds();
    CallLogData data;
    const size_t loaded = LoadCallLogs(inbound, outbound, data);
    const double loadedAt = cpuSeconds();

    const std::vector<const CallRecord*> order = sortedByDateTime(data.records);
    const double sortedAt = cpuSeconds();

    const bool written = RewriteCallLogs(3, inbound, outbound, order, data.keptLines);
    const double writtenAt = cpuSeconds();
    data = CallLogData();
    const double releasedAt = cpuSeconds();
    std::printf("calls %zu, processor time: load %.2f s, sort %.2f s, rewrite %.2f s, release %.2f s\n", loaded,
                loadedAt - start, sortedAt - loadedAt, writtenAt - sortedAt, releasedAt - writtenAt);
    return written ? 0 : 1;
}
