// The multimedia timer resolution. This platform's timers need no raising,
// so the calls only keep the balance of begins and ends per period, which
// tests read to check that every begin has its end.
#pragma once

#include <win32/types.h>

using MMRESULT = UINT;

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT TIMERR_NOCANDO = 97;

// The periods the timer accepts, in milliseconds.
inline constexpr UINT kTimerPeriodMin = 1;
inline constexpr UINT kTimerPeriodMax = 1000000;

// TIMERR_NOCANDO for a period out of range.
MMRESULT timeBeginPeriod(UINT uPeriod);
// TIMERR_NOCANDO when no begin of the same period is outstanding.
MMRESULT timeEndPeriod(UINT uPeriod);

namespace quillon::win32 {

// Begins minus ends of a period so far.
int timerPeriodBalance(UINT period);

} // namespace quillon::win32
