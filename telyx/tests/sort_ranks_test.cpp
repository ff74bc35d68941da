// The ranked name sort (and the number and date sorts it leaves alone) against the report's
// comparisons: the same order, ties and all.
#include "core/calllog.h"
#include "core/sort_ranks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace telyx;

namespace {

// Calls whose names and numbers repeat, differ only in case (ASCII and not), share long
// starts that the sort keys cannot tell apart, are empty, or are not UTF-8; dates repeat too.
std::vector<CallRecord> makeCalls(size_t count)
{
    const std::vector<std::string> names = {"Anna Schmidt",
                                            "anna schmidt",
                                            "ANNA SCHMIDT",
                                            "Anna Schmidt-Weber",
                                            "Zoë Ångström",
                                            "ZOË ÅNGSTRÖM",
                                            "zoë",
                                            "Müller & Söhne",
                                            "müller",
                                            "",
                                            "Meyer",
                                            "meyer ",
                                            "Harris Ltd",
                                            "Harris Ltd.",
                                            "\xC3 broken",
                                            "\xC3\xA9t\xC3\xA9",
                                            "\xC3\x89T\xC3\x89"};
    const std::vector<std::string> numbers = {"555-1234",       "555-1234", "555-12345", "555-1235", "+49 30 1234567",
                                              "+49 30 1234568", "",         "0",         "A1",       "a1"};
    std::mt19937 random(7);
    std::vector<CallRecord> calls(count);
    for (CallRecord& c : calls) {
        c.date = CDATE{uint8_t(1 + random() % 3), 1, 2024};
        c.timeStart = CTIME{uint8_t(random() % 2), 0, 0, 0};
        SetCallRecordCallback(c, false);
        SetCallRecordTexts(c, numbers[random() % numbers.size()], names[random() % names.size()], "");
    }
    return calls;
}

} // namespace

TEST(SortRanks, RankedSortsGiveTheOrderOfTheComparisons)
{
    std::vector<CallRecord> calls = makeCalls(3000);
    std::vector<CallRecord*> pointers;
    for (CallRecord& c : calls)
        pointers.push_back(&c);
    for (const uint32_t idSort : {uint32_t(kSortName), uint32_t(kSortNumber), uint32_t(kSortDateTime)}) {
        SCOPED_TRACE(idSort);
        std::vector<CallRecord*> expected = pointers;
        const CallComparison plain = ComparisonForSort(idSort);
        std::stable_sort(expected.begin(), expected.end(),
                         [plain](const CallRecord* a, const CallRecord* b) { return plain(*a, *b) < 0; });
        const CallComparison ranked = RankCallsForSort(idSort, pointers);
        EXPECT_EQ(ranked == CompareSortRank, idSort == kSortName);
        std::vector<CallRecord*> got = pointers;
        std::stable_sort(got.begin(), got.end(),
                         [ranked](const CallRecord* a, const CallRecord* b) { return ranked(*a, *b) < 0; });
        ASSERT_EQ(got, expected);
        // Equal ranks exactly for calls the comparison finds equal but for the date and time.
        for (size_t i = 1; i < got.size() && idSort == kSortName; ++i) {
            const CallRecord& a = *got[i - 1];
            const CallRecord& b = *got[i];
            CallRecord sameTime = b;
            sameTime.date = a.date;
            sameTime.timeStart = a.timeStart;
            ASSERT_EQ(a.ulSortRank == b.ulSortRank, plain(a, sameTime) == 0) << a.pszName << " / " << b.pszName;
        }
    }
    for (CallRecord& c : calls)
        ReleaseCallRecordTexts(c);
}

// The order on keys against a stable sort with the comparisons, from a shuffled start so
// that ties show whether their present order is kept. Some times are out of range (hours
// past 23, minutes past 59), where the comparison goes by seconds of the day, not by fields.
TEST(SortRanks, SortedOrderIsTheStableOrderOfTheComparisons)
{
    std::vector<CallRecord> calls = makeCalls(4000);
    std::mt19937 random(11);
    for (size_t i = 0; i < calls.size(); i += 7)
        calls[i].timeStart = CTIME{uint8_t(random() % 40), uint8_t(random() % 256), uint8_t(random() % 256), 0};
    std::vector<CallRecord*> pointers;
    for (CallRecord& c : calls)
        pointers.push_back(&c);
    std::shuffle(pointers.begin(), pointers.end(), random);
    for (const uint32_t idSort : {uint32_t(kSortName), uint32_t(kSortNumber), uint32_t(kSortDateTime)}) {
        SCOPED_TRACE(idSort);
        std::vector<CallRecord*> expected = pointers;
        const CallComparison plain = ComparisonForSort(idSort);
        std::stable_sort(expected.begin(), expected.end(),
                         [plain](const CallRecord* a, const CallRecord* b) { return plain(*a, *b) < 0; });
        const std::vector<uint32_t> order = SortedOrder(idSort, pointers);
        ASSERT_EQ(order.size(), pointers.size());
        std::vector<CallRecord*> got;
        for (uint32_t at : order)
            got.push_back(pointers[at]);
        ASSERT_EQ(got, expected);
    }
    EXPECT_TRUE(SortedOrder(kSortNumber, {}).empty());
    for (CallRecord& c : calls)
        ReleaseCallRecordTexts(c);
}

TEST(SortRanks, NoCallsAndOneCall)
{
    EXPECT_EQ(RankCallsForSort(kSortName, {}), CompareSortRank);
    std::vector<CallRecord> calls = makeCalls(1);
    CallRecord* only = &calls[0];
    EXPECT_EQ(RankCallsForSort(kSortName, std::span<CallRecord* const>(&only, 1)), CompareSortRank);
    EXPECT_EQ(calls[0].ulSortRank, 0u);
    ReleaseCallRecordTexts(calls[0]);
}
