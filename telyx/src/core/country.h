// Country formats: the user's date order, separators and clock, taken once per run from the
// locale (LC_TIME), and the date and time helpers every window uses to show dates, times and
// durations with them. Day numbers are Julian Day Numbers of Gregorian dates.
#pragma once

#include <kxwinutl/types.h>

#include <QString>

namespace telyx {

struct CountrySettings {
    int fsDateFmt = 0; // 0 month-day-year, 1 day-month-year, 2 year-month-day
    QString szDateSeparator = QStringLiteral("-");
    QString szTimeSeparator = QStringLiteral(":");
    int fsTimeFmt = 1; // 0 the 12-hour clock, otherwise the 24-hour clock
};

// The settings every helper uses: loaded from the locale at the first call, then kept.
const CountrySettings& QueryCountrySettings();

// Replaces the settings in use (tests, and programs that know better than the locale).
void SetCountrySettings(const CountrySettings& settings);

// Settings from a locale's date and time formats in strftime form ("%m/%d/%y", "%I:%M:%S %p").
// A format it cannot read keeps the defaults above for its part.
CountrySettings CountrySettingsFromFormats(const char* dateFormat, const char* timeFormat);

// Settings of a named locale ("" = the one the environment selects); the defaults above when
// the locale is not installed.
CountrySettings CountrySettingsFromLocale(const char* localeName);

// The Julian Day Number of a Gregorian date, or -1 when the month is not 1-12, the day is 0 or
// past the month's end, or the date is before 15 October 1582.
long DateToDayNumber(int month, int day, int year);

// The date of a day number; false for day numbers before 2299161 (15 October 1582).
bool DayNumberToDate(long dayNumber, int& month, int& day, int& year);

// Texts for dialog fields, in the country's formats (at most 31 characters):
// FormatDate: "%2u" "%02u" "%02u" in the country's order with its date separator
//   (month-day-year with "-": 5 March 1996 gives " 3-05-1996").
// FormatTime: hour and minute; with the 12-hour clock the hour is 12 for 0 and 12 and less
//   twelve after noon, and 'a' or 'p' follows ("3:05p").
// FormatDuration: end time of day less start time of day (24 hours added when the end is
//   earlier), as hours, minutes and seconds ("0:00:40"); the dates are not used.
// FormatFilterDate: as FormatDate; empty when the year is 0.
QString FormatDate(const DATETIME& dateTime);
QString FormatTime(const DATETIME& dateTime);
QString FormatDuration(const DATETIME& start, const DATETIME& end);
QString FormatFilterDate(int day, int month, int year);

} // namespace telyx
