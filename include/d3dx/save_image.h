// Surfaces, volumes and textures written as image files in memory, in a
// buffer the caller releases. A DDS file keeps any format the DDS reader
// reads, every level of a texture, all six faces of a cube texture and every
// slice of a volume: the library's reader gets back the same format, sizes,
// levels and bytes. BMP, DIB and TGA files hold 24-bit colour, or 32 bits
// when the format has alpha; PNG files 8-bit RGB or RGBA likewise; PPM
// files 24-bit colour and JPEG files colour at quality 90; they take one image
// (the top level of a plain texture, one slice of a volume). A file type the
// library does not write, or a source a type cannot hold (a cube or volume
// texture, several slices, in a flat type), answers D3DERR_INVALIDCALL.
#pragma once

#include <d3d9.h>
#include <d3dx/buffer.h>
#include <d3dx/image_info.h>

// pSrcRect null: the whole surface. pSrcPalette: for palettised formats
// (null: white).
HRESULT D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                      const RECT* pSrcRect);
HRESULT D3DXSaveVolumeToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                     IDirect3DVolume9* pSrcVolume, const PALETTEENTRY* pSrcPalette,
                                     const D3DBOX* pSrcBox);
// Plain, cube and volume textures, through their base interface.
HRESULT D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DBaseTexture9* pSrcTexture, const PALETTEENTRY* pSrcPalette);

// The same written to a file named pDestFile (A: char, W: wchar_t). The
// file is written under a temporary name beside it and renamed into place,
// so a failure never leaves half a file nor harms one already there.
// D3DERR_INVALIDCALL for no name, D3DXERR_INVALIDDATA when the file cannot
// be written.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface9* pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
HRESULT D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface9* pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
HRESULT D3DXSaveVolumeToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DVolume9* pSrcVolume,
                              const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox);
HRESULT D3DXSaveVolumeToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DVolume9* pSrcVolume,
                              const PALETTEENTRY* pSrcPalette, const D3DBOX* pSrcBox);
HRESULT D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DBaseTexture9* pSrcTexture,
                               const PALETTEENTRY* pSrcPalette);
HRESULT D3DXSaveTextureToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DBaseTexture9* pSrcTexture,
                               const PALETTEENTRY* pSrcPalette);
