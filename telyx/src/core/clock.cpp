#include "core/clock.h"

#include <ctime>
#include <sys/time.h>

namespace telyx {

namespace {

const Clock* g_installed = nullptr;

DATETIME fromTm(const std::tm& tm, int hundredths, int16_t timezoneMinutes)
{
    DATETIME dt{};
    dt.hours = static_cast<uint8_t>(tm.tm_hour);
    dt.minutes = static_cast<uint8_t>(tm.tm_min);
    dt.seconds = static_cast<uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    dt.hundredths = static_cast<uint8_t>(hundredths);
    dt.day = static_cast<uint8_t>(tm.tm_mday);
    dt.month = static_cast<uint8_t>(tm.tm_mon + 1);
    dt.year = static_cast<uint16_t>(tm.tm_year + 1900);
    dt.timezone = timezoneMinutes;
    dt.weekday = static_cast<uint8_t>(tm.tm_wday);
    return dt;
}

// Seconds since 1970 of a DATETIME read as UTC: plain calendar arithmetic, no time zone.
int64_t toCalendarSeconds(const DATETIME& dt)
{
    std::tm tm{};
    tm.tm_year = dt.year - 1900;
    tm.tm_mon = dt.month - 1;
    tm.tm_mday = dt.day;
    tm.tm_hour = dt.hours;
    tm.tm_min = dt.minutes;
    tm.tm_sec = dt.seconds;
    return static_cast<int64_t>(timegm(&tm));
}

DATETIME fromCalendarSeconds(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fromTm(tm, 0, 0);
}

} // namespace

Clock::~Clock() = default;

DATETIME SystemClock::now() const
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm tm{};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &tm);
    // The platform's timezone field counts minutes west of UTC.
    return fromTm(tm, static_cast<int>(tv.tv_usec / 10000), static_cast<int16_t>(-tm.tm_gmtoff / 60));
}

ManualClock::ManualClock(const DATETIME& start) : current_(start) { }

DATETIME ManualClock::now() const { return current_; }

void ManualClock::set(const DATETIME& moment) { current_ = moment; }

void ManualClock::advance(int64_t seconds)
{
    const uint8_t hundredths = current_.hundredths;
    const int16_t timezone = current_.timezone;
    current_ = fromCalendarSeconds(toCalendarSeconds(current_) + seconds);
    current_.hundredths = hundredths;
    current_.timezone = timezone;
}

const Clock& clock()
{
    static const SystemClock systemClock;
    return g_installed ? *g_installed : systemClock;
}

void setClock(const Clock* replacement) { g_installed = replacement; }

ScopedClock::ScopedClock(const Clock& replacement) : previous_(g_installed) { g_installed = &replacement; }

ScopedClock::~ScopedClock() { g_installed = previous_; }

DATETIME MakeDateTime(int year, int month, int day, int hours, int minutes, int seconds)
{
    DATETIME dt{};
    dt.year = static_cast<uint16_t>(year);
    dt.month = static_cast<uint8_t>(month);
    dt.day = static_cast<uint8_t>(day);
    dt.hours = static_cast<uint8_t>(hours);
    dt.minutes = static_cast<uint8_t>(minutes);
    dt.seconds = static_cast<uint8_t>(seconds);
    const DATETIME normalised = fromCalendarSeconds(toCalendarSeconds(dt));
    dt.weekday = normalised.weekday;
    return dt;
}

} // namespace telyx
