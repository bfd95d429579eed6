// Filling every texel of a texture from the caller's function: each level
// locked whole, its rows made from the function's values and written
// through the level format's codec as float colours.
#include <d3dx/fill_texture.h>

#include "base/heap.h"
#include "base/refusal.h"
#include "pixel/pixel_codec.h"
#include "platform/win32/com_ref.h"
#include "texture/surface_lock.h"

using namespace quillon;

namespace {

// The codec that writes a locked level's rows of float colours.
HRESULT fillCodec(const ImageRegion& region, PixelCodecPtr& codec)
{
    // E_FAIL marks a format that has no codec. It is turned into an invalid call with a message.
    // Any other failure is passed on unchanged.
    const HRESULT hr = CreatePixelCodec(region, codec);
    if (hr == E_FAIL)
        return refuse(D3DERR_INVALIDCALL, "no texel of format %u can be written", static_cast<unsigned>(region.format));
    // On success, the result is whatever preparing the codec for float input returns.
    return FAILED(hr) ? hr : codec->PrepareForFloatInput();
}

// x, y, z and w become red, green, blue and alpha, in that order. The value is not clamped here.
D3DXCOLOR colorOf(const D3DXVECTOR4& v) { return D3DXCOLOR(v.x, v.y, v.z, v.w); }

// The direction through texel centre (u, v) of a cube face, u and v in
// (0, 2), and the size of a texel along the face's axes.
void cubeDirection(UINT face, float u, float v, float s, D3DXVECTOR3& direction, D3DXVECTOR3& texel)
{
    // Each face fixes one axis at plus or minus 1 and spans the other two from -1 to 1. For
    // example, face 0 with u = v = 0.5 gives (1, 0.5, 0.5). The default arm serves negative Z.
    switch (face) {
    case D3DCUBEMAP_FACE_POSITIVE_X: direction = D3DXVECTOR3(1.0f, 1.0f - v, 1.0f - u); break;
    case D3DCUBEMAP_FACE_NEGATIVE_X: direction = D3DXVECTOR3(-1.0f, 1.0f - v, u - 1.0f); break;
    case D3DCUBEMAP_FACE_POSITIVE_Y: direction = D3DXVECTOR3(u - 1.0f, 1.0f, v - 1.0f); break;
    case D3DCUBEMAP_FACE_NEGATIVE_Y: direction = D3DXVECTOR3(u - 1.0f, -1.0f, 1.0f - v); break;
    case D3DCUBEMAP_FACE_POSITIVE_Z: direction = D3DXVECTOR3(u - 1.0f, 1.0f - v, 1.0f); break;
    default: direction = D3DXVECTOR3(1.0f - u, 1.0f - v, -1.0f); break;
    }
    // A face spans 2 units in (-1, 1), so one texel is 2 * s wide along each in-face axis.
    const float two_s = 2.0f * s;
    // Faces 0 and 1 are X, 2 and 3 are Y, 4 and 5 are Z. The axis a face is fixed on gets 0.
    texel = face < 2   ? D3DXVECTOR3(0.0f, two_s, two_s)
            : face < 4 ? D3DXVECTOR3(two_s, 0.0f, two_s)
                       : D3DXVECTOR3(two_s, two_s, 0.0f);
}

// Locks one surface or volume (of width x height x depth texels) and fills
// every texel with valueAt(x, y, z), row by row through a codec for its
// format; row holds width entries.
template <typename Lock, typename Resource, typename ValueAt>
HRESULT fillLocked(Resource* resource, DWORD flags, UINT width, UINT height, UINT depth, D3DXCOLOR* row,
                   ValueAt&& valueAt)
{
    Lock lock;
    ImageRegion region;
    // The whole resource is locked: both the region and the box arguments are null.
    HRESULT hr = lock.Lock(region, resource, nullptr, nullptr, 0, flags);
    if (FAILED(hr))
        return hr;
    PixelCodecPtr codec;
    // A failure from the codec is returned before any row is written.
    if (FAILED(hr = fillCodec(region, codec)))
        return hr;
    // Row y of slice z is built in full in row, then encoded. The single buffer is reused for
    // every row, so it must hold at least width entries.
    for (UINT z = 0; z < depth; ++z) {
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x)
                row[x] = valueAt(x, y, z);
            codec->EncodeRow(y, z, row);
        }
    }
    return S_OK;
}

} // namespace

HRESULT D3DXFillTexture(IDirect3DTexture9* pTexture, LPD3DXFILL2D pFunction, LPVOID pData)
{
    if (pTexture == nullptr || pFunction == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXFillTexture: no texture or no function");
    D3DSURFACE_DESC top;
    // Level 0 is the widest of the chain. Its width sizes the one row buffer that every level
    // shares.
    HRESULT hr = pTexture->GetLevelDesc(0, &top);
    if (FAILED(hr))
        return hr;
    HeapArray<D3DXCOLOR> row(top.Width);
    if (!row)
        return E_OUTOFMEMORY;
    // Levels are filled from the largest down, one lock per level. The first failure returns at
    // once and leaves earlier levels already written.
    for (UINT level = 0; level < pTexture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        ComRef<IDirect3DSurface9> surface;
        if (FAILED(hr = pTexture->GetLevelDesc(level, &desc)) ||
            FAILED(hr = pTexture->GetSurfaceLevel(level, surface.put())))
            return hr;
        // texel is the size of one texel in (0, 1) coordinates. For a 4 x 2 level it is (0.25,
        // 0.5).
        const D3DXVECTOR2 texel(1.0f / static_cast<float>(desc.Width), 1.0f / static_cast<float>(desc.Height));
        // kLockOverwrite is passed only for the first lock, level 0. Every other level is locked
        // with no flags.
        hr = fillLocked<SurfaceLock>(surface.get(), level == 0 ? kLockOverwrite : 0, desc.Width, desc.Height, 1,
                                     row.get(), [&](UINT x, UINT y, UINT) {
                                         // The centre of texel (x, y). In a 4 x 2 level, x = 0 and
                                         // y = 0 give (0.125, 0.25).
                                         const D3DXVECTOR2 at((static_cast<float>(x) + 0.5f) * texel.x,
                                                              (static_cast<float>(y) + 0.5f) * texel.y);
                                         // Starts at zero, so any component the function leaves
                                         // unset is written as 0.
                                         D3DXVECTOR4 value(0.0f, 0.0f, 0.0f, 0.0f);
                                         pFunction(&value, &at, &texel, pData);
                                         return colorOf(value);
                                     });
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT D3DXFillCubeTexture(IDirect3DCubeTexture9* pCubeTexture, LPD3DXFILL3D pFunction, LPVOID pData)
{
    if (pCubeTexture == nullptr || pFunction == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXFillCubeTexture: no texture or no function");
    D3DSURFACE_DESC top;
    HRESULT hr = pCubeTexture->GetLevelDesc(0, &top);
    if (FAILED(hr))
        return hr;
    HeapArray<D3DXCOLOR> row(top.Width);
    if (!row)
        return E_OUTOFMEMORY;
    // Each level is filled face by face, in face order 0 to 5.
    for (UINT level = 0; level < pCubeTexture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        if (FAILED(hr = pCubeTexture->GetLevelDesc(level, &desc)))
            return hr;
        // s is half a texel in the face's (0, 2) span. Cube faces are square, so the width alone
        // serves both u and v.
        const float s = 1.0f / static_cast<float>(desc.Width);
        for (UINT face = 0; face < 6; ++face) {
            ComRef<IDirect3DSurface9> surface;
            if (FAILED(hr = pCubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, surface.put())))
                return hr;
            // As with plain textures, only the very first lock, face 0 of level 0, gets
            // kLockOverwrite.
            const DWORD flags = level == 0 && face == 0 ? kLockOverwrite : 0;
            hr = fillLocked<SurfaceLock>(surface.get(), flags, desc.Width, desc.Height, 1, row.get(),
                                         [&](UINT x, UINT y, UINT) {
                                             D3DXVECTOR3 direction, texel;
                                             // (2x + 1) * s is the texel centre in (0, 2). For a
                                             // width of 2, x = 0 gives 0.5 and x = 1 gives 1.5.
                                             cubeDirection(face, static_cast<float>(2 * x + 1) * s,
                                                           static_cast<float>(2 * y + 1) * s, s, direction, texel);
                                             D3DXVECTOR4 value(0.0f, 0.0f, 0.0f, 0.0f);
                                             pFunction(&value, &direction, &texel, pData);
                                             return colorOf(value);
                                         });
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

HRESULT D3DXFillVolumeTexture(IDirect3DVolumeTexture9* pVolumeTexture, LPD3DXFILL3D pFunction, LPVOID pData)
{
    if (pVolumeTexture == nullptr || pFunction == nullptr)
        return refuse(D3DERR_INVALIDCALL, "D3DXFillVolumeTexture: no texture or no function");
    D3DVOLUME_DESC top;
    HRESULT hr = pVolumeTexture->GetLevelDesc(0, &top);
    if (FAILED(hr))
        return hr;
    HeapArray<D3DXCOLOR> row(top.Width);
    if (!row)
        return E_OUTOFMEMORY;
    for (UINT level = 0; level < pVolumeTexture->GetLevelCount(); ++level) {
        D3DVOLUME_DESC desc;
        ComRef<IDirect3DVolume9> volume;
        if (FAILED(hr = pVolumeTexture->GetLevelDesc(level, &desc)) ||
            FAILED(hr = pVolumeTexture->GetVolumeLevel(level, volume.put())))
            return hr;
        // The texel size along x, y and z. A 2 x 2 x 4 level gives (0.5, 0.5, 0.25).
        const D3DXVECTOR3 texel(1.0f / static_cast<float>(desc.Width), 1.0f / static_cast<float>(desc.Height),
                                1.0f / static_cast<float>(desc.Depth));
        // The whole box is locked once, and all of its slices and rows are filled before the next
        // level.
        hr = fillLocked<VolumeLock>(volume.get(), level == 0 ? kLockOverwrite : 0, desc.Width, desc.Height, desc.Depth,
                                    row.get(), [&](UINT x, UINT y, UINT z) {
                                        // The slice centre along z is (z + 0.5) / depth. For
                                        // example, z = 3 of 4 gives 0.875.
                                        const D3DXVECTOR3 at((static_cast<float>(x) + 0.5f) * texel.x,
                                                             (static_cast<float>(y) + 0.5f) * texel.y,
                                                             (static_cast<float>(z) + 0.5f) * texel.z);
                                        D3DXVECTOR4 value(0.0f, 0.0f, 0.0f, 0.0f);
                                        pFunction(&value, &at, &texel, pData);
                                        return colorOf(value);
                                    });
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
