#include "core/sort_ranks.h"

#include "core/calllog_sortkey.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace telyx {

namespace {

const char* textOf(const char* s) { return s ? s : ""; }

// One distinct name, as the first record holding it has it.
struct DistinctText {
    uint64_t hash;
    const char* text;
    uint64_t key;
};

int compareDistinct(const DistinctText& a, const DistinctText& b)
{
    const int n = CompareTextSortKeys(a.key, b.key);
    return n == kKeysUndecided ? CompareTextsIgnoringCase(a.text, b.text) : n;
}

// Byte-identical names found through a hash table; ids numbered in order of first sight.
class DistinctTable {
public:
    explicit DistinctTable(size_t records)
    {
        size_t capacity = 16;
        while (capacity < 2 * records)
            capacity *= 2;
        slots_.assign(capacity, 0);
        distinct_.reserve(std::min<size_t>(records, 1 << 16));
    }

    uint32_t idOf(const char* text, uint64_t key)
    {
        const uint64_t hash = std::hash<std::string_view>{}(text);
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const uint32_t slot = slots_[at];
            if (slot == 0) {
                distinct_.push_back({hash, text, key});
                slots_[at] = static_cast<uint32_t>(distinct_.size());
                return static_cast<uint32_t>(distinct_.size() - 1);
            }
            const DistinctText& seen = distinct_[slot - 1];
            if (seen.hash == hash && std::strcmp(seen.text, text) == 0)
                return slot - 1;
        }
    }

    const std::vector<DistinctText>& distinct() const { return distinct_; }

private:
    std::vector<uint32_t> slots_; // distinct id + 1; 0 empty
    std::vector<DistinctText> distinct_;
};

// Ranks of the distinct texts: their places in sorted order, equal texts sharing one.
std::vector<uint32_t> ranksOf(const std::vector<DistinctText>& distinct)
{
    std::vector<uint32_t> order(distinct.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return compareDistinct(distinct[a], distinct[b]) < 0; });
    std::vector<uint32_t> rank(distinct.size());
    uint32_t current = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && compareDistinct(distinct[order[k - 1]], distinct[order[k]]) != 0)
            ++current;
        rank[order[k]] = current;
    }
    return rank;
}

// The rank of every record's name, by position.
std::vector<uint32_t> nameRanks(std::span<CallRecord* const> records)
{
    DistinctTable table(records.size());
    std::vector<uint32_t> ids(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        constexpr size_t kAhead = 16;
        if (i + kAhead < records.size())
            __builtin_prefetch(records[i + kAhead]);
        const CallRecord& r = *records[i];
        ids[i] = table.idOf(textOf(r.pszName), r.ullNameKey);
    }
    const std::vector<uint32_t> rank = ranksOf(table.distinct());
    for (uint32_t& id : ids)
        id = rank[id];
    return ids;
}

// Date and start time as one number in the order CompareDateTime gives: the date's fields,
// then the time in seconds of the day (up to 20 bits even for out-of-range fields).
uint64_t dateTimeKey(const CallRecord& r)
{
    const uint64_t date = uint64_t(r.date.year) << 16 | uint64_t(r.date.month) << 8 | r.date.day;
    const uint64_t seconds = uint64_t(r.timeStart.hours) * 3600 + r.timeStart.minutes * 60u + r.timeStart.seconds;
    return date << 20 | seconds;
}

// One record as the sort sees it. The position both finds the record and breaks ties, so
// the order is total and an unstable sort gives the stable order.
struct SortEntry {
    uint64_t numberKey; // number sort only
    uint32_t nameRank;  // name and number sorts
    uint32_t position;
    uint64_t dateTime;
};

bool lessByRankAndDate(const SortEntry& a, const SortEntry& b)
{
    if (a.nameRank != b.nameRank)
        return a.nameRank < b.nameRank;
    if (a.dateTime != b.dateTime)
        return a.dateTime < b.dateTime;
    return a.position < b.position;
}

} // namespace

CallComparison RankCallsForSort(uint32_t idSort, std::span<CallRecord* const> records)
{
    // Numbers are nearly all distinct and their keys decide nearly every comparison on their
    // own: ranking them costs more than it saves (measured in bench/report).
    if (idSort != kSortName)
        return ComparisonForSort(idSort);
    const std::vector<uint32_t> rank = nameRanks(records);
    for (size_t i = 0; i < records.size(); ++i)
        records[i]->ulSortRank = rank[i];
    return CompareSortRank;
}

std::vector<uint32_t> SortedOrder(uint32_t idSort, std::span<CallRecord* const> records)
{
    const bool byNumber = idSort == kSortNumber;
    const bool byName = byNumber || idSort == kSortName;
    // One pass over the records: the entries take the ids of the distinct names, which become
    // ranks once every name has been seen.
    DistinctTable names(byName ? records.size() : 0);
    std::vector<SortEntry> entries(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        constexpr size_t kAhead = 16;
        if (i + kAhead < records.size())
            __builtin_prefetch(records[i + kAhead]);
        const CallRecord& r = *records[i];
        const uint32_t nameId = byName ? names.idOf(textOf(r.pszName), r.ullNameKey) : 0;
        entries[i] = {byNumber ? r.ullNumberKey : 0, nameId, uint32_t(i), dateTimeKey(r)};
    }
    if (byName) {
        const std::vector<uint32_t> rank = ranksOf(names.distinct());
        for (SortEntry& e : entries)
            e.nameRank = rank[e.nameRank];
    }
    if (byNumber) {
        std::sort(entries.begin(), entries.end(), [records](const SortEntry& a, const SortEntry& b) {
            int n = CompareTextSortKeys(a.numberKey, b.numberKey);
            if (n == kKeysUndecided)
                n = CompareTextsIgnoringCase(records[a.position]->pszNumber, records[b.position]->pszNumber);
            return n ? n < 0 : lessByRankAndDate(a, b);
        });
    } else {
        std::sort(entries.begin(), entries.end(), lessByRankAndDate);
    }
    std::vector<uint32_t> order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = entries[i].position;
    return order;
}

int16_t CompareSortRank(const CallRecord& a, const CallRecord& b)
{
    if (a.ulSortRank != b.ulSortRank)
        return a.ulSortRank < b.ulSortRank ? -1 : 1;
    return CompareDateTime(a, b);
}

} // namespace telyx
