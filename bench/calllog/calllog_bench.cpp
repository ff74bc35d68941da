// Loads an inbound and an outbound log, sorts all calls by date and start time, and rewrites
// both logs in that order: the work the report window does for a user with large logs.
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

// Date and start time as one number that orders like them.
uint64_t dateTimeKey(const CallRecord& r)
{
    return uint64_t{r.date.year} << 40 | uint64_t{r.date.month} << 32 | uint64_t{r.date.day} << 24
        | uint64_t{r.timeStart.hours} << 16 | uint64_t{r.timeStart.minutes} << 8 | r.timeStart.seconds;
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

    // Sorting keys beside the records keeps the comparisons in the cache.
    std::vector<std::pair<uint64_t, const CallRecord*>> keyed;
    keyed.reserve(data.records.size());
    for (const CallRecord& record : data.records)
        keyed.emplace_back(dateTimeKey(record), &record);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const CallRecord*> order;
    order.reserve(keyed.size());
    for (const auto& entry : keyed)
        order.push_back(entry.second);
    const double sortedAt = cpuSeconds();

    const bool written = RewriteCallLog(kInboundLog, inbound, order, data.keptLines[kInboundLog])
        && RewriteCallLog(kOutboundLog, outbound, order, data.keptLines[kOutboundLog]);
    const double writtenAt = cpuSeconds();
    data = CallLogData();
    const double releasedAt = cpuSeconds();
    std::printf("calls %zu, processor time: load %.2f s, sort %.2f s, rewrite %.2f s, release %.2f s\n", loaded,
                loadedAt - start, sortedAt - loadedAt, writtenAt - sortedAt, releasedAt - writtenAt);
    return written ? 0 : 1;
}
