#include "core/clock.h"
#include "core/report_options.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace telyx;

namespace {

struct OwnedCall {
    CallRecord r{};
    OwnedCall(int y, int mo, int d, int h, int mi, const char* name, const char* number, uint32_t log = kInboundLog,
              bool callback = false, const char* note = "")
    {
        r.date = CDATE{uint8_t(d), uint8_t(mo), uint16_t(y)};
        r.timeStart = CTIME{uint8_t(h), uint8_t(mi), 0, 0};
        r.timeEnd = r.timeStart;
        r.iLog = log;
        r.pszDirection = log == kInboundLog ? "i" : "o";
        SetCallRecordTexts(r, number, name, note);
        SetCallRecordCallback(r, callback);
    }
    ~OwnedCall() { ReleaseCallRecordTexts(r); }
    OwnedCall(const OwnedCall&) = delete;
};

const DATETIME kToday = MakeDateTime(2026, 12, 16, 10, 0, 0);

CountrySettings country(int order)
{
    CountrySettings c;
    c.fsDateFmt = order;
    return c;
}

std::string show(const std::optional<CDATE>& d)
{
    if (!d)
        return "invalid";
    return std::to_string(d->year) + "-" + std::to_string(d->month) + "-" + std::to_string(d->day);
}

TEST(ParseFilterDate, TypedFormsTakeMissingPartsFromToday)
{
    struct Case {
        const char* text;
        DateField field;
        int order;
        const char* expected;
    } cases[] = {
        {"", DateField::From, 0, "0-0-0"},
        {" -/ ", DateField::From, 0, "0-0-0"},
        {"5", DateField::From, 0, "2026-12-5"},
        {"mar", DateField::From, 0, "2026-3-1"},
        {"MAR", DateField::Thru, 0, "2026-3-31"},
        {"feb", DateField::Thru, 0, "2026-2-28"},
        {"5 jan", DateField::From, 0, "2026-1-5"},
        {"jan 5", DateField::From, 1, "2026-1-5"},
        {"1/2", DateField::From, 0, "2026-1-2"},
        {"1/2", DateField::From, 1, "2026-2-1"},
        {"1/2", DateField::From, 2, "2026-1-2"},
        {"1/2/96", DateField::From, 0, "1996-1-2"},
        {"1.2.96", DateField::From, 1, "1996-2-1"},
        {"2024-02-29", DateField::From, 2, "2024-2-29"},
        {"march", DateField::From, 0, "invalid"},
        {"jan feb", DateField::From, 0, "invalid"},
        {"1 2 jan", DateField::From, 0, "invalid"},
        {"2/30/2025", DateField::From, 0, "invalid"},
        {"13/1/2025", DateField::From, 0, "invalid"},
        {"99999999999", DateField::From, 0, "invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(ParseFilterDate(QString::fromUtf8(c.text), c.field, kToday, country(c.order))), c.expected);
    }
    const DATETIME leapYear = MakeDateTime(2024, 6, 1, 0, 0, 0);
    EXPECT_EQ(show(ParseFilterDate(u"feb", DateField::Thru, leapYear, country(0))), "2024-2-29");
}

TEST(ContainsText, FindsTextAnywhereIgnoringCaseNonAsciiToo)
{
    for (const char* name : {"Banana", "Dana", "ANA", "Havana Joe"})
        EXPECT_TRUE(ContainsText(QString::fromUtf8(name), u"ana")) << name;
    // "ana" is not a substring of these: a search never matches letters that are not adjacent.
    for (const char* name : {"Anna", "Joanna"})
        EXPECT_FALSE(ContainsText(QString::fromUtf8(name), u"ana")) << name;
    EXPECT_TRUE(ContainsText(u"Maaab", u"aab"));
    EXPECT_TRUE(ContainsText(QString::fromUtf8("Ärger Öl"), QString::fromUtf8("äRGER ö")));
    EXPECT_FALSE(ContainsText(u"An", u"ana"));
    EXPECT_FALSE(ContainsText(u"", u"a"));
    EXPECT_FALSE(ContainsText(u"a", u""));
}

TEST(IsCallVisible, EachRuleRejectsWhatItShould)
{
    OwnedCall in(2026, 3, 10, 9, 0, "Anna", "555", kInboundLog, true);
    OwnedCall out(2026, 2, 28, 9, 0, "Bob", "777", kOutboundLog, false, "about the offer");
    OwnedCall yesterday(2026, 12, 15, 23, 59, "Eve", "1", kInboundLog);
    OwnedCall today(2026, 12, 16, 0, 1, "Eve", "1", kInboundLog);

    ReportOptions o;
    EXPECT_TRUE(IsCallVisible(in.r, o, kToday));
    in.r.fDeleted = 1;
    EXPECT_FALSE(IsCallVisible(in.r, o, kToday));
    in.r.fDeleted = 0;

    o.idMerge = kMergeInbound;
    EXPECT_TRUE(IsCallVisible(in.r, o, kToday));
    EXPECT_FALSE(IsCallVisible(out.r, o, kToday));
    o.idMerge = kMergeOutbound;
    EXPECT_FALSE(IsCallVisible(in.r, o, kToday));
    o.idMerge = kMergeBoth;

    o.idDateFilter = kDatesRange;
    o.dateFrom = *ParseFilterDate(u"mar", DateField::From, kToday, country(0));
    o.dateThru = *ParseFilterDate(u"mar", DateField::Thru, kToday, country(0));
    EXPECT_TRUE(IsCallVisible(in.r, o, kToday));
    EXPECT_FALSE(IsCallVisible(out.r, o, kToday));
    o.dateFrom = CDATE{};
    EXPECT_TRUE(IsCallVisible(out.r, o, kToday)) << "year 0 is no lower bound";

    o.idDateFilter = kDatesToday;
    EXPECT_TRUE(IsCallVisible(today.r, o, kToday));
    EXPECT_FALSE(IsCallVisible(yesterday.r, o, kToday));
    o.idDateFilter = kDatesAll;

    o.idCallFilter = kCallsCallback;
    EXPECT_TRUE(IsCallVisible(in.r, o, kToday));
    EXPECT_FALSE(IsCallVisible(out.r, o, kToday));
    o.idCallFilter = kCallsCompleted;
    EXPECT_FALSE(IsCallVisible(in.r, o, kToday));
    EXPECT_TRUE(IsCallVisible(out.r, o, kToday));
    o.idCallFilter = kCallsAll;

    SetSearchText(o.szSearchNote, "OFFER");
    EXPECT_TRUE(IsCallVisible(out.r, o, kToday));
    EXPECT_FALSE(IsCallVisible(in.r, o, kToday));
}

TEST(Comparisons, NumberThenNameThenDateTime)
{
    OwnedCall a(2026, 1, 2, 10, 0, "bob", "555");
    OwnedCall b(2026, 1, 1, 10, 0, "Carl", "555");
    OwnedCall c(2026, 1, 1, 9, 0, "Bob", "555");
    OwnedCall d(2026, 1, 1, 9, 0, "Adam", "444");
    std::vector<const CallRecord*> calls{&a.r, &b.r, &c.r, &d.r};
    std::stable_sort(calls.begin(), calls.end(),
                     [](const CallRecord* x, const CallRecord* y) { return CompareNumber(*x, *y) < 0; });
    std::vector<std::string> order;
    for (const CallRecord* r : calls)
        order.push_back(std::string(r->pszName) + "@" + std::to_string(r->date.day));
    EXPECT_EQ(order, (std::vector<std::string>{"Adam@1", "Bob@1", "bob@2", "Carl@1"}));
    EXPECT_EQ(CompareDateTime(c.r, d.r), 0);
    EXPECT_LT(CompareTextsIgnoringCase("äpfel", "ÄPFEL zwei"), 0);
    EXPECT_EQ(CompareTextsIgnoringCase("ÄPFEL", "äpfel"), 0);
}

TEST(ReportOptionsBlock, RoundTripsAndDefaultsMatchTheProfile)
{
    const ReportOptions dflt = ReportOptionsFromBlock(DefaultReportOptionsBlock());
    EXPECT_EQ(dflt.idMerge, kMergeBoth);
    EXPECT_EQ(dflt.idSort, kSortDateTime);
    EXPECT_EQ(dflt.idDateFilter, kDatesAll);
    EXPECT_EQ(dflt.idCallFilter, kCallsAll);

    ReportOptions o;
    o.idMerge = kMergeInbound;
    o.idSort = kSortNumber;
    o.idDateFilter = kDatesRange;
    o.dateFrom = CDATE{5, 1, 2026};
    o.dateThru = CDATE{31, 12, 2026};
    SetSearchText(o.szSearchName, QString(40, QChar(u'é')));
    SetSearchText(o.szSearchNumber, "555");
    const ReportOptionsBlock block = ReportOptionsToBlock(o);
    EXPECT_EQ(block[16], 5);
    EXPECT_EQ(block[18] | block[19] << 8, 2026);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[57])), "555");
    const ReportOptions back = ReportOptionsFromBlock(block);
    EXPECT_EQ(back.idSort, kSortNumber);
    EXPECT_EQ(back.dateThru.day, 31);
    EXPECT_EQ(QString::fromUtf8(back.szSearchName), QString(16, QChar(u'é'))) << "cut to whole characters";
}

TEST(OptionsChanged, SortAloneIsNoChangeAndDatesCountOnlyWithRange)
{
    ReportOptions copy;
    ReportOptions now = copy;
    now.idSort = kSortName;
    EXPECT_FALSE(OptionsChanged(copy, now));
    now.dateFrom = CDATE{1, 1, 2026};
    EXPECT_FALSE(OptionsChanged(copy, now));
    now.idDateFilter = kDatesRange;
    copy.idDateFilter = kDatesRange;
    EXPECT_TRUE(OptionsChanged(copy, now));
    now = copy;
    SetSearchText(now.szSearchNote, "x");
    EXPECT_TRUE(OptionsChanged(copy, now));
}

} // namespace

// The report's text comparison against the plain rule it stands for: both texts decoded and
// compared by Qt without regard to case. Texts of up to three pieces from ASCII in both cases,
// letters outside ASCII in both cases (two- and three-byte forms), the same letter spelled
// differently, and bytes that are not UTF-8, every pair of them.
TEST(ReportTextComparison, AgreesWithQtsComparisonOfTheWholeTexts)
{
    const std::vector<std::string> pieces = {
        "a",    "B",    "b", "z", "\xC3\xA4", "\xC3\x84", "\xC3\xA9", "\xE1\xBA\x9E", "\xC3\x9F", "\xE2\x82\xAC",
        "\xC3", "\xA9", "-", "1"};
    std::vector<std::string> texts = {""};
    for (const std::string& p : pieces) {
        texts.push_back(p);
        for (const std::string& q : pieces) {
            texts.push_back(p + q);
            for (const char* r : {"a", "\xC3\xB6", "\xC3\x96"})
                texts.push_back(p + q + r);
        }
    }
    const auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const std::string& x : texts)
        for (const std::string& y : texts) {
            const int expected =
                sign(QString::compare(QString::fromUtf8(x), QString::fromUtf8(y), Qt::CaseInsensitive));
            ASSERT_EQ(CompareTextsIgnoringCase(x.c_str(), y.c_str()), expected) << '"' << x << "\" \"" << y << '"';
        }
}
