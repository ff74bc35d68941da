// Loads an inbound and an outbound log, sorts all calls by date and start time, and rewrites
// both logs in that order: the work the report window does for a user with large logs. The
// processor time printed is summed over threads (the two logs are read and written at once);
// the wall time of each step is printed beside it.
//   calllog_bench <inbound log> <outbound log>
#include "core/calllog.h"

#include <QString>
#include <algorithm>
#include <cstring>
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
    std::vector<const CallRecord*> order(records.size());
    constexpr int kIndexBits = 22;
    if (records.size() < (size_t{1} << kIndexBits)) {
        // Key and position packed in one word: a plain sort of words is then stable. The words
        // are kept in the slots of the pointers they become, so no second array is needed.
        static_assert(sizeof(uint64_t) == sizeof(const CallRecord*));
        const auto wordAt = [](const CallRecord* const& slot) {
            uint64_t word;
            std::memcpy(&word, &slot, sizeof word);
            return word;
        };
        for (size_t i = 0; i < records.size(); ++i) {
            const uint64_t word = dateTimeKey(records[i]) << kIndexBits | i;
            std::memcpy(&order[i], &word, sizeof word);
        }
        std::sort(order.begin(), order.end(),
                  [&](const CallRecord* const& a, const CallRecord* const& b) { return wordAt(a) < wordAt(b); });
        for (const CallRecord*& slot : order)
            slot = &records[wordAt(slot) & ((uint64_t{1} << kIndexBits) - 1)];
        return order;
    }
    for (size_t i = 0; i < records.size(); ++i)
        order[i] = &records[i];
    std::stable_sort(order.begin(), order.end(),
                     [](const CallRecord* a, const CallRecord* b) { return dateTimeKey(*a) < dateTimeKey(*b); });
    return order;
}

double secondsOf(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Processor time of this process and wall time of one step: the machine may be shared, so
// wall time alone misleads, and processor time alone hides waiting for the disk.
struct Stopwatch {
    double cpu = -secondsOf(CLOCK_PROCESS_CPUTIME_ID);
    double wall = -secondsOf(CLOCK_MONOTONIC);
    void stop()
    {
        cpu += secondsOf(CLOCK_PROCESS_CPUTIME_ID);
        wall += secondsOf(CLOCK_MONOTONIC);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <inbound log> <outbound log>\n", argv[0]);
        return 2;
    }
    const QString inbound = QString::fromLocal8Bit(argv[1]);
    const QString outbound = QString::fromLocal8Bit(argv[2]);

    Stopwatch load;
    CallLogData data;
    const size_t loaded = LoadCallLogs(inbound, outbound, data);
    load.stop();

    Stopwatch sort;
    std::vector<const CallRecord*> order = sortedByDateTime(data.records);
    sort.stop();

    Stopwatch rewrite;
    const bool written = RewriteCallLogs(3, inbound, outbound, order, data.keptLines);
    rewrite.stop();

    Stopwatch release;
    order = {};
    data = CallLogData();
    release.stop();
    std::printf("calls %zu, processor time (wall time): load %.2f s (%.2f s), sort %.2f s (%.2f s), "
                "rewrite %.2f s (%.2f s), release %.2f s (%.2f s)\n",
                loaded, load.cpu, load.wall, sort.cpu, sort.wall, rewrite.cpu, rewrite.wall, release.cpu, release.wall);
    return written ? 0 : 1;
}
