#include "core/report_calls.h"

#include <algorithm>

namespace telyx {

namespace {

// The records come in container order, scattered in memory: fetch a few ahead.
constexpr size_t kFetchAhead = 16;

template <class Calls>
void fetchAhead(const Calls& calls, size_t i)
{
    if (i + kFetchAhead < calls.size())
        __builtin_prefetch(calls[i + kFetchAhead]);
}

} // namespace

std::vector<const CallRecord*> CallsInView(std::span<const CallRecord* const> containerOrder,
                                           const ReportOptions& options, const DATETIME& today)
{
    std::vector<const CallRecord*> calls;
    calls.reserve(containerOrder.size());
    for (size_t i = 0; i < containerOrder.size(); ++i) {
        fetchAhead(containerOrder, i);
        if (IsCallVisible(*containerOrder[i], options, today))
            calls.push_back(containerOrder[i]);
    }
    const CallComparison compare = ComparisonForSort(options.idSort);
    const auto before = [compare](const CallRecord* a, const CallRecord* b) { return compare(*a, *b) < 0; };
    // The report keeps its container sorted with the same comparison, so the calls usually
    // come in order already; checking that costs one comparison per call.
    bool sorted = true;
    for (size_t i = 1; i < calls.size() && sorted; ++i) {
        fetchAhead(calls, i);
        sorted = !before(calls[i], calls[i - 1]);
    }
    if (!sorted)
        std::stable_sort(calls.begin(), calls.end(), before);
    return calls;
}

} // namespace telyx
