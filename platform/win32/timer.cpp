/*
 * Counts timeBeginPeriod and timeEndPeriod calls per period in a mutex-guarded map, which changes
 * nothing else and is read back through timerPeriodBalance.
 */
#include "platform/win32/timer.h"

#include <map>
#include <mutex>

using namespace quillon;

namespace {

std::mutex g_mutex;
std::map<UINT, int> g_balance;

} // namespace

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    if (uPeriod < kTimerPeriodMin || uPeriod > kTimerPeriodMax)
        return TIMERR_NOCANDO;
    std::lock_guard lock(g_mutex);
    ++g_balance[uPeriod];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    std::lock_guard lock(g_mutex);
    auto it = g_balance.find(uPeriod);
    // An end never takes a count below zero, so a period never begun, or one whose begins are all
    // ended, is refused.
    if (it == g_balance.end() || it->second == 0)
        return TIMERR_NOCANDO;
    --it->second;
    return TIMERR_NOERROR;
}

namespace quillon::win32 {

int timerPeriodBalance(UINT period)
{
    std::lock_guard lock(g_mutex);
    auto it = g_balance.find(period);
    return it != g_balance.end() ? it->second : 0;
}

} // namespace quillon::win32
