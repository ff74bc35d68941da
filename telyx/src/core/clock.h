// The program's one source of "now". Everything that shows or stores the current date and time
// (the call entry window's start time and running timer, the report's "Today" filter, print
// headers) asks clock() instead of the system, so tests can put the program at any moment.
#pragma once

#include <kxwinutl/types.h>

#include <cstdint>

namespace telyx {

class Clock {
public:
    virtual ~Clock();
    // Local date and time, as the platform's date-time query reports it.
    virtual DATETIME now() const = 0;
};

// The local wall clock.
class SystemClock final : public Clock {
public:
    DATETIME now() const override;
};

// A clock that stands still until told to move (tests).
class ManualClock final : public Clock {
public:
    explicit ManualClock(const DATETIME& start);
    DATETIME now() const override;
    void set(const DATETIME& moment);
    // Moves the clock on by whole seconds, across midnight, month and year ends.
    void advance(int64_t seconds);

private:
    DATETIME current_;
};

// The clock the program reads. Starts as a SystemClock.
const Clock& clock();

// Replaces the program's clock; null restores the system clock. The caller keeps ownership and
// must keep the clock alive while it is installed.
void setClock(const Clock* replacement);

// Installs a clock for the life of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& replacement);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

// A DATETIME for a calendar moment; the weekday is derived, hundredths and timezone are 0.
DATETIME MakeDateTime(int year, int month, int day, int hours, int minutes, int seconds);

} // namespace telyx
