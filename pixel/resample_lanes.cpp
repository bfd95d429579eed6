// The vector width of the resampling loops, chosen once per process.
#include "pixel/resample_weights.h"

#include <atomic>

namespace quillon {

namespace {

UINT widestLanes()
{
    // The compiler runtime's checks also ask the system whether it saves
    // the wider registers, not only whether the processor has them.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return 4;
    return __builtin_cpu_supports("avx2") ? 2 : 1;
}

std::atomic<UINT> g_lanes{0}; // 0 until decided

} // namespace

UINT resampleLanes()
{
    UINT lanes = g_lanes.load(std::memory_order_relaxed);
    if (lanes == 0) {
        lanes = widestLanes();
        g_lanes.store(lanes, std::memory_order_relaxed);
    }
    return lanes;
}

void setResampleLanesForTesting(UINT most)
{
    const UINT widest = widestLanes();
    g_lanes.store(most < widest ? most : widest, std::memory_order_relaxed);
}

} // namespace quillon
