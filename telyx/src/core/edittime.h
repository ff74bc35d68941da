// Correcting the date, start time and duration of a call: reading the three texts the user
// typed in the country's formats and moving the call's start and end to match.
//
// Date: three numbers separated by blanks, slashes or hyphens, in the country's date order,
// the year in full. Time: hour and minute separated by a colon or blanks; with the 12-hour
// clock the minute ends in 'a' or 'p'. Duration: hours, minutes and seconds separated by
// colons or blanks. The end is the new start plus the duration, carried across midnight and
// into the following days, months and years.
#pragma once

#include <kxwinutl/types.h>

#include <QStringView>
#include <optional>

namespace telyx {

// The country's date order, as the platform's country information numbers it.
enum class DateOrder { MonthDayYear = 0, DayMonthYear = 1, YearMonthDay = 2 };

// Any value other than 1 or 2 reads as month-day-year.
DateOrder dateOrderFromFormat(int fsDateFmt);

struct CalendarDate {
    int day;
    int month;
    int year;
};

struct ClockTime {
    int hour;   // 0-23
    int minute; // 0-59
};

struct CallDuration {
    int hours;
    int minutes;
    int seconds;
};

// Longest date text read; the rest is ignored.
inline constexpr int kDateTextMax = 63;

// Each component of a duration must fit the record's one-byte fields.
inline constexpr int kDurationComponentMax = 255;

// Years with more than four digits do not fit the log line.
inline constexpr int kYearMax = 9999;

std::optional<CalendarDate> ParseCallDate(QStringView text, DateOrder order);
std::optional<ClockTime> ParseCallTime(QStringView text, bool twentyFourHourClock);
std::optional<CallDuration> ParseCallDuration(QStringView text);

// The end of a call that starts at start (its seconds taken as they are) and lasts duration;
// fails when the end date falls after the last year a log line can hold.
std::optional<DATETIME> CallEnd(const DATETIME& start, const CallDuration& duration);

// Which of the three texts was refused, if any.
enum class CallTimeField { None, Date, Time, Duration };

struct CallTimeFormat {
    DateOrder order;
    bool twentyFourHourClock;
};

// Checks the date, then the time, then the duration, stopping at the first refused text, in
// which case both records are left as they were. Otherwise dtStart gets the new date, hour and
// minute with second 0 (its other fields stay) and dtEnd the end time and date.
CallTimeField EditCallTime(DATETIME& dtStart, DATETIME& dtEnd, QStringView dateText, QStringView timeText,
                           QStringView durationText, const CallTimeFormat& format);

} // namespace telyx
