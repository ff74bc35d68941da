// The sort keys the records carry must order calls exactly as comparing their texts does: the
// report's name and number orders are checked against the comparison on the texts alone, on
// texts made to trip the keys (shared starts, eight-character texts, letter case, letters that
// fold outside ASCII, empty texts, records whose keys were never set).
#include "core/calllog.h"
#include "core/calllog_sortkey.h"
#include "core/report_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace telyx;

namespace {

// Texts chosen around the key's edges; the generator below combines them.
const std::vector<std::string> kTexts = {
    "",
    "a",
    "A",
    "ab",
    "aB",
    "abcdefg",
    "ABCDEFG",
    "abcdefgh",
    "ABCDEFGH",
    "abcdefghi",
    "abcdefghI",
    "abcdefgh ",
    "abcdefg\x7f",
    "abc",
    "abc ",
    "abc!",
    "abc@",
    "abc[",
    "abc_",
    "abc`",
    "abc{",
    "abc~",
    "555-1234",
    "555-12345",
    "555-1234 ",
    "555 1234",
    "0171 555 0101",
    "0171 555 0102",
    "+44 20 7946 0000",
    "+44 20 7946 0001",
    "Zoë",
    "ZOË",
    "Zoe",
    "Zoëa",
    "Zo",
    "zoz",
    "Ärger",
    "ärger",
    "Arger",
    "Müller",
    "MÜLLER",
    "Mueller",
    "Mu\xcc\x88ller", // u with a combining diaeresis
    "\xe2\x84\xaa"
    "elvin", // KELVIN SIGN folds to k
    "kelvin",
    "Kelvin",
    "\xc5\xbf"
    "tar", // LONG S folds to s
    "star",
    "Star",
    "\xf0\x9f\x93\x9e phone", // a character outside the basic plane
    "\xef\xbc\xa1"
    "bc", // FULLWIDTH A
    "abcdefg\xc3\xa9",
    "abcdefgh\xc3\xa9",
    "\xc3\xa9",
    "\xc3\x89",
};

struct TestCall {
    CallRecord r{};
    explicit TestCall(const std::string& number, const std::string& name, int day, int hour)
    {
        r.date = CDATE{uint8_t(day), 1, 2024};
        r.timeStart = CTIME{uint8_t(hour), 0, 0, 0};
        SetCallRecordTexts(r, number, name, "");
    }
    ~TestCall() { ReleaseCallRecordTexts(r); }
};

// The orders as the texts alone give them.
int byNameTexts(const CallRecord& a, const CallRecord& b)
{
    const int n = CompareTextsIgnoringCase(a.pszName, b.pszName);
    return n ? n : CompareDateTime(a, b);
}

int byNumberTexts(const CallRecord& a, const CallRecord& b)
{
    const int n = CompareTextsIgnoringCase(a.pszNumber, b.pszNumber);
    return n ? n : byNameTexts(a, b);
}

int sign(int v) { return (v > 0) - (v < 0); }

class SortKeyOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::mt19937 random(1996);
        const auto pick = [&] { return kTexts[random() % kTexts.size()]; };
        // Every text once as number and as name, then random pairs; few days and hours, so
        // that many calls tie on both texts and go on to the date and time, or tie entirely.
        for (const std::string& text : kTexts) {
            calls.push_back(std::make_unique<TestCall>(text, pick(), 1, 9));
            calls.push_back(std::make_unique<TestCall>(pick(), text, 1, 9));
        }
        for (int i = 0; i < 600; ++i)
            calls.push_back(std::make_unique<TestCall>(pick(), pick(), 1 + int(random() % 2), int(random() % 2)));
        // A record whose texts were set by hand has no keys: the texts decide.
        bare.pszNumber = const_cast<char*>("555-1234");
        bare.pszName = const_cast<char*>("abcdefgh");
        bare.date = CDATE{1, 1, 2024};
        for (const auto& c : calls)
            order.push_back(&c->r);
        order.push_back(&bare);
        std::shuffle(order.begin(), order.end(), random);
    }

    std::vector<std::unique_ptr<TestCall>> calls;
    CallRecord bare{};
    std::vector<const CallRecord*> order;
};

} // namespace

TEST_F(SortKeyOrder, EveryPairComparesAsItsTextsDo)
{
    for (const CallRecord* a : order) {
        for (const CallRecord* b : order) {
            SCOPED_TRACE(std::string(a->pszNumber) + " / " + a->pszName + " against " + b->pszNumber + " / " +
                         b->pszName);
            ASSERT_EQ(sign(CompareName(*a, *b)), sign(byNameTexts(*a, *b)));
            ASSERT_EQ(sign(CompareNumber(*a, *b)), sign(byNumberTexts(*a, *b)));
        }
    }
}

TEST_F(SortKeyOrder, StableSortsGiveTheSameOrderAsTheTexts)
{
    const auto sorted = [this](auto compare) {
        std::vector<const CallRecord*> v = order;
        std::stable_sort(v.begin(), v.end(),
                         [&](const CallRecord* x, const CallRecord* y) { return compare(*x, *y) < 0; });
        return v;
    };
    EXPECT_EQ(sorted(CompareNumber), sorted(byNumberTexts));
    EXPECT_EQ(sorted(CompareName), sorted(byNameTexts));
}

TEST(SortKey, DecidesOnlyWhatItHolds)
{
    struct Case {
        const char* a;
        const char* b;
        int expected; // -1, 0, 1 or kKeysUndecided
    } cases[] = {
        {"abc", "ABC", 0},
        {"abc", "abd", -1},
        {"", "a", -1},
        {"abcdefg", "ABCDEFG", 0},                  // seven characters and the end: whole
        {"abcdefgh", "ABCDEFGH", kKeysUndecided},   // eight: the end is not in the key
        {"abcdefgh1", "abcdefgh2", kKeysUndecided}, // differ after the key
        {"abcdefg", "abcdefgh", -1},
        {"Zoë", "Zoe", kKeysUndecided}, // differ where one is not ASCII
        {"Zoë", "Zp", -1},              // differ before it
        {"[", "a", -1},                 // '[' lies between 'Z' and 'a'; case folding puts it before 'a'
        {"_", "A", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CompareTextSortKeys(TextSortKey(c.a), TextSortKey(c.b)), c.expected);
        const int reverse = c.expected == kKeysUndecided ? kKeysUndecided : -c.expected;
        EXPECT_EQ(CompareTextSortKeys(TextSortKey(c.b), TextSortKey(c.a)), reverse);
    }
    EXPECT_EQ(CompareTextSortKeys(0, TextSortKey("a")), kKeysUndecided);
    EXPECT_NE(TextSortKey(""), 0u);
}
