#include "texture/create_texture.h"

#include "pixel/format_table.h"
#include "platform/win32/com_ref.h"
#include "texture/decoded_image.h"
#include "texture/filter_texture.h"
#include "texture/surface_load.h"
#include "texture/texture_requirements.h"

#include <cstring>

namespace {

constexpr DWORD kQueryUsages = 0x001F8000;  // D3DUSAGE_QUERY_*: asked of the device, never given to it
constexpr auto kFileType = static_cast<D3DRESOURCETYPE>(0xFFFFFFFF);

// The requested size, or the image's: exactly, or rounded up to a power of two.
UINT chooseSize(UINT requested, UINT image)
{
    if (requested == D3DX_DEFAULT_NONPOW2 || image >= 0x80000000u)
        return image;
    if (requested == 0 || requested == D3DX_DEFAULT) {
        UINT size = 1;
        while (size < image)
            size *= 2;
        return size;
    }
    return requested;
}

bool entryIs(const PALETTEENTRY& e, BYTE red, BYTE green, BYTE blue, BYTE alpha)
{
    return e.peRed == red && e.peGreen == green && e.peBlue == blue && e.peFlags == alpha;
}

// A P8 image whose palette is a known ramp is really grey levels or 3-3-2 colour.
D3DFORMAT paletteMeaning(const PALETTEENTRY* palette)
{
    bool grey = true, rgb332 = true;
    static constexpr BYTE kLevels3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    static constexpr BYTE kLevels2[4] = {0, 85, 170, 255};
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        grey = grey && entryIs(palette[i], level, level, level, 255);
        rgb332 = rgb332 && entryIs(palette[i], kLevels3[i / 32], kLevels3[(i / 4) % 8], kLevels2[i % 4], 255);
    }
    return grey ? D3DFMT_L8 : rgb332 ? D3DFMT_R3G3B2 : D3DFMT_P8;
}

// Everything a level load needs besides the level and the record.
struct LoadArguments {
    const PALETTEENTRY* sourcePalette;
    const PALETTEENTRY* destinationPalette;
    DWORD filter;
    D3DCOLOR colorKey;
};

HRESULT loadLevel(IDirect3DBaseTexture9* texture, D3DRESOURCETYPE type, UINT face, UINT level,
                  const DecodedImage& record, const LoadArguments& a)
{
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        ComRef<IDirect3DVolume9> volume;
        HRESULT hr = static_cast<IDirect3DVolumeTexture9*>(texture)->GetVolumeLevel(level, volume.put());
        if (FAILED(hr))
            return hr;
        return D3DXLoadVolumeFromMemory(volume.get(), a.destinationPalette, nullptr, record.pixels, record.format,
                                        record.rowPitch, record.slicePitch, a.sourcePalette, &record.box, a.filter,
                                        a.colorKey);
    }
    ComRef<IDirect3DSurface9> surface;
    HRESULT hr = type == D3DRTYPE_CUBETEXTURE
                     ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(
                           static_cast<D3DCUBEMAP_FACES>(face), level, surface.put())
                     : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, surface.put());
    if (FAILED(hr))
        return hr;
    const RECT rect = {static_cast<LONG>(record.box.Left), static_cast<LONG>(record.box.Top),
                       static_cast<LONG>(record.box.Right), static_cast<LONG>(record.box.Bottom)};
    return D3DXLoadSurfaceFromMemory(surface.get(), a.destinationPalette, nullptr, record.pixels, record.format,
                                     record.rowPitch, a.sourcePalette, &rect, a.filter, a.colorKey);
}

HRESULT createTexture(IDirect3DDevice9* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth,
                      UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, ComRef<IDirect3DBaseTexture9>& out)
{
    HRESULT hr;
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        IDirect3DVolumeTexture9* texture = nullptr;
        hr = device->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, &texture, nullptr);
        out = ComRef<IDirect3DBaseTexture9>(texture);
    } else if (type == D3DRTYPE_CUBETEXTURE) {
        IDirect3DCubeTexture9* texture = nullptr;
        hr = device->CreateCubeTexture(width, levels, usage, format, pool, &texture, nullptr);
        out = ComRef<IDirect3DBaseTexture9>(texture);
    } else {
        IDirect3DTexture9* texture = nullptr;
        hr = device->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr);
        out = ComRef<IDirect3DBaseTexture9>(texture);
    }
    return hr;
}

} // namespace

HRESULT CreateTextureFromImageMemory(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                                     UINT depth, UINT mip_levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     DWORD filter, DWORD mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                                     PALETTEENTRY* palette, D3DRESOURCETYPE resource_type,
                                     IDirect3DBaseTexture9** texture)
{
    if (device == nullptr || data == nullptr || size == 0 || texture == nullptr)
        return D3DERR_INVALIDCALL;

    DecodedImage image;
    D3DXIMAGE_INFO local_info;
    D3DXIMAGE_INFO* load_info = info == nullptr && resource_type == kFileType ? &local_info : info;
    HRESULT hr = image.Load(data, size, load_info, TRUE);
    if (FAILED(hr))
        return hr;
    D3DRESOURCETYPE type = resource_type == kFileType ? load_info->ResourceType : resource_type;

    UINT file_levels = 1;
    for (const DecodedImage* level = image.nextLevel; level != nullptr; level = level->nextLevel)
        ++file_levels;
    UINT faces = 1;
    if (type == D3DRTYPE_CUBETEXTURE) {
        faces = 0;
        for (const DecodedImage* face = &image; face != nullptr; face = face->nextFace)
            ++faces;
        if (faces != 6)
            return E_FAIL;
    }

    width = chooseSize(width, image.width);
    height = chooseSize(height, image.height);
    depth = chooseSize(depth, image.depth);

    if (filter == D3DX_DEFAULT)
        filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
    if (mip_filter == D3DX_DEFAULT)
        mip_filter = D3DX_FILTER_BOX;
    if (type == D3DRTYPE_CUBETEXTURE) {
        filter |= D3DX_FILTER_MIRROR;
        mip_filter |= D3DX_FILTER_MIRROR;
    }
    const bool filter_chain = (filter & 0xFF) == D3DX_FILTER_NONE || (mip_filter & 0xFF) == D3DX_FILTER_POINT ||
                              (mip_filter & 0xFF) == D3DX_FILTER_BOX;

    // The working palette: the image's with the key applied (the key is then
    // spent), or opaque white.
    PALETTEENTRY working[256];
    const bool has_palette = image.palette != nullptr;
    if (has_palette) {
        std::memcpy(working, image.palette, sizeof working);
        for (PALETTEENTRY& e : working) {
            if (entryIs(e, static_cast<BYTE>(color_key >> 16), static_cast<BYTE>(color_key >> 8),
                        static_cast<BYTE>(color_key), static_cast<BYTE>(color_key >> 24)))
                e = PALETTEENTRY{0, 0, 0, 0};
        }
        color_key = 0;
        if (format != D3DFMT_P8 && image.format == D3DFMT_P8)
            image.format = paletteMeaning(working);
    } else {
        for (PALETTEENTRY& e : working)
            e = PALETTEENTRY{255, 255, 255, 255};
    }

    if (format == D3DFMT_UNKNOWN) {
        format = image.format;
        const PixelFormatInfo& row = GetPixelFormatInfo(format);
        if (color_key != 0 && row.alphaBits == 0 &&
            (row.kind == FormatKind::Rgb || row.kind == FormatKind::Palettized || row.kind == FormatKind::Luminance)) {
            // A keyed image needs a format that can hold the transparency.
            PixelFormatInfo keyed = row;
            keyed.format = D3DFMT_UNKNOWN;
            keyed.alphaBits = 1;
            const D3DFORMAT with_alpha = ChooseDeviceFormat(nullptr, usage, type, keyed);
            if (with_alpha != D3DFMT_UNKNOWN)
                format = with_alpha;
        }
        format = ReportedFormat(format);
        if (pool != D3DPOOL_SCRATCH && format == D3DFMT_R8G8B8)
            format = D3DFMT_X8R8G8B8;
    }

    if (palette != nullptr)
        std::memcpy(palette, working, sizeof working);
    if (palette == nullptr || !has_palette) {
        if (format == D3DFMT_A8P8) {
            format = D3DFMT_A8R8G8B8;
        } else if (format == D3DFMT_P8) {
            bool translucent = false;
            for (const PALETTEENTRY& e : working)
                translucent = translucent || e.peFlags != 255;
            format = translucent ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        }
    }

    // The CPU cannot lock a static default-pool texture: load a system-memory
    // twin and let the device copy it over.
    const bool staging = pool == D3DPOOL_DEFAULT && (usage & D3DUSAGE_DYNAMIC) == 0;
    UINT levels = mip_levels;
    hr = CheckTextureRequirementsCore(device, &width, &height, &depth, &levels, usage, &format, pool, type);
    if (FAILED(hr))
        return hr;

    ComRef<IDirect3DBaseTexture9> created, staged;
    hr = createTexture(device, type, width, height, depth, levels, usage & ~kQueryUsages, format, pool, created);
    // The staging texture needs only the levels the texture really has (one
    // for an automatically mip-mapped texture, whose requested count is 0).
    if (SUCCEEDED(hr) && staging)
        hr = createTexture(device, type, width, height, depth, created->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM,
                           staged);
    if (FAILED(hr))
        return hr;
    IDirect3DBaseTexture9* target = staging ? staged.get() : created.get();

    // An automatically mip-mapped texture reports one level: level 0 gets the
    // image and the device makes the rest.
    const UINT texture_levels = target->GetLevelCount();
    const LoadArguments arguments{working, palette, filter, color_key};
    const DecodedImage* face = &image;
    for (UINT f = 0; f < faces; ++f, face = face->nextFace) {
        const DecodedImage* record = face;
        UINT level = 0;
        while (level < texture_levels) {
            hr = loadLevel(target, type, f, level, *record, arguments);
            if (FAILED(hr))
                return hr;
            // A face whose chain is shorter than the head's ends where it ends.
            if (++level == file_levels || record->nextLevel == nullptr)
                break;
            record = record->nextLevel;
        }
        if (!filter_chain) {
            for (; level < texture_levels; ++level) {
                hr = loadLevel(target, type, f, level, *record, arguments);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    if (filter_chain && texture_levels > file_levels) {
        hr = D3DXFilterTexture(target, working, file_levels - 1, mip_filter);
        if (FAILED(hr))
            return hr;
    }
    if (staging) {
        hr = device->UpdateTexture(staged.get(), created.get());
        if (FAILED(hr))
            return hr;
    }
    *texture = created.detach();
    return S_OK;
}

// [SECTION] Entry points

namespace {

// Runs a creation of a known type and hands its texture out as that type.
template <typename T, typename Create>
HRESULT createAs(T** out, Create create)
{
    if (out == nullptr)
        return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture9* texture = nullptr;
    const HRESULT hr = create(&texture);
    if (SUCCEEDED(hr))
        *out = static_cast<T*>(texture);
    return hr;
}

} // namespace

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width,
                                            UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture9** ppTexture)
{
    return createAs(ppTexture, [&](IDirect3DBaseTexture9** texture) {
        return CreateTextureFromImageMemory(pDevice, pSrcData, SrcDataSize, Width, Height, 1, MipLevels, Usage, Format,
                                            Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette, D3DRTYPE_TEXTURE,
                                            texture);
    });
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                              IDirect3DCubeTexture9** ppCubeTexture)
{
    return D3DXCreateCubeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, ppCubeTexture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture9** ppCubeTexture)
{
    return createAs(ppCubeTexture, [&](IDirect3DBaseTexture9** texture) {
        return CreateTextureFromImageMemory(pDevice, pSrcData, SrcDataSize, Size, Size, 1, MipLevels, Usage, Format,
                                            Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                            D3DRTYPE_CUBETEXTURE, texture);
    });
}

HRESULT D3DXCreateVolumeTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return D3DXCreateVolumeTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                     ppVolumeTexture);
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                  UINT Width, UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                                  D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                  D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                  IDirect3DVolumeTexture9** ppVolumeTexture)
{
    return createAs(ppVolumeTexture, [&](IDirect3DBaseTexture9** texture) {
        return CreateTextureFromImageMemory(pDevice, pSrcData, SrcDataSize, Width, Height, Depth, MipLevels, Usage,
                                            Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                            D3DRTYPE_VOLUMETEXTURE, texture);
    });
}
