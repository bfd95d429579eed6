#include <d3dx/filter_texture.h>

#include "base/refusal.h"
#include "platform/win32/com_ref.h"
#include "texture/surface_load.h"
#include "texture/surface_lock.h"

namespace quillon {

namespace {

bool powerOfTwo(UINT n) { return n != 0 && (n & (n - 1)) == 0; }

// The level-0 sizes decide the default: box halving where every level is
// exactly half the one above, the tent filter elsewhere.
HRESULT defaultFilter(IDirect3DBaseTexture9* texture, D3DRESOURCETYPE type, DWORD* filter)
{
    bool pow2 = false;
    HRESULT hr;
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        D3DVOLUME_DESC desc;
        hr = static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &desc);
        pow2 = powerOfTwo(desc.Width) && powerOfTwo(desc.Height) && powerOfTwo(desc.Depth);
    } else {
        D3DSURFACE_DESC desc;
        hr = type == D3DRTYPE_TEXTURE ? static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc)
                                      : static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc);
        pow2 = powerOfTwo(desc.Width) && powerOfTwo(desc.Height);
    }
    if (FAILED(hr))
        return hr;
    *filter = pow2 ? D3DX_FILTER_BOX : (D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER);
    return S_OK;
}

// How to reach and lock one kind of level: a plain texture's or a cube
// face's surfaces, or a volume texture's volumes.
struct SurfaceLevels {
    using Lock = SurfaceLock;
    IDirect3DBaseTexture9* texture;
    D3DRESOURCETYPE type;
    D3DCUBEMAP_FACES face;

    HRESULT lockLevel(UINT level, Lock& held, ImageRegion& region, const PALETTEENTRY* palette, DWORD flags) const
    {
        ComRef<IDirect3DSurface9> surface;
        const HRESULT hr =
            type == D3DRTYPE_CUBETEXTURE
                ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(face, level, surface.put())
                : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, surface.put());
        return FAILED(hr) ? hr : held.Lock(region, surface.get(), palette, nullptr, 0, flags);
    }
    // A failed write must not carry a copy's untouched contents over the level.
    static void abandon(Lock& held) { held.Abandon(); }
};

struct VolumeLevels {
    using Lock = VolumeLock;
    IDirect3DBaseTexture9* texture;

    HRESULT lockLevel(UINT level, Lock& held, ImageRegion& region, const PALETTEENTRY* palette, DWORD flags) const
    {
        ComRef<IDirect3DVolume9> volume;
        const HRESULT hr = static_cast<IDirect3DVolumeTexture9*>(texture)->GetVolumeLevel(level, volume.put());
        return FAILED(hr) ? hr : held.Lock(region, volume.get(), palette, nullptr, 0, flags);
    }
    // Volumes are locked in place: there is no copy to leave behind.
    static void abandon(Lock& held) { held.Unlock(); }
};

// Box and point filtering step down from the level above (a quarter of the
// data each time); the others go back to the source level for quality. Each
// level is locked once: stepping down, the level just written stays locked
// to be read for the next.
template <typename Levels>
HRESULT filterChain(const Levels& levels, UINT source_level, UINT count, const PALETTEENTRY* palette, DWORD filter)
{
    // The last level has nothing below it: nothing is locked.
    if (source_level + 1 >= count)
        return S_OK;
    const DWORD type = filter & 0xFF;
    const bool chained = type == D3DX_FILTER_POINT || type == D3DX_FILTER_BOX;
    typename Levels::Lock locks[2];
    ImageRegion regions[2];
    int from = 0;
    HRESULT hr = levels.lockLevel(source_level, locks[from], regions[from], palette, kLockReadOnly);
    if (FAILED(hr))
        return hr;
    for (UINT i = source_level + 1; i < count; ++i) {
        const int to = 1 - from;
        hr = levels.lockLevel(i, locks[to], regions[to], palette, 0);
        if (FAILED(hr))
            return hr;
        hr = loadPixels(regions[to], regions[from], filter);
        if (FAILED(hr)) {
            Levels::abandon(locks[to]);
            return hr;
        }
        if (chained) {
            locks[from].Unlock();
            from = to;
        } else {
            locks[to].Unlock();
        }
    }
    return S_OK;
}

} // namespace

} // namespace quillon

using namespace quillon;

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* pBaseTexture, const PALETTEENTRY* pPalette, UINT SrcLevel,
                          DWORD Filter)
{
    if (pBaseTexture == nullptr)
        return refuse(D3DERR_INVALIDCALL, "no texture to filter");
    const D3DRESOURCETYPE type = pBaseTexture->GetType();
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_VOLUMETEXTURE && type != D3DRTYPE_CUBETEXTURE)
        return refuse(D3DERR_INVALIDCALL, "resource type %u is not a texture", static_cast<unsigned>(type));

    DWORD filter = Filter;
    if (filter == D3DX_DEFAULT) {
        const HRESULT hr = defaultFilter(pBaseTexture, type, &filter);
        if (FAILED(hr))
            return hr;
    }
    if (type == D3DRTYPE_CUBETEXTURE)
        filter |= D3DX_FILTER_MIRROR;
    // Filtered into itself, a texture is gamma-encoded on both sides or on neither.
    if (filter & D3DX_FILTER_SRGB_OUT)
        filter |= D3DX_FILTER_SRGB_IN;
    else
        filter &= ~D3DX_FILTER_SRGB;

    const UINT count = pBaseTexture->GetLevelCount();
    const UINT source_level = SrcLevel == D3DX_DEFAULT ? 0 : SrcLevel;
    if (source_level >= count)
        return refuse(D3DERR_INVALIDCALL, "source level %u of a texture of %u levels", source_level, count);

    if (type == D3DRTYPE_VOLUMETEXTURE)
        return filterChain(VolumeLevels{pBaseTexture}, source_level, count, pPalette, filter);
    const UINT faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    for (UINT face = 0; face < faces; ++face) {
        const SurfaceLevels levels{pBaseTexture, type, static_cast<D3DCUBEMAP_FACES>(face)};
        const HRESULT hr = filterChain(levels, source_level, count, pPalette, filter);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
