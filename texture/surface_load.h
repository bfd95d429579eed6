// The loaders behind the surface and volume entry points, texture creation
// and mip filtering. filter is a filter word or D3DX_DEFAULT (the tent
// filter with dithering); success is always S_OK.
#pragma once

#include <d3dx/surface_load.h>

#include "pixel/image_region.h"

namespace quillon {

// loadPixels blits source into a destination the caller has locked.
HRESULT loadPixels(ImageRegion& destination, ImageRegion& source, DWORD filter);
// loadSurface and loadVolume lock rect (box) of the destination (null: all
// of it) with palette as its palette, and blit source into it. A surface is
// left as it was when the blit fails.
HRESULT loadSurface(IDirect3DSurface9* surface, const PALETTEENTRY* palette, const RECT* rect, ImageRegion& source,
                    DWORD filter);
HRESULT loadVolume(IDirect3DVolume9* volume, const PALETTEENTRY* palette, const D3DBOX* box, ImageRegion& source,
                   DWORD filter);

} // namespace quillon
