/*
 * Checks that begins and ends are counted per period, and that unmatched ends and out-of-range
 * periods are refused without changing any count.
 */
#include "platform/win32/timer.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace {

TEST(TimerPeriod, BeginsAndEndsBalancePerPeriod)
{
    // Period 1 may already carry a balance from other tests in the process, so it is checked
    // against its starting value.
    const int before = win32::timerPeriodBalance(1);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(win32::timerPeriodBalance(1), before + 2);
    EXPECT_EQ(win32::timerPeriodBalance(5), 1);

    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(5), TIMERR_NOCANDO) << "no begin of period 5 is left";
    EXPECT_EQ(timeEndPeriod(7), TIMERR_NOCANDO) << "an end without any begin";
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(win32::timerPeriodBalance(1), before);
    EXPECT_EQ(win32::timerPeriodBalance(5), 0);
}

TEST(TimerPeriod, PeriodsOutOfRangeAreRefused)
{
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(kTimerPeriodMax + 1), TIMERR_NOCANDO);
    // Period 0 is refused before the map is touched, so it never gets an entry and reads as 0.
    EXPECT_EQ(win32::timerPeriodBalance(0), 0);
}

} // namespace
