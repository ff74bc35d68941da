#include "core/report_calls.h"

#include <algorithm>

namespace telyx {

std::vector<const CallRecord*> CallsInView(std::span<const CallRecord* const> containerOrder,
                                           const ReportOptions& options, const DATETIME& today)
{
    std::vector<const CallRecord*> calls;
    for (const CallRecord* call : containerOrder)
        if (IsCallVisible(*call, options, today))
            calls.push_back(call);
    const CallComparison compare = ComparisonForSort(options.idSort);
    std::stable_sort(calls.begin(), calls.end(),
                     [compare](const CallRecord* a, const CallRecord* b) { return compare(*a, *b) < 0; });
    return calls;
}

} // namespace telyx
