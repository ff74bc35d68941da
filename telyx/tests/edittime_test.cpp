// Reading the Edit Call Time texts in every date order and both clocks, and carrying the end
// of a call across midnight, month and year ends.
#include "core/edittime.h"

#include "core/clock.h"

#include <QString>
#include <gtest/gtest.h>

using namespace telyx;

namespace {

std::string show(const std::optional<CalendarDate>& date)
{
    if (!date)
        return "refused";
    return std::to_string(date->year) + "-" + std::to_string(date->month) + "-" + std::to_string(date->day);
}

std::string show(const std::optional<ClockTime>& time)
{
    if (!time)
        return "refused";
    return std::to_string(time->hour) + ":" + std::to_string(time->minute);
}

std::string show(const std::optional<CallDuration>& d)
{
    if (!d)
        return "refused";
    return std::to_string(d->hours) + ":" + std::to_string(d->minutes) + ":" + std::to_string(d->seconds);
}

std::string show(const DATETIME& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hours, t.minutes,
                  t.seconds);
    return text;
}

} // namespace

TEST(ParseCallDate, ReadsTheCountrysOrder)
{
    struct Case {
        const char* text;
        DateOrder order;
        const char* expected;
    };
    const Case cases[] = {
        {"12/31/1996", DateOrder::MonthDayYear, "1996-12-31"},
        {"12-31-1996", DateOrder::MonthDayYear, "1996-12-31"},
        {" 12  31 1996", DateOrder::MonthDayYear, "1996-12-31"},
        {"31/12/1996", DateOrder::DayMonthYear, "1996-12-31"},
        {"1996-12-31", DateOrder::YearMonthDay, "1996-12-31"},
        {"3/4/2001", DateOrder::MonthDayYear, "2001-3-4"},
        {"3/4/2001", DateOrder::DayMonthYear, "2001-4-3"},
        {"12/31/1996 and more", DateOrder::MonthDayYear, "1996-12-31"}, // three tokens used
        {"2/29/2000", DateOrder::MonthDayYear, "2000-2-29"},
        {"2/29/1900", DateOrder::MonthDayYear, "refused"},
        {"12/31/96", DateOrder::MonthDayYear, "refused"}, // the year 96 is before 1582
        {"10/14/1582", DateOrder::MonthDayYear, "refused"},
        {"10/15/1582", DateOrder::MonthDayYear, "1582-10-15"},
        {"31/12/1996", DateOrder::MonthDayYear, "refused"},
        {"12/31", DateOrder::MonthDayYear, "refused"},
        {"", DateOrder::MonthDayYear, "refused"},
        {"12.31.1996", DateOrder::MonthDayYear, "refused"},
        {"1/1/10000", DateOrder::MonthDayYear, "refused"}, // does not fit the log's four places
        {"12/31/99999999999999", DateOrder::MonthDayYear, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(ParseCallDate(QString::fromUtf8(c.text), c.order)), c.expected);
    }
}

TEST(ParseCallDate, ReadsOnlyTheFirstSixtyThreeCharacters)
{
    const QString padded = QString(60, u' ') + "12/31/1996";
    EXPECT_EQ(show(ParseCallDate(padded, DateOrder::MonthDayYear)), "refused");
    EXPECT_EQ(show(ParseCallDate(QString(50, u' ') + "12/31/1996", DateOrder::MonthDayYear)), "1996-12-31");
}

TEST(DateOrder, UnknownFormatsReadAsMonthDayYear)
{
    EXPECT_EQ(dateOrderFromFormat(0), DateOrder::MonthDayYear);
    EXPECT_EQ(dateOrderFromFormat(1), DateOrder::DayMonthYear);
    EXPECT_EQ(dateOrderFromFormat(2), DateOrder::YearMonthDay);
    EXPECT_EQ(dateOrderFromFormat(7), DateOrder::MonthDayYear);
}

TEST(ParseCallTime, TwentyFourHourClock)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"23:59", "23:59"}, {"0:00", "0:0"},      {"24:00", "refused"}, {"12 30", "12:30"},  {"23", "refused"},
        {"", "refused"},    {"11:60", "refused"}, {"-1:30", "refused"}, {"11:59p", "11:59"}, {"7:05:30", "7:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(ParseCallTime(QString::fromUtf8(c.text), true)), c.expected);
    }
}

TEST(ParseCallTime, TwelveHourClock)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"11:59p", "23:59"},   {"11:59P", "23:59"},   {"12:00a", "0:0"},      {"12:30p", "12:30"},
        {"1:05A", "1:5"},      {"0:30a", "refused"},  {"13:00p", "refused"},  {"11:59", "refused"},
        {"11:-1p", "refused"}, {"11:60p", "refused"}, {"11 59 p", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(ParseCallTime(QString::fromUtf8(c.text), false)), c.expected);
    }
}

TEST(ParseCallDuration, NeedsThreeComponentsThatFitTheFields)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"0:02:00", "0:2:0"},           {"1 2 3", "1:2:3"},     {"0:02", "refused"},
        {"-1:00:00", "refused"},        {"0:-5:00", "refused"}, {"256:00:00", "refused"},
        {"255:255:255", "255:255:255"}, {"0:90:00", "0:90:0"},  {"", "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(show(ParseCallDuration(QString::fromUtf8(c.text))), c.expected);
    }
}

TEST(CallEnd, CarriesAcrossMidnightMonthAndYearEnds)
{
    struct Case {
        DATETIME start;
        CallDuration duration;
        const char* expected;
    };
    const Case cases[] = {
        {MakeDateTime(1996, 12, 31, 23, 59, 0), {0, 2, 0}, "1997-01-01 00:01:00"},
        {MakeDateTime(1996, 2, 28, 23, 0, 0), {2, 0, 0}, "1996-02-29 01:00:00"},
        {MakeDateTime(1997, 2, 28, 23, 0, 0), {2, 0, 0}, "1997-03-01 01:00:00"},
        {MakeDateTime(1996, 4, 30, 12, 0, 0), {36, 0, 0}, "1996-05-02 00:00:00"},
        {MakeDateTime(1996, 6, 1, 9, 59, 30), {0, 0, 40}, "1996-06-01 10:00:10"},
        {MakeDateTime(1996, 6, 1, 23, 59, 59), {255, 255, 255}, "1996-06-12 19:19:14"},
        {MakeDateTime(1996, 6, 1, 10, 0, 0), {0, 0, 0}, "1996-06-01 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(show(c.start));
        const auto end = CallEnd(c.start, c.duration);
        ASSERT_TRUE(end);
        EXPECT_EQ(show(*end), c.expected);
    }
    EXPECT_FALSE(CallEnd(MakeDateTime(9999, 12, 31, 23, 0, 0), {2, 0, 0})) << "year 10000";
}

TEST(EditCallTime, MovesStartAndEndAndKeepsTheOtherFields)
{
    DATETIME start = MakeDateTime(2024, 5, 6, 10, 11, 12);
    start.hundredths = 42;
    start.timezone = -60;
    DATETIME end = MakeDateTime(2024, 5, 6, 10, 20, 0);
    end.hundredths = 7;

    const CallTimeFormat twelveHourMdy{DateOrder::MonthDayYear, false};
    ASSERT_EQ(EditCallTime(start, end, u"12/31/1996", u"11:59p", u"0:02:00", twelveHourMdy), CallTimeField::None);
    EXPECT_EQ(show(start), "1996-12-31 23:59:00");
    EXPECT_EQ(show(end), "1997-01-01 00:01:00");
    EXPECT_EQ(start.hundredths, 42);
    EXPECT_EQ(start.timezone, -60);
    EXPECT_EQ(end.hundredths, 7);
}

TEST(EditCallTime, StopsAtTheFirstRefusedTextAndChangesNothing)
{
    struct Case {
        const char* date;
        const char* time;
        const char* duration;
        CallTimeField refused;
    };
    const Case cases[] = {
        {"1996-12-31", "25:00", "x", CallTimeField::Date}, // month-day-year country
        {"12/31/1996", "24:00", "x", CallTimeField::Time},
        {"12/31/1996", "23:59", "0:02", CallTimeField::Duration},
        {"12/31/1996", "23:59", "-1:00:00", CallTimeField::Duration},
        {"12/31/9999", "23:59", "0:02:00", CallTimeField::Duration},
    };
    const CallTimeFormat twentyFourHourMdy{DateOrder::MonthDayYear, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time + " " + c.duration);
        DATETIME start = MakeDateTime(2024, 5, 6, 10, 11, 12);
        DATETIME end = MakeDateTime(2024, 5, 6, 10, 20, 0);
        EXPECT_EQ(EditCallTime(start, end, QString::fromUtf8(c.date), QString::fromUtf8(c.time),
                               QString::fromUtf8(c.duration), twentyFourHourMdy),
                  c.refused);
        EXPECT_EQ(show(start), "2024-05-06 10:11:12");
        EXPECT_EQ(show(end), "2024-05-06 10:20:00");
    }
}
