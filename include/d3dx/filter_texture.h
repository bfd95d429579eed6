// Filling a texture's mip levels from one of its levels.
#pragma once

#include <d3d9.h>
#include <d3dx/defaults.h>
#include <d3dx/filter.h>

// Fills every level below SrcLevel (D3DX_DEFAULT: 0) of a plain, cube or
// volume texture by filtering down from it. pPalette (256 entries or null)
// serves as both palettes. Filter D3DX_DEFAULT: box for power-of-two sizes,
// else the tent filter with dithering.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* pBaseTexture, const PALETTEENTRY* pPalette, UINT SrcLevel,
                          DWORD Filter);
