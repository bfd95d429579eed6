// The DXT block encoders on eight blocks at once, one block per vector
// lane: every lane runs the operations of the single-block encoders in the
// same order, so each block's bytes are exactly theirs. Choices a block
// makes on its own (modes, early ends, stopped fits) become per-lane masks.
#pragma once

#include <d3dx/types.h>

namespace quillon {

constexpr int kEncodeLanes = 8;

// Whether this processor runs the lanes (AVX2).
bool laneEncodingAvailable();

// Encodes blocks[0] to blocks[count - 1] (count at most kEncodeLanes) into
// out[0] to out[count - 1], as EncodeDXT1Block to EncodeDXT5Block would.
// Call only where laneEncodingAvailable().
void EncodeDXTBlocksInLanes(D3DFORMAT format, const D3DXCOLOR (*blocks)[16], BYTE* const* out, int count);

} // namespace quillon
