// The calls that take a file name or a module resource instead of bytes in
// memory: each maps the file (or finds the resource, a bitmap before raw
// data of the same name) and calls its in-memory form, then lets go. "A"
// forms take char names, "W" forms wchar_t names; a resource's name may be
// an integer identifier. A file or resource that cannot be read gives
// D3DXERR_INVALIDDATA; an empty file reaches the in-memory form, which
// answers D3DERR_INVALIDCALL; a null name is D3DERR_INVALIDCALL. The short
// creation forms take the defaults of their in-memory forms.
#pragma once

#include <d3d9.h>
#include <d3dx/create_texture.h>
#include <d3dx/image_info.h>
#include <d3dx/surface_load.h>

// Maps the file and hands its bytes to D3DXGetImageInfoFromFileInMemory, so only the header is
// read and pSrcInfo gets the same fields an in-memory call would give; an empty file therefore
// answers D3DERR_INVALIDCALL there rather than D3DXERR_INVALIDDATA.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXGetImageInfoFromFileW(LPCWSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
// Looks the name up in hSrcModule as a bitmap resource first and only then as raw data, so a
// module holding both under one name reports the bitmap; an integer identifier can stand in place
// of the name pointer, as usual for Win32 resource names.
HRESULT D3DXGetImageInfoFromResourceA(HMODULE hSrcModule, LPCSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXGetImageInfoFromResourceW(HMODULE hSrcModule, LPCWSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo);
// Maps the file, passes its bytes with every other argument unchanged to the in-memory surface
// load, then releases the mapping, so pDestRect, pSrcRect, Filter and ColorKey mean exactly what
// they mean for bytes in memory.
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                 const RECT* pDestRect, LPCSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
// Same as the char form except that the path is read as a wide string; both end in the same
// in-memory load.
HRESULT D3DXLoadSurfaceFromFileW(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                 const RECT* pDestRect, LPCWSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
// Finds the resource as described for D3DXGetImageInfoFromResourceA, then loads the surface from
// its bytes as the in-memory form would.
HRESULT D3DXLoadSurfaceFromResourceA(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                     const RECT* pDestRect, HMODULE hSrcModule, LPCSTR pSrcResource,
                                     const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXLoadSurfaceFromResourceW(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                     const RECT* pDestRect, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                     const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
// Volumes take D3DBOX regions instead of RECTs: Left to Right, Top to Bottom and Front to Back
// give the extent on each of the three axes, in source and destination alike.
HRESULT D3DXLoadVolumeFromFileA(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette, const D3DBOX* pDestBox,
                                LPCSTR pSrcFile, const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXLoadVolumeFromFileW(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette, const D3DBOX* pDestBox,
                                LPCWSTR pSrcFile, const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                D3DXIMAGE_INFO* pSrcInfo);
// Resource lookup as for the surface forms, the bytes then loaded into the volume by the in-memory
// volume load.
HRESULT D3DXLoadVolumeFromResourceA(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                    const D3DBOX* pDestBox, HMODULE hSrcModule, LPCSTR pSrcResource,
                                    const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXLoadVolumeFromResourceW(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                    const D3DBOX* pDestBox, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                    const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);
// Passes every argument to D3DXCreateTextureFromFileInMemoryEx after mapping the file, so a caller
// may read pSrcInfo after a failure to learn what the file held, but must read ppTexture and
// pPalette only when the call succeeds.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
// The resource form of the call above; the module handle picks which module's resources are
// searched.
HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource, UINT Width,
                                         UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                         DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                         PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                         UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                         D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DTexture9** ppTexture);
// Cube textures take one Size, the edge length of each square face, in place of a width and a
// height; D3DX_DEFAULT leaves it to the file.
HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                         DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                         D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DCubeTexture9** ppCubeTexture);
HRESULT D3DXCreateCubeTextureFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, UINT Size, UINT MipLevels,
                                         DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                         D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DCubeTexture9** ppCubeTexture);
// Resource lookup first, then the cube is created from the found bytes exactly as the file form
// creates it from the mapped ones.
HRESULT D3DXCreateCubeTextureFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                             DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                             PALETTEENTRY* pPalette, IDirect3DCubeTexture9** ppCubeTexture);
HRESULT D3DXCreateCubeTextureFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                             UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                             DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                             PALETTEENTRY* pPalette, IDirect3DCubeTexture9** ppCubeTexture);
// Depth is the third size of the volume and, like Width and Height, may be D3DX_DEFAULT to take it
// from the file.
HRESULT D3DXCreateVolumeTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                           UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                           PALETTEENTRY* pPalette, IDirect3DVolumeTexture9** ppVolumeTexture);
HRESULT D3DXCreateVolumeTextureFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                           UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                           PALETTEENTRY* pPalette, IDirect3DVolumeTexture9** ppVolumeTexture);
// Resource form of the volume creation; the bitmap is preferred over raw data of the same name.
HRESULT D3DXCreateVolumeTextureFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                               UINT Width, UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                               D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                               D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                               IDirect3DVolumeTexture9** ppVolumeTexture);
HRESULT D3DXCreateVolumeTextureFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                               UINT Width, UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                               D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                               D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                               IDirect3DVolumeTexture9** ppVolumeTexture);
// Equals the Ex form with sizes and level count D3DX_DEFAULT, usage 0, the image's own format,
// D3DPOOL_MANAGED, both filters D3DX_DEFAULT and no colour key, so a caller who needs another pool
// or format must switch to the Ex form.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, IDirect3DTexture9** ppTexture);
// Short resource form with the same defaults as D3DXCreateTextureFromFileA.
HRESULT D3DXCreateTextureFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                       IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                       IDirect3DTexture9** ppTexture);
// Short cube form: the face size, level count and format all come from the file.
HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile,
                                       IDirect3DCubeTexture9** ppCubeTexture);
HRESULT D3DXCreateCubeTextureFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile,
                                       IDirect3DCubeTexture9** ppCubeTexture);
// Short cube form reading from a module resource.
HRESULT D3DXCreateCubeTextureFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                           IDirect3DCubeTexture9** ppCubeTexture);
HRESULT D3DXCreateCubeTextureFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                           IDirect3DCubeTexture9** ppCubeTexture);
// Short volume form: width, height, depth and level count all come from the file.
HRESULT D3DXCreateVolumeTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile,
                                         IDirect3DVolumeTexture9** ppVolumeTexture);
HRESULT D3DXCreateVolumeTextureFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile,
                                         IDirect3DVolumeTexture9** ppVolumeTexture);
// Short volume form reading from a module resource; a null name gives D3DERR_INVALIDCALL before
// any lookup.
HRESULT D3DXCreateVolumeTextureFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             IDirect3DVolumeTexture9** ppVolumeTexture);
HRESULT D3DXCreateVolumeTextureFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                             IDirect3DVolumeTexture9** ppVolumeTexture);
