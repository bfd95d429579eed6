// Turning a requested texture size, level count and format into values a
// device accepts, and finding the supported format closest to a wanted one.
#pragma once

#include <d3dx/texture_requirements.h>

#include "pixel/format_table.h"

namespace quillon {

// FormatDistance's answer for a candidate that may not stand in at all.
inline constexpr UINT kFormatRejected = 0xFFFFFFFF;

// How far candidate is from wanted, lower being closer: each wanted channel
// the candidate lacks costs 2^24, each bit of precision lost 65536, each bit
// gained 1 and each unwanted channel 256. kFormatRejected when the kinds do
// not mix (colour, palette, luminance, signed, depth) or when the candidate
// lacks every wanted channel.
UINT FormatDistance(const PixelFormatInfo& wanted, const PixelFormatInfo& candidate);

// The format of the table closest to wanted among those the device supports
// for Usage and ResourceType; wanted.format itself whenever it is supported.
// With no device every row counts as supported. D3DFMT_UNKNOWN when nothing
// fits or the device cannot be asked. Never fails.
D3DFORMAT ChooseDeviceFormat(IDirect3DDevice9* device, DWORD Usage, D3DRESOURCETYPE ResourceType,
                             const PixelFormatInfo& wanted);

// Adjusts a texture request of ResourceType (D3DRTYPE_TEXTURE, _VOLUMETEXTURE
// or _CUBETEXTURE) to what the device accepts: the format, the sizes (with
// their defaults, limits, powers of two and block alignment) and the level
// count. A null pointer gives D3DX_DEFAULT (D3DFMT_UNKNOWN for the format)
// and receives nothing. The outputs are written only on success; failures
// are D3DERR_INVALIDCALL for a null device, an unknown usage bit or pool, and
// D3DERR_NOTAVAILABLE when no supported format is near the wanted one.
// D3DPOOL_SCRATCH accepts any format and ignores the device's limits.
HRESULT CheckTextureRequirementsCore(IDirect3DDevice9* device, UINT* pWidth, UINT* pHeight, UINT* pDepth,
                                     UINT* pMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool,
                                     D3DRESOURCETYPE ResourceType);

} // namespace quillon
