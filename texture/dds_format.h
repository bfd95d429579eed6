// The pixel formats DDS files store and how their 32-byte pixel-format
// record names each: the one table the reader matches and the writer writes.
#pragma once

#include <d3d9/types.h>

#include <cstdint>

namespace quillon {

struct DdsFormat {
    D3DFORMAT format;
    DWORD flags, fourCC, bits, red, green, blue, alpha;
};

// The table's format for a pixel-format record (32 bytes), or
// D3DFMT_UNKNOWN. Flags must be equal (a record with the FourCC bit counts
// as that bit alone); the other fields are compared where the flags say they
// mean something. The first matching row wins.
D3DFORMAT matchDdsFormat(const BYTE* record);

// The row a writer stores for a format, or null for a format DDS files do
// not hold.
const DdsFormat* ddsFormatOf(D3DFORMAT format);

// Bytes of a row (of a row of 4 x 4 blocks for DXT) of a level, and the
// number of such rows, in 64 bits: a file may claim any 32-bit size.
void ddsLevelLayout(D3DFORMAT format, UINT width, UINT height, std::uint64_t& row_bytes, std::uint64_t& rows);

} // namespace quillon
