// Re-sorting the report by name. The text comparisons (report_options.h) read the
// texts of both calls whenever the sort keys cannot decide, which is at nearly every
// comparison of calls with the same name: a million calls sorted by name read scattered texts
// tens of millions of times. Instead, every distinct name is ranked once, and the sort then
// compares the ranks, kept in the records beside the date and time. (Numbers are nearly all
// distinct and their sort keys decide on their own.)
//
// The order is exactly the one the comparisons give: equal ranks for texts that compare equal,
// rising ranks in their order, the date and time after the ranks.
#pragma once

#include "core/report_options.h"

#include <span>
#include <vector>

namespace telyx {

// For kSortName, sets ulSortRank in every record and returns the comparison to sort them
// with; for any other sort nothing is set and ComparisonForSort(idSort) is returned. The
// ranks hold until a name changes.
CallComparison RankCallsForSort(uint32_t idSort, std::span<CallRecord* const> records);

// The rank, then the date and start time.
int16_t CompareSortRank(const CallRecord& a, const CallRecord& b);

// The order ComparisonForSort(idSort) gives the records, ties in their present order (what
// a stable sort with the comparison gives), as positions into `records`. Each record is read
// once into a compact entry (number key, name rank, date, start time, position), and the
// entries are sorted in one array: the sort itself touches the records only when two number
// keys cannot decide. The records are not changed.
std::vector<uint32_t> SortedOrder(uint32_t idSort, std::span<CallRecord* const> records);

} // namespace telyx
