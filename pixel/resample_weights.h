// Per-axis weight tables of the blitter's linear and tent filters. Internal to
// pixel/: the tables live on the library's heap so that tests can make their
// allocation fail.
#pragma once

#include <win32/types.h>

#include "base/heap.h"

#include <memory>

namespace quillon {

// The two source samples that one destination sample blends.
struct LinearTap {
    UINT index0;
    float weight0;
    UINT index1;
    float weight1;
};

using LinearTaps = std::unique_ptr<LinearTap[], HeapDeleter>;

// One tap per destination sample. Without wrap, samples past an edge repeat
// the edge sample; with it they come from the opposite edge. A source size of
// 0 gives taps that name no sample: callers must not sample an empty axis.
// Null when the heap refuses.
LinearTaps BuildLinearTaps(UINT source_size, UINT destination_size, bool wrap);

// One weighted destination sample of a source sample's tent.
struct TentPair {
    UINT index;
    float weight;
};

// One record per source sample, in source order: the destination samples its
// tent reaches, in the order the tent walks them, with consecutive equal
// indices merged and weights of 0.00001 or less dropped. An index may repeat
// non-consecutively when a wrapped tent spans the whole axis. Weights are not
// normalised per record; every destination sample receives about 1 in total.
// Lives in one heap block with its offsets and pairs.
struct TriangleWeights {
    UINT sourceSize;
    UINT destinationSize;
    UINT pairCount;
    UINT* offsets;   // sourceSize + 1 entries: record j is pairs[offsets[j]] up to pairs[offsets[j + 1]]
    TentPair* pairs; // pairCount entries

    const TentPair* begin(UINT j) const { return pairs + offsets[j]; }
    const TentPair* end(UINT j) const { return pairs + offsets[j + 1]; }
};

using TriangleWeightsPtr = std::unique_ptr<TriangleWeights, HeapDeleter>;

// Null when either size is 0 or the heap refuses.
TriangleWeightsPtr BuildTriangleWeights(UINT source_size, UINT destination_size, bool wrap);

// How many destination columns the resampling loops sum at once: 4 where
// the processor and the system have AVX-512, 2 with AVX2, else 1. Decided
// once per process; the results are the same bits whichever it is. Tests
// lower it to check the narrower loops.
UINT resampleLanes();
void setResampleLanesForTesting(UINT most);

} // namespace quillon
