// How each format lays its pixels out in memory.
#pragma once

#include <d3d9.h>

#include <cstddef>

namespace quillon {

struct FormatLayout {
    bool known = false;         // a format this runtime can hold in memory
    UINT blockWidth = 1;        // pixels per block across: 4 for DXT, 2 for the pair formats
    UINT blockHeight = 1;       // 4 for DXT
    UINT blockBytes = 0;        // bytes per block (per pixel when the block is 1 x 1)
    bool depth = false;         // a depth or depth-stencil format
    bool lockableDepth = false; // D16_LOCKABLE and D32F_LOCKABLE
};

FormatLayout formatLayout(D3DFORMAT format);

// The row pitch (bytes from one row of blocks to the next, rounded up to a
// multiple of 4) and the bytes of a width x height surface. False for an
// unknown format, a zero size, or a size whose bytes do not fit in size_t or
// whose pitch does not fit in INT.
bool surfaceSize(D3DFORMAT format, UINT width, UINT height, UINT* pitch, std::size_t* bytes);

// True when a rectangle's near edges sit on the format's block boundaries
// and its far edges on block boundaries or on the level's own far edges.
bool blockAligned(D3DFORMAT format, UINT left, UINT top, UINT right, UINT bottom, UINT width, UINT height);

} // namespace quillon
