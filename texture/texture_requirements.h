// Turning a requested texture size, level count and format into values a
// device accepts, and finding the supported format closest to a wanted one.
#pragma once

#include <d3dx/texture_requirements.h>

#include "pixel/format_table.h"

namespace quillon {

// The usages asked of a device (D3DUSAGE_QUERY_LEGACYBUMPMAP to
// _VERTEXTEXTURE) that are never given to it when a resource is created.
inline constexpr DWORD kQueryUsages = D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_FILTER |
                                      D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING |
                                      D3DUSAGE_QUERY_VERTEXTEXTURE;
static_assert(kQueryUsages == 0x001F8000);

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

// Values of a request to be kept exactly as given: a texture made from a
// file asked to keep the file's sizes, level count or format.
inline constexpr DWORD kKeepWidth = 0x1;
inline constexpr DWORD kKeepHeight = 0x2;
inline constexpr DWORD kKeepDepth = 0x4;
inline constexpr DWORD kKeepLevels = 0x8;
inline constexpr DWORD kKeepFormat = 0x10;

// Adjusts a texture request of ResourceType (D3DRTYPE_TEXTURE, _VOLUMETEXTURE
// or _CUBETEXTURE) to what the device accepts: the format, the sizes (with
// their defaults, limits, powers of two and block alignment) and the level
// count. A null pointer gives D3DX_DEFAULT (D3DFMT_UNKNOWN for the format)
// and receives nothing. The outputs are written only on success; failures
// are D3DERR_INVALIDCALL for a null device, an unknown usage bit or pool, and
// D3DERR_NOTAVAILABLE when no supported format is near the wanted one (or,
// kept, the format itself is not supported). D3DPOOL_SCRATCH accepts any
// format and ignores the device's limits.
//
// The values keep names are left as given. So are D3DX_FROM_FILE and
// D3DFMT_FROM_FILE, which name what a file holds: with no file here they pass
// through, and a level count that depends on a size from a file passes
// through as well.
HRESULT CheckTextureRequirementsCore(IDirect3DDevice9* device, UINT* pWidth, UINT* pHeight, UINT* pDepth,
                                     UINT* pMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL Pool,
                                     D3DRESOURCETYPE ResourceType, DWORD keep = 0);

} // namespace quillon
