// The injectable clock: calendar arithmetic of the manual clock and installing a clock.
#include "core/clock.h"

#include <gtest/gtest.h>

using telyx::MakeDateTime;
using telyx::ManualClock;

namespace {

std::tuple<int, int, int, int, int, int> fields(const DATETIME& dt)
{
    return {dt.year, dt.month, dt.day, dt.hours, dt.minutes, dt.seconds};
}

} // namespace

TEST(ClockTest, MakeDateTimeDerivesTheWeekday)
{
    EXPECT_EQ(MakeDateTime(2000, 1, 1, 0, 0, 0).weekday, 6);  // a Saturday
    EXPECT_EQ(MakeDateTime(1996, 3, 5, 12, 0, 0).weekday, 2); // a Tuesday
}

TEST(ClockTest, ManualClockAdvancesAcrossMidnightMonthAndYear)
{
    ManualClock clock(MakeDateTime(1999, 12, 31, 23, 59, 50));
    clock.advance(30);
    EXPECT_EQ(fields(clock.now()), std::make_tuple(2000, 1, 1, 0, 0, 20));
    EXPECT_EQ(clock.now().weekday, 6);
    clock.set(MakeDateTime(2000, 2, 28, 23, 0, 0));
    clock.advance(3600);
    EXPECT_EQ(fields(clock.now()), std::make_tuple(2000, 2, 29, 0, 0, 0));
    clock.advance(-3601);
    EXPECT_EQ(fields(clock.now()), std::make_tuple(2000, 2, 28, 22, 59, 59));
}

TEST(ClockTest, ScopedClockReplacesAndRestoresTheProgramClock)
{
    const DATETIME before = telyx::clock().now();
    {
        ManualClock manual(MakeDateTime(1996, 3, 5, 9, 59, 30));
        telyx::ScopedClock scope(manual);
        EXPECT_EQ(fields(telyx::clock().now()), std::make_tuple(1996, 3, 5, 9, 59, 30));
        manual.advance(40);
        EXPECT_EQ(fields(telyx::clock().now()), std::make_tuple(1996, 3, 5, 10, 0, 10));
    }
    // Back on the system clock, which is not in 1996.
    EXPECT_GE(telyx::clock().now().year, before.year);
    EXPECT_GT(telyx::clock().now().year, 2000);
}
