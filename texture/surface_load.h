// Loading pixels into surfaces and volumes from memory, from other surfaces
// and volumes, and from image files in memory, converting and resampling on
// the way.
#pragma once

#include "pixel/filter_flags.h"
#include "pixel/image_region.h"
#include "platform/d3d9/d3d9.h"
#include "texture/d3dx_defaults.h"
#include "texture/image_info.h"

// The loaders behind every entry point below, texture creation and mip
// filtering. filter is a filter word or D3DX_DEFAULT (the tent filter with
// dithering); success is always S_OK.
//
// LoadPixels blits source into a destination the caller has locked.
HRESULT LoadPixels(ImageRegion& destination, ImageRegion& source, DWORD filter);
// LoadSurface and LoadVolume lock rect (box) of the destination (null: all
// of it) with palette as its palette, and blit source into it. A surface is
// left as it was when the blit fails.
HRESULT LoadSurface(IDirect3DSurface9* surface, const PALETTEENTRY* palette, const RECT* rect, ImageRegion& source,
                    DWORD filter);
HRESULT LoadVolume(IDirect3DVolume9* volume, const PALETTEENTRY* palette, const D3DBOX* box, ImageRegion& source,
                   DWORD filter);

// Filter: a filter type with option bits, or D3DX_DEFAULT (tent filter with
// dithering). Palettes are 256 entries or null.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                  const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch,
                                  const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                  D3DCOLOR ColorKey);
HRESULT D3DXLoadVolumeFromMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcRowPitch,
                                 UINT SrcSlicePitch, const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox,
                                 DWORD Filter, D3DCOLOR ColorKey);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey);
HRESULT D3DXLoadVolumeFromVolume(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                 const D3DBOX* pDestBox, IDirect3DVolume9* pSrcVolume,
                                 const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox, DWORD Filter,
                                 D3DCOLOR ColorKey);
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, LPCVOID pSrcData, UINT SrcDataSize,
                                        const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                        D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXLoadVolumeFromFileInMemory(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                       const D3DBOX* pDestBox, LPCVOID pSrcData, UINT SrcDataSize,
                                       const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                       D3DXIMAGE_INFO* pSrcInfo);
