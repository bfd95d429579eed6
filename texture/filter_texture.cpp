#include "texture/filter_texture.h"

#include "platform/win32/com_ref.h"
#include "texture/surface_load.h"

#include <utility>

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

// Level access and the load of one level from another, for one kind of level.
struct SurfaceLevels {
    IDirect3DBaseTexture9* texture;
    D3DRESOURCETYPE type;
    D3DCUBEMAP_FACES face;

    HRESULT get(UINT level, ComRef<IDirect3DSurface9>& out) const
    {
        if (type == D3DRTYPE_CUBETEXTURE)
            return static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(face, level, out.put());
        return static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, out.put());
    }
    static HRESULT load(IDirect3DSurface9* to, IDirect3DSurface9* from, const PALETTEENTRY* palette, DWORD filter)
    {
        return D3DXLoadSurfaceFromSurface(to, palette, nullptr, from, palette, nullptr, filter, 0);
    }
};

struct VolumeLevels {
    IDirect3DBaseTexture9* texture;

    HRESULT get(UINT level, ComRef<IDirect3DVolume9>& out) const
    {
        return static_cast<IDirect3DVolumeTexture9*>(texture)->GetVolumeLevel(level, out.put());
    }
    static HRESULT load(IDirect3DVolume9* to, IDirect3DVolume9* from, const PALETTEENTRY* palette, DWORD filter)
    {
        return D3DXLoadVolumeFromVolume(to, palette, nullptr, from, palette, nullptr, filter, 0);
    }
};

// Box and point filtering step down from the level above (a quarter of the
// data each time); the others go back to the source level for quality.
template <typename Levels, typename Level>
HRESULT filterChain(const Levels& levels, UINT source_level, UINT count, const PALETTEENTRY* palette, DWORD filter)
{
    const DWORD type = filter & 0xFF;
    const bool chained = type == D3DX_FILTER_POINT || type == D3DX_FILTER_BOX;
    ComRef<Level> source;
    HRESULT hr = levels.get(source_level, source);
    if (FAILED(hr))
        return hr;
    for (UINT i = source_level + 1; i < count; ++i) {
        ComRef<Level> destination;
        hr = levels.get(i, destination);
        if (SUCCEEDED(hr))
            hr = Levels::load(destination.get(), source.get(), palette, filter);
        if (FAILED(hr))
            return hr;
        if (chained)
            source = std::move(destination);
    }
    return S_OK;
}

} // namespace

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* pBaseTexture, const PALETTEENTRY* pPalette, UINT SrcLevel,
                          DWORD Filter)
{
    if (pBaseTexture == nullptr)
        return D3DERR_INVALIDCALL;
    const D3DRESOURCETYPE type = pBaseTexture->GetType();
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_VOLUMETEXTURE && type != D3DRTYPE_CUBETEXTURE)
        return D3DERR_INVALIDCALL;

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
        return D3DERR_INVALIDCALL;

    if (type == D3DRTYPE_VOLUMETEXTURE)
        return filterChain<VolumeLevels, IDirect3DVolume9>(VolumeLevels{pBaseTexture}, source_level, count, pPalette,
                                                           filter);
    const UINT faces = type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    for (UINT face = 0; face < faces; ++face) {
        const SurfaceLevels levels{pBaseTexture, type, static_cast<D3DCUBEMAP_FACES>(face)};
        const HRESULT hr = filterChain<SurfaceLevels, IDirect3DSurface9>(levels, source_level, count, pPalette, filter);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
