// The file and resource forms of the image calls.
#include <d3dx/files_and_resources.h>

#include "texture/image_source.h"

using namespace quillon;

namespace {

// Runs call on the bytes of the named file. The name is read as a wide string when wide is true,
// else as a narrow one. call receives the bytes' start and length and performs the in-memory form
// of the same operation. Its HRESULT comes back unchanged, so each file wrapper reports exactly
// what its in-memory counterpart reports once the file is open.
template <typename Call>
HRESULT fromFile(const void* name, bool wide, Call call)
{
    // A local, so it is still in scope while call runs and goes out of scope only when fromFile
    // returns.
    MappedFile file;
    const HRESULT hr = file.Open(name, wide);
    // An Open failure is returned as is and call is never run, so the in-memory functions never
    // see a file that could not be opened.
    return FAILED(hr) ? hr : call(file.data(), file.size());
}

// The resource twin of fromFile. The resource of module with the given name (narrow or wide by the
// flag) is opened and its bytes handed to call. A failed Open is returned in the same way, without
// running call.
template <typename Call>
HRESULT fromResource(HMODULE module, const void* name, bool wide, Call call)
{
    // Held in scope for as long as call runs, like the mapped file.
    ResourceData resource;
    const HRESULT hr = resource.Open(module, name, wide);
    return FAILED(hr) ? hr : call(resource.data(), resource.size());
}

} // namespace

// Image info from a narrow-named file: the file's bytes go to D3DXGetImageInfoFromFileInMemory,
// which fills pSrcInfo.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    // The lambda captures by reference; that is sound only because fromFile runs it before
    // returning.
    return fromFile(pSrcFile, false,
                    [&](LPCVOID data, UINT size) { return D3DXGetImageInfoFromFileInMemory(data, size, pSrcInfo); });
}

// The wide-name form; it differs from the narrow one only in passing true for wide.
HRESULT D3DXGetImageInfoFromFileW(LPCWSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo)
{
    return fromFile(pSrcFile, true,
                    [&](LPCVOID data, UINT size) { return D3DXGetImageInfoFromFileInMemory(data, size, pSrcInfo); });
}

// Image info from a narrow-named resource of hSrcModule. It uses the same in-memory call as the
// file forms, so a resource and a file with equal bytes report the same info.
HRESULT D3DXGetImageInfoFromResourceA(HMODULE hSrcModule, LPCSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo)
{
    return fromResource(hSrcModule, pSrcResource, false, [&](LPCVOID data, UINT size) {
        return D3DXGetImageInfoFromFileInMemory(data, size, pSrcInfo);
    });
}

// Wide-named resource form of the image-info call.
HRESULT D3DXGetImageInfoFromResourceW(HMODULE hSrcModule, LPCWSTR pSrcResource, D3DXIMAGE_INFO* pSrcInfo)
{
    return fromResource(hSrcModule, pSrcResource, true, [&](LPCVOID data, UINT size) {
        return D3DXGetImageInfoFromFileInMemory(data, size, pSrcInfo);
    });
}

// Loads a narrow-named file into pDestSurface. The palette, both rectangles, the filter, the
// colour key and pSrcInfo reach D3DXLoadSurfaceFromFileInMemory untouched, with the file's bytes
// and length in the data slots.
HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                 const RECT* pDestRect, LPCSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    return fromFile(pSrcFile, false, [&](LPCVOID data, UINT size) {
        // data and size sit between the destination rectangle and the source rectangle, the
        // positions the in-memory signature gives them.
        return D3DXLoadSurfaceFromFileInMemory(pDestSurface, pDestPalette, pDestRect, data, size, pSrcRect, Filter,
                                               ColorKey, pSrcInfo);
    });
}

// Wide-name file form of the surface load, forwarding the same arguments.
HRESULT D3DXLoadSurfaceFromFileW(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                 const RECT* pDestRect, LPCWSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    // Only the true for wide differs from the narrow form above.
    return fromFile(pSrcFile, true, [&](LPCVOID data, UINT size) {
        return D3DXLoadSurfaceFromFileInMemory(pDestSurface, pDestPalette, pDestRect, data, size, pSrcRect, Filter,
                                               ColorKey, pSrcInfo);
    });
}

// Surface load from a narrow-named resource of hSrcModule into pDestSurface.
HRESULT D3DXLoadSurfaceFromResourceA(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                     const RECT* pDestRect, HMODULE hSrcModule, LPCSTR pSrcResource,
                                     const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    // Any check on pDestSurface belongs to the in-memory call, which runs only after the resource
    // has been opened.
    return fromResource(hSrcModule, pSrcResource, false, [&](LPCVOID data, UINT size) {
        return D3DXLoadSurfaceFromFileInMemory(pDestSurface, pDestPalette, pDestRect, data, size, pSrcRect, Filter,
                                               ColorKey, pSrcInfo);
    });
}

// Wide-named resource form of the surface load.
HRESULT D3DXLoadSurfaceFromResourceW(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                     const RECT* pDestRect, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                     const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    return fromResource(hSrcModule, pSrcResource, true, [&](LPCVOID data, UINT size) {
        return D3DXLoadSurfaceFromFileInMemory(pDestSurface, pDestPalette, pDestRect, data, size, pSrcRect, Filter,
                                               ColorKey, pSrcInfo);
    });
}

// Volume counterpart of the surface file load: boxes replace rectangles, and everything is
// forwarded to D3DXLoadVolumeFromFileInMemory.
HRESULT D3DXLoadVolumeFromFileA(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette, const D3DBOX* pDestBox,
                                LPCSTR pSrcFile, const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                D3DXIMAGE_INFO* pSrcInfo)
{
    return fromFile(pSrcFile, false, [&](LPCVOID data, UINT size) {
        // data and size go between pDestBox and pSrcBox, where the in-memory volume call takes
        // them.
        return D3DXLoadVolumeFromFileInMemory(pDestVolume, pDestPalette, pDestBox, data, size, pSrcBox, Filter,
                                              ColorKey, pSrcInfo);
    });
}

// Wide-name file form of the volume load.
HRESULT D3DXLoadVolumeFromFileW(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette, const D3DBOX* pDestBox,
                                LPCWSTR pSrcFile, const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey,
                                D3DXIMAGE_INFO* pSrcInfo)
{
    return fromFile(pSrcFile, true, [&](LPCVOID data, UINT size) {
        return D3DXLoadVolumeFromFileInMemory(pDestVolume, pDestPalette, pDestBox, data, size, pSrcBox, Filter,
                                              ColorKey, pSrcInfo);
    });
}

// Volume load from a narrow-named resource of hSrcModule.
HRESULT D3DXLoadVolumeFromResourceA(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                    const D3DBOX* pDestBox, HMODULE hSrcModule, LPCSTR pSrcResource,
                                    const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    return fromResource(hSrcModule, pSrcResource, false, [&](LPCVOID data, UINT size) {
        return D3DXLoadVolumeFromFileInMemory(pDestVolume, pDestPalette, pDestBox, data, size, pSrcBox, Filter,
                                              ColorKey, pSrcInfo);
    });
}

// Wide-named resource form of the volume load.
HRESULT D3DXLoadVolumeFromResourceW(IDirect3DVolume9* pDestVolume, const PALETTEENTRY* pDestPalette,
                                    const D3DBOX* pDestBox, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                    const D3DBOX* pSrcBox, DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo)
{
    // Differs from the narrow resource form only in the wide flag.
    return fromResource(hSrcModule, pSrcResource, true, [&](LPCVOID data, UINT size) {
        return D3DXLoadVolumeFromFileInMemory(pDestVolume, pDestPalette, pDestBox, data, size, pSrcBox, Filter,
                                              ColorKey, pSrcInfo);
    });
}

// Texture from a narrow-named file with every option given. Each argument but the name reaches
// D3DXCreateTextureFromFileInMemoryEx unchanged, so sizes, levels, usage, format, pool, filters,
// colour key, info and palette are all settled there.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    return fromFile(pSrcFile, false, [&](LPCVOID data, UINT size) {
        // Any check on pDevice or ppTexture is the in-memory call's, so an unreadable file is
        // reported before a null device would be.
        return D3DXCreateTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, MipLevels, Usage, Format, Pool,
                                                   Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
    });
}

// Wide-name file form of the full texture creation.
HRESULT D3DXCreateTextureFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    return fromFile(pSrcFile, true, [&](LPCVOID data, UINT size) {
        return D3DXCreateTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, MipLevels, Usage, Format, Pool,
                                                   Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
    });
}

// Full texture creation from a narrow-named resource of hSrcModule, forwarding the same arguments
// as the file form.
HRESULT D3DXCreateTextureFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource, UINT Width,
                                         UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                         DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                         PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    return fromResource(hSrcModule, pSrcResource, false, [&](LPCVOID data, UINT size) {
        return D3DXCreateTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, MipLevels, Usage, Format, Pool,
                                                   Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
    });
}

// Wide-named resource form of the full texture creation.
HRESULT D3DXCreateTextureFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                         UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                         D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                         D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DTexture9** ppTexture)
{
    return fromResource(hSrcModule, pSrcResource, true, [&](LPCVOID data, UINT size) {
        return D3DXCreateTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, MipLevels, Usage, Format, Pool,
                                                   Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
    });
}

// Cube texture from a narrow-named file: one Size stands in place of a width and height.
// Everything goes to D3DXCreateCubeTextureFromFileInMemoryEx unchanged.
HRESULT D3DXCreateCubeTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Size, UINT MipLevels,
                                         DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                         D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DCubeTexture9** ppCubeTexture)
{
    // The file must still hold a cube the in-memory call accepts; nothing here inspects the bytes.
    return fromFile(pSrcFile, false, [&](LPCVOID data, UINT size) {
        return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, data, size, Size, MipLevels, Usage, Format, Pool,
                                                       Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppCubeTexture);
    });
}

// Wide-name file form of the cube texture creation.
HRESULT D3DXCreateCubeTextureFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, UINT Size, UINT MipLevels,
                                         DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                         D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                         IDirect3DCubeTexture9** ppCubeTexture)
{
    return fromFile(pSrcFile, true, [&](LPCVOID data, UINT size) {
        return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, data, size, Size, MipLevels, Usage, Format, Pool,
                                                       Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppCubeTexture);
    });
}

// Cube texture from a narrow-named resource of hSrcModule.
HRESULT D3DXCreateCubeTextureFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                             DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                             PALETTEENTRY* pPalette, IDirect3DCubeTexture9** ppCubeTexture)
{
    return fromResource(hSrcModule, pSrcResource, false, [&](LPCVOID data, UINT size) {
        return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, data, size, Size, MipLevels, Usage, Format, Pool,
                                                       Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppCubeTexture);
    });
}

// Wide-named resource form of the cube texture creation.
HRESULT D3DXCreateCubeTextureFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                             UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                             DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                             PALETTEENTRY* pPalette, IDirect3DCubeTexture9** ppCubeTexture)
{
    return fromResource(hSrcModule, pSrcResource, true, [&](LPCVOID data, UINT size) {
        return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, data, size, Size, MipLevels, Usage, Format, Pool,
                                                       Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppCubeTexture);
    });
}

// Volume texture from a narrow-named file: Depth joins Width and Height, and all arguments go to
// D3DXCreateVolumeTextureFromFileInMemoryEx.
HRESULT D3DXCreateVolumeTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                           UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                           PALETTEENTRY* pPalette, IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return fromFile(pSrcFile, false, [&](LPCVOID data, UINT size) {
        return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, Depth, MipLevels, Usage,
                                                         Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                                         ppVolumeTexture);
    });
}

// Wide-name file form of the volume texture creation.
HRESULT D3DXCreateVolumeTextureFromFileExW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                           UINT Depth, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                           PALETTEENTRY* pPalette, IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return fromFile(pSrcFile, true, [&](LPCVOID data, UINT size) {
        return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, Depth, MipLevels, Usage,
                                                         Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                                         ppVolumeTexture);
    });
}

// Volume texture from a narrow-named resource of hSrcModule.
HRESULT D3DXCreateVolumeTextureFromResourceExA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                               UINT Width, UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                               D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                               D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                               IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return fromResource(hSrcModule, pSrcResource, false, [&](LPCVOID data, UINT size) {
        return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, Depth, MipLevels, Usage,
                                                         Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                                         ppVolumeTexture);
    });
}

// Wide-named resource form of the volume texture creation.
HRESULT D3DXCreateVolumeTextureFromResourceExW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                               UINT Width, UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                               D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                               D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                               IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return fromResource(hSrcModule, pSrcResource, true, [&](LPCVOID data, UINT size) {
        return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, data, size, Width, Height, Depth, MipLevels, Usage,
                                                         Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                                         ppVolumeTexture);
    });
}

// Short form of the narrow file call. Width, height and levels are D3DX_DEFAULT, usage 0, format
// D3DFMT_UNKNOWN and the pool managed. Both filters are D3DX_DEFAULT, the colour key is 0, and
// info and palette are null, so they are not returned.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

// The same defaults, passed through the wide Ex form.
HRESULT D3DXCreateTextureFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile, IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileExW(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

// Short form from a narrow-named resource, with the defaults of the file short form.
HRESULT D3DXCreateTextureFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                       IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromResourceExA(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                            nullptr, ppTexture);
}

// Wide-named resource short form, with the same defaults.
HRESULT D3DXCreateTextureFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                       IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromResourceExW(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                            0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                            nullptr, ppTexture);
}

// Short cube form: Size and MipLevels are D3DX_DEFAULT, the rest as in the flat short forms.
HRESULT D3DXCreateCubeTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile,
                                       IDirect3DCubeTexture9** ppCubeTexture)
{
    return D3DXCreateCubeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            ppCubeTexture);
}

// Wide-name short cube form, with the same defaults.
HRESULT D3DXCreateCubeTextureFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile,
                                       IDirect3DCubeTexture9** ppCubeTexture)
{
    return D3DXCreateCubeTextureFromFileExW(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                            ppCubeTexture);
}

// Short cube form from a narrow-named resource.
HRESULT D3DXCreateCubeTextureFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                           IDirect3DCubeTexture9** ppCubeTexture)
{
    return D3DXCreateCubeTextureFromResourceExA(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, ppCubeTexture);
}

// Short cube form from a wide-named resource.
HRESULT D3DXCreateCubeTextureFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                           IDirect3DCubeTexture9** ppCubeTexture)
{
    return D3DXCreateCubeTextureFromResourceExW(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                nullptr, ppCubeTexture);
}

// Short volume form: width, height, depth and levels are all D3DX_DEFAULT, the other defaults as
// in the flat short forms.
HRESULT D3DXCreateVolumeTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile,
                                         IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return D3DXCreateVolumeTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                              0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              nullptr, nullptr, ppVolumeTexture);
}

// Wide-name short volume form, with the same defaults.
HRESULT D3DXCreateVolumeTextureFromFileW(IDirect3DDevice9* pDevice, LPCWSTR pSrcFile,
                                         IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return D3DXCreateVolumeTextureFromFileExW(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                              0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                              nullptr, nullptr, ppVolumeTexture);
}

// Short volume form from a narrow-named resource.
HRESULT D3DXCreateVolumeTextureFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return D3DXCreateVolumeTextureFromResourceExA(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppVolumeTexture);
}

// Short volume form from a wide-named resource; like every short form, it returns whatever its Ex
// form returns.
HRESULT D3DXCreateVolumeTextureFromResourceW(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCWSTR pSrcResource,
                                             IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return D3DXCreateVolumeTextureFromResourceExW(pDevice, hSrcModule, pSrcResource, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppVolumeTexture);
}
