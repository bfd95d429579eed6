// The vector width of the resampling loops, chosen once per process.
#include "pixel/resample_weights.h"
#include "pixel/vector_support.h"

#include <atomic>

namespace quillon {

namespace {

UINT widestLanes()
{
    if (processorHasAvx512())
        return 4;
    return processorHasAvx2() ? 2 : 1;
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
