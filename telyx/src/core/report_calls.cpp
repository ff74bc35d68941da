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
    const auto before = [compare](const CallRecord* a, const CallRecord* b) { return compare(*a, *b) < 0; };
    // The report keeps its container sorted with the same comparison, so the calls usually
    // come in order already; checking that costs one comparison per call.
    if (!std::is_sorted(calls.begin(), calls.end(), before))
        std::stable_sort(calls.begin(), calls.end(), before);
    return calls;
}

} // namespace telyx
