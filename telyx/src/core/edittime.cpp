// Reading the Edit Call Time texts and moving a call's start and end.
#include "core/edittime.h"

#include "core/country.h"

#include <QList>
#include <climits>

namespace telyx {

namespace {

QList<QStringView> tokens(QStringView text, QStringView separators)
{
    QList<QStringView> parts;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool separator = i == text.size() || separators.contains(text.at(i));
        if (separator && start >= 0) {
            parts.append(text.mid(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return parts;
}

// A decimal number read the way the C library's atoi reads one: leading white space, an
// optional sign, then digits up to the first other character (none gives 0). Values beyond
// the int range stop growing instead of overflowing.
int leadingNumber(QStringView token)
{
    qsizetype i = 0;
    while (i < token.size() && token.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < token.size() && (token.at(i) == u'+' || token.at(i) == u'-'))
        negative = token.at(i++) == u'-';
    long long value = 0;
    for (; i < token.size() && token.at(i) >= u'0' && token.at(i) <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (token.at(i).unicode() - u'0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

bool isValidCallDate(const CalendarDate& date)
{
    return date.year <= kYearMax && DateToDayNumber(date.month, date.day, date.year) != -1;
}

} // namespace

DateOrder dateOrderFromFormat(int fsDateFmt)
{
    switch (fsDateFmt) {
    case 1: return DateOrder::DayMonthYear;
    case 2: return DateOrder::YearMonthDay;
    default: return DateOrder::MonthDayYear;
    }
}

std::optional<CalendarDate> ParseCallDate(QStringView text, DateOrder order)
{
    const QList<QStringView> parts = tokens(text.left(kDateTextMax), u" /-");
    if (parts.size() < 3)
        return std::nullopt;
    const int first = leadingNumber(parts[0]);
    const int second = leadingNumber(parts[1]);
    const int third = leadingNumber(parts[2]);
    CalendarDate date{};
    switch (order) {
    case DateOrder::MonthDayYear: date = {second, first, third}; break;
    case DateOrder::DayMonthYear: date = {first, second, third}; break;
    case DateOrder::YearMonthDay: date = {third, second, first}; break;
    }
    if (!isValidCallDate(date))
        return std::nullopt;
    return date;
}

std::optional<ClockTime> ParseCallTime(QStringView text, bool twentyFourHourClock)
{
    const QList<QStringView> parts = tokens(text, u" :");
    if (parts.size() < 2)
        return std::nullopt;
    int hour = leadingNumber(parts[0]);
    const int minute = leadingNumber(parts[1]);
    if (!twentyFourHourClock) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        const QChar marker = parts[1].back().toLower();
        if (marker == u'p')
            hour = hour < 12 ? hour + 12 : hour;
        else if (marker == u'a')
            hour = hour == 12 ? 0 : hour;
        else
            return std::nullopt;
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return ClockTime{hour, minute};
}

std::optional<CallDuration> ParseCallDuration(QStringView text)
{
    const QList<QStringView> parts = tokens(text, u" :");
    if (parts.size() < 3)
        return std::nullopt;
    const CallDuration duration{leadingNumber(parts[0]), leadingNumber(parts[1]), leadingNumber(parts[2])};
    for (int component : {duration.hours, duration.minutes, duration.seconds})
        if (component < 0 || component > kDurationComponentMax)
            return std::nullopt;
    return duration;
}

std::optional<DATETIME> CallEnd(const DATETIME& start, const CallDuration& duration)
{
    int seconds = start.seconds + duration.seconds;
    int minutes = start.minutes + duration.minutes + seconds / 60;
    int hours = start.hours + duration.hours + minutes / 60;
    const int carriedDays = hours / 24;

    const long startDay = DateToDayNumber(start.month, start.day, start.year);
    int month = 0, day = 0, year = 0;
    if (startDay == -1 || !DayNumberToDate(startDay + carriedDays, month, day, year) || year > kYearMax)
        return std::nullopt;

    DATETIME end = start;
    end.seconds = static_cast<uint8_t>(seconds % 60);
    end.minutes = static_cast<uint8_t>(minutes % 60);
    end.hours = static_cast<uint8_t>(hours % 24);
    end.day = static_cast<uint8_t>(day);
    end.month = static_cast<uint8_t>(month);
    end.year = static_cast<uint16_t>(year);
    return end;
}

CallTimeField EditCallTime(DATETIME& dtStart, DATETIME& dtEnd, QStringView dateText, QStringView timeText,
                           QStringView durationText, const CallTimeFormat& format)
{
    const auto date = ParseCallDate(dateText, format.order);
    if (!date)
        return CallTimeField::Date;
    const auto time = ParseCallTime(timeText, format.twentyFourHourClock);
    if (!time)
        return CallTimeField::Time;
    const auto duration = ParseCallDuration(durationText);
    if (!duration)
        return CallTimeField::Duration;

    DATETIME start = dtStart;
    start.day = static_cast<uint8_t>(date->day);
    start.month = static_cast<uint8_t>(date->month);
    start.year = static_cast<uint16_t>(date->year);
    start.hours = static_cast<uint8_t>(time->hour);
    start.minutes = static_cast<uint8_t>(time->minute);
    start.seconds = 0;
    const auto end = CallEnd(start, *duration);
    if (!end)
        return CallTimeField::Duration;

    // dtEnd keeps its own hundredths, time zone and weekday, as dtStart does.
    DATETIME newEnd = dtEnd;
    newEnd.hours = end->hours;
    newEnd.minutes = end->minutes;
    newEnd.seconds = end->seconds;
    newEnd.day = end->day;
    newEnd.month = end->month;
    newEnd.year = end->year;
    dtStart = start;
    dtEnd = newEnd;
    return CallTimeField::None;
}

} // namespace telyx
