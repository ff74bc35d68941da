// Country formats read from locale formats, day numbers, and the texts of dates, times and
// durations in each country format.
#include "core/clock.h"
#include "core/country.h"

#include <gtest/gtest.h>

using namespace telyx;

namespace {

CountrySettings country(int dateFormat, const char* dateSeparator, int timeFormat, const char* timeSeparator)
{
    CountrySettings settings;
    settings.fsDateFmt = dateFormat;
    settings.szDateSeparator = QString::fromUtf8(dateSeparator);
    settings.fsTimeFmt = timeFormat;
    settings.szTimeSeparator = QString::fromUtf8(timeSeparator);
    return settings;
}

class CountryFormatTest : public ::testing::Test {
protected:
    ~CountryFormatTest() override { SetCountrySettings(CountrySettings{}); }
};

} // namespace

TEST(CountrySettingsTest, ReadsOrderSeparatorsAndClockFromLocaleFormats)
{
    struct Case {
        const char* date;
        const char* time;
        int order;
        const char* dateSeparator;
        int clock;
        const char* timeSeparator;
    };
    const Case cases[] = {
        {"%m/%d/%y", "%r", 0, "/", 0, ":"},       // en_US
        {"%d/%m/%y", "%T", 1, "/", 1, ":"},       // en_GB
        {"%d.%m.%Y", "%T", 1, ".", 1, ":"},       // de_DE
        {"%Y-%m-%d", "%H.%M.%S", 2, "-", 1, "."}, // sv_SE, fi_FI time
        {"%F", "%R", 2, "-", 1, ":"},
        {"%D", "%l:%M:%S %p", 0, "/", 0, ":"},
        {"%Y年%m月%d日", "%H时%M分%S秒", 2, "年", 1, "时"},
        {"%d. %m. %Y", "%k:%M", 1, ".", 1, ":"},
        {"%e-%b-%Y", "%I:%M %p", 1, "-", 0, ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        const CountrySettings s = CountrySettingsFromFormats(c.date, c.time);
        EXPECT_EQ(s.fsDateFmt, c.order);
        EXPECT_EQ(s.szDateSeparator.toStdString(), c.dateSeparator);
        EXPECT_EQ(s.fsTimeFmt, c.clock);
        EXPECT_EQ(s.szTimeSeparator.toStdString(), c.timeSeparator);
    }
}

TEST(CountrySettingsTest, UnreadableFormatsAndMissingLocalesGiveTheDefaults)
{
    for (const CountrySettings& s : {CountrySettingsFromFormats("%a", "nothing"), CountrySettingsFromFormats("", ""),
                                     CountrySettingsFromLocale("xx_NOWHERE.UTF-8")}) {
        EXPECT_EQ(s.fsDateFmt, 0);
        EXPECT_EQ(s.szDateSeparator.toStdString(), "-");
        EXPECT_EQ(s.fsTimeFmt, 1);
        EXPECT_EQ(s.szTimeSeparator.toStdString(), ":");
    }
    const CountrySettings posix = CountrySettingsFromLocale("C");
    EXPECT_EQ(posix.fsDateFmt, 0);
    EXPECT_EQ(posix.szDateSeparator.toStdString(), "/");
    EXPECT_EQ(posix.fsTimeFmt, 1);
}

TEST(DayNumberTest, ValidatesGregorianDates)
{
    struct Case {
        int month, day, year;
        long dayNumber;
    };
    const Case cases[] = {
        {1, 1, 2000, 2451545},   {2, 29, 2000, 2451604}, {2, 29, 1900, -1},       {10, 14, 1582, -1},
        {10, 15, 1582, 2299161}, {2, 29, 1996, 2450143}, {2, 29, 1997, -1},       {2, 28, 1997, 2450508},
        {12, 31, 9999, 5373484}, {0, 1, 2000, -1},       {13, 1, 2000, -1},       {4, 31, 2000, -1},
        {4, 0, 2000, -1},        {1, 1, 0, -1},          {12, 31, 1969, 2440587},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(DateToDayNumber(c.month, c.day, c.year), c.dayNumber);
    }
}

TEST(DayNumberTest, DayNumberToDateIsTheExactInverse)
{
    int month = 0, day = 0, year = 0;
    EXPECT_FALSE(DayNumberToDate(2299160, month, day, year));
    long expected = 2299161;
    for (int y = 1582; y <= 2450; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const long n = DateToDayNumber(m, d, y);
                if (n == -1)
                    continue;
                ASSERT_EQ(n, expected) << y << "-" << m << "-" << d;
                ASSERT_TRUE(DayNumberToDate(n, month, day, year));
                ASSERT_EQ(std::make_tuple(year, month, day), std::make_tuple(y, m, d));
                ++expected;
            }
        }
    }
}

TEST_F(CountryFormatTest, DatesInEachOrder)
{
    const DATETIME date = MakeDateTime(1996, 3, 5, 15, 5, 0);
    SetCountrySettings(country(0, "-", 1, ":"));
    EXPECT_EQ(FormatDate(date).toStdString(), " 3-05-1996");
    SetCountrySettings(country(1, ".", 1, ":"));
    EXPECT_EQ(FormatDate(date).toStdString(), " 5.03.1996");
    SetCountrySettings(country(2, "/", 1, ":"));
    EXPECT_EQ(FormatDate(date).toStdString(), "1996/03/05");
    SetCountrySettings(country(7, "-", 1, ":")); // unknown orders read as month-day-year
    EXPECT_EQ(FormatDate(MakeDateTime(2024, 12, 31, 0, 0, 0)).toStdString(), "12-31-2024");
    EXPECT_EQ(FormatFilterDate(5, 3, 1996).toStdString(), " 3-05-1996");
    EXPECT_EQ(FormatFilterDate(5, 3, 0).toStdString(), "");
}

TEST_F(CountryFormatTest, TimesOnBothClocks)
{
    struct Case {
        int hour, minute;
        const char* twelve;
        const char* twentyFour;
    };
    const Case cases[] = {
        {0, 30, "12:30a", "0:30"}, {12, 30, "12:30p", "12:30"}, {15, 5, "3:05p", "15:05"},
        {1, 0, "1:00a", "1:00"},   {11, 59, "11:59a", "11:59"}, {23, 59, "11:59p", "23:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twentyFour);
        const DATETIME t = MakeDateTime(2000, 1, 1, c.hour, c.minute, 45);
        SetCountrySettings(country(0, "-", 0, ":"));
        EXPECT_EQ(FormatTime(t).toStdString(), c.twelve);
        SetCountrySettings(country(0, "-", 1, ":"));
        EXPECT_EQ(FormatTime(t).toStdString(), c.twentyFour);
    }
    SetCountrySettings(country(0, "-", 1, "."));
    EXPECT_EQ(FormatTime(MakeDateTime(2000, 1, 1, 9, 7, 0)).toStdString(), "9.07");
}

TEST_F(CountryFormatTest, DurationsBorrowAndWrapAtMidnight)
{
    SetCountrySettings(country(0, "-", 0, ":"));
    EXPECT_EQ(FormatDuration(MakeDateTime(1996, 3, 5, 9, 59, 30), MakeDateTime(1996, 3, 5, 10, 0, 10)).toStdString(),
              "0:00:40");
    EXPECT_EQ(FormatDuration(MakeDateTime(1996, 3, 5, 23, 59, 50), MakeDateTime(1996, 3, 6, 0, 0, 20)).toStdString(),
              "0:00:30");
    EXPECT_EQ(FormatDuration(MakeDateTime(1996, 3, 5, 8, 0, 0), MakeDateTime(1996, 3, 5, 8, 0, 0)).toStdString(),
              "0:00:00");
    EXPECT_EQ(FormatDuration(MakeDateTime(1996, 3, 5, 8, 0, 1), MakeDateTime(1996, 3, 5, 8, 0, 0)).toStdString(),
              "23:59:59");
    SetCountrySettings(country(0, "-", 1, "."));
    EXPECT_EQ(FormatDuration(MakeDateTime(1996, 3, 5, 1, 2, 3), MakeDateTime(1996, 3, 5, 13, 22, 33)).toStdString(),
              "12.20.30");
}
