// Day numbers and the country-formatted texts of dates, times and durations.
#include "core/country.h"

#include <cstdio>

namespace telyx {

namespace {

constexpr long kGregorianStart = 2299161; // 15 October 1582
constexpr long kDayNumberOffset = 1721060;
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

long floorDiv(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool isLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, long year) { return month == 2 && isLeapYear(year) ? 29 : kMonthDays[month - 1]; }

// The day number of the day before 1 January of the year.
long yearBase(long year)
{
    const long before = year - 1;
    return 365 * year + floorDiv(before, 4) - floorDiv(before, 100) + floorDiv(before, 400) + kDayNumberOffset;
}

QString formatNumbers(const char* format, unsigned a, const QString& separatorA, unsigned b, const QString& separatorB,
                      unsigned c)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, separatorA.toUtf8().constData(), b, separatorB.toUtf8().constData(), c);
    return QString::fromUtf8(text);
}

QString formatDateParts(int day, int month, int year)
{
    const CountrySettings& country = QueryCountrySettings();
    const QString& sep = country.szDateSeparator;
    const auto d = static_cast<unsigned>(day);
    const auto m = static_cast<unsigned>(month);
    const auto y = static_cast<unsigned>(year);
    switch (country.fsDateFmt) {
    case 1: return formatNumbers("%2u%s%02u%s%02u", d, sep, m, sep, y);
    case 2: return formatNumbers("%2u%s%02u%s%02u", y, sep, m, sep, d);
    default: return formatNumbers("%2u%s%02u%s%02u", m, sep, d, sep, y);
    }
}

} // namespace

long DateToDayNumber(int month, int day, int year)
{
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(month, year))
        return -1;
    long dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += daysInMonth(m, year);
    const long dayNumber = dayOfYear + yearBase(year);
    return dayNumber < kGregorianStart ? -1 : dayNumber;
}

bool DayNumberToDate(long dayNumber, int& month, int& day, int& year)
{
    if (dayNumber < kGregorianStart)
        return false;
    long y = static_cast<long>((dayNumber - kDayNumberOffset) / 365.2425);
    while (yearBase(y) >= dayNumber)
        --y;
    while (yearBase(y + 1) < dayNumber)
        ++y;
    long dayOfYear = dayNumber - yearBase(y);
    int m = 1;
    while (dayOfYear > daysInMonth(m, y)) {
        dayOfYear -= daysInMonth(m, y);
        ++m;
    }
    month = m;
    day = static_cast<int>(dayOfYear);
    year = static_cast<int>(y);
    return true;
}

QString FormatDate(const DATETIME& dateTime) { return formatDateParts(dateTime.day, dateTime.month, dateTime.year); }

QString FormatFilterDate(int day, int month, int year)
{
    return year == 0 ? QString() : formatDateParts(day, month, year);
}

QString FormatTime(const DATETIME& dateTime)
{
    const CountrySettings& country = QueryCountrySettings();
    unsigned hour = dateTime.hours;
    QString suffix;
    if (country.fsTimeFmt == 0) {
        suffix = hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
        if (hour == 0)
            hour = 12;
        else if (hour > 12)
            hour -= 12;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u%s%02u", hour, country.szTimeSeparator.toUtf8().constData(),
                  static_cast<unsigned>(dateTime.minutes));
    return QString::fromUtf8(text) + suffix;
}

QString FormatDuration(const DATETIME& start, const DATETIME& end)
{
    const long startSeconds = start.hours * 3600L + start.minutes * 60L + start.seconds;
    long seconds = end.hours * 3600L + end.minutes * 60L + end.seconds - startSeconds;
    if (seconds < 0)
        seconds += 24 * 3600L;
    const QString& sep = QueryCountrySettings().szTimeSeparator;
    return formatNumbers("%u%s%02u%s%02u", static_cast<unsigned>(seconds / 3600), sep,
                         static_cast<unsigned>(seconds / 60 % 60), sep, static_cast<unsigned>(seconds % 60));
}

} // namespace telyx
